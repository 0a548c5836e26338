#pragma once
// Flora blob, grapple and sea-creature section of the world snapshot, with
// the optional-blocks flags byte. The flora blob ("FLR1") is opaque here:
// the flora simulation writes it and the client's flora copy reads it.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/snapshot_io.h"
#include "shared/base/math.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr size_t kMaxFloraBlobBytes = 4096;
constexpr size_t kMaxVerletGrapples = 16;
constexpr int kGrappleValueCount = 9;
constexpr int kGrappleNodeCount = 28;
constexpr int kKrakenTentacleCount = 8;

// Bits of the optional-blocks byte. Only bits 0-2 are the message's own;
// the encoder derives bits 3-7 from the blocks they announce.
constexpr uint8_t kOptKraken = 1u << 0;
constexpr uint8_t kOptElderWhale = 1u << 1;
constexpr uint8_t kOptWhaleBelly = 1u << 2;
constexpr uint8_t kOptPetRoamers = 1u << 3;
constexpr uint8_t kOptMounts = 1u << 4;
constexpr uint8_t kOptHotbar = 1u << 5;
constexpr uint8_t kOptViewerMasks = 1u << 6;
constexpr uint8_t kOptViewerValue = 1u << 7;
constexpr uint8_t kOptStoredBits = kOptKraken | kOptElderWhale | kOptWhaleBelly;

namespace martial {

// The grapple rope of one combatant in view (389 bytes on the wire).
struct VerletGrappleNet {
    uint64_t owner_id = 0;                         // entity that threw it
    uint8_t phase = 0;                             // VerletGrapplePhase, 0-7; 6 and 7 drawn apart
    uint64_t attached_id = 0;                      // id the runtime holds, 0 none
    float grapple_values[kGrappleValueCount] = {}; // runtime scalars, bit for bit; [2] payout fraction 0-1
    Vec3 nodes[kGrappleNodeCount] = {};            // rope nodes hand to hook, world metres
    bool operator==(const VerletGrappleNet&) const = default;
};

}  // namespace martial

// One tentacle of the kraken (38 bytes on the wire).
struct KrakenTentacleNet {
    uint8_t joints = 8;             // joints left, 8 when whole
    uint8_t tentacle_state = 0;     // 0-3
    float reach = 0.0f;             // extension fraction 0-1
    float sweep = 0.0f;             // motion value, carried unchanged
    uint64_t target_ship_id = 0;    // 0 none
    uint64_t target_entity_id = 0;  // carried unchanged
    Vec3 tip{};                     // last joint, world metres
    bool operator==(const KrakenTentacleNet&) const = default;
};

// The roaming kraken as one viewer sees it, with the sea chart's sighting
// report. Position to tentacles travel only while it is visible.
struct RoamingKrakenNet {
    uint8_t visible = 0;
    uint8_t sighted = 0;                     // the chart has a sighting to report
    uint8_t slain = 0;                       // slain, seas calm
    uint8_t drift_octant = 0;                // 0-7: N, NE, E, SE, S, SW, W, NW
    float sighting_x = 0.0f;                 // world metres
    float sighting_z = 0.0f;
    float seconds_since_sighting = 0.0f;
    float calm_seas_remaining = 0.0f;        // seconds
    Vec3 position{-420.0f, 0.0f, -380.0f};   // world metres
    float heading = 0.0f;                    // radians
    float depth = 0.0f;                      // body height relative to the sea surface, metres
    uint8_t health_pct = 100;                // 0-100
    std::array<KrakenTentacleNet, kKrakenTentacleCount> tentacles{};
    bool operator==(const RoamingKrakenNet&) const = default;
};

// The elder whale of the open ocean (32 bytes on the wire).
struct ElderWhaleOceanNet {
    Vec3 position{};            // world metres
    float heading = 0.0f;       // radians
    float dive = 0.0f;          // 0-1 through the dive part of its 26 s cycle
    float dive_offset = 0.0f;   // metres
    float spout = 0.0f;         // 0-1, the first 4 s of the cycle
    float bearing = 0.0f;       // radians, heading from the viewer to the whale
    bool operator==(const ElderWhaleOceanNet&) const = default;
};

// The delve inside the whale (28 bytes on the wire).
struct WhaleBellyStateNet {
    float breath_phase = 0.0f;    // phase of an 11 s cycle, 0-1
    float pulse_phase = 0.0f;     // phase of a 2.8 s cycle, 0-1
    float fluid_level = 0.0f;     // metres
    float roll = 0.0f;            // radians
    float pitch = 0.0f;           // radians
    uint8_t uvula_reacting = 0;   // not 0 while reacting to a heavy strike
    float reaction_timer = 0.0f;  // seconds left, 15 at the start
    uint8_t delve_byte_a = 0;     // carried unchanged
    uint8_t delve_byte_b = 0;     // carried unchanged
    uint8_t uvula_health_pct = 0; // 0-100
    bool operator==(const WhaleBellyStateNet&) const = default;
};

struct SnapshotFloraCreaturesBlock {
    uint32_t flora_revision = 0;
    std::vector<uint8_t> flora_blob;  // "FLR1" bytes, at most 4096 sent; empty when not due
    std::vector<martial::VerletGrappleNet> grapples;  // at most 16 sent
    // Bits 0-2 (kOptKraken, kOptElderWhale, kOptWhaleBelly): which of the
    // three blocks below travel. Higher bits are never stored.
    uint8_t optional_blocks = 0;
    RoamingKrakenNet kraken;
    ElderWhaleOceanNet elder_whale;
    WhaleBellyStateNet whale_belly;
    bool operator==(const SnapshotFloraCreaturesBlock&) const = default;
};

void write_flora_creatures_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_flora_creatures_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
