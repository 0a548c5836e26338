#pragma once
// Interim form of the client session's skeletal-mount rig that the steed and
// prediction rules call but that its owner has not built yet. Each is the least its callers need and is replaced when that
// subsystem builds the real one; the rules name them through tw::interim so
// the switch is a change of one qualifier.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/structure_records.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::interim {

// Interim form of the sea life's kelp test: no kelp stalks are known here, so
// no stalk is ever within reach. Replaced when the kelp forests are built.
struct SkeletalMountRigAnchors {
    Vec3 rider_seat{};  // world metres
};
SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& mount, ArenaId arena, IslandBiome biome,
                                                    uint64_t seed);

}  // namespace tw::interim
