#pragma once
// Geometry of the martial hit tests (projectiles, lances, sea monsters):
// distances between segments and points, a segment against a padded oriented
// box, and an armour slot spread over the skeleton's bones.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/character/equipment.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Squared distance between segments p1-q1 and p2-q2; midpoint (when given)
// receives the point halfway between their closest points.
float segment_segment_dist_sq(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3* midpoint);
// Squared distance from p to segment a-b (to a when the segment is a point).
float point_segment_dist_sq(const Vec3& p, const Vec3& a, const Vec3& b);
// Where a combatant looks: the (0, 0, -1) axis turned by yaw about +y, then by
// pitch about +x (a positive pitch looks up).
Vec3 yaw_pitch_forward(float yaw, float pitch);

// The slot's bones are bared, then (kind not 0) take the kind; head armour
// covers the jaw only of kind 4.
void apply_armor_slot_to_bone_array(uint8_t (&bones)[kBoneSlotCount], ArmorSlotId slot, BoneArmorKind kind);

namespace martial {

// Segment p0-p1 against the box (transform, half extents) grown by pad on
// every axis. True when it crosses; t receives the entry fraction (0 when p0
// starts inside) and local_point the entry point in the box's frame.
bool segment_intersects_expanded_obb(const Vec3& p0, const Vec3& p1, const Transform& box, const Vec3& half_extents,
                                     float pad, float& t, Vec3& local_point);

}  // namespace martial
}  // namespace tw
