#pragma once
// The command view's HUD: the war-table prompt while the view is closed; while
// it is open, rings and bars over the workers, bars and labels over the
// buildings, the hovered footprint, the placement label, the drag box, the
// resource bar, the tactical map and the 3x3 command card.
#include <cstdint>
#include <string>
#include <vector>

#include "client/hud/hud_frame.h"
#include "client/render/render_math.h"
#include "client/rts/rts_orders.h"
#include "client/rts/rts_selection.h"
#include "client/rts/rts_view.h"
#include "shared/base/ids.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/structure_records.h"

namespace tw {

namespace input {
struct Keymap;
}

namespace hud {

// What the command view's HUD takes of the application: the view's own hold
// on it, the key map, the world frame's view-projection and whether the
// client started its own server.
struct RtsOverlayApp : RtsViewApp {
    const input::Keymap& keymap;
    Mat4 view_proj = Mat4::identity();
    bool auto_server = false;
};

// The tactical map: 176 points square; half extent 165 m in the hub, else 36 m.
inline constexpr float kTacticalMapSize = 176.0f;
float tactical_map_extent(ArenaId arena);
ScreenPoint tactical_map_point(ScreenPoint origin, float extent, float x, float z);
// The ground point (x, z) under a map point.
void tactical_map_ground(ScreenPoint origin, float extent, ScreenPoint m, float& x, float& z);

// A card button's text: "[H]\nShort" without costs, else "[H] Short\nnT nS nI".
std::string card_button_label(const rts::CommandCardSlot& slot);

// A building's bar: whether it shows, its fraction and its colour class.
enum class BuildingBarLook : uint8_t { Burning = 0, Complete = 1, Rising = 2 };
struct BuildingBar {
    bool shown = false;
    float fraction = 0.0f;
    BuildingBarLook look = BuildingBarLook::Complete;
    bool label = false;  // "ON FIRE!" or "Building n%"
};
inline constexpr uint8_t kBuildingBurningFlag = 1u << 0;
inline constexpr uint16_t kIntegrityFull = 1000;
inline constexpr uint16_t kIntegrityBarBelow = 995;
BuildingBar building_bar(const DestructibleBuildingNet& b, bool hovered);

// The tactical map draws a chamber whose floor is at least -1.5 m, or one open to the sky.
bool tactical_map_shows_chamber(const ChamberNode& chamber);
// A building's rectangle on the tactical map: red while a part burns, green when
// complete, else amber.
enum class TacticalBuildingLook : uint8_t { Burning = 0, Complete = 1, Rising = 2 };
TacticalBuildingLook tactical_building_look(const DestructibleBuildingNet& b);

// A worker's bar shows when it is hurt (below 99 %) or selected.
bool worker_bar_shown(float health_fraction, bool selected);
// "Timber", "Stone", "Iron", else "Water".
const char* carried_goods_name(uint8_t kind);

// Drops from the selection every id the selectable list does not hold.
void prune_rts_selection(std::vector<uint16_t>& selection, const std::vector<rts::SelectableUnitView>& units);

inline constexpr const char* kWarTablePromptFortress = "[E] Open Keep War-Table (Command View [O])";
inline constexpr const char* kWarTablePromptIsland = "[E] Open Command Table (Command View [O])";

// The war-table prompt and the view overlay (row 2 of the HUD).
void draw_rts_overlay(const RtsOverlayApp& a, float width, float height);

}  // namespace hud
}  // namespace tw
