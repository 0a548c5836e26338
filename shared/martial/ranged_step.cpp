/*
 * Runs the driver that matches the driver id for one tick and then settles which requests it used
 * up. Each step turns buttons and tracked hands into driver arguments, and notes beforehand
 * whether an action was under way, because the driver changes that state. A feint is consumed only
 * if there was an action to cancel; otherwise it stays set for the caller. Bow and sling runtimes
 * are reset on ticks that belong to another driver, while the conduit runtime is left as it is.
 */
#include "shared/martial/ranged_step.h"

#include <algorithm>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

constexpr uint16_t kBlockBit = 1u << 3;
constexpr uint16_t kAttackHeldBit = 1u << 9;
constexpr uint16_t kCurveBit = 1u << 10;

void clear_press(RangedTickRequests& req) {
    req.pending_attack = 0;
    req.queued_attack = 0;
}

// Health already under 1 is not raised: 100 becomes 78, 10 becomes 1, and 0.5 stays 0.5.
void apply_backfire(CombatantState& s, RangedStepResult& r) {
    r.backfired = 1;
    // The burst never kills by itself: at least 1 hp is kept.
    s.hp = std::max(s.hp - kBackfireDamage, std::min(s.hp, 1.0f));
    uint8_t& forearm = s.armor_condition[kForearmBone];
    // The test comes before the subtraction so the byte cannot wrap: 58 gives 0 and 59 gives 1.
    forearm = forearm < kBackfireForearmLoss + 1 ? 0 : static_cast<uint8_t>(forearm - kBackfireForearmLoss);
    cf::enter_phase(s, combat_phase::kFlinched, kBackfireFlinchS);
    s.attack_kind = AttackKind::None;
    // Reported only while bones 6 and 7 are both present.
    r.forearm_broke = forearm == 0 && (s.missing_bones & 0xC0u) == 0 ? 1 : 0;
}

void step_conduit(CombatantState& s, ConduitRuntimeState& rt, RangedTickRequests& req, float dt,
                  RangedStepResult& r) {
    const bool held = (req.buttons & kAttackHeldBit) != 0;
    const bool was_overcharging = rt.overcharging != 0;
    r.mage = step_conduit_rod_driver(s, rt, req.pending_attack != 0, held, req.feint_request != 0, dt);
    if (was_overcharging && req.feint_request != 0) req.feint_request = 0;
    // A press that neither fired, broke the cadence nor is still held stays pending and is offered
    // to the driver again next tick.
    if (req.pending_attack != 0 && (r.mage.fired != 0 || held || r.mage.cadence_broken != 0)) clear_press(req);
    r.emit_mage = r.mage.fired;
    // A discharge takes precedence, so the burst is applied only on a tick that fires nothing.
    if (r.emit_mage == 0 && r.mage.backfire != 0) apply_backfire(s, r);
}

void step_bow(CombatantState& s, BowRuntimeState& rt, MartialDriverId driver, RangedTickRequests& req, float dt,
              RangedStepResult& r) {
    const bool held = (req.buttons & kAttackHeldBit) != 0;
    const bool block = (req.buttons & kBlockBit) != 0;
    BowHandInput hands;
    // Stays null without tracked hands, which is how the driver is told to use the buttons. It
    // points at a local, so it is valid only for this call.
    const BowHandInput* hp = nullptr;
    if (req.hands.present != 0) {
        hands.bow_hand = req.hands.bow_hand;
        hands.string_hand = req.hands.draw_hand;
        hands.grip = req.hands.draw_hand_grip;
        hands.let_down = block ? 1 : 0;
        hp = &hands;
    }
    const bool was_drawing = rt.drawing != 0;
    r.bow_ran = 1;
    r.bow = step_archery_bow_driver(s, rt, driver, held, req.pending_attack != 0, req.feint_request != 0, req.parry,
                                    bow_step_seed(req.input_seq, s.entity_id), dt, hp, block);
    if (was_drawing && req.feint_request != 0) req.feint_request = 0;
    // A press that could not start a draw (too little stamina) waits a tick.
    if (r.bow.fired != 0 || r.bow.dry_release != 0 || rt.drawing != 0 || held || s.ranged_quiver_count == 0) {
        // An empty quiver also drops the press, so it does not linger and start a draw once arrows
        // arrive.
        clear_press(req);
    }
}

void step_sling(CombatantState& s, SlingRuntimeState& rt, RangedTickRequests& req, float dt, RangedStepResult& r) {
    SlingHandInput hand;
    const SlingHandInput* hp = nullptr;
    if (req.hands.present != 0) {
        hand.hand = req.hands.draw_hand;
        hand.hand_vel = req.hands.draw_hand_vel;
        hand.grip = req.hands.draw_hand_grip;
        hp = &hand;
    }
    const bool was_busy = rt.whirling != 0 || rt.releasing != 0 || rt.hand_whirling != 0;
    r.sling_ran = 1;
    // The modulo keeps the request byte inside the enum's range before the cast.
    r.sling = step_balearic_sling_driver(s, rt, static_cast<AttackKind>(req.pending_attack % kAttackKindCount),
                                         (req.buttons & kAttackHeldBit) != 0, (req.buttons & kCurveBit) != 0,
                                         req.feint_request != 0, req.parry, (req.buttons & kBlockBit) != 0,
                                         sling_step_seed(req.input_seq, s.entity_id), dt, hp);
    if (was_busy && req.feint_request != 0) req.feint_request = 0;
    // Unlike the other two drivers, the sling consumes the press every tick. The press only picks
    // the plane there, and the held button is what starts and keeps the whirl.
    clear_press(req);
}

}  // namespace

RangedStepResult step_ranged_and_caster_drivers(CombatantState& s, ConduitRuntimeState& conduit,
                                                BowRuntimeState& bow, SlingRuntimeState& sling,
                                                MartialDriverId driver, RangedTickRequests& req, float dt) {
    RangedStepResult r;
    if (driver == kDriverCadenceConduit) step_conduit(s, conduit, req, dt, r);
    // Both bow drivers share one runtime, so changing between them does not reset it here.
    if (driver == kDriverShortbow || driver == kDriverWarbow) step_bow(s, bow, driver, req, dt, r);
    else bow = idle_bow_runtime();
    if (driver == kDriverSling) step_sling(s, sling, req, dt, r);
    else sling = SlingRuntimeState{};
    return r;
}

}  // namespace tw::martial
