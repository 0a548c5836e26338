/*
 * Adds the extra pieces a warrior wears or carries to a mesh batch: rune strokes, grafts, quiver
 * or pouch, stuck shafts, ground disc and head bar. Control runs in two steps: the combatant state
 * and its pose are first gathered into a flat view, then the view is drawn section by section. The
 * section helpers read bones through the view's pose pointer without testing it, relying on the
 * drawing entry point to turn away a null pose first. Motion comes only from the time passed in,
 * as nothing is stored between calls.
 */
#include "client/mesh/characters/martial_overlays.h"

#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"

#include <algorithm>
#include <cmath>

namespace tw::vfx {

namespace {

constexpr int kPelvisBone = 0, kRibcageBone = 1, kShieldArmBone = 4, kSwordArmBone = 6;
constexpr WeaponKind kShortbowKind = 13, kWarbowKind = 14, kSlingKind = 15;
constexpr float kOverlayBone = -0.92f;
const Vec3 kOverlayBoneColour{0.84f, 0.80f, 0.70f};
const Vec3 kSoulGlow{0.2f, 0.96f, 0.64f};
constexpr float kShaftMaterial = 4.94f;
constexpr float kFletchMaterial = 8.94f;
constexpr float kHideMaterial = 42.92f;
const Vec3 kShaftColour{0.76f, 0.66f, 0.44f};

bool visible(const MartialOverlayView& v, int bone) { return v.pose->bone_visible[bone] != 0; }
const Transform& bone(const MartialOverlayView& v, int b) { return v.pose->bones[b]; }
// A glowing box moves as a whole: a still piece where the batch places them.
void glow(MeshBatch& b, const Transform& f, const Vec3& half, const Vec3& c) {
    b.add_still_box(f, half, c, true, kGlowMaterial);
}
Quat about_z(float angle) { return Quat::from_axis_angle({0, 0, 1}, angle); }

// 1. Rune strokes.
constexpr int kMaxRuneStrokes = 4;
// Indexed by a stroke's two-bit code. With the barbs at the stroke's +y end, the codes point up,
// left, up-left and up-right as the warrior sees them.
constexpr float kStrokeTurn[4] = {0.0f, kPi / 2.0f, kPi / 4.0f, -kPi / 4.0f};
constexpr float kBarbCos = 0.94765073f;  // the barbs' turn of 18.6 degrees

void rune_strokes(MeshBatch& b, const MartialOverlayView& v, float time) {
    // The cap also bounds the shifts below: four strokes of two bits use up the eight bits of a
    // byte.
    const int n = std::min<int>(v.rune_count, kMaxRuneStrokes);
    // Only 0.65 of the pitch is followed, so the row tilts less than the view does.
    const Quat row = Quat::from_yaw_pitch_roll(v.yaw, 0.65f * v.pitch, 0.0f);
    const Vec3 forward = row.rotate({0, 0, -1}), right = row.rotate({1, 0, 0}), up = row.rotate({0, 1, 0});
    const Vec3 centre = v.pose->head_point + Vec3{0, 0.24f, 0} + forward * 0.78f + up * (0.022f * sin_f(6.5f * time));
    // Half-angle sine and cosine, ready to use as the z and w of a quaternion; for 18.6 degrees
    // they are about 0.162 and 0.987.
    const float hs = std::sqrt((1.0f - kBarbCos) * 0.5f), hc = std::sqrt((1.0f + kBarbCos) * 0.5f);
    Vec3 prev{};
    for (int i = 0; i < n; ++i) {
        // Centres the row whatever its length: three strokes sit at -0.22, 0 and 0.22, four at
        // -0.33, -0.11, 0.11 and 0.33.
        const Vec3 c = centre + right * ((static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * 0.22f);
        // Stroke 0 is in the lowest two bits: the value 9 (binary 1001) gives code 1 for the first
        // stroke and code 2 for the second.
        const uint8_t d = (v.rune_dirs >> (2 * i)) & 3u;
        const Transform S{c, row * about_z(kStrokeTurn[d])};
        glow(b, S, {0.022f, 0.115f, 0.016f}, {0.25f, 1.25f, 0.85f});
        glow(b, S, {0.01f, 0.095f, 0.02f}, {0.72f, 1.0f, 0.88f});
        // The sign mirrors both the side and the turn, so the two barbs lean inward at the top and
        // form an arrowhead.
        for (const float s : {1.0f, -1.0f})
            glow(b, S * Transform{{s * 0.032f, 0.09f, 0}, Quat{0, 0, s * hs, hc}}, {0.014f, 0.045f, 0.014f},
                 {0.26f, 1.3f, 0.884f});
        // Joins this stroke to the one before, so the first has no link; prev is only meaningful
        // from the second stroke on.
        if (i > 0) glow(b, {(c + prev) * 0.5f, row}, {0.095f, 0.008f, 0.008f}, {0.17f, 0.85f, 0.578f});
        prev = c;
    }
}

// 2. Bone grafts.
void grafts(MeshBatch& b, const MartialOverlayView& v) {
    const uint8_t g = v.graft_level;
    // Bit 0 gates everything, so an even level draws nothing. Of the odd levels, 1 shows the chest
    // light, 3 adds the plate, 5 the sword-arm bracer and 7 the shield-arm one.
    if ((g & 1u) == 0) return;
    if (visible(v, kRibcageBone)) {
        const Transform& rib = bone(v, kRibcageBone);
        glow(b, rib * Transform{{0, 0.04f, -0.03f}, {}}, {0.055f, 0.075f, 0.045f}, kSoulGlow);
        if (g > 1) {
            b.add_box(rib * Transform{{0, 0.05f, -0.13f}, {}}, {0.19f, 0.16f, 0.035f}, kOverlayBoneColour, false,
                      kOverlayBone);
            // Placed further along -z than the plate so that it shows through the front: it
            // reaches -0.178 where the plate ends at -0.165.
            glow(b, rib * Transform{{0, 0.05f, -0.16f}, {}}, {0.06f, 0.06f, 0.018f}, kSoulGlow);
        }
    }
    const Vec3 bracer{0.075f, 0.1f, 0.075f};
    if (g >= 4 && visible(v, kSwordArmBone))
        b.add_box(bone(v, kSwordArmBone) * Transform{{0.05f, 0.06f, 0}, {}}, bracer, kOverlayBoneColour, false, kOverlayBone);
    // Bracers test their own arm bones, so they still appear when the ribcage is hidden.
    if (g > 5 && visible(v, kShieldArmBone))
        b.add_box(bone(v, kShieldArmBone) * Transform{{-0.05f, 0.06f, 0}, {}}, bracer, kOverlayBoneColour, false,
                  kOverlayBone);
}

// 3. Quiver and sling pouch.
constexpr uint8_t kQuiverFullFrom = 15;
constexpr int kQuiverMaxArrows = 8;

void ranged_gear(MeshBatch& b, const MartialOverlayView& v) {
    if (!v.ranged_gear) return;
    if ((v.weapon == kShortbowKind || v.weapon == kWarbowKind) && visible(v, kRibcageBone)) {
        const Transform Q = bone(v, kRibcageBone) * Transform{{0.11f, 0.02f, 0.16f}, {0.068935f, 0.011833f, -0.168768f, 0.983171f}};
        b.add_local_tube(Q, {0, -0.22f, 0}, {0, 0.2f, 0}, 0.052f, 0.064f, {0.26f, 0.16f, 0.10f}, 6, kHideMaterial, 0.0f, true);
        b.add_local_tube(Q, {0, 0.18f, 0}, {0, 0.21f, 0}, 0.066f, 0.068f, kOverlayBoneColour, 6, kOverlayBone, 0.0f, true);
        // Half the count, rounded up, so a single arrow still shows: 0 gives 0, 1 gives 1, 14
        // gives 7, and 15 or more gives 8.
        const int k = v.quiver_count < kQuiverFullFrom ? (v.quiver_count + 1) / 2 : kQuiverMaxArrows;
        const Vec3 feather{0.9f, 0.88f, 0.82f};
        for (int j = 0; j < k; ++j) {
            // Steps of 45 degrees give the eight possible arrows separate places around the
            // quiver.
            const float a = static_cast<float>(j) * (kPi / 4.0f);
            float s, c;
            sincos_f(a, s, c);
            b.add_local_tube(Q, {0.032f * c, 0.16f, 0.032f * s}, {0.0368f * c, 0.34f, 0.0368f * s}, 0.0055f, 0.0055f,
                             kShaftColour, 5, kShaftMaterial, 0.0f, true);
            const Transform F = Q * Transform{{0.0368f * c, 0.32f, 0.0368f * s}, Quat::from_axis_angle({0, 1, 0}, a)};
            b.add_box(F, {0.011f, 0.024f, 0.003f}, feather, false, kFletchMaterial);
            b.add_box(F, {0.003f, 0.024f, 0.011f}, feather * 0.92f, false, kFletchMaterial);
        }
    } else if (v.weapon == kSlingKind && visible(v, kPelvisBone)) {
        const Transform& pelvis = bone(v, kPelvisBone);
        b.add_local_ellipsoid(pelvis, {0.18f, 0.02f, -0.06f}, {0.065f, 0.075f, 0.055f}, {0.3f, 0.18f, 0.10f}, 5, 6,
                              kHideMaterial);
        if (v.sling_skull)
            b.add_skull(pelvis * Transform{{-0.19f, 0.02f, 0.04f}, {}}, {0.86f, 0.82f, 0.73f}, false, {0.98f, 0.44f, 0.10f});
    }
}

// 4. Bandolier shafts.
constexpr int kMaxShafts = 6;
constexpr uint8_t kStrapOnlyLayout = kShaftsOnStrap;

void shaft(MeshBatch& b, const Transform& f, const Vec3& from, const Vec3& to, float r, float w) {
    b.add_local_tube(f, from, to, r, r, kShaftColour, 5, kShaftMaterial, 0.0f, true);
    // The vanes sit 0.05 short of `to`, which makes that end the tail. They keep the frame's axes
    // rather than the shaft's, which suits shafts running mostly along z.
    const Transform at = f * Transform{to - normalize_or_zero(to - from) * 0.05f, {}};
    b.add_box(at, {0.003f, 0.018f, w}, {0.92f, 0.30f, 0.22f}, false, kFletchMaterial);
    b.add_box(at, {0.018f, 0.003f, w}, {0.92f, 0.90f, 0.84f}, false, kFletchMaterial);
}

void bandolier(MeshBatch& b, const MartialOverlayView& v) {
    const int n = std::min<int>(v.shaft_count, kMaxShafts);
    for (int i = 0; i < n; ++i) {
        const float m = (static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * 0.065f;
        // With the strap flag combined with another, even shafts go to the off-hand frame and odd
        // ones to the ribcage; the strap flag alone sends them all to the off-hand. Without an
        // off-hand item they fall back to the ribcage.
        const bool strap = (v.shaft_layout & kShaftsOnStrap) != 0 && v.has_b &&
                           (i % 2 == 0 || v.shaft_layout == kStrapOnlyLayout);
        if (strap) {
            shaft(b, v.attach_b, {m, 0.5f * m, -0.04f}, {1.2f * m, 0.5f * m + 0.04f, -0.58f}, 0.006f, 0.044f);
        } else if (visible(v, kRibcageBone)) {
            const Transform& rib = bone(v, kRibcageBone);
            // The back flag picks +z, behind the warrior; otherwise the shafts stick out of the
            // chest along -z.
            if ((v.shaft_layout & kShaftsOnBack) != 0)
                shaft(b, rib, {m, 0.05f + 0.4f * m, 0.08f}, {1.3f * m, 0.12f + 0.4f * m, 0.66f}, 0.0065f, 0.046f);
            else
                shaft(b, rib, {m, 0.03f - 0.3f * m, -0.08f}, {1.3f * m, 0.08f - 0.3f * m, -0.64f}, 0.0065f, 0.046f);
        }
    }
}

}  // namespace

MartialOverlayView martial_overlay_view(const CombatantState& state, const SkeletonPose& pose) {
    MartialOverlayView v;
    v.phase = state.phase;
    v.ground_y = state.pos.y;
    v.yaw = state.yaw;
    v.pitch = state.pitch;
    v.weapon = pose.weapon_kind;
    v.rune_count = state.rune_stroke_count;
    v.rune_dirs = state.rune_strokes;
    // A bow or a sling in the hand is the ranged gear carried: a quiver on
    // the back, a pouch at the belt.
    v.ranged_gear = v.weapon == kShortbowKind || v.weapon == kWarbowKind || v.weapon == kSlingKind;
    // A thrall's mark and its grafted plating are the graft level.
    v.graft_level = cf::thrall_plating(state);
    v.quiver_count = state.ranged_quiver_count;
    v.sling_skull = (cf::ranged_reserve(state) & cf::kReserveSkullLoaded) != 0;
    // The shafts are the arrows stuck in the warrior, laid out where they stand.
    v.shaft_count = state.stuck_arrow_count;
    v.shaft_layout = cf::stuck_arrow_flags(state);
    v.style_word = state.martial_flags;
    // The view keeps a pointer, so the pose must outlive it.
    v.pose = &pose;
    // The weapon's grip and the point at its far end, which the blade points
    // carry along the grip; the off-hand item's frame.
    v.has_a = pose.weapon_attached;
    v.attach_a = pose.weapon_grip;
    v.follow_a = pose.blade_points[kBladePointCount - 1];
    v.has_b = pose.offhand_attached;
    v.attach_b = pose.offhand_frame;
    return v;
}

void add_martial_overlays(MeshBatch& batch, const MartialOverlayView& v, float time) {
    // 0. A shattered warrior shows none of it.
    if (v.phase == CombatPhase::Shattered || v.pose == nullptr) return;
    // 1-4.
    if (v.rune_count > 0) rune_strokes(batch, v, time);
    grafts(batch, v);
    ranged_gear(batch, v);
    bandolier(batch, v);
    // 5. The ground disc at the weapon.
    if ((v.style_word & kStyleGroundDisc) != 0 && v.has_a) {
        // Only x and z of this point are used. The height comes from the ground, so the disc stays
        // on the floor however the weapon is held.
        const Vec3 at = v.attach_a.transform_point({0, 0, 0.32f});
        batch.add_local_tube({{at.x, v.ground_y + 0.03f, at.z}, {}}, {0, -0.025f, 0}, {0, 0.025f, 0}, 0.22f, 0.22f,
                             {0.52f, 0.44f, 0.32f}, 7, 2.92f, 0.0f, true);
        // The light at the weapon's far end rolls at 6 rad/s, roughly one turn a second.
        glow(batch, {v.follow_a, Quat::from_yaw_pitch_roll(v.yaw, v.pitch, 6.0f * time)}, {0.036f, 0.036f, 0.095f},
             {0.98f, 0.92f, 0.72f});
    }
    // 6. The head bar.
    if ((v.style_word & kStyleHeadBar) != 0)
        glow(batch, {v.pose->head_point + Vec3{0, 0.16f, 0}, Quat::from_axis_angle({0, 1, 0}, v.yaw)},
             {0.34f, 0.026f, 0.026f}, {1.2f, 0.576f, 0.216f});
}

void add_combatant_martial_overlays(MeshBatch& batch, const CombatantState& state, const SkeletonPose& pose,
                                    float time) {
    // The view is a temporary that lasts for this call, while the pose it points to belongs to the
    // caller.
    add_martial_overlays(batch, martial_overlay_view(state, pose), time);
}

}  // namespace tw::vfx
