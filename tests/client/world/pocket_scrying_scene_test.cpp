/*
 * Draws the crypt room into mesh batches from toys, their swings, the pets, the grate flag and a
 * time, then examines the vertices. Most tests draw the room twice with one input changed and
 * compare heights or vertex counts, so the shared parts cancel out. The skull test looks for one
 * object's exact bytes inside the room, and the last test reduces a full room to a single digest.
 */
#include "client/world/pocket_scrying_scene.h"

#include "client/render/fx_batch.h"
#include "shared/base/float_math.h"
#include "support/mesh_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tw {
namespace {

// Returns -1e9 when there are no vertices from the given index on.
float top_y(const MeshBatch& b, size_t from = 0) {
    float y = -1e9f;
    for (size_t i = from; i < b.vertices.size(); ++i) y = std::max(y, b.vertices[i].pos[1]);
    return y;
}

TEST(PocketScryingScene, TheGrateLiesFlatUntilAPetComesThrough) {
    MeshBatch shut, open;
    add_pocket_crypt_scrying_scene(shut, {}, {}, {}, false, 0.0f);
    add_pocket_crypt_scrying_scene(open, {}, {}, {}, true, 0.0f);
    // The whole batch is measured, so in a room without toys or pets nothing may rise above 0.0605
    // while the grate is shut.
    EXPECT_LE(top_y(shut), 0.042f + 0.0185f) << "bars lie flat at 0.042";
    EXPECT_GT(top_y(open), 0.39f) << "hinged up";
    EXPECT_GT(open.vertices.size(), shut.vertices.size()) << "paw prints only when open";
}

TEST(PocketScryingScene, PetsShowWhenPresentWithTheirTrinket) {
    PocketScryingPetRender cat{7, 3, 0, {}};
    cat.sample.position = {0.5f, 0.0f, 0.5f};
    MeshBatch base, with_cat, with_bell, away;
    add_pocket_crypt_scrying_scene(base, {}, {}, {}, false, 0.0f);
    add_pocket_crypt_scrying_scene(with_cat, {}, {}, std::span(&cat, 1), false, 0.0f);
    PocketScryingPetRender belled = cat;
    belled.cosmetic = 4;
    add_pocket_crypt_scrying_scene(with_bell, {}, {}, std::span(&belled, 1), false, 0.0f);
    PocketScryingPetRender gone = cat;
    gone.sample.present = false;
    add_pocket_crypt_scrying_scene(away, {}, {}, std::span(&gone, 1), false, 0.0f);
    EXPECT_GT(with_cat.vertices.size(), base.vertices.size());
    EXPECT_GT(with_bell.vertices.size(), with_cat.vertices.size());
    // An absent pet must add nothing at all, so the count has to equal the bare room's, not merely
    // be smaller.
    EXPECT_EQ(away.vertices.size(), base.vertices.size());
}

// The pendulum's skull is the crypt's pedestal skull, jaw and glowing eyes
// and all, hung at the rod's tip and turned with the swing.
TEST(PocketScryingScene, ThePendulumHangsThePedestalSkull) {
    const PlacedPocketToy toy{5, PocketToyKind::HangingSkullPendulum, 0, {-0.95f, 3.18f, -0.75f}, 0.0f};
    const PocketToyJiggleState swing{5, 0.3f, 0.0f, 0.77f, 0.0f, 1};
    const float time_s = 2.0f;
    MeshBatch scene;
    add_pocket_crypt_scrying_scene(scene, std::span(&toy, 1), std::span(&swing, 1), {}, false, time_s);
    // A unit vector tilted from straight down by the swing angle, with the tap tone as its heading
    // around the vertical. For 0.3 and 0.77 it is about (0.212, -0.955, 0.206), which puts the
    // skull 1.82 along it, near (-0.56, 1.44, -0.38).
    const Vec3 dir{cos_f(swing.tap_tone) * sin_f(swing.angle), -cos_f(swing.angle), sin_f(swing.tap_tone) * sin_f(swing.angle)};
    const Quat turn = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 0.45f * time_s) *
                      Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, 0.8f * swing.angle);
    MeshBatch skull;
    skull.add_pedestal_skull(Transform{toy.pos + dir * 1.82f, turn}, {0.84f, 0.79f, 0.68f}, true, {0.98f, 0.44f, 0.1f},
                             true);
    // Searching for an empty run succeeds at once, so without this the test could pass with no
    // skull drawn.
    ASSERT_FALSE(skull.vertices.empty());
    // Vertices are compared bit for bit, so the pose above must use the same sine and cosine
    // functions and the same order of operations as the scene.
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const auto hit = std::search(scene.vertices.begin(), scene.vertices.end(), skull.vertices.begin(),
                                 skull.vertices.end(), same);
    EXPECT_NE(hit, scene.vertices.end()) << "the skull with its jaw and lit eyes hangs at the tip";
}

// Every toy kind, swinging, two pets and the open grate: the same bytes in
// every build.
TEST(PocketScryingScene, GoldenRoom) {
    std::vector<PlacedPocketToy> toys;
    std::vector<PocketToyJiggleState> jig;
    for (uint8_t k = 0; k < kPocketToyKindCount; ++k) {
        // Toy and swing share the id k + 1, which pairs them. The angle falls by 0.05 per kind,
        // from 0.25 to about zero at kind 5 and below zero after it, so swings to both sides are
        // covered.
        toys.push_back({static_cast<uint32_t>(k + 1), PocketToyKind{k}, k, pocket_toy_spec(PocketToyKind{k}).default_pos,
                        0.3f * k});
        jig.push_back({static_cast<uint32_t>(k + 1), 0.25f - 0.05f * k, 0.0f, 0.77f, 0.0f, k});
    }
    std::vector<PocketScryingPetRender> pets = {{11, 3, 4, {}}, {12, 5, 6, {}}};
    pets[0].sample.position = {0.2f, 0.0f, 0.9f};
    pets[0].sample.sculpt_pose = 1;
    pets[1].sample.position = {-1.0f, 0.02f, 0.3f};
    pets[1].sample.yaw = 1.1f;
    MeshBatch b;
    FxBatch fx;
    b.fx_batch = &fx;
    add_pocket_crypt_scrying_scene(b, toys, jig, pets, true, 12.5f);
    golden::MeshDigest d;
    d.verts(b.vertices);
    // The digest depends on order: the mesh comes first, then the positions alone of the effect
    // vertices.
    for (const FxVertex& v : fx.verts) d.f32(v.pos[0]).f32(v.pos[1]).f32(v.pos[2]);
    EXPECT_GT(fx.quad_count(), 1u) << "the flame and the light shaft";
    // On a mismatch the message prints the new digest and both vertex counts, which helps tell
    // added or lost geometry from geometry that only moved.
    EXPECT_EQ(d.h, 0x0abf41f1263bd733ull) << std::hex << d.h << " verts " << std::dec << b.vertices.size() << " fx " << fx.verts.size();
}

}  // namespace
}  // namespace tw
