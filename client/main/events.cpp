// Window event routing: which consumer sees each event. The chat line, the
// key-rebind capture, the overhead views and the gameplay chords come with
// the input subsystem; this routes the pointer, ImGui and the mouse look.
#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/platform/imgui_glue.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kPitchLimit_rad = 1.3089969f;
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

bool swallowing(const ClientApp& a) { return a.mouse_swallow_frames > 0 || a.mouse_swallow_until_release; }

void mouse_look(ClientApp& a, const app::Event& e) {
    const float scale = std::max(app::dpi_scale(), 1.0f);
    a.aim_yaw = wrap_angle(a.aim_yaw - e.mouse_dx / scale * a.mouse_sensitivity);
    a.aim_pitch = std::clamp(a.aim_pitch - e.mouse_dy / scale * a.mouse_sensitivity, -kPitchLimit_rad, kPitchLimit_rad);
}

// Step 5: gameplay with the pointer captured (or free with no window over it).
void gameplay(ClientApp& a, const app::Event& e) {
    switch (e.type) {
        case app::EventType::MouseDown:
            if (!a.mouse_locked && a.welcomed && !any_gameplay_modal_open(a) && !a.touch_preview[0]) {
                set_mouse_lock(true);  // the click only captures the pointer
            }
            break;
        case app::EventType::MouseMove:
            if (a.mouse_locked && !a.qa_act_drive) mouse_look(a, e);
            break;
        case app::EventType::KeyDown:
            if (!e.key_repeat && e.key_code == app::kKeyEscape) toggle_command_tome_tab(0);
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
    if (!a.mouse_locked) {
        // Step 4: the interface first while the pointer is free.
        const bool ui_wants = imgui_glue::handle_event(e);
        if (any_gameplay_modal_open(a)) {
            if (e.type == app::EventType::KeyDown && !e.key_repeat && e.key_code == app::kKeyEscape && a.tome_open &&
                a.welcomed)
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
