// Small writers the body-plan makers share: one bone, limb, appendage or gait
// row of a descriptor from the values of its table.
#pragma once

#include <initializer_list>

#include "client/motion/motion_types.h"

namespace motion::detail {

// Overwrites the whole row. The index is not checked and must stay below kMaxBones; pose_count is
// left alone, so the maker sets it to match.
inline void set_bone(MorphologyDesc& m, int i, uint8_t parent, Vec3 offset, float length, float mass, float radius,
              float aux) {
    BoneDesc& b = m.bones[i];
    b.parent = parent;
    b.rest_offset = offset;
    b.length = length;
    b.mass = mass;
    b.radius = radius;
    b.shape_aux = aux;
}

// Rows are filled by position, so the order of the fields here is part of every table that uses
// them.
struct LimbRow {
    uint8_t kind, foot_kind, upper, lower;
    Vec3 anchor, rest_foot, pole;
    float upper_length, lower_length, foot_length, foot_height, load_limit;
    uint8_t support;
};

// end_pose has no column in the row and keeps what the descriptor held, kNoBone by default.
inline void set_limb(MorphologyDesc& m, int i, const LimbRow& r) {
    LimbDesc& l = m.limbs[i];
    l.kind = r.kind;
    l.foot_kind = r.foot_kind;
    l.upper_pose = r.upper;
    l.lower_pose = r.lower;
    l.anchor = r.anchor;
    l.rest_foot = r.rest_foot;
    l.pole = r.pole;
    l.upper_length = r.upper_length;
    l.lower_length = r.lower_length;
    l.foot_length = r.foot_length;
    l.foot_height = r.foot_height;
    l.load_limit = r.load_limit;
    l.support = r.support;
}

// Offsets go to limbs 0, 1, 2 and so on. A shorter list leaves the remaining limbs at their
// earlier values, 0 in a fresh descriptor; more than kMaxLimbs entries would write past the array.
inline void set_gait(MorphologyDesc& m, int g, std::initializer_list<float> offsets, float duty, float froude, float sway) {
    GaitDesc& d = m.gaits[g];
    int i = 0;
    for (float o : offsets) d.phase_offset[i++] = o;
    d.duty_factor = duty;
    d.froude_threshold = froude;
    d.sway_amplitude = sway;
}

// swing_axis is not written, so it stays the x axis unless the maker sets it separately.
inline void set_appendage(MorphologyDesc& m, int j, uint8_t bone, uint8_t kind, Vec3 offset, float length, float mass,
                   float damping, float limit) {
    AppendageDesc& a = m.appendages[j];
    a.bone = bone;
    a.event_kind = kind;
    a.offset = offset;
    a.length = length;
    a.mass = mass;
    a.damping_ratio = damping;
    a.angle_limit = limit;
}

}  // namespace motion::detail
