// The rider's reins from sticks and tracked hands, the tucked lance hand and
// the jousting lance's state.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "shared/interim/martial/interim_mount_lance.h"
#include "support/test_values.h"

namespace tw::martial {
namespace {

using ::tw::testing::kDt;

// Only the backward half of the stick pulls: move_z -0.5 gives 0.5, -3 stops at 1 and forward
// gives 0. The turn is clamped to -1..1. The spur fires on the press alone, so the caller has to
// pass whether sprint was already down before.
TEST(MountReinsFromSticks, BackStickPullsSideStickTurnsFreshSprintSpurs) {
    struct Case {
        const char* name;
        float move_x, move_z;
        bool sprint, before;
        float pull, turn;
        bool spur;
    };
    const Case cases[] = {
        {"forward", 0.0f, 1.0f, false, false, 0.0f, 0.0f, false},
        {"half back and right", 0.5f, -0.5f, false, false, 0.5f, 0.5f, false},
        {"full back, far left", -2.0f, -3.0f, false, false, 1.0f, -1.0f, false},
        {"fresh sprint press", 0.0f, 1.0f, true, false, 0.0f, 0.0f, true},
        {"sprint held", 0.0f, 1.0f, true, true, 0.0f, 0.0f, false},
        {"not a number", NAN, NAN, false, false, 0.0f, 0.0f, false},
    };
    const Transform saddle = mount_saddle_frame(Vec3{1, 2, 3}, 0.7f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MountReins r = synthesize_non_vr_mount_reins(saddle, c.move_x, c.move_z, c.sprint, c.before);
        EXPECT_EQ(r.pull, c.pull);
        EXPECT_EQ(r.turn, c.turn);
        EXPECT_EQ(r.spur, c.spur);
        EXPECT_FALSE(r.spur_held);
    }
}

// Hand positions in the saddle frame of a steed at (10, 1, -4) facing yaw 1.
struct Saddle {
    // Ahead is -z and right is +x in this frame. The cases are written relative to the saddle and
    // at() carries them into the world, so they also check that the code brings the hands back
    // through the steed's position and yaw.
    Transform t = mount_saddle_frame(Vec3{10.0f, 1.0f, -4.0f}, 1.0f);
    Vec3 at(float x, float y, float z) const { return t.transform_point(Vec3{x, y, z}); }
};

TEST(MountReinsFromHands, RestDrawnBackAndAside) {
    struct Case {
        const char* name;
        Vec3 left, right;  // saddle frame
        float pull, turn;
        bool held;
    };
    // Rest is z -0.35. Hands 0.15 m further back pull 0.5, and 0.45 m back stops at 1. For the
    // turn, hands at x 0 and 0.25 have their midpoint 0.125 m to the right, which gives 0.5; a
    // midpoint at -0.7 stops at -1. spur_held needs both hands up, so one raised hand leaves it
    // false.
    const Case cases[] = {
        {"at rest", {-0.2f, 0.3f, -0.35f}, {0.2f, 0.3f, -0.35f}, 0.0f, 0.0f, false},
        {"drawn back half", {-0.2f, 0.3f, -0.2f}, {0.2f, 0.3f, -0.2f}, 0.5f, 0.0f, false},
        {"drawn to the chest", {-0.2f, 0.3f, 0.1f}, {0.2f, 0.3f, 0.1f}, 1.0f, 0.0f, false},
        {"both moved right", {0.0f, 0.3f, -0.35f}, {0.25f, 0.3f, -0.35f}, 0.0f, 0.5f, false},
        {"both far left", {-0.8f, 0.3f, -0.35f}, {-0.6f, 0.3f, -0.35f}, 0.0f, -1.0f, false},
        {"raised high", {-0.2f, 0.6f, -0.35f}, {0.2f, 0.7f, -0.35f}, 0.0f, 0.0f, true},
        {"one raised", {-0.2f, 0.3f, -0.35f}, {0.2f, 0.7f, -0.35f}, 0.0f, 0.0f, false},
    };
    const Saddle s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tracker for each row keeps the rows independent. This first call can only store
        // the hands and set primed; with no earlier sample there is no speed to judge a snap by.
        VrReinTracker tr;
        const MountReins r = evaluate_vr_mount_reins(s.t, true, s.at(c.left.x, c.left.y, c.left.z),
                                                     s.at(c.right.x, c.right.y, c.right.z), 0.0f, tr, kDt);
        EXPECT_NEAR(r.pull, c.pull, 1e-4f);
        EXPECT_NEAR(r.turn, c.turn, 1e-4f);
        EXPECT_EQ(r.spur_held, c.held);
        EXPECT_FALSE(r.spur) << "no previous sample yet";
        EXPECT_EQ(tr.primed, 1);
    }
}

// The drop is divided by the tick length, so 0.05 m in 1/60 s is 3 m/s. The limit lies between
// 2.15 and 2.25 m/s, and each hand has to pass it by itself: one fast hand does not make up for a
// still one.
TEST(MountReinsFromHands, BothHandsSnappedDownSpur) {
    struct Case {
        const char* name;
        float left_drop_m, right_drop_m;  // in one tick
        bool spur;
    };
    const Case cases[] = {
        {"both snap", 0.05f, 0.05f, true},           // 3 m/s
        {"both at 2.25 m/s", 2.25f * kDt, 2.25f * kDt, true},
        {"both at 2.15 m/s", 2.15f * kDt, 2.15f * kDt, false},
        {"one hand only", 0.05f, 0.0f, false},
        {"both slow", 0.03f, 0.03f, false},          // 1.8 m/s
    };
    const Saddle s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VrReinTracker tr;
        // Stores the resting hands as the previous sample. Without this call the next one would
        // have nothing to compare with and no row could spur.
        evaluate_vr_mount_reins(s.t, true, s.at(-0.2f, 0.3f, -0.35f), s.at(0.2f, 0.3f, -0.35f), 0.0f, tr, kDt);
        const MountReins r = evaluate_vr_mount_reins(s.t, true, s.at(-0.2f, 0.3f - c.left_drop_m, -0.35f),
                                                     s.at(0.2f, 0.3f - c.right_drop_m, -0.35f), 0.0f, tr, kDt);
        EXPECT_EQ(r.spur, c.spur);
    }
}

TEST(MountReinsFromHands, NotMountedOrNonFiniteHandsReadRest) {
    const Saddle s;
    VrReinTracker tr;
    // Starts primed to show that a tick off the steed drops the stored sample. The first tick
    // after mounting again then only records the hands and cannot take an old position for a snap.
    tr.primed = 1;
    // Hands at z 1 would be a full pull in the saddle, so the 0 comes from the mounted argument
    // alone.
    MountReins r = evaluate_vr_mount_reins(s.t, false, s.at(0, 1, 1), s.at(0, 1, 1), 0.0f, tr, kDt);
    EXPECT_EQ(r.pull, 0.0f);
    EXPECT_EQ(tr.primed, 0);
    const Vec3 bad{NAN, 0.0f, INFINITY};
    r = evaluate_vr_mount_reins(s.t, true, bad, bad, 0.0f, tr, NAN);
    EXPECT_TRUE(std::isfinite(r.pull) && std::isfinite(r.turn));
    EXPECT_FALSE(r.spur);
}

TEST(LanceHand, TuckedUnderTheArmWithAFirmGrip) {
    struct Case {
        const char* name;
        Vec3 hand;  // saddle frame
        float grip;
        bool mounted;
        bool couched;
    };
    // Each row after the first changes one value of the tucked pose, so a failing row points at a
    // single condition. The grip limit of 0.35 is inclusive, and a grip that is no number counts
    // as too loose.
    const Case cases[] = {
        {"tucked", {0.25f, 0.2f, 0.1f}, 0.8f, true, true},
        {"grip at the limit", {0.25f, 0.2f, 0.1f}, 0.35f, true, true},
        {"loose grip", {0.25f, 0.2f, 0.1f}, 0.34f, true, false},
        {"grip not a number", {0.25f, 0.2f, 0.1f}, NAN, true, false},
        {"held out ahead", {0.25f, 0.2f, -0.5f}, 0.8f, true, false},
        {"on the left side", {-0.1f, 0.2f, 0.1f}, 0.8f, true, false},
        {"raised", {0.25f, 0.6f, 0.1f}, 0.8f, true, false},
        {"on foot", {0.25f, 0.2f, 0.1f}, 0.8f, false, false},
    };
    const Saddle s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_vr_lance_hand_tucked_couched(s.t, c.mounted, s.at(c.hand.x, c.hand.y, c.hand.z), c.grip),
                  c.couched);
    }
}

TEST(LanceState, CouchedPointsAlongTheSteedElseUprightAndIdleOnFoot) {
    CombatantState st;
    JoustingLanceRuntime lance;
    // -1 means not couched; from 0 upwards the field is the time spent couched.
    EXPECT_EQ(lance.couched_s, -1.0f);

    // Yaw 0 looks along -z, so yaw 0.5 aims at about (-0.479, 0, -0.878).
    step_jousting_lance_state(st, lance, true, 0.5f, true, nullptr, kDt);
    EXPECT_NEAR(lance.aim_dir.x, -std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(lance.aim_dir.z, -std::cos(0.5f), 1e-5f);
    EXPECT_EQ(lance.aim_dir.y, 0.0f);
    // The count starts from 0 and not from the -1 marker, so the first couched tick reads exactly
    // one kDt.
    EXPECT_FLOAT_EQ(lance.couched_s, kDt);
    step_jousting_lance_state(st, lance, true, 0.5f, true, nullptr, kDt);
    EXPECT_FLOAT_EQ(lance.couched_s, 2.0f * kDt);

    // The rider's pitch dips it, at most 0.35 rad.
    st.pitch = -1.0f;
    // Pitch -1 is cut to -0.35, so y is about -0.343. The level part shrinks to about 0.939, which
    // keeps the direction at length 1.
    step_jousting_lance_state(st, lance, true, 0.0f, true, nullptr, kDt);
    EXPECT_NEAR(lance.aim_dir.y, std::sin(-0.35f), 1e-5f);
    EXPECT_NEAR(length(lance.aim_dir), 1.0f, 1e-5f);

    // A given aim wins, normalised.
    const Vec3 aim{3.0f, 0.0f, 4.0f};
    // The aim has length 5, hence 3/5 and 4/5. The pitch is still -1 here, so the result also
    // shows that no dip is added to a given aim.
    step_jousting_lance_state(st, lance, true, 0.0f, true, &aim, kDt);
    EXPECT_NEAR(lance.aim_dir.x, 0.6f, 1e-6f);
    EXPECT_NEAR(lance.aim_dir.z, 0.8f, 1e-6f);

    // Set to something other than zero so that the reset can be seen: raising the lance clears the
    // last tip along with the couched time.
    lance.prev_tip = Vec3{1, 1, 1};
    step_jousting_lance_state(st, lance, true, 0.0f, false, nullptr, kDt);
    EXPECT_EQ(lance.aim_dir, (Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(lance.prev_tip, Vec3{});
    EXPECT_EQ(lance.couched_s, -1.0f);

    lance.cooldown_s = 0.5f;
    // Being on foot overrides the couched argument. It also differs from a raised lance: the aim
    // becomes zero instead of upright, and the remaining cooldown is dropped at once instead of
    // running down.
    step_jousting_lance_state(st, lance, false, 0.0f, true, nullptr, kDt);
    EXPECT_EQ(lance.cooldown_s, 0.0f);
    EXPECT_EQ(lance.couched_s, -1.0f);
    EXPECT_EQ(lance.aim_dir, Vec3{});
}

TEST(JoustingLanceState, TheRestAfterAStrikeRunsDownOnEveryCall) {
    struct Case { const char* name; bool couched; float dt; float before; float after; };
    // The step is held to 0.001..0.1 s before it is subtracted, so 0.85 loses 0.1 for a whole
    // second and 0.001 for none. In the last row 0.01 minus 1/60 would be negative and stops at 0.
    for (const Case& c : std::initializer_list<Case>{
             {"couched, one tick", true, 1.0f / 60.0f, 0.85f, 0.85f - 1.0f / 60.0f},
             {"raised, one tick", false, 1.0f / 60.0f, 0.85f, 0.85f - 1.0f / 60.0f},
             {"a long step counts at most 0.1 s", true, 1.0f, 0.85f, 0.75f},
             {"no time still counts 1 ms", true, 0.0f, 0.85f, 0.849f},
             {"a step that is no number counts 1 ms", true, std::numeric_limits<float>::quiet_NaN(), 0.85f, 0.849f},
             {"never below 0", false, 1.0f / 60.0f, 0.01f, 0.0f},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        JoustingLanceRuntime lance;
        lance.cooldown_s = c.before;
        step_jousting_lance_state(st, lance, true, 0.0f, c.couched, nullptr, c.dt);
        EXPECT_NEAR(lance.cooldown_s, c.after, 1e-6f);
    }
}

}  // namespace
}  // namespace tw::martial
