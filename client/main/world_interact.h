#pragma once
// The interact key: the place queries of the keyboard's priority chain and
// the chain itself (the touch pad's chain shares the queries).
#include "client/input/touch_interact.h"
#include "client/input/world_interact.h"
#include "client/hud/world_finders.h"
#include "client/world/world_requests.h"

namespace tw {

struct ClientApp;

InteractView interact_view(const ClientApp& a);
// The touch pad's place and the facts its messages carry.
input::TouchInteractPlace touch_interact_place(const ClientApp& a, InteractFacts& facts);
// The keyboard chain's place: the touch pad's and the further queries.
input::WorldInteractPlace world_interact_place(const ClientApp& a, InteractFacts& facts);

bool station_open(const ClientApp& a);
void close_station_panels(ClientApp& a);
// Opens one station window (closing the other three) and frees the pointer.
void open_station(ClientApp& a, bool ClientApp::*window);
// Opens the auction house window at the island's auction house or the
// hub's port exchange stall, as open_station does.
void open_market_station(ClientApp& a, bool island);
void set_steward_view(ClientApp& a, bool on);
bool fortress_besieged(const ClientApp& a);

// The blood lever's request and its feed line.
inline constexpr const char* kBloodLeverSealed = "Skull Lever Sealed - Party-Instanced Megadungeon Delve";
inline constexpr const char* kBloodLeverPulled = "Blood-Unsealed Descent PULLED - Contested Shared PvPvE (2x Spoils!)";

// The feed line of a loadout rack, by loadout.
const char* equipped_loadout_line(uint8_t loadout);

// Performs the interact key (the first rule of the chain that holds).
void trigger_full_gameplay_interact(ClientApp& a);

}  // namespace tw
