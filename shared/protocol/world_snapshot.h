#pragma once
// The per-viewer world snapshot (message kind 3): the server builds one per
// viewing player every tick; the client decodes it into its jitter buffer.
//
// The record is the head and the sections of the first half below, plus one
// block per later part of the message (island, ropes and crew, doors and
// stores, flora and sea creatures, pets and viewer scalars, tagged
// extensions), each declared with its section codec in its own header and
// inherited here so that every field reads as msg.<field>.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_ropes_crew.h"
#include "shared/protocol/snapshot_wildlife_traps.h"

namespace tw {

// Bytes from the first byte of the message to the end of the procgen descriptor.
constexpr size_t kSnapshotHeadBytes = 83;

// Caps: the encoder writes at most this many elements of each list (the first
// ones, in list order); the decoder refuses a larger count.
constexpr size_t kMaxSnapshotCombatants = 96;
constexpr size_t kMaxSnapshotLooseProps = 128;
constexpr size_t kMaxSnapshotShips = 96;
constexpr size_t kMaxSnapshotFlotsam = 64;
constexpr size_t kMaxSnapshotResourceNodes = 32;
constexpr size_t kMaxSnapshotProjectiles = 32;
constexpr size_t kMaxSnapshotBarriers = 16;
constexpr size_t kMaxSnapshotFireCells = 128;
constexpr size_t kMaxSnapshotFelledGroves = 64;
constexpr size_t kMaxSnapshotStructureFires = 16;
constexpr size_t kMaxSnapshotCrowMurders = 12;
constexpr size_t kMaxSnapshotBatRoosts = 8;
constexpr size_t kMaxSnapshotTraps = 24;
constexpr size_t kMaxSnapshotOutlawPings = 24;

constexpr int kEquippedSlotCount = 12;

// Bits of `fortress_flags` the server sets: the gate is broken, the war
// standard is captured, a siege is on.
constexpr uint8_t kSnapshotFortressGateBroken = 1u << 0;
constexpr uint8_t kSnapshotFortressStandardCaptured = 1u << 1;
constexpr uint8_t kSnapshotFortressSiege = 1u << 2;
// Bit 3 of `fortress_flags`, the bit the client reads in the raid sanctum: a
// sealed raid, where every player sides with every other against its
// monsters (the HUD's co-op zone); clear in an open raid, a free-for-all.
constexpr uint8_t kSnapshotFortressCoopRaid = 1u << 3;

// Bit 0 of `region_flags`: the generated level's gates stand open (the
// region's shortcut flag; the goal block's kQuestFlagGeneratedLevel carries
// it too).
constexpr uint8_t kRegionFlagGatesOpen = 1u << 0;
// Bit 1 of `region_flags`: the region's regulated tourney duel law is in force.
constexpr uint8_t kRegionFlagTourneyLaw = 1u << 1;

// Head and first half of the snapshot.
struct SnapshotFirstHalf {
    uint64_t region_id = 1;           // hub 1, ocean 3, ...
    uint32_t tick = 0;                // region tick, 60 per second
    uint32_t ack_input_seq = 0;       // last client input applied for this viewer
    uint8_t region_flags = 0;         // bit 0 fortress gate open, bit 1 tourney-station aim rules
    uint8_t chart_pin_active = 0;     // 1: the viewer has a pinned sea-chart destination
    uint8_t chart_pin_kind = 0;
    int32_t chart_pin_x = 0;          // chart cell column; world x = 125 x value
    int32_t chart_pin_z = 0;          // chart cell row; world z = -125 x value
    float wind_dir_x = 0.70710677f;   // unit wind direction
    float wind_dir_z = -0.70710677f;
    float wind_speed = 11.5f;
    uint8_t sky_beacon_active = 0;
    uint8_t sky_beacon_state = 0;     // 0-3
    uint8_t sky_beacon_kind = 0;      // 0-2
    int32_t sky_beacon_cell_x = 0;    // world x = 125 x value
    int32_t sky_beacon_cell_z = 0;    // world z = -125 x value
    uint16_t sky_beacon_seconds = 0;
    uint16_t fortress_gate_hp = 0;
    uint16_t fortress_gate_max_hp = 0;
    uint8_t fortress_flags = 0;       // bit 0 gate broken, bit 1 standard captured, bit 2 siege; bit 3 passed through
    uint8_t unlocked_stratum = 1;     // at least 1
    uint8_t lift_stratum = 1;         // at least 1
    uint8_t blood_unsealed = 0;
    ProcgenDesc procgen{};

    std::vector<CombatantState> combatants;
    std::vector<LoosePropNet> loose_props;
    std::vector<ShipState> ships;
    std::vector<FlotsamCrateNet> flotsam;
    std::vector<ResourceNodeNet> resource_nodes;
    std::vector<ProjectileNet> projectiles;
    std::vector<TempBarrierNet> barriers;
    std::array<InventoryItem, kEquippedSlotCount> equipped_items{};
    std::vector<FireCellNet> fire_cells;
    std::vector<FelledGroveNet> felled_groves;
    std::vector<StructureFireNet> structure_fires;
    std::vector<CrowMurderNet> crow_murders;
    std::vector<CaveBatRoostNet> bat_roosts;
    uint8_t weather_wetness = 0;      // round(255 x clamp(wetness, 0, 1))
    uint8_t weather_intensity = 0;    // round(255 x clamp(intensity, 0, 1))
    std::vector<TrapNet> traps;
    std::vector<OutlawPingNet> outlaw_pings;

    bool operator==(const SnapshotFirstHalf&) const = default;
};

struct WorldSnapshotMsg : SnapshotFirstHalf,
                          SnapshotIslandBlock,
                          SnapshotRopesCrewBlock,
                          SnapshotDoorsStoresBlock,
                          SnapshotFloraCreaturesBlock,
                          SnapshotPetsViewerBlock,
                          SnapshotExtensionsBlock {
    bool operator==(const WorldSnapshotMsg&) const = default;
};

// The whole message as a new byte vector. Never fails; lists longer than
// their caps are cut to the cap.
std::vector<uint8_t> serialize_snapshot(const WorldSnapshotMsg& msg);

// Encodes into a caller's reused buffer and returns the message length.
// Only the first (returned) bytes are the message: the buffer is grown when
// needed and never shrunk, so once warm an encode allocates nothing.
size_t encode_snapshot(const WorldSnapshotMsg& msg, std::vector<uint8_t>& buffer);

// A combatant record encoded ahead of the message (encode_combatant_record),
// so that many viewers' messages can carry it without encoding it again.
struct EncodedCombatant {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Longest wire form of one combatant record: the fixed part and both
// character fields at their longest.
constexpr size_t kCombatantMaxWireBytes = 268 + 1 + (kGuildTagCapacity - 1) + 1 + (kCombatantNameCapacity - 1);

// One combatant record exactly as the combatant list carries it, written to
// out (room for kCombatantMaxWireBytes); its length.
size_t encode_combatant_record(const CombatantState& c, uint8_t* out);

// encode_snapshot with the combatant list given as encoded records, in order
// and cut at the cap like msg.combatants, which is not read: the same bytes
// as encode_snapshot of the message holding those combatants.
size_t encode_snapshot(const WorldSnapshotMsg& msg, const std::vector<EncodedCombatant>& combatants,
                       std::vector<uint8_t>& buffer);

// Decodes in place into out, which may be reused from tick to tick: lists
// are resized within their capacity and only the carried fields are
// overwritten. True when the whole message read without a fault. On a wrong
// header out is untouched; on a refusal (count above cap, refused value)
// out holds what was read up to there.
bool deserialize_snapshot(const uint8_t* data, size_t size, WorldSnapshotMsg& out);

// Section codecs of the first half (one file per family of records).
void write_combatants(SnapWriter& w, const std::vector<CombatantState>& list);
void write_encoded_combatants(SnapWriter& w, const std::vector<EncodedCombatant>& list);
bool read_combatants(ByteReader& r, std::vector<CombatantState>& list);
void write_props_ships_nodes(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_props_ships_nodes(ByteReader& r, WorldSnapshotMsg& m);
void write_projectiles_fire(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_projectiles_barriers_items(ByteReader& r, WorldSnapshotMsg& m);
SectionRead read_fire_lists(ByteReader& r, WorldSnapshotMsg& m);
void write_wildlife_traps(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_wildlife_traps(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
