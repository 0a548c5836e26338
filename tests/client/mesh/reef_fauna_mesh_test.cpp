// The reef's small animals as triangles: counts and the branches that add
// the pearl and the ink, the points their shapes are pinned by, colours and
// materials, the crab's gait and the shrimp's still legs, golden digests.
#include "client/mesh/sea/reef_fauna_mesh.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::reef_fauna_mesh_test {

using mesh_test::colour_of;
using mesh_test::pos_of;

// The centre of a prism's start ring (first corner of each side's first
// triangle) and of its end ring (third corner of each side's second one).
// Capped prisms write three triangles per side, open ones two.
struct PrismEnds {
    Vec3 start, end;
};
PrismEnds prism_ends(const std::vector<GpuVertex>& v, size_t first_vertex, int sides, bool capped) {
    const size_t per_side = capped ? 9 : 6;
    Vec3 a{}, b{};
    for (int i = 0; i < sides; ++i) {
        a = a + pos_of(v[first_vertex + per_side * static_cast<size_t>(i)]);
        b = b + pos_of(v[first_vertex + per_side * static_cast<size_t>(i) + 5]);
    }
    return {a / static_cast<float>(sides), b / static_cast<float>(sides)};
}

void expect_near(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

procgen::ReefBivalveInstance clam(float openness, uint8_t pearl) {
    procgen::ReefBivalveInstance c;
    c.kind = procgen::kBivalveLargePale;
    c.size = 1.0f;
    c.openness = openness;
    c.shell_colour = {0.76f, 0.73f, 0.65f};
    c.mantle_colour = {0.14f, 0.68f, 0.92f};
    c.has_pearl = pearl;
    return c;
}

procgen::ReefOctopusInstance octopus(uint8_t fleeing, float ink_scale) {
    procgen::ReefOctopusInstance o;
    o.size = 1.0f;
    o.base_colour = {0.82f, 0.28f, 0.22f};
    o.camo_colour = {0.5f, 0.5f, 0.4f};
    o.camouflage = 0.9f;
    o.fleeing = fleeing;
    o.jet = fleeing != 0 ? 0.8f : 0.0f;
    o.ink_scale = ink_scale;
    o.ink_origin = {1.0f, 2.0f, 3.0f};
    return o;
}

procgen::MedusaJellyInstance jelly() {
    procgen::MedusaJellyInstance j;
    j.size = 2.0f;
    j.bell_colour = {0.28f, 0.82f, 0.94f};
    j.glow_colour = {0.48f, 0.98f, 0.9f};
    return j;
}

procgen::BenthicCrustaceanInstance crustacean(uint8_t kind, float alarm, float gait) {
    procgen::BenthicCrustaceanInstance c;
    c.kind = kind;
    c.size = 1.0f;
    c.shell_colour = {0.86f, 0.34f, 0.2f};
    c.limb_colour = {0.96f, 0.8f, 0.58f};
    c.alarm = alarm;
    c.gait_phase = gait;
    return c;
}

procgen::SeahorseInstance seahorse() {
    procgen::SeahorseInstance s;
    s.size = 1.0f;
    s.body_colour = {0.96f, 0.72f, 0.22f};
    s.tail_curl = 0.68f;
    return s;
}

template <class Instance, class Build>
std::vector<GpuVertex> mesh(const Instance& a, Build build) {
    std::vector<GpuVertex> v(3);  // the builders only append
    build(a, v);
    v.erase(v.begin(), v.begin() + 3);
    return v;
}

TEST(ReefFaunaMesh, TriangleCountsAndTheirBranches) {
    struct Case { const char* name; std::vector<GpuVertex> v; size_t tris; };
    const Case cases[] = {
        {"clam shut, pearl", mesh(clam(0.22f, 1), build_reef_bivalve_mesh), 84},
        {"clam open, pearl", mesh(clam(0.23f, 1), build_reef_bivalve_mesh), 84 + 8},
        {"clam open, none", mesh(clam(0.8f, 0), build_reef_bivalve_mesh), 84},
        {"octopus calm", mesh(octopus(0, 0.0f), build_octopus_mesh), 56 + 288},
        {"octopus calm, ink set", mesh(octopus(0, 1.5f), build_octopus_mesh), 56 + 288},
        {"octopus faint ink", mesh(octopus(1, 0.1f), build_octopus_mesh), 56 + 288},
        {"octopus inking", mesh(octopus(1, 0.11f), build_octopus_mesh), 56 + 288 + 32},
        {"jelly", mesh(jelly(), build_medusa_jelly_mesh), kJellyTriangles},
        {"crab", mesh(crustacean(procgen::kCrustaceanCrab, 0.0f, 0.0f), build_crustacean_mesh), kCrabTriangles},
        {"shrimp", mesh(crustacean(procgen::kCrustaceanShrimp, 0.0f, 0.0f), build_crustacean_mesh),
         kShrimpTriangles},
        {"seahorse", mesh(seahorse(), build_seahorse_mesh), kSeahorseTriangles},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.size(), 3 * c.tris) << c.name;
    EXPECT_EQ(kBivalveTriangles + kPearlTriangles, 92u);
    EXPECT_EQ(kOctopusMantleTriangles + kOctopusArmTriangles + kOctopusInkTriangles, 56u + 288u + 32u);
    EXPECT_EQ(kJellyTriangles, 144u);
    EXPECT_EQ(kCrabTriangles, 142u);
    EXPECT_EQ(kShrimpTriangles, 94u);
    EXPECT_EQ(kSeahorseTriangles, 111u);
}

// A large clam of size 1 open 0.8 at the origin begins with the hinge
// triangle; outer faces are shell, inner mantle; the pearl's tips lie along
// the world axes whatever the yaw.
TEST(ReefFaunaMesh, ClamValvesAndPearl) {
    const std::vector<GpuVertex> v = mesh(clam(0.8f, 1), build_reef_bivalve_mesh);
    expect_near(pos_of(v[0]), {0.0f, 0.0133f, -0.0056f});
    expect_near(pos_of(v[1]), {-0.2369f, 0.1189f, -0.2379f});
    expect_near(pos_of(v[2]), {-0.1791f, 0.1741f, -0.2612f});
    const Vec3 S{0.76f, 0.73f, 0.65f}, M{0.14f, 0.68f, 0.92f};
    EXPECT_EQ(colour_of(v[0]), S * 0.75f);  // the hinge corner
    EXPECT_EQ(colour_of(v[1]), S);
    // Per segment: outer, inner, outer, outer, inner, inner.
    const bool outer[6] = {true, false, true, true, false, false};
    for (size_t t = 0; t < 84; ++t) {
        EXPECT_EQ(colour_of(v[3 * t + 2]), outer[t % 6] ? S : M) << t;
        EXPECT_EQ(v[3 * t].col[3], kBivalveValveMaterial);
    }
    // The second valve mirrors the first across the hinge plane.
    expect_near(pos_of(v[3 * 42]), {0.0f, 0.0133f, 0.0056f});
    // Pearl: centre 0.22 b up, tips 0.095 b along x, y and z; yaw leaves them.
    procgen::ReefBivalveInstance turned = clam(0.8f, 1);
    turned.rotation = Quat::from_axis_angle({0, 1, 0}, 0.7f);
    turned.position = {2.0f, -5.0f, 1.0f};
    const std::vector<GpuVertex> p = mesh(turned, build_reef_bivalve_mesh);
    const size_t first = 3 * 84;
    const float b = 0.72f, t = 0.095f * b;
    const Vec3 c = turned.position + Vec3{0.0f, 0.22f * b, 0.0f};
    expect_near(pos_of(p[first]), c + Vec3{0, t, 0});
    expect_near(pos_of(p[first + 1]), c + Vec3{t, 0, 0});
    expect_near(pos_of(p[first + 2]), c + Vec3{0, 0, t});
    expect_near(pos_of(p[first + 12]), c - Vec3{0, t, 0});
    EXPECT_EQ(p[first].col[3], kBivalvePearlMaterial);
    EXPECT_EQ(colour_of(p[first]), (Vec3{0.96f, 0.94f, 0.88f}));
}

// A calm octopus of size 1: the first arm's root and first joint, radii
// tapering to the tip, the camouflage blend; the ink's puffs.
TEST(ReefFaunaMesh, OctopusArmsAndInk) {
    procgen::ReefOctopusInstance o = octopus(0, 0.0f);
    const std::vector<GpuVertex> v = mesh(o, build_octopus_mesh);
    const size_t arms = 3 * 56;
    const PrismEnds first = prism_ends(v, arms, 4, false);
    expect_near(first.start, {0.086f, 0.0868f, -0.0142f});
    expect_near(first.end, {0.2021f, 0.0733f, 0.0213f});
    // Start radius 0.072 a at the root.
    EXPECT_NEAR(length(pos_of(v[arms]) - first.start), 0.072f * 0.62f, 1e-5f);
    const Vec3 D = o.base_colour + (o.camo_colour - o.base_colour) * 0.9f;
    const Vec3 V = D + (Vec3{0.94f, 0.86f, 0.78f} - D) * 0.55f;
    EXPECT_EQ(colour_of(v[arms]), D);
    EXPECT_EQ(colour_of(v[arms + 2]), V);
    EXPECT_EQ(v[arms].col[3], kOctopusArmMaterial);
    EXPECT_NEAR(v[0].col[3], 42.86f, 1e-5f);
    // The jet pose lays the arm back along +z behind the mantle.
    o.jet = 1.0f;
    const std::vector<GpuVertex> jet = mesh(o, build_octopus_mesh);
    const PrismEnds j = prism_ends(jet, arms, 4, false);
    EXPECT_NEAR(j.end.y, 0.62f * (0.14f - 0.06f * 0.25f), 1e-4f);
    EXPECT_GT(j.end.z, first.end.z);
    // Ink: four octahedra about the den, 0.55 s then 0.42 s.
    const std::vector<GpuVertex> ink = mesh(octopus(1, 2.0f), build_octopus_mesh);
    const size_t puffs = 3 * (56 + 288);
    const Vec3 den{1.0f, 2.0f, 3.0f};
    expect_near(pos_of(ink[puffs]), den + Vec3{0.0f, 1.1f, 0.0f});
    expect_near(pos_of(ink[puffs + 24]), den + Vec3{0.72f, 0.44f + 0.84f, -0.36f});
    EXPECT_EQ(ink[puffs].col[3], kOctopusInkMaterial);
    EXPECT_EQ(colour_of(ink.back()), (Vec3{0.025f, 0.028f, 0.045f}));
}

// A medusa of size 2, pulse 0: apex, first ring point, first tentacle's
// root and tip; a tilted bell still hangs its tentacles straight down.
TEST(ReefFaunaMesh, JellyBellAndHangingTentacles) {
    procgen::MedusaJellyInstance j = jelly();
    const std::vector<GpuVertex> v = mesh(j, build_medusa_jelly_mesh);
    expect_near(pos_of(v[0]), {0.0f, 0.68f, 0.0f});
    expect_near(pos_of(v[2]), {0.78f, 0.28f, 0.0f});
    EXPECT_EQ(colour_of(v[0]), j.glow_colour);
    EXPECT_EQ(colour_of(v[2]), j.bell_colour);
    EXPECT_EQ(mesh_test::local_of(v[0]), (Vec3{0.0f, 0.2f, 0.0f}));
    EXPECT_EQ(mesh_test::local_of(v[2]), (Vec3{0.1f, 0.1f, 0.0f}));
    const size_t tentacles = 3 * 24;
    const PrismEnds upper = prism_ends(v, tentacles, 3, false);
    const PrismEnds lower = prism_ends(v, tentacles + 18, 3, true);
    expect_near(upper.start, {0.28f, -0.06f, 0.0f});
    expect_near(lower.end, {-0.0052f, -2.01f, 0.2229f});
    for (const GpuVertex& g : v) EXPECT_EQ(g.col[3], kJellyMaterial);
    // Tilted: the root moves with the bell, the tip stays 1.95 below it.
    j.rotation = Quat::from_axis_angle({1, 0, 0}, 0.6f);
    const std::vector<GpuVertex> t = mesh(j, build_medusa_jelly_mesh);
    const PrismEnds up = prism_ends(t, tentacles, 3, false), down = prism_ends(t, tentacles + 18, 3, true);
    EXPECT_NEAR(up.start.y - down.end.y, 1.95f, 1e-4f);
    EXPECT_NEAR(down.end.x - up.start.x, -0.0052f - 0.28f, 1e-4f);
}

// The crab: claws raised with the alarm, the legs' lift only on the
// positive half of their sine, the right side one radian after the left.
TEST(ReefFaunaMesh, CrabClawsAndGait) {
    const std::vector<GpuVertex> v = mesh(crustacean(procgen::kCrustaceanCrab, 1.0f, -0.5f), build_crustacean_mesh);
    const size_t left = 3 * 16, side = 3 * (6 + 12 + 3 * 15);
    expect_near(prism_ends(v, left + 18, 4, true).end, {-0.18f, 0.32f, -0.32f});
    expect_near(prism_ends(v, left + side + 18, 4, true).end, {0.18f, 0.32f, -0.32f});
    // Leg 0's knee: sin(-0.5) < 0 on the left, sin(0.5) on the right.
    const size_t legs = 18 + 36;
    expect_near(prism_ends(v, left + legs, 3, false).end, {-0.3f, 0.13f, -0.05f});
    expect_near(prism_ends(v, left + side + legs, 3, false).end,
                {0.3f, 0.13f + 0.045f * std::sin(0.5f), -0.05f});
    // Leg 1 on the left: sin(-0.5 + 2) > 0.
    expect_near(prism_ends(v, left + legs + 45, 3, false).end, {-0.3f, 0.13f + 0.045f * std::sin(1.5f), 0.04f});
    EXPECT_EQ(colour_of(v[2]), (Vec3{0.96f, 0.8f, 0.58f}));  // the carapace rim wears the limb colour
    for (const GpuVertex& g : v) EXPECT_EQ(g.col[3], kCrustaceanMaterial);
    // Calm: the claw tip sits lower.
    const std::vector<GpuVertex> calm = mesh(crustacean(procgen::kCrustaceanCrab, 0.0f, -0.5f), build_crustacean_mesh);
    EXPECT_NEAR(prism_ends(calm, left + 18, 4, true).end.y, 0.2f, 1e-4f);
}

// The shrimp's antennae sway with the gait; its legs never move.
TEST(ReefFaunaMesh, ShrimpAntennaeSwayLegsStill) {
    const auto a = mesh(crustacean(procgen::kCrustaceanShrimp, 0.0f, 0.0f), build_crustacean_mesh);
    const auto b = mesh(crustacean(procgen::kCrustaceanShrimp, 0.0f, 2.0f), build_crustacean_mesh);
    const size_t side_start = 3 * (10 + 10 + 2), antenna = 27, legs = 81;
    for (size_t s = 0; s < 2; ++s) {
        const size_t at = side_start + s * (antenna + legs);
        const float sigma = s == 0 ? -1.0f : 1.0f;
        const Vec3 tip = prism_ends(a, at, 3, true).end;
        expect_near(tip, {sigma * (0.24f + 0.08f * std::sin(sigma)), 0.24f, -0.68f});
        EXPECT_NE(tip.x, prism_ends(b, at, 3, true).end.x);
        for (size_t i = at + antenna; i < at + antenna + legs; ++i) EXPECT_EQ(pos_of(a[i]), pos_of(b[i]));
    }
}

// A seahorse of size 1, tail curl 0.68: the first two spine points; the
// tail curls tighter with a larger curl; the fin's local positions.
TEST(ReefFaunaMesh, SeahorseSpineAndFin) {
    procgen::SeahorseInstance s = seahorse();
    const std::vector<GpuVertex> v = mesh(s, build_seahorse_mesh);
    const PrismEnds first = prism_ends(v, 0, 5, false);
    expect_near(first.start, {0.0f, 0.187f, 0.0f});
    expect_near(first.end, {0.0f, 0.1403f, -0.0306f});
    // Trunk radius 0.115 a between t = 0.15 and 0.48 (point 2, t = 0.25).
    const PrismEnds second = prism_ends(v, 30, 5, false);
    EXPECT_NEAR(length(pos_of(v[35]) - second.end), 0.115f * 0.34f, 1e-5f);
    const GpuVertex& fin = v[v.size() - 6];
    EXPECT_EQ(fin.col[3], kSeahorseFinMaterial);
    EXPECT_EQ(mesh_test::local_of(fin), (Vec3{0.0f, 0.0f, 0.2f}));
    EXPECT_EQ(mesh_test::local_of(v[v.size() - 5]), (Vec3{0.0f, 0.0f, 0.5f}));
    // The tail's last point moves as the curl changes.
    const PrismEnds tail = prism_ends(v, 3 * 70, 5, true);
    s.tail_curl = 0.9f;
    const PrismEnds tighter = prism_ends(mesh(s, build_seahorse_mesh), 3 * 70, 5, true);
    EXPECT_NE(tail.end.z, tighter.end.z);
}

TEST(ReefFaunaMesh, GoldenDigests) {
    const Quat turn = Quat::from_yaw_pitch_roll(0.6f, 0.1f, -0.2f);
    const Vec3 at{3.0f, -6.0f, 40.0f};
    procgen::ReefBivalveInstance c = clam(0.7f, 1);
    c.rotation = turn, c.position = at;
    procgen::ReefOctopusInstance o = octopus(1, 1.3f);
    o.rotation = turn, o.position = at, o.arm_phase = 1.2f;
    procgen::MedusaJellyInstance j = jelly();
    j.rotation = turn, j.position = at, j.pulse = 0.4f, j.pulse_phase = 0.9f;
    procgen::BenthicCrustaceanInstance k = crustacean(procgen::kCrustaceanCrab, 0.4f, 1.1f);
    k.rotation = turn, k.position = at;
    procgen::BenthicCrustaceanInstance sh = crustacean(procgen::kCrustaceanShrimp, 0.4f, 1.1f);
    sh.rotation = turn, sh.position = at;
    procgen::SeahorseInstance s = seahorse();
    s.rotation = turn, s.position = at, s.fin_phase = 0.7f;
    struct Case { const char* name; uint64_t digest, want; };
    const Case cases[] = {
        {"clam", mesh_test::vertex_digest(mesh(c, build_reef_bivalve_mesh)), 0x99986d0c42d32c41ull},
        {"octopus", mesh_test::vertex_digest(mesh(o, build_octopus_mesh)), 0xab3577efee002606ull},
        {"jelly", mesh_test::vertex_digest(mesh(j, build_medusa_jelly_mesh)), 0x1f884be3d3cbd182ull},
        {"crab", mesh_test::vertex_digest(mesh(k, build_crustacean_mesh)), 0xc4e0f513fba7fac4ull},
        {"shrimp", mesh_test::vertex_digest(mesh(sh, build_crustacean_mesh)), 0x82d81456c46f4f72ull},
        {"seahorse", mesh_test::vertex_digest(mesh(s, build_seahorse_mesh)), 0x22e2b27ca412de25ull},
    };
    for (const Case& g : cases) EXPECT_EQ(g.digest, g.want) << g.name << " 0x" << std::hex << g.digest;
}

}  // namespace tw::reef_fauna_mesh_test
