#pragma once
// The interact key's priority chain: from what the place queries found where
// the player stands, the one world interaction a press performs. The first
// rule that holds wins; the HUD's prompt asks the same questions in the
// same order.
#include <cstdint>

namespace tw::input {

struct WorldInteractPlace {
    bool account_panel_open = false;
    bool turnin_station = false;     // near a turn-in station while carrying a load
    bool rts_war_table = false;      // at a fortress or island war table, the view may open
    bool station_panel_open = false; // merchant, lift, sea registrar or auction house
    bool may_interact = false;       // the warrior is present and free to act
    bool downed_ally = false, familiar = false, mount = false, door = false;
    uint8_t ship_or_vault = 0;       // 0 nothing, 1 ship, 2 vault chest, 3 armour stand
    bool lift_landing = false;       // a landing of the hub's smugglers' lift
    bool at_war_table = false;       // in command at a war-room table
    bool near_war_table = false;     // a constructed war-room table
    bool command_point = false;      // a steward table building's door
    bool auction_house = false, port_stall = false, sea_registrar = false;
    bool quest_npc = false, loot_corpse = false, merchant = false, lift = false, blood_lever = false;
    bool mausoleum = false;          // the mausoleum zone, its elevator top or the crypt's return lift
    bool hub_station = false;        // tourney and colosseum stations
    bool brig_deck = false, dropped_shot = false, seated = false, tavern_seat = false;
    bool account_altar = false, loadout_rack = false;
    bool climbing_or_roped = false, rope_or_boss = false, graftable_limb = false, loose_object = false;
};

enum class WorldInteract : uint8_t {
    None = 0, CloseAccountPanel, InteractInput, EnterRtsView, CloseStations, ArmourStand, VaultChest, ReleaseCommand,
    TakeCommand, CommandPoint, IslandAuctionHouse, PortExchange, SeaRegistrar, QuestNpc, LootCorpse, Merchant, Lift,
    BloodLever, AccountAltar, LoadoutRack, GroundScan,
};

WorldInteract resolve_world_interact(const WorldInteractPlace& p);

}  // namespace tw::input
