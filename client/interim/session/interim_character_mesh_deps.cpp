/*
 * Works out where a VR hand's blade is drawn and how the arm bends to reach a point. The blade
 * keeps a lagged frame in the caller's state, eases it toward the target, then blends it toward
 * the real hand by a follow amount set by the combat phase. The arm solver keeps no state and
 * places the elbow from the two bone lengths.
 */
#include "client/interim/session/interim_character_mesh_deps.h"

#include <algorithm>
#include <cmath>

#include "shared/character/equipment.h"
#include "shared/character/limb_solvers.h"
#include "shared/character/weapons.h"

namespace tw {

namespace {

constexpr float kCmLagWeightMin = 0.6f, kCmLagWeightMax = 8.0f;
constexpr float kCmLagPosRate = 26.0f, kCmLagPosWeight = 0.28f;
constexpr float kCmLagRotRate = 22.0f, kCmLagRotWeight = 0.42f;
constexpr float kCmStrikeClamp_m = 0.05f;
constexpr float kCmDegPerRad = 57.295776f;

Quat cm_nlerp(const Quat& a, Quat b, float k) {
    // A quaternion and its negative are the same rotation; flipping b takes the shorter way round.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = Quat{-b.x, -b.y, -b.z, -b.w};
    Quat r{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k, a.w + (b.w - a.w) * k};
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // Written as a negated test so that a NaN length also falls back to the default rotation.
    if (!(len > 1e-6f)) return Quat{};
    return Quat{r.x / len, r.y / len, r.z / len, r.w / len};
}

// The follow amount the blade eases toward in each phase.
float cm_phase_follow(const CombatantState& s, float m) {
    const float p = s.phase_duration <= 1e-4f ? 0.0f : std::clamp(s.phase_timer / s.phase_duration, 0.0f, 1.0f);
    switch (static_cast<uint8_t>(s.phase)) {
        // Heavier weapons follow more here: 0.6 kg gives 0.201, and the cap of 0.36 is reached
        // near 5.1 kg.
        case 0: return std::clamp(0.18f + 0.035f * m, 0.18f, 0.36f);
        case 1:
        case 13: return 0.55f + 0.37f * p;
        case 2:
        case 4: return 0.96f;
        case 3:
        case 5: return 0.92f - 0.6f * p;
        default: return 0.9f;
    }
}

}  // namespace

VrBladeLagResult evaluate_vr_visual_blade_lag(const CombatantState& state, const Transform& hand,
                                              const Transform& target, VrBladeLagState& lag, float dt) {
    // Tested before the clamp, because std::clamp lets NaN through.
    if (!std::isfinite(dt)) dt = 1.0f / 60.0f;
    dt = std::clamp(dt, 0.0005f, 0.1f);
    const float m = std::clamp(effective_weapon_stats(state).weight_kg, kCmLagWeightMin, kCmLagWeightMax);
    // The first call snaps to the target, so the blade does not sweep in from the origin.
    if (lag.active == 0) {
        lag.active = 1;
        lag.lagged_position = target.pos;
        lag.lagged_rotation = target.rot;
    } else {
        // The exponential form makes the easing independent of frame rate. At 1/60 s a 1 kg weapon
        // closes about 29% of the gap, an 8 kg one about 12%.
        const float kp = 1.0f - std::exp(-dt * kCmLagPosRate / (1.0f + kCmLagPosWeight * m));
        const float kr = 1.0f - std::exp(-dt * kCmLagRotRate / (1.0f + kCmLagRotWeight * m));
        lag.lagged_position = lag.lagged_position + (target.pos - lag.lagged_position) * kp;
        lag.lagged_rotation = cm_nlerp(lag.lagged_rotation, target.rot, kr);
    }
    const float c = cm_phase_follow(state, m);
    const float rate = c > lag.follow ? 18.0f : 10.0f;
    // The clamp matters on long frames: 0.1 s at rate 18 would give 1.8 and overshoot.
    lag.follow += (c - lag.follow) * std::clamp(dt * rate, 0.0f, 1.0f);
    VrBladeLagResult r;
    r.follow = lag.follow;
    r.frame.pos = lag.lagged_position + (hand.pos - lag.lagged_position) * lag.follow;
    r.frame.rot = cm_nlerp(lag.lagged_rotation, hand.rot, lag.follow);
    const uint8_t phase = static_cast<uint8_t>(state.phase);
    // In these two phases the drawn blade may stray at most 5 cm from the hand; the stored lag is
    // left as it is.
    if (phase == 2 || phase == 4) {
        const Vec3 d = r.frame.pos - hand.pos;
        const float len = length(d);
        if (len > kCmStrikeClamp_m) r.frame.pos = hand.pos + d * (kCmStrikeClamp_m / len);
    }
    const Quat& a = r.frame.rot;
    const Quat& b = hand.rot;
    // The absolute value treats q and -q as equal, and the min below keeps rounding from pushing
    // acos out of its range.
    const float dq = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    r.lag_angle_deg = 2.0f * std::acos(std::min(dq, 1.0f)) * kCmDegPerRad;
    return r;
}

Vec3 solve_vr_arm_two_bone(const Vec3& shoulder, const Vec3& target, const Vec3& pole, const Vec3& hint,
                           Transform& upper, Transform& forearm) {
    const Vec3 to = target - shoulder;
    const float dist = length(to);
    // With the target on the shoulder there is no direction, so the arm hangs straight down.
    const Vec3 d = dist > 1e-5f ? to / dist : Vec3{0.0f, -1.0f, 0.0f};
    // The reach stays below the 0.64 m of both bones and above their 0.02 m difference, so a
    // triangle always exists.
    const float r = std::clamp(dist, kVrArmReachMin_m, kVrArmReachMax_m);
    const float u2 = kVrUpperArm_m * kVrUpperArm_m, f2 = kVrForearm_m * kVrForearm_m;
    // Law of cosines for the angle at the shoulder; along and across then split the upper arm into
    // parts on and off the reach line.
    const float ca = std::clamp((r * r + u2 - f2) / (2.0f * kVrUpperArm_m * r), -1.0f, 1.0f);
    const float along = kVrUpperArm_m * ca;
    const float across = kVrUpperArm_m * std::sqrt(std::max(1.0f - ca * ca, 0.0f));
    // Removes the pole's part along the arm, so the elbow bends at right angles to the reach line.
    Vec3 b = pole - d * dot(pole, d);
    // A pole in line with the arm gives no bend direction, so one is made from the x axis.
    if (length_sq(b) < 1e-5f) b = cross(d, Vec3{1.0f, 0.0f, 0.0f});
    const float bl = length(b);
    b = bl > 1e-6f ? b / bl : Vec3{};
    const Vec3 elbow = shoulder + d * along + b * across;
    const Vec3 hand = shoulder + d * r;
    upper = limb_segment_from_points(shoulder, elbow, hint);
    forearm = limb_segment_from_points(elbow, hand, hint);
    return hand;
}

}  // namespace tw
