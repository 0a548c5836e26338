/*
 * Seats the rider 0.78 m straight above the mount's position; the other inputs do not affect it.
 */
#include "shared/interim/character/interim_locomotion_deps.h"

#include "shared/base/math.h"

namespace tw::interim {

SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& m, ArenaId, IslandBiome, uint64_t) {
    return SkeletalMountRigAnchors{m.position + Vec3{0.0f, 0.78f, 0.0f}};
}

}  // namespace tw::interim
