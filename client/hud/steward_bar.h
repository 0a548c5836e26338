#pragma once
// The island steward's bar at the foot of the overhead view: the stage and
// stock line, the exit, worker training, road paving, the gatehouse, the
// stage advance, the duelling ring's mode and the building palette. Also the
// rule that ends the view when it is no longer allowed (in a besieged guild
// fortress, away from the war-room table).
#include <cstdint>
#include <string>
#include <vector>

#include "client/platform/imgui_compat.h"
#include "shared/protocol/island_command_messages.h"

namespace tw::steward {

inline constexpr int kStewardArenaFortress = 13, kStewardArenaIsland = 14;
inline constexpr int kPaletteCount = 18;
inline constexpr uint8_t kPalette[kPaletteCount] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 5, 19, 20, 21, 22, 23, 24, 25};
inline constexpr int kPalettePerRow = 9;
inline constexpr int kNoPlaceKind = -1;
// Worker roles the training buttons ask for.
inline constexpr uint8_t kRolePeon = 5, kRoleGuard = 4;
// The stage the advance button stops below: a fortress has four, an island three.
inline constexpr uint8_t kFortressTopStage = 4, kIslandTopStage = 3;
inline constexpr const char* kEjectLine = "Ejected from War-Room Command! Retake [E] War-Room Table to resume RTS micro";
inline constexpr const char* kHelpLine =
    "WASD / Edge: Pan  |  Wheel: Zoom  |  LMB: Box-Select or Place  |  RMB: Chop / Quarry / Mine / Build / Patrol";

// "Harbor Dock" ... "War Standard Sanctum" by kind; kinds from 26 up read "Workshop".
const char* island_building_name(uint8_t kind);

struct StayFacts {
    bool pocket_mode = false;
    int arena = 0;               // the HUD's arena
    bool has_snapshot = false;
    bool authorized = false;     // the player may act as steward here
    bool besieged = false;       // the fortress is under siege (the command view's rule)
    bool at_war_table = false;   // the own warrior is valid and commanding the war-room table
};
enum class Stay : uint8_t { Keep, Leave, Eject };  // Eject: leave with the feed line
Stay steward_view_verdict(const StayFacts& f);

struct BarView {
    bool fortress = false;       // a guild fortress (else a personal island)
    uint8_t stage = 0, ring_mode = 0;
    uint16_t iron_vein = 0, timber = 0, stone = 0, iron = 0;
    uint32_t vault_gold = 0;
    uint8_t supply_used = 0, supply_cap = 0;
    size_t selected = 0;
    std::string exit_glyph;      // the bracketed key of the steward view toggle
    int place_kind = kNoPlaceKind;
    bool road_mode = false;
    bool at_war_table = false;
};

struct BarOutput {
    std::vector<PersonalIslandActionMsg> sends;
    bool exit = false;           // the view is to be turned off
    bool road_toggled = false;   // the road mode flipped (the palette choice dropped)
    bool palette_pressed = false;
    int place_kind = kNoPlaceKind;  // after a palette press
};

std::string steward_title(uint8_t stage);
std::string steward_stock_line(const BarView& v);
// The advance button's next stage, or 0 when there is none.
uint8_t next_stage_offer(const BarView& v);
// The palette press: the chosen kind again clears the choice.
int palette_choice_after(int current, uint8_t pressed);

void draw_steward_bar(const BarView& v, float display_w, float display_h, BarOutput& out);

}  // namespace tw::steward
