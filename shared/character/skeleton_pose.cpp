// Skeleton pose record, its preamble (visibility, root frame, stage choice)
// and its epilogue (body scale), plus the shared building blocks of the
// stages.
#include "shared/character/skeleton_pose.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "shared/character/pose_stages.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"

namespace tw {

namespace pose_detail {

// Forward and right are level unit vectors, whatever the aim pitch. Yaw 0 gives forward (0, 0, -1)
// and right (1, 0, 0); a quarter turn gives (-1, 0, 0) and (0, 0, -1).
PoseRoot make_root(const Vec3& position, float yaw) {
    PoseRoot root;
    root.R = position;
    root.yaw = yaw;
    sincos_f(yaw, root.sin_yaw, root.cos_yaw);
    const float s = root.sin_yaw;
    const float c = root.cos_yaw;
    root.f = Vec3{-s, 0.0f, -c};
    root.r = Vec3{c, 0.0f, -s};
    return root;
}

float quantise_time(float t, float cadence_fps) {
    // Holds time at the last whole frame: at a cadence of 12, 0.30 becomes 3/12 = 0.25. The lower
    // bound also keeps a zero cadence out of the division.
    if (cadence_fps > 0.5f && cadence_fps < 59.0f) return std::floor(cadence_fps * t) / cadence_fps;
    return t;
}

float read_body_scale(const CombatantState& state) {
    float s = pose_fields::body_scale(state);
    // NaN fails the comparison and reads as 1 too.
    if (!(s > 0.1f)) s = 1.0f;
    // The reset to 1 comes before the clamp, so 0.1 reads as 1 while 0.2 reads as 0.5.
    return clampf(s, 0.5f, 3.0f);
}

// Reads the visibility of the arm bones, so bone_visible must be filled first. Kinds and weapon
// length are set even when nothing ends up attached; later steps have to test the attached flags.
void set_attachments(const CombatantState& state, SkeletonPose& pose, bool half_sword_length) {
    const uint8_t status = pose_fields::status_flags(state);
    const bool empty_handed = (status & 0x08) != 0;
    pose.weapon_kind = effective_weapon(state);
    pose.offhand_kind = effective_offhand(state);
    // Losing either half of the right arm drops the weapon, as does the empty-handed status bit.
    pose.weapon_attached = bone_shown(pose, BoneId::UpperArmR) && bone_shown(pose, BoneId::LowerArmR) &&
                           !empty_handed;
    pose.weapon_length = effective_weapon_stats(state).reach;
    if (half_sword_length && (pose_fields::stance_flags(state) & 0x02) != 0 && pose.weapon_kind == 1) {
        pose.weapon_length = 1.35f;
    }
    if (pose.offhand_kind != 0 && bone_shown(pose, BoneId::UpperArmL) && bone_shown(pose, BoneId::LowerArmL)) {
        pose.offhand_attached = !empty_handed;
        // Only kinds 1 and 2 count as a shield. In the war table phase the item stays in the hand
        // but stops being one.
        pose.offhand_is_shield = !empty_handed && pose.offhand_kind <= 2 &&
                                 pose_fields::phase(state) != combat_phase::kCommandingWarTable;
    } else {
        pose.offhand_attached = false;
        pose.offhand_is_shield = false;
    }
}

namespace {

// Four floats side by side: four points through one set of operations.
typedef float PointLanes __attribute__((vector_size(16)));

}  // namespace

// The caller must have set weapon_grip and weapon_length. With a length of 1.5 the points lie at
// 0, 0.3, 0.6, 0.9, 1.2 and 1.5 along the grip's local y axis.
void place_blade_points(SkeletonPose& pose) {
    // weapon_grip.transform_point({0, f L, 0}) for each fraction f, four
    // points to a pass: every lane runs the operations of transform_point
    // (Quat::rotate, then the translation) in their order, the zero
    // coordinates included, so each point has the bits of its own call.
    static constexpr float kFractions[8] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
    // The second pass loads entries 4 to 7, so the table carries two padding values beyond the six
    // points; a different point count needs the table looked at again.
    static_assert(kBladePointCount == 6);
    const Quat& q = pose.weapon_grip.rot;
    const Vec3& p = pose.weapon_grip.pos;
    const auto all = [](float v) { return PointLanes{v, v, v, v}; };
    const PointLanes x = all(q.x), y = all(q.y), z = all(q.z), w = all(q.w);
    const PointLanes zero = all(0.0f);
    const PointLanes length = all(pose.weapon_length);
    for (int first = 0; first < kBladePointCount; first += 4) {
        const PointLanes vy = PointLanes{kFractions[first], kFractions[first + 1], kFractions[first + 2],
                                         kFractions[first + 3]} * length;
        // The products with zero can't be simplified away: they may yield a negative zero, or NaN
        // for a non-finite rotation, and so alter the result's bits.
        PointLanes tx = y * zero - z * vy;
        PointLanes ty = z * zero - x * zero;
        PointLanes tz = x * vy - y * zero;
        tx = tx * all(2.0f);
        ty = ty * all(2.0f);
        tz = tz * all(2.0f);
        const PointLanes ax = zero + w * tx;
        const PointLanes ay = vy + w * ty;
        const PointLanes az = zero + w * tz;
        const PointLanes cx = y * tz - z * ty;
        const PointLanes cy = z * tx - x * tz;
        const PointLanes cz = x * ty - y * tx;
        const PointLanes rx = all(p.x) + (ax + cx);
        const PointLanes ry = all(p.y) + (ay + cy);
        const PointLanes rz = all(p.z) + (az + cz);
        // Four points are stored on the first pass and two on the second; the padding lanes are
        // dropped.
        const int count = std::min(4, kBladePointCount - first);
        for (int k = 0; k < count; ++k) pose.blade_points[first + k] = {rx[k], ry[k], rz[k]};
    }
}

// Writes both bones of the limb and returns the end point the solver gives. Callers hang the
// weapon or off-hand item on that point, not on the target they asked for.
Vec3 solve_limb(SkeletonPose& pose, BoneId upper, BoneId lower, const Vec3& root, const Vec3& target,
                const Vec3& pole, float l1, float l2, const Vec3& hint) {
    Vec3 end;
    solve_two_bone_ik(root, target, pole, l1, l2, hint, bone(pose, upper), bone(pose, lower), end);
    return end;
}

// The skull must be placed already. The offset from hinge to jaw centre is turned by the jaw's own
// rotation, so the jaw swings about the hinge and not about its middle.
void place_jaw(SkeletonPose& pose, float opening) {
    const Transform& skull = bone(pose, BoneId::Skull);
    const Quat jr = skull.rot * rot_x(-opening);
    bone(pose, BoneId::Jaw) = frame(skull.transform_point({0.0f, -0.026f, 0.012f}) + jr.rotate({0.0f, -0.064f, -0.062f}), jr);
}

// Needs the pelvis in place. Both rotations are in world terms, not relative to the parent bone,
// so tilting the pelvis moves the waist joint but doesn't tilt the spine.
void place_spine_and_skull(SkeletonPose& pose, const Quat& spine_rot, const Quat& skull_rot) {
    const Transform& pelvis = bone(pose, BoneId::Pelvis);
    Transform& spine = bone(pose, BoneId::Spine);
    // Half the step is the joint on the pelvis, half the way from joint to spine centre. Upright,
    // a pelvis at 0.92 puts the spine at 1.27 and the skull at 1.67.
    spine = frame(pelvis.transform_point({0.0f, 0.1f, 0.0f}) + spine_rot.rotate({0.0f, 0.25f, 0.0f}), spine_rot);
    pose.chest_point = spine.pos;
    Transform& skull = bone(pose, BoneId::Skull);
    skull = frame(spine.transform_point({0.0f, 0.26f, 0.0f}) + skull_rot.rotate({0.0f, 0.14f, 0.0f}), skull_rot);
    pose.head_point = skull.pos + skull_rot.rotate({0.0f, 0.03f, -0.1f});
}

}  // namespace pose_detail

using namespace pose_detail;

namespace {

// Scales every length of the pose about the root by s (the epilogue of the
// swimming and main standing stages).
void apply_body_scale(const CombatantState& state, const Vec3& R, SkeletonPose& pose) {
    const float s = read_body_scale(state);
    if (std::fabs(s - 1.0f) <= 0.001f) return;
    // The root stays fixed, so feet at root height keep their level: with a root at 10 and a scale
    // of 2, a bone at 10.9 moves to 11.8. Rotations need no change.
    auto scaled = [&](const Vec3& p) { return R + (p - R) * s; };
    for (int i = 0; i < kBoneCount; ++i) {
        pose.bones[i].pos = scaled(pose.bones[i].pos);
        pose.bone_half_extents[i] = pose.bone_half_extents[i] * s;
    }
    if (pose.weapon_attached) {
        pose.weapon_grip.pos = scaled(pose.weapon_grip.pos);
        for (Vec3& p : pose.blade_points) p = scaled(p);
        pose.weapon_length = pose.weapon_length * s;
    }
    if (pose.offhand_attached) {
        pose.offhand_frame.pos = scaled(pose.offhand_frame.pos);
        pose.offhand_half_extents = pose.offhand_half_extents * s;
    }
    pose.head_point = scaled(pose.head_point);
    pose.chest_point = scaled(pose.chest_point);
}

}  // namespace

namespace {

// Visibility bytes of four bones (1 shown, 0 severed) for each nibble of the
// severed mask, lowest bit first.
constexpr std::array<std::array<uint8_t, 4>, 16> kShownBytes = [] {
    // Nibble 0101 gives the bytes 0, 1, 0, 1: a set bit means the bone is gone.
    std::array<std::array<uint8_t, 4>, 16> t{};
    for (unsigned n = 0; n < 16; ++n)
        for (unsigned b = 0; b < 4; ++b) t[n][b] = ((n >> b) & 1u) ? 0 : 1;
    return t;
}();

}  // namespace

// Picks one stage by priority: special phases first, then the roll, the seat, swimming and at last
// standing. Both overrides may be null, in which case the record's own position and yaw are used.
SkeletonPose evaluate_skeleton_pose(const CombatantState& state, const ReraTuning& tuning,
                                    const Vec3* position_override, const float* yaw_override) {
    SkeletonPose pose;
    const uint8_t phase = pose_fields::phase(state);
    if (phase == combat_phase::kShattered) return pose;  // shattered: every bone hidden
    if (phase == combat_phase::kDowned || phase == combat_phase::kReassembling) {
        const uint8_t race = pose_fields::race(state);
        // A lineage that doesn't keep its body returns before visibility is filled, so nothing of
        // it shows. Race values of 2 and more use row 0, which keeps the table index in range.
        if (!kLineageTraitsTable[race < 2 ? race : 0].keeps_body) return pose;
    }
    const uint16_t severed = pose_fields::severed_mask(state);
    // Four bones at a time: a nibble of the mask picks its four visibility bytes.
    static_assert(kBoneCount % 4 == 0);
    // Has to precede every stage, since set_attachments looks at the arm bones. A mask of 0x0020
    // gives nibble 2 in the second group and hides bone 5 alone.
    for (int i = 0; i < kBoneCount; i += 4) std::memcpy(&pose.bone_visible[i], kShownBytes[(severed >> i) & 15u].data(), 4);

    const PoseRoot root = make_root(position_override ? *position_override : pose_fields::position(state),
                                    yaw_override ? *yaw_override : pose_fields::yaw(state));
    // Each case returns at once and so skips apply_body_scale at the end, as the roll and seated
    // stages do.
    switch (phase) {
        case combat_phase::kRisingFromGrave: evaluate_rising_pose(state, tuning, root, pose); return pose;
        case combat_phase::kEnteringWormholeSack: evaluate_wormhole_climb_pose(state, tuning, root, pose); return pose;
        case combat_phase::kBurstingFromExitChest: evaluate_exit_chest_pose(state, tuning, root, pose); return pose;
        case combat_phase::kOilingBlazingSkull: evaluate_skull_oiling_pose(state, tuning, root, pose); return pose;
        case combat_phase::kDowned:
        case combat_phase::kReassembling: evaluate_downed_pose(state, root, pose); return pose;
        case combat_phase::kSackShift: evaluate_sack_shift_pose(state, tuning, root, pose); return pose;
        default: break;
    }

    const bool crawling = (pose_fields::status_flags(state) & cf::kStatusCrawling) != 0;
    // A roll takes precedence over sitting and swimming, but crawling rules out all three.
    if (pose_fields::roll_timer(state) != 0 && !crawling) {
        evaluate_parkour_roll_pose(state, root.R, root.yaw, pose);
        return pose;
    }
    if (phase == combat_phase::kReady && pose_fields::seat(state) != 0 && pose_fields::mount_id(state) == 0 &&
        !crawling) {
        evaluate_seated_pose(state, root, pose);
        return pose;
    }
    const uint16_t stance = pose_fields::stance_flags(state);
    const Vec3 v = pose_fields::velocity(state);
    const float speed_sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // A bow drawn or a sling spinning keeps the standing stages, which hold the weapon.
    constexpr uint8_t kRangedBusy = cf::kDriverDrawnOrLoaded | cf::kDriverSlingSpinA | cf::kDriverSlingSpinB;
    // Slow swimmers stand: the limit is a speed of 0.5, vertical motion included, so 0.5 swims and
    // 0.4 (0.16 squared) doesn't. Climbing needs no speed. Any phase but ready, or a whirling
    // grapple, also leads to the standing stage.
    if ((stance & cf::kStanceSwimming) != 0 && ((stance & cf::kStanceClimbing) != 0 || speed_sq >= 0.25f) &&
        phase == combat_phase::kReady && (pose_fields::driver_flags(state) & kRangedBusy) == 0 && !crawling &&
        pose_fields::grapple_whirl(state) == 0) {
        evaluate_aquatic_swim_idle_pose(state, tuning, root.R, root.yaw, pose);
    } else {
        evaluate_standing_pose(state, tuning, root, pose);
    }
    // Scales about the same root the stage used, overrides included; another centre would shift
    // the whole body.
    apply_body_scale(state, root.R, pose);
    return pose;
}

}  // namespace tw
