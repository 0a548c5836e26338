#pragma once
// The map modal's WORLD view: a parchment chart of the whole ocean centred
// on the home harbour, with rhumb lines, the six charted islands, the quest
// or pinned chart X, the sky beacon, ships, floating crates, wanted outlaws,
// the kraken's sighting and the elder whale, a status header and the
// navigation bar where the player picks a sailing destination.
#include <cstdint>

#include "client/platform/imgui_compat.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {
struct WorldSnapshotMsg;
}

namespace tw::seachart {

// The destination picked in the navigation bar; it travels with every input.
enum ChartTarget : uint8_t {
    kTargetNone = 0,
    kTargetEarth = 1,
    kTargetWind = 2,
    kTargetFire = 3,
    kTargetAether = 4,
    kTargetHarbor = 5,
    kTargetChartX = 6,
    kTargetSkyBeacon = 7,
};

inline constexpr float kChartTop_px = 58.0f, kChartBottom_px = 68.0f;
inline constexpr float kChartSpan_m = 9600.0f;
inline constexpr float kKrakenReportAge_s = 1080.0f;
inline constexpr int kLockboxCapacity = 2;

struct ChartFrame {
    float k = 0.0f;  // pixels per world unit
    ImVec2 centre{};  // the home harbour
};
ChartFrame chart_frame(ImVec2 origin, ImVec2 size);

// The kraken sighting's fade and ring for a report t seconds old.
struct KrakenMark {
    int alpha = 0;
    float radius_m = 0.0f;  // the ring's radius in world units before the 8-pixel floor
};
KrakenMark kraken_mark(float age_s);
// The whole minutes max(t / 60, 0) of a report t seconds old, held at the
// counter's largest value for an age older than it can count.
int kraken_minutes(float age_s);

// What the chart reads.
struct SeaChartView {
    const WorldSnapshotMsg* snapshot = nullptr;  // null without one
    bool has_local_combatant = false;
    uint64_t local_ship_id = 0;  // the ship the local warrior stands on, 0 none
    bool welcomed = false;
    ArenaId arena = ArenaId::GraveyardHub;
    bool pocket_mode = false;
    uint64_t player_id = 0;
};

// Paints the chart into list and runs the navigation bar, which may change target.
void draw_sea_chart_contents(ImDrawList* list, ImVec2 origin, ImVec2 size, const SeaChartView& v, uint8_t& target);

}  // namespace tw::seachart
