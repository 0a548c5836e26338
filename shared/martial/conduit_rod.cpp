/*
 * Turns a caster's buttons or swing into a MageCastDischarge, a record of what to launch, raise or
 * push. The rod driver steps once per tick and keeps its timers in ConduitRuntimeState, while the
 * cadence beat and the overcharge gauge live in the combatant's record. It drains stamina itself
 * and also reports the cost of a bolt. The swing evaluation keeps no state and changes nothing: it
 * only reports a cost. Both scale stamina by the same armor factor.
 */
#include "shared/martial/conduit_rod.h"

#include <algorithm>
#include <cmath>

#include "shared/character/equipment.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

// Stops at zero, so a penalty can take less than its full amount. Bolts with a cost compare the
// stamina first.
void drain_conduit_rod(float& stamina, float amount) { stamina = std::max(stamina - amount, 0.0f); }

// The overcharge gauge and the cadence beat are cleared together.
void clear_charge(CombatantState& s) {
    s.conduit_charge = 0;
    cf::driver_charge(s) = 0;
}

// Clears the cadence beat too, so the next press starts again with the first bolt.
void end_overcharge(CombatantState& s, ConduitRuntimeState& rt) {
    rt.overcharging = 0;
    rt.overcharge_s = 0.0f;
    clear_charge(s);
}

// The cost must be passed even when it is 0, because the record's default is 8. For the same
// reason a rod record with `fired` 0 still shows a cost of 8.
void bolt(MageCastDischarge& d, float speed, float radius, float damage, float lifetime_s, float cost) {
    d.fired = 1;
    d.projectile_kind = 9;
    d.speed = speed;
    d.radius = radius;
    d.damage = damage;
    d.lifetime_s = lifetime_s;
    d.stamina_cost = cost;
}

MageCastDischarge defaults_for(const CombatantState& s) {
    MageCastDischarge d;
    d.element = s.spell_element;
    return d;
}

}  // namespace

// Metal 10 and cloth 5 give 1 + 0.45 - 0.1 = 1.35. Metal 20 would give 1.9 and is held at 1.85.
float cast_armor_factor(const CombatantState& s) {
    float metal = 0.0f;
    float cloth = 0.0f;
    count_armor_materials_weighted(s, metal, cloth);
    return clampf(1.0f + 0.045f * metal - 0.02f * cloth, 0.78f, 1.85f);
}

MageCastDischarge step_conduit_rod_driver(CombatantState& s, ConduitRuntimeState& rt, bool attack_pressed,
                                          bool attack_held, bool feint, float dt) {
    MageCastDischarge d = defaults_for(s);
    const uint8_t p = cf::phase_u8(s);
    // Phases 9-12 or empty hands drop the charge and the beat without a bolt or a cost.
    if ((p >= 9 && p <= 12) || (s.flags & cf::kStatusEmptyHanded) != 0) {
        rt.overcharging = 0;
        rt.prev_hold = 0;
        rt.overcharge_s = 0.0f;
        clear_charge(s);
        return d;
    }
    const float c = cast_armor_factor(s);
    // 99 stands for "long ago"; the cap keeps the timer from growing without end.
    rt.since_cast_s = std::min(rt.since_cast_s + dt, 99.0f);
    // The combo lapses after 0.68 s, so a late press is a first bolt again and not a penalty.
    if (s.conduit_charge != 0 && rt.since_cast_s > kConduitCadenceMaxS) s.conduit_charge = 0;
    if (feint && rt.overcharging != 0) {
        drain_conduit_rod(s.stamina, 8.0f * c);
        end_overcharge(s, rt);
        return d;
    }
    if (attack_held && p == 0) {
        rt.overcharge_s += dt;
        // The gauge runs from 1 to 255 over the time to the backfire: 0.58 s of 1.16 s gives
        // 127.5, rounded up to 128.
        cf::driver_charge(s) =
            static_cast<uint8_t>(clampf(std::ceil(rt.overcharge_s / kConduitBackfireS * 255.0f), 1.0f, 255.0f));
        // Until this point the hold does not block the cadence, so a press sends its bolt at once
        // while the overcharge begins to build.
        if (rt.overcharge_s >= kConduitOverchargeStartS) rt.overcharging = 1;
        if (rt.overcharge_s >= kConduitBackfireS) {
            d.backfire = 1;
            end_overcharge(s, rt);
            return d;
        }
    } else if (rt.overcharging != 0 && !attack_held) {
        // Must be copied before end_overcharge sets the time to zero.
        const float held_s = rt.overcharge_s;
        end_overcharge(s, rt);
        // A release at 0.8 s is stronger and cheaper, 14 against 18 before armor; one at 0.3 s or
        // 1.1 s gets the weak bolt. With too little stamina the charge is lost and nothing flies.
        const bool sweet = held_s >= 0.5f && held_s <= 1.05f;
        const float cost = c * (sweet ? 14.0f : 18.0f);
        if (s.stamina >= cost) {
            drain_conduit_rod(s.stamina, cost);
            bolt(d, sweet ? 44.0f : 26.0f, sweet ? 0.26f : 0.18f, sweet ? 48.0f : 22.0f, 1.85f, cost);
            d.empowered = sweet ? 1 : 0;
        }
        rt.prev_hold = attack_held ? 1 : 0;
        return d;
    } else if (!attack_held) {
        // A release before 0.22 s ends here without a bolt. A button held outside phase 0 matches
        // no branch, so its time stands still.
        rt.overcharge_s = 0.0f;
        cf::driver_charge(s) = 0;
    }
    rt.prev_hold = attack_held ? 1 : 0;
    if (!attack_pressed || rt.overcharging != 0 || (p != 0 && p != 3)) return d;
    const float t = rt.since_cast_s;
    uint8_t& beat = s.conduit_charge;
    // After a bolt the next press must come between 0.2 s and 0.68 s: at 0.1 s it breaks the combo
    // and costs 10 times the armor factor, at 0.3 s it continues.
    if (beat != 0 && t < kConduitCadenceMinS) {
        beat = 0;
        rt.since_cast_s = 99.0f;
        drain_conduit_rod(s.stamina, 10.0f * c);
        d.cadence_broken = 1;
    } else if (beat == 1) {
        beat = 2;
        rt.since_cast_s = 0.0f;
        bolt(d, 34.0f, 0.2f, 25.0f, 1.7f, 0.0f);
    } else if (beat == 2) {
        // The third bolt closes the combo, and the next press pays for a first bolt again.
        beat = 0;
        rt.since_cast_s = 99.0f;
        bolt(d, 40.0f, 0.24f, 36.0f, 1.85f, 0.0f);
        d.empowered = 1;
    } else {
        const float cost = 6.0f * c;
        // Too little stamina leaves the beat at 0, so only a paid first bolt opens the two free
        // ones.
        if (s.stamina < cost) return d;
        drain_conduit_rod(s.stamina, cost);
        beat = 1;
        rt.since_cast_s = 0.0f;
        bolt(d, 28.0f, 0.17f, 20.0f, 1.6f, cost);
    }
    return d;
}

MageCastDischarge evaluate_swing_cast_discharge(const CombatantState& s, MartialDriverId driver, AttackKind kind,
                                                float yaw_rate) {
    MageCastDischarge d = defaults_for(s);
    const bool staff = driver == kDriverBattleStaff;
    const float c = cast_armor_factor(s);
    const uint8_t k = static_cast<uint8_t>(kind);
    const uint8_t element = s.spell_element;
    // Any driver other than the battle staff gets the wand values.
    auto pick = [staff](float wand, float st) { return staff ? st : wand; };
    if (k == 1 || k == 2) {
        d.fired = 1;
        d.projectile_kind = 5;
        d.side_offset = k == 1 ? 0.26f : -0.26f;
        d.speed = pick(25.5f, 27.0f);
        d.radius = pick(0.19f, 0.28f);
        d.damage = pick(24.0f, 32.0f);
        d.lifetime_s = 1.75f;
        const float r = std::isfinite(yaw_rate) ? yaw_rate : 0.0f;
        // A turn of 2 rad/s adds -4.4, so kind 1 gets -15.9, or about -10.3 with the staff. The
        // turn's share stops at 6.5, below the base of 11.5, so it can never reverse the curve.
        const float curve = (k == 1 ? -11.5f : 11.5f) + clampf(-2.2f * r, -6.5f, 6.5f);
        d.curve_accel = curve * pick(1.0f, 0.65f);
        d.stamina_cost = pick(7.5f, 14.0f) * c;
        if (staff && element == 1) {
            d.gale_push = 1;
            d.gale_range = 6.2f;
            d.gale_speed = 12.5f;
        }
        return d;
    }
    if (k == 3 || k == 4) {
        d.stamina_cost = pick(11.5f, 18.0f) * c;
        switch (element) {
            case 0:
                // A barrier leaves `fired` at 0, so a caller must test raise_barrier as well.
                d.raise_barrier = 1;
                d.barrier_variant = 0;
                d.barrier_distance = pick(3.1f, 3.8f);
                d.barrier_half_extent = staff ? Vec3{0.85f, 1.65f, 0.85f} : Vec3{0.62f, 1.35f, 0.62f};
                d.barrier_lifetime_s = pick(5.2f, 6.5f);
                d.barrier_lift = pick(7.2f, 8.4f);
                d.damage = pick(20.0f, 28.0f);
                break;
            case 1:
                d.fired = 1;
                d.projectile_kind = 1;
                d.speed = 26.0f;
                d.radius = 0.34f;
                d.damage = pick(16.0f, 22.0f);
                d.lifetime_s = 0.85f;
                d.gale_push = 1;
                d.gale_range = pick(4.6f, 6.0f);
                d.gale_speed = pick(9.8f, 13.0f);
                break;
            case 2:
                d.fired = 1;
                d.projectile_kind = 6;
                d.speed = pick(18.5f, 21.0f);
                // The only lobbed cast: lift works against gravity, and the wand's shot peaks
                // after 4.4 / 11.5, about 0.38 s.
                d.lift = pick(4.4f, 5.2f);
                d.gravity = 11.5f;
                d.radius = pick(0.26f, 0.34f);
                d.damage = pick(32.0f, 42.0f);
                d.lifetime_s = 2.4f;
                break;
            default:
                // Takes element 3 and anything above it. The barrier lift keeps its default of 0.
                d.raise_barrier = 1;
                d.barrier_variant = 2;
                d.barrier_distance = pick(3.2f, 4.0f);
                d.barrier_half_extent = staff ? Vec3{1.85f, 0.25f, 1.85f} : Vec3{1.35f, 0.25f, 1.35f};
                d.barrier_lifetime_s = 4.0f;
                d.damage = pick(14.0f, 20.0f);
                break;
        }
        return d;
    }
    // Reached by every kind outside 1-4, including 0, so a caller must not ask when there was no
    // swing.
    d.fired = 1;
    d.projectile_kind = 7;
    d.launch_bone = 1;
    d.speed = pick(36.0f, 38.0f);
    d.radius = pick(0.14f, 0.18f);
    if (element == 0) {
        d.damage = pick(28.0f, 36.0f);
        d.earthen = 1;
    } else {
        d.damage = pick(26.0f, 34.0f);
    }
    d.lifetime_s = 1.55f;
    d.stamina_cost = pick(7.0f, 13.0f) * c;
    return d;
}

}  // namespace tw::martial
