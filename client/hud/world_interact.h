#pragma once
// The interact key and the touch pad's interact button: one priority chain
// over the place queries.
#include "client/input/touch_interact.h"
#include "client/input/world_interact.h"
#include "client/hud/world_finders.h"
#include "client/platform/imgui_compat.h"
#include "client/world/world_requests.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tw {

struct ClientSession;
struct HeldControls;

// What the interact key reads and writes of the application, and the
// shell's steps its outcomes take: the touch pad's place, the command view,
// the account panel, the station windows and the market, the tome, the
// steward view, the input release and the mouse lock, and the feed.
struct WorldInteractApp {
    ClientSession& session;
    HeldControls& held;
    int32_t& loadout_id;
    const bool& rts_view;
    const bool& steward_view;
    const bool& world_map_open;
    bool pocket_mode = false;
    std::function<input::TouchInteractPlace(InteractFacts& facts)> touch_interact_place;
    std::function<bool()> can_enter_rts_view;
    std::function<void()> enter_rts_view;
    std::function<void(bool open)> set_account_auth_open;
    std::function<void()> close_station_panels;
    std::function<void()> release_all_input;
    std::function<void(bool lock)> set_mouse_lock;
    std::function<void(int tab)> open_command_tome;
    std::function<void(bool on)> set_steward_view;
    std::function<bool()> fortress_besieged;
    std::function<void(bool island)> open_market_station;
    std::function<void()> open_sea_registrar;
    std::function<void()> open_merchant;
    std::function<void()> open_lift;
    std::function<void(const std::string& text, ImVec4 colour)> push_feed;
};

// The keyboard chain's place: the touch pad's and the further queries.
input::WorldInteractPlace world_interact_place(const WorldInteractApp& a, InteractFacts& facts);

// The blood lever's request and its feed line.
inline constexpr const char* kBloodLeverSealed = "Skull Lever Sealed - Party-Instanced Megadungeon Delve";
inline constexpr const char* kBloodLeverPulled = "Blood-Unsealed Descent PULLED - Contested Shared PvPvE (2x Spoils!)";

// The feed line of a loadout rack, by loadout.
const char* equipped_loadout_line(uint8_t loadout);

// Performs the interact key (the first rule of the chain that holds).
void trigger_full_gameplay_interact(const WorldInteractApp& a);

}  // namespace tw
