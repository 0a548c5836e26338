/*
 * Turns tracked hands or stick input into reins, tests for a tucked lance and steps the lance's
 * state. Hands are measured in the saddle frame, so limits are relative to the steed, not the
 * world. The rein tracker and lance runtime carry state between calls, and an unmounted call
 * resets whichever it is given.
 */
#include "shared/interim/martial/interim_mount_lance.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"

namespace tw::martial {

namespace {

Vec3 finite_or_zero(const Vec3& v) {
    return (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) ? v : Vec3{};
}

// The result is checked as well as the input, because a non-finite saddle would spoil even a
// finite point.
Vec3 to_saddle(const Transform& saddle, const Vec3& world) {
    return finite_or_zero(saddle.inverse().transform_point(finite_or_zero(world)));
}

}  // namespace

Transform mount_saddle_frame(const Vec3& seat, float steed_yaw) {
    const float yaw = std::isfinite(steed_yaw) ? steed_yaw : 0.0f;
    return Transform{seat, Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, yaw)};
}

MountReins evaluate_vr_mount_reins(const Transform& saddle, bool mounted, const Vec3& left, const Vec3& right, float,
                                   VrReinTracker& tr, float dt) {
    MountReins r;
    if (!mounted) {
        tr = VrReinTracker{};
        return r;
    }
    const Vec3 l = to_saddle(saddle, left);
    const Vec3 h = to_saddle(saddle, right);
    const Vec3 mid = (l + h) * 0.5f;
    // Uses the midpoint of both hands: at z -0.35 the pull is 0, at -0.20 it is 0.5 and from -0.05
    // back it is 1. One hand alone counts half.
    r.pull = clamp01((mid.z + kReinRestAhead_m) / kReinPullSpan_m);
    r.turn = clampf(mid.x / kReinTurnSpan_m, -1.0f, 1.0f);
    // The first mounted call has no earlier sample; measuring from the zeroed tracker would invent
    // a hand speed. With dt 0.02 each hand must drop at least 0.044 m to spur.
    if (tr.primed != 0 && dt > 0.0f && std::isfinite(dt)) {
        const float vl = (l.y - tr.prev_left.y) / dt;
        const float vr = (h.y - tr.prev_right.y) / dt;
        r.spur = vl <= -kReinSnapSpeed_mps && vr <= -kReinSnapSpeed_mps;
    }
    r.spur_held = l.y >= kReinRaised_m && h.y >= kReinRaised_m;
    tr.prev_left = l;
    tr.prev_right = h;
    tr.primed = 1;
    return r;
}

MountReins synthesize_non_vr_mount_reins(const Transform&, float move_x, float move_z, bool sprint,
                                         bool sprint_before) {
    MountReins r;
    r.pull = std::isfinite(move_z) ? clamp01(-move_z) : 0.0f;
    r.turn = std::isfinite(move_x) ? clampf(move_x, -1.0f, 1.0f) : 0.0f;
    // Only the change from released to pressed spurs, so holding sprint does not repeat it.
    r.spur = sprint && !sprint_before;
    return r;
}

bool is_vr_lance_hand_tucked_couched(const Transform& saddle, bool mounted, const Vec3& hand, float grip) {
    // The negated comparison also refuses a NaN grip, which a plain less-than test would let
    // through.
    if (!mounted || !(grip >= kLanceTuckGrip)) return false;
    const Vec3 p = to_saddle(saddle, hand);
    return p.x >= kLanceTuckMinX_m && p.x <= kLanceTuckMaxX_m && p.y >= kLanceTuckMinY_m &&
           p.y <= kLanceTuckMaxY_m && p.z >= kLanceTuckMinZ_m && p.z <= kLanceTuckMaxZ_m;
}

void step_jousting_lance_state(const CombatantState& st, JoustingLanceRuntime& lance, bool mounted, float steed_yaw,
                               bool couched, const Vec3* aim, float dt) {
    // The rest after a strike runs down on every call, couched or not.
    lance.cooldown_s = std::max(lance.cooldown_s - clampf(dt, 0.001f, 0.1f), 0.0f);
    if (!mounted) {
        lance = JoustingLanceRuntime{};
        return;
    }
    if (!couched) {
        lance.aim_dir = Vec3{0.0f, 1.0f, 0.0f};
        lance.prev_tip = Vec3{};
        lance.couched_s = -1.0f;
        return;
    }
    Vec3 dir{};
    if (aim != nullptr) {
        const Vec3 a = finite_or_zero(*aim);
        const float len = length(a);
        if (len > 1e-6f) dir = a / len;
    }
    // A null, non-finite or near-zero aim leaves dir at zero, and the steed's heading takes over:
    // yaw 0 with level pitch points along -z.
    if (length_sq(dir) == 0.0f) {
        const float yaw = std::isfinite(steed_yaw) ? steed_yaw : 0.0f;
        const float dip = std::isfinite(st.pitch) ? clampf(st.pitch, -kLanceMaxDip, kLanceMaxDip) : 0.0f;
        const float c = cos_f(dip);
        dir = Vec3{-sin_f(yaw) * c, sin_f(dip), -cos_f(yaw) * c};
    }
    lance.aim_dir = dir;
    const float step = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    // The idle -1 is lifted to 0 before adding, so a first couched tick of 0.02 s reads 0.02 and
    // not -0.98.
    lance.couched_s = (lance.couched_s < 0.0f ? 0.0f : lance.couched_s) + step;
}

}  // namespace tw::martial
