// Coral meshes: triangles per kind, materials, dimensions times the scale,
// the drawer's ranges, and golden digests per kind.
#include "client/mesh/sea/coral_mesh.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tw {
namespace {

using mesh_test::pos_of;

// Builds coral meshes singly and as whole reefs, and checks their triangle counts, materials,
// heights, shadow ranges and digests. The single-feature tests start from the fixed record made
// here, whose tilt, offset and colours are inputs to the goldens, so changing one can change those
// numbers. The reef tests ask the generator for the expected features and compare them with what
// append_coral_reefs_to_mesh draws. The last group passes a CoralMeshKeep from call to call: it
// carries records and vertices over from the previous call, so the order of calls decides what is
// built and what is copied, while the batch must equal one drawn without it.
procgen::CoralReefFeature coral_of(uint8_t kind, float scale) {
    procgen::CoralReefFeature f;
    f.id = 77;
    f.kind = kind;
    f.position = {4.0f, -9.0f, 120.0f};
    f.rotation = Quat::from_yaw_pitch_roll(1.1f, 0.1f, -0.05f);
    f.scale = scale;
    f.base_colour = {0.9f, 0.36f, 0.3f};
    f.tip_colour = {0.98f, 0.78f, 0.52f};
    return f;
}

TEST(CoralMesh, TrianglesMaterialAndHeightByKind) {
    // The top is the height above the feature's position at scale 1. Branching coral has 6 * 32 =
    // 192 triangles, so 576 vertices, and reaches 1.316, which at scale 1.4 is about 1.84.
    struct Case { uint8_t kind; size_t tris; float material; float top; };
    // Prisms: 2 triangles a side, 3 when capped.
    const Case cases[] = {{procgen::kCoralBranching, 6 * (8 + 12 + 12), kCoralMaterial, 1.05f + 0.24f + 0.026f},
                          {procgen::kCoralBrainDome, 80 + 10, kCoralMaterial, 0.648f},
                          {procgen::kCoralTable, 12 + 3 * 16, kCoralMaterial, 0.68f + 0.06f},
                          {procgen::kCoralSeaFan, 8 + 7 * 15 + 6 * 4, kSeaFanMaterial, 0.22f + 1.08f},
                          {procgen::kCoralBarrelTubes, 2 * (48 + 24), kCoralMaterial, 1.12f}};
    for (const Case& c : cases) {
        for (const float scale : {0.78f, 1.4f}) {
            procgen::CoralReefFeature f = coral_of(c.kind, scale);
            // The tilt from coral_of would move the highest vertex, so the height is measured
            // upright.
            f.rotation = Quat{};
            std::vector<GpuVertex> v;
            build_coral_feature_mesh(f, v);
            // Triangles share no vertices, so the count is three for each.
            ASSERT_EQ(v.size(), 3 * c.tris) << int(c.kind);
            float top = -1e9f;
            for (const GpuVertex& g : v) {
                // The fourth colour component carries the material number, not an opacity.
                EXPECT_NEAR(g.col[3], c.material, 1e-5f) << int(c.kind);
                top = std::max(top, pos_of(g).y - f.position.y);
            }
            // The tolerance grows with the scale, so both sizes are held to the same relative
            // precision.
            EXPECT_NEAR(top, c.top * scale, 0.03f * scale) << int(c.kind);
        }
    }
}

TEST(CoralMesh, DrawerRangesAndOtherArenas) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    const Vec3 camera{0.0f, -3.0f, 130.0f};
    std::vector<procgen::CoralReefFeature> want;
    // The radius of 96 is not passed to the drawer below, so equal counts also pin the radius it
    // uses itself.
    procgen::generate_coral_reef_clusters(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, camera, 96.0f,
                                          GraphicsTier::Balanced, false, want);
    ASSERT_EQ(append_coral_reefs_to_mesh(b, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, camera,
                                         GraphicsTier::Balanced, false),
              static_cast<int>(want.size()));
    // One range per feature, in the generator's order; the loop indexes both lists together and
    // needs equal sizes.
    ASSERT_EQ(b.shadow_ranges.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // The radius is a fixed multiple of the scale: 2.31 for a coral of scale 1.4.
        EXPECT_EQ(b.shadow_ranges[i].radius, 1.65f * want[i].scale);
        EXPECT_EQ(b.shadow_ranges[i].center[0], want[i].position.x);
        EXPECT_EQ(b.shadow_ranges[i].sun_shadow_only, 1);
    }
    MeshBatch none;
    // An arena without coral returns 0 and adds no vertices.
    EXPECT_EQ(append_coral_reefs_to_mesh(none, ArenaId::RaidSanctum, IslandBiome::HomeFjord, 0, camera,
                                         GraphicsTier::Balanced, false), 0);
    EXPECT_TRUE(none.vertices.empty());
}

// Compares exactly, without a tolerance, so the smallest change of scale or colour makes another
// record. The next test counts new features with this and expects the keep to agree, so the two
// must share one idea of sameness.
bool same_coral(const procgen::CoralReefFeature& a, const procgen::CoralReefFeature& b) {
    return a.id == b.id && a.kind == b.kind && a.position == b.position && a.rotation.x == b.rotation.x &&
           a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z && a.rotation.w == b.rotation.w &&
           a.scale == b.scale && a.base_colour == b.base_colour && a.tip_colour == b.tip_colour && a.spin == b.spin &&
           a.water_depth == b.water_depth;
}

// Frames one after another through one keep: each batch is byte for byte
// the batch a call without the keep gives, and exactly the features the
// previous frame did not draw from the same record are built: a drift keeps
// the last list's first feature too. The keep holds one frame: a camera that
// comes back builds again. A new world places features under the same ids
// with other shapes: they are built, not copied.
TEST(CoralMesh, KeptMeshesGiveTheSameBatchAndBuildOnlyNewFeatures) {
    // All means that the whole list is built, None that it is all copied, and Some that both
    // happen in one frame.
    enum class Built { All, None, Some };
    // Each expected result is relative to the row before it, so moving or removing a row changes
    // what the next one should give.
    struct Frame { const char* name; ArenaId arena; IslandBiome biome; uint64_t seed; Vec3 camera; Built built; };
    const Vec3 harbour{0.0f, -3.0f, 130.0f};
    const Frame frames[] = {
        {"first frame", ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, harbour, Built::All},
        {"camera still", ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, harbour, Built::None},
        {"camera drifts a cell", ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, harbour + Vec3{8.0f, 0.0f, 3.0f}, Built::Some},
        {"camera jumps", ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, harbour + Vec3{-300.0f, 0.0f, 0.0f}, Built::All},
        {"camera back", ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, harbour, Built::All},
        {"another seed", ArenaId::OpenOcean, IslandBiome::HomeFjord, 0x5EEDull, harbour, Built::All},
        {"another arena", ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0x5EEDull, harbour, Built::All},
    };
    // The keep lives outside the loop, as do the lists, because each frame is judged against the
    // one before.
    CoralMeshKeep keep;
    std::vector<procgen::CoralReefFeature> last, now;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        procgen::generate_coral_reef_clusters(f.arena, f.biome, f.seed, f.camera, kCoralDrawRadius_m, GraphicsTier::High,
                                              false, now);
        // Counts the features with no identical record in the previous frame. On the first frame
        // the previous list is empty, so the whole list counts as unseen.
        uint64_t unseen = 0;
        for (const procgen::CoralReefFeature& c : now)
            unseen += std::none_of(last.begin(), last.end(), [&c](const procgen::CoralReefFeature& l) { return same_coral(l, c); });
        // Makes sure that the drift really covers reuse of the entry at index 0, which a faulty
        // lookup could mistake for no match.
        if (f.built == Built::Some)
            EXPECT_TRUE(!last.empty() && std::any_of(now.begin(), now.end(), [&last](const procgen::CoralReefFeature& c) {
                return same_coral(last.front(), c);
            }));
        MeshBatch fresh, kept;
        fresh.record_shadow_ranges = kept.record_shadow_ranges = 1;
        const int n = append_coral_reefs_to_mesh(fresh, f.arena, f.biome, f.seed, f.camera, GraphicsTier::High, false);
        // With no coral in view the comparisons below would pass without testing anything.
        ASSERT_GT(n, 0);
        // The counters run on over the keep's life, so they are read before the call and only the
        // difference is used.
        const uint64_t builds = keep.builds, reuses = keep.reuses;
        EXPECT_EQ(append_coral_reefs_to_mesh(kept, f.arena, f.biome, f.seed, f.camera, GraphicsTier::High, false, &keep), n);
        EXPECT_TRUE(mesh_test::same_batch(fresh, kept));
        const uint64_t built = keep.builds - builds;
        // Each drawn feature is either built or copied, and counted once.
        EXPECT_EQ(built + (keep.reuses - reuses), static_cast<uint64_t>(n));
        if (f.built == Built::All) EXPECT_EQ(built, static_cast<uint64_t>(n));
        if (f.built == Built::None) EXPECT_EQ(built, 0u);
        if (f.built == Built::Some) EXPECT_TRUE(built > 0 && built < static_cast<uint64_t>(n)) << built << " of " << n;
        // Stricter than the three cases above: the number built must match the new records
        // exactly.
        EXPECT_EQ(built, unseen);
        std::swap(last, now);
    }
}

// A kept mesh is copied only for its very record: the first feature's id
// kept with another shape (and that shape's mesh) is built afresh, and the
// rest of the list is copied.
TEST(CoralMesh, AKeptMeshServesOnlyItsVeryRecord) {
    const Vec3 camera{0.0f, -3.0f, 130.0f};
    CoralMeshKeep keep;
    MeshBatch first;
    const int n = append_coral_reefs_to_mesh(first, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, camera,
                                             GraphicsTier::High, false, &keep);
    // At least two features are needed, so that one can be built afresh while another is still
    // copied.
    ASSERT_GT(n, 1);
    CoralMeshKeep::Entry& e = keep.entries[0];
    // The id stays and only the scale changes, so a lookup by id alone would still accept this
    // entry.
    e.feature.scale *= 1.25f;
    std::vector<GpuVertex> other;
    // The entry gets the mesh of its altered record, so it is consistent in itself. If it were
    // copied, the larger coral would show up as a difference between the batches.
    build_coral_feature_mesh(e.feature, other);
    // Scale changes the size but not the number of triangles, so the new mesh fits the entry's
    // stretch of the shared vertex list exactly.
    ASSERT_EQ(other.size(), e.count);
    std::copy(other.begin(), other.end(), keep.vertices.begin() + e.first);
    MeshBatch fresh, kept;
    fresh.record_shadow_ranges = kept.record_shadow_ranges = 1;
    append_coral_reefs_to_mesh(fresh, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, camera, GraphicsTier::High, false);
    const uint64_t builds = keep.builds, reuses = keep.reuses;
    append_coral_reefs_to_mesh(kept, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, camera, GraphicsTier::High, false,
                               &keep);
    EXPECT_TRUE(mesh_test::same_batch(fresh, kept));
    // Only the altered entry is rebuilt; with n features the other n - 1 are copied.
    EXPECT_EQ(keep.builds - builds, 1u);
    EXPECT_EQ(keep.reuses - reuses, static_cast<uint64_t>(n - 1));
}

TEST(CoralMesh, GoldenDigestsPerKind) {
    // Indexed by the kind's number, 0 to 4.
    const uint64_t want[5] = {0xaf9c0a33627d4c06ull, 0x76b3f148046f28e1ull, 0xcab52f9341aa1231ull, 0x014b2daab2829448ull,
                              0xdec144d2d0fa049full};
    for (uint8_t k = 0; k < 5; ++k) {
        std::vector<GpuVertex> v;
        // Unlike the height test, this keeps the tilt and uses a scale other than 1, so the digest
        // covers the whole placement.
        build_coral_feature_mesh(coral_of(k, 1.13f), v);
        // A mismatch prints the digest it got in hex, in the form used by the table.
        EXPECT_EQ(mesh_test::vertex_digest(v), want[k]) << int(k) << " 0x" << std::hex << mesh_test::vertex_digest(v);
    }
}

}  // namespace
}  // namespace tw
