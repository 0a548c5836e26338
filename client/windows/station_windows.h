#pragma once
// The hub's station windows that only send requests: the chain-cage lift
// down into the megadungeon's strata, and the quartermaster's testing armory
// beside the tourney ring. The server applies what they ask; the next
// snapshots show the result. Each draw returns its requests for the caller
// to send, and clears `open` when the window closes.
#include <cstdint>
#include <vector>

#include "client/platform/imgui_compat.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"

namespace tw::stations {

// ---- The megadungeon lift ----

struct LiftStratumRow {
    uint8_t depth;
    const char* label;
};
inline constexpr int kLiftStratumCount = 4;
inline constexpr LiftStratumRow kStrata[kLiftStratumCount] = {
    {1, "Stratum I  (Depth 1) - Built Stone Labyrinth (Solo Beginner)"},
    {3, "Stratum II (Depth 3) - Flooded Karst Caverns (2-4 Crew)"},
    {6, "Stratum III (Depth 6) - Crystal & Magma Chasms (Hardcore)"},
    {9, "Stratum IV (Depth 9) - Colossus Raid Sanctum (Raid Tier)"},
};
inline constexpr float kLiftWidth_px = 480.0f, kLiftHeight_px = 320.0f, kLiftButtonHeight_px = 44.0f;
inline constexpr const char* kLiftTitle = "Rusty Iron Chain-Cage Lift - Megadungeon Strata  [ESC]";
inline constexpr const char* kLiftModeContested = "BLOOD-UNSEALED CONTESTED PvPvE (2x Spoils!)";
inline constexpr const char* kLiftModeInstanced = "Party-Instanced Delve";

struct LiftView {
    bool has_snapshot = false;
    uint8_t unlocked_stratum = 1;  // the snapshot's deepest unlocked depth
    bool contested = false;        // the snapshot's blood-unsealed flag
    bool auto_server = false;      // the client started its own server for this connection
};

// The deepest depth the player may take: the snapshot's value above 1, else 1.
uint8_t lift_deepest_depth(const LiftView& v);
bool lift_row_enabled(const LiftView& v, int row);
const char* lift_mode_text(const LiftView& v);
// The travel request: a default admin message, command SelectStratum with the depth.
AdminTuningMsg stratum_travel_request(uint8_t depth);

// Draws the lift; a row press closes it and returns the row's depth (0: none).
uint8_t draw_stratum_lift(const LiftView& v, float display_w, float display_h, bool& open);

// ---- The quartermaster's testing armory ----

struct ArmoryChoice {
    uint8_t kind;
    const char* label;
};
inline constexpr int kArmoryWeaponCount = 22, kArmoryOffHandCount = 5, kArmorySlotCount = 7,
                     kArmoryTierCount = 5, kArmoryPresetCount = 5;
// Weapon kinds 12 and 21 are not offered.
inline constexpr ArmoryChoice kWeps[kArmoryWeaponCount] = {
    {0, "Arming Sword"},   {1, "Zweihander (2H)"},    {2, "Crypt Maul (2H)"},      {3, "Ossuary Dagger"},
    {4, "Flanged Mace"},   {16, "War Spear"},         {17, "Halberd (2H)"},        {18, "Boarding Axe"},
    {19, "Dane Axe (2H)"}, {20, "Chain-Flail"},       {7, "Duelist Wand"},         {8, "Conduit Rod"},
    {6, "Battle-Staff (2H)"}, {5, "Soul-Censer"},     {9, "Necro Staff (2H)"},     {10, "Tourney Sword"},
    {11, "Tourney Zwei (2H)"}, {13, "Shortbow (2H)"}, {14, "Heavy Warbow (2H)"},   {15, "Balearic Sling"},
    {22, "Grappling Hook (2H)"}, {23, "Jousting Lance (2H)"},
};
inline constexpr ArmoryChoice kOhs[kArmoryOffHandCount] = {
    {0, "Empty Off-Hand"}, {1, "Round Shield"}, {2, "Kite Shield"}, {3, "Grimoire"}, {4, "Soul Lantern"},
};
inline constexpr const char* kSlotOpts[kArmorySlotCount] = {
    "All 6 Armor Slots",     "Helm (Skull/Jaw)",      "Chest (Spine/Ribs)",      "Shoulders (UpperArms)",
    "Gauntlets (LowerArms)", "Pants (Pelvis/Thighs)", "Boots (Greaves/Sabatons)",
};
inline constexpr ArmoryChoice kArms[kArmoryTierCount] = {
    {0, "Bare Bone"}, {1, "Cowled Shroud-Robes"}, {3, "Argonaut Bronze"}, {2, "Iron"}, {4, "Gothic Knight Plate"},
};
inline constexpr const char* kPresets[kArmoryPresetCount] = {"Skirmisher", "Vanguard", "Executioner", "Battlemage",
                                                            "Bone-Mender"};
inline constexpr const char* kArmoryTitle = "Quartermaster's 6-Slot Testing Armory  [ESC to Close]";

// The bytes after the action: target kinds of the testing action.
inline constexpr uint8_t kArmoryTargetWeapon = 0, kArmoryTargetOffHand = 1, kArmoryTargetArmour = 2,
                         kArmoryTargetPreset = 3;
inline constexpr uint8_t kArmoryPresetSource = 255;  // a preset's source byte
inline constexpr uint8_t kArmoryAllSlots = 255;      // the armour target "All 6 Armor Slots"
inline constexpr uint8_t kArmorySingleSlotBit = 128;  // a single slot: (choice - 1) with the top bit

EquipActionMsg armory_preset_request(uint8_t preset);
EquipActionMsg armory_weapon_request(uint8_t weapon_kind);
EquipActionMsg armory_off_hand_request(uint8_t off_hand_kind);
// `slot_choice` indexes kSlotOpts (0 all six).
EquipActionMsg armory_armour_request(uint8_t tier, int slot_choice);
// The atlas tiles of the pictures; -1 for no picture (Empty Off-Hand, Bare Bone).
int armory_weapon_tile(uint8_t weapon_kind);
int armory_off_hand_tile(uint8_t off_hand_kind);
int armory_armour_tile(uint8_t tier, int slot_choice);

// A click's request and its interface sound (metallic flag; alt always clear).
struct ArmoryRequest {
    EquipActionMsg msg;
    bool sound = false;
    bool metallic = false;
};

struct ArmoryView {
    ImTextureID icon_atlas = nullptr;  // null until the atlas is ready: labels only
};

// Draws the armory; `slot_choice` is the "Target Slot" combo's value.
void draw_testing_armory(const ArmoryView& v, float display_w, float display_h, bool& open, int& slot_choice,
                         std::vector<ArmoryRequest>& out);

}  // namespace tw::stations
