/*
 * Runs one tick of a warrior's combat phase rules on its CombatantState. A message becomes a
 * CombatInput, and the public overloads all hand it to predict_step, which sends one PredictStep
 * through a fixed chain of helpers. A helper that returns true ends the tick, so the order of the
 * calls decides which rule wins. Helpers drop requests on the step's own copy of the input, and
 * later helpers then see only what is left. The queued attack is held by reference through the
 * whole chain and copied into the record once the chain has ended.
 */
#include "shared/martial/combat_prediction.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/martial/martial_driver.h"

namespace tw {
namespace {

// The finite test has to come first, because std::clamp hands a NaN straight through. An infinite
// value also becomes 0 here, not the nearer limit.
float finite_axis(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }
float finite_unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
// One bad component discards the whole vector, so a half-valid position never gets through.
Vec3 finite_vec(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : Vec3{};
}

using cf::clear_to_ready;

void regen(CombatantState& s, float amount) { s.stamina = std::min(s.stamina + amount, 100.0f); }

}  // namespace

CombatInput combat_input_from_message(const ClientInputMsg& m) {
    CombatInput in;
    in.strafe = finite_axis(m.move_right);
    in.forward = finite_axis(m.move_forward);
    in.buttons = m.buttons;
    in.input_seq = m.seq;
    // The remainder keeps the kind within 0-5: 7 becomes 1, and 6 becomes 0, which is no attack.
    in.attack_request = static_cast<uint8_t>(m.attack % 6);
    in.parry_request = m.parry;
    in.feint_request = m.feint;
    in.kick_request = m.kick;
    in.gesture_request = m.*kInputWarCry;
    in.class_request = m.loadout_switch;
    in.action_code = m.weapon_action;
    in.rune_stroke = m.rune_stroke;
    in.hearth_request = m.*kInputHearth;
    in.grapple_hold = m.*kInputGrappleToggle;
    // Slots 0 to 8 count as a switch and 9 or above as none. The flag later draws sheathed weapons
    // and stops a grapple whirl.
    in.hotbar_switch = m.hotbar_slot <= 8 ? 1 : 0;
    in.sheathe_toggle = m.*kInputSheatheToggle;
    in.hands_tracked = m.hands_present != 0 ? 1 : 0;
    // Without tracked hands the grip is 0 and the three hand vectors keep their zero defaults,
    // whatever the message holds.
    in.grip = in.hands_tracked != 0 ? finite_unit(m.hand2_grip) : 0.0f;
    if (in.hands_tracked != 0) {
        in.bow_hand = finite_vec(m.hand1_pos);
        in.draw_hand = finite_vec(m.hand2_pos);
        in.draw_hand_vel = finite_vec(m.hand2_dir);  // the second vector of a hand is its velocity
    }
    return in;
}

namespace {

// One prediction step: its inputs (requests are consumed on the copy `in`) and
// the facts read before the phase rules change the warrior.
struct PredictStep {
    // The first eight members are filled by position in predict_step, so their order must match
    // that initialiser. The record and the queued attack are references, and changes to them reach
    // the caller at once.
    CombatantState& s;
    uint8_t& queued_attack;
    PredictedDriverState* drivers;
    CombatInput in;
    float dt;
    const ReraTuning& t;
    const CombatantBag* bag;
    uint8_t ring_law;
    // This and the next five facts keep their defaults until predict_step fills them, which
    // happens after the frozen and rising rules. Those rules must not read them.
    bool sprinting = false;
    float wf = 0.0f;
    bool grounded = false;
    bool crawling = false;
    bool free_body = false;
    bool in_ring = false;
    martial::RangedStepResult* ranged = nullptr;  // what the drivers discharged, when asked
};

// Steps 1-3: frozen phases, emote and gesture, rising. True when the step ends here.
bool predict_frozen_and_rising(PredictStep& p, uint8_t p0) {
    // The frozen phases return before anything is touched, so the queued attack survives them,
    // while the rising phase empties it.
    CombatantState& s = p.s;
    const CombatInput& in = p.in;
    // 1. Frozen phases.
    if (p0 == combat_phase::kShattered || p0 == combat_phase::kDowned || p0 == combat_phase::kReassembling) return true;
    // 2. Emote and gesture.
    if (in.attack_request || in.parry_request || in.feint_request || in.kick_request || in.action_code ||
        in.rune_stroke || (in.buttons & (kBtnGuard | kBtnPrimary)) != 0) {
        // Stick movement is not in the test, so walking alone does not end an emote here.
        cf::emote_kind(s) = 0;
    }
    // The gesture needs bit 2 of missing_bones to be clear, the same bit the skull oil tests.
    if (in.gesture_request != 0 && (s.missing_bones & (1u << 2)) == 0) s.flags |= cf::kStatusGestureRaise;
    // 3. Rising.
    if (p0 == combat_phase::kRisingFromGrave) {
        const bool other = in.attack_request || in.parry_request || in.feint_request || in.kick_request;
        step_rising_phase(s, in.strafe, in.forward, in.buttons, other, p.dt);
        // Emptied on each rising tick. A press taken over from the drivers is lost as well, since
        // this return skips the place where it would be stored again.
        p.queued_attack = 0;
        return true;
    }
    return false;
}

// Step 4 in the personal crypt: the class is switched at once, with its kit reset.
void switch_crypt_class(CombatantState& s, uint8_t c) {
    // Indexed by the class, which must be 0-4; the caller checks this. The weapon number is not
    // the class number: class 3 gets weapon 6 and class 4 gets weapon 5.
    static constexpr uint8_t kClassWeapon[5] = {0, 1, 2, 6, 5};
    s.loadout = c;
    s.main_weapon = kClassWeapon[c];
    s.offhand = c == 0 ? 1 : (c == 4 ? 4 : 0);
    s.martial_driver = martial::kNoDriverOverride;
    s.martial_flags = 0;
    s.rune_strokes = 0;
    s.rune_stroke_count = 0;
    s.draw_level = 0;
    s.ranged_ammo_kind = 0;
    s.ranged_quiver_count = 0;
    s.ranged_spare_bundles = 0;
    s.custom_class = 0;
    s.worn_armor = 0;
    for (uint8_t& a : s.bone_armor) a = 0;
    s.sling_plane = 0;
    s.sling_state = 0;
    s.missing_bones = 0;
    // The mask keeps this one bit and clears every other ranged state flag.
    s.ranged_state_flags &= cf::kDriverTwoHandedSwing;
    for (uint8_t& b : s.armor_condition) b = 100;
    // A floor, not a refill: a reserve of 2 becomes 6, and a reserve of 9 stays 9.
    if (c == 4) s.bone_reserve = std::max<uint8_t>(s.bone_reserve, 6);
    s.flags &= static_cast<uint8_t>(~(cf::kStatusEmptyHanded | cf::kStatusCrawling));
}

// Steps 4-5: a class change, or the timed phases. True when the step ends
// here; go_ready_rules says whether step 6 applies.
bool predict_class_or_timed_phase(PredictStep& p, uint8_t p0, bool& go_ready_rules) {
    CombatantState& s = p.s;
    const CombatInput& in = p.in;
    const float dt = p.dt;
    go_ready_rules = false;
    // In the personal crypt the current class may be asked for again, which resets its kit.
    // Elsewhere only a different class counts.
    if (in.class_request <= 4 && s.phase == CombatPhase::Ready &&
        (in.class_request != s.loadout || p.t.arena == ArenaId::PersonalCrypt)) {
        if (p.t.arena == ArenaId::PersonalCrypt) {
            switch_crypt_class(s, in.class_request);
            // The warrior was Ready and the switch is instant, so the hearth may still start in
            // the same tick.
            go_ready_rules = true;
        } else {
            // The loadout itself is not changed here, only the phase. The hearth start is skipped
            // because go_ready_rules stays false.
            cf::enter_phase(s, combat_phase::kReequipping, 2.5f);
        }
        return false;
    }
    switch (p0) {
        case combat_phase::kEnteringWormholeSack: case combat_phase::kBurstingFromExitChest:
            s.phase_timer += dt;
            if (s.phase_timer >= s.phase_duration) {
                // The case is chosen by p0, the phase at the start of the tick, so one tick makes
                // at most one move along the chain: 4.5 s in the sack, 1.15 s bursting out, then
                // Ready.
                if (p0 == combat_phase::kEnteringWormholeSack) cf::enter_phase(s,
                    combat_phase::kBurstingFromExitChest, 1.15f);
                else clear_to_ready(s);
            }
            p.queued_attack = 0;
            return true;
        case combat_phase::kOilingBlazingSkull:
            s.phase_timer += dt;
            if (s.phase_timer >= s.phase_duration) {
                clear_to_ready(s);
                // Set only when the oiling has run its full time; this phase has no early way out
                // here.
                s.blazing_skull_s = 127;
            }
            p.queued_attack = 0;
            return true;
        case combat_phase::kSackShift:
            s.phase_timer += dt;
            // A feint or a jump cuts this phase short, unlike the timed phases above.
            if (in.feint_request || (in.buttons & kBtnJump) != 0 || s.phase_timer >= s.phase_duration) clear_to_ready(s);
            p.queued_attack = 0;
            return true;
        default: go_ready_rules = p0 == combat_phase::kReady; return false;
    }
}

// Steps 6-7: the sack hearth from Ready, the blazing skull oil. True when the step ends here.
bool predict_hearth_or_oil(PredictStep& p, bool go_ready_rules, bool hearth) {
    CombatantState& s = p.s;
    const CombatInput& in = p.in;
    // 6. Sack hearth from Ready.
    if (go_ready_rules && hearth && cf::hearth_cooldown(s) == 0 && p.grounded && !p.crawling && p.free_body) {
        cf::emote_kind(s) = 0;
        s.grapple_whirl_u8 = 0;
        s.rune_strokes = 0;
        s.rune_stroke_count = 0;
        cf::enter_phase(s, combat_phase::kEnteringWormholeSack, 4.5f);
        p.queued_attack = 0;
        return true;
    }
    // 7. Blazing skull oil.
    const bool ring_counts = p.ring_law != 0 && p.in_ring;
    // The live phase is tested rather than p0, since a class change may have just moved the
    // warrior to re-equipping. Bit 2 must not be missing, and of bits 4-7 at least one must be
    // free: 0x70 passes, 0xF0 does not.
    if (s.phase == CombatPhase::Ready && !ring_counts && in.action_code == 6 && (s.missing_bones & (1u << 2)) == 0 &&
        (s.missing_bones & 0xF0) != 0xF0 && p.free_body) {
        cf::emote_kind(s) = 0;
        s.grapple_whirl_u8 = 0;
        s.rune_strokes = 0;
        s.rune_stroke_count = 0;
        cf::enter_phase(s, combat_phase::kOilingBlazingSkull, 1.1f);
        p.queued_attack = 0;
        return true;
    }
    return false;
}

// Step 8: the grapple whirl. True when the step ends here.
bool predict_grapple_whirl(PredictStep& p) {
    CombatantState& s = p.s;
    const CombatInput& in = p.in;
    const float dt = p.dt;
    uint8_t& queued_attack = p.queued_attack;
    // A class request or a hotbar switch stops the whirl at once and lets the rest of the tick
    // run.
    if (!(in.class_request > 4 && in.hotbar_switch == 0)) {
        s.grapple_whirl_u8 = 0;
        return false;
    }
    // The byte holds both state and power: 0 is no whirl, 1 a whirl without power, 255 full power.
    uint8_t& whirl = s.grapple_whirl_u8;
    const uint8_t ph = cf::phase_u8(s);
    const bool whirl_phase = ph == 0 || ph == 1 || ph == 4 || ph == 6;
    bool spin = false;
    if (in.grapple_hold != 0 && s.link_id == 0) {
        // The request works as a toggle despite its name: it stops a running whirl and otherwise
        // starts one. Set on two ticks running, it would start the whirl and then stop it.
        if (whirl != 0) whirl = 0;
        else if (whirl_phase) spin = true;
    } else if (in.grapple_hold == 0 && whirl != 0) {
        if (whirl_phase) {
            spin = true;
        } else {
            // In the other phases the whirl loses its power but lives on. The timer must advance
            // here, because the return skips the phase rules that would otherwise run it.
            whirl = 1;
            queued_attack = 0;
            s.phase_timer += dt;
            if (s.phase_timer >= s.phase_duration) {
                if (ph == 7) cf::enter_phase(s, combat_phase::kKickAlt, 0.22f);
                else clear_to_ready(s);
            }
            return true;
        }
    }
    if (spin) {
        queued_attack = 0;
        if ((in.buttons & kBtnPrimary) != 0) {
            const float old = static_cast<float>(whirl);
            // Maps 1-255 to a fraction of 0-1, adds this tick's share of 1.15 s and maps back.
            // With dt 0.023 the share is 0.02, so 1 becomes 6 and then 11. The max keeps a fresh
            // whirl of 0 from starting below zero.
            const float f = std::clamp(dt / 1.15f + std::max((old - 1.0f) / 254.0f, 0.0f), 0.0f, 1.0f);
            whirl = static_cast<uint8_t>(1.0f + std::round(254.0f * f));
        } else {
            // Letting go of the primary button drops all built-up power but keeps the whirl going.
            whirl = 1;
        }
        // Done on each whirling tick, so a whirl started in phase 1, 4 or 6 ends that phase.
        clear_to_ready(s);
        if (!p.sprinting) regen(s, p.t.stamina_regen_per_s * p.wf * dt);
        return true;
    }
    return false;
}

// Step 9: sheathing; a sheathed warrior's attack, parry and weapon requests are dropped.
void predict_sheathing(PredictStep& p) {
    CombatantState& s = p.s;
    CombatInput& in = p.in;
    uint8_t& queued_attack = p.queued_attack;
    uint8_t& sheathed = cf::weapons_sheathed(s);
    // Drawing wins over the toggle: with both in one tick the weapons end up drawn.
    if (in.hotbar_switch != 0 || in.action_code == 3) {
        sheathed = 0;
    } else if (in.sheathe_toggle != 0 && s.phase == CombatPhase::Ready && (s.flags & cf::kStatusEmptyHanded) == 0 &&
               p.free_body) {
        sheathed = sheathed != 0 ? 0 : 1;
        if (sheathed != 0) {
            s.ranged_state_flags &= cf::kDriverTwoHandedSwing;
            s.sling_state = 0;
            s.martial_flags &= static_cast<uint16_t>(~(cf::kStanceSpearBrace | cf::kStanceCouchedLance));
            s.rune_strokes = 0;
            s.rune_stroke_count = 0;
            s.draw_level = 0;
            queued_attack = 0;
            // The server rests its ranged and caster runtimes on sheathing: a
            // drawn bow is put away, not loosed by the release that follows.
            if (p.drivers != nullptr) {
                p.drivers->conduit = martial::ConduitRuntimeState{};
                p.drivers->bow = martial::idle_bow_runtime();
                p.drivers->sling = martial::SlingRuntimeState{};
            }
        }
    }
    // Runs on every sheathed tick, including the one that sheathed. Feint and kick requests and
    // the tracked grip are left as they were.
    if (sheathed != 0) {
        in.attack_request = 0;
        in.parry_request = 0;
        in.rune_stroke = 0;
        in.buttons &= static_cast<uint16_t>(~(kBtnGuard | kBtnPrimary));
        // Codes 5 and 6 pass through. Code 3 cannot arrive here, since it has just drawn the
        // weapons.
        if (in.action_code == 1 || in.action_code == 2 || in.action_code == 4) in.action_code = 0;
        queued_attack = 0;
    }
}

// Step 10, first part: the drivers that run their own rules (tourney classic,
// the war table, the grappling hook) and the couched lance. True when the step ends here.
bool predict_own_rule_drivers(PredictStep& p, uint8_t driver) {
    CombatantState& s = p.s;
    CombatInput& in = p.in;
    const float dt = p.dt;
    const ReraTuning& t = p.t;
    uint8_t& queued_attack = p.queued_attack;
    const bool guard_held = (in.buttons & kBtnGuard) != 0;
    if (driver == martial::kDriverTourneyClassic) {
        s.ranged_state_flags &= static_cast<uint8_t>(~(cf::kDriverDrawnOrLoaded | cf::kDriverSlingSpinA | cf::kDriverSlingSpinB));
        s.sling_state = 0;
        s.martial_flags = 0;
        // A local copy, so a press left over in this driver is not held for the next tick.
        uint8_t pending = in.attack_request;
        // An action code takes precedence; the rune stroke is used only when the code is 0.
        const uint8_t special = in.action_code != 0 ? in.action_code : in.rune_stroke;
        martial::step_tourney_classic_phase(s, pending, queued_attack, in.parry_request != 0, guard_held,
                                            in.feint_request != 0, in.kick_request != 0, special, false, false, dt,
                                            t.cftp_enabled);
        // This driver regenerates at a fixed 16 per second before the weight factor, not at the
        // tuned rate.
        if (s.phase == CombatPhase::Ready && !p.sprinting) regen(s, 16.0f * p.wf * dt);
        return true;
    }
    if (s.phase == CombatPhase::CommandingWarTable) {
        queued_attack = 0;
        s.attack_kind = AttackKind::None;
        s.martial_flags &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
        s.phase_timer += dt;
        // Unlike the other regeneration in this chain, this one also runs while sprinting.
        regen(s, t.stamina_regen_per_s * p.wf * dt);
        return true;
    }
    if (driver == martial::kDriverJoustingLance) {
        // Worked out afresh each tick, so the couch ends as soon as one condition fails. The
        // sheathed test matters for tracked hands: sheathing strips the guard button but not the
        // grip.
        const bool couch = s.mount_id != 0 && (guard_held || (in.hands_tracked != 0 && in.grip >= 0.35f)) &&
                           s.phase == CombatPhase::Ready && cf::weapons_sheathed(s) == 0;
        if (couch) {
            s.martial_flags |= cf::kStanceCouchedLance;
            // The guard that couches the lance must not count as a parry too.
            in.parry_request = 0;
        } else {
            s.martial_flags &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
        }
    } else {
        s.martial_flags &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
    }
    if (driver == martial::kDriverGrapplingHook) {
        queued_attack = 0;
        if (s.phase == CombatPhase::Ready && !p.sprinting) regen(s, t.stamina_regen_per_s * p.wf * dt);
        return true;
    }
    return false;
}

// Step 10, second part: the ranged and caster drivers (when their state is
// kept), then the directional phase rules.
void predict_ranged_and_phase(PredictStep& p, uint8_t driver, bool hearth) {
    CombatantState& s = p.s;
    CombatInput& in = p.in;
    uint8_t& queued_attack = p.queued_attack;
    if (p.drivers != nullptr) {
        // The requests are lent to the drivers and read back below, so a press a driver used up
        // does not also start a swing in the phase rules.
        martial::RangedTickRequests rq;
        rq.pending_attack = in.attack_request;
        rq.queued_attack = queued_attack;
        rq.feint_request = in.feint_request;
        rq.parry = in.parry_request != 0;
        rq.buttons = in.buttons;
        rq.input_seq = in.input_seq;
        if (in.hands_tracked != 0) {
            rq.hands.present = 1;
            rq.hands.bow_hand = in.bow_hand;
            rq.hands.draw_hand = in.draw_hand;
            rq.hands.draw_hand_vel = in.draw_hand_vel;
            rq.hands.draw_hand_grip = in.grip;
        }
        const martial::RangedStepResult r = martial::step_ranged_and_caster_drivers(
            s, p.drivers->conduit, p.drivers->bow, p.drivers->sling, driver, rq, p.dt);
        if (p.ranged != nullptr) *p.ranged = r;
        in.attack_request = rq.pending_attack;
        queued_attack = rq.queued_attack;
        in.feint_request = rq.feint_request;
    }

    martial::PhaseRequests req;
    req.attack = in.attack_request;
    req.queued_attack = queued_attack;
    req.parry = in.parry_request != 0;
    req.feint = in.feint_request != 0;
    req.kick = in.kick_request != 0;
    req.action = in.action_code;
    req.rune_stroke = in.rune_stroke;
    req.hearth = hearth;
    req.buttons = in.buttons;
    martial::PhaseContext ctx = martial::phase_context_from_tuning(p.t);
    ctx.element_cycle_allowed = p.t.arena == ArenaId::PersonalCrypt;
    // Weighed again instead of derived from p.wf, which was taken before a crypt class switch
    // could change the kit.
    ctx.carried_kg = compute_carried_weight_kg(s, p.bag);
    martial::step_directional_phase(s, driver, req, ctx, p.dt);
    queued_attack = req.queued_attack;
    // The server keeps a press it could not act on while the warrior stays Idle.
    if (p.drivers != nullptr && s.phase == CombatPhase::Ready) p.drivers->pending_attack = req.attack;
}

// The single path behind all three overloads. The null pointers select the variant: without
// `drivers` the ranged and caster step is skipped, and without `ranged` its result is dropped.
void predict_step(CombatantState& s, uint8_t& queued_attack, PredictedDriverState* drivers,
                  const CombatInput& input_in, float dt, const ReraTuning& t, const CombatantBag* bag,
                  uint8_t ring_law, const LocomotionWorld& world, martial::RangedStepResult* ranged = nullptr) {
    PredictStep p{s, queued_attack, drivers, input_in, dt, t, bag, ring_law};
    p.ranged = ranged;
    // Cleared before the first possible return, so a tick that ends early never shows the last
    // tick's shot.
    if (ranged != nullptr) *ranged = martial::RangedStepResult{};
    if (drivers != nullptr) {
        // A fresh press replaces the held one. The held press is then zeroed and lasts another
        // tick only if the end of the chain stores it again.
        if (p.in.attack_request == 0) p.in.attack_request = drivers->pending_attack;
        drivers->pending_attack = 0;
    }
    // Read once before any rule runs, so later checks can tell the starting phase from one entered
    // during this tick.
    const uint8_t p0 = cf::phase_u8(s);
    if (predict_frozen_and_rising(p, p0)) return;
    p.sprinting = (p.in.buttons & kBtnSprint) != 0;
    // Heavier loads regenerate more slowly: 20 kg gives 1.18 - 0.26 = 0.92, and from about 41 kg
    // on the factor stays at 0.65.
    p.wf = std::clamp(1.18f - 0.013f * compute_carried_weight_kg(s, bag), 0.65f, 1.18f);
    p.grounded = (s.flags & cf::kStatusGrounded) != 0;
    p.crawling = (s.flags & cf::kStatusCrawling) != 0;
    p.free_body = s.link_id == 0 && s.attached_rope_id == 0;
    p.in_ring = in_dueling_ring(s, t, world);

    bool go_ready_rules = false;  // step 6 (else straight to step 7)
    if (predict_class_or_timed_phase(p, p0, go_ready_rules)) return;
    // Read before sheathing edits the input. The same flag serves the start from Ready and the
    // later phase rules.
    const bool hearth = p.in.action_code == 5 || p.in.hearth_request != 0;
    if (predict_hearth_or_oil(p, go_ready_rules, hearth)) return;
    if (predict_grapple_whirl(p)) return;
    predict_sheathing(p);

    // 10. Driver dispatch.
    const uint8_t driver = martial::resolve_martial_driver(s, ring_law, p.in_ring);
    if (predict_own_rule_drivers(p, driver)) return;
    predict_ranged_and_phase(p, driver, hearth);
}

}  // namespace

void predict_combat_phase_step(CombatantState& s, uint8_t& queued_attack, const CombatInput& input, float dt,
                               const ReraTuning& t, const CombatantBag* bag, uint8_t ring_law,
                               const LocomotionWorld& world) {
    predict_step(s, queued_attack, nullptr, input, dt, t, bag, ring_law, world);
    // Done outside predict_step because that has many early returns; here the record matches on
    // every path.
    s.queued_action = queued_attack;
}

// The caller must pass the same `drivers` each tick, since draw, charge and held press continue
// from it.
void predict_combat_phase_step(CombatantState& s, uint8_t& queued_attack, PredictedDriverState& drivers,
                               const CombatInput& input, float dt, const ReraTuning& t, const CombatantBag* bag,
                               uint8_t ring_law, const LocomotionWorld& world) {
    predict_step(s, queued_attack, &drivers, input, dt, t, bag, ring_law, world);
    s.queued_action = queued_attack;
}

void predict_combat_phase_step(CombatantState& s, uint8_t& queued_attack, PredictedDriverState& drivers,
                               const CombatInput& input, float dt, const ReraTuning& t, const CombatantBag* bag,
                               uint8_t ring_law, martial::RangedStepResult& ranged, const LocomotionWorld& world) {
    predict_step(s, queued_attack, &drivers, input, dt, t, bag, ring_law, world, &ranged);
    s.queued_action = queued_attack;
}

}  // namespace tw
