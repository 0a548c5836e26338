// Interim held items: the weapon and off-hand items come from the primitive
// library (tubes, a disc, a cylinder, slabs), each in its own item frame.
#include "client/interim/mesh/interim_held_items.h"

#include "client/mesh/skeleton_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

struct Extent {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    float radial_xy = 0.0f, radial_xz = 0.0f;  // the farthest vertex from the z and the y axis
};

Extent extent_of(const MeshBatch& b, size_t first = 0, size_t end = SIZE_MAX) {
    Extent e;
    for (size_t i = first; i < std::min(end, b.vertices.size()); ++i) {
        const float* p = b.vertices[i].pos;
        e.lo = {std::min(e.lo.x, p[0]), std::min(e.lo.y, p[1]), std::min(e.lo.z, p[2])};
        e.hi = {std::max(e.hi.x, p[0]), std::max(e.hi.y, p[1]), std::max(e.hi.z, p[2])};
        e.radial_xy = std::max(e.radial_xy, std::sqrt(p[0] * p[0] + p[1] * p[1]));
        e.radial_xz = std::max(e.radial_xz, std::sqrt(p[0] * p[0] + p[2] * p[2]));
    }
    return e;
}

constexpr float kTol = 1e-4f;

TEST(InterimHeldItems, WeaponIsAHaftAndATaperedBladeAlongY) {
    MeshBatch b;
    const float length = 1.1f;
    interim_add_weapon(b, Transform{}, 0, length, 0.0f);
    const size_t haft = static_cast<size_t>(kInterimHaftSegments) * 12;  // capped tube: 4 triangles a segment
    const size_t blade = static_cast<size_t>(kInterimBladeSegments) * 12;
    ASSERT_EQ(b.vertices.size(), haft + blade);
    const Extent h = extent_of(b, 0, haft), bl = extent_of(b, haft);
    EXPECT_NEAR(h.hi.y, length * kInterimHaftShare, kTol);
    EXPECT_LT(h.lo.y, 0.0f);  // the pommel end behind the grip
    EXPECT_NEAR(bl.lo.y, length * kInterimHaftShare, kTol);
    EXPECT_NEAR(bl.hi.y, length, kTol);
    EXPECT_GT(bl.radial_xz, h.radial_xz);  // the blade's root is wider than the haft
}

TEST(InterimHeldItems, OffhandShapeByKind) {
    const Vec3 half{0.3f, 0.38f, 0.06f};
    struct Case {
        const char* name;
        uint8_t kind;
        size_t vertices;
        Vec3 hi;  // the extent's upper corner
    };
    const Case kCases[] = {
        {"round shield: a disc facing z", kOffhandRoundShield, 12 * 12, {0.38f, 0.38f, 0.06f}},
        {"kite shield: a slab", 2, 36, half},
        {"grimoire: a slab", kOffhandGrimoire, 36, half},
        {"lantern: an upright cylinder", kOffhandLantern, 8 * 12, {0.3f, 0.38f, 0.3f}},
    };
    for (const Case& c : kCases) {
        MeshBatch b;
        interim_add_offhand(b, Transform{}, c.kind, half);
        ASSERT_EQ(b.vertices.size(), c.vertices) << c.name;
        const Extent e = extent_of(b);
        EXPECT_NEAR(e.hi.x, c.hi.x, kTol) << c.name;
        EXPECT_NEAR(e.hi.y, c.hi.y, kTol) << c.name;
        EXPECT_NEAR(e.hi.z, c.hi.z, kTol) << c.name;
        if (c.kind == kOffhandRoundShield) EXPECT_LE(e.radial_xy, 0.38f + kTol) << c.name;
        if (c.kind == kOffhandLantern) EXPECT_LE(e.radial_xz, 0.3f + kTol) << c.name;
    }
}

}  // namespace
}  // namespace tw
