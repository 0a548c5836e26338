// The interface's look: near-black translucent panels, blood-red accents
// for active and selected elements, light grey text, moderate rounding.
#pragma once

#include "client/platform/imgui_compat.h"

namespace tw::ui {

// Writes the theme's sizes and colours into `style`; every other field keeps
// its value. Applying it twice is the same as once.
void apply_tarnwick_imgui_theme(ImGuiStyle& style);

}  // namespace tw::ui
