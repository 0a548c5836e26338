#include "shared/collision/colosseum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>
#include <algorithm>

#include "golden_util.h"

namespace tw::procgen {
namespace {

using colosseum_detail::ellipse_point;
using colosseum_detail::kBayStep;

float bay_mid(int v) { return static_cast<float>(v) * kBayStep; }

TEST(Colosseum, TriangleCountsBoundsAndGoldenBits) {
    size_t total = 0, colliding = 0;
    testing::BitHash all;
    emit_colosseum_monument_geometry([&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& col,
                                         float mat, bool collide) {
        ++total;
        colliding += collide ? 1 : 0;
        all.add(a);
        all.add(b);
        all.add(c);
        all.add(n);
        all.add(col);
        all.add(mat);
        all.add_u32(collide ? 1u : 0u);
    });
    EXPECT_EQ(total, 14576u);
    EXPECT_EQ(colliding, 10906u);
    const TriColliderGrid& g = colosseum_tri_collider();
    EXPECT_EQ(&g, &colosseum_tri_collider());
    ASSERT_EQ(g.tris.size(), 10906u);
    EXPECT_NEAR(g.min_x, 31.2f - 0.05f, 1e-4f);
    EXPECT_NEAR(g.max_x, 104.8f + 0.05f, 1e-4f);
    EXPECT_NEAR(g.min_y, -1.96f, 1e-5f);
    EXPECT_NEAR(g.max_y, 27.9f, 1e-5f);
    EXPECT_NEAR(g.min_z, -1.9f - 0.05f, 1e-4f);
    EXPECT_NEAR(g.max_z, 49.9f + 0.05f, 1e-4f);
    testing::BitHash grid;
    for (const ColliderTriangle& t : g.tris) {
        grid.add(t.p0);
        grid.add(t.p1);
        grid.add(t.p2);
        grid.add(t.normal);
    }
    for (uint32_t i : g.cell_tris) grid.add_u32(i);
    EXPECT_EQ(all.h, 0x384c06c82a0e4e30ull);
    EXPECT_EQ(grid.h, 0xe386764717e7f02cull);
}

// Seventeen attic masts on the even segments that carry an attic, each with
// its canvas strip of four render-only triangles, red and cream by turns.
TEST(Colosseum, SeventeenMastsEachWithItsCanvasStrip) {
    using colosseum_detail::kCreamCanvas;
    using colosseum_detail::kMatCanvas;
    using colosseum_detail::kMatMast;
    using colosseum_detail::kRedCanvas;
    size_t mast = 0, canvas = 0, red = 0, cream = 0, collided = 0;
    emit_colosseum_monument_geometry([&](const Vec3&, const Vec3&, const Vec3&, const Vec3&, const Vec3& col,
                                         float mat, bool collide) {
        if (mat == kMatMast) ++mast;
        if (mat != kMatCanvas) return;
        ++canvas;
        collided += collide ? 1 : 0;
        if (col.x == kRedCanvas.x && col.y == kRedCanvas.y && col.z == kRedCanvas.z) ++red;
        if (col.x == kCreamCanvas.x && col.y == kCreamCanvas.y && col.z == kCreamCanvas.z) ++cream;
    });
    EXPECT_EQ(mast, 17u * 12u);  // a box each
    EXPECT_EQ(canvas, 17u * 4u);
    EXPECT_EQ(collided, 0u);
    // Two lit faces and two shaded ones per strip: the lit ones tell red
    // (segments 0, 4, 8, ...) from cream (2, 6, ...).
    EXPECT_EQ(red + cream, 17u * 2u);
    EXPECT_GT(red, 0u);
    EXPECT_GT(cream, 0u);
}

struct FloorCase {
    const char* name;
    float x, z, y;
    float want;        // the stated height, to 1e-4
    uint32_t bits;     // golden bits of the floor found
};

TEST(Colosseum, FloorHeightsAtChosenPoints) {
    const TriColliderGrid& g = colosseum_tri_collider();
    auto seat = [](int j, float y) {
        const float f = (static_cast<float>(j) + 0.5f) / 9.0f;
        const Vec3 p = ellipse_point(26.2f + 6.4f * f, 16.0f + 4.8f * f, bay_mid(40), 0.0f);
        return FloorCase{"seat row", p.x, p.z, y, 6.4f + 0.4f * static_cast<float>(j + 1), 0};
    };
    const Vec3 walk = ellipse_point(25.1f, 15.0f, bay_mid(40), 0.0f);
    const Vec3 gal1 = ellipse_point(34.2f, 22.4f, bay_mid(40), 0.0f);
    const Vec3 gal2 = ellipse_point(34.2f, 22.4f, bay_mid(2), 0.0f);
    const Vec3 vom = ellipse_point(27.0f, 17.0f, bay_mid(4), 0.0f);
    const Vec3 ramp0 = ellipse_point(33.94f, 22.14f, (30.0f - 0.5f) * kBayStep + 0.001f, 0.0f);
    const Vec3 ramp1 = ellipse_point(33.94f, 22.14f, (30.0f + 0.5f) * kBayStep - 0.001f, 0.0f);
    const Vec3 ramp2 = ellipse_point(33.94f, 22.14f, (31.0f + 0.5f) * kBayStep - 0.001f, 0.0f);
    FloorCase cases[] = {
        {"sand", 49.65f, 24.0f, 3.0f, 2.6f, 0},
        {"pit floor", 64.0f, 17.2f, 0.0f, -1.6f, 0},
        {"middle sleeper", 68.0f, 17.2f, 0.0f, -1.44f, 0},
        {"west ramp", 40.75f, 24.0f, 4.8f, 4.5f, 0},
        {"west landing", 33.6f, 24.0f, 6.5f, 6.4f, 0},
        {"east landing", 102.4f, 24.0f, 6.5f, 6.4f, 0},
        {"tribune", 68.0f, 44.0f, 6.5f, 6.4f, 0},
        {"walkway", walk.x, walk.z, 6.5f, 6.4f, 0},
        seat(0, 6.9f),
        seat(4, 8.5f),
        seat(8, 10.1f),
        {"vomitorium platform", vom.x, vom.z, 6.5f, 6.4f, 0},
        {"gallery level 1", gal1.x, gal1.z, 11.7f, 11.6f, 0},
        {"gallery level 2 by the gate", gal2.x, gal2.z, 16.9f, 16.8f, 0},
        {"ramp start in bay 30", ramp0.x, ramp0.z, 6.6f, 6.44f, 0},
        {"ramp end of bay 30", ramp1.x, ramp1.z, 9.1f, 9.02f, 0},
        {"ramp end of bay 31", ramp2.x, ramp2.z, 11.7f, 11.6f, 0},
    };
    const uint32_t golden[] = {0x40266666, 0xbfcccccc, 0xbfb851eb, 0x408fffbf, 0x40cccccc, 0x40cccccd, 0x40cccccc, 0x40cccccd, 0x40d99999, 0x41066666, 0x41200000, 0x40cccccd, 0x4139999b, 0x41866666, 0x40ceb064, 0x410ffe5c, 0x41394634};
    static_assert(sizeof(golden) / sizeof(golden[0]) == sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const FloorCase& c = cases[i];
        float floor = -1000.0f;
        ASSERT_TRUE(g.sample_floor_and_ceiling(c.x, c.z, c.y, 0.48f, floor, nullptr, 0.52f)) << c.name;
        const float tol = (i >= 14) ? 0.03f : 1e-4f;  // ramp probes sit 1 mrad inside the bay
        EXPECT_NEAR(floor, c.want, tol) << c.name;
        EXPECT_EQ(testing::bits(floor), golden[i]) << c.name;
    }
}

TEST(Colosseum, RampSlopeNormalAndCeilings) {
    const TriColliderGrid& g = colosseum_tri_collider();
    // The west ramp's top face leans by atan(3.8 / 9.5).
    bool found = false;
    for (const ColliderTriangle& t : g.tris) {
        if (t.min_x > 35.0f && t.max_x < 46.5f && t.min_z > 20.0f && t.max_z < 28.0f && t.normal.y > 0.9f &&
            t.normal.y < 0.95f) {
            EXPECT_NEAR(t.normal.y, 0.9285f, 1e-4f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    struct Case { const char* name; float x, z, y; float ceil; };
    const Vec3 gate = ellipse_point(35.45f, 23.65f, 0.0f, 0.0f);
    const Vec3 lintel = ellipse_point(30.5f, 19.2f, bay_mid(4), 0.0f);
    const Vec3 open = ellipse_point(27.0f, 17.0f, bay_mid(4), 0.0f);
    for (const Case& c : std::initializer_list<Case>{
             {"gate lintel underside", gate.x, gate.z, 7.0f, 10.56f},
             {"vomitorium lintel", lintel.x, lintel.z, 6.5f, 9.28f},
             {"vomitorium open to the sky", open.x, open.z, 6.5f, 1000.0f},
         }) {
        float floor = 0.0f;
        float ceil = 1000.0f;
        g.sample_floor_and_ceiling(c.x, c.z, c.y, 0.48f, floor, &ceil, 0.52f);
        EXPECT_NEAR(ceil, c.ceil, 1e-4f) << c.name;
    }
    // The balustrade's wall stops a capsule standing in the level 1 gallery.
    const float th = bay_mid(40);
    const Vec3 in_gallery = ellipse_point(33.2f, 21.4f, th, 11.6f);
    Vec3 p = in_gallery;
    g.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 2, 0.52f);
    const Vec3 rim = ellipse_point(32.98f, 21.18f, th, 11.6f);
    const float d_before = hypot_f(in_gallery.x - rim.x, in_gallery.z - rim.z);
    const float d_after = hypot_f(p.x - rim.x, p.z - rim.z);
    EXPECT_EQ(p.y, in_gallery.y);
    EXPECT_GT(d_after, d_before);
}

// The fifteen braziers (eight at the gates, two on the tribune, five at the
// vomitoria) each end in a self-lit coal square 1.05 m above the foot.
TEST(Colosseum, BrazierCoalsAreSelfLitAndNeverCollide) {
    struct Coal {
        Vec3 a, b, c;
        bool collide;
    };
    std::vector<Coal> coals;
    emit_colosseum_monument_geometry([&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& col,
                                         float mat, bool collide) {
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
            EXPECT_EQ(col.x, 1.0f);
            EXPECT_EQ(col.y, 0.58f);
            EXPECT_EQ(col.z, 0.18f);
            EXPECT_EQ(mat, 1.0f);
            coals.push_back({a, b, c, collide});
        }
    });
    ASSERT_EQ(coals.size(), 30u);
    int outer = 0;
    for (size_t i = 0; i < coals.size(); i += 2) {
        const Coal& t0 = coals[i];
        const Coal& t1 = coals[i + 1];
        EXPECT_FALSE(t0.collide || t1.collide);
        // (-x -z, -x +z, +x +z) then (-x -z, +x +z, +x -z), 0.52 m a side.
        EXPECT_NEAR(t0.b.z - t0.a.z, 0.52f, 1e-5f);
        EXPECT_NEAR(t0.c.x - t0.b.x, 0.52f, 1e-5f);
        EXPECT_EQ(t1.a.x, t0.a.x);
        EXPECT_EQ(t1.b.x, t0.c.x);
        EXPECT_NEAR(t1.c.z, t0.a.z, 1e-6f);
        // Up: the square faces +y by its winding.
        EXPECT_GT(cross(t0.b - t0.a, t0.c - t0.a).y, 0.0f);
        outer += std::fabs(t0.a.y - 7.33f) < 1e-4f ? 1 : 0;
        EXPECT_TRUE(std::fabs(t0.a.y - 7.33f) < 1e-4f || std::fabs(t0.a.y - 7.45f) < 1e-4f) << t0.a.y;
    }
    EXPECT_EQ(outer, 4);  // the outer gate braziers stand 0.12 m lower
}

// The shared primitives: a degenerate half of a quad is dropped alone, an
// empty sector emits nothing, a ramp draws only in its two segments.
TEST(Colosseum, PrimitiveEdgeCases) {
    using namespace colosseum_detail;
    int n = 0;
    auto count = [&n](const Vec3&, const Vec3&, const Vec3&, const Vec3&, const Vec3&, float, bool) { ++n; };
    // (a, b, c) collinear, (a, c, d) a real triangle.
    emit_quad(count, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 0, 1}, kStone, kMatStone, true);
    EXPECT_EQ(n, 1);
    n = 0;
    emit_quad(count, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 1}, Vec3{2, 0, 2}, kStone, kMatStone, true);
    EXPECT_EQ(n, 1);
    struct Sector {
        const char* name;
        float a0, a1, y0, y1;
        int want;
    };
    for (const Sector& c : std::initializer_list<Sector>{
             {"angles too close", 0.5f, 0.50009f, 0.0f, 1.0f, 0},
             {"heights too close", 0.5f, 0.6f, 1.0f, 1.0009f, 0},
             {"top and first wall only", 0.5f, 0.6f, 0.0f, 1.0f, 4},
         }) {
        n = 0;
        emit_ring_band(count, 24.0f, 14.0f, 26.0f, 16.0f, c.a0, c.a1, c.y0, c.y1, kStone, kMatStone, true,
                         RingBandFlags{});
        EXPECT_EQ(n, c.want) << c.name;
    }
    for (int v = 0; v < kBays; ++v) {
        n = 0;
        emit_ring_ramp(count, v, 0.0f, 0.13f, 30, 6.44f, 11.6f, true);
        EXPECT_EQ(n, v == 30 || v == 31 ? 32 : 0) << v;
    }
}

// The gate ramps rise 3.8 m over a 9.5 m run: each slab is rolled by
// atan(3.8 / 9.5) and half as long as its slope plus 0.08 m at either end,
// west first and the east one mirrored. They follow the 51 axis-aligned boxes
// of the sand floor, the channels and the grates.
TEST(Colosseum, GateRampSlabsSpanTheirSlope) {
    using namespace colosseum_detail;
    struct Tri {
        Vec3 a, b, c;
        bool operator==(const Tri&) const = default;
    };
    std::vector<Tri> all;
    emit_colosseum_monument_geometry(
        [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3&, const Vec3&, float, bool) { all.push_back({a, b, c}); });
    const float half_length = hypot_f(9.5f, 3.8f) / 2.0f + 0.08f;
    const float roll = atan_f(3.8f / 9.5f);
    std::vector<Tri> want;
    auto keep = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3&, const Vec3&, float, bool) {
        want.push_back({a, b, c});
    };
    emit_box(keep, Transform{Vec3{40.646f, 4.24f, 24.0f}, Quat::from_axis_angle(Vec3{0.0f, 0.0f, 1.0f}, -roll)},
             Vec3{half_length, 0.28f, 3.61f}, kStone, kMatStone, true);
    ASSERT_GT(all.size(), 612u + 12u);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), all.begin() + 612));
}

// The gallery balustrades of storeys 1 and 2 (68 gallery floors) shade their
// outer face pale stone x 0.846 and their inner face x 0.81, two drawn
// triangles each per floor.
TEST(Colosseum, BalustradeFacesTakeTheirStatedShades) {
    using namespace colosseum_detail;
    size_t outer = 0, inner = 0;
    emit_colosseum_monument_geometry([&](const Vec3&, const Vec3&, const Vec3&, const Vec3&, const Vec3& col, float,
                                         bool collide) {
        if (collide) return;
        outer += col == tint(kMarble, 0.846f) ? 1 : 0;
        inner += col == tint(kMarble, 0.81f) ? 1 : 0;
    });
    EXPECT_EQ(outer, 68u * 2u);
    EXPECT_EQ(inner, 68u * 2u);
}

// The ring's bands, galleries, balustrades, seat rows and ramps lie on the
// ellipses their rules name: each corner below is a corner of the monument.
TEST(Colosseum, RingCornersLieOnTheirStatedEllipses) {
    using namespace colosseum_detail;
    std::vector<Vec3> corners;
    emit_colosseum_monument_geometry([&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3&, const Vec3&, float,
                                         bool) { corners.insert(corners.end(), {a, b, c}); });
    const auto start = [](int d) { return (static_cast<float>(d) - 0.5f) * kBayStep; };
    struct Corner {
        const char* name;
        float a, b, t, y;
    };
    for (const Corner& c : std::initializer_list<Corner>{
             {"plinth inner foot", 36.01f, 24.21f, start(40), 4.0f},
             {"gallery floor outer top", 35.85f, 24.05f, start(40), 11.6f},
             {"balustrade outer top", 32.98f, 21.18f, start(40), 11.6f + 0.92f},
             {"ramp surface inner start", 33.06f, 21.26f, start(30), 6.44f},
             {"first seat row inner top", 26.2f + 6.4f / 9.0f, 16.0f + 4.8f / 9.0f, start(40), 6.8f},
             {"fourth seat row inner top", 26.2f + 6.4f * 3.0f / 9.0f, 16.0f + 4.8f * 3.0f / 9.0f, start(40), 8.0f},
         }) {
        const Vec3 p = ellipse_point(c.a, c.b, c.t, c.y);
        EXPECT_NE(std::find(corners.begin(), corners.end(), p), corners.end()) << c.name;
    }
}

}  // namespace
}  // namespace tw::procgen
