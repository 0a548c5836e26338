// Flat platform calls the game code makes by name; each platform build
// supplies its own bodies. On the Linux desktop the screen has no safe-area
// insets, which callers take as the normal desktop case.
#pragma once

extern "C" {

// The screen's safe-area insets in points; each output may be null.
void tw_platform_get_safe_area_insets(float* left, float* top, float* right, float* bottom);

}
