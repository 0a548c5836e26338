// Bling: what each bit draws, the stacking necklaces, the eye gems, the
// views and hidden bones, and the emitted bytes.
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::local_of;
using mesh_test::test_frame;
using mesh_test::ell_verts;
using mesh_test::kBoxVerts;
using mesh_test::tube_verts;
using mesh_test::vertex_digest;

// Gives each bone its own place and yaw, so a piece hung on the wrong bone changes the positions
// and the digest. Bone 3, for instance, sits at (0.12, 0.3, -0.06) with yaw 0.3, all under
// test_frame. Every bone starts visible; tests hide single ones on a copy.
SkeletonPose bling_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        const float f = static_cast<float>(i);
        p.bones[i] = test_frame() * Transform{{0.04f * f, 0.1f * f, -0.02f * f}, Quat::from_yaw_pitch_roll(0.1f * f, 0.05f, 0.0f)};
        p.bone_visible[i] = 1;
    }
    return p;
}

// Draws one mask into a fresh batch. The torso view is a field of the batch and not an argument of
// the call, so it has to be set before drawing.
std::vector<GpuVertex> bling(uint32_t mask, const SkeletonPose& pose = bling_pose(), const CombatantState& s = {},
                             bool first_person = false, uint8_t torso = 0, float time = 0.0f) {
    MeshBatch b;
    b.first_person_torso = torso;
    b.add_vanity_bling(pose, s, mask, first_person, false, 1.0f, time);
    return b.vertices;
}


TEST(VanityBling, EachBitDrawsItsPieces) {
    // The five necklaces, bits 0 to 4, share one chain of eight tube segments and differ in what
    // hangs on it.
    const size_t chain = 8 * tube_verts(5);
    const size_t ring = 8 * tube_verts(5);
    const size_t both_arms = 2;
    struct Case {
        int bit;
        size_t verts;
    };
    // Counts depend on the pieces and not on the pose, so they show a missing or doubled piece but
    // not a misplaced one. Bit 9 is the sum of an upper and a lower row of teeth; the lower part
    // is the one still drawn when the skull is hidden.
    for (const Case& c : std::initializer_list<Case>{
             {0, chain},
             {1, chain + ell_verts(5, 8) + kBoxVerts},
             {2, chain + 2 * (ell_verts(4, 6) + kBoxVerts)},
             {3, chain + 5 * ell_verts(4, 6)},
             {4, chain + tube_verts(5) + kBoxVerts},
             {5, both_arms * 3 * ring},
             {6, both_arms * (2 * ring + 2 * kBoxVerts)},
             {7, both_arms * (14 * tube_verts(5) + ell_verts(4, 6))},
             {8, both_arms * (3 * ring + 4 * kBoxVerts)},
             {9, 6 * tube_verts(5) + 5 * tube_verts(4) + 4 * kBoxVerts + 5 * tube_verts(5) + 4 * tube_verts(4) + 3 * kBoxVerts},
             {10, 2 * (2 * ell_verts(4, 6) + kBoxVerts)},
             {11, 2 * (2 * ell_verts(4, 6) + kBoxVerts)},
             {12, ell_verts(4, 7) + kBoxVerts},
             {13, both_arms * 4 * (ell_verts(4, 6) + kBoxVerts)},
             {14, ell_verts(4, 7) + kBoxVerts},
         }) {
        EXPECT_EQ(bling(1u << c.bit).size(), c.verts) << "bit " << c.bit;
    }
    EXPECT_TRUE(bling(0).empty());
    // Bits 15 to 31 have no piece and are ignored, so a mask with unknown bits draws nothing for
    // them.
    EXPECT_TRUE(bling(0xFFFF8000u).empty());
}

// The lowest local y of the vertices in [from, to).
float lowest(const std::vector<GpuVertex>& v, size_t from, size_t to) {
    // Starts above the heights measured here; an empty range would return this 1.
    float y = 1.0f;
    for (size_t i = from; i < to; ++i) y = std::min(y, local_of(v[i]).y);
    return y;
}

TEST(VanityBling, NecklacesStackBelowTheTorc) {
    const size_t chain = 8 * tube_verts(5);
    const uint32_t gold = bling_bit(BlingBit::GoldChain);
    const uint32_t torc = bling_bit(BlingBit::SerpentTorc);
    // The chain's ends reach t = (0.89 - cos 0.85 pi) / 1.89 of the way to
    // the drop and the chest: the lowest and frontmost points.
    const float t_end = (0.89f + 0.8910065f) / 1.89f;
    // The torc is emitted ahead of the gold chain although its bit is higher, so its vertices fill
    // the front of the combined batch.
    const size_t torc_verts = chain + 2 * (ell_verts(4, 6) + kBoxVerts);
    const std::vector<GpuVertex> alone = bling(gold);
    const std::vector<GpuVertex> under = bling(gold | torc);
    const std::vector<GpuVertex> torc_alone = bling(torc);
    // The torc hangs where it always does; the chain under it one step lower
    // (measured on the tube surface, so within a millimetre).
    ASSERT_EQ(under.size(), torc_verts + chain);
    EXPECT_EQ(vertex_digest({under.begin(), under.begin() + torc_verts}), vertex_digest(torc_alone));
    // One step of 0.022 shows up as 0.022 x 0.888, about 0.0195, at the lowest point of the chain.
    EXPECT_NEAR(lowest(under, torc_verts, under.size()) - lowest(alone, 0, chain), -0.022f * t_end * t_end, 1e-3f);
    // With all five, each later necklace takes the steps of those above it:
    // the pendant's drop is 0.036 - 4 x 0.024.
    const std::vector<GpuVertex> all = bling(0x1F);
    const std::vector<GpuVertex> pendant = bling(bling_bit(BlingBit::SapphirePendant));
    const size_t tail = tube_verts(5) + kBoxVerts;
    // The pendant is the last necklace in the batch, its chain right before its tail of one tube
    // and one box. Four steps of 0.024 lower it by 0.096 x 0.888, about 0.085.
    EXPECT_NEAR(lowest(all, all.size() - tail - chain, all.size() - tail) - lowest(pendant, 0, chain),
                -0.096f * t_end * t_end, 1e-3f);
    // An armoured ribcage pushes the chest front 0.03 deeper; not in the
    // first-person torso view.
    CombatantState plated;
    // Worn armour is a bit mask indexed by bone, and the spine's bit stands for the ribcage.
    plated.worn_armor = 1u << static_cast<int>(BoneId::Spine);
    // The chest faces -z, so the smallest z is the frontmost. It reads the first chain in the
    // batch and therefore needs a mask with the gold chain alone.
    auto front = [&](const std::vector<GpuVertex>& v) {
        float z = 1.0f;
        for (size_t i = 0; i < chain; ++i) z = std::min(z, local_of(v[i]).z);
        return z;
    };
    EXPECT_NEAR(front(bling(gold, bling_pose(), plated)) - front(alone), -0.03f * t_end, 3e-4f);
    EXPECT_NEAR(front(bling(gold, bling_pose(), plated, true, 1)), front(alone), 1e-5f);
}

TEST(VanityBling, EyeGemsBySocket) {
    // The draws below use the default time 0, so their gems are dimmed by this same factor: a
    // ruby's red of 1.0 becomes 0.88.
    const float g = bling_gem_pulse(0.0f);
    EXPECT_FLOAT_EQ(g, 0.88f);
    const size_t eye = 2 * ell_verts(4, 6) + kBoxVerts;
    struct Case {
        uint32_t mask;
        Vec3 left, right;
    };
    const Vec3 ruby{1.0f, 0.15f, 0.22f};
    const Vec3 sapphire{0.24f, 0.76f, 1.0f};
    for (const Case& c : std::initializer_list<Case>{
             {bling_bit(BlingBit::EyeRubies), ruby, ruby},
             {bling_bit(BlingBit::EyeSapphires), sapphire, sapphire},
             {bling_bit(BlingBit::EyeRubies) | bling_bit(BlingBit::EyeSapphires), sapphire, ruby},
         }) {
        // The left eye's pieces come first, then the right eye's, and each block ends with its
        // gem. With both bits set the eyes split, sapphire on the left and ruby on the right.
        const std::vector<GpuVertex> v = bling(c.mask);
        ASSERT_EQ(v.size(), 2 * eye);
        EXPECT_EQ(colour_of(v[eye - 1]), c.left * g) << c.mask;
        EXPECT_EQ(colour_of(v[2 * eye - 1]), c.right * g) << c.mask;
        EXPECT_EQ(v[eye - 1].col[3], 1.0f);
        // The setting: silver behind a sapphire, gold behind a ruby.
        EXPECT_EQ(colour_of(v[0]).x, c.left.x == 1.0f ? 0.96f : 0.84f) << c.mask;
    }
}

TEST(VanityBling, ViewsAndHiddenBones) {
    const uint32_t grillz = bling_bit(BlingBit::Grillz);
    const size_t lower = 5 * tube_verts(5) + 4 * tube_verts(4) + 3 * kBoxVerts;
    SkeletonPose no_skull = bling_pose();
    no_skull.bone_visible[static_cast<int>(BoneId::Skull)] = 0;
    // The upper row hangs on the skull and goes with it; the lower row stays.
    EXPECT_EQ(bling(grillz, no_skull).size(), lower);
    // In first person the pieces on the head are left out even when the torso is shown.
    EXPECT_TRUE(bling(grillz | bling_bit(BlingBit::BrowThirdEye), bling_pose(), {}, true, 1).empty());
    // First person without the torso: forearms only.
    const uint32_t bangles = bling_bit(BlingBit::WristBangles);
    // The necklaces and the armlets fall away and the bangles remain complete, as many vertices as
    // in third person.
    EXPECT_EQ(bling(0x1F | bangles | bling_bit(BlingBit::JadeArmlets), bling_pose(), {}, true, 0).size(),
              bling(bangles).size());
    SkeletonPose one_arm = bling_pose();
    one_arm.bone_visible[static_cast<int>(BoneId::LowerArmL)] = 0;
    // Each forearm is tested for visibility by itself, so hiding one leaves exactly half.
    EXPECT_EQ(2 * bling(bangles, one_arm).size(), bling(bangles).size());
}

TEST(VanityBling, GoldenBytesAndStateRestored) {
    MeshBatch b;
    b.object_frame_active = 0;
    // A scale other than 1 shows that the call puts the caller's value back and doesn't reset it.
    b.instance_scale = 0.7f;
    CombatantState s;
    s.worn_armor = 0xFF;
    // All bits at once under armour, so the digest also covers the stacked necklaces and the
    // deeper chest.
    b.add_vanity_bling(bling_pose(), s, kBlingAllBits, false, false, 1.2f, 0.9f);
    EXPECT_EQ(b.object_frame_active, 0);
    EXPECT_EQ(b.object_frame, Transform{});
    EXPECT_EQ(b.instance_scale, 0.7f);
    EXPECT_EQ(b.instance_pivot, Vec3{});
    EXPECT_EQ(vertex_digest(b.vertices), 5676934285175232622ull);
}

}  // namespace
}  // namespace tw
