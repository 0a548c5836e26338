#pragma once
// The on-screen touch controls while the touch preview is on: the movement
// stick with its sprint state, the crouch toggle, the blade pad whose arrows
// light with the recognised swipe, the round buttons (feint, parry, kick,
// jump, use, hook) and the camera and tome buttons. They only show what the
// input layer's touch controller holds; touches are handled there.
#include <string>

#include "client/input/keymap.h"
#include "client/input/touch_controls.h"
#include "client/platform/imgui_compat.h"

namespace tw::hud {

// The use button's text before the interact key is filled in; the hook
// button's is drawn as written.
inline constexpr const char* kTouchUseLabel = "[E] USE";
inline constexpr const char* kTouchHookLabel = "[G] HOOK";
inline constexpr float kTouchKnobRadius_px = 20.0f;

struct TouchHudInputs {
    MobileHudLayout layout;
    const MobileTouchController* touch = nullptr;
    bool third_person = false;
    bool interact_prompt_visible = false, pickup_prompt_visible = false;
    bool has_local_combatant = false;
    uint8_t phase = 0;           // the local warrior's movement state
    bool riposte_armed = false;  // its combat flags' riposte bit
    const input::Keymap* keymap = nullptr;
};

// Where the knob sits: the touch point, pulled back onto the travel circle
// around the base when it lies farther out.
TouchVec stick_knob(TouchVec base, TouchVec touch, float travel_radius);

void draw_touch_hud(ImDrawList* bg, const TouchHudInputs& in);

}  // namespace tw::hud
