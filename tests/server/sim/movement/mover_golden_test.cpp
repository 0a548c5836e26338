// A scripted input stream walked over open ground by the server's mover and
// by the shared arena collision (the client's fixed-arena step): on ground
// without obstacles both give the same position every tick, and golden
// positions pin the walk bit for bit, in the hub and on a biome island.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "server/sim/region_test_support.h"
#include "shared/character/arena_collision.h"
#include "shared/character/locomotion.h"

namespace tw {
namespace {

struct Input {
    float right, forward;
    uint16_t buttons;
    int ticks;
};
// Walk, walk diagonally, sprint, strafe left, stand.
constexpr Input kScript[] = {{0.0f, 1.0f, 0, 60}, {0.7f, 0.7f, 0, 40}, {0.0f, 1.0f, 1, 50}, {-1.0f, 0.0f, 0, 30},
                             {0.0f, 0.0f, 0, 20}};

struct Golden {
    int tick;
    Vec3 pos;
};

void walk_and_compare(ArenaSim& sim, float x, float z, ArenaId arena, IslandBiome biome, uint64_t seed,
                      const Golden (&golden)[3]) {
    const Vec3 start{x, sim.eval_support_floor_y(x, 40.0f, z), z};
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, start);
    s.was_grounded = 1;
    s.fall_peak_y = start.y;
    CombatantState shared = s.state;
    ArenaCollisionCache cache;
    int t = 0;
    size_t g = 0;
    for (const Input& in : kScript) {
        for (int i = 0; i < in.ticks; ++i, ++t) {
            s.last_input.move_right = in.right;
            s.last_input.move_forward = in.forward;
            s.last_input.buttons = in.buttons;
            sim.step_world_mover(0);
            integrate_character_velocity(shared, in.right, in.forward, in.buttons, kRegionDt, sim.tuning, &s.backpack,
                                         0);
            predict_arena_collision_ext(cache, arena, biome, seed, shared, kRegionDt, nullptr, 0, 0, 0, nullptr, 0, 0,
                                        nullptr);
            ASSERT_EQ(s.state.pos, shared.pos) << "tick " << t;
            if (g < 3 && golden[g].tick == t) {
                EXPECT_EQ(s.state.pos, golden[g].pos) << "tick " << t;
                ++g;
            }
        }
    }
    EXPECT_EQ(g, 3u);
}

TEST(MoverGolden, HubWalkAgreesWithTheSharedCollision) {
    const Golden golden[3] = {
        {59, {-0x1.4p+4f, 0x1.8bcf52p+3f, -0x1.2bee8ep+6f}},
        {119, {-0x1.16516ep+4f, 0x1.85d2b4p+3f, -0x1.3ecd9p+6f}},
        {199, {-0x1.3ce6d4p+4f, 0x1.873744p+3f, -0x1.50b41cp+6f}},
    };
    auto sim = region_test::make_region();
    walk_and_compare(*sim, -20.0f, -70.0f, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHubWorldSeed, golden);
}

TEST(MoverGolden, BiomeIslandWalkAgreesWithTheSharedCollision) {
    const Golden golden[3] = {
        {59, {0x0p+0f, 0x1.576c66p+3f, -0x1.df74dep+3f}},
        {119, {0x1.4d74b2p+1f, 0x1.498a16p+3f, -0x1.3b36a2p+4f}},
        {199, {0x1.8c952p-3f, 0x1.3c304cp+3f, -0x1.82d09cp+4f}},
    };
    auto sim = region_test::make_region();
    ProcgenDesc island;
    island.kind = 3;
    island.palette = 1;  // earth
    island.seed = 0x5151;
    sim->set_arena_procgen(ArenaId::BiomeIsland, island);
    walk_and_compare(*sim, 0.0f, -10.0f, ArenaId::BiomeIsland, IslandBiome::Earth, 0x5151, golden);
}

}  // namespace
}  // namespace tw
