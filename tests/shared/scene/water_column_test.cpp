/*
 * Checks what a point in the world learns about water: the column's surface, floor and flow, the
 * push of waterfalls, the current, and the swimming state of a body. The first tests use values
 * that can be worked out by hand, and a golden table then holds twelve columns bit for bit. The
 * closing tests deal with reuse: a column sampled once may be handed to the current and
 * environment functions, and must give the same bits as letting them sample it themselves. They
 * also check the predicate that says when two sets of arguments share a column.
 */
#include "shared/scene/water_column.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;

// Flood comes before biome and seed here, unlike in the sampling function, because it is the
// argument the hub cases vary.
IslandWaterColumn col(ArenaId a, Vec3 p, uint8_t flood = 0, IslandBiome b = IslandBiome::HomeFjord,
                      uint64_t seed = 0) {
    return sample_island_water_column(a, b, seed, p, flood);
}

TEST(WaterColumn, FixedArenas) {
    const IslandWaterColumn ocean = col(ArenaId::OpenOcean, {500, -3, 500});
    EXPECT_TRUE(ocean.in_water);
    EXPECT_FALSE(ocean.inland);
    EXPECT_EQ(ocean.surface_y, 0.0f);
    EXPECT_EQ(ocean.floor_y, -18.0f);
    // Depth is surface minus floor: 0 - (-18) = 18.
    EXPECT_EQ(ocean.depth, 18.0f);
    EXPECT_FALSE(ocean.in_nappe);
    // The second point is 50 above the origin and still reports water. in_water says that the
    // column holds water, not that the point is beneath the surface; a caller has to compare
    // heights itself.
    for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{1e4f, 50, -1e4f}}) {
        const IslandWaterColumn pi = col(ArenaId::PersonalIsland, p);
        EXPECT_TRUE(pi.in_water);
        EXPECT_EQ(pi.surface_y, -0.35f);
        EXPECT_EQ(pi.floor_y, -8.0f);
    }
    // Distance from the centre decides here: dry in the middle, moat at x = 30.
    EXPECT_FALSE(col(ArenaId::GuildFortress, {0, 0, 0}).in_water);
    const IslandWaterColumn moat = col(ArenaId::GuildFortress, {30, 0, 0});
    EXPECT_TRUE(moat.in_water);
    EXPECT_EQ(moat.surface_y, -1.65f);
    EXPECT_EQ(moat.depth, 4.35f);
    const IslandWaterColumn none = col(ArenaId::TempleCourtyard, {0, 0, 0});
    EXPECT_FALSE(none.in_water);
    // Without water both heights hold the sentinel, so they must not be used in arithmetic before
    // in_water is checked.
    EXPECT_EQ(none.surface_y, kNoWaterY);
    EXPECT_EQ(none.floor_y, kNoWaterY);
}

TEST(WaterColumn, HubCasesInOrder) {
    // Flooded colosseum: nothing below flood level 3; a full flood stands at 6.2.
    EXPECT_FALSE(col(ArenaId::GraveyardHub, {68, 3, 24}, 2).in_water);
    const IslandWaterColumn full = col(ArenaId::GraveyardHub, {68, 3, 24}, 255);
    EXPECT_TRUE(full.inland);
    // Compared exactly, so the expected value is the float the calculation ends on, a step away
    // from 6.2f.
    EXPECT_EQ(full.surface_y, 6.1999997f);
    EXPECT_EQ(full.floor_y, 2.6f);
    // The floor under the flood depends on the place: 2.6 at the point above, -1.6 here.
    EXPECT_EQ(col(ArenaId::GraveyardHub, {60, 0, 17}, 255).floor_y, -1.6f);
    EXPECT_FALSE(col(ArenaId::GraveyardHub, {68, 3, 24}, 40).in_water);  // surface below the sand
    // The spring pool's centre.
    const IslandWaterColumn pool = col(ArenaId::GraveyardHub, {-76.5f, 0, 13.5f});
    EXPECT_TRUE(pool.in_pool);
    EXPECT_TRUE(pool.inland);
    EXPECT_EQ(pool.floor_y, -1.45f);
    // The surface stands at 0.95, so the depth is 0.95 + 1.45 = 2.4.
    EXPECT_FLOAT_EQ(pool.depth, 2.4f);
    // The sideways part has length 0.45: sqrt(0.171^2 + 0.416^2) is about 0.45. The upward 0.55 is
    // separate from it.
    EXPECT_NEAR(pool.flow.x, 0.171f, 1e-3f);
    EXPECT_NEAR(pool.flow.y, 0.55f, 1e-6f);
    EXPECT_NEAR(pool.flow.z, 0.416f, 1e-3f);
    // The dry middle and the harbour sea.
    EXPECT_FALSE(col(ArenaId::GraveyardHub, {0, 5, 0}).in_water);
    const IslandWaterColumn harbour = col(ArenaId::GraveyardHub, {30, -1, 90});
    EXPECT_TRUE(harbour.in_water);
    // The sea counts as water but not as inland, which is how a caller tells it from the pool or
    // the flood.
    EXPECT_FALSE(harbour.inland);
    EXPECT_EQ(harbour.surface_y, -0.35f);
    EXPECT_GE(harbour.depth, 0.0f);
}

// The pool's rim (5.6 m from its centre) and its height band (2.85 m about
// the pool surface) are inclusive: exactly on them the pool reports, one
// float step beyond it does not. The direction turns at |e| = 0.25.
TEST(Waterfall, PlungePoolRimAndBandHitExactly) {
    // The home waterfall moved so that its pool centre is x = 0, where every
    // offset is a float of its own.
    WaterfallBallisticSpec hub = water_detail::home_waterfall_spec(true);
    // The pool centre lies 1.08 throw distances from the lip towards negative x. Giving the lip
    // that same product makes the subtraction below cancel to exactly 0.
    hub.lip_x = 1.08f * hub.throw_distance;
    const float cx = hub.lip_x - 1.08f * hub.throw_distance;
    ASSERT_EQ(cx, 0.0f);
    const float rim = 5.6f;
    // 1.5 below the pool surface is well inside the 2.85 band and clear of the sheet, so the rim
    // alone decides the two calls that follow.
    const float y = hub.bottom_y - 1.5f;
    Vec3 push{9, 9, 9};
    EXPECT_TRUE(water_detail::waterfall_spec_impulse(hub, {rim, y, hub.center_z}, push));
    EXPECT_FALSE(water_detail::waterfall_spec_impulse(hub, {std::nextafter(rim, 9.0f), y, hub.center_z}, push));

    // Height band, below the surface (the sheet's band lies above it).
    const float low = hub.bottom_y - 2.85f;
    // Checks that rounding left the distance at exactly 2.85; otherwise the inclusive limit would
    // not be what the next call tests.
    ASSERT_EQ(std::fabs(low - hub.bottom_y), 2.85f);
    EXPECT_TRUE(water_detail::waterfall_spec_impulse(hub, {cx, low, hub.center_z}, push));
    // Exactly at the centre there is no offset to point along, and the push is the one towards the
    // sheet, with a slight lift.
    EXPECT_EQ(push, (Vec3{-2.35f, 0.35f, 0.0f}));
    // One float step in height need not change the rounded difference from bottom_y, so the loop
    // keeps stepping down until the computed distance really exceeds 2.85.
    float below = std::nextafter(low, -1e9f);
    while (!(std::fabs(below - hub.bottom_y) > 2.85f)) below = std::nextafter(below, -1e9f);
    EXPECT_FALSE(water_detail::waterfall_spec_impulse(hub, {cx, below, hub.center_z}, push));

    // Straight back towards the sheet up to |e| = 0.25; beyond it, away and out.
    const float q = 0.25f;
    // The sign of push.x tells the two directions apart: negative is towards the sheet, positive
    // is outwards on this side of the centre.
    ASSERT_TRUE(water_detail::waterfall_spec_impulse(hub, {q, y, hub.center_z}, push));
    EXPECT_LT(push.x, 0.0f);
    ASSERT_TRUE(water_detail::waterfall_spec_impulse(hub, {std::nextafter(q, 9.0f), y, hub.center_z}, push));
    EXPECT_GT(push.x, 0.0f);
}

// Goes through the pool, the sheet in front of it and the specs that give no push, then checks
// that the sampling functions built on them report the same push at the same place. The two parts
// overlap at pool height, where the sheet takes precedence.
TEST(Waterfall, PlungePoolAndSheet) {
    const WaterfallBallisticSpec hub = water_detail::home_waterfall_spec(true);
    const float cx = hub.lip_x - 1.08f * hub.throw_distance;
    // Starts with values no waterfall gives, so a push left unwritten would fail the comparison.
    Vec3 push{9, 9, 9};
    ASSERT_TRUE(water_detail::waterfall_spec_impulse(hub, {cx, hub.bottom_y - 1.5f, hub.center_z}, push));
    EXPECT_EQ(push, (Vec3{-2.35f, 0.35f, 0.0f}));
    ASSERT_TRUE(water_detail::waterfall_spec_impulse(hub, {cx + 5.6f, hub.bottom_y - 1.5f, hub.center_z}, push));
    // A true result therefore does not promise a push that is more than zero; strength fades to
    // nothing at 5.6 from the centre.
    EXPECT_NEAR(length(push), 0.0f, 1e-6f);  // at the rim: reported, with no strength
    // At pool height the sheet's foot is within its thickness: the sheet pushes down.
    ASSERT_TRUE(water_detail::waterfall_spec_impulse(hub, {cx, hub.bottom_y, hub.center_z}, push));
    EXPECT_LT(push.x, 0.0f);
    // The downward sign shows that the sheet answered, since the pool at its centre pushes up by
    // 0.35.
    EXPECT_LT(push.y, 0.0f);
    // Outside the width, and inactive specs, never push.
    EXPECT_FALSE(water_detail::waterfall_spec_impulse(hub, {cx, hub.bottom_y, hub.center_z + 13.0f}, push));
    EXPECT_FALSE(water_detail::waterfall_spec_impulse(WaterfallBallisticSpec{}, {0, 0, 0}, push));
    // The home biome has no waterfall in this function; its spec comes from home_waterfall_spec.
    EXPECT_FALSE(water_detail::biome_waterfall_spec(IslandBiome::HomeFjord, 0, 0, 0).active);
    const WaterfallBallisticSpec wind = water_detail::biome_waterfall_spec(IslandBiome::Wind, 0, 0, 0);
    EXPECT_EQ(wind.drop, 20.5f);
    // The lip sits at 0.94 of 115 on the negative side, about x = -108.1.
    EXPECT_EQ(wind.lip_x, -0.94f * 115.0f);
    // The time of a free fall, sqrt(2 * drop / g): 2 * 20.5 = 41 over 8.65 gives about 2.18.
    EXPECT_FLOAT_EQ(wind.fall_time, std::sqrt(41.0f / 8.65f));
    // The ocean's water column reports the home waterfall's push.
    const IslandWaterColumn under = col(ArenaId::OpenOcean, {-118.0f - 1.08f * 2.38f, -1.5f, 34});
    EXPECT_TRUE(under.in_nappe);
    EXPECT_EQ(under.turbulence, 0.85f);
    EXPECT_EQ(under.flow, (Vec3{-2.35f, 0.35f, 0.0f}));
    // A charted island's waterfall pushes in the open ocean, with the island centre added.
    const SeaIsland earth = charted_sea_islands(0)[0];
    Vec3 imp;
    // The same centre formula, moved by the island's position: 0.94 of the radius to the lip, then
    // 1.08 * 1.68 = 1.81 further out, and 18 along z.
    const Vec3 pool{earth.pos.x - 0.94f * earth.radius - 1.08f * 1.68f, -1.5f, earth.pos.z + 18.0f};
    ASSERT_TRUE(sample_waterfall_nappe_impulse(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, pool, imp));
    EXPECT_EQ(imp, (Vec3{-2.35f, 0.35f, 0.0f}));
    EXPECT_FALSE(sample_waterfall_nappe_impulse(ArenaId::TempleCourtyard, IslandBiome::Earth, 0, pool, imp));
    // The output still held the push of the call before, so this shows that a miss clears it.
    EXPECT_EQ(imp, (Vec3{}));
}

// Checks the stream by itself first, then the function that picks the current for an arena. The
// expected values are sums written out from their parts, so a changed coefficient shows which part
// moved.
TEST(WaterCurrents, HighlandStreamAndUnified) {
    // Same x and z as the next call but 2.6 lower: the stream acts within a range of heights, not
    // on everything beneath it.
    EXPECT_EQ(sample_highland_stream_current({-88, 31.9f, 21.25f}), (Vec3{}));
    const Vec3 c = sample_highland_stream_current({-88, 34.5f, 21.25f});  // on the first leg's middle
    EXPECT_LT(c.x, 0.0f);
    EXPECT_GT(c.z, 0.0f);
    // 3.4 + 2.4 * 0.5 / 2 = 3.4 + 0.6, a speed of 4.0 in the horizontal plane.
    EXPECT_NEAR(hypot_f(c.x, c.z), 3.4f + 2.4f * 0.5f / 2.0f, 1e-4f);
    // The position of the hub's spring pool means nothing in another arena, so no current may come
    // back.
    EXPECT_EQ(sample_unified_island_water_current(ArenaId::PersonalIsland, IslandBiome::HomeFjord, 0,
                                                  {-76.5f, 0, 13.5f}, 0),
              (Vec3{}));
    // Open sea away from the falls is water without a current; a zero vector does not mean dry
    // land.
    EXPECT_EQ(sample_unified_island_water_current(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, {500, 0, 500}, 0),
              (Vec3{}));
    // Spring pool centre, body at 0.95 - 0.2: k = 0.38 + 0.62 * 0 ... at h = 0 k = 0.38 + 0.62 * 0.2 / 0.72.
    const Vec3 u = sample_unified_island_water_current(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0,
                                                       {-76.5f, 0.95f, 13.5f}, 0);
    // k is 0.38 + 0.62 * 0.278, about 0.552, which brings the sideways current of 0.171 down to
    // about 0.094.
    const float k = 0.38f + 0.62f * (0.2f / 0.72f);
    EXPECT_NEAR(u.x, 0.3799952f * 0.45f * k, 1e-6f);
    // Near the surface the pool gives no lift at all, so it cannot push a floating body out of the
    // water.
    EXPECT_EQ(u.y, 0.0f);
    const Vec3 deep = sample_unified_island_water_current(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0,
                                                          {-76.5f, -1.0f, 13.5f}, 0);
    // Deeper down the lift is there: 0.55 * 0.45 = 0.2475 upwards.
    EXPECT_NEAR(deep.y, 0.55f * 0.45f, 1e-6f);
}

// Moves one body through a column of open sea and reads its mode from height, vertical speed and
// lineage. The second half shows the cases that switch the environment off altogether: a ship, a
// rope, or an arena without water.
TEST(AquaticEnvironment, ModesAndDefaults) {
    CombatantState c;
    c.pos = Vec3{5000, 0, 5000};
    // Taken from the sea bed function itself, so a body placed at this height rests exactly on the
    // floor the sample reports.
    const float bed = ocean_bathymetry_height(5000, 5000, 0);
    struct Case { const char* name; float y; float vy; uint8_t lineage; uint8_t mode; uint8_t submerged; };
    // Mode 0 is out of the water, 1 at 0.3 deep, 2 at 1.0 deep and 3 at the bed. Mode 4 needs
    // three things at once: lineage 0 or 2, contact with the bed, and no upward speed. Take away
    // any one and the body is back in mode 3.
    const Case cases[] = {
        {"above the water", 1.0f, 0, 1, 0, 0},
        {"wading", -0.3f, 0, 1, 1, 1},
        {"at the surface", -1.0f, 0, 1, 2, 1},
        {"skeleton on the bed", bed, 0, 0, 4, 1},
        {"human on the bed", bed, 0, 1, 3, 1},
        {"skeleton rising off the bed", bed, 1.0f, 0, 3, 1},
        {"lineage 2 reads the skeleton row", bed, 0, 2, 4, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.pos.y = k.y;
        c.vel.y = k.vy;
        c.skull_variant = k.lineage;
        const AquaticEnvSample s = evaluate_aquatic_environment(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, c,
                                                                nullptr, 0);
        // Medium stays 1 even for the body above the surface; submerged and mode are what tell it
        // apart.
        EXPECT_EQ(s.medium, 1);
        EXPECT_EQ(s.mode, k.mode);
        EXPECT_EQ(s.submerged, k.submerged);
        EXPECT_EQ(s.surface_y, 0.0f);
        EXPECT_EQ(s.water_surface_y, 0.0f);
        EXPECT_EQ(s.floor_y, bed);
        EXPECT_EQ(s.ceiling_y, 1000.0f);
        EXPECT_EQ(s.depth, -bed);
        // The surface is at 0, so immersion is the height with its sign turned: 0.3 for the wader
        // and -1 for the body one metre above the water.
        EXPECT_EQ(s.immersion, -k.y);
        EXPECT_EQ(s.immersion_copy, s.immersion);
    }
    // Back on the bed, the deepest place, so that being aboard is the sole reason for the empty
    // result.
    c.pos.y = bed;
    c.parent_ship_id = 7;
    const AquaticEnvSample aboard =
        evaluate_aquatic_environment(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, c, nullptr, 0);
    EXPECT_EQ(aboard.medium, 0);
    EXPECT_EQ(aboard.surface_y, kNoWaterY);
    // The ceiling keeps its open-air value of 1000 even when there is no medium.
    EXPECT_EQ(aboard.ceiling_y, 1000.0f);
    // Each parent is cleared before the next is set, so every check has a single cause.
    c.parent_ship_id = 0;
    c.attached_rope_id = 3;
    EXPECT_EQ(evaluate_aquatic_environment(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, c, nullptr, 0).medium, 0);
    c.attached_rope_id = 0;
    EXPECT_EQ(evaluate_aquatic_environment(ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0, c, nullptr, 0).medium,
              0);
}

// Holds one column from each kind of water, including places where formulas meet, such as rims and
// sheets. Exact bits are compared, so even a reordered sum that rounds differently fails.
TEST(WaterColumn, Golden) {
    struct In { ArenaId arena; IslandBiome biome; uint64_t seed; Vec3 p; uint8_t flood; };
    const In ins[] = {
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {-75.0f, 1.0f, 15.0f}, 0},     // pool rim
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {-73.6f, 0.3f, 20.4f}, 0},     // rill
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {-79.0f, 34.5f, 14.0f}, 0},    // tarn
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {-105.0f, 34.4f, 29.2f}, 0},   // stream
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {-4.0f, 12.8f, -23.5f}, 0},    // river
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {42.0f, 0.4f, 61.0f}, 0},      // river mouth
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {62.0f, 1.0f, 30.0f}, 128},    // flood
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {30.0f, -1.0f, 95.0f}, 0},     // harbour
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, {-119.9f, 10.0f, 36.0f}, 0},   // falling sheet
        {ArenaId::BiomeIsland, IslandBiome::Earth, 0, {30.0f, -2.0f, -150.0f}, 0},        // biome sea
        {ArenaId::BiomeIsland, IslandBiome::Fire, 77, {-124.0f, -0.5f, 19.0f}, 0},        // biome plunge pool
        {ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, {-119.0f, 20.0f, 33.0f}, 0},      // ocean sheet
    };
    std::vector<uint32_t> got;
    for (const In& c : ins) {
        const IslandWaterColumn w = sample_island_water_column(c.arena, c.biome, c.seed, c.p, c.flood);
        // Packs the four booleans into one word: water with a falling sheet is 1 + 8 = 9, inland
        // water 1 + 2 = 3.
        const uint32_t flags = (w.in_water ? 1u : 0u) | (w.inland ? 2u : 0u) | (w.in_pool ? 4u : 0u) |
                               (w.in_nappe ? 8u : 0u);
        // Eight words for each input, in this order. For a mismatch at index i, i / 8 is the input
        // and i % 8 the field.
        for (uint32_t v : {flags, bits(w.surface_y), bits(w.floor_y), bits(w.depth), bits(w.turbulence),
                           bits(w.flow.x), bits(w.flow.y), bits(w.flow.z)}) {
            got.push_back(v);
        }
    }
    // One row per input, in the order of ins; adding or moving an input means doing the same here.
    const std::vector<uint32_t> golden = {
        0x00000003u, 0x3F733333u, 0xBF6B87D6u, 0x3FEF5D84u, 0x3E909178u, 0x3E70C2F9u, 0x3ED13E57u, 0x3F128421u,
        0x00000003u, 0x3E800000u, 0xBE2E147Au, 0x3ED70A3Du, 0x3EEB851Fu, 0x3F3A1573u, 0xBED77729u, 0x3FE14264u,
        0x00000003u, 0x420C0000u, 0x42090B16u, 0x3F3D3A80u, 0x3D79FCD7u, 0xBE930850u, 0x3DB7D080u, 0x3EA3D70Au,
        0x00000003u, 0x4209B551u, 0x4206F9C1u, 0x3F2EE419u, 0x3EFEFEC5u, 0xC09674CCu, 0x00000000u, 0x3FE1AF33u,
        0x00000003u, 0x414CCCCDu, 0x413F93A6u, 0x3F539270u, 0x3EB3332Fu, 0x401B6D1Cu, 0x00000000u, 0xBF6DB5EFu,
        0x00000003u, 0x40D56AD8u, 0x40BBEB28u, 0x3F4BFD81u, 0x3EB33332u, 0xC01282A9u, 0x00000000u, 0x3F9DC7C9u,
        0x00000003u, 0x40142DC8u, 0xBFCCCCCDu, 0x407A942Eu, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u,
        0x00000001u, 0xBEB33333u, 0xC0B9999Au, 0x40AE6667u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u,
        0x00000009u, 0xBEB33333u, 0xBF72A362u, 0x3F1909C8u, 0x3F59999Au, 0xBF270FE4u, 0xC1180000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0xC0E186B6u, 0x40E186B6u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u,
        0x00000009u, 0x00000000u, 0xC099999Au, 0x4099999Au, 0x3F59999Au, 0xBF2097F0u, 0xC1180000u, 0x00000000u,
        0x00000009u, 0x00000000u, 0xC1900000u, 0x41900000u, 0x3F59999Au, 0xBF06DF49u, 0xC0E0288Eu, 0x00000000u,
    };
    // Print mode returns before the comparison, so a run with this variable set passes whatever
    // the values are.
    if (std::getenv("TW_PRINT_GOLDEN")) {
        for (size_t i = 0; i < got.size(); ++i) std::printf("0x%08Xu,%s", got[i], i % 8 == 7 ? "\n" : " ");
        return;
    }
    EXPECT_EQ(got, golden);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Compares floats by their bits: 0.0 and -0.0 differ, and a NaN equals itself, neither of which
// holds for ==. A field added to the column has to be added here too, or the reuse tests will not
// see it.
bool same_column(const IslandWaterColumn& a, const IslandWaterColumn& b) {
    return a.in_water == b.in_water && a.inland == b.inland && a.in_pool == b.in_pool && a.in_nappe == b.in_nappe &&
           bits(a.surface_y) == bits(b.surface_y) && bits(a.floor_y) == bits(b.floor_y) &&
           bits(a.depth) == bits(b.depth) && bits(a.turbulence) == bits(b.turbulence) &&
           bits(a.flow.x) == bits(b.flow.x) && bits(a.flow.y) == bits(b.flow.y) && bits(a.flow.z) == bits(b.flow.z);
}

// The same bitwise comparison for the environment, covering both copies of the immersion.
bool same_env(const AquaticEnvSample& a, const AquaticEnvSample& b) {
    return a.medium == b.medium && a.submerged == b.submerged && a.mode == b.mode &&
           bits(a.surface_y) == bits(b.surface_y) && bits(a.water_surface_y) == bits(b.water_surface_y) &&
           bits(a.floor_y) == bits(b.floor_y) && bits(a.ceiling_y) == bits(b.ceiling_y) &&
           bits(a.depth) == bits(b.depth) && bits(a.immersion) == bits(b.immersion) &&
           bits(a.immersion_copy) == bits(b.immersion_copy);
}

// The arguments besides position that go into sampling a column; one grid is run for each.
struct ReuseCase {
    ArenaId arena;
    IslandBiome biome;
    uint64_t seed;
    uint8_t flood;
};

// Every position of a grid over the hub and a biome island, at heights from
// the sea bed to the highland tarn: the current and the environment computed
// from a column sampled beforehand equal the ones that sample it themselves.
TEST(WaterColumnReuse, ColumnFormsEqualSamplingFormsOverGrid) {
    const ReuseCase cases[] = {
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0x86B4AA00D00D0001ull, 0},
        {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 200},
        {ArenaId::BiomeIsland, IslandBiome::Earth, 0x5151, 0},
        {ArenaId::BiomeIsland, IslandBiome::Wind, 0x77A1, 0},
        {ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, 0},
    };
    // Twelve heights on 42 by 33 places give 16632 points for each case, 83160 in all.
    const float heights[] = {-9.0f, -3.0f, -0.5f, 0.2f, 1.0f, 2.0f, 4.0f, 9.0f, 18.0f, 31.5f, 34.6f, 35.5f};
    int in_water = 0;
    int with_current = 0;
    for (const ReuseCase& rc : cases) {
        for (float x = -131.0f; x <= 131.0f; x += 6.3f) {
            for (float z = -97.0f; z <= 97.0f; z += 5.9f) {
                for (const float y : heights) {
                    const Vec3 p{x, y, z};
                    // Must be sampled with the very arguments used below; a column from another
                    // position, seed or flood would describe different water.
                    const IslandWaterColumn c = sample_island_water_column(rc.arena, rc.biome, rc.seed, p, rc.flood);
                    const Vec3 fresh = sample_unified_island_water_current(rc.arena, rc.biome, rc.seed, p, rc.flood);
                    // The column takes the place of the flood argument in this overload. In the
                    // environment call further down it comes after the flood.
                    const Vec3 reused = sample_unified_island_water_current(rc.arena, rc.biome, rc.seed, p, c);
                    ASSERT_EQ(bits(fresh.x), bits(reused.x)) << x << " " << y << " " << z;
                    ASSERT_EQ(bits(fresh.y), bits(reused.y)) << x << " " << y << " " << z;
                    ASSERT_EQ(bits(fresh.z), bits(reused.z)) << x << " " << y << " " << z;
                    CombatantState s;
                    s.pos = p;
                    // Alternates between rest and rising at 2.0 from place to place, since
                    // vertical speed can change the mode of a body on the bed.
                    s.vel.y = (static_cast<int>(x + z) & 1) != 0 ? 0.0f : 2.0f;
                    // The low two bits of the truncated height give all four values over the list:
                    // 1.0 gives 1, 18.0 gives 2, 31.5 gives 3 and 4.0 gives 0.
                    s.skull_variant = static_cast<uint8_t>(static_cast<int>(y) & 3);
                    const AquaticEnvSample a =
                        evaluate_aquatic_environment(rc.arena, rc.biome, rc.seed, s, nullptr, rc.flood);
                    const AquaticEnvSample b =
                        evaluate_aquatic_environment(rc.arena, rc.biome, rc.seed, s, nullptr, rc.flood, c);
                    ASSERT_TRUE(same_env(a, b)) << x << " " << y << " " << z;
                    in_water += c.in_water ? 1 : 0;
                    with_current += fresh.x != 0.0f || fresh.z != 0.0f ? 1 : 0;
                }
            }
        }
    }
    // Two dry or still results are equal as well, so these counts make sure that the grid met
    // enough water and enough current for the equality to mean something.
    EXPECT_GT(in_water, 1000);
    EXPECT_GT(with_current, 20);
}

// A rider's environment is empty in both forms.
TEST(WaterColumnReuse, RidersHaveNoEnvironmentInEitherForm) {
    CombatantState s;
    s.pos = Vec3{60.0f, -3.0f, -60.0f};
    s.attached_rope_id = 7;
    const IslandWaterColumn c = sample_island_water_column(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, s.pos, 0);
    // The place itself is under water, so the empty environment below can come from nothing but
    // the rope.
    ASSERT_TRUE(c.in_water);
    const AquaticEnvSample a = evaluate_aquatic_environment(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, s,
                                                            nullptr, 0, c);
    EXPECT_EQ(a.medium, 0);
    // The form without a column has to reach the same empty sample, down to the bits of its
    // sentinels.
    EXPECT_TRUE(same_env(a, evaluate_aquatic_environment(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, s,
                                                         nullptr, 0)));
}

// Arguments said to agree give the same column everywhere on the grid; the
// biome island's seed and biome and the hub's flood do not agree.
TEST(WaterColumnReuse, AgreeingArgumentsGiveTheSameColumn) {
    const uint64_t hub_seed = 0x86B4AA00D00D0001ull;
    // Arguments are the arena, then biome, seed and flood of the first column, then the same three
    // of the second. On the hub, biome and seed may differ freely.
    EXPECT_TRUE(water_column_arguments_agree(ArenaId::GraveyardHub, IslandBiome::Earth, 5, 0, IslandBiome::HomeFjord,
                                             hub_seed, 0));
    // On the hub a different flood is enough to part the two columns.
    EXPECT_FALSE(water_column_arguments_agree(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 200,
                                              IslandBiome::HomeFjord, 0, 0));
    // On a biome island the seed counts, and in the next check the biome; its flood does not, as
    // 40 against 0 shows after that.
    EXPECT_FALSE(water_column_arguments_agree(ArenaId::BiomeIsland, IslandBiome::Earth, 0, 0, IslandBiome::Earth,
                                              hub_seed, 0));
    EXPECT_FALSE(water_column_arguments_agree(ArenaId::BiomeIsland, IslandBiome::Earth, 9, 0, IslandBiome::Wind, 9, 0));
    EXPECT_TRUE(water_column_arguments_agree(ArenaId::BiomeIsland, IslandBiome::Fire, 9, 40, IslandBiome::Fire, 9, 0));
    // In the open ocean none of the three matters.
    EXPECT_TRUE(water_column_arguments_agree(ArenaId::OpenOcean, IslandBiome::Fire, 9, 40, IslandBiome::Earth, 1, 0));
    const float heights[] = {-4.0f, -0.5f, 0.5f, 3.0f, 12.0f, 33.0f, 35.5f};
    for (float x = -131.0f; x <= 131.0f; x += 6.3f) {
        for (float z = -97.0f; z <= 97.0f; z += 5.9f) {
            for (const float y : heights) {
                const Vec3 p{x, y, z};
                // The predicate's three positive answers are each tried out on 9702 points. Its
                // refusals are not sampled: refusing costs one more sampling, while a wrong yes
                // would let a caller reuse a column that does not fit.
                ASSERT_TRUE(same_column(
                    sample_island_water_column(ArenaId::GraveyardHub, IslandBiome::Earth, 5, p, 0),
                    sample_island_water_column(ArenaId::GraveyardHub, IslandBiome::HomeFjord, hub_seed, p, 0)));
                ASSERT_TRUE(same_column(
                    sample_island_water_column(ArenaId::BiomeIsland, IslandBiome::Fire, 9, p, 40),
                    sample_island_water_column(ArenaId::BiomeIsland, IslandBiome::Fire, 9, p, 0)));
                ASSERT_TRUE(same_column(
                    sample_island_water_column(ArenaId::OpenOcean, IslandBiome::Fire, 9, p, 40),
                    sample_island_water_column(ArenaId::OpenOcean, IslandBiome::Earth, 1, p, 0)));
            }
        }
    }
}

}  // namespace
}  // namespace tw
