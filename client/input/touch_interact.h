// The place queries of the interact chain that every station and window
// answer shares, and the outcomes whose requests the chain plans
// (`plan_touch_interact_messages`). The chain itself is the interact key's
// (client/input/world_interact.h); the touch pad's button runs it too.
#pragma once

#include <cstdint>

namespace tw::input {

struct TouchInteractPlace {
    bool account_panel_open = false;
    bool turnin_station = false;     // near a turn-in station while carrying a load
    bool station_panel_open = false; // merchant, lift, sea registrar or auction house
    bool may_interact = false;       // the warrior is present and free to act
    bool downed_ally = false;
    bool familiar_mount_or_door = false;
    bool ship_or_familiar_spot = false;  // a ship, or the crypt familiar's spot
    uint8_t ship_or_vault = 0;           // 0 nothing, 1 ship, 2 vault chest, 3 armour stand
    bool at_war_table = false;           // in command at a war-room table
    bool near_war_table = false;
    bool command_point = false;          // an island command point (not pocket mode, arena 13 or 14)
    bool auction_house = false, port_stall = false, sea_registrar = false;
    bool quest_npc = false, loot_corpse = false, merchant = false, lift = false;
    bool blood_lever = false, account_altar = false, loadout_rack = false;
};

enum class TouchInteract : uint8_t {
    None = 0, CloseAccountPanel, InteractInput, CloseStations, ArmourStand, VaultChest, ReleaseCommand, TakeCommand,
    CommandPoint, IslandAuctionHouse, PortExchange, SeaRegistrar, QuestNpc, LootCorpse, Merchant, Lift, BloodLever,
    AccountAltar, LoadoutRack,
};

}  // namespace tw::input
