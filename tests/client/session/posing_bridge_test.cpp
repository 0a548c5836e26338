// The posing bridge: the motor intent and loadout inertia from the combatant
// record, and the overlay on the skeleton pose.
#include <gtest/gtest.h>

#include <cmath>

#include "client/session/posing_bridge.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/records.h"

namespace tw {
namespace {

constexpr float kPbtHalfPi = 1.5707964f;

motion::TrackedEffectorTarget pbt_target(float confidence) {
    motion::TrackedEffectorTarget t;
    t.position = motion::vec3(0.1f, 1.6f, -0.2f);
    t.confidence = confidence;
    return t;
}

TEST(PosingBridgeIntent, ModeStrideVigourAndLimbMask) {
    // Standing still: locomotion mode, no stride, every limb there.
    CombatantState still;
    motion::MotorIntent in = build_motor_intent_from_combatant(still, 77, nullptr, nullptr, nullptr);
    EXPECT_EQ(in.mode, kIntentModeLocomotion);
    EXPECT_EQ(in.tick, 77u);
    EXPECT_FLOAT_EQ(in.phase_override, -1.0f);
    EXPECT_FLOAT_EQ(in.action_strength, 1.0f);
    EXPECT_EQ(in.action_code, 0);
    EXPECT_EQ(in.limb_mask, kLimbLeftLeg | kLimbRightLeg | kLimbShieldArm | kLimbSwordArm);
    // A wind-up: action mode, vigour from stamina (floored at 0.35), the
    // attack's index and progress; no duration gives half way.
    CombatantState swing;
    cf::enter_phase(swing, static_cast<uint8_t>(CombatPhase::Windup), 0.4f);
    swing.phase_timer = 0.1f;
    swing.attack_kind = AttackKind::Overhead;
    swing.stamina = 20.0f;
    in = build_motor_intent_from_combatant(swing, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(in.mode, kIntentModeAction);
    EXPECT_FLOAT_EQ(in.action_strength, 0.35f);
    EXPECT_EQ(in.action_code, 4);
    EXPECT_FLOAT_EQ(in.action_progress, 0.25f);
    swing.phase_duration = 0.0f;
    EXPECT_FLOAT_EQ(build_motor_intent_from_combatant(swing, 0, nullptr, nullptr, nullptr).action_progress, 0.5f);
    // Walking forward and backward: the stride starts at 0.3 or 0.8 of the gait.
    CombatantState walk;
    walk.yaw = kPbtHalfPi;  // facing -x
    walk.vel = {-1.0f, 0.0f, 0.0f};
    cf::gait_phase(walk) = 0.25f * 6.2831855f;
    EXPECT_NEAR(build_motor_intent_from_combatant(walk, 0, nullptr, nullptr, nullptr).phase_override, 0.55f, 1e-5f);
    walk.vel = {1.0f, 0.0f, 0.0f};
    EXPECT_NEAR(build_motor_intent_from_combatant(walk, 0, nullptr, nullptr, nullptr).phase_override, 0.05f, 1e-5f);
    walk.vel = {0.15f, 0.0f, 0.1f};  // 0.18 m/s: standing
    EXPECT_FLOAT_EQ(build_motor_intent_from_combatant(walk, 0, nullptr, nullptr, nullptr).phase_override, -1.0f);
    // Facing: yaw a quarter turn looks down -x.
    in = build_motor_intent_from_combatant(walk, 0, nullptr, nullptr, nullptr);
    EXPECT_NEAR(in.look_direction.x, -1.0f, 1e-5f);
    EXPECT_NEAR(in.look_direction.z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(in.look_direction.spare, 0.0f);
    // A severed left leg and sword arm clear their bits; crouching is full exertion.
    CombatantState hurt;
    hurt.missing_bones = (1u << 9) | (1u << 6);
    hurt.flags |= cf::kStatusCrouched;
    in = build_motor_intent_from_combatant(hurt, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(in.limb_mask, kLimbRightLeg | kLimbShieldArm);
    EXPECT_FLOAT_EQ(in.crouch, 1.0f);
}

TEST(PosingBridgeIntent, TrackedModeNeedsAllThreeAndMoreThanHalfConfidence) {
    CombatantState s;
    const motion::TrackedEffectorTarget half = pbt_target(0.5f), more = pbt_target(0.51f), hand = pbt_target(1.0f);
    EXPECT_EQ(build_motor_intent_from_combatant(s, 0, &half, &hand, &hand).mode, kIntentModeLocomotion);
    EXPECT_EQ(build_motor_intent_from_combatant(s, 0, &more, &hand, nullptr).mode, kIntentModeLocomotion);
    const motion::MotorIntent in = build_motor_intent_from_combatant(s, 0, &more, &hand, &hand);
    EXPECT_EQ(in.mode, kIntentModeTracked);
    EXPECT_FLOAT_EQ(in.head_target.confidence, 0.51f);
    EXPECT_FLOAT_EQ(in.hand_targets[1].position.y, 1.6f);
    // Outside tracked mode the targets stay zero.
    EXPECT_FLOAT_EQ(build_motor_intent_from_combatant(s, 0, &half, &hand, &hand).hand_targets[0].confidence, 0.0f);
}

TEST(PosingBridgeInertia, ArmourCarriedWeaponAndBrace) {
    struct Case {
        const char* name;
        uint8_t loadout, custom, weapon, offhand, armour;
        uint16_t worn, severed;
        bool attacking;
        float armour_kg, brace;
    };
    const Case cases[] = {
        {"explicit, no armour", 0, 1, 0, 1, 0, 0xFFF, 0, false, 0.0f, kOffhandBrace},
        {"class 0 all worn by default", 0, 0, 0, 0, 0, 0xFFF, 0, false, 12 * 1.85f, kOffhandBrace},
        {"class 3 light default", 3, 0, 0, 0, 0, 0xFFF, 0, false, 12 * 0.28f, 0.0f},
        {"class 0 half worn", 0, 0, 0, 0, 0, 0x03F, 0, false, 6 * 1.85f, kOffhandBrace},
        {"explicit plate, arm gone", 0, 1, 0, 2, 4, 0, (1u << 4) | (1u << 5), false, 10 * 2.25f, 0.0f},
        {"explicit two-handed", 0, 1, kWeaponZweihander, 1, 1, 0, 0, false, 12 * 0.28f, 0.0f},
        {"explicit grimoire", 0, 1, 0, 3, 3, 0, 0, false, 12 * 1.35f, 0.0f},
        {"attacking", 0, 0, 0, 0, 0, 0xFFF, 0, true, 12 * 1.85f, 0.0f},
    };
    for (const Case& c : cases) {
        CombatantState s;
        s.loadout = c.loadout;
        s.custom_class = c.custom;
        s.main_weapon = c.weapon;
        s.offhand = c.offhand;
        for (uint8_t& k : s.bone_armor) k = c.armour;
        s.worn_armor = c.worn;
        s.missing_bones = c.severed;
        if (c.attacking) s.attack_kind = AttackKind::Slash;
        const motion::LoadoutInertiaDesc d = build_loadout_inertia_from_combatant(s, true);
        EXPECT_NEAR(d.armour_mass, c.armour_kg, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(d.offhand_mass, c.brace) << c.name;
        EXPECT_EQ(d.weapon_ready, c.attacking ? 0 : 1) << c.name;
    }
    // The weapon: the Zweihander's mass, its swing inertia and two hands.
    CombatantState z;
    z.loadout = 1;
    const motion::LoadoutInertiaDesc d = build_loadout_inertia_from_combatant(z, false);
    const WeaponStats& w = kWeapons[kWeaponZweihander];
    EXPECT_FLOAT_EQ(d.weapon_mass, std::clamp(w.weight_kg, 0.4f, 6.0f));
    const float arm = 0.52f * w.reach;
    EXPECT_FLOAT_EQ(d.weapon_inertia[1], d.weapon_mass * arm * arm);
    EXPECT_FLOAT_EQ(d.weapon_inertia[3], 0.08f * d.weapon_inertia[1]);
    EXPECT_EQ(d.two_handed, 1);
    EXPECT_EQ(d.weapon_flags, 1);
    EXPECT_EQ(d.weapon_ready, 0);
    EXPECT_FLOAT_EQ(d.pack_offset.y, 0.25f);
    EXPECT_FLOAT_EQ(d.pack_offset.z, 0.32f);
    // A thing in hand is a carried object; empty-handed is never relaxed.
    z.carry_kind = 1;
    z.flags |= cf::kStatusEmptyHanded;
    const motion::LoadoutInertiaDesc carried = build_loadout_inertia_from_combatant(z, true);
    EXPECT_FLOAT_EQ(carried.pack_mass, 10.0f);
    EXPECT_EQ(carried.weapon_ready, 0);
}

// Plunder crates on the back are the carried load, 18 kg each, added to the
// thing in hand.
TEST(PosingBridgeInertia, CratesOnTheBackAreTheCarriedLoad) {
    CombatantState s;
    EXPECT_FLOAT_EQ(build_loadout_inertia_from_combatant(s, false).pack_mass, 0.0f);
    cf::carried_cargo(s) = 3;
    EXPECT_FLOAT_EQ(build_loadout_inertia_from_combatant(s, false).pack_mass, 3.0f * 18.0f);
    s.carry_kind = 2;
    EXPECT_FLOAT_EQ(build_loadout_inertia_from_combatant(s, false).pack_mass, 3.0f * 18.0f + 10.0f);
}

// The lever arm is the length times half the weapon's balance, held to 0.25..0.6.
TEST(PosingBridge, TheLeverArmReadsTheWeaponsBalance) {
    struct Row {
        uint8_t weapon;
        float lever_m;
    };
    const Row rows[] = {
        {kWeaponZweihander, 1.52f * 0.25f},     // balance 0.35: held at the lower bound
        {kWeaponCryptMaul, 1.18f * 0.325f},     // balance 0.65
        {kWeaponHalberd, 1.92f * 0.375f},       // balance 0.75
        {kWeaponJoustingLance, 3.4f * 0.4f},    // balance 0.8
        {kWeaponOssuaryDagger, 0.48f * 0.25f},  // balance 0.15: held at the lower bound
    };
    for (const Row& r : rows) {
        CombatantState s;
        s.custom_class = 1;
        s.main_weapon = r.weapon;
        EXPECT_NEAR(build_loadout_inertia_from_combatant(s, true).weapon_inertia[0], r.lever_m, 1e-5f) << int(r.weapon);
    }
}

// The own warrior's tracked targets come into its body frame: a root turned a
// quarter left sees a head 0.5 m to its world -x as 0.5 m ahead; the head
// counts fully, each hand only while tracked; with all three, the intent
// follows them.
TEST(PosingBridgeIntent, VrTargetsInTheBodyFrame) {
    const Vec3 root{4.0f, 1.0f, 4.0f};
    const Quat turn = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 1.5707963f);  // forward -z becomes -x
    const Transform head{root + Vec3{-0.5f, 1.6f, 0.0f}, turn};
    VrTrackedHands hands;
    hands.right_tracked = true;
    hands.right = {root + Vec3{-0.4f, 1.2f, -0.3f}, turn};
    hands.left_tracked = false;
    hands.left = root + Vec3{-0.4f, 1.2f, 0.3f};
    motion::TrackedEffectorTarget t[3];
    vr_tracked_targets(root, turn, head, hands, t);
    EXPECT_NEAR(t[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t[0].position.y, 1.6f, 1e-5f);
    EXPECT_NEAR(t[0].position.z, -0.5f, 1e-5f);
    EXPECT_NEAR(std::fabs(t[0].rotation.w), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t[0].confidence, 1.0f);
    EXPECT_FLOAT_EQ(t[1].confidence, 0.0f);
    EXPECT_FLOAT_EQ(t[2].confidence, 1.0f);
    EXPECT_NEAR(t[2].position.x, 0.3f, 1e-5f);
    EXPECT_NEAR(t[2].position.z, -0.4f, 1e-5f);
    const motion::MotorIntent in = build_motor_intent_from_combatant(CombatantState{}, 0, &t[0], &t[1], &t[2]);
    EXPECT_EQ(in.mode, kIntentModeTracked);
}

// A standing warrior's pose and a hot state with both feet planted under its hips.
struct PbtBody {
    CombatantState s;
    SkeletonPose pose;
    motion::MotionStateHot hot;
    motion::StepPoseOutput out;
    motion::Ring0Extension ring0;
    Vec3 facing{0.0f, 0.0f, -1.0f};

    PbtBody() {
        s.pos = {0.0f, 0.0f, 0.0f};
        pose = evaluate_skeleton_pose(s, ReraTuning{});
        hot.position = to_motion(s.pos);
        for (int leg = 0; leg < 2; ++leg) {
            hot.limbs[leg].plant_position = motion::vec3(leg == 0 ? -0.15f : 0.15f, 0.0f, 0.0f);
            hot.limbs[leg].planted = 1;
            hot.limbs[leg].plant_yaw_valid = 1;
        }
        out.pose_count = 12;
        out.poses[0].position = motion::vec3(0.0f, 0.77f, 0.0f);
    }
    void apply(bool planted_only = false) {
        apply_biomechanical_locomotion_overlay(s, hot, &ring0, out, motion::ParentFrame{}, s.pos, facing, planted_only,
                                               pose);
    }
    // The far end of a limb segment (segments run along local +Y).
    Vec3 end_of(BoneId b) const {
        const Transform& t = pose.bones[static_cast<int>(b)];
        const Vec3 up = t.rot.rotate({0.0f, 1.0f, 0.0f});
        const Vec3 other = pose.bones[static_cast<int>(b) - 1].pos;
        // The end away from the upper segment.
        const Vec3 a = t.pos + up * 0.215f, c = t.pos - up * 0.215f;
        return length(a - other) > length(c - other) ? a : c;
    }
};

TEST(PosingBridgeOverlay, BodiesItLeavesAlone) {
    struct Case {
        const char* name;
        void (*set)(CombatantState&);
    };
    const Case cases[] = {
        {"both legs severed", [](CombatantState& s) { s.missing_bones = (1u << 8) | (1u << 11); }},
        {"shattered", [](CombatantState& s) { s.phase = CombatPhase::Shattered; }},
        {"downed", [](CombatantState& s) { s.phase = CombatPhase::Downed; }},
        {"on a rope", [](CombatantState& s) { s.attached_rope_id = 3; }},
        {"mounted", [](CombatantState& s) { s.mount_id = 9; }},
        {"swimming", [](CombatantState& s) { s.martial_flags |= cf::kStanceSwimming; }},
        {"climbing", [](CombatantState& s) { s.martial_flags |= cf::kStanceClimbing; }},
    };
    for (const Case& c : cases) {
        PbtBody b;
        c.set(b.s);
        b.pose = evaluate_skeleton_pose(b.s, ReraTuning{});
        const SkeletonPose before = b.pose;
        b.hot.limbs[0].plant_position.y = 0.3f;  // would lift the body
        b.apply();
        EXPECT_TRUE(b.pose == before) << c.name;
    }
}

TEST(PosingBridgeOverlay, StillWarriorTurnsItsPelvisTowardTheFeet) {
    PbtBody b;
    b.hot.limbs[0].plant_yaw = b.hot.limbs[1].plant_yaw = 0.2f;  // feet turned 0.2 rad left of the facing
    const Quat before = b.pose.bones[0].rot;
    b.apply();
    // Full weight at rest: 0.45 x 0.2 = 0.09 rad toward the feet.
    const Quat turn = b.pose.bones[0].rot * before.conjugate();
    const float angle = 2.0f * std::atan2(turn.y, turn.w);
    EXPECT_NEAR(angle, 0.09f, 1e-4f);
    // Walking faster than 0.3 m/s: no turn.
    PbtBody w;
    w.s.vel = {0.0f, 0.0f, -0.31f};
    w.hot.limbs[0].plant_yaw = w.hot.limbs[1].plant_yaw = 0.2f;
    const Quat r0 = w.pose.bones[0].rot;
    w.apply();
    const Quat t2 = w.pose.bones[0].rot * r0.conjugate();
    EXPECT_NEAR(2.0f * std::atan2(t2.y, t2.w), 0.0f, 1e-5f);
}

TEST(PosingBridgeOverlay, LegsReachTheirFeetWithinTheLimits) {
    // Both feet on the centre line and level with the hips: each is pushed
    // out to 0.095 and down to 0.45 below its hip.
    PbtBody b;
    b.hot.limbs[0].plant_position = motion::vec3(0.0f, 0.9f, 0.0f);
    b.hot.limbs[1].plant_position = motion::vec3(0.0f, 0.9f, 0.0f);
    b.out.pose_count = 0;
    b.apply();
    const Transform& pelvis = b.pose.bones[0];
    for (int leg = 0; leg < 2; ++leg) {
        const float side = leg == 0 ? -1.0f : 1.0f;
        const Vec3 end = b.end_of(leg == 0 ? BoneId::LowerLegL : BoneId::LowerLegR);
        const Vec3 local = pelvis.rot.conjugate().rotate(end - pelvis.pos);
        EXPECT_NEAR(local.x * side, 0.095f, 2e-3f) << leg;
        EXPECT_NEAR(local.y, -0.052f - 0.45f, 2e-3f) << leg;
    }
    // A severed left leg keeps its bones where the pose put them.
    PbtBody one;
    one.s.missing_bones = 1u << 9;
    one.pose = evaluate_skeleton_pose(one.s, ReraTuning{});
    const Transform thigh = one.pose.bones[static_cast<int>(BoneId::UpperLegL)];
    const Transform shin_r = one.pose.bones[static_cast<int>(BoneId::LowerLegR)];
    one.hot.limbs[1].plant_position = motion::vec3(0.25f, 0.1f, -0.2f);
    one.apply();
    EXPECT_TRUE(one.pose.bones[static_cast<int>(BoneId::UpperLegL)].rot == thigh.rot);
    EXPECT_FALSE(one.pose.bones[static_cast<int>(BoneId::LowerLegR)] == shin_r);
    // Kicking: the second leg stays as posed.
    PbtBody kick;
    kick.s.phase = CombatPhase::Kick;
    kick.pose = evaluate_skeleton_pose(kick.s, ReraTuning{});
    const Quat kicking = kick.pose.bones[static_cast<int>(BoneId::LowerLegR)].rot;
    kick.apply();
    EXPECT_TRUE(kick.pose.bones[static_cast<int>(BoneId::LowerLegR)].rot == kicking);
    // Planted-only: a lifted foot (neither planted nor in the library's
    // stance mask) is not reached for.
    PbtBody lifted;
    lifted.hot.limbs[0].planted = 0;
    lifted.hot.planted_mask = 2;
    const Quat lifted_rot = lifted.pose.bones[static_cast<int>(BoneId::LowerLegL)].rot;
    lifted.apply(true);
    EXPECT_TRUE(lifted.pose.bones[static_cast<int>(BoneId::LowerLegL)].rot == lifted_rot);
}

// Planted-only: a foot the library still holds in its stance mask is reached
// for though its planted byte is clear.
TEST(PosingBridgeOverlay, PlantedOnlyReachesAFootTheLibraryHolds) {
    PbtBody held;
    held.hot.limbs[0].planted = 0;
    held.hot.planted_mask = 1;
    held.hot.limbs[0].plant_position = motion::vec3(-0.2f, 0.25f, -0.25f);
    const Quat posed = held.pose.bones[static_cast<int>(BoneId::LowerLegL)].rot;
    held.apply(true);
    EXPECT_FALSE(held.pose.bones[static_cast<int>(BoneId::LowerLegL)].rot == posed);
}

TEST(PosingBridgeOverlay, PelvisOffsetStanceAndJaw) {
    // A pelvis 0.1 m to the right of the anchor moves the body 0.045 (the cap);
    // one foot planted 0.1 below the anchor lowers it by 0.075.
    PbtBody b;
    b.out.poses[0].position = motion::vec3(0.1f, 0.77f, 0.0f);
    b.hot.limbs[0].plant_position.y = -0.1f;
    b.hot.limbs[1].planted = 0;
    b.hot.limbs[1].plant_position.y = -0.1f;
    b.ring0.appendage_angle[1] = 2.0f;  // the jaw swing
    const SkeletonPose before = b.pose;
    b.apply();
    const Vec3 d = b.pose.bones[static_cast<int>(BoneId::Skull)].pos - before.bones[static_cast<int>(BoneId::Skull)].pos;
    const float lift = b.pose.bones[0].pos.y - before.bones[0].pos.y;
    EXPECT_NEAR(d.x, 0.045f, 1e-5f);
    EXPECT_NEAR(lift, d.y, 1e-5f);
    // Lift at rest is 0.024; the stance offset 0.75 x -0.1; the pelvis term 0.
    EXPECT_NEAR(d.y, 0.024f - 0.075f, 1e-5f);
    // The jaw tilts by the capped 0.22 rad about its own x.
    const Quat jt = before.bones[static_cast<int>(BoneId::Jaw)].rot.conjugate() *
                    b.pose.bones[static_cast<int>(BoneId::Jaw)].rot;
    EXPECT_NEAR(2.0f * std::atan2(jt.x, jt.w), -0.22f, 1e-4f);
}

}  // namespace
}  // namespace tw
