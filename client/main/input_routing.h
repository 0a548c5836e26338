// The client's input glue: device events and polls become held chords and
// pressed chords; a pressed chord goes to the modal router first and then to
// the gameplay chord handler; the modal windows open and close through the
// operations here, each of which releases all held input.
#pragma once

#include "client/hud/world_interact.h"
#include "client/input/gameplay_chords.h"
#include "client/input/held_input.h"
#include "client/input/modal_routing.h"
#include "client/platform/app.h"
#include "client/rts/rts_view.h"
#include "client/world/world_requests.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct ClientApp;

// How long the draw-steel reminder shows after an attack tried with the weapons sheathed.
inline constexpr float kSheatheHint_s = 2.0f;

// The held-control flags from the held-input state and the key map.
void sync_held_controls_from_keymap(ClientApp& a);
// Clears every held input and the pending attack and parry, and arms the input guard.
void release_all_input(ClientApp& a);
bool save_keymap_prefs(ClientApp& a);

input::ModalRoutingContext build_modal_routing_context(const ClientApp& a, bool ui_capture);
bool dispatch_modal_chord(ClientApp& a, input::InputChord c, uint32_t modifiers, const input::ModalRoutingContext& ctx);
bool handle_gameplay_chord_pressed(ClientApp& a, input::InputChord c, uint32_t modifiers);

// Windows that a key or an interaction opens and the interface must draw.
// While the client cannot draw one yet, opening it is refused: its open flag
// would hold the gameplay input with nothing on screen. The key then leaves
// the input with the game and the feed says the window is not available.
enum class HostedWindow : uint8_t { Merchant, StratumLift, Registrar, Auction, WorldMap, AccountAltar };
inline constexpr size_t kHostedWindowCount = 6;
bool hosted_window_drawn(HostedWindow w);
namespace input_routing_detail {
struct HostedWindowRow {
    HostedWindow window;
    const char* name;
    bool drawn;  // the interface draws it
};
// The hosted windows, by HostedWindow.
extern HostedWindowRow g_hosted_windows[kHostedWindowCount];
}  // namespace input_routing_detail
// True, with the feed line, when the window cannot be opened.
bool refuse_undrawn_window(ClientApp& a, HostedWindow w);
std::string window_not_available_line(HostedWindow w);

// The modal operations. A lock request is refused while the command view,
// the steward view, the world map or the account panel is open, and while
// the trade invite banner shows; a granted lock arms the input guard and
// drops a pending parry.
void set_mouse_lock(bool lock);
// The window system's pointer is free and the interface's: the mouse is
// not locked, or Alt is held over the chat line (which frees the pointer
// without changing the lock flag).
bool pointer_free_for_interface(const ClientApp& a);
// The trade invite banner is on screen (welcomed, tome closed, an invite
// waiting and no trade open): the pointer is free for its buttons.
bool trade_invite_banner_shown(const ClientApp& a);
// The command view's hold on the application (client/rts/rts_view.h): its
// pieces and flags as they stand, the feed, the input release and the lock
// above.
RtsViewApp rts_view_app(ClientApp& a);
// Opens the tome on a tab (clamped to 0..4), closing the other large windows.
void open_command_tome(int tab);
// Closes the tome; with relock, the pointer is captured again when the game may have it.
void close_command_tome(bool relock);
void set_account_auth_open(ClientApp& a, bool open);
void toggle_world_map_modal(ClientApp& a);
void toggle_combat_manual_overlay(ClientApp& a);
void toggle_support_modal(ClientApp& a);
// After a closing: the pointer is captured again when the game may have it.
void relock_after_modal(ClientApp& a);
// One step of the Escape key's close order; false when nothing was closed.
bool escape_close_step(ClientApp& a);
// A corpse container is open (the loot card shows): Escape leaves it, Space takes all.
bool corpse_container_open(const ClientApp& a);
// The trade window is up: the last trade sync holds an open trade.
bool trade_window_open(const ClientApp& a);
// The gamepad's menu button: one step of its close order.
void pad_menu_action(ClientApp& a);

// The place queries and station helpers the interact chains share: the
// finders' view of the application, the touch pad's place and the facts its
// messages carry, and the station windows.
InteractView interact_view(const ClientApp& a);
input::TouchInteractPlace touch_interact_place(const ClientApp& a, InteractFacts& facts);
// Carrying gathered materials (the snapshot's cut stone or iron) within
// reach of one of the arena's turn-in stations, at the world point given.
bool near_turnin_with_load(const ClientSession& s, ArenaId arena, const Vec3& world);
// Either Shift key is held now (the key itself, whatever the sprint
// control is bound to): a loot corpse's interact takes all while exactly one
// of this and the auto-loot preference is set.
bool shift_key_held(const ClientApp& a);
// The own warrior as the drawn snapshot lists it, else the predicted state.
const CombatantState& own_server_record(const ClientSession& s, const CombatantState& predicted);
bool station_open(const ClientApp& a);
void close_station_panels(ClientApp& a);
// Opens one station window (closing the other three) and frees the pointer.
void open_station(ClientApp& a, bool ClientApp::*window);
// Opens the auction house window at the island's auction house or the
// hub's port exchange stall, as open_station does.
void open_market_station(ClientApp& a, bool island);
void set_steward_view(ClientApp& a, bool on);
bool fortress_besieged(const ClientApp& a);
// The interact key's siege in a guild fortress: the fortress flags' siege
// (its bit 2 is the siege window too), or raiders on the island.
bool interact_siege_active(const ClientApp& a);

// The pad's "PAIR CODE": a complete code becomes the account ticket, saved
// with the preferences and presented in one new Hello when connected. The
// ticket is never logged. True when a ticket was formed.
bool submit_account_pairing(ClientApp& a);

// The frame's device phase, before the network poll: the wheel and the
// input guard count down, the touch controller and the gamepad are read.
void run_device_input_phase(ClientApp& a, double step_s);

// After the frame's input ticks: once an input message has carried the held
// controls (or none can be sent), a key or button tapped between two frames
// reads as released again.
void settle_input_taps(ClientApp& a, int messages_built);

// The rune stroke input and the keys outside the key map (gameplay routing):
// a captured pointer's flick sets a stroke and starts the flick cooldown; an
// unbound arrow key sets its stroke, an unbound C, K, T, Y or U its one-shot;
// an unbound wheel notch sets stroke 1 (up) or 2 (down) and is then no chord
// (true).
void rune_flick_move(ClientApp& a, float dx_pt, float dy_pt);
void unbound_gameplay_key(ClientApp& a, int32_t app_key);
// An open callout wheel: the pointer's move points at an item (true: the
// move was the wheel's); a left click picks the item pointed at (true: a
// pick was made, the click goes no further).
bool callout_wheel_pointer_move(ClientApp& a, float dx_pt, float dy_pt);
bool callout_wheel_click(ClientApp& a);
bool rune_wheel_notch(ClientApp& a, input::InputChord wheel);

// Event routing's share: records a chord (held or released) and re-derives
// the held controls.
void record_chord(ClientApp& a, input::InputChord c, bool down);
// The keyboard and mouse rebind capture; true when the event was taken.
bool rebind_capture_event(ClientApp& a, const app::Event& e);
// A touch of the screen: the touch HUD turns on and an agent's drive ends;
// the touch controls get it only while no window, trade or chat line holds
// the input and the client is welcomed (the interface gets it otherwise).
bool touch_reaches_controls(const ClientApp& a);
void handle_touch_event(ClientApp& a, const app::Event& e);

}  // namespace tw
