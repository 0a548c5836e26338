// The headset's share of the frame: the view's turn, the tracked hands put
// into the world and the hand door push with its cooldown.
#include "client/presentation/vr_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

TEST(VrFrame, TheViewTurnsWhenItsYawMoves) {
    struct Row {
        const char* what;
        float before, after;
        bool turned;
    };
    const Row rows[] = {
        {"held", 0.7f, 0.7f, false},
        {"float noise", 0.7f, 0.70005f, false},
        {"a small turn", 0.7f, 0.701f, true},
        {"a turn to the right", 0.7f, 0.2f, true},
        {"across the wrap", kPi - 0.001f, -kPi + 0.001f, true},
        {"a whole turn round is no turn", 0.5f, 0.5f + 2.0f * kPi, false},
        {"a non-finite yaw", 0.5f, NAN, false},
    };
    for (const Row& r : rows) EXPECT_EQ(vr_view_turned(r.before, r.after), r.turned) << r.what;
    // The first frame has nothing to compare with.
    VrFrameState st;
    note_vr_view_yaw(st, 1.0f);
    EXPECT_FALSE(st.turned);
    note_vr_view_yaw(st, 1.0f);
    EXPECT_FALSE(st.turned);
    note_vr_view_yaw(st, 1.2f);
    EXPECT_TRUE(st.turned);
    note_vr_view_yaw(st, 1.2f);
    EXPECT_FALSE(st.turned);
}

vr::VrControllerSample sample_at(const Vec3& p, const Vec3& v = {}) {
    vr::VrControllerSample c;
    c.valid = 1;
    c.position[0] = p.x, c.position[1] = p.y, c.position[2] = p.z;
    c.linear_velocity[0] = v.x, c.linear_velocity[1] = v.y, c.linear_velocity[2] = v.z;
    return c;
}

// The stage is not turned: a hand is the rig origin + its stage position,
// the right one with its aim orientation (normalised); a hand counts only
// while its validity byte is 1 and only while a headset frame began.
TEST(VrFrame, TrackedHandsStandInTheRig) {
    VrFrameState st;
    st.rig_origin = {10.0f, -2.0f, 5.0f};
    vr::StereoFrameDesc f;
    f.controllers[1] = sample_at({0.3f, 1.2f, -0.4f});
    f.controllers[1].orientation[1] = 2.0f * std::sin(0.25f);
    f.controllers[1].orientation[3] = 2.0f * std::cos(0.25f);
    f.controllers[0] = sample_at({-0.2f, 1.1f, -0.3f});
    EXPECT_FALSE(tracked_vr_hands(st, f).right_tracked) << "no headset frame began";
    st.hands_known = true;
    VrTrackedHands h = tracked_vr_hands(st, f);
    ASSERT_TRUE(h.right_tracked);
    ASSERT_TRUE(h.left_tracked);
    EXPECT_LT(length(h.right.pos - Vec3{10.3f, -0.8f, 4.6f}), 1e-5f);
    EXPECT_NEAR(h.right.rot.y, std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(h.right.rot.w, std::cos(0.25f), 1e-6f);
    EXPECT_LT(length(h.left - Vec3{9.8f, -0.9f, 4.7f}), 1e-5f);
    f.controllers[0].valid = 0;
    f.controllers[1].valid = 2;
    h = tracked_vr_hands(st, f);
    EXPECT_FALSE(h.left_tracked);
    EXPECT_FALSE(h.right_tracked) << "only 1 is valid";
    // The door push reads the same byte, the position and the linear velocity.
    const VrHandSample s = vr_hand_sample(sample_at({1, 2, 3}, {4, 5, 6}));
    EXPECT_TRUE(s.valid);
    EXPECT_TRUE(s.position == (Vec3{1, 2, 3}));
    EXPECT_TRUE(s.velocity == (Vec3{4, 5, 6}));
    f.controllers[0].valid = 2;
    EXPECT_FALSE(vr_hand_sample(f.controllers[0]).valid);
}

// The hub's first door: a hand swung through its leaf's centre pushes it
// while the headset frame began; the push restarts a 0.65 s cooldown that
// runs down with the frames, headset or not; the left hand is tested first,
// then the right; the door's swing byte moves the leaf.
TEST(VrFrame, AHandPushesTheHubsDoorOnceACooldown) {
    const std::vector<HingedDoorDef> doors = arena_hinged_doors(ArenaId::GraveyardHub);
    ASSERT_FALSE(doors.empty());
    const HingedDoorDef& d = doors[0];
    ASSERT_FALSE(d.auto_open);
    const Vec3 centre = d.hinge + Vec3{0.5f * d.width * std::cos(d.yaw), 0.5f * d.height, -0.5f * d.width * std::sin(d.yaw)};
    VrFrameState st;
    st.rig_origin = centre - Vec3{0.0f, 1.2f, 0.3f};
    vr::StereoFrameDesc f;
    f.controllers[1] = sample_at({0.0f, 1.2f, 0.3f}, {0.0f, 0.0f, -0.5f});  // right hand on the leaf
    struct Frame {
        float dt;
        bool headset;
        bool pushes;
        float cooldown;  // after the frame
    };
    const Frame frames[] = {
        {0.02f, false, false, 0.0f},   // no headset frame: no push
        {0.02f, true, true, 0.65f},    // the push
        {0.3f, true, false, 0.35f},    // cooling down
        {0.3f, false, false, 0.05f},   // the cooldown runs without the headset too
        {0.04f, true, false, 0.01f},
        {0.02f, true, true, 0.65f},    // run out: the next push
        {NAN, true, false, 0.65f},     // a non-finite step leaves the cooldown
    };
    int n = 0;
    for (const Frame& fr : frames) {
        EXPECT_EQ(step_vr_door_push(st, fr.dt, fr.headset, ArenaId::GraveyardHub, f, nullptr), fr.pushes) << n;
        EXPECT_NEAR(st.door_cooldown_s, fr.cooldown, 1e-5f) << n;
        ++n;
    }
    // The left hand alone pushes too; neither, too slow or off the leaf, does not.
    const struct {
        const char* what;
        vr::VrControllerSample left, right;
        bool pushes;
    } hands[] = {
        {"left hand on the leaf", f.controllers[1], vr::VrControllerSample{}, true},
        {"right hand on the leaf", vr::VrControllerSample{}, f.controllers[1], true},
        {"too slow", sample_at({0.0f, 1.2f, 0.3f}, {0.0f, 0.0f, -0.34f}), vr::VrControllerSample{}, false},
        {"off the leaf", sample_at({0.0f, 1.2f, 1.0f}, {0.0f, 0.0f, -1.0f}), vr::VrControllerSample{}, false},
    };
    for (const auto& h : hands) {
        VrFrameState fresh;
        fresh.rig_origin = st.rig_origin;
        vr::StereoFrameDesc g;
        g.controllers[0] = h.left;
        g.controllers[1] = h.right;
        EXPECT_EQ(step_vr_door_push(fresh, 0.02f, true, ArenaId::GraveyardHub, g, nullptr), h.pushes) << h.what;
        EXPECT_EQ(fresh.door_cooldown_s, h.pushes ? kVrDoorPushCooldownS : 0.0f) << h.what;
    }
    // The door swung a quarter open: its closed leaf's place is empty.
    const int8_t swung[4] = {64, 0, 0, 0};
    VrFrameState open;
    open.rig_origin = st.rig_origin;
    EXPECT_FALSE(step_vr_door_push(open, 0.02f, true, ArenaId::GraveyardHub, f, swung));
    // An arena without doors: nothing to push.
    VrFrameState sea;
    sea.rig_origin = st.rig_origin;
    EXPECT_FALSE(step_vr_door_push(sea, 0.02f, true, ArenaId::OpenOcean, f, nullptr));
    // Once the player has left the hub, its doors are gone from the list.
    st.door_cooldown_s = 0.0f;
    EXPECT_FALSE(step_vr_door_push(st, 0.02f, true, ArenaId::OpenOcean, f, nullptr)) << "the hub's doors kept at sea";
}

// The same hand on the hub's door pushes it only for a predicted warrior
// standing on land: never from a ship's deck, nor before the client
// predicts its warrior, nor in pocket mode.
TEST(VrFrame, NoDoorIsPushedFromAShip) {
    const HingedDoorDef d = arena_hinged_doors(ArenaId::GraveyardHub)[0];
    const Vec3 centre = d.hinge + Vec3{0.5f * d.width * std::cos(d.yaw), 0.5f * d.height, -0.5f * d.width * std::sin(d.yaw)};
    vr::StereoFrameDesc f;
    f.controllers[1] = sample_at({0.0f, 1.2f, 0.3f}, {0.0f, 0.0f, -0.5f});
    const struct {
        const char* what;
        bool pocket, predicting;
        uint64_t ship;
        bool pushes;
    } rows[] = {
        {"on land", false, true, 0, true},
        {"aboard a ship", false, true, 77, false},
        {"not predicted", false, false, 0, false},
        {"pocket mode", true, true, 0, false},
    };
    for (const auto& r : rows) {
        VrFrameState st;
        st.rig_origin = centre - Vec3{0.0f, 1.2f, 0.3f};
        const bool may = vr_hands_may_push_doors(true, r.pocket, r.predicting, r.ship);
        EXPECT_EQ(step_vr_door_push(st, 0.02f, may, ArenaId::GraveyardHub, f, nullptr), r.pushes) << r.what;
    }
    EXPECT_FALSE(vr_hands_may_push_doors(false, false, true, 0)) << "no headset frame";
}

}  // namespace
}  // namespace tw
