#include "client/mesh/characters/action_rigging.h"

#include <cmath>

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
    // The -0.65 post first, spaced by the post's own half span (not the deck's).
    EXPECT_NEAR(0.5f * (lo + hi), 3.0f - 0.65f * 0.35f, 1e-4f);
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

// The vertices of one material.
std::vector<GpuVertex> with_material(const MeshBatch& b, float material) {
    std::vector<GpuVertex> out;
    for (const GpuVertex& v : b.vertices)
        if (v.col[3] == material) out.push_back(v);
    return out;
}

TEST(ActionRope, CarrierPostFloorCutAndPendulum) {
    ActionRopeNet r;
    r.kind = 0;  // a fire pot on land
    r.anchor = {0, 1, 0};
    r.tie_off = {0, -0.5f, 0};
    r.payload_half_extents = {0.2f, 0.25f, 0.2f};
    r.length = 3.0f;
    // Missing floor: the post stands on max(1 - 4.4, -2.2).
    MeshBatch land;
    add_action_rope(land, r, {}, 0.0f, ArenaId::TempleCourtyard, -25.0f);
    float lowest = 1e9f;
    for (const GpuVertex& v : with_material(land, 4.94f)) lowest = std::min(lowest, v.pos[1]);
    EXPECT_NEAR(lowest, -2.2f, 1e-5f);
    EXPECT_EQ(land.object_frame_active, 0);
    // The hanging line is iron chain to the pot at the tie point.
    ASSERT_FALSE(with_material(land, 2.94f).empty());
    float pot_top = -1e9f;
    for (const GpuVertex& v : with_material(land, 2.95f))
        if (std::fabs(v.pos[0]) < 0.3f) pot_top = std::max(pot_top, v.pos[1]);
    EXPECT_NEAR(pot_top, -0.5f + 0.85f * 0.25f, 1e-5f);

    // Cut: the pot stays at the tie point, a 0.55 m end hangs under the anchor.
    r.released = 1;
    MeshBatch cut;
    add_action_rope(cut, r, {}, 0.0f, ArenaId::TempleCourtyard, -25.0f);
    const std::vector<GpuVertex> end = with_material(cut, 38.92f);
    ASSERT_FALSE(end.empty());
    for (const GpuVertex& v : end) EXPECT_GE(v.pos[1], 1.0f - 0.55f - 1e-5f);
    EXPECT_FALSE(with_material(cut, 38.9f).empty());  // the frayed end at the winch
    EXPECT_FALSE(with_material(cut, 2.95f).empty());

    // A carrier that left the list draws nothing.
    r.carrier_id = 42;
    MeshBatch gone;
    add_action_rope(gone, r, {}, 0.0f, ArenaId::TempleCourtyard, -25.0f);
    EXPECT_TRUE(gone.vertices.empty());

    // A still swing rope with hook code 999 is a pendulum hanging straight down.
    ActionRopeNet swing;
    swing.kind = 4;
    swing.anchor = {2, 6, 1};
    swing.length = 1.0f;  // the pendulum takes at least 1.5
    swing.load_counter = 999;
    MeshBatch pend;
    add_action_rope(pend, swing, {}, 0.0f, ArenaId::TempleCourtyard, -999.0f);
    const std::vector<GpuVertex> handle = with_material(pend, 2.95f);
    ASSERT_EQ(handle.size(), mesh_test::kBoxVerts);
    Vec3 centre{};
    for (const GpuVertex& v : handle) centre += pos_of(v) * (1.0f / static_cast<float>(handle.size()));
    EXPECT_NEAR(centre.x, 2.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 6.0f - 1.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 1.0f, 1e-4f);
    // With code 1000 it hangs slack from a hook instead: no handle.
    swing.load_counter = 1000;
    swing.tie_off = {4, 5, 1};
    MeshBatch hooked;
    add_action_rope(hooked, swing, {}, 0.0f, ArenaId::TempleCourtyard, -999.0f);
    EXPECT_TRUE(with_material(hooked, 2.95f).empty() || with_material(hooked, 2.95f).size() != mesh_test::kBoxVerts);
    EXPECT_FALSE(with_material(hooked, 38.95f).empty());
}

// The winch post's timber braces are five-sided, the A-frame's too, and the
// fire pot's coal glows (no normals) while the pot is shaded.
TEST(ActionRope, TimberBracesAreFiveSidedAndTheCoalGlows) {
    MeshBatch five;
    five.add_local_tube(Transform{}, {0, 0, 0}, {1, 1, 0}, 0.085f, 0.08f, {1, 1, 1}, 5, 4.92f, 0.0f, true);
    const size_t brace = five.vertices.size();
    ActionRopeNet r;
    r.kind = 0;
    r.anchor = {0, 1, 0};
    r.tie_off = {0, -0.5f, 0};
    r.payload_half_extents = {0.2f, 0.25f, 0.2f};
    r.length = 3.0f;
    MeshBatch land;
    add_action_rope(land, r, {}, 0.0f, ArenaId::TempleCourtyard, 0.0f);
    EXPECT_EQ(with_material(land, 4.92f).size(), brace) << "the post's one brace";
    r.anchor = {2.8f, 4.0f, 0.0f};
    r.tie_off = {2.8f, 2.0f, 0.0f};
    MeshBatch frame;
    add_action_rope(frame, r, {}, 0.0f, ArenaId::GraveyardHub, 0.0f);
    EXPECT_EQ(with_material(frame, 4.92f).size(), 3 * brace) << "the A-frame's two braces and the post's";
    const std::vector<GpuVertex> coal = with_material(land, 1.0f);
    ASSERT_EQ(coal.size(), mesh_test::kBoxVerts);
    for (const GpuVertex& v : coal) EXPECT_EQ(length_sq(mesh_test::normal_of(v)), 0.0f);
    // The coal's orange flickers with the rope's own phase: k = 0.82 + 0.18 sin(7.5 t + id).
    r.id = 3;
    const float t = 0.2f;
    const float k = 0.82f + 0.18f * std::sin(7.5f * t + 3.0f);
    MeshBatch lit;
    add_action_rope(lit, r, {}, t, ArenaId::TempleCourtyard, 0.0f);
    const std::vector<GpuVertex> glow = with_material(lit, 1.0f);
    ASSERT_FALSE(glow.empty());
    const Vec3 c = mesh_test::colour_of(glow.front());
    EXPECT_NEAR(c.x, 1.0f * k, 1e-4f);
    EXPECT_NEAR(c.y, 0.48f * k, 1e-4f);
    EXPECT_NEAR(c.z, 0.14f * k, 1e-4f);
}

}  // namespace
}  // namespace tw
