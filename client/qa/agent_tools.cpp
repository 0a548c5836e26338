/*
 * Turns a JSON argument text into the control state that a player's own input would leave behind,
 * and answers with a snapshot of the client. The acting call checks the right to act, then hands
 * the same text to a fixed series of handlers; each picks out the keys it knows, so one call can
 * combine many actions. Presses go to `a.held`, timed values in seconds to the session's synthetic
 * input, and panel and view switches straight to the client. Server requests gather in one outbox
 * that leaves after the last handler. The autopilot call has its own keys and stores mode, role
 * and target for code that runs later.
 */
#include "client/qa/agent_tools.h"

#include "client/platform/platform_glue.h"

#include "client/qa/agent_state.h"
#include "client/qa/agent_gm_actions.h"
#include "client/qa/playtest_markers.h"
#include "client/qa/geometry_audit.h"
#include "client/qa/qa_inspector.h"
#include "client/qa/server_telemetry.h"
#include "client/main/frame.h"
#include "client/qa/agent_json.h"
#include "client/main/command_line.h"
#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tw {

using qa::extract_json_bool;
using qa::extract_json_number;
using qa::extract_json_raw_value;
using qa::extract_json_string;

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;
// The sail step is kept in an unsigned byte, so lowering needs a value apart from the 0 and 1 that
// other requests give.
constexpr uint8_t kSailLower = 255;
constexpr int kTomeTabMax = 5;
constexpr int kManualTabMax = 3;
// Floats this large are 256 apart, which makes this the largest one below 2^32. Clamping to it
// keeps the later cast to `uint32_t` in range; clamping to 2^32 itself would not.
constexpr float kAgentItemDefMax = 4294967040.0f;  // below 2^32: the low 16 bits are the definition
constexpr uint16_t kAgentInspectVariant = 4919;
constexpr int kChatTabMax = 3;  // the chat window's last tab

// Truncation toward zero of a finite float into an int range.
int to_int(float v, int lo, int hi) { return static_cast<int>(std::clamp(std::trunc(v), float(lo), float(hi))); }

// The snapshot is built at the moment of the call, so callers use this last, once their writes are
// done.
std::string ok_with_state(const ClientApp& a) { return "{\"ok\":true,\"state\":" + qa_build_state_json(a) + "}"; }

// Runs when an acting call is refused, so that movement, jump, grapple, parry and primary timers
// from an earlier accepted call do not play on after the right is gone.
void clear_agent_block(ClientApp& a) {
    AgentSyntheticInput& in = a.session.agent.synthetic;
    in.move_forward = in.move_right = 0.0f;
    in.move_s = in.jump_s = in.grapple_s = in.parry_s = in.primary_s = 0.0f;
    in.parry_held = false;
    a.qa_act_drive = false;
    a.session.agent.act_drive = false;
}

// Rows 1-2: movement and aim.
void act_movement_and_aim(ClientApp& a, std::string_view args) {
    AgentSyntheticInput& in = a.session.agent.synthetic;
    float fwd = 0.0f, right = 0.0f, dur = kAgentMoveDefaultS;
    const bool has_f = extract_json_number(args, "move_forward", fwd);
    const bool has_r = extract_json_number(args, "move_right", right);
    // Either key alone rewrites both axes, the missing one as 0: {"move_forward":2} gives forward
    // 1, right 0 for 0.25 s. A duration without a move key changes nothing.
    if (has_f || has_r) {
        in.move_forward = has_f ? clampf(fwd, -1.0f, 1.0f) : 0.0f;
        in.move_right = has_r ? clampf(right, -1.0f, 1.0f) : 0.0f;
        in.move_s = extract_json_number(args, "duration_s", dur) ? clampf(dur, 0.0f, kAgentMoveMaxS) : kAgentMoveDefaultS;
    }
    const std::string aim = extract_json_raw_value(args, "set_yaw_pitch");
    // Without a filled object the aim stays as it is and the drive flags below are not raised.
    if (aim.size() < 2 || aim.front() != '{' || aim == "{}") return;
    PredictionState& p = a.session.pred;
    float yaw = a.aim_yaw, pitch = a.aim_pitch, v = 0.0f;
    // Degrees win when both forms are present: yaw_deg 90 becomes about 1.571 rad. An axis with
    // neither key keeps its present angle.
    if (extract_json_number(aim, "yaw_deg", v)) yaw = v * kDegToRad;
    else if (extract_json_number(aim, "yaw", v)) yaw = v;
    if (extract_json_number(aim, "pitch_deg", v)) pitch = v * kDegToRad;
    else if (extract_json_number(aim, "pitch", v)) pitch = v;
    // The finite test comes first because a NaN would pass through wrapping or clamping. Yaw wraps
    // round, while pitch stops at its limit.
    yaw = std::isfinite(yaw) ? wrap_angle(yaw) : 0.0f;
    pitch = clampf(std::isfinite(pitch) ? pitch : 0.0f, -kAgentPitchLimit, kAgentPitchLimit);
    // The mouse look's members follow, so that the next frame hands the
    // session no stale difference.
    a.aim_yaw = a.aim_applied_yaw = yaw;
    a.aim_pitch = a.aim_applied_pitch = pitch;
    p.aim_yaw = yaw;
    p.aim_pitch = pitch;
    // A valid predicted state is turned as well, so the own warrior does not keep the old facing
    // beside the new aim.
    if (p.valid) {
        p.state.yaw = yaw;
        p.state.pitch = pitch;
    }
    // Both flags move together: a refused call and the autopilot's "enabled":false clear the same
    // pair.
    a.qa_act_drive = true;
    a.session.agent.act_drive = true;
    app::lock_mouse(false);
}

// Returns 0 for an unknown word. The caller then leaves the pending request alone, and the numeric
// form is not tried.
uint8_t attack_from_text(const std::string& t) {
    if (t == "horizontal" || t == "slash" || t == "slash_r") return 1;
    if (t == "slash_l" || t == "alt_slash") return 2;
    if (t == "overhead") return 3;
    if (t == "alt_overhead") return 4;
    if (t == "stab") return 5;
    return 0;
}

// Rows 3-10: combat controls, ship and camera.
void act_controls(ClientApp& a, std::string_view args) {
    HeldControls& h = a.held;
    AgentSyntheticInput& in = a.session.agent.synthetic;
    std::string text;
    float n = 0.0f;
    bool b = false;
    if (extract_json_string(args, "attack", text)) {
        if (const uint8_t k = attack_from_text(text); k != 0) h.attack_request = k;
    } else if (extract_json_number(args, "attack", n)) {
        // The number is truncated, then limited: 2.9 gives 2 and 9 gives 7. Unlike an unknown
        // word, a numeric 0 is written and so replaces a pending request.
        h.attack_request = static_cast<uint8_t>(to_int(n, 0, 7));
    }
    if (extract_json_bool(args, "parry", b) && b) {
        // A parry needs both the press and the hold with its timer. False is ignored here; a
        // parry_hold_s of 0 is what ends the hold.
        h.parry_press = 1;
        in.parry_held = true;
        in.parry_s = kAgentPressParryS;
    }
    if (extract_json_bool(args, "feint", b) && b) h.feint = 1;
    if (extract_json_bool(args, "kick", b) && b) h.kick = 1;
    // False is meaningful here: it zeroes the timer and so cancels a jump still running.
    if (extract_json_bool(args, "jump", b)) in.jump_s = b ? kAgentJumpS : 0.0f;
    // The interact key's own chain: it opens a corpse's card, talks to a
    // quest giver or raises the press for the server, as the key does.
    if (extract_json_bool(args, "interact", b) && b) trigger_full_gameplay_interact(a);
    // An explicit hold time takes precedence, and the plain grapple key is then not read.
    if (extract_json_number(args, "grapple_hold_s", n)) in.grapple_s = clampf(n, 0.0f, kAgentHoldMaxS);
    else if (extract_json_bool(args, "grapple", b)) in.grapple_s = b ? kAgentGrappleS : 0.0f;
    if (extract_json_bool(args, "anchor", b) && b) h.anchor_toggle = 1;
    // The sign is tested before truncation, so -0.5 already lowers the sail, while 0.9 gives 0 and
    // 3 gives 1.
    if (extract_json_number(args, "sail_step", n)) h.sail_step = n < 0.0f ? kSailLower : static_cast<uint8_t>(to_int(n, 0, 1));
    if (extract_json_bool(args, "toggle_3p", b) && b) a.third_person = !a.third_person;
    // Read after the toggle, so the explicit value decides when both keys are sent, and repeating
    // it has no further effect.
    if (extract_json_bool(args, "set_3p", b)) a.third_person = b;
}

// Rows 14 and 15: timed holds and the grapple toggle.
void act_holds(ClientApp& a, std::string_view args) {
    HeldControls& h = a.held;
    AgentSyntheticInput& in = a.session.agent.synthetic;
    float n = 0.0f;
    bool b = false;
    if (extract_json_number(args, "primary_hold_s", n)) {
        in.primary_s = clampf(n, 0.0f, kAgentHoldMaxS);
        // A positive hold also starts the swing, replacing an attack chosen earlier in the same
        // call: "attack":"stab" with primary_hold_s 1 ends as request 1, not 5.
        if (n > 0.0f) h.attack_request = 1;
    }
    if (extract_json_number(args, "alt_hold_s", n)) in.alt_s = clampf(n, 0.0f, kAgentHoldMaxS);
    if (extract_json_number(args, "crouch_hold_s", n)) in.crouch_s = clampf(n, 0.0f, kAgentCrouchMaxS);
    if (extract_json_number(args, "parry_hold_s", n)) {
        // Runs after the plain parry key, so this time replaces its 0.35 s. Zero or less drops the
        // hold and its timer.
        in.parry_held = n > 0.0f;
        in.parry_s = clampf(n, 0.0f, kAgentParryMaxS);
        if (n > 0.0f) h.parry_press = 1;
    }
    if (extract_json_bool(args, "grapple_toggle", b) && b) h.grapple = 1;
}

// Rows 25 and 26: specials and rune strokes.
void act_specials_and_strokes(ClientApp& a, std::string_view args, bool sandbox) {
    // Outside the sandbox these keys are passed over silently; the call still answers ok.
    if (!sandbox) return;
    HeldControls& h = a.held;
    AgentSyntheticInput& in = a.session.agent.synthetic;
    bool b = false;
    if (extract_json_bool(args, "cycle_element", b) && b) h.weapon_special = 4;
    // Shares one slot with cycle_element, so 6 replaces 4 when both are true. The weapon_special
    // key, read later in the call, can put 4 back.
    if (extract_json_bool(args, "ignite_blazing_skull", b) && b) h.weapon_special = 6;
    std::string strokes;
    if (extract_json_string(args, "rune_strokes", strokes)) {
        queue_agent_rune_strokes(in, strokes);
        if (in.rune_count > 0) {
            in.parry_held = true;
            // Taking the larger value keeps a longer hold: 0.35 s from a plain parry rises to 0.75
            // s, but a 2 s hold stays 2 s.
            in.parry_s = std::max(in.parry_s, kAgentRuneParryS);
        }
    }
}

// Rows 29-32: the hearth, the tome, chat.
void act_hearth_tome_chat(ClientApp& a, std::string_view args) {
    float n = 0.0f;
    bool b = false;
    std::string text;
    if (extract_json_bool(args, "hearth", b) && b) a.held.hearth = 1;
    if (extract_json_number(args, "open_tome_tab", n)) {
        // Any negative number closes the tome. The rest are truncated and limited to the tabs, so
        // 9 opens tab 5.
        if (n < 0.0f) close_command_tome(true);
        else open_command_tome(to_int(n, 0, kTomeTabMax));
    }
    if (extract_json_number(args, "set_chat_tab", n)) {
        a.chat_tab = to_int(n, 0, kChatTabMax);
        a.last_chat_activity = a.client_clock;
    }
    if (extract_json_string(args, "send_chat", text) && !text.empty()) {
        // The text takes the place of any draft in the chat line, cut to that buffer's size, and
        // is then submitted like a typed line. An empty text leaves the draft alone.
        copy_cut(a.chat_line, sizeof a.chat_line, text);
        submit_chat_input();
    }
    // Comes after the send, so the focus asked for here is applied last.
    if (extract_json_bool(args, "focus_chat", b)) set_chat_focus(b, nullptr);
    if (extract_json_number(args, "inspect_item_def", n)) {
        // Anything below 1 closes the inspector and leaves the last definition in place.
        a.item_inspector_open = n >= 1.0f;
        if (a.item_inspector_open) {
            // The limit must come before the cast, since converting a float beyond the integer's
            // range is undefined. The mask then keeps the low 16 bits: 65541 gives definition 5.
            a.item_inspector_def = static_cast<uint16_t>(static_cast<uint32_t>(std::min(n, kAgentItemDefMax)) & 0xFFFFu);
            a.item_inspector_variant = kAgentInspectVariant;
        }
    }
}

// Rows 46-50: manual, support, QA HUD, physics view, inspector.
void act_panels(ClientApp& a, std::string_view args, bool sandbox) {
    float n = 0.0f;
    bool b = false;
    // The overlay call is a toggle, so it is made just when the wanted state differs. Repeating
    // the same request therefore does not flip the panel back.
    if (extract_json_bool(args, "open_combat_manual", b) && b != a.combat_manual_open) toggle_combat_manual_overlay(a);
    // Support counts as open if either window is up or an opening is still pending; testing one
    // flag alone could toggle the wrong way.
    if (extract_json_bool(args, "open_support", b) && b != (a.support_modal_open || a.support_second_window_open || a.support.open_requested)) {
        toggle_support_modal(a);
    }
    if (extract_json_number(args, "combat_manual_tab", n)) a.combat_manual_subtab = static_cast<uint8_t>(to_int(n, 0, kManualTabMax));
    // The inequality acts as an exclusive or: true flips the HUD and false leaves it as it was.
    if (extract_json_bool(args, "toggle_qa_hud", b)) a.qa_overlay.qa_hud = b != a.qa_overlay.qa_hud;
    if (extract_json_bool(args, "set_qa_hud", b)) a.qa_overlay.qa_hud = b;
    if (sandbox) {
        if (extract_json_bool(args, "toggle_physics_debug", b) && b) a.qa_overlay.qa_physics_debug = !a.qa_overlay.qa_physics_debug;
        if (extract_json_bool(args, "set_physics_debug", b)) a.qa_overlay.qa_physics_debug = b;
    }
    if (extract_json_bool(args, "open_qa_inspector", b) && b != a.qa_inspector_open) toggle_qa_inspector_overlay(a);
}

// Rows 52-55: QA markers, the weapon special, the frame cap, held answers.
void act_switches(ClientApp& a, std::string_view args, bool sandbox, int& steps) {
    float n = 0.0f;
    bool b = false;
    if (extract_json_bool(args, "scan_meshes", b) && b) qa_run_live_mesh_scan(a);
    if (extract_json_bool(args, "poll_server_telemetry", b) && b) qa_poll_remote_server_telemetry(true);
    if (extract_json_bool(args, "reset_qa_diagnostics", b) && b) reset_qa_diagnostics(a);
    if (extract_json_bool(args, "drop_qa_marker", b) && b) drop_qa_playtest_marker(a);
    if (sandbox && extract_json_bool(args, "weapon_special", b) && b) a.held.weapon_special = 4;
    if (extract_json_number(args, "target_fps", n)) {
        const int fps = to_int(n, 0, kAgentFpsMax);
        // Everything from 0 to 5 becomes 5, so 0 does not mean uncapped; 6 stays 6 and 1000
        // becomes 240.
        a.target_fps = fps < kAgentFpsMin + 1 ? kAgentFpsMin : fps;
        // The old cap's last frame end is forgotten, so the next frame is
        // not held back by the rate it replaces.
        a.frame_cap_has_end = false;
        // The window's presentation follows the target (every second vertical
        // blank at 30 or less).
        tw_set_presentation_fps(a.target_fps);
    }
    // No frames are run here. The count goes back to the caller, which holds the answer for that
    // long.
    if (extract_json_number(args, "step_frames", n)) steps = to_int(n, 0, kAgentStepFramesMax);
}

}  // namespace

// Before the welcome, a solo session on a loopback host is enough. Once welcomed, the session's
// sandbox flag must also be set, so the result can change during a connection.
bool agent_sandbox(const ClientApp& a) {
    if (a.pocket_mode) return true;
    const ClientSession& s = a.session;
    return s.solo && is_loopback_host(s.server_host) && (!s.welcomed || s.sandbox);
}

bool agent_can_act(const ClientApp& a) {
    if (agent_sandbox(a)) return true;
    const ClientSession& s = a.session;
    // A solo loopback session that gets this far has been welcomed without the sandbox flag. It is
    // refused here, whatever its capability bits say.
    if (!a.pocket_mode && s.solo && is_loopback_host(s.server_host)) return false;
    return s.welcomed && (s.session_caps & kCapAgentAct) != 0;
}

// Handler order is part of the behaviour: where two keys write the same field, the later handler
// wins. On refusal the step count is 0 and the caller's outbox is left untouched.
std::string qa_apply_act_json(ClientApp& a, std::string_view args, int* step_count, AgentOutbox* outbox) {
    if (step_count != nullptr) *step_count = 0;
    if (!agent_can_act(a)) {
        clear_agent_block(a);
        return kActRefusal;
    }
    // Read once, so the handlers that take the flag work from the same answer throughout the call.
    const bool sandbox = agent_sandbox(a);
    int steps = 0;
    AgentOutbox server;
    act_movement_and_aim(a, args);                // rows 1-2
    act_controls(a, args);                        // rows 3-10
    act_gm_travel(a, args, server);               // rows 11-13
    act_holds(a, args);                           // rows 14-15
    act_gm_scenes(a, args, server);               // rows 16-24
    act_specials_and_strokes(a, args, sandbox);   // rows 25-26
    act_gm_bots(a, args, server);                 // rows 27-28
    act_hearth_tome_chat(a, args);                // rows 29-32
    act_gm_staging(a, args, server);              // rows 34-45
    act_panels(a, args, sandbox);                 // rows 46-50
    act_gm_render_debug(a, args);                 // row 51
    act_switches(a, args, sandbox, steps);        // rows 52-55
    // The assignment replaces whatever the caller's outbox held; it does not append.
    if (outbox != nullptr) *outbox = server;
    else send_agent_outbox(a, server);
    if (step_count != nullptr) *step_count = steps;
    return ok_with_state(a);
}

// Keys are applied in reading order, and absent ones keep their earlier settings. A refusal
// switches the autopilot off but keeps its mode and target.
std::string qa_apply_autopilot_json(ClientApp& a, std::string_view args) {
    AgentAutopilotState& ap = a.session.agent.autopilot;
    if (!agent_can_act(a)) {
        ap.enabled = false;
        return kAutopilotRefusal;
    }
    std::string text;
    bool b = false;
    float n = 0.0f;
    if (extract_json_string(args, "mode", text)) {
        if (text == "off" || text == "idle" || text == "stop") {
            ap.mode = "idle";
            ap.enabled = false;
        } else if (text == "move_to" || text == "follow" || text == "engage" || text == "delve") {
            // A new mode starts afresh: an earlier arrival or stop reason would otherwise still
            // describe the previous task.
            ap.mode = text;
            ap.enabled = true;
            ap.arrived = false;
            ap.stop_reason.clear();
        } else {
            // Leaves before the other keys are read, so a bad mode changes nothing, even beside a
            // valid target.
            return kAutopilotBadMode;
        }
    }
    if (extract_json_bool(args, "enabled", b)) {
        // Read after the mode and so overrides it: "follow" with "enabled":false stores the mode
        // but leaves the autopilot off.
        ap.enabled = b;
        if (!b) {
            a.qa_act_drive = false;
            a.session.agent.act_drive = false;
        }
    }
    if (extract_json_string(args, "role", text)) {
        // Starts from the current role, and the brain is changed just when the name parses.
        agent::AgentRole role = ap.brain.config().role;
        if (agent::parse_agent_role(text, role)) ap.brain.set_role(role);
    }
    if (extract_json_string(args, "follow_name", text)) ap.follow_name = text;
    const std::string target = extract_json_raw_value(args, "target_pos");
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Both x and z are required, otherwise the old target stays. A missing y becomes 0. Setting a
    // target does not itself enable the autopilot or choose a mode.
    if (!target.empty() && target.front() == '{' && extract_json_number(target, "x", x) &&
        extract_json_number(target, "z", z)) {
        if (!extract_json_number(target, "y", y)) y = 0.0f;
        ap.target_pos = Vec3{x, y, z};
        ap.has_target_pos = true;
        ap.arrived = false;
        ap.stop_reason.clear();
    }
    if (extract_json_number(args, "arrival_radius_m", n)) ap.arrive_radius = clampf(n, kAgentArriveMinM, kAgentArriveMaxM);
    if (extract_json_number(args, "caution_weight", n)) ap.caution_weight = clampf(n, 0.0f, 1.0f);
    return ok_with_state(a);
}

}  // namespace tw
