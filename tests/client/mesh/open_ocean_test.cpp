// The open ocean: surface, skirt and deep-plane triangles, the seabed's
// camera rule and dry cells, the beacon's reach, colour and seed, snapping,
// the skirt facing up, and golden digests.
#include "client/mesh/land/open_ocean.h"
#include "client/mesh/land/ocean_islands.h"

#include "mesh_test_support.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/arena_anchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace tw {
namespace {

constexpr size_t kVertsPerTri = 3;
constexpr size_t kSurfaceTris = 56 * 56 * 2;
constexpr size_t kSkirtTris = 4 * 56 * 4;
const Vec3 kOceanTestWind{0.8f, 0.0f, 0.6f};

TEST(OpenOcean, SurfaceSkirtAndDeepPlaneTriangles) {
    MeshBatch surface;
    add_ocean_wave_surface(surface, {13.0f, 30.0f, -7.0f}, 4.0f, kOceanTestWind, 1.0f);
    ASSERT_EQ(surface.vertices.size(), (kSurfaceTris + kSkirtTris) * kVertsPerTri);
    // Every surface and skirt triangle faces up.
    for (size_t t = 0; t < surface.vertices.size() / kVertsPerTri; ++t)
        ASSERT_GT(mesh_test::winding_normal(surface.vertices, t).y, 0.0f) << t;
    // The last skirt triangle reaches the far edge.
    EXPECT_FLOAT_EQ(std::fabs(surface.vertices.back().pos[0]), kOceanFarEdge_m);

    // A high camera: the deep plane, the drum and the surface, no seabed.
    OpenOceanInputs in;
    in.camera = {0.0f, 14.0f, 0.0f};
    MeshBatch high, drum;
    add_open_ocean(high, in);
    drum.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 27.5f, 27.5f, {1, 1, 1}, 24, 30.85f, 0.0f, true);
    MeshBatch vista, markers, cove, islands, familiars;
    vista.add_horizon_vista_ring();
    cove.add_soul_fire_lighthouse(kGraveyardLighthousePos, in.time, 1.0f);
    cove.add_pirates_cove_cavern(in.time, false);
    familiars.add_starter_familiars_for_arena(ArenaId::OpenOcean, in.time);
    append_ocean_islands(islands);  // the seven cached islands
    size_t caverns = 0;  // every charted island's sea cavern, from any camera
    for (const SeaIsland& isle : charted_sea_islands(kDefaultOceanSeed)) {
        MeshBatch cavern;  // its moving pieces: the still ones come with the island
        cavern.add_sea_cavern_moving_pieces(isle.biome, isle.pos, in.time);
        caverns += cavern.vertices.size();
    }
    const size_t base = 2 * kVertsPerTri + drum.vertices.size() + surface.vertices.size() + islands.vertices.size() +
                        vista.vertices.size() + cove.vertices.size() + familiars.vertices.size() + caverns;
    // Six pillars with six buoys each, and the harbour's eight buoys.
    EXPECT_EQ(high.vertices.size(), base + (6 * 7 + 8) * mesh_test::kBoxVerts);
    EXPECT_FLOAT_EQ(high.vertices[0].pos[1], kOceanDeepPlaneY_m);
}

// The home island's lighthouse and its cove mouth share one shadow range
// right after the vista; the two starter familiars by the mausoleum come
// last, outside any bracket of their own.
TEST(OpenOcean, TheLighthouseWithTheCoveAndTheFamiliarsLast) {
    OpenOceanInputs in;
    in.camera = {0.0f, 20.0f, 0.0f};
    in.time = 1.5f;
    MeshBatch b, lighthouse, cove, familiars;
    b.record_shadow_ranges = 1;
    add_open_ocean(b, in);
    lighthouse.add_soul_fire_lighthouse(kGraveyardLighthousePos, in.time, 1.0f);
    cove.add_pirates_cove_cavern(in.time, false);
    familiars.add_starter_familiars_for_arena(ArenaId::OpenOcean, in.time);
    ASSERT_FALSE(lighthouse.vertices.empty());
    ASSERT_FALSE(familiars.vertices.empty());
    std::vector<GpuVertex> both = lighthouse.vertices;
    both.insert(both.end(), cove.vertices.begin(), cove.vertices.end());
    const auto same = [](const GpuVertex& x, const GpuVertex& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    const auto at = std::search(b.vertices.begin(), b.vertices.end(), both.begin(), both.end(), same);
    ASSERT_NE(at, b.vertices.end());
    // Ranges begin where the pair begins and end where it ends; none straddles either end.
    const int32_t first = static_cast<int32_t>(at - b.vertices.begin());
    const int32_t end = first + static_cast<int32_t>(both.size());
    bool opens = false, closes = false;
    for (const ShadowDrawRange& r : b.shadow_ranges) {
        const int32_t r_end = r.first_vertex + r.vertex_count;
        opens = opens || r.first_vertex == first;
        closes = closes || r_end == end;
        EXPECT_FALSE(r.first_vertex < first && r_end > first) << r.first_vertex;
        EXPECT_FALSE(r.first_vertex < end && r_end > end) << r.first_vertex;
    }
    EXPECT_TRUE(opens);
    EXPECT_TRUE(closes);
    ASSERT_GE(b.vertices.size(), familiars.vertices.size());
    const std::vector<GpuVertex> tail(b.vertices.end() - static_cast<long>(familiars.vertices.size()), b.vertices.end());
    EXPECT_EQ(mesh_test::vertex_digest(tail), mesh_test::vertex_digest(familiars.vertices));
}

TEST(OpenOcean, SeabedFollowsTheCameraAndSkipsDryCells) {
    MeshBatch nan_cam, low;
    add_ocean_seabed(nan_cam, {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}, kDefaultOceanSeed);
    EXPECT_TRUE(nan_cam.vertices.empty());
    const Vec3 cam{40.0f, 2.0f, 55.0f};
    add_ocean_seabed(low, cam, kDefaultOceanSeed);
    // Count the cells the rule keeps: any corner at or below 0.05 m.
    size_t kept = 0;
    const float x0 = snap_to_step(cam.x, 3.0f) - 54.0f, z0 = snap_to_step(cam.z, 3.0f) - 54.0f;
    for (int r = 0; r < kOceanSeabedCells; ++r)
        for (int c = 0; c < kOceanSeabedCells; ++c) {
            bool dry = true;
            for (int k = 0; k < 4; ++k) {
                const float x = x0 + 3.0f * static_cast<float>(c + (k & 1)), z = z0 + 3.0f * static_cast<float>(r + (k >> 1));
                dry = dry && ocean_bathymetry_height(x, z, kDefaultOceanSeed) > kOceanDryCorner_m;
            }
            kept += dry ? 0 : 1;
        }
    EXPECT_EQ(low.vertices.size(), kept * 2 * kVertsPerTri);
    EXPECT_GT(kept, 0u);
}

// The seabed keeps the corner heights the last grid shares with the next:
// every grid of a walk must equal the grid a thread with no history builds.
TEST(OpenOcean, SeabedFromSharedCornersEqualsAFreshGrid) {
    const auto seabed = [](const Vec3& cam, uint64_t seed) {
        MeshBatch b;
        add_ocean_seabed(b, cam, seed);
        return mesh_test::vertex_digest(b.vertices);
    };
    const Vec3 a{305.0f, 6.0f, 330.0f};
    struct Step {
        const char* name;
        Vec3 camera;
        uint64_t seed;
    } const walk[] = {
        {"first grid", a, kDefaultOceanSeed},
        {"same cell", a + Vec3{1.2f, 0, -1.1f}, kDefaultOceanSeed},
        {"one cell east", a + Vec3{3.0f, 0, 0}, kDefaultOceanSeed},
        {"two cells north, one west", a + Vec3{0, 0, -6.0f}, kDefaultOceanSeed},
        {"another seed, same grid", a + Vec3{0, 0, -6.0f}, kDefaultOceanSeed + 1},
        {"nothing shared", a + Vec3{400.0f, 0, 0}, kDefaultOceanSeed},
        {"back home", a, kDefaultOceanSeed},
    };
    for (const Step& s : walk) {
        uint64_t fresh = 0;
        std::thread([&] { fresh = seabed(s.camera, s.seed); }).join();
        EXPECT_EQ(seabed(s.camera, s.seed), fresh) << s.name;
    }
}

TEST(OpenOcean, RulesOfItsPieces) {
    struct SnapCase {
        float v, step, want;
    } const snaps[] = {{1.25f, 2.5f, 2.5f}, {-1.25f, 2.5f, -2.5f}, {1.5f, 3.0f, 3.0f}, {-4.4f, 3.0f, -3.0f}, {0.0f, 3.0f, 0.0f}};
    for (const SnapCase& c : snaps) EXPECT_FLOAT_EQ(snap_to_step(c.v, c.step), c.want) << c.v;

    EXPECT_EQ(ocean_seabed_colour(-4.0f), (Vec3{0.34f, 0.30f, 0.22f}));
    const Vec3 deep = ocean_seabed_colour(-38.0f);  // and below: near-black
    EXPECT_NEAR(deep.x, 0.008f, 1e-6f);
    EXPECT_NEAR(deep.y, 0.014f, 1e-6f);
    EXPECT_EQ(ocean_seabed_colour(-80.0f), deep);

    EXPECT_NEAR(sky_beacon_position(100, 0).x, 10500.0f, 1e-2f);
    EXPECT_NEAR(sky_beacon_position(2, 3).z, -375.0f, 1e-4f);
    EXPECT_EQ(sky_beacon_colour(3), (Vec3{0.82f, 0.34f, 1.0f}));
    EXPECT_EQ(sky_beacon_colour(200), (Vec3{0.82f, 0.34f, 1.0f}));
    EXPECT_EQ(sky_beacon_colour(1), (Vec3{0.26f, 0.94f, 0.90f}));
    // The 32-bit seed is sign-extended: a negative cell gives the high bits set.
    EXPECT_EQ(sky_beacon_mound_seed(1, 2), uint64_t{(97u + 2u) ^ 0xBEAC02u});
    EXPECT_EQ(sky_beacon_mound_seed(-1, 0), static_cast<uint64_t>(int64_t{int32_t(0xFFFFFF9Fu ^ 0xBEAC02u)}));
    EXPECT_EQ(sky_beacon_mound_seed(-1, 0) >> 32, 0xFFFFFFFFull);

    // The mound: 0.4-3.6 m at its middle, -2.2 m at and beyond its rim.
    for (uint64_t seed : {1ull, 77ull, 0xABCDEFull}) {
        const float mid = isle_mound_height(0.5f, -0.5f, 20.0f, seed);
        EXPECT_GE(mid, 0.4f - 1e-5f);
        EXPECT_LE(mid, 3.6f + 1e-5f);
        EXPECT_FLOAT_EQ(isle_mound_height(21.0f, 3.0f, 20.0f, seed), -2.2f);
    }
}

// Every charted island shows its sea cavern, from the harbour as from far
// out at sea: its still pieces (stone frame, dock, ladder) end the island's
// cached mesh, and its moving pieces (flames, water, fall) come right after
// the island's marker pillar and six buoys, in the island's own bracket.
// Together they are the cavern builder's sea placement at the island's centre.
TEST(OpenOcean, EveryChartedIslandShowsItsSeaCavernFromAnyCamera) {
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    MeshBatch probe;
    const OceanIslandMesh& islands = ocean_island_mesh(probe.kits());
    for (size_t i = 0; i < isles.size(); ++i) {
        MeshBatch whole, still, moving;
        whole.detail_tier = still.detail_tier = kOceanIslandDetailTier;
        whole.add_waterfall_sea_cavern(isles[i].biome, isles[i].pos, 1.5f);
        still.add_sea_cavern_still_pieces(isles[i].biome, isles[i].pos);
        moving.add_sea_cavern_moving_pieces(isles[i].biome, isles[i].pos, 1.5f);
        ASSERT_FALSE(still.vertices.empty()) << i;
        ASSERT_FALSE(moving.vertices.empty()) << i;
        std::vector<GpuVertex> joined = still.vertices;
        joined.insert(joined.end(), moving.vertices.begin(), moving.vertices.end());
        EXPECT_EQ(mesh_test::vertex_digest(joined), mesh_test::vertex_digest(whole.vertices)) << i;
        const OceanIslandSpan& span = islands.spans[i + 1];
        ASSERT_GE(span.count, still.vertices.size());
        EXPECT_EQ(std::memcmp(islands.vertices.data() + span.first + span.count - still.vertices.size(),
                              still.vertices.data(), sizeof(GpuVertex) * still.vertices.size()),
                  0)
            << "island " << i;
    }
    for (const Vec3& camera : {Vec3{0.0f, 2.0f, 0.0f}, Vec3{9000.0f, 30.0f, -9000.0f},
                               Vec3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}}) {
        SCOPED_TRACE(camera.x);
        OpenOceanInputs in;
        in.camera = camera;
        in.time = 1.5f;
        MeshBatch b;
        b.record_shadow_ranges = 1;
        add_open_ocean(b, in);
        for (size_t i = 0; i < isles.size(); ++i) {
            MeshBatch moving;
            moving.add_sea_cavern_moving_pieces(isles[i].biome, isles[i].pos, in.time);
            // The island's range opens with its pillar and buoys; the moving
            // pieces follow at once (the water and flames in ranges of their own).
            const size_t boxes = 7 * mesh_test::kBoxVerts, want = boxes + moving.vertices.size();
            bool found = false;
            for (const ShadowDrawRange& r : b.shadow_ranges) {
                if (static_cast<size_t>(r.vertex_count) < boxes ||
                    static_cast<size_t>(r.first_vertex) + want > b.vertices.size())
                    continue;
                if (std::memcmp(b.vertices.data() + r.first_vertex + boxes, moving.vertices.data(),
                                sizeof(GpuVertex) * moving.vertices.size()) == 0) {
                    found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << "island " << i;
        }
    }
}

TEST(OpenOcean, ShipsBeaconAndGoldenDigests) {
    OpenOceanInputs in;
    in.camera = {5.0f, 3.0f, -9.0f};
    in.time = 2.0f;
    in.wind_dir = kOceanTestWind;
    in.beacon_on = true;
    in.beacon_kind = 2;
    in.beacon_cx = -3, in.beacon_cz = 4;
    in.isle_on = true;
    in.isle_cx = 5, in.isle_cz = -2;
    MeshBatch b;
    add_open_ocean(b, in);
    MeshBatch surface, mound;
    add_ocean_wave_surface(surface, {5.0f, 3.0f, -9.0f}, 2.0f, kOceanTestWind, 1.0f);
    emit_isle_mound(mound, {10.0f, 0.0f, 20.0f}, 13.5f, sky_beacon_mound_seed(-3, 4), {0.22f, 0.20f, 0.26f});
    EXPECT_EQ(mound.vertices.size(), 10u * 10u * 2u * kVertsPerTri);
    const struct {
        const char* name;
        const MeshBatch& b;
        uint64_t want;
    } goldens[] = {{"ocean", b, 0x2c3431176ac7cd50ull},
                    {"surface", surface, 0xcfb9a44285e0e1a7ull},
                    {"mound", mound, 0xf2b055a6e52e6149ull}};
    for (const auto& g : goldens)
        EXPECT_EQ(mesh_test::vertex_digest(g.b.vertices), g.want)
            << g.name << " 0x" << std::hex << mesh_test::vertex_digest(g.b.vertices);
}

}  // namespace
}  // namespace tw
