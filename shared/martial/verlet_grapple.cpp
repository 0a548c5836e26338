/*
 * Advances one combatant's grappling rope by a fixed chain of phases: held, whirled, thrown,
 * snubbed or caught in flight, anchored and swinging, with stowed as the rest state.
 * step_verlet_grapple resolves hands and grips, then runs the phase handlers in that order, so a
 * change made by one can be picked up by the next within the same step. The runtime carries rope
 * nodes, rope length, the hook's hold on a beam and the grip latches between steps. A node's
 * velocity is its position minus its previous one, so code that places nodes must also choose what
 * it writes to node_prev. Reeling and swinging also move the combatant itself.
 */
#include "shared/martial/verlet_grapple.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/martial/sling_shot.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"  // the input button bits

namespace tw::martial {

namespace {

using Phase = VerletGrapplePhase;

constexpr uint16_t kBtnJump = kButtonJump;
constexpr uint16_t kBtnBlock = kButtonGuard;
constexpr uint16_t kBtnGrapple = kButtonGrapple;
constexpr uint16_t kBtnDraw = kButtonPrimary;

// Node i sits at i/27 along the rope, so node 0 is at the left hand and the last node is the hook.
constexpr float kInvSegments = 1.0f / 27.0f;
// Charge is full after 0.95 s; the counter runs on to 1.6 s but is clamped wherever charge is
// read.
constexpr float kWhirlChargeFull_s = 0.95f;
constexpr float kWhirlTimeCap_s = 1.6f;
constexpr float kTetherM = 0.72f;
constexpr float kMaxRopeM = 27.0f;
// Just short of the 27 m limit, so the hook is snubbed before the length clamp is reached.
constexpr float kRunOutM = 26.95f;
constexpr float kFlightLimit_s = 3.4f;
constexpr float kLowestGroundM = -0.45f;
constexpr float kHookGravity = -13.5f;
constexpr float kNodeGravity = -10.5f;
constexpr float kDampCaught = 0.965f;
constexpr float kDampFlight = 0.988f;
constexpr float kDampHook = 0.996f;
constexpr int kRelaxPasses = 6;
constexpr float kRopeSkinM = 0.032f;
constexpr float kWinch_m_s = 9.8f;
constexpr float kMinSwingRopeM = 2.6f;
// Two metres beyond the longest rope, so an anchored line isn't dropped by ordinary stretch at
// full length.
constexpr float kLetGoDistM = 29.0f;
constexpr float kReleaseFling_s = 1.6f;
constexpr float kChestUpM = 1.05f;
// Equals the left anchor's height in compute_grapple_hand_anchors, so a swinging body hangs with
// its left hand level with the rope's lower end.
constexpr float kHangBelowHandM = 1.16f;

Phase phase_of(const VerletGrappleRuntime& g) { return static_cast<Phase>(g.phase); }
void set_phase(VerletGrappleRuntime& g, Phase p) { g.phase = static_cast<uint8_t>(p); }

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

bool grounded(const CombatantState& st) { return (cf::status_flags(st) & cf::kStatusGrounded) != 0; }
void clear_grounded(CombatantState& st) { cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusGrounded); }

// Whirl byte for a rope that is out but not whirling: 1 normally, 0 when the grapple button drew
// it as a shortcut.
uint8_t held_byte(const VerletGrappleRuntime& g) { return g.shortcut_draw != 0 ? 0 : 1; }

// Grips and intents of one step, read once after the gates.
struct Hands {
    bool tracked = false;     // tracked-hand mode
    bool scripted = true;     // button mode or synthesised hands: the scripted circle and the lob
    // Left and right grip and the stronger of the two, all 0..1; q is the squeeze on the line, 0
    // running free and 1 clamped.
    float gl = 0.0f, gr = 0.0f, strong = 0.0f, q = 0.0f;
    // Both grips at 0.8 or more with tracked hands; button mode leaves this false.
    bool both = false;
    bool free = false;
    // Keeps a whirl going; losing it while whirling throws the hook.
    bool hold = false;
    // A fresh closing of the right hand, measured against right_grip_prev from the step before.
    bool press = false;
    Vec3 L{}, R{};
};

// Without a height callback the ground lies at the lowest level, -0.45 m.
float ground_at(const GrappleStepInput& in, const Vec3& p) {
    return in.ground.height != nullptr ? in.ground.height(in.ground.ctx, p.x, p.y, p.z) : kLowestGroundM;
}

// Closest points of segments p1-q1 and p2-q2; s on the first, t on the second, both in 0..1.
void closest_segment_points(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, float& s, float& t) {
    // Segments shorter than about a millimetre count as points, which keeps e and a out of the
    // divisions below.
    constexpr float kEps = 0.000001f;
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    if (a <= kEps && e <= kEps) {
        s = t = 0.0f;
        return;
    }
    if (a <= kEps) {
        s = 0.0f;
        t = clamp01(f / e);
        return;
    }
    const float c = dot(d1, r);
    if (e <= kEps) {
        t = 0.0f;
        s = clamp01(-c / a);
        return;
    }
    const float b = dot(d1, d2);
    const float denom = a * e - b * b;
    // Parallel segments have no unique closest pair, so s starts at 0 and t is solved from it.
    s = denom != 0.0f ? clamp01((b * f - c * e) / denom) : 0.0f;
    t = (b * s + f) / e;
    // When t falls off the second segment it is pinned to that end and s is solved again for the
    // end point; keeping the old s would give a point that isn't closest.
    if (t < 0.0f) {
        t = 0.0f;
        s = clamp01(-c / a);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = clamp01((b - c) / a);
    }
}

// ---- held rope, whirl and throw ----

void step_held(VerletGrappleRuntime& g, CombatantState& st, const Hands& h) {
    // A quadratic curve between the hands whose control point lies 0.22 m below their midpoint, so
    // the middle of the rope hangs 0.11 m below the straight line.
    const Vec3 M = (h.L + h.R) * 0.5f + Vec3{0.0f, -0.22f, 0.0f};
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        const float t = static_cast<float>(i) * kInvSegments;
        const float u = 1.0f - t;
        g.node_pos[i] = h.L * (u * u) + M * (2.0f * t * u) + h.R * (t * t);
        // Equal positions mean no velocity is left over for a later throw to inherit.
        g.node_prev[i] = g.node_pos[i];
    }
    st.grapple_whirl_u8 = 1;
    g.spin_rate = 0.0f;
}

// Rope from the left hand to a pivot over the first 0.35 of its length, then on to the hook.
void lay_whirl_nodes(VerletGrappleRuntime& g, const Vec3& L, const Vec3& pivot, const Vec3& hook) {
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        const float t = static_cast<float>(i) * kInvSegments;
        g.node_prev[i] = g.node_pos[i];
        // Nodes 0 to 9 run from hand to pivot and the rest from pivot to hook, since 9/27 is below
        // 0.35 and 10/27 is above.
        g.node_pos[i] = t < 0.35f ? lerp(L, pivot, t / 0.35f) : lerp(pivot, hook, (t - 0.35f) / 0.65f);
    }
}

// Turns the hook on a set circle and builds charge with time alone; hand motion plays no part.
// Spin rises from 3.85 to 5.7 rad/s as the charge fills.
void step_scripted_whirl(VerletGrappleRuntime& g, CombatantState& st, const Hands& h, float world_yaw, float dt) {
    g.whirl_time_s = std::min(g.whirl_time_s + dt, kWhirlTimeCap_s);
    const float w = clamp01(g.whirl_time_s / kWhirlChargeFull_s);
    g.spin_rate = 3.85f + 1.85f * w;
    g.whirl_angle = wrap_angle(g.whirl_angle + dt * g.spin_rate);
    // Values 2 to 255 carry the charge, leaving 0 and 1 for a rope that isn't whirling. Half
    // charge gives 2 + 126.5, cut to 128.
    st.grapple_whirl_u8 = static_cast<uint8_t>(clampf(std::trunc(2.0f + 253.0f * w), 2.0f, 255.0f));
    const float r = 0.72f + 0.08f * w;
    float s, c;
    sincos_f(world_yaw, s, c);
    const Vec3 fwd{-s, 0.0f, -c};
    // The circle's centre is 0.12 m to the right of the right hand and 0.08 m below it, and the
    // circle stands upright along the facing direction.
    const Vec3 C = h.R + Vec3{0.12f * c, -0.08f, -0.12f * s};
    float sa, ca;
    sincos_f(g.whirl_angle, sa, ca);
    const Vec3 hook = C + (fwd * ca + Vec3{0.0f, sa, 0.0f}) * r;
    g.whirl_hook_pos = hook;
    g.whirl_started = 1;
    lay_whirl_nodes(g, h.L, C, hook);
}

// Simulates the hook as a weight on a 0.72 m tether driven by the real hand. It estimates how fast
// the hand's direction turns, steers the hook's speed relative to the hand towards that, then puts
// the hook back on the tether.
void step_tracked_whirl(VerletGrappleRuntime& g, CombatantState& st, const GrappleHandInput& hi, const Hands& h,
                        float dt) {
    const float d = std::max(dt, 0.0001f);
    const Vec3 down{0.0f, -1.0f, 0.0f};
    const Vec3& R = h.R;
    // The first step hangs the hook straight down at rest. right_latch_pos is borrowed to remember
    // the hand's last position for the velocity estimate below.
    if (g.whirl_started == 0) {
        g.whirl_hook_pos = R + Vec3{0.0f, -kTetherM, 0.0f};
        g.whirl_hook_vel = Vec3{};
        g.hand_vel_prev = Vec3{};
        g.right_latch_pos = R;
        g.whirl_started = 1;
    }
    Vec3 u = hi.right_vel;
    // A reported velocity of nearly nothing is replaced by one measured from the change in
    // position.
    if (length_sq(u) < 0.00001f) u = (R - g.right_latch_pos) / d;
    g.right_latch_pos = R;
    const float speed = length(u);
    // whirl_hook_vel is a world velocity that includes last step's hand motion, so that part is
    // taken off to get the swing relative to the hand.
    Vec3 v = g.whirl_hook_vel - g.hand_vel_prev;
    // With the hand at rest the swing dies away at 9 per second while a weak gravity draws the
    // hook down.
    if (speed < 0.05f) {
        v = v * exp_f(-9.0f * d);
        v.y -= 9.81f * d * 0.25f;
    } else {
        Vec3 omega{};
        const float prev_speed = length(g.hand_vel_prev);
        if (prev_speed > 0.05f) {
            // The cross product over both speeds is the sine of the angle turned, so dividing by
            // the step gives a turn rate. A turn of 0.05 rad in 1/60 s is about 3 rad/s; the limit
            // is 5.7.
            omega = cross(g.hand_vel_prev, u) / std::max(speed * prev_speed * d, 0.0001f);
            const float ol = length(omega);
            if (ol > 5.7f) omega = omega * (5.7f / ol);
        }
        const Vec3 to_hook = g.whirl_hook_pos - R;
        const Vec3 n = length_sq(to_hook) < 0.00001f ? down : to_hook / length(to_hook);
        Vec3 target = cross(omega, n) * kTetherM;
        // A hand moving nearly straight gives little turn, so below 0.5 m/s the target comes from
        // the hand's motion across the cord instead. Its cap of 4.104 is 5.7 rad/s times 0.72 m.
        if (length_sq(target) < 0.25f) {
            target = (u - n * dot(u, n)) * 1.15f;
            const float tl = length(target);
            if (tl > 4.104f) target = target * (4.104f / tl);
        }
        // Closes the gap at 12 per second; the min stops a long step from overshooting the target.
        v = v + (target - v) * std::min(12.0f * d, 1.0f);
        v.y -= 9.81f * d * 0.18f;
        const float vl = length(v);
        if (vl > 4.104f) v = v * (4.104f / vl);
    }
    g.hand_vel_prev = u;
    Vec3 hook = g.whirl_hook_pos + (u + v) * d;
    const Vec3 e = hook - R;
    const float el = length(e);
    const Vec3 eu = el > 0.00001f ? e / el : down;
    // Puts the hook back at exactly tether length, after which the speed along the cord is removed
    // so the next step doesn't stretch it again.
    hook = R + eu * kTetherM;
    Vec3 vt = v - eu * dot(v, eu);
    // Snaps a nearly vertical, nearly still hook to rest so that it doesn't jitter.
    if (speed < 0.05f && std::fabs(eu.y + 1.0f) < 0.02f && length(vt) < 0.15f) vt = Vec3{};
    g.whirl_hook_pos = hook;
    g.whirl_hook_vel = u + vt;
    g.spin_rate = std::min(length(vt) / kTetherM, 5.7f);
    g.whirl_angle = wrap_angle(g.whirl_angle + d * g.spin_rate);
    // Charge time builds above 1.5 rad/s; a slower swing keeps what it has but gains none.
    if (g.spin_rate > 1.5f) g.whirl_time_s = std::min(g.whirl_time_s + d, kWhirlTimeCap_s);
    if (g.spin_rate < 1.2f) {
        st.grapple_whirl_u8 = 1;
    } else {
        // The byte stays at 2 between 1.2 and 3.2 rad/s, then climbs to 255 at 5.7. At 4.45 the
        // fraction is 0.5 and the byte 128.
        const float k = (g.spin_rate - 3.2f) / 2.5f;
        st.grapple_whirl_u8 =
            k < 0.0f ? 2 : static_cast<uint8_t>(clampf(std::trunc(2.0f + 253.0f * std::min(k, 1.0f)), 2.0f, 255.0f));
    }
    lay_whirl_nodes(g, h.L, R, hook);
}

enum class ThrowResult { Lob, Tracked, TooWeak };

// Launches the hook from the whirl. Real tracked hands throw with the hook's own motion; buttons
// and synthesised hands use the underhand lob with its charge. A throw that is too weak goes back
// to the held rope.
ThrowResult throw_hook(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Hands& h,
                       VerletGrappleStepEvents& ev) {
    // Read before it is cleared, because the tracked launch speed depends on it.
    const float spin0 = g.spin_rate;
    g.whirl_tracked = 0;
    g.spin_rate = 0.0f;
    Vec3 V, H;
    const bool tracked_throw = !h.scripted && g.whirl_started != 0;
    if (tracked_throw) {
        const Vec3 to_hook = g.whirl_hook_pos - h.R;
        const float tl = length(to_hook);
        const Vec3 n = tl > 0.00001f ? to_hook / tl : Vec3{0.0f, -1.0f, 0.0f};
        const Vec3 v = g.whirl_hook_vel - g.hand_vel_prev;
        const Vec3 vt = v - n * dot(v, n);
        V = in.hands.right_vel + vt * 1.25f;
        const float vl = length(V);
        // Under 1.8 m/s is a slip and not a throw: the rope returns to the hands, and the caller
        // ends the step.
        if (vl < 1.8f) {
            set_phase(g, Phase::Held);
            st.grapple_whirl_u8 = 1;
            g.reset_rope_to_hands(h.L, h.R);
            g.right_grip_prev = 0;
            return ThrowResult::TooWeak;
        }
        // Here cap acts as a floor for a well-spun hook: 4.45 rad/s guarantees 17.65 m/s even if
        // the hand was slower. The result is held to 25.5 before a quarter of the carrier's
        // velocity is added.
        const float cap = spin0 > 3.2f ? 11.5f + 12.3f * clamp01((spin0 - 3.2f) / 2.5f) : vl;
        const float speed = clampf(std::max(vl, cap), 1.8f, 25.5f);
        V = V * (speed / vl) + in.world_vel * 0.25f;
        H = g.whirl_hook_pos;
    } else {
        const float w = clamp01(g.whirl_time_s / kWhirlChargeFull_s);
        V = compute_underhand_upward_lob_velocity(in.world_yaw, st.pitch, w, in.world_vel);
        const float vl = length(V);
        const Vec3 D = vl > 0.000001f ? V / vl : Vec3{};
        // The lob starts the hook 0.65 m out from the right hand along its launch direction.
        H = h.R + D * 0.65f;
    }
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        const float t = static_cast<float>(i) * kInvSegments;
        g.node_pos[i] = lerp(h.L, H, t);
        // Launch velocity is written as an offset in node_prev and grows with the square of t: the
        // hand end gets none, the middle a quarter, the hook all of it.
        g.node_prev[i] = g.node_pos[i] - V * (t * t * in.dt);
    }
    g.rope_length = std::max(length(H - h.L) + 0.15f, 1.15f);
    set_phase(g, Phase::Thrown);
    g.flight_time_s = 0.0f;
    g.beam_index = -1;
    st.grapple_whirl_u8 = held_byte(g);
    ev.event_pos = g.node_pos[kGrappleLastNode];
    if (tracked_throw) {
        g.right_grip_prev = 0;
        return ThrowResult::Tracked;
    }
    return ThrowResult::Lob;
}

// ---- anchoring, reeling and swing ----

float hang_length(const VerletGrappleRuntime& g) {
    // Leaves 1.35 m between the hand and the beam's floor. With the hook 8 m above that floor the
    // rope is 6.65 m, and the body, 1.16 m lower, clears it by 0.19 m.
    return clampf(g.hook_world.y - g.beam_floor_y - 1.35f, kMinSwingRopeM, kMaxRopeM);
}

void make_fast(VerletGrappleRuntime& g, float reach, VerletGrappleStepEvents& ev) {
    g.node_pos[kGrappleLastNode] = g.hook_world - Vec3{0.0f, g.beam_radius * 0.5f, 0.0f};
    g.node_prev[kGrappleLastNode] = g.node_pos[kGrappleLastNode];
    // The short-rope minimum is tested first and wins over the hanging length; otherwise the rope
    // is the shorter of reach and hanging length.
    g.rope_length = reach < kMinSwingRopeM ? kMinSwingRopeM : std::min(hang_length(g), reach);
    // Dropping the latches makes the next closed grip start a new measurement, so hand travel from
    // before the anchoring isn't counted as a pull.
    g.left_latched = 0;
    g.right_latched = 0;
    set_phase(g, Phase::Anchored);
    ev.anchored = true;
    ev.event_pos = g.hook_world;
}

// Turns the hand's offset from the hook into a pendulum: a vertical plane, an angle in it and an
// angular rate. step_swing then owns the body's position.
void start_swing(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Hands& h,
                 const Vec3& H0, const Vec3& dd, VerletGrappleStepEvents& ev) {
    const float ddl = length(dd);
    const float shortest = std::min(g.rope_length, ddl);
    g.rope_length = shortest < kMinSwingRopeM ? kMinSwingRopeM : std::min(hang_length(g), shortest);
    g.swing_two_handed = h.both ? 1 : 0;
    // The swing plane runs through the hand and the hook. Within 0.2 m of vertical that direction
    // is unreliable, so the facing is used.
    g.swing_yaw = dd.x * dd.x + dd.z * dd.z > 0.04f ? atan2_f(dd.x, dd.z) : in.world_yaw;
    float s, c;
    sincos_f(g.swing_yaw, s, c);
    // The drop is taken as at least 0.5 m and the angle is held to 1.16 rad, so a hand almost
    // level with the hook doesn't start near horizontal.
    const float theta = clampf(atan2_f(-(dd.x * s + dd.z * c), std::max(-dd.y, 0.5f)), -1.16f, 1.16f);
    g.swing_angle = theta;
    float st_, ct;
    sincos_f(theta, st_, ct);
    const Vec3 T = normalize_or_zero(Vec3{-s * ct, st_, -c * ct});
    float ve = dot(T, in.world_vel);
    // A start slower than 3.2 m/s gets 5.4 m/s towards the bottom of the arc, so no swing begins
    // dead. On a 6 m rope that is 0.9 rad/s.
    if (std::fabs(ve) < 3.2f) ve = theta <= 0.0f ? 5.4f : -5.4f;
    g.swing_rate = clampf(ve / std::max(g.rope_length, 1.5f), -4.5f, 4.5f);
    set_phase(g, Phase::Swinging);
    ev.swing_started = true;
    ev.event_pos = H0;
    st.grapple_whirl_u8 = held_byte(g);
    g.spin_rate = 0.0f;
}

// Returns true when the swing was let go of.
void step_swing(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Hands& h,
                bool just_started, VerletGrappleStepEvents& ev) {
    const float dt = in.dt;
    st.grapple_whirl_u8 = held_byte(g);
    g.spin_rate = 0.0f;
    if (h.tracked) {
        // The body isn't moved by this reel, since its position is set below from the angle and
        // the new rope length.
        reel_by_hands(g, st, in, h.L, h.R, g.hook_world, kMinSwingRopeM, false);
    } else if ((in.buttons & kBtnBlock) != 0) {
        g.rope_length = std::max(g.rope_length - 3.2f * dt, kMinSwingRopeM);
    }
    const float Lp = std::max(g.rope_length, kMinSwingRopeM);
    const float drive = clampf(in.move_z, -1.0f, 1.0f) * 8.8f;
    float sth, cth;
    sincos_f(g.swing_angle, sth, cth);
    // Pendulum acceleration: gravity pulls back towards the bottom and the stick pushes along the
    // arc. Both weaken as the rope grows.
    const float alpha = (-14.5f / Lp) * sth + (drive / Lp) * cth;
    g.swing_rate = clampf((g.swing_rate + dt * alpha) * std::max(1.0f - 0.12f * dt, 0.0f), -4.5f, 4.5f);
    // The angle uses the rate just updated, which keeps the swing from gaining energy as it would
    // if the old rate were used.
    g.swing_angle = clampf(g.swing_angle + dt * g.swing_rate, -1.18f, 1.18f);
    float sy, cy;
    sincos_f(g.swing_yaw, sy, cy);
    sincos_f(g.swing_angle, sth, cth);
    const Vec3 H = g.hook_world + Vec3{-sy * sth, -cth, -cy * sth} * Lp;
    // Position and velocity are both derived from the angle, overwriting whatever other motion the
    // state held.
    st.pos = H - Vec3{0.0f, kHangBelowHandM, 0.0f};
    st.vel = Vec3{-sy * cth, sth, -cy * cth} * (Lp * g.swing_rate);
    cf::rope_swing_angle(st) = g.swing_angle;
    clear_grounded(st);
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        g.node_prev[i] = g.node_pos[i];
        g.node_pos[i] = lerp(H, g.hook_world, static_cast<float>(i) * kInvSegments);
    }
    // No release is looked for in the step that starts the swing, so a jump button already down
    // doesn't end it at once.
    if (just_started) return;
    // Opening the hands lets go only if the swing began with both closed.
    const bool hands_open = h.tracked && g.swing_two_handed != 0 && h.gl < 0.2f && h.gr < 0.2f;
    const bool jump = (in.buttons & kBtnJump) != 0;
    if (!hands_open && !jump) return;
    Vec3 v = st.vel;
    if (jump && !hands_open) {
        float s, c;
        sincos_f(in.world_yaw, s, c);
        // A jump adds 2.5 m/s along the facing and 2.85 m/s upward to the swing velocity; opening
        // the hands keeps that velocity alone.
        v += Vec3{-2.5f * s, 2.85f, -2.5f * c};
    }
    st.vel = v;
    cf::rope_swing_angle(st) = 0.0f;
    g.swing_two_handed = 0;
    ev.released = true;
    ev.event_pos = st.pos;
    if (g.shortcut_draw != 0) {
        g.reset_to_stowed();
        st.grapple_whirl_u8 = 0;
        return;
    }
    // Open hands keep the rope out as held, while a jump stows it.
    set_phase(g, hands_open ? Phase::Held : Phase::Stowed);
    if (!hands_open) st.grapple_whirl_u8 = 0;
    g.reset_rope_to_hands(H, H + Vec3{0.35f, 0.0f, 0.0f});
}

// Anchored handler; returns true when the step must end (the rope was let go).
bool step_anchored(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Hands& h,
                   VerletGrappleStepEvents& ev) {
    const float dt = in.dt;
    st.grapple_whirl_u8 = held_byte(g);
    g.spin_rate = 0.0f;
    const float hang = hang_length(g);
    Vec3 H0, dd;
    bool hanging;
    if (h.tracked) {
        // Reeling here drags the body along, and may shorten the rope to 1.35 m, less than the
        // swing's 2.6.
        reel_by_hands(g, st, in, h.L, h.R, g.hook_world, 1.35f, true);
        const Vec3 M = (h.L + h.R) * 0.5f;
        H0 = M;
        dd = M - g.hook_world;
        // Paying out needs an airborne body more than 0.35 m below the hook without both hands
        // closed.
        if (!(h.both || grounded(st) || M.y >= g.hook_world.y - 0.35f)) {
            if (h.strong <= 0.08f) {
                // An open hand lets the rope follow the fall, up to 27 m.
                g.rope_length = std::min(std::max(g.rope_length, length(dd)), kMaxRopeM);
            } else {
                // A partial squeeze slides down at a set speed: q of 0.5 gives 3.6 m/s, and a full
                // squeeze stops the slide.
                const float v = (1.0f - h.q) * 7.2f;
                g.rope_length = std::min(g.rope_length + v * dt, kMaxRopeM);
                const float ddl = length(dd);
                if (ddl > 0.0001f && ddl > g.rope_length) {
                    // If the body has fallen past the rope's end, it is moved so the midpoint of
                    // the hands lies on it, and its fall is limited to the slide speed.
                    st.pos += g.hook_world + dd * (g.rope_length / ddl) - M;
                    st.vel.y = std::max(st.vel.y, -v);
                }
                if (h.q > 0.02f && h.q < 0.99f && v > 0.1f) g.line_brake = clamp01(h.q * (v / 5.5f + 0.35f));
            }
        }
        hanging = h.both && M.y <= g.hook_world.y - 0.45f;
    } else {
        if ((in.buttons & kBtnBlock) != 0) {
            const float x = g.rope_length - 5.5f * dt;
            g.rope_length = x < kMinSwingRopeM ? kMinSwingRopeM : std::min(hang, x);
        } else {
            // Without the guard button, slack above 0.35 m is taken up as the hand nears the hook,
            // but this line doesn't lengthen the rope.
            const float x = std::min(length(h.L - g.hook_world) + 0.35f, g.rope_length);
            g.rope_length = x < kMinSwingRopeM ? kMinSwingRopeM : std::min(hang, x);
        }
        H0 = h.L;
        dd = h.L - g.hook_world;
        // With buttons a hang needs an airborne body, a hand at least 0.45 m below the hook and a
        // rope within 0.45 m of taut.
        hanging = !grounded(st) && h.L.y <= g.hook_world.y - 0.45f && length(dd) >= g.rope_length - 0.45f;
    }
    const float ddl = length(dd);
    // Dropped lines leave before any swing starts: a shortcut rope is put away, another returns to
    // the hands.
    if (ddl > kLetGoDistM) {
        if (g.shortcut_draw != 0) {
            set_phase(g, Phase::Stowed);
        } else {
            set_phase(g, Phase::Held);
            g.reset_rope_to_hands(h.L, h.R);
        }
        return true;
    }
    if (hanging) {
        start_swing(g, st, in, h, H0, dd, ev);
        return false;
    }
    // One metre of slack makes the middle sag 0.43 m; the 4t(1 - t) curve is zero at both ends, so
    // hand and hook stay put.
    const float sag = clampf((g.rope_length - ddl) * 0.35f + 0.08f, 0.02f, 0.95f);
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        const float t = static_cast<float>(i) * kInvSegments;
        g.node_prev[i] = g.node_pos[i];
        g.node_pos[i] = lerp(h.L, g.hook_world, t) + Vec3{0.0f, -4.0f * t * (1.0f - t) * sag, 0.0f};
    }
    return false;
}

// ---- flight ----

void catch_beam(VerletGrappleRuntime& g, const GrappleBeamCylinder& cyl, int index, float t, const Vec3& qa,
                VerletGrappleStepEvents& ev) {
    g.beam_index = index;
    g.beam_t = t;
    g.hook_ship_id = cyl.owner_ship_id;
    g.hook_world = qa;
    // The same fraction t along the beam's local ends gives the hold in the beam owner's own
    // frame.
    g.hook_local = lerp(cyl.end_a_local, cyl.end_b_local, t);
    g.beam_radius = cyl.radius;
    const Vec3 axis = cyl.end_b - cyl.end_a;
    const float al = length(axis);
    g.beam_axis = al < 0.000001f ? Vec3{} : axis / al;
    g.beam_floor_y = cyl.beam_floor_y;
    set_phase(g, Phase::Caught);
    // Reeling must begin from a new latch, as in make_fast.
    g.left_latched = 0;
    g.right_latched = 0;
    ev.caught = true;
    ev.event_pos = qa;
}

// Shortens overlong segments and pushes rope out of beams, repeating both because each correction
// disturbs the other. A push against a beam is also where the rope catches.
void relax_rope(VerletGrappleRuntime& g, const GrappleStepInput& in, const Hands& h, const Vec3* old, bool reeling,
                bool paying, VerletGrappleStepEvents& ev) {
    Vec3* p = g.node_pos;
    const float rest = std::max(g.rope_length * kInvSegments, 0.06f);
    const float a = reeling ? 0.3f : 0.92f - 0.37f * h.q;
    // The hook's share of the last segment's correction is 0.08 on a loose line, 0.45 at full
    // squeeze and 0.7 while reeling. While line is paid out it is 0, so the rope can't hold the
    // hook back.
    const float hook_share = paying ? 0.0f : 1.0f - a;
    const float wrap_pull = reeling ? 0.85f : 0.55f;
    for (int pass = 0; pass < kRelaxPasses; ++pass) {
        p[0] = h.L;
        {
            const Vec3 d = p[1] - p[0];
            const float dl = length(d);
            // Node 0 is pinned to the left hand, so node 1 takes the whole correction.
            if (dl > rest && dl > 0.000001f) p[1] = p[0] + d * (rest / dl);
        }
        for (int i = 1; i < kGrappleLastNode; ++i) {
            const Vec3 d = p[i + 1] - p[i];
            const float dl = length(d);
            if (!(dl > rest && dl > 0.000001f)) continue;  // slack is never pushed apart
            const float e = (dl - rest) / dl;
            if (i < kGrappleLastNode - 1) {
                p[i] += d * (e * 0.5f);
                p[i + 1] -= d * (e * 0.5f);
            } else {
                p[i] += d * ((1.0f - hook_share) * e);
                p[i + 1] -= d * (hook_share * e);
            }
        }
        for (size_t c = 0; c < in.cylinder_count; ++c) {
            const GrappleBeamCylinder& cyl = in.cylinders[c];
            const float rr = cyl.radius + kRopeSkinM;
            for (int j = 0; j < kGrappleLastNode; ++j) {
                float s, t;
                closest_segment_points(p[j], p[j + 1], cyl.end_a, cyl.end_b, s, t);
                const Vec3 qr = lerp(p[j], p[j + 1], s);
                const Vec3 qa = lerp(cyl.end_a, cyl.end_b, t);
                const float dist = length(qr - qa);
                if (!(dist < rr)) continue;
                // A rope point lying on the beam's axis has no direction outward, so it is pushed
                // up.
                const Vec3 n = dist <= 0.0001f ? Vec3{0.0f, 1.0f, 0.0f} : (qr - qa) / dist;
                const float push = rr - dist;
                // Node 0 can't move, so node 1 takes the whole push; elsewhere it is divided by
                // where the contact lies on the segment.
                if (j == 0) {
                    p[1] += n * push;
                } else {
                    p[j] += n * ((1.0f - s) * push);
                    p[j + 1] += n * (s * push);
                }
                if (g.beam_index < 0 && phase_of(g) != Phase::Caught) {
                    const float old_y = old[j].y + (old[j + 1].y - old[j].y) * s;
                    // Contact doesn't catch when all three hold: it comes from below, the rope
                    // piece was already under the axis before this step, and the hook hangs more
                    // than 0.55 m under it. Such a rope just slides off the underside.
                    if (n.y >= -0.22f || old_y >= qa.y - 0.08f || p[kGrappleLastNode].y >= qa.y - 0.55f)
                        catch_beam(g, cyl, static_cast<int>(c), t, qa, ev);
                }
            }
        }
        if (phase_of(g) == Phase::Caught) {
            const Vec3 to_hook = g.hook_world - h.L;
            const float reach = length(to_hook);
            // Chooses the node that should lie on the beam by how much of the rope the reach uses:
            // 6 m of 9 m gives 18 of 27. The limits keep both ends out of it.
            const int k = std::clamp(static_cast<int>(std::round(reach / std::max(g.rope_length, 0.5f) * 27.0f)), 1,
                                     kGrappleLastNode - 1);
            const float hd = std::sqrt(to_hook.x * to_hook.x + to_hook.z * to_hook.z);
            const Vec3 u = hd > 0.000001f ? Vec3{to_hook.x / hd, 0.0f, to_hook.z / hd} : Vec3{};
            const Vec3 n = length_sq(to_hook) <= 0.0001f ? Vec3{0.0f, 1.0f, 0.0f}
                                                         : normalize_or_zero(Vec3{0.25f * u.x, 1.0f, 0.25f * u.z});
            // The resting point is above the beam, tilted slightly away from the hand, so the rope
            // drapes over the top.
            const Vec3 target = g.hook_world + n * (g.beam_radius + kRopeSkinM);
            p[k] += (target - p[k]) * wrap_pull;
        }
    }
}

// Flight handler of Thrown, Snubbed and Caught; returns true when the step ended in a retrieval.
void step_flight(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Hands& h,
                 VerletGrappleStepEvents& ev) {
    const float dt = in.dt;
    const float d = std::max(dt, 0.0001f);
    Vec3* p = g.node_pos;
    Vec3* prev = g.node_prev;
    const Vec3& L = h.L;
    g.flight_time_s += dt;
    g.spin_rate = 0.0f;
    st.grapple_whirl_u8 = held_byte(g);

    if (phase_of(g) == Phase::Thrown) {
        // Tracked hands must grip fully and wait 0.04 s, so the hand that has just thrown doesn't
        // stop its own throw.
        const bool clamp_line = h.tracked ? (h.q >= 0.99f && g.flight_time_s > 0.04f) : (in.buttons & kBtnBlock) != 0;
        if (clamp_line) {
            Vec3& hook = p[kGrappleLastNode];
            set_phase(g, Phase::Snubbed);
            const Vec3 out = hook - L;
            const float ol = length(out);
            g.rope_length = clampf(ol, 1.5f, kMaxRopeM);
            Vec3 v = (hook - prev[kGrappleLastNode]) / d;
            if (ol > 0.001f) {
                const Vec3 n = out / ol;
                const float vn = dot(v, n);
                // Cuts the hook's outward speed and keeps its sideways and inward motion, as a
                // line pulled tight would; the downward kick then drops it.
                if (vn > 0.0f) v -= n * vn;
            }
            v.y -= 5.8f;
            // Writing node_prev is what applies the new velocity, since the integration below
            // reads it from the two positions.
            prev[kGrappleLastNode] = hook - v * dt;
            ev.snubbed = true;
            ev.event_pos = hook;
        }
    }

    bool reeling = false;
    if (phase_of(g) == Phase::Caught) {
        const float reach = length(g.hook_world - L);
        bool winch;
        if (h.tracked) {
            const float taken = reel_by_hands(g, st, in, h.L, h.R, g.hook_world, std::max(reach + 0.12f, 1.8f), false);
            reeling = taken > 0.0001f || g.shortcut_draw != 0;
            winch = g.shortcut_draw != 0;
        } else {
            reeling = (in.buttons & kBtnBlock) != 0 || g.shortcut_draw != 0;
            winch = reeling;
        }
        // The winch stops 0.12 m beyond the reach, inside the 0.36 m margin that makes the hook
        // fast further down.
        if (winch) g.rope_length = std::max(std::max(reach + 0.12f, 1.8f), g.rope_length - kWinch_m_s * dt);
    }

    const float k = phase_of(g) == Phase::Caught ? kDampCaught : kDampFlight;
    Vec3 old[kGrappleNodeCount];
    // Positions from before integration, needed below to tell from which side a beam was met and
    // how far the hook travelled.
    std::copy(p, p + kGrappleNodeCount, old);
    p[0] = L;
    prev[0] = L;
    // Read after the clamp above, so a line snubbed in this step pays out no more rope.
    const bool thrown = phase_of(g) == Phase::Thrown;
    for (int i = 1; i < kGrappleNodeCount; ++i) {
        const bool hook = i == kGrappleLastNode;
        Vec3 v = (p[i] - prev[i]) * (hook ? kDampHook : k);
        // A partial squeeze slows the outward motion by 26 times q per second, limited to the
        // present speed so that it can't turn the hook back.
        if (hook && thrown && h.q > 0.0f && h.q < 0.99f) {
            const Vec3 out = p[i] - L;
            const float ol = length(out);
            if (ol > 0.001f) {
                const Vec3 n = out / ol;
                const float r = dot(v, n) / d;
                if (r > 0.0f) {
                    v -= n * (std::min(26.0f * h.q * dt, r) * dt);
                    g.line_brake = clamp01(h.q * r / 12.0f);
                }
            }
        }
        prev[i] = p[i];
        // Adds the damped displacement and gravity times dt squared; the hook is damped less and
        // falls faster than the rope behind it.
        p[i] += v + Vec3{0.0f, (hook ? kHookGravity : kNodeGravity) * dt * dt, 0.0f};
    }

    bool paying = false;
    if (thrown) {
        paying = h.q < 0.05f && g.rope_length < kRunOutM;
        const float moved = length(p[kGrappleLastNode] - old[kGrappleLastNode]);
        const float reach = length(p[kGrappleLastNode] - L);
        if (h.q < 0.05f) {
            // A free line follows the hook with 5 percent to spare but holds at most 1.45 m more
            // than the reach.
            g.rope_length = std::min(g.rope_length + 1.05f * moved, reach + 1.45f);
        } else {
            // A squeezed line gives out less: at q of 0.5, 0.56 m for each metre the hook moves.
            g.rope_length += std::max(1.0f - 0.88f * h.q, 0.0f) * moved;
        }
        g.rope_length = clampf(g.rope_length, 1.35f, kMaxRopeM);
        if (reach >= kRunOutM) {
            set_phase(g, Phase::Snubbed);
            const Vec3 v = (p[kGrappleLastNode] - prev[kGrappleLastNode]) / d;
            prev[kGrappleLastNode] = p[kGrappleLastNode] - Vec3{v.x, v.y - 5.0f, v.z} * dt;
        }
    }

    if (g.beam_index < 0 && in.cylinder_count > 0) {
        Vec3& hook = p[kGrappleLastNode];
        const Vec3 vh = (hook - old[kGrappleLastNode]) / d;
        for (size_t c = 0; c < in.cylinder_count; ++c) {
            const GrappleBeamCylinder& cyl = in.cylinders[c];
            const Vec3 axis = cyl.end_b - cyl.end_a;
            const float al2 = length_sq(axis);
            const float t = std::sqrt(al2) < 0.001f ? 0.0f : clamp01(dot(hook - cyl.end_a, axis) / al2);
            const Vec3 P = cyl.end_a + axis * t;
            // Finds a hook that rose into a beam from below at over 1.5 m/s and hasn't passed
            // above its axis; this is a bounce, not a catch.
            if (length(hook - P) <= cyl.radius + 0.1f && vh.y > 1.5f && old[kGrappleLastNode].y < P.y - 0.08f &&
                hook.y < P.y + 0.04f) {
                hook.y = P.y - (cyl.radius + 0.1f) - 0.02f;
                // The previous position lies above the hook, so the next step sends it down at
                // 0.45 of its rising speed with 0.35 of its sideways speed. Rising at 4 m/s, it
                // returns at 1.8, before damping and gravity.
                prev[kGrappleLastNode] =
                    Vec3{hook.x - dt * 0.35f * vh.x, hook.y + dt * 0.45f * std::fabs(vh.y), hook.z - dt * 0.35f * vh.z};
                ev.deflected = true;
                ev.event_pos = P;
                break;
            }
        }
    }

    // Runs after the bounce, so rope contacts are tested against the corrected hook.
    relax_rope(g, in, h, old, reeling, paying, ev);

    if (phase_of(g) == Phase::Caught) {
        const float reach = length(g.hook_world - L);
        const float rh = length(p[kGrappleLastNode] - g.hook_world);
        // Reeling makes the hook fast once it is near the hold or the rope is nearly down to the
        // reach. A shortcut draw allows a wider 0.65 m, or any distance while the body is
        // airborne.
        const bool fast = (reeling && (rh <= g.beam_radius + 0.38f || g.rope_length <= reach + 0.36f)) ||
                          (g.shortcut_draw != 0 && (rh <= g.beam_radius + 0.65f || !grounded(st)));
        if (fast) make_fast(g, reach, ev);
    } else {
        const Vec3& hook = p[kGrappleLastNode];
        const float floor = std::max(ground_at(in, hook), kLowestGroundM);
        // A hook that lands, or flies longer than 3.4 s without a catch, is retrieved.
        if (hook.y <= floor || g.flight_time_s > kFlightLimit_s) {
            if (g.shortcut_draw != 0) {
                g.reset_to_stowed();
                st.grapple_whirl_u8 = 0;
            } else {
                set_phase(g, Phase::Held);
                g.reset_rope_to_hands(h.L, h.R);
            }
        }
    }
}

void abandon_to_stowed_grips(VerletGrappleRuntime& g, CombatantState& st, uint16_t buttons) {
    st.grapple_whirl_u8 = 0;
    // Remembers buttons already held while the rope is away, so they don't read as fresh presses
    // when it comes out.
    g.right_grip_prev = (buttons & kBtnDraw) != 0 ? 1 : 0;
    g.left_grip_prev = (buttons & kBtnBlock) != 0 ? 1 : 0;
}

void ready(VerletGrappleRuntime& g, Phase p, const Vec3& L, const Vec3& R) {
    // The full reset comes first because it also wipes the phase; anything set before it would be
    // lost.
    g.reset_to_stowed();
    g.reset_rope_to_hands(L, R);
    set_phase(g, p);
}

}  // namespace

void VerletGrappleRuntime::reset_to_stowed() { *this = VerletGrappleRuntime{}; }

// Lays the rope straight and still between two points and clears flight, whirl, latches and beam
// hold. Phase, shortcut flag and whirl time are left alone, so callers set those themselves.
void VerletGrappleRuntime::reset_rope_to_hands(const Vec3& a, const Vec3& b) {
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        node_pos[i] = lerp(a, b, static_cast<float>(i) * kInvSegments);
        node_prev[i] = node_pos[i];
    }
    rope_length = std::max(length(b - a), 0.65f);
    whirl_hook_pos = b + Vec3{0.0f, -kTetherM, 0.0f};
    flight_time_s = 0.0f;
    spin_rate = 0.0f;
    line_brake = 0.0f;
    whirl_hook_vel = Vec3{};
    whirl_started = 0;
    swing_two_handed = 0;
    left_latched = 0;
    right_latched = 0;
    beam_index = -1;
    hook_ship_id = 0;
}

void compute_grapple_hand_anchors(const Vec3& p, float yaw, Vec3& left, Vec3& right) {
    float s, c;
    sincos_f(yaw, s, c);
    // At yaw 0, facing negative z, the left hand is 0.28 m to the left, 0.22 m forward and 1.16 m
    // up.
    left = p + Vec3{-0.28f * c - 0.22f * s, 1.16f, 0.28f * s - 0.22f * c};
    right = p + Vec3{0.30f * c - 0.18f * s, 1.24f, -0.30f * s - 0.18f * c};
}

bool grapple_free_phase(uint8_t p) { return p == 0 || p == 1 || p == 4 || p == 6; }

// Works as a ratchet: a closed hand records where it gripped, and moving it away from the target
// takes in that much rope. Returns the metres taken; the body moves only when apply is set.
float reel_by_hands(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Vec3& left,
                    const Vec3& right, const Vec3& target, float min_length, bool apply) {
    if (in.hands.valid == 0) return 0.0f;
    const Vec3 chest = in.world_pos + Vec3{0.0f, kChestUpM, 0.0f};
    const Vec3 toward = chest - target;
    const float tl = length(toward);
    const Vec3 u = tl > 0.0001f ? toward / tl : Vec3{0.0f, -1.0f, 0.0f};
    const float gl = clamp01(in.hands.left_grip), gr = clamp01(in.hands.right_grip);
    const bool both = gl >= 0.8f && gr >= 0.8f;
    float total = 0.0f;
    for (int hand = 0; hand < 2; ++hand) {
        const float grip = hand == 0 ? gl : gr;
        const Vec3& pos = hand == 0 ? in.hands.left_pos : in.hands.right_pos;
        uint8_t& latched = hand == 0 ? g.left_latched : g.right_latched;
        Vec3& latch = hand == 0 ? g.left_latch_pos : g.right_latch_pos;
        // Opening the hand forgets the grip, so reaching out again for the next pull costs
        // nothing.
        if (grip < 0.85f) {
            latched = 0;
            continue;
        }
        if (latched == 0) {
            latched = 1;
            latch = pos;
            continue;
        }
        const float travel = dot(u, pos - latch);
        if (travel > 0.002f) {
            // Pulling with the other hand than last time earns a quarter more: 0.2 m of travel
            // takes in 0.25 m.
            const float factor = g.last_pull_hand == 1 - hand ? 1.25f : 1.0f;
            latch = pos;
            g.last_pull_hand = hand;
            // A rope already shorter than min_length is let out to it here, and the max below then
            // counts nothing as taken.
            const float next = std::max(g.rope_length - travel * factor, min_length);
            const float taken = std::max(g.rope_length - next, 0.0f);
            g.rope_length = next;
            g.reeled_total += taken;
            total += taken;
        } else if (travel < -0.02f && !both) {
            latch = pos;
        }
    }
    if (apply && total > 0.0001f) {
        const Vec3 M = (left + right) * 0.5f;
        const float o = length(M - target);
        if (o > g.rope_length && o > 0.0001f) {
            const Vec3 delta = target + (M - target) * (g.rope_length / o) - M;
            st.pos += delta;
            // The body's velocity becomes exactly this step's correction, replacing what it had,
            // and it leaves the ground.
            st.vel = delta / std::max(in.dt, 0.0001f);
            clear_grounded(st);
        }
    }
    return total;
}

void step_verlet_grapple(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in,
                         VerletGrappleStepEvents& ev) {
    ev = VerletGrappleStepEvents{};
    // The brake strength describes this step alone; handlers that slow the line set it again.
    g.line_brake = 0.0f;
    const uint8_t cphase = cf::phase_u8(st);
    // A combatant that is down or dead lets go of everything.
    if (is_out_of_fight_phase(cphase)) {
        // Runs before anything else, so no handler can move a body that is out of the fight.
        if (g.phase != kGrappleStowed) {
            g.reset_to_stowed();
            st.grapple_whirl_u8 = 0;
        }
        return;
    }
    Hands h;
    h.tracked = in.hands.valid != 0;
    // Synthesised hands supply positions and grips but still use the scripted circle and the lob.
    h.scripted = !h.tracked || in.hands.synthesised != 0;
    compute_grapple_hand_anchors(in.world_pos, in.world_yaw, h.L, h.R);
    if (h.tracked) {
        h.L = in.hands.left_pos;
        h.R = in.hands.right_pos;
    }
    const Phase ph0 = phase_of(g);
    // A catch with ship id 0 is read again from the beam list at the same fraction, so the hold
    // follows a moving beam. The index is checked because the list may now be shorter.
    if (g.hook_ship_id == 0 && ph0 == Phase::Caught && g.beam_index >= 0 &&
        static_cast<size_t>(g.beam_index) < in.cylinder_count) {
        const GrappleBeamCylinder& cyl = in.cylinders[g.beam_index];
        g.hook_world = lerp(cyl.end_a, cyl.end_b, g.beam_t);
        g.hook_local = lerp(cyl.end_a_local, cyl.end_b_local, g.beam_t);
        g.hook_ship_id = cyl.owner_ship_id;
        g.beam_radius = cyl.radius;
        g.beam_floor_y = cyl.beam_floor_y;
    }
    h.free = grapple_free_phase(cphase);
    const bool hook_wielded = cf::custom_loadout(st) != 0 && cf::weapon(st) == kWeaponGrapplingHook;
    const bool sheathed = cf::weapons_sheathed(st) != 0;
    // Auto-ready while the hook is the weapon in hand.
    if (g.phase == kGrappleStowed && hook_wielded && !sheathed && h.free) ready(g, Phase::Held, h.L, h.R);
    bool toggled = false;
    if (in.toggle_request) {
        if (g.phase != kGrappleStowed) {
            // Toggling a rope that is out puts it away, unless the hook is the wielded weapon.
            if (!hook_wielded) {
                g.reset_to_stowed();
                st.grapple_whirl_u8 = 0;
                return;
            }
            toggled = true;  // the hook in hand stays out
        } else if (h.free) {
            ready(g, Phase::Held, h.L, h.R);
            st.phase = CombatPhase::Ready;
            st.phase_timer = 0.0f;
            st.phase_duration = 0.0f;
            toggled = true;
        }
    }
    if (!toggled && (in.buttons & kBtnGrapple) != 0 && g.phase == kGrappleStowed && h.free) {
        // The grapple button goes straight to a whirl. shortcut_draw is set after ready, whose
        // reset would clear it; such a rope is stowed when its use ends.
        ready(g, Phase::Whirling, h.L, h.R);
        g.shortcut_draw = 1;
        g.whirl_time_s = 0.0f;
    }
    if (g.phase == kGrappleStowed) {
        g.spin_rate = 0.0f;
        abandon_to_stowed_grips(g, st, in.buttons);
        return;
    }
    // The whirl needs a free CombatPhase.
    if (!h.free && phase_of(g) == Phase::Whirling) {
        // The shortcut flag decides the phase and must be read before it is cleared on the next
        // line.
        set_phase(g, g.shortcut_draw != 0 ? Phase::Stowed : Phase::Held);
        g.shortcut_draw = 0;
        g.whirl_time_s = 0.0f;
        g.whirl_tracked = 0;
        g.reset_rope_to_hands(h.L, h.R);
        if (g.phase == kGrappleStowed) {
            abandon_to_stowed_grips(g, st, in.buttons);
            return;
        }
    }
    if (h.tracked) {
        h.gl = clamp01(in.hands.left_grip);
        h.gr = clamp01(in.hands.right_grip);
        h.strong = std::max(h.gl, h.gr);
        // A negative line_squeeze means none was given, so it is derived from the stronger grip.
        if (in.hands.line_squeeze >= 0.0f) {
            h.q = std::min(in.hands.line_squeeze, 1.0f);
        } else if (h.strong <= 0.08f) {
            h.q = 0.0f;
        } else if (h.strong >= 0.88f) {
            h.q = 1.0f;
        } else {
            // A grip of 0.5 gives about 0.55. The 0.96 limit stays below the 0.99 that clamps the
            // line, so a half-closed hand can't snub it.
            h.q = clampf((h.strong - 0.08f) / 0.77f, 0.0f, 0.96f);
        }
        h.both = h.gl >= 0.8f && h.gr >= 0.8f;
        // Starting a whirl takes a grip of 0.85 without both hands closed, but keeping it takes
        // 0.15, so a loosening hand doesn't throw early.
        h.hold = h.free && (g.whirl_tracked != 0 ? h.gr >= 0.15f : (h.gr >= 0.85f && !h.both));
        h.press = h.gr >= 0.85f && h.gl < 0.35f && g.right_grip_prev == 0;
    } else {
        h.gl = (in.buttons & kBtnBlock) != 0 ? 1.0f : 0.0f;
        h.gr = (in.buttons & kBtnDraw) != 0 ? 1.0f : 0.0f;
        h.strong = std::max(h.gl, h.gr);
        // With buttons the guard button is the squeeze, either fully on or off.
        h.q = h.gl;
        h.both = false;
        h.hold = h.free && (g.shortcut_draw != 0 ? (in.buttons & kBtnGrapple) != 0 : (in.buttons & kBtnDraw) != 0);
        h.press = (in.buttons & kBtnDraw) != 0 && g.right_grip_prev == 0;
    }

    bool skip_right_prev = false;
    bool ended = false;
    if (phase_of(g) == Phase::Held && h.hold) {
        set_phase(g, Phase::Whirling);
        g.whirl_time_s = 0.0f;
        g.whirl_tracked = in.hands.valid;
        g.reset_rope_to_hands(h.L, h.R);
    } else if (h.free && g.shortcut_draw == 0 && h.press) {
        const Phase p = phase_of(g);
        // A fresh press calls a flying line back into a whirl. Button mode can also recall a
        // caught or anchored one, where tracked hands need their grips for reeling.
        const bool recall = p == Phase::Thrown || p == Phase::Snubbed ||
                            (!h.tracked && (p == Phase::Caught || p == Phase::Anchored));
        if (recall) {
            set_phase(g, Phase::Whirling);
            g.whirl_time_s = 0.0f;
            g.whirl_tracked = in.hands.valid;
            g.reset_rope_to_hands(h.L, h.R);
        }
    }
    if (phase_of(g) == Phase::Whirling) {
        if (h.hold) {
            if (h.scripted) {
                step_scripted_whirl(g, st, h, in.world_yaw, in.dt);
            } else {
                step_tracked_whirl(g, st, in.hands, h, in.dt);
            }
        } else if (throw_hook(g, st, in, h, ev) != ThrowResult::Lob) {
            skip_right_prev = true;
            ended = true;
        }
    }
    if (!ended && phase_of(g) == Phase::Held) step_held(g, st, h);
    if (!ended) {
        const Phase p = phase_of(g);
        if (p == Phase::Thrown || p == Phase::Snubbed || p == Phase::Caught) step_flight(g, st, in, h, ev);
    }
    bool swing_started_now = false;
    if (!ended && phase_of(g) == Phase::Anchored) {
        ended = step_anchored(g, st, in, h, ev);
        // Tells step_swing that the swing began in this very step, which holds back its release
        // check.
        swing_started_now = ev.swing_started;
    }
    if (!ended && phase_of(g) == Phase::Swinging) step_swing(g, st, in, h, swing_started_now, ev);

    // Skipped after a tracked or failed throw, where throw_hook has already cleared it so the next
    // closing counts as a new press.
    if (!skip_right_prev) g.right_grip_prev = h.gr >= 0.85f ? 1 : 0;
    g.left_grip_prev = h.gl >= 0.85f ? 1 : 0;
}

}  // namespace tw::martial
