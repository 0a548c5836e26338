#pragma once
// The HUD's part of the overhead steward view: it ends the view when it is
// no longer allowed (ejecting a besieged fortress's steward who left the
// war-room table, with a feed line), rings the selected workers, draws the
// drag box and the steward bar, and sends what the bar asks.
#include "client/render/render_math.h"
#include "client/rts/overhead_input.h"
#include "client/rts/rts_view.h"
#include "client/hud/steward_bar.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

namespace input {
struct Keymap;
}
namespace hud {
struct HudFrame;
}

// What the steward view's HUD takes of the application: the command view's
// hold on it (the session, the window flags, the feed and the mouse lock),
// the steward view's input and flag, the key map and the world frame's
// view-projection.
struct StewardHudApp : RtsViewApp {
    StewardViewInput& steward;
    bool& steward_view;
    const input::Keymap& keymap;
    Mat4 view_proj = Mat4::identity();
};

inline constexpr float kStewardRingLift_m = 0.35f;
inline constexpr float kStewardRingRadius_px = 16.0f, kStewardRingThickness_px = 2.2f;
inline constexpr int kStewardRingSegments = 20;
inline constexpr float kStewardBoxThickness_px = 1.8f;

// The player may act as steward: a snapshot is held and the island command
// authority holds (the overhead command view's own rule, see rts_view.h).
bool steward_authorized(const StewardHudApp& a);
// The bar's figures from the latest snapshot's island record: its stage,
// ring law, counters (by their named slots), vault and supply.
steward::BarView steward_bar_view(const StewardHudApp& a, bool fortress);
void draw_steward_view_for_app(const StewardHudApp& a, const hud::HudFrame& f);

}  // namespace tw
