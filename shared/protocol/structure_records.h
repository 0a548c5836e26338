#pragma once
// Live structures that travel in the world snapshot's structure block:
// destructible buildings and RTS workers. The building spec makers and the
// floor and collision queries read the building record directly.
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// A building's fire heat never rises past this; a larger byte from the wire reads as it.
constexpr uint8_t kMaxBuildingFireHeat = 245;
// A building's scorch is followed in steps of this many: the server rebuilds
// no bodies for it and the client bakes the charred look again only when the
// scorch crosses into the next step, not at every rise of a fire.
constexpr uint8_t kBuildingScorchStep = 8;

// One live destructible building (47 bytes on the wire).
struct DestructibleBuildingNet {
    uint16_t id = 0;                  // building id; shared with the island building of the same id
    uint8_t spec_kind = 0;            // generic style 0-14 when `kind` has no layout of its own
    uint8_t kind = 0;                 // 0-25 island kinds, 208 gate, 209-223 hub pieces, 224-239 settlement, 240-244 fixed hub, else generic
    uint8_t material = 0;             // 0 timber, 1 cut stone (state-1 variants), 2 underground (skipped by floor and collision)
    uint8_t flags = 0;                // bit 3 not finished, bit 4 ruined, bit 5 wall style from the material
    Vec3 position{};                  // footprint centre, world metres
    Vec3 half_extents{};              // footprint half sizes, metres
    float yaw = 0.0f;                 // radians
    uint32_t destructible_value = 0;  // sixteen 2-bit part health levels
    uint16_t destructible_word = 0;   // integrity hit points
    uint8_t destructible_byte = 0;    // build progress 0-255, 255 complete
    uint8_t layout_fraction = 0;      // the scorch, 0-255 fraction: a floor for the building's weathering; raised by fire
    uint16_t hit_points = 0;          // maximum hit points (an island building starts with 1000)
    uint16_t burning_parts = 0;       // bit n: part slot n on fire
    uint8_t fire_heat = 0;            // the scorch as the smoulder reads it: at least 16 once a part ignites, +2 every 6 ticks while burning, at most 245
    bool operator==(const DestructibleBuildingNet&) const = default;
};

// One RTS worker of a personal island or fortress (28 bytes on the wire).
struct RtsWorkerSnapshotNet {
    uint16_t id = 0;
    uint64_t entity_id = 0;
    uint8_t role = 0;         // carried unchanged
    uint8_t task = 0;         // 0-11
    uint8_t cargo = 0;        // 0-4
    uint8_t worker_byte = 0;  // the amount of the load carried, 0 none
    uint16_t worker_word = 0; // carried unchanged
    Vec3 position{};          // world metres
    bool operator==(const RtsWorkerSnapshotNet&) const = default;
};

}  // namespace tw
