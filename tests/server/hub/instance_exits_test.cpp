// The session walk inside instance regions: an island encounter's exit claimed
// once per participant, a starter-mine tunnel
// sealed and open, the whale belly's eruption, and plunder lost at sea.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "server/hub/islands/hillside_cave.h"
#include "server/hub/travel/region_ids.h"
#include "server/hub/travel/region_manager.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

constexpr uint64_t kExitA = 41, kExitB = 42;

struct ExitFixture {
    RegionManager hub{0};
    ExitFixture() {
        hub.set_local_sandbox_mode(true);
        hub.add_player(kExitA, 1, "Ash", false);
        hub.add_player(kExitB, 1, "Birch", false);
        hub.ensure_ocean_region();
        hub.step(0);
        hub.drain_transfers();
    }
    RegionManager::PlayerSession& s(uint64_t p) { return *hub.find_session(p); }
    ArenaSim& region_of(uint64_t p) { return *hub.region_sim(s(p).region_id); }
    CombatantState& combatant(uint64_t p) { return *region_of(p).find_player_combatant_mut(p); }
};

// The exit reward of an encounter is claimed once per participant; a second
// run through the same ruins leaves with an empty notice and no sync.
TEST(InstanceExits, IslandEncounterExitIsClaimedOncePerParticipant) {
    ExitFixture f;
    f.s(kExitA).vesk_backed = true;
    f.s(kExitA).warrior_key = "w-ash";
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(f.hub.disembark_to_island_ruins(kExitA, 1, 1, 5, -4, "ruins-seed")) << run;
        const uint64_t ruins = f.s(kExitA).region_id;
        ASSERT_EQ(f.region_of(kExitA).arena, ArenaId::BiomeIsland);
        ASSERT_EQ(f.s(kExitA).satchel.island_ruins, 1);
        f.s(kExitA).satchel.cleared_again = 1;  // the guardian fell
        f.s(kExitA).satchel.loot = {50, 3, 2, 9, 3, 0, 0, 0};
        f.s(kExitA).satchel.run_kills = 3;
        const float trail = island_biome_config(f.region_of(kExitA).active_island_biome()).trail_end_z;
        f.combatant(kExitA).pos = Vec3{0.0f, 0.65f, trail + 4.0f};
        f.combatant(kExitA).vel = Vec3{};
        f.hub.sync_events.clear();
        f.hub.drain_loot_notices();
        f.hub.step(0);
        EXPECT_NE(f.s(kExitA).region_id, ruins) << run;
        EXPECT_EQ(f.s(kExitA).satchel.active, 0) << "the run ended with the move";
        EXPECT_EQ(f.hub.island_encounters.count(ruins) + (f.hub.region_sim(ruins) == nullptr ? 1u : 0u), 1u);
        const auto n = f.hub.drain_loot_notices();
        ASSERT_FALSE(n.empty());
        EXPECT_TRUE(n.back().notice.extracted);
        size_t island_syncs = 0;
        for (const VeskSyncEvent& e : f.hub.sync_events) island_syncs += e.idempotency_key.find("island") != std::string::npos;
        if (run == 0) {
            EXPECT_EQ(n.back().notice.gold, 50);
            EXPECT_EQ(n.back().notice.iron, 0) << "an encounter pays no iron";
            EXPECT_EQ(island_syncs, 1u);
            const ArenaSim::ShipSlot* ship = f.hub.region_sim(kOceanRegionId)->find_player_ship(kExitA);
            ASSERT_NE(ship, nullptr);
            EXPECT_GE(ship->net.cargo_crates, 2) << "the encounter's crates reach the hold";
        } else {
            EXPECT_EQ(n.back().notice.gold, 0) << "the second exit claims nothing";
            EXPECT_EQ(island_syncs, 0u);
        }
        if (f.hub.region_sim(ruins) == nullptr) break;  // reclaimed with its claims: nothing more to show
    }
}

// A starter-mine tunnel is sealed while iron is left (the player is put back
// at its mouth) and, once the mine is spent, leads into the island dungeon
// with a tunnel run that returns to the island.
TEST(InstanceExits, StarterMineTunnelSealedThenOpen) {
    ExitFixture f;
    ASSERT_NE(f.hub.ensure_personal_island_region(kExitA, "Ash Isle"), nullptr);
    const uint64_t id = f.hub.personal_island_region_id(kExitA);
    const Vec3 mouth{-11.0f, 3.5f, -7.5f};
    ASSERT_TRUE(f.hub.transfer_player(kExitA, id, ArenaId::PersonalIsland, "", true, mouth, 0.0f, false));
    f.hub.region_sim(id)->set_starter_mine_iron_remaining(40);
    auto into_throat = [&](float depth) {
        f.combatant(kExitA).pos = Vec3{mouth.x, mouth.y + 0.5f, mouth.z - depth};
        f.combatant(kExitA).vel = Vec3{};
    };
    into_throat(3.0f);
    f.hub.step(0);
    EXPECT_EQ(f.s(kExitA).region_id, id);
    EXPECT_NEAR(f.combatant(kExitA).pos.z, mouth.z + 0.45f, 0.5f) << "pushed back to the mouth";

    f.hub.region_sim(id)->set_starter_mine_iron_remaining(0);
    into_throat(6.0f);
    f.hub.step(0);
    EXPECT_EQ(f.s(kExitA).region_id, id) << "not deep enough yet";
    f.combatant(kExitA).pos = Vec3{mouth.x + 3.0f * 0.58103514f, mouth.y + 0.5f, mouth.z - 6.0f - 3.0f * 0.8138785f};
    f.combatant(kExitA).vel = Vec3{};
    f.hub.drain_loot_notices();
    f.hub.step(0);
    ASSERT_NE(f.s(kExitA).region_id, id);
    const ArenaSim& dungeon = f.region_of(kExitA);
    EXPECT_GE(static_cast<int>(dungeon.arena), static_cast<int>(ArenaId::DungeonEarth));
    EXPECT_LE(static_cast<int>(dungeon.arena), static_cast<int>(ArenaId::DungeonAether));
    const RegionManager::DungeonSatchel& sat = f.s(kExitA).satchel;
    EXPECT_EQ(sat.active, 1);
    EXPECT_EQ(sat.mine_tunnel, 1);
    EXPECT_EQ(sat.return_region, id);
    EXPECT_EQ(sat.return_pos.z, -5.6f);
    const auto n = f.hub.drain_loot_notices();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back().notice.region_id, f.s(kExitA).region_id) << "the arrival notice names the dungeon";
}

// A finished whale delve erupts the player to sea: without a maw record at
// (350, 6.5, -290), the spoils in its intake and a crate beside it, only
// once it has arrived.
TEST(InstanceExits, WhaleBellyEruptsWithItsSpoilsAfterTheMove) {
    ExitFixture f;
    f.hub.ensure_whale_belly_region();
    ASSERT_TRUE(f.hub.transfer_player(kExitA, kWhaleBellyRegionId, ArenaId::WhaleBelly, "whale_belly", false, Vec3{},
                                      0.0f, false));
    f.hub.region_sim(kWhaleBellyRegionId)->whale_belly.reaction_done = 1;
    f.hub.region_sim(kWhaleBellyRegionId)->whale_belly.captain_freed = 1;
    f.hub.drain_events();
    f.hub.step(0);
    ASSERT_EQ(f.s(kExitA).region_id, kOceanRegionId);
    const ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    const Vec3 at = ocean.combatant_world_pos(*ocean.find_player_combatant(kExitA));
    EXPECT_NEAR(at.x, 350.0f, 1.0f);
    EXPECT_NEAR(at.z, -290.0f, 1.0f);
    const auto* intake = ocean.find_player_intake(kExitA);
    ASSERT_NE(intake, nullptr);
    size_t spoils = 0;
    for (const InventoryItem& it : *intake) spoils += it.itemDefId == 61497 || it.itemDefId == 61498;
    EXPECT_EQ(spoils, 2u);
    const auto n = f.hub.drain_loot_notices();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back().notice.gold, 75);
    bool banner = false;
    for (const RegionEvent& e : f.hub.drain_events()) banner |= e.event.text == "CAPT. JONAS RESCUED";
    EXPECT_TRUE(banner);
}

// Plunder whose ship sank is lost: the load is cleared and, for a backed
// warrior, the backend is told to sink it.
TEST(InstanceExits, PlunderIsLostWithTheShip) {
    ExitFixture f;
    f.s(kExitA).vesk_backed = true;
    f.s(kExitA).warrior_key = "w-ash";
    ASSERT_TRUE(f.hub.embark_to_ocean(kExitA));
    ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    ArenaSim::ShipSlot* ship = ocean.find_player_ship(kExitA);
    ASSERT_NE(ship, nullptr);
    f.s(kExitA).plunder_load = 3;
    ship->net.cargo_crates = 3;
    ship->net.flags |= kShipFlagPlunder;
    f.hub.step(0);
    EXPECT_EQ(f.s(kExitA).plunder_load, 3) << "still aboard a ship afloat";
    ship = ocean.find_player_ship(kExitA);
    ship->net.flags |= 0x04;  // sunk
    f.hub.step(0);
    EXPECT_EQ(f.s(kExitA).plunder_load, 0);
    EXPECT_EQ(ship->net.flags & kShipFlagPlunder, 0);
    EXPECT_EQ(f.hub.drain_plunder_sink_requests().size(), 1u);
}

// An empty element dungeon with the player on a run in it: its guardians
// count as slain at the next step.
uint64_t cleared_dungeon_run(ExitFixture& f, RegionManager::DungeonSatchel sat) {
    const uint64_t id = 100777;
    f.hub.ensure_crypt_region(id, ArenaId::DungeonEarth, "", nullptr);
    EXPECT_EQ(f.hub.region_sim(id)->living_bot_count(), 0);
    if (f.s(kExitA).region_id != id) {
        EXPECT_TRUE(f.hub.transfer_player(kExitA, id, ArenaId::DungeonEarth, "", true, Vec3{0, 0, -20}, 0.0f, false));
    }
    sat.active = 1;
    sat.chamber = 1;
    f.s(kExitA).satchel = sat;
    f.hub.drain_loot_notices();
    return id;
}

TEST(InstanceExits, QuestDungeonGuardianGivesThePackageReward) {
    ExitFixture f;
    RegionManager::DungeonSatchel sat{};
    sat.quest_id = 1;
    f.s(kExitA).wallet_gold = 5;
    cleared_dungeon_run(f, sat);
    f.hub.drain_events();
    f.hub.step(0);
    const auto n = f.hub.drain_loot_notices();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back().notice.gold, 120);
    EXPECT_EQ(n.back().notice.bone_dust, 6);
    EXPECT_EQ(f.s(kExitA).wallet_gold, 125u);
    EXPECT_EQ(f.s(kExitA).satchel.run_kills, 0) << "the quest reward leaves the kill tally";
    size_t items = 0;
    auto look = [&](const InventoryItem& it) {
        items += it.itemDefId == 61530 || it.itemDefId == 61531;
        if (it.itemDefId == 61531) EXPECT_EQ(it.targetBone, 0x80) << "the Venom-Silk Hood is worn on the head";
        if (it.itemDefId == 61530) EXPECT_EQ(it.targetBone, 0) << "the sabre names no armour slot";
    };
    for (const InventoryItem& it : *f.region_of(kExitA).find_player_intake(kExitA)) look(it);
    for (const InventoryItem& it : f.s(kExitA).vault) look(it);
    EXPECT_EQ(items, 2u);
    bool banner = false;
    for (const RegionEvent& e : f.hub.drain_events()) banner |= e.event.text.rfind("Skitter-Maw Slain!", 0) == 0;
    EXPECT_TRUE(banner);
}

// A cleared tunnel run raises its landmass's stratum and tells the backend
// once; a second clear of the same stratum sends nothing.
TEST(InstanceExits, TunnelRunReportsItsStratumOnce) {
    ExitFixture f;
    ASSERT_NE(f.hub.ensure_personal_island_region(kExitB, "Birch Isle"), nullptr);
    const uint64_t land = f.hub.personal_island_region_id(kExitB);
    f.hub.region_sim(land)->landmass_id = "lm-7";
    f.s(kExitA).warrior_key = "w-ash";
    RegionManager::DungeonSatchel sat{};
    sat.mine_tunnel = 1;
    sat.entry_depth = 1;
    sat.return_region = land;
    sat.return_arena = static_cast<uint8_t>(ArenaId::PersonalIsland);
    for (int run = 0; run < 2; ++run) {
        cleared_dungeon_run(f, sat);
        f.hub.step(0);
        const auto req = f.hub.drain_landmass_dungeon_unseals();
        if (run == 0) {
            ASSERT_EQ(req.size(), 1u);
            EXPECT_EQ(req[0].idempotency_key, "stratum-clear-v1:lm-7:s1");
            EXPECT_EQ(req[0].actor_warrior_id, "w-ash");
            EXPECT_EQ(req[0].cleared_stratum, 1);
        } else {
            EXPECT_TRUE(req.empty());
        }
        ASSERT_NE(f.hub.region_sim(land), nullptr);
        EXPECT_EQ(f.hub.region_sim(land)->cleared_stratum, 1);
        const auto n = f.hub.drain_loot_notices();
        ASSERT_FALSE(n.empty());
        EXPECT_GE(n.back().notice.gold, 28) << "a tunnel run's first clear pays at least 28";
    }
}

// Island workers who take the starter mine's last iron open its tunnel: the
// next player who walks in goes down into the island dungeon, on a deeded
// homestead and on a guild fortress alike. The hub reads the mine's own iron,
// not what the deed said when the region was made.
TEST(InstanceExits, MineEmptiedByWorkersOpensTheTunnelForTheNextPlayer) {
    struct Land {
        const char* name;
        uint64_t region;
        bool fortress;
        ArenaId arena;
        Vec3 mouth;
        float return_z;
    };
    for (const Land& l : {Land{"deeded homestead", 611301, false, ArenaId::PersonalIsland, {-11.0f, 3.5f, -7.5f}, -5.6f},
                          Land{"guild fortress", 611302, true, ArenaId::GuildFortress, {11.5f, 4.2f, -11.0f}, -9.1f}}) {
        SCOPED_TRACE(l.name);
        ExitFixture f;
        RegionManager::DeededLandmassEntry deed{};
        deed.region_id = l.region;
        deed.fortress = l.fortress ? 1 : 0;
        deed.guild_id = l.fortress ? "g-mine" : "";
        deed.q = 5;
        deed.r = -2;
        deed.landmass_id = "lm-mine";
        deed.dungeon_seed = 0x5EEDull;
        deed.starter_mine_iron_remaining = 1;
        f.hub.deeded_landmasses.push_back(deed);
        ArenaSim& land = f.hub.ensure_deeded_landmass_region(l.region);
        ASSERT_EQ(land.arena, l.arena);
        ASSERT_EQ(land.starter_mine_iron_remaining(), 1);

        // A worker mines the last unit while nobody is on the island.
        const Vec3 vein{-20.0f, 0.0f, 6.0f};
        land.island_nodes.clear();
        land.island_nodes.push_back(ResourceNodeNet{77, 1, vein, 0.0f});
        const uint64_t worker = land.hire_island_worker(5, nullptr);
        ASSERT_NE(worker, 0u);
        land.personal_island.workers.back().state = kWorkerMining;
        land.find_combatant(worker)->pos = vein;
        for (int tick = 0; tick < 600 && land.starter_mine_iron_remaining() != 0; ++tick) {
            land.find_combatant(worker)->pos = vein;
            f.hub.step(0);
        }
        ASSERT_EQ(land.starter_mine_iron_remaining(), 0) << "the worker took the last iron";

        // The next player walks down the tunnel and is taken into the dungeon.
        ASSERT_TRUE(f.hub.transfer_player(kExitA, l.region, l.arena, "", true, l.mouth, 0.0f, false));
        f.hub.drain_transfers();
        f.combatant(kExitA).pos =
            Vec3{l.mouth.x + 3.0f * 0.58103514f, l.mouth.y + 0.5f, l.mouth.z - 6.0f - 3.0f * 0.8138785f};
        f.combatant(kExitA).vel = Vec3{};
        f.hub.step(0);
        ASSERT_NE(f.s(kExitA).region_id, l.region) << "the open tunnel leads down";
        const RegionManager::DungeonSatchel& sat = f.s(kExitA).satchel;
        EXPECT_EQ(sat.mine_tunnel, 1);
        EXPECT_EQ(sat.seed, 0x5EEDull) << "the landmass's own dungeon seed";
        EXPECT_EQ(sat.return_region, l.region);
        EXPECT_EQ(sat.return_pos.z, l.return_z);
    }
}

// A quest island's hillside cave stays shut while its barrow is sealed and
// opens with it; a lit expedition basecamp is where the cave run comes back to,
// else the cave mouth's return point.
TEST(InstanceExits, QuestCaveOpensWithTheBarrowAndReturnsToALitBasecamp) {
    for (const bool lit : {false, true}) {
        SCOPED_TRACE(lit ? "basecamp lit" : "basecamp dark");
        ExitFixture f;
        ArenaSim& isle = f.hub.ensure_quest_island_region(12);
        const uint64_t id = quest_island_region_id(12);
        const IslandBiome biome = isle.active_island_biome();
        const uint64_t seed = isle.world_seed();
        ASSERT_NE(biome, IslandBiome::HomeFjord);
        isle.quest_site.contraption = 1;
        isle.quest_site.unsealed = 0;
        isle.quest_site.basecamp = 1;
        isle.quest_site.basecamp_lit = lit ? 1 : 0;
        isle.quest_site.basecamp_point = Vec3{4.0f, 2.0f, -30.0f};
        const Vec3 mouth = hillside_cave_mouth_pos(seed, biome);
        const Vec3 deep{mouth.x + 3.0f * 0.58103514f, mouth.y + 0.5f, mouth.z - 6.0f - 3.0f * 0.8138785f};
        ASSERT_TRUE(is_in_hillside_cave_portal(seed, biome, deep));
        ASSERT_TRUE(f.hub.transfer_player(kExitA, id, ArenaId::BiomeIsland, "", true, deep, 0.0f, false));
        f.hub.drain_transfers();

        f.hub.step(0);
        EXPECT_EQ(f.s(kExitA).region_id, id) << "the sealed barrow keeps the cave shut";

        isle.quest_site.unsealed = 1;
        f.combatant(kExitA).pos = deep;
        f.hub.step(0);
        ASSERT_NE(f.s(kExitA).region_id, id) << "the cave opens with the barrow";
        const RegionManager::DungeonSatchel& sat = f.s(kExitA).satchel;
        EXPECT_EQ(sat.hillside_cave, 1);
        EXPECT_EQ(sat.return_region, id);
        if (lit) {
            EXPECT_EQ(sat.return_pos, (Vec3{5.6f, 2.08f, -30.0f}));
            EXPECT_EQ(sat.return_yaw, 0.0f);
        } else {
            EXPECT_EQ(sat.return_pos, hillside_cave_return_pos(seed, biome));
            EXPECT_EQ(sat.return_yaw, kPi);
        }
    }
}

TEST(InstanceExits, BiomeIslandLandingsByIndex) {
    ExitFixture f;
    EXPECT_FALSE(f.hub.disembark_to_biome_island(kExitA, 6));
    EXPECT_FALSE(f.hub.disembark_to_biome_island(kExitA, -1));
    EXPECT_EQ(f.s(kExitA).region_id, kHubRegionId);
    ASSERT_TRUE(f.hub.disembark_to_biome_island(kExitA, 0));
    EXPECT_EQ(f.s(kExitA).region_id, 300001u);
    ASSERT_TRUE(f.hub.disembark_to_biome_island(kExitB, 4));
    EXPECT_EQ(f.s(kExitB).region_id, 300020u);
}

// Only a player at sea enters the maw; inside, player ids are spread across
// the belly by id modulo 5, and the way back is remembered.
TEST(InstanceExits, ElderWhaleMawFromTheOceanOnly) {
    ExitFixture f;
    EXPECT_FALSE(f.hub.enter_elder_whale_maw(kExitA)) << "from the hub";
    EXPECT_TRUE(f.hub.whale_maw_returns.empty());
    ASSERT_TRUE(f.hub.embark_to_ocean(kExitA));
    f.hub.drain_events();
    ASSERT_TRUE(f.hub.enter_elder_whale_maw(kExitA));
    EXPECT_EQ(f.s(kExitA).region_id, kWhaleBellyRegionId);
    const ArenaSim& belly = *f.hub.region_sim(kWhaleBellyRegionId);
    EXPECT_NEAR(belly.find_player_combatant(kExitA)->pos.x, (static_cast<float>(kExitA % 5) - 2.0f) * 1.15f, 0.05f);
    EXPECT_EQ(f.hub.whale_maw_returns.count(kExitA), 1u);
    bool swallowed = false;
    for (const RegionEvent& e : f.hub.drain_events()) swallowed |= e.event.text == "SWALLOWED BY ELDER LEVIATHAN";
    EXPECT_TRUE(swallowed);
}

// A crew swallowed from its ship leaves the ship staged 30 m clear of the
// maw, anchored and still; the way back is its starboard side, 6.5 m out.
TEST(InstanceExits, ElderWhaleMawStagesTheCrewsShipClear) {
    ExitFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kExitA));
    ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    const uint64_t ship_id = f.combatant(kExitA).parent_ship_id;
    ASSERT_NE(ship_id, 0u) << "embarked aboard";
    const ElderWhaleOceanSim& w = ocean.elder_whale;
    const Vec3 maw{w.position.x - 29.92f * std::sin(w.heading), 0.0f, w.position.z - 29.92f * std::cos(w.heading)};
    ArenaSim::ShipSlot& ship = *ocean.find_ship(ship_id);
    ship.net.pos = Vec3{maw.x + 6.0f, 0.0f, maw.z + 8.0f};
    ship.net.vel = Vec3{3.0f, 0.0f, -2.0f};
    ASSERT_TRUE(f.hub.enter_elder_whale_maw(kExitA));
    EXPECT_NEAR(ship.net.pos.x, maw.x + 18.0f, 1e-3f);
    EXPECT_NEAR(ship.net.pos.z, maw.z + 24.0f, 1e-3f);
    EXPECT_EQ(ship.net.vel, Vec3{});
    EXPECT_NE(ship.net.flags & shipf::kFlagAnchored, 0);
    EXPECT_EQ(f.hub.whale_maw_ships[kExitA], ship_id);
    const Vec3 back = f.hub.whale_maw_returns[kExitA];
    EXPECT_NEAR(back.x, ship.net.pos.x + 6.5f * std::cos(ship.net.yaw), 1e-3f);
    EXPECT_NEAR(back.z, ship.net.pos.z - 6.5f * std::sin(ship.net.yaw), 1e-3f);
}

}  // namespace
}  // namespace tw
