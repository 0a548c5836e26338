/*
 * Builds the meshes of what a warrior carries or shows beyond its body and adds them to a batch,
 * placed from the pose's bones or the body's position. carried_attachment_view first turns the
 * combatant record into a plain view; the two emit functions at the end then read that view, the
 * pose and the record, and call the small builders in attachment_mesh. Builders such as the hydra
 * necks and the war standard do not test bone visibility, so their callers must. Shapes rigid in
 * their own frame, such as coil rings, crate, shot and instrument bodies, go through
 * add_still_piece under a key, while ropes and mallets are built on each call. The builders here
 * keep no state between calls: motion comes from batch.clock, the pose and the record.
 */
#include "client/mesh/characters/skeleton_attachments.h"

#include "client/mesh/characters/blazing_skull_mesh.h"
#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

namespace tw {

// The pieces, named apart from the other builders' in the unity build.
namespace attachment_mesh {

// Indices into pose.bones and pose.bone_visible. Those written as plain numbers do not follow
// BoneId, so a change in bone order must be carried over to them by hand.
constexpr int kPelvis = static_cast<int>(BoneId::Pelvis);
constexpr int kRibcage = static_cast<int>(BoneId::Spine);
constexpr int kShieldForearm = 5;
constexpr int kSwordForearm = 7;
constexpr int kLeftShin = 9;

// Hip lantern, in the lantern frame, sizes per unit of body scale.
constexpr Vec3 kLanternOffset{0.18f, -0.05f, -0.07f};
// The values index kLanternPalette, so the two must keep the same order; the last enumerator only
// sizes the palette.
enum LanternColour : uint8_t { kLanternCap, kLanternGlass, kLanternBase, kLanternColourCount };
constexpr Vec3 kLanternPalette[kLanternColourCount] = {
    {0.36f, 0.28f, 0.16f}, {1.0f, 0.68f, 0.24f}, {0.32f, 0.25f, 0.15f}};
constexpr MeshPiece kHipLantern[] = {
    box({0, 0.065f, 0}, {0.052f, 0.015f, 0.052f}, kLanternCap, 1, 2.92f),
    glow_box({0, 0, 0}, {0.044f, 0.055f, 0.044f}, kLanternGlass),
    box({0, -0.065f, 0}, {0.054f, 0.014f, 0.054f}, kLanternBase, 1, 2.9f),
};

// Boss marks, sizes per unit of body scale.
constexpr uint8_t kTalosKneeling = 1;  // boss phase
constexpr int kSkullBone = static_cast<int>(BoneId::Skull);
constexpr int kRightShin = 11;
// Indexes boss_palette, which emit_attachments_after_offhand builds on each call because the
// plug's colour depends on the boss phase.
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
// Scales a copy, since the piece tables are constants shared by bodies of every size. Only the two
// vectors a and b are multiplied; all else in a piece is copied as it is. The frame is not scaled
// either, so a caller must scale any offset it puts in there.
template <class Batch>
void emit_scaled_pieces(Batch& batch, const Transform& frame, std::span<const MeshPiece> pieces,
                        std::span<const Vec3> palette, float s) {
    MeshPiece scaled[kMaxScaledPieces];
    // At most kMaxScaledPieces are drawn and later ones are left out without notice, so a longer
    // table needs a larger limit. The longest passed here, the crown, has five.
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
// Unit vectors in the xz plane, a quarter turn apart: the first is (cos 0.35, sin 0.35), and the
// next swaps its parts and negates one.
constexpr float kSeamDirs[4][2] = {
    {0.93937f, 0.34290f}, {-0.34290f, 0.93937f}, {-0.93937f, -0.34290f}, {0.34290f, -0.93937f}};
// Compared with the closing share c in emit_sack, not with time: c passes 0.15 at 0.705 of the
// channel, about 3.17 seconds in.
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
// This array and the two below are read with the same ring index, so entry r of each describes one
// ring.
constexpr float kCoilShade[3] = {0.94f, 0.98f, 1.02f};
constexpr float kCoilRadius[3] = {0.135f, 0.16f, 0.185f};
constexpr float kCoilStep[3] = {-0.026f, 0.0f, 0.026f};
constexpr Quat kCoilTilt{0.0f, 0.124675f, 0.0f, 0.992198f};  // 14.3 degrees about y
constexpr float kCoilMaterial = 38.96f, kRopeMaterial = 38.95f, kWhirlLineMaterial = 38.96f;
constexpr Vec3 kHandPoint{0.0f, -0.15f, 0.04f};  // on a forearm, per unit of body scale
constexpr float kRopeVPerMetre = 6.6314554f;
// Fractions of the way from the coil to the hand. The last must be 1 so that the rope ends exactly
// at the hand, where its sag is zero.
constexpr float kHangingRopeF[5] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
constexpr float kWhirlRopeF[4] = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kHangingSag = 0.72f, kWhirlSag = 0.56f;
constexpr float kHangingHookSize = 1.08f, kWhirlHookSize = 1.1f;
constexpr float kMinHookPitch = 0.15f;
// Keeps the hook off the vertical, where yaw has no meaning: the pitch stops at asin(0.98), about
// 78.5 degrees either way.
constexpr float kMaxAimSine = 0.98f;

Vec3 scaled(const Vec3& v, float s) { return v * s; }

// The hook's turn for a direction: yaw and pitch as the aim takes them.
Quat hook_turn(const Vec3& d, float roll) {
    // Inverts d = (-sin yaw cos pitch, sin pitch, -cos yaw cos pitch), so yaw 0 looks along -z. d
    // must have unit length, or the pitch comes out wrong.
    return Quat::from_yaw_pitch_roll(atan2_f(-d.x, -d.z), asin_f(clampf(d.y, -kMaxAimSine, kMaxAimSine)), roll);
}

// Draws the sack upright under the pelvis: it takes the body's yaw but none of the pelvis's tilt.
// Each dimension is derived from the phase timer, so the sack needs no stored state and can be
// drawn from any moment of the channel.
template <class Batch>
void emit_sack(Batch& batch, const SkeletonBodyInputs& in) {
    const float s = in.body_scale;
    const CombatantState& st = in.state;
    // Growth over the channel.
    const float T = clampf(st.phase_timer, 0.0f, kSackHearthChannelS);
    // Share of the channel done. A timer past 4.5 seconds holds the finished shape.
    const float a = clampf(T / kSackHearthChannelS, 0.0f, 1.0f);
    // From 1.5 to 3.7 seconds the gap between pelvis and sack bottom shrinks from 0.94 to 0.26
    // body scales. At 2.6 seconds sink_t is 0.5 and k is 0.94 - 0.34 = 0.60.
    const float sink_t = (T - 1.5f) / 2.2f;
    const float k = sink_t < 0.0f ? 0.94f : 0.94f - 0.68f * std::min(sink_t, 1.0f);
    const Vec3 pelvis = in.pose.bones[kPelvis].pos;
    float y = pelvis.y - k * s;
    // Can only lower the bottom, so the sack still reaches 0.2 body scales below the left shin's
    // origin when the pelvis has come down near it.
    if (in.pose.bone_visible[kLeftShin] != 0) y = std::min(y, in.pose.bones[kLeftShin].pos.y - 0.2f * s);
    const Transform frame{{pelvis.x, y, pelvis.z}, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, st.yaw)};
    // A named local, so that it lasts until the function returns and spans every piece below; an
    // unnamed temporary would end on this line.
    const ScopedObjectFrame object(batch, frame);
    // Shape values.
    const float H = (0.24f + 1.14f * std::min(1.18f * a, 1.0f)) * s;
    // How far the mouth is drawn shut: 0 up to 0.66 of the channel, 1 from 0.96 on. At 3.6 seconds
    // a is 0.8, so c is about 0.47 and the neck radius N is 0.38 - 0.305 * 0.47, about 0.24 body
    // scales. The height H has its own pace and is full at a = 1 / 1.18, about 0.85.
    const float c = clampf((a - 0.66f) / 0.3f, 0.0f, 1.0f);
    const float B = (0.38f + 0.06f * sin_f(kPi * a)) * s;
    const float N = (0.38f - 0.305f * c) * s;
    // The lower wall ends at height 0.52 H with radius B, just where the upper wall begins; both
    // must change together or the sack splits at its widest point.
    batch.add_local_tube(frame, {0.0f, 0.02f * s, 0.0f}, {0.0f, 0.52f * H, 0.0f}, 0.34f * s, B, kSackColour,
                         kSackSegments, kSackMaterial, 0.0f, true);
    batch.add_local_tube(frame, {0.0f, 0.52f * H, 0.0f}, {0.0f, H, 0.0f}, B, N, kUpperSackColour, kSackSegments,
                         kSackMaterial, 0.0f, true);
    const Transform neck = frame * Transform{{0.0f, H, 0.0f}, Quat{}};
    // The cord is 0.024 body scales wider than the neck, so it stays outside the cloth as N
    // shrinks.
    batch.add_local_tube(neck, {0.0f, -0.022f * s, 0.0f}, {0.0f, 0.022f * s, 0.0f}, N + 0.024f * s, N + 0.024f * s,
                         kCordColour, kSackSegments, kCordMaterial, 0.0f, true);
    for (const auto& u : kSeamDirs)
        batch.add_child_box(frame, {0.96f * B * u[0], 0.45f * H, 0.96f * B * u[1]}, {0.016f * s, 0.36f * H, 0.016f * s},
                            kSackColour * 0.72f, Quat{}, kSackMaterial);
    // Closing sack: a tuft above the cord grows with c, and the glow at the neck brightens with
    // it. Below the threshold the dark open mouth is drawn instead, at 0.86 N so that it stays
    // inside the rim.
    if (c > kSackClosedAbove) {
        batch.add_child_box(frame, {0.0f, H + 0.08f * c * s, 0.0f}, {0.085f * s, 0.075f * c * s, 0.055f * s},
                            kUpperSackColour, Quat{}, kSackMaterial);
        // The fixed 0.03 keeps the glow from vanishing with the neck. Fully shut at body scale 1,
        // N is 0.075 and g is about 0.086, so the glow reaches just past the cloth.
        const float g = 0.75f * N + 0.03f;
        batch.add_box(frame * Transform{{0.0f, H - 0.02f * s, 0.0f}, Quat{}}, {g, 0.025f * s, g}, kSackGlowColour * c,
                      true, kGlowMaterial);
    } else {
        const Transform mouth = frame * Transform{{0.0f, H - 0.01f * s, 0.0f}, Quat{}};
        batch.add_local_tube(mouth, {0.0f, -0.012f * s, 0.0f}, {0.0f, 0.012f * s, 0.0f}, 0.86f * N, 0.86f * N,
                             kSackMouthColour, kSackSegments, kMouthMaterial, 0.0f, true);
    }
}

// The shot in its own frame `f` (the ribcage's moved by kShotOffset).
template <class Batch>
void emit_cannon_shot(Batch& batch, const Transform& f, uint8_t kind) {
    // Chain shot is two balls with a bar between their centres. Below, any kind other than the
    // fire pot is drawn as a plain cannonball, so kShotNone has to be filtered out by the caller.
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

// The hook head, rigid in its frame: a still piece per size.
template <class Batch>
void emit_hook_head(Batch& batch, const Transform& frame, float size) {
    // The head's shape depends on size alone, so the bits of size are the whole key. The builder
    // must draw in the frame it is handed, not in the captured one.
    batch.add_still_piece(still_piece_key(StillPieceFamily::GrappleHook, {float_key_bits(size)}), frame, kUntintedGlowGain,
                          [&](const Transform& at, float) { batch.add_grappling_hook_head(at, size); });
}

// Draws the coil first, then the rope to the sword hand and the hook. The caller passes a byte w
// other than kGrappleStowed; 1 hangs the hook still and higher values whirl it.
template <class Batch>
void emit_grapple(Batch& batch, const SkeletonBodyInputs& in, uint8_t w) {
    const float s = in.body_scale;
    const CombatantState& st = in.state;
    const SkeletonPose& pose = in.pose;
    float sy, cy;
    sincos_f(st.yaw, sy, cy);
    // The body's horizontal axes are this one and (-sy, 0, -cy), the way it faces. The hip
    // fallback below is built from them: 0.28 against right, 0.2 forward and 1.12 up, all times
    // body scale.
    const Vec3 right{cy, 0.0f, -sy};
    // 1. The coil's anchor: on the shield forearm, else at the hip.
    const Vec3 C = pose.bone_visible[kShieldForearm] != 0
                       ? pose.bones[kShieldForearm].transform_point(scaled(kHandPoint, s))
                       : st.pos + Vec3{-0.28f * cy - 0.2f * sy, 1.12f, 0.28f * sy - 0.2f * cy} * s;
    // 2. Three rings stood up about the horizontal axis, then tilted.
    const Quat ring_turn = Quat::from_axis_angle(right, 0.5f * kPi) * kCoilTilt;
    // Each ring is rigid in its own frame: a still piece per ring and body scale.
    for (int r = 0; r < 3; ++r) {
        // Spreads the rings along the right axis around the anchor, so that they lie side by side
        // instead of sharing one centre.
        const float e = kCoilStep[r] * s;
        const Transform ring{C + Vec3{e * cy, -0.05f * s, -e * sy}, ring_turn};
        // The builder reads both r and s, so both are in the key; a key without s would give
        // bodies of different size the same ring.
        batch.add_still_piece(still_piece_key(StillPieceFamily::GrappleCoil, {static_cast<uint32_t>(r), float_key_bits(s)}),
                              ring, kUntintedGlowGain, [&](const Transform& at, float) {
                                  batch.add_local_tube(at, {0.0f, -0.022f * s, 0.0f}, {0.0f, 0.022f * s, 0.0f},
                                                       kCoilRadius[r] * s, kCoilRadius[r] * s,
                                                       kRopeColour * kCoilShade[r], 10, kCoilMaterial, 0.0f, true);
                              });
    }
    // 3. The rope to the sword hand and the hook, unless a rope holds the warrior.
    if (pose.bone_visible[kSwordForearm] == 0 || st.attached_rope_id != 0 || st.tethered_rope_id != 0) return;
    // Past the return above, the sword forearm is visible and the record names no rope, so the
    // rope always has a hand to end at. In the other cases only the coil is drawn.
    const Vec3 H = pose.bones[kSwordForearm].transform_point(scaled(kHandPoint, s));
    const bool hanging = w == kGrappleHanging;
    const float g = (hanging ? kHangingSag : kWhirlSag) * s;
    const std::span<const float> fs = hanging ? std::span<const float>(kHangingRopeF)
                                              : std::span<const float>(kWhirlRopeF);
    // prev is where the last segment ended and run is the rope length before it; both carry over
    // from one segment to the next.
    Vec3 prev = C;
    float run = 0.0f;
    for (const float f : fs) {
        // A straight line from coil to hand, lowered by a parabola that is zero at both ends and
        // deepest halfway, at a quarter of g. Hanging at body scale 1, g is 0.72, so the middle
        // drops 0.18 and f = 0.4 drops 0.72 * 0.24, about 0.173.
        const Vec3 p = C + (H - C) * f - Vec3{0.0f, g * f * (1.0f - f), 0.0f};
        // The points are already placed by the bones, hence the identity transform. run still
        // excludes this segment, so the rope's pattern starts where the last one stopped; adding
        // the length first would break it at each joint.
        batch.add_local_tube(Transform{}, prev, p, 0.024f, 0.02304f, kRopeColour, 8, kRopeMaterial,
                             kRopeVPerMetre * run, true);
        run += length(p - prev);
        prev = p;
    }
    if (hanging) {
        // Looking level or down still leaves the hook tipped up by 0.15 radians.
        const float pitch = std::max(st.pitch, kMinHookPitch);
        float sp, cp;
        sincos_f(pitch, sp, cp);
        // Unit vector along the aim, with the raised pitch. The hook head sits 0.18 body scales
        // along it from the hand.
        const Vec3 d{-sy * cp, sp, -cy * cp};
        emit_hook_head(batch, {H + d * (0.18f * s), hook_turn(d, 0.0f)}, kHangingHookSize * s);
        return;
    }
    // Whirling: faster and wider with the byte.
    const float q = static_cast<float>(w - 1) / 254.0f;
    const float theta = (13.5f * q + 5.5f) * batch.clock;
    const float r = (0.3f * q + 0.64f) * s;
    float st_, ct;
    sincos_f(theta, st_, ct);
    // The circle stands upright in the plane of the facing direction and the vertical. Its centre
    // is to the right of the hand and a little below, which keeps the hook's path to the side of
    // the arm.
    const Vec3 Q = H + right * (0.2f * s) + Vec3{0.0f, -0.08f * s, 0.0f} + Vec3{-sy * ct, st_, -cy * ct} * r;
    batch.add_local_tube(Transform{}, H, Q, 0.028f, 0.025f, kRopeColour, 7, kWhirlLineMaterial, 0.0f, true);
    // The derivative of the circle above with respect to theta, so the hook points the way it is
    // moving. If the circle's formula changes, this must change with it.
    const Vec3 tangent = normalize_or_zero({sy * st_, ct, cy * st_});
    emit_hook_head(batch, {Q, hook_turn(tangent, theta)}, kWhirlHookSize * s);
}

// Bone Hydra necks, in the ribcage frame per unit of body scale; neck j
// leans by 0.42 (j - 3) radians.
constexpr float kNeckLean = 0.42f;
// The upright neck. With seven necks, indices 0 to 6 lean from -1.26 to 1.26 radians, evenly to
// both sides.
constexpr int kNeckMiddle = 3;
constexpr float kLivingNeckMaterial = -0.92f, kStumpMaterial = -0.88f;
constexpr Vec3 kBurnedStump{0.98f, 0.36f, 0.1f};
constexpr Vec3 kOpenStump{0.42f, 0.38f, 0.34f};
// Turns the hydra's skulls about the ribcage's y axis; the parts are in the order x, y, z, w.
constexpr Quat kHalfTurnY{0.0f, 1.0f, 0.0f, 0.0f};

// Always draws seven necks, as living ones or as stumps. The ribcage's transform is used
// unchecked, so the caller tests its visibility first.
template <class Batch>
void emit_hydra_necks(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view) {
    const Transform& rib = in.pose.bones[kRibcage];
    const float s = in.body_scale;
    // Scales the point before the bone moves it, so offsets grow with the body while the bone's
    // own position does not.
    const auto at = [&](const Vec3& p) { return rib.transform_point(p * s); };
    for (int j = 0; j < kHydraNeckCount; ++j) {
        float st, ct;
        sincos_f(kNeckLean * static_cast<float>(j - kNeckMiddle), st, ct);
        const Vec3 b{0.22f * st, 0.18f, 0.08f * ct};
        // Living necks are the lowest indices, and the burned mask matters only for the rest. With
        // 5 heads and a mask of 32, necks 0 to 4 live, neck 5 is a burned stump and neck 6 an open
        // one.
        if (j < view.hydra_heads) {
            // Odd necks bend and end higher than even ones, so neighbouring heads are staggered
            // and overlap less.
            const float odd = static_cast<float>(j & 1);
            const Vec3 m{0.55f * st, 0.68f + 0.12f * odd, 0.22f};
            const Vec3 h{0.78f * st, 0.98f + 0.14f * odd, 0.52f};
            // This half ends at m with radius 0.06, where the next begins with the same radius, so
            // the bend shows no step.
            batch.add_local_tube(Transform{}, at(b), at(m), 0.075f * s, 0.06f * s, in.bone_colour, 6,
                                 kLivingNeckMaterial, 0.0f, true);
            batch.add_local_tube(Transform{}, at(m), at(h), 0.06f * s, 0.048f * s, in.bone_colour, 6,
                                 kLivingNeckMaterial, 0.0f, true);
            // The skull takes its turn from the ribcage and not from the neck, so heads on leaning
            // necks stay parallel.
            batch.add_skull(Transform{at(h), rib.rot * kHalfTurnY}, in.bone_colour, true, in.eye_colour);
        } else {
            const bool burned = ((view.hydra_burned_mask >> j) & 1u) != 0;
            batch.add_local_tube(Transform{}, at(b), at(b + Vec3{0.14f * st, 0.22f, 0.05f}), 0.07f * s, 0.04f * s,
                                 burned ? kBurnedStump : kOpenStump, 5, kStumpMaterial, 0.0f, true);
        }
    }
}

// The plunder crate on the back.
constexpr Vec3 kCrateOffset{0.0f, 0.08f, -0.24f};
constexpr Vec3 kCrateHalf{0.22f, 0.2f, 0.18f};
constexpr Vec3 kCrateColour{0.58f, 0.42f, 0.16f};

// The war standard, in the ribcage frame, unscaled.
enum StandardColour : uint8_t { kStandardPole, kStandardGold, kStandardCloth, kStandardColourCount };
// In the order of StandardColour, which the pieces below use as their index.
constexpr Vec3 kStandardPalette[kStandardColourCount] = {
    {0.42f, 0.28f, 0.15f}, {0.82f, 0.68f, 0.28f}, {0.82f, 0.14f, 0.16f}};
constexpr MeshPiece kStandardPoleAndBar[] = {
    tube({0.22f, -0.35f, -0.18f}, {0.22f, 1.42f, -0.18f}, 0.024f, 0.02f, 6, kStandardPole, 1, 40.94f),
    tube({0.22f, 1.38f, -0.44f}, {0.22f, 1.38f, 0.08f}, 0.018f, 0.018f, 5, kStandardGold, 1, 2.96f),
};
constexpr MeshPiece kStandardBanner[] = {
    box({0.22f, 1.02f, -0.22f}, {0.016f, 0.34f, 0.22f}, kStandardCloth, 1, 308.95f),
};
// Straight above the pole, whose top is at 1.42, so moving the pole means moving this too.
constexpr Vec3 kStandardSkullAt{0.22f, 1.52f, -0.18f};
constexpr Vec3 kStandardSkullColour{0.86f, 0.82f, 0.72f};
constexpr Vec3 kStandardEyeColour{0.98f, 0.44f, 0.1f};

// Takes no body scale: the standard has the same size on every body, and only its place follows
// the ribcage.
template <class Batch>
void emit_war_standard(Batch& batch, const Transform& rib) {
    emit_pieces(batch, rib, kStandardPoleAndBar, kStandardPalette, false);
    batch.add_skull(rib * Transform{kStandardSkullAt, Quat{}}, kStandardSkullColour, false, kStandardEyeColour);
    emit_pieces(batch, rib, kStandardBanner, kStandardPalette, false);
}

// Shanty instruments, in the ribcage frame, unscaled.
enum InstrumentColour : uint8_t { kInstrumentBone, kInstrumentWood, kInstrumentBrass, kInstrumentColourCount };
constexpr Vec3 kInstrumentPalette[kInstrumentColourCount] = {
    {0.88f, 0.83f, 0.72f}, {0.38f, 0.23f, 0.13f}, {0.76f, 0.58f, 0.22f}};
// Read together with kKeyDepth, one entry per key. The keys are 0.065 apart, and their depths rise
// to the middle key and fall again in mirror order.
constexpr float kKeyX[7] = {-0.195f, -0.13f, -0.065f, 0.0f, 0.065f, 0.13f, 0.195f};
constexpr float kKeyDepth[7] = {0.08f, 0.102f, 0.124f, 0.146f, 0.124f, 0.102f, 0.08f};
constexpr MeshPiece kXylophoneFrame[] = {
    box({0.0f, 0.02f, 0.28f}, {0.26f, 0.025f, 0.06f}, kInstrumentWood, 1, 4.94f)};
constexpr Quat kDrumTilt{0.124675f, 0.0f, 0.0f, 0.992198f};   // 14.3 degrees about x
constexpr Quat kWheelTurn{0.706825f, 0.0f, 0.0f, 0.707388f};  // a quarter turn about x
constexpr MeshPiece kDrumShell[] = {
    tube({0.0f, -0.16f, 0.0f}, {0.0f, 0.16f, 0.0f}, 0.19f, 0.19f, 10, kInstrumentWood, 1, 4.94f),
    tube({0.0f, 0.07f, 0.0f}, {0.0f, 0.11f, 0.0f}, 0.18f, 0.18f, 10, kInstrumentBone, 1, 8.95f),  // the head at 0.09
};
constexpr MeshPiece kHurdyGurdyBody[] = {
    box({0.0f, -0.04f, 0.28f}, {0.24f, 0.11f, 0.1f}, kInstrumentWood, 1, 4.94f),
    box({0.26f, -0.02f, 0.28f}, {0.08f, 0.04f, 0.04f}, kInstrumentBrass, 1, 2.94f),
};
constexpr MeshPiece kHurdyGurdyWheel[] = {
    tube({0.0f, -0.025f, 0.0f}, {0.0f, 0.025f, 0.0f}, 0.09f, 0.09f, 10, kInstrumentBrass, 1, 2.95f)};
constexpr MeshPiece kBoneFlute[] = {
    tube({-0.02f, 0.34f, 0.18f}, {0.34f, 0.3f, 0.22f}, 0.018f, 0.014f, 6, kInstrumentBone, 1, -0.92f)};
// In radians per second, so each mallet strikes 11 / 2 pi, about 1.75 times a second.
constexpr float kMalletRate = 11.0f;

// The xylophone's frame and keys, which move rigidly with the ribcage.
template <class Batch>
void emit_xylophone_still(Batch& batch, const Transform& rib) {
    emit_pieces(batch, rib, kXylophoneFrame, kInstrumentPalette, false);
    for (int k = 0; k < 7; ++k)
        batch.add_child_box(rib, {kKeyX[k], 0.06f, 0.28f}, {0.022f, 0.018f, kKeyDepth[k]},
                            kInstrumentPalette[kInstrumentBone], Quat{}, -0.92f);
}

// Its two mallets, striking on the clock.
template <class Batch>
void emit_xylophone_mallets(Batch& batch, const Transform& rib, float t) {
    // The mallets are half a cycle apart: one is at its lowest while the other is at its highest.
    for (const float side : {-1.0f, 1.0f}) {
        const float phase = side < 0.0f ? 0.0f : kPi;
        // The same m raises the grip end and lowers the head, so the stick rocks instead of
        // sliding. At m = 0.04 the head is at 0.07, down at the keys; at m = -0.04 it is at 0.15.
        const float m = 0.04f * sin_f(kMalletRate * t + phase);
        const Vec3 head{0.08f * side, 0.11f - m, 0.28f};
        batch.add_local_tube(rib, {0.14f * side, 0.12f + m, 0.1f}, head, 0.008f, 0.006f,
                             kInstrumentPalette[kInstrumentWood] * 1.15f, 5, 4.94f, 0.0f, true);
        batch.add_local_ellipsoid(rib, head, {0.018f, 0.016f, 0.018f}, kInstrumentPalette[kInstrumentBone], 3, 5,
                                  -0.94f);
    }
}

// What of an instrument moves rigidly with the ribcage, in the ribcage's
// object frame: all of it but the xylophone's mallets.
template <class Batch>
void emit_instrument_still(Batch& batch, const Transform& rib, uint8_t instrument) {
    // Opened here, around `rib` as given, because this runs inside the still piece's builder with
    // the frame that one receives.
    const ScopedObjectFrame object(batch, rib);
    switch (instrument) {
        case kInstrumentRibcageXylophone: emit_xylophone_still(batch, rib); break;
        case kInstrumentSkullWarDrum:
            // The shell is modelled around its own origin, then tilted and set in front of the
            // ribcage; the wheel below is placed the same way, while the other tables are already
            // in the ribcage's frame.
            emit_pieces(batch, rib * Transform{{0.0f, -0.02f, 0.34f}, kDrumTilt}, kDrumShell, kInstrumentPalette,
                        false);
            break;
        case kInstrumentHurdyGurdy:
            emit_pieces(batch, rib, kHurdyGurdyBody, kInstrumentPalette, false);
            emit_pieces(batch, rib * Transform{{-0.14f, 0.04f, 0.28f}, kWheelTurn}, kHurdyGurdyWheel,
                        kInstrumentPalette, false);
            break;
        case kInstrumentBoneFlute: emit_pieces(batch, rib, kBoneFlute, kInstrumentPalette, false); break;
        // An instrument value without a model draws nothing.
        default: break;
    }
}

// The instrument: its rigid part as one still piece, then the mallets.
template <class Batch>
void emit_instrument(Batch& batch, const Transform& rib, uint8_t instrument, float t) {
    // The clock t stays out of the builder and the key: this part must not depend on time.
    // Instrument sizes ignore body scale, so the kind alone is enough to tell the pieces apart.
    batch.add_still_piece(still_piece_key(StillPieceFamily::Instrument, {instrument}), rib, kUntintedGlowGain,
                          [&](const Transform& at, float) { emit_instrument_still(batch, at, instrument); });
    if (instrument != kInstrumentRibcageXylophone) return;
    // The object frame opened by the rigid part ended with that call, so the mallets open their
    // own.
    const ScopedObjectFrame object(batch, rib);
    emit_xylophone_mallets(batch, rib, t);
}

}  // namespace attachment_mesh
namespace am = attachment_mesh;

Vec3 downed_anchor_of(const CombatantState& state) {
    // The body lies on its floor: a whole body gathers itself at a fixed
    // height over it; a skeleton's skull prop is not named by any record, so
    // its bones gather at the height they fall back to over the body.
    const bool whole_body = lineage_traits(pose_fields::race(state)).keeps_body;
    // Only the height changes, so the anchor does not depend on which way the body faces.
    return state.pos + Vec3{0.0f, whole_body ? kDownedWholeBodyAnchor_m : kDownedFallbackAnchor_m, 0.0f};
}

CarriedAttachmentView carried_attachment_view(const CombatantState& state) {
    CarriedAttachmentView v;
    // The perch clock's angle: the stride phase, which the frame blends
    // between snapshots with wrap-around as it does the yaw.
    v.second_angle = cf::gait_phase(state);
    v.hydra_heads = cf::hydra_heads(state);
    v.hydra_burned_mask = cf::hydra_burned_mask(state);
    // Any non-zero cargo value counts; which cargo it is does not reach the view, and every kind
    // shows the same crate.
    v.carried_crate = cf::carried_cargo(state) != 0;
    v.war_standard = cf::carries_war_standard(state);
    // The downed state: the revive running and its share, and where the
    // bones gather.
    v.companion_revive = cf::revive_kind(state);
    v.revive_progress = cf::revive_progress_u8(state);
    v.downed_anchor = downed_anchor_of(state);
    v.instrument = cf::shanty_instrument(state);
    // Each perch takes two bytes in a row: perch 0 reads bytes 0 and 1, perch 2 would read 4 and
    // 5. companion_bytes must therefore hold at least twice kPetPerchSocketCount.
    for (int k = 0; k < kPetPerchSocketCount; ++k)
        v.perches[k] = PackedPerchSlot{state.companion_bytes[2 * k], state.companion_bytes[2 * k + 1]};
    return v;
}

template <class Batch>
void emit_attachments_before_weapon(Batch& batch, const SkeletonBodyInputs& in, const AttachmentCall& call,
                                    const CarriedAttachmentView& view) {
    const SkeletonPose& pose = in.pose;
    const CombatantState& st = in.state;
    // 1. The burning skull.
    if (call.blazing_skull && !in.first_person && pose.bone_visible[am::kSkullBone] != 0) {
        const int jaw = static_cast<int>(BoneId::Jaw);
        // A hidden jaw is passed as a null pointer, so the skull can burn without one. The entity
        // id is cut to its low 32 bits.
        vfx::emit_ghost_rider_blazing_skull_mesh(batch, pose.bones[am::kSkullBone],
                                                 pose.bone_visible[jaw] != 0 ? &pose.bones[jaw] : nullptr, st.vel,
                                                 st.blazing_skull_s, in.body_scale, batch.clock,
                                                 static_cast<uint32_t>(st.entity_id));
    }
    // 2. The hip lantern of the fire-carrying lineage.
    if (call.hip_lantern && pose.bone_visible[am::kPelvis] != 0) {
        const float s = in.body_scale;
        // The offset is scaled here because emit_scaled_pieces scales the pieces but not their
        // frame; without it the lantern would drift from the hip on large or small bodies.
        const Transform lantern = pose.bones[am::kPelvis] * Transform{am::kLanternOffset * s, Quat{}};
        am::emit_scaled_pieces(batch, lantern, am::kHipLantern, am::kLanternPalette, s);
    }
    // 3-4. The pets: one circling the fallen body, or those on their perches.
    emit_circling_pet(batch, in, view);
    // Only the perched pets are told of the coarser detail; the circling one gets no such flag.
    emit_perched_pets(batch, in, view, call.reduced);
    // 5. The wormhole sack.
    if (st.phase == kSackPhase) am::emit_sack(batch, in);
}

template <class Batch>
void emit_attachments_after_offhand(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view) {
    const SkeletonPose& pose = in.pose;
    const CombatantState& st = in.state;
    const float s = in.body_scale;
    const bool ribcage = pose.bone_visible[am::kRibcage] != 0;
    const bool skull = pose.bone_visible[am::kSkullBone] != 0;
    // Taken even when the ribcage is hidden, so every use below has to be guarded by the ribcage
    // flag.
    const Transform& rib = pose.bones[am::kRibcage];
    // 6. Boss marks by creature kind.
    const bool kneeling = st.boss_phase == am::kTalosKneeling;
    // In the order of BossColour. All three bosses share it, though only the plug's entry changes
    // with the phase.
    const Vec3 boss_palette[am::kBossColourCount] = {{0.86f, 0.7f, 0.24f}, {0.86f, 0.36f, 1.0f}, {0.82f, 0.56f, 0.22f},
                                                     kneeling ? am::kTalosPlugKneeling : am::kTalosPlugStanding};
    if (st.body_kind == kLichEmperorKind && skull)
        am::emit_scaled_pieces(batch, pose.bones[am::kSkullBone], am::kLichCrown, boss_palette, s);
    if (st.body_kind == kBoneHydraKind && ribcage) am::emit_hydra_necks(batch, in, view);
    if (st.body_kind == kTalosKind) {
        // The plug and the crest are tested apart, so losing the shin does not hide the crest, nor
        // the skull the plug.
        if (pose.bone_visible[am::kRightShin] != 0)
            am::emit_scaled_pieces(batch, pose.bones[am::kRightShin], am::kTalosPlug, boss_palette, s);
        if (skull) am::emit_scaled_pieces(batch, pose.bones[am::kSkullBone], am::kTalosCrest, boss_palette, s);
    }
    // 7. The plunder crate on the back.
    if (view.carried_crate && ribcage)
        batch.add_still_piece(still_piece_key(StillPieceFamily::CarriedCrate, {}), rib * Transform{am::kCrateOffset, Quat{}},
                              kUntintedGlowGain, [&](const Transform& at, float) {
                                  // Size, colour and material are constants here, which is why the
                                  // key above carries no values. If one came to depend on the
                                  // warrior, it would have to join the key.
                                  procgen::emit_harbor_crate(batch, at, am::kCrateHalf, am::kCrateColour,
                                                             procgen::BuildingMatCodes{}, true);
                              });
    // 8. The war standard.
    if (view.war_standard && ribcage) am::emit_war_standard(batch, rib);
    // 9. The cannon shot carried on the back.
    const uint8_t shot = cf::carried_ordnance(st);
    // The kind is both captured and in the key, since it alone decides the shape. Like the crate,
    // the shot ignores body scale.
    if (shot != kShotNone && ribcage)
        batch.add_still_piece(still_piece_key(StillPieceFamily::CarriedShot, {shot}), rib * Transform{am::kShotOffset, Quat{}},
                              kUntintedGlowGain, [&](const Transform& at, float) { am::emit_cannon_shot(batch, at, shot); });
    // 10. The boss core.
    const bool boss = st.body_kind == kTalosKind || st.body_kind == kBoneHydraKind || st.body_kind == kLichEmperorKind;
    // A boss in phase 0 shows no core. The phase test holds for all three kinds, not just Talos:
    // phase 1 gives the gold unlit core and any other non-zero phase the lit orange one.
    if (boss && st.boss_phase != 0 && ribcage)
        batch.add_box(rib * Transform{am::kBossCoreOffset * s, Quat{}}, am::kBossCoreHalf * s,
                      kneeling ? am::kBossCoreUnlit : am::kBossCoreLit, kneeling, am::kBossCoreMaterial);
    // 11. The shanty instrument.
    if (view.instrument != kInstrumentNone && !in.first_person && ribcage)
        am::emit_instrument(batch, rib, view.instrument, batch.clock);
    // 12. The grapple.
    const uint8_t w = cf::grapple_whirl(st);
    // Guarded by neither the ribcage nor first person: the grapple hangs from the forearms, and
    // emit_grapple checks those itself.
    if (w != kGrappleStowed) am::emit_grapple(batch, in, w);
}

// The template bodies are in this source file, so other sources can link only to the batch types
// instantiated here. A new batch type needs its own pair of these lines.
template void emit_attachments_before_weapon<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&, const AttachmentCall&,
                                                       const CarriedAttachmentView&);
template void emit_attachments_after_offhand<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&,
                                                       const CarriedAttachmentView&);

}  // namespace tw
