#pragma once
// Scripted controls for automated runs: the held controls and the aim a
// player would give, as a function of the time since the welcome, so that
// the headless driver and the window program play the same movement.
#include <string>

#include "client/session/input_ticks.h"

namespace tw {

enum class ControlScript : uint8_t {
    None = 0,  // the player's own controls
    Idle = 1,  // nothing held
    Walk = 2,  // forward, sprint, turning and strafing; still for the last second
};

// "walk", "idle" or "none"; false (and `out` untouched) for anything else.
bool parse_control_script(const std::string& text, ControlScript& out);

// The controls of `script` at time t (seconds of real time since the welcome,
// the time the server moves the warrior by) of a run of
// `length_s` seconds; after the run, nothing is held. The aim yaw is set only
// by the walk (radians, world frame).
void scripted_controls(ControlScript script, double t, double length_s, HeldControls& held, float& yaw);

}  // namespace tw
