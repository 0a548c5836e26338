/*
 * Emits what a skeleton body carries or is marked with beyond its own mesh. One entry point adds
 * the hip lantern and the sack, the other the boss marks, the carried shot, the boss core and the
 * grapple. Both read the pose, the combatant state and the body scale from SkeletonBodyInputs and
 * choose the pieces by the state. A hidden bone drops the lantern, a boss mark, the shot or the
 * core, and moves the rope coil to the hip. Nothing is kept between calls: the sack's growth comes
 * from the phase timer and the hook's whirl from the batch's clock.
 */
#include "client/mesh/skeleton_attachments.h"

#include "client/mesh/mesh_pieces.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

namespace tw {

// The pieces, named apart from the other builders' in the unity build.
namespace attachment_mesh {

constexpr int kPelvis = static_cast<int>(BoneId::Pelvis);
constexpr int kRibcage = static_cast<int>(BoneId::Spine);
// These plain numbers index pose.bones and pose.bone_visible and are not tied to BoneId, so a
// change to the pose's bone order has to be carried over by hand, here and in kRightShin.
constexpr int kShieldForearm = 5;
constexpr int kSwordForearm = 7;
constexpr int kLeftShin = 9;

// Hip lantern, in the lantern frame, sizes per unit of body scale.
constexpr Vec3 kLanternOffset{0.18f, -0.05f, -0.07f};
enum LanternColour : uint8_t { kLanternCap, kLanternGlass, kLanternBase, kLanternColourCount };
constexpr Vec3 kLanternPalette[kLanternColourCount] = {
    {0.36f, 0.28f, 0.16f}, {1.0f, 0.68f, 0.24f}, {0.32f, 0.25f, 0.15f}};
constexpr MeshPiece kHipLantern[] = {
    box({0, 0.065f, 0}, {0.052f, 0.015f, 0.052f}, kLanternCap, 1, 2.92f),
    glow_box({0, 0, 0}, {0.044f, 0.055f, 0.044f}, kLanternGlass),
    box({0, -0.065f, 0}, {0.054f, 0.014f, 0.054f}, kLanternBase, 1, 2.9f),
};

// Boss marks, sizes per unit of body scale.
constexpr uint8_t kTalosKind = 5, kBoneHydraKind = 6, kLichEmperorKind = 7;
constexpr uint8_t kTalosKneeling = 1;  // boss phase
constexpr int kSkullBone = static_cast<int>(BoneId::Skull);
constexpr int kRightShin = 11;
// boss_palette in emit_attachments_after_offhand lists its colours in this order. The plug's
// colour changes with the boss phase, so that table is filled at each call and is not a constant
// like the lantern's.
enum BossColour : uint8_t { kBossGold, kBossSpike, kCrestColour, kPlugColour, kBossColourCount };
constexpr MeshPiece kLichCrown[] = {
    box({0, 0.16f, 0}, {0.14f, 0.05f, 0.14f}, kBossGold, 1, 2.95f),  // band
    glow_box({0.11f, 0.26f, 0}, {0.025f, 0.09f, 0.025f}, kBossSpike),  // spikes at 0, 90, 180, 270 degrees
    glow_box({0, 0.26f, 0.11f}, {0.025f, 0.09f, 0.025f}, kBossSpike),
    glow_box({-0.11f, 0.26f, 0}, {0.025f, 0.09f, 0.025f}, kBossSpike),
    glow_box({0, 0.26f, -0.11f}, {0.025f, 0.09f, 0.025f}, kBossSpike),
};
constexpr MeshPiece kTalosPlug[] = {glow_box({0, -0.16f, 0}, {0.1f, 0.1f, 0.12f}, kPlugColour)};
constexpr MeshPiece kTalosCrest[] = {box({0, 0.18f, -0.02f}, {0.04f, 0.16f, 0.18f}, kCrestColour, 1, 2.95f)};
constexpr Vec3 kTalosPlugKneeling{1.0f, 0.28f, 0.08f};
constexpr Vec3 kTalosPlugStanding{1.0f, 0.72f, 0.18f};
// Boss core on the ribcage: unlit while the boss phase is 1, else lit.
constexpr Vec3 kBossCoreOffset{0.0f, 0.28f, 0.16f};
constexpr Vec3 kBossCoreHalf{0.11f, 0.11f, 0.04f};
constexpr Vec3 kBossCoreUnlit{1.0f, 0.84f, 0.22f};
constexpr Vec3 kBossCoreLit{0.92f, 0.48f, 0.18f};
constexpr float kBossCoreMaterial = 44.92f;

// Pieces whose offsets and sizes scale with the body.
constexpr size_t kMaxScaledPieces = 8;
// Works on a copy because the piece tables are constants: the two members multiplied by s change
// and the rest passes through. The copy holds eight pieces and a longer table would lose its tail;
// the longest here, the crown, has five.
template <class Batch>
void emit_scaled_pieces(Batch& batch, const Transform& frame, std::span<const MeshPiece> pieces,
                        std::span<const Vec3> palette, float s) {
    MeshPiece scaled[kMaxScaledPieces];
    const size_t n = std::min(pieces.size(), kMaxScaledPieces);
    for (size_t i = 0; i < n; ++i) {
        scaled[i] = pieces[i];
        scaled[i].a = pieces[i].a * s;
        scaled[i].b = pieces[i].b * s;
    }
    emit_pieces(batch, frame, std::span<const MeshPiece>(scaled, n), palette, false);
}

// Sack.
constexpr Vec3 kSackColour{0.44f, 0.34f, 0.21f};
constexpr Vec3 kUpperSackColour{0.54f, 0.42f, 0.26f};
constexpr Vec3 kCordColour{0.82f, 0.72f, 0.54f};
constexpr Vec3 kSackGlowColour{0.26f, 0.94f, 0.68f};
constexpr Vec3 kSackMouthColour{0.05f, 0.18f, 0.14f};
constexpr float kSackMaterial = 8.94f, kCordMaterial = 38.94f, kMouthMaterial = 8.28f;
constexpr int kSackSegments = 9;
constexpr float kSeamDirs[4][2] = {
    {0.93937f, 0.34290f}, {-0.34290f, 0.93937f}, {-0.93937f, -0.34290f}, {0.34290f, -0.93937f}};
constexpr float kSackClosedAbove = 0.15f;

// Carried cannon shot, in the frame ribcage ∘ (0, 0.05, 0.34).
constexpr Vec3 kShotOffset{0.0f, 0.05f, 0.34f};
constexpr Vec3 kChainShotIron{0.34f, 0.36f, 0.4f};
constexpr Vec3 kChainShotBar{0.42f, 0.44f, 0.48f};
constexpr Vec3 kFirePotColour{0.96f, 0.42f, 0.12f};
constexpr Vec3 kCannonballColour{0.16f, 0.17f, 0.2f};
constexpr float kShotIronMaterial = 2.96f, kFirePotMaterial = 34.96f;

// Grapple.
constexpr Vec3 kRopeColour{0.86f, 0.75f, 0.54f};
constexpr float kCoilShade[3] = {0.94f, 0.98f, 1.02f};
constexpr float kCoilRadius[3] = {0.135f, 0.16f, 0.185f};
constexpr float kCoilStep[3] = {-0.026f, 0.0f, 0.026f};
constexpr Quat kCoilTilt{0.0f, 0.124675f, 0.0f, 0.992198f};  // 14.3 degrees about y
constexpr float kCoilMaterial = 38.96f, kRopeMaterial = 38.95f, kWhirlLineMaterial = 38.96f;
constexpr Vec3 kHandPoint{0.0f, -0.15f, 0.04f};  // on a forearm, per unit of body scale
constexpr float kRopeVPerMetre = 6.6314554f;
constexpr float kHangingRopeF[5] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
constexpr float kWhirlRopeF[4] = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kHangingSag = 0.72f, kWhirlSag = 0.56f;
constexpr float kHangingHookSize = 1.08f, kWhirlHookSize = 1.1f;
constexpr float kMinHookPitch = 0.15f;
// Caps the hook's pitch at asin(0.98), about 78.5 degrees, and keeps the argument of asin_f in its
// domain if rounding takes d.y past 1.
constexpr float kMaxAimSine = 0.98f;

Vec3 scaled(const Vec3& v, float s) { return v * s; }

// The hook's turn for a direction: yaw and pitch as the aim takes them.
Quat hook_turn(const Vec3& d, float roll) {
    // Both components are negated because forward is -z: d = (0, 0, -1) gives yaw 0.
    return Quat::from_yaw_pitch_roll(atan2_f(-d.x, -d.z), asin_f(clampf(d.y, -kMaxAimSine, kMaxAimSine)), roll);
}

template <class Batch>
void emit_sack(Batch& batch, const SkeletonBodyInputs& in) {
    const float s = in.body_scale;
    const CombatantState& st = in.state;
    // Growth over the channel.
    const float T = clampf(st.phase_timer, 0.0f, kSackHearthChannelS);
    const float a = clampf(T / kSackHearthChannelS, 0.0f, 1.0f);
    // For the first 1.5 seconds the sack's foot lies 0.94 below the pelvis; over the next 2.2
    // seconds that shrinks to 0.26, so T = 2.6 gives 0.6, times the body scale.
    const float sink_t = (T - 1.5f) / 2.2f;
    const float k = sink_t < 0.0f ? 0.94f : 0.94f - 0.68f * std::min(sink_t, 1.0f);
    const Vec3 pelvis = in.pose.bones[kPelvis].pos;
    float y = pelvis.y - k * s;
    // The lower of the two heights wins, so a visible left shin keeps the sack's foot at least 0.2
    // body scales below it. The frame then takes the yaw alone and the sack stays upright.
    if (in.pose.bone_visible[kLeftShin] != 0) y = std::min(y, in.pose.bones[kLeftShin].pos.y - 0.2f * s);
    const Transform frame{{pelvis.x, y, pelvis.z}, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, st.yaw)};
    const ScopedObjectFrame object(batch, frame);
    // Shape values.
    const float H = (0.24f + 1.14f * std::min(1.18f * a, 1.0f)) * s;
    const float c = clampf((a - 0.66f) / 0.3f, 0.0f, 1.0f);
    const float B = (0.38f + 0.06f * sin_f(kPi * a)) * s;
    const float N = (0.38f - 0.305f * c) * s;
    // Both tubes take radius B at 0.52 H, so the belly has no step, and the upper one ends at N,
    // where the cord goes round.
    batch.add_local_tube(frame, {0.0f, 0.02f * s, 0.0f}, {0.0f, 0.52f * H, 0.0f}, 0.34f * s, B, kSackColour,
                         kSackSegments, kSackMaterial, 0.0f, true);
    batch.add_local_tube(frame, {0.0f, 0.52f * H, 0.0f}, {0.0f, H, 0.0f}, B, N, kUpperSackColour, kSackSegments,
                         kSackMaterial, 0.0f, true);
    const Transform neck = frame * Transform{{0.0f, H, 0.0f}, Quat{}};
    batch.add_local_tube(neck, {0.0f, -0.022f * s, 0.0f}, {0.0f, 0.022f * s, 0.0f}, N + 0.024f * s, N + 0.024f * s,
                         kCordColour, kSackSegments, kCordMaterial, 0.0f, true);
    for (const auto& u : kSeamDirs)
        batch.add_child_box(frame, {0.96f * B * u[0], 0.45f * H, 0.96f * B * u[1]}, {0.016f * s, 0.36f * H, 0.016f * s},
                            kSackColour * 0.72f, Quat{}, kSackMaterial);
    // c passes 0.15 at about a = 0.705. From there a knot that grows with c and a glow that
    // brightens with it close the sack; before that the neck is still wide, and a dark disc just
    // below the rim fills the opening.
    if (c > kSackClosedAbove) {
        batch.add_child_box(frame, {0.0f, H + 0.08f * c * s, 0.0f}, {0.085f * s, 0.075f * c * s, 0.055f * s},
                            kUpperSackColour, Quat{}, kSackMaterial);
        const float g = 0.75f * N + 0.03f;
        batch.add_box(frame * Transform{{0.0f, H - 0.02f * s, 0.0f}, Quat{}}, {g, 0.025f * s, g}, kSackGlowColour * c,
                      true, kGlowMaterial);
    } else {
        const Transform mouth = frame * Transform{{0.0f, H - 0.01f * s, 0.0f}, Quat{}};
        batch.add_local_tube(mouth, {0.0f, -0.012f * s, 0.0f}, {0.0f, 0.012f * s, 0.0f}, 0.86f * N, 0.86f * N,
                             kSackMouthColour, kSackSegments, kMouthMaterial, 0.0f, true);
    }
}

template <class Batch>
void emit_cannon_shot(Batch& batch, const Transform& ribcage, uint8_t kind) {
    // Neither this offset nor the sizes below are multiplied by the body scale, unlike the other
    // attachments. A kind that is neither chain shot nor fire pot is drawn as a plain ball; the
    // caller has already ruled out kShotNone.
    const Transform f = ribcage * Transform{kShotOffset, Quat{}};
    if (kind == kShotChainShot) {
        for (const float x : {-0.1f, 0.1f})
            batch.add_local_ellipsoid(f, {x, 0.0f, 0.0f}, {0.09f, 0.09f, 0.09f}, kChainShotIron, 4, 6,
                                      kShotIronMaterial);
        batch.add_local_tube(f, {-0.1f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 0.018f, 0.018f, kChainShotBar, 5,
                             kShotIronMaterial, 0.0f, true);
        return;
    }
    const bool pot = kind == kShotPitchFirePot;
    batch.add_local_ellipsoid(f, {}, {0.13f, 0.13f, 0.13f}, pot ? kFirePotColour : kCannonballColour, 5, 8,
                              pot ? kFirePotMaterial : kShotIronMaterial);
}

template <class Batch>
void emit_grapple(Batch& batch, const SkeletonBodyInputs& in, uint8_t w) {
    const float s = in.body_scale;
    const CombatantState& st = in.state;
    const SkeletonPose& pose = in.pose;
    float sy, cy;
    sincos_f(st.yaw, sy, cy);
    // At yaw 0 right is +x, and forward, (-sy, 0, -cy), is -z. The anchor at the hip is written in
    // the same axes: 0.28 to the left, 0.2 ahead and 1.12 up from the body's position, times the
    // scale.
    const Vec3 right{cy, 0.0f, -sy};
    // 1. The coil's anchor: on the shield forearm, else at the hip.
    const Vec3 C = pose.bone_visible[kShieldForearm] != 0
                       ? pose.bones[kShieldForearm].transform_point(scaled(kHandPoint, s))
                       : st.pos + Vec3{-0.28f * cy - 0.2f * sy, 1.12f, 0.28f * sy - 0.2f * cy} * s;
    // 2. Three rings stood up about the horizontal axis, then tilted.
    const Quat ring_turn = Quat::from_axis_angle(right, 0.5f * kPi) * kCoilTilt;
    // The rings step along right by 0.026, less than their width of 0.044, so they overlap into
    // one coil while the radius grows from 0.135 to 0.185.
    for (int r = 0; r < 3; ++r) {
        const float e = kCoilStep[r] * s;
        const Transform ring{C + Vec3{e * cy, -0.05f * s, -e * sy}, ring_turn};
        batch.add_local_tube(ring, {0.0f, -0.022f * s, 0.0f}, {0.0f, 0.022f * s, 0.0f}, kCoilRadius[r] * s,
                             kCoilRadius[r] * s, kRopeColour * kCoilShade[r], 10, kCoilMaterial, 0.0f, true);
    }
    // 3. The rope to the sword hand and the hook, unless a rope holds the warrior.
    if (pose.bone_visible[kSwordForearm] == 0 || st.attached_rope_id != 0 || st.tethered_rope_id != 0) return;
    const Vec3 H = pose.bones[kSwordForearm].transform_point(scaled(kHandPoint, s));
    const bool hanging = w == kGrappleHanging;
    const float g = (hanging ? kHangingSag : kWhirlSag) * s;
    const std::span<const float> fs = hanging ? std::span<const float>(kHangingRopeF)
                                              : std::span<const float>(kWhirlRopeF);
    Vec3 prev = C;
    float run = 0.0f;
    for (const float f : fs) {
        // The sag g * f * (1 - f) is zero at both ends, so the rope meets the coil and the hand
        // exactly, and it peaks half way at g / 4, which is 0.18 body scales for the hanging rope.
        // The fraction tables must end at 1 for the rope to reach the hand.
        const Vec3 p = C + (H - C) * f - Vec3{0.0f, g * f * (1.0f - f), 0.0f};
        // run holds the length laid before this segment, so the rope's pattern carries on across
        // the joints; that is why it is increased after the tube is added.
        batch.add_local_tube(Transform{}, prev, p, 0.024f, 0.02304f, kRopeColour, 8, kRopeMaterial,
                             kRopeVPerMetre * run, true);
        run += length(p - prev);
        prev = p;
    }
    if (hanging) {
        // A warrior looking level or down still holds the hook 0.15 radians upward. At yaw 0 that
        // makes d about (0, 0.149, -0.989).
        const float pitch = std::max(st.pitch, kMinHookPitch);
        float sp, cp;
        sincos_f(pitch, sp, cp);
        const Vec3 d{-sy * cp, sp, -cy * cp};
        batch.add_grappling_hook_head({H + d * (0.18f * s), hook_turn(d, 0.0f)}, kHangingHookSize * s);
        return;
    }
    // Whirling: faster and wider with the byte.
    const float q = static_cast<float>(w - 1) / 254.0f;
    const float theta = (13.5f * q + 5.5f) * batch.clock;
    const float r = (0.3f * q + 0.64f) * s;
    float st_, ct;
    sincos_f(theta, st_, ct);
    // The circle lies in the plane of forward and up. Its centre is 0.2 body scales to the right
    // of the hand and slightly below it, so the hook swings beside the body.
    const Vec3 Q = H + right * (0.2f * s) + Vec3{0.0f, -0.08f * s, 0.0f} + Vec3{-sy * ct, st_, -cy * ct} * r;
    batch.add_local_tube(Transform{}, H, Q, 0.028f, 0.025f, kRopeColour, 7, kWhirlLineMaterial, 0.0f, true);
    // This is the circle's derivative by theta, so the hook points the way it is moving and not
    // along its line.
    const Vec3 tangent = normalize_or_zero({sy * st_, ct, cy * st_});
    batch.add_grappling_hook_head({Q, hook_turn(tangent, theta)}, kWhirlHookSize * s);
}

}  // namespace attachment_mesh
namespace am = attachment_mesh;

template <class Batch>
void emit_attachments_before_weapon(Batch& batch, const SkeletonBodyInputs& in, bool hip_lantern) {
    const SkeletonPose& pose = in.pose;
    // 2. The hip lantern of the fire-carrying lineage.
    if (hip_lantern && pose.bone_visible[am::kPelvis] != 0) {
        const float s = in.body_scale;
        const Transform lantern = pose.bones[am::kPelvis] * Transform{am::kLanternOffset * s, Quat{}};
        am::emit_scaled_pieces(batch, lantern, am::kHipLantern, am::kLanternPalette, s);
    }
    // 5. The wormhole sack.
    if (in.state.phase == kSackPhase) am::emit_sack(batch, in);
}

template <class Batch>
void emit_attachments_after_offhand(Batch& batch, const SkeletonBodyInputs& in) {
    const SkeletonPose& pose = in.pose;
    const CombatantState& st = in.state;
    const float s = in.body_scale;
    const bool ribcage = pose.bone_visible[am::kRibcage] != 0;
    const bool skull = pose.bone_visible[am::kSkullBone] != 0;
    // 6. Boss marks by creature kind.
    const bool kneeling = st.boss_phase == am::kTalosKneeling;
    const Vec3 boss_palette[am::kBossColourCount] = {{0.86f, 0.7f, 0.24f}, {0.86f, 0.36f, 1.0f}, {0.82f, 0.56f, 0.22f},
                                                     kneeling ? am::kTalosPlugKneeling : am::kTalosPlugStanding};
    if (st.body_kind == am::kLichEmperorKind && skull)
        am::emit_scaled_pieces(batch, pose.bones[am::kSkullBone], am::kLichCrown, boss_palette, s);
    if (st.body_kind == am::kTalosKind) {
        if (pose.bone_visible[am::kRightShin] != 0)
            am::emit_scaled_pieces(batch, pose.bones[am::kRightShin], am::kTalosPlug, boss_palette, s);
        if (skull) am::emit_scaled_pieces(batch, pose.bones[am::kSkullBone], am::kTalosCrest, boss_palette, s);
    }
    // 9. The cannon shot carried on the back.
    const uint8_t shot = cf::carried_ordnance(st);
    if (shot != kShotNone && ribcage)
        am::emit_cannon_shot(batch, pose.bones[am::kRibcage], shot);
    // 10. The boss core.
    const bool boss = st.body_kind == am::kTalosKind || st.body_kind == am::kBoneHydraKind ||
                      st.body_kind == am::kLichEmperorKind;
    // Here kneeling means no more than boss phase 1, so it picks the core's colour and flag for
    // all three boss kinds. Phase 0 draws no core.
    if (boss && st.boss_phase != 0 && ribcage)
        batch.add_box(pose.bones[am::kRibcage] * Transform{am::kBossCoreOffset * s, Quat{}}, am::kBossCoreHalf * s,
                      kneeling ? am::kBossCoreUnlit : am::kBossCoreLit, kneeling, am::kBossCoreMaterial);
    // 12. The grapple.
    const uint8_t w = cf::grapple_whirl(st);
    if (w != kGrappleStowed) am::emit_grapple(batch, in, w);
}

// The templates are defined in this source file, so callers elsewhere can link only against the
// batch types instantiated here; a further batch type needs its own two lines.
template void emit_attachments_before_weapon<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&, bool);
template void emit_attachments_after_offhand<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&);

}  // namespace tw
