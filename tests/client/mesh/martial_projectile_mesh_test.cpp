/*
 * Draws one projectile at a time into an empty batch and judges it by the return flag, the vertex
 * count, positions or a digest of the vertices. The tests lean on emission order: trail ghosts
 * come first, flame tongues last, and a thrown skull is laid out as bone, flame, then one box. The
 * last test keeps one batch across its shots, to pin the combined output and show that the
 * caller's object frame survives.
 */
#include "client/mesh/characters/blazing_skull_mesh.h"
#include "client/mesh/characters/martial_projectile_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace tw::martial_projectile_mesh_test {
namespace {

// The trail count travels in tier. By default it and the flags are 0, so an optional part shows up
// as a plain difference in vertex count.
ProjectileNet shot(uint8_t kind, const Vec3& vel = {0, 0, -20}, uint8_t trail = 0, uint8_t flags = 0) {
    ProjectileNet p;
    p.id = 31;
    p.kind = kind;
    p.element = 2;
    p.pos = {1.0f, 2.0f, -3.0f};
    p.vel = vel;
    p.size = 0.2f;
    p.tier = trail;
    p.flags = flags;
    return p;
}

struct ShotDrawn {
    bool drew;
    std::vector<GpuVertex> v;
};
ShotDrawn draw_shot(const ProjectileNet& p, float age = 0.7f) {
    MeshBatch b;
    const bool drew = vfx::add_martial_projectile_vfx(b, p, age);
    return {drew, b.vertices};
}

TEST(MartialProjectile, KindsDrawnHereAndRefused) {
    for (int kind = 0; kind < 256; ++kind) {
        const ShotDrawn d = draw_shot(shot(static_cast<uint8_t>(kind)));
        const bool ours = kind >= 5 && kind <= 21;
        EXPECT_EQ(d.drew, ours) << kind;
        EXPECT_EQ(d.v.empty(), !ours) << kind;
    }
}

// Kind 0 has no body here, as tested above, so its vertices are the trail alone. The count is
// min(trail, 3) ghosts plus one streak, and zero when trail is 0: trail 9 gives 3 + 1 = 4 boxes.
TEST(MartialProjectile, TrailBoxesByCountAndKind) {
    struct Case {
        const char* name;
        uint8_t kind, trail;
        size_t boxes;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no trail", 0, 0, 0},
             {"one ghost and the streak", 0, 1, 2},
             {"two ghosts", 0, 2, 3},
             {"three ghosts", 0, 3, 4},
             {"never more than three ghosts", 0, 9, 4},
             {"the hook never trails", vfx::kProjNoTrailKind, 5, 0},
         }) {
        EXPECT_EQ(draw_shot(shot(c.kind, {0, 0, -20}, c.trail)).v.size(), c.boxes * mesh_test::kBoxVertices) << c.name;
    }
    // The ghost half-width stays within 0.1 and 0.58 whatever the size. At
    // rest and age 0 the first ghost box lies square to the axes.
    for (const auto& [size, w] : {std::pair{0.01f, 0.1f}, std::pair{0.2f, 0.2f * 1.35f * 1.28f}, std::pair{5.0f, 0.58f}}) {
        ProjectileNet p = shot(0, {0, 0, 0}, 1);
        // Size 0.01 would give 0.01 * 1.35 * 1.28 = 0.017 and is raised to 0.1; size 5 would give
        // 8.64 and is cut to 0.58; size 0.2 passes through as 0.3456.
        p.size = size;
        const ShotDrawn d = draw_shot(p, 0.0f);
        float half = 0.0f;
        // Looks at the first box alone, since trail 1 adds a streak box after the ghost.
        for (size_t i = 0; i < mesh_test::kBoxVertices; ++i) half = std::max(half, std::fabs(d.v[i].pos[0] - p.pos.x));
        EXPECT_NEAR(half, w, 1e-5f) << size;
    }
}

// The glint adds two boxes from some speed above 11.4 and no later than 11.5. Its look still
// differs between 40 and 51.3, but 80 gives the same vertices as 51.3.
TEST(MartialProjectile, ArrowGlintFollowsSpeed) {
    const auto verts = [](float speed) { return draw_shot(shot(vfx::kProjBroadheadArrow, {0, 0, -speed})).v.size(); };
    const auto digest = [](float speed) {
        return mesh_test::vertex_digest(draw_shot(shot(vfx::kProjBroadheadArrow, {0, 0, -speed})).v);
    };
    EXPECT_EQ(verts(11.4f), verts(5.0f));
    EXPECT_EQ(verts(11.5f), verts(5.0f) + 2 * mesh_test::kBoxVertices);
    EXPECT_NE(digest(40.0f), digest(51.3f));
    EXPECT_EQ(digest(51.3f), digest(80.0f));
}

TEST(MartialProjectile, BurningPitchArrowShowsFiveTonguesBothFaces) {
    const ShotDrawn cold = draw_shot(shot(vfx::kProjPitchArrow));
    const ShotDrawn hot = draw_shot(shot(vfx::kProjPitchArrow, {0, 0, -20}, 0, vfx::kProjFlagBurning));
    // Five tongues of 3 triangles, doubled for the back faces, are 30 triangles or 90 vertices. An
    // assert, because the loop below indexes by these sizes.
    ASSERT_EQ(hot.v.size(), cold.v.size() + 5 * 18);
    // The tongues close the arrow: 15 unlit triangles, each followed by its back face.
    for (size_t t = cold.v.size() / 3; t < hot.v.size() / 3; t += 2) {
        EXPECT_EQ(mesh_test::normal_of(hot.v[3 * t]), Vec3{});
        const Vec3 a = mesh_test::winding_normal(hot.v, t), b = mesh_test::winding_normal(hot.v, t + 1);
        // A triangle of no area would pass the opposite-normals check below without proving
        // anything, so the front must have some.
        EXPECT_GT(length(a), 0.0f) << t;
        EXPECT_LT(length(a + b), 1e-9f) << t;
    }
    // A broadhead does not burn.
    EXPECT_EQ(draw_shot(shot(vfx::kProjBroadheadArrow, {0, 0, -20}, 0, vfx::kProjFlagBurning)).v.size(),
              draw_shot(shot(vfx::kProjBroadheadArrow)).v.size());
}

TEST(MartialProjectile, SlingHaloAndTheGlansThatNeverSpins) {
    for (const uint8_t kind : {vfx::kProjLeadGlans, vfx::kProjRiverStone, vfx::kProjClayBulb, vfx::kProjSkullShot}) {
        EXPECT_EQ(draw_shot(shot(kind, {0, 0, -20}, 0, vfx::kProjFlagHalo)).v.size(), draw_shot(shot(kind)).v.size() + 2 * mesh_test::kBoxVertices)
            << int(kind);
    }
    EXPECT_EQ(draw_shot(shot(vfx::kProjBoneDart, {0, 0, -20}, 0, vfx::kProjFlagHalo)).v.size(),
              draw_shot(shot(vfx::kProjBoneDart)).v.size());
    // Age is the one input that differs, so equal digests mean the glans has no motion of its own;
    // the clay bulb below does change with time.
    EXPECT_EQ(mesh_test::vertex_digest(draw_shot(shot(vfx::kProjLeadGlans), 0.0f).v),
              mesh_test::vertex_digest(draw_shot(shot(vfx::kProjLeadGlans), 1.3f).v));
    EXPECT_NE(mesh_test::vertex_digest(draw_shot(shot(vfx::kProjClayBulb), 0.0f).v),
              mesh_test::vertex_digest(draw_shot(shot(vfx::kProjClayBulb), 1.3f).v));
}

TEST(MartialProjectile, ThrownSkullFlickersAlikeForEveryThrower) {
    ProjectileNet a = shot(vfx::kProjBlazingSkull);
    ProjectileNet b = a;
    b.id = 999;
    b.owner_id = 12345;
    EXPECT_EQ(mesh_test::vertex_digest(draw_shot(a).v), mesh_test::vertex_digest(draw_shot(b).v));
    // The flame head inside it: heat 127, scale 1.05, seed 77, no jaw.
    MeshBatch skull;
    skull.add_skull(mesh_test::test_frame(), {1, 1, 1}, true, {});
    const size_t skull_verts = skull.vertices.size();
    MeshBatch head;
    const float age = 0.7f;
    // Has to repeat the shot's own rocking, a roll of 0.25 * sin(12 * 0.7) or about 0.21 rad, for
    // the flame digests at the end to agree.
    const Transform rocked{a.pos, Quat::from_yaw_pitch_roll(0.0f, 0.0f, 0.25f * sin_f(12.0f * age))};
    vfx::emit_ghost_rider_blazing_skull_mesh(head, rocked, nullptr, a.vel, 127, 1.05f, age, 77);
    const std::vector<GpuVertex> got = draw_shot(a, age).v;
    ASSERT_EQ(got.size(), skull_verts + head.vertices.size() + mesh_test::kBoxVertices);
    const std::vector<GpuVertex> flame(got.begin() + static_cast<long>(skull_verts), got.end() - mesh_test::kBoxVertices);
    EXPECT_EQ(mesh_test::vertex_digest(flame), mesh_test::vertex_digest(head.vertices));
}

TEST(MartialProjectile, GoldenBytesAndTheObjectFrameKept) {
    MeshBatch b;
    b.object_frame_active = 1;
    // A frame that is not the identity: an emitter that left the default behind would otherwise go
    // unnoticed.
    b.object_frame = Transform{{0.5f, 1.0f, -2.0f}, Quat::from_axis_angle({0, 1, 0}, 0.4f)};
    const Transform saved = b.object_frame;
    for (int kind = 5; kind <= 21; ++kind) {
        for (const uint8_t flags : {uint8_t{0}, uint8_t{0x8B}}) {
            ProjectileNet p = shot(static_cast<uint8_t>(kind), {4.0f, 3.0f, -25.0f}, 2, flags);
            p.element = static_cast<uint8_t>(kind % 5);
            vfx::add_martial_projectile_vfx(b, p, 1.1f);
        }
    }
    EXPECT_EQ(b.object_frame_active, 1);
    EXPECT_EQ(b.object_frame, saved);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 6904368869491543875ull);
}

}  // namespace
}  // namespace tw::martial_projectile_mesh_test
