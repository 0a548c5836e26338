#include "shared/collision/landmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "golden_util.h"

namespace tw::procgen {
namespace {

// A batch that records what the generator asks for.
struct RecordingBatch {
    struct Box { Transform t; Vec3 half; bool open_bottom; float material; };
    struct Tri { Vec3 p0, p1, p2, n; };
    struct Tube { Vec3 a, b; float ra, rb; int segments; float material; bool cap; Transform frame; Vec3 local_a, local_b; };
    std::vector<Box> boxes;
    std::vector<Tri> tris;
    std::vector<Tube> tubes;
    void add_box(const Transform& t, const Vec3& half, const Vec3&, bool open_bottom, float material) {
        boxes.push_back({t, half, open_bottom, material});
    }
    void push_tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3&, float) {
        tris.push_back({a, b, c, n});
    }
    void add_local_tube(const Transform& t, const Vec3& a, const Vec3& b, float ra, float rb, const Vec3&, int seg,
                        float material, float, bool cap) {
        tubes.push_back({t.transform_point(a), t.transform_point(b), ra, rb, seg, material, cap, t, a, b});
    }
};

PlankDockSpec rect_dock(float x0, float x1, float z0, float z1, float ya, float yb) {
    PlankDockSpec s;
    s.x0 = x0;
    s.x1 = x1;
    s.z0 = z0;
    s.z1 = z1;
    s.y0 = ya;
    s.y1 = yb;
    s.piles = 0;
    s.posts = 0;
    s.seed = 2010;
    return s;
}

TEST(PlankDock, ExtentsPlankCountsAndStringers) {
    struct Case { const char* name; float w, l; size_t planks; size_t boxes; };
    for (const Case& c : std::initializer_list<Case>{
             {"too narrow", 0.14f, 10, 0, 0},
             {"too short", 4, 0.149f, 0, 0},
             // boxes: slab, stringers, two fascia boards
             {"17 m dock, pitch raised to 0.68", 2, 17, 25, 5},
             {"1.5 m dock", 2, 1.5f, 3, 5},
             {"40 m dock capped", 2, 40, 34, 5},
             {"3.19 m wide: 2 stringers", 3.19f, 5, 7, 5},
             {"3.2 m wide: 3 stringers", 3.2f, 5, 7, 6},
         }) {
        RecordingBatch b;
        emit_plank_dock(b, rect_dock(0, c.w, 0, c.l, 0.5f, 0.5f));
        EXPECT_EQ(b.tris.size(), c.planks * 10) << c.name;
        EXPECT_EQ(b.boxes.size(), c.boxes) << c.name;
        EXPECT_TRUE(b.tubes.empty()) << c.name;
        for (const RecordingBatch::Box& box : b.boxes) EXPECT_FALSE(box.open_bottom) << c.name;
    }
}

TEST(PlankDock, PlanksFollowTheDeckLineWithBoundedJitter) {
    // Dock 1 of the hub surface set: 0.8 at z 65 sloping to 0.02 at z 75.
    PlankDockSpec s = rect_dock(2, 6.8f, 65, 75, 0.8f, 0.02f);
    RecordingBatch b;
    emit_plank_dock(b, s);
    ASSERT_EQ(b.tris.size() % 10, 0u);
    for (size_t i = 0; i < b.tris.size(); i += 10) {
        const Vec3 c = (b.tris[i].p0 + b.tris[i].p2) * 0.5f;  // top face centre
        const float deck = 0.8f + (0.02f - 0.8f) * (c.z - 65.0f) / 10.0f;
        EXPECT_NEAR(c.y, deck, 0.0014f + 1e-5f) << i;
        EXPECT_NEAR(c.x, 4.4f, 0.022f + 1e-5f) << i;
        EXPECT_GT(b.tris[i].n.y, 0.99f);
    }
    RecordingBatch again;
    emit_plank_dock(again, s);
    ASSERT_EQ(again.tris.size(), b.tris.size());
    for (size_t i = 0; i < b.tris.size(); ++i) EXPECT_EQ(again.tris[i].p0, b.tris[i].p0);
    s.seed = 2011;
    RecordingBatch other;
    emit_plank_dock(other, s);
    EXPECT_NE(other.tris[0].p0, b.tris[0].p0);
}

// A 17 m dock on piles with mooring posts, its pile feet 3 m under the water.
PlankDockSpec posted_dock() {
    PlankDockSpec s = rect_dock(0, 2, 10, 27, 0.5f, 0.5f);
    s.piles = 1;
    s.posts = 1;
    s.seabed_y = -3.0f;
    return s;
}

TEST(PlankDock, PileRowsBollardsCoilsAndCollars) {
    PlankDockSpec s = posted_dock();
    RecordingBatch b;
    emit_plank_dock(b, s);
    // Pile tubes are the ones of radius 0.17 at the foot: 4 rows x 2.
    std::vector<float> pile_z;
    size_t coils = 0, caps = 0, collars = 0, braces = 0;
    for (const RecordingBatch::Tube& t : b.tubes) {
        if (t.ra == 0.17f) pile_z.push_back(t.a.z);
        if (t.ra == 0.026f && t.segments == 6) ++coils;
        if (t.cap) ++caps;
        if (t.ra == 0.205f) ++collars;
        if (t.ra == 0.095f) ++braces;
    }
    ASSERT_EQ(pile_z.size(), 8u);
    const float want[4] = {10.35f, 15.783333f, 21.216667f, 26.65f};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(pile_z[2 * j], want[j], 1e-4f) << j;
    EXPECT_EQ(caps, 4u);          // bollard rows 1 and 3, both piles
    EXPECT_EQ(coils, 6u * 3u);    // left of row 1, left and right of row 3
    EXPECT_EQ(collars, 8u);       // every pile crosses the water line
    EXPECT_EQ(braces, 4u);        // deck 3.5 m above the pile feet

    s.seabed_y = -0.25f;       // feet at or above water - 0.25: no collar
    RecordingBatch dry;
    emit_plank_dock(dry, s);
    for (const RecordingBatch::Tube& t : dry.tubes) EXPECT_NE(t.ra, 0.205f);
}

// Every client and the collision copy place a dock's uprights and coils from
// the same stated numbers: each pile, wet band, collar and pin is a tube from
// its own foot frame's origin, and a rope coil joins the six stated corners
// of its hexagon.
TEST(PlankDock, UprightsStandInTheirOwnFramesAndCoilsJoinTheStatedCorners) {
    RecordingBatch b;
    emit_plank_dock(b, posted_dock());
    size_t uprights = 0;
    std::vector<Vec3> coil;
    for (const RecordingBatch::Tube& t : b.tubes) {
        if (t.ra == 0.17f || t.ra == 0.205f || t.ra == 0.162f) {  // pile, wet band, collar
            ++uprights;
            EXPECT_EQ(t.local_a, (Vec3{})) << uprights;
            EXPECT_EQ(t.local_b.x, 0.0f);
            EXPECT_EQ(t.local_b.z, 0.0f);
            EXPECT_EQ(t.frame.pos, t.a);
        }
        if (t.ra == 0.026f && t.segments == 5) {  // belaying pin, centred on its post
            EXPECT_EQ(t.local_a, (Vec3{-0.22f, 0.0f, 0.0f}));
            EXPECT_EQ(t.local_b, (Vec3{0.22f, 0.0f, 0.0f}));
        }
        if (t.ra == 0.026f && t.segments == 6 && coil.size() < 6) coil.push_back(t.a);
    }
    EXPECT_EQ(uprights, 8u + 8u + 4u);
    // The first coil: left of row 1, centred 0.34 m inboard of its post.
    ASSERT_EQ(coil.size(), 6u);
    const float cx = (0.0f + 0.18f) + 0.34f, cy = 0.5f + 0.026f, z = coil[0].z;
    const float corner[6][2] = {{0.18f, 0.0f},   {0.09f, 0.1558846f},   {-0.09f, 0.1558846f},
                                {-0.18f, 0.0f},  {-0.09f, -0.1558846f}, {0.09f, -0.1558846f}};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(coil[k], (Vec3{cx + corner[k][0], cy, z + corner[k][1]})) << k;
}

TEST(LandmarkCollector, BoxesTubesAndTriangleRules) {
    landmark_detail::LandmarkBatchCollector c;
    c.add_box_opts(Transform{}, {1, 2, 3}, {1, 1, 1}, 4.5f, true, true, false, true);
    ASSERT_EQ(c.tris.size(), 12u);
    float ridge = -1;
    for (const LandmarkTri& t : c.tris) ridge = std::max({ridge, t.p0.y, t.p1.y, t.p2.y});
    EXPECT_FLOAT_EQ(ridge, 3.4f);
    c.tris.clear();
    c.add_box_opts(Transform{}, {1, 1, 1}, {}, 0, true, false, false, true);
    EXPECT_EQ(c.tris.size(), 10u);
    c.add_box_opts(Transform{}, {1, 1, 1}, {}, 0, true, true, true, true);
    EXPECT_EQ(c.tris.size(), 24u);
    c.tris.clear();
    c.push_tri({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}, {}, 0, true, true);  // collinear
    EXPECT_TRUE(c.tris.empty());
    c.push_tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {}, 0, true, true);  // zero normal: from corners
    ASSERT_EQ(c.tris.size(), 1u);
    EXPECT_EQ(c.tris[0].normal, (Vec3{0, 1, 0}));
    c.tris.clear();
    c.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.1f, {}, 2, 0, 0, false);
    c.add_local_tube(Transform{}, {0, 0, 0}, {0, 0.00005f, 0}, 0.2f, 0.1f, {}, 6, 0, 0, false);
    EXPECT_TRUE(c.tris.empty());
    c.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.1f, {}, 6, 0, 0, true);
    EXPECT_EQ(c.tris.size(), 12u);
}

TEST(LandmarkCollector, UnifiedDockForcesCollisionAndPlacesBoxPiles) {
    landmark_detail::LandmarkBatchCollector c;
    c.collide = false;
    PlankDockSpec s = rect_dock(0, 2, 0, 17, 0.5f, 0.5f);
    s.piles = 1;
    s.posts = 1;
    c.emit_dock_unified(s);
    EXPECT_FALSE(c.collide);
    // Dock parts: slab, 2 stringers, 2 fascia (12 each) and 25 planks (10 each).
    const size_t dock_tris = 5 * 12 + 25 * 10;
    ASSERT_EQ(c.tris.size(), dock_tris + 12 * 10 + 4 * 12);
    for (size_t i = 0; i < dock_tris; ++i) EXPECT_TRUE(c.tris[i].collide) << i;
    size_t piles = 0, bollards = 0;
    for (size_t i = dock_tris; i < c.tris.size();) {
        const bool pile = !c.tris[i].collide;
        const size_t n = pile ? 10 : 12;
        for (size_t k = i; k < i + n; ++k) EXPECT_EQ(c.tris[k].collide, !pile);
        (pile ? piles : bollards) += 1;
        i += n;
    }
    EXPECT_EQ(piles, 12u);    // 6 rows, two piles each
    EXPECT_EQ(bollards, 4u);  // first and last row

    testing::BitHash h;
    for (const LandmarkTri& t : c.tris) {
        h.add(t.p0);
        h.add(t.p1);
        h.add(t.p2);
        h.add(t.normal);
        h.add(t.color);
        h.add(t.material);
    }
    EXPECT_EQ(h.h, 0x85d4a2d3d4c7377full);

    const LandmarkMeshAsset a = landmark_detail::finalize_landmark_asset(c, 1.5f);
    EXPECT_TRUE(c.tris.empty());
    EXPECT_EQ(a.tris.size(), dock_tris + 168);
    EXPECT_EQ(a.grid.tris.size(), dock_tris + 48);
}

}  // namespace
}  // namespace tw::procgen
