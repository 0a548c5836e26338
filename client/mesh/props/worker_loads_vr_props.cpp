// Props drawn on a posed skeleton: an island worker's load, and for the
// local player in VR the forearm gauge and the held sea-chart scroll.
#include <algorithm>
#include <cmath>

#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/props/vr_forearm_bars.h"
#include "client/shapes/masonry_stones.h"
#include "shared/base/float_math.h"

namespace tw {

namespace {

// Worker loads.
constexpr uint8_t kCarryTimber = 1, kCarryCutStone = 2, kCarryOre = 3, kCarryWater = 4;
// A pose_rate of 0.1 or less is read as "no scale given" and replaced by 1; larger values are
// clamped to 0.7 to 2.5. So 0.05 gives 1.0, 0.3 gives 0.7 and 3.0 gives 2.5.
constexpr float kLoadScaleFloor = 0.1f, kLoadMinScale = 0.7f, kLoadMaxScale = 2.5f;
constexpr float kLoadBackHeight = 1.15f;
constexpr Vec3 kBark{0.34f, 0.23f, 0.14f};
constexpr Vec3 kEndGrain{0.68f, 0.54f, 0.34f};
constexpr Vec3 kCutStone{0.56f, 0.57f, 0.60f};
constexpr Vec3 kStrap{0.26f, 0.22f, 0.16f};
constexpr Vec3 kLoadOre{0.24f, 0.25f, 0.29f};
constexpr Vec3 kOreVein{0.62f, 0.44f, 0.30f};
constexpr Vec3 kBucketWood{0.38f, 0.26f, 0.15f};
constexpr Vec3 kBucketHoop{0.22f, 0.23f, 0.26f};
constexpr Vec3 kWater{0.22f, 0.68f, 0.88f};
// These offsets are added to the entity id, so one worker's ore lump and its vein get different
// seeds, while the same worker passes the same seeds every frame.
constexpr uint32_t kStoneSeed = 9101, kOreSeed = 9203, kOreVeinSeed = 9209;

// The VR props' budget margins and colours.
constexpr uint64_t kPlateVertexMargin = 360;
constexpr uint64_t kScrollVertexMargin = 480;
constexpr Vec3 kPlateColour{0.08f, 0.10f, 0.13f};
constexpr Vec3 kPlateBone{0.84f, 0.80f, 0.70f};
constexpr Vec3 kGroove{0.03f, 0.03f, 0.04f};
constexpr Vec3 kRidge{0.88f, 0.85f, 0.76f};
constexpr Vec3 kHealthBarColour{0.92f, 0.22f, 0.18f};
constexpr Vec3 kWardBarColour{0.28f, 0.94f, 0.64f};
constexpr Vec3 kStaminaBarColour{0.96f, 0.78f, 0.28f};
constexpr Vec3 kParchment{0.84f, 0.76f, 0.58f};
constexpr Vec3 kRod{0.34f, 0.22f, 0.13f};
constexpr Vec3 kKnob{0.82f, 0.66f, 0.28f};
constexpr Vec3 kInk{0.18f, 0.28f, 0.36f};
constexpr Vec3 kLand{0.36f, 0.30f, 0.20f};
constexpr Vec3 kMarkerPinned{0.96f, 0.24f, 0.18f};
constexpr Vec3 kMarkerFree{0.96f, 0.78f, 0.28f};
// A target of 100 lands 0.018 from the sheet's centre. Targets past about 416 in x or 288 in y run
// into the limits below.
constexpr float kChartUnitsToSheet = 0.00018f;
constexpr float kMarkerMaxX = 0.075f, kMarkerMaxY = 0.052f;

// The offset is taken along the parent's own axes, so a child follows the parent's tilt as well as
// its position.
Transform prop_child(const Transform& parent, const Vec3& offset, const Quat& rot = Quat{}) {
    return parent * Transform{offset, rot};
}

// The margin is added to the size, not subtracted from the budget: with unsigned counts a
// subtraction would wrap to a huge value once the batch was over budget. Exactly `margin` vertices
// of room still passes.
bool room_for(const MeshBatch& b, uint64_t margin) {
    return b.vertices.size() + margin <= b.vertex_budget;
}

}  // namespace

void MeshBatch::add_rts_worker_carried_prop(const SkeletonPose& pose, const CombatantState& state, uint8_t kind,
                                            uint8_t amount, float time) {
    // Past this guard kind is 1 to 4, which is why the switch can treat its default case as water.
    // The amount is only tested for zero; it does not change the size of the load.
    if (kind == 0 || amount == 0 || kind > kCarryWater || state.phase == CombatPhase::Shattered) return;
    const float a = std::clamp(state.pose_rate > kLoadScaleFloor ? state.pose_rate : 1.0f, kLoadMinScale, kLoadMaxScale);
    const int rib = static_cast<int>(BoneId::Spine);
    // With the spine hidden there is no bone to hang the load on, so an upright frame is made from
    // the worker's position and yaw, 1.15 units up at scale 1.
    const Transform carry = pose.bone_visible[rib] != 0
                                ? pose.bones[rib]
                                : Transform{state.pos + Vec3{0.0f, kLoadBackHeight * a, 0.0f},
                                            Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, state.yaw)};
    // Scales offsets and half extents alike, so the pieces of a load keep their proportions. Tube
    // radii do not pass through here and must be multiplied by a themselves.
    const auto at = [a](float x, float y, float z) { return Vec3{x * a, y * a, z * a}; };
    const uint32_t id = static_cast<uint32_t>(state.entity_id);
    switch (kind) {
        case kCarryTimber: {
            // A tilt of about 14 degrees, so the log does not lie square to the back.
            const Transform f = prop_child(carry, at(-0.22f, 0.26f, 0.04f), Quat{0.091f, 0.0535f, 0.0642f, 0.9923f});
            add_local_tube(f, at(0, 0, -0.46f), at(0, 0, 0.46f), 0.105f * a, 0.095f * a, kBark, 7, 4.0f, 0.0f, true);
            // The end plates are centred at 0.465 and 0.014 thick either way, so they sink into
            // the log, which ends at 0.46, and stand 0.019 proud of it. The second plate is
            // smaller because the log tapers from 0.105 to 0.095.
            add_box(prop_child(f, at(0, 0, -0.465f)), at(0.075f, 0.075f, 0.014f), kEndGrain, false, 1.0f);
            add_box(prop_child(f, at(0, 0, 0.465f)), at(0.07f, 0.07f, 0.014f), kEndGrain, false, 1.0f);
            break;
        }
        case kCarryCutStone: {
            const Transform f = prop_child(carry, at(-0.2f, 0.24f, 0.02f), Quat{0.0021f, 0.0399f, 0.0523f, 0.9978f});
            add_masonry_stone(procgen::MasonryStoneKind::DressedBlock, f, at(0.18f, 0.14f, 0.24f), kCutStone,
                              id + kStoneSeed, 0.25f, 0.0f);
            add_box(f, at(0.188f, 0.022f, 0.05f), kStrap, false, 4.0f);
            break;
        }
        case kCarryOre: {
            const Transform f = prop_child(carry, at(-0.2f, 0.23f, 0.03f), Quat{0.0816f, 0.1293f, -0.0704f, 0.9857f});
            add_masonry_stone(procgen::MasonryStoneKind::Crag, f, at(0.17f, 0.15f, 0.17f), kLoadOre, id + kOreSeed, 0.2f,
                              2.0f);
            // The vein is a child of the ore lump's frame, so it keeps its place on the lump when
            // the lump's offset or tilt is changed.
            add_masonry_stone(procgen::MasonryStoneKind::DressedBlock,
                              prop_child(f, at(0.08f, 0.06f, 0.05f), Quat{0.1561f, 0.1889f, 0.0188f, 0.9693f}),
                              at(0.075f, 0.065f, 0.07f), kOreVein, id + kOreVeinSeed, 0.0f, 2.0f);
            break;
        }
        default: {  // water: in the hand while the forearm holds, else on the back
            const int fore = static_cast<int>(BoneId::LowerArmL);
            // Only a position is taken from the bone. The bucket's rotation is built below from
            // yaw and sway, so it does not tip over with the forearm.
            const Vec3 where = pose.bone_visible[fore] != 0
                                   ? pose.bones[fore].transform_point(at(0, -0.22f, -0.1f))
                                   : carry.transform_point(at(-0.26f, -0.14f, -0.18f));
            // The swing peaks at 0.1 radians, nearly 6 degrees, about once a second. The entity id
            // shifts the phase so that workers side by side do not swing in step.
            const float f = 0.1f * sin_f(6.5f * time + static_cast<float>(state.entity_id));
            const Quat yaw = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, state.yaw);
            // Yaw stands leftmost, so the pitch and the smaller opposite roll act about the
            // worker's own axes whichever way it faces.
            const Quat rot = yaw * Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, f) *
                             Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, -0.7f * f);
            const Transform bucket{where, rot};
            add_local_tube(bucket, at(0, -0.14f, 0), at(0, 0.14f, 0), 0.135f * a, 0.135f * a, kBucketWood, 8, 4.0f, 0.0f,
                           true);
            add_local_tube(bucket, at(0, 0.07f - 0.018f, 0), at(0, 0.07f + 0.018f, 0), 0.142f * a, 0.142f * a,
                           kBucketHoop, 8, 2.0f, 0.0f, true);
            // The water ends at 0.141, just above the bucket's end at 0.14, so the two surfaces do
            // not coincide; its smaller radius leaves a ring of wood around it.
            add_local_tube(bucket, at(0, 0.125f - 0.016f, 0), at(0, 0.125f + 0.016f, 0), 0.122f * a, 0.122f * a,
                           kWater, 8, 0.0f, 0.0f, true);
            break;
        }
    }
}

void MeshBatch::add_vr_ulna_hud(const SkeletonPose& pose, const CombatantState& state, float max_health,
                                const Vec3& eye_position) {
    // Tested before the layout is computed, so a nearly full batch skips that work and never
    // receives part of the gauge.
    if (!room_for(*this, kPlateVertexMargin)) return;
    const VrUlnaHudLayout l = build_vr_ulna_hud_bars(pose, state, max_health, eye_position);
    if (!l.visible) return;
    // Declared after the early returns, so a hidden gauge opens no range. It lives until the
    // function ends and therefore has to come before the first box.
    ScopedShadowRange range(*this, false, true);
    const Transform& p = l.plate_frame;
    add_box(p, l.plate_half_extents, kPlateColour, false, 2.92f);
    // The same thickness as the plate, but 0.003 wider all round and set 0.002 back, which leaves
    // a pale rim without coplanar faces.
    add_box(prop_child(p, {0.0f, 0.0f, -0.002f}), l.plate_half_extents + Vec3{0.003f, 0.003f, 0.0f}, kPlateBone, false,
            -0.88f);
    add_box(prop_child(p, {-0.007f, 0.0f, 0.003f}), {0.0062f, 0.079f, 0.0018f}, kGroove, false, 2.35f);
    add_box(prop_child(p, {0.008f, 0.0f, 0.003f}), {0.0054f, 0.079f, 0.0018f}, kGroove, false, 2.35f);
    // An almost empty bar is dropped instead of drawn as a sliver: health and stamina need more
    // than 0.5 %, the ward more than 1 %.
    if (l.health_fraction > 0.005f) add_box(l.health_frame, l.health_half_extents, kHealthBarColour, true, kGlowMaterial);
    if (l.ward_fraction > 0.01f) add_box(l.ward_frame, l.ward_half_extents, kWardBarColour, true, kGlowMaterial);
    if (l.stamina_fraction > 0.005f) add_box(l.stamina_frame, l.stamina_half_extents, kStaminaBarColour, true, kGlowMaterial);
    // The ridges cross both grooves and split their length into rough quarters. Their faces reach
    // z 0.0067, above the grooves' 0.0048.
    for (float y : {-0.039f, 0.0f, 0.039f}) add_box(prop_child(p, {0.0f, y, 0.0055f}), {0.019f, 0.0016f, 0.0012f}, kRidge, false, -0.92f);
}

void MeshBatch::add_vr_seachart_scroll(const Transform& hand_frame, int32_t target_a, int32_t target_b, bool pinned,
                                       float time) {
    if (!room_for(*this, kScrollVertexMargin)) return;
    ScopedShadowRange range(*this, false, true);
    // Every part of the scroll is placed in this frame, so changing it moves the whole prop in the
    // hand.
    const Transform s = prop_child(hand_frame, {0.04f, 0.08f, -0.1f}, Quat{-0.2821f, -0.1310f, 0.0232f, 0.9501f});
    add_box(s, {0.11f, 0.082f, 0.003f}, kParchment, false, 8.94f);
    for (float x : {-0.114f, 0.114f}) {
        add_local_tube(s, {x, -0.086f, 0.004f}, {x, 0.086f, 0.004f}, 0.012f, 0.012f, kParchment * 0.9f, 8, 8.88f, 0.0f,
                       true);
        add_local_tube(s, {x, -0.104f, 0.004f}, {x, 0.104f, 0.004f}, 0.006f, 0.006f, kRod, 6, 4.92f, 0.0f, true);
        // Each knob spans 0.098 to 0.114 along the rod and so covers the rod's end at 0.104.
        for (float y : {-0.106f, 0.106f})
            add_local_tube(s, {x, y - 0.008f, 0.004f}, {x, y + 0.008f, 0.004f}, 0.009f, 0.009f, kKnob, 6, 2.95f, 0.0f,
                           true);
    }
    // The ink and land pieces rise to z 0.005 or a little more, clear of the sheet's face at
    // 0.003, so they do not flicker against it.
    add_box(prop_child(s, {-0.068f, 0.048f, 0.0042f}), {0.018f, 0.003f, 0.001f}, kInk, false, 8.85f);
    add_box(prop_child(s, {-0.068f, 0.048f, 0.0042f}), {0.003f, 0.018f, 0.001f}, kInk, false, 8.85f);
    add_box(prop_child(s, {0.0f, 0.0f, 0.004f}), {0.016f, 0.012f, 0.001f}, kLand, false, 8.88f);
    add_box(prop_child(s, {0.045f, -0.025f, 0.004f}), {0.014f, 0.01f, 0.001f}, kLand, false, 8.88f);
    // Brightness swings between 70 % and 100 %, with a period of about 1.26 seconds.
    const float k = 0.85f + 0.15f * sin_f(5.0f * time);
    const Vec3 colour = (pinned ? kMarkerPinned : kMarkerFree) * k;
    // A pinned target of 100 gives 0.018, while 1000 would give 0.18 and is held at 0.075, so far
    // targets sit at the chart's edge. Unpinned, both targets are ignored and the marker keeps a
    // fixed spot.
    const float mx = pinned ? std::clamp(static_cast<float>(target_a) * kChartUnitsToSheet, -kMarkerMaxX, kMarkerMaxX)
                            : 0.038f;
    const float my = pinned ? std::clamp(static_cast<float>(target_b) * kChartUnitsToSheet, -kMarkerMaxY, kMarkerMaxY)
                            : 0.022f;
    // Two bars turned 45 degrees either way make an X. Its face at z 0.0067 stays above the ink
    // and land it may cross.
    for (float turn : {kPi / 4.0f, -kPi / 4.0f})
        add_box(prop_child(s, {mx, my, 0.0052f}, Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, turn)),
                {0.015f, 0.0032f, 0.0015f}, colour, true, kGlowMaterial);
}

}  // namespace tw
