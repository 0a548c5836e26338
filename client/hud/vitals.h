#pragma once
// The vitals column above the action bar: the breath bar, one line naming the
// warrior's most pressing combat state (with a progress bar for timed states
// and charges), the health bar with its ward strip and the stamina bar; and
// the centred reminder of how to draw steel after an attack was tried with
// the weapons sheathed.
#include <cstdint>
#include <string>

#include "client/platform/imgui_compat.h"

namespace tw::hud {

// The label of a movement state 0-23; empty past the table.
const char* phase_label(uint8_t phase);

inline constexpr uint8_t kBreathHidden = 255;
inline constexpr uint8_t kLooseBoneClub = 21;  // the improvised club's weapon kind
inline constexpr float kVitalsMinWidth_px = 180.0f, kVitalsMaxWidth_px = 288.0f;
inline constexpr float kSheatheHintRow = 0.56f;  // of the display height

// The warrior's state as the column reads it.
struct VitalsInputs {
    float width = 0.0f, height = 0.0f, bottom_inset = 0.0f;
    bool riposte_armed = false;
    bool beard_hooked = false, spear_braced = false, half_sword = false;  // the brace flags
    uint8_t effective_weapon = 0;
    uint8_t club_byte = 0;         // bits 0-2 hits landed, bits 3-4 club kind
    uint8_t phase = 0;
    float phase_time_s = 0.0f, phase_duration_s = 0.0f;
    bool parkour_roll = false, momentum_slide = false;
    bool mounted = false;
    bool steed_leap_armed = false;
    uint8_t steed_leap_charge = 0;
    uint8_t jump_coil = 0;
    bool weapons_sheathed = false;
    uint8_t breath = kBreathHidden;
    float health = 0.0f, max_health = 0.0f, ward = 0.0f, stamina = 0.0f;
    std::string interact_key = "[E]";   // bracketed glyphs of the live key map
    std::string sheathe_key = "[X]";
};

// The column's horizontal span over the action bar whose left edge is x0.
struct VitalsSpan {
    float length = 0.0f, left = 0.0f, right = 0.0f;
};
VitalsSpan vitals_span(float width, float x0);

// The stamina bar's fill box when full, on a display of that size.
struct BarBox {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};
BarBox stamina_bar_box(float width, float height, float bottom_inset);

// The state line: the first rule that holds. A bar line carries its fill
// fraction and colour, and its label moves up above the bar.
struct StateLine {
    std::string text;  // empty: no line
    ImU32 colour = 0;
    bool bar = false;
    float fraction = 0.0f;
    ImU32 bar_colour = 0;
};
StateLine combat_state_line(const VitalsInputs& in);

// The sheathe hint's timer for this frame: counted down by dt while above 0,
// cleared at once with the weapons drawn. True when the hint is drawn.
bool step_sheathe_hint(float& timer_s, float dt_s, bool weapons_sheathed);

void draw_vitals(ImDrawList* bg, const VitalsInputs& in, bool sheathe_hint);

}  // namespace tw::hud
