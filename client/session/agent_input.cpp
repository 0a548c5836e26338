/*
 * Drives the warrior for an outside agent by writing into the input message of one tick.
 * apply_agent_autopilot turns the autopilot's mode into an intent, lets the brain answer it with a
 * message of its own and merges that into the player's, then adds the synthetic axes.
 * apply_agent_timers follows in the same tick: it presses the synthetic buttons, counts the timers
 * down and feeds out queued rune strokes. The order matters, since the movement timer read by the
 * first is counted down by the second. Both work on the session's agent controls and check
 * permission again on every call.
 */
#include "client/session/agent_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/session/input_ticks.h"
#include "client/session/reconcile.h"
#include "client/session/session.h"
#include "shared/character/locomotion_prediction.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/support_floor.h"

namespace tw {

namespace {

constexpr uint8_t kMaxAttackRequest = 5;  // stab, the last attack kind
constexpr float kAxisDeadZone = 0.05f;    // axes this small move the warrior nowhere to probe

// The modes the autopilot steps the brain in.
constexpr const char* kModeMoveTo = "move_to";
// A mode that choose_intent doesn't recognise, such as the starting "idle", steps no brain and
// leaves the message as the player made it.
constexpr const char* kModeFollow = "follow";
constexpr const char* kModeEngage = "engage";
constexpr const char* kModeDelve = "delve";

// Changes the bytes A to Z alone, so the result doesn't depend on the locale and multi-byte
// characters in a name pass through intact.
std::string lower_ascii(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The name of a snapshot combatant as text (the record holds it NUL-padded).
std::string combatant_name(const CombatantState& c) {
    // The length is bounded by the array because a name that fills it has no NUL to stop at.
    return std::string(c.name, strnlen(c.name, sizeof c.name));
}

// Runs on each tick in which acting is not allowed, so an agent that loses its permission midway
// also loses the autopilot and has to switch it on again.
void clear_synthetic(AgentControls& a) {
    AgentSyntheticInput& in = a.synthetic;
    in.move_forward = in.move_right = in.move_s = 0.0f;
    in.jump_s = in.grapple_s = in.primary_s = 0.0f;
    in.parry_held = false;
    in.parry_s = 0.0f;
    a.act_drive = false;
    a.autopilot.enabled = false;
}

// The own warrior's position: predicted, else the snapshot's, else the origin.
Vec3 own_position(const ClientSession& s) {
    if (s.pred.valid) return s.pred.state.pos;
    for (const CombatantState& c : s.current.snapshot.combatants) {
        if (c.entity_id == s.entity_id) return c.pos;
    }
    return Vec3{};
}

// Chooses the intent by mode; false when the brain is not stepped this tick.
bool choose_intent(const ClientSession& s, AgentAutopilotState& ap, agent::AgentIntent& intent) {
    intent = agent::AgentIntent{};
    // The finite test comes first because clamp would hand a NaN straight back; an infinite weight
    // also becomes 0 here, not 1.
    intent.caution = std::clamp(std::isfinite(ap.caution_weight) ? ap.caution_weight : 0.0f, 0.0f, 1.0f);
    intent.element = kAgentStaffElement;
    if (ap.mode == kModeDelve) {
        intent.goal = agent::AgentGoal::DelveDungeon;
        return true;
    }
    if (ap.mode == kModeMoveTo && ap.has_target_pos) {
        const Vec3 own = own_position(s);
        // Only the horizontal distance counts, so a target above or below the warrior is reached
        // once it stands over or under it.
        const float d = std::hypot(ap.target_pos.x - own.x, ap.target_pos.z - own.z);
        // The radius has a floor of 0.35 m: a radius of 0 would otherwise ask for an exact hit and
        // keep the warrior circling the point.
        if (d > std::max(ap.arrive_radius, kAgentArriveMinM)) {
            ap.arrived = false;
            intent.goal = agent::AgentGoal::HoldChoke;
            intent.position = ap.target_pos;
            intent.has_position = true;
            return true;
        }
        // Arrival leaves the autopilot enabled. The brain rests and the player's axes stand, but a
        // warrior pushed back outside the radius starts walking again.
        ap.arrived = true;
        return false;
    }
    if (ap.mode == kModeFollow && !ap.follow_name.empty()) {
        const std::string wanted = lower_ascii(ap.follow_name);
        intent.goal = agent::AgentGoal::DelveDungeon;  // when nobody matches
        for (const CombatantState& c : s.current.snapshot.combatants) {
            if (c.entity_id == s.entity_id || c.phase == CombatPhase::Shattered) continue;
            // Part of a name is enough in any ASCII case: "wolf" finds "Greywolf". The first match
            // in snapshot order is taken, not the nearest.
            if (lower_ascii(combatant_name(c)).find(wanted) == std::string::npos) continue;
            intent.goal = agent::AgentGoal::EscortParty;
            intent.position = c.pos;
            intent.has_position = true;
            break;
        }
        return true;
    }
    if (ap.mode == kModeEngage) {
        intent.goal = agent::AgentGoal::HuntNemesis;
        intent.target_name = ap.follow_name;
        return true;
    }
    return false;
}

// The floor the simulation puts under a point off any ship: the generated
// level's when the client holds one, the open ocean's, else the arena's.
float autopilot_floor_y(const ClientLocomotionContext& ctx, float x, float y, float z) {
    // A held layout takes precedence over the arena. The y passed in is the height to look from,
    // so callers raise it above the feet to find a floor slightly higher than the warrior's own.
    if (ctx.layout != nullptr) return ctx.layout->support_floor_y(x, y, z, ctx.buildings);
    const PredictionArena pa = prediction_arena(ctx);
    if (pa.arena == ArenaId::OpenOcean) return ocean_floor_height(x, z, ctx.ocean_seed);
    return arena_support_floor_y_raw_ext(pa.arena, pa.biome, ctx.region_seed, x, z, y, nullptr, ctx.mausoleum_lift,
                                         ctx.buildings, ctx.colosseum_pit, ctx.colosseum_flood);
}

std::string metres_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// Why the step the brain asks for would leave walkable ground, or empty:
// the floor a little ahead along the world direction of its axes is open
// water while the warrior stands dry, or lies deeper below than a step. A
// warrior on a ship's deck is not probed (its position is the deck's).
std::string leaves_walkable_ground(const ClientSession& s, const ClientInputMsg& r) {
    if (!s.pred.valid || cf::ship_id(s.pred.state) != 0) return {};
    const float len = std::hypot(r.move_right, r.move_forward);
    // Written as a negated test so that a NaN length also ends the probe here, before the division
    // below.
    if (!(len > kAxisDeadZone)) return {};
    const float yaw = std::isfinite(r.yaw) ? r.yaw : 0.0f;
    const float sn = std::sin(yaw), cs = std::cos(yaw);
    // Dividing by the length keeps the probe at its full 1.2 m however gently the brain steers. At
    // yaw 0 with forward 0.5, dx is 0 and dz is -0.5 / 0.5 = -1, so a warrior at (10, 5) is probed
    // at (10, 3.8).
    const float dx = (cs * r.move_right - sn * r.move_forward) / len;
    const float dz = (-sn * r.move_right - cs * r.move_forward) / len;
    const Vec3 own = s.pred.state.pos;
    const ClientLocomotionContext ctx = build_locomotion_context(s);
    const float here = autopilot_floor_y(ctx, own.x, own.y + kAutopilotStepUpM, own.z);
    const float ax = own.x + dx * kAutopilotProbeAheadM, az = own.z + dz * kAutopilotProbeAheadM;
    const float ahead = autopilot_floor_y(ctx, ax, own.y + kAutopilotStepUpM, az);
    const std::string where = "(" + metres_text(ax) + ", " + metres_text(az) + ")";
    // Both halves are needed: a warrior already standing over water is not stopped, so it can
    // still walk out.
    if (here >= kAutopilotWaterFloorY && ahead < kAutopilotWaterFloorY) return "open water ahead at " + where;
    // The limit is 1.2 m over the 1.2 m probe: a floor going from 5.0 to 3.7 drops 1.3 m and stops
    // the walk, while a climb gives a negative drop and passes.
    if (here - ahead > kAutopilotProbeAheadM * kAutopilotMaxDescentSlope) {
        return "a drop of " + metres_text(here - ahead) + " m in " + metres_text(kAutopilotProbeAheadM) + " m ahead at " +
               where;
    }
    return {};
}

// "move_to" that would leave walkable ground stops: the brain's step is not
// taken, the autopilot is switched off and the reason is kept and shown.
void stop_move_to(ClientSession& s, AgentAutopilotState& ap, const std::string& why) {
    // With this off, later ticks return before stepping the brain, so the reason is printed and
    // fed once, not on every tick.
    ap.enabled = false;
    ap.stop_reason = "move_to stopped short of (" + metres_text(ap.target_pos.x) + ", " +
                     metres_text(ap.target_pos.z) + "): " + why;
    s.agent.act_drive = false;
    std::printf("[agent] %s\n", ap.stop_reason.c_str());
    std::fflush(stdout);
    if (s.hooks.push_feed) s.hooks.push_feed("Autopilot stopped: " + why, FeedColour{1.0f, 0.55f, 0.3f, 1.0f});
}

void step_autopilot(ClientSession& s, ClientInputMsg& m) {
    AgentControls& a = s.agent;
    AgentAutopilotState& ap = a.autopilot;
    // The brain reads the snapshot and finds its warrior by entity id, so both must exist first.
    if (!ap.enabled || !s.current.held || s.entity_id == 0) return;
    agent::AgentIntent intent;
    if (!choose_intent(s, ap, intent)) return;
    const ProcgenLayout* layout = s.level.layout_present ? &s.level.layout : nullptr;
    // The brain runs before the ground probe because the probe needs the axes it asks for; its own
    // state has moved on even when the step is then refused.
    const ClientInputMsg r =
        ap.brain.step(s.current.snapshot, s.entity_id, intent, kPredictDt, layout, 0, session_current_arena(s));
    if (ap.mode == kModeMoveTo) {
        const std::string why = leaves_walkable_ground(s, r);
        if (!why.empty()) {
            // Returns before the message or the aim is touched, so the player's own input for this
            // tick goes out unchanged.
            stop_move_to(s, ap, why);
            return;
        }
        ap.stop_reason.clear();
    }
    // The aim goes into the prediction, not the message: run_one_input_tick copies the predicted
    // yaw and pitch into the message after the prediction step.
    s.pred.aim_yaw = std::isfinite(r.yaw) ? wrap_angle(r.yaw) : 0.0f;
    s.pred.aim_pitch = std::clamp(std::isfinite(r.pitch) ? r.pitch : 0.0f, -kAgentPitchLimit, kAgentPitchLimit);
    a.act_drive = true;
    // The brain's axes replace the player's, while buttons are combined and one-shots below only
    // fill what the player left empty.
    m.move_right = std::clamp(std::isfinite(r.move_right) ? r.move_right : 0.0f, -1.0f, 1.0f);
    m.move_forward = std::clamp(std::isfinite(r.move_forward) ? r.move_forward : 0.0f, -1.0f, 1.0f);
    m.buttons = static_cast<uint16_t>(m.buttons | r.buttons);
    // A player's attack wins over the brain's, and a request above the last attack kind is
    // dropped.
    if (m.attack == 0 && r.attack <= kMaxAttackRequest) m.attack = r.attack;
    if (r.parry != 0) m.parry = 1;
    if (r.feint != 0) m.feint = 1;
    if (r.kick != 0) m.kick = 1;
    if (r.interact != 0) m.interact = 1;
    if (m.weapon_action == 0) m.weapon_action = r.weapon_action;
}

// Stops at zero. As timers are applied before they are counted down, even one shorter than a tick
// acts for one tick.
float count_down(float t) { return std::max(t - kPredictDt, 0.0f); }

}  // namespace

bool agent_acting_allowed(const ClientSession& s) {
    if ((s.session_caps & kCapAgentAct) != 0) return true;
    // Without the capability all three must hold; solo play against a remote host is not enough.
    return s.solo && s.sandbox && is_loopback_host(s.server_host);
}

void queue_agent_rune_strokes(AgentSyntheticInput& in, const std::string& text) {
    // Starting again from slot 0 lets the loop below use the count as the write index without
    // wrapping.
    in.rune_head = 0;
    in.rune_count = 0;
    in.rune_countdown = 0;
    for (char c : text) {
        uint8_t code = 0;
        // The cast matters because toupper is undefined for negative char values. "u-d r" queues
        // 1, 2, 4.
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'U': code = 1; break;
            case 'D': code = 2; break;
            case 'L': code = 3; break;
            case 'R': code = 4; break;
            case 'C': code = 5; break;
            default: continue;
        }
        // Strokes past the 64th are dropped, so the oldest part of a long text survives.
        if (in.rune_count >= kAgentRuneQueue) break;
        in.runes[in.rune_count++] = code;
    }
}

void apply_agent_autopilot(ClientSession& s, ClientInputMsg& m) {
    AgentControls& a = s.agent;
    if (!agent_acting_allowed(s)) {
        clear_synthetic(a);
        return;
    }
    // Must come before the synthetic axes are added, since the autopilot assigns the axes and
    // would overwrite them. An autopilot forward of 0.8 plus a synthetic 0.5 is clamped to 1.
    step_autopilot(s, m);
    const AgentSyntheticInput& in = a.synthetic;
    if (in.move_s > 0.0f) {
        m.move_right = std::clamp(m.move_right + in.move_right, -1.0f, 1.0f);
        m.move_forward = std::clamp(m.move_forward + in.move_forward, -1.0f, 1.0f);
    }
}

void apply_agent_timers(ClientSession& s, ClientInputMsg& m) {
    if (!agent_acting_allowed(s)) return;
    AgentSyntheticInput& in = s.agent.synthetic;
    uint16_t b = m.buttons;
    if (in.crouch_s > 0.0f) b |= kButtonCrouch;
    if (in.jump_s > 0.0f) b |= kButtonJump;
    if (in.parry_held) b |= kButtonGuard;
    if (in.primary_s > 0.0f) b |= kButtonPrimaryHeld;
    if (in.alt_s > 0.0f) b |= kButtonAltModifier;
    if (in.grapple_s > 0.0f) b |= kButtonInteractHeld | kButtonGrappleHold;
    m.buttons = b;
    // Counted down only after the buttons are set, and after apply_agent_autopilot has used the
    // movement timer for this tick.
    in.move_s = count_down(in.move_s);
    in.crouch_s = count_down(in.crouch_s);
    in.jump_s = count_down(in.jump_s);
    in.parry_s = count_down(in.parry_s);
    in.primary_s = count_down(in.primary_s);
    in.alt_s = count_down(in.alt_s);
    in.grapple_s = count_down(in.grapple_s);
    if (in.move_s <= 0.0f) in.move_forward = in.move_right = 0.0f;
    // The guard follows the flag, not the timer, so a parry queued with no time left still guards
    // for one tick before it is released here.
    if (in.parry_s <= 0.0f) in.parry_held = false;
    // A stroke sent on tick 0 sets the countdown to 3, ticks 1 to 3 bring it to 0, and tick 4
    // sends the next. If the message already carries a stroke, the queued one waits and isn't
    // lost.
    if (in.rune_countdown > 0) {
        --in.rune_countdown;
    } else if (in.rune_count > 0 && m.rune_stroke == 0) {
        m.rune_stroke = in.runes[in.rune_head];
        in.rune_head = (in.rune_head + 1) % kAgentRuneQueue;
        --in.rune_count;
        in.rune_countdown = kAgentRuneSpacingTicks;
    }
}

}  // namespace tw
