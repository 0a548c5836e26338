// The two stateless limb solvers: the analytic two-bone solver for legs and
// arms (bones point along -y at rest) and the stretching chain solver for
// tentacles and trunks (bones point along +y at rest). World coordinates,
// absolute rotations, no roll about the bone.
#pragma once

#include <cstdint>
#include <span>

#include "client/motion/motion_types.h"

namespace motion {

struct TwoBoneIkResult {
    Pose upper{};            // position: the root as passed; rotation of the upper bone
    Pose lower{};            // position: the middle joint; rotation of the lower bone
    Vec3 end{};              // where the chain ends; the target when reachable
    float target_distance = 0.0f;
    bool out_of_reach = false;
};

TwoBoneIkResult solve_two_bone_ik(const Vec3& root, const Vec3& target, const Vec3& pole, float upper_length,
                                  float lower_length);

// Bends the descriptor's bone chain from `root` towards `target`; writes
// min(pose_count, poses.size()) poses and as many radii as fit.
void solve_hydrostat_fabrik(const MorphologyDesc& body, const Vec3& root, const Vec3& target, uint8_t iterations,
                            std::span<Pose> poses, std::span<float> radii);

}  // namespace motion
