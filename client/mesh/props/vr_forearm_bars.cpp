/*
 * Lays out the forearm gauge without drawing it: the caller gets frames and half extents for a
 * plate and three bars. Combatant values become fractions first, then the forearm bone and the eye
 * give the plate's axes. The bars are placed last because their frames are derived from the
 * finished plate frame.
 */
#include "client/mesh/props/vr_forearm_bars.h"

#include <algorithm>

#include "shared/character/limb_solvers.h"

namespace tw {

namespace {

constexpr float kStaminaFull = 100.0f;
constexpr float kWardFull = 50.0f;
constexpr float kPlateLift_m = 0.046f;   // toward the viewer
constexpr float kPlateSlide_m = 0.015f;  // toward the wrist
// Squared, so it stands for a length of about 0.003.
constexpr float kAxisFloorSq = 1e-5f;

// Returns zero for a vector too short to have a direction, and for a NaN length, instead of
// dividing by it.
Vec3 unit_or_zero(const Vec3& v) {
    const float l = length(v);
    return l > 1e-6f ? v / l : Vec3{};
}

// One bar placed in the plate frame (no turn of its own), growing from y = -0.078.
struct BarRow { float x, z; Vec3 half; };
// The zero half height is filled in by place_bar. Ward shares health's x but is narrower and
// reaches z = 0.0086 against 0.0073, so it shows in front of the health bar.
constexpr BarRow kHealthBarRow{-0.007f, 0.0045f, {0.0055f, 0.0f, 0.0028f}};
constexpr BarRow kWardBarRow{-0.007f, 0.0068f, {0.0032f, 0.0f, 0.0018f}};
constexpr BarRow kStaminaBarRow{0.008f, 0.0045f, {0.0048f, 0.0f, 0.0028f}};

void place_bar(const Transform& plate, const BarRow& row, float fraction, Transform& frame, Vec3& half) {
    // Moving the centre by the half length pins the lower end at -0.078: a fraction of 0.5 gives a
    // half length of 0.039 and a centre at -0.039, so the bar ends at 0.
    const float l = std::max(kVrBarFullHalf_m * fraction, kVrBarMinHalf_m);
    frame = Transform{plate.transform_point({row.x, l - kVrBarFullHalf_m, row.z}), plate.rot};
    half = Vec3{row.half.x, l, row.half.z};
}

}  // namespace

VrUlnaHudLayout build_vr_ulna_hud_bars(const SkeletonPose& pose, const CombatantState& state, float max_health,
                                       const Vec3& eye) {
    VrUlnaHudLayout out;
    const int fore = static_cast<int>(BoneId::LowerArmL);
    // The early return leaves the default fractions, with health at 1, so test `visible` before
    // reading anything else.
    if (pose.bone_visible[fore] == 0 || state.phase == CombatPhase::Shattered) return out;
    out.visible = true;
    // A full health of 1 or less, or one that is not a number, counts as 1.
    const float full = max_health > 1.0f ? max_health : 1.0f;
    out.health_fraction = std::clamp(state.hp / full, 0.0f, 1.0f);
    out.stamina_fraction = std::clamp(state.stamina / kStaminaFull, 0.0f, 1.0f);
    out.ward_fraction = std::clamp(state.ward_points / kWardFull, 0.0f, 1.0f);

    const Transform& bone = pose.bones[fore];
    const Vec3 P = bone.pos;
    const Vec3 Y = unit_or_zero(bone.rot.rotate({0.0f, 1.0f, 0.0f}));
    const Vec3 to_eye = eye - P;
    // With the eye almost on the bone there is no direction to use, so world up stands in.
    const Vec3 V = length_sq(to_eye) < kAxisFloorSq ? Vec3{0.0f, 1.0f, 0.0f} : unit_or_zero(to_eye);
    Vec3 X = cross(Y, V);
    // Looking straight along the forearm makes the cross product vanish; the bone's own x axis
    // then keeps the basis defined.
    if (length_sq(X) < kAxisFloorSq) X = bone.rot.rotate({1.0f, 0.0f, 0.0f});
    X = unit_or_zero(X);
    // Z is rebuilt from X and Y, not taken from V, so the basis is right-handed and square. The
    // plate thus turns only about the forearm.
    const Vec3 Z = unit_or_zero(cross(X, Y));
    out.plate_frame.rot = quat_from_basis(X, Y, Z);
    out.plate_frame.pos = P + Z * kPlateLift_m + Y * kPlateSlide_m;

    place_bar(out.plate_frame, kHealthBarRow, out.health_fraction, out.health_frame, out.health_half_extents);
    place_bar(out.plate_frame, kWardBarRow, out.ward_fraction, out.ward_frame, out.ward_half_extents);
    place_bar(out.plate_frame, kStaminaBarRow, out.stamina_fraction, out.stamina_frame, out.stamina_half_extents);
    return out;
}

}  // namespace tw
