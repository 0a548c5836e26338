// The blade tracer's world-object calls: the object pass over the samples
// before the sweep, the starter mine on a world hit and the touch-holes when
// a sample struck nothing.
#include "server/combat/world_object_hits.h"

namespace tw {

bool blade_world_object_pass(ArenaSim& sim, int slot, const SkeletonPose& pose) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(slot)];
    for (int n = 5; n >= 1; --n) {
        const Vec3 cur = pose.blade_points[n];
        const Vec3 prev = s.prev_blade_valid != 0 ? s.prev_blade[static_cast<size_t>(n)] : cur;
        const Vec3 mid{(prev.x + cur.x) * 0.5f, (prev.y + cur.y) * 0.5f, (prev.z + cur.z) * 0.5f};
        sim.strike_world_objects_for_sample(slot, cur, mid);
    }
    return false;
}

// Interim: kelp, training targets and whippy plants wait for the flora and
// kelp services of the region; nothing is struck here yet.
void blade_sample_world_tests(ArenaSim&, int, int, const Vec3&, const Vec3&, const SkeletonPose&) {}

bool blade_starter_mine_test(ArenaSim& sim, int slot, int, const BladeRayCtx& ctx) {
    return sim.strike_starter_mine(slot, ctx.point);
}

void blade_cannon_touch_test(ArenaSim& sim, int slot, int n, const SkeletonPose& pose) {
    if (n < 0 || n > 5) return;
    sim.strike_ship_touchholes(slot, pose.blade_points[n]);
}

}  // namespace tw
