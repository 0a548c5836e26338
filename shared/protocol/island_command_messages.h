#pragma once
// Raids, guild fortresses, personal islands and their strategy layer: raid and
// fortress actions (kind 15), personal-island actions (kind 16), the arrival
// receipt (kind 17) and commands of the overhead strategy view (kind 25).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/wire.h"
#include "shared/base/math.h"

namespace tw {

// RaidFortressActionMsg::action; above 5 the message is refused.
enum class RaidFortressAction : uint8_t {
    AuthoriseAlly = 0,        // target_id, name
    LookupFortress = 1,       // backend-backed sessions only
    DisembarkSkyBeacon = 2,   // from the sender's ship on the open ocean
    DisembarkFortress = 3,    // name (empty: own guild), chart_x, chart_y
    RepairFortressGate = 4,
    JoinSealedRaid = 5,       // target_id, chart_x, chart_y
};
constexpr uint8_t kRaidFortressActionMax = 5;

constexpr size_t kRaidNameMax = 64;
constexpr size_t kRaidAuxTagMax = 5;

struct RaidFortressActionMsg {
    uint8_t action = static_cast<uint8_t>(RaidFortressAction::LookupFortress);
    uint64_t target_id = 0;   // player id (ally) or sealed raid id
    uint32_t aux_value = 0;   // carried, used by no action
    int32_t chart_x = 0;      // chart cell
    int32_t chart_y = 0;
    std::string name;         // at most 64 bytes
    std::string aux_tag;      // at most 5 bytes; carried, used by no action
};

// PersonalIslandActionMsg::action; above 16 the message is refused.
enum class PersonalIslandAction : uint8_t {
    Disembark = 0,          // target_id: the island's owner
    RingWarningBell = 1,
    SealBunker = 2,
    PlaceTrap = 3,          // trap_kind, pos, yaw
    RearmTrap = 4,          // index
    TurnInBrandedSkull = 5,
    CollectBatches = 6,
    PlaceBuilding = 7,      // building_kind, pos, yaw
    DemolishBuilding = 8,   // index
    PaveRoad = 9,           // pos -> end_pos
    OrderUnits = 10,        // order_kind, pos, index, unit_ids
    TrainWorker = 11,       // worker_role
    UpgradeTechStage = 12,  // index, clamped to 2-4 by the island
    ToggleDuelingRing = 13,
    TakeWarRoom = 14,
    ReleaseWarRoom = 15,
    ToggleGatehouse = 16,   // index
};
constexpr uint8_t kPersonalIslandActionMax = 16;
constexpr uint8_t kIslandTrapKindCount = 7;        // trap_kind is read modulo 7
constexpr uint8_t kIslandBuildingKindMax = 25;
constexpr uint8_t kIslandWorkerRoleMax = 5;
constexpr uint8_t kIslandOrderKindMax = 6;
constexpr size_t kIslandActionUnitsMax = 32;

struct PersonalIslandActionMsg {
    uint8_t action = 0;         // PersonalIslandAction
    uint64_t target_id = 0;
    uint16_t index = 0;         // trap, building, tech stage or gatehouse
    uint8_t trap_kind = 0;      // 0-6
    Vec3 pos{};                 // world metres; must be finite
    float yaw = 0.0f;           // radians; must be finite
    uint8_t building_kind = 8;  // 0-25
    uint8_t worker_role = 5;    // 0-5
    uint8_t order_kind = 0;     // 0-6
    Vec3 end_pos{};             // world metres; must be finite
    std::vector<uint16_t> unit_ids;  // at most 32 travel
};

// IslandRtsCommandMsg::command; above 4 the message is refused.
enum class IslandRtsCommand : uint8_t {
    Build = 0,              // blueprint (mod 7), material, pos, yaw
    UnitOrder = 1,          // order_kind, pos, building_id / target_entity, unit_ids
    TrainWorker = 2,        // worker_role
    UpgradeToMasonry = 3,   // building_id
    Salvage = 4,            // building_id
};
constexpr uint8_t kIslandRtsCommandMax = 4;
constexpr uint8_t kRtsAuxKindCount = 15;     // aux_kind is read modulo 15
constexpr uint8_t kRtsMaterialMax = 2;
constexpr uint8_t kRtsOrderKindMax = 11;
constexpr size_t kRtsCommandUnitsMax = 24;
// Header and the fixed fields up to and including the unit count.
constexpr size_t kRtsCommandMinBytes = kMsgHeaderSize + 34;

struct IslandRtsCommandMsg {
    uint8_t command = 0;        // IslandRtsCommand
    uint8_t aux_kind = 0;       // 0-14; carried, unused by the handler
    uint8_t blueprint = 0;      // the handler takes it modulo 7 as the building kind
    uint8_t material = 0;       // 0-2; 1 = Cut Stone masonry
    uint8_t worker_role = 0;
    uint8_t order_kind = 0;     // 0-11
    uint16_t building_id = 0;
    uint64_t target_entity = 0;
    Vec3 pos{};                 // world metres; must be finite
    float yaw = 0.0f;           // radians; must be finite
    bool aux_flag = false;      // carried, unused by the handler
    std::vector<uint16_t> unit_ids;  // at most 24 travel
};

constexpr size_t kIslandIdMax = 64;
constexpr size_t kCargoArrivalTokenMax = 1024;

struct PersonalIslandArrivalReceiptMsg {
    std::string island_id;             // at most 64 bytes
    std::string cargo_arrival_token;   // backend token, passed on as it is; at most 1024 bytes
};

std::vector<uint8_t> serialize_raid_fortress_action(const RaidFortressActionMsg& m);
bool deserialize_raid_fortress_action(const uint8_t* data, size_t len, RaidFortressActionMsg& out);

std::vector<uint8_t> serialize_personal_island_action(const PersonalIslandActionMsg& m);
bool deserialize_personal_island_action(const uint8_t* data, size_t len,
                                        PersonalIslandActionMsg& out);

// A message shorter than kRtsCommandMinBytes leaves `out` untouched.
std::vector<uint8_t> serialize_island_rts_command(const IslandRtsCommandMsg& m);
bool deserialize_island_rts_command(const uint8_t* data, size_t len, IslandRtsCommandMsg& out);

std::vector<uint8_t> serialize_personal_island_arrival_receipt(
    const PersonalIslandArrivalReceiptMsg& m);
bool deserialize_personal_island_arrival_receipt(const uint8_t* data, size_t len,
                                                 PersonalIslandArrivalReceiptMsg& out);

}  // namespace tw
