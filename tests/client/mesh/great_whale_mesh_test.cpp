// The great whale: a fixed count in every pose, its tips, which parts each
// pose input moves, absolute knob sizes, and a golden digest.
#include "client/mesh/sea/great_whale_mesh.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace {

using mesh_test::pos_of;

// Triangle ranges in emission order: [first, end).
struct Part { const char* name; size_t first, end; };
// The ranges are contiguous, each first equal to the previous end, and are written by hand from
// the builder's emission order. A piece that gains or loses triangles shifts each range after it.
constexpr Part kSnout{"snout", 0, 12}, kBody{"body", 12, 276}, kTailCap{"tail cap", 276, 288},
    kJaw{"jaw", 288, 295}, kBaleen{"baleen", 295, 303}, kEyes{"eyes", 303, 311}, kFlippers{"flippers", 311, 349},
    kDorsal{"dorsal", 349, 355}, kKnuckles{"knuckles", 355, 363}, kFlukes{"flukes", 363, 375},
    kHeadKnobs{"head knobs", 375, 405};
constexpr Part kParts[] = {kSnout, kBody, kTailCap, kJaw, kBaleen, kEyes, kFlippers, kDorsal, kKnuckles, kFlukes,
                           kHeadKnobs};

// Builds an otherwise default whale with the given pose. Vertices are not shared: triangle t
// occupies v[3t] to v[3t + 2], which the index arithmetic in these tests relies on.
std::vector<GpuVertex> whale(const GreatWhalePose& pose, float length = 30.0f) {
    procgen::GreatWhaleInstance w;
    w.length = length;
    std::vector<GpuVertex> v;
    build_great_whale_mesh(w, pose, v);
    return v;
}

// Compares raw bytes over the part's vertices, so a change in colour or material counts as much as
// one in position, with no tolerance. The body, for example, starts at vertex 36. Both meshes must
// reach p.end, as no bounds are checked.
bool same_part(const std::vector<GpuVertex>& a, const std::vector<GpuVertex>& b, const Part& p) {
    return std::memcmp(&a[3 * p.first], &b[3 * p.first], 3 * (p.end - p.first) * sizeof(GpuVertex)) == 0;
}

TEST(GreatWhale, FixedCountAndTips) {
    for (const GreatWhalePose& p : {GreatWhalePose{}, GreatWhalePose{2.1f, 1.0f, 1.0f}, GreatWhalePose{-7.0f, 0.4f, 0.3f}})
        EXPECT_EQ(whale(p).size(), 3 * kGreatWhaleTriangles);
    ASSERT_EQ(kParts[std::size(kParts) - 1].end, kGreatWhaleTriangles);
    // At length 1 the positions read directly as fractions of the whale's length.
    const std::vector<GpuVertex> v = whale({}, 1.0f);
    const Vec3 snout = pos_of(v[0]), tail = pos_of(v[3 * kTailCap.first + 2]);
    EXPECT_EQ(snout.x, 0.0f);
    EXPECT_NEAR(snout.y, -0.004f, 1e-6f);
    EXPECT_NEAR(snout.z, -0.503f, 1e-6f);
    EXPECT_NEAR(tail.y, -0.0356f, 1e-4f);
    EXPECT_NEAR(tail.z, 0.51f, 1e-6f);
}

TEST(GreatWhale, WhatEachPoseInputMoves) {
    const std::vector<GpuVertex> rest = whale({});
    struct Case { const char* name; GreatWhalePose pose; std::vector<Part> moved; };
    const Case cases[] = {
        {"phase", {1.3f, 0.0f, 0.0f}, {kBody, kTailCap, kFlippers, kDorsal, kKnuckles, kFlukes}},
        {"tail lift", {0.0f, 0.0f, 0.8f}, {kBody, kTailCap, kDorsal, kKnuckles, kFlukes}},
        {"gape", {0.0f, 1.0f, 0.0f}, {kJaw, kBaleen}},
    };
    // Each case changes one input from rest and is checked both ways: listed parts must differ,
    // and the others must stay byte-identical. Snout, eyes and head knobs are in no list, so they
    // must hold still throughout.
    for (const Case& c : cases) {
        const std::vector<GpuVertex> v = whale(c.pose);
        for (const Part& p : kParts) {
            bool moves = false;
            for (const Part& m : c.moved) moves = moves || m.first == p.first;
            EXPECT_EQ(!same_part(rest, v, p), moves) << c.name << ": " << p.name;
        }
    }
    // A shut jaw still parts by 0.016 L: the chin sits 0.052 + 0.016 below.
    EXPECT_NEAR(pos_of(rest[3 * kJaw.first + 5]).y, -(0.052f + 0.016f) * 30.0f, 1e-4f);
    // Full gape adds 0.036 L to the resting 0.016 L, taking the chin from -2.04 to -3.12 at length
    // 30.
    EXPECT_NEAR(pos_of(whale({0, 1, 0})[3 * kJaw.first + 5]).y, -(0.052f + 0.052f) * 30.0f, 1e-4f);
}

TEST(GreatWhale, TheRecordsOpeningOpensTheJaw) {
    // The evaluated whale's opening (its 4.2 s pulse, scaled by the mood)
    // drops the jaw; the tail slap lifts the tail.
    procgen::GreatWhaleInstance w;
    w.length = 30.0f;
    w.blow = 0.75f;
    w.tail_slap = 0.4f;
    const GreatWhalePose pose = great_whale_pose(w);
    EXPECT_EQ(pose.gape, 0.75f);
    EXPECT_EQ(pose.tail_lift, 0.4f);
    std::vector<GpuVertex> v;
    // This overload takes no pose, so the jaw height below shows that the record's own opening
    // reaches the mesh: (0.068 + 0.027) * 30 = 2.85 down.
    build_great_whale_mesh(w, v);
    EXPECT_NEAR(pos_of(v[3 * kJaw.first + 5]).y, -(0.052f + 0.016f + 0.036f * 0.75f) * 30.0f, 1e-4f);
}

TEST(GreatWhale, KnobsKeepTheirSizeAndMaterial) {
    for (const float length : {28.5f, 60.0f}) {
        const std::vector<GpuVertex> v = whale({}, length);
        size_t knobs = 0;
        // Counts triangles by the material in their first vertex's fourth colour channel; each
        // match adds one.
        for (size_t t = 0; t < kGreatWhaleTriangles; ++t) knobs += v[3 * t].col[3] == kGreatWhaleTubercleMaterial;
        EXPECT_EQ(knobs, 18u + 30u);
        // A head knob's base spans 0.34 m across, whatever the length.
        const size_t first = 3 * kHeadKnobs.first;
        // Subtracting two corners of one knob cancels its place on the head, leaving its size. A
        // base that scaled with length would grow from 0.34 to about 0.72 at 60.
        EXPECT_NEAR(pos_of(v[first + 1]).x - pos_of(v[first]).x, 0.34f, 1e-4f);
        EXPECT_NEAR(pos_of(v[first + 2]).y - pos_of(v[first]).y, 0.25f, 1e-4f);
    }
}

// Position, rotation, phase and tail slap are all non-zero so that the digest covers placement as
// well as shape. An intended change to the mesh needs the new value, which a failure prints in
// hex.
TEST(GreatWhale, GoldenDigest) {
    procgen::GreatWhaleInstance w;
    w.pos = {40.0f, -9.0f, 120.0f};
    w.rot = Quat::from_yaw_pitch_roll(0.8f, -0.1f, 0.05f);
    w.length = 28.5f;
    w.swim_phase = 2.2f;
    w.tail_slap = 0.35f;
    std::vector<GpuVertex> v;
    build_great_whale_mesh(w, v);
    EXPECT_EQ(mesh_test::vertex_digest(v), 0x7a4c0dd885eb4aa8ull) << std::hex << mesh_test::vertex_digest(v);
}

}  // namespace
}  // namespace tw
