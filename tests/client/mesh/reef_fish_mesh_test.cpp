// The uncommon reef fish: counts per species, the accent and depth rules,
// the predator's tail, and golden digests.
#include "client/mesh/sea/reef_fish_mesh.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;

procgen::ReefFishInstance fish_of(uint8_t species) {
    procgen::ReefFishInstance f;
    f.position = {3.0f, -6.0f, 40.0f};
    f.rotation = Quat::from_yaw_pitch_roll(0.6f, 0.1f, -0.2f);
    f.size = 1.25f;
    f.colour = {0.3f, 0.6f, 0.9f};
    f.species = species;
    return f;
}

// The local point of a vertex in units of the fish's body unit.
Vec3 local_unit(const procgen::ReefFishInstance& f, const GpuVertex& v) {
    return f.rotation.conjugate().rotate(pos_of(v) - f.position) / (kReefFishUnitShare * f.size);
}

TEST(ReefFishMesh, CountsAccentAndDepthBySpecies) {
    struct Case { uint8_t species; size_t tris; Vec3 accent; float depth; };
    for (const Case& c : {Case{0, 14, {0.96f, 0.48f, 0.42f}, 0.95f}, Case{1, 14, {0.98f, 0.82f, 0.18f}, 1.55f},
                          Case{2, 14, {0.12f, 0.12f, 0.16f}, 1.55f}, Case{3, 14, {0.96f, 0.48f, 0.42f}, 0.95f}}) {
        SCOPED_TRACE(static_cast<int>(c.species));
        const procgen::ReefFishInstance f = fish_of(c.species);
        std::vector<GpuVertex> v;
        build_distinct_reef_fish_mesh(f, v);
        ASSERT_EQ(v.size(), 3 * c.tris);
        // The nose corner wears the accent, the body the fish's colour.
        const Vec3 nose = local_unit(f, v[0]);
        EXPECT_NEAR(nose.z, -0.68f, 1e-4f);
        EXPECT_EQ(colour_of(v[0]), c.accent);
        EXPECT_EQ(colour_of(v[1]), f.colour);
        // The dorsal fin tip (triangle 8, second corner) stands 0.76 k high.
        EXPECT_NEAR(local_unit(f, v[25]).y, 0.76f * c.depth, 1e-4f);
        for (const GpuVertex& g : v) EXPECT_EQ(g.col[3], kReefFishMaterial);
    }
}

TEST(ReefFishMesh, PredatorLoftAndTail) {
    const procgen::ReefFishInstance f = fish_of(procgen::kReefFishPredator);
    std::vector<GpuVertex> v;
    build_distinct_reef_fish_mesh(f, v);
    ASSERT_EQ(v.size(), 3 * kReefPredatorTriangles);
    const size_t loft = 3 * 2 * 5 * 6;
    for (size_t i = 0; i < loft; ++i) EXPECT_NEAR(v[i].col[3], 2.86f, 1e-5f);
    // The tail: four triangles in the fish's colour, lobes 0.42 up and down at 1.85.
    float top = -1.0f, bottom = 1.0f;
    for (size_t i = loft; i < v.size(); ++i) {
        EXPECT_EQ(colour_of(v[i]), f.colour);
        EXPECT_EQ(v[i].col[3], kReefFishMaterial);
        const Vec3 p = local_unit(f, v[i]);
        top = std::max(top, p.y), bottom = std::min(bottom, p.y);
        EXPECT_LE(p.z, 1.85f + 1e-4f);
    }
    EXPECT_NEAR(top, 0.42f, 1e-4f);
    EXPECT_NEAR(bottom, -0.42f, 1e-4f);
}

TEST(ReefFishMesh, GoldenDigests) {
    std::vector<GpuVertex> flat, predator;
    build_distinct_reef_fish_mesh(fish_of(procgen::kReefFishYellow), flat);
    build_distinct_reef_fish_mesh(fish_of(procgen::kReefFishPredator), predator);
    EXPECT_EQ(mesh_test::vertex_digest(flat), 0x254154fa216fd8c7ull) << std::hex << mesh_test::vertex_digest(flat);
    EXPECT_EQ(mesh_test::vertex_digest(predator), 0x051ecfda3c05f417ull) << std::hex << mesh_test::vertex_digest(predator);
}

}  // namespace
}  // namespace tw
