#pragma once
// One look for every tab strip and every row of mutually exclusive choices:
// a dark idle button, a crimson selected (or always-crimson accent) button,
// a thin light rim around the selected one, and the line-art icons of the
// command tome's five tabs. Drawn through the UI's style colour stack and the
// current window's draw list; no state of their own.
//
// One pill: push the style (selected when it is the current choice), draw
// the button, for a tome tab its icon over it, the rim with the same flag
// and rounding 4, then pop.
#include "client/platform/imgui_compat.h"

namespace tw::ui {

// Pushes Button, ButtonHovered, ButtonActive and Text: the crimson column
// when `selected` or `accent`, the idle column otherwise.
void push_tab_or_pill_style(bool selected, bool accent);
// Pops exactly the four colours of one push.
void pop_tab_or_pill_style();
inline constexpr int kPillStyleColours = 4;
inline constexpr float kPillRimRounding = 4.0f;

// Around the last item while `selected`: an outer rim 0.5 px outside it and
// an inner rim 1 px inside it (rounding less 1, never below 0). Nothing
// without a current window.
void draw_last_item_selected_rim(bool selected, float rounding);

// A label in a box: drawn at the font size when it fits inside the frame
// padding; otherwise with the padding cut to 3 px at the scale that fits,
// never below 0.6 of the font size. `clipped` when even that does not fit.
inline constexpr float kFitMinScale = 0.6f, kFitTightPad = 3.0f;
struct LabelFit {
    float scale = 1.0f;
    bool clipped = false;
};
LabelFit fit_label(float text_width, float box_width, float frame_pad_x);
// A button of `size` whose label (the text before any "##") is fitted so:
// centred both ways in the box; below the floor it is cut at the box.
bool fitted_button(const char* label, ImVec2 size);

// The tome's tab numbers; any other number draws the settings cog.
enum TomeTab : int { kTomeControls = 0, kTomeCharacter = 1, kTomeSocial = 2, kTomeManual = 3, kTomeSettings = 4 };
inline constexpr float kTabIconMinSize = 3.0f;
inline constexpr ImU32 kTabIconSelected = IM_COL32(242, 242, 245, 255);
inline constexpr ImU32 kTabIconIdle = IM_COL32(156, 160, 171, 255);
// A tab's icon centred on `centre`; nothing for a null list or a size below 3.
void draw_tome_tab_icon(ImDrawList* list, ImVec2 centre, float size, int tab, ImU32 colour);

}  // namespace tw::ui
