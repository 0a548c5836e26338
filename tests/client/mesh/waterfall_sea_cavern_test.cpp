/*
 * Builds the sea cavern behind a waterfall for several biomes and offsets, and checks that its
 * pieces match what their own emitters produce. build runs one cavern at detail tier 2, and the
 * tests then pick pieces out of the vertex list by material value or by searching for an unchanged
 * run of bytes. An offset well away from the origin is the at-sea form, which adds a stone frame
 * and draws a coarser fall.
 */
#include "client/mesh/batch/mesh_batch.h"

#include "client/shapes/masonry_stones.h"
#include "client/render/fx_batch.h"
#include "mesh_test_support.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace sea_cavern_test {

using mesh_test::vertex_digest;

struct Built {
    std::vector<GpuVertex> v;
    size_t mist = 0;
};

Built build(IslandBiome biome, const Vec3& offset) {
    MeshBatch b;
    FxBatch fx;
    b.fx_batch = &fx;
    b.detail_tier = 2;
    b.add_waterfall_sea_cavern(biome, offset, 1.5f);
    return {b.vertices, fx.quad_count()};
}

// The frame stones carry material band 28 (plus their cavity term).
size_t frame_band_vertices(const std::vector<GpuVertex>& v) {
    size_t n = 0;
    // The cavity term is added on top of 28, so the whole span up to 29 counts as frame stone.
    for (const GpuVertex& g : v) n += g.col[3] >= 28.0f && g.col[3] <= 29.0f ? 1 : 0;
    return n;
}

// Where `part` stands in `v` as one unchanged run, or npos.
size_t find_run(const std::vector<GpuVertex>& v, const std::vector<GpuVertex>& part) {
    // An empty part counts as not found, so a ladder that emitted nothing could not pass the
    // search. The size test also keeps the subtraction-free loop below within the list.
    if (part.empty() || part.size() > v.size()) return std::string::npos;
    for (size_t i = 0; i + part.size() <= v.size(); ++i)
        if (std::memcmp(&v[i], part.data(), part.size() * sizeof(GpuVertex)) == 0) return i;
    return std::string::npos;
}

TEST(WaterfallSeaCavern, PlacementsFrameDockLadderAndFall) {
    // The home fjord has no cavern, either at the origin or at sea.
    EXPECT_TRUE(build(IslandBiome::HomeFjord, {}).v.empty());
    EXPECT_TRUE(build(IslandBiome::HomeFjord, {300, 0, 40}).v.empty());
    // The expected frame size is the sum of its stones drawn alone: two crags, variants 740 and
    // 741, then five dressed blocks, 745 to 749. They are drawn at unit size with no transform,
    // which works as long as a stone's vertex count does not depend on its placement.
    size_t frame = 0;
    for (const uint32_t variant : {740u, 741u})
        frame += [&] {
            MeshBatch s;
            s.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{}, {1, 1, 1}, {1, 1, 1}, variant, 0, 28);
            return s.vertices.size();
        }();
    for (uint32_t variant = 745; variant <= 749; ++variant) {
        MeshBatch s;
        s.add_masonry_stone(procgen::MasonryStoneKind::DressedBlock, Transform{}, {1, 1, 1}, {1, 1, 1}, variant, 0, 28);
        frame += s.vertices.size();
    }
    struct Case {
        const char* name;
        IslandBiome biome;
        Vec3 offset;
        bool at_sea;
    };
    // The 1 m offset still has to count as the island form, so the choice cannot be a plain test
    // for a zero offset.
    for (const Case& c : {Case{"Earth island", IslandBiome::Earth, {}, false},
                          Case{"Fire island, 1 m off", IslandBiome::Fire, {1, 0, 0}, false},
                          Case{"Wind at sea", IslandBiome::Wind, {240, 0, -80}, true},
                          Case{"Aether at sea, raised", IslandBiome::Aether, {-150, 4, 60}, true}}) {
        const Built b = build(c.biome, c.offset);
        ASSERT_FALSE(b.v.empty()) << c.name;
        EXPECT_EQ(frame_band_vertices(b.v), c.at_sea ? frame : 0u) << c.name;
        // The fall's sheet: full detail (6 x 8 cells at tier 2) on the island only, 6 x 7 at sea.
        size_t sheet = 0;
        for (const GpuVertex& g : b.v) sheet += g.col[3] == 6.6f ? 1 : 0;
        // At sea this is 3 * (14 + 168 + 24) = 618 vertices, on the island 3 * (16 + 192 + 24) =
        // 696.
        EXPECT_EQ(sheet, c.at_sea ? 3u * (2 * 7 + 4 * 6 * 7 + 4 * 6) : 3u * (2 * 8 + 4 * 6 * 8 + 4 * 6)) << c.name;
        // The ladder's foot stays at -0.85 whatever the offset's height.
        const float xm = c.offset.x - 0.6f * island_biome_config(c.biome).radius + 13.0f;
        MeshBatch ladder;
        // Only the top follows the offset's height. For the raised Aether case it ends at 4.85,
        // which makes the ladder 5.7 m long instead of 1.7 m.
        ladder.add_climbable_ladder({xm - 2.85f, -0.85f, c.offset.z + 18.0f},
                                    {xm - 2.85f, c.offset.y + 0.85f, c.offset.z + 18.0f}, {-1, 0, 0}, 0.52f, false);
        // The search compares bytes, so the cavern has to pass the ladder emitter the same values
        // in the same order of arithmetic; a last-bit difference in one position would fail.
        EXPECT_NE(find_run(b.v, ladder.vertices), std::string::npos) << c.name;
    }
}

TEST(WaterfallSeaCavern, Goldens) {
    struct Case {
        IslandBiome biome;
        Vec3 offset;
        uint64_t digest;
    };
    // One digest for the island form and one for the at-sea form, since the two draw different
    // pieces.
    for (const Case& c : {Case{IslandBiome::Earth, {}, 0x0237f914e8003244ull}, Case{IslandBiome::Wind, {240, 0, -80}, 0xbde1ac3281fb0906ull}}) {
        const Built b = build(c.biome, c.offset);
        EXPECT_EQ(vertex_digest(b.v), c.digest) << std::hex << " 0x" << vertex_digest(b.v);
    }
}

}  // namespace sea_cavern_test
}  // namespace tw
