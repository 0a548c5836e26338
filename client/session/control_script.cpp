/*
 * Plays a fixed movement as a pure function of elapsed time, so equal times give equal controls at
 * any frame rate.
 */
#include "client/session/control_script.h"

#include <cmath>

namespace tw {

namespace {

constexpr double kWalkCycleS = 4.0;
constexpr double kWalkForwardS = 2.5;      // then strafing right until the cycle ends
constexpr double kSprintFromS = 1.0, kSprintToS = 2.0;
constexpr double kStillAtEndS = 1.0;       // the last second of the run stands still
constexpr double kTurnRate = 0.35;         // radians of phase a second
constexpr double kTurnAmplitude = 1.2;     // radians

}  // namespace

bool parse_control_script(const std::string& text, ControlScript& out) {
    if (text == "walk") {
        out = ControlScript::Walk;
    } else if (text == "idle") {
        out = ControlScript::Idle;
    } else if (text == "none") {
        out = ControlScript::None;
    } else {
        return false;
    }
    return true;
}

void scripted_controls(ControlScript script, double t, double length_s, HeldControls& held, float& yaw) {
    // Leaves both the held controls and the yaw as the player set them.
    if (script == ControlScript::None) return;
    held = HeldControls{};
    // A 10 s walk stops at t = 9, and one of 1 s or less doesn't move at all. The yaw keeps its
    // last value.
    if (script != ControlScript::Walk || !(t < length_s - kStillAtEndS)) return;
    const double phase = std::fmod(t, kWalkCycleS);
    held.forward = phase < kWalkForwardS;
    held.right = phase >= kWalkForwardS;
    held.sprint = phase >= kSprintFromS && phase < kSprintToS;
    // Uses t, not the phase, so the turn runs on smoothly across walk cycles, one full swing
    // taking about 18 s.
    yaw = static_cast<float>(std::sin(t * kTurnRate) * kTurnAmplitude);
}

}  // namespace tw
