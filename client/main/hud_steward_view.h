#pragma once
// The HUD's part of the overhead steward view: it ends the view when it is
// no longer allowed (ejecting a besieged fortress's steward who left the
// war-room table, with a feed line), rings the selected workers, draws the
// drag box and the steward bar, and sends what the bar asks.
#include "client/windows/steward_bar.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

struct ClientApp;
namespace hud {
struct HudFrame;
}

inline constexpr float kStewardRingLift_m = 0.35f;
inline constexpr float kStewardRingRadius_px = 16.0f, kStewardRingThickness_px = 2.2f;
inline constexpr int kStewardRingSegments = 20;
inline constexpr float kStewardBoxThickness_px = 1.8f;

// The player may act as steward: a snapshot is held and the island command
// authority holds (the overhead command view's own rule, see rts_view.h).
bool steward_authorized(const ClientApp& a);
// The bar's figures from the latest snapshot's island record: its stage,
// ring law, counters (by their named slots), vault and supply.
steward::BarView steward_bar_view(const ClientApp& a, bool fortress);
void draw_steward_view_for_app(ClientApp& a, const hud::HudFrame& f);

}  // namespace tw
