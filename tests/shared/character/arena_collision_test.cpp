/*
 * Places a body in an arena, runs the collision step and checks where it ends up and whether it
 * counts as grounded. Small cases cover the push-out shapes, floor snapping, ceilings, the lift,
 * room walls, trees and live buildings; two scripted walks then compare whole paths bit for bit.
 * The single-step cases use a new cache per call, while the walks and the layout test keep one
 * across ticks, as the cached building layouts are meant to be reused. The step itself moves the
 * body by its velocity, so callers set velocity first and read the position afterwards.
 */
#include "shared/character/arena_collision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/ecology/living_flora.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using arena_collision_detail::push_out_of_box;
using arena_collision_detail::push_out_of_circle;

bool grounded(const CombatantState& c) { return (cf::status_flags(c) & cf::kStatusGrounded) != 0; }

// The grounded flag is an input as well as a result: it says how the body stood before the step,
// and at y 0.25 it decides whether the body is snapped down.
CombatantState body(Vec3 p, Vec3 v = Vec3{}, bool on_ground = false) {
    CombatantState s;
    s.pos = p;
    s.vel = v;
    cf::status_flags(s) = on_ground ? cf::kStatusGrounded : 0;
    return s;
}

// With the default dt of 0 velocity moves nothing, so a test sees only the corrections; it still
// matters as a direction, since a rising body is not snapped. The cache lives for one call, which
// keeps the cases independent.
void step(ArenaId arena, CombatantState& s, float dt = 0.0f, const LivingFloraSim* flora = nullptr,
          uint8_t lift = 0, uint8_t lift_prev = 0, IslandBiome biome = IslandBiome::HomeFjord, uint64_t seed = 0) {
    ArenaCollisionCache cache;
    predict_arena_collision_ext(cache, arena, biome, seed, s, dt, flora, 0, lift, lift_prev, nullptr, 0, 0, nullptr);
}

TEST(ArenaPushOuts, CircleAndBoxRules) {
    float x = 1.0f, z = 2.0f;
    // At the exact centre there is no direction to push in. From x 1.5 the offset is 0.5 along x
    // alone, so the body lands on the rim at 1 + 0.9 = 1.9 and z stays.
    push_out_of_circle(x, z, 1.0f, 2.0f, 0.9f);  // exactly at the centre: stays
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(z, 2.0f);
    x = 1.5f;
    push_out_of_circle(x, z, 1.0f, 2.0f, 0.9f);
    EXPECT_FLOAT_EQ(x, 1.9f);
    EXPECT_EQ(z, 2.0f);
    // Equal penetration on both axes pushes along z, to the side the body is on.
    x = 0.5f, z = 0.5f;
    // Both axes are 0.5 deep in a box of half size 1, and the tie goes to z, which moves to 1.
    push_out_of_box(x, z, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(z, 1.0f);
    // The last argument pads the half sizes: 0.2 + 0.34 = 0.54 on x and 1.34 on z. Depth is 0.54
    // on x against 1.34 - 0.7 = 0.64 on z, so x is the shorter way out.
    x = 0.0f, z = -0.7f;  // centre line counts as the positive side on x only
    push_out_of_box(x, z, 0.0f, 0.0f, 0.2f, 1.0f, 0.34f);
    EXPECT_EQ(x, 0.54f);
    x = 2.0f;
    push_out_of_box(x, z, 0.0f, 0.0f, 0.2f, 1.0f, 0.34f);  // outside: untouched
    EXPECT_EQ(x, 2.0f);
}

TEST(ArenaCollision, SnapUpAndDownLimits) {
    struct Case { float y; bool g0; bool snapped; };
    // The floor is at 0. A body below it is lifted from 0.6 down but not from 0.7, grounded or not
    // in between; a body above it is pulled down from 0.25 only if it was grounded, and not from
    // 0.27.
    for (const Case& c : std::initializer_list<Case>{
             {-0.6f, false, true}, {-0.7f, false, false}, {0.25f, true, true}, {0.25f, false, false},
             {0.27f, true, false}, {0.0f, false, true}}) {
        CombatantState s = body(Vec3{2.0f, c.y, 1.0f}, Vec3{}, c.g0);
        step(ArenaId::DungeonEarth, s);
        EXPECT_EQ(s.pos.y == 0.0f, c.snapped) << c.y << " " << c.g0;
        // The flag is recomputed, not kept: the row at 0.27 enters grounded, misses the snap and
        // must leave airborne.
        EXPECT_EQ(grounded(s), c.snapped || (c.g0 && c.y <= 0.05f)) << c.y;
    }
    // A body that rises is never snapped.
    CombatantState r = body(Vec3{2.0f, -0.1f, 1.0f}, Vec3{0.0f, 0.5f, 0.0f});
    // At 0.1 below the floor a resting body would be lifted, so the upward speed alone is what
    // keeps this one in place.
    step(ArenaId::DungeonEarth, r);
    EXPECT_EQ(r.pos.y, -0.1f);
}

TEST(ArenaCollision, CeilingPressesDown) {
    // Dungeon ceiling at 5.2: a head 1.5 m under it is pressed to 5.2 - 1.72.
    CombatantState s = body(Vec3{2.0f, 5.2f - 1.5f, 1.0f}, Vec3{0.0f, 3.0f, 0.0f});
    step(ArenaId::DungeonEarth, s);
    EXPECT_EQ(s.pos.y, 5.2f - 1.72f);
    // The upward speed is cleared with the press, otherwise the body would push into the ceiling
    // again on the next tick.
    EXPECT_EQ(s.vel.y, 0.0f);
    // The open wind dungeon has no ceiling.
    CombatantState w = body(Vec3{2.0f, 5.2f - 1.5f, 7.0f}, Vec3{0.0f, 3.0f, 0.0f});
    step(ArenaId::DungeonWind, w);
    EXPECT_EQ(w.pos.y, 5.2f - 1.5f);
}

TEST(ArenaCollision, MausoleumLiftCarriesItsRider) {
    // The lift's height is a byte over a travel of 3.2: 0 stands for 34.0 and 255 for 30.8. Byte
    // 100 gives about 32.745 and 110 about 32.620, so the platform sinks by about 0.125 in this
    // step.
    const float y100 = 34.0f - 3.2f * 100.0f / 255.0f;
    const float y110 = 34.0f - 3.2f * 110.0f / 255.0f;
    CombatantState s = body(Vec3{-72.0f, y100, -9.5f}, Vec3{}, true);
    // The current lift byte comes before the previous one. The rider stands exactly at the
    // previous height, which is how the step can tell that the platform carries it, and must end
    // exactly at the current one.
    step(ArenaId::GraveyardHub, s, 1.0f / 60.0f, nullptr, 110, 100);
    EXPECT_EQ(s.pos.y, y110);
    EXPECT_TRUE(grounded(s));
    // Off the platform nothing carries.
    CombatantState o = body(Vec3{-72.0f, y100, -12.0f}, Vec3{}, false);
    step(ArenaId::GraveyardHub, o, 0.0f, nullptr, 110, 100);
    EXPECT_NE(o.pos.y, y110);
}

TEST(ArenaCollision, CryptDoorway) {
    struct Case { float x, z, want_x, want_z; };
    // The door's half width is 0.75, so x 0.75 may pass and 0.76 may not. The passage limit 4.35
    // less 1.35 puts the wall at 3, and the 2.66 in the other rows keeps the body 0.34 inside it.
    for (const Case& c : std::initializer_list<Case>{
             {0.5f, 10.0f, 0.5f, 4.35f},     // through the door, at most 1.35 beyond the wall
             {0.75f, 3.5f, 0.75f, 3.5f},     // inside the doorway span
             {0.76f, 3.5f, 0.76f, 2.66f},    // beside it: the wall holds
             {2.9f, 1.0f, 2.66f, 1.0f},      // side wall
             {0.0f, -3.0f, 0.0f, -2.66f},    // back wall
         }) {
        CombatantState s = body(Vec3{c.x, 0.0f, c.z});
        step(ArenaId::EmptyCryptCell, s);
        EXPECT_FLOAT_EQ(s.pos.x, c.want_x) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(s.pos.z, c.want_z) << c.x << " " << c.z;
    }
    // Sliding sideways out of the passage puts the body back behind the wall.
    CombatantState p = body(Vec3{0.3f, 0.0f, 3.6f}, Vec3{3.0f, 0.0f, 0.0f});
    step(ArenaId::EmptyCryptCell, p, 0.25f);
    EXPECT_FLOAT_EQ(p.pos.x, 1.05f);
    EXPECT_FLOAT_EQ(p.pos.z, 2.66f);
    // The sarcophagus: padded half sizes (0.96, 1.49) around (1.25, -1.1);
    // the nearer face is +x.
    CombatantState q = body(Vec3{1.25f, 0.0f, -1.0f});
    step(ArenaId::EmptyCryptCell, q);
    EXPECT_FLOAT_EQ(q.pos.x, 2.21f);
    EXPECT_FLOAT_EQ(q.pos.z, -1.0f);
}

TEST(ArenaCollision, FixedRoomPillarsAndBounds) {
    // Far outside on both axes, the body is clamped on each axis separately and ends in the
    // corner.
    CombatantState s = body(Vec3{20.0f, 0.0f, -20.0f});
    step(ArenaId::TempleCourtyard, s);
    EXPECT_EQ(s.pos.x, 14.45f);
    EXPECT_EQ(s.pos.z, -14.45f);
    CombatantState c = body(Vec3{5.2f, 0.0f, 4.0f});  // on a column's centre: not moved by it
    step(ArenaId::TempleCourtyard, c);
    EXPECT_EQ(c.pos.x, 5.2f);
    // Half a metre from the pillar's centre along x only, so the push has no z part and ends at
    // the padded radius of 0.82.
    CombatantState d = body(Vec3{4.4f + 0.5f, 0.0f, 4.2f});
    step(ArenaId::DungeonFire, d);
    EXPECT_FLOAT_EQ(d.pos.x, 4.4f + 0.82f);
    // Arenas without walls stop after the floor.
    CombatantState o = body(Vec3{500.0f, 0.0f, 500.0f});
    step(ArenaId::RaidSanctum, o);
    EXPECT_EQ(o.pos.x, 500.0f);
}

TEST(ArenaCollision, LivingPlantsStandInForTreeTrunks) {
    ScatterBoxCache scatter;
    const auto& boxes = cached_arena_scatter_boxes(scatter, ArenaId::ForestVoid, IslandBiome::HomeFjord, 0);
    ASSERT_FALSE(boxes.empty());
    const ScatterColliderBox& trunk = boxes[0];
    ASSERT_EQ(trunk.kind, ArenaObstacleKind::TreeTrunk);
    // Inside the trunk but off its centre on both axes, so the run without living plants has a
    // direction to be pushed in.
    const Vec3 start{trunk.center.x + 0.1f, 0.0f, trunk.center.z + 0.05f};
    LivingFloraSim flora;
    IslandObstacle tree;
    // The living tree stands 0.7 from the trunk's centre, just near enough to replace it. The
    // generated trunk then no longer collides, and body a keeps its x and z.
    tree.pos = Vec3{trunk.center.x + 0.7f, 0.0f, trunk.center.z};
    flora.obstacles.push_back(tree);
    flora.plants.push_back(FloraPlantSlot{});  // a dead slot: the list is not empty
    CombatantState a = body(start);
    step(ArenaId::ForestVoid, a, 0.0f, &flora);
    EXPECT_EQ(a.pos.x, start.x);
    EXPECT_EQ(a.pos.z, start.z);
    CombatantState b = body(start);
    step(ArenaId::ForestVoid, b);
    // Without living plants the generated trunk applies and the body must move on at least one
    // axis. This result is the reference for the rock case below.
    EXPECT_NE(b.pos.x == start.x && b.pos.z == start.z, true);
    // A rock obstacle, or a tree farther than 0.75 m, does not stand in.
    flora.obstacles[0].is_rock = 1;
    CombatantState c = body(start);
    step(ArenaId::ForestVoid, c, 0.0f, &flora);
    EXPECT_EQ(c.pos.x, b.pos.x);
    EXPECT_EQ(c.pos.z, b.pos.z);
}

TEST(LiveBuildings, EmptyListAndFarBuildingsLeaveTheBody) {
    BuildingLayoutCache layouts;
    CombatantState s = body(Vec3{3.0f, 1.0f, 4.0f}, Vec3{0.0f, 2.0f, 0.0f});
    // Whole states are compared, so a building that does not apply may not touch velocity or flags
    // either.
    const CombatantState before = s;
    resolve_live_buildings_collision(layouts, s, ArenaId::BiomeIsland, IslandBiome::Earth, 7, {});
    EXPECT_EQ(s, before);
    DestructibleBuildingNet far;
    far.position = Vec3{100.0f, 0.0f, 100.0f};
    far.half_extents = Vec3{4.0f, 3.0f, 4.0f};
    far.kind = 224;
    resolve_live_buildings_collision(layouts, s, ArenaId::BiomeIsland, IslandBiome::Earth, 7, {far});
    EXPECT_EQ(s, before);
    // Standing inside a building's wall is pushed out of it.
    DestructibleBuildingNet near = far;
    near.position = Vec3{3.0f, 1.0f, 4.0f};
    near.destructible_byte = 255;
    resolve_live_buildings_collision(layouts, s, ArenaId::BiomeIsland, IslandBiome::Earth, 7, {near});
    // The resolve works in the horizontal plane: the body's height is not changed by it.
    EXPECT_EQ(s.pos.y, before.pos.y);
    // Gone buildings are skipped.
    near.material = 2;
    // Starts again from the saved state, because the call above may have moved s.
    CombatantState g = before;
    resolve_live_buildings_collision(layouts, g, ArenaId::BiomeIsland, IslandBiome::Earth, 7, {near});
    EXPECT_EQ(g, before);
}

TEST(LiveBuildings, StepSolvesALayoutOnceUntilItsRecordChanges) {
    // A body walks into a settlement house on a biome island. Stepped with
    // one cache kept across ticks and, beside it, with a fresh cache every
    // tick (a solve per tick): the bits agree, and the kept cache solves the
    // layout once until damage or build progress changes the record.
    const ArenaId arena = ArenaId::BiomeIsland;
    const IslandBiome biome = IslandBiome::Earth;
    const uint64_t seed = 7;
    const Vec3 at{3.0f, 0.0f, 4.0f};
    // The floor height under the start point; the body and the house both stand on it.
    const float ground =
        arena_support_floor_y_raw_ext(arena, biome, seed, at.x, at.z, 60.0f, nullptr, 0, nullptr, 0, 0);
    std::vector<DestructibleBuildingNet> list(1);
    list[0].id = 5;
    list[0].kind = 224;
    // The house spans x 1 to 9 around its centre at 5, so the body starts within the footprint at
    // 3 and walks towards +x.
    list[0].position = Vec3{at.x + 2.0f, ground, at.z};
    list[0].half_extents = Vec3{4.0f, 3.0f, 4.0f};
    list[0].destructible_byte = 255;
    ArenaCollisionCache kept;
    CombatantState a = body(Vec3{at.x, ground, at.z}, Vec3{}, true);
    CombatantState b = a;
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // The velocity is set anew on each tick because a wall contact may have changed it.
            // Both bodies get the same value, so a difference can come only from the cache.
            a.vel.x = b.vel.x = 2.0f;
            predict_arena_collision_ext(kept, arena, biome, seed, a, 1.0f / 60.0f, nullptr, 0, 0, 0, &list, 0, 0,
                                        nullptr);
            ArenaCollisionCache fresh;
            predict_arena_collision_ext(fresh, arena, biome, seed, b, 1.0f / 60.0f, nullptr, 0, 0, 0, &list, 0, 0,
                                        nullptr);
            // A failed ASSERT leaves only the lambda, not the test: the ticks stop, and the
            // counter checks after the call still run.
            ASSERT_EQ(a, b) << i;
            ASSERT_EQ(fresh.layouts.solves, 1u);
        }
    };
    run(40);
    EXPECT_EQ(kept.layouts.solves, 1u);
    // One layout lookup per tick: 40 ticks are 1 solve and 39 hits. Each later run of 5 ticks
    // after a change adds 1 solve and 4 hits, giving 43 and then 47.
    EXPECT_EQ(kept.layouts.hits, 39u);
    // Unhindered, 40 ticks at speed 2 would cover 80 / 60, about 1.33.
    EXPECT_NE(a.pos.x, at.x + 40.0f * 2.0f / 60.0f);  // the house's wall stopped the walk
    // Damage arrives: solved once more, then hits again.
    list[0].destructible_value = 0x0000AAAAu;
    list[0].destructible_word = 300;
    run(5);
    EXPECT_EQ(kept.layouts.solves, 2u);
    EXPECT_EQ(kept.layouts.hits, 43u);
    // Build progress changes: once more.
    list[0].destructible_byte = 90;
    list[0].flags = 8;
    run(5);
    EXPECT_EQ(kept.layouts.solves, 3u);
    EXPECT_EQ(kept.layouts.hits, 47u);
}

// A scripted walk: per tick the velocity follows the script, gravity acts
// while airborne, and the collision step resolves the body.
struct ScriptLeg {
    int ticks;
    float vx, vz;
    // Takes effect only on the first tick of the leg, and only if the body is grounded then;
    // otherwise the jump is lost.
    bool jump;
};

// Returns the position after every 15th tick, counted across the legs and not per leg, so legs
// totalling 240 ticks give 16 samples.
std::vector<Vec3> walk(ArenaId arena, IslandBiome biome, uint64_t seed, Vec3 start,
                       std::initializer_list<ScriptLeg> legs) {
    ArenaCollisionCache cache;
    CombatantState s = body(start, Vec3{}, true);
    // The given height only serves the floor search; the walk begins on the floor that was found.
    s.pos.y = arena_support_floor_y_raw_ext(arena, biome, seed, start.x, start.z, start.y, nullptr, 0, nullptr, 0, 0);
    std::vector<Vec3> trace;
    const float dt = 1.0f / 60.0f;
    int tick = 0;
    for (const ScriptLeg& leg : legs) {
        for (int i = 0; i < leg.ticks; ++i, ++tick) {
            s.vel.x = leg.vx;
            s.vel.z = leg.vz;
            // The flag read here was set by the previous tick's collision step. A jump therefore
            // moves at the full 4.5 on its first tick and loses 9.81 / 60 on each one after. From
            // 0.8, fifteen ticks reach 0.8 + (15 * 4.5 - 105 * 0.1635) / 60 = 1.63888, the height
            // in the hub table.
            if (grounded(s)) {
                s.vel.y = (leg.jump && i == 0) ? 4.5f : 0.0f;
            } else {
                s.vel.y -= 9.81f * dt;
            }
            // One cache serves the whole walk, so a result that depended on stale cache contents
            // would show in the trace.
            predict_arena_collision_ext(cache, arena, biome, seed, s, dt, nullptr, 0, 0, 0, nullptr, 0, 0, nullptr);
            if (tick % 15 == 14) trace.push_back(s.pos);
        }
    }
    return trace;
}

void expect_trace(const std::vector<Vec3>& got, const uint32_t (*want)[3], size_t n, const char* name) {
    // The size is asserted first, since the loop indexes both arrays up to n.
    ASSERT_EQ(got.size(), n) << name;
    for (size_t i = 0; i < n; ++i) {
        // Bits are compared instead of values, so a change in the last place fails, and so would a
        // zero of the other sign. Reordering float operations in the step can be enough to break a
        // trace.
        const uint32_t b[3] = {std::bit_cast<uint32_t>(got[i].x), std::bit_cast<uint32_t>(got[i].y),
                               std::bit_cast<uint32_t>(got[i].z)};
        EXPECT_EQ(b[0], want[i][0]) << name << " " << i;
        EXPECT_EQ(b[1], want[i][1]) << name << " " << i;
        EXPECT_EQ(b[2], want[i][2]) << name << " " << i;
    }
}

TEST(ArenaCollisionGolden, HubWalk) {
    // Down the port street, into the benches, a jump, and back past the tavern.
    const std::vector<Vec3> trace = walk(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, Vec3{-4.0f, 3.0f, 56.5f},
                                         {{60, 3.0f, 1.0f, false},
                                          {45, 0.0f, 3.0f, false},
                                          {45, 2.5f, -2.5f, true},
                                          {60, -4.0f, 0.5f, false},
                                          {30, -1.0f, -3.0f, true}});
    // Row k is the position after tick 15k + 15; the decimals beside it are rounded and take no
    // part in the test. The second leg would reach z 59.75 unhindered, but the benches hold it at
    // 58.31 for two samples.
    static const uint32_t kWant[][3] = {
        {0xc0500003u, 0x3f4cccd0u, 0x4262ffffu},  // -3.25 0.8 56.75
        {0xc0200006u, 0x3f4cccd0u, 0x4263fffeu},  // -2.5 0.8 57
        {0xbfe00012u, 0x3f4cccd0u, 0x4264fffdu},  // -1.75 0.8 57.25
        {0xbf800018u, 0x3f4cccceu, 0x4265fffcu},  // -1 0.8 57.5
        {0xbf800018u, 0x3f4cccceu, 0x4268fff9u},  // -1 0.8 58.25
        {0xbf800018u, 0x3f4cccceu, 0x42693d71u},  // -1 0.8 58.31
        {0xbf800018u, 0x3f4cccceu, 0x42693d71u},  // -1 0.8 58.31
        {0xbec00059u, 0x3fd1c6a9u, 0x4266bd6cu},  // -0.375003 1.63888 57.685
        {0x3e7fff4fu, 0x3feeac07u, 0x42643d67u},  // 0.249997 1.86462 57.06
        {0x3f5fffd6u, 0x3fbd1683u, 0x4261bd62u},  // 0.874997 1.47725 56.4349
        {0xbe0000a6u, 0x3f4cccccu, 0x42623d69u},  // -0.125002 0.8 56.56
        {0xbf900015u, 0x3f4cccceu, 0x4262bd70u},  // -1.125 0.8 56.685
        {0xc008000du, 0x3f4cccd0u, 0x42633d77u},  // -2.125 0.8 56.81
        {0xc0480009u, 0x3f4cccd0u, 0x4263bd7eu},  // -3.125 0.8 56.9351
        {0xc0580008u, 0x3fd1c6aau, 0x4260bd81u},  // -3.375 1.63888 56.1851
        {0xc0680007u, 0x3feeac08u, 0x425dbd84u},  // -3.625 1.86462 55.4351
    };
    expect_trace(trace, kWant, std::size(kWant), "hub");
}

TEST(ArenaCollisionGolden, BiomeIslandWalk) {
    // From the trail head into the cave throat and against its walls.
    const IslandBiome biome = IslandBiome::Earth;
    const uint64_t seed = island_effective_seed(0, biome);
    // The start is taken relative to the configured trail head, so the rows below depend on that
    // setting as well as on the seed and the terrain.
    const float z0 = island_biome_config(biome).trail_start_z;
    // The height of 40 is only where the floor search begins; the first sample is already down at
    // 7.72.
    const std::vector<Vec3> trace = walk(ArenaId::BiomeIsland, biome, seed, Vec3{0.5f, 40.0f, z0 + 3.0f},
                                         {{60, 0.0f, -3.0f, false},
                                          {45, 3.5f, -1.0f, false},
                                          {45, -3.5f, -2.0f, true},
                                          {60, 2.0f, -3.0f, false},
                                          {30, 0.0f, 4.0f, false}});
    // The second leg would carry x from 0.5 to 3.125, but the wall stops it at 1.81 and it slides
    // on along z. In the fourth leg x reaches 1.185 freely, as -0.815 + 60 * 2 / 60.
    static const uint32_t kWant[][3] = {
        {0x3f000000u, 0x40f71568u, 0xc24efffdu},  // 0.5 7.72136 -51.75
        {0x3f000000u, 0x40f7e948u, 0xc251fffau},  // 0.5 7.74723 -52.5
        {0x3f000000u, 0x40f8c26eu, 0xc254fff7u},  // 0.5 7.77373 -53.25
        {0x3f000000u, 0x40f99a5du, 0xc257fff4u},  // 0.5 7.80009 -54
        {0x3fb00004u, 0x40f99a5du, 0xc258fff3u},  // 1.375 7.80009 -54.25
        {0x3fe7ae14u, 0x40f99a5du, 0xc259fff2u},  // 1.81 7.80009 -54.4999
        {0x3fe7ae14u, 0x40f99a5du, 0xc25afff1u},  // 1.81 7.80009 -54.7499
        {0x3f6f5c1au, 0x410a3937u, 0xc25cffefu},  // 0.934999 8.63897 -55.2499
        {0x3d75c190u, 0x410dd5e3u, 0xc25effedu},  // 0.059999 8.86472 -55.7499
        {0xbf50a3e8u, 0x4107a333u, 0xc260ffebu},  // -0.815001 8.47734 -56.2499
        {0xbea147c8u, 0x40f99a5du, 0xc263ffe8u},  // -0.315001 7.80009 -56.9999
        {0x3e3d706fu, 0x40f99a5du, 0xc266ffe5u},  // 0.184999 7.80009 -57.7499
        {0x3f2f5c1eu, 0x40f99a5du, 0xc269ffe2u},  // 0.684999 7.80009 -58.4999
        {0x3f97ae10u, 0x40f99a5du, 0xc26cffdfu},  // 1.185 7.80009 -59.2499
        {0x3f97ae10u, 0x40f99a5du, 0xc268ffe3u},  // 1.185 7.80009 -58.2499
        {0x3f97ae10u, 0x40f99a5du, 0xc264ffe7u},  // 1.185 7.80009 -57.2499
    };
    expect_trace(trace, kWant, std::size(kWant), "island");
}

}  // namespace
}  // namespace tw
