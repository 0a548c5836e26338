// The interact key's priority chain: which place wins when several hold.
#include <gtest/gtest.h>

#include "client/input/world_interact.h"

namespace tw::input {
namespace {

// Most rows raise two flags and expect the winner, so together they fix the order of neighbouring
// rules; a row with one flag only shows that its rule is reached.
TEST(WorldInteractChain, FirstRuleThatHoldsWins) {
    using W = WorldInteract;
    // The base for the table: may_interact is the only flag raised, and on its own it falls
    // through every place to the ground scan.
    WorldInteractPlace free;
    free.may_interact = true;
    struct Case {
        const char* what;
        WorldInteractPlace p;
        W want;
    };
    // Each call changes its own copy of the base, so flags raised for one row can't leak into the
    // next.
    auto with = [&](auto set) {
        WorldInteractPlace p = free;
        set(p);
        return p;
    };
    const Case cases[] = {
        {"account panel beats a turn-in", with([](auto& p) { p.account_panel_open = p.turnin_station = true; }),
         W::CloseAccountPanel},
        {"turn-in first", with([](auto& p) { p.turnin_station = p.door = true; }), W::InteractInput},
        {"war table opens the view", with([](auto& p) { p.rts_war_table = p.station_panel_open = true; }),
         W::EnterRtsView},
        {"open station only closes", with([](auto& p) { p.station_panel_open = p.downed_ally = true; }),
         W::CloseStations},
        {"a door", with([](auto& p) { p.door = p.quest_npc = true; }), W::InteractInput},
        {"armour stand", with([](auto& p) { p.ship_or_vault = 3; }), W::ArmourStand},
        {"vault chest", with([](auto& p) { p.ship_or_vault = 2; }), W::VaultChest},
        {"in command steps back", with([](auto& p) { p.at_war_table = p.quest_npc = true; }), W::ReleaseCommand},
        {"quest beats loot", with([](auto& p) { p.quest_npc = p.loot_corpse = true; }), W::QuestNpc},
        {"blood lever", with([](auto& p) { p.blood_lever = p.account_altar = true; }), W::BloodLever},
        {"a seat beats the altar", with([](auto& p) { p.seated = p.account_altar = true; }), W::InteractInput},
        {"altar beats the rack", with([](auto& p) { p.account_altar = p.loadout_rack = true; }), W::AccountAltar},
        {"rack beats a rope", with([](auto& p) { p.loadout_rack = p.rope_or_boss = true; }), W::LoadoutRack},
        {"nothing near: the ground scan", free, W::GroundScan},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_world_interact(c.p), c.want) << c.what;
    // A dead, downed or reviving warrior can only close panels.
    WorldInteractPlace dead;
    // may_interact is left at its default here, so the door that wins in the table now gives None.
    dead.door = dead.quest_npc = true;
    EXPECT_EQ(resolve_world_interact(dead), W::None);
    dead.station_panel_open = true;
    EXPECT_EQ(resolve_world_interact(dead), W::CloseStations);
    // Lowered before the account panel is raised, so that each panel is shown to close by itself
    // and the result does not hang on their order.
    dead.station_panel_open = false;
    dead.account_panel_open = true;
    EXPECT_EQ(resolve_world_interact(dead), W::CloseAccountPanel);
}

}  // namespace
}  // namespace tw::input
