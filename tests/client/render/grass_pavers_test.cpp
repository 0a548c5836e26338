// Grass tiles and blades, the paving stones and the underwater instances.
#include "client/render/grass_tiles.h"
#include "client/render/road_pavers.h"
#include "client/render/underwater_instances.h"
#include "shared/base/hashing.h"
#include "shared/scene/reef_fish.h"
#include "shared/scene/sunken_wrecks.h"

#include "shared/scene/kelp_forest.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace tw {
namespace {

// A hub point on the road with its own wear at 0.2, found by scanning.
bool find_site(float wear_lo, float wear_hi, float& x, float& z) {
    // The first match in z order, then x order, wins, so one wear range gives the same point on
    // each run. x and z are written only on a match, which is why callers assert the result before
    // they use them.
    for (float zz = -60.0f; zz < 80.0f; zz += 0.37f)
        for (float xx = -80.0f; xx < 80.0f; xx += 0.37f) {
            const RoadPaverSite s = evaluate_starter_road_paver_site(xx, zz);
            if (s.on_paving != 0 && s.wear >= wear_lo && s.wear <= wear_hi) {
                x = xx, z = zz;
                return true;
            }
        }
    return false;
}

TEST(GrassTiles, TierLimitsAndSpacing) {
    struct Case {
        GraphicsTier tier;
        bool vr;
        int anchors;
        float spacing;
    };
    // Balanced in VR gets the same limits as Low: no anchors, and the widest spacing of 0.9.
    for (const Case& c : {Case{GraphicsTier::Low, false, 0, 0.9f}, Case{GraphicsTier::Balanced, true, 0, 0.9f},
                          Case{GraphicsTier::Balanced, false, 4096, 0.625f}, Case{GraphicsTier::High, false, 12288, 0.541f},
                          Case{GraphicsTier::Ultra, false, 22528, 0.419f}}) {
        const GrassTierLimits l = grass_tier_limits(c.tier, c.vr);
        EXPECT_EQ(l.anchor_budget, c.anchors);
        // The expected spacings are written to three decimals, so the tolerance is one unit in the
        // last of them.
        EXPECT_NEAR(grass_anchor_spacing(l), c.spacing, 1e-3f) << static_cast<int>(c.tier);
    }
    EXPECT_EQ(grass_world_seed(ArenaId::GraveyardHub, 0, IslandBiome::Wind), kHubWorldSeed);
    // A seed of 0 is replaced by a fixed one: here 1954 + 0x7E860001 = 0x7E8607A3. On the biome
    // island a nonzero seed passes through unchanged, as the 5 below shows.
    EXPECT_EQ(grass_world_seed(ArenaId::BiomeIsland, 0, IslandBiome::Wind), 2u * 977u + 0x7E860001ull);
    EXPECT_EQ(grass_world_seed(ArenaId::BiomeIsland, 5, IslandBiome::Wind), 5u);
    // The disk: 64 sunflower points within radius 1.
    const auto& lut = grass_disk_lut();
    // Index 2 of an entry is its radius; the first is about 0.556.
    EXPECT_NEAR(lut[0][2], std::sqrt(0.309017f), 1e-5f);
    // Blade offsets are these radii times a disk radius, so an entry above 1 would put blades
    // outside their anchor's disk.
    for (const auto& e : lut) EXPECT_LE(e[2], 1.0f);
}

TEST(GrassTiles, PatchBuildsTwelveTilesPerCallNearestFirst) {
    GrassTileCache cache;
    std::vector<GpuGrassInstance> anchors;
    std::vector<GrassAnchorMeta> meta;
    const Vec3 cam{30.0f, 10.0f, 30.0f};
    int calls = 0;
    bool complete = false;
    uint64_t per_call_max = 0, before = 0;
    // The cache keeps its tiles between calls, so repeated calls with the same camera finish the
    // patch. The limit of 100 ends the test if the patch never reports completion.
    while (!complete && calls < 100) {
        complete = cache.update_patch(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam, GraphicsTier::Balanced, false,
                                      anchors, 12, &meta);
        // tiles_built() is a running total, so the difference from the last reading is what this
        // one call built.
        per_call_max = std::max(per_call_max, cache.tiles_built() - before);
        before = cache.tiles_built();
        ++calls;
    }
    EXPECT_TRUE(complete);
    // More than one call shows that the limit of 12 really split the work; a patch of 12 tiles or
    // fewer would prove nothing.
    EXPECT_GT(calls, 1);
    EXPECT_EQ(per_call_max, 12u);
    EXPECT_FALSE(anchors.empty());
    EXPECT_LE(anchors.size(), 4096u);
    EXPECT_EQ(meta.size(), anchors.size());
    // Elements 0 and 2 are x and z, so the 28 m radius is measured on the ground and ignores the
    // camera's height.
    for (const GpuGrassInstance& a : anchors) ASSERT_LE(std::hypot(a.pos_yaw[0] - 30.0f, a.pos_yaw[2] - 30.0f), 28.0f + 1e-3f);
    // The same call again builds nothing; a new seed rebuilds every tile.
    const uint64_t built = cache.tiles_built();
    cache.update_patch(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam, GraphicsTier::Balanced, false, anchors, 12, &meta);
    EXPECT_EQ(cache.tiles_built(), built);
    // A tile limit of 0 means no limit: this single call builds the whole patch again, so the
    // running total becomes exactly twice the first one.
    cache.update_patch(ArenaId::GraveyardHub, 7, IslandBiome::HomeFjord, cam, GraphicsTier::Balanced, false, anchors, 0, &meta);
    EXPECT_EQ(cache.tiles_built(), 2 * built);
    // A camera that is not finite, or off any world, places nothing.
    for (const Vec3& bad : {Vec3{NAN, 0, 0}, Vec3{0, 0, 3e9f}, Vec3{-INFINITY, 1, 1}}) {
        // An unusable camera reports complete, so a caller that loops until completion still ends.
        // The anchors left by the earlier call must be cleared too.
        EXPECT_TRUE(cache.update_patch(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, bad, GraphicsTier::Balanced, false,
                                       anchors, 12, &meta));
        EXPECT_TRUE(anchors.empty());
        std::vector<GpuGrassInstance> blades;
        // One ordinary anchor is supplied, so an empty blade list can only come from the bad
        // camera and not from empty input.
        const std::vector<GpuGrassInstance> one{{{0, 0, 0, 0}, {0.5f, 0.05f, 0.5f, 1}}};
        expand_frustum_grass_blades(ArenaId::GraveyardHub, one, {}, bad, {0, 0, -1}, 0.5f, bad, GraphicsTier::High, false,
                                    1.0f, blades, nullptr, 0, -1);
        EXPECT_TRUE(blades.empty());
        RoadPaverBatch pb;
        pb.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, bad, {0, 0, -1}, 0.2f, GraphicsTier::Ultra,
                               false, -1.0f);
        EXPECT_TRUE(pb.packed().empty());
        EXPECT_FALSE(is_point_covered_by_3d_road_stone(bad.x, bad.z, 0.5f));
    }
    // Tier 0, VR and other arenas: nothing, and the cache is emptied.
    for (const auto& [arena, tier, vr] : {std::tuple{ArenaId::GraveyardHub, GraphicsTier::Low, false},
                                          std::tuple{ArenaId::GraveyardHub, GraphicsTier::High, true},
                                          std::tuple{ArenaId::OpenOcean, GraphicsTier::High, false}}) {
        EXPECT_TRUE(cache.update_patch(arena, 0, IslandBiome::HomeFjord, cam, tier, vr, anchors, 12, &meta));
        EXPECT_TRUE(anchors.empty());
        // Dropping the tiles as well as the anchors means that no stale grass can be reused when a
        // later call turns grass on again.
        EXPECT_EQ(cache.cached_tiles(), 0u);
    }
}

TEST(GrassTiles, TilesAreDeterministicAndKeepOffPaving) {
    const IslandBiomeConfig& row = island_biome_config(IslandBiome::HomeFjord);
    std::vector<GrassTileCandidate> a, b;
    // Both builds take identical arguments and share no cache, so any difference would come from
    // hidden state.
    build_grass_world_tile(ArenaId::GraveyardHub, kHubWorldSeed, IslandBiome::HomeFjord, row, {}, {}, 0.541f, 3, 3, a);
    build_grass_world_tile(ArenaId::GraveyardHub, kHubWorldSeed, IslandBiome::HomeFjord, row, {}, {}, 0.541f, 3, 3, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        // The key is compared as raw bits: a pattern that reads as NaN would not equal itself as a
        // float.
        EXPECT_EQ(u32_from_float(a[i].thin_key), u32_from_float(b[i].thin_key));
        // Tiles are 8 m wide, so tile 3 covers 3 * 8 = 24 up to but not including 32. The
        // half-open range gives a point on a shared edge to one tile only.
        EXPECT_GE(a[i].x, 24.0f);
        EXPECT_LT(a[i].x, 32.0f);
        float h;
        // This call also fills h with the ground height, so it must come before the check of y.
        // Anchors sit 0.02 below that height.
        EXPECT_TRUE(is_grass_eligible_graveyard_point(a[i].x, a[i].z, h, nullptr));
        EXPECT_NEAR(a[i].y, h - 0.02f, 1e-4f);
    }
    // A road point with wear 0.2 is blocked (solid paving).
    float x = 0, z = 0;
    // The scan must find worn but still solid paving: the band of 0.15 to 0.21 stays well under
    // the 0.34 at which joints begin to show.
    ASSERT_TRUE(find_site(0.15f, 0.21f, x, z));
    EXPECT_TRUE(is_starter_road_blocking_grass(x, z));
    EXPECT_TRUE(is_point_covered_by_3d_road_stone(x, z, 0.2f));
    float h;
    EXPECT_FALSE(is_grass_eligible_graveyard_point(x, z, h, nullptr));
    EXPECT_FALSE(is_grass_eligible_graveyard_point(200.0f, 0.0f, h, nullptr));
}

// West of the origin the columns are negative: an anchor's width, tint
// variation and blade seed mix its column as a signed number (the rows as
// 32 bits), so the grass there is seeded as the tile rule writes it.
TEST(GrassTiles, AnchorsWestOfTheOriginMixTheirColumnAsASignedNumber) {
    const IslandBiomeConfig& row = island_biome_config(IslandBiome::HomeFjord);
    constexpr float s = 0.541f;
    constexpr uint64_t w = kHubWorldSeed;
    constexpr uint64_t P1 = detail::kXxPrime1, P2 = detail::kXxPrime2;
    int checked = 0;
    // At 8 m a tile, these columns start at x = -40, -72 and -104, so every cell in them has a
    // negative index. Row -2 covers z from -16 to -8, which makes the rows negative too.
    for (const int tile_x : {-5, -9, -13}) {
        std::vector<GrassTileCandidate> out;
        build_grass_world_tile(ArenaId::GraveyardHub, w, IslandBiome::HomeFjord, row, {}, {}, s, tile_x, -2, out);
        for (const GrassTileCandidate& g : out) {
            // The jitter keeps a point within 0.46 of a cell of its grid point.
            const int c = static_cast<int>(std::floor(g.x / s)), r = static_cast<int>(std::floor(g.z / s));
            // For values of zero or more, signed and unsigned widening agree, so only a negative
            // term tells them apart. Even the eastmost cell here, c = -60, gives 3 * -60 + 17 =
            // -163.
            ASSERT_LT(3 * c + 17, 0);
            // The row term is cut to 32 bits and then widened with zeros. For z = -10, r is -19
            // and 5 * -19 + 31 = -64, which enters the product as 4294967232.
            const uint64_t seed_a = w ^ (static_cast<uint64_t>(static_cast<uint32_t>(5 * r + 31)) * P2) ^ 0x98B12345ull;
            const uint64_t seed_b = w ^ (static_cast<uint64_t>(static_cast<uint32_t>(7 * r + 19)) * P2) ^ 0x51A7F331ull;
            // The column term goes through int64_t, so its sign fills the upper 32 bits before the
            // multiplication. Widening it like the row would change the product and with it the
            // whole hash.
            const uint32_t S = static_cast<uint32_t>(
                detail::splitmix64_mix(seed_a ^ (static_cast<uint64_t>(static_cast<int64_t>(3 * c + 17)) * P1)));
            // The blade seed uses its own multipliers and offsets, so it does not repeat the hash
            // that sets width and variation.
            const uint32_t blade = static_cast<uint32_t>(
                detail::splitmix64_mix((static_cast<uint64_t>(static_cast<int64_t>(11 * c + 5)) * P1) ^ seed_b));
            // Bits 8 to 15 of the hash set the width, from 0.042 at byte 0 to 0.066 at byte 255.
            // The next byte sets the variation, so the two do not depend on each other's bits.
            EXPECT_FLOAT_EQ(g.width, 0.042f + 0.024f * (static_cast<float>((S >> 8) & 0xFFu) / 255.0f)) << g.x << " " << g.z;
            EXPECT_FLOAT_EQ(g.variation, static_cast<float>((S >> 16) & 0xFFu) / 255.0f);
            // The seed is a 32-bit hash carried in a float field, so it is read back as bits; a
            // float's value could not hold every 32-bit number.
            EXPECT_EQ(u32_from_float(g.blade_seed), blade);
            ++checked;
        }
    }
    // Guards against a pass with nothing tested, since tiles without grass would skip the inner
    // loop.
    EXPECT_GT(checked, 20);
}

TEST(GrassBlades, VisibilityBudgetAndDisk) {
    // Anchors without meta use the tier's disk; their blades stay within it.
    std::vector<GpuGrassInstance> anchors;
    // The view runs along -z, so anchors with a positive z lie behind the camera.
    const Vec3 cam{0, 1.7f, 0}, fwd{0, 0, -1};
    anchors.push_back({{0, 0, 3, 0}, {0.5f, 0.05f, 0.5f, 1}});    // behind the camera, 3 m from the player
    anchors.push_back({{0, 0, 4.5f, 0}, {0.5f, 0.05f, 0.5f, 1}}); // 4.5 m behind the player and camera
    anchors.push_back({{0, 0, -10, 0}, {0.25f, 0.05f, 0.5f, 1}}); // ahead, short grass
    std::vector<GpuGrassInstance> blades;
    expand_frustum_grass_blades(ArenaId::GraveyardHub, anchors, {}, cam, fwd, 0.5f, {0, 0, 0}, GraphicsTier::High, false,
                                1.0f, blades, nullptr, 0, -1);
    std::set<float> roots;
    for (const GpuGrassInstance& b : blades) {
        // A blade does not name its anchor, so its z decides. With a disk of 0.54, blades of the
        // anchor at 3 end at 3.54 and those of the one at 4.5 begin at 3.96; the cut at 3.8 falls
        // between them.
        const float az = b.pos_yaw[2] > 3.8f ? 4.5f : b.pos_yaw[2] > 1.0f ? 3.0f : -10.0f;
        roots.insert(az);
        EXPECT_LE(std::hypot(b.pos_yaw[0], b.pos_yaw[2] - az), 0.54f + 1e-4f);
        const float h = b.props[0];
        // Short grass has its own height range and not just a scaled one: 0.25 gives 0.72 to 1.12
        // times the anchor's height, while 0.5 gives 0.9 to 1.5 times.
        if (az == -10.0f) {
            EXPECT_GE(h, 0.18f);
            EXPECT_LE(h, 0.28f);
        } else {
            EXPECT_GE(h, 0.45f);
            EXPECT_LE(h, 0.75f);
        }
    }
    // The anchor at 4.5 is missing: behind the camera, grass is kept only near the player, and the
    // limit lies between 3 and 4.5 m. The set holds the literals assigned above, so exact
    // comparison of floats works.
    EXPECT_EQ(roots, (std::set<float>{3.0f, -10.0f}));
    // The budget caps the blades; zero, VR and other arenas give none.
    expand_frustum_grass_blades(ArenaId::GraveyardHub, anchors, {}, cam, fwd, 0.5f, {}, GraphicsTier::High, false, 1.0f,
                                blades, nullptr, 0, 5);
    // Exactly 5 also shows that the list is replaced and not appended to, as it still held the
    // blades of the first call.
    EXPECT_EQ(blades.size(), 5u);
    // A budget of 0 means no blades, while -1 sets no cap of its own; the two must not be
    // confused.
    for (const auto& [arena, vr, budget] : {std::tuple{ArenaId::GraveyardHub, false, 0}, std::tuple{ArenaId::GraveyardHub, true, -1},
                                            std::tuple{ArenaId::OpenOcean, false, -1}}) {
        expand_frustum_grass_blades(arena, anchors, {}, cam, fwd, 0.5f, {}, GraphicsTier::High, vr, 1.0f, blades, nullptr, 0,
                                    budget);
        EXPECT_TRUE(blades.empty());
    }
    // An anchor whose disk radius is 0.16 keeps only blades whose LUT radius is at most 0.16 / D
    // (entry 6 of the first dozen); at 0.06 none is that close.
    std::vector<GrassAnchorMeta> meta(anchors.size(), GrassAnchorMeta{0, 0, 0.06f, u32_in_float(12345)});
    expand_frustum_grass_blades(ArenaId::GraveyardHub, anchors, meta, cam, fwd, 0.5f, {}, GraphicsTier::High, false, 1.0f,
                                blades, nullptr, 0, -1);
    EXPECT_TRUE(blades.empty());
    for (GrassAnchorMeta& m : meta) m.disk_radius = 0.16f;
    expand_frustum_grass_blades(ArenaId::GraveyardHub, anchors, meta, cam, fwd, 0.5f, {}, GraphicsTier::High, false, 1.0f,
                                blades, nullptr, 0, -1);
    ASSERT_FALSE(blades.empty());
    for (const GpuGrassInstance& b : blades) {
        // One cut is enough here because the anchor at 4.5 is dropped. If its blades came back,
        // they would be measured from 3 and fail the radius check.
        const float az = b.pos_yaw[2] > 1.0f ? 3.0f : -10.0f;
        EXPECT_LE(std::hypot(b.pos_yaw[0], b.pos_yaw[2] - az), 0.16f + 1e-4f);
    }
}

TEST(GrassTrample, PriorityFirstThenNearest) {
    std::vector<GrassTrampleSphere> s;
    // The spheres run from x = 10 down to x = 1, and the first two, at 10 and 9, have priority.
    // The farthest ones are therefore the ones that must come first.
    for (int i = 0; i < 10; ++i) s.push_back({static_cast<float>(10 - i), 0, 0, 0.5f, static_cast<uint8_t>(i == 0 || i == 1)});
    std::array<std::array<float, 4>, 8> out{};
    // Ten spheres compete for eight slots. Distances are taken from the origin, so x is the
    // distance: the order is 9, 10, then 1 to 6, and those at 7 and 8 are left out.
    EXPECT_EQ(collect_grass_trample_spheres({}, s, out), 8);
    EXPECT_EQ(out[0][0], 9.0f);  // the two priority ones first, nearer first
    EXPECT_EQ(out[1][0], 10.0f);
    EXPECT_EQ(out[2][0], 1.0f);
    EXPECT_EQ(out[7][0], 6.0f);
    EXPECT_EQ(collect_grass_trample_spheres({}, {}, out), 0);
    // The array still held the last result, so this shows that unused slots are zeroed and old
    // spheres do not go on bending grass.
    EXPECT_EQ(out[0][3], 0.0f);
}

TEST(RoadPavers, KeepProbabilityAndCoverage) {
    struct Case {
        float wear, lateral, lo, hi;
    };
    // Where lo equals hi, the position has no effect on the result. In between, it varies with the
    // place, so only a range is checked. A wear of -2 gives the same as 0, so wear is clamped from
    // below.
    for (const Case& c : {Case{0.0f, 0.0f, 0.985f, 0.985f}, Case{0.3f, 0.0f, 0.86f, 0.99f}, Case{1.0f, 0.0f, 0.03f, 0.09f + 0.21f},
                          Case{1.0f, 1.0f, 0.03f, 0.03f}, Case{-2.0f, 0.0f, 0.985f, 0.985f}})
        for (float x : {0.0f, 3.1f, -17.5f}) {
            const float p = road_paver_keep_probability(x, 2.0f * x, c.wear, c.lateral);
            EXPECT_GE(p, c.lo - 1e-5f) << c.wear;
            EXPECT_LE(p, c.hi + 1e-5f) << c.wear;
        }
    // Stones are never covered off site; solid paving below 0.34.
    EXPECT_FALSE(is_point_covered_by_3d_road_stone(180.0f, 210.0f, 0.1f));
    float x = 0, z = 0;
    ASSERT_TRUE(find_site(0.0f, 1.0f, x, z));
    // Both wears are under 0.34, so the answer does not depend on whether the scan landed on a
    // stone or on a joint.
    EXPECT_TRUE(is_point_covered_by_3d_road_stone(x, z, 0.2f));
    EXPECT_TRUE(is_point_covered_by_3d_road_stone(x, z, 0.33f));
    // Joints between stones show once the paving wears.
    int joints = 0;
    // About 40 samples, 0.013 apart, run along z. The step is fine so that a narrow joint is not
    // jumped over, and each uncovered sample counts as one.
    for (float dz = 0; dz < 0.52f; dz += 0.013f) joints += is_point_covered_by_3d_road_stone(x, z + dz, 0.5f) ? 0 : 1;
    EXPECT_GT(joints, 0);
}

TEST(RoadPavers, BatchRadiusCapsAndReuse) {
    RoadPaverBatch b;
    float x = 0, z = 0;
    ASSERT_TRUE(find_site(0.0f, 0.3f, x, z));
    // The eye stands 1.7 above the ground at a paved point, so stones are certain to be near and
    // the list cannot be empty for lack of road.
    const Vec3 cam{x, sample_starter_island_height(x, z) + 1.7f, z};
    b.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam, {0, 0, -1}, -1.0f, GraphicsTier::Balanced,
                          false, -1.0f);
    ASSERT_TRUE(b.valid());
    ASSERT_FALSE(b.packed().empty());
    EXPECT_LE(b.packed().size(), 950u);
    size_t total = 0;
    int last_variant = -1;
    // Slices cut the packed list into one run per variant. Variants strictly increase, so none
    // appears twice, and each run starts where the last one ended: counts of 4 and 7 give starts
    // of 0 and 4 and a total of 11. A gap or overlap would drop stones or draw them twice.
    for (const RoadPaverSlice& s : b.slices()) {
        EXPECT_GT(static_cast<int>(s.variant), last_variant);
        last_variant = s.variant;
        EXPECT_EQ(s.first, total);
        total += s.count;
    }
    EXPECT_EQ(total, b.packed().size());
    float far = 0.0f;
    for (const GpuInstanceData& d : b.packed()) {
        // The last element of each matrix row is the translation, so these are the stone's x and
        // z; m1[3] below is its height.
        far = std::max(far, std::hypot(d.m0[3] - cam.x, d.m2[3] - cam.z));
        EXPECT_GE(d.m1[3], 0.25f - 0.08f);
    }
    EXPECT_LE(far, 20.0f);
    // Unchanged camera: the same lists without a rebuild.
    const uint64_t rebuilds = b.rebuilds();
    const size_t n = b.packed().size();
    // The eye has moved by 0.1, so small moves count as unchanged too and do not cost a rebuild.
    b.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam + Vec3{0.1f, 0, 0}, {0, 0, -1}, -1.0f,
                          GraphicsTier::Balanced, false, -1.0f);
    EXPECT_EQ(b.rebuilds(), rebuilds);
    EXPECT_EQ(b.packed().size(), n);
    // Stones 128 rows apart share a cache cell: after a visit there and back
    // the lists are the same as before.
    const std::vector<GpuInstanceData> first = b.packed();
    const uint64_t evaluated = b.cell_evaluations();
    // Moving by exactly 128 rows makes the new stones claim the cache cells of the old ones. If a
    // cell did not check which row it holds, the return would show the wrong stones.
    b.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam + Vec3{0, 0, 128 * kPaverRow_m}, {0, 0, -1},
                          -1.0f, GraphicsTier::Balanced, false, -1.0f);
    b.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam, {0, 0, -1}, -1.0f, GraphicsTier::Balanced,
                          false, -1.0f);
    // Proves that the trip really evaluated cells again, so the equal bytes below are not just a
    // list left untouched.
    EXPECT_GT(b.cell_evaluations(), evaluated);
    ASSERT_EQ(b.packed().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(std::memcmp(&first[i], &b.packed()[i], sizeof first[i]), 0) << i;
    // Tier 2 lays stones beyond 20 m.
    b.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord, cam, {0, 0, -1}, -1.0f, GraphicsTier::High,
                          false, -1.0f);
    EXPECT_GE(b.packed().size(), n);
    EXPECT_LE(b.packed().size(), 1800u);
    // Tier 0, VR or another arena: empty.
    b.build_around_camera(ArenaId::OpenOcean, 0, IslandBiome::HomeFjord, cam, {0, 0, -1}, -1.0f, GraphicsTier::High, false, -1.0f);
    EXPECT_TRUE(b.packed().empty());
    EXPECT_FALSE(b.valid());
}

TEST(RoadPavers, BiomeIslandSites) {
    const IslandBiomeConfig& row = island_biome_config(IslandBiome::Fire);
    const RoadPaverSite plaza = evaluate_biome_island_road_paver_site(IslandBiome::Fire, 0.0f, row.trail_end_z - 12.0f);
    EXPECT_EQ(plaza.is_plaza, 1);
    EXPECT_NEAR(plaza.wear, 0.1f, 1e-6f);
    const RoadPaverSite trail = evaluate_biome_island_road_paver_site(IslandBiome::Fire, 0.0f, row.trail_start_z);
    EXPECT_EQ(trail.on_paving, 1);
    EXPECT_NEAR(trail.wear, 0.92f, 1e-4f);  // the worn end away from the plaza
    // At 40 to the side the point is far outside the half width of 2.6, but the width is still
    // filled in for a point off the paving.
    const RoadPaverSite off = evaluate_biome_island_road_paver_site(IslandBiome::Fire, 40.0f, 0.0f);
    EXPECT_EQ(off.on_paving, 0);
    EXPECT_EQ(off.half_width, 2.6f);
}

// Frames built over kept kelp cells equal frames built from scratch byte for
// byte over a run of camera moves (still, a small drift, a new cell, a jump,
// another seed and another arena) with the clock running, swimmers in the
// kelp and a cut stalk; the fish still swim (two instants differ in the fish
// and not in the kelp), and a still camera generates no cell again.
TEST(Underwater, KeptKelpFramesEqualFreshFramesByteForByte) {
    struct Frame {
        const char* what;
        ArenaId arena;
        uint64_t seed;
        Vec3 camera;
        float time;
        GraphicsTier tier;
        // False makes no claim: such a frame may generate cells, but the test does not demand it.
        bool cells_kept = false;  // no cell generated again
    };
    const Vec3 hub{-62.0f, 1.5f, -26.0f};
    // The order matters, because all frames share one store of kept cells and each flag relies on
    // what the frames before it left there. The move of 8 m and the change to the low tier
    // generate nothing, so neither a small move nor the tier alone throws cells away.
    const Frame frames[] = {
        {"first", ArenaId::GraveyardHub, 0, hub, 0.0f, GraphicsTier::Balanced},
        {"still", ArenaId::GraveyardHub, 0, hub, 1.0f / 60.0f, GraphicsTier::Balanced, true},
        {"drift", ArenaId::GraveyardHub, 0, hub + Vec3{0.02f, 0.0f, -0.03f}, 2.0f / 60.0f, GraphicsTier::Balanced, true},
        {"a new cell", ArenaId::GraveyardHub, 0, hub + Vec3{8.0f, -0.5f, 3.0f}, 0.5f, GraphicsTier::Balanced, true},
        {"the low tier", ArenaId::GraveyardHub, 0, hub + Vec3{8.0f, -0.5f, 3.0f}, 0.6f, GraphicsTier::Low, true},
        {"past the margin", ArenaId::GraveyardHub, 0, hub + Vec3{45.0f, 0.0f, 20.0f}, 0.7f, GraphicsTier::Ultra},
        {"a jump", ArenaId::GraveyardHub, 0, Vec3{10.0f, -3.0f, 140.0f}, 0.8f, GraphicsTier::Balanced},
        {"another seed", ArenaId::GraveyardHub, 5, Vec3{10.0f, -3.0f, 140.0f}, 0.9f, GraphicsTier::Balanced},
        {"another arena", ArenaId::OpenOcean, 9, Vec3{10.0f, -3.0f, 140.0f}, 1.0f, GraphicsTier::Balanced},
    };
    // Swimmers among the stalks by the camera, and the nearest stalk cut.
    std::vector<procgen::KelpStalkAnchor> near;
    procgen::generate_kelp_forest_stalks(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, hub, 148.0f, near);
    // An assertion and not an expectation: with fewer than two stalks, the sort below would run
    // past the end of the list.
    ASSERT_GE(near.size(), 2u);
    // Only the first two places are put in order; the rest of the list stays unsorted and is not
    // used.
    std::partial_sort(near.begin(), near.begin() + 2, near.end(),
                      [&](const procgen::KelpStalkAnchor& x, const procgen::KelpStalkAnchor& y) {
                          return length_sq(x.pos - hub) < length_sq(y.pos - hub);
                      });
    // Both swimmers are placed to bend their stalks: they are about 1.1 and 0.8 away sideways,
    // inside the reach of 2.65, and close to the height where the push applies.
    const std::vector<Vec3> swimmers = {near[0].pos + Vec3{1.0f, 9.0f, 0.5f}, near[1].pos + Vec3{-0.8f, 8.0f, 0.0f}};
    procgen::CuttableKelpField cuts;
    procgen::KelpCutRecord cut;
    cut.stalk_id = near[0].id;
    cut.base = near[0].pos;
    cut.cut_height = 1.5f;
    // The stump and the severed part add up to the stalk's full height.
    cut.severed_length = near[0].height - 1.5f;
    cuts.push(cut);
    procgen::KeptKelpStalks kept;
    UnderwaterInstanceBatch a, b;
    // The counts are compared first, and && stops at the first mismatch, so memcmp never reads
    // beyond the shorter list. Comparing bytes also catches a changed order of instances.
    const auto same_bytes = [](const UnderwaterInstanceBatch& x, const UnderwaterInstanceBatch& y) {
        return x.instances.size() == y.instances.size() && x.kelp_count == y.kelp_count &&
               x.fish_first == y.fish_first && x.fish_count == y.fish_count &&
               std::memcmp(x.instances.data(), y.instances.data(), x.instances.size() * sizeof(GpuInstanceData)) == 0;
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        // Read before the build, so that the comparison below covers this frame alone.
        const uint64_t cells = kept.cells_generated();
        build_underwater_instance_batch(f.arena, IslandBiome::HomeFjord, f.seed, f.time, f.camera, f.tier, false, swimmers,
                                        a, &cuts, &kept);
        // The same arguments without the kept store: this batch is the reference built from
        // scratch.
        build_underwater_instance_batch(f.arena, IslandBiome::HomeFjord, f.seed, f.time, f.camera, f.tier, false, swimmers,
                                        b, &cuts, nullptr);
        // Two empty batches would be equal as well, so each frame must hold both kelp and fish.
        EXPECT_GT(a.kelp_count, 0u);
        EXPECT_GT(a.fish_count, 0u);
        EXPECT_TRUE(same_bytes(a, b));
        if (f.cells_kept) {
            EXPECT_EQ(kept.cells_generated(), cells);
        }
    }
    // The clock moves the fish and leaves the kelp.
    build_underwater_instance_batch(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 3.0f, hub, GraphicsTier::Balanced,
                                    false, swimmers, a, nullptr, &kept);
    build_underwater_instance_batch(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 3.5f, hub, GraphicsTier::Balanced,
                                    false, swimmers, b, nullptr, &kept);
    ASSERT_EQ(a.kelp_count, b.kelp_count);
    ASSERT_GT(a.fish_count, 0u);
    // Kelp stands at the front of the list, so its bytes start at offset 0.
    EXPECT_EQ(std::memcmp(a.instances.data(), b.instances.data(), a.kelp_count * sizeof(GpuInstanceData)), 0);
    // The number of fish may differ between the two instants, so only the part both lists have is
    // compared.
    EXPECT_NE(std::memcmp(a.instances.data() + a.fish_first, b.instances.data() + b.fish_first,
                          std::min(a.fish_count, b.fish_count) * sizeof(GpuInstanceData)),
              0);
}

TEST(Underwater, KelpPushCapsAndFish) {
    UnderwaterInstanceBatch out;
    build_underwater_instance_batch(ArenaId::RaidSanctum, IslandBiome::HomeFjord, 1, 0, {}, GraphicsTier::Ultra, false, {},
                                    out, nullptr);
    EXPECT_TRUE(out.instances.empty());
    EXPECT_EQ(kelp_budget(GraphicsTier::Ultra, true), 224u);
    EXPECT_EQ(kelp_budget(GraphicsTier::Low, false), 192u);
    // Find kelp in the open ocean.
    std::vector<procgen::KelpStalkAnchor> stalks;
    Vec3 cam;
    // The scan stops at the first position with kelp. cam is set before the stalks are generated,
    // so after the loop it holds the position that found them.
    for (float x = -400.0f; x <= 400.0f && stalks.empty(); x += 100.0f) {
        cam = {x, -2.0f, 0.0f};
        procgen::generate_kelp_forest_stalks(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, cam, 148.0f, stalks);
    }
    ASSERT_FALSE(stalks.empty());
    build_underwater_instance_batch(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, 0, cam, GraphicsTier::Ultra, true, {},
                                    out, nullptr);
    EXPECT_LE(out.kelp_count, 224u);
    // The list is kelp first, then fish, and nothing else; the fish are found through fish_first.
    EXPECT_EQ(out.fish_first, out.kelp_count);
    EXPECT_EQ(out.instances.size(), out.kelp_count + out.fish_count);
    // Every fish of the bait balls over the first wreck, stretched per species.
    std::vector<procgen::SunkenWreckSite> wrecks;
    procgen::generate_sunken_wrecks(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, wrecks);
    ASSERT_FALSE(wrecks.empty());
    std::vector<procgen::ReefFishInstance> fish;
    // Arena, seed, time and camera match the batch build below, so the two lists can be compared
    // fish by fish in the same order.
    procgen::evaluate_reef_fish_baitballs(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, 0, wrecks[0].position, {},
                                          GraphicsTier::Ultra, false, fish);
    ASSERT_FALSE(fish.empty());
    build_underwater_instance_batch(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, 0, wrecks[0].position,
                                    GraphicsTier::Ultra, false, {}, out, nullptr);
    ASSERT_EQ(out.fish_count, fish.size());
    for (size_t i = 0; i < fish.size(); ++i) {
        const GpuInstanceData& d = out.instances[out.fish_first + i];
        EXPECT_EQ(d.m0[3], fish[i].position.x);
        EXPECT_EQ(d.tint[0], fish[i].colour.x);
        // The fourth tint value is the phase the swimming motion reads: each
        // fish beats its tail on its own phase, not all in step.
        EXPECT_EQ(d.tint[3], fish[i].tail_phase);
        // The matrix's third column is the fish's forward axis, stretched by the z scale of its
        // species and by its own size. The factors are grouped on purpose: floats multiplied in
        // another order can differ in the last bit, and the check is exact.
        const Vec3 along = fish[i].rotation.rotate({0, 0, 1}) * (reef_fish_kind_scale(fish[i].species).z * fish[i].size);
        EXPECT_EQ(d.m2[2], along.z);
    }
    // Each stalk sways on its own phase: the instance carries the stalk's
    // sway phase, so a forest does not sway in step.
    {
        build_underwater_instance_batch(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, 0, cam, GraphicsTier::Ultra, false,
                                        {}, out, nullptr);
        std::vector<procgen::KelpStalkAnchor> all;
        procgen::generate_kelp_forest_stalks(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, cam, 148.0f, all);
        ASSERT_GT(out.kelp_count, 1u);
        std::set<float> phases;
        for (uint32_t i = 0; i < out.kelp_count; ++i) {
            const GpuInstanceData& d = out.instances[i];
            // The batch may leave out or reorder stalks, so each instance is matched by its base
            // position and not by its index.
            const auto same = std::find_if(all.begin(), all.end(), [&](const procgen::KelpStalkAnchor& a) {
                return a.pos.x == d.m0[3] && a.pos.z == d.m2[3] && a.pos.y == d.m1[3];
            });
            ASSERT_NE(same, all.end()) << i;
            EXPECT_EQ(d.tint[3], same->sway_phase) << i;
            phases.insert(d.tint[3]);
        }
        // Some stalks may share a phase by chance, so only more than half of them must differ.
        EXPECT_GT(phases.size(), out.kelp_count / 2);
    }
    // Swimmers bend the first stalk: none at the base, 0.23 at 2 m, at most 1.35 from many.
    const procgen::KelpStalkAnchor& k = stalks[0];
    struct Case {
        std::vector<Vec3> swimmers;
        float push;
    };
    const Vec3 base = k.pos + Vec3{0, 9.1f, 0};  // (stalk y + 10) - (swimmer y + 0.9) = 0
    // The push falls off over 2.65: at 2 it is 0.95 * (1 - 2 / 2.65) = 0.233. At the base itself
    // there is no direction to push in, so it is 0. The last three would add up to about 2.3 and
    // are capped at 1.35.
    for (const Case& c : {Case{{base}, 0.0f}, Case{{base + Vec3{2, 0, 0}}, 0.95f * (1 - 2 / 2.65f)},
                          Case{{base + Vec3{0.5f, 0, 0}, base + Vec3{0.6f, 0, 0.1f}, base + Vec3{0.4f, 0, -0.1f}}, 1.35f}}) {
        build_underwater_instance_batch(ArenaId::OpenOcean, IslandBiome::HomeFjord, 9, 0, k.pos, GraphicsTier::Ultra, false,
                                        c.swimmers, out, nullptr);
        // The stalk nearest the camera (its own base) comes first.
        bool found = false;
        for (uint32_t i = 0; i < out.kelp_count && !found; ++i) {
            const GpuInstanceData& d = out.instances[i];
            // Sideways position alone identifies the stalk; bending tilts the matrix but leaves
            // the base where it was.
            if (d.m0[3] != k.pos.x || d.m2[3] != k.pos.z) continue;
            found = true;
            // The second column is the stalk's up axis, so its x and z parts give the lean,
            // whatever the direction.
            EXPECT_NEAR(std::hypot(d.m0[1], d.m2[1]), c.push, 1e-4f);
        }
        // Without this, a stalk missing from the batch would skip the lean check and pass
        // unnoticed.
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace tw
