// The hub's altar and market props: the summon plate's glow ring as the one
// dynamic piece, the candle's height, turn and flame seed by index, the
// tome's fittings with and without its kit, the tourney banner's filter and
// colours, the stall's flame side, and goldens.
#include "client/mesh/buildings/hub_altar_props.h"

#include "mesh_test_support.h"
#include "shared/base/float_math.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

// Builds under one filter and returns the vertex count. The depth check catches a builder that
// opens a dynamic scope without closing it, which would make later static pieces count as dynamic.
size_t count_in(MeshFilterMode mode, auto&& build) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(mode);
    build(b);
    EXPECT_EQ(b.dynamic_scope_depth, 0);
    return b.vertices.size();
}

TEST(SummonPlate, OnlyTheGlowRingIsDynamic) {
    const auto plate = [](MeshBatch& b) { b.add_argonaut_summon_plate({3, 1, -2}, false, 0.4f); };
    // 20 x (two ring + one disc) + 7 star triangles stay; the 40 glow
    // triangles go in the static pass.
    EXPECT_EQ(count_in(MeshFilterMode::StaticOnly, plate), 3u * (20 * 3 + 7));
    EXPECT_EQ(count_in(MeshFilterMode::DynamicOnly, plate), 3u * 40);
    // 321 vertices, the 201 of the static pass plus the 120 of the dynamic one, so the two passes
    // share the plate without overlap or loss.
    EXPECT_EQ(count_in(MeshFilterMode::All, plate), 3u * (20 * 5 + 7));
}

TEST(SummonPlate, ColourSetsPulseAndHeights) {
    struct Case {
        bool warm;
        Vec3 ring, glow;
        float phase;
    };
    const float t = 0.3f;
    // The warm plate differs in colours and also in pulse phase, so a cold and a warm plate don't
    // brighten together.
    for (const Case& c : {Case{false, {0.62f, 0.46f, 0.20f}, {0.24f, 0.96f, 0.68f}, 0.0f},
                          Case{true, {0.46f, 0.34f, 0.22f}, {1.0f, 0.46f, 0.14f}, 1.8f}}) {
        MeshBatch b;
        b.add_argonaut_summon_plate({3, 1, -2}, c.warm, t);
        // The pulse runs between 0.6 and 1.0. At t = 0.3 the cold plate has sin(1.02), about
        // 0.852, so p is about 0.970 and the glow's green 0.96 becomes about 0.932. The warm phase
        // gives p of about 0.863.
        const float p = 0.8f + 0.2f * sin_f(3.4f * t + c.phase);
        // Triangle order per segment: ring, ring, glow, glow, disc.
        const GpuVertex& ring = b.vertices[0];
        // Two ring triangles take vertices 0 to 5, so the glow begins at 6; two glow triangles
        // later the disc begins at 12.
        const GpuVertex& glow = b.vertices[6];
        EXPECT_EQ(colour_of(ring), c.ring) << c.warm;
        EXPECT_NEAR(glow.col[1], c.glow.y * p, 1e-6f) << c.warm;
        EXPECT_EQ(mesh_test::normal_of(glow), (Vec3{0, 0, 0}));
        // The plate lies at y = 1 and its layers sit a few millimetres above it, each at its own
        // height: ring, then disc, then star on top. Flat layers at one height would fight for the
        // same depth.
        EXPECT_NEAR(ring.pos[1], 1.0022f, 1e-6f);    // ring's inner edge
        EXPECT_NEAR(b.vertices[1].pos[1], 1.0018f, 1e-6f);
        EXPECT_NEAR(b.vertices[12].pos[1], 1.0032f, 1e-6f);  // disc centre
        EXPECT_NEAR(b.vertices[13].pos[1], 1.0028f, 1e-6f);  // disc rim
        EXPECT_NEAR(b.vertices.back().pos[1], 1.0038f, 1e-6f);  // star
        // The first star point's tip at 0.62 m along +x.
        const GpuVertex& tip = b.vertices[b.vertices.size() - 21];
        // The star's seven triangles are the last 21 vertices, so this is the first vertex of the
        // first one. The plate stands at x = 3, z = -2, hence 3 + 0.62 and an unchanged z.
        EXPECT_NEAR(tip.pos[0], 3.62f, 1e-6f);
        EXPECT_NEAR(tip.pos[2], -2.0f, 1e-6f);
    }
}

// A candle's flame, drawn alone where the candle would put it.
std::vector<GpuVertex> lone_flame(const Vec3& at, float scale, int index, float time) {
    // Repeats the candle's own placement from the index. Index 5 takes height entry 5 % 4 = 1, a
    // turn of 1.63 x 5 + 0.42 = 8.57 rad and flame seed 11 x 5 + 30 = 85. The index must not be
    // negative, or the remainder would read before the height table.
    const float a = static_cast<float>(index);
    const float h = kCornerHeights[index % 4] * scale;
    const Transform T{at, Quat::from_axis_angle({0, 1, 0}, 1.63f * a + 0.42f)};
    // The tip is off the candle's axis, so it must pass through the turn below; adding it straight
    // to the position would put the flame on the wrong side for most indices.
    const Vec3 tip = Vec3{0.004f * scale, h, -0.003f * scale} + Vec3{0.003f * scale, 0.024f * scale, -0.002f * scale};
    MeshBatch f;
    f.add_flame_cluster(T.transform_point(tip + Vec3{0, 0.005f * scale, 0}), 0.31f * scale, time, 11 * index + 30);
    return f.vertices;
}

TEST(AltarCandle, HeightTurnAndFlameSeedFollowTheIndex) {
    for (int index : {0, 3, 5, 6}) {
        MeshBatch b;
        b.add_altar_tallow_candle({-86.56f, 35.18f, -24.92f}, 1.5f, 2.0f, index);
        const std::vector<GpuVertex> flame = lone_flame({-86.56f, 35.18f, -24.92f}, 1.5f, index, 2.0f);
        ASSERT_GT(flame.size(), 0u);
        // Has to hold before the tail is taken, as stepping back by more than the batch holds
        // would leave its range.
        ASSERT_GT(b.vertices.size(), flame.size());
        // The flame is the last thing a candle appends, so the tail alone is compared, and a
        // difference in place, size, time or seed changes its digest.
        const std::vector<GpuVertex> tail(b.vertices.end() - static_cast<long>(flame.size()), b.vertices.end());
        EXPECT_EQ(vertex_digest(tail), vertex_digest(flame)) << index;
    }
    // Index 5 stands as tall as index 1 (0.22 x scale) but turns its own way.
    const auto tallest = [](int index) {
        MeshBatch b;
        b.add_altar_tallow_candle({0, 0, 0}, 1.0f, 0.0f, index);
        float y = 0.0f;
        for (const GpuVertex& v : b.vertices)
            if (v.col[3] == 42.93f) y = std::max(y, v.pos[1]);  // the body tube
        return y;
    };
    // Heights repeat every four indices, so 5 matches 1 and 7 takes the fourth entry, 0.28. The
    // check allows 1 mm.
    EXPECT_NEAR(tallest(5), 0.22f, 1e-3f);
    EXPECT_NEAR(tallest(1), 0.22f, 1e-3f);
    EXPECT_NEAR(tallest(0), 0.26f, 1e-3f);
    EXPECT_NEAR(tallest(7), 0.28f, 1e-3f);
}

TEST(AltarTome, FittingsWithAndWithoutTheKit) {
    const Transform frame{{-85.94f, 35.24f, -24.0f}, {-0.1349223f, 0.6941152f, 0.1349223f, 0.6941152f}};
    MeshBatch plain, kit;
    mesh_test::allow_all_kits(kit);
    plain.add_shadowed_devevivuzavi_tome(frame);
    kit.add_shadowed_devevivuzavi_tome(frame);
    // The tome sets an object frame while it builds; it must be off again afterwards, as this
    // batch started without one.
    EXPECT_EQ(plain.object_frame_active, 0);
    // The procedural body: three boxes, a spine and a ribbon tube.
    const size_t body = 3 * mesh_test::kBoxVerts + mesh_test::tube_verts(7) + mesh_test::tube_verts(5);
    const size_t kit_body = 3;  // the test kit's one triangle
    // What remains after each body must be equally long before its bytes are compared. The kit
    // replaces the body alone: clasps and other fittings drawn after it come out the same either
    // way.
    ASSERT_EQ(plain.vertices.size() - body, kit.vertices.size() - kit_body);
    const std::vector<GpuVertex> a(plain.vertices.begin() + static_cast<long>(body), plain.vertices.end());
    const std::vector<GpuVertex> b(kit.vertices.begin() + static_cast<long>(kit_body), kit.vertices.end());
    EXPECT_EQ(vertex_digest(a), vertex_digest(b));
    // Positions are kept in the tome's own frame.
    const Vec3 local = mesh_test::local_of(plain.vertices[0]);
    // The tome stands at a height of 35.24, so a first vertex near y = -0.03 shows that the local
    // position is stored before the frame is applied.
    EXPECT_LT(std::fabs(local.y + 0.03f), 0.02f);
}

TEST(TourneyStation, BannerIsDynamicAndRedWhenActive) {
    const auto station = [](bool active) {
        // Returns a builder with the flag already bound, so the same station can be passed to
        // count_in or called on a batch directly.
        return [active](MeshBatch& b) { vfx::add_midhill_tourney_station(b, active, 1.0f, 4.94f, 3.0f); };
    };
    const size_t all = count_in(MeshFilterMode::All, station(true));
    const size_t fixed = count_in(MeshFilterMode::StaticOnly, station(true));
    // The banner is three boxes. They are missing from the static pass and make up the whole
    // dynamic pass, which the next check confirms.
    EXPECT_EQ(all - fixed, 3 * mesh_test::kBoxVerts);
    EXPECT_EQ(count_in(MeshFilterMode::DynamicOnly, station(true)), 3 * mesh_test::kBoxVerts);
    for (const bool active : {true, false}) {
        MeshBatch b;
        station(active)(b);
        // The banner is appended last, so its first box, the cloth, begins three boxes from the
        // end.
        const size_t cloth = b.vertices.size() - 3 * mesh_test::kBoxVerts;
        EXPECT_EQ(colour_of(b.vertices[cloth]), active ? Vec3(0.68f, 0.14f, 0.12f) : Vec3(0.34f, 0.20f, 0.56f));
        EXPECT_EQ(b.vertices[cloth].col[3], kBannerClothMaterial);
        EXPECT_EQ(b.vertices.back().col[0], 1.104f);
        // The last box keeps its red at 1.104 in both states; its green falls from 0.943 to 0.483
        // when the station is active.
        EXPECT_EQ(b.vertices.back().col[1], active ? 0.483f : 0.943f);
    }
}

TEST(ArmoryStall, TurnedStallFacesItsFlameAlongX) {
    const Vec3 p{29.35f, 10.05f, -2.5f}, h{0.6f, 0.55f, 1.85f};
    for (const bool turned : {true, false}) {
        MeshBatch b, f;
        b.add_merchant_armory_stall(p, h, turned, {0.18f, 0.34f, 0.52f}, 1.5f, 160);
        // Turning swaps which axis carries the 0.2 offset. Here the turned stall's flame is at x =
        // 28.75, z = -4.15, the other's at x = 28.95, z = -4.35, both at y = 11.9.
        const Vec3 flame = turned ? Vec3{p.x - h.x, p.y + 1.85f, p.z + 0.2f - h.z}
                                  : Vec3{p.x + 0.2f - h.x, p.y + 1.85f, p.z - h.z};
        f.add_flame_cluster(flame, 0.48f, 1.5f, 160);
        ASSERT_GT(b.vertices.size(), f.vertices.size());
        const std::vector<GpuVertex> tail(b.vertices.end() - static_cast<long>(f.vertices.size()), b.vertices.end());
        EXPECT_EQ(vertex_digest(tail), vertex_digest(f.vertices)) << turned;
    }
}

TEST(HubAltarProps, Goldens) {
    // Each prop gets a fresh batch at the same detail tier, so a changed digest points to one
    // prop, and its index in the failure message names which.
    const auto digest = [](auto&& build) {
        MeshBatch b;
        b.detail_tier = 2;
        build(b);
        return vertex_digest(b.vertices);
    };
    const Transform tome{{-85.94f, 35.24f, -24.0f}, {-0.1349223f, 0.6941152f, 0.1349223f, 0.6941152f}};
    const uint64_t got[] = {
        digest([&](MeshBatch& b) { b.add_shadowed_devevivuzavi_tome(tome); }),
        digest([](MeshBatch& b) { b.add_altar_tallow_candle({-85.44f, 35.18f, -23.08f}, 1.0f, 1.25f, 3); }),
        digest([](MeshBatch& b) { b.add_argonaut_summon_plate({20, 9.5f, 0}, true, 0.75f); }),
        digest([](MeshBatch& b) { vfx::add_midhill_tourney_station(b, false, 0.75f, 4.94f, 3.0f); }),
        digest([](MeshBatch& b) { b.add_merchant_armory_stall({-1.2f, 1.35f, 59.2f}, {1.65f, 0.55f, 0.55f}, false,
                                                              {0.56f, 0.42f, 0.16f}, 0.75f, 171); }),
    };
    // Must stay in the same order as the builds above, since the two arrays are matched by index.
    const uint64_t want[] = {0xf573e85b456ece45, 0xdf87d5d855e6a6fc, 0x5def21a9b64c2408, 0x7d0ad8d3913d80fc,
                             0xda0f1daf37bd53dc};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], want[i]) << i << std::hex << " 0x" << got[i];
}

}  // namespace
}  // namespace tw
