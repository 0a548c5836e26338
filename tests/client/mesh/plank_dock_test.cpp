// The plank dock's render instance over the mesh batch, beside its
// collision instance: its plank count per run, rectangle and placed forms,
// the dynamic-only pass, piles and posts, and the planks both instances lay
// from one spec.
#include "shared/collision/landmark.h"

#include "client/mesh/batch/mesh_batch.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::procgen {
namespace {

using mesh_test::vertex_digest;

PlankDockSpec rect(float run, float pitch = 0.44f) {
    PlankDockSpec s;
    s.x0 = 2.0f;
    s.x1 = 5.0f;
    s.z0 = 10.0f;
    s.z1 = 10.0f + run;
    s.y0 = 0.8f;
    s.y1 = 0.9f;
    s.plank_pitch = pitch;
    s.water_y = 0.0f;
    s.seed = 2010;
    return s;
}

std::vector<GpuVertex> dock(const PlankDockSpec& s, uint8_t mode = 0, int32_t depth = 0) {
    MeshBatch b;
    b.filter_mode = mode;
    b.dynamic_scope_depth = depth;
    emit_plank_dock(b, s);
    return b.vertices;
}

// Plank tops: two triangles each in the timber band + 0.96.
size_t plank_tops(const std::vector<GpuVertex>& v) {
    size_t n = 0;
    for (size_t i = 0; i < v.size(); i += 3)
        if (std::abs(v[i].col[3] - 4.96f) < 1e-5f) ++n;
    return n / 2;
}

TEST(PlankDock, PlanksPerRun) {
    struct Row {
        float run, pitch;
        int planks;
    };
    // 7.2 / 0.68 = 10.6 -> 11 (the pitch raised to 0.68); 0.5 m gives 1,
    // raised to 3; 40 m gives 59, capped at 34; 7.2 at pitch 1.2 gives 6.
    for (const Row& r : {Row{7.2f, 0.44f, 11}, Row{0.5f, 0.44f, 3}, Row{40.0f, 0.44f, 34}, Row{7.2f, 1.2f, 6}}) {
        PlankDockSpec s = rect(r.run, r.pitch);
        s.piles = 0;
        EXPECT_EQ(plank_tops(dock(s)), size_t(r.planks)) << r.run;
    }
}

TEST(PlankDock, FormsAndRejects) {
    PlankDockSpec narrow = rect(5.0f);
    narrow.x1 = narrow.x0 + 0.14f;
    EXPECT_TRUE(dock(narrow).empty());
    EXPECT_TRUE(dock(rect(0.14f)).empty());
    // Half sizes of 0.01 or less read as a rectangle.
    PlankDockSpec almost = rect(5.0f);
    almost.half_width = 0.01f;
    almost.half_length = 3.0f;
    EXPECT_EQ(vertex_digest(dock(almost)), vertex_digest(dock(rect(5.0f))));
    // The render batch's dynamic-only pass draws none of it.
    EXPECT_TRUE(dock(rect(5.0f), 2, 0).empty());
    EXPECT_FALSE(dock(rect(5.0f), 2, 1).empty());
    // An unset seabed stands the piles on the fallback.
    PlankDockSpec unset = rect(5.0f), fallback = rect(5.0f);
    unset.seabed_y = 1e9f;
    fallback.seabed_y = fallback.fallback_seabed_y;
    EXPECT_EQ(vertex_digest(dock(unset)), vertex_digest(dock(fallback)));
}

// Rows of piles: posts (with an iron collar) in odd rows and the last; row 0 never.
TEST(PlankDock, PostsByRow) {
    const Vec3 collar{0.23f, 0.25f, 0.28f};
    auto collars = [&](float run) {
        size_t n = 0;
        const auto v = dock(rect(run));
        for (const GpuVertex& g : v)
            if (g.col[0] == collar.x && g.col[1] == collar.y && g.col[2] == collar.z) ++n;
        MeshBatch one;
        one.add_local_tube(Transform{}, {0, 0, 0}, {0, 0.11f, 0}, 0.162f, 0.152f, collar, 6, 2.95f, 0.0f, true);
        return n / one.vertices.size();
    };
    EXPECT_EQ(collars(11.2f), 2u * 2u);  // p = 2: rows 1 and 2, both sides
    EXPECT_EQ(collars(5.6f), 2u * 1u);   // p = 1: row 1 only
    EXPECT_EQ(collars(16.8f), 2u * 2u);  // p = 3: rows 1 and 3
}

// piles and posts are flag bytes: only bit 0 raises them, other bits draw nothing more.
TEST(PlankDock, PilesAndPostsReadBitZero) {
    PlankDockSpec bare = rect(11.2f), high_bits = rect(11.2f);
    bare.piles = 0;
    bare.posts = 0;
    high_bits.piles = 0xFE;
    high_bits.posts = 0xFE;
    EXPECT_EQ(vertex_digest(dock(high_bits)), vertex_digest(dock(bare)));
    PlankDockSpec piles_only = rect(11.2f), piles_high_posts = rect(11.2f);
    piles_only.posts = 0;
    piles_high_posts.posts = 0x02;
    piles_high_posts.piles = 0x03;
    EXPECT_EQ(vertex_digest(dock(piles_high_posts)), vertex_digest(dock(piles_only)));
}

// The material slots are the building's: metal 1, timber 2, the wet band 4, rope 6.
TEST(PlankDock, MaterialSlotsAreTheBuildingSlots) {
    PlankDockSpec s = rect(11.2f);
    s.water_y = 1.0f;
    s.seabed_y = -3.0f;
    for (size_t k = 0; k < 9; ++k) s.mat[k] = 100.0f * static_cast<float>(k);
    const auto v = dock(s);
    auto has_band = [&](float band) {
        for (const GpuVertex& g : v)
            if (std::floor(g.col[3] / 100.0f) * 100.0f == band) return true;
        return false;
    };
    for (const size_t slot : {1u, 2u, 4u, 6u}) EXPECT_TRUE(has_band(100.0f * static_cast<float>(slot))) << slot;
    for (const size_t slot : {0u, 3u, 5u, 7u, 8u}) EXPECT_FALSE(has_band(100.0f * static_cast<float>(slot))) << slot;
}

// The collision collector builds the same planks from the same spec.
TEST(PlankDock, CollectorLaysTheSamePlanks) {
    PlankDockSpec s = rect(7.2f);
    s.piles = 0;
    landmark_detail::LandmarkBatchCollector c;
    emit_plank_dock(c, s);
    const auto v = dock(s);
    std::vector<const LandmarkTri*> tops;
    for (const LandmarkTri& t : c.tris)
        if (std::abs(t.material - 4.96f) < 1e-5f) tops.push_back(&t);
    ASSERT_EQ(tops.size(), 2u * 11u);
    size_t k = 0;
    for (size_t i = 0; i < v.size(); i += 3) {
        if (std::abs(v[i].col[3] - 4.96f) >= 1e-5f) continue;
        EXPECT_EQ(v[i].pos[0], tops[k]->p0.x);
        EXPECT_EQ(v[i + 2].pos[2], tops[k]->p2.z);
        ++k;
    }
}

TEST(PlankDock, Goldens) {
    PlankDockSpec placed;
    placed.center_x = -70.0f;
    placed.center_z = 30.0f;
    placed.deck_y = 0.8f;
    placed.yaw = 0.6f;
    placed.half_width = 1.75f;
    placed.half_length = 8.5f;
    placed.seabed_y = -4.5f;
    placed.seed = 1610;
    EXPECT_EQ(vertex_digest(dock(placed)), 12776976504368373727u);
    EXPECT_EQ(vertex_digest(dock(rect(9.4f))), 2438401364874636937u);
    // A narrow walk at the origin, where a plank's half sizes show to the
    // last bit: the outer ones W/2 - 0.02 across, the top face 0.01 inside.
    PlankDockSpec narrow = placed;
    narrow.center_x = narrow.center_z = narrow.yaw = 0.0f;
    narrow.half_width = 0.525f;
    narrow.half_length = 3.3f;
    EXPECT_EQ(vertex_digest(dock(narrow)), 3342452287793116525u);
}

}  // namespace
}  // namespace tw::procgen
