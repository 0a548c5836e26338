// Arrows and stones on bones: shield and bone shares, armour, skull shots,
// flinch, stagger and the limbs a heavy broadhead takes off.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/martial/ranged_impact.h"

namespace tw::martial {
namespace {

// The defaults are the baseline for the figures below: 20 damage from kind 12 at a foe, with
// factors of 1, so an expected damage divided by 20 is the factor under test.
struct Shot {
    uint8_t kind = 12;
    uint8_t flags = 0;
    float damage = 20.0f;
    float bone_factor = 1.0f;
    float gravity = 9.81f;
    bool allied = false;
    float scale = 1.0f;
    bool ward = false;
    Vec3 dir{0, 0, -1};
    Vec3 facing{0, 0, 1};   // facing the archer: a front hit
};

// Builds the hit record by hand, without tracing a path, and passes 100 as full health, so hp and
// what remains of it read as per cent.
RangedBoneImpact impact(const CombatantState& t, uint8_t bone, const Shot& s, bool shield = false) {
    ProjectileSkeletonHit h;
    h.hit = 1;
    h.bone = bone;
    h.shield_hit = shield ? 1 : 0;
    return evaluate_ranged_bone_impact(t, 100.0f, s.ward, s.allied, s.scale, s.kind, s.flags, s.damage,
                                       s.bone_factor, s.gravity, s.dir, s.facing, h);
}

// A custom build wears exactly the kinds in its armour array.
CombatantState wearing(uint8_t bone, uint8_t kind, float hp = 100.0f) {
    CombatantState t;
    t.custom_class = 1;
    t.bone_armor[bone] = kind;
    // Kind 0 leaves the worn bit clear, so the bone counts as bare.
    if (kind != 0) t.worn_armor = static_cast<uint16_t>(1u << bone);
    t.hp = hp;
    return t;
}

TEST(RangedBoneImpact, ArmourSharesByKindAndPiercing) {
    struct Case { const char* name; uint8_t armor; uint8_t kind; uint8_t flags; float damage; };
    // Against a plain kind 12 the factors are 0.92 for linen, 0.82 for bronze and 0.65 for iron.
    // Piercing shots can go above 1: a broadhead on iron does 20 x 1.28 = 25.6. Bone 1 keeps the
    // skull bonuses out of it.
    for (const Case& c : std::initializer_list<Case>{
             {"bare bone", 0, 12, 0, 20.0f},
             {"linen", 1, 12, 0, 18.4f},
             {"bronze against a plain arrow", 3, 12, 0, 16.4f},
             {"bronze against a bodkin", 3, 16, 0, 21.6f},
             {"iron against a plain arrow", 2, 12, 0, 13.0f},
             {"iron against a heavy arrow", 2, 12, 0x08, 16.4f},
             {"iron against a broadhead", 2, 13, 0, 25.6f},
             {"gothic plate against a broadhead", 4, 13, 0, 23.04f},
         }) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.kind = c.kind;
        s.flags = c.flags;
        EXPECT_NEAR(impact(wearing(1, c.armor), 1, s).damage, c.damage, 1e-4f);
    }
}

TEST(RangedBoneImpact, AWornBoneWithoutAKindIsLinenForCastersAndIronForTheRest) {
    for (const uint8_t loadout : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(loadout));
        CombatantState t;
        t.loadout = loadout;
        // The worn bit is set while bone_armor stays 0, so the kind has to come from the loadout:
        // 3 and 4 get linen's 0.92, the others iron's 0.65.
        t.worn_armor = 1u << 1;
        const float expected = loadout == 3 || loadout == 4 ? 18.4f : 13.0f;
        EXPECT_NEAR(impact(t, 1, Shot{}).damage, expected, 1e-4f);
    }
}

TEST(RangedBoneImpact, AShieldTakesThirtyFivePerCentAndNothingElseApplies) {
    Shot s;
    // The heavy and glancing flags, the bone factor of 1.45 and the gothic plate on the skull are
    // there to be ignored: the shield alone decides, leaving 20 x 0.35 = 7.
    s.flags = 0x08 | 0x10;
    s.bone_factor = 1.45f;
    const RangedBoneImpact r = impact(wearing(2, 4), 2, s, true);
    EXPECT_NEAR(r.damage, 7.0f, 1e-4f);
    EXPECT_EQ(r.deflected, 0);
}

TEST(RangedBoneImpact, GlancingPlateTurnsTheShotExceptIronOnTheJawAndAnyLeg) {
    struct Case { const char* name; uint8_t bone; uint8_t armor; bool deflects; };
    for (const Case& c : std::initializer_list<Case>{
             {"gothic plate on the jaw", 3, 4, true},
             {"iron on the jaw", 3, 2, false},
             {"iron on the ribcage", 1, 2, true},
             {"gothic plate on a shin", 9, 4, false},
             {"bronze on the ribcage", 1, 3, false},
         }) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.flags = 0x10;
        const RangedBoneImpact r = impact(wearing(c.bone, c.armor), c.bone, s);
        EXPECT_EQ(r.deflected, c.deflects ? 1 : 0);
        // 20 x 0.15 = 3, the same under iron and gothic plate.
        if (c.deflects) { EXPECT_NEAR(r.damage, 3.0f, 1e-4f) << "15 per cent, no armour or skull factor after"; }
    }
    Shot plain;
    EXPECT_EQ(impact(wearing(3, 4), 3, plain).deflected, 0) << "only a glancing shot is turned";
    Shot heavy;
    heavy.flags = 0x10 | 0x08;
    EXPECT_NEAR(impact(wearing(3, 4), 3, heavy).damage, 3.0f, 1e-4f) << "a turned shot gets no head bonus";
}

TEST(RangedBoneImpact, AnAimedStoneKillsABareSkullOutrightButNotAHelmedOne) {
    Shot s;
    s.kind = 15;
    s.flags = 0x01;
    s.bone_factor = 1.45f;
    // Without the kill rule 20 x 1.45 = 29 would leave 51 of the 80 hp.
    const RangedBoneImpact bare = impact(wearing(2, 0, 80.0f), 2, s);
    EXPECT_GE(bare.damage, 110.0f);
    // Linen on the skull: 29 x 0.92, then the sling's drop bonus does not apply at 9.81.
    const RangedBoneImpact helmed = impact(wearing(2, 1, 80.0f), 2, s);
    EXPECT_NEAR(helmed.damage, 29.0f * 0.92f, 1e-3f);
    // Copies the shot and changes one field; the scale stays 1, so the plain 29 comes from the
    // allied flag alone.
    Shot ally = s;
    ally.allied = true;
    EXPECT_NEAR(impact(wearing(2, 0, 80.0f), 2, ally).damage, 29.0f, 1e-3f) << "never for an ally";
}

TEST(RangedBoneImpact, SkullBonusesHeavyThenASlingsDrop) {
    struct Case { const char* name; uint8_t kind; uint8_t flags; float gravity; float damage; };
    // bone_factor stays 1, so the bonuses come from the evaluated function: 1.45 for heavy and
    // 1.35 for a kind 17 stone. The stone's gravity may differ from 6.21 by 0.24 (5.97) but not by
    // 0.31 (5.9).
    for (const Case& c : std::initializer_list<Case>{
             {"heavy", 12, 0x08, 9.81f, 29.0f},
             {"a stone at sling gravity", 17, 0, 6.21f, 27.0f},
             {"a stone near sling gravity", 17, 0, 5.97f, 27.0f},
             {"a stone beyond it", 17, 0, 5.9f, 20.0f},
             {"an arrow at sling gravity", 12, 0, 6.21f, 20.0f},
         }) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.kind = c.kind;
        s.flags = c.flags;
        s.gravity = c.gravity;
        EXPECT_NEAR(impact(wearing(2, 0), 2, s).damage, c.damage, 1e-3f);
    }
}

TEST(RangedBoneImpact, AlliesTakeTheFriendlyShareAndAWardSigilEightyPerCent) {
    Shot s;
    s.allied = true;
    s.scale = 0.35f;
    s.ward = true;
    // The factors multiply: 20 x 0.35 x 0.8 = 5.6. This ward flag is separate from ward_points,
    // which are taken off as an amount.
    EXPECT_NEAR(impact(wearing(1, 0), 1, s).damage, 20.0f * 0.35f * 0.8f, 1e-4f);
}

TEST(RangedBoneImpact, FlinchFromBehindOrByTheBoneStruck) {
    struct Case { const char* name; uint8_t kind; uint8_t bone; Vec3 facing; float hp; uint8_t flinch; };
    // The side struck outranks the bone: an arm hit from behind reports behind, not limb. In the
    // last row 20 damage against 10 hp kills, and a killing shot reports no flinch.
    for (const Case& c : std::initializer_list<Case>{
             {"front, ribcage", 12, 1, Vec3{0, 0, 1}, 100.0f, kFlinchFrontBody},
             {"front, an arm", 14, 6, Vec3{0, 0, 1}, 100.0f, kFlinchFrontLimb},
             {"from behind", 12, 6, Vec3{0, 0, -1}, 100.0f, kFlinchFromBehind},
             {"a stone does not make it flinch", 17, 1, Vec3{0, 0, 1}, 100.0f, kFlinchNone},
             {"a killing shot", 12, 1, Vec3{0, 0, 1}, 10.0f, kFlinchNone},
         }) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.kind = c.kind;
        s.facing = c.facing;
        EXPECT_EQ(impact(wearing(c.bone, 0, c.hp), c.bone, s).flinch, c.flinch);
    }
}

TEST(RangedBoneImpact, PlateStaggersOnlyUnderAPiercingOrHeavyShot) {
    struct Case { const char* name; uint8_t kind; uint8_t flags; float damage; float hp; uint8_t stagger; };
    // Two things can bring a stagger: damage over 26, or under 65 left. The broadhead does 25.6
    // and leaves 74.4, so neither holds; the heavy arrow does 16.4 and leaves 64.6 of 81 but 65.6
    // of 82. The plain arrow does not stagger however little is left.
    for (const Case& c : std::initializer_list<Case>{
             {"a bodkin past 26", 16, 0, 25.0f, 100.0f, 1},
             {"a broadhead under 26 that leaves much", 13, 0, 20.0f, 100.0f, 0},
             {"a heavy arrow that leaves under 65 per cent", 12, 0x08, 20.0f, 81.0f, 1},
             {"a heavy arrow that leaves more", 12, 0x08, 20.0f, 82.0f, 0},
             {"a plain arrow", 12, 0, 20.0f, 10.0f, 0},
         }) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.kind = c.kind;
        s.flags = c.flags;
        s.damage = c.damage;
        EXPECT_EQ(impact(wearing(1, 2, c.hp), 1, s).stagger, c.stagger);
    }
    // The bodkin that staggers in the first row, now from an ally; the scale stays 1, so it is not
    // weaker damage that stops it.
    Shot ally;
    ally.kind = 16;
    ally.damage = 25.0f;
    ally.allied = true;
    EXPECT_EQ(impact(wearing(1, 2), 1, ally).stagger, 0);
    Shot bare;
    bare.kind = 16;
    bare.damage = 25.0f;
    EXPECT_EQ(impact(wearing(1, 0), 1, bare).stagger, 0) << "only plate staggers";
}

TEST(RangedBoneImpact, AHeavyBroadheadSeversArmsBelowSeventyTwoAndLegsBelowSixtyTwo) {
    struct Case { const char* name; uint8_t bone; float hp; uint16_t severed; uint16_t mask; };
    // The hp column less 16 is what remains, and both limits include their own value: 88 leaves 72
    // and severs, 89 leaves 73 and does not. The mask names both bones of a pair, so a hit on bone
    // 6 takes 0xC0 (bones 6 and 7); a pair already missing one bone yields no mask.
    for (const Case& c : std::initializer_list<Case>{
             {"an arm at 60 per cent", 6, 76.0f, 0, 0xC0},
             {"the shield arm at 60 per cent", 5, 76.0f, 0, 0x30},
             {"a leg at 60 per cent", 9, 76.0f, 0, 0x300},
             {"a leg at 64 per cent", 10, 80.0f, 0, 0},
             {"an arm at 74 per cent", 7, 90.0f, 0, 0},
             {"an arm left at exactly 72", 6, 88.0f, 0, 0xC0},
             {"an arm left at 73", 6, 89.0f, 0, 0},
             {"a leg left at exactly 62", 11, 78.0f, 0, 0xC00},
             {"a leg left at 63", 11, 79.0f, 0, 0},
             {"a pair with one bone already gone", 6, 76.0f, 0x80, 0},
         }) {
        SCOPED_TRACE(c.name);
        Shot s;
        s.flags = 0x08;
        s.bone_factor = 0.8f;   // 16 damage
        CombatantState t = wearing(c.bone, 0, c.hp);
        t.missing_bones = c.severed;
        const RangedBoneImpact r = impact(t, c.bone, s);
        EXPECT_EQ(r.sever_mask, c.mask);
        EXPECT_EQ(r.decapitate, 0);
    }
    // 34 would remain, far under both limits, so the missing heavy flag is what saves the arm.
    Shot light;
    light.bone_factor = 0.8f;
    EXPECT_EQ(impact(wearing(6, 0, 50.0f), 6, light).sever_mask, 0) << "only a heavy shot";
    Shot other = light;
    other.kind = 13;
    other.flags = 0x08;
    EXPECT_EQ(impact(wearing(6, 0, 50.0f), 6, other).sever_mask, 0) << "only kind 12";
}

TEST(RangedBoneImpact, AKillingHeavyShotToTheHeadTakesTheSkull) {
    Shot s;
    s.flags = 0x08;
    // The jaw is struck, yet the mask is 0x04, the skull's bit: bone 2 and not bone 3.
    const RangedBoneImpact r = impact(wearing(3, 0, 20.0f), 3, s);
    EXPECT_EQ(r.sever_mask, 0x04);
    EXPECT_EQ(r.decapitate, 1);
    CombatantState gone = wearing(2, 0, 20.0f);
    gone.missing_bones = 0x04;
    EXPECT_EQ(impact(gone, 2, s).decapitate, 0) << "the skull is already off";
    EXPECT_EQ(impact(wearing(2, 0, 60.0f), 2, s).sever_mask, 0) << "the target lives";
}

TEST(RangedBoneImpact, WardPointsCountTowardsWhatRemains) {
    Shot s;
    s.flags = 0x08;
    s.bone_factor = 0.8f;
    // Ward points come off the damage before health does. If they were ignored, 60 would remain in
    // both cases and the second would sever too.
    CombatantState t = wearing(6, 0, 76.0f);
    t.ward_points = 10.0f;   // 6 gets through: 70 remains, under 72 per cent
    EXPECT_EQ(impact(t, 6, s).sever_mask, 0xC0);
    t.ward_points = 16.0f;   // nothing gets through: 76 remains
    EXPECT_EQ(impact(t, 6, s).sever_mask, 0);
}

TEST(RangedBoneImpact, WhatIsNotANumberCountsAsNoDamage) {
    Shot s;
    s.damage = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(impact(wearing(1, 0), 1, s).damage, 0.0f);
    s.damage = 20.0f;
    // 20 x infinity is infinity and not NaN, so a test for NaN alone would let it through.
    s.bone_factor = std::numeric_limits<float>::infinity();
    EXPECT_EQ(impact(wearing(1, 0), 1, s).damage, 0.0f);
    // Puts the last bad factor right, so the next zero has one cause. The shot is not allied, yet
    // a scale that is NaN still counts.
    s.bone_factor = 1.0f;
    s.scale = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(impact(wearing(1, 0), 1, s).damage, 0.0f);
}

}  // namespace
}  // namespace tw::martial
