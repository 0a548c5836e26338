// Interim set pieces and records of the frame batch (see
// interim_world_builders.h): ships, the open sea, generated levels, ladders,
// traps, ropes, slicks, struts, grapples, sea giants, mounts and pets as
// plain lit boxes, beams and triangles until the sculpted kits arrive.
#include "client/interim/world/interim_world_builders.h"

#include "client/session/playout.h"
#include "client/world/camera_matrices.h"
#include "shared/base/hashing.h"
#include "shared/character/mount_rig.h"
#include "shared/character/pose_state_fields.h"
#include "shared/collision/landmark.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/ocean_waves.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kDeckColour{0.52f, 0.40f, 0.26f};
constexpr Vec3 kCrateColour{0.55f, 0.40f, 0.22f};
constexpr Vec3 kLoadHalf{0.2f, 0.16f, 0.16f};

}  // namespace

void interim_beam(MeshBatch& b, const Vec3& from, const Vec3& to, float half, const Vec3& colour) {
    const Vec3 d = to - from;
    const float len = length(d);
    if (!(len > 1e-3f)) return;
    // The rotation taking +y onto the beam's direction.
    const Vec3 dir = d / len;
    const Vec3 axis = cross(Vec3{0.0f, 1.0f, 0.0f}, dir);
    const float s = length(axis);
    Quat q{};
    if (s > 1e-6f) q = Quat::from_axis_angle(axis / s, std::atan2(s, dir.y));
    else if (dir.y < 0.0f) q = Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, kPi);
    interim_box(b, (from + to) * 0.5f, {half, 0.5f * len, half}, q, colour);
}

}  // namespace tw
