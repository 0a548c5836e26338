#pragma once
// Ships, flotsam, chart pins, the sea's great beasts and the kelp.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/sim/fauna/elder_whale.h"
#include "server/sim/fauna/roaming_kraken.h"
#include "shared/scene/sunken_wrecks.h"
#include "server/physics/physics.h"
#include "shared/base/math.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/kelp_forest.h"
#include "shared/scene/ladders_doors.h"

namespace tw {

struct RegionNavalState {
    // A ship: its snapshot image (naval meanings of the general members in
    // shared/protocol/ship_fields.h) and the server's own bookkeeping.
    struct ShipSlot {
        ShipState net{};
        phys::BodyId body{};
        uint16_t mass_crates = 0xFFFF;   // cargo count the body's mass was last set for; 0xFFFF forces it
        Vec3 last_sync_pos{};            // pose last written to the body: a different state pose is a teleport
        float last_sync_yaw = 0.0f;
        float prev_throttle = 0.0f;      // helm throttle of the last tick
        uint8_t warp_target_kind = 0;    // OceanNavTarget of the wind warp; 0 none
        int32_t warp_a = 0;              // its chart coordinates
        int32_t warp_b = 0;
        Vec3 warp_target{};              // where the wind warp runs to
        float sinking_time_s = 0.0f;     // seconds since sinking began
        float recoil_impulse = 0.0f;     // pending roll kick of cannon fire, consumed by the next motion step
        uint8_t lifted_crates = 0;       // crates taken from the hold by hand, at most 2
        uint32_t crew_id = 0;            // the crew sailing it, 0 none; that crew's cannon spares it
        uint8_t rigging = 0;             // 1 once chain shot has torn the rigging
        float yaw_kick = 0.0f;           // radians the ship step turns the hull by, once
        int8_t dock_at = kDockNotSeen;   // ocean dock the ship lay at last tick, -1 none; kDockNotSeen before its first tick
    };
    static constexpr int8_t kDockNotSeen = -2;

    // A floating crate; begins with its snapshot image.
    struct FlotsamSlot {
        FlotsamCrateNet net{};
        float age_s = 0.0f;
    };

    struct PlayerChartPin {
        uint8_t active = 0;
        uint8_t kind = 0;
        int32_t x = 0;  // the chart cell, as pinned (a float would round cells past 2^24)
        int32_t z = 0;
    };
    // A player aboard a ship that sailed in to an ocean dock, to be landed there.
    struct DockDisembarkRequest {
        uint64_t player_id = 0;
        uint32_t dock = 0;   // 0 the home pier; 1 to 6 the dock of charted island dock - 1
    };

    std::vector<ShipSlot> ships;
    std::vector<FlotsamSlot> flotsam;
    static constexpr size_t kMaxFlotsam = 64;  // floating crates a region holds
    std::vector<std::pair<uint64_t, PlayerChartPin>> chart_pins;
    std::vector<DockDisembarkRequest> dock_disembarks;
    RoamingKrakenSim kraken{};
    // The kraken step's views of the ships, warriors and crates, kept between ticks.
    std::vector<ShipState*> kraken_ship_scratch;
    std::vector<CombatantState*> kraken_combatant_scratch;
    std::vector<FlotsamCrateNet> kraken_flotsam_scratch;
    ElderWhaleOceanSim elder_whale{};
    WhaleBellyDelveSim whale_belly{};
    // Per striker: bits 0-7 the arms struck this swing, bit 8 the maw.
    std::unordered_map<uint64_t, uint16_t> kraken_swing_hits;
    std::unordered_map<uint16_t, float> salvaged_wrecks;  // wreck id -> salvaged marker; only added to
    procgen::CuttableKelpField cut_kelp{};
};

}  // namespace tw
