/*
 * Answers the kelp, whale and steed queries with fixed results: no stalk, no whales, no collision,
 * and a seat at a constant offset from the steed.
 */
#include "shared/character/interim_locomotion_deps.h"

#include "shared/world/math.h"

namespace tw::interim {

bool is_near_climbable_kelp_stalk(ArenaId, IslandBiome, uint64_t, const Vec3&) { return false; }

void evaluate_great_whales(ArenaId, IslandBiome, uint64_t, float, const Vec3&, uint8_t, bool,
                           std::vector<GreatWhaleInstance>& out, const std::vector<ShipState>*) {
    // Emptied so that a vector reused between calls keeps no earlier whales.
    out.clear();
}

bool collide_sphere_against_great_whales(Vec3&, float, const std::vector<GreatWhaleInstance>&, Vec3*) {
    return false;
}

SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& m, ArenaId, IslandBiome, uint64_t) {
    return SkeletalMountRigAnchors{m.position + Vec3{0.0f, 0.78f, 0.0f}};
}

}  // namespace tw::interim
