/*
 * Computes where a held blade is drawn when it trails the hand, and bends a two-bone arm to reach
 * a point. The caller owns one lag state per hand and passes it in each frame; the evaluation
 * moves that state toward the target, then blends from it toward the hand by an eased follow
 * amount. Heavier weapons move the state more slowly, and the combat phase picks the follow
 * amount. The arm solver keeps no state and works on whatever points it is given.
 */
#include "client/session/vr_blade_lag.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/character/limb_solvers.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr float kLagPosRate = 26.0f, kLagPosWeight = 0.28f;
constexpr float kLagRotRate = 22.0f, kLagRotWeight = 0.42f;
constexpr float kFollowRiseRate = 18.0f, kFollowFallRate = 10.0f;
constexpr float kStrikeClamp_m = 0.05f;
constexpr float kDegPerRad = 57.295776f;
constexpr float kDefaultDt_s = 1.0f / 60.0f;
// The cosine rule's figures as written: 0.33 squared in single precision is
// not the float nearest 0.1089, and the elbow follows the written figure.
constexpr float kVrUpperArmSq_m2 = 0.1089f;
// This, the upper arm's square and the doubled length below restate the bone lengths of the
// header, so they must change together with them.
constexpr float kVrForearmSq_m2 = 0.0961f;
constexpr float kVrArmTwiceUpper_m = 0.66f;
constexpr float kMinDt_s = 0.0005f, kMaxDt_s = 0.1f;

float quat_dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Normalised linear blend along the shorter arc; a vanishing result is the identity.
Quat lag_nlerp(const Quat& a, Quat b, float k) {
    // q and -q are the same rotation, so flipping b avoids blending the long way round.
    if (quat_dot(a, b) < 0.0f) b = Quat{-b.x, -b.y, -b.z, -b.w};
    const Quat r{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k, a.w + (b.w - a.w) * k};
    const float len = std::sqrt(quat_dot(r, r));
    // Written as a negated comparison so that a NaN length also gives the identity.
    if (!(len > 1e-6f)) return Quat{};
    return Quat{r.x / len, r.y / len, r.z / len, r.w / len};
}

// The follow amount the blade eases toward in each combat phase.
float phase_follow(const CombatantState& s, float m) {
    // A phase with almost no duration counts as progress 0, which avoids dividing by zero.
    const float p = s.phase_duration <= 1e-4f ? 0.0f : std::clamp(s.phase_timer / s.phase_duration, 0.0f, 1.0f);
    switch (s.phase) {
        // A 2 kg weapon gives 0.25; from about 5.1 kg upwards the cap of 0.36 holds.
        case CombatPhase::Ready: return std::clamp(0.18f + 0.035f * m, 0.18f, 0.36f);
        case CombatPhase::Windup:
        case CombatPhase::ChannellingAether: return 0.55f + 0.37f * p;
        case CombatPhase::Release:
        case CombatPhase::ParryActive: return 0.96f;
        case CombatPhase::Recovery:
        case CombatPhase::ParryWhiff: return 0.92f - 0.6f * p;
        default: return 0.9f;
    }
}

bool strike_phase(CombatPhase p) { return p == CombatPhase::Release || p == CombatPhase::ParryActive; }

}  // namespace

float vr_blade_lag_weight(const CombatantState& state) {
    float m = effective_weapon_stats(state).weight_kg;
    // Applied before the clamp, so a 7 kg weapon becomes 9.45 and is then held to 8.
    if ((state.ranged_state_flags & cf::kDriverTwoHandedSwing) != 0) m *= kVrHeftFactor;
    return std::clamp(m, kVrLagWeightMin_kg, kVrLagWeightMax_kg);
}

VrBladeLagResult evaluate_vr_visual_blade_lag(const CombatantState& state, const Transform& hand,
                                              const Transform& target, VrBladeLagState& lag, float dt) {
    // This must precede the clamp, which would let a NaN through.
    if (!std::isfinite(dt)) dt = kDefaultDt_s;
    dt = std::clamp(dt, kMinDt_s, kMaxDt_s);
    const float m = vr_blade_lag_weight(state);
    // The first evaluation starts on the target, so the blade does not sweep in from the world
    // origin.
    if (lag.active == 0) {
        lag.active = 1;
        lag.lagged_position = target.pos;
        lag.lagged_rotation = target.rot;
    } else {
        // The exponential form makes the lag nearly independent of frame rate. At 1/60 s a 0.6 kg
        // blade closes 31 % of the gap, an 8 kg one 12.5 %.
        const float kp = 1.0f - exp_f(-dt * kLagPosRate / (1.0f + kLagPosWeight * m));
        const float kr = 1.0f - exp_f(-dt * kLagRotRate / (1.0f + kLagRotWeight * m));
        lag.lagged_position = lag.lagged_position + (target.pos - lag.lagged_position) * kp;
        lag.lagged_rotation = lag_nlerp(lag.lagged_rotation, target.rot, kr);
    }
    const float c = phase_follow(state, m);
    const float rate = c > lag.follow ? kFollowRiseRate : kFollowFallRate;
    // The step is capped at 1 so a long frame cannot overshoot: 0.1 s at rate 18 would give 1.8.
    lag.follow += (c - lag.follow) * std::clamp(dt * rate, 0.0f, 1.0f);
    VrBladeLagResult r;
    r.follow = lag.follow;
    r.frame.pos = lag.lagged_position + (hand.pos - lag.lagged_position) * lag.follow;
    r.frame.rot = lag_nlerp(lag.lagged_rotation, hand.rot, lag.follow);
    // In a strike the drawn position stays within 5 cm of the hand, so a gap of 10 cm is halved.
    // The rotation is not limited here.
    if (strike_phase(state.phase)) {
        const Vec3 d = r.frame.pos - hand.pos;
        const float len = length(d);
        if (len > kStrikeClamp_m) r.frame.pos = hand.pos + d * (kStrikeClamp_m / len);
    }
    // The absolute value treats q and -q as equal, and the cap at 1 keeps rounding out of acos's
    // invalid range.
    r.lag_angle_deg = 2.0f * acos_f(std::min(std::fabs(quat_dot(r.frame.rot, hand.rot)), 1.0f)) * kDegPerRad;
    return r;
}

Vec3 solve_vr_arm_two_bone(const Vec3& shoulder, const Vec3& target, const Vec3& pole, const Vec3& hint,
                           Transform& upper, Transform& forearm) {
    const Vec3 to = target - shoulder;
    const float dist = length(to);
    const Vec3 d = dist > 1e-5f ? to / dist : Vec3{0.0f, -1.0f, 0.0f};
    // The lower bound also keeps the division below away from zero. A target nearer than 0.04 m is
    // therefore overshot to that distance.
    const float r = std::clamp(dist, kVrArmReachMin_m, kVrArmReachMax_m);
    // The cosine rule for the angle at the shoulder. At r = 0.5 it gives 0.796, so the elbow lies
    // 0.263 m along the line and 0.2 m off it.
    const float ca = std::clamp((r * r + kVrUpperArmSq_m2 - kVrForearmSq_m2) / (kVrArmTwiceUpper_m * r), -1.0f, 1.0f);
    const float along = kVrUpperArm_m * ca;
    const float across = kVrUpperArm_m * std::sqrt(std::max(1.0f - ca * ca, 0.0f));
    // Only the part of the pole at right angles to the arm can bend the elbow; a pole along the
    // arm is replaced by a cross product.
    Vec3 b = pole - d * dot(pole, d);
    if (length_sq(b) < 1e-5f) b = cross(d, Vec3{1.0f, 0.0f, 0.0f});
    const float bl = length(b);
    b = bl > 1e-6f ? b / bl : Vec3{};
    const Vec3 elbow = shoulder + d * along + b * across;
    const Vec3 reached = shoulder + d * r;
    upper = tarnwick_limb_segment_from_joints(shoulder, elbow, hint);
    forearm = tarnwick_limb_segment_from_joints(elbow, reached, hint);
    return reached;
}

}  // namespace tw
