#include <gtest/gtest.h>

#include <initializer_list>

#include "server/hub/travel/region_manager.h"
#include "shared/collision/whale_belly_layout.h"

namespace tw {
namespace {

constexpr Vec3 kAtLift{-52.2f, 1.5f, 12.2f};

// A sandbox hub with players standing at the megadungeon lift.
struct LiftFixture {
    RegionManager hub{0};
    explicit LiftFixture(std::initializer_list<uint64_t> players, bool sandbox = true) {
        hub.set_local_sandbox_mode(sandbox);
        for (uint64_t p : players) {
            hub.add_player(p, 1, "Tester", false);
            hub.region_sim(1)->find_player_combatant_mut(p)->pos = kAtLift;
        }
    }
    RegionManager::PlayerSession& session(uint64_t p) { return *hub.find_session(p); }
    bool lift(uint64_t p, uint8_t choice, uint64_t* region_out = nullptr) {
        AdminTuningMsg m;
        m.command = 6;
        m.param = choice;
        uint64_t region = 0;
        const bool ok = hub.apply_admin(p, m, region);
        if (region_out != nullptr) *region_out = region;
        return ok;
    }
    void join_crew(std::initializer_list<uint64_t> members) {
        RegionManager::CrewGroup g;
        g.id = 5;
        g.leader = *members.begin();
        g.members.assign(members.begin(), members.end());
        hub.crews[g.id] = g;
        for (uint64_t p : members) hub.player_crews[p] = g.id;
    }
};

// A sandbox descent from the lift takes the player to a new depth region with
// the next dungeon id; the run's satchel leads back to the foot of the lift,
// and the way back carries the player home again.
TEST(LiftDescent, SandboxDescentMovesToANewDepthRegionAndBack) {
    LiftFixture f({77});
    const uint64_t expected = f.hub.next_dungeon_region_id;
    ASSERT_TRUE(kDungeonIds.contains(expected));
    ASSERT_TRUE(f.lift(77, 3));

    const RegionManager::PlayerSession& s = f.session(77);
    EXPECT_EQ(s.region_id, expected);
    EXPECT_EQ(s.megadungeon_depth, 3);
    const ArenaSim* depth = f.hub.region_sim(expected);
    ASSERT_NE(depth, nullptr);
    const CombatantState* st = depth->find_player_combatant(77);
    ASSERT_NE(st, nullptr);
    if (depth->layout_active != 0) {
        EXPECT_NEAR(st->pos.x, depth->layout.spawn_pos.x, 0.01f);
        EXPECT_NEAR(st->pos.z, depth->layout.spawn_pos.z, 0.01f);
    }
    EXPECT_EQ(f.hub.region_sim(1)->find_player_combatant(77), nullptr);
    const std::vector<RegionTransfer> t = f.hub.drain_transfers();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].to_region, expected);
    EXPECT_EQ(t[0].move_seq, 2u);

    const RegionManager::DungeonSatchel& sat = s.satchel;
    EXPECT_EQ(sat.return_region, 1u);
    ASSERT_EQ(sat.has_return_pose, 1);
    EXPECT_FLOAT_EQ(sat.return_pos.x, -58.0f);
    EXPECT_FLOAT_EQ(sat.return_pos.z, 15.2f);
    ASSERT_TRUE(f.hub.transfer_player(77, sat.return_region, static_cast<ArenaId>(sat.return_arena), "", true,
                                      sat.return_pos, sat.return_yaw, false));
    EXPECT_EQ(f.hub.player_region(77), 1u);
    EXPECT_EQ(depth->find_player_combatant(77), nullptr);
    const CombatantState* home = f.hub.region_sim(1)->find_player_combatant(77);
    ASSERT_NE(home, nullptr);
    EXPECT_NEAR(home->pos.x, -58.0f, 0.01f);
    EXPECT_EQ(f.session(77).move_seq, 3u);
}

// The run record a descent fills, per depth: the raid flag and the chamber
// follow the depth; the lever flag and the way home are the same for all.
TEST(LiftDescent, SatchelOfADepthRun) {
    struct Case { uint8_t choice; uint8_t depth; uint8_t chamber; uint8_t raid; uint8_t lever; };
    for (const Case& c : std::initializer_list<Case>{
             {1, 1, 1, 0, 0}, {3, 3, 3, 0, 0}, {6, 6, 4, 0, 1}, {9, 9, 4, 1, 0}, {4, 1, 1, 0, 1}}) {
        LiftFixture f({77});
        f.session(77).blood_lever = c.lever;
        f.session(77).satchel.loot[0] = 40;  // an old run's gold does not carry over
        ASSERT_TRUE(f.lift(77, c.choice)) << int(c.choice);
        const RegionManager::DungeonSatchel& s = f.session(77).satchel;
        const ArenaSim* region = f.hub.region_sim(f.session(77).region_id);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(s.active, 1);
        EXPECT_EQ(s.megadungeon, 1);
        EXPECT_EQ(s.depth, c.depth) << int(c.choice);
        EXPECT_EQ(s.entry_depth, c.depth) << int(c.choice);
        EXPECT_EQ(s.chamber, c.chamber) << int(c.choice);
        EXPECT_EQ(s.raid, c.raid) << int(c.choice);
        EXPECT_EQ(region->arena == ArenaId::RaidSanctum, c.raid == 1) << int(c.choice);
        EXPECT_EQ(s.blood_lever, c.lever) << int(c.choice);
        EXPECT_EQ(s.cleared, 0) << "a new depth region still holds its guardians";
        EXPECT_EQ(s.cleared_again, 0);
        EXPECT_EQ(s.return_region, 1u);
        EXPECT_EQ(s.return_arena, 2);
        EXPECT_FLOAT_EQ(s.return_yaw, 3.14159265f);
        EXPECT_EQ(s.loot[0], 0);
    }
}

// Crewmates descending to the same depth share the first one's region; a
// stranger, or a mate going to another depth, gets a region of its own.
TEST(LiftDescent, CrewmatesShareTheirDepthRegion) {
    LiftFixture f({1, 2, 3, 4});
    f.join_crew({1, 2, 4});
    ASSERT_TRUE(f.lift(1, 3));
    ASSERT_TRUE(f.lift(2, 3));
    ASSERT_TRUE(f.lift(3, 3));
    ASSERT_TRUE(f.lift(4, 6));
    const uint64_t first = f.hub.player_region(1);
    EXPECT_EQ(f.hub.player_region(2), first);
    EXPECT_NE(f.hub.player_region(3), first) << "not in the crew";
    EXPECT_NE(f.hub.player_region(4), first) << "another depth";
    EXPECT_EQ(f.hub.region_sim(first)->player_count(), 2);
}

// A mate whose run record says "depth 3" while it still stands in the hub leads nobody.
TEST(LiftDescent, MateStillInTheHubLeadsNobody) {
    LiftFixture f({1, 2});
    f.join_crew({1, 2});
    RegionManager::DungeonSatchel& stale = f.session(1).satchel;
    stale.active = 1;
    stale.megadungeon = 1;
    stale.depth = 3;
    ASSERT_TRUE(f.lift(2, 3));
    EXPECT_NE(f.hub.player_region(2), 1u);
    EXPECT_EQ(f.hub.region_sim(1)->find_player_combatant(2), nullptr);
}

// After the blood lever every player of a depth shares one registered region.
TEST(LiftDescent, BloodLeverRunsShareOneRegionPerDepth) {
    LiftFixture f({1, 2, 3});
    for (uint64_t p : {1, 2}) f.session(p).blood_lever = 1;
    ASSERT_TRUE(f.lift(1, 6));
    ASSERT_TRUE(f.lift(2, 6));
    ASSERT_TRUE(f.lift(3, 6));
    const uint64_t shared = f.hub.player_region(1);
    EXPECT_EQ(f.hub.player_region(2), shared);
    ASSERT_EQ(f.hub.depth_regions.count(6), 1u);
    EXPECT_EQ(f.hub.depth_regions.at(6), shared);
    EXPECT_NE(f.hub.player_region(3), shared) << "without the lever a run is the player's own";
    EXPECT_EQ(f.hub.depth_regions.size(), 1u);
}

// A descent that cannot happen (the depth's region is full) changes nothing:
// the player stays at the lift with its depth, satchel and move counter.
TEST(LiftDescent, RefusedDescentChangesNothing) {
    LiftFixture f({77});
    ArenaId arena = ArenaId::DungeonEarth;
    const uint64_t full = f.hub.allocate_megadungeon_depth_region(3, arena, 3);
    ASSERT_NE(full, 0u);
    ArenaSim& sim = *f.hub.region_sim(full);
    for (int guard = 0; guard < 2 * kCombatantSlotCount && sim.spawn_bot(0) != 0; ++guard) {}
    ASSERT_EQ(sim.free_slot_count(), 0);
    f.hub.depth_regions[3] = full;
    f.session(77).blood_lever = 1;
    const size_t regions = f.hub.regions.size();

    uint64_t out = 0;
    EXPECT_FALSE(f.lift(77, 3, &out));
    const RegionManager::PlayerSession& s = f.session(77);
    EXPECT_EQ(s.region_id, 1u);
    EXPECT_EQ(s.move_seq, 1u);
    EXPECT_EQ(s.megadungeon_depth, 1);
    EXPECT_EQ(s.satchel.active, 0);
    EXPECT_EQ(s.satchel.return_region, 2u) << "still a fresh satchel";
    EXPECT_NE(f.hub.region_sim(1)->find_player_combatant(77), nullptr);
    // The refusal reclaims the depth region nobody stands in, with its depth entry.
    EXPECT_EQ(f.hub.regions.size(), regions - 1);
    EXPECT_EQ(f.hub.region_sim(full), nullptr);
    EXPECT_EQ(f.hub.depth_regions.count(3), 0u);
    EXPECT_TRUE(f.hub.drain_transfers().empty());
}

// In the sandbox the sea scenes first take the player where they play: the
// open ocean (choice 1) or the whale belly (choice 2); the tuning answer goes
// to that region. Outside the sandbox nobody travels.
TEST(LiftDescent, SeaScenesTakeThePlayerToTheirRegion) {
    struct Case { const char* name; bool sandbox; uint8_t choice; bool ok; uint64_t region; };
    for (const Case& c : std::initializer_list<Case>{
             {"kraken attack at sea", true, 1, true, kOceanRegionId},
             {"whale belly", true, 2, true, kWhaleBellyRegionId},
             {"other variants stay home", true, 3, true, 1},
             {"no travel outside the sandbox", false, 1, false, 1},
         }) {
        LiftFixture f({77}, c.sandbox);
        AdminTuningMsg m;
        m.command = 11;
        m.param = c.choice;
        uint64_t out = 0;
        EXPECT_EQ(f.hub.apply_admin(77, m, out), c.ok) << c.name;
        EXPECT_EQ(f.hub.player_region(77), c.region) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, c.region) << c.name;
        }
        EXPECT_EQ(f.hub.drain_transfers().size(), c.region != 1 ? 1u : 0u) << c.name;
    }
}

// The kraken scene puts the embarked player on the skiff; the belly scene
// places it inside the whale.
TEST(LiftDescent, SeaScenesPlayOnArrival) {
    LiftFixture f({77});
    AdminTuningMsg m;
    m.command = 11;
    m.param = 1;
    uint64_t out = 0;
    ASSERT_TRUE(f.hub.apply_admin(77, m, out));
    const ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    EXPECT_EQ(ocean.kraken.staged, 1) << "the kraken scene ran at sea";
    m.param = 2;
    ASSERT_TRUE(f.hub.apply_admin(77, m, out));
    const ArenaSim& belly = *f.hub.region_sim(kWhaleBellyRegionId);
    EXPECT_EQ(belly.arena, ArenaId::WhaleBelly);
    EXPECT_EQ(ocean.find_player_combatant(77), nullptr);
    ASSERT_NE(belly.find_player_combatant(77), nullptr);
}

// The admin message as the client sends it, through the wire decoder and the
// hub: after the descent the player's Welcome and snapshot name the new region.
TEST(LiftDescent, AdminMessageThroughTheHubChangesThePlayersRegion) {
    LiftFixture f({77});
    f.hub.step(1'800'000'000);
    ASSERT_EQ(f.hub.build_snapshot(77, 64).region_id, 1u);
    AdminTuningMsg sent;
    sent.command = 6;
    sent.param = 6;
    const std::vector<uint8_t> wire = serialize_admin(sent);
    AdminTuningMsg got;
    ASSERT_TRUE(deserialize_admin(wire.data(), wire.size(), got));
    uint64_t region = 0;
    ASSERT_TRUE(f.hub.apply_admin(77, got, region));
    f.hub.step(1'800'000'000);

    const uint64_t now = f.hub.player_region(77);
    EXPECT_NE(now, 1u);
    const std::vector<RegionTransfer> moves = f.hub.drain_transfers();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].to_region, now);
    const WelcomeMsg w = f.hub.build_player_welcome(77);
    EXPECT_EQ(w.region_id, now);
    EXPECT_EQ(w.arrival_count, 2u);
    EXPECT_EQ(f.hub.build_snapshot(77, 64).region_id, now);
}

}  // namespace
}  // namespace tw
