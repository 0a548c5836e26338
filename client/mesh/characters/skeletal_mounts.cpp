/*
 * Builds bone horses with tack as mesh geometry, straight into a caller's batch. For each steed in
 * range the entry point at the bottom blends the snapshot record, evaluates the shared rig from
 * it, and packs both into a MountWork that the emit helpers read without changing. The head and
 * saddle helpers switch the batch's object frame and must put it back, since the neck, legs and
 * later steeds write to the same batch. The small pose functions for reins, jaw and tail depend on
 * their arguments alone, so the same inputs give the same pose.
 */
#include "client/mesh/characters/skeletal_mounts.h"

#include <algorithm>
#include <cmath>

#include "client/mesh/creatures/sculpted_creature.h"
#include "client/render/fx_batch.h"
#include "shared/base/float_math.h"
#include "shared/character/mount_rig.h"

namespace tw {

using namespace sculpted_creature_detail;

namespace {

// The tack and bone palette, linear RGB.
constexpr Vec3 kMtBone{0.87f, 0.83f, 0.73f};
constexpr Vec3 kMtDarkBone{0.69f, 0.64f, 0.53f};
constexpr Vec3 kMtTooth{0.95f, 0.92f, 0.84f};
constexpr Vec3 kMtLeather{0.26f, 0.16f, 0.095f};
constexpr Vec3 kMtDarkLeather{0.17f, 0.1f, 0.06f};
constexpr Vec3 kMtBlanket{0.48f, 0.11f, 0.13f};
constexpr Vec3 kMtSteel{0.44f, 0.46f, 0.5f};
constexpr Vec3 kMtBrass{0.78f, 0.6f, 0.27f};
constexpr Vec3 kMtEyeGlow{0.38f, 0.96f, 0.74f};
constexpr Vec3 kMtDust{0.58f, 0.54f, 0.46f};
constexpr float kMtDustAlpha = 0.22f;
constexpr float kMtDustSpeed_mps = 6.5f;
constexpr float kMtDustFootAbove_m = 0.04f;
constexpr float kMtDegToRad = kPi / 180.0f;
// Used by the contact triangles of the shadow proxy; the visible bones pass their own material
// numbers.
constexpr float kMtContactMaterial = -0.9f;
constexpr WorldKitId kKitSteedSkull = static_cast<WorldKitId>(45);
constexpr WorldKitId kKitSteedTorso = static_cast<WorldKitId>(46);
// Indexed by leg j. A leg can stretch to the sum of its two lengths, 1.10 m for legs 0 and 1 and
// 1.14 m for legs 2 and 3.
constexpr float kMtUpperLeg_m[4] = {0.56f, 0.56f, 0.58f, 0.58f};
constexpr float kMtLowerLeg_m[4] = {0.54f, 0.54f, 0.56f, 0.56f};
constexpr float kMtCheekTeethZ[5] = {-0.095f, -0.123f, -0.151f, -0.179f, -0.207f};
constexpr float kMtIncisorX[5] = {-0.023f, -0.0115f, 0.0f, 0.0115f, 0.023f};
constexpr float kMtTrimZ[5] = {-0.21f, -0.105f, 0.0f, 0.105f, 0.21f};
// Half an arch, running from the -x end to the middle. The last point must keep x = 0, because the
// trim code mirrors the other three about it.
constexpr Vec3 kMtPommelTrim[4] = {{-0.132f, 0.072f, -0.192f}, {-0.088f, 0.126444f, -0.185333f},
                                   {-0.044f, 0.159111f, -0.181333f}, {0.0f, 0.17f, -0.18f}};
constexpr Vec3 kMtCantleTrim[4] = {{-0.182f, 0.084f, 0.228f}, {-0.121333f, 0.137333f, 0.242444f},
                                   {-0.060667f, 0.169333f, 0.251111f}, {0.0f, 0.18f, 0.254f}};

Quat turn_x(float a) { return Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, a); }
Quat turn_z(float a) { return Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, a); }

// One steed's working values.
struct MountWork {
    // The blended record, not the raw snapshot one, so the rig, speed and gait drawn from it agree
    // with each other.
    SkeletalMountNet rec;
    SkeletalMountRigAnchors rig;
    Transform body, saddle, head;
    // speed is horizontal, in metres per second; leap runs 0 to 1; bump is sin(pi leap), so it is
    // 0 at both ends and 1 at half charge.
    float speed = 0.0f, leap = 0.0f, bump = 0.0f;
};

// A tube with one radius pair per end, capped, one colour and one material.
void mt_tube(MeshBatch& b, const Transform& f, const Vec3& a, const Vec3& e, float r0, float r1, const Vec3& c, int segs,
          float m, bool capped = true) {
    emit_smooth_tube(b, f, a, e, r0, r0, r1, r1, c, c, segs, m, m, capped);
}

// The shadow proxy's flat triangles: up normals, white, bone material.
void add_contact_tri(MeshBatch& b, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    for (const Vec3& p : {p0, p1, p2})
        b.shadow_proxy_vertices.push_back(
            make_gpu_vertex(p, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, kMtContactMaterial, p));
}

// Step 5: a cross of two quads through the body.
void add_mount_proxy(MeshBatch& b, const MountWork& w) {
    // Two quads of two triangles each, three vertices per triangle.
    constexpr size_t kCrossVertices = 12;
    // The room check covers the whole cross before anything is written, so the vertex cap can
    // never leave half a cross or a range with missing vertices.
    if (b.record_shadow_ranges != 1 || b.shadow_proxy_vertices.size() + kCrossVertices > kShadowProxyVertexCap) return;
    float sy, cy;
    sincos_f(w.rec.yaw, sy, cy);
    const Vec3 o = w.body.pos;
    const Vec3 along = w.body.rot.rotate({0.0f, 0.0f, 0.45f});
    // Built from the yaw alone, so the flat quad's width stays horizontal when the body leans,
    // while its length and the upright quad's height follow the full body rotation. The cross is
    // 0.9 m long, 0.52 m wide and 0.56 m high.
    const Vec3 across = Vec3{cy, 0.0f, -sy} * 0.26f;
    const Vec3 up = w.body.rot.rotate({0.0f, 0.28f, 0.0f});
    // Must be read before the triangles are added; afterwards the size would point past the cross.
    const int32_t first = static_cast<int32_t>(b.shadow_proxy_vertices.size());
    add_contact_tri(b, o - along - across, o - along + across, o + along + across);
    add_contact_tri(b, o - along - across, o + along + across, o + along - across);
    add_contact_tri(b, o - along - up, o - along + up, o + along + up);
    add_contact_tri(b, o - along - up, o + along + up, o + along - up);
    b.shadow_proxy_ranges.push_back({first, static_cast<int32_t>(kCrossVertices), o, kMountProxyRadius_m});
}

// Step 7: skull details, jaw, teeth, bridle and reins, in the head's object frame.
void emit_head_group(MeshBatch& b, const MountWork& w, const SkeletalMountFrameInputs& in) {
    const Transform& head = w.head;
    // Both the flag and the frame are saved, because the caller may already have an object frame
    // active.
    const uint8_t saved_active = b.object_frame_active;
    const Transform saved_frame = b.object_frame;
    b.object_frame_active = 1;
    // The inverse takes world positions back into head space, so the skull details keep fixed
    // object coordinates while the head moves.
    b.object_frame = head.inverse();
    emit_smooth_ellipsoid(b, head, {0.0f, 0.002f, -0.295f}, {0.028f, 0.02f, 0.048f}, {0.1725f, 0.16f, 0.1325f}, 4, 8,
                          -0.28f);
    for (float x : {-1.0f, 1.0f}) {
        emit_smooth_ellipsoid(b, head, {0.086f * x, 0.034f, -0.028f}, {0.022f, 0.032f, 0.038f},
                              {0.1518f, 0.1408f, 0.1166f}, 4, 8, -0.24f);
        b.add_box(Transform{head.transform_point({0.088f * x, 0.034f, -0.03f}), head.rot}, {0.014f, 0.018f, 0.022f},
                  kMtEyeGlow, true, kGlowMaterial);
    }
    const float jaw_deg = skeletal_mount_jaw_deg(w.bump, w.speed, w.rec.gait_phase);
    // The hinge sits behind and below the head's origin and the jaw reaches forward along -z, so a
    // negative turn lowers its front. At the resting -6 degrees the tip at z = -0.382 sinks about
    // 0.04 m.
    const Transform jaw = head * Transform{{0.0f, -0.042f, 0.048f}, turn_x(jaw_deg * kMtDegToRad)};
    for (float x : {1.0f, -1.0f}) {
        emit_smooth_ellipsoid(b, jaw, {0.068f * x, -0.024f, -0.038f}, {0.017f, 0.052f, 0.058f}, kMtDarkBone, 6, 12,
                              -0.88f);
        const Vec3 m0{0.068f * x, 0.038f, -0.018f}, m1{0.054f * x, -0.046f, -0.185f}, m2{0.022f * x, -0.042f, -0.382f};
        emit_smooth_tube(b, jaw, m0, m1, 0.014f, 0.022f, 0.012f, 0.016f, kMtDarkBone, kMtBone, 12, -0.88f, -0.92f, true);
        emit_smooth_tube(b, jaw, m1, m2, 0.011f, 0.015f, 0.009f, 0.012f, kMtBone, kMtBone * 0.96f, 12, -0.92f, -0.94f,
                         true);
        for (float z : kMtCheekTeethZ)
            emit_smooth_tube(b, jaw, {0.048f * x, -0.034f, z}, {0.048f * x, -0.014f, z}, 0.0095f, 0.0095f, 0.0078f,
                             0.0078f, kMtBone * 1.048f, kMtBone * 1.048f, 8, -0.92f, -0.92f, true);
    }
    emit_smooth_ellipsoid(b, jaw, {0.0f, -0.042f, -0.388f}, {0.03f, 0.014f, 0.028f}, kMtBone * 0.95f, 5, 12, -0.93f);
    for (float x : kMtIncisorX) {
        // Sets the outer teeth farther back to round the front of the jaw: x = 0 gives z = -0.39,
        // x = 0.023 gives about -0.385.
        const float z0 = -0.39f + 0.22f * std::fabs(x);
        mt_tube(b, jaw, {x, -0.034f, z0}, {x, -0.016f, z0 - 0.004f}, 0.0058f, 0.0046f, kMtTooth, 8, -0.94f);
    }
    mt_tube(b, head, {-0.076f, 0.012f, -0.258f}, {0.076f, 0.012f, -0.258f}, 0.0105f, 0.0105f, kMtDarkLeather, 8, 42.94f);
    mt_tube(b, head, {-0.072f, -0.046f, -0.262f}, {0.072f, -0.046f, -0.262f}, 0.009f, 0.009f, kMtDarkLeather, 8, 42.88f);
    mt_tube(b, head, {-0.092f, 0.068f, 0.02f}, {0.092f, 0.068f, 0.02f}, 0.0095f, 0.0095f, kMtDarkLeather, 8, 42.95f);
    const SkeletalMountReins hands = skeletal_mount_reins(w.rec, w.rig, in);
    const Vec3 head_x = head.rot.rotate({1.0f, 0.0f, 0.0f});
    // The bit rings and reins are computed in world space, so they are emitted through an identity
    // transform although the head's object frame is still active.
    const Transform id{};
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? 1.0f : -1.0f;
        mt_tube(b, head, {0.09f * x, 0.058f, 0.038f}, {0.072f * x, 0.006f, -0.258f}, 0.0092f, 0.0085f, kMtDarkLeather, 8,
             42.94f);
        mt_tube(b, head, {0.072f * x, 0.006f, -0.258f}, {0.068f * x, -0.054f, -0.28f}, 0.0085f, 0.008f, kMtDarkLeather, 8,
             42.92f);
        const Vec3 bit = head.transform_point({0.068f * x, -0.056f, -0.28f});
        mt_tube(b, id, bit - head_x * 0.005f, bit + head_x * 0.005f, 0.025f, 0.025f, kMtBrass, 12, 2.97f);
        // Side 0 is +x here and in the hand array. Changing one order without the other would
        // cross the reins.
        const Vec3 hand = hands.hand[side];
        const Vec3 sag{0.0f, hands.sag, 0.0f};
        // The rein is three straight pieces whose two inner joints drop by the sag in world
        // height. Its ends stay exactly on the bit and the hand.
        const Vec3 p1 = bit + (hand - bit) * 0.33f - sag;
        const Vec3 p2 = bit + (hand - bit) * 0.67f - sag;
        mt_tube(b, id, bit, p1, 0.0092f, 0.009f, kMtDarkLeather, 8, 42.92f);
        mt_tube(b, id, p1, p2, 0.009f, 0.009f, kMtDarkLeather, 8, 42.91f);
        mt_tube(b, id, p2, hand, 0.009f, 0.0092f, kMtDarkLeather, 8, 42.92f);
    }
    // Joins the two hands with a short strap that passes each hand by 4 mm (0.036 against 0.032).
    // Without a rider the centre is left at zero, so drawing the strap then would put it at the
    // world origin.
    if (hands.rider) {
        const Vec3 bx = w.body.rot.rotate({1.0f, 0.0f, 0.0f});
        mt_tube(b, id, hands.centre - bx * 0.036f, hands.centre + bx * 0.036f, 0.0098f, 0.0098f, kMtDarkLeather, 8,
             42.94f);
    }
    b.object_frame_active = saved_active;
    b.object_frame = saved_frame;
}

// Steps 8 and 9: the arched neck of six vertebrae and the swinging tail.
void emit_neck_and_tail(MeshBatch& b, const MountWork& w) {
    const Transform id{};
    const Vec3 base = w.body.transform_point({0.0f, 0.125f, -0.58f});
    const Vec3 arch = w.body.rot.rotate({0.0f, 0.112f, 0.058f});
    // The arch term vanishes at t = 0 and t = 1, so the neck still meets the body and the head
    // wherever the head moves. At t = 0.5 it adds the full 0.112 m of lift in the body's frame.
    const auto neck = [&](float t) { return base + (w.head.pos - base) * t + arch * sin_f(kPi * t); };
    for (int k = 1; k <= 6; ++k) {
        const float t0 = static_cast<float>(k - 1) / 6.0f, t1 = static_cast<float>(k) / 6.0f;
        const Vec3 a = neck(t0), e = neck(t1);
        // Each vertebra starts wider than the previous one ended, which makes the joints visible:
        // the first ends at 0.048 and the second starts at 0.052.
        const float r0 = 0.054f - 0.012f * t0, r1 = 0.05f - 0.012f * t1;
        emit_smooth_tube(b, id, a, e, 0.92f * r0, 1.06f * r0, 0.92f * r1, 1.06f * r1, kMtBone, kMtBone * 0.97f, 12,
                         -0.94f, -0.91f, true);
        const Vec3 mid = (a + e) * 0.5f;
        emit_smooth_ellipsoid(b, Transform{mid, w.body.rot}, {0.0f, 0.008f, 0.0f}, {0.068f - 0.016f * t0, 0.042f, 0.046f},
                              kMtDarkBone, 5, 12, -0.86f);
        mt_tube(b, id, mid, mid + w.body.rot.rotate({0.0f, 0.062f * (1.0f - 0.35f * t0), 0.018f}), 0.015f, 0.008f,
             kMtDarkBone, 8, -0.88f);
    }
    // The root is fixed to the body without sway; the loop then chains each segment from the
    // previous end, so the tail has no gaps.
    Vec3 prev = w.body.transform_point({0.0f, 0.125f, 0.72f});
    for (int k = 1; k <= 6; ++k) {
        const float t = static_cast<float>(k) / 6.0f;
        const Vec3 end = w.body.transform_point(skeletal_mount_tail_point(k, w.speed, w.rec.gait_phase));
        const Vec3 c = (k % 2 == 1) ? kMtBone * 0.94f : kMtDarkBone;
        const float r0 = 0.026f * (1.0f - 0.48f * static_cast<float>(k - 1) / 6.0f);
        mt_tube(b, id, prev, end, r0, 0.022f * (1.0f - 0.58f * t), c, 12, -0.89f);
        prev = end;
    }
}

// Step 10: blanket, flaps, fenders, straps, seat, pommel, cantle, trim and
// stirrups, in the saddle's object frame.
void emit_saddle_group(MeshBatch& b, const MountWork& w) {
    const Transform& sd = w.saddle;
    const uint8_t saved_active = b.object_frame_active;
    const Transform saved_frame = b.object_frame;
    b.object_frame_active = 1;
    b.object_frame = sd.inverse();
    emit_smooth_ellipsoid(b, sd, {0.0f, -0.024f, 0.02f}, {0.3f, 0.092f, 0.36f}, kMtBlanket, 6, 14, 8.94f);
    for (float x : {1.0f, -1.0f}) {
        // The turn takes its sign from x, so the lower edges of both flaps tuck in towards the
        // middle.
        const Transform flap = sd * Transform{{0.258f * x, -0.115f, 0.02f}, turn_z(-0.2f * x)};
        emit_smooth_ellipsoid(b, flap, {}, {0.028f, 0.14f, 0.315f}, kMtBlanket * 0.93f, 6, 12, 8.91f);
        for (float z : kMtTrimZ)
            mt_tube(b, flap, {0.02f, 0.1f, z}, {0.02f, -0.11f, z + 0.03f}, 0.0085f, 0.008f, kMtBlanket * 1.12f, 8, 8.97f);
        mt_tube(b, sd, {0.276f * x, -0.228f, -0.265f}, {0.276f * x, -0.228f, 0.305f}, 0.0095f, 0.0095f, kMtBrass, 8,
             2.97f);
    }
    for (float x : {1.0f, -1.0f}) {
        emit_smooth_ellipsoid(b, sd * Transform{{0.24f * x, -0.085f, -0.01f}, turn_z(-0.18f * x)}, {},
                              {0.024f, 0.118f, 0.21f}, kMtLeather, 6, 12, 42.95f);
        mt_tube(b, sd, {0.246f * x, -0.012f, -0.148f}, {0.256f * x, -0.148f, -0.115f}, 0.026f, 0.019f, kMtLeather * 1.1f,
             10, 42.97f);
        mt_tube(b, sd, {0.244f * x, -0.01f, 0.145f}, {0.252f * x, 0.125f, 0.125f}, 0.02f, 0.015f, kMtLeather * 1.06f, 10,
             42.96f);
        // Placed by the body transform, unlike its neighbours, so this strap follows the barrel
        // and not the saddle's own motion.
        mt_tube(b, w.body, {0.268f * x, -0.015f, -0.08f}, {0.082f * x, -0.218f, -0.08f}, 0.022f, 0.02f, kMtDarkLeather, 8,
             42.89f);
    }
    emit_smooth_ellipsoid(b, sd, {0.0f, 0.028f, 0.02f}, {0.228f, 0.048f, 0.248f}, kMtLeather, 6, 14, 42.96f);
    emit_smooth_ellipsoid(b, sd * Transform{{0.0f, 0.098f, -0.186f}, turn_x(18.0f * kMtDegToRad)}, {},
                          {0.148f, 0.075f, 0.054f}, kMtLeather * 1.06f, 6, 12, 42.97f);
    emit_smooth_ellipsoid(b, sd * Transform{{0.0f, 0.112f, 0.236f}, turn_x(-22.0f * kMtDegToRad)}, {},
                          {0.198f, 0.08f, 0.058f}, kMtLeather * 1.05f, 6, 12, 42.97f);
    // Four points become seven: the half as given, then points 2, 1 and 0 with x negated. Point 3
    // is not repeated, which would make a tube of zero length; six tubes join the seven points.
    const auto trim = [&](const Vec3 (&half)[4], float r) {
        Vec3 pts[7];
        for (int i = 0; i < 4; ++i) pts[i] = half[i];
        for (int i = 0; i < 3; ++i) pts[4 + i] = Vec3{-half[2 - i].x, half[2 - i].y, half[2 - i].z};
        for (int i = 0; i < 6; ++i) mt_tube(b, sd, pts[i], pts[i + 1], r, r, kMtBrass, 10, 2.98f);
    };
    trim(kMtPommelTrim, 0.0155f);
    trim(kMtCantleTrim, 0.0145f);
    const Vec3 up = sd.rot.rotate({0.0f, 1.0f, 0.0f});
    const Transform id{};
    for (int side = 0; side < 2; ++side) {
        // Side 0 is -x here, to pair with the left stirrup; the rein loop uses the opposite order.
        const float x = side == 0 ? -1.0f : 1.0f;
        const Vec3 stirrup = side == 0 ? w.rig.left_stirrup : w.rig.right_stirrup;
        // The strap ends 0.108 m above the stirrup along the saddle's up axis, where the brass eye
        // of the stirrup is drawn.
        mt_tube(b, id, sd.transform_point({0.236f * x, -0.02f, -0.04f}), stirrup + up * 0.108f, 0.015f, 0.013f,
             kMtDarkLeather, 8, 42.93f);
        const Transform st{stirrup, sd.rot};
        emit_smooth_tube(b, st, {0.0f, 0.0f, -0.056f}, {0.0f, 0.0f, 0.056f}, 0.022f, 0.01f, 0.022f, 0.01f, kMtSteel,
                         kMtSteel, 10, 2.96f, 2.96f, true);
        for (float z : {-1.0f, 1.0f}) {
            mt_tube(b, st, {0.0f, 0.0f, 0.052f * z}, {0.0f, 0.052f, 0.054f * z}, 0.011f, 0.01f, kMtSteel, 10, 2.96f);
            mt_tube(b, st, {0.0f, 0.052f, 0.054f * z}, {0.0f, 0.102f, 0.014f * z}, 0.01f, 0.009f, kMtSteel, 10, 2.97f);
        }
        emit_smooth_ellipsoid(b, st, {0.0f, 0.108f, 0.0f}, {0.013f, 0.016f, 0.022f}, kMtBrass, 5, 10, 2.98f);
    }
    b.object_frame_active = saved_active;
    b.object_frame = saved_frame;
}

// Step 11: one leg's bones, hoof and dust.
void emit_leg(MeshBatch& b, const MountWork& w, const SkeletalMountFrameInputs& in, int j) {
    const Vec3 hip = w.rig.hips[j];
    Vec3 E;
    // The solver returns the middle joint K and writes the lower end into E. The target is raised
    // 0.055 m above the foot to leave room for the hoof, whose sole lies 0.048 m below E.
    const Vec3 K = solve_two_bone_ik(hip, w.rig.feet[j] + Vec3{0.0f, 0.055f, 0.0f}, w.rig.knee_directions[j],
                                     kMtUpperLeg_m[j], kMtLowerLeg_m[j], E);
    float sy, cy;
    sincos_f(w.rec.yaw, sy, cy);
    // Yaw-only axes keep the bone offsets horizontal when the body leans. At yaw 0 back is +z and
    // right is +x, as the steed faces -z.
    const Vec3 back{sy, 0.0f, cy};
    const Vec3 right{cy, 0.0f, -sy};
    // Splits the lower bone at 76 percent, giving about 0.41 m above F and 0.13 m below it on legs
    // 0 and 1.
    const Vec3 F = K + (E - K) * 0.76f;
    const Transform id{};
    // The solver bends a leg at K alone, so an extra joint is set off the straight line from hip
    // to K: backwards on legs 0 and 1, forwards on legs 2 and 3.
    if (j < 2) {
        const Vec3 A = hip + (K - hip) * 0.44f + back * 0.055f;
        emit_anatomical_long_bone(b, hip, A, 0.044f, 0.034f, 0.04f, kMtBone, kMtDarkBone, 12);
        mt_tube(b, id, A, A + back * 0.058f + Vec3{0.0f, 0.028f, 0.0f}, 0.026f, 0.018f, kMtDarkBone, 12, -0.9f);
        emit_anatomical_long_bone(b, A - back * 0.014f, K - back * 0.01f, 0.032f, 0.026f, 0.032f, kMtBone, kMtDarkBone,
                                  12);
        mt_tube(b, id, A - back * 0.014f, A + (K - A) * 0.82f + back * 0.018f, 0.018f, 0.009f, kMtDarkBone, 10, -0.88f);
        emit_smooth_ellipsoid(b, id, K, {0.042f, 0.044f, 0.046f}, kMtDarkBone, 6, 12, -0.88f);
        emit_smooth_ellipsoid(b, id, K + back * 0.038f, {0.018f, 0.022f, 0.022f}, kMtDarkBone, 5, 10, -0.86f);
    } else {
        // Mirrors the thin side bone: leg 3 shifts it towards right, leg 2 the other way.
        const float r = j == 3 ? 1.0f : -1.0f;
        const Vec3 S = hip + (K - hip) * 0.46f - back * 0.068f;
        emit_anatomical_long_bone(b, hip, S, 0.05f, 0.038f, 0.044f, kMtBone, kMtDarkBone, 12);
        emit_smooth_ellipsoid(b, id, S - back * 0.034f, {0.024f, 0.028f, 0.022f}, kMtBone * 1.03f, 5, 10, -0.94f);
        emit_anatomical_long_bone(b, S, K, 0.038f, 0.028f, 0.034f, kMtBone, kMtDarkBone, 12);
        mt_tube(b, id, S + right * (0.026f * r) + back * 0.014f, S + (K - S) * 0.86f + right * (0.018f * r) + back * 0.012f,
             0.014f, 0.008f, kMtDarkBone, 10, -0.87f);
        emit_smooth_ellipsoid(b, id, K, {0.042f, 0.046f, 0.048f}, kMtDarkBone, 6, 12, -0.88f);
        mt_tube(b, id, K, K + back * 0.072f + Vec3{0.0f, 0.034f, 0.0f}, 0.028f, 0.02f, kMtBone * 0.96f, 12, -0.91f);
    }
    emit_anatomical_long_bone(b, K, F, 0.03f, 0.024f, 0.028f, kMtBone * 1.02f, kMtDarkBone, 14);
    // The splint on the left of the cannon first, then the right.
    for (float x : {1.0f, -1.0f})
        mt_tube(b, id, K - right * (0.02f * x) + back * 0.014f, K + (F - K) * 0.68f - right * (0.015f * x) + back * 0.01f,
             0.009f, 0.0045f, kMtDarkBone, 8, -0.86f);
    emit_smooth_ellipsoid(b, id, F + back * 0.012f, {0.032f, 0.03f, 0.034f}, kMtDarkBone, 6, 12, -0.88f);
    emit_anatomical_long_bone(b, F, E, 0.024f, 0.02f, 0.028f, kMtBone, kMtDarkBone, 12);
    // Turned by yaw alone, so the hoof stays level whatever the lean of the body or the angle of
    // the leg.
    const Transform hoof{E, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, w.rec.yaw)};
    // Left uncapped because the next tube starts on the same ring with the same radii and colour.
    emit_smooth_tube(b, hoof, {0.0f, 0.016f, -0.014f}, {0.0f, 0.004f, -0.018f}, 0.038f, 0.04f, 0.045f, 0.048f,
                     {0.2006f, 0.1888f, 0.177f}, {0.1802f, 0.1696f, 0.159f}, 12, 32.92f, 32.9f, false);
    emit_smooth_tube(b, hoof, {0.0f, 0.004f, -0.018f}, {0.0f, -0.048f, -0.028f}, 0.045f, 0.048f, 0.06f, 0.066f,
                     {0.1802f, 0.1696f, 0.159f}, {0.1462f, 0.1376f, 0.129f}, 12, 32.9f, 32.78f, true);
    Vec3 arc[7];
    for (int k = 0; k <= 6; ++k) {
        // The shoe sweeps from -147.6 to +147.6 degrees in six steps of 49.2, leaving 64.8 degrees
        // open at the heel. Angle 0 is the toe, at z = -0.088.
        const float a = -2.576106f + 5.152212f * static_cast<float>(k) / 6.0f;
        float sa, ca;
        sincos_f(a, sa, ca);
        arc[k] = Vec3{0.056f * sa, -0.051f, -0.028f - 0.06f * ca};
    }
    for (int k = 0; k < 6; ++k) mt_tube(b, hoof, arc[k], arc[k + 1], 0.0115f, 0.0115f, kMtSteel * 1.04f, 8, 2.97f);
    const Vec3 foot = w.rig.feet[j];
    // Dust needs a target batch, a speed above 6.5 m/s, the record's flag and a foot no more than
    // 0.04 m above the steed's position, so a leg in mid-swing raises none.
    if (in.fx != nullptr && w.speed > kMtDustSpeed_mps && mount_raises_dust(w.rec) &&
        foot.y <= w.rec.position.y + kMtDustFootAbove_m) {
        // Gives 0, 0.0015, 0.003 and 0.0045 for legs 0 to 3, trimming the texture range slightly
        // differently per leg.
        const float f = 0.01f * std::fmod(static_cast<float>(j), 0.85f);
        in.fx->add_quad_uv_range(foot + Vec3{0.0f, 0.08f, 0.0f}, in.camera_right * 0.16f, in.camera_up * 0.11f, 4.0f + f,
                                 5.0f - f, kMtDust, kMtDustAlpha);
    }
}

const SkeletalMountNet* find_mount(const std::vector<SkeletalMountNet>* list, uint64_t id) {
    // A missing list and an unknown id both give null, which the blend treats as having no earlier
    // record.
    if (list == nullptr) return nullptr;
    for (const SkeletalMountNet& m : *list)
        if (m.mount_id == id) return &m;
    return nullptr;
}

}  // namespace

SkeletalMountReins skeletal_mount_reins(const SkeletalMountNet& rec, const SkeletalMountRigAnchors& rig,
                                        const SkeletalMountFrameInputs& in) {
    SkeletalMountReins h;
    const Quat& body_rot = rig.body_rotation;
    const float leap = skeletal_mount_leap_fraction(rec);
    const Vec3 x_axis = body_rot.rotate({1.0f, 0.0f, 0.0f});
    const Vec3 anchor = rig.rein_point;
    // Rider id 0 means an empty saddle. This path returns early with rider still false and centre
    // still zero.
    if (rec.rider_id == 0) {
        h.hand[0] = anchor + x_axis * 0.09f;
        h.hand[1] = anchor - x_axis * 0.09f;
        h.sag = 0.05456f;
        return h;
    }
    h.rider = true;
    float sigma = 0.0f;
    bool found = false;
    float rider_yaw = 0.0f;
    // The local player's own heading takes precedence over the combatant list, which is not
    // searched in that case.
    if (in.local_rider && rec.mount_id == in.local_mount_id) {
        rider_yaw = in.local_heading;
        found = true;
    } else if (in.combatants != nullptr) {
        for (const CombatantState& c : *in.combatants)
            if (c.entity_id == rec.rider_id) {
                rider_yaw = c.yaw;
                found = true;
                break;
            }
    }
    // Wrapping first keeps the difference small across the +-pi seam. A rider turned 0.2 rad
    // shifts the hands 0.07 m; the 0.14 m limit is reached at 0.4 rad. A rider not found leaves
    // the shift at 0.
    if (found) sigma = std::clamp(0.35f * wrap_angle(rec.yaw - rider_yaw), -0.14f, 0.14f);
    // The leap raises the hands by up to 0.06 m and draws them back by up to 0.12 m, in the body's
    // frame.
    h.centre = anchor + body_rot.rotate({sigma - 0.05f, 0.06f * leap, 0.12f * leap});
    h.hand[0] = h.centre + body_rot.rotate({0.032f, 0.0f, 0.0f});
    h.hand[1] = h.centre + body_rot.rotate({-0.032f, 0.0f, 0.0f});
    // The sag halves over the leap, from about 0.030 m at no charge to 0.015 m at full charge.
    h.sag = 0.034f * 0.88f * (1.0f - 0.5f * leap);
    return h;
}

SkeletalMountNet blend_skeletal_mount(const SkeletalMountNet* previous, const SkeletalMountNet& current, float blend,
                                      uint64_t local_mount_id) {
    // Starts as a copy of the current record, so fields not blended below, such as the rider, the
    // flags and the jump charge, come from the latest snapshot.
    SkeletalMountNet w = current;
    if (previous == nullptr || current.mount_id == local_mount_id) return w;
    // The negated comparison also turns down a distance that is not a number, not just a jump that
    // is too long.
    if (!(length_sq(current.position - previous->position) < kMountBlendMaxJump_m * kMountBlendMaxJump_m)) return w;
    const float t = clamp01(blend);
    w.position = previous->position + (current.position - previous->position) * t;
    w.velocity = previous->velocity + (current.velocity - previous->velocity) * t;
    // Turns the short way round. From 3.0 to -3.0 the wrapped difference is about 0.28, so halfway
    // lies near pi; a plain average would give 0 and face the steed backwards.
    w.yaw = wrap_angle(previous->yaw + t * wrap_angle(current.yaw - previous->yaw));
    w.lean = previous->lean + (current.lean - previous->lean) * t;
    // When the phases are too far apart the current one is kept, which avoids running through many
    // strides within one blend.
    if (std::fabs(current.gait_phase - previous->gait_phase) < kMountPhaseBlendMax)
        w.gait_phase = previous->gait_phase + (current.gait_phase - previous->gait_phase) * t;
    return w;
}

float skeletal_mount_leap_fraction(const SkeletalMountNet& m) { return static_cast<float>(m.jump_charge) / 255.0f; }

float skeletal_mount_jaw_deg(float leap_bump, float speed, float gait_phase) {
    // Ranges from -6 at rest to -27.5 degrees. The chomp grows with speed up to 9 m/s and, as
    // negative sines are cut to 0, acts in half of each cycle: at 4.5 m/s and phase pi/4 with no
    // leap the result is -7.75.
    return -6.0f - 18.0f * leap_bump -
           3.5f * std::clamp(speed / 9.0f, 0.0f, 1.0f) * std::max(sin_f(2.0f * gait_phase), 0.0f);
}

Vec3 skeletal_mount_tail_point(int k, float speed, float gait_phase) {
    const float c = std::clamp(speed / 10.0f, 0.0f, 1.0f);
    const float a = 0.045f + 0.085f * c;
    const float t = static_cast<float>(k) / 6.0f;
    // The sway lags by 1.6 t, so a wave runs down the tail. Speed lifts and stretches it: the tip
    // (k = 6) moves from y = -0.375, z = 1.0 at rest to y = -0.155, z = 1.26 at 10 m/s and above.
    return {a * sin_f(1.5f * gait_phase - 1.6f * t), 0.125f - t * (0.5f - 0.22f * c), 0.72f + t * (0.28f + 0.26f * c)};
}

void emit_sculpted_skeletal_mounts(MeshBatch& b, const SkeletalMountFrameInputs& in) {
    if (in.current == nullptr || in.current->empty() || !b.filter_accepts()) return;
    for (const SkeletalMountNet& cur : *in.current) {
        // Step 1: cull beyond 165 m.
        if (length_sq(cur.position - in.camera) > kMountDrawRange_m * kMountDrawRange_m) continue;
        // Steps 2 and 3: blend, evaluate the rig, the speed and the leap.
        MountWork w;
        w.rec = blend_skeletal_mount(find_mount(in.previous, cur.mount_id), cur, in.blend, in.local_mount_id);
        // Must follow the blend: with the raw record the rig would jump at each snapshot while the
        // speed and gait moved smoothly.
        w.rig = evaluate_skeletal_mount_rig(w.rec, in.arena, in.biome, in.seed);
        w.body = Transform{w.rig.body_position, w.rig.body_rotation};
        w.saddle = Transform{w.rig.saddle_position, w.rig.saddle_rotation};
        w.head = Transform{w.rig.head_position, w.rig.head_rotation};
        // Leaves out vertical velocity, so a fall or a leap does not by itself drive the jaw, the
        // tail or the dust.
        w.speed = std::sqrt(w.rec.velocity.x * w.rec.velocity.x + w.rec.velocity.z * w.rec.velocity.z);
        w.leap = skeletal_mount_leap_fraction(w.rec);
        // Peaks at half charge, so the jaw gapes widest there and is back at its resting angle at
        // full charge.
        w.bump = sin_f(kPi * w.leap);
        // Step 4: the steed's own range with flags (0, 1); step 5: its proxy.
        MeshBatch::ScopedShadowRange range(b, false, true);
        add_mount_proxy(b, w);
        // Step 6: torso and skull, kit meshes or smooth ellipsoids. A batch
        // with no shared library loads its own the first time a steed needs it.
        if (b.kit_library == nullptr && !b.own_kit_library.loaded && b.own_kit_load_tried == 0) {
            // Marked before loading, so a failed load is not tried again for the next steed or
            // frame; the ellipsoids below then stand in.
            b.own_kit_load_tried = 1;
            b.own_kit_library.load();
        }
        if (b.kits().loaded) {
            b.add_sculpted_kit_mesh(kKitSteedTorso, w.body, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, false);
            b.add_sculpted_kit_mesh(kKitSteedSkull, w.head, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, false);
        } else {
            emit_smooth_ellipsoid(b, w.body, {0.0f, 0.0f, -0.05f}, {0.26f, 0.22f, 0.56f}, kMtBone, 6, 12, -0.9f);
            emit_smooth_ellipsoid(b, w.head, {0.0f, 0.02f, -0.1f}, {0.09f, 0.08f, 0.24f}, kMtBone, 6, 12, -0.92f);
        }
        // Steps 7-11.
        emit_head_group(b, w, in);
        emit_neck_and_tail(b, w);
        emit_saddle_group(b, w);
        for (int j = 0; j < 4; ++j) emit_leg(b, w, in, j);
        // Step 12: the range closes with the saved flags as it leaves scope.
    }
}

}  // namespace tw
