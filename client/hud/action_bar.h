#pragma once
// The action bar at the bottom centre: nine hotbar slots with their icons and
// key badges, the hearth, bag and support buttons. It highlights the selected
// slot, marks where a dragged item may land, turns a click on a slot into a
// selection request for the input code, and publishes the slot rectangles
// for the tome's drag and drop. Its geometry also places the body doll and
// the vitals column above it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/input/keymap.h"
#include "client/platform/imgui_compat.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw::hud {

inline constexpr size_t kHotbarSlotCount = 9;
inline constexpr float kActionBarRowWidth_px = 434.0f;  // 9 x 36 + 6 + 2 x 36 + 32
inline constexpr float kActionBarSlot_px = 32.0f;
inline constexpr float kActionBarPitch_px = 36.0f;     // a slot and its gap
inline constexpr float kActionBarWideMin_px = 540.0f;  // from this display width on the bar keeps clear of the left edge

// Item categories the bar tells apart.
inline constexpr uint8_t kItemEmpty = 0, kItemWeapon = 1, kItemConsumable = 4;
// The skull-pitch flask: the consumable the default hotbar carries in slot 7.
inline constexpr uint8_t kConsumableSkullPitch = 8;
inline constexpr uint16_t kSkullPitchFlaskDefId = 0xF035;

// Icon atlas tiles the bar uses.
inline constexpr int kTileConsumableBase = 53;  // + (kind & 15)
inline constexpr int kTileBag = 69;
inline constexpr int kTileHearth = 72;
inline constexpr int kIconAtlasTiles = 112;  // 8 columns x 14 rows of 96 px in a 768 x 1344 image

// Where the bar and the sections above it stand on a display.
struct ActionBarGeometry {
    float cx = 0.0f;    // the display's horizontal centre
    float base = 0.0f;  // the bar's baseline (its panel's bottom edge)
    float x0 = 0.0f;    // the first slot's left edge
};
// base = H - max(max(bottom inset, 0) + 10, 14); x0 = max(cx - 217, 73) on a
// display at least 540 px wide, else max(cx - 217, 12).
ActionBarGeometry action_bar_geometry(float width, float height, float bottom_inset);

// The default hotbar, from the warrior's main weapon and its belt sidearm
// (24 or more: none); used while the snapshot's own hotbar is all empty.
std::array<InventoryItem, kHotbarSlotCount> default_hotbar(WeaponKind main_weapon, WeaponKind sidearm);
// The snapshot's hotbar when any entry is set, else the default one.
std::array<InventoryItem, kHotbarSlotCount> effective_hotbar(const std::array<InventoryItem, kHotbarSlotCount>* snapshot,
                                                             WeaponKind main_weapon, WeaponKind sidearm);

// The hearth cooldown in whole seconds, rounded up, from tenths.
unsigned hearth_cooldown_seconds(uint8_t tenths);

// The nine slots' key badges: the short glyph of each hotbar action.
std::array<std::string, kHotbarSlotCount> hotbar_key_labels(const input::Keymap& keymap);

// The texture rectangle of an atlas tile (taken modulo 112), inset by half a texel.
struct TileUv {
    ImVec2 uv0, uv1;
};
TileUv icon_tile_uv(int tile);

// The ant emblem of the support button; the shell passes its own.
using SupportIconFn = void (*)(ImDrawList* dl, ImVec2 centre, float size, ImU32 body, ImU32 legs);

// Whether a warrior's skull fire burns: a blazing skull, not shattered,
// downed or reassembling, and either a lineage whose flame outlives the skull
// or the skull still on.
bool skull_fire_burning(const CombatantState& c);

// What the bar reads, filled by the composer from the application and the snapshot.
struct ActionBarInputs {
    float width = 0.0f, height = 0.0f, bottom_inset = 0.0f;
    std::array<InventoryItem, kHotbarSlotCount> items{};
    std::array<bool, kHotbarSlotCount> class_action{};   // the slot carries a class action (snapshot held)
    std::array<int, kHotbarSlotCount> class_action_tile{};
    bool has_custom_classes = false;
    uint8_t selected_slot = 0;                           // the warrior's selection byte; read modulo 9
    bool weapons_sheathed = false;
    bool skull_fire = false;                             // the skull fire condition of the flask tint
    // The key glyphs: the nine slots' short glyphs, the hearth's, the bag's and the support's.
    std::array<std::string, kHotbarSlotCount> slot_keys;
    std::string hearth_key, bag_key, support_key;
    uint8_t hearth_cooldown_tenths = 0;
    size_t bag_count = 0;
    uint32_t support_unread = 0;
    bool support_open = false;                           // either support panel
    // The tome's drag: whether something is dragged, and for each slot whether it may land there.
    bool dragging = false;
    std::array<bool, kHotbarSlotCount> drop_target{};
    bool mouse_locked = false;
    ImVec2 mouse{-1.0f, -1.0f};
    bool left_clicked = false;                           // the left button went down this frame
    ImTextureID icon_atlas = nullptr;                    // null until the atlas is ready
    float font_size = 0.0f;                              // the UI font's size
    SupportIconFn support_icon = nullptr;
};

struct SlotRect {
    ImVec2 min, max;
};

// What the bar publishes for the input code's next frame.
struct ActionBarOutputs {
    bool drawn = false;
    std::array<SlotRect, kHotbarSlotCount> slot_rects{};
    SlotRect slot1_rect, slot3_rect;  // slots 1 and 3 also on their own
    bool select_pending = false;
    uint8_t select_slot = 0;
    bool toggle_support = false;      // the support button was clicked
};

// Whether a slot counts as empty: no item and no usable class action.
bool hotbar_slot_empty(const InventoryItem& item, bool class_action, bool has_custom_classes);

void draw_action_bar(ImDrawList* bg, ImDrawList* fg, const ActionBarInputs& in, ActionBarOutputs& out);

}  // namespace tw::hud
