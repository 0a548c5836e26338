// Seamless coastal hand-offs: ships and swimmers leaving a coastal region for
// the ocean past 265 m, entering a region by crossing its 235 m ring, turned
// back when the other side is full, and swallowed at the elder whale's maw.
#include <gtest/gtest.h>

#include <cmath>

#include "server/hub/travel/region_manager.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

constexpr uint64_t kCaptain = 31, kMate = 32, kSwimmer = 33;
constexpr uint64_t kEarthIsland = 300001;  // charted island 0

float planar(const Vec3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

struct CoastFixture {
    RegionManager hub{0};
    Vec3 centre{};
    CoastFixture() {
        for (uint64_t p : {kCaptain, kMate, kSwimmer}) hub.add_player(p, 1, "Sailor", false);
        centre = charted_sea_islands(kChartedSeaSeed)[0].pos;
    }
    RegionManager::PlayerSession& s(uint64_t p) { return *hub.find_session(p); }
    ArenaSim& island() { return *hub.region_sim(kEarthIsland); }
    ArenaSim& ocean() { return *hub.region_sim(kOceanRegionId); }
    void ashore(uint64_t p) {
        ASSERT_TRUE(hub.transfer_player(p, kEarthIsland, ArenaId::BiomeIsland, "", true, Vec3{0.0f, 1.0f, 0.0f}, 0.0f,
                                        false));
    }
    // The captain's ship on the island at (x, 0, 0), with the given players on deck.
    uint64_t island_ship(float x, std::initializer_list<uint64_t> crew) {
        const uint64_t ship = island().spawn_ship(kCaptain, Vec3{x, 0.0f, 0.0f}, 0.0f, "Gull");
        float z = 1.0f;
        for (uint64_t p : crew) {
            const CombatantState* st = island().find_player_combatant(p);
            EXPECT_TRUE(island().set_combatant_ship_attachment(st->entity_id, ship, Vec3{0.3f, 0.05f, z}, Vec3{}, 0.5f,
                                                               0.1f, p == kCaptain));
            z += 1.0f;
        }
        return ship;
    }
    const ArenaSim::ShipSlot* ship_of(ArenaSim& region, uint64_t owner) { return region.find_player_ship(owner); }
    // Fills a region until only `left` slots are free.
    void fill(ArenaSim& region, int left) {
        for (uint64_t p = 5000; region.free_slot_count() > left; ++p) ASSERT_NE(region.add_player(p, 1, "Filler", false), nullptr);
    }
};

// A ship 264 m out stays; at 266 m it is made again in the ocean at the
// island's centre plus its position, its crew where they stood on deck (the
// helmsman at the helm) and the captain's mercenary at the mercenary spot. The
// captain's earlier ocean ship is replaced, and the old one is gone from the island.
TEST(CoastalHandoffs, AShipPastTheLimitSailsIntoTheOceanWithItsCrew) {
    CoastFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kCaptain));  // leaves a ship of the captain's at sea
    ASSERT_NE(f.ship_of(f.ocean(), kCaptain), nullptr);
    f.ashore(kCaptain);
    f.ashore(kMate);
    ASSERT_NE(f.island().hire_mercenary(kCaptain, 1, 0, "Bones", 0, 0, "", nullptr), 0u);
    const uint64_t ship = f.island_ship(264.0f, {kCaptain, kMate});
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kCaptain).region_id, kEarthIsland) << "264 m is within the limit";
    ASSERT_NE(f.island().find_ship(ship), nullptr);

    f.island().find_ship(ship)->net.pos = Vec3{266.0f, 0.0f, 0.0f};
    f.s(kCaptain).satchel.active = 1;
    f.hub.step_seamless_coastal_handoffs();
    ASSERT_EQ(f.s(kCaptain).region_id, kOceanRegionId);
    ASSERT_EQ(f.s(kMate).region_id, kOceanRegionId);
    EXPECT_EQ(f.s(kCaptain).satchel.active, 0) << "the run record is fresh at sea";
    EXPECT_EQ(f.island().find_ship(ship), nullptr);
    int owned = 0;
    for (const ArenaSim::ShipSlot& sh : f.ocean().ships) owned += sh.net.owner_id == kCaptain ? 1 : 0;
    EXPECT_EQ(owned, 1) << "the earlier ocean ship is replaced";
    const ArenaSim::ShipSlot* out = f.ship_of(f.ocean(), kCaptain);
    ASSERT_NE(out, nullptr);
    EXPECT_FLOAT_EQ(out->net.pos.x, f.centre.x + 266.0f);
    EXPECT_FLOAT_EQ(out->net.pos.z, f.centre.z);
    EXPECT_EQ(std::string(out->net.name), "Gull");
    ASSERT_EQ(f.hub.coastal_ship_positions.count(out->net.ship_id), 1u);
    const CombatantState* cap = f.ocean().find_player_combatant(kCaptain);
    const CombatantState* mate = f.ocean().find_player_combatant(kMate);
    EXPECT_EQ(cap->parent_ship_id, out->net.ship_id);
    EXPECT_EQ(mate->parent_ship_id, out->net.ship_id);
    EXPECT_FLOAT_EQ(cap->pos.z, 1.0f);
    EXPECT_FLOAT_EQ(mate->pos.z, 2.0f);
    EXPECT_FLOAT_EQ(mate->yaw, 0.5f);
    EXPECT_EQ(out->net.helmsman_id, cap->entity_id);
    int mercs = 0;
    for (const ArenaSim::CombatantSlot& sl : f.ocean().slots) {
        if (sl.active != 1 || sl.state.player_id == kCaptain || sl.state.parent_ship_id != out->net.ship_id) continue;
        if (sl.state.player_id != 0 && sl.state.player_id == kMate) continue;
        ++mercs;
        EXPECT_FLOAT_EQ(sl.state.pos.x, 0.8f);
        EXPECT_FLOAT_EQ(sl.state.pos.y, 0.05f);
        EXPECT_FLOAT_EQ(sl.state.pos.z, -1.7f);
    }
    EXPECT_EQ(mercs, 1);
}

// A ship nobody owns (no one has taken its helm) stays in its region with its
// crew past the limit: it could not be taken out of the region after the
// move, and the ocean would get a second copy of it.
TEST(CoastalHandoffs, AnOwnerlessShipStaysWithItsCrew) {
    CoastFixture f;
    f.ashore(kMate);
    const uint64_t ship = f.island().spawn_ship(0, Vec3{266.0f, 0.0f, 0.0f}, 0.0f, "Drifter");
    ASSERT_NE(ship, 0u);
    const CombatantState* st = f.island().find_player_combatant(kMate);
    ASSERT_TRUE(f.island().set_combatant_ship_attachment(st->entity_id, ship, Vec3{0.3f, 0.05f, 1.0f}, Vec3{}, 0.0f,
                                                         0.0f, false));
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kMate).region_id, kEarthIsland);
    EXPECT_NE(f.island().find_ship(ship), nullptr);
    const ArenaSim* ocean = f.hub.region_sim(kOceanRegionId);
    if (ocean != nullptr) {
        for (const ArenaSim::ShipSlot& sh : ocean->ships) EXPECT_NE(std::string(sh.net.name), "Drifter");
    }
}

// A ship without crew never leaves; with the ocean too full for the crew and
// its mercenaries the ship is set back to 263.5 m with its outward speed gone.
TEST(CoastalHandoffs, CrewlessOrTurnedAwayShipsStay) {
    CoastFixture f;
    f.ashore(kCaptain);
    const uint64_t empty = f.island().spawn_ship(kMate, Vec3{0.0f, 0.0f, 300.0f}, 0.0f, "Drift");
    const uint64_t ship = f.island_ship(270.0f, {kCaptain});
    ASSERT_NE(f.island().hire_mercenary(kCaptain, 1, 0, "Bones", 0, 0, "", nullptr), 0u);
    f.island().find_ship(ship)->net.vel = Vec3{4.0f, 0.0f, 3.0f};
    f.hub.ensure_ocean_region();
    f.fill(f.ocean(), 1);  // room for the captain, not for its mercenary
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kCaptain).region_id, kEarthIsland);
    ASSERT_NE(f.island().find_ship(empty), nullptr);
    const ArenaSim::ShipSlot* back = f.island().find_ship(ship);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(planar(back->net.pos), 263.5f, 1e-3f);
    EXPECT_FLOAT_EQ(back->net.vel.x, 0.0f) << "the outward part goes";
    EXPECT_FLOAT_EQ(back->net.vel.z, 3.0f) << "the part along the limit stays";
}

// Inwards: 240 m to 234 m of the island's centre enters, 234 m to 230 m does
// not, and a ship under wind warp passes through the ring.
TEST(CoastalHandoffs, AShipCrossingTheRingComesAshore) {
    CoastFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kCaptain));
    ArenaSim::ShipSlot* ship = f.hub.region_sim(kOceanRegionId)->find_player_ship(kCaptain);
    const uint64_t id = ship->net.ship_id;
    const Vec3 c = f.centre;
    auto sail = [&](float from, float to, uint8_t sail_state) {
        f.hub.coastal_ship_positions[id] = Vec3{c.x + from, 0.0f, c.z};
        ArenaSim::ShipSlot* sh = f.ocean().find_ship(id);
        sh->net.pos = Vec3{c.x + to, 0.0f, c.z};
        sh->net.sail_state = sail_state;
        f.hub.step_seamless_coastal_handoffs();
    };
    sail(234.0f, 230.0f, 1);
    EXPECT_EQ(f.s(kCaptain).region_id, kOceanRegionId) << "already inside: no crossing";
    sail(240.0f, 234.0f, shipf::kSailWindWarp);
    EXPECT_EQ(f.s(kCaptain).region_id, kOceanRegionId) << "wind warp passes through";
    EXPECT_FLOAT_EQ(f.hub.coastal_ship_positions[id].x, c.x + 234.0f) << "its position is still kept";
    f.s(kCaptain).stored_crates = 9;
    sail(240.0f, 234.0f, 1);
    ASSERT_EQ(f.s(kCaptain).region_id, kEarthIsland);
    EXPECT_EQ(f.s(kCaptain).stored_crates, 0) << "the ship carries its own cargo ashore";
    EXPECT_EQ(f.ocean().find_ship(id), nullptr);
    EXPECT_EQ(f.hub.coastal_ship_positions.count(id), 0u);
    const ArenaSim::ShipSlot* ashore = f.island().find_player_ship(kCaptain);
    ASSERT_NE(ashore, nullptr);
    EXPECT_NEAR(ashore->net.pos.x, 234.0f, 1e-3f);
    EXPECT_EQ(f.island().find_player_combatant(kCaptain)->parent_ship_id, ashore->net.ship_id);
}

// A swimmer turned away by a full island crosses again on the next tick and
// is moved once there is room; a sinking ship loses its table entry.
TEST(CoastalHandoffs, ASwimmerTurnedAwayTriesAgain) {
    CoastFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kSwimmer));
    ArenaSim& island = f.hub.ensure_biome_island_region(IslandBiome::Earth);
    f.fill(island, 0);
    ArenaSim::ShipSlot* ship = f.ocean().find_player_ship(kSwimmer);
    const uint64_t ship_id = ship->net.ship_id;
    ship->net.flags |= shipf::kFlagSinking;
    f.ocean().admin_teleport(kSwimmer, Vec3{f.centre.x + 200.0f, 0.0f, f.centre.z}, 0.0f);
    f.hub.coastal_swimmer_positions[kSwimmer] = Vec3{f.centre.x + 250.0f, 0.0f, f.centre.z};
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kSwimmer).region_id, kOceanRegionId);
    EXPECT_EQ(f.hub.coastal_ship_positions.count(ship_id), 0u) << "a sinking ship is forgotten";
    EXPECT_FLOAT_EQ(f.hub.coastal_swimmer_positions[kSwimmer].x, f.centre.x + 250.0f) << "set back to cross again";
    island.remove_player(5000);
    f.hub.step_seamless_coastal_handoffs();
    ASSERT_EQ(f.s(kSwimmer).region_id, kEarthIsland);
    EXPECT_NEAR(island.find_player_combatant(kSwimmer)->pos.x, 200.0f, 1e-3f);
    EXPECT_EQ(f.hub.coastal_swimmer_positions.count(kSwimmer), 0u);
}

// A swimmer walking past 265 m from the island's origin arrives in the ocean
// at the island's centre plus its position.
TEST(CoastalHandoffs, ASwimmerPastTheLimitGoesToSea) {
    CoastFixture f;
    f.ashore(kSwimmer);
    f.island().admin_teleport(kSwimmer, Vec3{0.0f, 0.0f, -270.0f}, 0.0f);
    f.hub.step_seamless_coastal_handoffs();
    ASSERT_EQ(f.s(kSwimmer).region_id, kOceanRegionId);
    const CombatantState* st = f.ocean().find_player_combatant(kSwimmer);
    EXPECT_NEAR(st->pos.z, f.centre.z - 270.0f, 1e-2f);
    EXPECT_EQ(st->parent_ship_id, 0u);
    ASSERT_EQ(f.hub.coastal_swimmer_positions.count(kSwimmer), 1u);
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kSwimmer).region_id, kOceanRegionId) << "not handed straight back in";
}

// Round the outward limit, with a second player standing ashore in the same
// region: within 265 m the swimmer stays, beyond it goes, whichever of the
// two lies first in the region's slots.
TEST(CoastalHandoffs, TheOutwardLimitHoldsToTheMetreWithOthersAshore) {
    struct Case {
        float dist;
        bool goes;
    };
    for (const Case& c : {Case{264.99f, false}, Case{265.0f, false}, Case{265.02f, true}, Case{266.0f, true},
                          Case{270.0f, true}}) {
        for (bool swimmer_first : {true, false}) {
            CoastFixture f;
            f.ashore(swimmer_first ? kSwimmer : kMate);
            f.ashore(swimmer_first ? kMate : kSwimmer);
            f.island().admin_teleport(kSwimmer, Vec3{0.0f, 0.0f, -c.dist}, 0.0f);
            ASSERT_FLOAT_EQ(planar(f.island().find_player_combatant(kSwimmer)->pos), c.dist);
            f.hub.step_seamless_coastal_handoffs();
            EXPECT_EQ(f.s(kSwimmer).region_id, c.goes ? kOceanRegionId : kEarthIsland)
                << c.dist << " m, swimmer first " << swimmer_first;
            EXPECT_EQ(f.s(kMate).region_id, kEarthIsland);
        }
    }
}

// The quest island is a target only while its region exists, somebody is on
// its goal or pins its chart cell.
TEST(CoastalHandoffs, TheQuestIslandIsATargetOnlyWhenSought) {
    CoastFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kSwimmer));
    const QuestIslandSpec& spec = weavers_crag_quest_package().island;
    const Vec3 c = seachart_island_pos(spec.chart_q, spec.chart_r);
    auto swim_in = [&] {
        f.ocean().admin_teleport(kSwimmer, Vec3{c.x + 100.0f, 0.0f, c.z}, 0.0f);
        f.hub.coastal_swimmer_positions[kSwimmer] = Vec3{c.x + 300.0f, 0.0f, c.z};
        f.hub.step_seamless_coastal_handoffs();
    };
    swim_in();
    EXPECT_EQ(f.s(kSwimmer).region_id, kOceanRegionId) << "nobody seeks it";
    f.s(kMate).sea_chart_pin.active = 1;
    f.s(kMate).sea_chart_pin.island_q = spec.chart_q;
    f.s(kMate).sea_chart_pin.island_r = spec.chart_r;
    swim_in();
    EXPECT_EQ(f.s(kSwimmer).region_id, kQuestIslandFirstId + 1);
}

// The whale's open maw swallows a swimmer 10 m from it and 3 m down, not one 7 m down.
TEST(CoastalHandoffs, TheOpenMawSwallowsSwimmersNearTheSurface) {
    CoastFixture f;
    ASSERT_TRUE(f.hub.embark_to_ocean(kSwimmer));
    ASSERT_TRUE(f.hub.embark_to_ocean(kMate));
    ElderWhaleOceanSim& w = f.ocean().elder_whale;
    w.state = 1;
    w.position = Vec3{1000.0f, 0.0f, 1000.0f};
    w.heading = 0.0f;  // the maw lies at (1000, 970.08)
    w.gape = 0.4f;
    f.ocean().admin_teleport(kSwimmer, Vec3{1010.0f, -3.0f, 970.08f}, 0.0f);
    f.ocean().admin_teleport(kMate, Vec3{1010.0f, -7.0f, 970.08f}, 0.0f);
    f.hub.coastal_swimmer_positions.clear();
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kSwimmer).region_id, kOceanRegionId) << "the mouth is not open far enough";
    w.gape = 0.5f;
    // The teleport's floor may lift the swimmers; keep their depths as set.
    f.ocean().find_player_combatant_mut(kSwimmer)->pos.y = -3.0f;
    f.ocean().find_player_combatant_mut(kMate)->pos.y = -7.0f;
    f.hub.step_seamless_coastal_handoffs();
    EXPECT_EQ(f.s(kSwimmer).region_id, kWhaleBellyRegionId);
    EXPECT_EQ(f.s(kMate).region_id, kOceanRegionId);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Through the hub's own step: a swimmer seen outside the ring and then
// inside it comes ashore; one put straight inside has crossed nothing.
TEST(CoastalHandoffs, TheHubStepCarriesASwimmerAshore) {
    CoastFixture f;
    f.hub.set_local_sandbox_mode(true);
    ASSERT_TRUE(f.hub.embark_to_ocean(kSwimmer));
    auto teleport = [&](float dx) {
        AdminTuningMsg m{};
        m.command = static_cast<uint8_t>(AdminCommand::Teleport);
        m.teleport_pos = Vec3{f.centre.x + dx, 0.0f, f.centre.z};
        uint64_t region = 0;
        f.hub.apply_admin(kSwimmer, m, region);
        f.hub.step(0);
    };
    teleport(200.0f);
    EXPECT_EQ(f.s(kSwimmer).region_id, kOceanRegionId) << "first seen inside the ring";
    teleport(240.0f);
    EXPECT_EQ(f.s(kSwimmer).region_id, kOceanRegionId);
    teleport(200.0f);
    EXPECT_EQ(f.s(kSwimmer).region_id, kEarthIsland);
}

}  // namespace
}  // namespace tw
