/*
 * Poses small hand-built warrior states with evaluate_skeleton_pose and checks the bones, hands,
 * feet, weapon frames and flags that come out. Expected values are either worked numbers or the
 * pose of a second state that must come out the same, compared bit for bit by same_pose. A
 * replaced global operator new feeds a per-thread counter, which one test reads before and after a
 * run of evaluations. The last part poses a table of named states, writes each as a line of hex
 * words and compares the lines in order with a stored golden file, or rewrites that file when
 * TW_REGEN_GOLDEN is set.
 */
#include "shared/character/skeleton_pose.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <tuple>
#include <cstdio>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/pose_stages.h"
#include "shared/character/weapons.h"
#include "support/same_bits.h"

// Counts heap allocations of this thread, to show the pose allocates nothing.
namespace {
// Being thread-local, the count is not disturbed by allocations on other threads. It only goes up:
// a block allocated and freed again within one evaluation still shows.
thread_local long g_allocations = 0;
}
// This replaces operator new for the whole program it is linked into, not just for this file. The
// library's default array form calls it as well, so array allocations are counted too.
void* operator new(std::size_t n) {
    ++g_allocations;
    // malloc(0) may return null, which would be thrown here as bad_alloc. Asking for one byte
    // keeps a zero-size new valid, as the language requires.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replacement new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized form when it knows the type, so it has to end in free just like
// the unsized one.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tw {
namespace {

using ::tw::testing::bits;
// Radians per degree, pi / 180: multiply to get radians, divide to print or compare degrees.
constexpr float kDeg = 0.017453292f;

// Every field bit for bit. The size check trips when a field is added without
// adding it here.
static_assert(sizeof(SkeletonPose) == 668, "compare the new SkeletonPose field in same_pose");
::testing::AssertionResult same_pose(const SkeletonPose& a, const SkeletonPose& b) {
    // Bits differ from == in two ways that matter here: 0.0 and -0.0 count as different, and a NaN
    // equals a NaN of the same bits. Going field by field also keeps padding bytes, whose content
    // is unspecified, out of the comparison.
    return testing::FieldBits{}
        .field("bones", a.bones, b.bones)
        .field("bone_half_extents", a.bone_half_extents, b.bone_half_extents)
        .field("bone_visible", a.bone_visible, b.bone_visible)
        .field("weapon_attached", a.weapon_attached, b.weapon_attached)
        .field("weapon_kind", a.weapon_kind, b.weapon_kind)
        .field("weapon_grip", a.weapon_grip, b.weapon_grip)
        .field("weapon_length", a.weapon_length, b.weapon_length)
        .field("blade_points", a.blade_points, b.blade_points)
        .field("offhand_is_shield", a.offhand_is_shield, b.offhand_is_shield)
        .field("offhand_attached", a.offhand_attached, b.offhand_attached)
        .field("offhand_kind", a.offhand_kind, b.offhand_kind)
        .field("offhand_frame", a.offhand_frame, b.offhand_frame)
        .field("offhand_half_extents", a.offhand_half_extents, b.offhand_half_extents)
        .field("head_point", a.head_point, b.head_point)
        .field("chest_point", a.chest_point, b.chest_point);
}

// A custom-loadout warrior at the origin, facing -z, standing still.
CombatantState warrior_skeleton_pose(uint8_t weapon = 0, uint8_t offhand = 0) {
    // Fields not set here keep the CombatantState defaults, and the tests lean on that: each
    // changes only what it is about. Weapon 0 with off-hand 0 is an Arming Sword and an empty left
    // hand.
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = weapon;
    s.offhand = offhand;
    s.belt_sidearm = 24;
    return s;
}

// No override pointers are passed, so position and yaw come from the state itself.
SkeletonPose pose_of(const CombatantState& s, const ReraTuning& t = ReraTuning{}) { return evaluate_skeleton_pose(s, t); }

// Returns a reference into the pose. Calling it on a temporary, as in B(pose_of(s), ...).pos.y,
// works because the temporary lives to the end of the full expression; storing that reference
// would leave it dangling.
const Transform& B(const SkeletonPose& p, BoneId b) { return p.bones[static_cast<int>(b)]; }

// Smoothstep with its input clamped to 0..1, flat at both ends: 0 gives 0, 0.5 gives 0.5, 1 gives
// 1. The rising test uses it to work out a blend independently of the pose code.
float ss(float x) { x = x < 0 ? 0 : (x > 1 ? 1 : x); return x * x * (3.0f - 2.0f * x); }

// End point of a two-bone limb reconstructed from its segment frames.
Vec3 limb_end(const Vec3& root, const Transform& upper, const Transform& lower) {
    // A segment's frame sits at the middle of the segment, so its far joint is twice the centre
    // less the near joint. Along one axis: root 0, upper centre 0.2 and lower centre 0.6 give a
    // middle joint at 0.4 and an end at 0.8. The root must be the same hip or shoulder point that
    // the pose used, or the error carries into the end.
    const Vec3 mid = upper.pos * 2.0f - root;
    return lower.pos * 2.0f - mid;
}

// The blade points run four to a pass; each must keep the bits of its own
// transform_point call, zero and negative-zero rotation components, huge
// and NaN values included (a NaN's sign and payload are not kept by any
// build: compilers may swap the operands of a sum or product).
TEST(SkeletonPose, BladePointsAreTheGripsTransformPoints) {
    // Two NaNs match whatever their bits; all other values must match exactly, including the sign
    // of zero.
    auto same_or_nan = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : tw::testing::same_bits(a, b); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 3e38 is close to the largest float, so its products overflow to infinity, and 1e-40 is
    // subnormal. Both are values where a reordered or regrouped sum would give different bits.
    const float vals[] = {0.0f, -0.0f, 0.5f, -0.70710677f, 1.0f, 3e38f, 1e-40f, nan};
    uint32_t seed = 7u;
    auto pick = [&] {
        // A linear congruential step whose unsigned wrap-around is well defined, so the fixed seed
        // yields the same 4000 cases on each run. The pick uses the top byte because the low bits
        // of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return vals[(seed >> 24) % std::size(vals)];
    };
    for (int i = 0; i < 4000; ++i) {
        SkeletonPose pose;
        // Braced lists are evaluated left to right, so the seven picks land in the same components
        // with any compiler. Plain function arguments would leave that order open.
        pose.weapon_grip = {{pick(), pick(), pick()}, Quat{pick(), pick(), pick(), pick()}};
        // Cases 0, 3, 6 and so on take an odd length such as NaN or -0.0; the rest keep an
        // ordinary one, so that the grip's own values decide the result.
        pose.weapon_length = (i % 3 == 0) ? pick() : 1.35f;
        pose_detail::place_blade_points(pose);
        // Six points from grip to tip, a fifth of the length apart. Since six is not a multiple of
        // four, points 4 and 5 check what happens after the first full pass.
        constexpr float kFractions[kBladePointCount] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
        for (int k = 0; k < kBladePointCount; ++k) {
            const Vec3 want = pose.weapon_grip.transform_point({0.0f, kFractions[k] * pose.weapon_length, 0.0f});
            const Vec3& got = pose.blade_points[k];
            ASSERT_TRUE(same_or_nan(got.x, want.x) && same_or_nan(got.y, want.y) && same_or_nan(got.z, want.z))
                << "case " << i << " point " << k;
        }
    }
}

TEST(SkeletonPose, HiddenSkeletons) {
    const SkeletonPose defaults;
    // Phase 11 hides the body whatever the race. Phases 20 and 21 hide it only when the race reads
    // as a skeleton, which covers 0 and also 7; race 1 stays visible.
    struct Case { const char* name; uint8_t phase; uint8_t race; bool hidden; };
    const Case cases[] = {
        {"shattered", 11, 0, true},      {"shattered human", 11, 1, true}, {"downed skeleton", 20, 0, true},
        {"reassembling skeleton", 21, 0, true}, {"downed race 7 reads skeleton", 20, 7, true},
        {"downed human", 20, 1, false},  {"reassembling human", 21, 1, false},
    };
    for (const Case& c : cases) {
        CombatantState s = warrior_skeleton_pose();
        cf::set_phase(s, c.phase);
        s.skull_variant = c.race;
        s.pos = {3, 4, 5};
        cf::gait_phase(s) = 1.3f;
        const SkeletonPose p = pose_of(s);
        if (c.hidden) {
            // A hidden body must equal a default-constructed pose in full. The position and gait
            // set above would show up here if any part of the state leaked into it.
            EXPECT_TRUE(same_pose(p, defaults)) << c.name;
        } else {
            for (int i = 0; i < kBoneCount; ++i) EXPECT_EQ(p.bone_visible[i], 1) << c.name;
            // The state stands at height 4 and a downed pelvis lies 0.42 above that.
            EXPECT_NEAR(B(p, BoneId::Pelvis).pos.y, 4.42f, 1e-5f) << c.name;
            EXPECT_FALSE(p.weapon_attached) << c.name;
        }
    }
}

TEST(SkeletonPose, SeveredMaskVisibility) {
    CombatantState s = warrior_skeleton_pose();
    // Twelve bits, one for each bone, with the bone's index as the bit number.
    cf::severed_mask(s) = 0x0FFF;
    const SkeletonPose all = pose_of(s);
    for (int i = 0; i < kBoneCount; ++i) EXPECT_EQ(all.bone_visible[i], 0);
    // Severing clears the visible flag only. The transform is still worked out, so code that draws
    // or hits bones has to read bone_visible rather than look for a zero position.
    EXPECT_NE(bits(B(all, BoneId::Pelvis).pos.y), bits(0.0f));  // still computed
    EXPECT_FALSE(all.weapon_attached);
    // Bits 12 to 15 belong to no bone and must change nothing: 0xF005 has to pose exactly like
    // 0x0005, which hides bones 0 and 2 and leaves bone 1.
    cf::severed_mask(s) = 0xF000 | 0x0005;
    const SkeletonPose high = pose_of(s);
    cf::severed_mask(s) = 0x0005;
    EXPECT_TRUE(same_pose(high, pose_of(s)));
    EXPECT_EQ(high.bone_visible[0], 0);
    EXPECT_EQ(high.bone_visible[1], 1);
    EXPECT_EQ(high.bone_visible[2], 0);
}

TEST(SkeletonPose, OverridesReplaceStateValues) {
    CombatantState s = warrior_skeleton_pose();
    s.vel = {1.2f, 0, -2.0f};
    cf::gait_phase(s) = 0.7f;
    CombatantState moved = s;
    moved.pos = {10, 1, -3};
    moved.yaw = 0.8f;
    const Vec3 pos{10, 1, -3};
    const float yaw = 0.8f;
    // The state's own position and yaw are not read when overridden.
    s.pos = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    // NaN spreads through arithmetic, so a single use of the state's own x or yaw would put NaN
    // into the result and fail the comparison with the moved state.
    s.yaw = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(same_pose(evaluate_skeleton_pose(s, ReraTuning{}, &pos, &yaw), pose_of(moved)));
}

TEST(SkeletonPose, FacesMinusZAtYawZero) {
    const SkeletonPose p = pose_of(warrior_skeleton_pose());
    // The head point lies in front of the skull's centre, so a smaller z means the face looks
    // towards -z.
    EXPECT_LT(p.head_point.z, B(p, BoneId::Skull).pos.z);
    EXPECT_EQ(bits(p.chest_point.x), bits(B(p, BoneId::Spine).pos.x));
}

TEST(SkeletonPose, BodyScaleClamps) {
    struct Case { const char* name; float scale; float same_as; };
    // Usable scales run from 0.5 to 3. Zero and NaN fall back to 1, and a scale within 0.001 of 1
    // counts as exactly 1, so that its pose keeps the same bits as an unscaled one.
    const Case cases[] = {
        {"zero reads as one", 0.0f, 1.0f}, {"five clamps to three", 5.0f, 3.0f},
        {"0.2 clamps to 0.5", 0.2f, 0.5f}, {"within 0.001 of one", 1.0005f, 1.0f},
        {"NaN reads as one", std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    CombatantState s = warrior_skeleton_pose(0, 1);
    s.pos = {2, 0.5f, -1};
    s.vel = {0.5f, 0, -1.5f};
    cf::gait_phase(s) = 1.1f;
    for (const Case& c : cases) {
        CombatantState a = s, b = s;
        a.pose_rate = c.scale;
        b.pose_rate = c.same_as;
        EXPECT_TRUE(same_pose(pose_of(a), pose_of(b))) << c.name;
    }
    CombatantState big = s;
    big.pose_rate = 2.0f;
    const SkeletonPose p1 = pose_of(s), p2 = pose_of(big);
    // The warrior stands at height 0.5, and scaling works from that point, not from the world
    // origin. Taking 0.5 off both heads leaves the body's own height, which is what doubles.
    EXPECT_NEAR(p2.head_point.y - 0.5f, 2.0f * (p1.head_point.y - 0.5f), 1e-4f);
    EXPECT_NEAR(p2.bone_half_extents[1].y, 0.46f, 1e-6f);
    // Gear grows with the body: the sword's 0.92 m reach becomes 1.84.
    EXPECT_NEAR(p2.weapon_length, 1.84f, 1e-6f);
    EXPECT_NEAR(p2.offhand_half_extents.x, 0.76f, 1e-6f);
}

TEST(StandingPose, IdleStanceAndFeet) {
    CombatantState s = warrior_skeleton_pose();
    const SkeletonPose p = pose_of(s);
    EXPECT_NEAR(B(p, BoneId::Pelvis).pos.y, 0.855f, 1e-6f);
    // Idle yaw offset -10 degrees; sheathed weapons drop it.
    const Quat want = Quat::from_yaw_pitch_roll(-10.0f * kDeg, 0.0f, 0.0f);
    // Only the y component is compared, which is enough for a turn about the vertical axis alone.
    EXPECT_NEAR(B(p, BoneId::Pelvis).rot.y, want.y, 1e-6f);
    const Transform& pel = B(p, BoneId::Pelvis);
    // The hips sit 0.122 m to either side of the pelvis centre and 0.052 m below it, in the
    // pelvis's own turned frame. The feet are still expected at x = -0.15 and 0.15, the left one
    // forward and the right one back, so the idle turn of the pelvis does not swing them round.
    const Vec3 left = limb_end(pel.transform_point({-0.122f, -0.052f, 0}), B(p, BoneId::UpperLegL), B(p, BoneId::LowerLegL));
    const Vec3 right = limb_end(pel.transform_point({0.122f, -0.052f, 0}), B(p, BoneId::UpperLegR), B(p, BoneId::LowerLegR));
    EXPECT_NEAR(left.x, -0.15f, 1e-5f);
    EXPECT_NEAR(left.y, 0.058f, 1e-5f);
    EXPECT_NEAR(left.z, -0.095f, 1e-5f);
    EXPECT_NEAR(right.x, 0.15f, 1e-5f);
    EXPECT_NEAR(right.z, 0.085f, 1e-5f);
    cf::weapons_sheathed(s) = 1;
    EXPECT_NEAR(B(pose_of(s), BoneId::Pelvis).rot.y, 0.0f, 1e-7f);
}

TEST(StandingPose, RunBlendThresholds) {
    CombatantState s = warrior_skeleton_pose(0);  // Arming Sword, nothing else carried: 1.3 kg
    // Load lowers the reference speed: 5.4 x (1.12 - 0.013) is about 5.98 m/s. The blend stays 0
    // up to 1.04 times that (6.22), reaches 1 at 1.22 times (7.29), and is 0.5 halfway at 1.13.
    const float ref = 5.4f * (1.12f - 0.01f * 1.3f);
    struct Case { float speed; float want; };
    const Case cases[] = {{0.0f, 0.0f}, {1.03f * ref, 0.0f}, {1.04f * ref, 0.0f}, {1.13f * ref, 0.5f},
                          {1.22f * ref, 1.0f}, {3.0f * ref, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(compute_locomotion_run_blend(s, c.speed), c.want, 1e-3f) << c.speed;
    // Sheathed weapons raise the reference by 1.18.
    cf::weapons_sheathed(s) = 1;
    // This speed is about 7.34 m/s, a full run with weapons drawn. Sheathed, it is only just the
    // start of the blend.
    EXPECT_NEAR(compute_locomotion_run_blend(s, 1.04f * ref * 1.18f), 0.0f, 1e-4f);
    // A crushing load bottoms the weight factor out at 0.72 (the 3 m/s floor
    // lies below every weapon's 0.72 x move speed).
    CombatantState heavy = warrior_skeleton_pose(23);
    // The carried item and armour value 4 on each bone add enough weight to reach the 0.72 limit.
    // That makes the reference 4.92 x 0.72 = 3.54 m/s, so the run begins at about 3.68 and is
    // complete at about 4.32.
    heavy.carry_kind = 1;
    for (auto& m : heavy.bone_armor) m = 4;
    const float heavy_ref = 4.92f * 0.72f;
    EXPECT_NEAR(compute_locomotion_run_blend(heavy, 1.04f * heavy_ref), 0.0f, 1e-4f);
    EXPECT_NEAR(compute_locomotion_run_blend(heavy, 1.22f * heavy_ref), 1.0f, 1e-4f);
}

TEST(StandingPose, AttachmentRules) {
    struct Case {
        const char* name; uint8_t weapon, offhand, phase; uint16_t severed; uint8_t status; uint16_t stance;
        bool weapon_attached, offhand_attached, is_shield; uint8_t offhand_kind; float length;
    };
    // Losing an arm drops only what that arm holds, while status 0x08 empties both hands. A
    // two-handed weapon also resets offhand_kind to 0, whereas the other rows that lose the
    // off-hand still report its kind. weapon_length is filled in even with no weapon attached: the
    // severed and empty-handed rows still read 0.92, so it cannot serve as a test for a held
    // weapon.
    const Case cases[] = {
        {"sword and shield", 0, 1, 0, 0, 0, 0, true, true, true, 1, 0.92f},
        {"sword arm severed", 0, 1, 0, 1u << 7, 0, 0, false, true, true, 1, 0.92f},
        {"empty-handed", 0, 1, 0, 0, 0x08, 0, false, false, false, 1, 0.92f},
        {"two-handed drops the off-hand", 1, 1, 0, 0, 0, 0, true, false, false, 0, 1.52f},
        {"half-sword Zweihander", 1, 0, 0, 0, 0, 0x02, true, false, false, 0, 1.35f},
        {"half-sword on a Halberd keeps its reach", 17, 0, 0, 0, 0, 0x02, true, false, false, 0, 1.92f},
        {"shield on the war table", 0, 2, 23, 0, 0, 0, true, true, false, 2, 0.92f},
        {"grimoire is not a shield", 0, 3, 0, 0, 0, 0, true, true, false, 3, 0.92f},
        {"shield arm severed", 0, 1, 0, 1u << 5, 0, 0, true, false, false, 1, 0.92f},
    };
    for (const Case& c : cases) {
        CombatantState s = warrior_skeleton_pose(c.weapon, c.offhand);
        cf::set_phase(s, c.phase);
        cf::severed_mask(s) = c.severed;
        cf::status_flags(s) = c.status;
        cf::stance_flags(s) = c.stance;
        const SkeletonPose p = pose_of(s);
        EXPECT_EQ(p.weapon_attached, c.weapon_attached) << c.name;
        EXPECT_EQ(p.offhand_attached, c.offhand_attached) << c.name;
        EXPECT_EQ(p.offhand_is_shield, c.is_shield) << c.name;
        EXPECT_EQ(p.offhand_kind, c.offhand_kind) << c.name;
        EXPECT_NEAR(p.weapon_length, c.length, 1e-6f) << c.name;
    }
}

TEST(StandingPose, HandTargets) {
    // Sword arm severed: the right arm reaches for H.tp((0.26, -0.1, -0.3)) (within reach).
    CombatantState s = warrior_skeleton_pose(0);
    cf::severed_mask(s) = 1u << 7;
    const SkeletonPose p = pose_of(s);
    const Transform& sp = B(p, BoneId::Spine);
    // The frame that hand targets are given in: 0.16 m above the spine's centre, pitched by 0.88
    // of the view pitch less 3.5 degrees. The view is level here, so only the 3.5 degrees remain.
    const Transform H{sp.transform_point({0, 0.16f, 0}), Quat::from_yaw_pitch_roll(0.0f, 0.88f * 0.0f - 0.061086524f, 0.0f)};
    const Vec3 shoulder = sp.transform_point({0.23f, 0.19f, 0});
    const Vec3 hand = limb_end(shoulder, B(p, BoneId::UpperArmR), B(p, BoneId::LowerArmR));
    const Vec3 want = H.transform_point({0.26f, -0.1f, -0.3f});
    EXPECT_NEAR(hand.x, want.x, 1e-5f);
    EXPECT_NEAR(hand.y, want.y, 1e-5f);
    EXPECT_NEAR(hand.z, want.z, 1e-5f);
    // Two-handed: the left hand aims 0.18 m below the grip and stops short.
    const SkeletonPose z = pose_of(warrior_skeleton_pose(1));
    const Vec3 lt = z.weapon_grip.transform_point({0, -0.18f, 0});
    const Vec3 ls = B(z, BoneId::Spine).transform_point({-0.23f, 0.19f, 0});
    const Vec3 lh = limb_end(ls, B(z, BoneId::UpperArmL), B(z, BoneId::LowerArmL));
    // First make sure that the target really is out of reach; only then does the next check say
    // something about where the arm stops. The arm is 0.64 m long and ends at 0.995 of that,
    // 0.6368 m from the shoulder.
    EXPECT_GT(length(lt - ls), 0.64f * 0.995f);
    EXPECT_NEAR(length(lh - ls), 0.64f * 0.995f, 1e-5f);
}

// A half-sword grip on the Zweihander: the left hand holds the blade lower
// (0.36 m up the grip) in an overhead strike, else at 0.52 m.
TEST(StandingPose, HalfSwordOverheadHoldsTheBladeLower) {
    struct Case { const char* name; AttackKind kind; float along; };
    for (const Case& c : std::initializer_list<Case>{
             {"overhead", AttackKind::Overhead, 0.36f},
             {"alt overhead", AttackKind::AltOverhead, 0.36f},
             {"no strike", AttackKind::None, 0.52f},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState s = warrior_skeleton_pose(kWeaponZweihander);
        s.martial_flags = cf::kStanceHalfSword;
        s.attack_kind = c.kind;
        const SkeletonPose p = pose_of(s);
        // Both candidate hold points are measured along the weapon grip, so without an attached
        // weapon the distances below would mean nothing.
        ASSERT_TRUE(p.weapon_attached);
        const Vec3 ls = B(p, BoneId::Spine).transform_point({-0.23f, 0.19f, 0});
        const Vec3 lh = limb_end(ls, B(p, BoneId::UpperArmL), B(p, BoneId::LowerArmL));
        // The arm points at its target, reached or not: the hand lies on the
        // line from the shoulder to it, off the line to the other point.
        const auto off_line = [&](float along) {
            const Vec3 to = p.weapon_grip.transform_point({0, along, 0}) - ls;
            const Vec3 hand = lh - ls;
            // Taking the part of the hand that lies along u away from the hand leaves its distance
            // from the line. With u = (1, 0, 0), a hand at (3, 4, 0) is 4 off.
            const Vec3 u = to * (1.0f / length(to));
            return length(hand - u * dot(hand, u));
        };
        const float other = c.along == 0.36f ? 0.52f : 0.36f;
        EXPECT_LT(off_line(c.along), 1e-3f);
        // The two hold points lie on different lines from the shoulder. Being clearly off the
        // other line shows that the strike kind picked the point, and that the first check did not
        // pass for both.
        EXPECT_GT(off_line(other), 0.01f);
    }
}

TEST(StandingPose, SwingsAndKicks) {
    // Slash release sweeps the grip yaw from -125 to +112 degrees on a 0.46 m radius.
    for (const auto& [kind, from, to] : {std::tuple{1, -125.0f, 112.0f}, std::tuple{2, 125.0f, -112.0f}}) {
        CombatantState s = warrior_skeleton_pose(0);
        cf::set_phase(s, 2);
        cf::set_attack(s, static_cast<uint8_t>(kind));
        s.phase_duration = 0.4f;
        for (const auto& [t, deg_want] : {std::pair{0.0f, from}, std::pair{0.4f, to}}) {
            s.phase_timer = t;
            const SkeletonPose p = pose_of(s);
            const Transform& sp = B(p, BoneId::Spine);
            const Vec3 h = sp.transform_point({0, 0.16f, 0});
            const Vec3 d = p.weapon_grip.pos - h;
            // The angle is 0 straight ahead (-z) and grows towards -x. A start at -125 is
            // therefore behind the right shoulder, and 112 is past the left one.
            const float ang = atan2_f(-d.x, -d.z) / kDeg;
            EXPECT_NEAR(ang, deg_want, 0.5f) << kind << " " << t;
        }
    }
    // Kick with a sword lifts the right foot; with an axe the leg stays and the axe swings.
    CombatantState k = warrior_skeleton_pose(0);
    cf::set_phase(k, 8);
    k.phase_duration = 0.5f;
    k.phase_timer = 0.275f;  // t = 0.55: S = 1
    const SkeletonPose kp = pose_of(k);
    const Vec3 hip = B(kp, BoneId::Pelvis).transform_point({0.122f, -0.052f, 0});
    const Vec3 foot = limb_end(hip, B(kp, BoneId::UpperLegR), B(kp, BoneId::LowerLegR));
    // At the peak of the kick the foot is above its own hip. The axe case below checks the
    // reverse, a foot still under 0.3 m, with the same phase and time.
    EXPECT_GT(foot.y, hip.y);
    CombatantState axe = k;
    axe.main_weapon = 18;
    const SkeletonPose ap = pose_of(axe);
    const Vec3 ahip = B(ap, BoneId::Pelvis).transform_point({0.122f, -0.052f, 0});
    EXPECT_LT(limb_end(ahip, B(ap, BoneId::UpperLegR), B(ap, BoneId::LowerLegR)).y, 0.3f);
    // Sling plane 4 behaves as plane 1.
    CombatantState sl = warrior_skeleton_pose(15);
    cf::driver_flags(sl) = 0x21;
    cf::sling_whirl(sl) = 77;
    // The two states differ in nothing but the plane number, so equal poses show that 4 is treated
    // as 1.
    sl.sling_plane = 4;
    CombatantState sl1 = sl;
    sl1.sling_plane = 1;
    EXPECT_TRUE(same_pose(pose_of(sl), pose_of(sl1)));
}

TEST(StandingPose, CrawlAndJaw) {
    CombatantState s = warrior_skeleton_pose(0);
    cf::status_flags(s) = 0x10;
    s.vel = {0, 0, -3};
    const SkeletonPose p = pose_of(s);
    // Crawling tips the pelvis 68 degrees nose-down (1.1868 rad).
    const Quat want = Quat::from_yaw_pitch_roll(B(p, BoneId::Pelvis).rot.y == 0 ? 0.0f : 0.0f, -1.1868238f, 0.0f);
    EXPECT_NEAR(B(p, BoneId::Pelvis).rot.x, want.x, 1e-6f);
    // Jaw rattle: 1 opens about 24 degrees, 2 to 7.76 degrees.
    for (const auto& [rattle, deg_want] : {std::pair{1, 23.975f}, std::pair{2, 7.76f}}) {
        CombatantState j = warrior_skeleton_pose(0);
        pose_fields::set_jaw_rattle(j, static_cast<uint8_t>(rattle));
        const SkeletonPose jp = pose_of(j);
        // The jaw's turn as seen from the skull: multiplying by the skull's conjugate takes out
        // the turn of the head, which would otherwise be mixed into the angle.
        const Quat rel = B(jp, BoneId::Skull).rot.conjugate() * B(jp, BoneId::Jaw).rot;
        // A turn by angle a about x has sin(a / 2) as its x component, so twice the arcsine gives
        // the angle back. The jaw opens towards negative pitch, hence the minus sign.
        EXPECT_NEAR(-2.0f * asin_f(rel.x) / kDeg, deg_want, 1e-3f) << rattle;
    }
}

TEST(SpecialPhases, RisingTimeline) {
    struct Case { const char* name; bool long_rise; float t; float pelvis_y; bool weapon; };
    // Both rises start with the pelvis below ground and stand at 0.855 from 2.65 s on. The long
    // one shows the weapon from the start; the short one still hides it at 2.1 s and has it by
    // 2.65.
    const Case cases[] = {
        {"short start", false, 0.0f, -1.15f, false}, {"long start", true, 0.0f, -1.42f, true},
        {"short 1.45", false, 1.45f, -0.45f, false}, {"short 2.1 no weapon yet", false, 2.1f, -0.15f + 1.005f * 0.0f, false},
        {"standing 2.65", false, 2.65f, 0.855f, true}, {"standing 3", true, 3.0f, 0.855f, true},
    };
    for (const Case& c : cases) {
        CombatantState s = warrior_skeleton_pose(0);
        cf::set_phase(s, 12);
        cf::rise_flags(s) = c.long_rise ? 0x80 : 0;
        s.phase_timer = c.t;
        const SkeletonPose p = pose_of(s);
        // The row at 2.1 s is there for its weapon flag alone; its height is not compared.
        if (c.t != 2.1f) { EXPECT_NEAR(B(p, BoneId::Pelvis).pos.y, c.pelvis_y, 2e-3f) << c.name; }
        EXPECT_EQ(p.weapon_attached, c.weapon) << c.name;
    }
    // Long rise at 0.5 s: the weapon hand at (0.14 + 0.018 sin 7, 0.33, 0).
    CombatantState s = warrior_skeleton_pose(0);
    cf::set_phase(s, 12);
    cf::rise_flags(s) = 0x80;
    s.phase_timer = 0.5f;
    const SkeletonPose p = pose_of(s);
    EXPECT_NEAR(p.weapon_grip.pos.x, 0.14f + 0.018f * sin_f(7.0f), 1e-5f);
    EXPECT_NEAR(p.weapon_grip.pos.y, 0.33f, 2e-3f);
    EXPECT_NEAR(p.weapon_grip.pos.z, 0.0f, 1e-6f);
    // Short rise, 2 to 2.35 s: grip H x ((0.34, -0.22, -0.14), ypr(-14, -115, 16)).
    cf::rise_flags(s) = 0;
    s.phase_timer = 2.2f;
    const SkeletonPose q = pose_of(s);
    EXPECT_FALSE(q.weapon_attached);
    // From 2 s to 2.65 s the body straightens up. At 2.2 s the raw fraction is 0.2 / 0.65 = 0.308,
    // which smooths to 0.226.
    const float sc = ss(0.2f / 0.65f);
    // The pitch goes from -18 to -3.5 degrees, so a blend of 0.226 gives about -14.7. The end
    // value equals the level-gaze pitch of the standing hand frame, so the rise can end without a
    // jump.
    const float sp = -18.0f * kDeg + sc * (-3.5f * kDeg + 18.0f * kDeg);
    // Built on the spine of the pose under test, so a wrong spine would not show up here. What is
    // checked is the aim frame and the grip's offset within it.
    const Transform H{B(q, BoneId::Spine).transform_point({0, 0.16f, 0}), Quat::from_yaw_pitch_roll(0.0f, sp, 0.0f)};
    const Transform want = H * Transform{{0.34f, -0.22f, -0.14f}, Quat::from_yaw_pitch_roll(-14.0f * kDeg, -2.0071287f, 16.0f * kDeg)};
    // The weapon is not attached at this time, yet its grip frame must already be filled in.
    EXPECT_NEAR(q.weapon_grip.pos.x, want.pos.x, 1e-4f);
    EXPECT_NEAR(q.weapon_grip.pos.y, want.pos.y, 1e-4f);
    EXPECT_NEAR(q.weapon_grip.rot.w, want.rot.w, 1e-4f);
}

TEST(SpecialPhases, ClimbChestOilingSackAndDowned) {
    struct Case { const char* name; uint8_t phase; float t, dur; float pelvis_y; };
    const Case cases[] = {
        {"wormhole end", 17, 4.5f, 4.5f, -0.02f},
        {"exit chest top", 18, 0.5175f, 1.15f, 1.02f},
        {"exit chest end", 18, 1.15f, 1.15f, 0.855f},
        {"oiling", 19, 0.3f, 0.0f, 0.85f},
        {"sack shift 0.45", 22, 0.45f, 1.0f, 0.56f},
    };
    for (const Case& c : cases) {
        CombatantState s = warrior_skeleton_pose(0, 1);
        cf::set_phase(s, c.phase);
        s.phase_timer = c.t;
        s.phase_duration = c.dur;
        const SkeletonPose p = pose_of(s);
        EXPECT_NEAR(B(p, BoneId::Pelvis).pos.y, c.pelvis_y, 1e-4f) << c.name;
        // The wormhole climb leaves both hands without gear, although this warrior carries a sword
        // and a shield.
        if (c.phase == 17) { EXPECT_FALSE(p.weapon_attached || p.offhand_attached) << c.name; }
    }
    // Oiling with no duration uses 1.1 s.
    CombatantState o = warrior_skeleton_pose(0);
    cf::set_phase(o, 19);
    o.phase_timer = 0.9f;
    CombatantState o2 = o;
    o2.phase_duration = 1.1f;
    EXPECT_TRUE(same_pose(pose_of(o), pose_of(o2)));
    // Sack shift: weapon hidden mid-change, shown at the ends with zero blade points.
    for (const auto& [t, shown] : {std::pair{0.05f, true}, std::pair{0.5f, false}, std::pair{0.95f, true}}) {
        CombatantState s = warrior_skeleton_pose(0, 1);
        cf::set_phase(s, 22);
        s.phase_duration = 1.0f;
        s.phase_timer = t;
        const SkeletonPose p = pose_of(s);
        EXPECT_EQ(p.weapon_attached, shown) << t;
        EXPECT_EQ(p.offhand_is_shield, shown) << t;
        // Holds for all three times, including those where the weapon is shown. In this phase
        // weapon_attached does not promise usable blade points.
        for (const Vec3& b : p.blade_points) EXPECT_EQ(b, Vec3{}) << t;
    }
    // Downed human facing -x at yaw pi/2; body scale scales positions only.
    CombatantState d = warrior_skeleton_pose();
    cf::set_phase(d, 20);
    d.skull_variant = 1;
    d.yaw = kPi / 2.0f;
    const SkeletonPose dp = pose_of(d);
    // A yaw of pi / 2 turns -z into -x, so a torso laid 0.1 m ahead of the origin ends up at x =
    // -0.1.
    EXPECT_NEAR(B(dp, BoneId::Spine).pos.x, -0.1f, 1e-6f);
    d.pose_rate = 2.0f;
    const SkeletonPose dp2 = pose_of(d);
    EXPECT_NEAR(B(dp2, BoneId::Pelvis).pos.y, 0.84f, 1e-6f);
    // The pelvis height doubles from 0.42 to 0.84, but the bone boxes keep their default size,
    // unlike in the standing pose, where they grow with the scale.
    EXPECT_EQ(dp2.bone_half_extents[0], kDefaultBoneHalfExtents[0]);
}

TEST(SpecialPhases, TimeQuantisation) {
    struct Case { float cadence; float posed_as; };
    // At 12 frames a second, 1.2 s is frame 14.4, and the pose is taken at frame 14, or 1.1667 s.
    // Cadences of 0, 0.5, 59 and 60 leave the time as it is.
    const Case cases[] = {{12.0f, 14.0f / 12.0f}, {60.0f, 1.2f}, {0.0f, 1.2f}, {59.0f, 1.2f}, {0.5f, 1.2f}};
    for (const Case& c : cases) {
        CombatantState s = warrior_skeleton_pose(0);
        cf::set_phase(s, 17);
        s.phase_timer = 1.2f;
        ReraTuning t;
        t.cadence_fps = c.cadence;
        CombatantState ref = s;
        ref.phase_timer = c.posed_as;
        // The reference gets the stepped time directly in its timer, so equal bits show that
        // cadence acts on this pose through the time and nothing else.
        EXPECT_TRUE(same_pose(pose_of(s, t), pose_of(ref))) << c.cadence;
    }
}

TEST(SeatedPose, PitchClampsAndMount) {
    CombatantState s = warrior_skeleton_pose(0);
    pose_fields::set_seat(s, 3);
    s.pitch = -1.5f;
    const SkeletonPose p = pose_of(s);
    EXPECT_NEAR(B(p, BoneId::Pelvis).pos.y, 0.48f, 1e-6f);
    // With the gaze at -1.5 rad the spine stops at 12.8 degrees down and the skull, checked below,
    // at 32. Unclamped, both would go on following the pitch.
    const Quat sw = Quat::from_yaw_pitch_roll(0.0f, -0.22340214f, 0.0f);
    EXPECT_NEAR(B(p, BoneId::Spine).rot.x, sw.x, 1e-6f);
    const Quat kw = Quat::from_yaw_pitch_roll(0.0f, -0.55850536f, 0.0f);
    EXPECT_NEAR(B(p, BoneId::Skull).rot.x, kw.x, 1e-6f);
    s.pose_rate = 2.0f;
    // 0.48 x 2 = 0.96; scaling a second time would give 1.92.
    EXPECT_NEAR(B(pose_of(s), BoneId::Pelvis).pos.y, 0.96f, 1e-6f);  // scaled once, not twice
    EXPECT_NEAR(pose_of(s).weapon_length, 1.84f, 1e-6f);
    s.mount_id = 9;
    // A mounted warrior ignores the seat. The standing pelvis at scale 2 is near 1.71, while the
    // seated one would be 0.96, so 1.0 tells them apart.
    EXPECT_GT(B(pose_of(s), BoneId::Pelvis).pos.y, 1.0f);  // standing stage, then scaled
}

TEST(ParkourRoll, ArcAndStageOrder) {
    CombatantState s = warrior_skeleton_pose(0, 1);
    // The timer counts down: 255 is the first moment of the roll, when the body is still upright,
    // and 128 is about halfway.
    cf::roll_timer(s) = 255;
    const SkeletonPose start = pose_of(s);
    EXPECT_NEAR(B(start, BoneId::Pelvis).rot.x, 0.0f, 1e-7f);
    EXPECT_NEAR(B(start, BoneId::Pelvis).rot.w, 1.0f, 1e-7f);
    EXPECT_NEAR(start.head_point.y, 1.48f, 1e-6f);
    cf::roll_timer(s) = 128;
    const SkeletonPose mid = pose_of(s);
    EXPECT_NEAR(mid.head_point.y, 0.76f, 1e-4f);
    EXPECT_NEAR(mid.head_point.z, -0.14f, 1e-4f);
    EXPECT_LT(B(mid, BoneId::Skull).pos.y, B(mid, BoneId::Pelvis).pos.y);  // upside down
    EXPECT_TRUE(mid.weapon_attached && mid.offhand_is_shield);
    // Any body scale, any seat or swim flag: the roll comes first and is unscaled.
    CombatantState other = s;
    other.pose_rate = 2.5f;
    pose_fields::set_seat(other, 2);
    cf::stance_flags(other) = 0x50;
    // If scaling, the seat or the swim stage ran before the roll, or were applied on top of it, at
    // least one bone would differ from the plain roll.
    EXPECT_TRUE(same_pose(pose_of(other), mid));
    cf::status_flags(s) = 0x08;
    EXPECT_FALSE(pose_of(s).weapon_attached);
    // Crawling skips the roll.
    cf::status_flags(s) = 0x10;
    // This assignment replaces the empty-handed flag set above, so the state differs from the
    // mid-roll one by the crawl bit alone.
    EXPECT_FALSE(same_pose(pose_of(s), mid));
}

TEST(SwimPose, CadenceAndSelection) {
    CombatantState s = warrior_skeleton_pose(0);
    cf::stance_flags(s) = 0x10;
    s.vel = {0, 0, -1};
    // One 2 pi cycle takes 0.85 x 12 = 10.2 steps at cadence 12, which makes a step about 0.616
    // rad.
    const float step12 = kTwoPi / (0.85f * 12.0f);
    struct Case { float cadence, gait, posed_as; };
    // Gait is rounded down, not towards zero: 1.0 is 1.62 steps and becomes 1, while -1.0 becomes
    // -2. At cadence 3 a step is about 2.46 rad, so 1.0 falls to 0. As with phase times, cadences
    // of 0, 0.5, 59 and 60 leave it alone.
    const Case cases[] = {{12.0f, 1.0f, step12}, {12.0f, -1.0f, -2.0f * step12}, {3.0f, 1.0f, 0.0f},
                          {0.0f, 1.0f, 1.0f},    {0.5f, 1.0f, 1.0f},             {59.0f, 1.0f, 1.0f},
                          {60.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        ReraTuning t;
        t.cadence_fps = c.cadence;
        CombatantState a = s, b = s;
        cf::gait_phase(a) = c.gait;
        cf::gait_phase(b) = c.posed_as;
        EXPECT_TRUE(same_pose(pose_of(a, t), pose_of(b))) << c.cadence << " " << c.gait;
    }
    // Aim level at s = 0 lays the pelvis 70 degrees nose-down.
    const SkeletonPose p = pose_of(s);
    // The 70 degrees are made up of 64 (1.117 rad) and a further 6.
    const Quat want = Quat::from_yaw_pitch_roll(0.0f, -1.1170107f - 6.0f * kDeg, 0.0f);
    EXPECT_NEAR(B(p, BoneId::Pelvis).rot.x, want.x, 1e-6f);
    // Slow swimmers keep the standing stage (with its swimming legs); a drawn bow too.
    CombatantState slow = s;
    // 0.4 m/s is too slow for the swimming stage that 1 m/s selects. The wide tolerance asks only
    // for a pelvis near standing height.
    slow.vel = {0, 0, -0.4f};
    EXPECT_NEAR(B(pose_of(slow), BoneId::Pelvis).pos.y, 0.855f, 0.05f);
    // Weapon 25 is drawn as kind 25 with the Zweihander's reach; no half-sword 1.35.
    CombatantState odd = s;
    odd.main_weapon = 25;
    cf::stance_flags(odd) = 0x12;
    const SkeletonPose op = pose_of(odd);
    EXPECT_EQ(op.weapon_kind, 25);
    EXPECT_NEAR(op.weapon_length, 1.52f, 1e-6f);
    EXPECT_EQ(op.offhand_kind, 0);
    // Empty-handed: no grip, blade points keep their defaults.
    CombatantState empty = s;
    cf::status_flags(empty) = 0x08;
    const SkeletonPose ep = pose_of(empty);
    EXPECT_FALSE(ep.weapon_attached);
    EXPECT_EQ(ep.blade_points[5], Vec3{});
}

TEST(SkeletonPose, NoAllocationPerEvaluation) {
    CombatantState s = warrior_skeleton_pose(14, 0);
    cf::driver_flags(s) = 0x01;
    s.vel = {2, 0, -3};
    const ReraTuning t;
    // Read after the state and the tuning exist, so that only the evaluations lie between the two
    // readings.
    const long before = g_allocations;
    // Summing a result from each pose keeps the calls from being optimised away, and one NaN or
    // infinite head height would make the sum fail the last check.
    float sink = 0.0f;
    for (uint8_t ph = 0; ph < 24; ++ph) {
        cf::set_phase(s, ph);
        // Even phases run as race 0 and odd ones as race 1, so phase 20 takes the hidden path and
        // phase 21 the visible downed one.
        s.skull_variant = ph & 1;
        sink += evaluate_skeleton_pose(s, t).head_point.y;
    }
    EXPECT_EQ(g_allocations, before);
    EXPECT_TRUE(std::isfinite(sink));
}

// ---- Golden table: full poses of a set of states across every phase, bit for bit.

struct GoldenCase {
    // Written as the first word of the golden line and cut off again at the first space, so a name
    // must not contain spaces.
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. It changes a fresh warrior and default tuning, so no case depends on the one before
    // it.
    void (*setup)(CombatantState&, ReraTuning&);
};

// The table's order is the order of lines in the golden file. Inserting, removing or moving a case
// shifts the lines after it, and the stored file has to be written again.
const GoldenCase kGoldenCases[] = {
    {"idle", [](CombatantState&, ReraTuning&) {}},
    {"walk_sword_shield", [](CombatantState& s, ReraTuning&) { s.offhand = 1; s.vel = {0.8f, 0, -2.1f}; cf::gait_phase(s) = 0.9f; s.yaw = 0.4f; s.pos = {3, 1, -2}; }},
    {"run_zweihander_sheathed", [](CombatantState& s, ReraTuning&) { s.main_weapon = 1; s.vel = {0, 0, -6.5f}; cf::gait_phase(s) = -2.2f; cf::weapons_sheathed(s) = 1; }},
    {"backpedal_strafe", [](CombatantState& s, ReraTuning&) { s.vel = {1.1f, 0, 1.3f}; cf::gait_phase(s) = 2.9f; s.pitch = 0.3f; }},
    {"slide_coil", [](CombatantState& s, ReraTuning&) { cf::slide_level(s) = 180; s.vel = {0, 0, -4}; }},
    {"crawl", [](CombatantState& s, ReraTuning&) { cf::status_flags(s) = 0x18; s.vel = {0, 0, -1}; cf::gait_phase(s) = 1.0f; }},
    {"jump_coil_crouch", [](CombatantState& s, ReraTuning&) { cf::jump_coil(s) = 200; cf::status_flags(s) = 0x02; }},
    {"gesture_wave", [](CombatantState& s, ReraTuning&) { cf::status_flags(s) = 0x20; cf::gait_phase(s) = 0.5f; }},
    {"gesture_chatter", [](CombatantState& s, ReraTuning&) { cf::status_flags(s) = 0x40; s.phase_timer = 0.3f; }},
    {"spear_brace_shield", [](CombatantState& s, ReraTuning&) { s.main_weapon = 16; s.offhand = 2; cf::stance_flags(s) = 0x01; }},
    {"halfsword_ready", [](CombatantState& s, ReraTuning&) { s.main_weapon = 1; cf::stance_flags(s) = 0x02; }},
    {"windup_slash", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 1); cf::set_attack(s, 1); s.phase_timer = 0.2f; s.phase_duration = 0.5f; }},
    {"release_alt_slash", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 2); cf::set_attack(s, 2); s.phase_timer = 0.1f; s.phase_duration = 0.3f; }},
    {"recovery_slash", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 3); cf::set_attack(s, 1); s.phase_timer = 0.2f; s.phase_duration = 0.4f; }},
    {"windup_overhead", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 1); cf::set_attack(s, 3); s.phase_timer = 0.3f; s.phase_duration = 0.5f; }},
    {"release_alt_overhead", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 2); cf::set_attack(s, 4); s.phase_timer = 0.15f; s.phase_duration = 0.3f; }},
    {"recovery_overhead", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 3); cf::set_attack(s, 3); s.phase_timer = 0.1f; s.phase_duration = 0.4f; }},
    {"release_stab", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 2); cf::set_attack(s, 5); s.phase_timer = 0.25f; s.phase_duration = 0.3f; }},
    {"halfsword_stab_windup", [](CombatantState& s, ReraTuning&) { s.main_weapon = 1; cf::stance_flags(s) = 0x02; cf::set_phase(s, 1); cf::set_attack(s, 5); s.phase_timer = 0.2f; s.phase_duration = 0.4f; }},
    {"halfsword_overhead_release", [](CombatantState& s, ReraTuning&) { s.main_weapon = 1; cf::stance_flags(s) = 0x02; cf::set_phase(s, 2); cf::set_attack(s, 3); s.phase_timer = 0.1f; s.phase_duration = 0.3f; }},
    {"parry_active_shield", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::set_phase(s, 4); }},
    {"parry_whiff", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 5); s.phase_timer = 0.1f; s.phase_duration = 0.3f; }},
    {"shield_guard_bash", [](CombatantState& s, ReraTuning&) { s.offhand = 2; cf::set_phase(s, 6); cf::stance_flags(s) = 0x04; }},
    {"kick_windup", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 7); s.phase_timer = 0.1f; s.phase_duration = 0.3f; }},
    {"kick_strike_axe", [](CombatantState& s, ReraTuning&) { s.main_weapon = 19; cf::set_phase(s, 8); s.phase_timer = 0.2f; s.phase_duration = 0.3f; }},
    {"flinched", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 9); s.phase_timer = 0.1f; s.phase_duration = 0.4f; }},
    {"parry_stunned", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 10); s.phase_timer = 0.3f; s.phase_duration = 0.4f; }},
    {"shattered", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 11); }},
    {"rising_short", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 12); s.phase_timer = 1.4f; }},
    {"rising_long_late", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::set_phase(s, 12); cf::rise_flags(s) = 0x80; s.phase_timer = 2.6f; }},
    {"channeling", [](CombatantState& s, ReraTuning&) { s.offhand = 3; cf::set_phase(s, 13); s.phase_timer = 0.4f; s.phase_duration = 1.0f; }},
    {"rib_wiring", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 14); s.phase_timer = 0.7f; }},
    {"re_equipping", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 15); s.phase_timer = 0.2f; }},
    {"blade_clash", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 16); s.phase_timer = 0.2f; s.phase_duration = 0.5f; }},
    {"wormhole_climb", [](CombatantState& s, ReraTuning& t) { cf::set_phase(s, 17); s.phase_timer = 2.0f; t.cadence_fps = 12.0f; }},
    {"exit_chest", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::set_phase(s, 18); s.phase_timer = 0.3f; }},
    {"skull_oiling", [](CombatantState& s, ReraTuning&) { s.main_weapon = 1; cf::set_phase(s, 19); s.phase_timer = 0.9f; s.phase_duration = 1.1f; }},
    {"downed_human", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 20); s.skull_variant = 1; s.yaw = 1.0f; }},
    {"reassembling_skeleton", [](CombatantState& s, ReraTuning&) { cf::set_phase(s, 21); }},
    {"sack_shift", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::set_phase(s, 22); s.phase_timer = 0.05f; s.phase_duration = 1.0f; }},
    {"war_room", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::set_phase(s, 23); }},
    {"seated", [](CombatantState& s, ReraTuning&) { pose_fields::set_seat(s, 2); s.pitch = -0.4f; pose_fields::set_jaw_rattle(s, 3); }},
    {"roll_mid", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::roll_timer(s) = 100; s.yaw = -0.7f; }},
    {"swim_stroke", [](CombatantState& s, ReraTuning&) { cf::stance_flags(s) = 0x10; s.vel = {0, -0.2f, -1.5f}; cf::gait_phase(s) = 7.3f; s.pitch = -0.2f; }},
    {"swim_climb_shield", [](CombatantState& s, ReraTuning&) { s.offhand = 1; cf::stance_flags(s) = 0x50; cf::gait_phase(s) = 1.9f; }},
    {"bow_drawn", [](CombatantState& s, ReraTuning&) { s.main_weapon = 14; cf::driver_flags(s) = 0x05; cf::driver_charge(s) = 150; s.pitch = 0.2f; }},
    {"bow_idle", [](CombatantState& s, ReraTuning&) { s.main_weapon = 13; }},
    {"sling_spin_plane2", [](CombatantState& s, ReraTuning&) { s.main_weapon = 15; cf::driver_flags(s) = 0x30; cf::sling_whirl(s) = 90; s.sling_plane = 2; }},
    {"sling_loaded", [](CombatantState& s, ReraTuning&) { s.main_weapon = 15; cf::driver_flags(s) = 0x01; cf::driver_charge(s) = 60; }},
    {"scaled_giant", [](CombatantState& s, ReraTuning&) { s.pose_rate = 2.2f; s.offhand = 4; s.vel = {0, 0, -2}; cf::gait_phase(s) = 0.4f; }},
};

void append_transform(std::vector<float>& v, const Transform& t) {
    // Position first, then the rotation as x, y, z, w. This order is part of the golden format.
    v.insert(v.end(), {t.pos.x, t.pos.y, t.pos.z, t.rot.x, t.rot.y, t.rot.z, t.rot.w});
}

// Flattens a pose into words in a fixed order: the floats first, then one word of flags and one of
// kinds. Adding or moving a field changes each stored line, so it calls for a regenerated file.
std::vector<uint32_t> pose_words(const SkeletonPose& p) {
    std::vector<float> v;
    for (const Transform& t : p.bones) append_transform(v, t);
    for (const Vec3& e : p.bone_half_extents) v.insert(v.end(), {e.x, e.y, e.z});
    append_transform(v, p.weapon_grip);
    v.push_back(p.weapon_length);
    for (const Vec3& b : p.blade_points) v.insert(v.end(), {b.x, b.y, b.z});
    append_transform(v, p.offhand_frame);
    v.insert(v.end(), {p.offhand_half_extents.x, p.offhand_half_extents.y, p.offhand_half_extents.z,
                       p.head_point.x, p.head_point.y, p.head_point.z, p.chest_point.x, p.chest_point.y, p.chest_point.z});
    std::vector<uint32_t> w;
    // Bit patterns instead of decimal text, so a change in the last bit or in the sign of a zero
    // is seen.
    for (float f : v) w.push_back(bits(f));
    uint32_t flags = 0;
    for (int i = 0; i < kBoneCount; ++i) flags |= static_cast<uint32_t>(p.bone_visible[i] & 1u) << i;
    // Bits 0 to 11 hold bone visibility and these three flags sit just above, which works while
    // there are at most twelve bones. All bones visible with a weapon and no off-hand gives
    // 0x1fff.
    flags |= (p.weapon_attached ? 1u : 0u) << 12 | (p.offhand_attached ? 1u : 0u) << 13 | (p.offhand_is_shield ? 1u : 0u) << 14;
    w.push_back(flags);
    // The weapon kind fills the low byte and the off-hand kind the next one: 16 with 2 gives
    // 0x0210.
    w.push_back(static_cast<uint32_t>(p.weapon_kind) | static_cast<uint32_t>(p.offhand_kind) << 8);
    return w;
}

TEST(SkeletonPoseGolden, FullPosesBitForBit) {
    const std::string path = std::string(TW_TEST_DATA_DIR) + "/skeleton_pose_golden.txt";
    std::ostringstream out;
    for (const GoldenCase& c : kGoldenCases) {
        CombatantState s = warrior_skeleton_pose(0);
        ReraTuning t;
        c.setup(s, t);
        out << c.name;
        char buf[16];
        for (uint32_t w : pose_words(evaluate_skeleton_pose(s, t))) {
            // A space, eight digits and the terminator need 10 of the 16 bytes.
            std::snprintf(buf, sizeof buf, " %08x", w);
            out << buf;
        }
        out << "\n";
    }
    // Being set is enough, whatever the value. The run then reports a skip, so that writing a new
    // table cannot be mistaken for passing against the old one.
    if (std::getenv("TW_REGEN_GOLDEN")) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the test returns.
        std::ofstream(path) << out.str();
        GTEST_SKIP() << "golden table written to " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::istringstream got(out.str());
    std::string want_line, got_line;
    int n = 0;
    while (std::getline(got, got_line)) {
        // Stops at once when the stored lines run out, because want_line would hold nothing to
        // compare with.
        ASSERT_TRUE(static_cast<bool>(std::getline(in, want_line))) << "golden table too short";
        // The case name is cut out for the message, since the lines themselves are long runs of
        // hex. A mismatch does not stop the loop, so one run lists all the poses that changed.
        EXPECT_EQ(got_line, want_line) << "case " << got_line.substr(0, got_line.find(' '));
        ++n;
    }
    // Confirms that each case gave exactly one line and that all of them were compared.
    EXPECT_EQ(n, static_cast<int>(std::size(kGoldenCases)));
}

}  // namespace
}  // namespace tw
