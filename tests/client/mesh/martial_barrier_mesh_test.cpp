/*
 * Draws martial barriers into a fresh batch and judges the raw vertices by count, box centre,
 * colour and digest. A record and an age go through the drawing call, and the centre helpers turn
 * runs of 36 vertices back into positions. Those indices rest on the order in which boxes are
 * emitted, so reordering pieces breaks the position tests even if the picture stays the same.
 */
#include "client/mesh/characters/martial_barrier_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace tw::martial_barrier_mesh_test {
namespace {

// The stone wall test repeats this position as a literal when it takes offsets from the centre, so
// change both together.
TempBarrierNet barrier(uint8_t kind, const Vec3& half, uint64_t id = 9) {
    TempBarrierNet b;
    b.id = id;
    b.kind = kind;
    b.pos = {4.0f, 1.0f, -3.0f};
    b.half_extents = half;
    return b;
}

std::vector<GpuVertex> barrier_drawn(const TempBarrierNet& w, float age) {
    MeshBatch b;
    EXPECT_TRUE(vfx::add_martial_barrier_vfx(b, w, age));
    return b.vertices;
}

// The centre of the box whose 36 vertices start at `first` (their mean).
Vec3 box_centre_at(const std::vector<GpuVertex>& v, size_t first) {
    // Each face is two triangles, so two opposite corners count twice, but the mean still falls on
    // the box's centre at any rotation. The caller must leave 36 vertices after `first`; nothing
    // checks it.
    Vec3 sum{};
    for (size_t k = 0; k < mesh_test::kBoxVertices; ++k) sum = sum + mesh_test::pos_of(v[first + k]);
    return sum * (1.0f / mesh_test::kBoxVertices);
}
// The centre of box i of a list of boxes.
Vec3 barrier_box_centre(const std::vector<GpuVertex>& v, size_t i) { return box_centre_at(v, i * mesh_test::kBoxVertices); }

TEST(MartialBarrier, PiecesPerKind) {
    struct Case {
        const char* name;
        uint8_t kind;
        size_t boxes;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"ring ward: seam, spoke and post per sector, and the disc", vfx::kBarrierRingWard, 8 * 3 + 1},
             {"floor sigil: the plate and six shards", vfx::kBarrierFloorSigil, 7},
             {"bone fence: rails, three rings of bars, the cap", vfx::kBarrierBoneFence, 8 + 3 * 8 + 1},
         }) {
        EXPECT_EQ(barrier_drawn(barrier(c.kind, {1.5f, 1.0f, 1.5f}), 0.3f).size(), c.boxes * mesh_test::kBoxVertices) << c.name;
    }
}

TEST(MartialBarrier, RingWardRadiusAndPulse) {
    // Posts stand on the ring at max(e0, 1.2), 0.15 above the centre.
    for (const float e0 : {0.4f, 1.2f, 2.0f}) {
        const TempBarrierNet w = barrier(vfx::kBarrierRingWard, {e0, 1.0f, 1.0f});
        const std::vector<GpuVertex> v = barrier_drawn(w, 0.0f);
        const float R = e0 < 1.2f ? 1.2f : e0;
        for (size_t k = 0; k < 8; ++k) {
            // Each sector emits seam, spoke, post, so the post is box 3k + 2: box 2 for the first
            // sector and 23 for the eighth.
            const Vec3 post = barrier_box_centre(v, 3 * k + 2) - w.pos;
            EXPECT_NEAR(length(Vec3{post.x, 0.0f, post.z}), R, 1e-4f) << e0;
            EXPECT_NEAR(post.y, 0.15f, 1e-5f);
        }
    }
    // The seams pulse between 0.874 and 1.15 of their colour.
    const TempBarrierNet w = barrier(vfx::kBarrierRingWard, {2.0f, 1.0f, 1.0f});
    // Five times these ages is pi/2 and 3 pi/2, a sine's crest and trough. The expected green is
    // 0.96 x 1.15 = 1.104 and 0.96 x 0.874 = 0.839.
    for (const auto& [age, x] : {std::pair{kPi / 10.0f, 1.15f}, std::pair{3.0f * kPi / 10.0f, 0.874f}}) {
        const Vec3 seam = mesh_test::colour_of(barrier_drawn(w, age)[0]);
        EXPECT_NEAR(seam.y, 0.96f * x, 1e-4f) << age;
    }
}

TEST(MartialBarrier, SigilShardsNearAndFar) {
    const TempBarrierNet w = barrier(vfx::kBarrierFloorSigil, {2.0f, 1.0f, 1.0f});
    const std::vector<GpuVertex> v = barrier_drawn(w, 0.0f);
    for (size_t i = 0; i < 6; ++i) {
        const Vec3 d = barrier_box_centre(v, 1 + i) - w.pos;
        EXPECT_NEAR(length(Vec3{d.x, 0.0f, d.z}), i % 2 == 0 ? 0.9f : 1.4f, 1e-4f) << i;
        EXPECT_NEAR(d.y, 0.26f, 1e-5f);
    }
}

TEST(MartialBarrier, FenceNeverShrinksBelowItsSmallestRing) {
    const auto digest = [](float e) {
        return mesh_test::vertex_digest(barrier_drawn(barrier(vfx::kBarrierBoneFence, {e, 0.5f, e}), 0.0f));
    };
    // Equal bytes at 0.2 and 0.95 but not at 1.0 put the smallest ring's extent between 0.95 and
    // just under 1.0.
    EXPECT_EQ(digest(0.2f), digest(0.95f));
    EXPECT_NE(digest(1.0f), digest(0.95f));
}

TEST(MartialBarrier, StoneWallStonesFollowTheId) {
    const Vec3 half{2.0f, 1.2f, 0.3f};
    const auto digest = [&](uint64_t id, float age) {
        return mesh_test::vertex_digest(barrier_drawn(barrier(0, half, id), age));
    };
    EXPECT_EQ(digest(5, 0.0f), digest(5, 3.0f));
    EXPECT_NE(digest(5, 0.0f), digest(6, 0.0f));
    const std::vector<GpuVertex> v = barrier_drawn(barrier(0, half, 5), 0.0f);
    // Keeps the unsigned subtraction below from wrapping when too few boxes come out.
    ASSERT_GT(v.size(), 2 * mesh_test::kBoxVertices);
    // The two glowing seams close the wall.
    const Vec3 seam = box_centre_at(v, v.size() - 2 * mesh_test::kBoxVertices) - Vec3{4.0f, 1.0f, -3.0f};
    EXPECT_NEAR(seam.y, 0.28f * half.y, 1e-5f);
}

TEST(MartialBarrier, GoldenBytesAndTheObjectFrameKept) {
    MeshBatch b;
    b.object_frame_active = 1;
    b.object_frame = Transform{{0.5f, 1.0f, -2.0f}, Quat::from_axis_angle({0, 1, 0}, 0.4f)};
    const Transform saved = b.object_frame;
    for (const uint8_t kind : {0, 1, 2, 3}) vfx::add_martial_barrier_vfx(b, barrier(kind, {1.6f, 1.1f, 0.8f}, 77), 1.3f);
    EXPECT_EQ(b.object_frame_active, 1);
    EXPECT_EQ(b.object_frame, saved);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 15080194403072122127ull);
}

}  // namespace
}  // namespace tw::martial_barrier_mesh_test
