// Raids and the sky beacon: opening and entering chart raids, who a sealed
// raid admits and how many, ally admissions, the beacon event, and a raid run
// that ends in death.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

constexpr uint64_t kOwner = 21, kOther = 22;

struct RaidFixture {
    RegionManager hub{0};
    RaidFixture() {
        for (uint64_t p : {kOwner, kOther}) hub.add_player(p, 1, "Raider", false);
    }
    RegionManager::PlayerSession& s(uint64_t p) { return *hub.find_session(p); }
    bool open_sealed(uint64_t p, uint8_t max_players = 10) {
        return hub.disembark_to_raid_sanctum(p, 2, 1, 4, -3, "seed", RaidBossKind::BoneHydra, max_players, true, "", 0,
                                             "");
    }
};

// The first caller makes the raid with its boss; the owner enters with a
// raid run returning to the ocean; an outsider is refused until admitted.
TEST(Raids, SealedRaidAdmitsItsOwnerAndAlliesOnly) {
    RaidFixture f;
    ASSERT_TRUE(f.open_sealed(kOwner));
    const uint64_t id = f.s(kOwner).region_id;
    ASSERT_EQ(f.hub.raid_sanctums.count(id), 1u);
    const RegionManager::RaidSanctumState& rec = f.hub.raid_sanctums.at(id);
    EXPECT_EQ(rec.max_players, 10);
    EXPECT_EQ(f.s(kOwner).satchel.raid, 1);
    EXPECT_EQ(f.s(kOwner).satchel.return_region, kOceanRegionId);
    const int stock = f.hub.region_sim(id)->living_bot_count();
    EXPECT_GE(stock, 1) << "the boss";

    const RegionManager::DungeonSatchel before = f.s(kOther).satchel;
    EXPECT_FALSE(f.open_sealed(kOther));
    EXPECT_EQ(f.s(kOther).region_id, kHubRegionId);
    EXPECT_EQ(f.s(kOther).satchel.active, before.active) << "a refusal changes nothing";

    EXPECT_FALSE(f.hub.authorize_raid_ally(kOwner, 0, "")) << "nobody named";
    EXPECT_FALSE(f.hub.authorize_raid_ally(kOwner, 99999, "")) << "an unknown player is not admitted";
    EXPECT_TRUE(f.hub.authorize_raid_ally(kOwner, kOther, ""));
    EXPECT_FALSE(f.hub.authorize_raid_ally(kOwner, 0, "w-x")) << "a second call in the same quarter second";
    ASSERT_TRUE(f.open_sealed(kOther));
    EXPECT_EQ(f.s(kOther).region_id, id);
    EXPECT_EQ(f.hub.region_sim(id)->living_bot_count(), stock) << "the second caller enters the same raid, stocked once";
}

// A sealed raid refuses an admitted player once it holds its cap.
TEST(Raids, SealedRaidCapRefusesTheNextPlayer) {
    RaidFixture f;
    f.s(kOther).guild_id_hash = 77;
    ASSERT_TRUE(f.hub.disembark_to_raid_sanctum(kOwner, 2, 1, 4, -3, "seed", RaidBossKind::Talos, 10, true, "", 77, ""));
    const uint64_t id = f.s(kOwner).region_id;
    ArenaSim& sim = *f.hub.region_sim(id);
    for (uint64_t p = 1000; sim.player_count() < 10; ++p) ASSERT_NE(sim.add_player(p, 1, "Filler", false), nullptr);
    EXPECT_FALSE(f.hub.disembark_to_raid_sanctum(kOther, 2, 1, 4, -3, "seed", RaidBossKind::Talos, 10, true, "", 77, ""))
        << "a guild member over the cap";
    sim.remove_player(1000);
    EXPECT_TRUE(f.hub.disembark_to_raid_sanctum(kOther, 2, 1, 4, -3, "seed", RaidBossKind::Talos, 10, true, "", 77, ""))
        << "a guild member enters without being named";
}

// An open raid whose region has no free slot turns the player down; the
// player's run record is then the one it had before, not a fresh one.
TEST(Raids, RefusedEntryKeepsThePlayersRunRecord) {
    RaidFixture f;
    ASSERT_TRUE(f.hub.disembark_to_raid_sanctum(kOwner, 2, 1, 4, -3, "seed", RaidBossKind::Talos, 10, false, "", 0, ""));
    ArenaSim& sim = *f.hub.region_sim(f.s(kOwner).region_id);
    for (int guard = 0; guard < 2 * kCombatantSlotCount && sim.spawn_bot(0) != 0; ++guard) {}
    ASSERT_EQ(sim.free_slot_count(), 0);
    f.s(kOther).satchel.active = 1;
    f.s(kOther).satchel.depth = 7;
    f.s(kOther).satchel.return_region = 1;
    EXPECT_FALSE(f.hub.disembark_to_raid_sanctum(kOther, 2, 1, 4, -3, "seed", RaidBossKind::Talos, 10, false, "", 0, ""));
    EXPECT_EQ(f.s(kOther).region_id, 1u);
    EXPECT_EQ(f.s(kOther).satchel.depth, 7);
    EXPECT_EQ(f.s(kOther).satchel.return_region, 1u);
    EXPECT_EQ(f.s(kOther).satchel.raid, 0);
}

// The sky beacon: region 450001 and key "sky-beacon-1" first, announced on the
// ocean with its boss; its region stays while the event lasts.
TEST(Raids, SkyBeaconMakesItsRaidAndAnnouncesIt) {
    RaidFixture f;
    f.hub.ensure_ocean_region();
    const uint64_t id = f.hub.trigger_sky_beacon_event(5, RaidBossKind::BoneHydra, 3, -2, 30.0f);
    EXPECT_EQ(id, 450001u);
    EXPECT_EQ(f.hub.sky_beacon.key, "sky-beacon-1");
    EXPECT_EQ(f.hub.sky_beacon.slot, 1);
    bool announced = false;
    for (const RegionEvent& e : f.hub.drain_events())
        announced |= e.region_id == kOceanRegionId && e.event.text == "7-Headed Bone Hydra" && e.event.detail == 1;
    EXPECT_TRUE(announced);
    f.hub.reclaim_empty_crypts();
    EXPECT_NE(f.hub.region_sim(id), nullptr) << "the active beacon's raid stays";
    ASSERT_TRUE(f.hub.disembark_to_sky_beacon(kOwner));
    EXPECT_EQ(f.s(kOwner).region_id, id);
    EXPECT_EQ(f.hub.trigger_sky_beacon_event(0, RaidBossKind::Talos, 0, 0, 1.0f), 450002u);
}

// An open raid is a free-for-all: strangers' warriors there are rivals, where
// a sealed raid sides every player with every other against its monsters.
TEST(Raids, OpenRaidsAreFreeForAllWhereSealedOnesSidePlayersTogether) {
    CombatantState a{}, b{};
    a.entity_id = 1;
    a.player_id = kOwner;
    b.entity_id = 2;
    b.player_id = kOther;
    struct Case { const char* name; bool sealed; bool beacon; bool allied; };
    for (const Case& c : std::initializer_list<Case>{{"sealed chart raid", true, false, true},
                                                     {"open chart raid", false, false, false},
                                                     {"sky beacon", false, true, false}}) {
        RaidFixture f;
        uint64_t id = 0;
        if (c.beacon) {
            id = f.hub.trigger_sky_beacon_event(0, RaidBossKind::Talos, 3, -2, 30.0f);
        } else {
            ASSERT_TRUE(f.hub.disembark_to_raid_sanctum(kOwner, 2, 1, 4, -3, "seed", RaidBossKind::Talos, 10, c.sealed,
                                                        "", 0, ""))
                << c.name;
            id = f.s(kOwner).region_id;
        }
        const ArenaSim* raid = f.hub.region_sim(id);
        ASSERT_NE(raid, nullptr) << c.name;
        EXPECT_EQ(raid->is_allied_combatant(a, b), c.allied) << c.name;
    }
}

// Dying in a raid loses the spoils and takes the player back to sea; the raid
// region goes once empty.
TEST(Raids, DeathInARaidReturnsToTheOcean) {
    RaidFixture f;
    ASSERT_TRUE(f.open_sealed(kOwner));
    const uint64_t id = f.s(kOwner).region_id;
    ArenaSim& raid = *f.hub.region_sim(id);
    raid.find_player_combatant_mut(kOwner)->pos.y = -200.0f;
    f.hub.step(0);
    EXPECT_EQ(f.s(kOwner).region_id, id) << "downed below the floor, not yet dead";
    for (ArenaSim::CombatantSlot& slot : raid.slots)
        if (slot.active == 1 && slot.state.player_id == kOwner) slot.last_input.buttons |= kButtonJump;  // gives up
    f.hub.step(0);
    EXPECT_EQ(f.s(kOwner).region_id, kOceanRegionId);
    EXPECT_EQ(f.s(kOwner).satchel.active, 0);
    EXPECT_EQ(f.hub.region_sim(id), nullptr);
    EXPECT_EQ(f.hub.raid_sanctums.count(id), 0u);
}

// The client's raid-and-fortress message: allies through the handler, the
// crypt fetch only for a backed warrior, unknown actions refused.
TEST(Raids, RaidFortressActionsByKind) {
    RaidFixture f;
    ASSERT_TRUE(f.open_sealed(kOwner));
    RaidFortressActionMsg m{};
    m.action = static_cast<uint8_t>(RaidFortressAction::AuthoriseAlly);
    m.target_id = kOther;
    EXPECT_TRUE(f.hub.handle_raid_fortress_action(kOwner, m, 0));
    m.action = static_cast<uint8_t>(RaidFortressAction::LookupFortress);
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(kOwner, m, 0)) << "no backend";
    f.hub.vesk_sync_enabled = true;
    f.s(kOwner).vesk_backed = true;
    f.s(kOwner).warrior_key = "w-o";
    EXPECT_TRUE(f.hub.handle_raid_fortress_action(kOwner, m, 0));
    EXPECT_EQ(f.hub.drain_crypt_fetch_requests().size(), 1u);
    m.action = 9;
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(kOwner, m, 0));
    EXPECT_FALSE(f.hub.handle_raid_fortress_action(4242, m, 0)) << "no session";
}

// A pinned chart starts its delve when the ship comes within 18 m of the
// chart's island, not farther; the pin is spent either way once it fires.
TEST(Raids, PinnedChartLandsOnTheRuinsWithinEighteenMetres) {
    for (float away : {18.01f, 17.9f}) {
        RaidFixture f;
        f.hub.set_local_sandbox_mode(true);
        ASSERT_TRUE(f.hub.embark_to_ocean(kOwner));
        RegionManager::ActiveSeaChartPin& pin = f.s(kOwner).sea_chart_pin;
        pin.active = 1;
        pin.tier = 1;
        pin.island_q = 2;
        pin.island_r = -1;
        pin.unlock_seed = "isle";
        f.s(kOwner).held_charts.push_back(pin);
        ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
        const Vec3 at = seachart_island_pos(2, -1);
        for (int tick = 0; tick < 3 && f.s(kOwner).region_id == kOceanRegionId; ++tick) {
            ArenaSim::ShipSlot* ship = ocean.find_player_ship(kOwner);
            ASSERT_NE(ship, nullptr);
            ship->net.pos = Vec3{at.x + away, 0.0f, at.z};
            ship->net.sail_state = 1;
            f.hub.step(0);
        }
        if (away > 18.0f) {
            EXPECT_EQ(f.s(kOwner).region_id, kOceanRegionId) << away;
            EXPECT_EQ(f.s(kOwner).sea_chart_pin.active, 1) << away;
            continue;
        }
        ASSERT_NE(f.s(kOwner).region_id, kOceanRegionId) << away;
        EXPECT_EQ(f.hub.region_sim(f.s(kOwner).region_id)->arena, ArenaId::BiomeIsland);
        EXPECT_EQ(f.s(kOwner).satchel.island_ruins, 1);
        EXPECT_EQ(f.s(kOwner).sea_chart_pin.active, 0);
        EXPECT_TRUE(f.s(kOwner).held_charts.empty()) << "the chart was used";
    }
}

// A pin lapses at its expiry (never with expiry 0), is spent once its chart
// id started a run, and waits while the ship is under the wind warp; a lapsed
// or spent pin is dropped and the held chart stays.
TEST(Raids, PinnedChartLapsesSpendsAndWaitsOutTheWarp) {
    constexpr long long kNow = 1'000'000;
    struct Case {
        const char* name;
        long long expires_at;
        bool spent;
        uint8_t sail;
        bool at_island;
        bool pin_kept;
        bool lands;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"expiry reached", kNow, false, 1, false, false, false},
             {"expiry ahead", kNow + 5, false, 1, false, true, false},
             {"no expiry never lapses", 0, false, 1, false, true, false},
             {"chart id already used", 0, true, 1, true, false, false},
             {"wind warp at the island", 0, false, 4, true, true, false},
             {"sailing in at the island", 0, false, 1, true, false, true},
         }) {
        SCOPED_TRACE(c.name);
        RaidFixture f;
        f.hub.set_local_sandbox_mode(true);
        ASSERT_TRUE(f.hub.embark_to_ocean(kOwner));
        RegionManager::ActiveSeaChartPin& pin = f.s(kOwner).sea_chart_pin;
        pin.active = 1;
        pin.tier = 1;
        pin.island_q = 2;
        pin.island_r = -1;
        pin.unlock_seed = "isle";
        pin.chart_id = "chart-7";
        pin.expires_at = c.expires_at;
        f.s(kOwner).held_charts.push_back(pin);
        if (c.spent) f.hub.used_chart_ids.insert("chart-7");
        ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
        ArenaSim::ShipSlot* ship = ocean.find_player_ship(kOwner);
        ASSERT_NE(ship, nullptr);
        const Vec3 at = seachart_island_pos(2, -1);
        ship->net.pos = Vec3{at.x + (c.at_island ? 5.0f : 400.0f), 0.0f, at.z};
        ship->net.sail_state = c.sail;
        f.hub.step(kNow);
        EXPECT_EQ(f.s(kOwner).sea_chart_pin.active != 0, c.pin_kept);
        EXPECT_EQ(f.s(kOwner).region_id != kOceanRegionId, c.lands);
        EXPECT_EQ(f.s(kOwner).held_charts.empty(), c.lands) << "only a run started uses the held chart";
        EXPECT_EQ(f.hub.used_chart_ids.count("chart-7") != 0, c.spent || c.lands);
    }
}

// Two crew mates pinned the same chart: the first ship in starts the run and
// the other's pin goes in the same tick.
TEST(Raids, AChartIdStartsOneRunAndClearsEveryOtherPinOfIt) {
    RaidFixture f;
    f.hub.set_local_sandbox_mode(true);
    ASSERT_TRUE(f.hub.embark_to_ocean(kOwner));
    ASSERT_TRUE(f.hub.embark_to_ocean(kOther));
    for (uint64_t p : {kOwner, kOther}) {
        RegionManager::ActiveSeaChartPin& pin = f.s(p).sea_chart_pin;
        pin.active = 1;
        pin.tier = 1;
        pin.island_q = 2;
        pin.island_r = -1;
        pin.unlock_seed = "isle";
        pin.chart_id = "shared-chart";
    }
    ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    const Vec3 at = seachart_island_pos(2, -1);
    ArenaSim::ShipSlot* first = ocean.find_player_ship(kOwner);
    ArenaSim::ShipSlot* second = ocean.find_player_ship(kOther);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->net.pos = Vec3{at.x + 5.0f, 0.0f, at.z};
    first->net.sail_state = 1;
    second->net.pos = Vec3{at.x + 400.0f, 0.0f, at.z};
    second->net.sail_state = 1;
    f.hub.step(0);
    EXPECT_NE(f.s(kOwner).region_id, kOceanRegionId);
    EXPECT_EQ(f.s(kOther).region_id, kOceanRegionId);
    EXPECT_EQ(f.s(kOther).sea_chart_pin.active, 0);
    EXPECT_EQ(f.hub.used_chart_ids.count("shared-chart"), 1u);
}

}  // namespace
}  // namespace tw
