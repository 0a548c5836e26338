#pragma once
// The HUD's part of the overhead steward view: it ends the view when it is
// no longer allowed (ejecting a besieged fortress's steward who left the
// war-room table, with a feed line), rings the selected workers, draws the
// drag box and the steward bar, and sends what the bar asks.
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

// The player may act as steward: the snapshot carries the island, and it is
// the player's own (or unowned), or in a guild fortress the warrior is of a guild.
bool steward_authorized(const ClientApp& a);
void draw_steward_view_for_app(ClientApp& a, const hud::HudFrame& f);

}  // namespace tw
