#pragma once
// Ships, flotsam, chart pins, the sea's great beasts and the kelp.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/interim/sim/interim_kraken.h"
#include "server/interim/sim/interim_naval.h"
#include "server/physics/physics.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/kelp_forest.h"
#include "shared/scene/ladders_doors.h"

namespace tw {

struct RegionNavalState {
    // A ship; begins with its snapshot image.
    struct ShipSlot {
        ShipState net{};
        uint8_t state_flags = 0;         // bit 0 safe zone
        uint8_t sink_level = 0;          // ramps to 255 while sinking
        uint8_t team = 0;
        float warp_value = 0.0f;
        phys::BodyId body{};
        Vec3 prev_pos{};
        float prev_heading = 0.0f;
        Vec3 deck_spawn_local{};         // ship-local
        uint8_t cannon_loaded[6] = {};   // broadside brig cannons: 1 loaded
        uint8_t cannon_fuse[6] = {};     // ticks of fuse left; 0 not burning
        uint8_t lifted_crates = 0;       // crates taken from the hold by hand, at most 2
        uint8_t fire_level = 0;          // deck fire 0..100
        uint8_t leak_count = 0;          // shot holes below the waterline, at most 8
        uint32_t crew_id = 0;            // the crew sailing it, 0 none; that crew's cannon spares it
        uint8_t rigging = 0;             // 1 once chain shot has torn the rigging
        float yaw_kick = 0.0f;           // radians the ship step turns the hull by, once
    };

    // A floating crate; begins with its snapshot image.
    struct FlotsamSlot {
        FlotsamCrateNet net{};
        uint8_t source_kind = 0;
        uint8_t source_flag = 0;
        uint32_t value = 0;
    };

    struct PlayerChartPin {
        uint8_t active = 0;
        uint8_t kind = 0;
        float x = 0.0f;
        float z = 0.0f;
    };
    struct DockDisembarkRequest { uint64_t player_id = 0; uint64_t ship_id = 0; };

    std::vector<ShipSlot> ships;
    std::vector<FlotsamSlot> flotsam;
    static constexpr size_t kMaxFlotsam = 64;  // floating crates a region holds
    std::vector<std::pair<uint64_t, PlayerChartPin>> chart_pins;
    std::vector<DockDisembarkRequest> dock_disembarks;
    RoamingKrakenSim kraken{};
    ElderWhaleOceanSim elder_whale{};
    WhaleBellyDelveSim whale_belly{};
    // Per striker: bits 0-7 the arms struck this swing, bit 8 the maw.
    std::unordered_map<uint64_t, uint16_t> kraken_swing_hits;
    std::unordered_map<uint16_t, float> salvaged_wrecks;
    procgen::CuttableKelpField cut_kelp{};
};

}  // namespace tw
