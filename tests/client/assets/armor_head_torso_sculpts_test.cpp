// The helmets, jaw guards, chest pieces and pelvis guards: their shapes by
// vertex count, the battered variants, and their bytes.
#include "client/assets/armor_head_torso_sculpts.h"

#include "tests/client/assets/sculpt_digest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace tw::procgen {
namespace {

const testing::SculptFamily kHeadTorso[] = {
    // Helmets: 16-segment rings (32 triangles a loft, 16 a cap) and slabs;
    // battered: 10-segment open rings (20 a loft, 10 a cap), no slabs.
    {"helmet", build_skull_sculpt, {408, 408, 600, 720}, {210, 210, 150, 270}, 0x811a1a296f03d0cdull},
    // Jaw guards: one slab, none for bronze, the gothic bevor one open loft
    // of 8 segments; never a battered one.
    {"jaw guard", build_jaw_sculpt, {72, 72, 0, 48}, {0, 0, 0, 0}, 0x53ff981885b1484aull},
    // Chest pieces: 20-segment lofts; the bronze harness is slabs only (the
    // battered one loses a disc); battered shells are 12-segment open arcs.
    {"chest piece", build_chest_sculpt, {504, 696, 504, 1080}, {216, 288, 432, 432}, 0x98a5255578063a22ull},
    // Pelvis guards: 16-segment lofts with panels, tassets or strips.
    {"pelvis guard", build_pelvis_sculpt, {168, 240, 816, 432}, {60, 132, 492, 252}, 0xbf0a2d008bbeaa84ull},
};

TEST(ArmorHeadTorsoSculpts, VertexCountsAndGoldens) {
    for (const testing::SculptFamily& f : kHeadTorso) testing::expect_family(f);
}

TEST(ArmorHeadTorsoSculpts, BatteredHelmetsOpenTheirFront) {
    // The battered rings stop at 225 degrees and start again at 333, so
    // nothing reaches as far forward (-z) as the intact shell's front.
    constexpr float kFrontLine = -0.12f;
    for (BoneArmorKind kind = 1; kind <= 4; ++kind) {
        EXPECT_LT(build_skull_sculpt(kind, false).bounds_min.z, kFrontLine) << int{kind};
        EXPECT_GT(build_skull_sculpt(kind, true).bounds_min.z, kFrontLine) << int{kind};
    }
}

TEST(ArmorHeadTorsoSculpts, GothicTassetBandsFaceOutward) {
    // Each band is lofted from its lower ring up to its upper ring; every
    // triangle of the three bands still faces away from the body's axis.
    const ArmorSculptMesh m = build_pelvis_sculpt(4, false);
    constexpr size_t kBandVerts = 3 * 3 * 32;
    ASSERT_GE(m.verts.size(), kBandVerts);
    for (size_t i = 0; i < kBandVerts; i += 3) {
        const Vec3& a = m.verts[i].pos;
        const Vec3 face = cross(m.verts[i + 1].pos - a, m.verts[i + 2].pos - a);
        const Vec3 c = (a + m.verts[i + 1].pos + m.verts[i + 2].pos) / 3.0f;
        EXPECT_GT(dot(face, Vec3{c.x, 0.0f, c.z}), 0.0f) << i / 3;
    }
}

}  // namespace
}  // namespace tw::procgen
