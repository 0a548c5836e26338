#pragma once
// The map modal: a window over the whole display (inside the safe-area
// insets) with an ISLAND / WORLD switch, the active quest's heading line and
// one of three maps: the terrain map of the island or arena, the parchment
// map, or the sea chart of the open ocean.
#include <cstdint>

#include "client/hud/island_map.h"
#include "client/hud/minimap.h"
#include "client/hud/parchment_map.h"
#include "client/input/keymap.h"
#include "client/input/touch_controls.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/ids.h"

namespace tw {
struct WorldSnapshotMsg;
}

namespace tw::mapmodal {

enum MapView : uint32_t { kViewIsland = 0, kViewWorld = 1 };
inline constexpr float kMinModalWidth_px = 340.0f, kMinModalHeight_px = 300.0f;
inline constexpr float kMinCanvas_px = 120.0f;

// The window's size: the display less the insets, at least 340 x 300.
ImVec2 modal_size(ImVec2 display, const SafeAreaInsets& insets);
// The map's arena: 4 in pocket mode, else the current arena once welcomed,
// else the selected one clamped to 0-2.
ArenaId modal_arena(bool pocket_mode, bool welcomed, ArenaId current, int selected);

enum class Painter : uint8_t { SeaChart, Terrain, Parchment };
Painter choose_painter(uint32_t view, bool layout_present, ArenaId arena, bool parchment_view);
// The parchment toggle: the ISLAND view of a biome island whose snapshot has a basecamp.
bool parchment_toggle_shown(uint32_t view, ArenaId arena, const WorldSnapshotMsg* snapshot);

struct MapModalView {
    ImVec2 display{};
    SafeAreaInsets insets{};
    bool tome_open = false;
    ArenaId arena = ArenaId::GraveyardHub;  // as modal_arena gives it
    IslandBiome biome = IslandBiome::HomeFjord;  // the island biome byte modulo 5
    uint64_t seed = 0;
    Vec3 position{};
    float heading = 0.0f;
    uint64_t player_id = 0;
    const WorldSnapshotMsg* snapshot = nullptr;
    bool layout_present = false;
    const minimap::QuestWaypointInfo* waypoint = nullptr;
    const input::Keymap* keymap = nullptr;
    parchment::ParchmentView parchment;  // the parchment's and the sea chart's inputs
};

struct MapModalState {
    uint32_t* map_view = nullptr;     // kept between openings
    bool* parchment_view = nullptr;   // kept between openings
    uint8_t* chart_target = nullptr;  // the sea chart's destination
};

// Draws the modal (nothing while the tome is open); true when its close
// button was pressed (the caller toggles the modal).
bool draw_map_modal(const MapModalView& v, MapModalState& st);

}  // namespace tw::mapmodal
