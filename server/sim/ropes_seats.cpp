// Action-rope swings, tavern seats and boss climb holds.
#include "server/sim/ropes_seats.h"

#include <algorithm>
#include <cmath>

#include "server/sim/arena_sim.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr uint8_t kSwingRopeKind = 4;
// Attached ids from here up are left untouched by step_action_rope_swing, which returns false for
// them.
constexpr uint16_t kFirstGrappleRopeId = 9000;

// Seconds per tick of the region.
constexpr float kDt = kRegionDt;

struct ClimbHold {
    uint8_t bone;
    float x, y, z;  // local offset per unit of body scale
};
constexpr ClimbHold kClimbHolds[6] = {
    {1, 0.0f, 0.0f, -0.44f},      // 0, 3 and any other: the back (height added by t)
    {7, 0.22f, 0.0f, 0.22f},      // 1
    {6, 0.28f, 0.24f, -0.18f},    // 2
    {1, 0.0f, 0.0f, -0.44f},      // 3
    {2, 0.0f, -0.18f, -0.36f},    // 4
    {11, 0.0f, 0.08f, -0.32f},    // 5
};

// A non-finite length becomes the minimum. The swing step and the bob position both use this
// value, so they agree on the radius.
float rope_length(const ActionRopeNet& r) { return std::isfinite(r.length) ? std::max(r.length, kPendulumMinLength_m) : kPendulumMinLength_m; }

}  // namespace

// Advances the rate first and then moves the angle with the new rate (semi-implicit Euler), which
// keeps the swing's energy from creeping up as it would with the old rate. A drive that is not
// finite counts as no push, and a rate or angle that is not finite restarts at 0.
void step_pendulum_swing(ActionRopeNet& rope, float drive, float dt) {
    const float L = rope_length(rope);
    const float a = (std::isfinite(drive) ? std::clamp(drive, -1.0f, 1.0f) : 0.0f) * kPendulumPump;
    const float th = rope.swing_angle;
    // Gravity pulls the angle back towards 0, while the drive loses its grip with cos(th) as the
    // rope rises. The damping factor stops at 0, so a long dt cannot reverse the swing.
    float w = std::max(1.0f - kPendulumDamping * dt, 0.0f) *
              (rope.swing_rate + (std::cos(th) * a / L - std::sin(th) * kPendulumGravity / L) * dt);
    w = std::isfinite(w) ? std::clamp(w, -kPendulumMaxRate, kPendulumMaxRate) : 0.0f;
    float nth = th + w * dt;
    nth = std::isfinite(nth) ? std::clamp(nth, -kPendulumMaxAngle, kPendulumMaxAngle) : 0.0f;
    rope.swing_angle = nth;
    rope.swing_rate = w;
    Vec3 v;
    evaluate_pendulum_bob_state(rope, rope.payload, v);
}

// Position and velocity are in the frame of the rope's anchor. At angle 0 the bob hangs L straight
// below it; with yaw 0 a positive angle carries it towards -z and up. The velocity is the
// derivative of the position by the angle, times the swing rate.
void evaluate_pendulum_bob_state(const ActionRopeNet& rope, Vec3& position, Vec3& velocity) {
    const float L = rope_length(rope);
    const float th = rope.swing_angle;
    const float w = rope.swing_rate;
    const float sh = std::sin(rope.swing_yaw);
    const float ch = std::cos(rope.swing_yaw);
    const float st = std::sin(th);
    const float ct = std::cos(th);
    position = rope.anchor + Vec3{-sh * L * st, -L * ct, -ch * L * st};
    velocity = Vec3{-ct * sh, st, -ct * ch} * (L * w);
}

const WorldTavernSeatDef* find_world_tavern_seat_by_id(ArenaId arena, uint8_t seat_id) {
    for (const WorldTavernSeatDef& s : kWorldTavernSeats) {
        // A seat id counts only together with its arena, so the same id elsewhere does not match.
        if (s.seat_id == seat_id && s.arena == static_cast<uint8_t>(arena)) return &s;
    }
    return nullptr;
}

Vec3 evaluate_boss_climb_world_pos(const CombatantState& boss, const SkeletonPose& pose, uint8_t zone, float t,
                                   Vec3* normal) {
    const float k = std::max(pose_fields::body_scale(boss), 1.0f);
    const ClimbHold& h = kClimbHolds[zone <= 5 ? zone : 0];
    Vec3 o{h.x * k, h.y * k, h.z * k};
    // Holds on bone 1 slide along the bone's own y with t: at k = 1, t = 0 lies 0.225 below the
    // bone, 0.5 level with it and 1 lies 0.225 above.
    if (h.bone == 1) o.y = (t - 0.5f) * 0.45f * k;
    const Transform& b = pose.bones[h.bone];
    if (normal != nullptr) {
        const float len = length(o);
        *normal = len > 1e-6f ? b.rot.rotate(o / len) : b.rot.rotate(Vec3{});
    }
    return b.pos + b.rot.rotate(o);
}

// Returns true when the swing has set the combatant's position and velocity, including the tick in
// which it lets go.
bool step_action_rope_swing(ArenaSim& sim, int slot) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const uint16_t id = st.attached_rope_id;
    if (id == 0 || id >= kFirstGrappleRopeId) return false;
    ActionRopeNet* rope = nullptr;
    for (ActionRopeNet& r : sim.action_ropes) {
        if (r.id != id || r.kind != kSwingRopeKind) continue;
        // A rope without a runtime entry counts as uncut.
        const auto rt = sim.action_rope_runtime.find(id);
        if (rt != sim.action_rope_runtime.end() && rt->second.cut != 0) continue;
        rope = &r;
        break;
    }
    if (rope == nullptr) {
        st.attached_rope_id = 0;  // cut, gone or not a swing: the tick goes on
        return false;
    }
    step_pendulum_swing(*rope, S.last_input.move_forward, kDt);
    Vec3 p;
    Vec3 v;
    evaluate_pendulum_bob_state(*rope, p, v);
    // A carried rope swings in its ship's frame, so the bob is taken to world space and gains the
    // ship's velocity before it is given to the combatant.
    if (rope->carrier_id != 0) {
        if (const ArenaSim::ShipSlot* ship = sim.find_ship(rope->carrier_id)) {
            const Transform t = ship_world_transform(ship->net);
            p = t.transform_point(p);
            v = t.rot.rotate(v) + ship->net.vel;
        }
    }
    st.pos = p - Vec3{0.0f, kSwingerHang_m, 0.0f};
    st.vel = v;
    st.aux_value_c = rope->swing_angle;
    cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) & ~cf::kStatusGrounded);
    S.was_grounded = 0;
    S.fall_peak_y = std::max(S.fall_peak_y, st.pos.y);
    // Letting go keeps the bob's velocity and adds a push along the facing direction (yaw 0 is -z)
    // and upwards.
    if ((S.last_input.buttons & (1u << 2)) != 0) {
        st.attached_rope_id = 0;
        st.vel = v + Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)} * kSwingJumpForward + Vec3{0.0f, kSwingJumpUp, 0.0f};
        S.swing_fling_s = kSwingFling_s;
        sim.emit(CombatEventKind::RopeSwingRelease, st.entity_id, 0, st.pos, 0, length(st.vel), "");
    }
    return true;
}

bool step_tavern_seat(ArenaSim& sim, int slot) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const uint8_t seat_id = pose_fields::seat(st);
    if (seat_id == 0) return false;
    const WorldTavernSeatDef* seat = find_world_tavern_seat_by_id(sim.arena, seat_id);
    if (seat == nullptr) {
        pose_fields::set_seat(st, 0);
        return false;
    }
    const ClientInputMsg& in = S.last_input;
    // A stick value that is not finite reads as a full push, not as rest, so it counts towards
    // leaving the seat.
    const float mx = std::isfinite(in.move_right) ? in.move_right : 1.0f;
    const float mz = std::isfinite(in.move_forward) ? in.move_forward : 1.0f;
    // Being on a ship, a mount or a rope, or in any phase but 0, ends the sitting just as moving
    // does.
    const bool idle = st.parent_ship_id == 0 && st.mount_id == 0 && st.attached_rope_id == 0 &&
                      cf::phase_u8(st) == 0;
    if (idle && (in.buttons & (1u << 2)) == 0 && std::hypot(mz, mx) <= kSeatStickDeadZone) {
        st.pos = seat->position;
        st.vel = Vec3{};
        // The difference is wrapped before clamping so that it is taken the short way round: a
        // seat at 3.1 and a view at -3.1 are about 0.08 apart, not 6.2. A yaw that is not finite
        // falls back to the seat's own.
        const float off = std::clamp(wrap_angle(st.yaw - seat->yaw), -kSeatHeadTurn, kSeatHeadTurn);
        st.yaw = wrap_angle(seat->yaw + (std::isfinite(off) ? off : 0.0f));
        cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) | cf::kStatusGrounded);
        st.stamina = std::min(st.stamina + sim.tuning.stamina_regen_per_s * kSeatStaminaFactor * kDt, 100.0f);
        S.was_grounded = 1;
        S.fall_peak_y = st.pos.y;
        return true;
    }
    // Standing up moves the combatant off the seat along its facing, then clears the seat and
    // returns false, as for someone not seated.
    st.pos = seat->position - Vec3{std::sin(seat->yaw), 0.0f, std::cos(seat->yaw)} * kSeatStandOff_m;
    pose_fields::set_seat(st, 0);
    return false;
}

}  // namespace tw
