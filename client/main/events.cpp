// Window event routing: which consumer sees each event. The key-rebind
// capture, the overhead views, touches and the gameplay chords come with the
// input subsystem; this routes the pointer, the chat line, ImGui and the
// mouse look.
#include "client/main/callbacks.h"
#include "client/main/chat_line.h"
#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/platform/imgui_glue.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr int kMaxMouseButtonBit = 7;

// Step 1: the button mask, the pointer position; touches and resizes end here.
bool pre_pass(ClientApp& a, const app::Event& e) {
    const bool down = e.type == app::EventType::MouseDown;
    const bool up = e.type == app::EventType::MouseUp;
    if ((down || up) && e.mouse_button >= 0 && e.mouse_button <= kMaxMouseButtonBit) {
        const uint8_t bit = static_cast<uint8_t>(1u << e.mouse_button);
        if (down) a.mouse_buttons_down |= bit;
        else a.mouse_buttons_down &= static_cast<uint8_t>(~bit);
        if (up && a.mouse_buttons_down == 0) a.mouse_swallow_until_release = false;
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

void restart_swallow(ClientApp& a) {
    a.mouse_swallow_frames = kMouseSwallowFrames;
    a.mouse_swallow_until_release = a.mouse_buttons_down != 0;
}

bool is_enter(int32_t key) { return key == app::kKeyEnter || key == app::kKeyKpEnter; }
bool is_shift(int32_t key) { return key == app::kKeyLeftShift || key == app::kKeyRightShift; }
bool is_alt(int32_t key) { return key == app::kKeyLeftAlt || key == app::kKeyRightAlt; }

void enter_chat(ClientApp& a) {
    a.chat_focused = true;
    a.last_chat_activity = a.client_clock;
    a.sprint_held = false;
    a.alt_held = false;
}

// Leaving the chat (Escape or Enter) relocks the pointer for gameplay.
void leave_chat(ClientApp& a) {
    set_chat_focus(false, nullptr);
    restart_swallow(a);
    if (!any_gameplay_modal_open(a) && a.session.welcomed && !a.touch_preview[0]) set_mouse_lock(true);
}

bool swallowing(const ClientApp& a) { return a.mouse_swallow_frames > 0 || a.mouse_swallow_until_release; }

void mouse_look(ClientApp& a, const app::Event& e) {
    const float scale = std::max(app::dpi_scale(), 1.0f);
    a.aim_yaw = wrap_angle(a.aim_yaw - e.mouse_dx / scale * a.mouse_sensitivity);
    a.aim_pitch = std::clamp(a.aim_pitch - e.mouse_dy / scale * a.mouse_sensitivity, -kPitchLimit_rad, kPitchLimit_rad);
}

// Step 6: the chat line has focus.
void chat_routing(ClientApp& a, const app::Event& e) {
    const bool mouse = e.type == app::EventType::MouseDown || e.type == app::EventType::MouseUp ||
                       e.type == app::EventType::MouseScroll || e.type == app::EventType::MouseMove;
    if (mouse && !a.mouse_locked) {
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
        const bool was_pending = a.slash_pending;
        a.slash_pending = false;
        if (was_pending && e.char_code == '/') return;  // the slash that opened the chat
        if (chat_append_code_point(a.chat_line, sizeof a.chat_line, e.char_code)) a.last_chat_activity = a.client_clock;
    }
}

// Slash opens the chat with "/" already typed; Enter opens it empty.
bool open_chat_key(ClientApp& a, const app::Event& e) {
    if (e.type != app::EventType::KeyDown || e.key_repeat) return false;
    if (e.key_code == app::kKeySlash) {
        a.slash_pending = true;
        set_chat_focus(true, "/");
        return true;
    }
    if (is_enter(e.key_code)) {
        enter_chat(a);
        return true;
    }
    return false;
}

// The movement keys of the input ticks (the key map comes with the input
// subsystem): W, A, S, D, Space to jump and Control to crouch. True when the
// key is one of them.
bool movement_key(HeldControls& h, int32_t key, bool down) {
    switch (key) {
        case app::kKeyA + ('W' - 'A'): h.forward = down; return true;
        case app::kKeyA + ('S' - 'A'): h.back = down; return true;
        case app::kKeyA: h.left = down; return true;
        case app::kKeyA + ('D' - 'A'): h.right = down; return true;
        case app::kKeySpace: h.jump = down; return true;
        case app::kKeyLeftControl: h.crouch = down; return true;
        default: return false;
    }
}

// Step 5: gameplay with the pointer captured (or free with no window over it).
void gameplay(ClientApp& a, const app::Event& e) {
    if (e.type == app::EventType::KeyUp) {
        if (is_shift(e.key_code)) a.sprint_held = false;
        movement_key(a.held, e.key_code, false);
        return;
    }
    if (e.type == app::EventType::KeyDown && !e.key_repeat && !a.tome_open) {
        if (is_shift(e.key_code)) a.sprint_held = true;
        if (movement_key(a.held, e.key_code, true)) return;
    }
    switch (e.type) {
        case app::EventType::MouseDown:
            if (!a.mouse_locked && a.session.welcomed && !any_gameplay_modal_open(a) && !a.touch_preview[0]) {
                set_mouse_lock(true);  // the click only captures the pointer
            }
            break;
        case app::EventType::MouseMove:
            if (a.mouse_locked && !a.qa_act_drive) mouse_look(a, e);
            break;
        case app::EventType::KeyDown:
            if (e.key_repeat) break;
            if (e.key_code == app::kKeyEscape) toggle_command_tome_tab(0);
            else if (!a.tome_open) open_chat_key(a, e);
            break;
        default: break;
    }
}

}  // namespace

void event_cb(const app::Event* ev) {
    if (ev == nullptr) return;
    ClientApp& a = g_app;
    const app::Event& e = *ev;
    if (pre_pass(a, e)) return;
    if (a.chat_focused) {
        chat_routing(a, e);
        return;
    }
    if (!a.mouse_locked) {
        // Step 4: the interface first while the pointer is free.
        const bool ui_wants = imgui_glue::handle_event(e);
        const bool text_input = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
        if (!text_input && (a.tome_open || ui_wants) && open_chat_key(a, e)) return;
        if (any_gameplay_modal_open(a)) {
            if (e.type == app::EventType::KeyDown && !e.key_repeat && e.key_code == app::kKeyEscape && a.tome_open &&
                a.session.welcomed)
                close_command_tome(true);
            return;
        }
        if (ui_wants) return;
    } else if (e.type == app::EventType::MouseDown && swallowing(a)) {
        return;
    }
    gameplay(a, e);
}

}  // namespace tw
