#include "client/mesh/characters/blazing_skull_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw::blazing_skull_mesh_test {
namespace {

constexpr size_t kDiamondVerts = 24;
constexpr size_t kDiamonds = 7;  // cranium, jaw, two sockets, two pupils, nose
constexpr size_t kTongueVerts = 18;
constexpr size_t kTongues = 9;
constexpr size_t kEmberVerts = 36 * 4;
constexpr size_t kTonguesFirst = kDiamonds * kDiamondVerts;
constexpr size_t kEmbersFirst = kTonguesFirst + kTongues * kTongueVerts;

std::vector<GpuVertex> skull(const Transform& head, const Transform* jaw, float scale, const Vec3& vel = {2, 0, -3}) {
    MeshBatch b;
    vfx::emit_ghost_rider_blazing_skull_mesh(b, head, jaw, vel, 100, scale, 1.75f, 0x1234u);
    return b.vertices;
}

TEST(GhostRiderSkull, PiecesAreUnlitAndFlamesShowBothFaces) {
    const Transform head = mesh_test::test_frame();
    const std::vector<GpuVertex> v = skull(head, nullptr, 1.0f);
    ASSERT_EQ(v.size(), kEmbersFirst + kEmberVerts);
    for (const GpuVertex& g : v) {
        EXPECT_EQ(mesh_test::normal_of(g), Vec3{});
        EXPECT_EQ(g.col[3], 1.0f);
    }
    // Every flame triangle is followed by its back face.
    for (size_t t = kTonguesFirst / 3; t < kEmbersFirst / 3; t += 2) {
        const Vec3 front = mesh_test::winding_normal(v, t);
        const Vec3 back = mesh_test::winding_normal(v, t + 1);
        EXPECT_GT(length(front), 0.0f) << t;
        EXPECT_NEAR(length(front + back), 0.0f, 1e-9f) << t;
    }
}

TEST(GhostRiderSkull, ScaleIsClampedToHalfAndThree) {
    const Transform head = mesh_test::test_frame();
    EXPECT_EQ(mesh_test::vertex_digest(skull(head, nullptr, 0.1f)), mesh_test::vertex_digest(skull(head, nullptr, 0.5f)));
    EXPECT_EQ(mesh_test::vertex_digest(skull(head, nullptr, 10.0f)), mesh_test::vertex_digest(skull(head, nullptr, 3.0f)));
    EXPECT_NE(mesh_test::vertex_digest(skull(head, nullptr, 0.6f)), mesh_test::vertex_digest(skull(head, nullptr, 0.5f)));
}

TEST(GhostRiderSkull, JawFrameCarriesTheJawAndItsTwoTongues) {
    const Transform head = mesh_test::test_frame();
    const Vec3 drop{0.0f, -0.2f, 0.1f};
    const Transform jaw{head.pos + drop, head.rot};
    const std::vector<GpuVertex> own = skull(head, &jaw, 1.0f);
    const std::vector<GpuVertex> none = skull(head, nullptr, 1.0f);
    ASSERT_EQ(own.size(), none.size());
    // The jaw diamond: in the jaw frame at its own centre, or low and forward
    // on the head.
    const Vec3 top_own = mesh_test::pos_of(own[kDiamondVerts]);
    const Vec3 top_none = mesh_test::pos_of(none[kDiamondVerts]);
    const Vec3 want_own = jaw.transform_point({0.0f, 0.004f + 0.024f, -0.036f});
    const Vec3 want_none = head.transform_point({0.0f, -0.058f + 0.024f, -0.086f});
    EXPECT_NEAR(length(top_own - want_own), 0.0f, 1e-5f);
    EXPECT_NEAR(length(top_none - want_none), 0.0f, 1e-5f);
    // Tongues 0-6 stay on the head; 7 and 8 move with the jaw frame.
    for (size_t i = 0; i < kTongues; ++i) {
        const size_t v = kTonguesFirst + i * kTongueVerts;
        const Vec3 moved = mesh_test::pos_of(own[v]) - mesh_test::pos_of(none[v]);
        EXPECT_NEAR(length(moved - (i >= 7 ? drop : Vec3{})), 0.0f, 1e-5f) << i;
    }
}

// Each tongue is as wide as its width axis, which stands at right angles to
// the flame state's lean: across the flames' common lean, not across the
// tongue's own tip direction.
TEST(GhostRiderSkull, TonguesSpreadAcrossTheThermalLean) {
    const Transform head = mesh_test::test_frame();
    const Vec3 vel{4.0f, 1.5f, -6.0f};
    const std::vector<GpuVertex> v = skull(head, nullptr, 1.0f, vel);
    const martial::BlazingSkullThermal T = martial::evaluate_blazing_skull_thermal(100, vel, 1.75f, 0x1234u);
    ASSERT_GT(length(T.lean - Vec3{0.0f, 1.0f, 0.0f}), 0.05f) << "a moving skull leans";
    for (size_t i = 0; i < kTongues; ++i) {
        const size_t first = kTonguesFirst + i * kTongueVerts;
        // (base left, base right, middle right), then its back face, then
        // (base left, middle right, middle left).
        const Vec3 base_across = mesh_test::pos_of(v[first + 1]) - mesh_test::pos_of(v[first]);
        const Vec3 middle_across = mesh_test::pos_of(v[first + 7]) - mesh_test::pos_of(v[first + 8]);
        ASSERT_GT(length(base_across), 1e-4f) << i;
        EXPECT_NEAR(dot(normalize_or_zero(base_across), T.lean), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(dot(normalize_or_zero(middle_across), T.lean), 0.0f, 1e-4f) << i;
    }
}

TEST(GhostRiderSkull, GoldenBytesAndTheObjectFrameKept) {
    const Transform head = mesh_test::test_frame();
    const Transform jaw{head.pos + Vec3{0.01f, -0.09f, -0.02f}, Quat::from_axis_angle({1, 0, 0}, 0.3f) * head.rot};
    MeshBatch b;
    b.object_frame_active = 1;
    b.object_frame = Transform{{0.5f, 1.0f, -2.0f}, Quat::from_axis_angle({0, 1, 0}, 0.4f)};
    const Transform saved = b.object_frame;
    vfx::emit_ghost_rider_blazing_skull_mesh(b, head, &jaw, {3, 1, -2}, 90, 1.2f, 2.5f, 77);
    vfx::emit_ghost_rider_blazing_skull_mesh(b, head, nullptr, {}, 127, 1.05f, 0.4f, 0xFFu);
    EXPECT_EQ(b.object_frame_active, 1);
    EXPECT_EQ(b.object_frame, saved);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 4413267473454196786ull);
}

}  // namespace
}  // namespace tw::blazing_skull_mesh_test
