#pragma once
// The tome's SETTINGS tab: minimap, graphics, camera and audio, name and
// realm, gyro, touch HUD, haptics and the device pairing pad. Every control
// writes its member of the application at once; the persistent ones are
// written to the preference files (the shell's save_prefs) in the same frame.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "client/audio/sound_engine.h"
#include "client/hud/minimap.h"
#include "client/input/pairing_pad.h"
#include "client/render/render_diag.h"
#include "client/session/session.h"

namespace tw {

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
GraphicsControlsShown graphics_controls_shown(const GraphicsSettings& graphics);

// The camera's field of view, 85-120 degrees (104 by default); a value
// that is not finite reads as the default.
inline constexpr float kFovMin_deg = 85.0f, kFovMax_deg = 120.0f, kFovDefault_deg = 104.0f;
float clamp_camera_fov(float deg);

// The members of the application the tab shows and writes, and what its
// buttons ask of the shell.
struct SettingsTabRefs {
    minimap::MinimapSettings& minimap;
    GraphicsSettings& graphics;         // the graphics this run uses
    GraphicsSettings& chosen_graphics;  // the player's choice, as the preference files keep it
    bool& gfx_tier_chosen;
    AutoFpsGovernor& fps_governor;
    uint8_t& applied_gfx_tier;
    float& render_scale;
    float frame_ms = 0.0f;
    uint8_t& radial_sound;
    bool& third_person;
    bool& speech_bubbles;
    bool& auto_loot;
    float& camera_fov_deg;
    float& sfx_volume;
    float& music_volume;
    SfxEngine& sfx;
    bool& biomech_footwork;
    float& footwork_banner_time;
    std::span<char> player_name;  // NUL-terminated in place
    std::span<char> host_input;
    uint16_t& server_port;
    AccountPairingPad& pairing_pad;
    bool& pairing_pad_open;
    uint8_t& gyro_mode;
    float& gyro_sensitivity;
    std::array<bool, 2>& touch_preview;
    int32_t& haptics;
    ClientSession& session;
    std::function<void()> save_prefs;     // the preference files written
    std::function<void()> connect_solo;   // the loopback server on the port in force, started beside the client
    std::function<void(const char* host, uint16_t port)> connect_to;  // a server of its own
    std::function<void()> close_tome;     // closed, the pointer captured again
    std::function<void()> pulse_key_tap;  // a pairing key's tap pulse
    std::function<void()> submit_pairing;
};

// A graphics preset (clamped to 0-3): the chosen tier, the governor restarted
// at it, the effective tier and the render scale.
void apply_graphics_preset(const SettingsTabRefs& r, int index);
// "Tier: %s (%.2fx)  |  %.0f FPS (%.1f ms)"; the divisor never below 1 ms.
std::string graphics_status_line(int tier, float render_scale, float frame_ms);

void draw_settings_tab(const SettingsTabRefs& r);

}  // namespace tw
