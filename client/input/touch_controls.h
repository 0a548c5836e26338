// The touch screen's controls: their layout from the viewport and the safe
// area, and the controller that turns touch points into a stick, held
// controls, one-shot presses, swipe and flick attacks and a look delta.
#pragma once

#include <cstdint>

namespace tw {

struct SafeAreaInsets {
    float left = 0, top = 0, right = 0, bottom = 0;  // pixels
};

struct TouchVec {
    float x = 0, y = 0;
};

struct TouchCircle {
    TouchVec c;
    float r = 0;
};

struct TouchRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
};

// Positions in pixels, y down; `scale` is s of the layout rules.
struct MobileHudLayout {
    float width = 480, height = 280;
    float inset_left = 0, inset_top = 0, inset_right = 0, inset_bottom = 0;
    float scale = 1;
    TouchVec stick_centre;
    float stick_dead = 0, stick_full = 0, sprint_radius = 0;
    TouchCircle crouch;
    TouchVec action_anchor;
    float blade_ring_radius = 0;
    TouchCircle feint, parry, kick, jump, interact, grapple;
    TouchRect tome, camera;
};

MobileHudLayout compute_mobile_hud_layout(float width, float height, SafeAreaInsets insets);

struct TouchPointSample {
    uint64_t id = 0;
    float x = 0, y = 0;  // points
    bool changed = false;
};

enum class TouchEventPhase : uint8_t { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };

// Attack directions of swipes and flicks (the attack requests they become).
enum TouchAttack : uint8_t { kTouchAttackNone = 0, kTouchAttackLeft = 1, kTouchAttackRight = 2, kTouchAttackDown = 3,
                             kTouchAttackUp = 5 };

// Modes of the right-hand touch.
enum class RightTouchMode : uint8_t { None = 0, Pending = 1, Attack = 2, ParryPad = 3, Look = 4 };

struct MobileTouchController {
    // Tuning.
    float swipe_distance_px = 20, swipe_time_s = 0.22f;
    float flick_distance_px = 44;
    float crouch_flick_px = 42, crouch_flick_time_s = 0.16f;
    float look_rad_per_px = 0.0052f, parry_look_rad_per_px = 0.0036f;

    bool touch_seen = false;
    // Left: the movement stick.
    int64_t left_id = -1;
    TouchVec left_origin, left_point;
    float left_hold_s = 0;
    bool left_flicked = false;
    float stick_x = 0, stick_y = 0;  // -1..1, up positive
    bool sprint = false, crouch = false;
    // Right: look, swipes and the parry pad.
    int64_t right_id = -1;
    RightTouchMode right_mode = RightTouchMode::None;
    TouchVec right_start, right_last;
    float right_hold_s = 0;
    uint8_t attack_dir = kTouchAttackNone;
    bool parry_held = false, attack_held = false, attack_gate = false;
    int64_t jump_id = -1;  // jump is held while set
    float look_dx = 0, look_dy = 0;
    // One-shot presses, taken by the frame.
    uint8_t press_attack = kTouchAttackNone;
    bool press_parry = false, press_feint = false, press_kick = false, press_interact = false;
    bool press_grapple = false, press_tome = false, press_camera = false;
    bool flicked_attack = false, swipe_ended_on_parry = false;

    void handle_touch_event(TouchEventPhase phase, const TouchPointSample* samples, int count,
                            const MobileHudLayout& layout, float dt, bool gate);
    void on_point_began(uint64_t id, TouchVec p, const MobileHudLayout& layout, bool gate);
    void on_point_moved(uint64_t id, TouchVec p, const MobileHudLayout& layout, float dt, bool gate);
    void on_point_released(uint64_t id);
    void update_left_stick(const MobileHudLayout& layout);
    // The frame's share: active touches age by dt (0.01667 s when not
    // finite, at most 0.1 s); a pending right touch held past the swipe
    // time becomes a look drag; `gate` latches the parry pad's attack gate.
    void age(float dt, bool gate);
    // Every touch forgotten (a modal took the input).
    void reset();

private:
    void look(TouchVec prev, TouchVec now, float sens);
};

}  // namespace tw
