#pragma once
// Interim form of the naval, sea-monster and ecology sub-simulations the
// region holds (replaced when those are built): empty records whose first
// byte is the active flag where the region reads one.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/base/math.h"
#include "shared/ecology/flammable_structure.h"

namespace tw {

struct FireGridSim {
    std::vector<FlammableStructure> flammable_structures;
    float weather = 0.0f;                // wetness 0..1; a water bolt leaves a slick from 0.25
};
struct MonsterALifeManager {};
// No monster flow fields are built yet, so no cluster covers any point.
struct FlowFieldClusterCache {
    bool sample_steering_for_pos(const Vec3&, Vec3&) const { return false; }
};
struct KestrelvaneMeleeRing {};
struct RoamingKrakenSim {
    uint8_t active = 0;
};
struct ElderWhaleOceanSim {
    uint8_t active = 0;
};
struct WhaleBellyDelveSim {
    uint8_t active = 0;
    float belly_time_s = 0.0f;
    float health = 90.0f;
    float max_health = 90.0f;
    uint64_t stranded_captain_id = 0;   // the encounter's stranded captain, 0 none; never fought
};
struct WildlifeState {};

}  // namespace tw
