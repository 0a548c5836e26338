// Window event routing: which consumer sees each event: touches, the rebind
// capture, the chat line, ImGui, the modal router and the gameplay chords
// (client/main/input_routing.h), the overhead views (client/rts/overhead_input.h,
// client/rts/rts_view.h), and the mouse look.
#include "client/main/callbacks.h"
#include "client/input/chat_line.h"
#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/frame.h"
#include "client/rts/overhead_input.h"
#include "client/world/world_requests.h"
#include "client/input/gameplay_chords.h"
#include "client/input/held_input.h"
#include "client/platform/imgui_glue.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr int kMaxMouseButtonBit = 7;
// Alt frees the pointer only this soon after the player last typed in chat.
constexpr double kAltFreesPointerAfterChatS = 6.0;

// Step 1: the button mask, the pointer position; touches and resizes end here.
bool pre_pass(ClientApp& a, const app::Event& e) {
    const bool down = e.type == app::EventType::MouseDown;
    const bool up = e.type == app::EventType::MouseUp;
    if ((down || up) && e.mouse_button >= 0 && e.mouse_button <= kMaxMouseButtonBit) {
        const uint8_t bit = static_cast<uint8_t>(1u << e.mouse_button);
        if (down) a.mouse_buttons_down |= bit;
        else a.mouse_buttons_down &= static_cast<uint8_t>(~bit);
        if (up) a.input_guard.on_release(a.mouse_buttons_down);
    }
    if (down || up || e.type == app::EventType::MouseMove) {
        const float scale = std::max(app::dpi_scale(), 1.0f);
        a.mouse_x_pt = e.mouse_x / scale;
        a.mouse_y_pt = e.mouse_y / scale;
    }
    if (e.type == app::EventType::Resized) {
        a.resize_pending = true;
        imgui_glue::handle_event(e);
        return true;
    }
    return false;
}

void restart_swallow(ClientApp& a) { a.input_guard.arm(a.mouse_buttons_down); }

bool is_enter(int32_t key) { return key == app::kKeyEnter || key == app::kKeyKpEnter; }
bool is_shift(int32_t key) { return key == app::kKeyLeftShift || key == app::kKeyRightShift; }
bool is_alt(int32_t key) { return key == app::kKeyLeftAlt || key == app::kKeyRightAlt; }

// The chat line takes the keys: whatever gameplay held is let go (a held
// talk key stops transmitting, a held parry drops), as with the slash.
void enter_chat() { set_chat_focus(true, nullptr); }

// Leaving the chat (Escape or Enter) relocks the pointer for gameplay.
void leave_chat(ClientApp& a) {
    set_chat_focus(false, nullptr);
    restart_swallow(a);
    if (!any_gameplay_modal_open(a) && a.session.welcomed && !a.touch_preview[0]) set_mouse_lock(true);
}

bool swallowing(const ClientApp& a) { return a.input_guard.active(); }

void mouse_look(ClientApp& a, const app::Event& e) {
    const float scale = std::max(app::dpi_scale(), 1.0f);
    a.aim_yaw = wrap_angle(a.aim_yaw - e.mouse_dx / scale * a.mouse_sensitivity);
    a.aim_pitch = std::clamp(a.aim_pitch - e.mouse_dy / scale * a.mouse_sensitivity, -kPitchLimit_rad, kPitchLimit_rad);
}

uint32_t chat_upper_ascii(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Step 6: the chat line has focus.
void chat_routing(ClientApp& a, const app::Event& e) {
    const bool mouse = e.type == app::EventType::MouseDown || e.type == app::EventType::MouseUp ||
                       e.type == app::EventType::MouseScroll || e.type == app::EventType::MouseMove;
    // Alt held over the chat frees the window system's pointer without
    // changing the lock flag: that cursor is the interface's too.
    if (mouse && pointer_free_for_interface(a)) {
        imgui_glue::handle_event(e);
        return;
    }
    const bool key = e.type == app::EventType::KeyDown || e.type == app::EventType::KeyUp;
    const bool down = e.type == app::EventType::KeyDown;
    if (key && is_shift(e.key_code)) {
        a.sprint_held = down;
        imgui_glue::handle_event(e);
        return;
    }
    if (key && is_alt(e.key_code)) {
        a.alt_held = down;
        if (!a.tome_open && a.session.welcomed) app::lock_mouse(!down);
        return;
    }
    if (down) {
        a.chat_opening_char = 0;  // a key's character follows its own press only
        if (e.key_code == app::kKeyEscape) {
            leave_chat(a);
        } else if (is_enter(e.key_code)) {
            submit_chat_input();
            leave_chat(a);
        } else if (e.key_code == app::kKeyTab) {
            chat_complete_command(a.chat_line, sizeof a.chat_line);
        } else if (e.key_code == app::kKeyUp || e.key_code == app::kKeyDown) {
            chat_history_step(a.chat_history, a.chat_history_cursor, e.key_code == app::kKeyUp, a.chat_line,
                              sizeof a.chat_line);
        } else if (e.key_code == app::kKeyBackspace) {
            chat_backspace(a.chat_line);
            a.last_chat_activity = a.client_clock;
        }
        return;
    }
    if (e.type == app::EventType::MouseMove && a.mouse_locked && !a.alt_held) {
        mouse_look(a, e);
        return;
    }
    if (e.type == app::EventType::Char) {
        const uint32_t opening = a.chat_opening_char;
        a.chat_opening_char = 0;
        // The character of the key that opened the chat (either case of it).
        if (opening != 0 && (e.char_code == opening || e.char_code == chat_upper_ascii(opening))) return;
        if (chat_append_code_point(a.chat_line, sizeof a.chat_line, e.char_code)) a.last_chat_activity = a.client_clock;
    }
}

input::InputChord chord_of(const app::Event& e);

// Slash opens the chat with "/" already typed; Enter opens it empty; either
// only while no action is bound to it (a bound key does its action).
bool open_chat_key(ClientApp& a, const app::Event& e) {
    if (e.type != app::EventType::KeyDown || e.key_repeat) return false;
    if (a.keymap.matches_any_action(chord_of(e))) return false;
    if (e.key_code == app::kKeySlash) {
        a.chat_opening_char = '/';
        set_chat_focus(true, "/");
        return true;
    }
    if (is_enter(e.key_code)) {
        enter_chat();
        return true;
    }
    return false;
}

// The chord of a key, mouse button or wheel notch event (unbound for others).
input::InputChord chord_of(const app::Event& e) {
    switch (e.type) {
        case app::EventType::KeyDown:
        case app::EventType::KeyUp: {
            const uint16_t code = input::keycode_from_app(e.key_code);
            return code != 0 ? input::key_chord(code) : input::InputChord{};
        }
        case app::EventType::MouseDown:
        case app::EventType::MouseUp:
            if (e.mouse_button >= 0 && e.mouse_button < input::kMouseButtonCount) {
                return input::mouse_chord(static_cast<uint16_t>(e.mouse_button));
            }
            return {};
        case app::EventType::MouseScroll:
            if (std::fabs(e.scroll_y) <= input::kWheelNotchMin) return {};
            return input::wheel_chord(e.scroll_y > 0 ? input::kWheelUp : input::kWheelDown);
        default: return {};
    }
}

// A pressed chord: the modal router first, then gameplay.
void route_pressed_chord(ClientApp& a, input::InputChord c, uint32_t mods, bool ui_capture) {
    if (!c.bound()) return;
    if (dispatch_modal_chord(a, c, mods, build_modal_routing_context(a, ui_capture))) return;
    handle_gameplay_chord_pressed(a, c, mods);
}

// Over the combat manual the digit keys 1-4 that no action holds turn to
// its pages 0-3.
constexpr int kManualPageKeys = 4;

bool manual_page_key(ClientApp& a, const app::Event& e) {
    if (!a.combat_manual_open || e.type != app::EventType::KeyDown || e.key_repeat) return false;
    if (e.key_code < app::kKey1 || e.key_code >= app::kKey1 + kManualPageKeys) return false;
    if (a.keymap.matches_any_action(chord_of(e))) return false;
    a.combat_manual_subtab = static_cast<uint8_t>(e.key_code - app::kKey1);
    return true;
}

// The command view has the events only where it commands: the guild
// fortress and the personal island, and the hub in local play (solo, a
// sandbox, or a server on this machine, where the view can be entered).
// Elsewhere (a region change carried the warrior off with the view up) they
// fall through to the warrior.
bool rts_view_takes_events(const ClientApp& a) {
    if (!a.rts_view || a.pocket_mode) return false;
    const ArenaId arena = session_current_arena(a.session);
    if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) return true;
    const bool local_play = a.solo || a.session.sandbox || is_loopback_host(a.session.server_host);
    return arena == ArenaId::GraveyardHub && local_play;
}

// The command view takes its keys and clicks first.
bool rts_event(ClientApp& a, const app::Event& e) {
    const bool shift = (e.modifiers & app::kModShift) != 0, ctrl = (e.modifiers & app::kModCtrl) != 0;
    if ((e.type == app::EventType::KeyDown || e.type == app::EventType::KeyUp) &&
        handle_rts_pan_key(rts_view_app(a), e.key_code, e.type == app::EventType::KeyDown))
        return true;
    if (e.type == app::EventType::KeyDown)
        return !e.key_repeat && handle_rts_key(rts_view_app(a), e.key_code, shift, ctrl);
    if (e.type == app::EventType::MouseScroll) return handle_rts_scroll(rts_view_app(a), e.scroll_y);
    if (e.type == app::EventType::MouseDown || e.type == app::EventType::MouseUp) {
        const float scale = std::max(app::dpi_scale(), 1.0f);
        return handle_rts_mouse(rts_view_app(a), e.mouse_button, e.type == app::EventType::MouseDown, e.mouse_x / scale,
                                e.mouse_y / scale, shift);
    }
    return false;
}

// The overhead views see an event only after the windows: Escape closes
// an open window and a modal chord opens or closes its window first.
bool modal_before_overhead(ClientApp& a, const app::Event& e) {
    const input::InputChord c = chord_of(e);
    switch (e.type) {
        case app::EventType::KeyDown:
            if (e.key_repeat) return false;
            if (e.key_code == app::kKeyEscape && escape_close_step(a)) return true;
            return c.bound() && dispatch_modal_chord(a, c, e.modifiers, build_modal_routing_context(a, false));
        case app::EventType::MouseDown:
            return c.bound() && dispatch_modal_chord(a, c, e.modifiers,
                                                     build_modal_routing_context(a, e.mouse_button != app::kMouseLeft));
        case app::EventType::MouseScroll:
            return c.bound() && dispatch_modal_chord(a, c, e.modifiers, build_modal_routing_context(a, true));
        default: return false;
    }
}

// An Alt press in play frees the pointer (to reach a chat line just
// written) while no window stands over the game.
bool alt_frees_pointer(const ClientApp& a) {
    return a.session.welcomed && !a.tome_open && !a.combat_manual_open && !a.world_map_open &&
           a.client_clock - a.last_chat_activity < kAltFreesPointerAfterChatS;
}

// Releasing Alt over a free pointer captures it again, unless a window or an
// overhead view keeps it.
bool alt_release_relocks(const ClientApp& a) {
    return !any_gameplay_modal_open(a) && !a.steward_view && !a.rts_view && a.session.welcomed &&
           !a.touch_preview[0];
}

// A real click takes the client back from an agent: the window system's
// pointer is put where the lock flag says (the agent left it alone). With
// the pointer captured the click goes no further, like a lock change (true).
bool player_click_ends_agent_drive(ClientApp& a) {
    a.qa_act_drive = false;
    app::lock_mouse(a.mouse_locked);
    if (!a.mouse_locked) return false;
    restart_swallow(a);
    a.held.parry = false;
    a.held.parry_press = 0;
    return true;
}

// Step 5: gameplay with the pointer captured (or free with no window over it).
void gameplay(ClientApp& a, const app::Event& e) {
    if (e.type == app::EventType::MouseDown && a.qa_act_drive && player_click_ends_agent_drive(a)) return;
    if (rts_view_takes_events(a) && rts_event(a, e)) return;
    const input::InputChord c = chord_of(e);
    if (e.type == app::EventType::KeyDown && is_alt(e.key_code)) {
        a.alt_held = true;
        if (!e.key_repeat && alt_frees_pointer(a)) set_mouse_lock(false);
    }
    if (e.type == app::EventType::KeyUp && is_alt(e.key_code)) a.alt_held = false;
    switch (e.type) {
        case app::EventType::KeyDown:
            if (e.key_repeat) break;
            if (e.key_code == app::kKeyEscape && escape_close_step(a)) break;
            if (e.key_code == app::kKeySpace && a.session.welcomed && !a.tome_open && corpse_container_open(a)) {
                LootActionMsg m;  // "Take All  [Space]"
                m.action = LootActionKind::TakeAll;
                m.container_id = a.session.panels.loot_roll.container_id;
                send_loot_action(a.session, m);
                break;
            }
            if (!a.tome_open && open_chat_key(a, e)) break;
            record_chord(a, c, true);
            if (e.key_code == app::kKeyEscape && !a.tome_open) {
                toggle_command_tome_tab(0);  // Escape with nothing to close opens the tome
                break;
            }
            route_pressed_chord(a, c, e.modifiers, any_gameplay_modal_open(a));
            if (!any_gameplay_modal_open(a) && !a.keymap.matches_any_action(c)) {
                unbound_gameplay_key(a, e.key_code);
                if (input::is_push_to_talk_key(input::keycode_from_app(e.key_code))) a.push_to_talk_held = true;
            }
            break;
        case app::EventType::MouseDown:
            if (!a.mouse_locked && a.session.welcomed && !any_gameplay_modal_open(a) && !a.touch_preview[0]) {
                set_mouse_lock(true);  // the click only captures the pointer
                break;
            }
            if (e.mouse_button == app::kMouseLeft && callout_wheel_click(a)) break;
            record_chord(a, c, true);
            route_pressed_chord(a, c, e.modifiers,
                                any_gameplay_modal_open(a) || e.mouse_button != app::kMouseLeft);
            break;
        case app::EventType::MouseScroll:
            // The wheel is the warrior's only with the pointer captured and
            // outside the swallow: a scroll over the world with the pointer
            // free (Alt after chatting), or just after a window closed,
            // strikes nothing. A window's own wheel chord still reaches it.
            if (!a.mouse_locked || swallowing(a)) {
                if (!a.mouse_locked && c.bound())
                    dispatch_modal_chord(a, c, e.modifiers, build_modal_routing_context(a, true));
                break;
            }
            if (rune_wheel_notch(a, c)) break;
            record_chord(a, c, true);
            route_pressed_chord(a, c, e.modifiers, true);
            break;
        case app::EventType::MouseMove:
            if (a.mouse_locked && !a.qa_act_drive) {
                const float scale = std::max(app::dpi_scale(), 1.0f);
                if (callout_wheel_pointer_move(a, e.mouse_dx / scale, e.mouse_dy / scale)) break;
                rune_flick_move(a, e.mouse_dx / scale, e.mouse_dy / scale);
                mouse_look(a, e);
            }
            break;
        default: break;
    }
}

// The overhead views' hold on the application for one event.
StewardViewApp steward_view_app(ClientApp& a) {
    StewardViewApp v{a.session, a.steward, a.steward_view, a.steward_zoom, a.held_input, a.keymap};
    v.steward_focus = a.steward_focus;
    v.view_proj = a.world.matrices.view_proj;
    v.mouse_x_pt = a.mouse_x_pt;
    v.mouse_y_pt = a.mouse_y_pt;
    v.set_mouse_lock = [](bool lock) { set_mouse_lock(lock); };
    return v;
}

PocketViewApp pocket_view_app(ClientApp& a) {
    PocketViewApp v{a.pocket_view_yaw, a.pocket_toys, a.pocket_toy_jiggles};
    v.view_proj = a.world.matrices.view_proj;
    v.mouse_buttons_down = a.mouse_buttons_down;
    v.mouse_x_pt = a.mouse_x_pt;
    v.mouse_y_pt = a.mouse_y_pt;
    return v;
}

}  // namespace

void event_cb(const app::Event* ev) {
    if (ev == nullptr) return;
    ClientApp& a = g_app;
    const app::Event& e = *ev;
    if (pre_pass(a, e)) return;
    if (e.type >= app::EventType::TouchesBegan && e.type <= app::EventType::TouchesCancelled) {
        handle_touch_event(a, e);
        return;
    }
    if (rebind_capture_event(a, e)) return;
    // A release always reaches the held-input state, wherever the press went.
    if (e.type == app::EventType::KeyUp || e.type == app::EventType::MouseUp) record_chord(a, chord_of(e), false);
    if (e.type == app::EventType::KeyUp && input::is_push_to_talk_key(input::keycode_from_app(e.key_code)))
        a.push_to_talk_held = false;
    // The interface hears every release too: a key pressed in a window that
    // closed and locked the pointer (Escape out of the market) would stay
    // held there, repeating into the next text box (Escape empties it).
    const bool release = e.type == app::EventType::KeyUp || e.type == app::EventType::MouseUp;
    if (release && (a.mouse_locked || a.chat_focused)) imgui_glue::handle_event(e);
    if (a.chat_focused) {
        chat_routing(a, e);
        return;
    }
    if (!a.mouse_locked) {
        if (e.type == app::EventType::KeyUp && is_alt(e.key_code)) {
            a.alt_held = false;
            if (alt_release_relocks(a)) {
                imgui_glue::handle_event(e);
                set_mouse_lock(true);
                return;
            }
        }
        // Step 4: the interface first while the pointer is free.
        const bool ui_wants = imgui_glue::handle_event(e);
        const bool text_input = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
        if (!text_input && manual_page_key(a, e)) return;
        if (!text_input && (a.tome_open || ui_wants) && open_chat_key(a, e)) return;
        if (any_gameplay_modal_open(a)) {
            // Keys still reach the modal router (F1, I, Tab, M close or switch
            // the windows); the pointer stays the interface's.
            if (e.type == app::EventType::KeyDown && !e.key_repeat && !text_input) gameplay(a, e);
            // A mouse button or wheel notch bound to a window action does it
            // over the window as its key would (the router leaves the
            // interface its hovered items).
            const bool button_or_notch = e.type == app::EventType::MouseDown || e.type == app::EventType::MouseScroll;
            if (const input::InputChord c = chord_of(e); button_or_notch && c.bound())
                dispatch_modal_chord(a, c, e.modifiers, build_modal_routing_context(a, true));
            return;
        }
        if (ui_wants) return;
        // Steps 8 and 9: the steward view, then the pocket crypt view, take
        // what the windows left.
        if (a.steward_view) {
            if (!modal_before_overhead(a, e)) steward_view_event(steward_view_app(a), e);
            return;
        }
        if (a.pocket_mode) {
            if (!modal_before_overhead(a, e)) pocket_view_event(pocket_view_app(a), e);
            return;
        }
    } else if (a.pocket_mode) {
        pocket_view_event(pocket_view_app(a), e);
        return;
    } else if (e.type == app::EventType::MouseDown && swallowing(a) && !a.qa_act_drive) {
        return;
    }
    gameplay(a, e);
}

}  // namespace tw
