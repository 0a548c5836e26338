/*
 * Draws the row of saved class crests, the field sack beside it and the action bar, and turns
 * mouse input on them into equip messages. Classes are not edited here: each change is packed by
 * one of the request functions or by the drop rules and leaves through the on_equip_action
 * callback. Drag and rename state lives in the shared ui record. Pressing a filled tile prepares a
 * drag, the release over a target sends it, and a right click on a crest picks the class for the
 * popup, which is drawn after the crests.
 */
#include "client/tome/class_strip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/audio/sound_engine.h"
#include "client/tome/inventory_tab.h"
#include "client/tome/item_description.h"
#include "client/hud/tile_painter.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/items/action_slots.h"
#include "shared/items/class_shift.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

namespace {

// Choice and index that a save request carries when it names no existing class; new_class_request
// sends both.
constexpr uint8_t kNewClassChoice = 0xFF;
constexpr uint16_t kNewClassIndex = 255;
// Sent as the choice to empty a sack socket instead of putting a class in it.
constexpr uint8_t kEmptySocketChoice = 0xFF;
constexpr uint8_t kClearSlotTargetKind = static_cast<uint8_t>(EquipTargetKind::CustomClassAction);
constexpr uint8_t kNoSwitch = 255;
constexpr uint8_t kCrestCount = 12;
constexpr ItemRarity kTierPacked = 4, kTierAbility = 2;
// The strip: crest buttons, the room the sack keeps at the right, badges.
constexpr float kCrestSide = 46.0f, kCrestGap = 5.0f, kSackRoom = 242.0f, kSackGap = 14.0f, kStripMinWidth = 220.0f;
// Ranges for ImGui ids, spaced so that they do not run into each other: crests can go up to 4299
// before the sockets begin at 4300.
constexpr int kCrestIdBase = 4100, kSocketIdBase = 4300, kBarIdBase = 5400, kPickIdBase = 4500;
constexpr const char* kRenamePopup = "##class_crest_rename_popup";
constexpr float kPickSide = 40.0f;
constexpr int kPicksPerRow = 6;
constexpr size_t kClassesToDelete = 2;  // the last class cannot be deleted
constexpr const char* kCrestNames[kCrestCount] = {
    "Greatsword Crest", "Yew Warbow Crest", "Arcane Focus Crest", "Argonaut Spear Crest", "Boarding Axe Crest",
    "Ossuary Maul Crest", "Kite Shield Crest", "Necro Censer Crest", "Blazing Skull Crest", "Grim Shroud Crest",
    "Archon Crown Crest", "Iron Grapple Crest"};
constexpr float kBadgeScale = 0.68f;
constexpr uint8_t kKeepMaskBits = 0x3F;
// The bar: slot side, gap, the width it is centred on.
constexpr float kBarSlot = 48.0f, kBarGap = 6.0f, kBarCentreWidth = 480.0f;
constexpr const char* kRom[kClassSlotCount] = {"I", "II", "III"};
constexpr const char* kSackLbls[kClassSlotCount] = {"Sack I", "Sack II", "Sack III"};
constexpr const char* kClassOffhandNames[] = {"", "Round Shield", "Kite Shield", "Elemental Grimoire", "Soul-Lantern"};
// The last valid place in kClassOffhandNames; the two must grow together, since crest_tooltip
// indexes the names up to this value.
constexpr uint8_t kOffhandNamed = 4;
constexpr const char* kAbilityNames[kActionAbilityCount] = {
    "Attune: Earth", "Attune: Wind", "Attune: Fire", "Attune: Aether", "Arrow: Broadhead",
    "Arrow: Blunt Hammer-Tip", "Arrow: Pitch Fire-Arrow", "Sling: Cast-Lead Glandes", "Sling: Skip Field Stone",
    "Sling: Clay Pitch Bulb", "Sling: Loose Skull", "Sling: Cycle Spin Plane", "Stance: Half-Sword & Mordhau",
    "Stance: Plant Spear-Brace", "Cast: Primary / Bone-Ward", "Cast: Secondary / Earth Pillar", "Squad: Follow Me!",
    "Squad: Hold Choke!", "Squad: Focus Target!", "Squad: Mend / Graft Me!"};
// The sack picture's cell of the atlas.
const ImVec2 kSackUv0{0.625651f, 0.571801f}, kSackUv1{0.749349f, 0.642485f};
const ImVec4 kTitle{0.88f, 0.91f, 0.96f, 1.0f}, kSackTitle{0.95f, 0.8f, 0.38f, 1.0f};
const ImVec4 kClassName{0.96f, 0.82f, 0.38f, 1.0f}, kSafeLine{0.36f, 0.94f, 0.64f, 1.0f},
    kSackLine{0.96f, 0.8f, 0.36f, 1.0f}, kStoredLine{0.92f, 0.38f, 0.34f, 1.0f};

// A crest number past the last crest shows the first crest's picture.
IconTileId crest_tile(uint8_t crest) { return crest < kCrestCount ? static_cast<IconTileId>(kIconTileCrests + crest) : kIconTileCrests; }

// With no callback set the request is dropped silently, so callers need not test for it.
void send_class_request(const ClassFrame& f, const EquipActionMsg& m) {
    if (f.cb.on_equip_action) f.cb.on_equip_action(m);
}

// A drop of the tab's running drag onto `target`; sent as one batch.
void drop_onto(const ClassFrame& f, UiSlotKind target, bool safe_arg) {
    RpgInventoryUiState& ui = f.ui;
    // The caller has already tested that the mouse is over the target. This runs every frame, so
    // it acts just in the one where the button is released.
    if (ui.dragging == 0 || !ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return;
    std::vector<EquipActionMsg> msgs;
    // A refused drop sends nothing and leaves the drag as it is.
    if (!build_equip_action_for_drop(ui.drag, target, safe_arg, f.phase, msgs)) return;
    for (const EquipActionMsg& m : msgs) send_class_request(f, m);
    // The sound depends on the dragged item, so it has to be chosen before the drag is cleared.
    if (f.cb.sfx != nullptr) f.cb.sfx->trigger_ui_inventory_sfx(item_sounds_metallic(ui.drag.item), false);
    ui.drag = DragPayload{};
    ui.dragging = 0;
}

// A click is a release that never became a drag.
bool clicked(const ClassFrame& f) { return last_item_clicked(f.ui); }

// Estimates the change from what the warrior wears now to the build of c. The keep mask sits one
// bit up in class_flags, so the value is shifted down before its six bits are taken: flags of
// binary 101 give a mask of binary 10.
ClassShiftSchedule preview_for(const ClassFrame& f, const CustomClassConfig& c) {
    std::array<BoneArmorKind, kBuildBoneCount> live{};
    std::copy(std::begin(f.warrior.bone_armor), std::end(f.warrior.bone_armor), live.begin());
    return compute_class_shift_schedule_from_live(live, nullptr, c.build,
                                                  static_cast<uint8_t>((f.cb.class_flags >> 1) & kKeepMaskBits));
}

// The caller gives the box and the text position separately, in screen coordinates, because the
// scaled text is not centred by this code.
void badge(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 box, ImVec2 text_at, ImU32 ink, const char* text) {
    dl->AddRectFilled(a, b, box, 2.0f);
    dl->AddText(ImGui::GetFont(), kBadgeScale * ImGui::GetFontSize(), text_at, ink, text);
}

void crest_tooltip(const ClassFrame& f, const CustomClassConfig& c, bool in_sack) {
    ImGui::BeginTooltip();
    ImGui::TextColored(kClassName, "%s", class_display_name(c, "Custom Class").c_str());
    const uint8_t o = c.build.offhand;
    // Off-hand 0 prints nothing after the weapon, 1 to 4 print a name, and a higher value prints
    // "Empty" so that the name table is not read past its end.
    ImGui::Text("%s%s%s", weapon_row(c.build.mainWeapon).name, o != 0 ? " + " : "",
                o == 0 ? "" : o <= kOffhandNamed ? kClassOffhandNames[o] : "Empty");
    // On editable ground the change costs no time, so that line wins even for a class in the sack.
    // Elsewhere a packed class shows its shift time, and one outside the sack shows where it is
    // stored.
    if (f.edit_allowed) {
        ImGui::TextColored(kSafeLine, "Safe Ground: 0.0s Instant Equip");
    } else if (in_sack) {
        const ClassShiftSchedule s = preview_for(f, c);
        int kept = 0;
        // Counts the set bits of the unchanged pieces: a mask of binary 0101 gives 2.
        for (int b = 0; b < kClassShiftSlots; ++b) kept += (s.unchanged_mask >> b) & 1;
        ImGui::TextColored(kSackLine, "Field Sack Shift: %.2fs (%d shared piece%s kept on bones!)", s.total_s, kept,
                           kept == 1 ? "" : "s");
    } else {
        ImGui::TextColored(kStoredLine, "Stored in Crypt Vault \u2014 Pack into Field Sack I/II/III on Safe Ground");
    }
    ImGui::TextDisabled("LMB: Equip/Shift  |  RMB: Change Crest Icon / Rename  |  Drag -> Sack or [1-9]");
    ImGui::EndTooltip();
}

void draw_crest(const ClassFrame& f, size_t i, size_t active, float redress_s) {
    const CustomClassConfig& c = f.classes[i];
    int socket = 0;
    const bool in_sack = class_in_sack(i, f.cb.field_sack, socket);
    // All crest buttons share one label, so the pushed number is what tells them apart.
    ImGui::PushID(kCrestIdBase + static_cast<int>(i));
    // Read before the button is placed, because the button moves the cursor on; the tile is
    // painted afterwards at this remembered spot.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##cls_crest_btn", ImVec2(kCrestSide, kCrestSide));
    // During a drag the pressed tile stays ImGui's active item, and without this flag the other
    // tiles would not report the mouse over them.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    TileLook look;
    look.filled = true;
    look.tile = crest_tile(c.crest);
    look.tier = in_sack ? kTierPacked : 0;
    look.selected = i == active;
    look.hovered = hovered;
    // Where editing is allowed no crest is dimmed. Elsewhere a crest is dimmed while the redress
    // time runs, and one outside the sack stays dimmed throughout.
    look.dimmed = !f.edit_allowed && (redress_s > kRedressIdle_s || !in_sack);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    paint_rpg_tile_visual(dl, f.atlas, p, ImVec2(p.x + kCrestSide, p.y + kCrestSide), look);
    if (in_sack)
        badge(dl, ImVec2(p.x + 30, p.y + 2), ImVec2(p.x + 44, p.y + 13), 0xEE0A161C, ImVec2(p.x + 32, p.y + 2),
              0xFF62D4FC, kRom[socket]);
    RpgInventoryUiState& ui = f.ui;
    // A press merely prepares the drag: dragging stays 0, and the start point is kept so that
    // movement can be measured from it. The same press may still end as a click.
    if (ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        // The modulo keeps a weapon number that is out of range from reaching the definition
        // lookup.
        const WeaponKind w = c.build.mainWeapon % kWeaponCount;
        ui.drag = DragPayload{};
        ui.drag.origin = DragOriginKind::Class;
        // The slot kind wraps round at kClassIconCount, while source_index below keeps the full
        // class number.
        ui.drag.source_slot = static_cast<UiSlotKind>(kSlotClassIconFirst + i % kClassIconCount);
        ui.drag.source_index = static_cast<uint16_t>(i);
        // A class is not an item, so a single piece of its main weapon stands for it; drop_onto
        // chooses its sound from this.
        ui.drag.item = InventoryItem{kItemCategoryWeapon, w, 0, 1, builtin_weapon_item_def_id(w), 0};
        ui.drag.action = ActionSlotSpec{kActionClassSwitch, static_cast<uint8_t>(i % kClassIconCount), 0, 0, 0};
        ui.drag_start = ImGui::GetIO().MousePos;
        ui.dragging = 0;
    }
    if (clicked(f)) {
        send_class_request(f, shift_to_class_request(i));
        if (f.cb.sfx != nullptr) f.cb.sfx->trigger_ui_inventory_sfx(true, false);
    }
    // Asked before the tooltip is drawn, because the tooltip submits items of its own and ImGui's
    // question is about the last item.
    const bool rename = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    if (hovered && ui.dragging == 0) crest_tooltip(f, c, in_sack);
    ImGui::PopID();
    // The popup has to be opened after PopID. ImGui derives a popup's id from the id stack, and
    // draw_rename_popup begins it outside any crest's id, so opened earlier it would not be found.
    if (rename) {
        ui.rename_class = ui.rename_class_copy = static_cast<int32_t>(i);
        const std::string name = class_display_name(c, "Warrior");
        // Cuts a name that is too long for the buffer and always ends it with a zero. An untitled
        // class starts the edit as "Warrior".
        std::snprintf(ui.rename_buffer, sizeof ui.rename_buffer, "%s", name.c_str());
        ImGui::OpenPopup(kRenamePopup);
    }
}

void draw_socket(const ClassFrame& f, int s, size_t active, float redress_s) {
    const uint8_t c = f.cb.field_sack[s];
    // A socket value that is no place in the class list counts as empty, which also keeps a stale
    // number from being used as an index.
    const bool filled = c < f.classes.size();
    ImGui::PushID(kSocketIdBase + s);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##field_sack_sock", ImVec2(kCrestSide, kCrestSide));
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const UiSlotKind target = static_cast<UiSlotKind>(kSlotSackFirst + s);
    TileLook look;
    look.filled = filled;
    // The class is looked up just for a filled socket; c would be out of range otherwise.
    look.tile = filled ? crest_tile(f.classes[c].crest) : kIconTileFallback;
    look.tier = kTierPacked;
    look.empty_label = kSackLbls[s];
    look.selected = filled && c == active;
    look.hovered = hovered;
    // Highlights the socket while a live drag could land here. The drop below is checked again by
    // the same edit and phase values.
    look.drop_target = f.live_active && can_drop_payload_on_slot(f.live, target, f.edit_allowed, f.phase);
    look.dimmed = redress_s > kRedressIdle_s;
    paint_rpg_tile_visual(ImGui::GetWindowDrawList(), f.atlas, p, ImVec2(p.x + kCrestSide, p.y + kCrestSide), look);
    if (filled && clicked(f)) send_class_request(f, shift_to_class_request(c));
    // Emptying a socket needs editable ground, whereas the left click above sends a shift request
    // anywhere and leaves the decision to the receiver.
    if (filled && f.edit_allowed && ImGui::IsItemClicked(ImGuiMouseButton_Right)) send_class_request(f, empty_sack_socket_request(s));
    // Has to stand before the tooltip test, since a successful drop sets dragging back to 0.
    if (hovered) drop_onto(f, target, f.edit_allowed);
    if (hovered && f.ui.dragging == 0) {
        if (filled)
            ImGui::SetTooltip("%s: %s\nField Bare-Bone Shift: %.2fs\nLMB: Shift Class  |  Drag Class Here (Safe Ground)",
                              kSackLbls[s], class_display_name(f.classes[c], "Custom Class").c_str(),
                              preview_for(f, f.classes[c]).total_s);
        else
            ImGui::SetTooltip("%s (Empty)\nDrag any Custom Class icon here while on Safe Ground!", kSackLbls[s]);
    }
    ImGui::PopID();
}

// The crest and name popup of the class the last right click chose.
void draw_rename_popup(const ClassFrame& f) {
    // ImGui wants EndPopup just when BeginPopup returned true, so this return skips it.
    if (!ImGui::BeginPopup(kRenamePopup)) return;
    RpgInventoryUiState& ui = f.ui;
    // Worked out afresh each frame, because the list can shrink while the popup stays open.
    const size_t k = popup_class_index(ui.rename_class, f.classes.size());
    // With no classes at all the index is 0 and this test fails, so the popup stays empty and
    // nothing is read.
    if (k < f.classes.size()) {
        const CustomClassConfig& c = f.classes[k];
        ImGui::TextColored(kSackTitle, "Customize Class #%zu Crest & Name", k + 1);
        ImGui::SetNextItemWidth(220.0f);
        // With this flag the field reports Enter and not each keystroke. The edit test comes
        // second, so the field is drawn and can be typed in even where saving is not allowed.
        if (ImGui::InputText("##cls_nm_edit", ui.rename_buffer, sizeof ui.rename_buffer,
                             ImGuiInputTextFlags_EnterReturnsTrue) &&
            f.edit_allowed)
            send_class_request(f, save_class_request(c.crest, k, ui.rename_buffer));
        ImGui::TextDisabled("Select Class Crest Icon:");
        for (uint8_t j = 0; j < kCrestCount; ++j) {
            // Starts a new row at each multiple of six, so the twelve crests fill two rows.
            if (j % kPicksPerRow != 0) ImGui::SameLine(0, kCrestGap);
            ImGui::PushID(kPickIdBase + j);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const bool picked = ImGui::InvisibleButton("##pick_crest", ImVec2(kPickSide, kPickSide));
            TileLook look;
            look.filled = true;
            look.tile = crest_tile(j);
            look.tier = kTierPacked;
            look.selected = j == c.crest;
            look.hovered = ImGui::IsItemHovered();
            paint_rpg_tile_visual(ImGui::GetWindowDrawList(), f.atlas, p, ImVec2(p.x + kPickSide, p.y + kPickSide), look);
            // Sent at once with the popup left open, so that several crests can be tried; the
            // buttons below close it.
            if (picked) send_class_request(f, set_crest_request(j, k));
            if (look.hovered) ImGui::SetTooltip("%s", kCrestNames[j]);
            ImGui::PopID();
        }
        ImGui::Spacing();
        // Greys out and blocks both buttons off editable ground. The matching EndDisabled must be
        // reached on each path, so it stands after the Delete test.
        ImGui::BeginDisabled(!f.edit_allowed);
        if (ImGui::Button("Overwrite With Worn Gear", ImVec2(190, 30))) {
            send_class_request(f, save_class_request(c.crest, k, ui.rename_buffer));
            ImGui::CloseCurrentPopup();
        }
        // With one class left the button is not drawn, so the request cannot be sent from here.
        if (f.classes.size() >= kClassesToDelete) {
            ImGui::SameLine();
            if (ImGui::Button("Delete", ImVec2(72, 30))) {
                send_class_request(f, delete_class_request(k));
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndDisabled();
    }
    ImGui::EndPopup();
}

// The group makes title, picture and sockets one block, which lets draw_class_strip set it to the
// right of the crests with a single SameLine.
void draw_field_sack(const ClassFrame& f, size_t active, float redress_s) {
    ImGui::BeginGroup();
    ImGui::TextColored(kSackTitle, "Field Sack (3 Combat Classes):");
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (f.atlas != nullptr)
        ImGui::GetWindowDrawList()->AddImage(f.atlas, ImVec2(at.x, at.y + 4), ImVec2(at.x + 38, at.y + 42), kSackUv0,
                                             kSackUv1);
    // Takes up the picture's room in the layout, since AddImage paints without moving the cursor.
    // Without an atlas the sockets therefore stay in the same place.
    ImGui::Dummy(ImVec2(40, kCrestSide));
    for (int s = 0; s < kClassSlotCount; ++s) {
        ImGui::SameLine(0, kCrestGap);
        draw_socket(f, s, active, redress_s);
    }
    ImGui::EndGroup();
}

// The buffer is fixed, and snprintf cuts a text that is too long instead of writing past it.
std::string bar_tooltip(const ClassFrame& f, const ActionSlotSpec& slot, int j, const CustomClassConfig& active) {
    char text[192];
    const unsigned n = static_cast<unsigned>(j + 1);
    if (slot.kind == kActionEmpty)
        std::snprintf(text, sizeof text, "Slot [%u] (Empty)\nDrag any Weapon, Ability, Reagent, or Custom Class here!", n);
    else if (slot.kind == kActionAbility)
        std::snprintf(text, sizeof text, "Slot [%u]: %s\nRMB: Clear Slot", n, ability_name(slot.paramA));
    else if (slot.kind == kActionClassSwitch && slot.paramA < f.classes.size())
        std::snprintf(text, sizeof text, "Slot [%u]: Shift to Class '%s'\nRMB: Clear Slot", n,
                      class_display_name(f.classes[slot.paramA], "").c_str());
    else
        std::snprintf(text, sizeof text, "Slot [%u]: %s\nDrag to Reorder  |  RMB: Clear Slot", n,
                      describe_item_for_turntable(project_action_slot_to_hotbar_item(slot, active, f.classes)).title.c_str());
    return text;
}

// Follows the same steps as draw_crest and draw_socket: remember the position, place an invisible
// button, paint the tile over it, then handle press, clear, drop and tooltip.
void draw_bar_slot(const ClassFrame& f, int j, const ActionSlotSpec& slot, const CustomClassConfig& active,
                   size_t active_index) {
    ImGui::PushID(kBarIdBase + j);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##cls_act_slot", ImVec2(kBarSlot, kBarSlot));
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool filled = slot.kind != kActionEmpty;
    const UiSlotKind target = static_cast<UiSlotKind>(kSlotBarFirst + j);
    char label[8];
    std::snprintf(label, sizeof label, "[%u]", static_cast<unsigned>(j + 1));
    TileLook look;
    look.filled = filled;
    look.tile = filled ? icon_tile_for_action_slot(slot, active, f.classes) : kIconTileFallback;
    // Just a weapon slot takes its frame from the item's own rarity; abilities and class switches
    // have fixed tiers, and everything else has 0.
    look.tier = slot.kind == kActionWeapon ? rarity_for_inventory_item(project_action_slot_to_hotbar_item(slot, active, f.classes))
                : slot.kind == kActionAbility ? kTierAbility
                : slot.kind == kActionClassSwitch ? kTierPacked
                                                  : 0;
    look.empty_label = filled ? nullptr : label;
    // hotbar_slot counts from 0 like j; just the printed numbers start at 1.
    look.selected = filled && j == f.warrior.hotbar_slot;
    look.hovered = hovered;
    // The bar asks with f.safe where the sack sockets ask with f.edit_allowed, and the drop below
    // uses the same flag, so highlight and result agree.
    look.drop_target = f.live_active && can_drop_payload_on_slot(f.live, target, f.safe, f.phase);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    paint_rpg_tile_visual(dl, f.atlas, p, ImVec2(p.x + kBarSlot, p.y + kBarSlot), look);
    char number[12];  // any int
    std::snprintf(number, sizeof number, "%d", j + 1);
    badge(dl, ImVec2(p.x + 2, p.y + 2), ImVec2(p.x + 15, p.y + 13), 0xE00E0A0A, ImVec2(p.x + 4, p.y + 2), 0xF0F8F0EC,
          number);
    RpgInventoryUiState& ui = f.ui;
    // An empty slot cannot start a drag. The drag carries the action itself and leaves the item at
    // its default.
    if (filled && ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        ui.drag = DragPayload{};
        ui.drag.origin = DragOriginKind::BarSlot;
        ui.drag.source_slot = target;
        ui.drag.source_index = static_cast<uint16_t>(j);
        ui.drag.action = slot;
        ui.drag_start = ImGui::GetIO().MousePos;
        ui.dragging = 0;
    }
    // The request names the active class as well as the slot, because each class has a bar of its
    // own.
    if (filled && ImGui::IsItemClicked(ImGuiMouseButton_Right)) send_class_request(f, clear_bar_slot_request(j, active_index));
    if (hovered) drop_onto(f, target, f.safe);
    if (hovered && ui.dragging == 0) ImGui::SetTooltip("%s", bar_tooltip(f, slot, j, active).c_str());
    ImGui::PopID();
}

}  // namespace

// Chooses the classes to show: the custom list if it has entries, else one class for each stand
// that holds a build, else the default set.
std::vector<CustomClassConfig> class_list_of_frame(const std::vector<CustomClassConfig>* custom,
                                                   const std::array<SavedBuildConfig, 5>& stands) {
    if (custom != nullptr && !custom->empty()) return *custom;
    std::vector<CustomClassConfig> list;
    for (const SavedBuildConfig& s : stands) {
        if (s.has_build == 0) continue;
        CustomClassConfig c;
        c.enabled = 1;
        c.crest = default_crest_for_weapon(s.mainWeapon);
        c.build = s;
        // A stand has no bar of its own, so one is made from its main weapon and sidearm, with no
        // class switches in it.
        c.actions = build_default_actions_for_weapon(s.mainWeapon, s.beltSidearm, kNoSwitch, kNoSwitch);
        list.push_back(c);
    }
    return list.empty() ? make_default_custom_classes() : list;
}

// A number past the end wraps round: 7 with five classes gives 2. The test for 0 avoids a division
// by zero, but its result is then no valid place, so callers still have to check for an empty
// list.
size_t active_class_index(uint8_t active, size_t count) { return count == 0 ? 0 : active % count; }

// The stored name may fill its array with no closing zero, so its length is limited to the array's
// size.
std::string class_display_name(const CustomClassConfig& c, const char* untitled) {
    const size_t n = strnlen(c.build.standName, sizeof c.build.standName);
    return n == 0 ? std::string(untitled) : std::string(c.build.standName, n);
}

// Wraps an ability number that is too high back into the table.
const char* ability_name(uint8_t ability) { return kAbilityNames[ability % kActionAbilityCount]; }

// Finds the first socket holding class i. `socket` is written just when the answer is true, so
// callers give it a starting value.
bool class_in_sack(size_t i, const std::array<uint8_t, kClassSlotCount>& sack, int& socket) {
    // Classes from this number on are never reported as packed, even if a socket holds the same
    // number.
    if (i >= kClassIconCount) return false;
    for (int s = 0; s < kClassSlotCount; ++s)
        if (sack[s] == i) {
            socket = s;
            return true;
        }
    return false;
}

EquipActionMsg new_class_request() {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SaveCustomClass);
    m.choice = kNewClassChoice;
    m.index = kNewClassIndex;
    return m;
}

EquipActionMsg shift_to_class_request(size_t index) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::ShiftToCustomClass);
    m.index = static_cast<uint16_t>(index);
    return m;
}

EquipActionMsg empty_sack_socket_request(int socket) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SetFieldSackSlot);
    m.choice = kEmptySocketChoice;
    m.target_slot = static_cast<uint8_t>(socket);
    return m;
}

// Slot and class are both sent, counted from 0.
EquipActionMsg clear_bar_slot_request(int slot, size_t active_index) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::EditActionSlot);
    m.target_kind = kClearSlotTargetKind;
    m.target_slot = static_cast<uint8_t>(slot);
    m.index = static_cast<uint16_t>(active_index);
    return m;
}

// Serves for a new name and for overwriting the gear; the class at `index` is the one saved to,
// unlike new_class_request, which names none.
EquipActionMsg save_class_request(uint8_t crest, size_t index, const char* name) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SaveCustomClass);
    m.choice = crest;
    m.index = static_cast<uint16_t>(index);
    // Takes at most one character less than the capacity, which leaves room for a closing zero.
    // `name` must not be null.
    m.name.assign(name, strnlen(name, kStandNameCapacity - 1));
    return m;
}

EquipActionMsg delete_class_request(size_t index) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::DeleteCustomClass);
    m.index = static_cast<uint16_t>(index);
    return m;
}

EquipActionMsg set_crest_request(uint8_t crest, size_t index) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SetCustomClassCrest);
    m.choice = crest;
    m.index = static_cast<uint16_t>(index);
    return m;
}

// Limits the chosen class to the list: 4 with three classes gives 2, and a negative number gives
// 0. The early return also keeps count - 1 from wrapping round when the list is empty.
size_t popup_class_index(int32_t rename_class, size_t count) {
    if (count < kClassesToDelete) return 0;
    return static_cast<size_t>(std::clamp<int32_t>(rename_class, 0, static_cast<int32_t>(count - 1)));
}

void draw_class_strip(const ClassFrame& f) {
    const size_t n = f.classes.size();
    const size_t active = active_class_index(f.cb.active_class, n);
    const float redress_s = static_cast<float>(f.cb.redress_cooldown) * kTenthSecond;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Width left for crests once the sack has its room, but at least 220. A strip 800 wide leaves
    // 544, which holds ten crests in a row: 46 + 9 * 51 = 505, and an eleventh would need 556.
    const float budget = std::max(avail - kSackRoom - kSackGap, kStripMinWidth);
    ImGui::BeginGroup();
    ImGui::TextColored(kTitle,
                       "Custom Classes (%zu/%zu)  \u2014  LMB Select/Shift  |  RMB Crest & Name  |  Drag to Sack or [1-9]:",
                       n, kClassListMax);
    float used = 0.0f;
    // Called before each crest to choose between the same row and a new one. The first crest
    // merely sets the used width; one that does not fit starts the next row by leaving SameLine
    // out.
    const auto place = [&]() {
        if (used > 0.0f && used + kCrestSide + kCrestGap <= budget) {
            ImGui::SameLine(0, kCrestGap);
            used += kCrestSide + kCrestGap;
        } else {
            used = kCrestSide;
        }
    };
    for (size_t i = 0; i < n; ++i) {
        place();
        draw_crest(f, i, active, redress_s);
    }
    // A full list has no button for a further class.
    if (n < kClassListMax) {
        if (used + kCrestSide + kCrestGap <= budget) ImGui::SameLine(0, kCrestGap);
        ImGui::BeginDisabled(!f.edit_allowed);
        if (ImGui::Button("+##new_custom_class", ImVec2(kCrestSide, kCrestSide))) {
            send_class_request(f, new_class_request());
            if (f.cb.sfx != nullptr) f.cb.sfx->trigger_ui_inventory_sfx(true, false);
        }
        ImGui::EndDisabled();
        // A disabled button normally reports no hover; the flag lets the tooltip still explain
        // that safe ground is needed.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("Save Worn Gear + [1-9] Bar as New Custom Class (Safe Ground)");
    }
    ImGui::EndGroup();
    // Sets the sack against the right edge, but never over the crests: at width 800 it begins at
    // 558, while at 300 the budget of 220 pushes it to 230.
    ImGui::SameLine(std::max(budget + 10.0f, avail - kSackRoom));
    draw_field_sack(f, active, redress_s);
    // Stands at the same id level at which draw_crest opened the popup, which ImGui needs to match
    // the two.
    draw_rename_popup(f);
}

// Has to agree with what draw_class_action_bar lays out: one line of text, then one row of slots.
float class_action_bar_height() { return ImGui::GetTextLineHeightWithSpacing() + kBarSlot; }

void draw_class_action_bar(const ClassFrame& f) {
    const size_t active_index = active_class_index(f.cb.active_class, f.classes.size());
    // Used just when there are no classes. It is a local of the whole function, so the reference
    // `active` stays valid until the last slot is drawn.
    CustomClassConfig fallback;
    fallback.build.mainWeapon = kWeaponZweihander;
    fallback.build.beltSidearm = kWeaponOssuaryDagger;
    const CustomClassConfig& active = f.classes.empty() ? fallback : f.classes[active_index];
    std::array<ActionSlotSpec, kClassActionCount> bar{};
    // A bar supplied with the frame comes first, then the active class's own, and with no classes
    // a default bar for the weapon in hand.
    if (f.cb.class_action_bar != nullptr)
        bar = *f.cb.class_action_bar;
    else if (!f.classes.empty())
        bar = active.actions;
    else
        bar = build_default_actions_for_weapon(effective_weapon(f.warrior) % kWeaponCount, f.warrior.belt_sidearm,
                                               kNoSwitch, kNoSwitch);
    ImGui::TextDisabled(
        "Class [1-9] Action Bar (%s)  \u2014  Drag Weapons, Abilities, Quick Items, or Classes Here  |  RMB Clear:",
        class_display_name(active, "Active Class").c_str());
    // Centres the row on its nominal width: 600 available moves it 60 to the right. In a narrower
    // space the shift is 0, so the row is not pushed out on the left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - kBarCentreWidth) * 0.5f, 0.0f));
    for (int j = 0; j < kClassActionCount; ++j) {
        if (j != 0) ImGui::SameLine(0, kBarGap);
        draw_bar_slot(f, j, bar[j], active, active_index);
    }
}

}  // namespace tw::inv
