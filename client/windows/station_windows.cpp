/*
 * Draws two centred ImGui windows, the stratum lift and the testing armory, and turns button
 * presses into request values; no game state changes here. Each draw function returns at once
 * while the caller's open flag is false. The lift hands back one depth and closes on a press,
 * while the armory appends messages to the caller's vector and stays open. Small functions without
 * ImGui calls decide which lift rows are enabled, which atlas tile a button shows and which bytes
 * a message carries. The armour slot choice is owned by the caller, and it steers both the message
 * and the picture of the armour buttons.
 */
#include "client/windows/station_windows.h"

#include "client/hud/action_bar.h"

#include <algorithm>
#include <cfloat>

namespace tw::stations {

namespace {

constexpr float kPivotCentre = 0.5f;
// ImGui reads a negative width as a distance from the right edge, so the tiniest negative float
// fills the row. Zero would size the button to its label instead.
constexpr float kFullWidth = -FLT_MIN;

// The armory's sizes and places (pixels).
constexpr float kArmoryMaxWidth_px = 620.0f, kArmoryMaxHeight_px = 560.0f, kArmoryMargin_px = 32.0f;
// On a display 600 pixels high the window gets 510; at 1080 the share would be 918, so the 560 cap
// takes over.
constexpr float kArmoryHeightShare = 0.85f;
const ImVec2 kPresetButton_px{108.0f, 30.0f};
const ImVec2 kChoiceButton_px{184.0f, 40.0f};
const ImVec2 kArmourButton_px{184.0f, 42.0f};
constexpr float kSlotComboWidth_px = 240.0f;
constexpr int kArmoryPerRow = 3;
const ImVec2 kIconFrom_px{4.0f, 3.0f}, kIconTo_px{38.0f, 37.0f};
const ImVec2 kArmourIconFrom_px{4.0f, 4.0f}, kArmourIconTo_px{38.0f, 38.0f};
const ImVec2 kLabelBeside_px{42.0f, 11.0f}, kLabelBare_px{12.0f, 11.0f};
const ImVec2 kArmourLabelBeside_px{42.0f, 12.0f}, kArmourLabelBare_px{12.0f, 12.0f};
constexpr ImU32 kArmoryLabelColour = IM_COL32(226, 232, 240, 255);
// Weapons push the ids 0 to 21, off-hands 200 to 204 and armour 400 to 404, so the ranges stay
// apart as long as no list outgrows its gap.
constexpr int kOffHandWidgetBase = 200, kArmourWidgetBase = 400;

// Atlas tiles: weapons by kind (the atlas has 24 weapon tiles), off-hands in
// row 3, armour tiers by slot from tile 25 (one slot) or 33 (all six).
constexpr int kAtlasColumns = 8, kWeaponTiles = 24, kOffHandRow = 3;
// Indexed by off-hand kind, not by row of the window; -1 marks a kind without a picture. Column 2
// is skipped, so kinds 3 and 4 use columns 3 and 4.
constexpr int kOffHandColumn[kArmoryOffHandCount] = {-1, 0, 1, 3, 4};
// Slot choices 1 to 6 start at tiles 29, 33, 37, 41, 45 and 49. The all-slots pictures are
// therefore the same four tiles as those of choice 2, the chest.
constexpr int kArmourAllSlotsTile = 33, kArmourSlotTileBase = 25, kArmourTilesPerSlot = 4, kArmourTierKinds = 4;
// Tiers whose sound is the metal one: iron, bronze and plate.
constexpr uint8_t kFirstMetalTier = 2;

// Puts the next button beside this one unless the row is full or this is the last button. With 22
// weapons, index 21 starts a row, and without the second test the following separator would land
// beside it.
void end_row(int i, int count) {
    if (i % kArmoryPerRow != kArmoryPerRow - 1 && i + 1 < count) ImGui::SameLine();
}

// The picture (when the atlas is ready and there is one) and the label of
// the button just drawn.
void dress_button(ImTextureID atlas, int tile, ImVec2 icon_from, ImVec2 icon_to, ImVec2 label_at, ImVec2 bare_at,
                  const char* label) {
    // The rectangle belongs to the last item submitted, so dress_button has to follow its button
    // directly, before any other widget.
    const ImVec2 c = ImGui::GetItemRectMin();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (tile >= 0 && atlas != nullptr) {
        const hud::TileUv uv = hud::icon_tile_uv(tile);
        dl->AddImage(atlas, ImVec2(c.x + icon_from.x, c.y + icon_from.y), ImVec2(c.x + icon_to.x, c.y + icon_to.y),
                     uv.uv0, uv.uv1);
    }
    // The place depends on the tile and not on the atlas, so a label does not jump sideways when
    // the atlas becomes ready.
    const ImVec2 at = tile >= 0 ? label_at : bare_at;
    dl->AddText(ImVec2(c.x + at.x, c.y + at.y), kArmoryLabelColour, label);
}

void draw_presets(std::vector<ArmoryRequest>& out) {
    ImGui::SeparatorText("Full Class Presets");
    for (int i = 0; i < kArmoryPresetCount; ++i) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Button(kPresets[i], kPresetButton_px))
            out.push_back({armory_preset_request(static_cast<uint8_t>(i)), false, false});
    }
}

void draw_weapons(const ArmoryView& v, std::vector<ArmoryRequest>& out) {
    ImGui::SeparatorText("Main-Hand Weapons & Martial Arts (#152 / #155 / #124)");
    for (int i = 0; i < kArmoryWeaponCount; ++i) {
        const ArmoryChoice& w = kWeps[i];
        ImGui::PushID(i);
        // Text after "##" counts for the widget id but is not shown, which leaves the face free
        // for dress_button. The pushed index tells the otherwise equal labels apart.
        if (ImGui::Button("##qm_wep_btn", kChoiceButton_px)) out.push_back({armory_weapon_request(w.kind), true, true});
        dress_button(v.icon_atlas, armory_weapon_tile(w.kind), kIconFrom_px, kIconTo_px, kLabelBeside_px,
                     kLabelBare_px, w.label);
        ImGui::PopID();
        end_row(i, kArmoryWeaponCount);
    }
}

void draw_off_hands(const ArmoryView& v, std::vector<ArmoryRequest>& out) {
    ImGui::SeparatorText("Off-Hand Shields & Mystic Tomes");
    for (int i = 0; i < kArmoryOffHandCount; ++i) {
        const ArmoryChoice& o = kOhs[i];
        ImGui::PushID(kOffHandWidgetBase + i);
        if (ImGui::Button("##qm_oh_btn", kChoiceButton_px)) out.push_back({armory_off_hand_request(o.kind), true, true});
        dress_button(v.icon_atlas, armory_off_hand_tile(o.kind), kIconFrom_px, kIconTo_px, kLabelBeside_px,
                     kLabelBare_px, o.label);
        ImGui::PopID();
        end_row(i, kArmoryOffHandCount);
    }
}

void draw_armour(const ArmoryView& v, int& slot_choice, std::vector<ArmoryRequest>& out) {
    ImGui::SeparatorText("6-Slot RPG Armor Sets & Mix-and-Match Slots");
    // Done before the combo so that the combo, the messages and the tiles below all work from the
    // same valid index.
    if (slot_choice < 0 || slot_choice >= kArmorySlotCount) slot_choice = 0;
    ImGui::SetNextItemWidth(kSlotComboWidth_px);
    ImGui::Combo("Target Slot", &slot_choice, kSlotOpts, kArmorySlotCount);
    for (int i = 0; i < kArmoryTierCount; ++i) {
        const ArmoryChoice& t = kArms[i];
        ImGui::PushID(kArmourWidgetBase + i);
        if (ImGui::Button("##qm_arm_btn", kArmourButton_px))
            out.push_back({armory_armour_request(t.kind, slot_choice), true, t.kind >= kFirstMetalTier});
        dress_button(v.icon_atlas, armory_armour_tile(t.kind, slot_choice), kArmourIconFrom_px, kArmourIconTo_px,
                     kArmourLabelBeside_px, kArmourLabelBare_px, t.label);
        ImGui::PopID();
        end_row(i, kArmoryTierCount);
    }
}

// Shared by the four public builders, so the action byte is set in one place. Fields not named
// here keep the message's defaults.
EquipActionMsg armory_request(uint8_t choice, uint8_t source, uint8_t target_kind, uint8_t target_slot) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::TestingArmory);
    m.choice = choice;
    m.source_slot = source;
    m.target_kind = target_kind;
    m.target_slot = target_slot;
    return m;
}

}  // namespace

// ---- The megadungeon lift ----

uint8_t lift_deepest_depth(const LiftView& v) {
    // The floor of 1 keeps the first stratum open before a snapshot has arrived.
    return v.has_snapshot && v.unlocked_stratum > 1 ? v.unlocked_stratum : 1;
}

bool lift_row_enabled(const LiftView& v, int row) {
    if (row < 0 || row >= kLiftStratumCount) return false;
    // A self-started server opens every valid row. Otherwise an unlocked depth of 5 enables the
    // rows of depth 1 and 3 but not those of 6 and 9.
    return v.auto_server || lift_deepest_depth(v) >= kStrata[row].depth;
}

const char* lift_mode_text(const LiftView& v) {
    return v.has_snapshot && v.contested ? kLiftModeContested : kLiftModeInstanced;
}

AdminTuningMsg stratum_travel_request(uint8_t depth) {
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(AdminCommand::SelectStratum);
    m.param = depth;
    return m;
}

uint8_t draw_stratum_lift(const LiftView& v, float display_w, float display_h, bool& open) {
    if (!open) return 0;
    ImGui::SetNextWindowSize(ImVec2(kLiftWidth_px, kLiftHeight_px), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(display_w * kPivotCentre, display_h * kPivotCentre), ImGuiCond_Always,
                            ImVec2(kPivotCentre, kPivotCentre));
    uint8_t pressed = 0;
    if (ImGui::Begin(kLiftTitle, &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::Text("Mode: %s", lift_mode_text(v));
        ImGui::TextDisabled("Deepest Unlocked Stratum: Depth %u", static_cast<unsigned>(lift_deepest_depth(v)));
        ImGui::Separator();
        for (int i = 0; i < kLiftStratumCount; ++i) {
            const bool enabled = lift_row_enabled(v, i);
            ImGui::BeginDisabled(!enabled);
            // The first press of the frame wins. Zero can stand for no press because the depths in
            // kStrata start at 1.
            if (ImGui::Button(kStrata[i].label, ImVec2(kFullWidth, kLiftButtonHeight_px)) && enabled && pressed == 0)
                pressed = kStrata[i].depth;
            ImGui::EndDisabled();
        }
    }
    // ImGui wants End after every Begin, even when Begin returned false for a collapsed or clipped
    // window.
    ImGui::End();
    if (pressed != 0) open = false;
    return pressed;
}

// ---- The quartermaster's testing armory ----

EquipActionMsg armory_preset_request(uint8_t preset) {
    return armory_request(preset, kArmoryPresetSource, kArmoryTargetPreset, 0);
}

EquipActionMsg armory_weapon_request(uint8_t weapon_kind) {
    return armory_request(weapon_kind, 0, kArmoryTargetWeapon, 0);
}

EquipActionMsg armory_off_hand_request(uint8_t off_hand_kind) {
    return armory_request(off_hand_kind, 0, kArmoryTargetOffHand, 0);
}

EquipActionMsg armory_armour_request(uint8_t tier, int slot_choice) {
    // Choice 0 and anything out of range become 255. Choice 2 (chest) becomes 1 | 128 = 129, and
    // choice 6 (boots) becomes 133, so a single slot cannot be mistaken for the all-slots value.
    const uint8_t slot = slot_choice <= 0 || slot_choice >= kArmorySlotCount
                             ? kArmoryAllSlots
                             : static_cast<uint8_t>((slot_choice - 1) | kArmorySingleSlotBit);
    return armory_request(tier, 0, kArmoryTargetArmour, slot);
}

int armory_weapon_tile(uint8_t weapon_kind) { return weapon_kind % kWeaponTiles; }

int armory_off_hand_tile(uint8_t off_hand_kind) {
    // The range test must come first, since it guards the table lookup. Kind 4 gives 3 * 8 + 4 =
    // 28.
    if (off_hand_kind >= kArmoryOffHandCount || kOffHandColumn[off_hand_kind] < 0) return -1;
    return kOffHandRow * kAtlasColumns + kOffHandColumn[off_hand_kind];
}

int armory_armour_tile(uint8_t tier, int slot_choice) {
    if (tier == 0) return -1;
    // Tiers 1 to 4 give 0 to 3, and a higher tier wraps round. Tier 3 on slot 6 shows tile 25 + 24
    // + 2 = 51, and on all slots 33 + 2 = 35.
    const int r = (tier - 1) % kArmourTierKinds;
    if (slot_choice <= 0 || slot_choice >= kArmorySlotCount) return kArmourAllSlotsTile + r;
    return kArmourSlotTileBase + kArmourTilesPerSlot * slot_choice + r;
}

void draw_testing_armory(const ArmoryView& v, float display_w, float display_h, bool& open, int& slot_choice,
                         std::vector<ArmoryRequest>& out) {
    if (!open) return;
    const float w = std::min(display_w - kArmoryMargin_px, kArmoryMaxWidth_px);
    const float h = std::min(kArmoryHeightShare * display_h, kArmoryMaxHeight_px);
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(display_w * kPivotCentre, display_h * kPivotCentre), ImGuiCond_Always,
                            ImVec2(kPivotCentre, kPivotCentre));
    if (ImGui::Begin(kArmoryTitle, &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextDisabled(
            "Test any weapon, martial art, mystic focus, or mix-and-match 6-slot armor tier beside the Ring.");
        draw_presets(out);
        draw_weapons(v, out);
        draw_off_hands(v, out);
        // The combo is handled before the tier buttons, so a changed slot applies to them in the
        // same frame.
        draw_armour(v, slot_choice, out);
    }
    ImGui::End();
}

}  // namespace tw::stations
