/*
 * Checks the contact evaluators with hand-built states and poses, each call standing alone with no
 * ticks. The scenes are laid out along the z axis, so speeds, depths and distances can be read
 * straight off the vectors. The table rows sit on both sides of a limit, to pin down where a
 * contact starts to count.
 */
#include "shared/martial/melee_contacts.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

// Sets the stance flag directly, so the impale test does not depend on the conditions for starting
// a brace.
CombatantState spearman() {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponWarSpear;
    s.martial_flags = cf::kStanceSpearBrace;
    return s;
}

// Two boxes only: the ribcage and the skull, on the z axis at the given depths.
SkeletonPose two_bone_pose(float rib_z, float skull_z) {
    SkeletonPose p;
    p.bones[1].pos = Vec3{0.0f, 1.2f, rib_z};
    p.bones[2].pos = Vec3{0.0f, 1.2f, skull_z};
    p.bone_visible[1] = 1;
    p.bone_visible[2] = 1;
    return p;
}

// A standing target: pelvis, ribcage and skull stacked at the origin.
SkeletonPose body_pose() {
    SkeletonPose p;
    const float ys[3] = {0.95f, 1.25f, 1.62f};
    for (int b = 0; b < 3; ++b) {
        p.bones[b].pos = Vec3{0.0f, ys[b], 0.0f};
        p.bone_visible[b] = 1;
    }
    return p;
}

}  // namespace

TEST(SpearImpale, ChargesAndStillTargets) {
    struct Case { const char* name; float target_vz; bool mounted; bool braced; bool hit; };
    for (const Case& c : std::initializer_list<Case>{
             {"standing still 1 m ahead", 0.0f, false, true, false},
             {"running in at 4.3 m/s", 4.3f, false, true, true},
             {"running in at 4.1 m/s", 4.1f, false, true, false},
             {"not braced", 4.3f, false, false, false},
             {"mounted, walking in at 3.3 m/s", 3.3f, true, true, true},
         }) {
        CombatantState bracer = spearman();
        if (!c.braced) bracer.martial_flags = 0;
        CombatantState target;
        const SpearImpaleResult r = evaluate_spear_brace_impale(
            bracer, Vec3{}, Vec3{0.0f, 0.0f, -1.0f}, Vec3{}, target, Vec3{0.0f, 0.0f, -1.0f},
            Vec3{0.0f, 0.0f, c.target_vz}, c.mounted);
        EXPECT_EQ(r.hit, c.hit ? 1 : 0) << c.name;
        if (!c.hit) continue;
        // The mounted target walks at 3.3 m/s, yet the impact must read at least 6.2, so riding
        // adds to the speed and is held to a higher limit than the 4.2 on foot.
        EXPECT_GE(r.impact_speed, c.mounted ? 6.2f : 4.2f) << c.name;
        const float stab = kWeapons[kWeaponWarSpear].stab_damage;
        // Below 5.2 m/s the factor stays at 1, so an impact of 4.3 does 1.8 x stab. It grows from
        // there and stops at 1.85, reached at 9.62 m/s.
        EXPECT_FLOAT_EQ(r.damage, 1.8f * stab * clampf(r.impact_speed / 5.2f, 1.0f, 1.85f)) << c.name;
        EXPECT_FLOAT_EQ(r.brace_dir.z, -1.0f) << c.name;
    }
}

TEST(LanceImpact, ClosingSpeedShieldAndBody) {
    struct Case { const char* name; float g; bool shield; uint8_t hit; uint8_t broken; float damage; };
    // Body damage is 5.8 x speed + 28, capped at 125: 12 m/s gives 97.6, while 20 m/s would give
    // 144. The shield takes all the damage at 7.9 m/s; at 8 it breaks, and 41.2 gets through
    // instead of the 74.4 of a body hit.
    for (const Case& c : std::initializer_list<Case>{
             {"4.19 m/s misses", 4.19f, false, 0, 0, 0.0f},
             {"4.2 m/s strikes", 4.2f, false, 1, 0, 5.8f * 4.2f + 28.0f},
             {"body at 12 m/s", 12.0f, false, 1, 0, 97.6f},
             {"body at 20 m/s stops at 125", 20.0f, false, 1, 0, 125.0f},
             {"shield at 7.9 m/s holds", 7.9f, true, 1, 0, 0.0f},
             {"shield at 8 m/s breaks", 8.0f, true, 1, 1, 41.2f},
         }) {
        SkeletonPose pose = body_pose();
        if (c.shield) {
            pose.offhand_is_shield = true;
            pose.offhand_attached = true;
            // In front of the chest on the rider's side, so the lance meets the shield before the
            // ribcage at z = 0.
            pose.offhand_frame.pos = Vec3{0.0f, 1.25f, -0.45f};
        }
        CombatantState target;  // yaw 0: faces -z, toward the rider
        const Vec3 base{0.0f, 1.25f, -3.0f};
        const LanceImpactResult r = evaluate_jousting_lance_impact(Vec3{0.0f, 0.0f, c.g}, Vec3{}, base,
                                                                   Vec3{0.0f, 0.0f, 1.0f}, base + Vec3{0.0f, 0.0f, 1.0f},
                                                                   target, pose, true);
        EXPECT_EQ(r.hit, c.hit) << c.name;
        if (c.hit == 0) continue;
        EXPECT_EQ(r.shield_hit, c.shield ? 1 : 0) << c.name;
        EXPECT_EQ(r.shield_broken, c.broken) << c.name;
        EXPECT_NEAR(r.damage, c.damage, 1e-4f) << c.name;
        // The push follows the speed alone: a shield that holds stops the damage but not the
        // impulse.
        EXPECT_FLOAT_EQ(r.impulse, 4.2f * c.g) << c.name;
    }
    // A hard body hit on the torso unhorses when allowed.
    const SkeletonPose pose = body_pose();
    CombatantState target;
    const Vec3 base{0.0f, 1.25f, -3.0f};
    LanceImpactResult r = evaluate_jousting_lance_impact(Vec3{0.0f, 0.0f, 9.5f}, Vec3{}, base, Vec3{0.0f, 0.0f, 1.0f},
                                                         base + Vec3{0.0f, 0.0f, 1.0f}, target, pose, true);
    EXPECT_EQ(r.unhorse, 1);
    EXPECT_FLOAT_EQ(r.knock_velocity.y, 5.6f);
    // The same 9.5 m/s blow again with the last argument alone changed, so that flag decides
    // whether the target may be unhorsed.
    r = evaluate_jousting_lance_impact(Vec3{0.0f, 0.0f, 9.5f}, Vec3{}, base, Vec3{0.0f, 0.0f, 1.0f},
                                       base + Vec3{0.0f, 0.0f, 1.0f}, target, pose, false);
    EXPECT_EQ(r.unhorse, 0);
}

// A lance whose direction is too short to read points straight ahead (-z),
// however short it is.
TEST(LanceImpact, ATooShortDirectionPointsAhead) {
    const SkeletonPose pose = body_pose();
    CombatantState target;
    target.yaw = 3.14159265f;  // turned away: no shield rule either way
    const Vec3 base{0.0f, 1.25f, 3.0f};
    // Not just an exact zero, because a tiny x vector could still be normalised. That would point
    // the lance sideways and make the closing speed 0; the expected 10 shows that -z was used.
    for (const float len : {0.0f, 1e-7f, 1e-3f}) {
        const LanceImpactResult r = evaluate_jousting_lance_impact(
            Vec3{0.0f, 0.0f, -10.0f}, Vec3{}, base, Vec3{len, 0.0f, 0.0f}, base + Vec3{0.0f, 0.0f, -1.0f}, target,
            pose, false);
        EXPECT_FLOAT_EQ(r.closing_speed, 10.0f) << len;
        EXPECT_EQ(r.hit, 1) << len;
    }
}

TEST(ProjectileSkeletonHit, SkullWinsANearTie) {
    struct Case { const char* name; float skull_z; uint8_t bone; };
    // The shot flies toward +z and reaches the ribs first in both rows. With the skull 0.1 m
    // behind them it is still chosen; at 0.3 m the nearer ribs win.
    for (const Case& c : std::initializer_list<Case>{
             {"skull just behind the ribs", 0.1f, 2},
             {"skull well behind the ribs", 0.3f, 1},
         }) {
        const SkeletonPose pose = two_bone_pose(0.0f, c.skull_z);
        CombatantState target;
        const ProjectileSkeletonHit h =
            evaluate_projectile_skeleton_hit(target, pose, Vec3{0.0f, 1.2f, -2.0f}, Vec3{0.0f, 1.2f, 2.0f}, 0.05f,
                                             false, false);
        EXPECT_EQ(h.hit, 1) << c.name;
        EXPECT_EQ(h.bone, c.bone) << c.name;
    }
    const SkeletonPose pose = two_bone_pose(0.0f, 5.0f);
    const ProjectileSkeletonHit miss = evaluate_projectile_skeleton_hit(
        CombatantState{}, pose, Vec3{3.0f, 1.2f, -2.0f}, Vec3{3.0f, 1.2f, 2.0f}, 0.05f, false, false);
    EXPECT_EQ(miss.hit, 0);
    // A miss reports bone 1, the same number as the ribcage, so hit must be read before bone.
    EXPECT_EQ(miss.bone, 1);
}

TEST(BoneClub, ChargesAndBreaking) {
    struct Case { uint8_t byte; bool broke; uint8_t after; };
    // The count sits below the 0x18 bits, which a hit leaves alone: 0x1B becomes 0x1A. A count of
    // 2 or 3 loses one and holds, 1 falls to 0 and breaks, and 0 breaks without wrapping round.
    for (const Case& c : std::initializer_list<Case>{
             {0, true, 0}, {1, true, 0}, {2, false, 1}, {3, false, 2}, {0x18 | 3, false, 0x18 | 2}, {0x18, true, 0x18}}) {
        CombatantState s;
        s.custom_class = 1;
        s.main_weapon = kWeaponLooseBoneClub;
        s.bone_club = c.byte;
        s.bone_reserve = 12;
        EXPECT_EQ(consume_bone_club_hit(s), c.broke) << int(c.byte);
        EXPECT_EQ(s.bone_club, c.after) << int(c.byte);
        EXPECT_EQ((s.flags & cf::kStatusEmptyHanded) != 0, c.broke) << int(c.byte);
        // Breaking empties the hand but takes nothing from the reserve.
        EXPECT_EQ(s.bone_reserve, 12);
    }
    CombatantState sword;
    sword.custom_class = 1;
    sword.main_weapon = kWeaponArmingSword;
    // A count left on a combatant with another weapon is neither spent nor allowed to break the
    // sword.
    sword.bone_club = 1;
    EXPECT_FALSE(consume_bone_club_hit(sword));
    EXPECT_EQ(sword.bone_club, 1);
}

TEST(ChaseSlipstream, SprinterOnAFleeingArcher) {
    struct Case { const char* name; float dist; float flee; uint16_t buttons; WeaponKind w; float want; };
    // Each later row changes one input of the first, so it fails for one reason. The flee limit is
    // strict, as exactly 1.15 m/s gives no boost, and the distance has both a near and a far
    // limit.
    for (const Case& c : std::initializer_list<Case>{
             {"archer 5 m ahead fleeing", 5.0f, 3.0f, 1, kWeaponSkirmishShortbow, 1.12f},
             {"archer 1.9 m away", 1.9f, 3.0f, 1, kWeaponSkirmishShortbow, 1.0f},
             {"archer fleeing at exactly 1.15", 5.0f, 1.15f, 1, kWeaponSkirmishShortbow, 1.0f},
             {"not sprinting", 5.0f, 3.0f, 0, kWeaponSkirmishShortbow, 1.0f},
             {"a swordsman", 5.0f, 3.0f, 1, kWeaponArmingSword, 1.0f},
             {"archer 18.5 m away", 18.5f, 3.0f, 1, kWeaponSkirmishShortbow, 1.0f},
         }) {
        CombatantState chaser;
        CombatantState target;
        target.custom_class = 1;
        target.main_weapon = c.w;
        // The target sits at -dist on z, so a negative z velocity is flight straight away from the
        // chaser at the origin.
        target.vel = Vec3{0.0f, 0.0f, -c.flee};
        EXPECT_FLOAT_EQ(compute_chase_slipstream_scale(chaser, Vec3{}, c.buttons, 1.0f, target,
                                                       Vec3{0.0f, 0.0f, -c.dist}),
                        c.want)
            << c.name;
    }
}

}  // namespace tw::martial
