/*
 * Picks one interaction from a set of place flags through two ordered lists of early returns. The
 * first list holds the answers that outrank ordinary stations, the second those that need a
 * warrior who is free and not in command. Several flags may be true at once, so a new rule's
 * position matters as much as its test.
 */
#include "client/input/world_interact.h"

namespace tw::input {

namespace {

constexpr uint8_t kWiShip = 1, kWiVault = 2, kWiArmourStand = 3;

// Steps 12 to 35: a warrior free to act and not in command.
WorldInteract wi_place_rules(const WorldInteractPlace& p) {
    if (p.near_war_table) return WorldInteract::TakeCommand;
    if (p.command_point) return WorldInteract::CommandPoint;
    if (p.auction_house) return WorldInteract::IslandAuctionHouse;
    if (p.port_stall) return WorldInteract::PortExchange;
    if (p.sea_registrar) return WorldInteract::SeaRegistrar;
    if (p.quest_npc) return WorldInteract::QuestNpc;
    if (p.loot_corpse) return WorldInteract::LootCorpse;
    if (p.merchant) return WorldInteract::Merchant;
    if (p.lift) return WorldInteract::Lift;
    if (p.blood_lever) return WorldInteract::BloodLever;
    // These share the generic answer but must stay ahead of the altar and the rack: seated beside
    // an altar gives InteractInput, not AccountAltar.
    if (p.mausoleum || p.hub_station || p.brig_deck || p.dropped_shot || p.seated || p.tavern_seat)
        return WorldInteract::InteractInput;
    if (p.account_altar) return WorldInteract::AccountAltar;
    if (p.loadout_rack) return WorldInteract::LoadoutRack;
    if (p.climbing_or_roped || p.rope_or_boss || p.graftable_limb || p.loose_object) return WorldInteract::InteractInput;
    return WorldInteract::GroundScan;
}

}  // namespace

WorldInteract resolve_world_interact(const WorldInteractPlace& p) {
    if (p.account_panel_open) return WorldInteract::CloseAccountPanel;
    if (p.turnin_station) return WorldInteract::InteractInput;
    if (p.rts_war_table) return WorldInteract::EnterRtsView;
    if (p.station_panel_open) return WorldInteract::CloseStations;
    if (p.may_interact && (p.downed_ally || p.familiar || p.mount || p.door)) return WorldInteract::InteractInput;
    if (p.ship_or_vault == kWiShip || p.lift_landing) return WorldInteract::InteractInput;
    if (p.ship_or_vault == kWiArmourStand) return WorldInteract::ArmourStand;
    if (p.ship_or_vault == kWiVault) return WorldInteract::VaultChest;
    // Everything below relies on this gate. Code 2 with may_interact false has already returned
    // VaultChest, while a merchant flag alone ends here as None.
    if (!p.may_interact) return WorldInteract::None;
    if (p.at_war_table) return WorldInteract::ReleaseCommand;
    return wi_place_rules(p);
}

}  // namespace tw::input
