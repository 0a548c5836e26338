#include "client/mesh/action_rigging.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;

TEST(SurfaceSlick, KindsRideTheirCarrierAndVanishWithIt) {
    ShipState ship;
    ship.ship_id = 9;
    ship.pos = {10.0f, 0.5f, -4.0f};
    const std::vector<ShipState> ships = {ship};
    struct Case {
        const char* name;
        uint8_t kind, ignited;
        uint64_t carrier;
        float half, material;
        Vec3 centre;
    };
    for (const Case& c : {Case{"pale", 1, 1, 0, 0.022f, 0.98f, {1, 0.025f, 2}},
                          Case{"burning", 0, 1, 0, 0.028f, 1.0f, {1, 0.025f, 2}},
                          Case{"dark on deck", 2, 0, 9, 0.018f, 8.96f, {11, 0.525f, -2}}}) {
        SurfaceSlickNet s;
        s.kind = c.kind;
        s.ignited = c.ignited;
        s.carrier_id = c.carrier;
        s.center = {1, 0, 2};
        s.radius = 2.5f;
        MeshBatch b;
        add_surface_slick(b, s, ships, 0.0f);
        ASSERT_FALSE(b.vertices.empty()) << c.name;
        float lo = 1e9f, hi = -1e9f, reach = 0.0f;
        for (const GpuVertex& v : b.vertices) {
            lo = std::min(lo, v.pos[1]);
            hi = std::max(hi, v.pos[1]);
            EXPECT_EQ(v.col[3], c.material) << c.name;
            reach = std::max(reach, std::hypot(v.pos[0] - c.centre.x, v.pos[2] - c.centre.z));
        }
        EXPECT_NEAR(reach, 2.5f, 1e-4f) << c.name;  // a disc of the slick's radius about its centre
        EXPECT_NEAR(lo, c.centre.y - c.half, 1e-5f) << c.name;
        EXPECT_NEAR(hi, c.centre.y + c.half, 1e-5f) << c.name;
        EXPECT_EQ(b.object_frame_active, 0) << c.name;  // restored
    }
    SurfaceSlickNet gone;
    gone.carrier_id = 77;
    gone.radius = 2.0f;
    MeshBatch b;
    add_surface_slick(b, gone, ships, 0.0f);
    EXPECT_TRUE(b.vertices.empty());
}

TEST(WeakStrut, StandingOrBrokenPieces) {
    WeakStrutNet w;
    w.position = {3, 1, -2};
    w.post_half_extents = {0.35f, 1.5f, 0.35f};
    w.body_position = {3, 2.7f, -2};
    w.deck_half_extents = {2.0f, 0.2f, 0.5f};
    MeshBatch standing;
    add_weak_strut(standing, w);
    // Two posts, the capped brace and the beam.
    const size_t posts = 2 * mesh_test::kBoxVerts;
    ASSERT_GT(standing.vertices.size(), posts + mesh_test::kBoxVerts);
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < mesh_test::kBoxVerts; ++i) {
        lo = std::min(lo, pos_of(standing.vertices[i]).x);
        hi = std::max(hi, pos_of(standing.vertices[i]).x);
    }
    EXPECT_NEAR(0.5f * (lo + hi), 3.0f - 0.65f * 2.0f, 1e-4f);  // the -0.65 post first
    EXPECT_NEAR(hi - lo, 0.26f, 1e-4f);
    EXPECT_EQ(standing.vertices.back().col[3], 4.95f);
    EXPECT_EQ(standing.object_frame_active, 0);
    w.shattered = 1;
    MeshBatch broken;
    add_weak_strut(broken, w);
    ASSERT_EQ(broken.vertices.size(), 2 * mesh_test::kBoxVerts);
    for (const GpuVertex& v : broken.vertices) {
        EXPECT_EQ(v.col[3], 4.9f);
        EXPECT_LT(v.pos[1], 1.0f - 1.5f + 0.25f);  // on the ground below the base
    }
}

TEST(VerletGrapple, PhasesRopeStepsAndHook) {
    martial::VerletGrappleNet g;
    for (int i = 0; i < kGrappleNodeCount; ++i) g.nodes[i] = {0.3f * i, 1.0f, 0.0f};
    g.nodes[5] = g.nodes[4];  // a step too short to draw
    const auto build = [&](uint8_t phase) {
        g.phase = phase;
        MeshBatch b;
        add_verlet_grapple(b, g, {});
        return b;
    };
    EXPECT_TRUE(build(2).vertices.empty());
    const MeshBatch three = build(3);
    ASSERT_FALSE(three.vertices.empty());
    EXPECT_EQ(colour_of(three.vertices[0]).x, 0.80f);
    EXPECT_EQ(colour_of(build(5).vertices[0]).x, 0.86f);
    // One tube per drawn step: 26 of the 27 steps, then the hook.
    MeshBatch one;
    one.add_local_tube(Transform{}, {0, 0, 0}, {1, 0, 0}, 0.032f, 0.03f, {1, 1, 1}, 8, 38.96f, 0.0f, true);
    size_t rope = 0;
    for (const GpuVertex& v : three.vertices) rope += v.col[3] == 38.96f;
    EXPECT_EQ(rope, 26 * one.vertices.size());
    EXPECT_GT(three.vertices.size(), rope);
}

}  // namespace
}  // namespace tw
