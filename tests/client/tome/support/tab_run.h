#pragma once
// The whole inventory tab drawn through the headless harness, one frame per
// call, with the mouse and its left button as given; what the tab sends is
// kept in `sent` and `locks`.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "client/hud/support/hud_harness.h"
#include "client/mesh/characters/item_icon_atlas.h"
#include "client/tome/inventory_tab.h"
#include "client/tome/support/test_items.h"

namespace tw::inv::test {

using hud::test::DrawnText;
using hud::test::DrawRecord;
using hud::test::HudHarness;

// A request's code as it travels.
inline uint8_t action_of(EquipActionKind k) { return static_cast<uint8_t>(k); }

struct TabRun {
    HudHarness h;
    RpgInventoryUiState ui;
    CombatantState warrior;  // loadout 1: the Zweihander, belt dagger
    std::array<InventoryItem, 12> backpack{};
    std::array<InventoryItem, 10> intake{};
    std::vector<InventoryItem> vault;
    std::array<SavedBuildConfig, 5> stands{};
    bool bones = false;
    bool safe = true;
    std::vector<EquipActionMsg> sent;
    std::vector<std::pair<uint8_t, uint16_t>> locks;
    std::vector<std::array<int, 3>> splits;  // store, place, quantity
    bool alt = false;
    bool right = false;  // the right button held
    RpgInventoryCallbacks extra;  // the per-frame values the tab reads
    ItemIconGpuAtlas icons;       // never set up: no icon image, previews on the CPU only

    explicit TabRun(float height = 900.0f, float width = 1600.0f) : h(width, height) {
        backpack[0] = make_item(kItemCategoryWeapon, 0);  // Arming Sword
        intake[2] = make_item(kItemCategoryReagent, 4);   // Kiln Charcoal
        vault = {make_item(kItemCategoryOffhand, 2), InventoryItem{}, make_item(kItemCategoryArmorPiece, 2, 0x81)};
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false, float wheel = 0.0f) {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = down && !right;
        io.MouseDown[1] = down && right;
        io.KeyAlt = alt;
        io.MouseWheel = wheel;
        h.new_frame(1.0f / 60.0f, mouse);
        io.KeyAlt = alt;
        io.MouseWheel = wheel;
        RpgInventoryCallbacks cb = extra;
        cb.on_equip_action = [this](const EquipActionMsg& m) { sent.push_back(m); };
        cb.on_toggle_lock = [this](uint8_t store, uint16_t index) { locks.emplace_back(store, index); };
        cb.on_split_stack = [this](uint8_t store, uint16_t index, uint8_t q) { splits.push_back({store, index, q}); };
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(h.width(), h.height()));
        ImGui::Begin("tab", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_tome_rpg_inventory_tab(ui, icons, warrior, safe, false, intake, vault, stands, &backpack, bones, cb);
        ImGui::End();
        h.end_frame();
        io.MouseDown[0] = io.MouseDown[1] = false;
        io.MouseWheel = 0.0f;
        return h.rendered();
    }
    // The leftmost drawing of a text (the rig lies left of the bag and the
    // turntable); tiles wrap their item's name, so a name's first line.
    static const DrawnText* leftmost(const DrawRecord& d, const std::string& s) {
        const DrawnText* best = nullptr;
        for (const DrawnText& t : d.texts)
            if (t.text == s && (best == nullptr || t.pos.x < best->pos.x)) best = &t;
        return best;
    }
    static ImVec2 on(const DrawnText* t) { return t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 4, t->pos.y + 4); }
    // Hover, press and release in place (with the right button when `with_right`).
    void click(ImVec2 at, bool with_right = false) {
        right = with_right;
        frame(at);
        frame(at, true);
        frame(at, false);
        right = false;
    }
    void drag(ImVec2 from, ImVec2 to) {
        frame(from);
        frame(from, true);                               // press: a pending drag
        frame(ImVec2(from.x + 3, from.y), true);         // under the threshold
        frame(ImVec2(from.x + 10, from.y + 4), true);    // past it: dragging
        frame(to, true);
        frame(to, false);                                // release over the target
    }
};

}  // namespace tw::inv::test
