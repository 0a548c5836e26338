// The dolphin: a fixed count, the spine at rest, the flukes on the beat,
// materials, and a golden digest.
#include "client/mesh/sea/dolphin_mesh.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace {

using mesh_test::pos_of;

procgen::DolphinInstance still_dolphin(float fluke) {
    procgen::DolphinInstance d;
    d.size = 1.0f;
    d.fluke_phase = fluke;
    return d;
}

constexpr size_t kDolphinLoftTris = 112, kDolphinDorsalTris = 4, kDolphinPectoralTris = 6;

TEST(DolphinMesh, CountSpineAndFlukes) {
    std::vector<GpuVertex> rest, beat;
    build_dolphin_mesh(still_dolphin(0.0f), rest);
    build_dolphin_mesh(still_dolphin(1.0f), beat);
    ASSERT_EQ(rest.size(), 3 * kDolphinTriangles);
    ASSERT_EQ(beat.size(), 3 * kDolphinTriangles);
    // At rest the spine is level at both ends and 0.06 u up mid-body: the
    // highest point of the body is station 3's top, 0.06 + 0.255 units.
    float top = -1.0f;
    for (size_t i = 0; i < 3 * kDolphinLoftTris; ++i) top = std::max(top, pos_of(rest[i]).y);
    EXPECT_NEAR(top, (0.06f + 0.255f) * kDolphinUnitShare, 1e-4f);
    // The flukes drop 0.19 u at the tips on a full beat; the fins do not move.
    const size_t flukes = 3 * (kDolphinLoftTris + kDolphinDorsalTris + kDolphinPectoralTris);
    EXPECT_NEAR(pos_of(beat[flukes + 1]).y - pos_of(rest[flukes + 1]).y, -0.19f * kDolphinUnitShare, 1e-5f);
    EXPECT_EQ(std::memcmp(&rest[3 * kDolphinLoftTris], &beat[3 * kDolphinLoftTris], 3 * (kDolphinDorsalTris + kDolphinPectoralTris) * sizeof(GpuVertex)), 0);
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_NEAR(rest[i].col[3], i < 3 * kDolphinLoftTris ? 42.86f : kDolphinFinMaterial, 1e-5f) << i;
    // The dorsal tip stands 0.54 u up.
    EXPECT_NEAR(pos_of(rest[3 * kDolphinLoftTris + 2]).y, 0.54f * kDolphinUnitShare, 1e-5f);
}

TEST(DolphinMesh, GoldenDigest) {
    procgen::DolphinInstance d;
    d.position = {12.0f, 0.4f, -30.0f};
    d.rotation = Quat::from_yaw_pitch_roll(-0.7f, 0.2f, 0.1f);
    d.size = 0.95f;
    d.fluke_phase = -0.6f;
    std::vector<GpuVertex> v;
    build_dolphin_mesh(d, v);
    EXPECT_EQ(mesh_test::vertex_digest(v), 0x71986caa04843250ull) << std::hex << mesh_test::vertex_digest(v);
}

}  // namespace
}  // namespace tw
