/*
 * Builds small GLB models in memory, loads them as world kits and checks what is kept, what is
 * refused and which line is printed. Whole-library tests go through `load_kits` or
 * `load_from_bytes`, where every name in `kKitNames` must be found. Tests of a single mesh go
 * through `extract`, which needs no kit names. The last two tests load the built-in model and
 * check how a model file on disk is chosen over built-in bytes.
 */
#include "client/assets/world_kit_library.h"

#include "client/assets/glb_fixture.h"
#include "client/assets/glb_reader.h"
#include "client/assets/model_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace tw {
namespace {

using test::FixtureMesh;
using test::FixtureModel;
using test::FixturePrim;

// Mesh i carries the name of kit i, so tests can change `meshes[20]` and look for the effect in
// `kits[20]`.
FixtureModel all_kits() {
    FixtureModel m;
    for (const char* name : WorldKitAssetLibrary::kKitNames) m.meshes.push_back(FixtureMesh{name, {test::triangle_prim()}});
    return m;
}

// The library is returned even when the load fails, so callers can inspect which kits were filled
// before it stopped.
std::unique_ptr<WorldKitAssetLibrary> load_kits(const FixtureModel& model, bool expect) {
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    const std::vector<uint8_t> bytes = build_fixture_glb(model);
    EXPECT_EQ(lib->load_from_bytes(bytes.data(), bytes.size()), expect);
    EXPECT_EQ(lib->loaded, expect);
    return lib;
}

// One primitive of n vertices on a line, indexed as triangles 0,1,2 ...
FixturePrim fan(size_t n) {
    FixturePrim p;
    for (size_t i = 0; i < n; ++i) p.pos.insert(p.pos.end(), {static_cast<float>(i % 7), static_cast<float>(i % 3), 0});
    // Writing the test as i + 2 < n keeps small n from wrapping below zero. Leftover vertices get
    // no index: `fan(4)` has four positions but only the triangle 0, 1, 2.
    for (uint32_t i = 0; i + 2 < n; i += 3) p.indices.insert(p.indices.end(), {i, i + 1, i + 2});
    return p;
}

// Reads the model and extracts only its first mesh, without the library's name lookup, so a mesh
// called "k" will do.
bool extract(const FixtureModel& model, WorldKitMeshTemplate& out) {
    const std::vector<uint8_t> bytes = build_fixture_glb(model);
    GlbModel m;
    int stage = 0;
    std::string reason;
    if (!glb_read_model(bytes.data(), bytes.size(), m, stage, reason)) return false;
    return WorldKitAssetLibrary::extract_cgltf_mesh(m, m.meshes[0], out);
}

TEST(WorldKitLibrary, VertexCapIsTheSixteenBitIndexRange) {
    struct Case {
        const char* name;
        std::vector<size_t> prims;  // vertices of each primitive
        bool ok;
    };
    // The cap counts vertices over the whole mesh, not per primitive: 65532 + 3 = 65535 passes and
    // 65532 + 4 = 65536 fails, though the fourth vertex belongs to no triangle.
    const Case cases[] = {
        {"exactly 65,535 in one", {65535}, true},
        {"65,536 in one", {65536}, false},
        {"65,535 over two", {65532, 3}, true},
        {"one more over two", {65532, 4}, false},
    };
    for (const Case& c : cases) {
        FixtureModel m;
        m.meshes.push_back(FixtureMesh{"k", {}});
        for (size_t n : c.prims) m.meshes[0].prims.push_back(fan(n));
        auto t = std::make_unique<WorldKitMeshTemplate>();
        EXPECT_EQ(extract(m, *t), c.ok) << c.name;
        if (c.ok) {
            // Both accepted cases end on the same index. In the two-primitive mesh the second
            // primitive's local index 2 is shifted by the 65532 vertices before it.
            EXPECT_EQ(t->indices.back(), 65534) << c.name;
        }
    }
}

TEST(WorldKitLibrary, IndicesAndNonIndexedPrimitives) {
    FixtureModel m;
    FixturePrim bad = test::triangle_prim();
    bad.indices = {0, 1, 3};  // equal to the vertex count
    m.meshes.push_back(FixtureMesh{"k", {bad}});
    // One index out of range refuses the whole mesh; the triangle is not just dropped.
    WorldKitMeshTemplate t;
    EXPECT_FALSE(extract(m, t));

    FixturePrim seven;
    for (int i = 0; i < 7; ++i) seven.pos.insert(seven.pos.end(), {static_cast<float>(i), 0, 0});
    seven.indexed = false;
    m.meshes[0].prims = {test::triangle_prim(), seven};
    // The same template is reused after the refusal, so the exact counts below also show that
    // nothing is carried over into the next extraction.
    ASSERT_TRUE(extract(m, t));
    EXPECT_EQ(t.verts.size(), 10u);
    EXPECT_EQ(t.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));  // 2 triangles, the 7th vertex none
    ASSERT_EQ(t.soup.size(), 9u);
    // Soup entry 8 follows index 8, which is local vertex 5 of the second primitive after the
    // first one's three vertices.
    EXPECT_EQ(t.soup[8].pos[0], 5.0f);
    EXPECT_EQ(t.bounds_max.x, 6.0f);  // every vertex read widens the box
}

TEST(WorldKitLibrary, VertexFieldsFromTheModel) {
    FixturePrim p = test::triangle_prim();
    // The texture coordinates carry material bytes: u becomes `mat_kind` and v becomes `mat_aux`,
    // clamped to 0..1 and scaled to 255 with rounding. So 0.5 gives 127.5, stored as 128, and 1.7
    // gives 255.
    p.uv = {0.5f, 1.0f, -0.2f, 1.7f, 0.0f, 0.0f};
    p.normal = {0, 0, 0, 0, 3, 0, 0, 0, 1};
    p.color = {0.2f, 0.3f, 0.4f, 0.2f, 0.3f, 0.4f, 0.2f, 0.3f, 0.4f};
    p.color_components = 3;
    FixtureModel m;
    m.meshes.push_back(FixtureMesh{"k", {p}, true, {2.0f, 2.0f, 2.0f}});
    WorldKitMeshTemplate t;
    ASSERT_TRUE(extract(m, t));
    EXPECT_EQ(t.verts[0].mat_kind, 128);
    EXPECT_EQ(t.verts[0].mat_aux, 255);
    EXPECT_EQ(t.verts[1].mat_kind, 0);  // clamped
    EXPECT_EQ(t.verts[1].mat_aux, 255);
    EXPECT_EQ(t.verts[0].normal[1], 1.0f);  // zero-length: (0, 1, 0)
    EXPECT_EQ(t.verts[1].normal[1], 1.0f);
    EXPECT_EQ(t.verts[2].normal[2], 1.0f);
    EXPECT_EQ(t.verts[1].pos[0], 2.0f);
    // A colour with three components gets full alpha.
    EXPECT_EQ(t.verts[1].rgba[3], 1.0f);
    EXPECT_EQ(t.verts[1].has_local_pos, 0);

    FixturePrim nan_pos = test::triangle_prim();
    // Element 4 is the y of vertex 1; a single infinite coordinate is enough to refuse the mesh.
    nan_pos.pos[4] = std::numeric_limits<float>::infinity();
    m.meshes[0].prims = {nan_pos};
    EXPECT_FALSE(extract(m, t));
}

TEST(WorldKitLibrary, LoadNeedsEveryKitAndTakesTheFirstMeshOfAName) {
    FixtureModel m = all_kits();
    // The duplicate has six indices and the first mesh three, so the count tells which one was
    // taken.
    FixtureMesh second{WorldKitAssetLibrary::kKitNames[7], {fan(6)}};
    m.meshes.push_back(second);
    auto lib = load_kits(m, true);
    EXPECT_EQ(lib->kits[7].indices.size(), 3u);
    EXPECT_EQ(lib->kits[53].soup.size(), 3u);

    FixtureModel missing = all_kits();
    missing.meshes[20].name = "relic_other";
    lib = load_kits(missing, false);
    EXPECT_TRUE(lib->kits[20].indices.empty());

    const std::vector<uint8_t> no_meshes = test::glb_container("{\"asset\":{\"version\":\"2.0\"}}", {});
    lib = std::make_unique<WorldKitAssetLibrary>();
    // Set beforehand so that the last check proves a failed load clears the flag, rather than
    // finding it still at its initial value.
    lib->loaded = true;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lib->load_from_bytes(no_meshes.data(), no_meshes.size()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(lib->loaded);
}

// The kits too may share a list, but together read no more vertices than
// the file has bytes.
TEST(WorldKitLibrary, KitsSharingOneListReadNoMoreThanTheFileHolds) {
    const std::vector<std::string> names(std::begin(WorldKitAssetLibrary::kKitNames), std::end(WorldKitAssetLibrary::kKitNames));
    const std::vector<uint8_t> small = test::shared_list_glb(names, 3);
    auto fits = std::make_unique<WorldKitAssetLibrary>();
    EXPECT_TRUE(fits->load_from_bytes(small.data(), small.size()));
    const std::vector<uint8_t> wide = test::shared_list_glb(names, 30000);
    // One kit's 30000 vertices fit under the file's byte count, but a second would bring the total
    // to 60000 and pass it. The first kit therefore stays filled although the load fails.
    ASSERT_LT(wide.size(), 2u * 30000u);
    auto refused = std::make_unique<WorldKitAssetLibrary>();
    EXPECT_FALSE(refused->load_from_bytes(wide.data(), wide.size()));
    EXPECT_EQ(refused->kits[0].indices.size(), 30000u);
    EXPECT_TRUE(refused->kits[1].indices.empty());
}

TEST(WorldKitLibrary, AnImageOrTextureRefusesTheModel) {
    struct Case {
        const char* extra;
        const char* line;
    };
    const Case cases[] = {
        {",\"images\":[{}]", "[assets] world_kits.glb violates zero-bitmap rule (images=1, textures=0)\n"},
        {",\"textures\":[{},{}]", "[assets] world_kits.glb violates zero-bitmap rule (images=0, textures=2)\n"},
    };
    for (const Case& c : cases) {
        FixtureModel m = all_kits();
        m.extra_members = c.extra;
        ::testing::internal::CaptureStderr();
        const auto lib = load_kits(m, false);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        // The first kit is empty, so the refusal comes before any kit is stored.
        EXPECT_TRUE(lib->kits[0].indices.empty());
    }
    FixtureModel m = all_kits();
    m.buffer_uri = "kits.bin";
    ::testing::internal::CaptureStderr();
    load_kits(m, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[assets] cgltf_load_buffers failed on world_kits.glb\n");
}

TEST(WorldKitLibrary, TheBuiltInModelLoadsEveryKit) {
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    ASSERT_TRUE(lib->load_from_bytes(kWorldKitsGlb, kWorldKitsGlbSize));
    for (const WorldKitMeshTemplate& k : lib->kits) {
        EXPECT_FALSE(k.indices.empty());
        EXPECT_EQ(k.soup.size(), k.indices.size());
        EXPECT_LT(k.bounds_min.y, k.bounds_max.y);
    }
    // Kit slots follow the order of `kKitNames`, so these two checks also fail if names are
    // reordered without regard to the slot numbers.
    EXPECT_EQ(lib->kits[12].verts[0].mat_kind, static_cast<uint8_t>(GlbMatKind::Metal));  // the brazier
    EXPECT_EQ(lib->kits[45].verts[0].mat_kind, static_cast<uint8_t>(GlbMatKind::BoneMount));
}

TEST(ModelSource, AFileLargerThanSixtyFourBytesInAnAssetsFolderWins) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "model_source_test";
    // Files left by an earlier run would be chosen over the built-in bytes, so the folder starts
    // empty.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "run" / "assets");
    std::filesystem::create_directories(root / "assets");
    const uint8_t builtin[3] = {1, 2, 3};
    const auto write = [](const std::filesystem::path& p, size_t n) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the next lookup; an existing file is overwritten.
        std::ofstream(p, std::ios::binary) << std::string(n, 'x');
    };
    ModelSource s = choose_model_source(root / "run", "m.glb", builtin, 3);
    EXPECT_FALSE(s.from_file);
    EXPECT_EQ(s.data, builtin);
    write(root / "assets" / "m.glb", 65);
    // Nothing is in run/assets yet, so the search goes on to the assets folder beside run. Once
    // the nearer file is large enough, it wins.
    s = choose_model_source(root / "run", "m.glb", builtin, 3);
    EXPECT_TRUE(s.from_file);
    EXPECT_EQ(s.size, 65u);
    write(root / "run" / "assets" / "m.glb", 64);  // too small: passed over
    s = choose_model_source(root / "run", "m.glb", builtin, 3);
    EXPECT_EQ(s.size, 65u);
    write(root / "run" / "assets" / "m.glb", 66);
    s = choose_model_source(root / "run", "m.glb", builtin, 3);
    EXPECT_EQ(s.size, 66u);
    // A file past the read cap is never read in.
    std::vector<uint8_t> bytes = {7};
    // The file has 66 bytes: a cap of 65 refuses it and leaves the output vector as it was, while
    // a cap of exactly 66 accepts it.
    EXPECT_FALSE(read_whole_file(root / "run" / "assets" / "m.glb", 65, bytes));
    EXPECT_EQ(bytes.size(), 1u);
    EXPECT_TRUE(read_whole_file(root / "run" / "assets" / "m.glb", 66, bytes));
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tw
