/*
 * Draws one weapon into an empty batch from a set of named arguments and compares what comes out.
 * The tests start from the defaults in Args, change the fields they are about, and look at the
 * return flag, the vertex count or a digest; the other arguments of the call are fixed, so a
 * difference can come from those fields alone. The golden test bypasses that helper and puts its
 * weapons into one batch under an active object frame, which must come back unchanged.
 */
#include "client/mesh/characters/martial_weapon_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace tw::martial_weapon_mesh_test {
namespace {

struct Args {
    WeaponKind kind = 7;
    ElementKind element = 2;
    uint8_t charge_count = 0, phase = 0, style = 0, variant = 0, ammo = 0, spin = 0;
    uint16_t style_word = 0;
    uint8_t club_bone = 0;
    AttackKind attack = AttackKind::None;
};

struct WeaponDrawn {
    bool drew;
    std::vector<GpuVertex> v;
};
WeaponDrawn draw_weapon(const Args& a) {
    MeshBatch b;
    const bool drew = vfx::add_martial_weapon_mesh(b, mesh_test::test_frame(), a.kind, 0.4f, a.element, a.charge_count,
                                                   a.phase, 3.0f, 4.9f, -0.95f, a.style, a.variant, a.ammo, a.spin,
                                                   a.style_word, a.club_bone, a.attack, 38.94f, 40.94f, 42.94f);
    return {drew, b.vertices};
}
uint64_t digest(const Args& a) { return mesh_test::vertex_digest(draw_weapon(a).v); }

// Kind 1 needs the half-sword bit: 0xFFFD sets each bit but 0x0002 and is still refused. For kind
// 2 even 0xFFFF changes nothing. A refused kind must leave the batch empty as well as return
// false.
TEST(MartialWeapon, WhichKindsItDraws) {
    struct Case {
        const char* name;
        WeaponKind kind;
        uint16_t style_word;
        bool drawn;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no weapon", 0, 0, false},
             {"Zweihander held plainly", 1, 0, false},
             {"Zweihander with other style bits", 1, 0xFFFD, false},
             {"Zweihander at the half-sword grip", 1, vfx::kStyleHalfSword, true},
             {"kind 2", 2, 0xFFFF, false},
             {"kind 3", 3, 0, false},
             {"kind 4", 4, 0, false},
             {"kind 5", 5, 0, false},
             {"kind 6", 6, 0, false},
             {"wand", 7, 0, true},
             {"the last, the lance", 23, 0, true},
             {"kind 24", 24, 0, false},
             {"kind 255", 255, 0xFFFF, false},
         }) {
        Args a;
        a.kind = c.kind;
        a.style_word = c.style_word;
        const WeaponDrawn d = draw_weapon(a);
        EXPECT_EQ(d.drew, c.drawn) << c.name;
        EXPECT_EQ(d.v.empty(), !c.drawn) << c.name;
    }
    for (int kind = 7; kind <= 23; ++kind) {
        Args a;
        a.kind = static_cast<WeaponKind>(kind);
        EXPECT_TRUE(draw_weapon(a).drew) << kind;
    }
}

TEST(MartialWeapon, HalfSwordReversesOnlyInOverheadStrikes) {
    Args a;
    a.kind = 1;
    a.style_word = vfx::kStyleHalfSword;
    a.attack = AttackKind::Overhead;
    // Two reference digests, shown to differ first; otherwise the loop below would pass even if
    // the attack had no effect.
    const uint64_t reversed = digest(a);
    a.attack = AttackKind::None;
    const uint64_t held = digest(a);
    EXPECT_NE(reversed, held);
    for (const AttackKind k : {AttackKind::Overhead, AttackKind::AltOverhead, AttackKind::None, AttackKind::Slash,
                               AttackKind::AltSlash, AttackKind::Stab}) {
        a.attack = k;
        const bool reverses = k == AttackKind::Overhead || k == AttackKind::AltOverhead;
        EXPECT_EQ(digest(a), reverses ? reversed : held) << static_cast<int>(k);
    }
}

// The phase is read as a share of 255: from about 0.15 up it lights all three rings, and below
// that the count does, capped at 3.
TEST(MartialWeapon, ConduitRingsLightByChargeOrCount) {
    struct Case {
        uint8_t phase, count;
        size_t lit;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 9, 3},
             {38, 0, 0},   // 0.149 of full
             {39, 0, 3},   // 0.153 of full
             {255, 0, 3},
         }) {
        Args a;
        a.kind = 8;
        a.phase = c.phase;
        a.charge_count = c.count;
        size_t unlit_boxes = 0;
        // Counts vertices, not boxes: a zero normal marks an unlit one. With count 9 that is 3
        // rings and the spark, 4 * kBoxVertices.
        for (const GpuVertex& g : draw_weapon(a).v) unlit_boxes += mesh_test::normal_of(g) == Vec3{} ? 1 : 0;
        EXPECT_EQ(unlit_boxes, (c.lit + 1) * mesh_test::kBoxVertices) << int(c.phase) << " " << int(c.count);  // + the spark
    }
}

TEST(MartialWeapon, ElementsAboveThreeGlowAsAether) {
    Args a;
    a.kind = 7;
    a.element = 3;
    const uint64_t aether = digest(a);
    a.element = 9;
    EXPECT_EQ(digest(a), aether);
    // Shows that the element reaches the mesh at all, without which the equality above would prove
    // nothing.
    a.element = 2;
    EXPECT_NE(digest(a), aether);
}

// The pair holds the phase at which the bow is fully drawn, 45 for kind 13 and 99 for kind 14.
// Phase 255 looks the same and 2 less looks different, so the limit lies above 43 or 97.
TEST(MartialWeapon, BowDrawByPhase) {
    for (const auto& [kind, full] : {std::pair{WeaponKind{13}, uint8_t{45}}, std::pair{WeaponKind{14}, uint8_t{99}}}) {
        Args a;
        a.kind = kind;
        a.phase = 200;
        const uint64_t rest = digest(a);
        a.phase = 0;
        EXPECT_EQ(digest(a), rest) << "undrawn ignores the phase";
        a.style = vfx::kBowDrawing;
        a.phase = full;
        const uint64_t drawn = digest(a);
        a.phase = 255;
        EXPECT_EQ(digest(a), drawn) << int(kind) << " full draw_weapon";
        a.phase = static_cast<uint8_t>(full - 2);
        EXPECT_NE(digest(a), drawn) << int(kind) << " not yet full";
    }
}

TEST(MartialWeapon, BurningPitchArrowAndWhirlShowBothFaces) {
    Args a;
    a.kind = 14;
    a.variant = 2;
    a.style = vfx::kBowDrawing;
    // Still short of kind 14's full draw at 99; both bows share it, so the flames are the whole
    // difference in count.
    a.phase = 60;
    const size_t cold = draw_weapon(a).v.size();
    a.style |= vfx::kBowArrowBurning;
    const std::vector<GpuVertex> hot = draw_weapon(a).v;
    // 5 tongues * 3 triangles * 2 faces * 3 corners = 90 more vertices, appended last, which is
    // why the loop can start at triangle cold / 3 and step by pairs.
    ASSERT_EQ(hot.size(), cold + 5 * 18);
    for (size_t t = cold / 3; t < hot.size() / 3; t += 2) {
        const Vec3 f = mesh_test::winding_normal(hot, t), b = mesh_test::winding_normal(hot, t + 1);
        EXPECT_GT(length(f), 0.0f);
        EXPECT_LT(length(f + b), 1e-9f);
    }
    // A broadhead does not burn.
    a.variant = 0;
    // The burning bit is still set in a.style here; the next line clears it for the comparison.
    const size_t broad_hot = draw_weapon(a).v.size();
    a.style = vfx::kBowDrawing;
    EXPECT_EQ(draw_weapon(a).v.size(), broad_hot);
    // The sling's ribbon: eight wedges of two triangles, each seen from both sides.
    Args s;
    s.kind = 15;
    const size_t still = draw_weapon(s).v.size();
    s.style = vfx::kSlingWhirlBright;
    EXPECT_EQ(draw_weapon(s).v.size(), still + 8 * 4 * 3);
}

TEST(MartialWeapon, GoldenBytesAndTheObjectFrameKept) {
    MeshBatch b;
    b.object_frame_active = 1;
    b.object_frame = Transform{{0.5f, 1.0f, -2.0f}, Quat::from_axis_angle({0, 1, 0}, 0.4f)};
    const Transform saved = b.object_frame;
    for (int kind = 1; kind <= 23; ++kind) {
        // Style 0 goes with ammo 0, then 0x3B with ammo 3. Kinds 2 to 6 pass through the loop too,
        // so one that began to draw would change the digest.
        for (const uint8_t s : {uint8_t{0}, uint8_t{0x3B}}) {
            vfx::add_martial_weapon_mesh(b, mesh_test::test_frame(), static_cast<WeaponKind>(kind), 0.6f,
                                         static_cast<ElementKind>(kind % 5), 1, 70, 3.0f, 4.9f, -0.95f, s,
                                         static_cast<uint8_t>(kind), s == 0 ? 0 : 3, 0x80, 0x000A,
                                         static_cast<uint8_t>(kind), AttackKind::Overhead, 38.94f, 40.94f, 42.94f);
        }
    }
    EXPECT_EQ(b.object_frame_active, 1);
    EXPECT_EQ(b.object_frame, saved);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 14600481438037126543ull);
}

}  // namespace
}  // namespace tw::martial_weapon_mesh_test
