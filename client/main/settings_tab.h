#pragma once
// The tome's SETTINGS tab: minimap, graphics, camera and audio, name and
// realm, gyro, touch HUD, haptics and the device pairing pad. Every control
// writes its member of the application at once; the persistent ones are
// written to the preference files by save_player_prefs in the same frame.
#include <cstdint>
#include <string>

namespace tw {

struct ClientApp;

inline constexpr int kGraphicsPresetCount = 4;
inline constexpr float kLowTierScale = 0.7f, kVrScaleCap = 0.85f;
inline constexpr uint16_t kPublicGamePort = 19720;

// What the graphics controls show: the settings in force this run (a
// software renderer's start runs the governor from the lowest tier even
// when the files do not ask for it), so that the preset, the governor's box
// and the tier line under them tell one story.
struct GraphicsControlsShown {
    int preset = 2;
    bool auto_fps = false;
};
GraphicsControlsShown graphics_controls_shown(const ClientApp& a);

// The camera's field of view, 85-120 degrees (104 by default); a value
// that is not finite reads as the default.
inline constexpr float kFovMin_deg = 85.0f, kFovMax_deg = 120.0f, kFovDefault_deg = 104.0f;
float clamp_camera_fov(float deg);

// A graphics preset (clamped to 0-3): the chosen tier, the governor restarted
// at it, the effective tier and the render scale.
void apply_graphics_preset(ClientApp& a, int index);
// "Tier: %s (%.2fx)  |  %.0f FPS (%.1f ms)"; the divisor never below 1 ms.
std::string graphics_status_line(int tier, float render_scale, float frame_ms);

void draw_settings_tab(ClientApp& a);

}  // namespace tw
