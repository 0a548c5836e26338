#pragma once
// The skeletal steed's rig: anchor points of a mount evaluated from its
// networked record, the rider's skeleton bent into the saddle, and a whole
// skeleton pose moved by a world transform, and a combatant's pose put where
// it stands in the world. Pure functions; the server's mount checks, lance
// hits and bone bodies and the client's drawing and prediction read the same
// anchors. Nothing allocates.
#include <cstdint>

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// Legs in the order front left, front right, hind left, hind right.
constexpr int kMountLegCount = 4;
// The rider's root sits this far below the saddle position.
constexpr float kRiderBelowSaddle_m = 0.78f;
// Lance sample points are this far apart along the lance (six from the hand).
constexpr float kLanceSampleSpacing_m = 0.68f;

struct SkeletalMountRigAnchors {
    Vec3 body_position{};
    Quat body_rotation{};
    Vec3 saddle_position{};
    Quat saddle_rotation{};  // equal to the body rotation
    Vec3 left_stirrup{};
    Vec3 right_stirrup{};
    Vec3 rein_point{};
    Vec3 head_position{};
    Quat head_rotation{};
    Vec3 hips[kMountLegCount] = {};
    Vec3 feet[kMountLegCount] = {};
    Vec3 knee_directions[kMountLegCount] = {};
    bool operator==(const SkeletalMountRigAnchors&) const = default;
};

// Y up, the mount facing -Z. The ground under the feet is sampled only in the
// arenas whose terrain the steed's own ground query knows (at most four
// samples).
SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& mount, ArenaId arena, IslandBiome biome,
                                                    uint64_t seed);

// Seats `pose` (the rider's evaluated pose) on the saddle of `rig` (evaluated
// from `mount`): the seat, the pelvis, both legs to the stirrups, the shield
// hand on the reins and a jousting lance couched or raised, each limb only
// while its bones are attached.
void apply_mounted_rider_pose(const CombatantState& rider, const SkeletalMountNet& mount,
                              const SkeletalMountRigAnchors& rig, SkeletonPose& pose);

// `pose` with every bone, the weapon grip and the off-hand frame composed
// under `world` (flags ignored) and the blade, head and chest points moved as
// points; everything else copied.
SkeletonPose transform_skeleton_pose(const Transform& world, const SkeletonPose& pose);

// Puts `pose`, evaluated in the combatant's own frame, where `s` stands in
// the world: a rider is seated on the saddle of `steed` (its rig evaluated
// with arena, biome and seed), which is already in the world; anyone else on
// a ship's deck is carried by `ship`'s world transform. Null when there is
// none. The server's bone bodies and the client's drawn bodies both come from
// here, so a blow aimed at a drawn bone meets that bone.
void place_combatant_pose(const CombatantState& s, const SkeletalMountNet* steed, ArenaId arena, IslandBiome biome,
                          uint64_t seed, const ShipState* ship, SkeletonPose& pose);

// Rotation turning -Y onto the unit direction `d`: the identity straight
// down, half a turn about X straight up.
Quat rotation_from_down(const Vec3& d);

}  // namespace tw
