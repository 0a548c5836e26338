// Interim form of the building geometry's material bytes and part hit test.
#include "server/interim/sim/interim_buildings.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/building_wings.h"

namespace tw {

void interim_building_material_bytes(const procgen::BuildingSpec&, uint8_t& first, uint8_t& second) {
    first = 0;
    second = 0;
}

}  // namespace tw

namespace tw::procgen {

int hit_test_building_part_slot(const BuildingSpec& spec, const Vec3& point, const Vec3& origin, float yaw) {
    // A NaN coordinate would make each distance NaN, and slot 0, taken unconditionally as the
    // first candidate, would then win.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return -1;
    int best = -1;
    float best_d2 = 0.0f;
    for (uint8_t s = 0; s < 16; ++s) {
        const Vec3 c = building_part_world_center(spec, s, origin, yaw);
        const float dx = point.x - c.x, dy = point.y - c.y, dz = point.z - c.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // The strict comparison leaves a tie with the lower slot. No distance limit applies, so a
        // finite point far from the building still gets a slot.
        if (best < 0 || d2 < best_d2) {
            best = s;
            best_d2 = d2;
        }
    }
    return best;
}

}  // namespace tw::procgen
