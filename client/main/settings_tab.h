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

// A graphics preset (clamped to 0-3): the chosen tier, the governor restarted
// at it, the effective tier and the render scale.
void apply_graphics_preset(ClientApp& a, int index);
// "Tier: %s (%.2fx)  |  %.0f FPS (%.1f ms)"; the divisor never below 1 ms.
std::string graphics_status_line(int tier, float render_scale, float frame_ms);

void draw_settings_tab(ClientApp& a);

}  // namespace tw
