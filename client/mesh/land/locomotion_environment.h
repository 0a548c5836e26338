// The game's answer to the locomotion library's two questions before each
// actor step: what medium surrounds a point (the sea's waves, or dry air),
// and where a downward probe meets a walkable support (a ship's deck, a
// generated level, the open-ocean floor or the arena's ground, with the
// road's cobble relief, the slope, the footstep surface and the slick).
// Built on the stack for one combatant and one step; it keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "client/motion/motion_state.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// Friction of a support by the combatant's slick byte (1 and 2 are slicks).
inline constexpr float kSlickOneFriction = 0.06f;
inline constexpr float kSlickTwoFriction = 0.11f;
inline constexpr float kDeckFriction = 0.80f;
inline constexpr float kGroundFriction = 0.85f;
inline constexpr float kDeckStiffness = 75000.0f;
inline constexpr float kGroundStiffness = 90000.0f;
inline constexpr float kEarthStiffness = 32000.0f;
inline constexpr float kEarthSink_m = 0.02f;

struct TarnWickEnvironmentAdapter {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = kHubSeed;
    float wave_time_s = 0.0f;       // the client's running clock
    uint8_t slick = 0;              // the combatant's slick kind, 0 none
    uint8_t lift = 0;               // the snapshot's mausoleum lift byte
    const ProcgenLayout* layout = nullptr;
    const ShipState* ships = nullptr;
    size_t ship_count = 0;

    // The drawn ship with that id as a moving frame (false: none).
    bool platform_frame(uint64_t platform_id, motion::ParentFrame& out) const;
    void sample_media(std::span<const motion::MediumProbe> probes, std::span<motion::MediumSample> out) const;
    void probe_supports(std::span<const motion::SupportProbe> probes, std::span<motion::SupportHit> out) const;
    // Yaw about +Y, then pitch about +X, then roll about +Z; identity when degenerate.
    static Quat ship_orientation(const ShipState& ship);

    // The floor under (x, z) for a point at height y (the first query that applies).
    float floor_y(float x, float y, float z) const;
};

}  // namespace tw
