#pragma once
// Interim form of the naval, sea-monster and ecology sub-simulations the
// region holds (replaced when those are built): empty records whose first
// byte is the active flag where the region reads one.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/sim/fire/fire_grid.h"
#include "server/sim/fauna/roaming_kraken.h"
#include "shared/base/math.h"
#include "shared/ecology/flammable_structure.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

struct ElderWhaleOceanSim {
    uint8_t active = 0;
    Vec3 pos{};                 // interim: where the whale is, and its heading and mouth height
    float yaw = 0.0f;
    float mouth_height = 0.0f;
    float mouth_open = 0.0f;    // interim: how far the mouth is open, 0..1
};
// Fixed points of the whale belly, arena metres.
inline constexpr Vec3 kWhaleBellyUvulaPos{0.0f, 12.25f, -24.2f};
inline constexpr Vec3 kWhaleBellyPowderBarrelLPos{-1.95f, 10.4f, -24.2f};
inline constexpr Vec3 kWhaleBellyPowderBarrelRPos{1.95f, 10.4f, -24.2f};

struct WhaleBellyDelveSim {
    uint8_t active = 0;
    float belly_time_s = 0.0f;
    float health = 90.0f;
    float max_health = 90.0f;
    uint64_t stranded_captain_id = 0;   // the encounter's stranded captain, 0 none; never fought
    // Interim: the throat the delve's blows and shots reach.
    float uvula_health = 100.0f;
    uint8_t tonsil_struck = 0;
    uint8_t gag = 0;                    // 1 while the whale gags
    float gag_s = 0.0f;
    uint8_t gag_suppressed = 0;
    uint8_t barrels_touched = 0;
    uint8_t barrel_lock = 0;
    uint8_t fuse_lit = 0;
    float fuse_s = 0.0f;                // seconds the powder fuse has left to burn
    uint8_t powder_ignited = 0;         // a flame reached the powder barrels
    float burn_s = 0.0f;                // seconds the powder burn has left
    uint8_t burn_spent = 0;             // the burn has run its course
    // A blow on the uvula; false when the delve is over or the uvula already gone.
    bool strike_uvula(float damage) {
        if (active == 0 || !(uvula_health > 0.0f) || !(damage > 0.0f)) return false;
        uvula_health = uvula_health > damage ? uvula_health - damage : 0.0f;
        return true;
    }
};
struct WildlifeState {};

}  // namespace tw
