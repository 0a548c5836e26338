// The islands seen from the open ocean: the cache's seven entries and their
// bounds, the home island's terrain cells and colours, the charted islands'
// props, an island too small for terrain, and golden digests per entry.
#include "client/mesh/land/ocean_islands.h"

#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/land/open_ocean.h"
#include "mesh_test_support.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace tw {
namespace {

using mesh_test::vertex_digest;

size_t terrain_vertices(const std::vector<GpuVertex>& v) {
    size_t n = 0;
    for (const GpuVertex& g : v) n += g.col[3] == kOceanIslandTerrainMaterial ? 1u : 0u;
    return n;
}

const std::vector<OceanIslandCacheEntry>& cache() {
    static const WorldKitAssetLibrary kits;  // not loaded: the batches' own
    static const std::vector<OceanIslandCacheEntry> c = build_ocean_island_cache(kits);
    return c;
}

TEST(OceanIslands, SevenEntriesHomeFirstThenTheChartedInOrder) {
    const std::vector<OceanIslandCacheEntry>& c = cache();
    ASSERT_EQ(c.size(), static_cast<size_t>(kOceanIslandCount));
    EXPECT_EQ(c[0].centre, (Vec3{0.0f, 10.0f, 0.0f}));
    EXPECT_EQ(c[0].radius, 295.0f);
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    for (size_t i = 0; i < isles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i + 1].centre, (isles[i].pos + Vec3{0.0f, 12.0f, 0.0f}));
        EXPECT_EQ(c[i + 1].radius, island_biome_config(isles[i].biome).radius + 28.0f);
        EXPECT_GT(terrain_vertices(c[i + 1].vertices), 0u);
        // Everything lies within the entry's bounding sphere (plus the
        // props' and trees' height over the terrain's edge).
        for (const GpuVertex& v : c[i + 1].vertices)
            ASSERT_LE(length(mesh_test::pos_of(v) - c[i + 1].centre), c[i + 1].radius + 12.0f);
    }
}

// Every cell of the 63 x 73 grid with a corner at or above -3.6 m gives two
// triangles, the others none: the west and south edge cells stand in the sea.
TEST(OceanIslands, HomeTerrainKeepsCellsWithACornerAboveTheCut) {
    size_t kept = 0;
    const auto H = [](int i, int j) {
        return home_island_corner_height(kHomeIslandX0_m + 6.0f * static_cast<float>(i),
                                         kHomeIslandZ0_m + 6.0f * static_cast<float>(j));
    };
    bool west_dropped = false;
    for (int j = 0; j < kHomeIslandCellsZ; ++j)
        for (int i = 0; i < kHomeIslandCellsX; ++i) {
            const bool keep = H(i, j) >= -3.6f || H(i + 1, j) >= -3.6f || H(i, j + 1) >= -3.6f ||
                              H(i + 1, j + 1) >= -3.6f;
            kept += keep ? 1u : 0u;
            west_dropped |= (i == 0 && !keep);
        }
    EXPECT_TRUE(west_dropped);
    EXPECT_LT(kept, static_cast<size_t>(kHomeIslandCellsX * kHomeIslandCellsZ));
    EXPECT_EQ(terrain_vertices(cache()[0].vertices), 6u * kept);
    // The first triangle's corners: (x, z), (x, z + 6), (x + 6, z + 6).
    const std::vector<GpuVertex>& v = cache()[0].vertices;
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[1].pos[0], v[0].pos[0]);
    EXPECT_EQ(v[1].pos[2], v[0].pos[2] + 6.0f);
    EXPECT_EQ(v[2].pos[0], v[0].pos[0] + 6.0f);
    EXPECT_EQ(v[2].pos[2], v[0].pos[2] + 6.0f);
    EXPECT_EQ(v[0].pos[1], home_island_corner_height(v[0].pos[0], v[0].pos[2]));
}

TEST(OceanIslands, HomeTerrainColours) {
    struct Case { const char* name; float x, z, h; Vec3 want; };
    for (const Case& c : {
             Case{"shore at -0.5 m", 100.0f, 0.0f, -0.5f, {0.34f, 0.30f, 0.23f}},
             Case{"shore below -0.5 m clamps", 100.0f, 0.0f, -3.0f, {0.34f, 0.30f, 0.23f}},
             Case{"shore top", 100.0f, 0.0f, 0.549f, {0.34f - 0.16f * (1.049f / 1.05f), 0.30f - 0.08f * (1.049f / 1.05f), 0.23f - 0.07f * (1.049f / 1.05f)}},
             Case{"market centre", -2.0f, 58.0f + 1.4f, 2.0f, {0.28f, 0.28f, 0.27f}},
             Case{"market east edge", -2.0f + 28.4f, 58.0f + 1.4f * std::cos(0.055f * 28.4f), 2.0f, {0.28f, 0.28f, 0.27f}},
             Case{"past the market", -2.0f + 28.7f, 58.0f, 2.0f, {0.15f, 0.20f, 0.14f}},
             Case{"grass below 4 m", 60.0f, 0.0f, 3.0f, {0.15f, 0.20f, 0.14f}},
             Case{"halfway", 60.0f, 0.0f, 13.0f, {0.15f + 0.075f, 0.20f + 0.05f, 0.14f + 0.09f}},
             Case{"rock above 22 m", 60.0f, 0.0f, 40.0f, {0.30f, 0.30f, 0.32f}},
         }) {
        SCOPED_TRACE(c.name);
        const Vec3 got = home_island_terrain_colour(c.x, c.z, c.h);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f);
        EXPECT_NEAR(got.y, c.want.y, 1e-5f);
        EXPECT_NEAR(got.z, c.want.z, 1e-5f);
    }
}

// A charted island's prop: one of five rock kits, sunk 8 cm, unturned,
// scaled within its ranges, tinted 2.4 x the high ground; a golden of the
// first kinds of the first island pins the hashes.
TEST(OceanIslands, ChartedPropsFromTheirTwoHashes) {
    const SeaIsland isle = charted_sea_islands(kDefaultOceanSeed)[0];
    const Vec3 high = biome_island_high_ground(isle.biome);
    std::string kinds;
    for (uint32_t n = 0; n < 24; ++n) {
        const PlacedWorldProp p = charted_island_prop(isle.seed, n, {1.0f, 2.0f, 3.0f}, high);
        const int k = static_cast<int>(p.kind);
        ASSERT_TRUE(k == 3 || k == 29 || k == 31 || k == 4 || k == 30) << k;
        kinds += std::to_string(k) + " ";
        EXPECT_EQ(p.pos, (Vec3{1.0f, 2.0f - 0.08f, 3.0f}));
        EXPECT_EQ(p.rot, Quat{});
        EXPECT_EQ(p.tint, high * 2.4f);
        EXPECT_EQ(p.variation, 0.0f);
        EXPECT_GE(p.scale.x, 0.78f * 0.82f);
        EXPECT_LE(p.scale.x, 1.34f * 1.24f);
        EXPECT_GE(p.scale.y, 0.78f * 0.76f);
        EXPECT_LE(p.scale.y, 1.34f * 1.26f);
    }
    EXPECT_EQ(kinds, "4 30 30 31 3 31 31 31 4 30 3 31 3 3 3 30 3 31 4 29 31 29 31 31 ");
}

// Radius + 16 below 4 m: no terrain cell, but the docks, stones and the rest.
TEST(OceanIslands, AnIslandTooSmallForACellKeepsItsOtherPieces) {
    static const WorldKitAssetLibrary kits;
    SeaIsland isle = charted_sea_islands(kDefaultOceanSeed)[0];
    for (float r : {-12.5f, -13.0f, std::nanf("")}) {
        isle.radius = r;
        const OceanIslandCacheEntry e = build_charted_island_entry(isle, kits);
        EXPECT_EQ(e.ground_vertices, 0u) << r;
        EXPECT_EQ(terrain_vertices(e.vertices), 0u) << r;
        EXPECT_GT(e.vertices.size(), 1000u) << r;
    }
    isle.radius = -12.0f;  // 2 x 4 / 8 = 1: one cell
    const OceanIslandCacheEntry one = build_charted_island_entry(isle, kits);
    EXPECT_LE(one.ground_vertices, 6u);
}

// The open ocean appends the seven entries as culled ranges after the waves,
// each whole: the islands have no nearer or farther form.
TEST(OceanIslands, TheOpenOceanAppendsThemAsSevenRanges) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    OpenOceanInputs in;
    add_open_ocean(b, in);
    int found = 0;
    for (const OceanIslandCacheEntry& e : cache()) {
        for (const ShadowDrawRange& r : b.shadow_ranges)
            if (r.radius == e.radius && r.center[0] == e.centre.x && r.center[2] == e.centre.z &&
                r.vertex_count == static_cast<int32_t>(e.vertices.size()) && r.late_surface == 0 &&
                r.sun_shadow_only == 0) {
                ++found;
                break;
            }
    }
    EXPECT_EQ(found, kOceanIslandCount);
}

// Each entry's terrain comes first; from any camera, near, far out at sea or
// not finite, every island is drawn whole, docks, buildings and trees with
// its terrain, by the copy and by the buffer's ranges alike.
TEST(OceanIslands, EveryIslandIsDrawnWholeFromAnyCamera) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeshBatch probe;
    const OceanIslandMesh& m = ocean_island_mesh(probe.kits());
    for (const OceanIslandCacheEntry& e : cache()) {
        ASSERT_GT(e.ground_vertices, 0u);
        ASSERT_LT(e.ground_vertices, e.vertices.size());
        const std::vector<GpuVertex> ground(e.vertices.begin(), e.vertices.begin() + e.ground_vertices);
        EXPECT_EQ(terrain_vertices(ground), e.ground_vertices);
    }
    const Vec3 cameras[] = {cache()[3].centre, Vec3{305.0f, 6.0f, 330.0f}, Vec3{0.0f, 400.0f, 2500.0f},
                            Vec3{9000.0f, 0.0f, -9000.0f}, Vec3{nan, 0.0f, 0.0f}};
    for (const Vec3& camera : cameras) {
        SCOPED_TRACE(camera.x);
        MeshBatch b;
        b.record_shadow_ranges = 1;
        append_ocean_islands(b);
        std::vector<ShadowDrawRange> ranges;
        ocean_island_draw_ranges(m, ranges);
        ASSERT_EQ(b.shadow_ranges.size(), static_cast<size_t>(kOceanIslandCount));
        ASSERT_EQ(ranges.size(), static_cast<size_t>(kOceanIslandCount));
        for (size_t i = 0; i < cache().size(); ++i) {
            EXPECT_EQ(static_cast<size_t>(b.shadow_ranges[i].vertex_count), cache()[i].vertices.size()) << i;
            EXPECT_EQ(static_cast<size_t>(ranges[i].vertex_count), cache()[i].vertices.size()) << i;
        }
    }
}

// The packed list holds the seven entries one after another, and its ranges
// from a camera draw exactly what the copy appends from it: the same
// vertices, counts, bounds and flags, the open ocean then leaving its own
// copies out.
TEST(OceanIslands, TheBufferRangesDrawWhatTheCopyAppends) {
    MeshBatch probe;
    const OceanIslandMesh& m = ocean_island_mesh(probe.kits());
    ASSERT_EQ(m.spans.size(), static_cast<size_t>(kOceanIslandCount));
    uint32_t next = 0;
    for (size_t i = 0; i < m.spans.size(); ++i) {
        const OceanIslandSpan& s = m.spans[i];
        EXPECT_EQ(s.first, next) << i;
        EXPECT_EQ(s.count, cache()[i].vertices.size()) << i;
        EXPECT_EQ(s.ground, cache()[i].ground_vertices) << i;
        EXPECT_EQ(s.centre, cache()[i].centre) << i;
        EXPECT_EQ(s.radius, cache()[i].radius) << i;
        next += s.count;
    }
    EXPECT_EQ(m.vertices.size(), size_t{next});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 charted = cache()[3].centre;
    for (const Vec3& camera : {Vec3{305.0f, 6.0f, 330.0f}, Vec3{9000.0f, 0.0f, -9000.0f}, charted, Vec3{nan, 0.0f, 0.0f}}) {
        SCOPED_TRACE(camera.x);
        MeshBatch copy;
        copy.record_shadow_ranges = 1;
        append_ocean_islands(copy);
        std::vector<ShadowDrawRange> ranges;
        ocean_island_draw_ranges(m, ranges);
        ASSERT_EQ(ranges.size(), copy.shadow_ranges.size());
        size_t drawn = 0;
        for (size_t i = 0; i < ranges.size(); ++i) {
            const ShadowDrawRange &r = ranges[i], &c = copy.shadow_ranges[i];
            ASSERT_EQ(r.vertex_count, c.vertex_count) << i;
            EXPECT_EQ(r.first_vertex, static_cast<int32_t>(m.spans[i].first)) << i;
            EXPECT_EQ(std::memcmp(r.center, c.center, sizeof r.center), 0) << i;
            EXPECT_EQ(r.radius, c.radius) << i;
            EXPECT_EQ(r.late_surface | r.sun_shadow_only | r.beyond_far, 0) << i;
            EXPECT_EQ(std::memcmp(m.vertices.data() + r.first_vertex, copy.vertices.data() + c.first_vertex,
                                  sizeof(GpuVertex) * static_cast<size_t>(r.vertex_count)),
                      0)
                << i;
            drawn += static_cast<size_t>(r.vertex_count);
        }
        OpenOceanInputs in;
        in.camera = camera;
        MeshBatch with, without;
        with.record_shadow_ranges = without.record_shadow_ranges = 1;
        add_open_ocean(with, in);
        in.islands_in_buffer = true;
        add_open_ocean(without, in);
        EXPECT_EQ(with.vertices.size() - without.vertices.size(), drawn);
        EXPECT_EQ(with.shadow_ranges.size() - without.shadow_ranges.size(), ranges.size());
    }
}

TEST(OceanIslands, GoldenDigestPerEntry) {
    // Built with the batches' own kit library (procedural trees and props).
    const uint64_t want[kOceanIslandCount] = {0x94e74a5eb45d0ce1ull, 0xd4bf4be2a2450bdcull, 0x62aabf42bd537539ull,
                                              0xe67be3efaa7d0e44ull, 0x92eff259562b4e1full, 0x26859cde58c89b7aull,
                                              0x16711414834e2070ull};
    // A charted entry ends with its sea cavern's still pieces (checked with
    // the open ocean's caverns); the digest covers what comes before them.
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    for (size_t i = 0; i < cache().size(); ++i) {
        MeshBatch cavern;
        cavern.detail_tier = kOceanIslandDetailTier;
        if (i > 0) cavern.add_sea_cavern_still_pieces(isles[i - 1].biome, isles[i - 1].pos);
        ASSERT_GE(cache()[i].vertices.size(), cavern.vertices.size()) << i;
        const std::vector<GpuVertex> own(cache()[i].vertices.begin(),
                                         cache()[i].vertices.end() - static_cast<ptrdiff_t>(cavern.vertices.size()));
        EXPECT_EQ(vertex_digest(own), want[i]) << std::hex << vertex_digest(own) << " " << i;
    }
}

}  // namespace
}  // namespace tw
