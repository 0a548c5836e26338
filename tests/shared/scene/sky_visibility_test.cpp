#include "shared/scene/sky_visibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "shared/collision/arena_box.h"
#include "shared/collision/procgen_layout.h"

namespace tw {
namespace {

ArenaBox box(const Vec3& c, const Vec3& h, const Quat& q = Quat{}) {
    ArenaBox b;
    b.center = c;
    b.half_extents = h;
    b.rotation = q;
    return b;
}

TEST(UpwardRay, FacesInsideAndRotation) {
    const ArenaBox slab = box({0, 5, 0}, {2, 0.5f, 2});
    struct Case {
        const char* name;
        ArenaBox b;
        Vec3 p;
        bool want;
    };
    const float s = sin_f(kPi / 8.0f);
    const float c = cos_f(kPi / 8.0f);
    for (const Case& k : std::initializer_list<Case>{
             {"below", slab, {0, 0, 0}, true},
             {"inside", slab, {0, 5, 0}, true},
             {"on the top face: exit 0", slab, {0, 5.5f, 0}, false},
             {"2 cm under the top", slab, {0, 5.48f, 0}, true},
             {"1 cm under the top: not above 0.01", slab, {0, 5.495f, 0}, false},
             {"above", slab, {0, 7, 0}, false},
             {"beside", slab, {2.01f, 0, 0}, false},
             {"on the side face", slab, {2.0f, 0, 0}, true},
             {"zero quaternion as none", box({0, 5, 0}, {2, 0.5f, 2}, Quat{0, 0, 0, 0}), {1.9f, 0, 1.9f}, true},
             {"unnormalised quaternion", box({0, 5, 0}, {2, 0.5f, 2}, Quat{0, 0, 0, 3}), {1.9f, 0, 1.9f}, true},
             // 45 degrees about y: the square's corner reaches 2.83 along x.
             {"turned about y, corner", box({0, 5, 0}, {2, 0.5f, 2}, Quat{0, s * 1.0f, 0, c}), {2.7f, 0, 0}, true},
             {"turned about y, past corner", box({0, 5, 0}, {2, 0.5f, 2}, Quat{0, s, 0, c}), {1.9f, 0, 1.9f}, false},
             // 45 degrees about z: a slanted slab.
             {"tilted slab", box({0, 5, 0}, {2, 0.2f, 2}, Quat{0, 0, s, c}), {1.0f, 0, 0}, true},
             {"below and far", slab, {0, -1e7f, 0}, false},
         }) {
        EXPECT_EQ(upward_ray_hits_obb(k.b, k.p), k.want) << k.name;
    }
}

ProcgenVolume volume(const Vec3& c, const Vec3& h) {
    ProcgenVolume v;
    v.center = c;
    v.half_extents = h;
    return v;
}

ChamberNode chamber(uint8_t kind, const Vec3& c, float hx, float hz, float ceiling, bool open) {
    ChamberNode n;
    n.kind = kind;
    n.center = c;
    n.half_extents = Vec3{hx, 4.0f, hz};
    n.floor_y = c.y;
    n.ceiling_y = ceiling;
    n.has_skylight = open ? 1 : 0;
    return n;
}

TEST(LayoutSky, Volumes) {
    ProcgenLayout l;
    l.desc.kind = 6;  // not a cave: chambers alone never close the sky
    l.volumes.push_back(volume({0, 6, 0}, {0.3f, 0.2f, 0.3f}));   // thin post, no flags: never covers
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {0, 0, 0}));
    l.volumes[0].is_ceiling = 1;                                   // a small ceiling slab covers
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(l, {0, 0, 0}));
    l.volumes[0].is_ceiling = 0;
    l.volumes[0].is_ramp = 1;                                      // so does a ramp
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(l, {0, 0, 0}));
    l.volumes[0] = volume({0, 6, 0}, {0.45f, 0.2f, 0.45f});        // wide in both plan axes
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(l, {0, 0, 0}));
    l.volumes[0] = volume({0, 6, 0}, {0.44f, 0.2f, 5.0f});         // a wall: thin in x
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {0, 0, 0}));
}

TEST(LayoutSky, CryptAndKarstOpenings) {
    ProcgenLayout crypt;
    crypt.desc.kind = 1;
    crypt.chambers.push_back(chamber(1, {0, 0, 0}, 6.0f, 4.0f, 8.0f, true));
    // 0.45 x the smaller half extent (4) = 1.8.
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(crypt, {1.7f, 1, 0}));
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(crypt, {1.9f, 1, 0}));
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(crypt, {1.7f, 1, 1.9f}));
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(crypt, {1.7f, 8.0f, 1.9f}));  // at the ceiling height: outside
    crypt.chambers[0].has_skylight = 0;
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(crypt, {0, 1, 0}));
    // Bridges and chasms are passed over; the next containing chamber decides.
    crypt.chambers.insert(crypt.chambers.begin(), chamber(2, {0, 0, 0}, 10, 10, 20, true));
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(crypt, {0, 1, 0}));

    ProcgenLayout karst;
    karst.desc.kind = 2;
    karst.chambers.push_back(chamber(4, {0, 0, 0}, 30.0f, 40.0f, 50.0f, true));   // 0.86 * 30 -> 13.8
    karst.chambers.push_back(chamber(4, {100, 0, 0}, 8.0f, 9.0f, 50.0f, true));   // 0.86 * 8 -> 9.8
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(karst, {13.7f, 1, 0}));
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(karst, {13.9f, 1, 0}));
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(karst, {100, 1, 7.9f}));      // inside the 8 x 9 room, radius 9.8
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(karst, {100 + 6.0f, 1, 7.7f})); // hypot 9.76
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(karst, {100 + 6.0f, 1, 7.8f}));// hypot 9.84

    // Other layout kinds: the first open containing chamber says true; closed ones pass.
    ProcgenLayout other;
    other.desc.kind = 5;
    other.chambers.push_back(chamber(1, {0, 0, 0}, 5, 5, 10, false));
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(other, {4.9f, 1, 4.9f}));
}

TEST(LayoutSky, Corridors) {
    ProcgenLayout l;
    l.desc.kind = 1;
    l.chambers.push_back(chamber(1, {0, 0, 0}, 3, 3, 6, false));
    l.chambers.push_back(chamber(1, {0, 2, 20}, 3, 3, 8, false));
    GraphEdge e;
    e.from = 0;
    e.to = 1;
    e.width = 2.0f;
    e.port_a = Vec3{0, 0, 3};
    e.port_b = Vec3{0, 2, 17};
    l.edges.push_back(e);
    // Half width 1 + 0.35; floor interpolated from 0 to 2, plus 4.2.
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(l, {1.3f, 1, 10}));
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {1.4f, 1, 10}));
    EXPECT_FALSE(is_point_exposed_to_sky_cpu(l, {0, 5.1f, 10}));   // floor 1 at the middle: below 5.2
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {0, 5.3f, 10}));
    // An open bridge and an edge to a missing chamber do not cover.
    l.edges[0].bridge = 1;
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {0, 1, 10}));
    l.edges[0].bridge = 0;
    l.edges[0].to = 2;
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {0, 1, 10}));
    // Other layout kinds have no corridor test.
    l.edges[0].to = 1;
    l.desc.kind = 4;
    EXPECT_TRUE(is_point_exposed_to_sky_cpu(l, {0, 1, 10}));
}

}  // namespace
}  // namespace tw
