#pragma once
// Client requests about the player's gear and companions: equipment actions
// (kind 12), mercenary hires (kind 14) and sea-chart pins (kind 11).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/session_messages.h"
#include "shared/protocol/wire.h"

namespace tw {

// Operation codes of EquipActionMsg::action. Fields an operation does not use
// are sent as 0. The codes are fixed on the wire; the reader folds modulo 38.
enum class EquipActionKind : uint8_t {
    ApplyLoadoutPreset = 0,     // choice: LoadoutId
    EquipFromSlot = 1,          // source_slot (target_kind/target_slot filled by the client)
    UnequipToPack = 2,          // target_kind, target_slot
    SwapCarriedWeapons = 3,     // no fields
    SetWarriorMode = 4,         // store & 3
    ApplyCryptRackPreset = 5,   // choice (at most 4)
    DropFromSlot = 6,           // source_slot; refused for a locked slot
    TestingArmory = 7,          // choice, source_slot, target_kind, target_slot, store
    SwapVaultIntoPlace = 8,     // index, target_kind, target_slot
    MoveEquippedToVault = 9,    // target_kind, target_slot
    BankIntake = 10,            // no fields
    SaveBuild = 11,             // index (mod 5), name
    LoadBuild = 12,             // index (mod 5)
    RenameBuild = 13,           // index (mod 5), name
    BindHearthExitChest = 14,   // no fields
    SetArmourKind = 15,         // store (mod 5) into armour slot index (mod 6)
    ConsumeItem = 16,           // source_slot, store (1 = pack slot), index
    SetPetPerch = 17,           // choice, source_slot (250 = vault slot index), target_kind, target_slot, index, item_def_id
    ClearPetPerch = 18,         // target_slot & 3
    FeedPrimeSpirit = 19,       // source_slot
    SetRace = 20,               // choice
    GrantStarterFamiliar = 21,  // no fields
    SetHotbarSlot = 22,         // choice, source_slot, target_slot (mod 9)
    SetVanity = 23,             // choice, source_slot, store, index
    BuyWardrobePiece = 24,      // choice (0-14)
    SaveCustomClass = 25,       // choice (crest), index, name
    ShiftToCustomClass = 26,    // index
    DeleteCustomClass = 27,     // index
    SetCustomClassCrest = 28,   // choice, index
    SetFieldSackSlot = 29,      // choice, target_slot (mod 3)
    EditActionSlot = 30,        // choice, source_slot, target_slot, store, index, item_def_id
    ReshiftCurrentClass = 31,   // no fields
    ToggleTradeLock = 32,       // store, index
    SplitStack = 33,            // choice, store, index, amount
    BindToOssuary = 34,         // choice (custody kind mod 5), store, index
    SwapOssuaryIntoPlace = 35,  // target_kind, target_slot, index
    CleanseBoundMythic = 36,    // index
    MoveUnboundItem = 37,       // choice, source_slot (custody kinds mod 5), index
};
constexpr uint8_t kEquipActionCount = 38;

// Destinations named by EquipActionMsg::target_kind; the reader folds modulo 6.
enum class EquipTargetKind : uint8_t {
    MainWeapon = 0,
    OffHand = 1,
    ArmourSlot = 2,         // target_slot: slot number 0-5 with the top bit set
    OffHandOneHanded = 3,   // a one-handed weapon carried in the off hand
    PetPerch = 4,           // target_slot 0-3
    CustomClassAction = 5,  // target_slot 0-8: action slot of the current custom class
};
constexpr uint8_t kEquipTargetKindCount = 6;

// Stores named by EquipActionMsg::store.
constexpr uint8_t kEquipStoreVault = 0;
constexpr uint8_t kEquipStoreIntake = 1;
constexpr uint8_t kEquipStorePack = 2;
// A source_slot of kEquipIntakeSlotBase + n names unbanked intake slot n; below it a pack slot.
constexpr uint8_t kEquipIntakeSlotBase = 100;

constexpr size_t kEquipNameMax = 23;

struct EquipActionMsg {
    uint8_t action = 0;        // EquipActionKind; read modulo 38
    uint8_t choice = 0;
    uint8_t source_slot = 0;   // pack slot 0-11, or kEquipIntakeSlotBase + intake slot
    uint8_t target_kind = 0;   // EquipTargetKind; read modulo 6
    uint8_t target_slot = 0;
    uint8_t store = 0;         // kEquipStore*
    uint16_t index = 0;
    uint16_t item_def_id = 0;
    std::string name;          // at most 23 bytes
    uint8_t amount = 0;        // optional trailing; 0 when absent
};

// Hired companions. Any byte travels; only a hire checks the class.
enum class MercenaryClass : uint8_t {
    None = 0,
    Companion = 1,  // hired on the spot; its name must be empty
    NamedHire = 2,  // booked through the backend service (at once in a sandbox)
};

// HireMercenaryMsg::request
constexpr uint8_t kMercRequestHire = 0;
constexpr uint8_t kMercRequestDismissOne = 1;
constexpr uint8_t kMercRequestDismissAll = 2;

constexpr size_t kMercNameMax = 19;

struct HireMercenaryMsg {
    MercenaryClass merc_class = MercenaryClass::Companion;
    LoadoutId loadout = 0;     // 0 "Skirmisher", 1 "Vanguard", 2 "Executioner", 3 "Battlemage", 4 "Bone-Mender"
    uint8_t request = 0;       // kMercRequest*
    std::string name;          // at most 19 bytes, may be empty
};

constexpr size_t kChartLabelMax = 64;
constexpr size_t kChartTicketMax = 1024;

// PinSeaChartMsg::raid_boss
constexpr uint8_t kRaidBossOther = 0;
constexpr uint8_t kRaidBossBoneHydra = 1;
constexpr uint8_t kRaidBossLichEmperor = 2;

struct PinSeaChartMsg {
    uint8_t pin_kind = 0;         // 0-3; the reader keeps the low two bits
    int32_t chart_x = 0;          // chart cell
    int32_t chart_y = 0;
    std::string label;            // at most 64 bytes
    std::string chart_ticket;     // signed chart ticket, at most 1024 bytes; secret, never logged
    bool raid = false;
    uint8_t raid_boss = 0;        // kRaidBoss*; read modulo 3
    uint8_t raid_party_cap = 20;  // the server clamps it to 10-20 for a raid
};

std::vector<uint8_t> serialize_equip_action(const EquipActionMsg& m);
bool deserialize_equip_action(const uint8_t* data, size_t len, EquipActionMsg& out);

std::vector<uint8_t> serialize_hire_mercenary(const HireMercenaryMsg& m);
// On a refusal past the header only the name has been stored.
bool deserialize_hire_mercenary(const uint8_t* data, size_t len, HireMercenaryMsg& out);

std::vector<uint8_t> serialize_pin_sea_chart(const PinSeaChartMsg& m);
bool deserialize_pin_sea_chart(const uint8_t* data, size_t len, PinSeaChartMsg& out);

}  // namespace tw
