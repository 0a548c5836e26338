#include "tools/asset_generator/model_sources.h"

#include "client/assets/glb_reader.h"
#include "client/assets/model_source.h"
#include "client/assets/skeleton_library.h"
#include "client/assets/world_kit_library.h"
#include "shared/base/sha256.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The built-in models are the same bytes in every build (sanitizer and
// release alike): the generator's output is pinned by its digest.
constexpr const char* kSkeletonDigest = "171ba5d14a99b08ab3ed9ff35576880f96a76cdd69d3c239e9978fc169f91096";
constexpr const char* kWorldKitsDigest = "bdc1ce6a04d029f2ebbf54cebdd05e41ba744d34714f3f4b888ab5acd5c05432";

TEST(ModelGenerator, BuiltInModelsAreTheGoldenBytes) {
    EXPECT_EQ(sha256_hex(kKestrelvaneSkeletonGlb, kKestrelvaneSkeletonGlbSize), kSkeletonDigest);
    EXPECT_EQ(sha256_hex(kWorldKitsGlb, kWorldKitsGlbSize), kWorldKitsDigest);
    EXPECT_STREQ(kKestrelvaneSkeletonGlbSha256, kSkeletonDigest);
    EXPECT_STREQ(kWorldKitsGlbSha256, kWorldKitsDigest);
}

TEST(ModelGenerator, GeneratingAgainGivesTheBuiltInBytes) {
    const std::vector<uint8_t> skeleton = assetgen::generate_skeleton_glb();
    const std::vector<uint8_t> kits = assetgen::generate_world_kits_glb();
    EXPECT_EQ(skeleton, std::vector<uint8_t>(kKestrelvaneSkeletonGlb, kKestrelvaneSkeletonGlb + kKestrelvaneSkeletonGlbSize));
    EXPECT_EQ(kits, std::vector<uint8_t>(kWorldKitsGlb, kWorldKitsGlb + kWorldKitsGlbSize));
}

// What the generator meant is what the libraries read, within one step of
// the quantisation.
TEST(ModelGenerator, RoundTripThroughTheLibraries) {
    const std::vector<GlbWriteMesh> bones = assetgen::skeleton_model_meshes();
    auto skeleton = std::make_unique<SkeletonAssetLibrary>();
    ASSERT_TRUE(skeleton->load_from_bytes(kKestrelvaneSkeletonGlb, kKestrelvaneSkeletonGlbSize));
    for (size_t b = 0; b < bones.size(); ++b) {
        const GlbWriteMesh& src = bones[b];
        const std::vector<BoneMeshVert>& soup = skeleton->bones[b].lod_soups[0];
        ASSERT_EQ(soup.size(), src.indices.size()) << b;
        for (size_t i = 0; i < soup.size(); ++i) {
            const size_t v = src.indices[i];
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(soup[i].pos[k], src.pos[v][k] * src.scale, src.scale / 32767.0f);
            for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(soup[i].rgba[k], src.color[v][k], 0.5f / 255.0f + 1e-6f);
        }
    }
    // The kits as the model holds them (a load then rebuilds the procedural ones).
    const std::vector<GlbWriteMesh> kit_meshes = assetgen::world_kit_model_meshes();
    GlbModel model;
    int stage = 0;
    std::string reason;
    ASSERT_TRUE(glb_read_model(kWorldKitsGlb, kWorldKitsGlbSize, model, stage, reason)) << reason;
    ASSERT_EQ(model.meshes.size(), kit_meshes.size());
    for (size_t k = 0; k < kit_meshes.size(); ++k) {
        const GlbWriteMesh& src = kit_meshes[k];
        WorldKitMeshTemplate t;
        ASSERT_TRUE(WorldKitAssetLibrary::extract_cgltf_mesh(model, model.meshes[k], t)) << WorldKitAssetLibrary::kKitNames[k];
        EXPECT_EQ(model.meshes[k].name, WorldKitAssetLibrary::kKitNames[k]);
        ASSERT_EQ(t.verts.size(), src.pos.size()) << WorldKitAssetLibrary::kKitNames[k];
        EXPECT_EQ(t.indices, src.indices) << WorldKitAssetLibrary::kKitNames[k];
        for (size_t v = 0; v < t.verts.size(); ++v) {
            EXPECT_NEAR(t.verts[v].pos[1], src.pos[v][1] * src.scale, src.scale / 32767.0f);
            EXPECT_EQ(t.verts[v].mat_kind, static_cast<uint8_t>(src.texcoord[v][0] * 255.0f + 0.5f));
        }
    }
}

// The skeleton's bone surfaces are white in the model: a sculpted bone takes
// its colour from the draw's tint (the warrior's bone colour), as the
// procedural bones do, not that colour a second time. Only the skull's eye
// sockets are dark.
TEST(ModelGenerator, SkeletonBonesAreWhiteUnderTheTint) {
    auto skeleton = std::make_unique<SkeletonAssetLibrary>();
    ASSERT_TRUE(skeleton->load_from_bytes(kKestrelvaneSkeletonGlb, kKestrelvaneSkeletonGlbSize));
    constexpr float kSocketMax = 0.1f;
    for (int b = 0; b < kSkeletonLibraryBones; ++b) {
        SCOPED_TRACE(SkeletonAssetLibrary::kBoneNames[b]);
        size_t white = 0, socket = 0;
        const std::vector<BoneMeshVert>& soup = skeleton->bones[static_cast<size_t>(b)].lod_soups[0];
        for (const BoneMeshVert& v : soup) {
            if (v.rgba[0] == 1.0f && v.rgba[1] == 1.0f && v.rgba[2] == 1.0f) ++white;
            else if (v.rgba[0] < kSocketMax && v.rgba[1] < kSocketMax && v.rgba[2] < kSocketMax) ++socket;
        }
        EXPECT_EQ(white + socket, soup.size());
        EXPECT_GE(2 * white, soup.size());  // the skull: two bone solids, two sockets
        EXPECT_EQ(socket > 0, b == static_cast<int>(BoneId::Skull));
    }
}

}  // namespace
}  // namespace tw
