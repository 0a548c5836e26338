// Modal routing: what is open decides whether a pressed chord belongs to a
// modal window before gameplay sees it; and the input guard that keeps the
// clicks around a modal's closing away from gameplay.
#pragma once

#include "client/input/keymap.h"

#include <cstdint>

namespace tw::input {

struct ModalRoutingContext {
    bool chat_focused = false;
    bool rebind_capture = false;
    bool ui_wants_keyboard = false;
    bool ui_item_hot = false;  // an interface item hovered or active
    bool account_panel = false;
    bool combat_manual = false;
    bool support_desk = false;
    bool tome_or_map = false;
    bool station_panel = false;
    bool ui_capture = false;
};

enum class ModalChordAction : uint8_t {
    None = 0, CloseStation, Inventory, Map, Roster, StewardView, Controls, Support, QaHud, PhysicsDebug,
    QaInspector, QaMarker,
};

ModalChordAction resolve_modal_chord(const Keymap& k, InputChord c, const ModalRoutingContext& ctx);

// After any modal operation, mouse input is interface input for the next
// three frames and while a button that was down then stays down. A button
// pressed later (its press is swallowed) does not prolong the wait.
inline constexpr int kInputGuardFrames = 3;

struct InputGuard {
    int frames = 0;
    bool wait_release = false;
    uint8_t held_when_armed = 0;  // mouse button bits down at the arming, not yet released

    void arm(uint8_t buttons_down) {
        frames = kInputGuardFrames;
        held_when_armed = buttons_down;
        wait_release = buttons_down != 0;
    }
    // Once per frame.
    void tick() {
        if (frames > 0) --frames;
    }
    // A mouse button went up; `buttons_down` is what stays down.
    void on_release(uint8_t buttons_down) {
        held_when_armed &= buttons_down;
        if (held_when_armed == 0) wait_release = false;
    }
    bool active() const { return frames > 0 || wait_release; }
};

}  // namespace tw::input
