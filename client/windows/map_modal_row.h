#pragma once
// The map modal's row of the HUD over the application's pieces: the latest
// snapshot, the generated level and its explored chambers; its close button
// toggles the modal as the map key does.
#include <cstdint>
#include <functional>
#include <vector>

#include "client/input/touch_controls.h"

namespace tw {

struct ClientSession;
namespace hud {
struct HudFrame;
}
namespace input {
struct Keymap;
}

// What the modal reads and keeps of the application, and the shell's
// toggle of the modal.
struct MapRowRefs {
    const ClientSession& session;
    const input::Keymap& keymap;
    const std::vector<uint8_t>& chambers_explored;  // one per chamber of the level
    const std::vector<uint8_t>& passages_explored;  // one per passage
    uint32_t& map_view;     // kept between openings
    bool& parchment_view;   // kept between openings
    uint8_t& chart_target;  // the sea chart's destination
    SafeAreaInsets safe_area{};
    bool tome_open = false;
    bool pocket_mode = false;
    int preferred_arena = 0;  // the arena chosen before a welcome
    float aim_yaw = 0.0f;
    std::function<void()> toggle_modal;
};

void draw_map_modal_row(const MapRowRefs& r, const hud::HudFrame& f);

}  // namespace tw
