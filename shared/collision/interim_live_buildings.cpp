// Interim form of the live-building collision step; replaced when the arena
// collision resolution is built.
#include "shared/collision/interim_live_buildings.h"

#include <cmath>

#include "shared/collision/building_layout.h"
#include "shared/collision/building_spec.h"

namespace tw {

// Changes only pos.x and pos.z. Boxes are handled one after another, each seeing the position left
// by the one before, so their order can affect the result.
void resolve_live_buildings_collision(CombatantState& state, ArenaId arena, IslandBiome biome, uint64_t seed,
                                      const std::vector<DestructibleBuildingNet>& buildings) {
    constexpr float kRadius = 0.34f;
    constexpr float kHeight = 1.75f;
    for (const DestructibleBuildingNet& b : buildings) {
        if (b.material == 2) continue;
        // A cheap square test that spares distant buildings the layout solve. The negated
        // comparisons also skip a position that is NaN.
        const float r = std::fmax(b.half_extents.x, b.half_extents.z) + 4.5f;
        if (!(std::fabs(state.pos.x - b.position.x) <= r) || !(std::fabs(state.pos.z - b.position.z) <= r)) continue;
        const procgen::GeneratedBuildingLayout lay =
            procgen::solve_building_layout(make_destructible_building_spec(b, arena, biome, seed, 0.0f));
        // Boxes topping out at or below 0.42 m above the feet do not push, nor do those starting
        // at head height: standing at y = 0, a 0.4 m ledge is ignored.
        const float knee = state.pos.y + 0.42f;
        const float head = state.pos.y + kHeight;
        for (const procgen::BuildingColliderBox& box : lay.boxes) {
            if (box.walkable || box.ramp) continue;
            const Vec3 off{state.pos.x - box.center.x, 0.0f, state.pos.z - box.center.z};
            const float top = box.center.y + box.half.y;
            const float bottom = box.center.y - box.half.y;
            if (!(bottom < head && knee < top)) continue;
            // In the box's own frame the test is axis-aligned, with the box widened by the body
            // radius.
            Vec3 l = box.rotation.conjugate().rotate(off);
            const float ex = kRadius + box.half.x;
            const float ez = kRadius + box.half.z;
            if (!(std::fabs(l.x) < ex && std::fabs(l.z) < ez)) continue;
            // Leaves through the nearer face, ties going to z. With ex = 2.34, ez = 0.54 and l =
            // (1.0, 0.2), the depths are 1.34 and 0.34, so l.z becomes 0.54.
            if (ez - std::fabs(l.z) <= ex - std::fabs(l.x)) {
                l.z = l.z < 0.0f ? -ez : ez;
            } else {
                l.x = l.x < 0.0f ? -ex : ex;
            }
            const Vec3 w = box.rotation.rotate(l);
            state.pos.x = box.center.x + w.x;
            state.pos.z = box.center.z + w.z;
        }
    }
}

}  // namespace tw
