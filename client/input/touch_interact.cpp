/*
 * Turns the flags describing the player's surroundings into the single outcome of a press. The
 * outer function tests what may answer regardless of the warrior's freedom, stops there if the
 * warrior may not act, and leaves the rest to the helper. Nothing is stored between calls, so the
 * order of the tests is the whole priority, and moving a line changes which outcome wins when two
 * flags are set.
 */
#include "client/input/touch_interact.h"

namespace tw::input {

namespace {

constexpr uint8_t kPlaceShip = 1, kPlaceVault = 2, kPlaceArmourStand = 3;

// Rules 10-22: only for a warrior free to act and not in command.
TouchInteract place_rules(const TouchInteractPlace& p) {
    if (p.near_war_table) return TouchInteract::TakeCommand;
    if (p.command_point) return TouchInteract::CommandPoint;
    if (p.auction_house) return TouchInteract::IslandAuctionHouse;
    if (p.port_stall) return TouchInteract::PortExchange;
    if (p.sea_registrar) return TouchInteract::SeaRegistrar;
    if (p.quest_npc) return TouchInteract::QuestNpc;
    if (p.loot_corpse) return TouchInteract::LootCorpse;
    if (p.merchant) return TouchInteract::Merchant;
    if (p.lift) return TouchInteract::Lift;
    if (p.blood_lever) return TouchInteract::BloodLever;
    if (p.account_altar) return TouchInteract::AccountAltar;
    if (p.loadout_rack) return TouchInteract::LoadoutRack;
    return TouchInteract::InteractInput;
}

}  // namespace

TouchInteract resolve_touch_interact(const TouchInteractPlace& p) {
    if (p.account_panel_open) return TouchInteract::CloseAccountPanel;
    if (p.turnin_station) return TouchInteract::InteractInput;
    if (p.station_panel_open) return TouchInteract::CloseStations;
    if (p.may_interact && (p.downed_ally || p.familiar_mount_or_door)) return TouchInteract::InteractInput;
    // Ship code 1 answers even when may_interact is false; the combined ship-or-familiar flag
    // counts only when it is true.
    if (p.ship_or_vault == kPlaceShip || (p.ship_or_familiar_spot && p.may_interact)) return TouchInteract::InteractInput;
    if (p.ship_or_vault == kPlaceArmourStand) return TouchInteract::ArmourStand;
    if (p.ship_or_vault == kPlaceVault) return TouchInteract::VaultChest;
    if (!p.may_interact) return TouchInteract::None;
    if (p.at_war_table) return TouchInteract::ReleaseCommand;
    return place_rules(p);
}

}  // namespace tw::input
