/*
 * Turns an island's destructible buildings into upright, yawed rectangles with a height band, for
 * use as placement obstacles. Each building that passes the filter is solved in its undamaged form
 * at the local origin, and the resulting bounds are then turned and moved to where the building
 * stands. The solve and the placement must stay separate, because the footprint helper applies the
 * position and yaw itself.
 */
#include "shared/collision/island_building_obstacles.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/building_layout.h"
#include "shared/world/building_spec.h"
#include "shared/world/island_content.h"

namespace tw {

// The bounds are in the building's local frame, before yaw. The larger of solved and specified
// half size wins on each axis, so the rectangle never gets smaller than the spec.
rts::PlacementObstacle2D island_detail::building_footprint_obstacle(const Vec3& position, float yaw,
                                                                    const Vec3& bounds_min, const Vec3& bounds_max,
                                                                    float spec_half_x, float spec_half_z,
                                                                    float storey_height) {
    constexpr float kDegenerateHalf = 0.25f;  // a solved layout at most this wide per axis is ignored
    constexpr float kMinFallbackHalf = 1.5f;
    constexpr float kBandBelow = 0.8f;
    constexpr float kMinBandHeight = 3.5f;
    const float hx = (bounds_max.x - bounds_min.x) * 0.5f;
    const float hz = (bounds_max.z - bounds_min.z) * 0.5f;
    float cx = 0.0f;
    float cz = 0.0f;
    float half_x = 0.0f;
    float half_z = 0.0f;
    // Both axes must pass, otherwise the bounds are dropped altogether and the rectangle is
    // centred on the position. Bounds of -3 to 5 in x give hx = 4 and cx = 1; a spec half of 4.5
    // then widens it to 4.5 about that same centre.
    if (hx > kDegenerateHalf && hz > kDegenerateHalf) {
        cx = (bounds_max.x + bounds_min.x) * 0.5f;
        cz = (bounds_max.z + bounds_min.z) * 0.5f;
        half_x = std::max(hx, spec_half_x);
        half_z = std::max(hz, spec_half_z);
    } else {
        half_x = std::max(spec_half_x, kMinFallbackHalf);
        half_z = std::max(spec_half_z, kMinFallbackHalf);
    }
    // The layout's local centre turned by the building's yaw about +y.
    float sp, cp;
    sincos_f(yaw, sp, cp);
    rts::PlacementObstacle2D o;
    // At a yaw of 90 degrees a local offset of (1, 0) becomes (0, -1): +x turns towards -z.
    o.center = Vec3{cz * sp + (position.x + cx * cp), position.y, cz * cp + (position.z - cx * sp)};
    o.half_x = half_x;
    o.half_z = half_z;
    o.yaw = yaw;
    o.min_y = position.y - kBandBelow;
    // Two storeys, but at least 3.5 m: a storey of 1.5 gives 3.5, one of 3 gives 6.
    o.max_y = position.y + std::max(2.0f * storey_height, kMinBandHeight);
    return o;
}

namespace {
constexpr uint8_t kMaterialUnderground = 2;
constexpr float kSunkBelowY = -2.0f;        // buildings below this are not on the island surface
}  // namespace

// Results keep the order of the input but not its indices, since filtered buildings leave no
// entry.
std::vector<rts::PlacementObstacle2D> collect_island_building_obstacles(
    ArenaId arena, uint64_t seed, const std::vector<DestructibleBuildingNet>& buildings, uint16_t ignore_id) {
    std::vector<rts::PlacementObstacle2D> out;
    out.reserve(buildings.size());
    for (const DestructibleBuildingNet& b : buildings) {
        if (b.id == ignore_id || b.material == kMaterialUnderground || b.position.y < kSunkBelowY) continue;

        // Solve the building as it stands new at the local origin, so the
        // footprint depends on its kind and size only, not on its damage.
        procgen::BuildingSpec spec = make_destructible_building_spec(b, arena, IslandBiome::HomeFjord, seed, 0.0f);
        // Clearing origin and yaw keeps them from being applied twice, as b.position and b.yaw are
        // passed on below.
        spec.origin = Vec3{};
        spec.yaw = 0.0f;
        spec.damage = procgen::BuildingDamageState{};
        spec.max_hp = 1000;
        const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(spec);

        out.push_back(island_detail::building_footprint_obstacle(b.position, b.yaw, layout.bounds_min,
                                                                 layout.bounds_max, spec.half_width,
                                                                 spec.half_depth, spec.storey_height));
    }
    return out;
}

}  // namespace tw
