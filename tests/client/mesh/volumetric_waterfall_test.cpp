/*
 * Builds the 3D waterfall mesh for chosen arenas, biomes, detail tiers and water heights, and
 * checks its vertex counts, shape, static and dynamic split and digests. Most cases go through
 * draw, which emits one fall into a fresh batch and sorts the vertices by material into the sheet
 * and the rest. The mist goes to a separate effect batch and is counted in quads. The thickness
 * test indexes straight into the sheet, so it depends on the order in which the emitter writes
 * lip, rows and cells.
 */
#include "client/mesh/batch/mesh_batch.h"

#include "client/render/fx_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace waterfall_test {

using mesh_test::local_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

// Material value in the fourth colour component that marks a vertex as part of the falling sheet.
// It is compared exactly, so the emitter has to write this same float with nothing added to it.
constexpr float kNappe = 6.6f;

struct Drawn {
    // Both lists keep emission order, which the thickness test needs for its index arithmetic.
    std::vector<GpuVertex> sheet, other;
    size_t mist = 0;
    size_t ranges = 0;
};

Drawn draw(ArenaId arena, IslandBiome biome, int tier, bool full, float water = 1.0f,
           MeshFilterMode mode = MeshFilterMode::All, Vec3 offset = {}) {
    MeshBatch b;
    FxBatch fx;
    b.fx_batch = &fx;
    b.detail_tier = tier;
    b.filter_mode = static_cast<uint8_t>(mode);
    b.record_shadow_ranges = 1;
    b.emit_volumetric_3d_waterfall(arena, biome, offset, water, 2.0f, full);
    // Closes the range still being recorded, so that it is in the list by the time the ranges are
    // counted.
    b.flush_shadow_range(false, false);
    Drawn d;
    for (const GpuVertex& v : b.vertices) (v.col[3] == kNappe ? d.sheet : d.other).push_back(v);
    d.mist = fx.quad_count();
    d.ranges = b.shadow_ranges.size();
    return d;
}

// Emits a boil dome alone and counts its vertices, so the expected foam sizes follow the dome's
// own tessellation instead of fixed numbers. The size and height passed here do not matter to the
// callers, which use the count alone.
size_t dome_verts(int segments, int rings) {
    MeshBatch b;
    b.emit_water_boil_dome({}, 3.0f, 3.0f, 0.3f, false, segments, rings);
    return b.vertices.size();
}

TEST(VolumetricWaterfall, GridTrianglesFoamAndMistByPlacementAndTier) {
    struct Case {
        const char* name;
        ArenaId arena;
        IslandBiome biome;
        int tier;
        bool full;
        int rows, cols;
        size_t dome, mist;
    };
    // The fine 14 x 18 grid needs both tier 3 and the full form: the hub at tier 3 in the far form
    // stays at 6 x 7. Mist is 8 quads for the full form from tier 2 up, 4 for the full form at
    // tier 1 or the far form at tier 3, and none at tier 0.
    for (const Case& c : {Case{"island tier 2", ArenaId::BiomeIsland, IslandBiome::Earth, 2, true, 6, 8, dome_verts(10, 2), 8},
                          Case{"island tier 3", ArenaId::BiomeIsland, IslandBiome::Wind, 3, true, 14, 18, dome_verts(20, 4), 8},
                          Case{"island tier 1", ArenaId::BiomeIsland, IslandBiome::Fire, 1, true, 6, 8, dome_verts(10, 2), 4},
                          Case{"hub at tier 3, far form", ArenaId::GraveyardHub, IslandBiome::HomeFjord, 3, false, 6, 7,
                               dome_verts(8, 2), 4},
                          Case{"tier 0: no mist", ArenaId::GraveyardHub, IslandBiome::Earth, 0, false, 6, 7,
                               dome_verts(8, 2), 0}}) {
        const Drawn d = draw(c.arena, c.biome, c.tier, c.full);
        // Two lip triangles per column, four per cell for the back and front faces, and four per
        // row to close the two sides. For 6 rows and 8 columns that is 16 + 192 + 24 = 232
        // triangles, or 696 vertices.
        const size_t tris = 2 * c.cols + 4 * c.rows * c.cols + 4 * c.rows;
        EXPECT_EQ(d.sheet.size(), 3 * tris) << c.name;
        EXPECT_EQ(d.other.size(), c.dome) << c.name;
        EXPECT_EQ(d.mist, c.mist) << c.name;
        EXPECT_EQ(d.ranges, 1u) << c.name << ": one water range";
        // The sheet faces out from the cliff.
        for (const GpuVertex& v : d.sheet)
            if (local_of(v).z == 1.0f) ASSERT_LE(v.normal[0], 0.0f) << c.name;
    }
    // The home fjord has no fall when it is drawn as a biome island, although the same biome does
    // get one in the hub arena.
    EXPECT_TRUE(draw(ArenaId::BiomeIsland, IslandBiome::HomeFjord, 2, true).sheet.empty());
    EXPECT_EQ(draw(ArenaId::BiomeIsland, IslandBiome::HomeFjord, 2, true).mist, 0u);
    // The open ocean draws the hub's fall near the origin, an island's further out.
    EXPECT_EQ(vertex_digest(draw(ArenaId::OpenOcean, IslandBiome::Earth, 2, false, 1.0f, MeshFilterMode::All,
                                 {0.5f, 0, 0.5f}).sheet),
              vertex_digest(draw(ArenaId::GraveyardHub, IslandBiome::Earth, 2, false, 1.0f, MeshFilterMode::All,
                                 {0.5f, 0, 0.5f}).sheet));
    // An offset of (0.5, 0.5) lies about 0.71 m out and still matches the hub; 1 m out no longer
    // does.
    EXPECT_NE(vertex_digest(draw(ArenaId::OpenOcean, IslandBiome::Earth, 2, false, 1.0f, MeshFilterMode::All,
                                 {1.0f, 0, 0}).sheet),
              vertex_digest(draw(ArenaId::GraveyardHub, IslandBiome::Earth, 2, false, 1.0f, MeshFilterMode::All,
                                 {1.0f, 0, 0}).sheet));
}

// The front and back of each row: sqrt(0.18) as thick at the side edges as
// in the middle; the fall lands at least 4 m below its lip.
TEST(VolumetricWaterfall, ThinEdgesAndAtLeastFourMetresOfFall) {
    const Drawn d = draw(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 2, true, 1.0f);
    // Back face triangles of cell (r, j): the first vertex is back(r, j).
    const int cols = 8;
    // The lip's 48 vertices come first, then 108 for each row, so row 2 starts at 48 + 2 * 108 =
    // 264.
    const size_t lip = 3 * 2 * cols, per_row = 3 * (4 * cols + 4);
    for (int r = 0; r < 6; ++r) {
        const size_t row = lip + per_row * static_cast<size_t>(r);
        const auto thickness = [&](int j) {
            const Vec3 back = pos_of(d.sheet[row + 12 * static_cast<size_t>(j)]);
            // A cell takes 12 vertices, six for the back face and then six for the front, so six
            // further on is the front point opposite the back one.
            const Vec3 front = pos_of(d.sheet[row + 12 * static_cast<size_t>(j) + 6]);
            return length(front - back);
        };
        EXPECT_NEAR(thickness(0) / thickness(cols / 2), std::sqrt(0.18f), 2e-3f) << r;
    }
    for (const float water : {1.0f, 100.0f, 34.0f}) {
        const Drawn high = draw(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 2, true, water);
        float lowest = 1e9f;
        for (const GpuVertex& v : high.sheet) lowest = std::min(lowest, v.pos[1]);
        // Water at 1 gives a drop of 34.2 - 0.78 = 33.42 m. At 34 the plain difference is 0.42 m
        // and at 100 it is negative, so both take the 4 m minimum and land at 30.2.
        const float drop = std::max(34.2f - (water - 0.22f), 4.0f);
        EXPECT_NEAR(lowest, 34.2f - drop, 0.7f) << water;
        // Together with the line above, this lets the lowest vertex hang up to 0.7 m below the
        // landing height but rise no more than 1 cm above it.
        EXPECT_LT(lowest, 34.2f - drop + 0.01f) << water;
    }
}

// The two filtered passes must add up to the unfiltered one: if a piece appeared in both it would
// be drawn twice, and in neither it would vanish.
TEST(VolumetricWaterfall, StaticPassGetsTheSheetTheDynamicPassTheMist) {
    const Drawn all = draw(ArenaId::BiomeIsland, IslandBiome::Earth, 2, true);
    const Drawn rebuild = draw(ArenaId::BiomeIsland, IslandBiome::Earth, 2, true, 1.0f, MeshFilterMode::StaticOnly);
    EXPECT_EQ(vertex_digest(rebuild.sheet), vertex_digest(all.sheet));
    EXPECT_EQ(rebuild.other.size(), all.other.size());
    EXPECT_EQ(rebuild.mist, 0u);
    const Drawn dynamic = draw(ArenaId::BiomeIsland, IslandBiome::Earth, 2, true, 1.0f, MeshFilterMode::DynamicOnly);
    EXPECT_TRUE(dynamic.sheet.empty());
    EXPECT_TRUE(dynamic.other.empty());
    EXPECT_EQ(dynamic.mist, all.mist);
}

TEST(VolumetricWaterfall, Goldens) {
    struct Case {
        ArenaId arena;
        IslandBiome biome;
        int tier;
        bool full;
        uint64_t digest;
    };
    for (const Case& c : {Case{ArenaId::GraveyardHub, IslandBiome::HomeFjord, 2, false, 0xefc53a2aeb0f0ef9ull},
                          Case{ArenaId::BiomeIsland, IslandBiome::Wind, 3, true, 0x4573df7cb94dd78full}}) {
        // No effect batch is attached, so the digests cover the mesh alone and a change to the
        // mist does not move them.
        MeshBatch b;
        b.detail_tier = c.tier;
        b.emit_volumetric_3d_waterfall(c.arena, c.biome, {3, 0, -2}, 0.5f, 1.25f, c.full);
        EXPECT_EQ(vertex_digest(b.vertices), c.digest) << std::hex << " 0x" << vertex_digest(b.vertices);
    }
}

}  // namespace waterfall_test
}  // namespace tw
