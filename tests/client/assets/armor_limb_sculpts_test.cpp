// The right-hand limb pieces: their shapes by vertex count, the battered
// variants, and their bytes.
#include "client/assets/armor_limb_sculpts.h"

#include "client/assets/sculpt_builder.h"

#include "tests/client/assets/sculpt_digest.h"
#include "tests/support/same_bits.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace tw::procgen {
namespace {

const testing::SculptFamily kLimbs[] = {
    // Sleeve; iron lames, spike; bronze lame, straps; gothic lames, edge,
    // rondel, collar. Battered pauldrons keep two lames.
    {"shoulder", build_shoulder_right_sculpt, {60, 216, 270, 444}, {60, 108, 54, 120}, 0x7d3622d42ff2f97cull},
    {"gauntlet", build_gauntlet_right_sculpt, {48, 120, 54, 396}, {48, 48, 54, 60}, 0x2d63ea196ceaa7e1ull},
    {"cuisse", build_cuisse_right_sculpt, {54, 126, 120, 264}, {54, 54, 48, 60}, 0xca5489d34dc7e111ull},
    // The gothic foot: a heel fan, four lame lofts of 8 quads and a toe fan.
    {"sabaton", build_sabaton_right_sculpt, {120, 126, 180, 360}, {48, 54, 54, 60}, 0xb0e0122249c49c67ull},
};

TEST(ArmorLimbSculpts, VertexCountsAndGoldens) {
    for (const testing::SculptFamily& f : kLimbs) testing::expect_family(f);
}

TEST(ArmorLimbSculpts, LinenPiecesShortenWhenBattered) {
    for (const testing::SculptFamily& f : kLimbs) {
        const ArmorSculptMesh intact = f.build(1, false);
        const ArmorSculptMesh battered = f.build(1, true);
        // The upper ring drops to y 0.02 but keeps its full closed ring.
        EXPECT_FLOAT_EQ(battered.bounds_max.y, 0.02f) << f.name;
        EXPECT_GT(intact.bounds_max.y, 0.1f) << f.name;
        EXPECT_EQ(battered.verts.size(), intact.verts.size() - (f.build == build_sabaton_right_sculpt ? 72u : 0u))
            << f.name;
    }
}

// The linen sleeve's cuff ring sits 1 cm outward of the arm's axis and its
// hem ring round the axis itself, intact (hem at 0.135) and battered (0.02).
TEST(ArmorLimbSculpts, LinenSleeveHemRingsRoundTheArm) {
    using detail_armor::make_ellipse_ring_y;
    const Vec3 cloth{0.22f, 0.27f, 0.44f}, dark{0.11f, 0.13f, 0.22f}, gold{0.76f, 0.60f, 0.25f};
    struct Case { bool battered; float y; float centre_x; float r; int lobes; float ripple; float ao; Vec3 hi; };
    const Case cases[] = {
        {false, -0.145f, 0.01f, 0.072f, 5, 0.005f, 0.94f, cloth},
        {false, 0.135f, 0.0f, 0.066f, 5, 0.006f, 0.78f, gold},
        {true, -0.145f, 0.01f, 0.072f, 5, 0.005f, 0.94f, cloth},
        {true, 0.02f, 0.0f, 0.066f, 5, 0.006f, 0.78f, gold},
    };
    for (const Case& c : cases) {
        const ArmorSculptMesh sleeve = build_shoulder_right_sculpt(1, c.battered);
        const auto ring = make_ellipse_ring_y(c.y, c.r, c.r, c.r, {c.centre_x, 0.0f, 0.0f}, 10, c.hi, dark, c.ao,
                                              ArmorSculptMat::Soft, c.lobes, c.ripple, 0.0f, 6.28318530717959f, true,
                                              0);
        size_t on_ring = 0;
        for (const ArmorSculptVert& v : sleeve.verts) {
            if (v.pos.y != c.y) continue;
            ++on_ring;
            bool found = false;
            for (const auto& p : ring) found = found || testing::same_bits(p.pos, v.pos);
            EXPECT_TRUE(found) << "battered " << c.battered << " y " << c.y << " x " << v.pos.x;
        }
        EXPECT_EQ(on_ring, 30u) << "battered " << c.battered << " y " << c.y;  // 10 quads, three corners each
    }
}

TEST(ArmorLimbSculpts, BatteredBronzeCuisseIsTheIntactBand) {
    const ArmorSculptMesh intact = build_cuisse_right_sculpt(3, false);
    const ArmorSculptMesh battered = build_cuisse_right_sculpt(3, true);
    ASSERT_EQ(battered.verts.size() + 72, intact.verts.size());
    for (size_t i = 0; i < battered.verts.size(); ++i) {
        const ArmorSculptVert& a = battered.verts[i];
        const ArmorSculptVert& b = intact.verts[i];
        EXPECT_TRUE(testing::same_bits(a.pos, b.pos) && testing::same_bits(a.normal, b.normal) &&
                    testing::same_bits(a.ao, b.ao))
            << i;
    }
}

}  // namespace
}  // namespace tw::procgen
