/*
 * Turns a warrior's combatant record into what the locomotion step takes in, and lays the step's
 * result back over the skeleton pose. The motor intent and the loadout inertia are pure functions
 * of the record and their arguments, so they may be built in either order. The overlay needs the
 * limb contacts and poses of a finished step and rewrites the pose in place. Inside it the order
 * matters: the body is shifted first, then the pelvis is turned, and only then are the legs solved
 * from the new hips down to the unmoved feet. Both directions share the same weapon choice,
 * exertion and severed-limb masks.
 */
#include "client/session/posing_bridge.h"

#include <algorithm>
#include <cmath>

#include "shared/character/equipment.h"
#include "shared/character/limb_solvers.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr float kPbTwoPi = 6.28318530717959f;

// Combat phases the rules name.
constexpr uint8_t kPbPhaseWindup = 1, kPbPhaseRelease = 2;
// In these two phases the overlay leaves the second leg as the pose has it, while the first leg is
// still solved onto its foot.
constexpr uint8_t kPbPhaseLegBusyA = 7, kPbPhaseLegBusyB = 8;
constexpr uint8_t kPbOverlayOffPhases[] = {11, 12, 17, 18, 20, 21, 22};

// Severed-part mask bits.
constexpr uint16_t kPbLeftLeg = (1u << 8) | (1u << 9);
// Each limb owns two neighbouring bits of the severed mask, one for each bone slot. The tests
// compare with zero, so losing either bone counts as losing the whole limb.
constexpr uint16_t kPbRightLeg = (1u << 10) | (1u << 11);
constexpr uint16_t kPbShieldArm = (1u << 4) | (1u << 5);
constexpr uint16_t kPbSwordArm = (1u << 6) | (1u << 7);

// Armour weights by kind (kg); kind 0 without explicit equipment weighs the
// loadout's default.
constexpr float kPbArmourKg[] = {0.0f, 0.28f, 1.85f, 1.35f, 2.25f};
// The lighter default is for loadout classes 3 and 4, the heavier for every other class.
constexpr float kPbDefaultArmourKg = 1.85f, kPbLightDefaultArmourKg = 0.28f;
constexpr float kPbCarriedLoadKg = 18.0f, kPbCarriedObjectAKg = 9.5f, kPbCarriedObjectBKg = 10.0f;
constexpr float kPbInertiaConstants[4] = {0.0f, 0.25f, 0.32f, 0.0f};
constexpr float kPbWeaponMassMin = 0.4f, kPbWeaponMassMax = 6.0f;
constexpr float kPbSwingArmShare = 0.52f, kPbSwingThirdShare = 0.08f;
// The lever arm is this share of the weapon's length: half its balance
// (the table's haft fraction, where the head begins), held to 0.25..0.6.
constexpr float kPbLeverShareMin = 0.25f, kPbLeverShareMax = 0.6f;

constexpr float kPbExertionScale = 0.72f;
constexpr float kPbStrideSpeedMin = 0.2f, kPbBackwardSpeed = -0.25f;
constexpr float kPbStrideBaseForward = 0.3f, kPbStrideBaseBack = 0.8f;

// Overlay.
constexpr float kPbScaleMin = 0.5f, kPbScaleMax = 3.0f, kPbScaleFloor = 0.1f;
constexpr float kPbUnevenFeet = 0.14f;
constexpr float kPbPelvisRest_m = 0.77f, kPbPelvisExertionDrop = 0.238f, kPbPelvisFloor_m = 0.06f;
constexpr float kPbLiftPeak = 0.024f;
constexpr float kPbPelvisYawSpeed = 0.3f, kPbPelvisYawGain = -0.45f, kPbPelvisYawMax = 0.22f;
constexpr float kPbHipSide = 0.122f, kPbHipDrop = 0.052f, kPbFootRaise = 0.058f;
constexpr float kPbFootOutMin = 0.095f, kPbFootOutMax = 0.34f, kPbFootBelowHip = 0.45f;

// Floor rather than truncation keeps a negative phase in range: -0.25 gives 0.75, not -0.25.
float pb_frac(float x) { return x - std::floor(x); }

// The axis must have unit length, or the result is no longer a unit quaternion and would scale
// what it rotates.
Quat pb_axis(const Vec3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Ground speed only: the vertical part is left out, so a fall does not read as running.
float pb_speed(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// No rule of the region writes an exertion byte and the record has no
// member for one: every warrior reads as rested.
uint8_t pb_exertion_byte(const CombatantState&) { return 0; }

// The carried load is the plunder crates on the back, each a full load. The
// first carried-object flag has no member and no writer, so it reads clear;
// the second is the thing in hand (`carry_kind`), which the carried weight
// also counts as 10 kg.
uint16_t pb_carried_load_count(const CombatantState& s) { return cf::carried_cargo(s); }
bool pb_carried_object_a(const CombatantState&) { return false; }
bool pb_carried_object_b(const CombatantState& s) { return s.carry_kind != 0; }

// Gives 1 when crouched. Otherwise the byte scales to at most 0.72, and as it reads 0 here the
// result is either 0 or 1. The intent passes it on as the crouch, and the overlay uses it to cut
// the speed lift and lower the pelvis rest height.
float pb_exertion(const CombatantState& s) {
    const float crouched = (cf::status_flags(s) & cf::kStatusCrouched) != 0 ? 1.0f : 0.0f;
    return std::max(crouched, static_cast<float>(pb_exertion_byte(s)) / 255.0f * kPbExertionScale);
}

bool pb_attacking(const CombatantState& s) { return s.attack_kind != AttackKind::None; }

// Loadout classes 0-4 wield weapons 0, 1, 2, 6, 5; any other class 1.
WeaponKind pb_class_weapon(uint8_t loadout) {
    // Indexed by the loadout class, so the order of the entries matters. The check below keeps a
    // class of 5 or more from reading past the end.
    constexpr WeaponKind kByClass[] = {0, 1, 2, 6, 5};
    return loadout < 5 ? kByClass[loadout] : WeaponKind{1};
}

WeaponKind pb_weapon(const CombatantState& s) {
    // A custom loadout names its own weapon. The modulo keeps the index inside the weapon table,
    // so a value equal to kWeaponCount wraps to 0.
    return cf::custom_loadout(s) != 0 ? static_cast<WeaponKind>(s.main_weapon % kWeaponCount)
                                      : pb_class_weapon(s.loadout);
}

// A foot's point in the world: plants on a moving support are kept in its frame.
Vec3 pb_foot_world(const motion::LimbContactState& f, const motion::ParentFrame& frame) {
    // The plant is in the support's frame only if the frame is valid and the foot has a support
    // id. If either is missing, the plant is taken as a world point.
    if ((frame.valid & 1u) != 0 && motion::support_id_of(f.support_id) != 0)
        return from_motion(frame.origin + motion::rotate(frame.rotation, f.plant_position));
    return from_motion(f.plant_position);
}

// The grip, the blade points and the off-hand frame are stored apart from the bones, so they must
// move by the same step or the weapon would drift out of the hand. Hidden bones keep their old
// position.
void pb_translate_pose(SkeletonPose& pose, const Vec3& d) {
    for (int b = 0; b < kBoneCount; ++b)
        if (pose.bone_visible[b] != 0) pose.bones[b].pos = pose.bones[b].pos + d;
    if (pose.weapon_attached) {
        pose.weapon_grip.pos = pose.weapon_grip.pos + d;
        for (Vec3& p : pose.blade_points) p = p + d;
    }
    if (pose.offhand_attached) pose.offhand_frame.pos = pose.offhand_frame.pos + d;
}

// The speed lift of step 5 of the overlay.
float pb_speed_lift(const CombatantState& s, float f, float exertion) {
    // The floor of 3 keeps the division away from zero and stops a slow warrior's ratio from
    // rising too quickly.
    const float denom = std::max(combatant_speed_cap(s), 3.0f);
    const float sp = pb_speed(s.vel) / denom;
    // The lift fades smoothly as speed passes from 1.04 to 1.22 times the denominator. At 1.13 k
    // is 0.5, the smooth step is 0.5 and the factor is 1 - 0.275 = 0.725, so an upright warrior of
    // scale 1 is lifted 0.0174 m instead of 0.024 m. Full exertion removes the lift.
    const float k = std::clamp((sp - 1.04f) / 0.18f, 0.0f, 1.0f);
    return f * (1.0f - exertion) * (1.0f - 0.55f * k * k * (3.0f - 2.0f * k)) * kPbLiftPeak;
}

// One leg onto its foot (step 10 of the overlay); side -1 the first leg.
void pb_leg_ik(SkeletonPose& pose, BoneId upper, BoneId lower, float side, const motion::LimbContactState& foot,
               const Vec3& foot_world, float facing_yaw, float f) {
    // Read from the pose as it stands now, so the body shift and the pelvis turn must already be
    // done. Otherwise the thigh would start from a hip that has since moved.
    const Transform& pelvis = pose.bones[static_cast<int>(BoneId::Pelvis)];
    const Vec3 hip = pelvis.pos + pelvis.rot.rotate(Vec3{kPbHipSide * f * side, -kPbHipDrop * f, 0.0f});
    // The foot target in the pelvis frame: out from the centre line, below the hip.
    const Quat inv = pelvis.rot.conjugate();
    Vec3 local = inv.rotate(foot_world + Vec3{0.0f, kPbFootRaise * f, 0.0f} - pelvis.pos);
    // Multiplying by the side mirrors the first leg onto the positive range, and the next line
    // mirrors it back. The foot can therefore never cross the centre line: for the second leg at
    // scale 1, a local x of -0.05 becomes 0.095.
    const float out = std::clamp(local.x * side, kPbFootOutMin * f, kPbFootOutMax * f);
    local.x = out * side;
    const float hip_local_y = -kPbHipDrop * f;
    // Holds the foot at least 0.45 of the scale below the hip, which is 0.502 m below the pelvis
    // at scale 1. A plant on a high step would otherwise fold the leg up into the body.
    local.y = std::min(local.y, hip_local_y - kPbFootBelowHip * f);
    const Vec3 target = pelvis.pos + pelvis.rot.rotate(local);
    // The knee pole.
    const float foot_yaw = foot.planted && foot.plant_yaw_valid ? foot.plant_yaw : facing_yaw;
    const float t = wrap_angle(facing_yaw - foot_yaw);
    const float at = std::fabs(t);
    // The knee is pushed further out as the body twists over its foot: 0.055 up to a twist of 0.22
    // rad, growing to 0.22 at 0.77 rad.
    const float u = 0.055f + 0.165f * std::clamp((at - 0.22f) / 0.55f, 0.0f, 1.0f);
    // Measures how bent the leg is from the drop between hip and foot. At scale 1 a drop of 0.62 m
    // gives 0 and one of 0.38 m gives 1. A bent leg gets a lower pole that stands further to the
    // side.
    const float v = std::clamp((0.62f * f - (hip.y - target.y)) / (0.24f * f), 0.0f, 1.0f);
    // The knee points halfway between foot and body: with the foot at 0 and the body at 0.6 rad it
    // points along 0.3. Going through the wrapped difference takes the short way round.
    const float c = wrap_angle(foot_yaw + t * 0.5f);
    const float sp = side * (0.085f * v + u);
    // The side amount lies along the right axis (cos c, -sin c) and 0.96 along the forward axis
    // (-sin c, -cos c).
    const Vec3 pole{sp * std::cos(c) - 0.96f * std::sin(c), 0.24f - 0.22f * v, -0.96f * std::cos(c) - sp * std::sin(c)};
    const Vec3 forward{-std::sin(foot_yaw), 0.0f, -std::cos(foot_yaw)};
    solve_tarnwick_leg_ik(hip, target, pole, kLegSegment_m * f, kLegSegment_m * f, forward,
                          pose.bones[static_cast<int>(upper)], pose.bones[static_cast<int>(lower)]);
}

}  // namespace

bool locomotion_overlay_excluded(const CombatantState& s) {
    const uint8_t phase = cf::phase_u8(s);
    for (uint8_t p : kPbOverlayOffPhases)
        if (phase == p) return true;
    // The five attachments that take the body out of its own footing.
    if (s.attached_rope_id != 0 || s.mount_id != 0 || s.link_id != 0 || cf::slide_level(s) != 0 ||
        cf::roll_timer(s) != 0)
        return true;
    // Swimming and climbing are flags of the stance rather than phases, so the phase list above
    // cannot catch them.
    if ((cf::stance_flags(s) & (cf::kStanceSwimming | cf::kStanceClimbing)) != 0) return true;
    const uint16_t severed = cf::severed_mask(s);
    // A warrior with one leg left still gets the overlay, which then skips the lost leg.
    return (severed & kPbLeftLeg) != 0 && (severed & kPbRightLeg) != 0;
}

float combatant_speed_cap(const CombatantState& s) {
    const float run = weapon_row(pb_weapon(s)).swing_speed;
    const float carried = compute_carried_weight_kg(s, nullptr);
    const float attack = pb_attacking(s) && (cf::status_flags(s) & cf::kStatusCrawling) == 0 ? 1.18f : 1.0f;
    // With no load the factor is 1.12, at 20 kg it is 0.92, and from 40 kg on it stays at 0.72.
    // The attack bonus comes after the clamp, so an unburdened attacker reaches 1.12 x 1.18 = 1.32
    // times the weapon's speed.
    return run * std::clamp(1.12f - 0.01f * carried, 0.72f, 1.12f) * attack;
}

motion::MotorIntent build_motor_intent_from_combatant(const CombatantState& s, uint32_t tick,
                                                      const motion::TrackedEffectorTarget* head,
                                                      const motion::TrackedEffectorTarget* left,
                                                      const motion::TrackedEffectorTarget* right) {
    motion::MotorIntent in;
    const uint8_t phase = cf::phase_u8(s);
    // All three targets must be given, but only the head's confidence is tested, so a hand that
    // loses tracking does not end the mode. Tracking also wins over windup and release, in which
    // case no action fields are filled below.
    const bool tracked = head != nullptr && left != nullptr && right != nullptr && head->confidence > kTrackedConfidenceMin;
    in.mode = tracked ? kIntentModeTracked
              : (phase == kPbPhaseWindup || phase == kPbPhaseRelease) ? kIntentModeAction
                                                                        : kIntentModeLocomotion;
    in.tick = tick;
    in.desired_velocity = to_motion(s.vel);
    // Pitch is applied first, about the body's own side axis, and then yaw about the world's up.
    // The other order would roll the view. With both at zero the look is along -Z.
    const Quat look = pb_axis({0.0f, 1.0f, 0.0f}, s.yaw) * pb_axis({1.0f, 0.0f, 0.0f}, s.pitch);
    in.look_direction = to_motion(look.rotate({0.0f, 0.0f, -1.0f}));
    in.desired_up = motion::vec3(0.0f, 1.0f, 0.0f);
    in.crouch = pb_exertion(s);
    in.action_strength = 1.0f;
    if (in.mode == kIntentModeAction) {
        // Stamina of 80 gives 0.8, while anything under 35 is held at 0.35, so a tired warrior
        // still swings.
        in.action_strength = std::clamp(s.stamina / 100.0f, 0.35f, 1.0f);
        in.action_code = static_cast<uint16_t>(cf::attack_u8(s) + 1);
        // A phase with almost no duration reads as half done, which avoids dividing by zero.
        // Otherwise a timer of 0.3 in a phase of 0.4 gives 0.75.
        in.action_progress =
            s.phase_duration <= 1e-4f ? 0.5f : std::clamp(s.phase_timer / s.phase_duration, 0.0f, 1.0f);
    }
    // At or below this speed the phase override is left as the intent was created, and the gait
    // phase is not passed on.
    if (pb_speed(s.vel) > kPbStrideSpeedMin) {
        // Velocity along the facing, where yaw 0 looks along -Z. It is negative when the warrior
        // backs away.
        const float along = -std::sin(s.yaw) * s.vel.x - std::cos(s.yaw) * s.vel.z;
        const float base = along < kPbBackwardSpeed ? kPbStrideBaseBack : kPbStrideBaseForward;
        // The gait phase in radians becomes a share of a cycle. At half a cycle, going forward
        // gives 0.3 + 0.5 = 0.8, and going backward gives 0.8 + 0.5 = 1.3, which wraps to 0.3.
        in.phase_override = pb_frac(base + cf::gait_phase(s) / kPbTwoPi);
    }
    const uint16_t severed = cf::severed_mask(s);
    // A set bit means the limb is still there, the reverse of the severed mask.
    in.limb_mask = static_cast<uint8_t>(((severed & kPbLeftLeg) == 0 ? kLimbLeftLeg : 0) |
                                        ((severed & kPbRightLeg) == 0 ? kLimbRightLeg : 0) |
                                        ((severed & kPbShieldArm) == 0 ? kLimbShieldArm : 0) |
                                        ((severed & kPbSwordArm) == 0 ? kLimbSwordArm : 0));
    if (tracked) {
        in.head_target = *head;
        in.hand_targets[0] = *left;
        in.hand_targets[1] = *right;
    }
    return in;
}

// Sums the warrior's armour, pack and weapon into the masses and inertia terms of the step. A
// custom loadout is read slot by slot, while a class loadout goes by its worn-armour bits and
// default weights.
motion::LoadoutInertiaDesc build_loadout_inertia_from_combatant(const CombatantState& s, bool relaxed) {
    motion::LoadoutInertiaDesc d;
    const bool explicit_eq = cf::custom_loadout(s) != 0;
    const uint16_t severed = cf::severed_mask(s);
    const float class_default = (s.loadout == 3 || s.loadout == 4) ? kPbLightDefaultArmourKg : kPbDefaultArmourKg;
    for (int slot = 0; slot < kBoneSlotCount; ++slot) {
        if ((severed >> slot & 1u) != 0) continue;
        // Only class loadouts consult the worn bits. For a custom loadout the kind alone decides,
        // with 0 meaning a bare slot.
        if (!explicit_eq && (s.worn_armor >> slot & 1u) == 0) continue;
        const uint8_t kind = s.bone_armor[slot];
        // Six worn slots of kind 0 weigh 6 x 1.85 = 11.1 kg for class 1 but 1.68 kg for class 3. A
        // kind past the end of the table adds nothing.
        if (kind == 0) d.armour_mass += explicit_eq ? 0.0f : class_default;
        else if (kind < std::size(kPbArmourKg)) d.armour_mass += kPbArmourKg[kind];
    }
    // Two crates and a thing in hand come to 2 x 18 + 10 = 46 kg.
    d.pack_mass = static_cast<float>(pb_carried_load_count(s)) * kPbCarriedLoadKg +
                        (pb_carried_object_a(s) ? kPbCarriedObjectAKg : 0.0f) +
                        (pb_carried_object_b(s) ? kPbCarriedObjectBKg : 0.0f);
    d.pack_offset = motion::vec3(kPbInertiaConstants[0], kPbInertiaConstants[1], kPbInertiaConstants[2]);
    const WeaponKind weapon = pb_weapon(s);
    const WeaponStats& w = weapon_row(weapon);
    // The clamp keeps an extreme table weight out of the inertia terms below, which grow in step
    // with the mass.
    const float mass = std::clamp(w.weight_kg, kPbWeaponMassMin, kPbWeaponMassMax);
    d.weapon_mass = mass;
    // The weapon's inertia terms: the lever arm, then the swing inertia twice and a share of it.
    d.weapon_inertia[0] = w.reach * std::clamp(w.haft_fraction / 2.0f, kPbLeverShareMin, kPbLeverShareMax);
    // The swing inertia is mass times arm squared. A 2 kg weapon with a reach of 1 m has an arm of
    // 0.52 m, giving 0.541 for the two equal terms and 0.043 for the last.
    const float arm = kPbSwingArmShare * w.reach;
    const float inertia = mass * arm * arm;
    d.weapon_inertia[1] = inertia;
    d.weapon_inertia[2] = inertia;
    d.weapon_inertia[3] = kPbSwingThirdShare * inertia;
    const bool ready = !pb_attacking(s) && (severed & kPbShieldArm) == 0 &&
                       (cf::status_flags(s) & cf::kStatusEmptyHanded) == 0;
    const bool one_handed = w.two_handed == 0;
    // A custom loadout needs a one-handed weapon and off-hand kind 1 or 2. Among the class
    // loadouts only class 0 braces.
    const bool brace = ready && (explicit_eq ? one_handed && (s.offhand == 1 || s.offhand == 2)
                                             : s.loadout == 0 && one_handed);
    d.offhand_mass = brace ? kOffhandBrace : 0.0f;
    // The relaxed flag takes the weapon-ready byte's place; the two-handed flag fills both flag bytes.
    d.weapon_ready = relaxed && !pb_attacking(s) && (cf::status_flags(s) & cf::kStatusEmptyHanded) == 0 ? 1 : 0;
    d.two_handed = w.two_handed != 0 ? 1 : 0;
    d.weapon_flags = d.two_handed;
    return d;
}

void vr_tracked_targets(const Vec3& root, const Quat& root_rot, const Transform& head, const VrTrackedHands& hands,
                        motion::TrackedEffectorTarget out[3]) {
    // The conjugate undoes the rotation only while root_rot has unit length.
    const Quat inv = root_rot.conjugate();
    const auto local = [&](const Vec3& p, const Quat& q, bool tracked) {
        motion::TrackedEffectorTarget t;
        t.position = to_motion(inv.rotate(p - root));
        t.rotation = to_motion((inv * q).normalized());
        t.confidence = tracked ? 1.0f : 0.0f;
        return t;
    };
    out[0] = local(head.pos, head.rot, true);
    // The left hand is passed the root's own rotation, which becomes the identity in the body
    // frame. An untracked hand still gets its position written, so a reader must go by the
    // confidence.
    out[1] = local(hands.left, root_rot, hands.left_tracked);
    out[2] = local(hands.right.pos, hands.right.rot, hands.right_tracked);
}

void apply_biomechanical_locomotion_overlay(const CombatantState& s, const motion::MotionStateHot& hot,
                                            const motion::Ring0Extension* ring0, const motion::StepPoseOutput& out,
                                            const motion::ParentFrame& frame, const Vec3& anchor, const Vec3& facing,
                                            bool planted_only, SkeletonPose& pose) {
    // 1. Bodies the overlay leaves alone.
    if (locomotion_overlay_excluded(s)) return;
    // 2. The body scale.
    const float raw = pose_fields::body_scale(s);
    // A scale of 0.1 or less, or one that is not a number, counts as unset and becomes 1. Set
    // values are then held in range: 0.3 becomes 0.5.
    const float f = std::clamp(raw > kPbScaleFloor ? raw : 1.0f, kPbScaleMin, kPbScaleMax);
    // 3. The feet (first leg bones 8-9, second 10-11), heights from the anchor.
    const uint16_t severed = cf::severed_mask(s);
    const bool intact[2] = {(severed & kPbLeftLeg) == 0, (severed & kPbRightLeg) == 0};
    Vec3 feet[2];
    // These start values lie outside any real height, and the two flags below keep them from being
    // used when no foot qualifies.
    float highest = -1e9f, lowest_planted = 1e9f;
    bool any_intact = false, any_planted = false;
    for (int leg = 0; leg < 2; ++leg) {
        feet[leg] = pb_foot_world(hot.limbs[leg], frame);
        if (!intact[leg]) continue;
        const float h = feet[leg].y - anchor.y;
        // The highest foot may be one in swing, but the lowest counts planted feet only. A raised
        // swing foot can thus select the uneven case below.
        highest = std::max(highest, h);
        any_intact = true;
        if (hot.limbs[leg].planted) {
            lowest_planted = std::min(lowest_planted, h);
            any_planted = true;
        }
    }
    const float a = any_intact ? highest : 0.0f;
    const float e = any_planted ? lowest_planted : 0.0f;
    // 4. The stance offset.
    float stance = 0.0f;
    if (any_planted) {
        // At scale 1, feet at 0.2 and 0 differ by more than 0.14, so the body rises 0.35 x 0.2 =
        // 0.07 m. Two planted feet at 0.1 ask for 0.075 m and are held to 0.04.
        stance = a - e >= kPbUnevenFeet * f ? std::clamp(0.35f * a + 0.45f * e, -0.11f * f, 0.09f * f)
                                            : std::clamp(0.75f * e, -0.16f * f, 0.04f * f);
    }
    // 5-6. The speed lift and the pelvis offset.
    const float exertion = pb_exertion(s);
    const float lift = pb_speed_lift(s, f, exertion);
    Vec3 offset{0.0f, lift, 0.0f};
    // Without a pose from the step, only the speed lift and the stance offset move the body.
    if (out.pose_count > 0) {
        const Vec3 out_pelvis = from_motion(out.poses[0].position);
        const float rest = std::max(kPbPelvisRest_m - kPbPelvisExertionDrop * exertion, kPbPelvisFloor_m);
        offset.x = std::clamp(0.65f * (out_pelvis.x - anchor.x), -0.045f * f, 0.045f * f);
        // The step's pelvis is measured against its rest height, 0.77 m upright and 0.532 m at
        // full exertion. At scale 1, a pelvis 0.1 m above rest with a lift of 0.024 gives 0.054,
        // held to 0.045.
        offset.y = std::clamp(lift + 0.3f * (out_pelvis.y - (rest + anchor.y)), -0.02f * f, 0.045f * f);
        offset.z = std::clamp(0.65f * (out_pelvis.z - anchor.z), -0.045f * f, 0.045f * f);
    }
    // Added after the clamp, so the limits above do not bound the total. At scale 1 the body may
    // rise by up to 0.135 m or sink by up to 0.18 m.
    offset.y += stance;
    // 7. The whole body moves by it.
    pb_translate_pose(pose, offset);
    // 8. The jaw.
    const int jaw = static_cast<int>(BoneId::Jaw);
    if (ring0 != nullptr && pose.bone_visible[jaw] != 0 && pose_fields::jaw_rattle(s) == 0) {
        // The jaw's swing is the library's second appendage.
        const float tilt = std::min(0.35f * std::fabs(ring0->appendage_angle[1]), 0.22f);
        // The tilt uses the size of the swing, so either direction turns the jaw the same way. It
        // tops out at 0.22 rad, from a swing of about 0.63. Multiplying on the right turns it
        // about the jaw's own side axis.
        if (tilt > 0.01f) pose.bones[jaw].rot = pose.bones[jaw].rot * pb_axis({1.0f, 0.0f, 0.0f}, -tilt);
    }
    // 9. The pelvis turns toward the planted feet at low speed.
    const float facing_yaw = std::atan2(-facing.x, -facing.z);
    const int pelvis = static_cast<int>(BoneId::Pelvis);
    if (pose.bone_visible[pelvis] != 0) {
        // Full weight at rest, fading to none at 0.3 m/s, so the turn does not fight the stride.
        const float w = 1.0f - std::clamp(pb_speed(s.vel) / kPbPelvisYawSpeed, 0.0f, 1.0f);
        if (w > 0.001f) {
            float sum = 0.0f;
            int n = 0;
            for (int leg = 0; leg < 2; ++leg) {
                if (!intact[leg] || !hot.limbs[leg].planted) continue;
                // Each difference is wrapped before it is averaged, as raw yaws on either side of
                // half a turn would average to the wrong direction.
                sum += wrap_angle(facing_yaw - hot.limbs[leg].plant_yaw);
                ++n;
            }
            const float avg = n > 0 ? sum / static_cast<float>(n) : 0.0f;
            // The gain is negative because the difference runs from foot to facing. At rest, feet
            // lagging by 0.4 rad turn the pelvis by -0.18, and from about 0.49 on it stays at
            // -0.22.
            const float turn = w * std::clamp(kPbPelvisYawGain * avg, -kPbPelvisYawMax, kPbPelvisYawMax);
            // Multiplying on the left turns about the world's up axis. Only this bone's rotation
            // changes, and the legs follow because they are solved next.
            pose.bones[pelvis].rot = pb_axis({0.0f, 1.0f, 0.0f}, turn) * pose.bones[pelvis].rot;
        }
    }
    // 10. The legs onto the feet.
    const uint8_t phase = cf::phase_u8(s);
    constexpr BoneId kUpper[2] = {BoneId::UpperLegL, BoneId::UpperLegR};
    constexpr BoneId kLower[2] = {BoneId::LowerLegL, BoneId::LowerLegR};
    constexpr float kSide[2] = {-1.0f, 1.0f};
    for (int leg = 0; leg < 2; ++leg) {
        if (!intact[leg]) continue;
        if (leg == 1 && (phase == kPbPhaseLegBusyA || phase == kPbPhaseLegBusyB)) continue;
        const motion::LimbContactState& foot = hot.limbs[leg];
        // The library holds a foot in stance through its stance mask as well as
        // its planted byte; only a foot it does neither for is left to the body.
        const bool held = ((hot.planted_mask >> leg) & 1u) != 0;
        // With planted_only unset, a swinging foot is solved too, toward the plant position its
        // contact state holds.
        if (planted_only && !foot.planted && !held) continue;  // moved with the body in step 7
        pb_leg_ik(pose, kUpper[leg], kLower[leg], kSide[leg], foot, feet[leg], facing_yaw, f);
    }
}

}  // namespace tw
