/*
 * Turns key, mouse, touch and controller input into changes to one shared ClientApp: which windows
 * are open, who owns the pointer, and the held controls and one-shot requests kept in it. A
 * pressed chord is resolved either against the open windows or as a gameplay chord, and the
 * resolver's answer is then applied here as window toggles, feed lines and request fields. Opening
 * and closing windows follows a common pattern: change the open flags, release held input, then
 * settle the mouse lock, since the lock checks read those flags. Once a frame the device phase
 * rebuilds the held controls from the keymap and adds touch, gyroscope and controller input on
 * top, so that order matters.
 */
#include "client/main/input_routing.h"
#include "client/windows/voice_phase.h"

#include "client/input/chat_line.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/main/feed.h"
#include "client/main/frame.h"
#include "client/hud/hud_centre.h"
#include "client/main/prefs.h"
#include "client/platform/imgui_glue.h"
#include "client/platform/platform_glue.h"
#include "shared/base/math.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "client/session/reconcile.h"
#include "client/input/touch_interact.h"
#include "client/windows/support_capture.h"
#include "client/hud/action_bar.h"
#include "client/hud/world_finders.h"
#include "client/hud/hud_feed.h"
#include "client/world/world_requests.h"
#include "client/rts/rts_orders.h"
#include "client/rts/rts_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tw {

using input::GameActionId;
using input::InputChord;

namespace {

const ImVec4 kFeedRefusal{0.95f, 0.72f, 0.36f, 1.0f};
const ImVec4 kFeedCommandView{0.96f, 0.76f, 0.38f, 1.0f};
// Shared by the modal route and the gameplay route, so a refused Command View reads the same from
// both.
constexpr const char* kCommandViewRefusal = "Command View [O / Shift+M] requires Personal Island or Guild Fortress";
// Look deltas at or below this size, from touch or the controller, are dropped as no movement.
constexpr float kLookEpsilon = 1e-6f;
// Tab indices passed to the tome. open_command_tome accepts 0 to 4, so these three name part of
// that range.
constexpr int kTomeTabControls = 0, kTomeTabCharacter = 1, kTomeTabRoster = 2;

bool touch_mode(const ClientApp& a) { return a.touch_preview[0]; }

// Touch, gyroscope and controller aim meet here. The whole call is ignored while qa_act_drive is
// set, so device input does not disturb an aim driven by the agent. Yaw wraps around while pitch
// stops at the limits.
void apply_look(ClientApp& a, float dyaw, float dpitch) {
    if (a.qa_act_drive) return;
    a.aim_yaw = wrap_angle(a.aim_yaw + dyaw);
    float p = a.aim_pitch + dpitch;
    // std::clamp lets a NaN through, because comparisons with NaN are false, and a stored NaN
    // would then spoil each later pitch sum. Any non-finite value therefore restarts level at 0.
    if (!std::isfinite(p)) p = 0.0f;
    a.aim_pitch = std::clamp(p, -kPitchLimit_rad, kPitchLimit_rad);
}

}  // namespace

namespace input_routing_detail {

// Rows are found by position, with the enum value as the index, and the enum stored in the row is
// not compared. Keep the rows in the order of the HostedWindow values, or a window takes another
// one's name and drawn flag.
HostedWindowRow g_hosted_windows[kHostedWindowCount] = {
    {HostedWindow::Merchant, "Merchant", true},      {HostedWindow::StratumLift, "Stratum lift", true},
    {HostedWindow::Registrar, "Registrar", true},   {HostedWindow::Auction, "Auction house", true},
    {HostedWindow::WorldMap, "World map", true},    {HostedWindow::AccountAltar, "Account altar", true},
};

}  // namespace input_routing_detail

namespace {

const ImVec4 kFeedUnavailable{0.86f, 0.78f, 0.52f, 1.0f};

// The modulo keeps the index inside the table. A value past the end wraps onto an existing row
// instead of reading outside the array: with six rows, 7 would select row 1.
input_routing_detail::HostedWindowRow& hosted_row(HostedWindow w) {
    return input_routing_detail::g_hosted_windows[static_cast<size_t>(w) % kHostedWindowCount];
}

}  // namespace

bool hosted_window_drawn(HostedWindow w) { return hosted_row(w).drawn; }

// The name comes from the table row, so WorldMap gives "World map window is not available yet".
std::string window_not_available_line(HostedWindow w) {
    return std::string(hosted_row(w).name) + " window is not available yet";
}

// Returns true when the window was refused and the player told so. Openers call this before they
// change any state, so a refusal leaves the windows and the pointer as they were.
bool refuse_undrawn_window(ClientApp& a, HostedWindow w) {
    if (hosted_window_drawn(w)) return false;
    push_feed(a, window_not_available_line(w), kFeedUnavailable);
    return true;
}

// Clears the four open flags and nothing else. Held input and the mouse lock stay untouched, so
// the caller has to release and relock after it.
void close_station_panels(ClientApp& a) {
    a.merchant_open = a.stratum_lift_open = a.sea_registrar_open = a.auction_house.open = false;
}

bool station_open(const ClientApp& a) {
    return a.merchant_open || a.stratum_lift_open || a.sea_registrar_open || a.auction_house.open;
}

namespace {

// Locks the pointer when the client is welcomed, nothing modal is open and
// the touch interface is off.
void lock_if_free(ClientApp& a) {
    // This is a request, not a guarantee: set_mouse_lock still turns it down for the overhead
    // views and for a pending trade invite. Callers clear their own window's flag first, because
    // the modal check here reads the flags as they stand.
    if (a.session.welcomed && !any_gameplay_modal_open(a) && !touch_mode(a)) set_mouse_lock(true);
}

// Goes through set_account_auth_open instead of clearing the flag, so closing the panel as a side
// effect of opening another window still saves the preferences and sends the Hello.
void close_account_panel(ClientApp& a) {
    if (!a.account_auth_open) return;
    set_account_auth_open(a, false);
}

// The support desk closes as a larger window opens: open, or still waiting
// the frame for its picture (it would open over that window a frame later).
void close_support_desk_for_window(ClientApp& a) {
    a.support_modal_open = a.support_second_window_open = false;
    // Dropping the pending request matters as much as the open flags, because a desk still waiting
    // for its picture has no open flag to clear.
    a.support.open_requested = false;
    a.support.capture_attempts = 0;
}

}  // namespace

// Rebuilds the key-driven held controls from the chords now held. It assigns rather than merges,
// so a value another device put into these fields is overwritten. Call it after each change to
// held_input or to steward_view, which is an input to the result.
void sync_held_controls_from_keymap(ClientApp& a) {
    const input::HeldControlFlags f = input::held_controls_from_keymap(a.held_input, a.keymap, a.steward_view);
    a.held_flags = f;
    HeldControls& h = a.held;
    h.forward = f.forward;
    h.left = f.left;
    h.back = f.back;
    h.right = f.right;
    h.crouch = f.crouch;
    h.jump = f.jump;
    // The keymap's grapple flag feeds interact_held. grapple_hold_s in the touch phase drives the
    // same field.
    h.interact_held = f.grapple;
    h.parry = f.parry;
    a.sprint_held = f.sprint;
}

// Lets go of everything held, for moments when a window takes over or gives back the controls.
// Without it, a key pressed before the window opened would keep acting underneath it, because its
// release may go to the window.
void release_all_input(ClientApp& a) {
    a.held_input.clear();
    a.push_to_talk_held = false;
    a.pad_bridge.crouch_latch = false;
    a.pad_back_held = false;
    // Has to follow the clear above, so that the derived flags come out of an empty set of chords.
    sync_held_controls_from_keymap(a);
    // The sync does not write these three fields, so they are reset by hand.
    a.held.attack_request = 0;
    a.held.parry_press = 0;
    a.held.attack_held = false;
    // The guard is given the buttons that are still physically down, which clearing held_input
    // cannot change.
    a.input_guard.arm(a.mouse_buttons_down);
}

bool save_keymap_prefs(ClientApp& a) { return input::save_keymap_to_file(a.keymap, input::default_keybindings_path()); }

// The derived flags are refreshed at once, so code that runs later in the same frame already sees
// the new key state.
void record_chord(ClientApp& a, InputChord c, bool down) {
    a.held_input.set_chord(c, down);
    sync_held_controls_from_keymap(a);
}

// ---- Mouse lock and the modal windows ----

bool pointer_free_for_interface(const ClientApp& a) {
    // Besides an unlocked mouse, holding Alt while the chat line has focus lends the pointer to
    // the interface, though not before the welcome or over the tome.
    return !a.mouse_locked || (a.chat_focused && a.alt_held && a.session.welcomed && !a.tome_open);
}

// An open tome hides the banner, so closing the tome can bring it up. That is why the relock code
// asks again after clearing tome_open.
bool trade_invite_banner_shown(const ClientApp& a) {
    return a.session.welcomed && !a.tome_open && trade_invite_pending(a.session.panels);
}

// Works on the global g_app, not on a passed client. A request to lock may end as an unlock: the
// overhead views, the world map, the account panel and the invite banner each turn it to false,
// and that false is then carried out.
void set_mouse_lock(bool lock) {
    ClientApp& a = g_app;
    if (lock && (a.rts_view || a.steward_view || a.world_map_open || a.account_auth_open)) lock = false;
    // The trade invite banner keeps the pointer for its buttons.
    if (lock && trade_invite_banner_shown(a)) lock = false;
    // Runs only on the change from free to locked. The click that captured the pointer may still
    // be down, so the guard is armed with it and a parry begun outside the game is dropped.
    // Locking again while locked leaves a live parry alone.
    if (lock && !a.mouse_locked) {
        a.input_guard.arm(a.mouse_buttons_down);
        a.held.parry_press = 0;
        a.held.parry = false;
    }
    a.mouse_locked = lock;
    // The wanted state is recorded even while an agent drives the client, but the real pointer is
    // then left alone.
    if (!a.qa_act_drive) app::lock_mouse(lock);
}

// Gathers what the command view code needs from the client. The flags, clock and mouse position
// are assigned at the time of the call, so build a new one for each use instead of keeping it. The
// callbacks capture the client by reference and must not outlive it.
RtsViewApp rts_view_app(ClientApp& a) {
    RtsViewApp v{a.session, a.rts, a.rts_view};
    v.tome_open = a.tome_open;
    v.vr_stereo_preview = a.vr_stereo_preview;
    v.openxr_requested = a.openxr_requested;
    v.pocket_mode = a.pocket_mode;
    v.combat_manual_open = a.combat_manual_open;
    v.support_modal_open = a.support_modal_open;
    v.account_auth_open = a.account_auth_open;
    v.touch_preview = a.touch_preview;
    v.client_clock = a.client_clock;
    v.mouse_x_pt = a.mouse_x_pt;
    v.mouse_y_pt = a.mouse_y_pt;
    // Reading the ImGui IO needs a live context, so the context is tested first. Without one the
    // interface owns nothing.
    v.interface_owns_mouse = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse;
    v.push_feed = [&a](const std::string& text, ImVec4 colour) { push_feed(a, text, colour); };
    v.release_all_input = [&a] { release_all_input(a); };
    v.set_mouse_lock = [](bool lock) { set_mouse_lock(lock); };
    return v;
}

// Gives the pointer back after a window closes. It leaves the lock as it is while another modal is
// open, before the welcome, in the command view and in touch mode. The caller must have cleared
// its own open flag already, or the modal check may still count that window.
void relock_after_modal(ClientApp& a) {
    if (!a.session.welcomed || any_gameplay_modal_open(a) || a.rts_view || touch_mode(a)) return;
    if (trade_invite_banner_shown(a)) {
        // Closing the tome over a pending invite shows the banner: the
        // pointer is its own.
        a.mouse_locked = false;
        if (!a.qa_act_drive) app::lock_mouse(false);
        return;
    }
    // The same arming as in set_mouse_lock, which is not used on this path. It is skipped when the
    // mouse is already locked or when the steward view is about to keep it free.
    if (!a.steward_view && !a.mouse_locked) {
        a.input_guard.arm(a.mouse_buttons_down);
        a.held.parry_press = 0;
    }
    // The steward view is played with a free pointer, so returning to it from a window unlocks
    // instead of locking.
    a.mouse_locked = !a.steward_view;
    if (!a.qa_act_drive) app::lock_mouse(a.mouse_locked);
}

// The one place that changes the panel's flag. Setting the state it already has does nothing, so a
// second close sends no second Hello. Closing does not touch the mouse lock; callers that return
// to play relock themselves.
void set_account_auth_open(ClientApp& a, bool open) {
    if (a.account_auth_open == open) return;
    if (open && refuse_undrawn_window(a, HostedWindow::AccountAltar)) return;
    a.account_auth_open = open;
    if (open) {
        release_all_input(a);
        a.mouse_locked = false;
        a.tuner_open = false;
        if (!a.qa_act_drive) app::lock_mouse(false);
    } else if (a.session.welcomed) {
        // A new name or ticket takes effect with a new Hello.
        save_player_prefs(a);
        send_hello(a.session);
    }
}

// Opens the tome on a tab and closes the windows that would compete with it. The tab is clamped,
// so -1 opens tab 0 and 7 opens tab 4. The pointer is freed directly, without going through
// set_mouse_lock.
void open_command_tome(int tab) {
    ClientApp& a = g_app;
    close_account_panel(a);
    a.tome_open = true;
    a.tome_tab = std::clamp(tab, 0, 4);
    // A rebind still waiting for its key ends here. Otherwise the next key pressed in the tome
    // would be taken as the new binding.
    a.rebind_capture_active = false;
    a.combat_manual_open = false;
    a.world_map_open = false;
    end_voice_note_recording(a);
    close_support_desk_for_window(a);
    close_station_panels(a);
    a.tuner_open = false;
    a.chat_focused = false;
    release_all_input(a);
    a.mouse_locked = false;
    if (!a.qa_act_drive) app::lock_mouse(false);
}

// Pass relock as false when the caller sets the pointer itself. tome_open is cleared before the
// relock because trade_invite_banner_shown is false while the tome is open, and a pending invite
// would then lose the pointer.
void close_command_tome(bool relock) {
    ClientApp& a = g_app;
    a.rebind_capture_active = false;
    release_all_input(a);
    a.tome_open = false;
    if (relock) relock_after_modal(a);
}

// While open, the map closes, releases input and returns the pointer. While closed, it opens in
// place of the tome, the support desk, the quest windows and others. The refusal for an undrawn
// map comes before the first change on the opening path, so a refused press closes nothing.
void toggle_world_map_modal(ClientApp& a) {
    if (a.world_map_open) {
        a.world_map_open = false;
        release_all_input(a);
        relock_after_modal(a);
        return;
    }
    if (refuse_undrawn_window(a, HostedWindow::WorldMap)) return;
    close_account_panel(a);
    // Remembers at the moment of opening whether the player was on the open ocean. The crypt view
    // does not count, whatever arena the session reports.
    a.session.level.map_opened_in_ocean =
        !a.pocket_mode && static_cast<int>(session_current_arena(a.session)) == input::kArenaOpenOcean;
    a.tome_open = false;
    a.combat_manual_open = false;
    a.rebind_capture_active = false;
    end_voice_note_recording(a);
    close_support_desk_for_window(a);
    a.merchant_open = a.stratum_lift_open = false;
    a.tuner_open = false;
    a.quest_log_open = a.quest_dialog_open = a.session.panels.quest_card_open = false;
    a.chat_focused = false;
    a.world_map_open = true;
    release_all_input(a);
    a.mouse_locked = false;
    if (!a.qa_act_drive) app::lock_mouse(false);
}

// Opens the tome on its Controls tab, or closes it if that tab already shows. Before the welcome
// it does not close the tome, so pressing again opens the same tab afresh.
void toggle_combat_manual_overlay(ClientApp& a) {
    if (a.tome_open && a.tome_tab == kTomeTabControls && a.session.welcomed) close_command_tome(true);
    else open_command_tome(kTomeTabControls);
}

// Closing is immediate, but opening takes two steps: this call stores the diagnostics and sets
// open_requested, and the desk appears later. A second press while it is still waiting counts as
// closing and withdraws the request.
void toggle_support_modal(ClientApp& a) {
    support::SupportUiState& desk = a.support;
    if (support_desk_open(a)) {
        a.sfx.stop_voice_preview();
        end_voice_note_recording(a);
        a.support_modal_open = a.support_second_window_open = false;
        desk.open_requested = false;
        desk.capture_attempts = 0;
        release_all_input(a);
        relock_after_modal(a);
        return;
    }
    // The desk opens on a snapshot of the moment the player asked for help;
    // the frame adds its picture and then opens it (open_support_desk).
    desk.diagnostics = capture_support_diagnostics(a);
    desk.diagnostics_captured = true;
    // A picture from an earlier opening is dropped, so the new request cannot be paired with it.
    desk.screenshot_png.clear();
    desk.screenshot_width = desk.screenshot_height = 0;
    desk.open_requested = true;
    desk.capture_attempts = 0;
}

namespace {

// The close order that Escape and the pad's menu button share: the account
// panel, the world map, the combat manual overlay, the support desk (open,
// or waiting the frame for its picture). False when none of them is open.
bool close_front_window(ClientApp& a) {
    // The checks form one chain, so a press closes a single window even if several flags are set.
    // The toggles called below take their closing branch because the matching window was just
    // found open.
    if (a.account_auth_open) {
        close_account_panel(a);
        // Closing the account panel does not restore the mouse lock, unlike the other branches,
        // whose calls do it themselves.
        lock_if_free(a);
    } else if (a.world_map_open) {
        toggle_world_map_modal(a);
    } else if (a.combat_manual_open) {
        a.combat_manual_open = false;
        release_all_input(a);
        relock_after_modal(a);
    } else if (support_desk_open(a)) {
        toggle_support_modal(a);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The server's last loot message has to say the window is open and name a container. An id of 0
// means there is none to close.
bool corpse_container_open(const ClientApp& a) {
    const ServerPanelState& p = a.session.panels;
    return p.loot_roll_received && p.loot_roll.window_open && p.loot_roll.container_id != 0;
}

bool trade_window_open(const ClientApp& a) {
    return a.session.panels.trade_received && a.session.panels.trade.trade_open;
}

// One Escape press. It tries the front window, then the group of side windows, then the tome, and
// stops at the first that applies. True means the press was used; false means nothing here was
// open to close.
bool escape_close_step(ClientApp& a) {
    if (close_front_window(a)) return true;
    // The loot card and the trade window show until the server's sync
    // clears them: Escape asks to leave the container and to cancel the
    // trade, and closes the windows of this step with them in the same
    // press (the quest card over a corpse's card closes at once).
    const bool corpse = corpse_container_open(a), trade = trade_window_open(a);
    if (corpse) {
        LootActionMsg m;
        m.action = LootActionKind::Close;
        m.container_id = a.session.panels.loot_roll.container_id;
        send_loot_action(a.session, m);
    }
    if (trade) {
        TradeActionMsg m;
        m.action = TradeActionKind::Cancel;
        m.session_id = a.session.panels.trade.session_id;
        send_trade_action(a.session, m);
    }
    // An inspector in passthrough mode does not count as a window: it neither uses up the press
    // nor gets closed by it. The value is taken before the flags change, so the block below can
    // still tell which case it had.
    const bool inspector = a.qa_inspector_open && !a.qa_inspector_passthrough;
    if (corpse || trade || station_open(a) || a.tuner_open || inspector || a.quest_log_open || a.quest_dialog_open ||
        a.loot_roll_open || a.trade_open) {
        close_station_panels(a);
        a.tuner_open = a.quest_log_open = a.quest_dialog_open = a.loot_roll_open = a.trade_open = false;
        if (inspector) a.qa_inspector_open = false;
        a.alt_held = false;
        a.session.panels.quest_card_open = false;
        release_all_input(a);
        // Comes after the flags are cleared and the input released, because the lock is granted
        // only if no modal remains.
        lock_if_free(a);
        return true;
    }
    // The tome is last, so windows over it close first. Before the welcome Escape leaves it open.
    if (a.tome_open && a.session.welcomed) {
        close_command_tome(true);
        return true;
    }
    return false;
}

// Closes the front window if there is one, then station windows and the tuner together. With none
// of these open, the button toggles the tome's Controls tab, so it also works as the way into the
// menu.
void pad_menu_action(ClientApp& a) {
    if (close_front_window(a)) return;
    if (!station_open(a) && !a.tuner_open) {
        toggle_command_tome_tab(kTomeTabControls);
        return;
    }
    close_station_panels(a);
    a.tuner_open = false;
    a.pad_back_held = false;
    release_all_input(a);
    lock_if_free(a);
}

// ---- Routing a pressed chord ----

input::ModalRoutingContext build_modal_routing_context(const ClientApp& a, bool ui_capture) {
    // Collects what resolve_modal_chord must know about open windows and interface focus. The
    // ImGui questions are guarded by the context test, so the function also works before the
    // interface exists.
    input::ModalRoutingContext c;
    const bool imgui = ImGui::GetCurrentContext() != nullptr;
    c.chat_focused = a.chat_focused;
    c.rebind_capture = a.rebind_capture_active;
    c.ui_wants_keyboard = imgui && ImGui::GetIO().WantTextInput;
    c.ui_item_hot = imgui && (ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive());
    c.account_panel = a.account_auth_open;
    c.combat_manual = a.combat_manual_open;
    c.support_desk = support_desk_open(a);
    c.tome_or_map = a.tome_open || a.world_map_open;
    c.station_panel = station_open(a);
    // Wider than the caller's own flag: the tuner, the report window or an ImGui claim on mouse or
    // keyboard also counts as capture.
    c.ui_capture = ui_capture || a.tuner_open || a.report_window_open ||
                   (imgui && (ImGui::GetIO().WantCaptureMouse || ImGui::GetIO().WantCaptureKeyboard));
    return c;
}

namespace {

// The refused case goes to the feed instead of passing silently, and the switch stays as it was.
void toggle_physics_debug(ClientApp& a, bool allowed) {
    if (allowed) a.qa_overlay.qa_physics_debug = !a.qa_overlay.qa_physics_debug;
    else push_feed(a, input::kPhysicsDebugRefusal, kFeedRefusal);
}

// The crypt view may use it freely. Otherwise it takes a solo session on a loopback host, and once
// connected that server must also be a sandbox. A solo client on a loopback host that is not yet
// connected passes; the same client connected to a non-sandbox server does not.
bool physics_debug_allowed(const ClientApp& a) {
    const bool local_host = is_loopback_host(a.session.server_host);
    return a.pocket_mode || (a.session.solo && local_host && (!a.session.connected || a.session.sandbox));
}

// Input is released in both directions, and the lock is decided again from the windows left open.
// Touch mode and a session not yet welcomed keep the pointer free.
void toggle_tuner(ClientApp& a) {
    a.tuner_open = !a.tuner_open;
    release_all_input(a);
    if (a.session.welcomed && !touch_mode(a) && !any_gameplay_modal_open(a)) set_mouse_lock(true);
    else set_mouse_lock(false);
}

bool rts_allowed(ClientApp& a) { return can_enter_rts_command_view(rts_view_app(a)); }

// Declared early because the modal dispatcher calls it, while its body sits further down beside
// the gameplay effects.
void toggle_steward_view(ClientApp& a);

// The steward key toggles the overhead view where that view exists: not in
// the crypt, connected, on a player's island or in a guild fortress.
bool steward_view_applies(const ClientApp& a) {
    const ArenaId arena = session_current_arena(a.session);
    return !a.pocket_mode && a.session.connected &&
           (arena == ArenaId::PersonalIsland || arena == ArenaId::GuildFortress);
}

}  // namespace

// Applies a chord through the window rules. True means the chord was used up, which holds for
// every action but None, even if the action then refused or did nothing. Shift changes only the
// Map and QaHud cases, and an open tome makes both ignore it.
bool dispatch_modal_chord(ClientApp& a, InputChord c, uint32_t mods, const input::ModalRoutingContext& ctx) {
    using input::ModalChordAction;
    const bool shift = (mods & app::kModShift) != 0;
    switch (input::resolve_modal_chord(a.keymap, c, ctx)) {
        case ModalChordAction::None: return false;
        case ModalChordAction::CloseStation:
            close_account_panel(a);
            close_station_panels(a);
            release_all_input(a);
            lock_if_free(a);
            break;
        case ModalChordAction::Inventory: toggle_command_tome_tab(kTomeTabCharacter); break;
        case ModalChordAction::Roster: toggle_command_tome_tab(kTomeTabRoster); break;
        case ModalChordAction::Controls: toggle_command_tome_tab(kTomeTabControls); break;
        case ModalChordAction::Map:
            if (!shift || a.tome_open) {
                // In the stereo views the key flips the map flag of that view instead of opening
                // the window. If the tome or the window map is already open, the window path is
                // used, so the map can still be closed.
                if ((a.vr_stereo_preview || a.openxr_requested) && !a.tome_open && !a.world_map_open) a.vr_map = !a.vr_map;
                else toggle_world_map_modal(a);
            } else {
                // The map window closes before the command view is entered. While world_map_open
                // is set, set_mouse_lock refuses to lock.
                if (a.world_map_open) toggle_world_map_modal(a);
                if (a.rts_view) exit_rts_command_view(rts_view_app(a), false);
                else if (rts_allowed(a)) enter_rts_command_view(rts_view_app(a));
                else push_feed(a, kCommandViewRefusal, kFeedCommandView);
            }
            break;
        // Where the steward view applies, the key belongs to it. Elsewhere it toggles the command
        // view, and unlike the Map key it adds no feed line here when entering is not allowed.
        case ModalChordAction::StewardView:
            if (steward_view_applies(a)) {
                toggle_steward_view(a);
            } else if (a.rts_view) {
                exit_rts_command_view(rts_view_app(a), false);
            } else if (rts_allowed(a)) {
                enter_rts_command_view(rts_view_app(a));
            }
            break;
        case ModalChordAction::Support: toggle_support_modal(a); break;
        case ModalChordAction::QaHud:
            if (!shift || a.tome_open) a.qa_overlay.qa_hud = !a.qa_overlay.qa_hud;
            else toggle_tuner(a);
            break;
        case ModalChordAction::PhysicsDebug: toggle_physics_debug(a, physics_debug_allowed(a)); break;
        case ModalChordAction::QaInspector:
            // The hook may be unset. The chord is then still reported as handled, so it does not
            // fall through to another meaning.
            if (a.qa_hooks.toggle_inspector) a.qa_hooks.toggle_inspector();
            break;
        case ModalChordAction::QaMarker:
            if (a.qa_hooks.drop_marker) a.qa_hooks.drop_marker();
            break;
    }
    return true;
}

namespace {

// The callout wheel the HUD draws now: the number keys and the pointer pick
// from it only then (the HUD leaves it out while the tome is open and in the
// stereo views, and before the welcome).
hud::CalloutWheel shown_callout_wheel(const ClientApp& a) {
    // An open mode flag is not enough, since the flags can stay set while the HUD leaves the wheel
    // out. Asking here keeps keys and clicks from picking on a wheel the player cannot see.
    if (!a.session.welcomed || a.tome_open || a.vr_stereo_preview || a.openxr_requested) return hud::CalloutWheel::None;
    return hud::open_wheel(a.hud_centre.callout_mode, a.hud_centre.rattle_mode);
}

// Takes the facts the gameplay resolver decides from, all at one moment. The warrior's fields are
// filled only while a prediction is valid; otherwise they keep the context's defaults.
input::GameplayChordContext gameplay_context(ClientApp& a) {
    input::GameplayChordContext x;
    const ClientSession& s = a.session;
    x.connected = s.connected;
    x.pocket_mode = a.pocket_mode;
    x.solo = s.solo;
    x.local_sandbox = s.sandbox;
    x.host = s.server_host;
    x.tome_open = a.tome_open;
    x.tome_tab = a.tome_tab;
    x.vr_mode = a.vr_stereo_preview || a.openxr_requested;
    x.rts_allowed = rts_allowed(a);
    x.rts_active = a.rts_view;
    const hud::CalloutWheel wheel = shown_callout_wheel(a);
    // Taken from the wheel actually shown, not from the raw mode flags, so the number keys keep
    // their usual meaning while a wheel is hidden.
    x.rattle_mode = wheel == hud::CalloutWheel::ShipCalls;
    x.callout_mode = wheel == hud::CalloutWheel::CrewOrders;
    x.alt_flag = a.alt_held;
    x.pad_back_held = a.pad_back_held;
    x.arena = static_cast<int>(session_current_arena(s));
    x.parry_held = a.held.parry;
    x.whisper_known = !a.chat_log.last_whisper_sender.empty();
    x.helmsman = is_self_helmsman(s);
    if (s.pred.valid) {
        const CombatantState& w = s.pred.state;
        x.warrior = true;
        x.move_state = cf::phase_u8(w);
        // The record's weapon byte is the warrior's own pick only with a
        // custom build; a preset loadout wields its preset's weapon.
        x.weapon_kind = static_cast<uint8_t>(w.main_weapon);
        x.effective_weapon = static_cast<uint8_t>(effective_weapon(w));
        x.effective_offhand = static_cast<uint8_t>(effective_offhand(w));
        x.element = static_cast<uint8_t>(w.spell_element);
        x.rune = w.rune_stroke_count;
        // Looked up with the effective weapon, so a preset loadout is judged by the weapon it
        // really wields.
        x.weapon_is_caster = weapon_row(x.effective_weapon).spell_focus != 0;
    }
    return x;
}

// Carries out the window part of a resolved chord. Each effect is tested on its own, so one chord
// may cause several, applied in the order written here.
void apply_window_effects(ClientApp& a, const input::GameplayChordEffects& e) {
    // Tab 0 is a real tab, so a negative value is the sign for no toggle.
    if (e.toggle_tome_tab >= 0) toggle_command_tome_tab(e.toggle_tome_tab);
    if (e.toggle_support) toggle_support_modal(a);
    if (e.toggle_qa_hud) a.qa_overlay.qa_hud = !a.qa_overlay.qa_hud;
    if (e.toggle_tuner) toggle_tuner(a);
    // Both outcomes share one call. For a refusal toggle_physics_debug is false, so the helper
    // prints the refusal line instead of switching.
    if (e.toggle_physics_debug || e.physics_debug_refused) toggle_physics_debug(a, e.toggle_physics_debug);
    if (e.toggle_qa_inspector && a.qa_hooks.toggle_inspector) a.qa_hooks.toggle_inspector();
    if (e.drop_qa_marker && a.qa_hooks.drop_marker) a.qa_hooks.drop_marker();
    if (e.toggle_vr_map) a.vr_map = !a.vr_map;
    if (e.toggle_world_map) toggle_world_map_modal(a);
    if (e.toggle_rts_view) {
        if (a.rts_view) exit_rts_command_view(rts_view_app(a), false);
        else if (rts_allowed(a)) enter_rts_command_view(rts_view_app(a));
        else push_feed(a, kCommandViewRefusal, kFeedCommandView);
    }
    if (e.toggle_quest_log) {
        a.quest_log_open = !a.quest_log_open;
        release_all_input(a);
        if (!touch_mode(a) && !any_gameplay_modal_open(a)) set_mouse_lock(true);
        else set_mouse_lock(false);
    }
    if (e.toggle_camera) a.third_person = !a.third_person;
}

// Stores the one-shot part of a resolved chord for later use. Fields are set but not cleared here,
// so a chord without an attack does not wipe out an attack requested just before it. For numbered
// requests the latest nonzero value wins.
void apply_requests(ClientApp& a, const input::GameplayChordEffects& e) {
    HeldControls& h = a.held;
    if (e.attack != 0) {
        h.attack_request = e.attack;
        // An attack with the weapons sheathed: remind how to draw steel.
        if (a.session.pred.valid && pose_fields::weapons_sheathed(a.session.pred.state)) a.sheathe_hint_s = kSheatheHint_s;
    }
    if (e.parry) h.parry_press = 1;
    if (e.feint) h.feint = 1;
    if (e.kick) h.kick = 1;
    if (e.interact) trigger_full_gameplay_interact(a);
    PendingInputRequests& r = a.requests;
    if (e.rune != 0) r.rune = e.rune;
    if (e.special != 0) r.special = e.special;
    r.helm_anchor |= e.helm_anchor;
    r.sheathe |= e.sheathe;
    r.summon_mount |= e.summon_mount;
    r.grapple |= e.grapple;
    r.sack_hearth |= e.sack_hearth;
    if (e.hotbar_use) {
        r.hotbar_use = true;
        // A negative slot means the chord named none. The use still goes ahead with the slot
        // stored before.
        if (e.hotbar_slot >= 0) r.hotbar_slot = e.hotbar_slot;
    }
    if (e.rattle_emote != 0) r.rattle_emote = e.rattle_emote;
    if (e.callout != 0) trigger_tactical_callout(a, e.callout);
    // The kind alone decides whether there is a request. The element is copied with it even when
    // it is 0, so a leftover element from an earlier pick cannot stick to the new weapon.
    if (e.equip_kind != 0) {
        r.equip_kind = e.equip_kind;
        r.equip_element = e.equip_element;
    }
    if (e.close_tome_relock) close_command_tome(true);
    if (e.whisper_prefill) {
        const std::string reply = "/w " + a.chat_log.last_whisper_sender + " ";
        set_chat_focus(true, reply.c_str());
        a.chat_opening_char = 'r';  // the R press's own character follows
    }
}

const ImVec4 kFeedSiege{1.0f, 0.34f, 0.28f, 1.0f};

// Decides through resolve_steward_toggle and then applies the one answer. The two refusals only
// write to the feed; the two real changes also reset the view's modes and selected workers, so
// nothing half done carries over.
void toggle_steward_view(ClientApp& a) {
    const ClientSession& s = a.session;
    input::StewardToggleContext x;
    x.pocket_mode = a.pocket_mode;
    x.arena = static_cast<int>(session_current_arena(s));
    // The island flag belongs to a snapshot, so it counts only while one is held.
    x.island_active = s.current.held && s.current.snapshot.has_personal_island != 0;
    x.view_on = a.steward_view;
    // The fortress's siege as the interact key and the command view read it:
    // the siege window (the flags' siege, standard not taken) or raiders ashore.
    x.besieged = interact_siege_active(a);
    x.at_war_table = s.pred.valid && cf::phase_u8(s.pred.state) == input::kMoveStateWarTable;
    const input::StewardToggle t = input::resolve_steward_toggle(x);
    if (t == input::StewardToggle::TurnOff || t == input::StewardToggle::TurnOn) {
        a.steward.reset_modes();
        a.steward.selected_workers.clear();
    }
    switch (t) {
        case input::StewardToggle::Refused: push_feed(a, input::kStewardRefusal, kFeedRefusal); break;
        case input::StewardToggle::Besieged: push_feed(a, input::kStewardSiege, kFeedSiege); break;
        case input::StewardToggle::TurnOff:
            // In command at the war-room table the warrior steps back from
            // it first; otherwise the server keeps it at the table.
            if (x.at_war_table) {
                PersonalIslandActionMsg m;
                m.action = static_cast<uint8_t>(PersonalIslandAction::ReleaseWarRoom);
                send_personal_island_action(a.session, m);
            }
            // The flag has to fall before the lock is asked for, because set_mouse_lock refuses
            // while steward_view is set.
            a.steward_view = false;
            set_mouse_lock(true);
            break;
        case input::StewardToggle::TurnOn:
            // Set before the sync below, which passes it to the keymap code: the held controls
            // must be derived for the new view.
            a.steward_view = true;
            // Without a valid prediction there is no position to start from, so the view keeps its
            // last focus.
            if (a.session.pred.valid) a.steward_focus = a.session.pred.state.pos;
            a.held_input.clear();
            sync_held_controls_from_keymap(a);
            a.mouse_locked = false;
            if (!a.qa_act_drive) app::lock_mouse(false);
            break;
    }
}

}  // namespace

// The chord is resolved once against the state before the press, and the effects follow in a fixed
// order: windows, requests, steward view. A window toggled by the first step therefore cannot
// change what the same chord means. An unbound chord is turned away at once.
bool handle_gameplay_chord_pressed(ClientApp& a, InputChord c, uint32_t mods) {
    if (!c.bound()) return false;
    const input::GameplayChordEffects e =
        input::resolve_gameplay_chord(a.keymap, c, mods, gameplay_context(a), a.slash_alternation);
    apply_window_effects(a, e);
    apply_requests(a, e);
    if (e.toggle_steward_view) toggle_steward_view(a);
    return e.handled;
}

// ---- The rune stroke input and the keys outside the key map ----

namespace {

// Without a prediction the weapon is passed as 0, and the validity flag beside it tells the rule
// that there is no warrior.
bool rune_input_active(const ClientApp& a) {
    const ClientSession& s = a.session;
    return input::rune_stroke_input_active(a.held.parry, s.pred.valid,
                                           s.pred.valid ? static_cast<uint8_t>(s.pred.state.main_weapon) : 0);
}

}  // namespace

// Turns a mouse movement into one rune stroke. The cooldown starts only when a stroke is
// recognised, so small movements do not delay the next real flick, while one long sweep is kept
// from giving a stroke on each event.
void rune_flick_move(ClientApp& a, float dx_pt, float dy_pt) {
    if (!rune_input_active(a) || a.held.rune_flick_cooldown_s > 0.0f) return;
    const uint8_t stroke = input::rune_flick_stroke(dx_pt, dy_pt);
    if (stroke == input::kRuneNone) return;
    a.requests.rune = stroke;
    a.held.rune_flick_cooldown_s = input::kRuneFlickCooldownS;
}

// Keys with a fixed meaning, tried in order: rune strokes, the callout wheels, then the fixed
// actions. While rune input is active an arrow key is used up as a stroke and goes no further;
// other keys still reach the later steps.
void unbound_gameplay_key(ClientApp& a, int32_t app_key) {
    if (rune_input_active(a)) {
        uint8_t stroke = input::kRuneNone;
        if (app_key == app::kKeyUp) stroke = input::kRuneUp;
        else if (app_key == app::kKeyDown) stroke = input::kRuneDown;
        else if (app_key == app::kKeyLeft) stroke = input::kRuneLeft;
        else if (app_key == app::kKeyRight) stroke = input::kRuneRight;
        if (stroke != input::kRuneNone) {
            a.requests.rune = stroke;
            return;
        }
    }
    const uint16_t code = input::keycode_from_app(app_key);
    if (code == input::kCrewWheelKey || code == input::kShipWheelKey) {
        const hud::CalloutWheel w = code == input::kCrewWheelKey ? hud::CalloutWheel::CrewOrders : hud::CalloutWheel::ShipCalls;
        // Where the wheel would not be drawn (the stereo views) it does not open.
        const bool hidden = a.tome_open || a.vr_stereo_preview || a.openxr_requested;
        // When the toggle reports true, the wheel's pointer returns to the centre, so the next
        // pick does not start from where the last one ended.
        if (hud::toggle_callout_wheel(a.hud_centre.callout_mode, a.hud_centre.rattle_mode, w, a.session.welcomed,
                                      hidden))
            a.hud_centre.wheel_pointer_x = a.hud_centre.wheel_pointer_y = 0.0f;
        return;
    }
    const input::FixedKeyEffects f = input::resolve_fixed_gameplay_key(code);
    // Zero means the key has no such effect, and an earlier request is then left in place.
    if (f.war_cry != 0) a.held.war_cry = f.war_cry;
    if (f.weapon_special != 0) a.held.weapon_special = f.weapon_special;
    if (f.tool_action != 0) a.held.tool_action = f.tool_action;
    if (f.shanty_cycle) send_shanty_action(a.session);
    if (f.cadence_flip) send_cadence_flip(a.session, a.bots_aggressive);
    if (f.footwork_toggle) {
        a.biomech_footwork = !a.biomech_footwork;
        a.footwork_banner_time = input::kFootworkBannerS;
    }
}

// True means a wheel took the movement and the caller should not spend it elsewhere. Without a
// shown wheel the pointer is not touched.
bool callout_wheel_pointer_move(ClientApp& a, float dx_pt, float dy_pt) {
    const hud::CalloutWheel w = shown_callout_wheel(a);
    if (w == hud::CalloutWheel::None) return false;
    hud::move_wheel_pointer(w, a.hud_centre.wheel_pointer_x, a.hud_centre.wheel_pointer_y, dx_pt, dy_pt);
    return true;
}

// Picks the item under the wheel's pointer. False, with no wheel shown or no item there, leaves
// the click unused and the pointer where it was.
bool callout_wheel_click(ClientApp& a) {
    const hud::CalloutWheel w = shown_callout_wheel(a);
    if (w == hud::CalloutWheel::None) return false;
    const hud::WheelPick p =
        hud::wheel_pick(w, hud::wheel_item_at(w, a.hud_centre.wheel_pointer_x, a.hud_centre.wheel_pointer_y));
    if (p.callout == 0 && p.rattle_emote == 0) return false;
    if (p.callout != 0) trigger_tactical_callout(a, p.callout);
    if (p.rattle_emote != 0) {
        a.requests.rattle_emote = p.rattle_emote;
        // An emote pick closes its wheel here, by clearing the mode that opened it.
        a.hud_centre.rattle_mode = false;
    }
    a.hud_centre.wheel_pointer_x = a.hud_centre.wheel_pointer_y = 0.0f;
    return true;
}

// Lets a wheel notch draw a rune stroke, up or down. A binding to an action other than the
// overhead and the stab comes first: if the notch is also bound to, say, a camera action, the
// function returns false and that action gets it.
bool rune_wheel_notch(ClientApp& a, InputChord wheel) {
    if (!rune_input_active(a) || wheel.device != input::InputDevice::Wheel) return false;
    // A wheel bound only to the overhead or the stab still counts as free.
    for (size_t i = 0; i < input::kActionCount; ++i) {
        const auto id = static_cast<GameActionId>(i);
        if (id != GameActionId::AttackOverhead && id != GameActionId::AttackStab && a.keymap.bound_to(id, wheel)) {
            return false;
        }
    }
    a.requests.rune = wheel.code == input::kWheelUp ? input::kRuneUp : input::kRuneDown;
    return true;
}

// ---- Window events of the input subsystem ----

bool rebind_capture_event(ClientApp& a, const app::Event& e) {
    // Takes the next key, mouse button or wheel notch as the new binding. True means the event was
    // used up. Key and character events are swallowed for the whole capture, so they do not act in
    // the game or type text while it waits.
    if (!a.rebind_capture_active) return false;
    InputChord c;
    // Repeats do not count, so a key still held from starting the capture cannot bind itself. They
    // fall through to the last branch, which swallows them.
    if (e.type == app::EventType::KeyDown && !e.key_repeat) {
        const uint16_t code = input::keycode_from_app(e.key_code);
        // Escape ends the capture without changing a binding, which means Escape itself cannot be
        // bound here.
        if (code == input::kKeyCodeEscape) {
            a.rebind_capture_active = false;
            return true;
        }
        if (code == input::kKeyCodeBackspace || code == input::kKeyCodeDelete) {
            // An empty chord is stored, so Backspace and Delete remove the binding in this slot
            // and cannot themselves be bound.
            c = InputChord{};
        } else if (code != 0) {
            c = input::key_chord(code);
        } else {
            // A key without a known code is swallowed and the capture goes on waiting.
            return true;
        }
    } else if (e.type == app::EventType::MouseDown && e.mouse_button >= 0 && e.mouse_button < input::kMouseButtonCount) {
        c = input::mouse_chord(static_cast<uint16_t>(e.mouse_button));
    } else if (e.type == app::EventType::MouseScroll && std::fabs(e.scroll_y) > input::kWheelNotchMin) {
        c = input::wheel_chord(e.scroll_y > 0 ? input::kWheelUp : input::kWheelDown);
    } else {
        return e.type == app::EventType::KeyDown || e.type == app::EventType::Char;
    }
    a.keymap.set_binding(a.rebind_action, a.rebind_slot, c);
    a.rebind_capture_active = false;
    save_keymap_prefs(a);
    return true;
}

bool touch_reaches_controls(const ClientApp& a) {
    // A window over the game (the loot card too) takes the touch; so do a
    // live trade and the chat line, and the lobby before the welcome.
    return a.session.welcomed && !a.chat_focused && !a.loot_roll_open && !any_gameplay_modal_open(a);
}

void handle_touch_event(ClientApp& a, const app::Event& e) {
    static constexpr TouchEventPhase kPhases[] = {TouchEventPhase::Began, TouchEventPhase::Moved, TouchEventPhase::Ended,
                                                  TouchEventPhase::Cancelled};
    // The difference doubles as the index into kPhases, so the four touch event types must stay
    // consecutive and in the order began, moved, ended, cancelled. Other event types fall outside
    // 0 to 3 and are ignored.
    const int kind = static_cast<int>(e.type) - static_cast<int>(app::EventType::TouchesBegan);
    if (kind < 0 || kind > 3) return;
    // A finger on the glass means a touch device: the touch HUD shows from
    // now on (a click no longer captures the pointer), and a player's touch
    // takes the client back from an agent.
    a.touch_preview[0] = true;
    a.qa_act_drive = false;
    // When a window is in front, the interface gets the raw event. The touch mode set above stays
    // on either way.
    if (!touch_reaches_controls(a)) {
        imgui_glue::handle_event(e);
        return;
    }
    // Touches arrive in pixels and the layout works in points. At a scale of 2 a touch at 300
    // becomes 150. The floor of 1 keeps a zero or smaller scale from blowing the coordinates up.
    const float scale = std::max(app::dpi_scale(), 1.0f);
    TouchPointSample samples[app::kMaxTouchPoints];
    // Bounds the count to the sample array, and a negative count becomes 0.
    const int n = std::clamp(e.num_touches, 0, app::kMaxTouchPoints);
    for (int i = 0; i < n; ++i) {
        samples[i] = {e.touches[i].identifier, e.touches[i].pos_x / scale, e.touches[i].pos_y / scale,
                      e.touches[i].changed};
    }
    const MobileHudLayout layout = compute_mobile_hud_layout(app::widthf() / scale, app::heightf() / scale, a.safe_area);
    const bool gate = a.session.pred.valid && (a.session.pred.state.flags & cf::kStatusClashCombo) != 0;
    a.touch.handle_touch_event(kPhases[kind], samples, n, layout, 0.0f, gate);
}

// Takes a finished ticket from the pairing pad into the client and the session. False means the
// pad gave none, and nothing is changed.
bool submit_account_pairing(ClientApp& a) {
    std::string ticket;
    if (!a.pairing_pad.submit_local_pairing(ticket)) return false;
    copy_cut(a.auth_ticket, sizeof a.auth_ticket, ticket);
    a.auth_ticket_given = true;
    a.auth_ticket_from_environment = false;
    a.session.session_ticket = ticket;
    // The characters of the local copy are overwritten once the client and the session hold the
    // ticket.
    std::fill(ticket.begin(), ticket.end(), '\0');
    save_player_prefs(a);
    // Without a connection no Hello goes out here, though the ticket is already stored in the
    // session.
    if (a.session.connected) send_hello(a.session);
    return true;
}

// ---- The frame's device phase ----

namespace {

// Controller stick movement at or below this does not touch the combined stick values.
constexpr float kPadMoveEpsilon = 0.0001f;

constexpr float kPortStallReach_m = 3.25f;
constexpr float kMerchantReach_m = 3.6f;

}  // namespace

// The place queries and station helpers the interact chains share
// (declared in input_routing.h).
InteractView interact_view(const ClientApp& a) { return interact_view(a.session, a.pocket_mode); }

constexpr float kFamiliarSpotReach_m = 2.9f;
constexpr Vec3 kFamiliarSpots[] = {{-47.5f, 0.8f, 45.5f}, {3.5f, 9.5f, 17.5f}};
constexpr float kIslandTableReach_m = 4.2f;

// Compares squared distances and so needs no root: 2.9 squared is 8.41. A point 2 m off along two
// axes gives 8 and is near; 2.1 m along both gives 8.82 and is not. Height counts as well, and the
// spots exist only in the graveyard hub.
bool near_familiar_spot(const InteractView& v, const Vec3& p) {
    if (v.pocket_mode || v.arena != ArenaId::GraveyardHub) return false;
    for (const Vec3& spot : kFamiliarSpots) {
        const Vec3 d = p - spot;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= kFamiliarSpotReach_m * kFamiliarSpotReach_m) return true;
    }
    return false;
}

bool shift_key_held(const ClientApp& a) {
    return a.held_input.held(input::key_chord(input::kKeyCodeLeftShift)) ||
           a.held_input.held(input::key_chord(input::kKeyCodeRightShift));
}

// Finds the warrior in the held snapshot by entity id, with 0 meaning that no id is known yet. The
// result is a reference either into the snapshot or to the predicted argument, so use it before
// the snapshot changes and do not pass a temporary.
const CombatantState& own_server_record(const ClientSession& s, const CombatantState& predicted) {
    if (s.current.held && s.entity_id != 0)
        for (const CombatantState& c : s.current.snapshot.combatants)
            if (c.entity_id == s.entity_id) return c;
    return predicted;
}

bool near_turnin_with_load(const ClientSession& s, ArenaId arena, const Vec3& world) {
    // The gathered materials on the warrior's back are the viewer's cut stone
    // and iron of the snapshot (the prompt reads the same).
    if (!s.current.held) return false;
    const uint16_t word = s.current.snapshot.structure_word;
    // Either material alone is enough of a load; the station is searched for only when something
    // is carried.
    if (carried_cut_stone_of(word) == 0 && carried_iron_of(word) == 0) return false;
    return is_near_resource_turnin_station_ext(arena, replay_tuning(s).biome, s.level.desc.seed, world,
                                               s.level.layout_present ? &s.level.layout : nullptr, nullptr);
}

// What the touch interact chain may use from where the warrior stands, and
// the facts its messages carry.
input::TouchInteractPlace touch_interact_place(const ClientApp& a, InteractFacts& facts) {
    // Answers each place question for the touch interact chain and fills in the ids its messages
    // need. Several places may be reported at once; choosing between them is left to the chain. An
    // id in facts means something only when its matching flag in the result is set.
    input::TouchInteractPlace p;
    const InteractView v = interact_view(a);
    p.account_panel_open = a.account_auth_open;
    p.station_panel_open = station_open(a);
    p.may_interact = interaction_allowed(v);
    // Everything below dereferences the warrior, so this return has to come first. The result then
    // carries just the panel flags.
    if (!p.may_interact) return p;
    const CombatantState& self = *v.self;
    const Vec3 world = interact_world_pos(v);
    const Vec3 pos = self.pos;  // the fixed stations take the stored position
    p.turnin_station = near_turnin_with_load(a.session, v.arena, world);
    p.downed_ally = find_nearby_downed_ally_client(v) != nullptr;
    StarterFamiliarAnchor anchor;
    bool door_open = false;
    p.familiar_mount_or_door = find_nearby_starter_familiar_client(v, anchor, nullptr) || is_near_interactable_mount_client(v) ||
                               find_nearby_action_door_client(v, door_open);
    p.ship_or_familiar_spot = near_familiar_spot(v, world);
    // Stays null without a snapshot or when the warrior's ship is not listed, and the ownership
    // test below allows for that.
    const ShipState* own_ship = v.snapshot != nullptr ? find_ship(&v.snapshot->ships, cf::ship_id(self)) : nullptr;
    const bool own_ship_flag = own_ship != nullptr && own_ship->owner_id == a.session.player_id;
    HearthBindKind bind{};
    bool bindable = false;
    // An empty list to point at, so the resolver gets a valid pointer even without a snapshot.
    const std::vector<ShipState> no_ships;
    p.ship_or_vault = static_cast<uint8_t>(resolve_ship_or_vault_interact(
        v.arena, self, world, v.snapshot != nullptr ? &v.snapshot->ships : &no_ships, a.session.player_id,
        own_ship_flag, &bind, &bindable, nullptr));
    // The chest's bind goes out only when it differs from the one the
    // hearth returns to now (the server's record of the warrior keeps it).
    facts.vault_bindable = bindable && static_cast<uint8_t>(bind) != cf::hearth_bind(own_server_record(a.session, self));
    facts.vault_bind_kind = static_cast<uint8_t>(bind);
    p.at_war_table = cf::phase_u8(self) == input::kMoveStateWarTable;
    const bool island = v.snapshot != nullptr && v.snapshot->has_personal_island != 0;
    const std::vector<IslandBuildingNet> none;
    const std::vector<IslandBuildingNet>& buildings = island ? v.snapshot->personal_island.buildings : none;
    p.near_war_table = island && is_near_constructed_war_room_table(v.arena, world, buildings, nullptr, kIslandTableReach_m);
    p.command_point = !v.pocket_mode && v.welcomed &&
                      (v.arena == ArenaId::GuildFortress || v.arena == ArenaId::PersonalIsland) &&
                      near_island_command_point(v, world);
    p.auction_house =
        island && is_near_constructed_island_auction_house(v.arena, world, buildings, nullptr, kIslandTableReach_m);
    p.port_stall = is_near_port_exchange_stall(v.arena, pos, kPortStallReach_m);
    p.sea_registrar = is_near_sea_registrar_table(v.arena, pos);
    if (const CombatantState* npc = find_nearby_quest_npc_client(v, world)) {
        p.quest_npc = true;
        facts.quest_npc_id = npc->entity_id;
    }
    if (const LootCorpseSummaryNet* corpse = find_nearby_loot_corpse_client(v, world)) {
        p.loot_corpse = true;
        facts.corpse_id = corpse->container_id;
        // Shift reverses the auto-loot setting for this one use. With auto-loot on, a plain tap
        // takes everything and Shift does not; with it off, Shift is what takes everything.
        facts.take_all = a.auto_loot != shift_key_held(a);
    }
    // An outlaw (listed among the snapshot's wanted) trades only with the cove's fence.
    const bool outlaw = v.snapshot != nullptr && outlaw_listing(*v.snapshot, a.session.player_id) != nullptr;
    p.merchant = nearest_home_isle_merchant(v.arena, pos, outlaw, kMerchantReach_m) != nullptr;
    p.lift = is_near_megadungeon_lift(v.arena, pos);
    p.blood_lever = is_near_megadungeon_blood_lever(v.arena, pos);
    p.account_altar = is_near_account_altar(v.arena, pos);
    // The rack id starts at 1, so with no rack near rack_loadout may hold just this default. Read
    // it only when loadout_rack is true.
    LoadoutId rack = 1;
    p.loadout_rack = nearest_crypt_loadout_rack(v.arena, pos, rack);
    facts.rack_loadout = static_cast<uint8_t>(rack);
    return p;
}

// Opens one station window (closing the other three) and frees the pointer.
void open_station(ClientApp& a, bool ClientApp::*window) {
    // The flag passed in also selects the table row. A flag other than the three named here counts
    // as the auction house, whose open state lies inside auction_house and is opened through
    // open_market_station.
    const HostedWindow w = window == &ClientApp::merchant_open       ? HostedWindow::Merchant
                           : window == &ClientApp::stratum_lift_open ? HostedWindow::StratumLift
                           : window == &ClientApp::sea_registrar_open ? HostedWindow::Registrar
                                                                      : HostedWindow::Auction;
    // Checked before the other stations close, so refusing one window does not shut the one in
    // use.
    if (refuse_undrawn_window(a, w)) return;
    close_station_panels(a);
    a.*window = true;
    release_all_input(a);
    set_mouse_lock(false);
}

// The island and the port share one station id and differ in the title and the hex. The port
// passes 0, 0 for its position.
void open_market_station(ClientApp& a, bool island) {
    if (refuse_undrawn_window(a, HostedWindow::Auction)) return;
    close_station_panels(a);
    if (island)
        a.auction_house.open_at_station(market_ui::kMarketStationId, market_ui::kIslandAuctionTitle,
                                        market_ui::kIslandAuctionHex.q, market_ui::kIslandAuctionHex.r);
    else
        a.auction_house.open_at_station(market_ui::kMarketStationId, market_ui::kPortExchangeTitle, 0, 0);
    release_all_input(a);
    set_mouse_lock(false);
}

// Sets the view outright, without the place and siege checks of toggle_steward_view. When leaving,
// the flag is already false by the time the lock is requested, as set_mouse_lock requires.
void set_steward_view(ClientApp& a, bool on) {
    a.steward_view = on;
    // Taking or leaving command starts the view afresh: no placement, no
    // drag, no workers still selected from the last time.
    a.steward.reset_modes();
    a.steward.selected_workers.clear();
    if (!on) {
        set_mouse_lock(true);
        return;
    }
    a.steward_focus = interact_world_pos(interact_view(a));
    release_all_input(a);
    a.mouse_locked = false;
    if (!a.qa_act_drive) app::lock_mouse(false);
}

// The siege flag counts until the cleared flag joins it. The snapshot is read without asking
// whether one is held; interact_siege_active asks that first.
bool fortress_besieged(const ClientApp& a) {
    const uint8_t f = a.session.current.snapshot.fortress_flags;
    return (f & input::kFortressSiege) != 0 && (f & input::kFortressSiegeCleared) == 0;
}

bool interact_siege_active(const ClientApp& a) {
    return a.session.current.held && (fortress_besieged(a) || rts::island_raiders_flag(a.session.current.snapshot));
}

namespace {

// The touch HUD's grapple button: grab what lies in reach, else the hook from
// the hotbar, else (no warrior or snapshot) the grapple toggle.
void grapple_tap(ClientApp& a) {
    // Gathers the warrior, what is in reach and the hotbar, lets plan_grapple_tap choose, and then
    // only records the outcome as requests or a hold time. The bar stays empty when there is no
    // warrior.
    const InteractView v = interact_view(a);
    const bool snap = a.session.current.held;
    const WorldSnapshotMsg& m = a.session.current.snapshot;
    std::array<InventoryItem, hud::kHotbarSlotCount> bar{};
    if (v.self != nullptr)
        bar = hud::effective_hotbar(snap ? &m.hotbar : nullptr, effective_weapon(*v.self), cf::secondary_weapon(*v.self));
    const GrappleTapPlan p = plan_grapple_tap(v, bar.data(), bar.size());
    switch (p.action) {
        case GrappleTap::Toggle: a.requests.grapple = true; break;
        // A tap is shorter than a grab needs, so the hold is kept going by a timer. Taking the
        // larger value means that a second tap cannot shorten a hold already running.
        case GrappleTap::Grab: a.grapple_hold_s = std::max(a.grapple_hold_s, kGrappleGrabHold_s); break;
        case GrappleTap::Hotbar:
            a.requests.hotbar_slot = p.hotbar_slot;
            a.requests.hotbar_use = true;
            break;
    }
}

// The touch controller's outputs become this frame's requests and held controls.
void touch_phase(ClientApp& a, float step) {
    // Runs after the frame's keymap sync, so touch adds to the keys. One-shot presses are read
    // once and cleared at the end, or one tap would repeat on each frame. With a window, trade or
    // chat in front, the controller is reset, so a finger held before it opened does nothing
    // afterwards.
    MobileTouchController& t = a.touch;
    if (any_gameplay_modal_open(a) || a.trade_open || a.chat_focused) {
        t.reset();
        return;
    }
    const bool gate = a.session.pred.valid && (a.session.pred.state.flags & cf::kStatusClashCombo) != 0;
    t.age(step, gate);
    if (std::fabs(t.look_dx) > kLookEpsilon || std::fabs(t.look_dy) > kLookEpsilon) apply_look(a, t.look_dx, t.look_dy);
    t.look_dx = t.look_dy = 0;
    HeldControls& h = a.held;
    if (t.press_attack != 0) h.attack_request = t.press_attack;
    if (t.press_parry) h.parry_press = 1;
    if (t.press_feint) h.feint = 1;
    if (t.press_kick) h.kick = 1;
    // The pad's interact button is the interact key: one chain, so the
    // prompt over the button names what the tap does.
    if (t.press_interact) trigger_full_gameplay_interact(a);
    if (t.press_grapple && a.session.welcomed && !a.tome_open) grapple_tap(a);
    // Holds interact until the timer runs out, then hands the field back to the key. With 0.05 s
    // left and 0.02 s frames the timer goes to 0.03, 0.01 and 0: held for two frames and returned
    // to the key's state on the third.
    if (a.grapple_hold_s > 0.0f) {
        h.interact_held = true;
        a.grapple_hold_s = std::max(a.grapple_hold_s - step, 0.0f);
        if (a.grapple_hold_s == 0.0f) h.interact_held = a.held_flags.grapple;
    }
    if (t.press_tome) {
        if (a.tome_open && a.tome_tab == kTomeTabControls && a.session.welcomed) close_command_tome(true);
        else open_command_tome(kTomeTabControls);
    }
    if (t.press_camera) a.third_person = !a.third_person;
    t.press_attack = 0;
    t.press_parry = t.press_feint = t.press_kick = t.press_interact = t.press_grapple = t.press_tome = t.press_camera = false;
    // Until the glass has been touched these values are left out, so an idle touch controller does
    // not set the sticks. Buttons are combined with the keys by or, so lifting a finger does not
    // release a key that is still held.
    if (t.touch_seen) {
        h.stick_x = t.stick_x;
        h.stick_y = t.stick_y;
        if (t.sprint) a.sprint_held = true;
        h.crouch = h.crouch || t.crouch;
        h.jump = h.jump || t.jump_id >= 0;
        h.parry = h.parry || t.parry_held;
    }
}

// Combat phases in which the gyroscope aims without a held control.
constexpr uint8_t kGyroAimPhases[] = {1, 2, 4, 6, 13, 16};
// These phases switch the gyroscope off even while a parry or attack is held, because gyro_aiming
// tests them first.
constexpr uint8_t kGyroOffPhases[] = {11, 12};

// Taking the array by reference lets the compiler supply its length, so the phase lists can grow
// without a count to keep in step.
template <size_t N>
bool phase_in(uint8_t p, const uint8_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), p) != std::end(list);
}

// The order decides: the off phases win over a held parry or attack, and those win over the list
// of aiming phases. Without a prediction the phase is 0, which is in neither list, so only the
// held controls count.
bool gyro_aiming(const ClientApp& a) {
    const uint8_t p = a.session.pred.valid ? cf::phase_u8(a.session.pred.state) : 0;
    if (phase_in(p, kGyroOffPhases)) return false;
    if (a.touch.parry_held || a.held.parry || a.touch.attack_held || a.held_flags.slash) return true;
    return phase_in(p, kGyroAimPhases);
}

// The controller's gyroscope turns the aim when its mode is on; desktop
// controllers without one leave the aim alone.
void gyro_phase(ClientApp& a, float step) {
    // Told on each call, so turning the mode off also switches the device off. The poll below is
    // not reached in that case.
    tw_platform_set_gyro_enabled(a.gyro.mode != 0);
    float x = 0, y = 0, z = 0;
    if (a.gyro.mode == 0 || !tw_platform_poll_gyro_rad_s(&x, &y, &z)) return;
    const GyroDelta d = a.gyro.step(x, y, z, step, gyro_aiming(a));
    if (d.valid) apply_look(a, d.yaw, d.pitch);
}

// Polls the pad, lets the bridge turn its buttons into held chords and presses, and then routes
// the presses to the windows or to gameplay. If the poll fails, raw keeps its default state and
// the bridge still runs, so it can react to a pad that went away.
void gamepad_phase(ClientApp& a, float step) {
    app::GamepadPoll poll;
    GamepadRawState raw;
    if (tw_platform_poll_gamepad(&poll.left_x, &poll.left_y, &poll.right_x, &poll.right_y, &poll.left_trigger,
                                 &poll.right_trigger, &poll.buttons)) {
        raw = {true, poll.left_x, poll.left_y, poll.right_x, poll.right_y, poll.left_trigger, poll.right_trigger,
               poll.buttons};
    }
    const bool modal = a.pocket_mode || any_gameplay_modal_open(a) || a.chat_focused;
    const GamepadBridgeResult r = a.pad_bridge.step(raw, a.held_input, a.keymap, a.rebind_capture_active, a.rebind_action,
                                                    a.rebind_slot, modal);
    a.pad_back_held = r.back_held;
    if (r.keymap_changed) save_keymap_prefs(a);
    if (r.held_changed) sync_held_controls_from_keymap(a);
    if (!r.connected) {
        // The old frame is dropped, so a pad unplugged with its stick pushed does not leave a last
        // deflection behind.
        a.pad_frame = GamepadMapperFrame{};
        return;
    }
    if (modal) {
        a.pad_frame = GamepadMapperFrame{};
        if (!r.menu_pressed) {
            // The context is rebuilt for each chord, because the one before it may have opened or
            // closed a window.
            for (int i = 0; i < r.chord_count; ++i) dispatch_modal_chord(a, r.chords[i], 0, build_modal_routing_context(a, false));
        }
    } else {
        a.pad_frame = a.pad_mapper.step(raw, step);
        // A menu press takes the frame for itself: look and chords are skipped, and
        // pad_menu_action runs after this block.
        if (!r.menu_pressed) {
            if (std::fabs(a.pad_frame.look_yaw) > kLookEpsilon || std::fabs(a.pad_frame.look_pitch) > kLookEpsilon) {
                apply_look(a, a.pad_frame.look_yaw, a.pad_frame.look_pitch);
            }
            if (r.dpad_up_pressed) a.requests.dpad_up = true;
            for (int i = 0; i < r.chord_count; ++i) {
                // The held back button stands in for Alt, giving the pad's buttons a second set of
                // meanings.
                handle_gameplay_chord_pressed(a, r.chords[i], r.back_held ? input::kModifierAlt : 0u);
            }
        }
    }
    if (r.menu_pressed) pad_menu_action(a);
    a.held.pad_left_trigger = a.pad_frame.left_trigger;
    a.held.pad_right_trigger = a.pad_frame.right_trigger;
    if (std::fabs(a.pad_frame.move_x) > kPadMoveEpsilon || std::fabs(a.pad_frame.move_y) > kPadMoveEpsilon) {
        // Added to what touch already put there and then limited: 0.7 from touch and 0.6 from the
        // pad make 1.3, which becomes 1.
        a.held.stick_x = std::clamp(a.held.stick_x + a.pad_frame.move_x, -1.0f, 1.0f);
        a.held.stick_y = std::clamp(a.held.stick_y + a.pad_frame.move_y, -1.0f, 1.0f);
    }
}

}  // namespace

// A tap shorter than a frame has to last until a message has carried it, so taps are settled only
// after one was built. When none can be sent there is nothing to wait for, and they are settled
// anyway, or they would stay held. The flags are derived again only when settle_taps returns true.
void settle_input_taps(ClientApp& a, int messages_built) {
    const ClientSession& s = a.session;
    const bool none_can_be_sent = a.pocket_mode || !s.connected || !s.welcomed || (!s.has_peer && !s.external_send);
    if ((messages_built > 0 || none_can_be_sent) && a.held_input.settle_taps()) sync_held_controls_from_keymap(a);
}

// Call once a frame. The base state from the keys comes first, then touch, the gyroscope and the
// controller, since the later steps add to fields the first lines reset.
void run_device_input_phase(ClientApp& a, double step_s) {
    const float step = static_cast<float>(step_s);
    // Re-derived every frame: a notch that ran out, and the touch controls
    // that are added on top below, start from the keys and buttons again.
    a.held_input.count_wheel_down();
    sync_held_controls_from_keymap(a);
    a.input_guard.tick();
    // Sticks and triggers start from zero because touch and the controller write them only when
    // active; an old value would otherwise keep the warrior moving.
    a.held.stick_x = a.held.stick_y = 0.0f;
    a.held.pad_left_trigger = a.held.pad_right_trigger = 0.0f;
    if (a.pocket_mode) {
        // The crypt view is a modal frame for the controller: its buttons
        // reach the windows (Start opens and closes them) and hold nothing,
        // and a button held as the view ends acts only once pressed again.
        gamepad_phase(a, step);
        return;
    }
    touch_phase(a, step);
    // The saved settings are copied each frame, so a change takes effect at once.
    a.gyro.mode = a.gyro_mode;
    a.gyro.sensitivity = a.gyro_sensitivity;
    if (!any_gameplay_modal_open(a) && !a.trade_open && !a.chat_focused) gyro_phase(a, step);
    gamepad_phase(a, step);
    // Worked out last, because the controller phase may have derived held_flags again.
    a.held.attack_held = a.held_flags.slash || (a.touch.touch_seen && a.touch.attack_held);
}

}  // namespace tw
