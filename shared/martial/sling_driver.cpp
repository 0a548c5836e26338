/*
 * Turns a held attack or a tracked hand into a whirling sling stone, and its release into a shot.
 * Each tick first rules out a busy sling arm, disabling phases, defence and feints, and each of
 * these resets the whirl. A tracked hand then simulates the stone on its cord, while button play
 * follows a timed path of wind-up, peak window and steady spin. Letting go throws at once or
 * schedules the throw for the next peak, and a scheduled throw finishes on later ticks whatever
 * the button does. Both paths publish the whirl angle, charge and flag bits in the combatant
 * state.
 */
#include "shared/martial/sling_driver.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/martial/sling_shot.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr uint8_t kBitWhirling = 1u << 0;
constexpr uint8_t kBitBeat = 1u << 3;
constexpr uint8_t kBitSpin = 1u << 4;
constexpr uint8_t kBitScheduled = 1u << 5;
constexpr uint8_t kBitCurve = 1u << 6;
constexpr uint8_t kKeep = 0x80;

// The whirl stops: the stone is still and every sling bit but 7 is cleared.
void stop_whirl(CombatantState& s, SlingRuntimeState& rt) {
    // Leaves hand_whirling, cord_rate, the curve sense and the plane hold alone, so a throw does
    // not forget the chosen plane.
    rt.whirl_time = 0.0f;
    rt.whirl_angle = 0.0f;
    rt.revolutions = 0;
    rt.whirling = 0;
    rt.releasing = 0;
    cf::driver_charge(s) = 0;
    s.ranged_state_flags &= kKeep;
    cf::sling_whirl(s) = 0;
}

void full_reset_sling_driver(CombatantState& s, SlingRuntimeState& rt) {
    // The stone's position and velocity are left stale; the next grip sets them afresh.
    rt.hand_whirling = 0;
    rt.cord_rate = 0.0f;
    stop_whirl(s, rt);
}

bool busy(const SlingRuntimeState& rt) { return rt.whirling != 0 || rt.releasing != 0 || rt.hand_whirling != 0; }

// Maps a turn onto 0 to 255, with negative angles wrapped first: pi gives 128 and -pi/2 gives 191.
uint8_t phase_byte(float angle) {
    float m = std::fmod(angle, kTwoPi);
    if (m < 0.0f) m += kTwoPi;
    return static_cast<uint8_t>(clampf(std::round(m / kTwoPi * 255.0f), 0.0f, 255.0f));
}

uint8_t gauge(float frac01) {
    // Written as a negated test so that NaN also gives 0. Any positive fraction shows at least 1,
    // so 0 means no charge at all.
    if (!(frac01 > 0.0f)) return 0;
    return static_cast<uint8_t>(clampf(std::ceil(frac01 * 255.0f), 1.0f, 255.0f));
}

void set_bit(uint8_t& flags, uint8_t bit, bool on) {
    if (on) flags |= bit;
    else flags &= static_cast<uint8_t>(~bit);
}

SlingThrowDischarge throw_now(CombatantState& s, SlingRuntimeState& rt, bool on_beat, bool sweet, bool timed,
                              SlingBeatEdge edge, uint32_t seed) {
    // The whirl is cleared before the shot is built, so the beat result has to arrive through the
    // arguments and not through the angle or revolutions.
    stop_whirl(s, rt);
    return build_sling_shot(s, rt, on_beat, sweet, timed, edge, seed);
}

Vec3 unit_or_down(const Vec3& v) {
    const float l = length(v);
    // A stone right on top of the hand has no cord direction; hanging down avoids dividing by
    // almost zero.
    return l > 1e-6f ? v / l : Vec3{0.0f, -1.0f, 0.0f};
}

SlingThrowDischarge step_hand(CombatantState& s, SlingRuntimeState& rt, const SlingHandInput& in, float dt,
                              uint32_t seed) {
    SlingThrowDischarge d;
    // The floor keeps the divisions by h below finite when dt is 0.
    const float h = std::max(dt, 1e-4f);
    if (rt.hand_whirling == 0) {
        // The grip needs 0.8 to start but only falls through to a release under 0.18, so a
        // wavering grip between the two changes nothing. The starting tick goes on into the
        // holding code below.
        if (in.grip < 0.8f || !sling_has_ammo(s) || s.stamina < 5.0f) return d;
        rt.hand_whirling = 1;
        rt.whirling = 1;
        rt.whirl_time = 0.0f;
        rt.stone_pos = in.hand + Vec3{0.0f, -kSlingCordM, 0.0f};
        rt.stone_vel = Vec3{};
        rt.prev_hand_pos = in.hand;
        rt.prev_hand_vel = Vec3{};
    } else if (in.grip < 0.18f) {
        const Vec3 cord = unit_or_down(rt.stone_pos - in.hand);
        const Vec3 rel = rt.stone_vel - rt.prev_hand_vel;
        // The stone leaves with the hand's velocity plus its own motion around the hand. The part
        // along the cord is removed because a rigid cord allows none.
        const Vec3 vel = in.hand_vel + rel - cord * dot(cord, rel);
        // Read before the reset, which zeroes cord_rate.
        const float rate = rt.cord_rate;
        const Vec3 origin = rt.stone_pos;
        full_reset_sling_driver(s, rt);
        const float speed = length(vel);
        // Too slow to throw: the whirl has already been reset and no shot is built.
        if (speed < 1.8f) return d;
        // Either a fast stone or a fast whirl counts as strong. The sweet rate of 18.5 lies above
        // 15, so a sweet throw is always strong too.
        const bool strong = speed >= 11.5f || rate >= 15.0f;
        d = build_sling_shot(s, rt, strong, rate >= 18.5f, !strong, kSlingEdgePeak, seed);
        if (d.fired != 0) {
            // A speed of 13.5 gives u = 1 and a shot speed of 55. A speed of 2.7 is lifted to u =
            // 0.28, or 15.4, while its damage factor is held at 0.4.
            const float u = clampf(speed / 13.5f, 0.28f, 1.1f);
            d.speed = 55.0f * u;
            d.damage = d.damage * clampf(u, 0.4f, 1.15f);
            d.hand_thrown = 1;
            d.hand_origin = origin;
            d.hand_velocity = vel / speed * d.speed;
            d.whirl_rate = rate;
            d.curve_accel = 0.0f;
        }
        return d;
    }
    // Holding: the stone follows the hand on a rigid cord.
    Vec3 hv = in.hand_vel;
    // When the input reports practically no hand velocity, it is derived from the change in
    // position. That needs the old prev_hand_pos, so the update comes after.
    if (length_sq(hv) < 1e-5f) hv = (in.hand - rt.prev_hand_pos) / h;
    rt.prev_hand_pos = in.hand;
    // stone_vel was stored as hand velocity plus relative motion, so last tick's hand velocity is
    // the one to subtract.
    Vec3 rel = rt.stone_vel - rt.prev_hand_vel;
    const float hand_speed = length(hv);
    if (hand_speed < 0.05f) {
        // A still hand lets the swing die away, to about 43% after 0.1 s.
        rel = rel * exp_f(-8.5f * h);
    } else {
        const Vec3 cord = unit_or_down(rt.stone_pos - in.hand);
        Vec3 drive{};
        const float prev_speed = length(rt.prev_hand_vel);
        if (prev_speed > 0.05f) {
            // Dividing by both speeds leaves the sine of the angle the hand's path turned through,
            // and dividing by h makes it a rate. Only the turning counts here, not how fast the
            // hand moves; the rate is capped at 28.
            Vec3 turn = cross(hv, rt.prev_hand_vel) / (h * hand_speed * prev_speed);
            const float tl = length(turn);
            if (tl > 28.0f) turn = turn * (28.0f / tl);
            drive = cross(turn, cord) * kSlingCordM;
        }
        // A straight swing hardly turns, so the hand's motion across the cord drives the stone
        // instead.
        if (length(drive) < 0.5f) drive = (hv - cord * dot(hv, cord)) * 2.4f;
        // The blend is capped at 1 so a long tick cannot overshoot: h = 0.02 moves 28% of the way
        // and h = 0.1 all of it.
        rel = rel + (drive - rel) * std::min(14.0f * h, 1.0f);
    }
    rt.prev_hand_vel = hv;
    const Vec3 moved = rt.stone_pos + (hv + rel) * h;
    const Vec3 cord = unit_or_down(moved - in.hand);
    // The free step may stretch the cord, so the stone is pulled back to cord length and then
    // loses its speed along the new cord direction.
    rt.stone_pos = in.hand + cord * kSlingCordM;
    rel = rel - cord * dot(rel, cord);
    rt.stone_vel = hv + rel;
    rt.cord_rate = length(rel) / kSlingCordM;
    rt.whirl_time = std::min(rt.whirl_time + h, 1.6f);
    rt.whirl_angle = wrap_angle(rt.whirl_angle + h * rt.cord_rate);
    uint8_t& f = s.ranged_state_flags;
    f |= kBitWhirling;
    set_bit(f, kBitSpin, rt.cord_rate >= 10.0f);
    // The beat bit comes on at the same rate that makes a release strong.
    set_bit(f, kBitBeat, rt.cord_rate >= 15.0f);
    cf::driver_charge(s) = gauge(clampf(rt.cord_rate / 18.0f, 0.0f, 1.0f));
    cf::sling_whirl(s) = phase_byte(rt.whirl_angle);
    return d;
}

// Wind-up angle: from 0.65 pi toward the first peak window.
float windup_angle(float t) { return 0.65f * kPi + t / kSlingWindupEndS * (0.7f * kPi); }

}  // namespace

uint32_t sling_step_seed(uint32_t input_seq, uint64_t entity_id) {
    // Depends on nothing but its two arguments, so callers with the same input and entity get the
    // same 16-bit seed.
    return (input_seq ^ (static_cast<uint32_t>(entity_id) * 0x85EBCA77u)) & 0xFFFFu;
}

bool sling_has_ammo(const CombatantState& s) {
    if (s.ranged_quiver_count > 0) return true;
    // With an empty pouch, spares count only for kind 2 (the low seven bits) and kind 3 (bit 7).
    // Kinds 0 and 1 have nothing to fall back on.
    const uint8_t kind = s.ranged_ammo_kind & 3u;
    return (kind == 2 && (s.ranged_spare_bundles & 0x7F) != 0) || (kind == 3 && (s.ranged_spare_bundles & 0x80) != 0);
}

SlingThrowDischarge step_balearic_sling_driver(CombatantState& s, SlingRuntimeState& rt, AttackKind pressed_kind,
                                               bool attack_held, bool curve_held, bool feint, bool parry,
                                               bool block_held, uint32_t seed, float dt, const SlingHandInput* hand) {
    SlingThrowDischarge d;
    // Runs ahead of the early returns so the plane hold expires even while the sling cannot be
    // used.
    rt.plane_hold_s = std::max(rt.plane_hold_s - dt, 0.0f);
    const uint8_t pressed = static_cast<uint8_t>(pressed_kind);
    const bool tracked = hand != nullptr && hand->tracked != 0;
    // A bulwark shield on the sling arm leaves no hand free.
    if (s.custom_class != 0 && s.offhand == 2 && (s.missing_bones & 0x30u) == 0) {
        // Reported only when the player tries to use the sling, not on every tick the shield is
        // worn.
        if (attack_held || pressed != 0 || (tracked && hand->grip >= 0.8f)) d.hands_busy = 1;
        full_reset_sling_driver(s, rt);
        return d;
    }
    const uint8_t p = cf::phase_u8(s);
    namespace ph = combat_phase;
    if (p == ph::kFlinched || p == ph::kParryStunned || p == ph::kShattered || p == ph::kRisingFromGrave ||
        p == ph::kReequipping || p == ph::kDowned || p == ph::kReassembling || (s.missing_bones & 0xC0u) != 0 ||
        (s.flags & cf::kStatusEmptyHanded) != 0) {
        // These states end the whirl without setting interrupted, unlike the defensive ones below.
        full_reset_sling_driver(s, rt);
        return d;
    }
    if (parry || (block_held && combatant_has_live_shield(s)) || p == ph::kParryActive || p == ph::kShieldGuard) {
        if (busy(rt) || rt.revolutions != 0) d.interrupted = 1;
        full_reset_sling_driver(s, rt);
        return d;
    }
    // Tested after the defence check, so a parry and a feint on the same tick report an
    // interruption. A feint with nothing under way falls through.
    if (feint && busy(rt)) {
        full_reset_sling_driver(s, rt);
        d.cancelled = 1;
        return d;
    }
    if (tracked) return step_hand(s, rt, *hand, dt, seed);

    // Plane choice from the press.
    if (pressed == 3 || pressed == 4) {
        s.sling_plane = 1;
        // For three seconds a plain press of kind 1 or 2 cannot put the plane back to 0.
        rt.plane_hold_s = 3.0f;
    } else if (pressed == 5) {
        s.sling_plane = 2;
        rt.plane_hold_s = 3.0f;
    } else if ((pressed == 1 || pressed == 2) && rt.plane_hold_s <= 0.0f) {
        s.sling_plane = 0;
        rt.curve_sense = pressed == 2 ? 1 : (curve_held ? 1 : 0);
    }
    // Holding curve only switches the sense on; a later press of kind 1 without it switches it
    // off.
    if (curve_held) rt.curve_sense = 1;

    // Comes before the held-button branch, so pressing again cannot stop or restart a scheduled
    // throw.
    if (rt.releasing != 0) {
        rt.release_time += dt;
        // The factor 1.35 brings the angle to the peak after about 74% of the delay, ahead of the
        // throw itself.
        const float k = rt.release_delay <= 1e-4f ? 1.35f : std::min(1.35f * rt.release_time / rt.release_delay, 1.0f);
        rt.whirl_angle += (kTwoPi - rt.whirl_angle) * k;
        cf::sling_whirl(s) = phase_byte(rt.whirl_angle);
        // The small tolerance stops rounding from costing an extra tick.
        if (rt.release_time + 1e-5f >= rt.release_delay) {
            return throw_now(s, rt, rt.release_on_beat != 0, false, rt.release_on_beat == 0, rt.release_edge, seed);
        }
        return d;
    }
    uint8_t& f = s.ranged_state_flags;
    if (attack_held) {
        if (rt.whirling == 0) {
            if (!sling_has_ammo(s) || s.stamina < 5.0f) return d;
            rt.whirling = 1;
            rt.whirl_angle = kPi;
            rt.revolutions = 0;
            rt.whirl_time = 0.0f;
        }
        rt.whirl_time += dt;
        const float t = rt.whirl_time;
        cf::driver_charge(s) = gauge(t / 1.6f);
        f |= kBitWhirling;
        set_bit(f, kBitCurve, rt.curve_sense != 0);
        if (t >= kSlingWindupEndS && t <= kSlingPeakWindowEndS) {
            // Runs from 1.35 pi to a full turn in 0.08 s, which puts the stone at the peak.
            rt.whirl_angle = 1.35f * kPi + (t - kSlingWindupEndS) / 0.08f * (0.65f * kPi);
            f |= kBitBeat;
            f &= static_cast<uint8_t>(~kBitSpin);
        } else if (t < kSlingSpinStartS) {
            rt.whirl_angle = windup_angle(t);
            f &= static_cast<uint8_t>(~(kBitBeat | kBitSpin));
        } else {
            f |= kBitSpin;
            rt.whirl_angle += kSlingSpinRadPerS * dt;
            // A loop, because a long tick may cover more than one turn. The angle stays below a
            // full turn, which the release code relies on.
            while (rt.whirl_angle >= kTwoPi) {
                rt.whirl_angle -= kTwoPi;
                rt.revolutions += 1;
            }
            // Dividing the wrapped angle by the spin rate gives the time from the peak in seconds,
            // negative before it and positive after.
            set_bit(f, kBitBeat, std::fabs(wrap_angle(rt.whirl_angle) / kSlingSpinRadPerS) <= kSlingBeatS);
            // Only the steady spin costs stamina, and reaching 0 does not end it.
            s.stamina = std::max(s.stamina - 2.6f * dt, 0.0f);
        }
        cf::sling_whirl(s) = phase_byte(rt.whirl_angle);
        return d;
    }
    if (rt.whirling == 0) return d;
    const float t = rt.whirl_time;
    // The first peak window is the one button release that counts as sweet.
    if (t >= kSlingWindupEndS && t <= kSlingPeakWindowEndS) return throw_now(s, rt, true, true, false, kSlingEdgePeak, seed);
    if (t >= kSlingSpinStartS) {
        const float wrapped = wrap_angle(rt.whirl_angle);
        const float o = wrapped / kSlingSpinRadPerS;
        if (std::fabs(o) > kSlingBeatS) {
            // Past the peak, the stone must finish the turn; before it, only the small remaining
            // angle is left.
            const float to_peak = o > 0.0f ? kTwoPi - rt.whirl_angle : -wrapped;
            rt.whirling = 0;
            rt.releasing = 1;
            rt.release_time = 0.0f;
            // Half a turn to go waits 0.074 s. Anything under roughly 0.3 of a turn waits the
            // minimum of 0.045 s.
            rt.release_delay = clampf(to_peak / kTwoPi * 0.148f, 0.045f, 0.148f);
            rt.release_on_beat = 0;
            rt.release_edge = kSlingEdgePeak;
            f &= static_cast<uint8_t>(~kBitBeat);
            f |= kBitScheduled;
            return d;
        }
        const SlingBeatEdge edge = o < -0.015f ? kSlingEdgeEarly : (o > 0.015f ? kSlingEdgeLate : kSlingEdgePeak);
        // A release slightly early is held back to land on the peak: o = -0.012 waits 0.012 s and
        // still counts as on the beat. Later ones are thrown at once.
        if (o < -0.008f) {
            rt.whirling = 0;
            rt.releasing = 1;
            rt.release_time = 0.0f;
            rt.release_delay = -o;
            rt.release_on_beat = 1;
            rt.release_edge = edge;
            f &= static_cast<uint8_t>(~kBitBeat);
            f |= kBitScheduled;
            return d;
        }
        return throw_now(s, rt, true, false, false, edge, seed);
    }
    // Outside the peak window and before the spin, a hold of 0.08 s or more gives a plain throw
    // with no beat. A shorter tap only clears the whirl and builds no shot.
    if (t >= 0.08f) return throw_now(s, rt, false, false, false, kSlingEdgePeak, seed);
    rt.whirling = 0;
    rt.whirl_time = 0.0f;
    cf::driver_charge(s) = 0;
    f &= kKeep;
    cf::sling_whirl(s) = 0;
    return d;
}

}  // namespace tw::martial
