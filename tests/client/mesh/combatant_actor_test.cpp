#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tw::combatant_actor_test {
namespace {

// A standing warrior: every bone visible, a blade and a shield.
SkeletonPose upright_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        p.bone_visible[i] = 1;
        p.bones[i].pos = {0.0f, 0.1f * static_cast<float>(i), 0.0f};
    }
    p.weapon_attached = true;
    p.offhand_attached = true;
    return p;
}

CombatantState warrior(uint64_t id) {
    CombatantState s;
    s.entity_id = id;
    return s;
}

// A batch recording ranges, with one triangle of the caller's open.
MeshBatch recording_batch(uint64_t budget) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.vertex_budget = budget;
    b.push_tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0.5f);
    return b;
}

TEST(AddSkeleton, ShatteredAndStarvedWarriorsLeaveNoBody) {
    const SkeletonPose pose = upright_pose();
    {
        // Shattered: not even the caller's range is touched.
        MeshBatch b = recording_batch(2'000'000);
        CombatantState s = warrior(5);
        s.phase = CombatPhase::Shattered;
        b.add_skeleton(pose, s, false, 0.0f, false);
        EXPECT_EQ(b.vertices.size(), 3u);
        EXPECT_TRUE(b.shadow_ranges.empty());
        EXPECT_EQ(b.open_range_first, 0);
        EXPECT_TRUE(b.shadow_proxy_vertices.empty());
    }
    for (const uint64_t budget : {3'599ull, 3ull}) {
        // A cap below 3,600, or a batch already at the cap: the caller's
        // range ends here and the body records none of its own.
        MeshBatch b = recording_batch(budget);
        b.add_skeleton(pose, warrior(5), false, 0.0f, false);
        EXPECT_EQ(b.vertices.size(), 3u) << budget;
        ASSERT_EQ(b.shadow_ranges.size(), 1u) << budget;
        EXPECT_EQ(b.shadow_ranges[0].vertex_count, 3) << budget;
        EXPECT_EQ(b.shadow_ranges[0].sun_shadow_only, 0u) << budget;
        EXPECT_TRUE(b.shadow_proxy_vertices.empty()) << budget;
    }
}

TEST(AddSkeleton, BodyIsASunShadowRangeWithProxiesAndCallerFlagsReturn) {
    MeshBatch b = recording_batch(2'000'000);
    b.flush_shadow_range(true, false);  // the caller's flags: late surface
    b.add_skeleton(upright_pose(), warrior(5), false, 0.0f, false);
    ASSERT_EQ(b.shadow_ranges.size(), 2u);
    const ShadowDrawRange& body = b.shadow_ranges[1];
    EXPECT_EQ(body.first_vertex, 3);
    EXPECT_EQ(static_cast<size_t>(body.first_vertex + body.vertex_count), b.vertices.size());
    EXPECT_GT(body.vertex_count, 0);
    EXPECT_EQ(body.sun_shadow_only, 1u);
    EXPECT_EQ(body.late_surface, 0u);
    EXPECT_EQ(b.open_late_surface, 1u);
    EXPECT_EQ(b.open_sun_shadow_only, 0u);
    EXPECT_EQ(b.shadow_proxy_ranges.size(), 1u);
    EXPECT_FALSE(b.shadow_proxy_vertices.empty());
}

// A body that passes the budget in every attempt is not drawn: the batch
// holds exactly what it held, and only the caller's range was closed.
TEST(AddSkeleton, OverBudgetBodyLeavesTheBatchAsItWas) {
    MeshBatch b = recording_batch(3'700);
    for (int i = 0; i < 1'199; ++i) b.push_tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0.5f);
    const std::vector<GpuVertex> before = b.vertices;
    b.add_skeleton(upright_pose(), warrior(5), false, 0.0f, false);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), mesh_test::vertex_digest(before));
    EXPECT_EQ(b.shadow_ranges.size(), 1u);
    EXPECT_TRUE(b.shadow_proxy_vertices.empty());
    EXPECT_EQ(b.heroes_drawn, 0);
}

// The pass's slots go to the nearest candidates; without a list, to the
// first warriors drawn. The own warrior is always full detail but never
// uses a slot.
TEST(AddSkeleton, HeroesCountedInDrawingOrder) {
    MeshBatch b;
    b.vertex_budget = 4'000'000;
    b.own_skeleton_library.loaded = 1;  // sculpted bones (no meshes: bodies stay small)
    b.hero_override = 1;
    b.override_detail_tier = 2;
    b.override_hero_count = 1;
    const SkeletonPose pose = upright_pose();
    b.add_skeleton(pose, warrior(1), false, 0.0f, true);
    EXPECT_EQ(b.heroes_drawn, 0);
    b.add_skeleton(pose, warrior(2), false, 0.0f, false);
    b.add_skeleton(pose, warrior(3), false, 0.0f, false);
    EXPECT_EQ(b.heroes_drawn, 1);
    // With the list, only a listed id within the slots counts.
    b.heroes_drawn = 0;
    const std::vector<std::pair<float, uint64_t>> near = {{9.0f, 7}, {1.0f, 8}};
    b.detail_tier = 3;
    b.begin_combatant_pass(3, false, near, kHeroRadius_m);
    ASSERT_EQ(b.hero_lod0_count, 2u);
    EXPECT_EQ(b.hero_lod0_ids[0], 8u);
    b.add_skeleton(pose, warrior(7), false, 0.0f, false);
    EXPECT_EQ(b.heroes_drawn, 1);  // 5 slots at tier 3: 7 is second of two
    b.add_skeleton(pose, warrior(9), false, 0.0f, false);
    EXPECT_EQ(b.heroes_drawn, 1);
}

// The record's vanity fields dress the body: each cosmetic adds to it, and
// the display flag lets a crown push the helmet off in a safe zone.
TEST(AddSkeleton, CosmeticsFromTheRecord) {
    const SkeletonPose pose = upright_pose();
    const auto drawn = [&pose](const CombatantState& s, uint8_t safe) {
        MeshBatch b = recording_batch(100'000'000);
        b.warrior_in_safe_zone = safe;
        b.add_skeleton(pose, s, false, 0.0f, false);
        return b.vertices.size();
    };
    const CombatantState plain = warrior(5);
    const size_t bare = drawn(plain, 0);
    for (int field = 0; field < 3; ++field) {
        CombatantState s = plain;
        if (field == 0) cf::crown_wire_id(s) = 1;
        if (field == 1) cf::mantle_wire_id(s) = 1;
        if (field == 2) cf::bling_mask(s) = 1u << 3;
        EXPECT_GT(drawn(s, 0), bare) << field;
    }
    CombatantState helmed = plain;
    helmed.worn_armor = 1u << 2;  // a helmet on the skull
    cf::crown_wire_id(helmed) = 1;
    const size_t with_helmet = drawn(helmed, 1);
    cf::hide_helm_when_safe(helmed) = 1;
    EXPECT_LT(drawn(helmed, 1), with_helmet);
}

// A skeleton's fire burns in its skull: once the skull is severed (its bit
// in the record's severed mask) the flame is out, so the jaw left behind
// stays bone, as if the skull had never burned. A Human carries its fire in
// a hip lantern, which a lost head does not put out.
TEST(AddSkeleton, ASeveredSkullPutsOutASkeletonsFireButNotAHumansLantern) {
    SkeletonPose pose = upright_pose();
    pose.bone_visible[static_cast<int>(BoneId::Skull)] = 0;
    const auto drawn = [&pose](uint8_t lineage, uint8_t heat) {
        MeshBatch b = recording_batch(100'000'000);
        CombatantState s = warrior(5);
        s.skull_variant = lineage;
        s.blazing_skull_s = heat;
        s.missing_bones = 1u << static_cast<int>(BoneId::Skull);
        b.add_skeleton(pose, s, false, 0.0f, false);
        return b.vertices;
    };
    constexpr uint8_t kSkeleton = 0, kHuman = 1;
    const std::vector<GpuVertex> cold = drawn(kSkeleton, 0);
    EXPECT_EQ(mesh_test::vertex_digest(drawn(kSkeleton, 40)), mesh_test::vertex_digest(cold));
    EXPECT_GT(drawn(kHuman, 40).size(), drawn(kHuman, 0).size());
}

TEST(BeginCombatantPass, WritesTheDecisionAndKeepsHysteresisInTheBatch) {
    MeshBatch b;
    b.detail_tier = 2;
    b.vertex_budget = 950'000;
    b.begin_combatant_pass(1, false, {}, kHeroRadius_m);
    EXPECT_EQ(b.hero_override, 1u);
    EXPECT_EQ(b.hero_list_valid, 1u);
    EXPECT_EQ(b.hero_lod0_count, 0u);
    EXPECT_EQ(b.override_detail_tier, 2);
    EXPECT_EQ(b.kit_detail, 1u);
    EXPECT_EQ(b.combatant_lod.lod_last_cap, 950'000u);
    // A full batch switches detail off, and it stays off in the next frame.
    b.vertices.resize(880'000);
    b.begin_combatant_pass(1, false, {}, kHeroRadius_m);
    EXPECT_EQ(b.override_detail_tier, 0);
    EXPECT_EQ(b.kit_detail, 0u);
    b.vertices.clear();
    b.begin_combatant_pass(1, false, {}, kHeroRadius_m);
    EXPECT_EQ(b.override_detail_tier, 0);
}

}  // namespace
}  // namespace tw::combatant_actor_test
