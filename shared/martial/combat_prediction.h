#pragma once
// The client's combat phase prediction: one tick of its own warrior's phase
// machine from the input it is about to send, through the same martial
// drivers the server steps.
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/character/locomotion_world.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"
#include "shared/martial/ranged_step.h"

namespace tw {

// The input fields the phase rules read, under the rules' names. Built from a
// ClientInputMsg by combat_input_from_message, the one place outside input
// enters: stick values are finite (non-finite becomes 0) and within [-1, 1].
struct CombatInput {
    float strafe = 0.0f;
    float forward = 0.0f;
    uint16_t buttons = 0;
    uint32_t input_seq = 0;
    uint8_t attack_request = 0;   // AttackKind 0-5
    uint8_t parry_request = 0;
    uint8_t feint_request = 0;
    uint8_t kick_request = 0;
    uint8_t gesture_request = 0;
    uint8_t class_request = 255;  // LoadoutId 0-4; above 4 none
    uint8_t action_code = 0;      // 1 primary cast, 2 alternate cast, 3 sidearm, 4 special, 5 hearth, 6 skull oil
    uint8_t rune_stroke = 0;      // 1-4 a stroke, 5 clears
    uint8_t hearth_request = 0;
    uint8_t grapple_hold = 0;
    uint8_t hotbar_switch = 0;
    uint8_t sheathe_toggle = 0;
    uint8_t hands_tracked = 0;
    float grip = 0.0f;            // tracked grip of the weapon hand, 0-1
    Vec3 bow_hand{};              // first tracked hand, world metres (0 when not finite)
    Vec3 draw_hand{};             // second tracked hand
    Vec3 draw_hand_vel{};         // its velocity, m/s
};

// What the prediction keeps between ticks for the ranged and caster drivers:
// their runtime records, and an attack press the server would still hold
// pending (a press a draw or a bolt could not take yet).
struct PredictedDriverState {
    martial::ConduitRuntimeState conduit{};
    martial::BowRuntimeState bow = martial::idle_bow_runtime();
    martial::SlingRuntimeState sling{};
    uint8_t pending_attack = 0;
};

// Which message field feeds which input: move_right/move_forward the stick,
// attack (mod 6), parry, feint, kick; the war-cry byte the gesture, loadout_switch
// the class request, weapon_action the action code, rune_stroke, the hearth
// byte, the grapple-toggle byte the grapple key, the sheathe-toggle byte,
// a hotbar_slot of 0-8 a hotbar switch, the second hand's grip the tracked grip.
CombatInput combat_input_from_message(const ClientInputMsg& msg);

// Each step leaves the held-back attack press in `queued_attack` and in the
// record's `queued_action` alike (0 none), as the server's step does.
void predict_combat_phase_step(CombatantState& state, uint8_t& queued_attack, const CombatInput& input, float dt,
                               const ReraTuning& tuning, const CombatantBag* bag, uint8_t ring_law,
                               const LocomotionWorld& world = default_locomotion_world());

// The same step with the bow, sling and conduit rod drivers run as the
// server's tick runs them; a client predicting a ranged or caster weapon
// keeps `drivers` for its warrior.
void predict_combat_phase_step(CombatantState& state, uint8_t& queued_attack, PredictedDriverState& drivers,
                               const CombatInput& input, float dt, const ReraTuning& tuning, const CombatantBag* bag,
                               uint8_t ring_law, const LocomotionWorld& world = default_locomotion_world());

// The same, handing out what the drivers discharged this step (a shot that
// left the bow or the sling, a cast); all clear when no driver ran.
void predict_combat_phase_step(CombatantState& state, uint8_t& queued_attack, PredictedDriverState& drivers,
                               const CombatInput& input, float dt, const ReraTuning& tuning, const CombatantBag* bag,
                               uint8_t ring_law, martial::RangedStepResult& ranged,
                               const LocomotionWorld& world = default_locomotion_world());

}  // namespace tw
