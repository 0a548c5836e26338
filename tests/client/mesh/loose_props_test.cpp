// Loose props: the kinds' builds, the bone length rule, the budget and the
// object frame, burning skulls, and the emitted bytes.
#include "client/mesh/props/loose_props.h"

#include "client/assets/armor_sculpt_library.h"

#include "client/mesh/characters/blazing_skull_mesh.h"

#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <limits>
#include <tuple>

namespace tw {
namespace {

using mesh_test::ell_verts;
using mesh_test::kBoxVerts;
using mesh_test::local_of;
using mesh_test::test_frame;
using mesh_test::tube_verts;
using mesh_test::vertex_digest;

constexpr uint64_t kRoomy = 2000000;

LoosePropNet prop(uint8_t kind, uint8_t flags = 0, Vec3 half = {0.05f, 0.2f, 0.05f}) {
    LoosePropNet p;
    p.id = 0x123456789ABCull;
    p.kind = kind;
    p.pos = test_frame().pos;
    p.rot = test_frame().rot;
    p.half_extents = half;
    p.flags = flags;
    return p;
}

std::vector<GpuVertex> drawn(const LoosePropNet& p, float clock = 0.0f) {
    MeshBatch b;
    b.vertex_budget = kRoomy;
    b.clock = clock;
    b.add_loose_prop(p);
    return b.vertices;
}

// What a builder appends at the prop's frame, in the prop's object frame,
// on a batch of its own.
std::vector<GpuVertex> built_verts(const std::function<void(MeshBatch&, const Transform&)>& f) {
    MeshBatch b;
    const ScopedObjectFrame frame(b, test_frame());
    f(b, test_frame());
    return b.vertices;
}
size_t built(const std::function<void(MeshBatch&, const Transform&)>& f) { return built_verts(f).size(); }
size_t cylinder_verts(int segs) {
    return built([&](MeshBatch& b, const Transform& f) { b.add_cylinder_y(f, 0.1f, 0.1f, {}, segs, 1.0f); });
}

TEST(LooseProps, KindsDrawTheirBuilders) {
    const Vec3 tint = kLooseBoneTint;
    struct Case {
        const char* name;
        uint8_t kind;
        size_t verts;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"jaw", 2, built([&](MeshBatch& b, const Transform& f) { b.add_jaw(f, tint); })},
             {"ribcage", 7, built([&](MeshBatch& b, const Transform& f) { b.add_ribcage(f, tint); })},
             {"helmet", 8, built([&](MeshBatch& b, const Transform& f) { b.add_helmet(f, 2); })},
             {"iron plate", 9, built([&](MeshBatch& b, const Transform& f) { b.add_bone_armor(f, BoneId::UpperArmR, 2, 1, 100); })},
             {"vestment", 16, built([&](MeshBatch& b, const Transform& f) { b.add_bone_armor(f, BoneId::Spine, 1, 3, 100); })},
             {"skull", 1, built([&](MeshBatch& b, const Transform& f) { b.add_skull(f, tint, false, {}); })},
             {"red skull and wick", 19, built([&](MeshBatch& b, const Transform& f) { b.add_skull(f, tint, false, {}); }) + tube_verts(5)},
             {"loot crate and lid", 18, 3 * 188 + kBoxVerts},  // a crate without brackets: 188 triangles
             {"supply crate", 20, 3 * 188},
             {"pole banner", 17, tube_verts(5) + 2 * tube_verts(6) + 4 * kBoxVerts +
                                     built([&](MeshBatch& b, const Transform& f) { b.add_skull(f, tint, true, {}); })},
             {"reagent pouch", 27, ell_verts(5, 8) + cylinder_verts(8) + kBoxVerts},
             {"round shot", 40, ell_verts(5, 8)},
             {"flopping creature", 37, 5 * tube_verts(8) + 10 * ell_verts(3, 6) + ell_verts(4, 7)},
         }) {
        EXPECT_EQ(drawn(prop(c.kind)).size(), c.verts) << c.name;
    }
    // Cannon shot by the flags' bits 1-2.
    EXPECT_EQ(drawn(prop(40, 2 << 1)).size(), 2 * ell_verts(4, 6) + tube_verts(5));
    EXPECT_EQ(drawn(prop(40, 3 << 1)).size(), ell_verts(5, 8));
}

// The reagent pouch: the plain bag of primitives while the detail in force is
// below 1 (a small budget forces 0), the armour library's cinched sack, at
// the prop's frame and unscaled, from detail 1 up (the hero override's tier
// when it is set).
TEST(LooseProps, TheReagentPouchIsTheSackSculptFromDetailOne) {
    const std::vector<GpuVertex> sack = built_verts([](MeshBatch& b, const Transform& f) {
        b.add_sculpted_armor_template(procgen::ArmorSculptLibrary::instance().cinched_burlap_sack, f, 1.0f);
    });
    ASSERT_FALSE(sack.empty());
    const size_t bag = ell_verts(5, 8) + cylinder_verts(8) + kBoxVerts;
    ASSERT_NE(sack.size(), bag);
    struct Case {
        const char* what;
        uint64_t budget;
        int tier;
        int hero_tier;  // -1: no hero override
        bool sculpt;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"low", kRoomy, 0, -1, false},
             {"medium", kRoomy, 1, -1, true},
             {"high", kRoomy, 2, -1, true},
             {"ultra", kRoomy, 3, -1, true},
             {"ultra on a small budget", 679999, 3, -1, false},
             {"hero override at low", kRoomy, 3, 0, false},
             {"hero override at ultra", kRoomy, 0, 3, true},
         }) {
        MeshBatch b;
        b.vertex_budget = c.budget;
        b.detail_tier = c.tier;
        if (c.hero_tier >= 0) {
            b.hero_override = 1;
            b.override_detail_tier = c.hero_tier;
        }
        b.add_loose_prop(prop(27));
        if (!c.sculpt) {
            EXPECT_EQ(b.vertices.size(), bag) << c.what;
            continue;
        }
        ASSERT_EQ(b.vertices.size(), sack.size()) << c.what;
        EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(sack)) << c.what;
    }
}

TEST(LooseProps, QuiverHoldsFiveFletchedArrows) {
    const std::vector<GpuVertex> v = drawn(prop(31));
    const size_t body = cylinder_verts(8);
    const size_t arrow = tube_verts(4) + 2 * kBoxVerts;
    ASSERT_EQ(v.size(), 2 * body + 5 * arrow);
    // Each arrow's two fletching boxes sit at 1.3 x its nock offset, 0.34 up.
    for (int a = 0; a < 5; ++a) {
        const float x = -0.032f + 0.016f * static_cast<float>(a);
        Vec3 mid{};
        const size_t first = 2 * body + a * arrow + tube_verts(4);
        for (size_t i = first; i < first + kBoxVerts; ++i) mid = mid + local_of(v[i]) * (1.0f / kBoxVerts);
        EXPECT_NEAR(mid.x, 1.3f * x, 1e-5f) << a;
        EXPECT_NEAR(mid.y, 0.34f, 1e-5f) << a;
    }
}

TEST(LooseProps, WeaponsAndBones) {
    struct W {
        uint8_t prop;
        int weapon;
    };
    for (const W& w : std::initializer_list<W>{{4, 0}, {6, 2}, {10, 3}, {13, 6}, {21, 7}, {26, 12}, {28, 13}, {30, 15},
                                               {32, 16}, {36, 20}, {38, 22}, {39, 23}, {3, -1}, {27, -1}, {31, -1},
                                               {37, -1}, {40, -1}, {41, -1}})
        EXPECT_EQ(loose_prop_weapon(w.prop), w.weapon) << int(w.prop);
    // A dropped weapon is the weapon builder's output at the prop frame.
    EXPECT_EQ(vertex_digest(drawn(prop(26))),
              vertex_digest(built_verts([](MeshBatch& b, const Transform& f) {
                  b.add_weapon(f, 12, 0.0f, 2, 0, 0, 0, 0, 16, 0, 0, 0, AttackKind::None);
              })));

    struct B {
        Vec3 half;
        BoneId bone;
    };
    for (const B& c : std::initializer_list<B>{{{0.0f, 0.2f, 0.05f}, BoneId::LowerArmR},
                                               {{0.1f, 0.149f, 0.1f}, BoneId::Pelvis},
                                               {{0.1f, 0.15f, 0.1f}, BoneId::UpperArmR},
                                               {{0.1f, 0.3269f, 0.1f}, BoneId::UpperArmR},
                                               {{0.1f, 0.3275f, 0.1f}, BoneId::LowerArmR},
                                               {{0.1f, 0.342f, 0.1f}, BoneId::UpperLegR},
                                               {{0.1f, 0.38f, 0.1f}, BoneId::LowerLegR}})
        EXPECT_EQ(loose_bone_of(c.half), c.bone) << c.half.y;
    // Loose bones and every kind past the last are anatomical limbs.
    for (uint8_t kind : {uint8_t{0}, uint8_t{41}, uint8_t{200}}) {
        const std::vector<GpuVertex> limb = built_verts([](MeshBatch& b, const Transform& f) {
            b.add_anatomical_limb(f, BoneId::UpperArmR, {0.05f, 0.14f, 0.05f}, kLooseBoneTint);
        });
        EXPECT_EQ(vertex_digest(drawn(prop(kind, 0, {0.05f, 0.14f, 0.05f}))), vertex_digest(limb)) << int(kind);
    }
}

TEST(LooseProps, SculptedBonesWhenTheDetailAllows) {
    // The flame head a severed burning skull gets: at the prop's frame, no jaw,
    // at rest, full heat.
    MeshBatch flame;
    vfx::emit_ghost_rider_blazing_skull_mesh(flame, Transform{}, nullptr, Vec3{}, 127, 1.0f, 0.0f, 0);
    const size_t flame_head = flame.vertices.size();
    struct Case {
        const char* name;
        uint8_t kind;
        Vec3 half;
        BoneId bone;
        size_t triangles_verts;  // drawn besides the instance
    };
    for (const Case& c : std::initializer_list<Case>{
             {"long loose bone", 0, {0.05f, 0.2f, 0.05f}, BoneId::LowerLegR, 0},
             {"stubby loose bone", 0, {0.1f, 0.12f, 0.1f}, BoneId::Pelvis, 0},
             {"jaw", 2, {0.05f, 0.05f, 0.05f}, BoneId::Jaw, 0},
             {"ribcage", 7, {0.2f, 0.23f, 0.1f}, BoneId::Spine, 0},
             {"red skull and its wick", 19, {0.1f, 0.13f, 0.1f}, BoneId::Skull, tube_verts(5)},
             {"burning skull and its flame head", 1, {0.1f, 0.13f, 0.1f}, BoneId::Skull, flame_head},
         }) {
        BoneInstanceBatch bones;
        MeshBatch b;
        b.bone_instance_batch = &bones;
        b.own_skeleton_library.loaded = 1;
        b.vertex_budget = kRoomy;
        b.add_loose_prop(prop(c.kind, c.kind == 1 ? kLooseKindBurning : 0, c.half));
        EXPECT_EQ(bones.total_instances(), 1u) << c.name;
        size_t in_list = 0;
        for (const auto& level : bones.lists[static_cast<size_t>(c.bone)]) in_list += level.size();
        EXPECT_EQ(in_list, 1u) << c.name;
        EXPECT_EQ(b.vertices.size(), c.triangles_verts) << c.name;
    }
    // Without instances the budget decides: a small budget keeps the
    // primitive skull even with the library loaded.
    const size_t primitive = built([](MeshBatch& b, const Transform& f) { b.add_skull(f, kLooseBoneTint, false, {}); });
    for (auto [budget, tier, sculpted] : {std::tuple{uint64_t{679999}, 3, false}, std::tuple{kRoomy, 0, false},
                                          std::tuple{kRoomy, 2, true}}) {
        MeshBatch b;
        b.own_skeleton_library.loaded = 1;
        b.vertex_budget = budget;
        b.detail_tier = tier;
        b.add_loose_prop(prop(1, 0, {0.1f, 0.13f, 0.1f}));
        EXPECT_EQ(b.vertices.size() != primitive, sculpted) << budget << " " << tier;
    }
}

TEST(LooseProps, BurningSkullChars) {
    const std::vector<GpuVertex> cold = drawn(prop(1));
    const std::vector<GpuVertex> hot = drawn(prop(1, kLooseKindBurning));
    ASSERT_GT(hot.size(), cold.size());  // the flame head on top
    // Bone vertices change colour, never material; a cold skull has no flame.
    size_t recoloured = 0;
    for (size_t i = 0; i < cold.size(); ++i) {
        EXPECT_EQ(hot[i].col[3], cold[i].col[3]);
        if (cold[i].col[3] < 0.0f && hot[i].col[0] != cold[i].col[0]) ++recoloured;
    }
    EXPECT_GT(recoloured, cold.size() / 2);
    EXPECT_EQ(vertex_digest(drawn(prop(1, 0x06))), vertex_digest(cold));  // other flag bits: no fire
}

TEST(LooseProps, BudgetAndObjectFrame) {
    const Transform outer{{3.0f, 0.0f, -1.0f}, Quat::from_yaw_pitch_roll(0.4f, 0.0f, 0.0f)};
    for (uint8_t kind = 0; kind <= 42; ++kind) {
        MeshBatch b;
        b.vertex_budget = kRoomy;
        b.object_frame_active = 1;
        b.object_frame = outer;
        b.add_loose_prop(prop(kind, kind == 1 ? kLooseKindBurning : 0));
        EXPECT_EQ(b.object_frame_active, 1) << int(kind);
        EXPECT_EQ(b.object_frame, outer) << int(kind);
        EXPECT_FALSE(b.vertices.empty()) << int(kind);
    }
    // At the budget: nothing, and no rollback taken.
    MeshBatch full;
    full.vertices.resize(100);
    full.vertex_budget = 100;
    full.add_loose_prop(prop(17));
    EXPECT_EQ(full.vertices.size(), 100u);
    EXPECT_EQ(full.rollback_count, 0u);
    // Past the budget after drawing: taken back out.
    MeshBatch tight;
    tight.vertices.resize(100);
    tight.vertex_budget = 150;
    tight.add_loose_prop(prop(17));
    EXPECT_EQ(tight.vertices.size(), 100u);
    EXPECT_EQ(tight.rollback_count, 1u);
}

// The snapshot's floats are the server's word, not the truth: a prop whose
// position, rotation or extents are not finite is left out of the frame
// whole, as a projectile or a barrier is.
TEST(LooseProps, ARecordWithANonFiniteFieldDrawsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(LoosePropNet&)> spoil;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"position", [&](LoosePropNet& p) { p.pos.y = nan; }},
             {"rotation", [&](LoosePropNet& p) { p.rot.w = inf; }},
             {"extents", [&](LoosePropNet& p) { p.half_extents.x = -inf; }},
         }) {
        for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{17}, uint8_t{37}}) {
            LoosePropNet p = prop(kind, kind == 1 ? kLooseKindBurning : 0);
            ASSERT_FALSE(drawn(p).empty()) << c.name << " " << int(kind);
            c.spoil(p);
            EXPECT_TRUE(drawn(p).empty()) << c.name << " " << int(kind);
        }
    }
}

TEST(LooseProps, GoldenBytes) {
    MeshBatch b;
    b.vertex_budget = kRoomy;
    b.clock = 1.75f;
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{17}, uint8_t{18}, uint8_t{19}, uint8_t{27}, uint8_t{31},
                         uint8_t{37}, uint8_t{40}}) {
        b.add_loose_prop(prop(kind, kind == 1 ? kLooseKindBurning : kind == 40 ? (2 << 1) : 0));
    }
    EXPECT_EQ(vertex_digest(b.vertices), 767197948889730054ull);
}

}  // namespace
}  // namespace tw
