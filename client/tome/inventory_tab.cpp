/*
 * Draws the inventory tab for one frame and turns clicks, taps and drags into requests through the
 * callbacks. draw_tome_rpg_inventory_tab gathers the shared state in a Frame, and the panes pass
 * nearly all their item tiles through draw_item_slot, which asks the drop rules what to light and
 * what to send. The order is strict: the live payload is copied first, a press becomes a drag
 * before the panes run, tiles and HUD take the drop, and only then is the drag cleared. The
 * warrior is read and never written; lasting state lives in RpgInventoryUiState.
 */
#include "client/tome/inventory_tab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/audio/sound_engine.h"
#include "client/hud/pill_style.h"
#include "client/mesh/characters/item_icon_atlas.h"
#include "client/tome/class_strip.h"
#include "client/tome/custody_view.h"
#include "client/tome/item_actions.h"
#include "client/tome/item_description.h"
#include "client/hud/tile_painter.h"
#include "client/tome/wardrobe_abilities.h"
#include "client/windows/item_labels.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/items/armor_slots.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::inv {

namespace {

constexpr float kSlotSize = 56.0f;
constexpr float kGap = 8.0f;
// The half-dressed line's flag bit.
constexpr uint8_t kHalfDressedFlag = 1u << 0;
// The turntable canvas and how the mouse moves its view (radians per pixel).
constexpr float kTurntableSide = 92.0f;
// The tilt factor is negative, so moving the mouse 50 pixels down changes the pitch by -0.7. The
// limit of 1.3 radians, a little under a quarter turn, keeps the view from going over the top.
constexpr float kTurntableSpinPerPx = 0.018f, kTurntableTiltPerPx = -0.014f, kTurntableTiltLimit = 1.3f;
constexpr float kTurntableZoomStep = 0.14f, kTurntableZoomLow = 0.55f, kTurntableZoomHigh = 2.45f;
constexpr float kWheelDeadZone = 0.01f;
// The selected box's comparison line: heavier than the worn piece, or not;
// the equipped box's tile.
constexpr float kCompareMassEpsilon_kg = 0.01f;
const ImVec4 kCompareHeavier{0.96f, 0.54f, 0.4f, 1.0f}, kCompareLighter{0.36f, 0.94f, 0.64f, 1.0f};
const ImVec4 kUnbankedLine{0.98f, 0.8f, 0.34f, 1.0f};
const ImVec4 kEquippedTitle{0.95f, 0.8f, 0.38f, 1.0f};
constexpr float kEquippedTile = 52.0f;
// The paper-doll picture's width over its height (224 x 320).
constexpr float kPaperdollAspect = 224.0f / 320.0f;
constexpr int kGridMinRows = 5;
constexpr float kTableMinHeight = 280.0f;
constexpr float kGhostHalf = 28.0f, kGhostIconHalf = 25.0f;
constexpr int kStandCount = 5;
// Bases for ImGui::PushID. The bag tabs count up from 7100 and the filters from 7200; rows whose
// ranges overlapped could give two widgets the same ID.
constexpr int kStandIdBase = 800, kFilterIdBase = 7200;
constexpr const char* kStandDefaultNames[kStandCount] = {"I. Skirmisher", "II. Vanguard", "III. Executioner",
                                                         "IV. Battlemage", "V. Bone-Mender"};
constexpr const char* kHearthNames[5] = {"Personal Crypt Chest", "Fjord Port Inn Chest",
                                         "Pirate's Cove Smuggler Chest", "Personal Island Bunker Chest",
                                         "Argonaut Galley Cabin Chest"};
constexpr const char* kBoneShort[kBoneSlotCount] = {"Pelvis", "Spine",   "Skull",  "Jaw",     "Arm L",   "Fore L",
                                                     "Arm R",  "Fore R", "Thigh L", "Shin L", "Thigh R", "Shin R"};
// Weapons whose handling sounds of wood, bone or string, not metal.
constexpr uint8_t kQuietWeapons[] = {13, 14, 15, 21};
constexpr uint8_t kQuietOffhand = 3;  // the grimoire
constexpr uint8_t kHoldWarpLockedBit = 1u << 1;
// Equipment request codes the panes send directly.
constexpr uint8_t kActionStandDefault = static_cast<uint8_t>(EquipActionKind::ApplyLoadoutPreset);
constexpr uint8_t kActionStandLoad = static_cast<uint8_t>(EquipActionKind::LoadBuild);

// The rig's slots: id, kind, empty tile and label.
struct RigSlot {
    // An ImGui identifier: the ## prefix keeps it from being shown. It must be unique within the
    // pane, or two slots would share their press and hover state.
    const char* id;
    UiSlotKind kind;
    IconTileId empty_tile;
    const char* label;
};
// Indexed by armour slot 0-5, in step with RigItems::armour, and each kind is the position plus
// one. Reordering the rows would show a piece under the wrong label and aim drops at the wrong
// slot.
constexpr RigSlot kArmourSlots[6] = {
    {"##eq_helm", 1, 32, "Helm"},  {"##eq_chest", 2, 36, "Chest"}, {"##eq_shld", 3, 40, "Shldr"},
    {"##eq_gaunt", 4, 44, "Hands"}, {"##eq_pants", 5, 48, "Legs"},  {"##eq_boots", 6, 52, "Feet"},
};
// In perch order: row i has kind 18 + i and shows RigItems::perches[i].
constexpr RigSlot kPerchSlots[kPetPerchSocketCount] = {
    {"##perch_skull", kSlotPerchSkull, 78, "Skull"},
    {"##perch_shldr_l", kSlotPerchLeftShoulder, 81, "Shldr L"},
    {"##perch_shldr_r", kSlotPerchRightShoulder, 82, "Shldr R"},
    {"##perch_ribcage", kSlotPerchRibcage, 80, "Ribcage"},
};

const ImVec4 kHeaderText{0.88f, 0.91f, 0.95f, 1.0f};
const ImVec4 kGold{0.98f, 0.82f, 0.34f, 1.0f};
const ImVec4 kPackBlue{0.58f, 0.82f, 0.98f, 1.0f};
const ImVec4 kGood{0.38f, 0.94f, 0.64f, 1.0f};

// Everything one frame of the tab shares.
struct Frame {
    // This and several fields below are references, so a Frame must not outlive the draw call that
    // built it.
    RpgInventoryUiState& ui;
    ItemIconGpuAtlas& icons;  // the icon atlas and the two previews
    ImTextureID atlas;        // its icon image, taken once per frame
    const CombatantState& warrior;
    bool safe;
    bool near_vault;
    const std::array<InventoryItem, 12>* backpack;
    const RpgInventoryCallbacks& cb;
    CombatPhase phase;
    // Copied before any widget runs. Highlights and the ghost therefore stay steady for the whole
    // frame, even when a drop empties ui.drag halfway through.
    DragPayload live;       // the payload snapshot
    bool live_active;
    // Scratch list shared by all the tiles. Each builder replaces its content, so it has to be
    // sent before the next build.
    std::vector<EquipActionMsg> msgs;
    // Set just before the table opens. rest_of_cell gives only its minimum until then.
    float cell_bottom = 0.0f;  // the screen y where the panes' table ends
};

// A child that fills its table cell: the cell's height below the cursor less
// `reserve`. A child of height 0 would fill the window instead and stretch
// the table past the bar below it.
constexpr float kChildMinHeight = 120.0f;
// With the cell ending at 900, the cursor at 500 and 34 reserved, the child is 366 high. When
// little room is left the floor of 120 wins, and the child may then run past the cell.
float rest_of_cell(const Frame& f, float reserve) {
    return std::max(f.cell_bottom - ImGui::GetCursorScreenPos().y - reserve, kChildMinHeight);
}

bool left_down() { return ImGui::IsMouseDown(ImGuiMouseButton_Left); }
bool left_released() { return ImGui::IsMouseReleased(ImGuiMouseButton_Left); }

DragPayload payload(DragOriginKind origin, UiSlotKind kind, uint16_t index, const InventoryItem& item, bool unbanked) {
    DragPayload p;
    p.origin = origin;
    p.source_slot = kind;
    p.source_index = index;
    p.item = item;
    p.unbanked = unbanked ? 1 : 0;
    return p;
}

// Sends in list order, which matters for an equip followed by a save, and plays one sound for the
// whole batch. Either callback may be unset; an empty batch does nothing at all.
void send_batch(Frame& f, const std::vector<EquipActionMsg>& msgs, const InventoryItem& item) {
    if (msgs.empty()) return;
    for (const EquipActionMsg& m : msgs)
        if (f.cb.on_equip_action) f.cb.on_equip_action(m);
    if (f.cb.sfx != nullptr) f.cb.sfx->trigger_ui_inventory_sfx(item_sounds_metallic(item), false);
}

// Callers pass the origin None after a move, because the item's old place no longer describes it.
// The store, bound and ossuary fields are not touched here; the grids set them after the tile has
// been drawn.
void select(RpgInventoryUiState& ui, const InventoryItem& item, bool unbanked, DragOriginKind origin, uint16_t index) {
    ui.selected_item = item;
    ui.selected_unbanked = unbanked ? 1 : 0;
    ui.selection_valid = 1;
    ui.sel_origin = static_cast<uint8_t>(origin);
    ui.sel_index = index;
}

// The two fields go together: a payload left behind with `dragging` at 0 would count as a press
// still waiting to become a drag.
void clear_drag(RpgInventoryUiState& ui) {
    ui.drag = DragPayload{};
    ui.dragging = 0;
}

// A drop of the tab's running drag onto a target; true when it was sent.
bool try_drop(Frame& f, UiSlotKind target) {
    // The release is reported for a single frame, so each target must try the drop during that
    // frame.
    if (f.ui.dragging == 0 || !left_released()) return false;
    if (!build_equip_action_for_drop(f.ui.drag, target, f.safe, f.phase, f.msgs)) return false;
    const InventoryItem item = f.ui.drag.item;
    send_batch(f, f.msgs, item);
    select(f.ui, item, false, DragOriginKind::None, 0);
    // Clearing at once keeps a second target under the same mouse position from sending the drop
    // again. The bag grid relies on this, since it tries the drop for the tile and then for the
    // grid as a whole.
    clear_drag(f.ui);
    return true;
}

bool slot_locked(const Frame& f, DragOriginKind origin, uint16_t index) { return place_locked(f.cb, origin, index); }

void item_tooltip(const Frame& f, const InventoryItem& item, bool unbanked, bool locked, DragOriginKind origin) {
    const InspectedItemTelemetry d = describe_item_for_turntable(item);
    ImGui::BeginTooltip();
    ImGui::TextColored(rarity_name_colour(d.rarity), "%s", d.title.c_str());
    if (unbanked)
        ImGui::TextColored(kGold, "Unbanked - auto-banks on safe ground");
    else if (origin == DragOriginKind::Backpack)
        ImGui::TextColored(kPackBlue, "Carried in Field Pack - ready to equip anywhere");
    if (locked) ImGui::TextColored(kGold, "LOCKED - Protected from trade, salvage & drop");
    ImGui::TextDisabled("%s  |  %.1f kg  |  Est. %u Gold  |  %s", d.type_line.c_str(), d.weight_kg,
                        item_gold_value(item), d.feature_line.c_str());
    // A worn piece would only be compared with itself, so it gets no comparison rows.
    if (origin != DragOriginKind::Equipped) {
        const std::vector<ComparisonRow> rows = comparison_rows(f.warrior, f.backpack, item);
        if (!rows.empty()) ImGui::Separator();
        for (const ComparisonRow& r : rows) ImGui::TextColored(r.colour, "%s", r.text.c_str());
    }
    ImGui::TextDisabled("LMB Select / Drag  |  RMB Quick-Equip  |  Alt+LMB Lock  |  Shift+LMB Link");
    ImGui::EndTooltip();
}

// One item place of the tab: tile, drop highlight, drag start, clicks, drop and tooltip.
// An ossuary entry (`ossuary_entry`) is shown with the vault's origin and its
// ossuary place, which names no vault place: it only selects and links, and
// its own right-click request is the bound view's.
void draw_item_slot(Frame& f, const char* id, ImVec2 size, UiSlotKind kind, bool filled, const InventoryItem& item,
                    IconTileId empty_tile, const char* empty_label, bool unbanked, uint16_t index,
                    DragOriginKind origin, bool ossuary_entry = false) {
    RpgInventoryUiState& ui = f.ui;
    // 1-2. The button and whether the live payload may land here.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(id, size);
    // During a drag the source tile stays ImGui's active item and blocks hovering elsewhere.
    // Without this flag no other tile would light up or take the drop.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool drop_target = f.live_active && can_drop_payload_on_slot(f.live, kind, f.safe, f.phase);
    const ImVec2 q(p.x + size.x, p.y + size.y);
    // 3. The HUD's ghost sits over the slot it is dragged from.
    if (ui.hud_dragging != 0 && kind == ui.hud_ghost_slot) ui.hud_ghost_pos = ImVec2((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f);
    // 4-6. The picture.
    TileLook look;
    look.filled = filled;
    look.empty_label = filled ? nullptr : empty_label;
    look.tile = filled ? icon_tile_for_inventory_item(item) : empty_tile;
    look.tier = filled ? rarity_for_inventory_item(item) : 0;
    // Matched by definition id and the unbanked mark, not by place, so each tile holding the same
    // kind of item with the same mark shows as selected.
    look.selected = filled && ui.selection_valid == 1 &&
                    resolve_intrinsic_item_def_id(item) == resolve_intrinsic_item_def_id(ui.selected_item) &&
                    ui.selected_unbanked == (unbanked ? 1 : 0);
    // An ossuary entry carries the vault's origin but an ossuary index. Asking for its lock would
    // read the lock of an unrelated vault place.
    look.locked = !ossuary_entry && slot_locked(f, origin, index);
    // Mirrors step 4 of the drop rules: vault items can be equipped only on safe ground in the
    // ready phase.
    look.dimmed = origin == DragOriginKind::Vault && (!f.safe || f.phase != CombatPhase::Ready);
    look.stack_count = item.count & kItemCountMask;
    look.unbanked = unbanked;
    look.hovered = hovered;
    look.drop_target = drop_target;
    look.carried = origin == DragOriginKind::Backpack;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    paint_rpg_tile_visual(dl, f.atlas, p, q, look);
    if (filled && f.atlas == nullptr) {
        // Without the icon atlas the tile names its item.
        const std::string name = describe_item_for_turntable(item).title;
        dl->PushClipRect(p, q, true);
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(p.x + 4, p.y + 18), 0xFFF5F2F2, name.c_str(),
                    nullptr, size.x - 8);
        dl->PopClipRect();
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (filled) {
        // 7.1 A press starts a pending drag.
        if (!ossuary_entry && ImGui::IsItemActivated() && left_down()) {
            // The press only arms a drag. `dragging` stays 0 until the tab's drag step, which runs
            // before the panes, finds the pointer beyond the threshold in a later frame.
            ui.drag = payload(origin, kind, index, item, unbanked);
            ui.drag_start = io.MousePos;
            ui.dragging = 0;
        }
        // 7.2 A click (a press released without becoming a drag): lock,
        // link, tap-move or select.
        if (last_item_clicked(ui)) {
            uint8_t store = 0;
            const bool store_ok = lock_store_of(origin, store);
            if (ossuary_entry) {
                if (io.KeyShift) {
                    // An id of 0 means the item has no definition to name, so no link is sent.
                    const uint16_t def = resolve_intrinsic_item_def_id(item);
                    if (def != 0 && f.cb.on_link_item) f.cb.on_link_item(def, item.itemSeed);
                } else {
                    select(ui, item, false, DragOriginKind::None, index);
                }
            } else if (io.KeyAlt) {
                // Alt and Shift are tested before the tap-move below, so locking or linking an
                // item does not also move the one tapped earlier.
                if (store_ok && f.cb.on_toggle_lock) f.cb.on_toggle_lock(store, index);
            } else if (io.KeyShift) {
                const uint16_t def = resolve_intrinsic_item_def_id(item);
                if (def != 0 && f.cb.on_link_item) f.cb.on_link_item(def, item.itemSeed);
            } else if (ui.touch_mode == 1 && ui.tap.origin != DragOriginKind::None && ui.tap.source_slot != kind &&
                       can_drop_payload_on_slot(ui.tap, kind, f.safe, f.phase)) {
                if (build_equip_action_for_drop(ui.tap, kind, f.safe, f.phase, f.msgs)) {
                    send_batch(f, f.msgs, ui.tap.item);
                    select(ui, ui.tap.item, false, DragOriginKind::None, 0);
                    // Emptied last, since both calls above read the tapped item. Left in place, it
                    // would be offered again at the next tap although its item has moved.
                    ui.tap = DragPayload{};
                }
            } else {
                select(ui, item, unbanked, origin, index);
                // Remembers this item as the source of the next tap, which only touch mode acts
                // on. Grid tiles all have the kind kSlotBag, so tapping from one of them to
                // another selects the second instead of moving anything.
                ui.tap = payload(origin, kind, index, item, unbanked);
            }
        }
        // 7.3 A right click quick-equips.
        if (!ossuary_entry && ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            // Selects first, so the item is shown in the right-hand pane even when the rules
            // refuse the quick-equip.
            select(ui, item, unbanked, origin, index);
            if (build_right_click_action(payload(origin, kind, index, item, unbanked), f.safe, f.phase, f.msgs))
                send_batch(f, f.msgs, item);
        }
    } else if (ui.touch_mode == 1 && last_item_clicked(ui) && ui.tap.origin != DragOriginKind::None) {
        // 8. A tap on an empty slot moves the tapped item here.
        if (build_equip_action_for_drop(ui.tap, kind, f.safe, f.phase, f.msgs)) {
            send_batch(f, f.msgs, ui.tap.item);
            select(ui, ui.tap.item, false, DragOriginKind::None, 0);
            ui.tap = DragPayload{};
        }
    }
    // 9. A drop.
    if (hovered) try_drop(f, kind);
    // 10. The tooltip.
    if (hovered && filled && ui.dragging == 0) item_tooltip(f, item, unbanked, look.locked, origin);
}

// A class shift left the warrior half-dressed: a button finishes dressing,
// or while the sack was kicked away, the cooldown before it may.
void draw_half_dressed_line(Frame& f) {
    const float cooldown_s = static_cast<float>(f.cb.redress_cooldown) * kTenthSecond;
    // Either the flag or a running cooldown shows the line, and the cooldown then decides its
    // face. While it runs the text replaces the button, so no redress request can be sent from
    // here even with the flag set.
    if ((f.cb.class_flags & kHalfDressedFlag) == 0 && !(cooldown_s > kRedressIdle_s)) return;
    ImGui::Spacing();
    if (cooldown_s <= kRedressIdle_s) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.882f, 0.176f, 0.224f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.949f, 0.267f, 0.314f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.949f, 0.267f, 0.314f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.949f, 0.949f, 0.961f, 1.0f));
        if (ImGui::Button("[ HALF-DRESSED!  Click to Finish Putting On Class Armor ]", ImVec2(-1.0f, 30.0f)) &&
            f.cb.on_equip_action) {
            EquipActionMsg m;
            m.action = static_cast<uint8_t>(EquipActionKind::ReshiftCurrentClass);
            f.cb.on_equip_action(m);
        }
        // Pops the four colours pushed above and must stay outside the click test; an uneven count
        // would tint whatever is drawn next.
        ImGui::PopStyleColor(4);
    } else {
        ImGui::TextColored(ImVec4(0.95f, 0.36f, 0.34f, 1.0f),
                           "CAUGHT HALF-DRESSED!  Sack Kicked \u2014 %.1fs Cooldown Before Re-Dressing", cooldown_s);
    }
}

// Column 0: the equipped rig.
void draw_rig_pane(Frame& f, const std::array<SavedBuildConfig, 5>& stands, bool& show_bone_status) {
    const float A = ImGui::GetContentRegionAvail().x;
    // Rebuilt from the warrior each frame, so the slots follow the state the tab is given, not the
    // requests it has just sent. The tile lambda refers into this object.
    const RigItems rig = rig_items_of(f.warrior);
    const ImVec2 slot(kSlotSize, kSlotSize);
    const auto armour_slot = [&](int s) {
        const RigSlot& r = kArmourSlots[s];
        const InventoryItem& it = rig.armour[s];
        draw_item_slot(f, r.id, slot, r.kind, it.category != kItemCategoryEmpty, it, r.empty_tile, r.label, false, 0,
                       DragOriginKind::Equipped);
    };
    // 1-3. Head, chest and shoulders; the paper-doll canvas; arms, hips and legs.
    ImGui::BeginGroup();
    for (int s = 0; s < 3; ++s) armour_slot(s);
    ImGui::EndGroup();
    ImGui::SameLine(0, kGap);
    const ImVec2 c0 = ImGui::GetCursorScreenPos();
    // What is left beside two 56-pixel slot columns (112) and 18 for the gaps, held between 128
    // and 196. A 340-pixel column leaves 210 and so gets 196.
    const ImVec2 canvas(std::clamp(A - 112 - 18, 128.0f, 196.0f), 184.0f);
    ImGui::InvisibleButton("##live_3d_paperdoll", canvas);
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 1.0f))
        f.ui.paperdoll_yaw += ImGui::GetIO().MouseDelta.x * 0.016f;
    const ImTextureID picture = f.icons.update_and_get_paperdoll_tex(f.warrior, f.ui.paperdoll_yaw,
                                                                     f.cb.skeleton_library, f.cb.world_kit_library);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c1(c0.x + canvas.x, c0.y + canvas.y);
    dl->AddRectFilled(c0, c1, 0xFA1D1616, 4.0f);
    if (picture != nullptr) {
        // The 224 x 320 picture at the canvas's height, centred across it.
        const float w = canvas.y * kPaperdollAspect;
        // At a height of 184 the picture is 184 x 0.7 = 128.8 wide. A 196-pixel canvas leaves 33.6
        // on each side, while the narrowest one, 128, is overlapped by less than half a pixel.
        const float x0 = c0.x + 0.5f * (canvas.x - w);
        dl->AddImage(picture, ImVec2(x0, c0.y), ImVec2(x0 + w, c1.y));
    }
    dl->AddRect(c0, c1, 0xFF362B2A, 4.0f, 0, 1.3f);
    dl->AddText(ImGui::GetFont(), 0.78f * ImGui::GetFontSize(), ImVec2(c0.x + 6, c1.y - 16), 0xFFABA09C,
                "Drag 360 Spin");
    ImGui::SameLine(0, kGap);
    ImGui::BeginGroup();
    for (int s = 3; s < 6; ++s) armour_slot(s);
    ImGui::EndGroup();
    // 4. Hands, belt and the bone-status toggle.
    ImGui::Spacing();
    // Passed as filled without a test, because rig_items_of builds a weapon for the main hand
    // whatever the state.
    draw_item_slot(f, "##eq_mainhand", slot, kSlotMainHand, true, rig.main_hand, kIconTileWeapons, "Main", false, 0,
                   DragOriginKind::Equipped);
    ImGui::SameLine(0, kGap);
    // With a two-handed weapon held, an empty off-hand shows that weapon's tile and a grip label
    // in place of the usual empty tile. An off-hand item that is present is still drawn as itself.
    draw_item_slot(f, "##eq_offhand", slot, kSlotOffHand, rig.off_hand.category != kItemCategoryEmpty, rig.off_hand,
                   rig.two_handed ? icon_tile_for_inventory_item(rig.main_hand) : kIconTileOffhands,
                   rig.two_handed ? "2H Grip" : "OffHand", false, 0, DragOriginKind::Equipped);
    ImGui::SameLine(0, kGap);
    draw_item_slot(f, "##eq_belt", slot, kSlotBelt, rig.belt.category != kItemCategoryEmpty, rig.belt, 3, "[6] Belt",
                   false, 0, DragOriginKind::Equipped);
    ImGui::SameLine(0, kGap);
    if (ImGui::Button(show_bone_status ? "3D Rig##b12" : "12-Bone##b12",
                      ImVec2(std::max(ImGui::GetContentRegionAvail().x, 72.0f), kSlotSize)))
        show_bone_status = !show_bone_status;
    // 5. The perches, with the pets the warrior's record seats on them: a
    // seated pet drags off like any worn piece.
    ImGui::Spacing();
    ImGui::TextColored(ImVec4(0.56f, 0.92f, 0.76f, 1.0f), "4 Pet Perch Sockets (Drag Companions):");
    // Four sockets with three gaps of 6 pixels between them: a column of 214 gives (214 - 18) / 4
    // = 49. The clamp holds the side between 46 and 58.
    const float perch = std::clamp(std::floor((A - 18) * 0.25f), 46.0f, 58.0f);
    for (int i = 0; i < kPetPerchSocketCount; ++i) {
        if (i > 0) ImGui::SameLine(0, 6);
        const RigSlot& r = kPerchSlots[i];
        const InventoryItem& pet = rig.perches[i];
        draw_item_slot(f, r.id, ImVec2(perch, perch), r.kind, pet.category != kItemCategoryEmpty, pet, r.empty_tile,
                       r.label, false, static_cast<uint16_t>(i), DragOriginKind::Equipped);
    }
    // 6. The bones or the armory stands.
    ImGui::Spacing();
    if (show_bone_status) {
        for (int b = 0; b < kBoneSlotCount; ++b) {
            if (b % 2 == 1) ImGui::SameLine(0.5f * A);
            // One bit for each bone, in the order of kBoneShort: a value of 5 has bits 0 and 2 set
            // and shows the pelvis and the skull as lost.
            const bool lost = (f.warrior.missing_bones >> b & 1u) != 0;
            if (lost)
                ImGui::TextColored(ImVec4(0.86f, 0.28f, 0.24f, 1.0f), "%s: LOST", kBoneShort[b]);
            else
                ImGui::TextColored(ImVec4(0.76f, 0.82f, 0.88f, 1.0f), "%s: %u%%", kBoneShort[b],
                                   static_cast<unsigned>(f.warrior.armor_condition[b]));
        }
        // The bone list takes the stands' place, so no stand can be clicked or dropped on while it
        // is shown.
        return;
    }
    ImGui::TextDisabled("Armory Stands (Click Equip / Drop to Save):");
    // Five cards with four gaps of 5 pixels: a column of 320 gives (320 - 20) / 5 = 60. Below 240
    // the floor of 44 applies and the row grows wider than the column.
    const float card_w = std::max((A - 20) / kStandCount, 44.0f);
    for (int j = 0; j < kStandCount; ++j) {
        if (j > 0) ImGui::SameLine(0, 5);
        ImGui::PushID(kStandIdBase + j);
        const SavedBuildConfig& st = stands[j];
        // A stand with a saved build shows that build's weapon, an unsaved one the weapon of its
        // default preset. The modulo keeps a saved value inside kWeapons, which the tooltip
        // indexes with it.
        const uint8_t w = st.has_build != 0 ? st.mainWeapon % kItemWeaponKinds : loadout_preset(j).weapon;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton("##arm_st_card", ImVec2(card_w, 52));
        const bool hov = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
        InventoryItem weapon;
        weapon.category = kItemCategoryWeapon;
        weapon.subtype = w;
        TileLook look;
        look.filled = true;
        look.tile = w;
        look.tier = rarity_for_inventory_item(weapon);
        look.hovered = hov;
        look.drop_target = f.live_active && can_drop_payload_on_slot(f.live, kSlotStandFirst + j, f.safe, f.phase);
        look.dimmed = !f.safe && !f.near_vault;
        paint_rpg_tile_visual(dl, f.atlas, p, ImVec2(p.x + card_w, p.y + 52), look);
        char num[8];
        std::snprintf(num, sizeof num, "#%d", j + 1);
        dl->AddText(ImVec2(p.x + 4, p.y + 2), 0xEBC8E0E8, num);
        // Equipping a stand also works near a vault or stand. Saving onto one goes through the
        // drop rules, which take the safe flag alone.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && (f.safe || f.near_vault) && f.phase == CombatPhase::Ready) {
            EquipActionMsg m;
            // The two requests name the stand in different fields: a saved build in `index`, a
            // default preset in `choice`.
            if (st.has_build != 0) {
                m.action = kActionStandLoad;
                m.index = static_cast<uint16_t>(j);
            } else {
                m.action = kActionStandDefault;
                m.choice = static_cast<uint8_t>(j);
            }
            if (f.cb.on_equip_action) f.cb.on_equip_action(m);
            if (f.cb.sfx != nullptr) f.cb.sfx->trigger_ui_inventory_sfx(true, false);
        }
        // The click above fires on the press and this on the release, so letting an item go over a
        // card saves onto the stand without also equipping it.
        if (hov) try_drop(f, static_cast<UiSlotKind>(kSlotStandFirst + j));
        if (hov && f.ui.dragging == 0)
            ImGui::SetTooltip("%s (%s)\nLMB: Equip Stand  |  Drop Item: Save onto Stand",
                              st.standName[0] != '\0' ? st.standName : kStandDefaultNames[j], kWeapons[w].name);
        ImGui::PopID();
    }
}

// Pills in a row that choose one value.
template <typename F>
void pill_row(int count, const char* const* labels, int current, float width, float height, int id_base, F on_pick) {
    // `current` was copied at the call, so a pick changes the caller's value at once but moves the
    // highlight only in the next frame.
    for (int i = 0; i < count; ++i) {
        if (i > 0) ImGui::SameLine(0, 5);
        const bool sel = i == current;
        ImGui::PushID(id_base + i);
        ui::push_tab_or_pill_style(sel, false);
        if (ui::fitted_button(labels[i], ImVec2(width, height))) on_pick(i);
        ui::draw_last_item_selected_rim(sel, ui::kPillRimRounding);
        ui::pop_tab_or_pill_style();
        ImGui::PopID();
    }
}

// The unbound custody view: one store, its capacity, its grid and the transfers.
void draw_custody_view(Frame& f, const std::array<InventoryItem, 10>& intake, const char* query) {
    RpgInventoryUiState& ui = f.ui;
    const bool touch = ui.touch_mode == 1;
    // Read once before the buttons. A click on another store takes effect in the next frame, so
    // the list, its places and the capacity bar all describe the same store in this one.
    const uint8_t kind = ui.custody_kind % kUnboundCustodyStoreCount;
    // 1. Store buttons.
    const float sw = std::max((ImGui::GetContentRegionAvail().x - 18) * 0.25f, 72.0f);
    for (uint8_t k = 0; k < kCustodyTabCount; ++k) {
        if (k > 0) ImGui::SameLine(0, 6);
        ui::push_tab_or_pill_style(k == kind, false);
        if (ui::fitted_button(kCustodyStores[k].tab, ImVec2(sw, touch ? 32.0f : 22.0f))) ui.custody_kind = k;
        ui::pop_tab_or_pill_style();
    }
    // 2-3. The list and its capacity bar.
    const std::vector<InventoryItem> list = custody_list(kind, ui.custody[kind], f.backpack, intake);
    // Runs parallel to `list`: places[j] tells where list[j] really lies. Both calls must get the
    // same arguments, or a tile would drag from the wrong place.
    const std::vector<CustodyCell> places = custody_cells(kind, ui.custody[kind], f.backpack, intake);
    const CustodyCapacity cap = custody_capacity(kind, list, f.cb.ship_crates, f.cb.ship_flags);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(w, 18));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + w, p.y + 18), 0xFA1D1616, 3.0f);
    dl->AddRectFilled(p, ImVec2(p.x + w * cap.fill, p.y + 18), cap.warp_locked ? 0xFF392DE1 : 0xD2ABA09C, 3.0f);
    dl->AddRect(p, ImVec2(p.x + w, p.y + 18), 0xFF362B2A, 3.0f, 0, 1.0f);
    dl->AddText(ImGui::GetFont(), 0.8f * ImGui::GetFontSize(), ImVec2(p.x + 6, p.y + 2), 0xFFF5F2F2, cap.line.c_str());
    // 4. The grid.
    ImGui::BeginChild("##unbound_custody_grid", ImVec2(0, rest_of_cell(f, 34.0f)), true);
    const float gw = ImGui::GetContentRegionAvail().x;
    const int cols = grid_columns(gw);
    const float tile = grid_tile(gw, cols);
    // At least as many cells as the store has slots, so free room shows as empty tiles. A longer
    // list is still shown in full.
    const size_t cells = std::max<size_t>(list.size(), kCustodyStores[kind].slots);
    for (size_t j = 0; j < cells; ++j) {
        if (j % cols != 0) ImGui::SameLine(0, kGridGap_px);
        ImGui::PushID(static_cast<int>(j));
        // An item that fails the tab or search filter keeps its cell and is drawn as an empty
        // tile. Closing the gap would shift j, which is sent later as the item's place in the
        // store. A tab outside the range from weapon to pet does not filter by category.
        const bool shown = j < list.size() && list[j].category != kItemCategoryEmpty &&
                           (ui.bag_tab < kItemCategoryWeapon || ui.bag_tab > kItemCategoryPet || list[j].category == ui.bag_tab) &&
                           bag_search_matches(list[j], query);
        if (shown) {
            // A carried item drags, locks and trades from its own place; a
            // store's own item only selects (its grid index names no place).
            const CustodyCell& cell = places[j];
            draw_item_slot(f, "##unb_item", ImVec2(tile, tile), kSlotBag, true, list[j], kIconTileFallback, nullptr,
                           true, cell.place, cell.origin);
            // The tile's own select leaves the store fields alone, so they are filled in here. The
            // transfer buttons below read them to name what to move.
            if (last_item_clicked(ui)) {
                ui.selected_unbanked = 1;
                ui.selection_valid = 1;
                ui.sel_bound = 0;
                ui.sel_one_of_one = 0;
                ui.sel_store = kind;
                ui.sel_store_index = static_cast<uint16_t>(j);
                ui.sel_origin = static_cast<uint8_t>(cell.origin);
                ui.sel_index = cell.place;
            }
        } else {
            // With no origin and no item the tile cannot start a drag, but its kind is the bag, so
            // a worn piece can still be dropped on it.
            draw_item_slot(f, "##unb_empty", ImVec2(tile, tile), kSlotBag, false, InventoryItem{}, kIconTileFallback,
                           nullptr, false, 0, DragOriginKind::None);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    // 5. Transfers to the other stores.
    const float tw = std::max((ImGui::GetContentRegionAvail().x - 18) * 0.25f, 70.0f);
    for (uint8_t k = 0; k < kCustodyTabCount; ++k) {
        if (k > 0) ImGui::SameLine(0, 6);
        // Judged by the store the selected item came from, which need not be the one on screen:
        // the selection stays when another store is opened.
        const bool enabled = custody_transfer_enabled(ui.selected_item, ui.sel_bound != 0, ui.sel_store, k,
                                                      f.phase == CombatPhase::Ready, ui.custody[k]);
        char label[48];
        std::snprintf(label, sizeof label, "-> %s", kCustodyStores[k].tab);
        ImGui::BeginDisabled(!enabled);
        if (ui::fitted_button(label, ImVec2(tw, 24)) && enabled) {
            EquipActionMsg m;
            m.action = static_cast<uint8_t>(EquipActionKind::MoveUnboundItem);
            m.choice = ui.sel_store;
            // In this request `choice` is the store the item leaves and source_slot the store it
            // goes to, unlike the equip requests, where source_slot names the origin.
            m.source_slot = k;
            m.index = ui.sel_store_index;
            m.item_def_id = resolve_intrinsic_item_def_id(ui.selected_item);
            // Replaces whatever an earlier builder left in the shared list, so just this request
            // is sent.
            f.msgs.assign(1, m);
            send_batch(f, f.msgs, ui.selected_item);
        }
        ImGui::EndDisabled();
    }
}

// Column 1: the bag and vault grid.
void draw_bag_pane(Frame& f, const std::array<InventoryItem, 10>& intake, const std::vector<InventoryItem>& vault,
                   size_t unbanked_count) {
    RpgInventoryUiState& ui = f.ui;
    const bool touch = ui.touch_mode == 1;
    // Tab row.
    const float tab_w = std::max((ImGui::GetContentRegionAvail().x - 35) * 0.125f, 34.0f);
    pill_row(kBagTabCount, kBagTabLabels, ui.bag_tab, tab_w, touch ? 42.0f : 28.0f, 7100,
             [&](int i) { ui.bag_tab = i; });
    // The wardrobe and the abilities each take the whole pane below the tab row, so the custody
    // switch, filters, search and grid are left out for them.
    if (ui.bag_tab == kBagTabWardrobe) {
        draw_vanity_wardrobe(f.warrior, f.cb, touch);
        return;
    }
    if (ui.bag_tab == kBagTabAbilities) {
        // Works on the same drag fields that the item tiles arm, so the threshold, the ghost and
        // the drop onto the action bar are shared with items.
        draw_abilities_grid(ui.drag, ui.drag_start, ui.dragging, f.atlas, rest_of_cell(f, kAbilitiesTitleRoom));
        return;
    }
    // View switch: the bound stores or one unbound custody store.
    const float view_w = std::max((ImGui::GetContentRegionAvail().x - 8) * 0.5f, 110.0f);
    const float view_h = touch ? 36.0f : 24.0f;
    char view_label[96];
    std::snprintf(view_label, sizeof view_label, "BOUND OSSUARY (%zu | Inf)##sub_oss", vault.size() + ui.ossuary.size());
    const bool hold_locked = (f.cb.ship_flags & kShipWarpLockedBit) != 0;
    ui::push_tab_or_pill_style(ui.custody_view == 0, false);
    if (ui::fitted_button(view_label, ImVec2(view_w, view_h))) ui.custody_view = 0;
    ui::pop_tab_or_pill_style();
    ImGui::SameLine(0, 8);
    ui::push_tab_or_pill_style(ui.custody_view == 1, hold_locked);
    if (ui::fitted_button(hold_locked ? "UNBOUND CUSTODY [WARP-LOCKED]##sub_unb" : "UNBOUND CUSTODY (Kg / Slots)##sub_unb",
                      ImVec2(view_w, view_h)))
        ui.custody_view = 1;
    ui::pop_tab_or_pill_style();
    // Filter row.
    const float pill_w = std::max((ImGui::GetContentRegionAvail().x - 20) / kBagQuickFilterCount, 46.0f);
    pill_row(kBagQuickFilterCount, kBagQuickFilterLabels, ui.quick_filter, pill_w, touch ? 34.0f : 24.0f,
             kFilterIdBase, [&](int i) { ui.quick_filter = static_cast<uint8_t>(i); });
    // Search and sort row.
    const bool typed = ui.search[0] != '\0';
    // Makes room for the clear button from the text as it stood before the field ran. The text may
    // change inside the field, so the button's own test reads it again, and the width catches up
    // one frame later.
    const float c = typed ? 36.0f + 10.0f : 5.0f;
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 104 - c, 90.0f));
    ImGui::InputTextWithHint("##bag_search", "Search bag & vault...", ui.search, sizeof ui.search);
    if (ui.search[0] != '\0') {
        ImGui::SameLine(0, 5);
        if (ImGui::Button("X##clr_bag_search", ImVec2(36, 0))) {
            ui.search[0] = '\0';
            // Cleared as well, because an empty search falls back to this text and the grid would
            // go on being filtered after the button was pressed.
            ui.external_search[0] = '\0';
        }
    }
    ImGui::SameLine(0, 5);
    char sort_label[32];
    std::snprintf(sort_label, sizeof sort_label, "Sort: %s",
                  kBagSortModeNames[ui.sort_mode < kBagSortModeCount ? ui.sort_mode : 0]);
    // The AND wraps after four modes: 3 + 1 = 4 becomes 0. A stored mode without a name is shown
    // in the label as mode 0.
    if (ImGui::Button(sort_label, ImVec2(104, 0))) ui.sort_mode = static_cast<uint8_t>((ui.sort_mode + 1) & 3);
    const char* query = ui.search[0] != '\0' ? ui.search : ui.external_search;
    if (ui.custody_view == 1) {
        draw_custody_view(f, intake, query);
        return;
    }
    // Header, wrapped at the column's edge: on a 1280-wide display the
    // column is narrower than the line.
    const size_t bound = vault.size() + ui.ossuary.size();
    ImGui::PushTextWrapPos(0.0f);
    if (unbanked_count != 0)
        ImGui::TextColored(ImVec4(0.98f, 0.8f, 0.34f, 1.0f),
                           "%zu Unbanked (auto-banks on safe ground)  |  %zu Bound Ossuary (100%% Raid Immune)",
                           unbanked_count, bound);
    else
        ImGui::TextDisabled("Bound Ossuary (%zu bound, no 256 cap  |  100%% Raid Immune  |  RMB Quick-Equip)", bound);
    ImGui::PopTextWrapPos();
    // Entries: the bag's, then the bound ossuary's.
    const BoundViewQuery bq{ui.bag_tab, static_cast<BagQuickFilter>(ui.quick_filter),
                            static_cast<BagSortMode>(ui.sort_mode), query};
    // The bag's entries are filtered and sorted first, then joined with the ossuary under the same
    // category, filter, sort and query. The staged spoils are passed only while their flag is set,
    // matching the unbanked count.
    const std::vector<BoundGridEntry> entries = build_bound_view_entries(
        build_filtered_sorted_bag_entries(f.warrior, f.backpack, intake, vault, f.cb.vault_locks, f.cb.intake_locks,
                                          f.cb.backpack_locks, bq.category, bq.filter, bq.sort, query,
                                          ui.qa_spoils_staged != 0 ? &ui.qa_spoils : nullptr),
        ui.ossuary, f.warrior, f.backpack, bq);
    const bool vault_drop = f.live_active && can_drop_payload_on_slot(f.live, kSlotBag, f.safe, f.phase);
    // The grid.
    ImGui::BeginChild("##unified_rpg_vault_grid", ImVec2(0, rest_of_cell(f, 0.0f)), true);
    const float width = ImGui::GetContentRegionAvail().x;
    const int cols = grid_columns(width);
    const float tile = grid_tile(width, cols);
    // Rounds up to full rows: 41 entries in 6 columns give (41 + 5) / 6 = 7. Twelve entries would
    // give 2 and are raised to the minimum of 5, so a small bag still shows a grid to drop on.
    const size_t rows = std::max<size_t>((entries.size() + cols - 1) / cols, kGridMinRows);
    for (size_t j = 0; j < rows * cols; ++j) {
        if (j % cols != 0) ImGui::SameLine(0, kGridGap_px);
        ImGui::PushID(static_cast<int>(j));
        if (j < entries.size()) {
            const BoundGridEntry& e = entries[j];
            draw_item_slot(f, "##ug_item", ImVec2(tile, tile), kSlotBag, true, e.item, kIconTileFallback, nullptr,
                           e.unbanked != 0, e.index, e.origin, e.from_ossuary != 0);
            // Completes the selection with the bound mark and the ossuary and store indices, which
            // the tile's own select does not set.
            if (last_item_clicked(ui)) select_bound_entry(ui, e);
            EquipActionMsg quick;
            // draw_item_slot ignores a right-click on an ossuary entry, because its index is no
            // vault place. The request for such an entry is therefore built here.
            if (ImGui::IsItemClicked(ImGuiMouseButton_Right) && ossuary_quick_equip_request(e, f.phase, f.safe, quick)) {
                f.msgs.assign(1, quick);
                send_batch(f, f.msgs, e.item);
            }
        } else {
            draw_item_slot(f, "##ug_empty", ImVec2(tile, tile), kSlotBag, false, InventoryItem{}, kIconTileFallback,
                           nullptr, false, 0, DragOriginKind::None);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    // The whole grid takes an unequipped item.
    if (vault_drop) {
        // After EndChild the last item is the child window itself, so this is the frame around the
        // whole grid.
        const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddRect(mn, mx, 0xE1A4EE54, 5.0f, 0, 2.2f);
        const ImVec2 m = ImGui::GetIO().MousePos;
        // Catches a release on the gaps and padding between tiles. Where a tile has already taken
        // the drop the drag is cleared, and this call does nothing.
        if (m.x >= mn.x && m.x <= mx.x && m.y >= mn.y && m.y <= mx.y) try_drop(f, kSlotBag);
    }
}

// The spinning picture of the selected item: a drag turns and tilts it, the
// wheel zooms; the picture re-renders only when the view has moved.
void draw_turntable_view(Frame& f, const InspectedItemTelemetry& d) {
    RpgInventoryUiState& ui = f.ui;
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 q(p.x + kTurntableSide, p.y + kTurntableSide);
    ImGui::InvisibleButton("##turntable_360_canvas", ImVec2(kTurntableSide, kTurntableSide));
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 1.0f)) {
        ui.turntable_yaw += io.MouseDelta.x * kTurntableSpinPerPx;
        // Unlike the yaw, which may turn without end, the pitch is clamped on each move, so
        // dragging on past the limit stores no extra travel to undo.
        ui.turntable_pitch = std::clamp(ui.turntable_pitch + io.MouseDelta.y * kTurntableTiltPerPx,
                                        -kTurntableTiltLimit, kTurntableTiltLimit);
    }
    // The dead zone skips wheel values too small to be a real turn. One step changes the zoom by
    // 0.14, from 1.0 to 1.14 for instance, within 0.55 to 2.45.
    if (ImGui::IsItemHovered() && std::fabs(io.MouseWheel) > kWheelDeadZone)
        ui.turntable_zoom = std::clamp(ui.turntable_zoom + io.MouseWheel * kTurntableZoomStep, kTurntableZoomLow,
                                       kTurntableZoomHigh);
    const ImTextureID picture = f.icons.update_and_get_turntable_tex(
        d.icon_tile, ui.turntable_yaw, ui.turntable_pitch, ui.turntable_zoom, f.cb.skeleton_library,
        f.cb.world_kit_library);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, q, 0xFA1D1616, 5.0f);
    if (picture != nullptr) dl->AddImage(picture, p, q);
    // The rim scale lies one below the rarity scale: rarity 3 is passed as 2, and rarity 0 as -1.
    // drag_ghost_look makes the same shift.
    dl->AddRect(p, q, rarity_rim_colour(static_cast<int>(d.rarity) - 1, 0xEB), 5.0f, 0, 1.6f);
    dl->AddText(ImGui::GetFont(), 0.9f * 0.76f * ImGui::GetFontSize(), ImVec2(p.x + 4, q.y - 13), 0xFFABA09C,
                "360 Drag");
}

void draw_stat_bars(const InspectedItemTelemetry& d, InfoBox box) {
    for (const ItemStatBar& b : item_stat_bars(d, box))
        draw_stat_bar(ImGui::GetWindowDrawList(), b.label, b.value.c_str(), b.fraction, b.colour);
}

// Column 2, upper box: the selected item turning, its lines, the difference
// from what is worn there, its stat bars, description and actions.
void draw_selected_box(Frame& f, const InspectedItemTelemetry& d, const ItemComparison& c) {
    // The height depends on whether there is a comparison, because the equipped box is then drawn
    // below in the same cell and takes what is left.
    const float h = selected_box_height(c.valid != 0, rest_of_cell(f, 0.0f));
    ImGui::BeginChild("##dual_infobox_selected", ImVec2(0, h), true);
    ImGui::TextDisabled(c.valid != 0 && c.same != 0 ? "SELECTED (CURRENTLY EQUIPPED)" : "SELECTED ITEM");
    ImGui::BeginGroup();
    draw_turntable_view(f, d);
    ImGui::EndGroup();
    ImGui::SameLine(0, 10);
    ImGui::BeginGroup();
    ImGui::TextColored(rarity_name_colour(d.rarity), "%s", d.title.c_str());
    ImGui::TextDisabled("%s", d.type_line.c_str());
    ImGui::Text("%.2f kg  |  %s", d.weight_kg, d.feature_line.c_str());
    // The comparison has first claim on this line. An unbanked item that differs from the worn one
    // shows its differences, and the unbanked note appears only when there is nothing to compare.
    if (c.valid != 0 && c.same == 0)
        ImGui::TextColored(c.mass_kg > kCompareMassEpsilon_kg ? kCompareHeavier : kCompareLighter,
                           "vs Equipped: %+.1f kg  |  %+.1f%% Spd  |  %+.0f%% Aether", c.mass_kg, c.footwork_pts,
                           c.aether);
    else if (f.ui.selected_unbanked == 1)
        ImGui::TextColored(kUnbankedLine, "UNBANKED - Auto-banks when safe");
    ImGui::EndGroup();
    draw_stat_bars(d, InfoBox::Selected);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", d.description.c_str());
    ImGui::PopTextWrapPos();
    draw_item_actions(f.ui, f.warrior, f.safe, f.cb);
    ImGui::EndChild();
}

// Column 2, lower box: the piece worn where the selection would go.
void draw_equipped_box(Frame& f, const ItemComparison& c, const InventoryItem& worn) {
    ImGui::BeginChild("##dual_infobox_equipped", ImVec2(0, rest_of_cell(f, 0.0f)), true);
    ImGui::TextColored(kEquippedTitle, "CURRENTLY EQUIPPED  \u2014  %s", c.slot_label.c_str());
    // A valid comparison may still be against a bare slot. `worn` then describes no piece, so the
    // fixed bare-bone line is shown.
    if (c.worn != 0) {
        const InspectedItemTelemetry e = describe_item_for_turntable(worn);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(kEquippedTile, kEquippedTile));
        TileLook look;
        look.filled = true;
        look.tile = e.icon_tile;
        look.tier = e.rarity;
        look.selected = true;
        paint_rpg_tile_visual(ImGui::GetWindowDrawList(), f.atlas, p, ImVec2(p.x + kEquippedTile, p.y + kEquippedTile),
                              look);
        ImGui::SameLine(0, 8);
        ImGui::BeginGroup();
        ImGui::TextColored(rarity_name_colour(e.rarity), "%s", e.title.c_str());
        ImGui::TextDisabled("%.2f kg  |  %s", e.weight_kg, e.feature_line.c_str());
        ImGui::EndGroup();
        draw_stat_bars(e, InfoBox::Equipped);
    } else {
        ImGui::TextDisabled("Bare Bone (0.0 kg  |  0%% Physical Ward  |  +0%% Aether Penalty)");
    }
    ImGui::EndChild();
}

// Column 2: the selected box and, when the selection compares with a worn
// piece, the equipped box under it.
void draw_turntable_pane(Frame& f) {
    const InventoryItem& it = f.ui.selected_item;
    const InspectedItemTelemetry d = describe_item_for_turntable(it);
    InventoryItem worn{};
    // Fills `worn` as a second result, which is read only when the comparison is valid. It is
    // worked out once, before either box, so both describe the same selection.
    const ItemComparison c = evaluate_item_comparison_vs_equipped(f.warrior, f.backpack, it, worn);
    draw_selected_box(f, d, c);
    if (c.valid != 0) draw_equipped_box(f, c, worn);
}

// Drops onto the HUD's action bar and hands.
void drop_onto_hud(Frame& f) {
    const RpgInventoryUiState& ui = f.ui;
    // The rectangles belong to the HUD and are read only while marked valid. The drop also needs a
    // real drag: a press that never passed the threshold is ignored.
    if (ui.dragging == 0 || ui.hud_rects_valid != 1 || !left_released()) return;
    const ImVec2 m = ImGui::GetIO().MousePos;
    const auto inside = [&](ImVec2 a, ImVec2 b) { return m.x >= a.x && m.x <= b.x && m.y >= a.y && m.y <= b.y; };
    for (int i = 0; i < 9; ++i)
        if (inside(ui.hud_slot_min[i], ui.hud_slot_max[i])) {
            // Bar slot i has kind 22 + i, so the third rectangle is kind 24. The return follows
            // whether or not the drop was accepted, so a refused one is not tried on the hands as
            // well.
            try_drop(f, static_cast<UiSlotKind>(kSlotBarFirst + i));
            return;
        }
    if (inside(ui.hud_main_hand_rect[0], ui.hud_main_hand_rect[1])) try_drop(f, kSlotHudMainHand);
    else if (inside(ui.hud_belt_rect[0], ui.hud_belt_rect[1])) try_drop(f, kSlotHudBelt);
}

void draw_ghost(const Frame& f, const std::vector<CustomClassConfig>& classes) {
    // Uses the snapshot and not ui.drag, which has been cleared by now if the button was let go.
    // The ghost is thus still drawn in the frame of the release.
    if (!f.live_active) return;
    const RpgInventoryUiState& ui = f.ui;
    ImVec2 p = ImGui::GetIO().MousePos;
    // A ghost position with x at 1 or less counts as not set, and the ghost then follows the
    // mouse. Otherwise it sits slightly up and left of the slot centre stored by draw_item_slot.
    if (ui.hud_dragging == 1 && ui.hud_ghost_pos.x > 1) p = ImVec2(ui.hud_ghost_pos.x - 10, ui.hud_ghost_pos.y - 12);
    // The foreground list is drawn over all windows, so the ghost is not clipped at the edge of
    // the tab when it is carried to the HUD.
    ImDrawList* d = ImGui::GetForegroundDrawList();
    const ImVec2 a(p.x - kGhostHalf, p.y - kGhostHalf), b(p.x + kGhostHalf, p.y + kGhostHalf);
    d->AddRectFilled(ImVec2(a.x + 3, a.y + 4), ImVec2(b.x + 3, b.y + 4), 0xA5000000, 6.0f);
    d->AddRectFilled(a, b, 0xF81A120E, 6.0f);
    const GhostLook look = drag_ghost_look(f.live, classes, f.cb.active_class);
    if (f.atlas != nullptr) {
        ImVec2 uv0, uv1;
        icon_tile_uv(look.tile, uv0, uv1);
        d->AddImage(f.atlas, ImVec2(p.x - kGhostIconHalf, p.y - kGhostIconHalf),
                    ImVec2(p.x + kGhostIconHalf, p.y + kGhostIconHalf), uv0, uv1, 0xFCFFFFFF);
    }
    d->AddRect(a, b, rarity_rim_colour(look.rim, 0xFF), 6.0f, 0, 2.2f);
}

// The modulo keeps the kind inside kWeapons, which rig_items_of indexes with it.
WeaponKind main_weapon_of(const CombatantState& w) { return effective_weapon(w) % kItemWeaponKinds; }

}  // namespace

RigItems rig_items_of(const CombatantState& w) {
    RigItems r;
    for (ArmorSlotId s = 0; s < kArmorSlotCount; ++s) {
        const BoneArmorKind k = effective_armor_slot(w, s);
        // A bare slot keeps its default-made item, which the rig pane tells from a worn piece by
        // its category.
        if (k == kArmorBareBone) continue;
        InventoryItem& it = r.armour[s];
        it.category = kItemCategoryArmorPiece;
        it.subtype = k;
        // The form own_slot_of reads back through armor_slot_of_item_byte, so a piece dragged off
        // the rig still knows its slot. Slot 4 is stored as kItemSlotFormBit + 4.
        it.targetBone = static_cast<uint8_t>(kItemSlotFormBit + s);
        it.count = 1;
        it.itemDefId = builtin_armor_item_def_id(k, s);
    }
    const WeaponKind main = main_weapon_of(w);
    // Filled by position: category, kind, target byte, count, definition id and a last field of 0.
    // A change to the field order of InventoryItem would break this and the similar lines below.
    r.main_hand = InventoryItem{kItemCategoryWeapon, main, 0, 1, builtin_weapon_item_def_id(main), 0};
    r.two_handed = kWeapons[main].two_handed != 0;
    const OffhandKind o = effective_offhand(w);
    if (o != 0) r.off_hand = InventoryItem{kItemCategoryOffhand, o, 0, 1, builtin_offhand_item_def_id(o), 0};
    // A value at or above kItemWeaponKinds stands for an empty belt; the off-hand above uses 0 for
    // none instead.
    if (w.belt_sidearm < kItemWeaponKinds)
        r.belt = InventoryItem{kItemCategoryWeapon, w.belt_sidearm, 0, 1, builtin_weapon_item_def_id(w.belt_sidearm), 0};
    // Each perch's code: its low three bits name the pet, 6 and 7 none.
    for (PetPerchSocket p = 0; p < kPetPerchSocketCount; ++p) {
        // Each perch has two bytes, and the code is the first of them: perch 3 reads byte 6.
        const uint8_t code = w.companion_bytes[2 * p];
        if (!perch_holds_pet(code)) continue;
        const uint8_t pet = code & kPerchSpeciesMask;
        // The target byte holds the perch number here, not an armour slot, and the definition id
        // is the pet's number added to kBuiltinPetBase.
        r.perches[p] = InventoryItem{kItemCategoryPet, pet, p, 1, static_cast<uint16_t>(kBuiltinPetBase + pet), 0};
    }
    return r;
}

std::string inventory_header_line(const CombatantState& w, const std::array<InventoryItem, 12>* backpack,
                                  uint8_t hearth_bind) {
    const float mass = compute_carried_weight_kg(w, backpack);
    // The modulo keeps any bind value inside the five names: 7 reads entry 2.
    const std::string hearth = scrub_legacy_ui_label(kHearthNames[hearth_bind % 5]);
    char line[256];
    std::snprintf(line, sizeof line, "Mass: %.1f kg   |   Footwork: %.0f%%   |   Aether: %.0f%%   |   [H] Hearth: %s",
                  mass, footwork_percent(mass), aether_percent(w), hearth.c_str());
    return line;
}

Banner inventory_state_banner(const CombatantState& w, bool safe) {
    char text[96];
    if (w.phase == CombatPhase::Ready && safe)
        return {"SAFE GROUND  |  Instant Class & Vault Edit (0.0s)", ImVec4(0.33f, 0.94f, 0.64f, 1.0f)};
    if (w.phase == CombatPhase::Ready)
        return {"FIELD / DELVE  |  3 Sack Classes Shift via Bare-Bone Rummage", ImVec4(0.95f, 0.78f, 0.36f, 1.0f)};
    if (w.phase == CombatPhase::SackShift) {
        // The time left is held at 0, so a timer that has run past its duration does not show a
        // negative number. A duration of 2.0 with the timer at 1.4 reads 0.6s.
        std::snprintf(text, sizeof text, "NAKED SACK-SHIFT (%.1fs left  |  [Q]/[Space] Cancel)",
                      std::max(w.phase_duration - w.phase_timer, 0.0f));
        return {text, ImVec4(0.98f, 0.8f, 0.34f, 1.0f)};
    }
    return {"COMBAT LOCKED  |  Swaps Blocked Mid-Action", ImVec4(0.95f, 0.42f, 0.36f, 1.0f)};
}

bool item_sounds_metallic(const InventoryItem& it) {
    switch (it.category) {
        case kItemCategoryWeapon: {
            const uint8_t w = it.subtype % kItemWeaponKinds;
            // Weapons ring as metal unless they are listed, so a new kind that should sound quiet
            // has to be added to kQuietWeapons.
            return std::find(std::begin(kQuietWeapons), std::end(kQuietWeapons), w) == std::end(kQuietWeapons);
        }
        case kItemCategoryOffhand: return it.subtype % kItemOffhandKinds != kQuietOffhand;
        case kItemCategoryArmorPiece: {
            const uint8_t m = it.subtype % kItemArmorMaterials;
            // Armour works the other way round from weapons: the three metals are listed, and a
            // new material is quiet until it is named here.
            return m == kArmorIronPlate || m == kArmorBronze || m == kArmorGothicKnightPlate;
        }
        default: return false;
    }
}

ImVec4 rarity_name_colour(ItemRarity tier) {
    static constexpr float kColours[7][3] = {{0.86f, 0.89f, 0.93f}, {0.62f, 0.82f, 0.98f}, {0.33f, 0.92f, 0.63f},
                                             {0.46f, 0.82f, 0.96f}, {0.95f, 0.76f, 0.35f}, {0.80f, 0.58f, 0.99f},
                                             {0.92f, 0.32f, 0.28f}};
    // A tier beyond the seven colours falls back to the first one and does not read past the
    // table.
    const float* c = kColours[tier <= 6 ? tier : 0];
    return ImVec4(c[0], c[1], c[2], 1.0f);
}

std::vector<ComparisonRow> comparison_rows(const CombatantState& w, const std::array<InventoryItem, 12>* backpack,
                                           const InventoryItem& item) {
    std::vector<ComparisonRow> rows;
    InventoryItem worn;
    const ItemComparison c = evaluate_item_comparison_vs_equipped(w, backpack, item, worn);
    // No rows when there is nothing to compare with or the item is the one worn. The tooltip then
    // leaves out its separator too.
    if (c.valid == 0 || c.same != 0) return rows;
    char text[160];
    const std::string worn_name = c.worn != 0 ? describe_item_for_turntable(worn).title : "Bare Bone (Empty)";
    std::snprintf(text, sizeof text, "vs Equipped %s: %s", c.slot_label.c_str(), worn_name.c_str());
    rows.push_back({text, ImVec4(0.78f, 0.84f, 0.92f, 1.0f)});
    std::snprintf(text, sizeof text, "Mass %+.1f kg   |   Footwork %+.1f%%   |   Aether %+.0f%%", c.mass_kg,
                  c.footwork_pts, c.aether);
    // A difference of up to 0.01 kg does not count as heavier, so equal pieces are not coloured as
    // worse through rounding.
    rows.push_back({text, c.mass_kg > 0.01f ? ImVec4(0.95f, 0.56f, 0.42f, 1.0f) : kGood});
    const InspectedItemTelemetry d = describe_item_for_turntable(item);
    const ImVec4 worse(0.95f, 0.46f, 0.42f, 1.0f);
    // Only a weapon or a warded piece gets a third row, and weapon figures are tried first. Other
    // items that compare stop at the mass line.
    if (d.weapon_stats != 0) {
        std::snprintf(text, sizeof text, "Peak Damage %+.0f   |   Reach %+.2f m", c.peak_damage, c.reach_m);
        rows.push_back({text, c.peak_damage < 0 ? worse : kGood});
    } else if (d.ward_stats != 0) {
        std::snprintf(text, sizeof text, "Physical Ward %+.0f%%", c.ward);
        rows.push_back({text, c.ward < 0 ? worse : kGood});
    }
    return rows;
}

// Pass the same `ui` every frame: the armed press, its starting point, the tap source and the
// selection survive from one frame to the next only there.
void draw_tome_rpg_inventory_tab(RpgInventoryUiState& ui, ItemIconGpuAtlas& icons, const CombatantState& warrior,
                                 bool on_safe_ground, bool near_vault_or_stand,
                                 const std::array<InventoryItem, 10>& intake, const std::vector<InventoryItem>& vault,
                                 const std::array<SavedBuildConfig, 5>& stands,
                                 const std::array<InventoryItem, 12>* backpack, bool& show_bone_status,
                                 const RpgInventoryCallbacks& cb) {
    // 1. Frame start: the atlas's icon image, the live payload and a default selection.
    const ImTextureID atlas = icons.atlas_texture();
    // Filled by position in the order of Frame's fields, so a field added in the middle must be
    // added here too. cell_bottom keeps its 0 until the table's height is known.
    Frame f{ui, icons, atlas, warrior, on_safe_ground, near_vault_or_stand, backpack, cb, warrior.phase, {}, false, {}};
    // A drag that began on the HUD comes before the tab's own. A press that is not yet a drag
    // matches neither test and leaves the live payload empty, so no target lights up for a plain
    // click.
    if (ui.hud_dragging == 1)
        f.live = ui.hud_drag;
    else if (ui.dragging == 1)
        f.live = ui.drag;
    f.live_active = f.live.origin != DragOriginKind::None;
    // Falls back to the held weapon, so the turntable pane always has an item to describe, in the
    // first frame as well as after the selection was emptied.
    if (ui.selection_valid != 1 || ui.selected_item.category == kItemCategoryEmpty) {
        const WeaponKind w = main_weapon_of(warrior);
        select(ui, InventoryItem{kItemCategoryWeapon, w, 0, 1, builtin_weapon_item_def_id(w), 0}, false,
               DragOriginKind::None, 0);
        ui.sel_origin = 0;
    }
    // 2. Header line and state banner.
    ImGui::TextColored(kHeaderText, "%s", inventory_header_line(warrior, backpack, cf::hearth_bind(warrior)).c_str());
    // Places the banner 370 pixels in from the right edge but never left of 500, which keeps it
    // clear of the header line unless that line is longer.
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - 370.0f, 500.0f));
    const Banner banner = inventory_state_banner(warrior, on_safe_ground);
    ImGui::TextColored(banner.colour, "%s", banner.text.c_str());
    // The class strip and the field sack; the tab's class list for this frame.
    const std::vector<CustomClassConfig> classes = class_list_of_frame(cb.custom_classes, stands);
    const bool edit_allowed = (on_safe_ground || near_vault_or_stand) && warrior.phase == CombatPhase::Ready;
    const ClassFrame classes_frame{ui, atlas, warrior, cb, classes, edit_allowed, on_safe_ground, warrior.phase,
                                   f.live, f.live_active};
    draw_class_strip(classes_frame);
    draw_half_dressed_line(f);
    size_t unbanked = 0;
    // Counts the filled places among the ten. The staged spoils are added below because the grid
    // lists them among its entries.
    for (const InventoryItem& it : intake) unbanked += it.category != kItemCategoryEmpty ? 1 : 0;
    if (ui.qa_spoils_staged != 0)
        for (const InventoryItem& it : ui.qa_spoils) unbanked += it.category != kItemCategoryEmpty ? 1 : 0;
    ImGui::Separator();
    // 3. The drag: a press becomes a drag past the threshold; a release before it is a click.
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Runs before the panes on purpose. On a release a drag under way keeps its payload for the
    // targets to take, while a press that never moved is cleared here and is seen by its tile as a
    // click.
    if (ui.drag.origin != DragOriginKind::None) {
        if (left_down()) {
            const float dx = mouse.x - ui.drag_start.x, dy = mouse.y - ui.drag_start.y;
            // Squares are compared, so the distance counts alike in every direction. The live
            // payload was copied earlier, so targets and ghost react from the next frame on.
            if (dx * dx + dy * dy > kDragThreshold_px * kDragThreshold_px) ui.dragging = 1;
        } else if (ui.dragging == 0) {
            ui.drag = DragPayload{};
        }
    }
    // 4. The three panes.
    // The panes take the body's height less the class bar under them (and
    // the spacing before it), measured in the tome's own style: a fixed
    // reserve left the bar's tiles cut at the body's bottom.
    const float h = std::max(
        ImGui::GetContentRegionAvail().y - class_action_bar_height() - ImGui::GetStyle().ItemSpacing.y, kTableMinHeight);
    // The table starts at the cursor and is h high; less the cell padding, this is the lowest y a
    // pane may use. It must be set before the panes run, since rest_of_cell sizes their children
    // from it.
    f.cell_bottom = ImGui::GetCursorScreenPos().y + h - ImGui::GetStyle().CellPadding.y;
    if (ImGui::BeginTable("##rpg_inventory_3pane", 3, ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp,
                          ImVec2(0, h))) {
        ImGui::TableSetupColumn("Equipped Rig & 3D Paper-Doll", ImGuiTableColumnFlags_WidthStretch, 1.06f);
        ImGui::TableSetupColumn("Unified Bag & Vault", ImGuiTableColumnFlags_WidthStretch, 1.24f);
        ImGui::TableSetupColumn("360-Deg Relic Turntable", ImGuiTableColumnFlags_WidthStretch, 0.98f);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        draw_rig_pane(f, stands, show_bone_status);
        ImGui::TableSetColumnIndex(1);
        draw_bag_pane(f, intake, vault, unbanked);
        ImGui::TableSetColumnIndex(2);
        draw_turntable_pane(f);
        ImGui::EndTable();
    }
    // 5. The active class's bar.
    draw_class_action_bar(classes_frame);
    // 6. Drops onto the HUD; 7. a released button ends every drag; 8. the ghost.
    drop_onto_hud(f);
    // Comes after every target has had its chance. The button already counts as up in the frame of
    // its release, so clearing any earlier would lose the payload before a tile or the HUD could
    // take it.
    if (!left_down()) clear_drag(ui);
    draw_ghost(f, classes);
}

bool last_item_clicked(const RpgInventoryUiState& ui) {
    // A click is a press that ended on the widget where it began, without becoming a drag. It
    // reads ImGui's last item, so it must be called right after the widget it asks about.
    return ImGui::IsItemDeactivated() && ui.dragging == 0 && ImGui::IsItemHovered();
}

GhostLook drag_ghost_look(const DragPayload& p, const std::vector<CustomClassConfig>& classes, uint8_t active_class) {
    switch (p.origin) {
        case DragOriginKind::Ability:
        case DragOriginKind::BarSlot:
        case DragOriginKind::Tool: {
            // The action's tile for the active class; without classes a
            // stand-in class carries the Zweihander and the belt dagger.
            CustomClassConfig stand_in;
            stand_in.build.mainWeapon = kWeaponZweihander;
            stand_in.build.beltSidearm = kWeaponOssuaryDagger;
            const CustomClassConfig& active =
                classes.empty() ? stand_in : classes[active_class_index(active_class, classes.size())];
            // Actions have no rarity, so they share one fixed rim.
            return {icon_tile_for_action_slot(p.action, active, classes), kGhostActionRim};
        }
        case DragOriginKind::Class:
            // An index beyond the current class list leaves the switch and is drawn from the
            // payload's item like any other origin.
            if (p.source_index < classes.size()) {
                const uint8_t crest = classes[p.source_index].crest;
                return {static_cast<IconTileId>(kIconTileCrests + (crest < kClassCrestCount ? crest : 0)),
                        kGhostActionRim};
            }
            break;
        default: break;
    }
    // The rarity less one, the scale that rarity_rim_colour is given elsewhere too: rarity 4
    // becomes 3.
    return {icon_tile_for_inventory_item(p.item), static_cast<int>(rarity_for_inventory_item(p.item)) - 1};
}

void select_bound_entry(RpgInventoryUiState& ui, const BoundGridEntry& e) {
    ui.selected_item = e.item;
    ui.selected_unbanked = e.unbanked;
    ui.selection_valid = 1;
    // Bound means banked and not carried: a backpack item is never bound, whatever its unbanked
    // mark, and an unbanked item from another store is not bound either.
    ui.sel_bound = e.origin != DragOriginKind::Backpack && e.unbanked == 0 ? 1 : 0;
    ui.sel_one_of_one = e.one_of_one;
    // The same index goes into the ossuary, store and place fields. Which of them means anything
    // depends on where the entry came from.
    ui.sel_ossuary_index = e.index;
    ui.sel_store = 0;
    ui.sel_store_index = e.index;
    // An ossuary entry is stored with origin 0, none, because its index names no vault place.
    // Keeping the vault origin it carries would let a later action address an unrelated vault
    // item.
    ui.sel_origin = e.from_ossuary != 0 ? 0 : static_cast<uint8_t>(e.origin);
    ui.sel_index = e.index;
}

}  // namespace tw::inv
