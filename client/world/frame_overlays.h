// The two warnings the frame draws above the interface: a pulsing red
// vignette with a call to defend while the own warrior is hurt behind the
// open tome, and a pulsing pressure warning while it is too deep.
#pragma once

#include <cstdint>

namespace tw {

constexpr float kDamageAlarm_s = 0.85f;
constexpr const char* kUnderAttackText = "UNDER ATTACK!  Press [I] or [ESC] to Defend!";
constexpr const char* kDeepPressureText =
    "ABYSSAL MARROW CRUSH (< -28m)  -  ASCEND OR EQUIP WHALEBONE PRESSURE RIBS";

// The damage alarm's look for one frame.
struct DamageAlarmLook {
    bool draw = false;
    int edge_alpha = 0;     // the edge colour's alpha (the gradient runs to 0 inward)
    int outline_alpha = 0;
    int box_alpha = 0;
    float band = 0.0f;      // width of the edge gradient
};

// Decreases the alarm timer by dt (never below 0; NaN counts as 0) and
// says what to draw: only when the timer was running and the tome is open.
DamageAlarmLook step_damage_alarm(float& timer, float dt, bool tome_open, float width, float height, double time_s);

// The pressure warning's green channel at time t: (0.65 + 0.35 sin 6.5t) x 125.
int deep_pressure_green(double time_s);

// Whether the pressure warning is due: the predicted warrior carries the
// marrow-crush stance flag. The movement rules raise it only where the deep
// crushes a warrior without whalebone pressure ribs, so a warrior who wears
// them is never told to put them on, however deep.
bool deep_pressure_warning_due(bool prediction_valid, uint16_t stance_flags);

// Draws both warnings on the foreground list of the current interface frame.
void draw_frame_overlays(float& alarm_timer, float dt, bool tome_open, bool too_deep, double time_s);

}  // namespace tw
