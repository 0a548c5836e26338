/*
 * Checks which single action a touch on the interact button leads to when several places or panels
 * apply at once. Each row starts from a warrior who is free to interact, sets a few flags and
 * compares the one result that comes back. Rows with several flags fix the order of the rules, so
 * moving a rule in the resolver can fail a row even if its own condition is unchanged.
 */
#include "client/input/touch_interact.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace tw::input {
namespace {

TEST(TouchInteract, FirstMatchingRuleWins) {
    struct Case {
        const char* name;
        // A setter lets a row name only the flags it cares about; the rest keep the defaults of a
        // new place.
        std::function<void(TouchInteractPlace&)> set;
        TouchInteract want;
    };
    // A turn-in beats an open station panel, which in turn beats the quest giver and a downed
    // ally. The vault chest beats stepping back from command, and still answers when may_interact
    // is false, whereas with no flag but that one the result is None. In ship_or_vault, 2 leads to
    // the chest, 3 to the armour stand and 1 to the plain interact input.
    for (const Case& c : std::initializer_list<Case>{
             {"nothing near", [](TouchInteractPlace&) {}, TouchInteract::InteractInput},
             {"no warrior", [](TouchInteractPlace& p) { p.may_interact = false; }, TouchInteract::None},
             {"no warrior, account panel", [](TouchInteractPlace& p) { p.may_interact = false; p.account_panel_open = true; },
              TouchInteract::CloseAccountPanel},
             {"registrar window open beats everything else",
              [](TouchInteractPlace& p) { p.station_panel_open = true; p.quest_npc = true; p.downed_ally = true; },
              TouchInteract::CloseStations},
             {"turn-in before the open window", [](TouchInteractPlace& p) { p.turnin_station = true; p.station_panel_open = true; },
              TouchInteract::InteractInput},
             {"in command anywhere releases", [](TouchInteractPlace& p) { p.at_war_table = true; p.merchant = true; },
              TouchInteract::ReleaseCommand},
             {"vault chest", [](TouchInteractPlace& p) { p.ship_or_vault = 2; p.at_war_table = true; }, TouchInteract::VaultChest},
             {"armour stand", [](TouchInteractPlace& p) { p.ship_or_vault = 3; }, TouchInteract::ArmourStand},
             {"vault without a free warrior", [](TouchInteractPlace& p) { p.may_interact = false; p.ship_or_vault = 2; },
              TouchInteract::VaultChest},
             {"war table before the command point", [](TouchInteractPlace& p) { p.near_war_table = true; p.command_point = true; },
              TouchInteract::TakeCommand},
             {"quest giver before a corpse", [](TouchInteractPlace& p) { p.quest_npc = true; p.loot_corpse = true; },
              TouchInteract::QuestNpc},
             {"merchant before the lift", [](TouchInteractPlace& p) { p.merchant = true; p.lift = true; }, TouchInteract::Merchant},
             {"altar", [](TouchInteractPlace& p) { p.account_altar = true; p.loadout_rack = true; }, TouchInteract::AccountAltar},
             {"rack", [](TouchInteractPlace& p) { p.loadout_rack = true; }, TouchInteract::LoadoutRack},
             {"ship", [](TouchInteractPlace& p) { p.ship_or_vault = 1; p.merchant = true; }, TouchInteract::InteractInput},
         }) {
        TouchInteractPlace p;
        // Must come before the row's setter, because the rows without a free warrior turn it off
        // again.
        p.may_interact = true;
        c.set(p);
        EXPECT_EQ(resolve_touch_interact(p), c.want) << c.name;
    }
}

}  // namespace
}  // namespace tw::input
