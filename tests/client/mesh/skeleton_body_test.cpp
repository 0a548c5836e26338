/*
 * Draws whole skeleton bodies into fresh mesh batches and checks the vertices that come out: their
 * number, order, place, colour and bytes. The tests start from one shared standing pose, change a
 * few fields of the pose, the combatant state or the batch, pack them with `inputs` and emit
 * through `procedural_body`, or through `emit_skeleton_body` itself where bones go out as
 * instances. Vertex counts serve as fingerprints, because the size of a bone, plate or item is
 * known. Offsets into the batch rest on the draw order of pelvis, ribcage, skull and jaw, so
 * moving a part breaks tests whose totals still add up.
 */
#include "client/mesh/characters/skeleton_body.h"

#include "client/mesh/characters/bone_armor.h"
#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/characters/skeleton_attachments.h"
#include "client/mesh/characters/martial_overlays.h"
#include "client/mesh/characters/offhand_items.h"
#include "client/render/blazing_skull_thermal.h"
#include "mesh_test_support.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace {

constexpr Vec3 kBone{0.83f, 0.87f, 0.93f};
constexpr Vec3 kEye{0.98f, 0.44f, 0.10f};
// Far above what a body here emits, so the budget plays no part unless a test lowers it.
constexpr uint64_t kNoBudgetLimit = 100'000'000;
// Procedural bone vertex counts by bone id (default half extents, no eyes).
constexpr size_t kProceduralBone[kBoneCount] = {756, 2532, 2352, 1020, 504, 156, 504, 156, 648, 192, 648, 192};
// The sum of the table above; tests that hide bones subtract that bone's entry, so the two must
// change together.
constexpr size_t kProceduralBody = 9660;

SkeletonPose standing_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        p.bones[i] = Transform{{0.3f, 0.15f * static_cast<float>(i), -0.2f}, Quat::from_axis_angle({0, 1, 0}, 0.1f * i)};
        p.bone_visible[i] = 1;
    }
    return p;
}

SkeletonBodyInputs inputs(const SkeletonPose& pose, const CombatantState& state, float scale = 1.0f) {
    return SkeletonBodyInputs{.pose = pose, .state = state, .body_scale = scale, .bone_colour = kBone,
                              .eye_colour = kEye, .vertex_budget = kNoBudgetLimit};
}

// The `true` asks for plain triangles, which is what makes the counts in `kProceduralBone` apply.
// The result is false when the body does not fit its budget.
bool procedural_body(MeshBatch& b, const SkeletonBodyInputs& in) { return emit_skeleton_body(b, in, true, false, false); }

// The centre of the 36 vertices from `first`.
Vec3 box_centre(const std::vector<GpuVertex>& v, size_t first) {
    // The plain mean is the true centre although corners repeat unevenly: on a face the two
    // diagonal corners count twice and the other two once, and both pairs average to the face's
    // middle. `first` must be the start of a box with 36 vertices left after it, since nothing
    // here checks the range.
    Vec3 sum{};
    for (size_t k = first; k < first + 36; ++k) sum = sum + mesh_test::pos_of(v[k]);
    return sum * (1.0f / 36.0f);
}

TEST(SkeletonBody, ArmourOnABone) {
    // The pelvis alone: its intact plate tells the kind apart by size.
    SkeletonPose pose = standing_pose();
    for (int i = 1; i < kBoneCount; ++i) pose.bone_visible[i] = 0;
    // Indexed by armour kind. No two kinds share a count, so the vertex total alone tells which
    // plate was chosen, and 0 stands for bare bone.
    const size_t kPlate[kArmorMaterialCount] = {0, 72, 36, 216, 108};
    struct Case {
        const char* name;
        uint8_t custom;
        uint16_t mask;
        LoadoutId loadout;
        uint8_t own_kind;
        uint8_t worn;
    };
    // The rows walk the choice of plate for bone 0. A custom loadout takes the bone's own kind and
    // skips the mask. Otherwise the bone's mask bit must be set: 0xFFE clears just bit 0, so the
    // pelvis stays bare. With the bit set, an own kind wins, and bare bone falls back to the
    // loadout's default, linen for 3 and 4, iron for 0 and 2.
    const Case kCases[] = {
        {"custom loadout wears its own kind", 1, 0, 0, kArmorBronze, kArmorBronze},
        {"custom loadout ignores the mask", 1, 0xFFF, 0, kArmorBareBone, kArmorBareBone},
        {"mask bit with its own kind", 0, 1u << 0, 0, kArmorGothicKnightPlate, kArmorGothicKnightPlate},
        {"no mask bit, no armour", 0, 0xFFE, 0, kArmorGothicKnightPlate, kArmorBareBone},
        {"loadout 3 defaults to linen", 0, 1u << 0, 3, kArmorBareBone, kArmorLinenVestment},
        {"loadout 4 defaults to linen", 0, 1u << 0, 4, kArmorBareBone, kArmorLinenVestment},
        {"loadout 2 defaults to iron", 0, 1u << 0, 2, kArmorBareBone, kArmorIronPlate},
        {"loadout 0 defaults to iron", 0, 1u << 0, 0, kArmorBareBone, kArmorIronPlate},
    };
    for (const Case& c : kCases) {
        CombatantState s;
        s.custom_class = c.custom;
        s.worn_armor = c.mask;
        s.loadout = c.loadout;
        s.bone_armor[0] = c.own_kind;
        MeshBatch b;
        procedural_body(b, inputs(pose, s));
        EXPECT_EQ(b.vertices.size(), kProceduralBone[0] + kPlate[c.worn]) << c.name;
    }
}

TEST(SkeletonBody, FirstPersonLeavesOutWhatTheCameraWouldSee) {
    struct Case {
        const char* name;
        bool first_person;
        uint8_t torso;
        size_t vertices;
    };
    // The expected totals are 9660 in third person, 9660 - 2532 - 2352 - 1020 - 2 x 504 = 2748 in
    // first person, and 9660 - 2352 - 1020 = 6288 once the torso is shown. Forearms stay in view
    // throughout, as do the pelvis and legs.
    const Case kCases[] = {
        {"third person", false, 0, kProceduralBody},
        {"first person: no skull, jaw, ribcage or upper arms", true, 0,
         kProceduralBody - kProceduralBone[1] - kProceduralBone[2] - kProceduralBone[3] - 2 * kProceduralBone[4]},
        {"first person with the torso shown: no skull or jaw", true, 1,
         kProceduralBody - kProceduralBone[2] - kProceduralBone[3]},
    };
    const SkeletonPose pose = standing_pose();
    CombatantState s;
    s.yaw = 0.5f;
    for (const Case& c : kCases) {
        MeshBatch b;
        b.first_person_torso = c.torso;
        SkeletonBodyInputs in = inputs(pose, s, 1.5f);
        in.first_person = c.first_person;
        EXPECT_TRUE(procedural_body(b, in));
        EXPECT_EQ(b.vertices.size(), c.vertices) << c.name;
    }
    // The shown torso sits 0.22 x scale lower and 0.015 x scale along the yaw.
    MeshBatch third, first;
    first.first_person_torso = 1;
    SkeletonBodyInputs in = inputs(pose, s, 1.5f);
    procedural_body(third, in);
    in.first_person = true;
    procedural_body(first, in);
    // The pelvis comes first in both batches, so vertex 0 is the same corner and the difference is
    // the pure shift. At scale 1.5 and yaw 0.5 that is about -0.33 in y, 0.0108 in x and 0.0197 in
    // z, with yaw 0 pointing along +z.
    const Vec3 moved = mesh_test::pos_of(first.vertices[0]) - mesh_test::pos_of(third.vertices[0]);
    EXPECT_NEAR(moved.y, -0.22f * 1.5f, 1e-5f);
    EXPECT_NEAR(moved.x, 0.015f * 1.5f * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(moved.z, 0.015f * 1.5f * std::cos(0.5f), 1e-5f);
}

TEST(SkeletonBody, OverBudgetLeavesTheBatchExactlyAsItWas) {
    const SkeletonPose pose = standing_pose();
    CombatantState s;
    s.custom_class = 1;
    for (uint8_t& k : s.bone_armor) k = kArmorIronPlate;
    // Bones as instances, the helmet as a kit instance, the other plates
    // as triangles, after what the batch already held.
    const auto setup = [](MeshBatch& m, InstanceBatch& kits, BoneInstanceBatch& bones) {
        // Two batches get this same setup, one to measure the body and one to overflow, so
        // whatever is added here must be repeatable. The batch keeps pointers to `kits` and
        // `bones`, which therefore have to outlive it.
        m.record_shadow_ranges = 1;
        m.instance_batch = &kits;
        m.bone_instance_batch = &bones;
        m.own_skeleton_library.loaded = 1;
        m.own_kit_library.loaded = 1;
        // Three blank vertices are enough to make this kit count as present, so the helmet can go
        // out as an instance.
        m.own_kit_library.kits[static_cast<size_t>(kKitPotHelm)].verts.assign(3, WorldKitVert{});
        m.detail_tier = 2;
        m.vertex_budget = 680'000;
        m.add_box(Transform{}, {1, 1, 1}, kBone, false, 2.0f);
        // Closing the range after the first box and leaving the second box's range open gives the
        // rollback both kinds of shadow state to restore: a finished entry in the list and the
        // bounds of one still growing.
        m.flush_shadow_range(false, true);
        m.add_box(mesh_test::test_frame(), {1, 2, 3}, kBone, false, 2.0f);
    };
    InstanceBatch kits, probe_kits;
    BoneInstanceBatch bones, probe_bones;
    MeshBatch b, probe;
    setup(b, kits, bones);
    setup(probe, probe_kits, probe_bones);
    // A copy, not a reference: the later byte comparison needs the contents from before the body
    // was tried.
    const std::vector<GpuVertex> vertices = b.vertices;
    const size_t ranges = b.shadow_ranges.size();
    const int32_t open_first = b.open_range_first;
    const Vec3 open_min = b.open_min, open_max = b.open_max;
    SkeletonBodyInputs in = inputs(pose, s, 1.3f);
    in.bones_instanced = true;
    // The probe finds the body's size under an ample budget. Its own instance batches keep this
    // trial out of the counts checked on `b`.
    ASSERT_TRUE(emit_skeleton_body(probe, in, false, false, false));
    const size_t body = probe.vertices.size() - vertices.size();
    ASSERT_GT(body, 0u);
    // One vertex short of the body: nothing stays, instances included.
    in.vertex_budget = vertices.size() + body - 1;
    EXPECT_FALSE(emit_skeleton_body(b, in, false, false, false));
    // The sizes have to match before the `memcmp`, which would otherwise read past the shorter
    // buffer; hence an assert here and plain expectations after it.
    ASSERT_EQ(b.vertices.size(), vertices.size());
    EXPECT_EQ(std::memcmp(b.vertices.data(), vertices.data(), vertices.size() * sizeof(GpuVertex)), 0);
    EXPECT_EQ(b.shadow_ranges.size(), ranges);
    EXPECT_EQ(b.open_range_first, open_first);
    EXPECT_EQ(b.open_min, open_min);
    EXPECT_EQ(b.open_max, open_max);
    EXPECT_EQ(bones.total_instances(), 0u);
    EXPECT_EQ(kits.per_kit[static_cast<size_t>(kKitPotHelm)].size(), 0u);
    EXPECT_EQ(b.rollback_count, 1u);
    // These three are working state that drawing a body changes along the way. Left set after a
    // failed attempt, they would affect the next thing drawn into the batch.
    EXPECT_EQ(b.force_primitive_meshes, 0);
    EXPECT_EQ(b.object_frame_active, 0);
    EXPECT_EQ(b.instance_scale, 1.0f);
    // Exactly at the budget the body stays: twelve bone instances and the helmet kit.
    in.vertex_budget = vertices.size() + body;
    // The same batch is used again after the failure, so this also shows that a rollback leaves it
    // fit for drawing. The budget covers the whole batch, earlier boxes included, and the limit
    // itself is still allowed.
    EXPECT_TRUE(emit_skeleton_body(b, in, false, false, false));
    EXPECT_EQ(b.vertices.size(), vertices.size() + body);
    EXPECT_EQ(bones.total_instances(), 12u);
    EXPECT_EQ(kits.per_kit[static_cast<size_t>(kKitPotHelm)].size(), 1u);
}

TEST(SkeletonBody, BodyScaleMovesEveryVertexAboutItsBone) {
    const SkeletonPose pose = standing_pose();
    CombatantState s;
    // The mask has a bit set for each of the twelve bones, so plates are scaled along with the
    // bones they cover.
    s.worn_armor = 0xFFF;
    const auto body = [&](float scale) {
        MeshBatch b;
        procedural_body(b, inputs(pose, s, scale));
        return b.vertices;
    };
    // A scale within a hair of 1 is treated as exactly 1: 1.0005 has to give the same bytes as
    // 1.0, not vertices moved by a twentieth of a percent.
    const std::vector<GpuVertex> one = body(1.0f), near_one = body(1.0005f), twice = body(2.0f);
    ASSERT_EQ(near_one.size(), one.size());
    EXPECT_EQ(std::memcmp(near_one.data(), one.data(), one.size() * sizeof(GpuVertex)), 0);
    ASSERT_EQ(twice.size(), one.size());
    // The pelvis and its iron plate come first; the plate's last vertex.
    const size_t v = kProceduralBone[0] + 36 - 1;
    // Scaling is about the bone's own position, not the world origin. A vertex 0.1 from the pivot
    // at scale 1 must lie 0.2 from it at scale 2, in the same direction.
    const Vec3 pivot = pose.bones[0].pos;
    const Vec3 want = pivot + (mesh_test::pos_of(one[v]) - pivot) * 2.0f;
    const Vec3 got = mesh_test::pos_of(twice[v]);
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}

TEST(SkeletonBody, FireAndWaterOnTheBones) {
    const SkeletonPose pose = standing_pose();
    struct Case {
        const char* name;
        uint8_t lineage;
        bool no_flame;
        uint8_t heat;
        CombatPhase phase;
        float wetness;
        bool skull_burns;
        float cranium_material;
    };
    // Wetness is packed into the material value in steps of 2 below the dry shade. A wetness of
    // 0.5 gives 0.5 x 15 = 7.5, rounded to level 8, and -0.96 - 2 x 8 = -16.96; 0.03 gives 0.45,
    // which rounds to level 0 and leaves the dry value. In the last row fire wins over water.
    const Case kCases[] = {
        {"dry bone", 0, false, 0, CombatPhase::Ready, 0.0f, false, -0.96f},
        {"a skeleton's skull burns", 0, false, 40, CombatPhase::Ready, 0.0f, true, -0.96f},
        {"no flame", 0, true, 40, CombatPhase::Ready, 0.0f, false, -0.96f},
        {"a human carries it in a lantern", 1, false, 40, CombatPhase::Ready, 0.0f, false, -0.96f},
        {"out while downed", 0, false, 40, CombatPhase::Downed, 0.0f, false, -0.96f},
        {"wet: level 8 of 15", 0, false, 0, CombatPhase::Ready, 0.5f, false, -0.96f - 16.0f},
        {"barely damp", 0, false, 0, CombatPhase::Ready, 0.03f, false, -0.96f},
        {"a burning skull never wets", 0, false, 40, CombatPhase::Ready, 0.5f, true, -0.96f},
    };
    for (const Case& c : kCases) {
        CombatantState s;
        s.skull_variant = c.lineage;
        s.blazing_skull_s = c.heat;
        s.phase = c.phase;
        SkeletonBodyInputs in = inputs(pose, s);
        in.no_flame = c.no_flame;
        MeshBatch b;
        b.bone_wetness = c.wetness;
        procedural_body(b, in);
        // Pelvis and ribcage come before the skull, so its first vertex is at 756 + 2532 = 3288.
        // This holds while neither wears a plate and the ribcage has no glowing core.
        const GpuVertex& cranium = b.vertices[kProceduralBone[0] + kProceduralBone[1]];
        EXPECT_EQ(mesh_test::colour_of(cranium) != kBone, c.skull_burns) << c.name;
        EXPECT_FLOAT_EQ(cranium.col[3], c.cranium_material) << c.name;
    }
}

TEST(SkeletonBody, BurningBoneColourFollowsShadeAndFaceSide) {
    const SkeletonPose pose = standing_pose();
    CombatantState s;
    s.blazing_skull_s = 40;
    MeshBatch b;
    procedural_body(b, inputs(pose, s));
    // The flame colours depend on heat, velocity, clock and entity id, so they have to be
    // evaluated with the very values the body was drawn with.
    const martial::BlazingSkullThermal t =
        martial::evaluate_blazing_skull_thermal(s.blazing_skull_s, s.vel, b.clock, static_cast<uint32_t>(s.entity_id));
    // Every skull vertex: a from its shade, the face side (-z) brighter.
    const size_t first = kProceduralBone[0] + kProceduralBone[1];
    // A stride of 97 takes 25 samples from the 2352 vertices. It shares no factor with 3, so the
    // samples fall on different corners of the triangles and spread over the skull's parts.
    for (size_t v = first; v < first + kProceduralBone[2]; v += 97) {
        const GpuVertex& g = b.vertices[v];
        // On dry bone the material value is the shade with its sign flipped, so negating it gives
        // the brightness back.
        const float a = std::min(std::max(-g.col[3], 0.08f), 1.0f);
        const float f = 5.2f * (0.05f - g.local_pos[2]);
        // Blends from char to flame by shade and by depth in the skull. For shade 0.96 at local z
        // = -0.05, the first factor is 0.70 / 0.56 capped to 1, f is 5.2 x 0.10 = 0.52, and k is
        // 0.72 + 0.28 x 0.52 = 0.866. Behind z = 0.05 f is negative and the side factor stays at
        // 0.72.
        const float k = std::min(std::max((a - 0.26f) / 0.56f, 0.0f), 1.0f) * (f < 0.0f ? 0.72f : 0.72f + 0.28f * std::min(f, 1.0f));
        const Vec3 c = t.char_colour + (t.flame_colour - t.char_colour) * k;
        // Embers show only in the dark hollows, below shade 0.28. A shade of 0.24 gives 4.2 x 0.04
        // = 0.168 and a glow of 0.114, while k is 0 there, so hollows mix char with ember and no
        // flame.
        const float glow = 0.68f * std::min(std::max(4.2f * (0.28f - a), 0.0f), 1.0f);
        const Vec3 want = c + (t.ember_colour * 1.12f - c) * glow;
        EXPECT_NEAR(length(mesh_test::colour_of(g) - want), 0.0f, 1e-5f) << v;
    }
    // The jaw burns too; the ribcage before them does not.
    EXPECT_NE(mesh_test::colour_of(b.vertices[first + kProceduralBone[2]]), kBone);
    // The vertex just before the skull is the ribcage's last one, which catches a burn that starts
    // one bone too early.
    EXPECT_EQ(mesh_test::colour_of(b.vertices[first - 1]), kBone);
}

TEST(SkeletonBody, SculptedBonesAsInstances) {
    const SkeletonPose pose = standing_pose();
    struct Case {
        const char* name;
        bool local;
        uint8_t hero_override;
        bool reduced;
        uint8_t heat;
        size_t skull_level;
        bool flame_tint;
    };
    // With detail tier 0 a bone not drawn at full detail takes level 2.
    const Case kCases[] = {
        {"the local warrior at full detail", true, 0, true, 0, 0, false},
        {"a hero at full detail", false, 1, false, 0, 0, false},
        {"a reduced hero is not", false, 1, true, 0, 2, false},
        {"no override, no hero", false, 0, false, 0, 2, false},
        {"a burning skull tints its instance", false, 0, false, 40, 2, true},
    };
    for (const Case& c : kCases) {
        CombatantState s;
        s.blazing_skull_s = c.heat;
        BoneInstanceBatch bones;
        MeshBatch b;
        b.bone_instance_batch = &bones;
        // Instancing needs the library marked as loaded and the batch pointer set, besides
        // `bones_instanced` in the inputs.
        b.own_skeleton_library.loaded = 1;
        b.hero_override = c.hero_override;
        SkeletonBodyInputs in = inputs(pose, s);
        in.is_local = c.local;
        in.bones_instanced = true;
        ASSERT_TRUE(emit_skeleton_body(b, in, false, c.reduced, false)) << c.name;
        EXPECT_EQ(bones.total_instances(), 12u) << c.name;
        const auto& skull = bones.lists[static_cast<size_t>(BoneId::Skull)][c.skull_level];
        ASSERT_EQ(skull.size(), 1u) << c.name;
        // An instance has no vertex colours to test, so the burning is looked for in its tint.
        const Vec3 tint{skull[0].tint_glow[0], skull[0].tint_glow[1], skull[0].tint_glow[2]};
        EXPECT_EQ(tint, c.flame_tint ? martial::evaluate_blazing_skull_thermal(c.heat, s.vel, b.clock,
                                                                  static_cast<uint32_t>(s.entity_id))
                                      .flame_colour
                                : kBone) << c.name;
    }
}

// A big warrior's glowing eyes sit in its instanced skull: the skull goes
// as one instance at the body's scale, and its eye boxes are placed at that
// scale once, not scaled about the skull a second time.
TEST(SkeletonBody, AScaledInstancedSkullKeepsItsEyesInItsFace) {
    SkeletonPose pose = standing_pose();
    // With the skull alone visible and sent as an instance, the batch's vertices are just the two
    // eye boxes.
    for (int i = 0; i < kBoneCount; ++i) pose.bone_visible[i] = i == static_cast<int>(BoneId::Skull) ? 1 : 0;
    const Transform& skull = pose.bones[static_cast<int>(BoneId::Skull)];
    for (const float scale : {1.0f, 2.5f}) {
        CombatantState s;
        s.flags = cf::kStatusBot;  // glowing eyes
        BoneInstanceBatch bones;
        MeshBatch b;
        b.bone_instance_batch = &bones;
        b.own_skeleton_library.loaded = 1;
        SkeletonBodyInputs in = inputs(pose, s, scale);
        in.bones_instanced = true;
        ASSERT_TRUE(emit_skeleton_body(b, in, false, false, false)) << scale;
        ASSERT_EQ(b.vertices.size(), 2u * mesh_test::kBoxVertices) << scale;
        // The left eye, then the right, each at its brow offset times the scale.
        const Vec3 eyes[2] = {{-0.043f, 0.024f, -0.098f}, {0.043f, 0.024f, -0.098f}};
        for (int e = 0; e < 2; ++e) {
            // At scale 2.5 the right eye's offset becomes (0.1075, 0.06, -0.245) in the skull's
            // frame. Scaling a second time would push it to 0.26875 in x.
            const Vec3 want = skull.transform_point(eyes[e] * scale);
            EXPECT_NEAR(length(box_centre(b.vertices, e * mesh_test::kBoxVertices) - want), 0.0f, 1e-5f)
                << scale << " eye " << e;
        }
        // And the size of a box scaled once: 0.018 across at scale 1.
        float lo = 1e9f, hi = -1e9f;
        for (size_t v = 0; v < mesh_test::kBoxVertices; ++v) {
            // The skull is turned in the world, so the width is measured after going back to its
            // own frame, where the box lies along the axes. At scale 2.5 it is 0.045; scaled twice
            // it would be 0.1125.
            const Vec3 local = skull.inverse().transform_point(mesh_test::pos_of(b.vertices[v]));
            lo = std::min(lo, local.x);
            hi = std::max(hi, local.x);
        }
        EXPECT_NEAR(hi - lo, 0.018f * scale, 1e-5f) << scale;
    }
}

// The martial overlays come after the weapon and before the off-hand item,
// so the item is the last thing of a body that carries nothing else.
TEST(SkeletonBody, TheOverlaysComeBetweenTheWeaponAndTheOffhandItem) {
    SkeletonPose pose = standing_pose();
    // Hiding the bones leaves the overlay and the item as the batch's sole contents, so the
    // offsets below need no bone counts.
    for (uint8_t& v : pose.bone_visible) v = 0;
    pose.offhand_attached = true;
    pose.offhand_kind = kOffhandKiteShield;
    pose.offhand_frame = mesh_test::test_frame();
    CombatantState s;
    cf::stance_flags(s) = vfx::kStyleHeadBar;  // one glowing bar above the head
    MeshBatch item;
    // Draws the item alone with the same frame, kind and element as the body will use, to serve as
    // the byte reference.
    item.add_offhand(pose.offhand_frame, pose.offhand_kind, cf::element(s));
    ASSERT_FALSE(item.vertices.empty());
    MeshBatch b;
    procedural_body(b, inputs(pose, s));
    ASSERT_EQ(b.vertices.size(), mesh_test::kBoxVertices + item.vertices.size());
    // The head bar first, at its place over the head point.
    const Vec3 bar = pose.head_point + Vec3{0.0f, 0.16f, 0.0f};
    EXPECT_NEAR(length(box_centre(b.vertices, 0) - bar), 0.0f, 1e-5f);
    // Then the item, byte for byte.
    EXPECT_EQ(std::memcmp(b.vertices.data() + mesh_test::kBoxVertices, item.vertices.data(),
                          item.vertices.size() * sizeof(GpuVertex)),
              0);
}

TEST(SkeletonBody, ScaledBodyStaysInsideItsShadowRange) {
    // One long thigh: at three times its size its ends leave the sphere of
    // the unscaled bone by more than the range's half-metre margin.
    SkeletonPose pose = standing_pose();
    for (int i = 0; i < kBoneCount; ++i) pose.bone_visible[i] = i == 8 ? 1 : 0;
    // The end of the bone is 0.5 x 3 = 1.5 from its centre. A sphere round the unscaled box would
    // reach about 0.507 + 0.5 = 1.007, so the range has to be built from scaled extents to pass.
    pose.bone_half_extents[8] = {0.06f, 0.5f, 0.06f};
    CombatantState s;
    MeshBatch b;
    b.record_shadow_ranges = 1;
    ASSERT_TRUE(procedural_body(b, inputs(pose, s, 3.0f)));
    // The body's range is still open at this point; it joins `shadow_ranges` when it is flushed.
    b.flush_shadow_range(false, false);
    ASSERT_EQ(b.shadow_ranges.size(), 1u);
    const ShadowDrawRange& r = b.shadow_ranges[0];
    const Vec3 centre{r.center[0], r.center[1], r.center[2]};
    for (const GpuVertex& v : b.vertices) ASSERT_LE(length(mesh_test::pos_of(v) - centre), r.radius);
}

TEST(SkeletonBody, FireAndVoidCreaturesGlowInTheRibcage) {
    const SkeletonPose pose = standing_pose();
    for (uint8_t variant : {0, 2, 3, 4}) {
        CombatantState s;
        s.body_kind = variant;
        MeshBatch b;
        procedural_body(b, inputs(pose, s));
        const bool core = variant == kCinderCoreVariant || variant == kVoidCoreVariant;
        ASSERT_EQ(b.vertices.size(), kProceduralBody + (core ? 36u : 0u)) << int(variant);
        if (!core) continue;
        // The core's box follows the ribcage and takes the place where the skull would otherwise
        // start. Its zero normal marks it as glowing, like the eyes.
        const GpuVertex& v = b.vertices[kProceduralBone[0] + kProceduralBone[1]];
        EXPECT_EQ(mesh_test::colour_of(v), variant == kCinderCoreVariant ? kCinderCoreColour : kVoidCoreColour);
        EXPECT_EQ(mesh_test::normal_of(v), Vec3{});
    }
}

TEST(SkeletonBody, HeldItemsDrawnOrSheathed) {
    // The censer's glow box is its last piece, at (0, 0.86, -0.08) of its frame.
    constexpr size_t kCenser = 3 * (20 + 16 + 48 + 12);
    // With the grapple out its coil of three 10-segment rings follows.
    constexpr size_t kCoil = 3 * 3 * 40;
    // The last box is what the cases locate: its centre, carried through the expected frame, shows
    // which frame the whole item was drawn in.
    const Vec3 glow{0.0f, 0.86f, -0.08f};
    SkeletonPose pose = standing_pose();
    for (uint8_t& v : pose.bone_visible) v = 0;
    pose.weapon_attached = true;
    pose.weapon_kind = kWeaponSoulCenser;
    pose.weapon_grip = mesh_test::test_frame();
    pose.weapon_length = 1.0f;
    struct Case {
        const char* name;
        uint8_t whirl;
        bool first_person;
        bool ribcage;
        size_t vertices;
        Transform at;
    };
    const Transform back = pose.bones[1] * Transform{kSheathedWeaponOffset_m, kSheathedWeaponTurn};
    // A non-zero whirl means the grapple is out, which puts the weapon on the back and adds the
    // coil. That needs a visible ribcage to hang from; without one the weapon stays in the grip.
    // Drawn on the back, the total is 288 + 2532 + 360 = 3180 vertices.
    const Case kCases[] = {
        {"drawn", 0, false, false, kCenser, pose.weapon_grip},
        {"drawn in first person", 0, true, false, kCenser, pose.weapon_grip},
        {"sheathed on the back", 1, false, true, kCenser + kProceduralBone[1] + kCoil, back},
        {"sheathed without a ribcage stays in hand", 2, false, false, kCenser + kCoil, pose.weapon_grip},
        {"sheathed in first person is not drawn", 1, true, false, kCoil, {}},
    };
    for (const Case& c : kCases) {
        pose.bone_visible[1] = c.ribcage ? 1 : 0;
        CombatantState s;
        s.grapple_whirl_u8 = c.whirl;
        SkeletonBodyInputs in = inputs(pose, s);
        in.first_person = c.first_person;
        MeshBatch b;
        b.first_person_torso = 1;
        procedural_body(b, in);
        ASSERT_EQ(b.vertices.size(), c.vertices) << c.name;
        // With nothing but the coil in the batch there is no glow box to find, and the subtraction
        // below would run past the start.
        if (c.vertices == kCoil) continue;
        const Vec3 got = box_centre(b.vertices, b.vertices.size() - 36 - (c.whirl != 0 ? kCoil : 0));
        EXPECT_NEAR(length(got - c.at.transform_point(glow)), 0.0f, 1e-5f) << c.name;
    }
    // Off-hand items: a book or lantern hangs at the hip, anything else on
    // the back; each one's last piece is a box at a known place.
    pose.weapon_attached = false;
    pose.offhand_attached = true;
    pose.offhand_frame = mesh_test::test_frame();
    // Pelvis and ribcage must both be visible here, as they are the anchors for the hip and the
    // back.
    pose.bone_visible[0] = pose.bone_visible[1] = 1;
    const struct {
        OffhandKind kind;
        Vec3 last_box;
    } kItems[] = {{kOffhandKiteShield, {0.0f, 0.02f, -0.03f}},
                  {kOffhandElementalGrimoire, {0.0f, 0.0f, -0.044f}},
                  {kOffhandSoulLantern, {0.0f, -0.145f, 0.0f}}};
    for (const auto& item : kItems) {
        pose.offhand_kind = item.kind;
        CombatantState s;
        s.grapple_whirl_u8 = 1;
        s.spell_element = 0;
        MeshBatch b;
        procedural_body(b, inputs(pose, s));
        const bool hip = item.kind != kOffhandKiteShield;
        const Transform want = hip ? pose.bones[0] * Transform{kHipItemOffset_m, Quat{}}
                                   : pose.bones[1] * Transform{kBackItemOffset_m, Quat{}};
        // The coil is the final piece while the grapple is out, so the item's last box ends 360
        // vertices before the end.
        const size_t last_box = b.vertices.size() - kCoil - 36;
        EXPECT_NEAR(length(box_centre(b.vertices, last_box) - want.transform_point(item.last_box)), 0.0f, 1e-5f)
            << int(item.kind);
        // The state's element reaches the grimoire's sigil.
        if (item.kind == kOffhandElementalGrimoire) {
            EXPECT_EQ(mesh_test::colour_of(b.vertices[last_box]), grimoire_glow(0));
        }
    }
}

// The sling's scooped skull shows from the ranged reserve byte's skull bit,
// not from the whirl angle: the shot does not flicker as the sling turns.
TEST(SkeletonBody, SlingSkullShotFollowsTheReserveByte) {
    constexpr uint8_t kSkullShot = 3;
    SkeletonPose pose = standing_pose();
    for (uint8_t& v : pose.bone_visible) v = 0;
    pose.weapon_attached = true;
    pose.weapon_kind = 15;  // the bone sling
    pose.weapon_grip = mesh_test::test_frame();
    // Indexed by loaded, then by whirl angle. Equal counts along a row show that the angle has no
    // say; different counts between rows show that the reserve bit does.
    size_t counts[2][2] = {};
    for (int loaded = 0; loaded < 2; ++loaded) {
        for (int w = 0; w < 2; ++w) {
            CombatantState s;
            // The ammo kind is the same in all four runs, which leaves the reserve bit as the only
            // cause of a change in count between rows.
            s.ranged_ammo_kind = kSkullShot;
            cf::ranged_reserve(s) = loaded != 0 ? cf::kReserveSkullLoaded : 0;
            cf::sling_whirl(s) = w != 0 ? 0x80 : 0x10;
            MeshBatch b;
            procedural_body(b, inputs(pose, s));
            counts[loaded][w] = b.vertices.size();
        }
    }
    EXPECT_EQ(counts[0][0], counts[0][1]);
    EXPECT_EQ(counts[1][0], counts[1][1]);
    EXPECT_NE(counts[0][0], counts[1][0]);
}

// The body draws what the record says it carries.
TEST(SkeletonBody, CarriedGoodsFromTheRecord) {
    SkeletonPose pose = standing_pose();
    CombatantState plain;
    MeshBatch base;
    procedural_body(base, inputs(pose, plain));
    size_t crate = 0;
    {
        MeshBatch b;
        procgen::emit_harbor_crate(b, Transform{}, {0.22f, 0.2f, 0.18f}, {0.58f, 0.42f, 0.16f},
                                   procgen::BuildingMatCodes{}, true);
        // The crate is built on its own to learn its size, so the test follows the builder if its
        // vertex count changes. Its place does not matter, since only counts are compared.
        crate = b.vertices.size();
    }
    CombatantState carrying = plain;
    cf::carried_cargo(carrying) = 3;
    MeshBatch b;
    procedural_body(b, inputs(pose, carrying));
    EXPECT_EQ(b.vertices.size(), base.vertices.size() + crate);
    // A hydra whose heads are all gone shows seven stumps.
    CombatantState hydra = plain;
    hydra.body_kind = kBoneHydraKind;
    cf::hydra_heads(hydra) = 0;
    MeshBatch h;
    procedural_body(h, inputs(pose, hydra));
    EXPECT_EQ(h.vertices.size(), base.vertices.size() + 7 * mesh_test::tube_verts(5));
}

TEST(SkeletonBody, HeadGearGivesWayToCosmeticsInSafety) {
    const SkeletonPose pose = standing_pose();
    CombatantState s;
    s.custom_class = 1;
    s.bone_armor[2] = s.bone_armor[3] = kArmorGothicKnightPlate;
    // Bones 2 and 3 are the skull and jaw. Their plates are the only armour that this test gives
    // the body, so the total is either 9660 or 9660 + 576.
    const size_t helmet = 504 + 72;  // intact gothic skull and jaw plates
    struct Case {
        const char* name;
        BodyCosmetics cosmetics;
        uint8_t safe_zone;
        CombatPhase phase;
        bool hidden;
    };
    // Head gear hides when cosmetics are displayed, something sits on the head, and the warrior is
    // either in a safe zone, whatever the phase, or has idle display set and is in the Ready
    // phase. Of the two bling bits tried, 9 counts as head bling and 8 does not.
    const Case kCases[] = {
        {"crown in a safe zone", {.crown_id = 2, .display = true}, 1, CombatPhase::Windup, true},
        {"mantle, idle display, idle", {.mantle_id = 1, .display = true, .idle_display = true}, 0, CombatPhase::Ready, true},
        {"head bling in a safe zone", {.bling_mask = 1u << 9, .display = true}, 1, CombatPhase::Ready, true},
        {"other bling", {.bling_mask = 1u << 8, .display = true}, 1, CombatPhase::Ready, false},
        {"cosmetics not displayed", {.crown_id = 2}, 1, CombatPhase::Ready, false},
        {"idle display while fighting", {.crown_id = 2, .display = true, .idle_display = true}, 0, CombatPhase::Windup, false},
    };
    for (const Case& c : kCases) {
        s.phase = c.phase;
        SkeletonBodyInputs in = inputs(pose, s);
        in.cosmetics = c.cosmetics;
        MeshBatch b;
        b.warrior_in_safe_zone = c.safe_zone;
        // Leaves out the cosmetics' own vertices, which would otherwise blur the count that tells
        // whether the helmet was drawn.
        b.hide_other_cosmetics = 1;  // the head gear decision stands without the cosmetics drawn
        procedural_body(b, in);
        EXPECT_EQ(b.vertices.size(), kProceduralBody + (c.hidden ? 0 : helmet)) << c.name;
    }
}

TEST(SkeletonBody, CosmeticsDrawnUnlessHiddenOrShattered) {
    const SkeletonPose pose = standing_pose();
    // The cosmetics as their builders draw them alone: mantle, then crown.
    auto alone = [&](uint8_t crown, uint8_t mantle, bool over_helmet) {
        MeshBatch b;
        b.add_vanity_mantle_shroud(pose, CombatantState{}, mantle, false, false, 1.0f, 0.0f);
        b.add_vanity_crown_hat(pose.bones[2], crown, over_helmet, 0.0f);
        return b.vertices;
    };
    struct Case {
        const char* name;
        bool local;
        uint8_t hide_others;
        CombatPhase phase;
        uint8_t crown, mantle;
        std::vector<GpuVertex> extra;
    };
    // Hiding others' cosmetics does not touch the local player's own, but being downed removes
    // them even with hiding off. In the second row the mantle makes the crown use its over-helmet
    // placing, although no helmet is worn.
    const Case kCases[] = {
        {"crown", false, 0, CombatPhase::Ready, 3, 0, alone(3, 0, false)},
        {"crown sits over the mantle's hood", false, 0, CombatPhase::Ready, 1, 1, alone(1, 1, true)},
        {"others' cosmetics hidden", false, 1, CombatPhase::Ready, 3, 1, {}},
        {"own cosmetics always shown", true, 1, CombatPhase::Ready, 3, 0, alone(3, 0, false)},
        {"downed", false, 0, CombatPhase::Downed, 3, 1, {}},
    };
    for (const Case& c : kCases) {
        CombatantState s;
        s.phase = c.phase;
        SkeletonBodyInputs in = inputs(pose, s);
        in.is_local = c.local;
        in.cosmetics = {.crown_id = c.crown, .mantle_id = c.mantle};
        // The same body without cosmetics gives the size to subtract.
        MeshBatch bare;
        SkeletonBodyInputs none = in;
        none.cosmetics = {};
        procedural_body(bare, none);
        MeshBatch b;
        b.hide_other_cosmetics = c.hide_others;
        procedural_body(b, in);
        // The difference is unsigned: if cosmetics took vertices away it would wrap to a huge
        // number and fail here too.
        ASSERT_EQ(b.vertices.size() - bare.vertices.size(), c.extra.size()) << c.name;
        // The cosmetics follow the bones byte for byte.
        const auto at = std::search(b.vertices.begin(), b.vertices.end(), c.extra.begin(), c.extra.end(),
                                    [](const GpuVertex& x, const GpuVertex& y) { return std::memcmp(&x, &y, sizeof x) == 0; });
        // For an empty list the search matches at once, which says nothing, so those rows rest on
        // the size check above.
        EXPECT_TRUE(c.extra.empty() || at != b.vertices.end()) << c.name;
    }
}

TEST(SkeletonBody, GoldenVertexBytes) {
    SkeletonPose pose = standing_pose();
    // One hidden bone, a scale other than 1, glowing eyes, default and own armour kinds and a
    // worn-down plate on bone 6 are combined, so a single digest covers many paths through the
    // emitter.
    pose.bone_visible[9] = 0;
    CombatantState s;
    s.flags = 1u << 7;  // glowing eyes
    s.worn_armor = 0xFFF;
    s.loadout = 3;
    s.bone_armor[2] = kArmorGothicKnightPlate;
    s.armor_condition[6] = 20;
    MeshBatch b;
    b.record_shadow_ranges = 1;
    ASSERT_TRUE(procedural_body(b, inputs(pose, s, 1.3f)));
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    // On a mismatch the new digest is printed in hex, in the form the constant has. The count and
    // position tests are the ones that help to find which part moved.
    EXPECT_EQ(got, 0x88097d4edba941f3ull) << "0x" << std::hex << got;
}

}  // namespace
}  // namespace tw
