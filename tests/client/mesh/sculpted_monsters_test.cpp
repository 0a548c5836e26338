// The arachnid and the barrow hound: who is drawn as which, scales and
// palettes, gaits, poses, the proxy card and range, and golden digests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "client/mesh/creatures/sculpted_monsters.h"
#include "shared/protocol/combatant_fields.h"
#include "tests/client/mesh/mesh_test_support.h"

namespace tw {
namespace {

using mesh_test::normal_of;
using mesh_test::pos_of;

// Builds a default state that differs only in what the drawing code is asked about. The name is
// cut to fit its field and stays terminated, body_kind carries the variant and pose_rate carries
// the drawing scale, where 0 stands for no scale given.
CombatantState named(const char* name, uint8_t variant = 0, float scale = 0.0f) {
    CombatantState s;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.body_kind = variant;
    s.pose_rate = scale;
    return s;
}

// Each row is asked twice. With the flag false the name or variant decides, without regard to
// ASCII case and with the word found anywhere in the name; with it true both predicates answer
// yes, even for a plain Skeleton that matches neither.
TEST(SculptedMonsters, WhoIsDrawnAsWhich) {
    struct Case { const char* name; uint8_t variant; bool arachnid, hound; };
    const Case cases[] = {
        {"Brood Spiderling", 0, true, false},
        {"SPIDER", 0, true, false},
        {"Skitter-Maw", 0, true, false},
        {"the BroodMother", 0, true, false},
        {"Brood Sp\xc3\xae" "der", 0, false, false},  // an accented letter is not folded
        {"Skeleton", 8, true, false},
        {"Skeleton", 9, true, false},
        {"Barrow Hound", 0, false, true},
        {"grey WOLF", 0, false, true},
        {"hOuNd", 0, false, true},
        {"wo lf", 0, false, false},
        {"Skeleton", 3, false, false},  // the hound's variant alone is not a hound
        {"Skeleton", 0, false, false},
    };
    for (const Case& c : cases) {
        const CombatantState s = named(c.name, c.variant);
        EXPECT_EQ(is_arachnid_combatant(s, false), c.arachnid) << c.name;
        EXPECT_EQ(is_barrow_hound_combatant(s, false), c.hound) << c.name;
        EXPECT_TRUE(is_arachnid_combatant(s, true)) << c.name;
        EXPECT_TRUE(is_barrow_hound_combatant(s, true)) << c.name;
    }
    // A name filling its whole field is read only within it.
    CombatantState full;
    // Every byte of the field is filled, so there is no terminator left. A search that waited for
    // one would run on into the fields after the name.
    for (char& ch : full.name) ch = 'x';
    EXPECT_FALSE(is_barrow_hound_combatant(full, false));
}

// Both functions are asked about every state, whatever its name, so the rows also show where their
// limits part. A given scale is held to 0.45 to 3.2 for the arachnid and 0.55 to 2.5 for the
// hound: 3 stays 3.0 for the first and becomes 2.5 for the second. Only a scale of 0 falls back to
// the defaults.
TEST(SculptedMonsters, Scales) {
    struct Case { const char* name; CombatantState s; float arachnid, hound; };
    const Case cases[] = {
        {"no scale, plain", named("Spider"), 0.72f, 1.0f},
        {"no scale, broodmother", named("Broodmother"), 1.85f, 1.0f},
        {"no scale, variant 9", named("x", 9), 1.85f, 1.0f},
        {"scale 5", named("Spider", 0, 5.0f), 3.2f, 2.5f},
        {"scale 3", named("Hound", 0, 3.0f), 3.0f, 2.5f},
        {"scale 0.2", named("Spider", 0, 0.2f), 0.45f, 0.55f},
        {"scale 1.2", named("Spider", 0, 1.2f), 1.2f, 1.2f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(arachnid_scale(c.s), c.arachnid) << c.name;
        EXPECT_FLOAT_EQ(barrow_hound_scale(c.s), c.hound) << c.name;
    }
    // The big form starts at 1.45 itself, so the limit is inclusive.
    EXPECT_TRUE(arachnid_big_form(named("Spider", 0, 1.45f)));
    EXPECT_FALSE(arachnid_big_form(named("Spider", 0, 1.44f)));
}

TEST(SculptedMonsters, ArachnidPaletteByHitMeter) {
    // The meters sit on either side of two separate steps. The body changes between 25 and 26 but
    // the eyes only between 40 and 41, so 26 to 40 pairs the second body with the first eye
    // colour. The comparisons are exact, which leaves no room for a blend near a step.
    struct Case { uint8_t meter; Vec3 body, eye; };
    const Case cases[] = {
        {0, {0.17f, 0.14f, 0.21f}, {0.28f, 1.04f, 0.52f}},
        {25, {0.17f, 0.14f, 0.21f}, {0.28f, 1.04f, 0.52f}},
        {26, {0.28f, 0.19f, 0.16f}, {0.28f, 1.04f, 0.52f}},
        {40, {0.28f, 0.19f, 0.16f}, {0.28f, 1.04f, 0.52f}},
        {41, {0.28f, 0.19f, 0.16f}, {1.15f, 0.46f, 0.14f}},
    };
    for (const Case& c : cases) {
        const ArachnidPalette p = arachnid_palette(c.meter);
        EXPECT_TRUE(p.body == c.body) << int(c.meter);
        EXPECT_TRUE(p.eye == c.eye) << int(c.meter);
    }
    EXPECT_TRUE(arachnid_palette(26).pale == (Vec3{0.58f, 0.48f, 0.40f}));
    EXPECT_TRUE(arachnid_palette(10).joints == (Vec3{0.27f, 0.21f, 0.30f}));
}

// The trot pairs front-left with rear-right up to 4.2 m/s; from 6.6 m/s the
// full rotary gallop.
TEST(SculptedMonsters, HoundGaitPattern) {
    // The row at 5.4 lies halfway between 4.2 and 6.6, so each leg has the mean of its trot and
    // gallop phases: leg 1 gives (0.5 + 0.18) / 2 = 0.34 and leg 3 gives (0 + 0.52) / 2 = 0.26.
    // The rows at 0 and 9 show that the blend is held at both ends.
    struct Case { float speed; float want[4]; };
    const Case cases[] = {
        {0.0f, {0.0f, 0.5f, 0.5f, 0.0f}},
        {4.2f, {0.0f, 0.5f, 0.5f, 0.0f}},
        {5.4f, {0.0f, 0.34f, 0.59f, 0.26f}},
        {6.6f, {0.0f, 0.18f, 0.68f, 0.52f}},
        {9.0f, {0.0f, 0.18f, 0.68f, 0.52f}},
    };
    for (const Case& c : cases)
        for (int leg = 0; leg < 4; ++leg)
            EXPECT_NEAR(barrow_hound_leg_phase(leg, c.speed), c.want[leg], 1e-5f) << c.speed << " leg " << leg;
}

TEST(SculptedMonsters, HoundJaw) {
    struct Case { CombatPhase phase; float p, pant, want; };
    // Release moves in two stretches, from -38 to -44 at p = 0.42 and then to -2 at 0.70, where it
    // stays, as the 0.9 row shows. The two Ready rows share p = 0 and differ only in pant, which
    // swings the angle by 2 degrees either side of -7.
    const Case cases[] = {
        {CombatPhase::Release, 0.0f, 0, -38.0f},
        {CombatPhase::Release, 0.42f, 0, -44.0f},
        {CombatPhase::Release, 0.70f, 0, -2.0f},
        {CombatPhase::Release, 0.9f, 0, -2.0f},
        {CombatPhase::Windup, 0.5f, 0, -23.0f},
        {CombatPhase::Flinched, 0.25f, 0, -18.0f},
        {CombatPhase::ParryStunned, 1.0f, 0, 0.0f},
        {CombatPhase::Downed, 0.5f, 1, -18.0f},
        {CombatPhase::Shattered, 0.5f, 1, -18.0f},
        {CombatPhase::Ready, 0.0f, 1, -9.0f},
        {CombatPhase::Ready, 0.0f, -1, -5.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(barrow_hound_jaw_deg(c.phase, c.p, c.pant), c.want, 1e-4f) << int(c.phase) << " p " << c.p;
}

// An eye vertex is told from the rest by two marks together, a normal of exactly zero and the glow
// material. The counts and the eye heights in the next test rest on both.
size_t glowing_vertices(const MeshBatch& b) {
    size_t n = 0;
    for (const GpuVertex& v : b.vertices) n += (length_sq(normal_of(v)) == 0.0f && v.col[3] == kGlowMaterial);
    return n;
}

// At rest the feet stand still whatever the clock; the body does not roll;
// downed, no eyes and the legs curl over the upturned body.
TEST(SculptedMonsters, ArachnidRestAndDowned) {
    // The velocity is left at its default, which makes this the resting case, and y = 0 lets
    // heights be read straight from the vertices.
    CombatantState s = named("Spider");
    s.pos = {2, 0, -1};
    MeshBatch a, b;
    emit_sculpted_arachnid(a, s, 1.0f);
    emit_sculpted_arachnid(b, s, 2.3f);
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the
    // length of the first.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    float lowest_a = 1e9f, lowest_b = 1e9f;
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        lowest_a = std::min(lowest_a, a.vertices[i].pos[1]);
        lowest_b = std::min(lowest_b, b.vertices[i].pos[1]);
    }
    EXPECT_FLOAT_EQ(lowest_a, lowest_b);  // the claws touch the same ground
    EXPECT_EQ(glowing_vertices(a), 8u * mesh_test::kBoxVertices);
    // The body does not roll at rest: the first pair of eyes at equal heights.
    std::vector<float> eye_y;
    // Heights are gathered in the order the vertices were written, so the first kBoxVertices
    // entries are one eye and the next kBoxVertices the other of the pair.
    for (const GpuVertex& v : a.vertices)
        if (length_sq(normal_of(v)) == 0.0f && v.col[3] == kGlowMaterial) eye_y.push_back(v.pos[1]);
    float left = 0, right = 0;
    // Sums over whole boxes are compared because they do not depend on the order in which each box
    // lists its corners.
    for (size_t i = 0; i < mesh_test::kBoxVertices; ++i) left += eye_y[i], right += eye_y[i + mesh_test::kBoxVertices];
    EXPECT_NEAR(left, right, 1e-4f);
    CombatantState down = s;
    down.phase = CombatPhase::Downed;
    MeshBatch d;
    emit_sculpted_arachnid(d, down, 1.0f);
    EXPECT_EQ(glowing_vertices(d), 0u);
    float top = -1e9f;
    for (const GpuVertex& v : d.vertices) top = std::max(top, v.pos[1]);
    // 0.72 is the default scale of a plain spider, so the highest vertex must pass 0.18 * 0.72 +
    // 0.1, about 0.23.
    EXPECT_GT(top, 0.18f * 0.72f + 0.1f);  // legs above the body lying on its back
}

// The proxy card and its range, the sun-shadow-only range, the object frame
// restored, the filter honoured.
TEST(SculptedMonsters, RangesProxiesAndFrames) {
    // The expected radii grow with the drawing scale: 1.45 * 0.72 = 1.044 for the unscaled spider,
    // and 1.15 for the hound, whose default scale is 1.
    struct Case { const char* name; bool hound; float radius; };
    for (const Case& c : {Case{"spider", false, 1.45f * 0.72f}, Case{"hound", true, 1.15f}}) {
        MeshBatch b;
        b.record_shadow_ranges = 1;
        b.object_frame_active = 1;
        b.object_frame = mesh_test::test_frame();
        b.push_tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, 2.0f);  // the caller's open range
        const CombatantState s = named(c.hound ? "Hound" : "Spider");
        if (c.hound) emit_sculpted_barrow_hound(b, s, 0.5f);
        else emit_sculpted_arachnid(b, s, 0.5f);
        ASSERT_EQ(b.shadow_proxy_vertices.size(), 6u) << c.name;
        ASSERT_EQ(b.shadow_proxy_ranges.size(), 1u) << c.name;
        EXPECT_NEAR(b.shadow_proxy_ranges[0].radius, c.radius, 1e-6f) << c.name;
        EXPECT_EQ(b.shadow_proxy_ranges[0].vertex_count, 6) << c.name;
        EXPECT_EQ(b.shadow_proxy_vertices[0].col[3], -0.9f) << c.name;
        ASSERT_EQ(b.shadow_ranges.size(), 2u) << c.name;
        EXPECT_EQ(b.shadow_ranges[1].sun_shadow_only, 1) << c.name;
        // The caller's frame must be back in force afterwards, or whatever it draws next would get
        // local positions from the wrong frame.
        EXPECT_EQ(b.object_frame_active, 1) << c.name;
        EXPECT_TRUE(b.object_frame == mesh_test::test_frame()) << c.name;
        // Local positions of the parts and legs are body-relative: a toe or claw within a metre.
        EXPECT_LT(length(mesh_test::local_of(b.vertices.back())), 1.0f) << c.name;
        MeshBatch none;
        none.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);  // no dynamic scope open
        if (c.hound) emit_sculpted_barrow_hound(none, s, 0.5f);
        else emit_sculpted_arachnid(none, s, 0.5f);
        EXPECT_TRUE(none.vertices.empty()) << c.name;
    }
}

TEST(SculptedMonsters, GoldenDigests) {
    CombatantState spider = named("Broodmother");
    spider.pos = {3, 0.5f, -2};
    spider.vel = {1.2f, 0, -0.8f};
    spider.yaw = 0.6f;
    spider.pitch = 0.3f;
    spider.entity_id = 7;
    cf::gait_phase(spider) = 1.1f;
    spider.phase = CombatPhase::Release;
    spider.phase_duration = 0.5f;
    spider.phase_timer = 0.2f;
    MeshBatch a;
    emit_sculpted_arachnid(a, spider, 12.5f);
    CombatantState hound = named("Barrow Hound", 3);
    hound.pos = {-1, 0, 4};
    // The ground speed is sqrt(25 + 4), about 5.39 m/s, which falls between the trot and the full
    // gallop, so the digest covers blended leg phases too.
    hound.vel = {5.0f, 0, 2.0f};
    hound.yaw = -2.2f;
    hound.entity_id = 11;
    cf::gait_phase(hound) = -0.4f;
    MeshBatch h;
    emit_sculpted_barrow_hound(h, hound, 7.25f);
    // A failure prints the digest it got in hex. An intended change to the shape, colours or
    // materials needs that value here in place of the old one.
    EXPECT_EQ(mesh_test::vertex_digest(a.vertices), 0x53df5c5090e0292bull) << std::hex << mesh_test::vertex_digest(a.vertices);
    EXPECT_EQ(mesh_test::vertex_digest(h.vertices), 0x935e41625e159144ull) << std::hex << mesh_test::vertex_digest(h.vertices);
}

}  // namespace
}  // namespace tw
