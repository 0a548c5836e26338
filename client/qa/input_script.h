// Test hook: the steps of TW_INPUT_SCRIPT ("frame:action;..." with frames
// counted from the first welcome; actions key_down:K, key_up:K, key:K,
// click, mouse_down, mouse_up, right_click, right_down, right_up (the press
// and the release a frame or more apart), wheel_down, wheel_up, shift_down,
// shift_up, text:..., pointer:x,y (the window system's pointer alone, as
// another program moves it), system_click (press and release at it, as the
// window system reports them), and the scene steps described in
// input_script.cpp) are
// queued as window events at their frame; an "await:what" step holds the
// frame count until the client's state allows. The client's input state is
// printed as one "[input-script]" line the frame after each step. The shell
// reaches both calls through its QA hooks.
#pragma once

#include "client/main/input_script_step.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

struct ClientApp;

// Steps past this many are dropped (a whole account-side run needs about 100).
inline constexpr size_t kInputScriptMaxSteps = 160;
std::vector<InputScriptStep> parse_input_script(const std::string& text);
void run_input_script_for_test(ClientApp& a);
// The staging steps' held records laid over the latest snapshot and
// prediction (after the frame's input ticks, before it is drawn).
void restage_input_script_for_test(ClientApp& a);

}  // namespace tw
