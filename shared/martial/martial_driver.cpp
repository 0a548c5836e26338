/*
 * Advances one fighter's melee state by one tick, through two phase machines that work on the same
 * CombatantState. resolve_martial_driver yields the driver id that the directional step and its
 * helpers branch on. Each machine takes the tick's requests, moves the phase timer on, ends a
 * phase that has run out and, from Ready, starts at most one new action. Some requests are passed
 * by reference and used up on the way, and the result bits tell the caller what began or ended. A
 * blade clash that runs out sets a flag that makes the next attack from Ready a riposte.
 */
#include "shared/martial/martial_driver.h"

#include <algorithm>
#include <cmath>

#include "shared/character/combat_modifiers.h"
#include "shared/character/equipment.h"  // kShieldArmBones
#include "shared/character/weapons.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"  // the input button bits
#include "shared/base/math.h"

namespace tw::martial {
namespace {

constexpr float kPitchLimit = 1.3089969f;  // 75 degrees
constexpr uint16_t kSwordArmBones = 0xC0;

bool disarmed(const CombatantState& s) { return (s.flags & cf::kStatusEmptyHanded) != 0; }
bool crawling(const CombatantState& s) { return (s.flags & cf::kStatusCrawling) != 0; }
// The stagger has no flag of its own here: it is read from the shield-bash stance bit, and it
// blocks both start_parry and the spear brace.
bool kick_staggered(const CombatantState& s) { return (s.martial_flags & cf::kStanceShieldBash) != 0; }

using cf::clear_to_ready;

// Pays a cost that was checked beforehand; never below 0.
void pay(CombatantState& s, float cost) { s.stamina = std::max(s.stamina - cost, 0.0f); }

// A custom class goes by its main weapon; among the presets, class 1 and all classes above 4 count
// as zweihander wielders.
bool wields_zweihander(const CombatantState& s) {
    return s.custom_class != 0 ? s.main_weapon == kWeaponZweihander : (s.loadout == 1 || s.loadout > 4);
}

// No chain from a swing's end when the stamina is spent or the weapon is
// gone from the hand: the queued attack is dropped.
bool may_chain(const CombatantState& s, uint8_t queued) { return queued != 0 && s.stamina > 8.0f && !disarmed(s); }

// Stamina regeneration factor for the carried weight: 0 kg gives 1.18, 20 kg gives 1.18 - 0.26 =
// 0.92, and from about 41 kg on it stays at the floor of 0.65.
float weight_factor(float carried_kg) { return std::clamp(1.18f - 0.013f * carried_kg, 0.65f, 1.18f); }

void regen_martial_driver(CombatantState& s, float per_s, float dt) { s.stamina = std::min(s.stamina + per_s * dt, 100.0f); }

// Tourney attack start (the tourney spec's timings).
void start_tourney_attack(CombatantState& s, uint8_t kind, bool riposte, bool chained, uint8_t& pending) {
    // An empty-handed fighter starts nothing, and pending is left as it was. Otherwise the factors
    // multiply: a chained swing of a two-handed weapon with a shield-arm bone missing takes 0.88 *
    // 1.35 = 1.188 times the plain windup. A chained swing raises the combo count by one and any
    // other start sets it back to 0.
    if (disarmed(s)) return;
    const TourneySpec& spec = tourney_spec_for(s);
    float d = spec.windup_s * (riposte ? spec.riposte_windup_factor : 1.0f);
    d = d * (chained ? 0.88f : 1.0f);
    if (spec.two_handed != 0 && (s.missing_bones & kShieldArmBones) != 0) d = d * 1.35f;
    cf::enter_phase(s, combat_phase::kWindup, d);
    cf::set_attack(s, kind);
    cf::combo_count(s) = chained ? static_cast<uint8_t>(cf::combo_count(s) + 1) : 0;
    pending = 0;
}

// The directional start_parry.
bool start_parry(CombatantState& s, MartialDriverId driver, const PhaseContext& ctx) {
    // The shield is asked about before the empty hand, so a disarmed fighter with a live shield
    // can still guard. A false return means that no phase was entered.
    if (kick_staggered(s)) return false;
    if (is_shield_ready(s)) {
        cf::enter_phase(s, combat_phase::kShieldGuard, 10.0f);
        return true;
    }
    if (disarmed(s)) return false;
    cf::enter_phase(s, combat_phase::kParryActive, driver == kDriverSwingCastFencer ? 0.24f : ctx.parry_active_s);
    return true;
}

// Phases in which step_directional_phase returns at once: the timer stands still, no request is
// consumed, and whatever ends them has to happen outside that step.
bool frozen_phase(uint8_t p) {
    return p == 11 || p == 12 || p == 17 || p == 18 || p == 19 || p == 20 || p == 21 || p == 23;
}

}  // namespace

// Entry i belongs to driver id i (5 is the rune weaver), so the order has to follow the driver
// ids.
const char* const kMartialDriverNames[kDriverCount] = {
    "Directional Melee",        "Tourney Classic (Rera 1)",   "Swing-Cast Fencer",
    "Battle-Staff Caster",      "Cadence Conduit",            "Necro Rune-Weaver",
    "Skirmish Shortbow",        "Heavy Yew Warbow",           "Balearic Bone-Sling",
    "Polearm & Spear-Brace",    "Shield & Rigging Breaker",   "Half-Sword & Mordhau",
    "Pendulum Chain-Flail",     "Surgical Weak-Spot Dagger",  "Improvised Loose-Bone Club",
    "Verlet Grappling Hook",    "Cavalry Jousting Lance",
};

// The table is indexed by weapon and holds driver ids, for example weapon 3 gives 13 and weapon 23
// gives 16. Its size follows kWeaponKindCount, so a weapon kind added without an entry here would
// read 0, the directional driver.
MartialDriverId default_driver_for_weapon(WeaponKind w) {
    // Weapons 0-23; anything above reads driver 0.
    static constexpr uint8_t kByWeapon[kWeaponKindCount] = {0, 11, 0, 13, 0, 5, 3, 2, 4, 5, 1, 1,
                                                           1, 6,  7, 8,  9, 9, 10, 10, 12, 14, 15, 16};
    return w < kWeaponKindCount ? kByWeapon[w] : kDriverDirectional;
}

// Classes 5 and up get the half-sword driver, in step with wields_zweihander, which counts them as
// zweihander wielders.
MartialDriverId preset_class_driver(uint8_t loadout) {
    static constexpr uint8_t kByClass[5] = {0, 11, 0, 3, 5};
    return loadout < 5 ? kByClass[loadout] : kDriverHalfSword;
}

// The first match wins: ring law 1 inside the ground overrides even a driver set on the fighter.
// Next comes the fighter's own martial_driver; any value from kDriverCount up means that none was
// chosen, and the weapon or the preset class decides.
MartialDriverId resolve_martial_driver(const CombatantState& s, RingLaw law, bool in_ground) {
    if (law == 1 && in_ground) return kDriverTourneyClassic;
    if (s.martial_driver < kDriverCount) return s.martial_driver;
    return s.custom_class != 0 ? default_driver_for_weapon(s.main_weapon) : preset_class_driver(s.loadout);
}

// The ground is an upright cylinder around (16, 9.5, 4), 3.2 up and down and 8.5 in radius. At a
// fitting height, x = 22 and z = 9 lie sqrt(36 + 25) = 7.8 from the axis and are inside; z = 11
// gives 9.2 and is outside.
bool in_tourney_ground(ArenaId arena, const Vec3& p) {
    if (arena != ArenaId::GraveyardHub) return false;
    // Written as a negated <= so that a NaN height is rejected too.
    if (!(std::fabs(p.y - 9.5f) <= 3.2f)) return false;
    const float dx = p.x - 16.0f;
    const float dz = p.z - 4.0f;
    return std::sqrt(dx * dx + dz * dz) <= 8.5f;
}

// These three tables are filled by position, so a field added to or moved within TourneySpec
// shifts the values unless all three are changed with it.
const TourneySpec kTourneyLongswordSpec = {"Tourney Longsword", 0.92f, 5.4f, 0.34f, 0.30f, 0.42f, 0.68f,
                                           {32.f, 38.f, 34.f, 18.f}, 0, 1, 0, 0, 1.3f, 0.25f, 1.35f};
const TourneySpec kTourneyZweihanderSpec = {"Tourney Zweihander", 1.52f, 5.05f, 0.48f, 0.44f, 0.54f, 0.72f,
                                            {46.f, 56.f, 44.f, 26.f}, 1, 1, 0, 0, 3.2f, 0.35f, 2.4f};
const TourneySpec kTourneyMaulSpec = {"Tourney Maul", 1.18f, 4.95f, 0.56f, 0.38f, 0.62f, 0.75f,
                                      {54.f, 78.f, 36.f, 38.f}, 1, 0, 1, 0, 4.6f, 0.65f, 1.0f};

// Returns a reference to one of the three constant tables, so the result stays valid after the
// call. Custom classes go by main weapon; of the presets, 0 and 4 take the longsword, 2 the maul
// and the rest the zweihander.
const TourneySpec& tourney_spec_for(const CombatantState& s) {
    if (s.custom_class != 0) {
        // Weapons 1-12: Z, M, L, L, L, Z, L, L, Z, L, Z, M; anything else L.
        static constexpr char kPick[13] = {'L', 'Z', 'M', 'L', 'L', 'L', 'Z', 'L', 'L', 'Z', 'L', 'Z', 'M'};
        const char c = s.main_weapon <= 12 ? kPick[s.main_weapon] : 'L';
        return c == 'Z' ? kTourneyZweihanderSpec : c == 'M' ? kTourneyMaulSpec : kTourneyLongswordSpec;
    }
    if (s.loadout == 0 || s.loadout == 4) return kTourneyLongswordSpec;
    if (s.loadout == 2) return kTourneyMaulSpec;
    return kTourneyZweihanderSpec;
}

// Outside Release and KickAlt the aim jumps straight to the target. In those two phases the turn
// is capped per tick, so a blow already under way can't be whipped round.
void apply_tourney_classic_aim_delta(CombatantState& s, float target_yaw, float target_pitch, float dt) {
    const float tp = std::clamp(target_pitch, -kPitchLimit, kPitchLimit);
    if (s.phase != CombatPhase::Release && s.phase != CombatPhase::KickAlt) {
        s.yaw = wrap_angle(target_yaw);
        s.pitch = tp;
        return;
    }
    // The largest yaw step for this tick, smaller for a heavier weapon. At 2 kg the factor is 1.12
    // - 0.09 = 1.03, so a tick of 0.02 s allows about 0.067 radians of yaw and 0.85 of that in
    // pitch.
    const float c = dt * 3.2288592f * std::clamp(1.12f - 0.045f * tourney_spec_for(s).weight_kg, 0.84f, 1.12f);
    // The difference is wrapped before it is clamped, so the turn takes the short way when the
    // target lies across the wrap point.
    s.yaw = wrap_angle(s.yaw + std::clamp(wrap_angle(target_yaw - s.yaw), -c, c));
    s.pitch = std::clamp(s.pitch + std::clamp(tp - s.pitch, -0.85f * c, 0.85f * c), -kPitchLimit, kPitchLimit);
}

bool is_shield_ready(const CombatantState& s) { return combatant_has_live_shield(s); }

// One tick of the tourney rules. It first deals with the current phase, noting in next whether
// that phase timed out or left the fighter idle, then handles the timeout, then starts something
// new if idle. pending is an attack asked for now; queued is one held back until a Release ends.
// The returned bits report what happened.
uint64_t step_tourney_classic_phase(CombatantState& s, uint8_t& pending, uint8_t& queued, bool parry,
                                    bool block_held, bool feint, bool kick, uint8_t special, bool hit_this_swing,
                                    bool whiff_rule, float dt, bool cftp) {
    const uint8_t p0 = cf::phase_u8(s);
    if (p0 == combat_phase::kShattered || p0 == combat_phase::kRisingFromGrave) return 0;
    uint64_t out = 0;
    if (special != 0 && special != 3) out |= kTourneyOtherSpecial;
    s.rune_strokes = 0;
    s.rune_stroke_count = 0;
    s.draw_level = 0;  // the ward-sigil byte: tourney fighters stand unwarded
    const bool shield_ready = is_shield_ready(s);
    // An attack asked for during a swing or its recovery waits in a queue of one, where a later
    // request replaces an earlier one.
    if (s.phase == CombatPhase::Release || s.phase == CombatPhase::Recovery) {
        if (pending != 0) queued = pending;
        pending = 0;
    }
    s.phase_timer += dt;

    enum class Next { End, Timeout, Idle };
    // End means nothing more happens this tick, Timeout that the phase has run its time, and Idle
    // that a new action may start at once.
    Next next = Next::End;
    bool from_windup_checked = false;
    if (s.phase == CombatPhase::Windup) {
        from_windup_checked = true;
        // Parry is tested before feint, so with both pressed, cftp on and 14 stamina the windup
        // turns into a guard.
        if (parry && cftp && s.stamina >= 14.0f) {
            pay(s, 14.0f);
            if (shield_ready) cf::enter_phase(s, combat_phase::kShieldGuard, 10.0f);
            else if (!disarmed(s)) cf::enter_phase(s, combat_phase::kParryActive, 0.45f);
            out |= kTourneyGuardFromWindup;
            from_windup_checked = false;  // the new phase goes through step 7
        } else if (feint && s.stamina >= 14.0f) {
            pay(s, 14.0f);
            clear_to_ready(s);
            out |= kTourneyFeint;
            // Going on as Idle lets a pending attack or a kick start in the very tick of the
            // feint.
            next = Next::Idle;
        } else if (s.phase_timer >= s.phase_duration) {
            next = Next::Timeout;
        }
    }
    if (!from_windup_checked && next == Next::End) {
        const uint8_t p = cf::phase_u8(s);
        // Phase 6 lasts as long as block is held and is left out of the timeout test below, so its
        // 10 second duration doesn't end it.
        if (p == 6 && !block_held) {
            clear_to_ready(s);
            next = Next::Idle;
        } else if (p != 0 && p != 6 && s.phase_timer >= s.phase_duration) {
            next = Next::Timeout;
        } else if (p == 0) {
            next = Next::Idle;
        }
    }
    if (next == Next::Timeout) {
        // Set back to End first, so only the cases that end in Ready go on to the idle step. A
        // windup that becomes a release, for instance, stops there for this tick.
        next = Next::End;
        switch (cf::phase_u8(s)) {
            case combat_phase::kWindup:
                cf::enter_phase(s, combat_phase::kRelease, tourney_spec_for(s).release_s);
                out |= kTourneyReleaseBegan;
                break;
            case combat_phase::kRelease: {
                // The miss is paid before the chain is judged, so it can cost the follow-up: 16
                // stamina drops to 7, which is not above 8, and the queued attack is lost.
                if (whiff_rule && !hit_this_swing) {
                    pay(s, 9.0f);
                    out |= kTourneyWhiffPaid;
                }
                if (may_chain(s, queued)) {
                    uint8_t k = queued;
                    // A queued 1 straight after a Slash is turned into 2; after another attack it
                    // stays 1, and other kinds pass unchanged.
                    if (k == 1) k = s.attack_kind == AttackKind::Slash ? 2 : 1;
                    queued = 0;
                    start_tourney_attack(s, k, false, true, pending);
                } else {
                    queued = 0;
                    cf::enter_phase(s, combat_phase::kRecovery, tourney_spec_for(s).recovery_s);
                }
                break;
            }
            case combat_phase::kParryActive: cf::enter_phase(s, combat_phase::kParryWhiff, 0.42f); break;
            case combat_phase::kKick: cf::enter_phase(s, combat_phase::kKickAlt, 0.22f); break;
            case combat_phase::kReequipping:
                clear_to_ready(s);
                out |= kTourneyEquipEnded;
                next = Next::Idle;
                break;
            case combat_phase::kBladeClash:
                clear_to_ready(s);
                // Spent by the next attack from Ready, which can come in this same tick because
                // next becomes Idle.
                s.flags |= cf::kStatusClashCombo;
                next = Next::Idle;
                break;
            default:
                clear_to_ready(s);
                next = Next::Idle;
                break;
        }
    }
    if (next == Next::Idle) {
        // Guarding goes before kick, sidearm and attack, in that order. While a guard is asked for
        // the others don't start, even if the fighter has neither shield nor weapon to guard with.
        if (!(parry || (shield_ready && block_held))) {
            if (kick && !crawling(s)) {
                cf::enter_phase(s, combat_phase::kKick, 0.16f);
            } else if (special == 3 && s.belt_sidearm < kNoWeapon) {
                cf::enter_phase(s, combat_phase::kReequipping, 0.8f);
            } else if (pending != 0) {
                const bool riposte = (s.flags & cf::kStatusClashCombo) != 0;
                s.flags &= static_cast<uint8_t>(~cf::kStatusClashCombo);
                // pending is both the kind and the value to reset; the kind is taken by value, so
                // zeroing pending inside the call does not disturb it.
                start_tourney_attack(s, pending, riposte, false, pending);
            }
        } else if (shield_ready) {
            cf::enter_phase(s, combat_phase::kShieldGuard, 10.0f);
        } else if (!disarmed(s)) {
            cf::enter_phase(s, combat_phase::kParryActive, 0.45f);
        }
    }
    return out;
}

bool is_half_sword_zweihander(const CombatantState& s, MartialDriverId driver) {
    return driver == kDriverHalfSword && (s.martial_flags & cf::kStanceHalfSword) != 0 && wields_zweihander(s);
}

// The half-sword grip gives up cleave altogether; otherwise the value comes from the tourney table
// or the weapon's own row, according to the driver.
float release_cleave(const CombatantState& s, MartialDriverId driver) {
    if (driver == kDriverTourneyClassic) return tourney_spec_for(s).cleave;
    return is_half_sword_zweihander(s, driver) ? 0.0f : effective_weapon_stats(s).cleave;
}

bool toggle_halfsword_grip(CombatantState& s, MartialDriverId driver) {
    if (driver != kDriverHalfSword || !wields_zweihander(s) || disarmed(s)) return false;
    // The grip can't change during windup or release. start_attack reads it for the windup time
    // and release_cleave for the cleave, so one swing keeps the same grip throughout.
    if (s.phase != CombatPhase::Ready && s.phase != CombatPhase::Recovery) return false;
    s.martial_flags ^= cf::kStanceHalfSword;
    return true;
}

// Returns whether the fighter is braced after this tick. Crouch and guard must both be held, along
// with the other conditions below, and losing one of them drops the brace at once.
bool step_spear_brace_state(CombatantState& s, MartialDriverId driver, uint16_t buttons, bool attack_pending,
                            bool kick, bool sidearm_draw, float dt) {
    const auto release = [&s] {
        s.martial_flags &= static_cast<uint16_t>(~cf::kStanceSpearBrace);
        return false;
    };
    if (driver != kDriverPolearm) return release();
    const bool may = (s.flags & cf::kStatusGrounded) != 0 && !disarmed(s) && !crawling(s) &&
                     (s.missing_bones & kSwordArmBones) == 0 && !kick && !sidearm_draw && !kick_staggered(s) &&
                     s.link_id == 0 && s.attached_rope_id == 0 && (buttons & kButtonCrouch) != 0 && (buttons & kButtonGuard) != 0 &&
                     !attack_pending;
    const uint8_t p = cf::phase_u8(s);
    // Only phases 0, 4 and 6 can hold a brace, so one can be taken up straight out of a guard but
    // not out of a swing.
    if (!may || (p != 0 && p != 4 && p != 6)) return release();
    const bool braced = (s.martial_flags & cf::kStanceSpearBrace) != 0;
    // Starting needs 4 stamina, but holding runs on down to 0.4. The gap keeps an exhausted
    // fighter from flickering in and out. A brace begun at exactly 4 lasts about 3.6 / 5.5 = 0.65
    // seconds.
    if (!braced && s.stamina < 4.0f) return false;
    if (p == 4 || p == 6) clear_to_ready(s);
    s.martial_flags |= cf::kStanceSpearBrace;
    s.stamina = std::max(s.stamina - 5.5f * dt, 0.0f);
    if (s.stamina > 0.4f) return true;
    return release();
}

// Packs strokes two bits each, the oldest in the lowest bits. Strokes 0, 1, 2, 3 make 4 + 32 + 192
// = 228. A fifth stroke pushes out the oldest: adding 1 gives 64 + 57 = 121, which reads 1, 2, 3,
// 1.
void append_rune_stroke(CombatantState& s, uint8_t stroke) {
    stroke &= 3;
    const uint8_t n = std::min<uint8_t>(s.rune_stroke_count, 4);
    if (n < 4) {
        // The mask keeps just the n strokes that count, so stale bits above them can't leak into
        // the new one.
        s.rune_strokes = static_cast<uint8_t>((s.rune_strokes & ((1u << (2 * n)) - 1u)) | (stroke << (2 * n)));
        s.rune_stroke_count = static_cast<uint8_t>(n + 1);
    } else {
        s.rune_strokes = static_cast<uint8_t>((stroke << 6) | (s.rune_strokes >> 2));
        s.rune_stroke_count = 4;
    }
}

// Compares the whole sequence, not its beginning: strokes 0, 1 spell miracle 1, but 0, 1, 2 spell
// nothing. 0 stands for no match, including counts below 2 or above 4.
uint8_t match_necro_rune_miracle(uint8_t strokes, uint8_t count) {
    const auto at = [strokes](int i) { return (strokes >> (2 * i)) & 3; };
    switch (count) {
        case 2: return (at(0) == 0 && at(1) == 1) ? 1 : 0;
        case 3:
            if (at(0) == 2 && at(1) == 3 && at(2) == 0) return 2;
            if (at(0) == 1 && at(1) == 2 && at(2) == 3) return 3;
            return 0;
        case 4:
            if (at(0) == 0 && at(1) == 2 && at(2) == 1 && at(3) == 3) return 4;
            if (at(0) == 1 && at(1) == 0 && at(2) == 2 && at(3) == 3) return 5;
            return 0;
        default: return 0;
    }
}

// Permission from the caller, the great staff or off hand 3 lets the element change in any phase
// that gets here. Off hands 1 and 2 forbid it, and the rest may change it only in Ready.
bool can_mage_cycle_element(const CombatantState& s, bool allowed) {
    if (allowed) return true;
    if (effective_weapon(s) == kWeaponElementalGreatStaff) return true;
    const OffhandKind o = effective_offhand(s);
    if (o == 3) return true;
    if (o == 1 || o == 2) return false;
    return s.phase == CombatPhase::Ready;
}

// Only drivers 2 to 5 are affected. Metal slows the regeneration, cloth and off hands 3 or 4 help
// it: metal 4, cloth 2 and off hand 3 give 1 - 0.22 + 0.06 + 0.08 = 0.92. Metal 10 alone would
// give 0.45 and is held at 0.48.
float compute_aether_stamina_regen_scale(const CombatantState& s, MartialDriverId driver) {
    if (driver < 2 || driver > 5) return 1.0f;
    float metal = 0.0f, cloth = 0.0f;
    count_armor_materials_weighted(s, metal, cloth);
    const OffhandKind o = effective_offhand(s);
    const float lantern = (o == 3 || o == 4) ? 0.08f : 0.0f;
    return std::clamp(1.0f - 0.055f * std::round(metal) + 0.03f * std::round(cloth) + lantern, 0.48f, 1.32f);
}

// tuning_scalar_a serves as the parry recovery and tuning_scalar_b as the whiff cost. What changes
// with the fighter or the tick, such as swing_hit, carried_kg and mob_archetype, is not set here.
PhaseContext phase_context_from_tuning(const ReraTuning& t) {
    PhaseContext c;
    c.parry_active_s = t.parry_window_s;
    c.parry_recovery_s = t.tuning_scalar_a;
    c.feint_stamina_cost = t.feint_stamina_cost;
    c.whiff_stamina_cost = t.tuning_scalar_b;
    c.stamina_regen_per_s = t.stamina_regen_per_s;
    c.cftp = t.cftp_enabled;
    return c;
}

// Starts a windup whose length is the weapon's own time multiplied by each factor that applies.
// Empty-handed it does nothing and keeps the queued attack, so a caller must look at the phase to
// learn whether a swing began.
void start_attack(CombatantState& s, MartialDriverId driver, uint8_t kind, bool riposte, bool chained,
                  uint16_t buttons, uint8_t mob_archetype, uint8_t& queued_attack) {
    if (disarmed(s)) return;
    const WeaponKind w = effective_weapon(s);
    const WeaponStats& row = effective_weapon_stats(s);
    bool g = false;
    // The two-handed grip counts only while its button is held. Custom classes go by weapon, and
    // weapon 16 also needs an empty off hand; presets 0 and 4 go by fixed weapon rows, and the
    // others always grip with both hands.
    if ((buttons & kButtonTwoHanded) != 0) {
        if (s.custom_class != 0) {
            switch (w) {
                case 1: case 2: case 6: case 9: case 11: case 12: case 17: case 19: case 23: g = true; break;
                case 13: case 14: case 22: g = false; break;
                case 16: g = effective_offhand(s) == 0; break;
                default: g = row.two_handed != 0; break;
            }
        } else if (s.loadout == 0) {
            g = kWeapons[0].two_handed != 0;
        } else if (s.loadout == 4) {
            g = kWeapons[5].two_handed != 0;
        } else {
            g = true;
        }
    }
    if (g) s.ranged_state_flags |= cf::kDriverTwoHandedSwing;
    else s.ranged_state_flags &= static_cast<uint8_t>(~cf::kDriverTwoHandedSwing);
    // The 1.35 applies once, whether the cause is the chosen grip or a two-handed weapon held with
    // a damaged shield arm. A chained heavy swing by archetype 1 takes 0.88 * 1.35 * 1.12 = 1.33
    // times the base.
    const bool heavy = g || (row.two_handed != 0 && (s.missing_bones & kShieldArmBones) != 0);

    float e = 1.0f;
    if (driver == kDriverSwingCastFencer || driver == kDriverBattleStaff) e = compute_aether_cast_windup_scale(s);
    if (is_half_sword_zweihander(s, driver)) e = e * 0.9f;
    if (riposte) e = e * row.riposte_windup_factor;
    if (chained) e = e * 0.88f;
    if (heavy) e = e * 1.35f;
    if (mob_archetype == 1) e = e * 1.12f;
    else if (mob_archetype == 2) e = e * 0.88f;
    else if (mob_archetype == 4) e = e * 1.18f;
    const float u = evaluate_underwater_melee_modifiers(melee_in_water(s), w, kind, false).windup;
    cf::enter_phase(s, combat_phase::kWindup, e * u * row.windup_s);
    cf::set_attack(s, kind);
    cf::combo_count(s) = chained ? static_cast<uint8_t>(cf::combo_count(s) + 1) : 0;
    queued_attack = 0;
}

namespace {

// Step 1: the rune weaver's strokes: a feint wipes them, a stroke adds one, an attack
// spells the miracle they make; other drivers keep none.
void step_rune_strokes(CombatantState& s, MartialDriverId driver, PhaseRequests& req, DirectionalResult& r) {
    if (driver == kDriverNecroRuneWeaver && !disarmed(s)) {
        // With strokes on hand the feint is used up here, so the same press can't also cancel a
        // windup or a cast in step 4.
        if (req.feint && s.rune_stroke_count != 0) {
            s.rune_strokes = 0;
            s.rune_stroke_count = 0;
            req.feint = false;
        } else if (req.rune_stroke >= 1 && req.rune_stroke <= 4) {
            // Requests 1 to 4 stand for strokes 0 to 3, and 5 wipes the sequence.
            append_rune_stroke(s, static_cast<uint8_t>(req.rune_stroke - 1));
            r.bits |= kDirRuneStrokeAdded;
        } else if (req.rune_stroke == 5) {
            s.rune_strokes = 0;
            s.rune_stroke_count = 0;
        }
        req.rune_stroke = 0;
        const uint8_t p = cf::phase_u8(s);
        // With two or more strokes the attack becomes a spelling attempt: the strokes and the
        // attack are gone even if nothing matches. With fewer it goes on as an ordinary swing.
        if (req.attack != 0 && s.rune_stroke_count >= 2 &&
            (p == combat_phase::kReady || p == combat_phase::kParryActive || p == combat_phase::kParryWhiff)) {
            r.miracle = match_necro_rune_miracle(s.rune_strokes, s.rune_stroke_count);
            r.bits |= kDirMiracleSpelled;
            s.rune_strokes = 0;
            s.rune_stroke_count = 0;
            req.attack = 0;
            req.queued_attack = 0;
            // A miracle that matched breaks off the parry; a failed one leaves it running.
            if (r.miracle != 0 && (p == combat_phase::kParryActive || p == combat_phase::kParryWhiff))
                clear_to_ready(s);
            // Miracle 4 also opens a short rib wiring, marked as channel kind 4 against the 2 of
            // an ordinary cast, but only with bone in reserve and the stamina for it.
            if (r.miracle == 4 && s.bone_reserve != 0) {
                const float cost = 24.0f * compute_aether_cost_scale(s);
                if (s.stamina >= cost) {
                    pay(s, cost);
                    cf::enter_phase(s, combat_phase::kRibWiring, 1.35f);
                    cf::channel_kind(s) = 4;
                }
            }
        }
    } else {
        req.rune_stroke = 0;
        if (s.rune_stroke_count != 0 || s.rune_strokes != 0) {
            s.rune_strokes = 0;
            s.rune_stroke_count = 0;
        }
    }
}

// Step 8, a cast from Ready: rib wiring with a light focus, else the aether of a spell
// focus or a light ward, when the stamina allows.
void begin_cast(CombatantState& s, const PhaseRequests& req, DirectionalResult& r) {
    if (!disarmed(s)) {
        const WeaponStats& row = effective_weapon_stats(s);
        const OffhandKind o = effective_offhand(s);
        const bool cast2 = req.action == 2;
        const bool caster = row.spell_focus != 0 || (!cast2 && o == 3);
        const bool light = o == 4 || row.ward_focus != 0;
        // Tried first, and free of stamina: action 2 with a light focus and bone in reserve wires
        // ribs even if the weapon could cast.
        if (cast2 && light && s.bone_reserve != 0) {
            cf::enter_phase(s, combat_phase::kRibWiring, 2.5f);
            cf::channel_kind(s) = 2;
            r.bits |= kDirCastBegan;
        } else if (caster && s.stamina >= (cast2 ? 22.0f : 18.0f) * compute_aether_cost_scale(s)) {
            cf::enter_phase(s, combat_phase::kChannellingAether, 0.56f * compute_aether_cast_windup_scale(s));
            cf::channel_kind(s) = req.action;
            r.bits |= kDirCastBegan;
        } else if (!cast2 && light && s.stamina >= 16.0f) {
            cf::enter_phase(s, combat_phase::kChannellingAether, 0.36f * compute_aether_cast_windup_scale(s));
            cf::channel_kind(s) = 1;
            r.bits |= kDirCastBegan;
        }
    }
}

// Steps 5-6: a phase that has run its time hands over to the next: parry to whiff, kick
// to its release, windup to release, release to recovery or the queued swing, a cast,
// a mend or an equip to Ready.
void end_timed_phase(CombatantState& s, MartialDriverId driver, PhaseRequests& req, const PhaseContext& ctx,
                     bool in_water, DirectionalResult& r) {
    switch (cf::phase_u8(s)) {
        case combat_phase::kParryActive: cf::enter_phase(s, combat_phase::kParryWhiff,
            driver == kDriverSwingCastFencer ? 0.24f : ctx.parry_recovery_s); break;
        case combat_phase::kKick:
            cf::enter_phase(s, combat_phase::kKickAlt, 0.22f);
            r.bits |= kDirKickReleaseBegan;
            break;
        case combat_phase::kKickAlt:
            if (driver == kDriverRiggingBreaker && !ctx.swing_hit) pay(s, 16.0f);
            clear_to_ready(s);
            break;
        case combat_phase::kWindup: {
            const auto m = evaluate_underwater_melee_modifiers(in_water, effective_weapon(s), cf::attack_u8(s), false);
            // The kind is read before the phase changes and written back after it, so the release
            // carries the same attack as the windup. Recovery does the same.
            const uint8_t kind = cf::attack_u8(s);
            cf::enter_phase(s, combat_phase::kRelease, effective_weapon_stats(s).release_s * m.release);
            cf::set_attack(s, kind);
            r.bits |= kDirReleaseBegan;
            break;
        }
        case combat_phase::kRelease: {
            // The fencer and the battle staff never pay for a miss. For the others the cost comes
            // off before may_chain looks at the stamina.
            if (ctx.whiff_rule && !ctx.swing_hit && driver != kDriverSwingCastFencer && driver != kDriverBattleStaff) {
                pay(s, ctx.whiff_stamina_cost);
                r.bits |= kDirWhiffPaid;
            }
            if (may_chain(s, req.queued_attack)) {
                uint8_t k = req.queued_attack;
                if (k == 1) k = s.attack_kind == AttackKind::Slash ? 2 : 1;
                start_attack(s, driver, k, false, true, req.buttons, ctx.mob_archetype, req.queued_attack);
                r.bits |= kDirWindupBegan;
            } else {
                req.queued_attack = 0;
                const auto m = evaluate_underwater_melee_modifiers(in_water, effective_weapon(s), cf::attack_u8(s),
                               false);
                const uint8_t kind = cf::attack_u8(s);
                cf::enter_phase(s, combat_phase::kRecovery, effective_weapon_stats(s).recovery_s * m.recovery);
                cf::set_attack(s, kind);
            }
            break;
        }
        case combat_phase::kChannellingAether:
            // The result gets only the bit, and the channel kind is zeroed just below, so a caller
            // that needs to know which cast ended has to read it before the step.
            r.bits |= kDirCastReleased;
            clear_to_ready(s);
            cf::channel_kind(s) = 0;
            break;
        case combat_phase::kRibWiring:
            r.bits |= kDirMendFinished;
            clear_to_ready(s);
            cf::channel_kind(s) = 0;
            break;
        case combat_phase::kReequipping:
            r.bits |= kDirEquipFinished;
            clear_to_ready(s);
            break;
        case combat_phase::kBladeClash:
            clear_to_ready(s);
            s.flags |= cf::kStatusClashCombo;
            r.bits |= kDirClashRecovered;
            break;
        case combat_phase::kSackShift:
            r.bits |= kDirClassShiftFinished;
            clear_to_ready(s);
            break;
        default: clear_to_ready(s); break;
    }
}

}  // namespace

// One tick for the directional drivers. The order of the steps matters: attacks are sorted into
// the queue before the brace looks at them, the timer moves before phase ends are tested, and
// Ready comes late so that a phase ending now can lead into a new action in the same tick.
DirectionalResult step_directional_phase(CombatantState& s, MartialDriverId driver, PhaseRequests& req,
                                         const PhaseContext& ctx, float dt) {
    DirectionalResult r;
    if (frozen_phase(cf::phase_u8(s))) return r;
    const bool guard_held = (req.buttons & kButtonGuard) != 0;

    // 1. Rune strokes (driver 5 only) and the ranged-flag cut.
    step_rune_strokes(s, driver, req, r);
    // A driver that isn't a bow or sling drops a draw, load or spin left over from one. The mask
    // clears all the ranged flags but the two-handed grip.
    if (driver != kDriverShortbow && driver != kDriverWarbow && driver != kDriverSling &&
        (s.ranged_state_flags & (cf::kDriverDrawnOrLoaded | cf::kDriverSlingSpinA | cf::kDriverSlingSpinB)) != 0) {
        s.ranged_state_flags &= cf::kDriverTwoHandedSwing;
        s.sling_state = 0;
    }
    // An attack pressed in release or recovery is queued; one pressed in windup stays in
    // req.attack and is dropped at the end of the step.
    if (req.attack != 0 && (s.phase == CombatPhase::Release || s.phase == CombatPhase::Recovery)) {
        req.queued_attack = req.attack;
        req.attack = 0;
    }

    // 2. Spear brace.
    r.braced = step_spear_brace_state(s, driver, req.buttons, req.attack != 0, req.kick, req.action == 3, dt);

    // 3. Timer.
    s.phase_timer += dt;

    // 4. Feint and combo-feint-to-parry.
    const uint8_t pf = cf::phase_u8(s);
    // Flail windups can't be feinted or turned into a parry, but a channelled cast can be broken
    // off by any driver.
    if ((pf == combat_phase::kWindup && driver != kDriverFlail) || pf == combat_phase::kChannellingAether) {
        const float cost = (driver == kDriverSwingCastFencer || driver == kDriverBattleStaff)
                               ? 12.0f * compute_aether_cost_scale(s)
                               : ctx.feint_stamina_cost;
        if (req.parry && ctx.cftp && s.stamina >= cost) {
            pay(s, cost);
            cf::channel_kind(s) = 0;
            // Both requests are cleared so that step 8 can't act a second time on the same press.
            req.parry = false;
            req.feint = false;
            if (start_parry(s, driver, ctx)) r.bits |= kDirGuardBegan;
        } else if (req.feint && s.stamina >= cost) {
            pay(s, cost);
            clear_to_ready(s);
            cf::channel_kind(s) = 0;
            req.feint = false;
        }
    }

    // 5-6. Phase ends.
    const bool was_ready = s.phase == CombatPhase::Ready;
    const bool in_water = melee_in_water(s);
    // A shield guard ends when the button is let go, not when its time runs out.
    if (s.phase == CombatPhase::ShieldGuard) {
        if (!guard_held) clear_to_ready(s);
    } else if (!was_ready && s.phase_timer >= s.phase_duration) {
        end_timed_phase(s, driver, req, ctx, in_water, r);
    }

    // 7. Weapon special.
    if (req.action == 4) {
        req.action = 0;
        if (driver == kDriverShortbow || driver == kDriverWarbow) {
            s.ranged_ammo_kind = static_cast<uint8_t>((s.ranged_ammo_kind + 1) % 3);
            s.ranged_state_flags &= static_cast<uint8_t>(~cf::kDriverDoused);
        } else if (driver == kDriverHalfSword) {
            if (toggle_halfsword_grip(s, driver)) r.bits |= kDirHalfSwordToggled;
        } else if (driver == kDriverSling) {
            // The top bit of ranged_spare_bundles opens a fourth kind of shot: from kind 2 the
            // next is 3 with the bit set and 0 without it.
            const uint8_t kinds = (s.ranged_spare_bundles & 0x80) != 0 ? 4 : 3;
            s.ranged_ammo_kind = static_cast<uint8_t>((s.ranged_ammo_kind + 1) % kinds);
        } else if (can_mage_cycle_element(s, ctx.element_cycle_allowed)) {
            s.spell_element = static_cast<uint8_t>((s.spell_element + 1) % 4);
            r.bits |= kDirElementCycled;
        }
    }

    // 8. Ready.
    if (s.phase == CombatPhase::Ready) {
        const bool grounded = (s.flags & cf::kStatusGrounded) != 0;
        // A live shield goes up for as long as the button is held; without one, guarding takes a
        // fresh parry request.
        const bool wants_guard = req.parry || (is_shield_ready(s) && guard_held);
        // One action per tick, first match wins: hearth, guard, kick, sidearm, cast, attack. A
        // cast that can't be paid for still takes the turn, so an attack asked for with it waits.
        if (req.hearth && cf::hearth_cooldown(s) == 0 && grounded && !crawling(s)) {
            cf::emote_kind(s) = 0;
            cf::enter_phase(s, combat_phase::kEnteringWormholeSack, 4.5f);
            r.bits |= kDirHearthBegan;
        } else if (wants_guard && !r.braced && !ctx.grapple_suppresses_melee && !kick_staggered(s)) {
            req.parry = false;
            if (start_parry(s, driver, ctx)) r.bits |= kDirGuardBegan;
        } else if (req.kick && !crawling(s)) {
            cf::enter_phase(s, combat_phase::kKick, 0.16f);
        } else if (req.action == 3 && s.belt_sidearm < kNoWeapon) {
            const bool fast = s.belt_sidearm == kWeaponOssuaryDagger && driver != kDriverTourneyClassic;
            cf::enter_phase(s, combat_phase::kReequipping, fast ? 0.35f : 0.8f);
            r.bits |= kDirSidearmDrawQueued;
        } else if (req.action == 1 || req.action == 2) {
            begin_cast(s, req, r);
        } else if (req.attack != 0 && driver != kDriverCadenceConduit) {
            const bool riposte = (s.flags & cf::kStatusClashCombo) != 0;
            s.flags &= static_cast<uint8_t>(~cf::kStatusClashCombo);
            const uint8_t kind = req.attack;
            start_attack(s, driver, kind, riposte, false, req.buttons, ctx.mob_archetype, req.queued_attack);
            // start_attack may have refused an empty-handed fighter, so the windup is reported
            // only if it really began.
            if (s.phase == CombatPhase::Windup) {
                r.bits |= kDirWindupBegan;
                r.swing_is_riposte = riposte;
            }
        }
        // Regeneration belongs to ticks that reach this block in Ready, including the one in which
        // an action starts. With 20 kg carried and an aether scale of 0.92, the rate is 0.92 *
        // 0.92 = 0.85 of the tuned value.
        if ((req.buttons & kButtonSprint) == 0 && !r.braced) {
            regen_martial_driver(s, ctx.stamina_regen_per_s * compute_aether_stamina_regen_scale(s, driver) *
                         weight_factor(ctx.carried_kg),
                  dt);
        }
    }

    // 9. Flail spin flag.
    if (driver == kDriverFlail && (s.phase == CombatPhase::Windup || s.phase == CombatPhase::Release)) {
        // Worked out afresh from the final phase of each step, so it drops as soon as the swing
        // ends or the driver changes.
        s.martial_flags |= cf::kStanceFlailSwing;
    } else {
        s.martial_flags &= static_cast<uint16_t>(~cf::kStanceFlailSwing);
    }

    // 10. One-shot requests are spent; the pending attack survives only in Ready.
    req.parry = false;
    req.feint = false;
    req.kick = false;
    req.hearth = false;
    req.action = 0;
    // An attack that couldn't start while the fighter stayed in Ready is kept in req for the next
    // step.
    if (s.phase != CombatPhase::Ready) req.attack = 0;
    return r;
}

}  // namespace tw::martial
