// Hub props: the lighthouse's ladder and soul fire under the pass filters,
// the war table as one dynamic piece, the chair's frame, and the goldens.
#include "client/mesh/buildings/hub_props.h"
#include "client/mesh/buildings/building_furniture.h"
#include "shared/collision/karst_cavern.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

bool holds_run(const std::vector<GpuVertex>& v, const std::vector<GpuVertex>& run) {
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return !run.empty() && std::search(v.begin(), v.end(), run.begin(), run.end(), same) != v.end();
}

MeshBatch lighthouse(MeshFilterMode mode, float scale, float time = 0.5f) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(mode);
    b.add_soul_fire_lighthouse(kGraveyardLighthousePos, time, scale);
    return b;
}

size_t lighthouse_glow_count(const std::vector<GpuVertex>& v, const Vec3& c) {
    return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](const GpuVertex& x) {
        const Vec3 k = colour_of(x);
        return std::fabs(k.x - c.x) < 1e-6f && std::fabs(k.y - c.y) < 1e-6f && std::fabs(k.z - c.z) < 1e-6f;
    }));
}

TEST(SoulFireLighthouse, LadderFromScaleAndFireByPass) {
    struct Case {
        float scale;
        bool ladder;
    };
    for (const Case& c : std::initializer_list<Case>{{1.0f, true}, {0.85f, true}, {0.849f, false}}) {
        const Vec3 b = kGraveyardLighthousePos;
        const float s = c.scale;
        MeshBatch ladder;
        ladder.add_climbable_ladder(b + Vec3{0.85f * s, 1.1f * s, -1.92f * s}, b + Vec3{0.62f * s, 11.35f * s, -1.36f * s},
                                    {0.0f, 0.0f, -1.0f}, 0.52f * s, true);
        EXPECT_EQ(holds_run(lighthouse(MeshFilterMode::All, s).vertices, ladder.vertices), c.ladder) << s;
    }
    // Without an effect batch the fire is two flickering boxes.
    const float w = lighthouse_flicker(0.5f);
    const Vec3 outer{0.18f * w, w, 0.54f * w};
    EXPECT_EQ(lighthouse_glow_count(lighthouse(MeshFilterMode::All, 1.0f).vertices, outer), mesh_test::kBoxVerts);
    EXPECT_EQ(lighthouse_glow_count(lighthouse(MeshFilterMode::DynamicOnly, 1.0f).vertices, outer), mesh_test::kBoxVerts);
    // The static and building rebuilds leave the fire out but keep the spire.
    const Vec3 spire{0.2f, 0.38f, 0.34f};
    for (const MeshFilterMode m : {MeshFilterMode::StaticOnly, MeshFilterMode::DestructibleOnly}) {
        const MeshBatch b = lighthouse(m, 1.0f);
        EXPECT_EQ(lighthouse_glow_count(b.vertices, outer), 0u) << int(m);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
    }
    EXPECT_GT(lighthouse_glow_count(lighthouse(MeshFilterMode::StaticOnly, 1.0f).vertices, spire), 0u);
    // Inside a caller's dynamic scope the frame's all-but-buildings pass keeps it.
    MeshBatch scoped;
    scoped.filter_mode = static_cast<uint8_t>(MeshFilterMode::NoDestructible);
    scoped.dynamic_scope_depth = 1;
    scoped.add_soul_fire_lighthouse(kGraveyardLighthousePos, 0.5f, 1.0f);
    EXPECT_EQ(lighthouse_glow_count(scoped.vertices, outer), mesh_test::kBoxVerts);
    EXPECT_EQ(scoped.dynamic_scope_depth, 1);
    // The flicker spans 0.72 .. 1.
    EXPECT_NEAR(lighthouse_flicker(kPi / 2 / 3.8f), 1.0f, 1e-6f);
    EXPECT_NEAR(lighthouse_flicker(3 * kPi / 2 / 3.8f), 0.72f, 1e-6f);
}

TEST(WarTable, OneDynamicPiece) {
    MeshBatch s;
    s.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    s.add_rts_war_table_prop({3.4f, 0.0f, -8.2f}, 0.0f);
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_EQ(s.dynamic_scope_depth, 0);
    MeshBatch d;
    d.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    d.add_rts_war_table_prop({3.4f, 0.0f, -8.2f}, 0.0f);
    EXPECT_EQ(d.dynamic_scope_depth, 0);
    // Ten boxes and two marker tubes; the legs first, -x -z first.
    ASSERT_EQ(d.vertices.size(), 10 * mesh_test::kBoxVerts + 2 * mesh_test::tube_verts(8));
    float xmax = -1e9f, zmax = -1e9f;
    for (size_t i = 0; i < mesh_test::kBoxVerts; ++i)
        xmax = std::max(xmax, pos_of(d.vertices[i]).x), zmax = std::max(zmax, pos_of(d.vertices[i]).z);
    EXPECT_NEAR(xmax, 3.4f - 0.74f + 0.06f, 1e-5f);
    EXPECT_NEAR(zmax, -8.2f - 0.46f + 0.06f, 1e-5f);
    EXPECT_FLOAT_EQ(war_table_pulse(0.0f), 0.84f);
}

TEST(TavernChair, BackStandsAtLocalPlusZ) {
    MeshBatch b;
    procgen::emit_tavern_chair(b, {-11.4f, 0.8f, 57.4f}, -kPi / 2, {0.36f, 0.24f, 0.14f}, procgen::BuildingMatCodes{});
    // The top back rail (the last block but one) turned a quarter turn
    // clockwise: local +z becomes world -x.
    ASSERT_FALSE(b.vertices.empty());
    float top = -1e9f, x_at_top = 0.0f;
    for (const GpuVertex& v : b.vertices)
        if (v.pos[1] > top) top = v.pos[1], x_at_top = v.pos[0];
    EXPECT_NEAR(top, 0.8f + 0.94f, 2e-3f);  // the tilted post's rim
    EXPECT_LT(x_at_top, -11.4f - 0.2f);
    // The timber code is the only one read: the legs carry 4 + 0.92.
    size_t legs = 0;
    for (const GpuVertex& v : b.vertices) legs += v.col[3] == 4.92f;
    MeshBatch open;
    open.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.01f, 0.01f, {1, 1, 1}, 5, 3.0f, 0.0f, false);
    EXPECT_EQ(legs, 4 * open.vertices.size());
}

procgen::GiantCrystalBeam beam(const Vec3& a, const Vec3& b, bool span) {
    procgen::GiantCrystalBeam g;
    g.start = a;
    g.end = b;
    g.radius = 1.5f;
    g.walkable = span ? 1 : 0;
    g.core_color = {0.3f, 0.4f, 0.6f};
    g.glow_color = {0.5f, 0.8f, 1.0f};
    return g;
}

TEST(CrystalBeam, LengthsAxesAndGlow) {
    struct Case {
        const char* name;
        Vec3 a, b;
        bool span;
        size_t tris;  // 6 sides x (2 + tip + cap), then the glow boxes
    };
    for (const Case& c : std::initializer_list<Case>{
             {"shorter than 0.5 m", {0, 0, 0}, {0.49f, 0, 0}, false, 0},
             {"pillar", {0, 0, 0}, {0, 6, 0.2f}, false, 24 + 3 * 12},
             {"span", {0, 2, 0}, {9, 2, 0}, true, 24 + 3 * 12},
             {"tilted pillar", {1, 0, 1}, {3, 5, 2}, false, 24 + 3 * 12},
         }) {
        MeshBatch b;
        b.add_giant_hexagonal_crystal_beam(beam(c.a, c.b, c.span), 0.3f);
        ASSERT_EQ(b.vertices.size(), 3 * c.tris) << c.name;
        if (c.tris == 0) continue;
        // Every side and tip normal is a unit vector; no NaN anywhere.
        for (const GpuVertex& v : b.vertices) {
            const Vec3 n = mesh_test::normal_of(v);
            const float len = length(n);
            EXPECT_TRUE(std::isfinite(len)) << c.name;
            EXPECT_TRUE(len == 0.0f || std::fabs(len - 1.0f) < 1e-4f) << c.name;
        }
        // The base caps face back along the axis.
        const Vec3 d = normalize_or_zero(c.b - c.a);
        EXPECT_NEAR(dot(mesh_test::normal_of(b.vertices[3 * 3]), d), -1.0f, 1e-5f) << c.name;
    }
    // A span's crystal sits below its line: its top corner near the line.
    MeshBatch s;
    s.add_giant_hexagonal_crystal_beam(beam({0, 2, 0}, {9, 2, 0}, true), 0.0f);
    float top = -1e9f;
    for (size_t i = 0; i < 24 * 3; ++i) top = std::max(top, pos_of(s.vertices[i]).y);
    EXPECT_NEAR(top, 2.0f - 0.004f, 1e-4f);
    // The glow pulses with the start's x.
    EXPECT_FLOAT_EQ(crystal_beam_pulse(0.0f, 0.0f), 0.88f);
    EXPECT_NE(crystal_beam_pulse(0.0f, 5.0f), crystal_beam_pulse(0.0f, 0.0f));
}

TEST(HubProps, GoldenBytes) {
    MeshBatch chair, stand, light, table;
    procgen::emit_tavern_chair(chair, {-9.4f, 0.8f, 57.4f}, kPi / 2, {0.36f, 0.24f, 0.14f}, procgen::BuildingMatCodes{});
    stand.add_armory_stand_prop({-16.2f, 0.8f, 54.2f}, kPi, 4);
    light.add_soul_fire_lighthouse(kGraveyardLighthousePos, 1.25f, 1.0f);
    table.add_rts_war_table_prop({-3.4f, 0.0f, 11.6f}, 0.6f);
    MeshBatch beams;
    beams.add_giant_hexagonal_crystal_beam(beam({1, 0, 1}, {3, 5, 2}, false), 0.7f);
    beams.add_giant_hexagonal_crystal_beam(beam({0, 2, 0}, {9, 2.5f, 1}, true), 0.7f);
    struct Golden {
        const char* name;
        uint64_t got, want;
    };
    for (const Golden& g : std::initializer_list<Golden>{
             {"chair", vertex_digest(chair.vertices), 0x6e83b801c2f8b31dull},
             {"armour stand", vertex_digest(stand.vertices), 0x94f429a50caed966ull},
             {"lighthouse", vertex_digest(light.vertices), 0x1011fc87fab8bc33ull},
             {"war table", vertex_digest(table.vertices), 0x13f95fd7042474c5ull},
             {"crystal beams", vertex_digest(beams.vertices), 0x1c2332caab38bd5eull},
         })
        EXPECT_EQ(g.got, g.want) << g.name << std::hex << " 0x" << g.got;
}

}  // namespace
}  // namespace tw
