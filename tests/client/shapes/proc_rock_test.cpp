// The procedural rock generator, its surface passes and its columnar base
// shape: streams, seating, switches, facets, erosion and the emitted bytes.
#include "client/shapes/proc_rock.h"
#include "client/shapes/rock_noise.h"
#include "client/shapes/rock_passes.h"
#include "tests/support/mesh_digest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::procgen {
namespace {

using proc_rock_detail::NeighborLists;
using proc_rock_detail::WeldedRock;

// Every switch off: an icosphere, no noise, no seating.
ProcRockSpec plain_rock(int detail) {
    ProcRockSpec s;
    s.radius = 1.0f;
    s.detail = detail;
    s.crease_angle_deg = 89.0f;
    return s;
}

// A rough, scraped, eroded, seated rock of the given base shape.
ProcRockSpec full_rock(uint8_t shape) {
    ProcRockSpec s = plain_rock(3);
    s.species = ProcRockSpecies(2);
    s.base_shape = shape;
    s.rings = 12, s.segments = 16;
    s.crease_angle_deg = 40.0f;
    s.seat_on_ground = 1;
    s.sink_fraction = 0.05f;
    s.scrape = {8, 0.3f, 0.15f, 0.25f, 0.2f};
    s.octaves = 4, s.noise_amplitude = 0.25f, s.detail_amplitude = 0.04f, s.ridged = 1;
    s.strata_amplitude = 0.05f, s.undercut_amplitude = 0.08f;
    s.thermal_enabled = 1, s.thermal_iterations = 3, s.thermal_talus = 0.05f, s.thermal_rate = 0.3f;
    s.hydraulic_enabled = 1, s.hydraulic_droplets = 60, s.hydraulic_max_steps = 20;
    s.hydraulic_erode_rate = 0.2f, s.hydraulic_deposit_rate = 0.3f, s.hydraulic_inertia = 0.1f;
    s.edge_wear_enabled = 1, s.edge_wear_strength = 0.04f;
    s.pebble_enabled = 1, s.pebble_iterations = 2, s.pebble_strength = 0.05f, s.pebble_roundness = 0.5f;
    return s;
}

uint64_t rock_digest(const ProcRockMesh& m) {
    golden::MeshDigest d;
    for (const ProcRockVertex& v : m.vertices)
        d.f32(v.position.x).f32(v.position.y).f32(v.position.z).f32(v.normal.x).f32(v.normal.y).f32(v.normal.z).f32(v.edge).f32(v.ao);
    return d.indices(m.indices).h;
}

TEST(ProcRock, StreamSpeciesAndCreaseClamp) {
    const ProcRockSpec s = full_rock(0);
    const uint64_t a = rock_digest(generate_proc_rock(s, 9));
    EXPECT_EQ(a, rock_digest(generate_proc_rock(s, 9)));
    ProcRockSpec other = s;
    other.species = ProcRockSpecies(3);
    EXPECT_NE(a, rock_digest(generate_proc_rock(other, 9)));
    struct Case { float asked, acts_as; };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{120.0f, 89.0f}}) {
        ProcRockSpec x = s, y = s;
        x.crease_angle_deg = c.asked, y.crease_angle_deg = c.acts_as;
        EXPECT_EQ(rock_digest(generate_proc_rock(x, 4)), rock_digest(generate_proc_rock(y, 4))) << c.asked;
    }
    const ProcRockMesh m = generate_proc_rock(s, 9);
    EXPECT_EQ(m.species, ProcRockSpecies(2));
    EXPECT_EQ(m.seed, 9u);
}

TEST(ProcRock, SeatingCentresAndSinks) {
    // Switches off: centred, the lowest point at 0 (no crease splits at 89
    // degrees on a level-1 sphere, so the output is the working mesh).
    const ProcRockMesh plain = generate_proc_rock(plain_rock(1), 3);
    ASSERT_EQ(plain.vertices.size(), 42u);
    float mx = 0.0f, mz = 0.0f;
    for (const ProcRockVertex& v : plain.vertices) mx += v.position.x / 42.0f, mz += v.position.z / 42.0f;
    EXPECT_NEAR(mx, 0.0f, 1e-6f);
    EXPECT_NEAR(mz, 0.0f, 1e-6f);
    EXPECT_EQ(plain.bounds_min.y, 0.0f);
    // Seated: the lowest point at −sink_fraction × height, for every shape.
    for (uint8_t shape : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
        SCOPED_TRACE(static_cast<int>(shape));
        const ProcRockMesh m = generate_proc_rock(full_rock(shape), 11);
        ASSERT_FALSE(m.indices.empty());
        const float height = m.bounds_max.y - m.bounds_min.y;
        EXPECT_NEAR(m.bounds_min.y, -0.05f * height, 1e-5f);
    }
}

TEST(ProcRock, OnlySeatOneFlattensAnyNonZeroSinksAndTheColumnsAreNeverFlattened) {
    // (shape, seat byte): the rock is the unseated one lowered by the sink.
    struct Case { uint8_t shape, seat; };
    for (const Case& c : {Case{0, 2}, Case{2, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        ProcRockSpec flat = full_rock(c.shape), seated = flat;
        flat.seat_on_ground = 0;
        seated.seat_on_ground = c.seat;
        const ProcRockMesh a = generate_proc_rock(flat, 6), b = generate_proc_rock(seated, 6);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        const float sink = 0.05f * (a.bounds_max.y - a.bounds_min.y);
        for (size_t i = 0; i < a.vertices.size(); ++i) {
            ASSERT_EQ(a.vertices[i].position.x, b.vertices[i].position.x) << i;
            ASSERT_NEAR(a.vertices[i].position.y - sink, b.vertices[i].position.y, 1e-5f) << i;
        }
    }
    // Seat byte 1 flattens the base of the other shapes: the rock changes shape.
    ProcRockSpec flat = full_rock(0), seated = flat;
    flat.seat_on_ground = 0;
    seated.seat_on_ground = 1;
    seated.sink_fraction = 0.0f;
    const ProcRockMesh a = generate_proc_rock(flat, 6), b = generate_proc_rock(seated, 6);
    EXPECT_NE(rock_digest(a), rock_digest(b));
    EXPECT_EQ(b.bounds_min.y, 0.0f);
}

TEST(ProcRock, ColumnarClusterCountsAndFoot) {
    // Seed 3's first draw adds 0 columns, seed 4's adds 2.
    struct Case { float radius; int detail; int rings, sides; uint64_t seed; size_t columns; };
    for (const Case& c : {Case{1.0f, 1, 3, 4, 3, 7}, Case{1.0f, 2, 3, 5, 4, 9}, Case{1.0f, 3, 6, 6, 3, 7},
                          Case{0.1f, 3, 6, 6, 3, 5}}) {
        SCOPED_TRACE(c.radius);
        SCOPED_TRACE(c.detail);
        ProcRockRng rng(c.seed);
        const ProcRockNoise3D noise(7);
        const WeldedRock r = proc_rock_detail::build_columnar_cluster(c.radius, c.detail, rng, noise);
        const size_t per_v = static_cast<size_t>((c.rings + 1) * c.sides + 2);
        const size_t per_t = static_cast<size_t>(2 * c.rings * c.sides + 2 * c.sides);
        ASSERT_EQ(r.positions.size() % per_v, 0u);
        const size_t columns = r.positions.size() / per_v;
        EXPECT_EQ(r.indices.size(), columns * per_t * 3);
        // Radius 1 wants 7 to 9 columns; radius 0.1 wants 4, and gets 5.
        EXPECT_EQ(columns, c.columns);
        // Each column is closed on its own: its triangles name only its vertices.
        for (size_t t = 0; t < r.indices.size(); t += 3)
            EXPECT_EQ(r.indices[t] / per_v, r.indices[t + 2] / per_v);
        // The first column's foot (its bottom cap centre) stands 0.08 × radius below 0.
        EXPECT_NEAR(r.positions[per_v - 1].y, -0.08f * c.radius, 0.02f * c.radius);
        for (float w : r.facet_weight) ASSERT_EQ(w, 0.0f);
    }
    // A UV sphere of fewer than 4 rings or segments uses 4.
    EXPECT_EQ(proc_rock_detail::build_uv_sphere(1.0f, 2, 3).positions.size(), 3u * 4u + 2u);
}

TEST(RockPasses, ScrapesFacetsAndErosion) {
    WeldedRock sphere = proc_rock_detail::build_icosphere(1.0f, 3);
    const NeighborLists nb = proc_rock_detail::build_vertex_neighbors(sphere.positions.size(), sphere.indices);
    // No scrapes: nothing changes and no draw is taken.
    WeldedRock same = sphere;
    ProcRockRng rng(3), untouched(3);
    proc_rock_detail::apply_planar_scrapes(same, nb, ProcRockScrapeSpec{0, 0.3f, 0.2f, 0.2f, 0.5f}, rng);
    EXPECT_EQ(same.positions, sphere.positions);
    EXPECT_EQ(rng.state, untouched.state);
    // A facet of reach 0 or depth 0 changes nothing; a real one puts its
    // centre on the cut plane with weight 1.
    const uint32_t top = 0;
    for (float reach : {0.0f, 0.3f}) {
        WeldedRock r = sphere;
        proc_rock_detail::scrape_planar_facet(top, r, nb, reach == 0.0f ? 0.2f : 0.0f, reach);
        EXPECT_EQ(r.positions, sphere.positions);
    }
    WeldedRock cut = sphere;
    proc_rock_detail::scrape_planar_facet(top, cut, nb, 0.1f, 0.2f);
    EXPECT_NEAR(length(cut.positions[top]), 0.9f, 1e-5f);
    EXPECT_EQ(cut.facet_weight[top], 1.0f);
    // Thermal erosion with a talus above every step changes nothing.
    std::vector<Vec3> p = sphere.positions;
    proc_rock_thermal_erode(p, nb, 3, 5.0f, 0.5f);
    EXPECT_EQ(p, sphere.positions);
    // A droplet on a one-vertex mesh takes no draw.
    std::vector<Vec3> one{{0.0f, 1.0f, 0.0f}};
    const NeighborLists lone(1);
    ProcRockRng drops(8);
    proc_rock_hydraulic_erode(one, lone, drops, 5, 10, 0.3f, 0.3f, 0.1f);
    EXPECT_EQ(drops.state, ProcRockRng(8).state);
    EXPECT_EQ(one[0].y, 1.0f);
}

// The emitted bytes, pinned: the same in every build.
TEST(ProcRock, GoldenDigests) {
    const uint64_t want[4] = {0x9f18c8488aa158d0ull, 0xa7993e421ea4e489ull, 0x209419cdbb9ebc2cull, 0xd2b7a3db4f42980cull};
    for (uint8_t shape = 0; shape < 4; ++shape) {
        const uint64_t d = rock_digest(generate_proc_rock(full_rock(shape), 101));
        EXPECT_EQ(d, want[shape]) << static_cast<int>(shape) << " " << std::hex << d;
    }
}

}  // namespace
}  // namespace tw::procgen
