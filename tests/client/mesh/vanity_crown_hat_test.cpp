// Crowns and hats: what each id is built from, the helmet lift, the strap
// colours and the emitted bytes.
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;
using mesh_test::test_frame;
using mesh_test::ell_verts;
using mesh_test::kBoxVerts;
using mesh_test::tube_verts;
using mesh_test::vertex_digest;

// Draws one hat into a fresh batch. The default skull frame is the shared test frame; tests that
// read heights or widths from world positions pass an identity frame, so that the axes are the
// skull's own.
std::vector<GpuVertex> hat(uint8_t id, bool over_helmet, float time, const Transform& skull = test_frame()) {
    MeshBatch b;
    b.add_vanity_crown_hat(skull, id, over_helmet, time);
    return b.vertices;
}


TEST(VanityCrownHat, EachIdIsBuiltFromItsPieces) {
    const size_t straps = 2 * tube_verts(4);
    struct Case {
        uint8_t id;
        size_t verts;
    };
    // Id 0 draws nothing, not even straps. The other ids begin with two strap tubes, which the
    // colour and width checks below rely on.
    for (const Case& c : std::initializer_list<Case>{
             {0, 0},
             {1, straps + 4 * tube_verts(10) + ell_verts(5, 8)},
             {2, straps + tube_verts(12) + 8 * kBoxVerts + 5 * tube_verts(12) + tube_verts(8) + ell_verts(5, 8)},
             {3, straps + 2 * tube_verts(14) + 10 * tube_verts(5) + 5 * tube_verts(6) + 2 * tube_verts(4) +
                     ell_verts(5, 8)},
             {4, straps + tube_verts(16) + 12 * tube_verts(5) + 6 * ell_verts(4, 6) + 2 * tube_verts(14) +
                     tube_verts(12) + 4 * kBoxVerts},
         }) {
        EXPECT_EQ(hat(c.id, false, 0.4f).size(), c.verts) << "id " << int(c.id);
    }
    // Every id from 4 up is the coven crown.
    EXPECT_EQ(vertex_digest(hat(5, false, 0.4f)), vertex_digest(hat(4, false, 0.4f)));
    // Compared over a helmet as well, so the fallback holds for both fits.
    EXPECT_EQ(vertex_digest(hat(255, true, 0.4f)), vertex_digest(hat(4, true, 0.4f)));
}

TEST(VanityCrownHat, HelmetLiftsTheHatAndStrapsAreGoldFromIdThree) {
    // With an identity skull frame the highest point (a tip or ornament that
    // keeps its size) rises by the 0.028 m lift over a helmet.
    for (uint8_t id : {1, 2, 3, 4}) {
        auto top = [&](bool helm) {
            float y = -1.0f;
            // World y is height above the skull here because the frame is the identity.
            for (const GpuVertex& v : hat(id, helm, 0.0f, Transform{})) y = std::max(y, v.pos[1]);
            return y;
        };
        EXPECT_NEAR(top(true) - top(false), kHatOverHelmetOffset_m.y - kHatOffset_m.y, 2e-3f) << int(id);
    }
    for (uint8_t id : {1, 2, 3, 4, 9}) {
        // The first vertex belongs to a strap. Id 9 is included because ids past 4 take the same
        // gold.
        const Vec3 strap = colour_of(hat(id, false, 0.0f)[0]);
        EXPECT_EQ(strap.x, id >= 3 ? 0.78f : 0.56f) << int(id);
    }
    // Over a helmet the straps start 12 % wider.
    const std::vector<GpuVertex> bare = hat(1, false, 0.0f, Transform{});
    const std::vector<GpuVertex> helm = hat(1, true, 0.0f, Transform{});
    auto widest = [](const std::vector<GpuVertex>& v) {
        float x = 0.0f;
        // Looks at no more than the first 48 vertices (3 x 2 x 4 x 2), at the strap end of the
        // batch, so that a wide brim further on can't hide the difference.
        for (size_t i = 0; i < 3 * 2 * 4 * 2 && i < v.size(); ++i) x = std::max(x, std::fabs(v[i].pos[0]));
        return x;
    };
    // The bound of 8 % leaves room below the 12 % for the thickness of the tube, which doesn't
    // have to widen with it.
    EXPECT_GT(widest(helm), widest(bare) * 1.08f);
}

TEST(VanityCrownHat, FilterAndGoldenBytes) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    // An open dynamic scope makes the hat count as dynamic, so the static filter drops all of it.
    b.dynamic_scope_depth = 1;
    b.add_vanity_crown_hat(test_frame(), 4, true, 0.5f);
    EXPECT_TRUE(b.vertices.empty());
    // Indexed by id; slot 0 is a filler, as the loop starts at 1. Even ids are drawn over a helmet
    // and odd ones bare, so 2 and 4 pin the lifted fit and 1 and 3 the plain one.
    const uint64_t golden[5] = {0, 4075160659291919261ull, 856038924907222801ull, 6506572351479117473ull,
                                15819590441839968453ull};
    for (uint8_t id = 1; id <= 4; ++id)
        EXPECT_EQ(vertex_digest(hat(id, id % 2 == 0, 1.37f)), golden[id]) << "id " << int(id);
}

}  // namespace
}  // namespace tw
