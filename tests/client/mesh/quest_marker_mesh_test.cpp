/*
 * Checks the exclamation and question marks that float over quest givers, first as bare meshes and
 * then as placed in the world. The mesh tests call the two builders through one function pointer
 * type and use the fixed vertex order to pick out single corners, caps and the dot. The later
 * tests make combatants carrying a quest code, run the emitter over a snapshot, and compare its
 * output with marks assembled separately from the expected style, height and spin. Vertex order
 * matters throughout, because indices and digests both depend on it.
 */
#include "client/mesh/props/quest_marker_mesh.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw::quest_marker_mesh_test {
namespace {

using Builder = void (*)(MeshBatch&, const Transform&, const Vec3&, float, float);

// The bar has 12 sectors, each with two side triangles (6 vertices) and one triangle in either
// cap, which makes 144. The dot's vertices begin right after, so this also serves as an offset.
constexpr size_t kBarVerts = 12 * (6 + 3 + 3);
// The hook is a tube of 30 rings of 12 quads, then two cap fans of 12 triangles: 2160 + 72 = 2232
// vertices.
constexpr size_t kHookVerts = 30 * 12 * 6 + 2 * 12 * 3;
const Vec3 kGold{1.0f, 0.82f, 0.2f};
constexpr float kMaterial = 6.5f;

// Without an explicit frame the mesh goes through the shared test frame; tests that read
// coordinates pass an identity Transform, so positions come back in the mark's own space.
std::vector<GpuVertex> build(Builder fn, float scale, const Transform& f = mesh_test::test_frame()) {
    MeshBatch b;
    fn(b, f, kGold, scale, kMaterial);
    return b.vertices;
}

TEST(QuestMarkerMesh, CountsColourMaterialAndNoLocalPosition) {
    const size_t dot = mesh_test::ell_verts(5, 10);
    struct Case { const char* name; Builder fn; size_t want; };
    for (const Case& c : {Case{"exclamation", build_quest_exclamation_mesh, kBarVerts + dot},
                          Case{"question", build_quest_question_mesh, kHookVerts + dot}}) {
        const std::vector<GpuVertex> v = build(c.fn, 1.3f);
        ASSERT_EQ(v.size(), c.want) << c.name;
        for (const GpuVertex& g : v) {
            EXPECT_EQ(mesh_test::colour_of(g), kGold) << c.name;
            EXPECT_EQ(g.col[3], kMaterial) << c.name;
            // Marks leave the local position at zero, so nothing downstream can rely on it for
            // them.
            EXPECT_EQ(mesh_test::local_of(g), Vec3{}) << c.name;
        }
    }
}

TEST(QuestMarkerMesh, TinyScaleAndRejectedPassAppendNothing) {
    for (Builder fn : {build_quest_exclamation_mesh, build_quest_question_mesh}) {
        // The cutoff is inclusive: a scale of 0.0001 draws nothing while 0.00011 does, and
        // negative scales fall under the same rule.
        EXPECT_TRUE(build(fn, 0.0001f).empty());
        EXPECT_TRUE(build(fn, -1.0f).empty());
        EXPECT_FALSE(build(fn, 0.00011f).empty());
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);  // no dynamic scope open
        fn(b, Transform{}, kGold, 1.0f, kMaterial);
        EXPECT_TRUE(b.vertices.empty());
    }
}

TEST(QuestMarkerMesh, BarIsWiderAtTheTopWithHorizontalSideNormals) {
    const float scale = 2.0f;
    const std::vector<GpuVertex> v = build(build_quest_exclamation_mesh, scale, Transform{});
    // Sector k = 1: side (b1, b0, t0), (b1, t0, t1), bottom cap, top cap.
    const Vec3 b1 = mesh_test::pos_of(v[0]), b0 = mesh_test::pos_of(v[1]), t0 = mesh_test::pos_of(v[2]);
    EXPECT_NEAR(b0.x, 0.036f * scale, 1e-6f);
    EXPECT_NEAR(b0.y, 0.02f * scale, 1e-6f);
    EXPECT_NEAR(t0.x, 0.068f * scale, 1e-6f);
    EXPECT_NEAR(t0.y, 0.42f * scale, 1e-6f);
    // Twelve sectors step by 30 degrees, so b1 lies at cos 30 = 0.866 and sin 30 = 0.5 of the
    // bottom radius, and b0 lies on the x axis.
    EXPECT_NEAR(b1.x, 0.036f * scale * 0.8660254f, 1e-6f);
    EXPECT_NEAR(b1.z, 0.036f * scale * 0.5f, 1e-6f);
    // The normal stays horizontal although the side leans outwards from 0.036 to 0.068, so shading
    // ignores the taper.
    EXPECT_EQ(mesh_test::normal_of(v[1]), (Vec3{1.0f, 0.0f, 0.0f}));
    // Within a sector the side takes vertices 0 to 5, the bottom cap 6 to 8 and the top cap 9 to
    // 11. Each cap triangle starts at its centre, at heights 0.02 * 2 = 0.04 and 0.42 * 2 = 0.84.
    EXPECT_EQ(mesh_test::normal_of(v[6]), (Vec3{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(mesh_test::pos_of(v[6]), (Vec3{0.0f, 0.04f, 0.0f}));
    EXPECT_EQ(mesh_test::normal_of(v[9]), (Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(mesh_test::pos_of(v[9]), (Vec3{0.0f, 0.84f, 0.0f}));
    // The dot follows the bar, centred 0.15 below the frame.
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = kBarVerts; i < v.size(); ++i) {
        lo = std::min(lo, v[i].pos[1]);
        hi = std::max(hi, v[i].pos[1]);
    }
    EXPECT_NEAR((lo + hi) * 0.5f, -0.15f * scale, 1e-5f);
    // The dot's vertical radius is 0.056, so at scale 2 it spans 0.224.
    EXPECT_NEAR(hi - lo, 2.0f * 0.056f * scale, 1e-5f);
}

TEST(QuestMarkerMesh, HookStartsAtPointOneTaperedAndEndsAtPointSevenFull) {
    const std::vector<GpuVertex> v = build(build_quest_question_mesh, 1.0f, Transform{});
    // The start cap fan's centre is control point 1, its rim at 72 % radius
    // with the depth squeezed to 0.86; the end cap's centre is point 7.
    const size_t start_cap = 30 * 12 * 6, end_cap = start_cap + 12 * 3;
    EXPECT_EQ(mesh_test::pos_of(v[start_cap]), (Vec3{-0.13f, 0.30f, 0.0f}));
    EXPECT_NEAR(length(mesh_test::pos_of(v[end_cap]) - Vec3{0.0f, -0.02f, 0.0f}), 0.0f, 1e-7f);
    float max_depth_start = 0.0f, max_width_end = 0.0f;
    // A fan triangle is centre first, then rim, so 3 * i + 1 walks the twelve rim points. Depth is
    // measured at the start and width at the end, because the squeeze acts on z.
    for (size_t i = 0; i < 12; ++i) {
        const Vec3 rim = mesh_test::pos_of(v[start_cap + 3 * i + 1]) - Vec3{-0.13f, 0.30f, 0.0f};
        max_depth_start = std::max(max_depth_start, std::fabs(rim.z));
        const Vec3 rim_end = mesh_test::pos_of(v[end_cap + 3 * i + 1]) - Vec3{0.0f, -0.02f, 0.0f};
        max_width_end = std::max(max_width_end, std::fabs(rim_end.x));
    }
    EXPECT_NEAR(max_depth_start, 0.052f * 0.72f * 0.86f, 1e-6f);
    EXPECT_NEAR(max_width_end, 0.052f, 1e-4f);  // the end leans slightly off vertical
    // The end cap faces along the curve (down), the start cap back against
    // the hook's rise from point 1 towards point 2 (down and left).
    EXPECT_NEAR(mesh_test::normal_of(v[end_cap]).y, -1.0f, 1e-3f);
    EXPECT_LT(mesh_test::normal_of(v[start_cap]).x, 0.0f);
    EXPECT_LT(mesh_test::normal_of(v[start_cap]).y, 0.0f);
}

TEST(QuestMarkerMesh, GoldenBytes) {
    EXPECT_EQ(mesh_test::vertex_digest(build(build_quest_exclamation_mesh, 1.25f)), 13978700133879842355ull);
    EXPECT_EQ(mesh_test::vertex_digest(build(build_quest_question_mesh, 1.25f)), 3366738538039291983ull);
}

}  // namespace
}  // namespace tw::quest_marker_mesh_test

#include "shared/base/float_math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::quest_marker_mesh_test {
namespace {

// Packs the quest code into bits 2 to 4 of the HUD byte, with 0x21 setting bits 0 and 5 as
// neighbours. Code 1 becomes 0x25; a reader that forgets to mask would see the wrong code. The
// body scale is stored in pose_rate.
CombatantState giver(uint64_t id, uint8_t code, const Vec3& pos, float scale = 1.0f) {
    CombatantState c;
    c.entity_id = id;
    c.pos = pos;
    cf::hud_bits(c) = static_cast<uint8_t>(code << 2 | 0x21);  // disposition and typing bits around it
    c.pose_rate = scale;
    return c;
}

// The mark over one combatant, built alone as the rule says.
std::vector<GpuVertex> lone_mark(const CombatantState& c, float time) {
    struct Style {
        Builder fn;
        float scale;
        Vec3 colour;
    };
    // Indexed by the mark code. Entry 0 has a null builder, so lone_mark must be called only for
    // combatants that do have a mark.
    const Style styles[5] = {{nullptr, 0, {}},
                             {build_quest_exclamation_mesh, 0.85f, {1.0f, 0.82f, 0.16f}},
                             {build_quest_question_mesh, 0.78f, {0.76f, 0.80f, 0.86f}},
                             {build_quest_question_mesh, 0.85f, {1.0f, 0.84f, 0.18f}},
                             {build_quest_exclamation_mesh, 0.85f, {0.35f, 0.78f, 1.0f}}};
    const Style& s = styles[combatant_quest_mark(c)];
    const float id = static_cast<float>(c.entity_id);
    // The mark spins at 1.15 rad/s, and 0.4 rad per entity id keeps neighbours out of step: id 11
    // at time 1.75 stands at 2.0125 + 4.4 = 6.4125 rad.
    const Transform f{c.pos + Vec3{0, quest_mark_height(pose_fields::body_scale(c), c.entity_id, time), 0},
                      Quat::from_axis_angle({0, 1, 0}, 1.15f * time + 0.4f * id)};
    MeshBatch b;
    s.fn(b, f, s.colour, s.scale, 2.98f);
    return b.vertices;
}

TEST(QuestMarkers3d, CodesStylesAndWhoGetsNone) {
    WorldSnapshotMsg snap;
    // Ids 11 to 14 cover the four valid codes. The rest must get no mark: code 0, the out-of-range
    // codes 5 and 7, a shattered giver (18) and the local player (19), the last two despite valid
    // codes.
    snap.combatants = {giver(11, 1, {1, 0, 2}), giver(12, 2, {3, 0, 2}), giver(13, 3, {5, 0, 2}),
                       giver(14, 4, {7, 0, 2}), giver(15, 0, {9, 0, 2}), giver(16, 5, {9, 0, 4}),
                       giver(17, 7, {9, 0, 6}), giver(18, 1, {9, 0, 8}), giver(19, 3, {9, 0, 9})};
    snap.combatants[7].phase = CombatPhase::Shattered;
    const uint64_t local = 19;
    MeshBatch b;
    emit_quest_markers_3d(b, snap, local, 1.75f);
    std::vector<GpuVertex> want;
    // Expected marks are joined in snapshot order, since the emitter appends to one batch and the
    // digest covers the whole sequence.
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<GpuVertex> m = lone_mark(snap.combatants[i], 1.75f);
        want.insert(want.end(), m.begin(), m.end());
    }
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), mesh_test::vertex_digest(want));
}

TEST(QuestMarkers3d, HeightByBodyScale) {
    struct Case {
        float scale, rest;
    };
    // Rest height is 2.38 times the body scale, clamped to 0.65..2.5: 0.5 gives 1.547 and 4.0
    // gives 5.95. Scales 0 and 0.1 count as unset and are treated as 1, so they do not fall to the
    // lower clamp.
    for (const Case& c : {Case{0.0f, 2.38f}, Case{0.1f, 2.38f}, Case{0.5f, 1.547f}, Case{1.0f, 2.38f},
                          Case{4.0f, 5.95f}, Case{2.5f, 5.95f}}) {
        // At a time and id where the bob is 0.
        EXPECT_NEAR(quest_mark_height(c.scale, 0, 0.0f), c.rest, 1e-6f) << c.scale;
        // The bob is added after scaling, so a large body does not bob further. Id 3 at time 0.4
        // has phase 1.0 + 2.1 = 3.1.
        const float bob = 0.065f * sin_f(2.5f * 0.4f + 0.7f * 3.0f);
        EXPECT_NEAR(quest_mark_height(c.scale, 3, 0.4f), c.rest + bob, 1e-6f) << c.scale;
    }
}

TEST(QuestMarkers3d, Golden) {
    WorldSnapshotMsg snap;
    // Body scales of 0.5 and 1.4 bring both the height clamp and plain scaling into the digest,
    // and local id 0 matches neither giver, so both are drawn.
    snap.combatants = {giver(101, 1, {-3, 1, 4}, 0.5f), giver(202, 3, {6, 0.5f, -2}, 1.4f)};
    MeshBatch b;
    emit_quest_markers_3d(b, snap, 0, 3.25f);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 0xdef45045be0c1fcfull) << std::hex << "0x" << mesh_test::vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw::quest_marker_mesh_test
