/*
 * Checks which mesh a bone's armour piece becomes (primitives, a sculpt or a helmet kit) and where
 * it is placed. Tests put a batch on a known side of the detail gate, add pieces and read back
 * vertex counts, mean positions, colours or a digest; one asks the gate directly. Counts work as
 * fingerprints for helmets: 3 vertices mean the kit, 168 the pot helm, 372 the crested one. Sculpt
 * expectations are read from the sculpt library at run time, while primitive counts and digests
 * are fixed numbers that must be updated when the geometry changes.
 */
#include "client/mesh/characters/bone_armor.h"

#include "client/assets/armor_sculpt_library.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

constexpr uint8_t kDamaged = 45;  // the last damaged condition
constexpr uint8_t kIntact = 46;   // the first intact condition
constexpr LoadoutId kPotHelmLoadout = 1;
// Each drum segment takes 96 / 8 = 12 vertices, or four triangles; the slit and ridge add 36 each,
// for 168.
constexpr size_t kPotHelm = 96 + 72;    // drum of 8 capped segments, eye slit, ridge
// 5 x 10 patches of two triangles give 50 x 6 = 300 vertices, and the two added pieces bring it to
// 372.
constexpr size_t kCrestedHelm = 300 + 72;  // 5 x 10 ellipsoid, nose guard, crest

// A batch at low detail: every piece is built from primitives.
MeshBatch low_detail() {
    MeshBatch b;
    b.detail_tier = 0;
    return b;
}

// A batch whose detail allows kit meshes, with one triangle in each helmet kit.
void allow_meshes(MeshBatch& b) {
    // Tier 2 with exactly the smallest budget that still lets meshes through; one vertex less
    // would fall back to primitives.
    b.detail_tier = 2;
    b.vertex_budget = 680'000;
    b.own_kit_library.loaded = 1;
    for (WorldKitId kit : {kKitPotHelm, kKitCrestedHelm}) {
        // Three vertices match no primitive helmet's count, so a result of 3 proves that the kit
        // was drawn.
        auto& verts = b.own_kit_library.kits[static_cast<size_t>(kit)].verts;
        verts.assign(3, WorldKitVert{});
        verts[1].pos[0] = 1.0f;
        verts[2].pos[1] = 1.0f;
    }
}

size_t sculpt_vertices(BoneId bone, BoneArmorKind kind, bool damaged) {
    return procgen::ArmorSculptLibrary::instance().bone_armor(bone, kind, damaged).verts.size();
}

// The batch is taken by value, so the piece lands in this copy and the count is that piece alone
// as long as the caller passes a batch without vertices.
size_t armor_vertices(MeshBatch b, int bone, uint8_t kind, uint8_t condition, LoadoutId loadout = kPotHelmLoadout) {
    b.add_bone_armor(mesh_test::test_frame(), static_cast<BoneId>(bone), kind, loadout, condition);
    return b.vertices.size();
}

TEST(BoneArmor, PrimitiveVertexCountsPerKindBoneAndCondition) {
    // A zero means that the piece vanishes: a damaged jaw draws nothing in these four kinds. The
    // iron skull's intact entry is the pot helm because the helper's default loadout is 1.
    struct Row {
        uint8_t kind;
        size_t intact[kBoneCount];
        size_t damaged[kBoneCount];
    };
    // Bones: pelvis, ribcage, skull, jaw, then arm, forearm, arm, forearm, thigh, shin, thigh, shin.
    const Row kRows[] = {
        {kArmorLinenVestment, {72, 108, 378, 36, 72, 60, 72, 60, 72, 60, 72, 60}, {72, 72, 72, 0, 72, 60, 72, 60, 72, 60, 72, 60}},
        {kArmorIronPlate, {36, 72, kPotHelm, 36, 228, 60, 228, 60, 60, 72, 60, 72}, {36, 72, 36, 0, 228, 60, 228, 60, 60, 72, 60, 72}},
        {kArmorBronze, {216, 408, 306, 0, 204, 60, 204, 60, 36, 72, 36, 72}, {144, 240, 36, 0, 204, 60, 204, 60, 36, 72, 36, 72}},
        {kArmorGothicKnightPlate, {108, 108, 504, 72, 408, 144, 408, 144, 216, 132, 216, 132}, {72, 72, 72, 0, 336, 72, 336, 72, 72, 72, 72, 72}},
    };
    for (const Row& r : kRows)
        for (int bone = 0; bone < kBoneCount; ++bone) {
            // Conditions 46 and 45 sit on either side of the damage threshold, so an off-by-one
            // there swaps the two columns.
            EXPECT_EQ(armor_vertices(low_detail(), bone, r.kind, kIntact), r.intact[bone]) << int(r.kind) << " bone " << bone;
            EXPECT_EQ(armor_vertices(low_detail(), bone, r.kind, kDamaged), r.damaged[bone]) << int(r.kind) << " bone " << bone;
        }
}

TEST(BoneArmor, ShieldArmWearsTheSwordArmsPieceMirrored) {
    // Identity bone frames keep the positions bone-local, so the sign of the mean x shows the
    // mirroring directly.
    MeshBatch left = low_detail(), right = low_detail();
    left.add_bone_armor(Transform{}, BoneId::UpperArmL, kArmorGothicKnightPlate, 1, kIntact);
    right.add_bone_armor(Transform{}, BoneId::UpperArmR, kArmorGothicKnightPlate, 1, kIntact);
    ASSERT_EQ(left.vertices.size(), right.vertices.size());
    // The pauldron's centre sits 0.024 to the outside of each arm.
    Vec3 lsum{}, rsum{};
    // Only the first 240 of the arm's 408 vertices are averaged; this relies on the pauldron being
    // emitted before the rest of the piece.
    for (size_t v = 0; v < 240; ++v) {
        lsum = lsum + mesh_test::pos_of(left.vertices[v]);
        rsum = rsum + mesh_test::pos_of(right.vertices[v]);
    }
    EXPECT_NEAR(lsum.x / 240.0f, -0.024f, 1e-4f);
    EXPECT_NEAR(rsum.x / 240.0f, 0.024f, 1e-4f);
}

TEST(BoneArmor, HelmetChoices) {
    struct Case {
        const char* name;
        bool meshes;
        bool kit_loaded;
        uint8_t force_primitives;
        LoadoutId loadout;
        uint8_t condition;
        size_t vertices;
    };
    const Case kCases[] = {
        {"low detail, pot helm", false, true, 0, kPotHelmLoadout, kIntact, kPotHelm},
        {"low detail, crested helm for loadout 0", false, true, 0, 0, kIntact, kCrestedHelm},
        {"normal detail takes the kit", true, true, 0, kPotHelmLoadout, kIntact, 3},
        {"normal detail without kits takes the sculpt", true, false, 0, 0, kIntact, sculpt_vertices(BoneId::Skull, kArmorIronPlate, false)},
        {"forced primitives ignore the detail", true, true, 1, kPotHelmLoadout, kIntact, kPotHelm},
        {"a damaged iron skull is never a helmet", true, true, 0, kPotHelmLoadout, kDamaged, sculpt_vertices(BoneId::Skull, kArmorIronPlate, true)},
        {"nor at low detail", false, true, 0, kPotHelmLoadout, kDamaged, 36},
    };
    for (const Case& c : kCases) {
        MeshBatch b = low_detail();
        // This sets the loaded flag to 1, so the case's own flag has to be written afterwards. In
        // the sculpt case the kits still hold their triangles while the flag is 0, which shows
        // that the flag decides and not the contents.
        if (c.meshes) allow_meshes(b);
        b.own_kit_library.loaded = c.kit_loaded ? 1 : 0;
        b.force_primitive_meshes = c.force_primitives;
        EXPECT_EQ(armor_vertices(std::move(b), static_cast<int>(BoneId::Skull), kArmorIronPlate, c.condition, c.loadout),
                  c.vertices)
            << c.name;
    }
}

TEST(BoneArmor, NormalDetailWearsTheSculptOfKindBoneAndCondition) {
    for (BoneArmorKind kind = kArmorLinenVestment; kind < kArmorMaterialCount; ++kind)
        for (int bone = 0; bone < kBoneCount; ++bone)
            for (uint8_t condition : {kDamaged, kIntact}) {
                const bool damaged = condition < kIntact;
                // An intact iron skull (bone 2) would give the 3-vertex kit here instead of a
                // sculpt.
                if (kind == kArmorIronPlate && bone == 2 && !damaged) continue;  // the helmet
                MeshBatch b;
                allow_meshes(b);
                b.add_bone_armor(mesh_test::test_frame(), static_cast<BoneId>(bone), kind, 1, condition);
                const procgen::ArmorSculptMesh& sculpt =
                    procgen::ArmorSculptLibrary::instance().bone_armor(static_cast<BoneId>(bone), kind, damaged);
                // The count has to match before the first vertex is read below, hence the fatal
                // check; pieces with an empty sculpt stop at the next line.
                ASSERT_EQ(b.vertices.size(), sculpt.verts.size()) << int(kind) << " bone " << bone;
                if (sculpt.verts.empty()) continue;
                // The colour tells apart sculpts that happen to share a vertex count.
                EXPECT_EQ(mesh_test::colour_of(b.vertices[0]),
                          (Vec3{sculpt.verts[0].color[0], sculpt.verts[0].color[1], sculpt.verts[0].color[2]}));
            }
}

TEST(BoneArmor, MeshesNeedDetailBudgetOrTheHeroOverride) {
    struct Case {
        int32_t tier;
        uint64_t budget;
        uint8_t hero_override;
        uint8_t kit_detail;
        uint8_t force;
        bool allowed;
    };
    // Without the override, tier 1 and 680,000 vertices are both required: 679,999 fails, and so
    // does tier 0 with 2,000,000. With the override, kit_detail decides instead: 1 passes at tier
    // 0 with no budget, 0 refuses even at tier 3. Forced primitives refuse a batch that tier and
    // budget would allow.
    const Case kCases[] = {
        {1, 680'000, 0, 0, 0, true},  {1, 679'999, 0, 0, 0, false}, {0, 2'000'000, 0, 0, 0, false},
        {0, 0, 1, 1, 0, true},        {3, 2'000'000, 1, 0, 0, false}, {3, 2'000'000, 0, 1, 1, false},
    };
    for (const Case& c : kCases) {
        MeshBatch b;
        b.detail_tier = c.tier;
        b.vertex_budget = c.budget;
        b.hero_override = c.hero_override;
        b.kit_detail = c.kit_detail;
        b.force_primitive_meshes = c.force;
        EXPECT_EQ(armor_meshes_allowed(b), c.allowed) << c.tier << " " << c.budget << " " << int(c.hero_override);
    }
}

TEST(BoneArmor, PiecesSitInTheirObjectFrameWhichIsRestored) {
    MeshBatch b = low_detail();
    const Transform outer{{9.0f, 0.0f, 0.0f}, Quat{}};
    // The frame is set but left inactive, so the checks after the call cover both the flag and the
    // stored transform.
    b.object_frame = outer;
    const Transform f = mesh_test::test_frame();
    b.add_bone_armor(f, BoneId::Spine, kArmorGothicKnightPlate, 1, kIntact);
    EXPECT_EQ(b.object_frame_active, 0);
    EXPECT_EQ(b.object_frame, outer);
    // The breastplate's local positions are in the bone frame: its box is
    // centred at (0, 0.045, -0.01) there.
    Vec3 sum{};
    // The breastplate's box comes first among the piece's 108 vertices; its 36 vertices average to
    // the box centre.
    for (size_t v = 0; v < 36; ++v) sum = sum + mesh_test::local_of(b.vertices[v]);
    EXPECT_NEAR(sum.x / 36.0f, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.y / 36.0f, 0.045f, 1e-5f);
    EXPECT_NEAR(sum.z / 36.0f, -0.01f, 1e-5f);
    // Kind 0 draws nothing and leaves the object frame alone.
    b.object_frame_active = 1;
    b.add_bone_armor(f, BoneId::Spine, kArmorBareBone, 1, kIntact);
    // Still the 108 vertices of the intact gothic ribcage, so the bare-bone call added none.
    EXPECT_EQ(b.vertices.size(), 108u);
    EXPECT_EQ(b.object_frame, outer);
}

TEST(BoneArmor, GoldenVertexBytes) {
    // Indexed by kind; entry 0 is a filler that is not compared, since the loop starts at linen.
    const uint64_t kDigest[kArmorMaterialCount] = {0, 0xa480e62e3d3b0735ull, 0x2466290b1abcffc3ull, 0xb294ce68afbd5079ull,
                                                0xccfd3069234475ccull};
    // One batch per kind collects every bone, damaged before intact, so a digest covers both
    // conditions. Loadout 0 puts the crested helm, not the pot helm, into the iron digest.
    for (uint8_t kind = kArmorLinenVestment; kind < kArmorMaterialCount; ++kind) {
        MeshBatch b = low_detail();
        for (int bone = 0; bone < kBoneCount; ++bone)
            for (uint8_t condition : {kDamaged, kIntact})
                b.add_bone_armor(mesh_test::test_frame(), static_cast<BoneId>(bone), kind, 0, condition);
        const uint64_t got = mesh_test::vertex_digest(b.vertices);
        // A mismatch prints the new digest in hex, ready to compare with the table.
        EXPECT_EQ(got, kDigest[kind]) << int(kind) << ": 0x" << std::hex << got;
    }
}

}  // namespace
}  // namespace tw
