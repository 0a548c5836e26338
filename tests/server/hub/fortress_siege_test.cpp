// Guild fortresses: entry within the attacker and defender caps, the visit
// from the sea (backend lookup, or the sandbox's direct entry within reach),
// gate repairs by defenders only, and the backend's answers.
#include <gtest/gtest.h>

#include <string>

#include "server/hub/travel/region_manager.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

constexpr long long kSiegeNow = 1700000000;
constexpr int32_t kFortQ = 4, kFortR = -2;

struct SiegeFixture {
    RegionManager hub{0};
    uint32_t guild = guild_id_hash32("g-keep");
    RegionManager::PlayerSession& s(uint64_t p) { return *hub.find_session(p); }
    void join(uint64_t p, bool defender) {
        hub.add_player(p, 1, "Sieger", false);
        if (defender) {
            s(p).guild_id = "g-keep";
            s(p).guild_id_hash = guild;
        }
    }
    bool enter(uint64_t p) {
        return hub.disembark_to_guild_fortress(p, guild, "g-keep", kFortQ, kFortR, kSiegeNow, false, 500, 500, false,
                                               "", 0, 0);
    }
    RaidFortressActionMsg action(RaidFortressAction a) {
        RaidFortressActionMsg m{};
        m.action = static_cast<uint8_t>(a);
        m.chart_x = kFortQ;
        m.chart_y = kFortR;
        m.name = "g-keep";
        return m;
    }
};

// With the default cap of 20 attackers, the twenty-first is refused and
// nothing of it changes; a defender still enters.
TEST(FortressSiege, TwentyFirstAttackerIsRefused) {
    SiegeFixture f;
    ASSERT_EQ(f.hub.siege_settings.max_attackers, 20);
    for (uint64_t p = 100; p < 120; ++p) {
        f.join(p, false);
        ASSERT_TRUE(f.enter(p)) << p;
    }
    const uint64_t id = f.s(100).region_id;
    EXPECT_EQ(f.hub.region_sim(id)->arena, ArenaId::GuildFortress);
    ASSERT_EQ(f.hub.guild_fortresses.count(id), 1u);
    f.join(120, false);
    EXPECT_FALSE(f.enter(120));
    EXPECT_EQ(f.s(120).region_id, kHubRegionId);
    f.join(121, true);
    EXPECT_TRUE(f.enter(121)) << "defenders have their own cap";
}

// The fortress's two workers come with the region once; workers the
// attackers killed stay dead when somebody else lands.
TEST(FortressSiege, DefaultWorkersComeOnlyWithANewFortress) {
    SiegeFixture f;
    f.join(1, true);
    f.join(2, false);
    ASSERT_TRUE(f.enter(1));
    ArenaSim& fort = *f.hub.region_sim(f.s(1).region_id);
    EXPECT_EQ(fort.rts_workers.size(), 2u) << "a new fortress has its peon and mason";
    fort.rts_workers.clear();  // both killed: the worker step drops dead workers from the list
    ASSERT_TRUE(f.enter(2));
    EXPECT_TRUE(fort.rts_workers.empty()) << "a later arrival brings no new workers";
}

// A gate repair: members of the defending guild only; with the backend on one
// request per fortress until its answer, which frees it even when refused.
TEST(FortressSiege, GateRepairsByDefendersOneAtATime) {
    SiegeFixture f;
    f.join(1, true);
    f.join(2, false);
    f.join(3, true);
    for (uint64_t p : {1, 2, 3}) ASSERT_TRUE(f.enter(p));
    const uint64_t id = f.s(1).region_id;
    ArenaSim& fort = *f.hub.region_sim(id);
    const auto repair = f.action(RaidFortressAction::RepairFortressGate);
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(1, repair, 0)) << "the gate is whole";
    fort.fortress_gate_hit_points = 499.6f;
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(1, repair, 0)) << "a gate that shows 500 of 500 is whole";
    fort.fortress_gate_hit_points = 100.0f;
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(2, repair, 0)) << "an attacker";
    EXPECT_TRUE(f.hub.handle_raid_fortress_action(1, repair, 0)) << "without the backend at once";
    EXPECT_EQ(fort.fortress_gate_hit_points, fort.fortress_gate_max_hit_points);

    f.hub.vesk_sync_enabled = true;
    for (uint64_t p : {1, 3}) {
        f.s(p).vesk_backed = true;
        f.s(p).warrior_key = "w-" + std::to_string(p);
    }
    fort.fortress_gate_hit_points = 100.0f;
    EXPECT_TRUE(f.hub.handle_raid_fortress_action(1, repair, 0));
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(3, repair, 0)) << "one repair per fortress at a time";
    const auto req = f.hub.drain_fortress_repair_requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].value, id);
    EXPECT_EQ(req[0].guild_id, "g-keep");
    f.hub.apply_vesk_fortress_repair(id, false);
    EXPECT_EQ(fort.fortress_gate_hit_points, 100.0f);
    EXPECT_TRUE(f.hub.handle_raid_fortress_action(3, repair, 0)) << "a refused answer frees the fortress";
    f.hub.apply_vesk_fortress_repair(id, true);
    EXPECT_EQ(fort.fortress_gate_hit_points, fort.fortress_gate_max_hit_points);
}

// A visit from the sea: in the sandbox only within 22 m of the chart cell;
// with the backend a lookup, whose answer lands the player only while it is
// still at the cell.
TEST(FortressSiege, VisitFromTheSea) {
    SiegeFixture f;
    f.join(1, false);
    f.hub.set_local_sandbox_mode(true);
    ASSERT_TRUE(f.hub.embark_to_ocean(1));
    ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    const Vec3 cell = seachart_island_pos(kFortQ, kFortR);
    const auto visit = f.action(RaidFortressAction::DisembarkFortress);
    ocean.find_player_ship(1)->net.pos = Vec3{cell.x + 25.0f, 0.0f, cell.z};
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(1, visit, kSiegeNow)) << "25 m away";
    EXPECT_EQ(f.s(1).region_id, kOceanRegionId);

    f.hub.vesk_sync_enabled = true;
    EXPECT_TRUE(f.hub.handle_raid_fortress_action(1, visit, kSiegeNow));
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(1, visit, kSiegeNow)) << "a lookup is pending";
    ASSERT_EQ(f.hub.drain_fortress_lookup_requests().size(), 1u);
    FortressLookupResult a{};
    a.player_id = 1;
    a.guild_id = "g-keep";
    a.ok = a.found = true;
    a.island_x = kFortQ;
    a.island_y = kFortR;
    f.hub.apply_vesk_fortress_lookup(a);
    EXPECT_EQ(f.s(1).region_id, kOceanRegionId) << "the ship is 25 m off: the answer is dropped";
    EXPECT_FALSE(f.s(1).fortress_lookup_pending);
    ocean.find_player_ship(1)->net.pos = Vec3{cell.x + 10.0f, 0.0f, cell.z};
    f.hub.apply_vesk_fortress_lookup(a);
    ASSERT_NE(f.s(1).region_id, kOceanRegionId);
    EXPECT_EQ(f.hub.region_sim(f.s(1).region_id)->arena, ArenaId::GuildFortress);
}

}  // namespace
}  // namespace tw
