/*
 * Advances one archer's bow by one tick and reports what came of it in a BowShotDischarge. The
 * step function first handles whatever cancels a draw, then takes either the tracked-hands path or
 * the key path. Both keep their progress in BowRuntimeState and mirror it into the combatant's
 * flag bits and charge gauge. With keys the draw grows with time held; with hands it follows the
 * distance between them. On release, the draw state is copied before it is cleared, an arrow is
 * spent, and base values by bow are set before the arrow kind adjusts them.
 */
#include "shared/martial/bow_driver.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/martial/martial_geometry.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

constexpr uint8_t kBitDrawing = 1u << 0;
constexpr uint8_t kBitLit = 1u << 1;
constexpr uint8_t kBitTremor = 1u << 2;
constexpr uint8_t kBitSweet = 1u << 3;
// Clearing this mask also puts out a lit arrow, so code that needs the lit or tremor bit must copy
// the flags first.
constexpr uint8_t kLowFour = kBitDrawing | kBitLit | kBitTremor | kBitSweet;
constexpr float kDegToRadBowDriver = 0.017453292f;

void drain(float& stamina, float amount) { stamina = std::max(stamina - amount, 0.0f); }

void clear_bits(CombatantState& s, uint8_t bits) { s.ranged_state_flags &= static_cast<uint8_t>(~bits); }

// Moves up to 16 spare arrows into an empty quiver; bit 7 of the spare byte
// is not an arrow count and stays. False when no arrow was there to move.
bool refill_quiver(CombatantState& s) {
    const uint8_t spare = s.ranged_spare_bundles & 0x7F;
    if (spare == 0) return false;
    const uint8_t take = std::min<uint8_t>(spare, 16);
    // Overwrites the count, so the quiver must be empty on entry. With a spare byte of 0x94 (bit 7
    // plus 20 arrows), 16 move over and 0x84 remains.
    s.ranged_quiver_count = take;
    s.ranged_spare_bundles = static_cast<uint8_t>((s.ranged_spare_bundles & 0x80) | (spare - take));
    return true;
}

void spend_arrow(CombatantState& s) {
    // Callers check for a nonzero count first; at 0 the byte would wrap to 255.
    s.ranged_quiver_count = static_cast<uint8_t>(s.ranged_quiver_count - 1);
    // The quiver is topped up as soon as the last arrow leaves. quiver_refilled is not set here,
    // only by a refill at the start of a draw.
    if (s.ranged_quiver_count == 0) refill_quiver(s);
}

uint8_t arrow_kind(const CombatantState& s) { return static_cast<uint8_t>(12 + s.ranged_ammo_kind % 3); }

// Pitch and hammer-tip arrows fly slower; a lit pitch arrow carries fire.
void apply_arrow_kind(const CombatantState& s, uint8_t flags_before, BowShotDischarge& d) {
    const uint8_t k = s.ranged_ammo_kind % 3;
    if (k == 2) {
        d.speed = 0.95f * d.speed;
        // Uses the flags copied before release, as the live lit bit is already cleared by now. A
        // lit warbow arrow ends with 8 | 2 = 10.
        if ((flags_before & kBitLit) != 0) d.arrow_flags = static_cast<uint8_t>(d.arrow_flags | 2u);
    } else if (k == 1) {
        d.speed = 0.94f * d.speed;
        d.damage = 0.92f * d.damage;
    }
}

void full_reset(CombatantState& s, BowRuntimeState& rt, bool attack_held) {
    rt.drawing = 0;
    rt.sweet_latch = 0;
    rt.draw_time = 0.0f;
    rt.draw_fraction = 0.0f;
    rt.peak_fraction = 0.0f;
    rt.letting_down = 0;
    rt.prev_hold = attack_held ? 1 : 0;
    cf::driver_charge(s) = 0;
    clear_bits(s, kBitDrawing | kBitTremor | kBitSweet);  // a lit arrow stays lit
}

// Clears only the runtime; callers reset the gauge and flag bits themselves. aim_dir and
// bow_hand_pos are left alone because a hand release reads them afterwards.
void zero_draw(BowRuntimeState& rt) {
    rt.draw_time = 0.0f;
    rt.draw_fraction = 0.0f;
    rt.peak_fraction = 0.0f;
    rt.drawing = 0;
    rt.sweet_latch = 0;
    rt.prev_hold = 0;
    rt.letting_down = 0;
}

// Key path step 7b: one tick more of draw. False when the warbow's arms gave
// out (the step ends at once).
bool continue_draw(CombatantState& s, BowRuntimeState& rt, bool warbow, float dt, BowShotDischarge& d) {
    rt.draw_time += dt;
    s.ranged_state_flags |= kBitDrawing;
    cf::driver_charge(s) = quantise_draw_gauge(rt.draw_time);
    const float t = rt.draw_time;
    if (warbow) {
        drain(s.stamina, 4.5f * dt);
        // The latch lasts for the whole draw, so easing back below the sweet spot and drawing
        // again does not report it twice.
        if (t >= kWarbowSweetStartS && rt.sweet_latch == 0) {
            rt.sweet_latch = 1;
            d.sweet_spot_entered = 1;
        }
        if (t < kWarbowSweetStartS) {
            clear_bits(s, kBitTremor | kBitSweet);
        } else if (t <= kWarbowSweetEndS) {
            s.ranged_state_flags |= kBitSweet;
            clear_bits(s, kBitTremor);
        } else {
            s.ranged_state_flags |= kBitTremor;
            clear_bits(s, kBitSweet);
            // This comes on top of the 4.5 above, so holding past the sweet spot costs 18.5
            // stamina per second until the draw collapses. The arrow stays in the quiver.
            drain(s.stamina, 14.0f * dt);
            if (s.stamina <= 0.1f) {
                rt.drawing = 0;
                rt.sweet_latch = 0;
                rt.draw_time = 0.0f;
                cf::driver_charge(s) = 0;
                clear_bits(s, kLowFour);
                d.dry_release = 1;
                return false;
            }
        }
    } else {
        if (t >= kShortbowFullDrawS) s.ranged_state_flags |= kBitDrawing | kBitSweet;
        // Over-drawing the shortbow costs stamina and steadiness but never ends the draw, unlike
        // the warbow.
        if (t > kShortbowTremorS) {
            s.ranged_state_flags |= kBitTremor;
            drain(s.stamina, 6.0f * dt);
        }
    }
    return true;
}

// Key path step 7: a new draw, then its first tick. False when nothing starts.
bool start_draw(CombatantState& s, BowRuntimeState& rt, bool warbow, float dt, BowShotDischarge& d) {
    if (s.ranged_quiver_count == 0) {
        // With no arrow left, or too little stamina below, no draw begins yet the result is still
        // true, so the caller goes on to record prev_hold. False comes only from continue_draw.
        if (!refill_quiver(s)) return true;
        d.quiver_refilled = 1;
    }
    if (s.stamina < 4.0f) return true;
    rt.drawing = 1;
    rt.sweet_latch = 0;
    rt.draw_time = 0.0f;
    return continue_draw(s, rt, warbow, dt, d);
}

void release_keys(CombatantState& s, BowRuntimeState& rt, bool warbow, uint32_t seed, BowShotDischarge& d) {
    // Flags and draw time are copied because the lines below wipe both, and the shot is computed
    // from them.
    const uint8_t flags = s.ranged_state_flags;
    const float t = rt.draw_time;
    rt.drawing = 0;
    rt.sweet_latch = 0;
    rt.draw_time = 0.0f;
    cf::driver_charge(s) = 0;
    clear_bits(s, kLowFour);
    // Too short a draw drops the shot before spend_arrow, so the arrow is kept.
    if (t < (warbow ? 0.24f : 0.14f) || s.ranged_quiver_count == 0) {
        d.dry_release = 1;
        return;
    }
    spend_arrow(s);
    d.fired = 1;
    d.projectile_kind = arrow_kind(s);
    const bool tremor = (flags & kBitTremor) != 0;
    if (warbow) {
        float c = clampf(t / kWarbowFullDrawS, 0.0f, 1.0f);
        d.speed = 23.0f + 15.0f * c;
        // Inside the sweet window a draw counts as at least 0.92: speed 23 + 15 x 0.92 = 36.8 and
        // damage (0.48 + 0.52 x 0.92) x 58, about 55.6.
        if (t >= kWarbowSweetStartS && t <= kWarbowSweetEndS && c < 0.92f) {
            c = 0.92f;
            d.speed = 36.8f;
        }
        if (tremor) d.speed = d.speed * 0.92f;
        d.damage = (0.48f + 0.52f * c) * 58.0f;
        d.drag = 0.024f;
        d.radius = 0.1f;
        d.arrow_flags = 8;
        drain(s.stamina, 9.0f);
    } else {
        const float b = clampf(t / kShortbowFullDrawS, 0.0f, 1.0f);
        d.speed = 20.0f + 14.0f * b;
        d.damage = (0.52f + 0.48f * b) * 32.0f;
        d.drag = 0.055f;
        d.radius = 0.085f;
        d.arrow_flags = 16;
        drain(s.stamina, 5.5f);
    }
    apply_arrow_kind(s, flags, d);
    if (tremor) {
        // A let-down can bring t back under the threshold while the tremor bit still stands; the
        // clamp then holds the excess at 0. A warbow loosed at 2.35 s has an excess of 1.0 and an
        // amplitude of 3.4 degrees; the most is 4.3.
        const float over = clampf(t - (warbow ? kWarbowSweetEndS : kShortbowTremorS), 0.0f, 1.5f);
        const float amp = (1.6f + 1.8f * over) * kDegToRadBowDriver;
        // Yaw and pitch take different seed bytes, and nothing random is drawn, so equal seed and
        // draw time give equal sway.
        d.sway_yaw = sin_f(static_cast<float>(seed & 0xFFu) * 0.37f + t * 19.0f) * amp;
        d.sway_pitch = 0.8f * cos_f(static_cast<float>((seed >> 8) & 0xFFu) * 0.29f + t * 23.0f) * amp;
    }
}

void step_hands(CombatantState& s, BowRuntimeState& rt, bool warbow, const BowHandInput& h, float dt,
                BowShotDischarge& d) {
    const float full = warbow ? kWarbowFullDrawS : kShortbowFullDrawS;
    const Vec3 span = h.bow_hand - h.string_hand;
    const float dist = length(span);
    // Hands that nearly coincide give no usable direction, so the body's aim stands in and the
    // division by a tiny length is avoided.
    const Vec3 dir = dist > 1e-4f ? span / dist : yaw_pitch_forward(s.yaw, s.pitch);
    // Hands 0.18 m apart are no draw, 0.45 m half and 0.72 m full. During a let-down the hands'
    // distance is ignored and the last fraction falls by 2.8 per second.
    const float frac = h.let_down != 0 ? std::max(rt.draw_fraction - 2.8f * dt, 0.0f)
                                       : clampf((dist - 0.18f) / 0.54f, 0.0f, 1.0f);
    // Starting needs a firmer grip than holding on, so a grip wavering around 0.5 does not loose
    // the arrow.
    const bool holding = rt.drawing != 0 ? h.grip >= 0.2f : h.grip >= 0.5f;
    if (holding) {
        if (rt.drawing == 0) {
            if (s.ranged_quiver_count == 0) {
                if (!refill_quiver(s)) return;
                d.quiver_refilled = 1;
            }
            if (s.stamina < 4.0f) return;
            rt.drawing = 1;
            rt.sweet_latch = 0;
            rt.draw_time = 0.0f;
            rt.draw_fraction = 0.0f;
            rt.peak_fraction = 0.0f;
        }
        rt.bow_hand_pos = h.bow_hand;
        rt.string_hand_pos = h.string_hand;
        // Saved on every held tick: the shot leaves along the last held aim, not along wherever
        // the hands are once the grip opens.
        rt.aim_dir = dir;
        rt.peak_fraction = std::max(rt.peak_fraction, frac);
        // Expressed as seconds so that the gauge reads the same as for a key draw.
        rt.draw_time = full * frac;
        rt.draw_fraction = frac;
        s.ranged_state_flags |= kBitDrawing;
        cf::driver_charge(s) = quantise_draw_gauge(full * frac);
        if (warbow) {
            drain(s.stamina, 4.5f * frac * dt);
            if (frac < 0.65f) {
                clear_bits(s, kBitSweet);
            } else {
                s.ranged_state_flags |= kBitSweet;
                if (rt.sweet_latch == 0) {
                    rt.sweet_latch = 1;
                    d.sweet_spot_entered = 1;
                }
            }
        } else if (frac >= 0.85f) {
            s.ranged_state_flags |= kBitSweet;
        }
        return;
    }
    if (rt.drawing == 0) return;
    const uint8_t flags = s.ranged_state_flags;
    // Must be read before zero_draw sets it to 0.
    const float i = rt.draw_fraction;
    zero_draw(rt);
    cf::driver_charge(s) = 0;
    clear_bits(s, kLowFour);
    if (i < 0.12f || s.ranged_quiver_count == 0) {
        d.dry_release = 1;
        return;
    }
    spend_arrow(s);
    d.fired = 1;
    d.projectile_kind = arrow_kind(s);
    d.hand_aimed = 1;
    d.hand_dir = rt.aim_dir;
    d.hand_origin = rt.bow_hand_pos;
    d.hand_fraction = i;
    if (warbow) {
        d.speed = 9.0f + 29.0f * i;
        d.damage = (0.22f + 0.78f * i) * 58.0f;
        d.drag = 0.024f;
        d.radius = 0.1f;
        d.arrow_flags = 8;
        drain(s.stamina, 9.0f * i);
    } else {
        d.speed = 8.5f + 25.5f * i;
        d.damage = (0.25f + 0.75f * i) * 32.0f;
        d.drag = 0.055f;
        d.radius = 0.085f;
        d.arrow_flags = 16;
        drain(s.stamina, 5.5f * i);
    }
    apply_arrow_kind(s, flags, d);
}

}  // namespace

uint8_t quantise_draw_gauge(float t) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(t > 0.0f)) return 0;
    // Rounding up with a floor of 1 makes any started draw visible: 1.1 s gives 127.5, stored as
    // 128. Clamping before the cast keeps long draws at 255.
    const float v = std::ceil(t / kDrawGaugeFullS * 255.0f);
    return static_cast<uint8_t>(clampf(v, 1.0f, 255.0f));
}

uint32_t bow_step_seed(uint32_t input_seq, uint64_t entity_id) {
    // Multiplying by an odd constant keeps different low halves different, so two such archers on
    // the same input sequence get different seeds.
    return input_seq ^ (static_cast<uint32_t>(entity_id) * 0x9E3779B1u);
}

BowRuntimeState idle_bow_runtime() {
    BowRuntimeState rt;
    rt.aim_dir = Vec3{0.0f, 0.0f, -1.0f};
    return rt;
}

BowShotDischarge step_archery_bow_driver(CombatantState& s, BowRuntimeState& rt, MartialDriverId driver,
                                         bool attack_held, bool attack_pressed, bool feint, bool parry,
                                         uint32_t seed, float dt, const BowHandInput* hands, bool block_held) {
    BowShotDischarge d;
    const bool warbow = driver == kDriverWarbow;
    const bool tracked = hands != nullptr && hands->tracked != 0;
    // Out of Idle, disarmed, crawling or an arm gone: the draw drops silently.
    if (s.phase != CombatPhase::Ready || (s.flags & (cf::kStatusEmptyHanded | cf::kStatusCrawling)) != 0 ||
        (s.missing_bones & 0xF0u) != 0 || (parry && !tracked && !block_held)) {
        // Nothing is reported to the caller here, not even a dry release. Parry cancels a key draw
        // only without block held, since block with attack means let-down.
        full_reset(s, rt, attack_held);
        return d;
    }
    // A feint, unlike the reset above, reports a dry release and also clears the lit bit.
    if (feint && rt.drawing == 1) {
        zero_draw(rt);
        cf::driver_charge(s) = 0;
        clear_bits(s, kLowFour);
        d.dry_release = 1;
        return d;
    }
    if (tracked) {
        step_hands(s, rt, warbow, *hands, dt, d);
        return d;
    }
    if (attack_held && block_held && rt.drawing != 0) {
        // Let-down: the string eases forward; the arrow stays nocked even at 0.
        const float full = warbow ? kWarbowFullDrawS : kShortbowFullDrawS;
        rt.letting_down = 1;
        // Eases 2.6 full draws per second, so a full draw is slack in about 0.38 s. `drawing`
        // stays 1, and dropping block while still holding attack resumes from the time left.
        rt.draw_time = std::max(rt.draw_time - 2.6f * full * dt, 0.0f);
        rt.draw_fraction = std::min(rt.draw_time / full, 1.0f);
        cf::driver_charge(s) = quantise_draw_gauge(rt.draw_time);
        if (rt.draw_fraction < 0.12f) clear_bits(s, kBitSweet);
    } else {
        rt.letting_down = 0;
        // A tap shorter than a tick arrives as pressed but not held. It still starts a draw, which
        // a later tick without attack held then releases.
        if (!attack_held) {
            if (rt.drawing != 0) release_keys(s, rt, warbow, seed, d);
            else if (attack_pressed && !start_draw(s, rt, warbow, dt, d)) return d;
        } else if (rt.drawing != 0) {
            if (!continue_draw(s, rt, warbow, dt, d)) return d;
        } else if (!start_draw(s, rt, warbow, dt, d)) {
            return d;
        }
    }
    rt.prev_hold = attack_held ? 1 : 0;
    return d;
}

}  // namespace tw::martial
