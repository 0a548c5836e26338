#pragma once
// The map modal's hand-drawn maps: the Weaver's Crag clue parchment on the
// quest's island, whose hidden ink shows only near fire, and the explorer
// parchment of a generated level, drawn floor by floor around the player's
// elevation (other floors as dashed ghosts). On the open ocean the sea chart
// takes its place.
#include <cstdint>
#include <vector>

#include "client/hud/sea_chart.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {
struct CombatantState;
struct ProcgenLayout;
struct WorldSnapshotMsg;
}

namespace tw::parchment {

inline constexpr float kSameLevel_m = 2.2f;   // heights closer than this share the player's level
inline constexpr float kNearFire_m = 6.0f;    // from a lit basecamp
inline constexpr float kMinSpan_m = 8.0f;

// Which parchment the modal's canvas shows.
enum class Choice : uint8_t { Nothing, SeaChart, WeaversCrag, Explorer };
Choice choose_parchment(bool pocket_mode, bool welcomed, ArenaId arena, const WorldSnapshotMsg* snapshot,
                        const ProcgenLayout* layout);

// Near fire: carrying a burning skull, or within 6 m of the lit basecamp.
bool near_fire(const CombatantState* local, bool basecamp_lit, const Vec3& basecamp);
// The revealed clue bits: the snapshot's, plus the package's always-shown
// clues, and its fire clues when near fire.
uint8_t revealed_clues(uint8_t snapshot_bits, bool fire);
// Whether a height is on the player's level (strictly within 2.2 m).
bool on_level(float height, float elevation);

// The explorer parchment's scale and centre over the chambers' bounds.
struct ExplorerFrame {
    float k = 0.0f;
    float centre_x = 0.0f, centre_z = 0.0f;  // world
    ImVec2 screen_centre{};
};
ExplorerFrame explorer_frame(const ProcgenLayout& layout, ImVec2 origin, ImVec2 size);

struct ParchmentView {
    bool pocket_mode = false;
    bool welcomed = false;
    ArenaId arena = ArenaId::GraveyardHub;
    const WorldSnapshotMsg* snapshot = nullptr;
    const CombatantState* local = nullptr;  // the local warrior, null without one
    float view_yaw = 0.0f;
    const ProcgenLayout* layout = nullptr;  // null when none
    const std::vector<uint8_t>* room_discovered = nullptr;     // one per chamber
    const std::vector<uint8_t>* passage_discovered = nullptr;  // one per passage
    uint8_t chamber_number = 0;
    bool chamber_key = false;
    bool layout_gate_open = false;
    seachart::SeaChartView chart;  // for the hand-over on the open ocean
};

void draw_parchment_map_contents(ImDrawList* list, ImVec2 origin, ImVec2 size, const ParchmentView& v,
                                 uint8_t& chart_target);

}  // namespace tw::parchment
