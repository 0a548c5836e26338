/*
 * Checks how combat events are recorded, how the region's outgoing queues are drained, and which
 * events leave a memory with a player's pets. An emit call stamps the current tick and appends to
 * the event list; for certain kinds it also files an episode under the player concerned. The
 * drains hand over a queue's contents and leave it empty, so a consumer sees an entry once. The
 * table test runs each kind in a new region, which keeps episodes from one case out of the next.
 */
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

TEST(CombatEvents, EmitFillsTheRecordFromTheRegionTick) {
    auto sim = make_region();
    // The caller does not pass a tick to emit. A value that is neither 0 nor a default shows that
    // the record takes it from the region.
    sim->tick = 321;
    sim->emit(CombatEventKind::Hit, 11, 22, Vec3{1.0f, 2.0f, 3.0f}, 4, 5.5f, "text");
    // Indexing events[0] below needs this to hold, so it is an ASSERT.
    ASSERT_EQ(sim->events.size(), 1u);
    const CombatEventMsg& e = sim->events[0];
    EXPECT_EQ(e.tick, 321u);
    EXPECT_EQ(e.kind, CombatEventKind::Hit);
    EXPECT_EQ(e.actor_id, 11u);
    EXPECT_EQ(e.target_id, 22u);
    EXPECT_EQ(e.pos, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(e.detail, 4);
    EXPECT_EQ(e.value, 5.5f);
    EXPECT_EQ(e.text, "text");
}

TEST(CombatEvents, EveryDrainTakesOnceThenIsEmpty) {
    auto sim = make_region();
    // A Harvest event lands in the event list alone. If emit also appended to harvests, the
    // harvest drain below would return 2 entries instead of 1.
    sim->emit(CombatEventKind::Harvest, 0, 0, Vec3{}, 7, 3.0f, {});
    sim->harvests.push_back({});
    sim->loot_notices.push_back({});
    sim->dock_disembarks.push_back({});
    sim->completed_hearths.push_back({});
    sim->chest_bind_interactions.push_back({});
    sim->completed_equips.push_back({});
    sim->completed_class_shifts.push_back({});
    sim->tomb_claims.push_back({});
    sim->fortress_plunders.push_back({});
    sim->starter_mine_breaches.push_back({});
    sim->island_crimes.push_back({});
    sim->outlaw_deaths.push_back({});
    sim->trap_triggers.push_back({});
    sim->superseded_players.push_back(1);
    sim->outbound_projectile_handoffs.push_back({});
    sim->outbound_hit_claims.push_back({});
    // Takes a drain as a callable and runs it twice. The two calls are separate statements because
    // the evaluation order of function arguments is unspecified, and putting both inside make_pair
    // could swap the counts.
    auto twice = [](auto drain) {
        const size_t first = drain().size();
        const size_t second = drain().size();
        return std::make_pair(first, second);
    };
    ArenaSim& r = *sim;
    // One entry on the first drain, none on the second. A drain that copied without clearing would
    // give {1, 1}.
    const std::pair<size_t, size_t> want{1, 0};
    EXPECT_EQ(twice([&] { return r.drain_events(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_harvests(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_loot_notices(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_dock_disembarks(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_completed_hearths(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_chest_bind_interactions(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_completed_equips(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_completed_class_shifts(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_tomb_claims(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_fortress_plunders(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_starter_mine_breaches(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_island_crimes(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_outlaw_deaths(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_personal_island_trap_triggers(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_superseded_players(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_outbound_projectile_handoffs(); }), want);
    EXPECT_EQ(twice([&] { return r.drain_outbound_hit_claims(); }), want);
}

TEST(CombatEvents, PetMemoriesOfTheKinds) {
    struct Case {
        const char* name;
        CombatEventKind kind;
        // Whether the event carries a real entity id for the actor (a) and for the other party
        // (b). False sends id 0, which names nobody.
        bool a_found, b_found;
        // Goes out as the event's detail. It matters for severs, where 2 counts as a fall and 1
        // does not, and for traps, where 6 is the rolling boulder and 3 leaves no memory.
        uint8_t code;
        int want_episodes;     // 0 or 1
        uint64_t want_player;  // whose memory
        uint8_t want_kind;
        const char* want_place;
    };
    // Slot 1 holds the actor (player 5001, "Grim"), slot 2 the other party (player 5002, "Bony").
    const Case cases[] = {
        {"no ids, no memory", CombatEventKind::Shattered, false, false, 0, 0, 0, 0, ""},
        {"shatter by an unknown killer", CombatEventKind::Shattered, false, true, 0, 1, 5002, 3, "Deadite"},
        {"shatter by a known killer", CombatEventKind::Shattered, true, true, 0, 1, 5002, 3, "Grim"},
        {"sever code 2 counts as a fall", CombatEventKind::Severed, true, true, 2, 1, 5002, 3, "Grim"},
        {"sever of another code does not", CombatEventKind::Severed, true, true, 1, 0, 0, 0, ""},
        {"parry of an unknown foe", CombatEventKind::Parried, true, false, 0, 1, 5001, 5, "foe"},
        {"parry of a known foe", CombatEventKind::Parried, true, true, 0, 1, 5001, 5, "Bony"},
        {"splash names the victim", CombatEventKind::WaterSplash, true, true, 0, 1, 5002, 1, "cascade"},
        {"splash without a victim names the actor", CombatEventKind::WaterSplash, true, false, 0, 1, 5001, 1,
         "cascade"},
        {"rolling boulder", CombatEventKind::TrapSprung, false, true, 6, 1, 5002, 0, "rolling_boulder"},
        {"another trap", CombatEventKind::TrapSprung, false, true, 3, 0, 0, 0, ""},
        {"brazier boulder", CombatEventKind::BrazierCrushed, false, true, 0, 1, 5002, 0, "boulder"},
        {"a hit remembers nothing", CombatEventKind::Hit, true, true, 0, 0, 0, 0, ""},
        // The hub raises the exit-chest arrival on its own list: emitted here
        // it is only queued, and no pet dreams of it.
        {"an exit-chest arrival", CombatEventKind::ExitChestPopped, true, true, 1, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        // The names are written after placement because the remembered text comes from the
        // combatant's state. "Grim" in the killer's slot is what the victim's episode must quote.
        std::snprintf(place_player(*sim, 1, Vec3{}).state.name, kCombatantNameCapacity, "Grim");
        std::snprintf(place_player(*sim, 2, Vec3{}).state.name, kCombatantNameCapacity, "Bony");
        sim->tick = 600;
        sim->emit(c.kind, c.a_found ? 1001 : 0, c.b_found ? 1002 : 0, Vec3{}, c.code, 0.0f, {});
        EXPECT_EQ(sim->events.size(), 1u);
        size_t episodes = 0;
        // Sums over all menageries, so an episode filed under the wrong player, or filed twice,
        // still changes the total.
        for (const auto& [player, m] : sim->menageries) episodes += m.episodes.size();
        ASSERT_EQ(episodes, static_cast<size_t>(c.want_episodes));
        if (c.want_episodes == 0) {
            // An event that leaves no memory must not create an empty pet record for the player
            // either.
            EXPECT_TRUE(sim->menageries.empty()) << "no pet record was made";
            continue;
        }
        // Shows whose memory it is: a shatter belongs to the victim (5002), a parry to the one who
        // parried (5001).
        const PlayerPetMenagerieState* m = sim->find_player_menagerie(c.want_player);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->episodes.size(), 1u);
        const AdventureEpisode& e = m->episodes[0];
        EXPECT_EQ(e.kind, c.want_kind);
        EXPECT_EQ(e.who, c.want_place);
        EXPECT_EQ(e.place, "Fjord Isle");
        // Episodes keep whole seconds of region time: tick 600 at 60 ticks a second is 10.
        EXPECT_EQ(e.time_s, 10);
    }
}

}  // namespace
}  // namespace tw
