// The graveyard hub's wandering packs: where they roam, that the town never
// wakes them, and that a player walking up to one does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kWpTestPlaza{-72.0f, 34.0f, -24.0f};

float wp_test_plan_distance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(WanderingPacks, TheHubsPacksPatrolDryLandFarFromTown) {
    auto other = make_region();
    other->set_arena(ArenaId::ForestVoid);
    EXPECT_EQ(other->seed_wandering_monster_packs(), 0u);
    EXPECT_TRUE(other->alife.packs.empty());

    auto sim = make_region();
    ASSERT_EQ(sim->seed_wandering_monster_packs(), 3u);
    ASSERT_EQ(sim->alife.routes.size(), 3u);
    // The plaza, the harbour landing, the megadungeon lift and the colosseum.
    const Vec3 town[] = {kWpTestPlaza, {4.4f, 0.8f, 62.0f}, {-52.2f, 2.0f, 12.2f}, {68.0f, 0.0f, 24.0f}};
    for (size_t p = 0; p < sim->alife.packs.size(); ++p) {
        SCOPED_TRACE(p);
        const Tier3PackState& pack = sim->alife.packs[p];
        EXPECT_NE(pack.members, 0);
        EXPECT_EQ(pack.route_cursor / 4, p) << "each pack walks its own route";
        const MonsterALifeManager::PatrolRoute& r = sim->alife.routes[p];
        float low = 1e9f, high = -1e9f;
        for (int w = 0; w < 4; ++w) {
            const Vec3 at{alife_metres(r.x[w]), 0.0f, alife_metres(r.z[w])};
            const float ground = sim->alife_ground_height(at.x, at.z);
            EXPECT_GT(ground, 2.0f) << "waypoint " << w << " on land";
            low = std::min(low, ground);
            high = std::max(high, ground);
            // Promotion reaches 65 m; members ring their waypoint at 2.2 m.
            for (const Vec3& t : town) EXPECT_GT(wp_test_plan_distance(at, t), 80.0f) << "waypoint " << w;
        }
        EXPECT_LT(high - low, 6.0f) << "a route keeps to one level";
    }
}

TEST(WanderingPacks, TheTownNeverWakesThemButAClimberDoes) {
    auto sim = make_region();
    sim->seed_wandering_monster_packs();
    place_player(*sim, 0, kWpTestPlaza);
    for (uint32_t t = 0; t < 900; ++t) {
        sim->tick = t;
        sim->step_monster_alife_and_flow_fields();
    }
    EXPECT_FALSE(sim->alife.tier2.empty()) << "within 220 m the packs walk unseen at tier 2";
    EXPECT_TRUE(sim->alife.links.empty()) << "nobody in the plaza wakes a monster";

    // Up on the western plateau, in the middle of the hounds' beat.
    const Vec3 beat{-65.0f, sim->alife_ground_height(-65.0f, -130.0f), -130.0f};
    sim->slots[0].state.pos = beat;
    for (uint32_t t = 900; t <= 906; ++t) {
        sim->tick = t;
        sim->step_monster_alife_and_flow_fields();
    }
    int hounds = 0;
    for (const ArenaSim::CombatantSlot& s : sim->slots) {
        if (s.active == 1 && sim->alife.is_tier1_monster(s.state.entity_id))
            hounds += std::strcmp(s.state.name, "Barrow Hound") == 0 ? 1 : 0;
    }
    EXPECT_EQ(hounds, 4) << "the whole pack takes slots";
}

}  // namespace
}  // namespace tw
