#include "shared/collision/arena_static_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "golden_util.h"
#include "shared/collision/arena_box_builders.h"
#include "shared/collision/building_layout.h"
#include "shared/world/building_settlement.h"
#include "shared/world/arena_props.h"
#include "shared/world/island_props.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

uint64_t list_hash(const std::vector<ArenaBox>& boxes) {
    testing::BitHash h;
    for (const ArenaBox& b : boxes) {
        h.add(b.center);
        h.add(b.half_extents);
        h.add(b.color);
        h.add(b.rotation.x);
        h.add(b.rotation.y);
        h.add(b.rotation.z);
        h.add(b.rotation.w);
        h.add_u32(static_cast<uint32_t>(b.kind) | (uint32_t{b.is_floor} << 8) | (uint32_t{b.no_collide} << 16));
    }
    return h.h;
}

size_t collider_count(const std::vector<PlacedWorldProp>& props) {
    std::vector<ScatterColliderBox> boxes;
    for (const PlacedWorldProp& p : props) emit_prop_scatter_boxes(p, boxes);
    return boxes.size();
}

uint64_t default_seed(int biome) { return static_cast<uint64_t>(biome) * 977u + 0x7E860001ull; }

// Fixed arenas: counts with and without buildings, and the list's bits.
TEST(ArenaStaticBoxes, FixedArenaCountsAndGoldenBits) {
    struct Row { int arena; size_t plain; size_t with; uint64_t hash; };
    const Row rows[] = {
        {0, 14, 14, 0xa644b77c931262ceull}, {1, 40, 40, 0x8bcebd459ec5eed7ull},
        {3, 16, 16, 0x70f21ec71dd63e6full}, {4, 27, 27, 0xd6e5bd2bd2f943fcull},
        {5, 10, 10, 0x621f79ae8c9b405bull}, {6, 11, 11, 0x59b5b1e962421685ull},
        {7, 10, 10, 0x8e7049f004676743ull}, {8, 10, 10, 0x711f2d8382af906aull},
    };
    for (const Row& r : rows) {
        const auto plain = build_arena_static_boxes(static_cast<ArenaId>(r.arena), false);
        const auto with = build_arena_static_boxes(static_cast<ArenaId>(r.arena), true);
        EXPECT_EQ(plain.size(), r.plain) << r.arena;
        EXPECT_EQ(with.size(), r.with) << r.arena;
        EXPECT_EQ(list_hash(plain), list_hash(with)) << r.arena;
        EXPECT_EQ(list_hash(plain), r.hash) << r.arena;
    }
}

TEST(ArenaStaticBoxes, HubLayoutIndices) {
    const auto plain = build_arena_static_boxes(ArenaId::GraveyardHub, false);
    const auto with = build_arena_static_boxes(ArenaId::GraveyardHub, true);
    std::vector<PlacedWorldProp> props;
    scatter_graveyard_cemetery_props(kGraveyardHumanSpawns, props);
    scatter_island_props(arena_box_detail::kHubIslandPropSeed, IslandBiome::HomeFjord, -1, props);
    const size_t props_boxes = collider_count(props);
    // Fixed part: 189 boxes, the props after them; 59 building parts, the
    // first right after the quartermaster's stall (index 25).
    EXPECT_EQ(plain.size(), 189u + props_boxes);
    EXPECT_EQ(with.size(), 248u + props_boxes);
    EXPECT_EQ(plain[24].center, (Vec3{26.2f, 9.86f, 3.4f}));
    EXPECT_EQ(with[24].center, plain[24].center);
    EXPECT_EQ(with[25 + 39].center, plain[25].center);       // street props after the village buildings
    EXPECT_EQ(with[166 + 39 + 20].center, plain[166].center);  // inn yard after the cove buildings
    EXPECT_EQ(plain[188].center, (Vec3{-63.2f, 2.05f, 12.2f}));
    // The props are identical in both lists.
    for (size_t i = 0; i < props_boxes; ++i) ASSERT_EQ(plain[189 + i].center, with[248 + i].center) << i;
    // Spot checks of the index table.
    struct Spot { size_t i; Vec3 c; uint8_t is_floor, no_collide; };
    for (const Spot& s : std::initializer_list<Spot>{
             {33, {4.4f, 0.27f, 70.0f}, 1, 1},     {41, {68.0f, 6.64f, 40.2f}, 0, 0},
             {150, {-68.75f, 0.66f, 34.5f}, 1, 0}, {157, {-81.1308f, 1.7905f, 52.8494f}, 1, 1},
             {164, {-72.55f, 0.68f, 42.7f}, 1, 0}, {171, {-47.2f, 1.16f, 41.6f}, 0, 0},
             {147, {-42.3f, 11.6f, 34.0f}, 1, 0},  {160, {-74.8f, 0.575f, 56.4f}, 1, 1},
         }) {
        EXPECT_EQ(plain[s.i].center, s.c) << s.i;
        EXPECT_EQ(plain[s.i].is_floor, s.is_floor) << s.i;
        EXPECT_EQ(plain[s.i].no_collide, s.no_collide) << s.i;
    }
    // The cave throat at the cove's mouth: six boxes from 180.
    EXPECT_EQ(plain[180].center, (Vec3{-60.6f, 3.4f, 7.0f}));
    // Every value not listed is the hub.
    for (int a : {9, 10, 11, 12, 13, 14, 15, 16, 200, 255}) {
        EXPECT_EQ(list_hash(build_arena_static_boxes(static_cast<ArenaId>(a), false)), list_hash(plain)) << a;
    }
    EXPECT_EQ(list_hash(plain), 0xee3888d168b0d803ull);
    EXPECT_EQ(list_hash(with), 0xa9d65dea674081aaull);
}

TEST(ArenaStaticBoxes, SpiralTunnelAlcoveGap) {
    const auto hub = build_arena_static_boxes(ArenaId::GraveyardHub, false);
    const procgen::CatmullRomSpline3D& sp = procgen::forest_spiral_tunnel_spline();
    // 38 segments, 74 walls (59..132): the two segments whose middle lies
    // within 2.35 m of 70.5 m have only their right wall.
    size_t i = 59;
    int missing = 0;
    for (int j = 1; j <= 38; ++j) {
        const float mid = (static_cast<float>(j - 1) * sp.length / 38.0f + static_cast<float>(j) * sp.length / 38.0f) * 0.5f;
        const bool left = std::fabs(mid - 70.5f) > 2.35f;
        missing += left ? 0 : 1;
        i += left ? 2 : 1;
    }
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(i, 133u);
    // Ramp slabs then the alcove: walkable but not colliding, then its floor.
    for (size_t k = 133; k < 143; ++k) EXPECT_TRUE(hub[k].is_floor == 1 && hub[k].no_collide == 1) << k;
    EXPECT_EQ(hub[143].is_floor, 1);
    EXPECT_EQ(hub[143].no_collide, 0);
}

TEST(ArenaStaticBoxes, ForestVoidSlabsDifferOnlyInRotation) {
    const auto fv = build_arena_static_boxes(ArenaId::ForestVoid, false);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(fv[i].center, fv[0].center);
        EXPECT_EQ(fv[i].half_extents, fv[0].half_extents);
        EXPECT_NE(fv[i].rotation, fv[0].rotation);
    }
    for (size_t i = 24; i < 40; ++i) EXPECT_EQ(fv[i].kind, ArenaObstacleKind::TreeTrunk) << i;
}

// Biome islands with their default seeds: the fixed prefix, where buildings
// and props start, and the totals.
TEST(ArenaStaticBoxes, BiomeIslandCountsAndIndices) {
    for (int b = 0; b < 5; ++b) {
        const IslandBiome biome = static_cast<IslandBiome>(b);
        const uint64_t seed = default_seed(b);
        const auto plain = build_arena_static_boxes_ext(ArenaId::BiomeIsland, biome, seed, false);
        const auto with = build_arena_static_boxes_ext(ArenaId::BiomeIsland, biome, seed, true);
        const size_t prefix = b == 0 ? 9 : 10;  // pier, jetty on biomes 1-4, eight throat boxes
        size_t parts = 0;
        for (const procgen::BuildingSpec& s : generate_biome_island_buildings(seed, biome, 0.0f)) {
            parts += procgen::solve_building_layout(s).boxes.size();
        }
        std::vector<PlacedWorldProp> props;
        scatter_island_props(seed, biome, -1, props);
        const size_t prop_boxes = collider_count(props);
        EXPECT_EQ(plain.size(), prefix + prop_boxes) << b;
        EXPECT_EQ(with.size(), prefix + parts + prop_boxes) << b;
        EXPECT_EQ(b == 0, parts == 0) << b;
        for (size_t i = 0; i < prefix; ++i) EXPECT_EQ(plain[i].center, with[i].center) << b << " " << i;
        for (size_t i = 0; i < prop_boxes; ++i) {
            ASSERT_EQ(plain[prefix + i].center, with[prefix + parts + i].center) << b << " " << i;
        }
        const IslandBiomeConfig& row = island_biome_config(biome);
        EXPECT_EQ(plain[0].center, (Vec3{0.0f, 0.51f, row.trail_end_z}));
        EXPECT_EQ(plain[0].is_floor, 1);
        // Building parts start at the prefix; props at prefix + parts.
        const size_t want_parts[5] = {0, 22, 27, 49, 27};
        const uint64_t want_hash[5] = {0x2927751b096145c9ull, 0x1e5956f7b01da9adull, 0xbad2fa7a2d1d9cabull,
                                       0xe1deb0b5bb06207full, 0x205fbf6637957db5ull};
        EXPECT_EQ(parts, want_parts[b]) << b;
        EXPECT_EQ(list_hash(with), want_hash[b]) << b;
    }
    // Home fjord: the pier, then the throat whose first wall stands at (-8.6, 15.5, 35).
    const auto home = build_arena_static_boxes_ext(ArenaId::BiomeIsland, IslandBiome::HomeFjord, default_seed(0), false);
    EXPECT_EQ(home[1].center, (Vec3{-8.6f, 15.5f, 35.0f}));
    // Other arenas go to the fixed lists whatever the biome and seed.
    EXPECT_EQ(list_hash(build_arena_static_boxes_ext(ArenaId::TempleCourtyard, IslandBiome::Fire, 77, true)),
              list_hash(build_arena_static_boxes(ArenaId::TempleCourtyard, false)));
}

TEST(ArenaStaticBoxes, TableOfTotals) {
    // Totals of the current island and hub scatters, pinned so that a change
    // of either the scatter or the collider rules shows up here.
    struct Row { int arena; int biome; size_t plain; size_t with; };
    for (const Row& r : std::initializer_list<Row>{
             {2, 0, 433, 492},
             {11, 0, 227, 227}, {11, 1, 164, 186}, {11, 2, 170, 197}, {11, 3, 162, 211}, {11, 4, 168, 195},
         }) {
        const ArenaId a = static_cast<ArenaId>(r.arena);
        const IslandBiome b = static_cast<IslandBiome>(r.biome);
        EXPECT_EQ(build_arena_static_boxes_ext(a, b, default_seed(r.biome), false).size(), r.plain) << r.biome;
        EXPECT_EQ(build_arena_static_boxes_ext(a, b, default_seed(r.biome), true).size(), r.with) << r.biome;
    }
}

TEST(ScatterCache, KeysEvictionAndOwners) {
    ScatterBoxCache c;
    const auto& fv = cached_arena_scatter_boxes(c, ArenaId::ForestVoid, IslandBiome::Fire, 5);
    EXPECT_EQ(fv.size(), 16u);
    EXPECT_EQ(c.last_slot, 0);
    // Arenas 1 and 2 ignore biome and seed.
    EXPECT_EQ(&cached_arena_scatter_boxes(c, ArenaId::ForestVoid, IslandBiome::Earth, 99), &fv);
    EXPECT_EQ(c.misses, 1u);
    // An arena without props still takes a slot and gives an empty list.
    EXPECT_TRUE(cached_arena_scatter_boxes(c, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0).empty());
    EXPECT_EQ(c.last_slot, 1);
    // Two biome islands with different seeds: two slots.
    const auto& i1 = cached_arena_scatter_boxes(c, ArenaId::BiomeIsland, IslandBiome::Earth, default_seed(1));
    const auto& i2 = cached_arena_scatter_boxes(c, ArenaId::BiomeIsland, IslandBiome::Earth, 12345);
    EXPECT_NE(&i1, &i2);
    EXPECT_EQ(c.last_slot, 3);
    // The island list matches the assembled list's prop colliders.
    const auto full = build_arena_static_boxes_ext(ArenaId::BiomeIsland, IslandBiome::Earth, default_seed(1), false);
    ASSERT_EQ(i1.size() + 10, full.size());
    for (size_t k = 0; k < i1.size(); ++k) ASSERT_EQ(i1[k].center, full[10 + k].center);
    const std::vector<ScatterColliderBox> first =
        cached_arena_scatter_boxes(c, ArenaId::GraveyardHub, IslandBiome::Wind, 3);
    EXPECT_EQ(c.last_slot, 4);
    // Nine keys in a row: 4 used, five more fill slots 5-7 and then evict slot 0 (forest void).
    for (int k = 0; k < 4; ++k) {
        cached_arena_scatter_boxes(c, ArenaId::BiomeIsland, IslandBiome::Wind, 1000 + k);
    }
    EXPECT_EQ(c.last_slot, 0);
    EXPECT_EQ(c.misses, 9u);
    // The first key's slot is gone: asking again rebuilds it, in slot 1.
    const auto& fv2 = cached_arena_scatter_boxes(c, ArenaId::ForestVoid, IslandBiome::HomeFjord, 0);
    EXPECT_EQ(c.last_slot, 1);
    EXPECT_EQ(fv2.size(), 16u);
    // The hub in slot 4 is still served.
    const auto& hub = cached_arena_scatter_boxes(c, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0);
    EXPECT_EQ(c.last_slot, 4);
    ASSERT_EQ(hub.size(), first.size());
    const auto hub_list = build_arena_static_boxes(ArenaId::GraveyardHub, false);
    ASSERT_EQ(hub_list.size(), 189 + hub.size());
    for (size_t k = 0; k < hub.size(); ++k) ASSERT_EQ(hub[k].center, hub_list[189 + k].center);

    // Another owner has its own cache, with identical content, also on
    // another thread.
    std::vector<ScatterColliderBox> a, b;
    std::thread([&] {
        ScatterBoxCache mine;
        a = cached_arena_scatter_boxes(mine, ArenaId::BiomeIsland, IslandBiome::Fire, default_seed(3));
        EXPECT_EQ(mine.misses, 1u);
    }).join();
    ScatterBoxCache other;
    b = cached_arena_scatter_boxes(other, ArenaId::BiomeIsland, IslandBiome::Fire, default_seed(3));
    EXPECT_EQ(other.last_slot, 0);
    EXPECT_EQ(c.misses, 10u);  // untouched by the other owners
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].center, b[k].center);
}

}  // namespace
}  // namespace tw
