/*
 * Drives the rope grapple one fixed step at a time and checks each phase from stowed through held,
 * whirling, thrown, snubbed or caught, anchored and swinging, along with the ways back. Most tests
 * place the runtime directly in the phase they need, lay out the 28 rope nodes by hand and take a
 * single step, so the numbers follow from that step alone. Node 0 belongs to the left hand and
 * node 27 is the hook. A node's velocity is not stored: it is the gap between its current and
 * previous position, so both must be set together.
 */
#include "shared/martial/verlet_grapple.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw::martial {
namespace {

using ::tw::testing::kDt;
// Button bits as the step input reads them. Draw whirls a grapple that is already held, while the
// grapple button draws and whirls in one go and stows again afterwards.
constexpr uint16_t kJump = 1u << 2;
constexpr uint16_t kBlock = 1u << 3;
constexpr uint16_t kGrappleBtn = 1u << 8;
constexpr uint16_t kDraw = 1u << 9;

// The runtime keeps its phase as a plain byte, so the enumerators are converted for comparison.
// Their order counts as well, since the flight test loops while the phase is at least Thrown.
uint8_t ph(VerletGrapplePhase p) { return static_cast<uint8_t>(p); }

// The height is read through the context pointer on each call, so a test may change the ground
// after the rig is built.
float flat_ground(const void* ctx, float, float, float) { return *static_cast<const float*>(ctx); }

// A combatant standing at pos with a button-mode step input.
struct Rig {
    CombatantState st{};
    VerletGrappleRuntime g{};
    GrappleStepInput in{};
    VerletGrappleStepEvents ev{};
    // So far down that the ground plays no part unless a test raises it.
    float ground_y = -1000.0f;

    // The body starts grounded, which matters later: an anchored rope leaves a grounded walker
    // alone but starts a swing for an airborne one.
    explicit Rig(const Vec3& pos = Vec3{}) {
        st.pos = pos;
        cf::status_flags(st) = cf::kStatusGrounded;
        in.world_pos = pos;
        // The input keeps the address of this rig's own ground_y. A copied rig would still point
        // at the ground of the first one, so rigs are built in place and not copied.
        in.ground = GrappleGround{&flat_ground, &ground_y};
    }
    // Position and velocity are copied from the state first, so each step continues from what the
    // previous one wrote. Yaw is not copied; a test that turns the body must set it in the input.
    void step(uint16_t buttons) {
        in.buttons = buttons;
        in.world_pos = st.pos;
        in.world_vel = st.vel;
        step_verlet_grapple(g, st, in, ev);
    }
    // Where the left hand is now, which is also where node 0 is expected. It must be asked again
    // after the body moves.
    Vec3 left() const {
        Vec3 l, r;
        compute_grapple_hand_anchors(st.pos, in.world_yaw, l, r);
        return l;
    }
};

void expect_vec(const Vec3& got, const Vec3& want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// At yaw 0 the body faces -z and the hands are not mirror images: the left is lower and further
// forward. A quarter turn maps the forward 0.22 onto -x and the sideways 0.28 onto +z, while the
// height is simply added, 2 + 1.16 = 3.16.
TEST(VerletGrappleAnchors, HandsBesideTheBody) {
    struct Case { const char* name; Vec3 p; float yaw; Vec3 left, right; };
    for (const Case& c : std::initializer_list<Case>{
             {"origin, yaw 0", {0, 0, 0}, 0.0f, {-0.28f, 1.16f, -0.22f}, {0.30f, 1.24f, -0.18f}},
             // Facing -x: the left hand lies toward +z and ahead toward -x.
             {"yaw pi/2", {1, 2, 3}, 1.5707964f, {1 - 0.22f, 3.16f, 3 + 0.28f}, {1 - 0.18f, 3.24f, 3 - 0.30f}},
         }) {
        Vec3 l, r;
        compute_grapple_hand_anchors(c.p, c.yaw, l, r);
        expect_vec(l, c.left, 1e-5f, c.name);
        expect_vec(r, c.right, 1e-5f, c.name);
    }
}

// The runtime is filled with leftovers from a catch first, so that each field checked has
// something to clear. Laying the rope between the hands does not choose a phase; the caller has to
// set that.
TEST(VerletGrappleReset, RopeToHandsAndStowed) {
    VerletGrappleRuntime g;
    g.phase = ph(VerletGrapplePhase::Caught);
    g.beam_index = 3;
    g.hook_ship_id = 9;
    g.whirl_started = 1;
    const Vec3 a{1, 2, 3};
    g.reset_rope_to_hands(a, a);
    // The length is the distance between the hands but never below 0.65, which also keeps the
    // segments from having zero length here.
    EXPECT_FLOAT_EQ(g.rope_length, 0.65f) << "coincident hands";
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        EXPECT_EQ(g.node_pos[i], a);
        EXPECT_EQ(g.node_prev[i], a);
    }
    EXPECT_EQ(g.phase, ph(VerletGrapplePhase::Caught)) << "the phase is kept";
    EXPECT_EQ(g.beam_index, -1);
    EXPECT_EQ(g.hook_ship_id, 0u);
    EXPECT_EQ(g.whirl_started, 0);
    // Hands two apart are above that minimum, so the length is the plain distance and the last
    // node sits in the right hand.
    g.reset_rope_to_hands(Vec3{0, 0, 0}, Vec3{2, 0, 0});
    EXPECT_FLOAT_EQ(g.rope_length, 2.0f);
    EXPECT_FLOAT_EQ(g.node_pos[27].x, 2.0f);
    // The hook starts hanging 0.72 under the right hand, the same distance at which a resting
    // whirl settles.
    EXPECT_FLOAT_EQ(g.whirl_hook_pos.y, -0.72f);
    g.reset_to_stowed();
    EXPECT_EQ(g.phase, 0);
    EXPECT_FLOAT_EQ(g.rope_length, 0.85f);
    EXPECT_EQ(g.last_pull_hand, -1);
    EXPECT_FLOAT_EQ(g.beam_t, 0.5f);
    EXPECT_FLOAT_EQ(g.beam_radius, 0.16f);
}

// The first and last rows are combat phases in which the grapple may not come out, and there
// nothing at all may change. In the third row the button draws and takes the first whirl step at
// once, so the byte already reads 6, as after one step in the whirl test.
TEST(VerletGrappleDriver, GatesAndReadying) {
    struct Case {
        const char* name;
        CombatPhase combat;
        bool toggle;
        uint16_t buttons;
        uint8_t want_phase;
        CombatPhase want_combat;
        uint8_t want_byte;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"toggle in Release does nothing", CombatPhase::Release, true, 0, 0, CombatPhase::Release, 0},
             {"toggle in ShieldBlock readies, Idle", CombatPhase::ShieldGuard, true, 0, 1, CombatPhase::Ready, 1},
             {"grapple button whirls at once", CombatPhase::Ready, false, kGrappleBtn, 2, CombatPhase::Ready, 6},
             {"grapple button in Recovery", CombatPhase::Recovery, false, kGrappleBtn, 0, CombatPhase::Recovery, 0},
         }) {
        Rig r;
        r.st.phase = c.combat;
        // A value other than zero, so that the reset on readying can be seen.
        r.st.phase_timer = 0.1f;
        r.in.toggle_request = c.toggle;
        r.step(c.buttons);
        EXPECT_EQ(r.g.phase, c.want_phase) << c.name;
        EXPECT_EQ(r.st.phase, c.want_combat) << c.name;
        EXPECT_EQ(r.st.grapple_whirl_u8, c.want_byte) << c.name;
        if (c.want_combat == CombatPhase::Ready && c.toggle) {
            EXPECT_EQ(r.st.phase_timer, 0.0f) << c.name;
        }
    }
}

// Jump is held as well, to show that going down comes before the normal release: the rope is
// stowed and its byte cleared, but no release event is sent.
TEST(VerletGrappleDriver, DownedCombatantLetsGoAtOnce) {
    Rig r;
    r.g.phase = ph(VerletGrapplePhase::Swinging);
    r.st.grapple_whirl_u8 = 1;
    r.st.phase = CombatPhase::Downed;
    r.step(kJump);
    EXPECT_EQ(r.g.phase, 0);
    EXPECT_EQ(r.st.grapple_whirl_u8, 0);
    EXPECT_FALSE(r.ev.released);
}

// Charge grows evenly over 0.95 s and lifts the spin from 3.85 by up to 1.85. The first step gives
// 1/57 of that, so a full charge takes 57 steps; the second row uses 58 to stay clear of rounding.
// Time runs on past full charge until 1.6, while the byte and the spin stay at their top values.
TEST(VerletGrappleWhirl, ScriptedChargeByteAndSpin) {
    struct Case { const char* name; int steps; uint8_t byte; float spin; float time_s; };
    for (const Case& c : std::initializer_list<Case>{
             {"first step", 1, 6, 3.85f + 1.85f / 57.0f, kDt},
             {"full at 0.95 s", 58, 255, 5.7f, 58 * kDt},
             {"time stops at 1.6", 150, 255, 5.7f, 1.6f},
         }) {
        Rig r;
        for (int i = 0; i < c.steps; ++i) r.step(kGrappleBtn);
        EXPECT_EQ(r.g.phase, ph(VerletGrapplePhase::Whirling)) << c.name;
        EXPECT_EQ(r.st.grapple_whirl_u8, c.byte) << c.name;
        EXPECT_NEAR(r.g.spin_rate, c.spin, 1e-4f) << c.name;
        EXPECT_NEAR(r.g.whirl_time_s, c.time_s, 1e-4f) << c.name;
        EXPECT_EQ(r.g.shortcut_draw, 1) << c.name;
    }
    // At full charge the hook runs on a 0.8 m circle around a centre beside the right hand.
    Rig r;
    // Eighty steps are well past full charge, so the radius no longer grows.
    for (int i = 0; i < 80; ++i) r.step(kGrappleBtn);
    Vec3 L, R;
    compute_grapple_hand_anchors(r.st.pos, 0.0f, L, R);
    const Vec3 C = R + Vec3{0.12f, -0.08f, 0.0f};
    EXPECT_NEAR(length(r.g.whirl_hook_pos - C), 0.8f, 1e-5f);
    // The rope follows the scripted hook: its last node is put on the hook and its first in the
    // left hand after each step.
    expect_vec(r.g.node_pos[27], r.g.whirl_hook_pos, 1e-6f, "hook node");
    expect_vec(r.g.node_pos[0], L, 1e-6f, "node 0 in the left hand");
}

TEST(VerletGrappleWhirl, TrackedHandAtRestSettlesBelow) {
    Rig r;
    r.g.phase = ph(VerletGrapplePhase::Whirling);
    // A tracked whirl takes its motion from the real hand and not from the script. The hand stays
    // still here, so no charge builds up and the byte remains at 1, the lowest value for a grapple
    // that is out.
    r.g.whirl_tracked = 1;
    r.in.hands.valid = 1;
    r.in.hands.left_pos = Vec3{-0.3f, 1.2f, 0};
    r.in.hands.right_pos = Vec3{0.3f, 1.3f, 0};
    // The grip must stay closed, because opening it would end the whirl with a throw or a return
    // to Held.
    r.in.hands.right_grip = 1.0f;
    // Long enough for the pendulum under the hand to lose its swing, so both the place and the
    // speed can be checked at rest.
    for (int i = 0; i < 600; ++i) r.step(0);
    ASSERT_EQ(r.g.phase, ph(VerletGrapplePhase::Whirling));
    expect_vec(r.g.whirl_hook_pos, Vec3{0.3f, 1.3f - 0.72f, 0}, 1e-3f, "hook under the hand");
    EXPECT_NEAR(length(r.g.whirl_hook_vel), 0.0f, 1e-3f);
    EXPECT_EQ(r.st.grapple_whirl_u8, 1);
}

// Opening the right grip throws the hook if it is fast enough. The limit of 1.8 is inclusive, and
// a weaker release goes back to Held instead of dropping the grapple. Spin from the whirl adds far
// more speed than the hand: with 3 m/s of hand speed and a spin of 5.7 the hook leaves at about 24
// to 25 m/s.
TEST(VerletGrappleThrow, TrackedReleaseTooWeakOrStrong) {
    struct Case { const char* name; float hand_speed; float spin; bool thrown; float min_speed, max_speed; };
    for (const Case& c : std::initializer_list<Case>{
             {"just under 1.8", 1.79f, 0.0f, false, 0, 0},
             {"at 1.8", 1.8f, 0.0f, true, 1.79f, 1.81f},
             {"spin 5.7", 3.0f, 5.7f, true, 23.79f, 25.5f},
         }) {
        Rig r;
        r.g.phase = ph(VerletGrapplePhase::Whirling);
        // The whirl is set up by hand, not spun up over many steps, so the speed of the release
        // depends on the row alone.
        r.g.whirl_started = 1;
        r.g.spin_rate = c.spin;
        const Vec3 R{0.3f, 1.3f, 0};
        r.g.whirl_hook_pos = R + Vec3{0, -0.72f, 0};
        r.in.hands.valid = 1;
        r.in.hands.left_pos = Vec3{-0.3f, 1.2f, 0};
        r.in.hands.right_pos = R;
        r.in.hands.right_vel = Vec3{0, 0, -c.hand_speed};
        r.in.hands.right_grip = 0.0f;  // let go
        r.step(0);
        EXPECT_EQ(r.g.phase, ph(c.thrown ? VerletGrapplePhase::Thrown : VerletGrapplePhase::Held)) << c.name;
        EXPECT_EQ(r.g.right_grip_prev, 0) << c.name;
        if (c.thrown) {
            // Verlet nodes carry no velocity field, so the speed is recovered from one step of
            // travel.
            const Vec3 v = (r.g.node_pos[27] - r.g.node_prev[27]) / kDt;
            EXPECT_GE(length(v), c.min_speed) << c.name;
            EXPECT_LE(length(v), c.max_speed) << c.name;
            EXPECT_GE(r.g.rope_length, 1.15f) << c.name;
        }
    }
}

TEST(VerletGrappleThrow, LobStartsBesideTheRightHandAndFlies) {
    Rig r;
    for (int i = 0; i < 30; ++i) r.step(kGrappleBtn);
    // Taken before the release; the grounded body does not move, so the same point holds
    // afterwards.
    const Vec3 L = r.left();
    // Throw and first flight step share one call, which is why the flight time below is already
    // one step and not zero.
    r.step(0);  // button released: the lob, then its first flight step
    EXPECT_EQ(r.g.phase, ph(VerletGrapplePhase::Thrown));
    EXPECT_EQ(r.st.grapple_whirl_u8, 0) << "drawn with the grapple button";
    expect_vec(r.g.node_pos[0], L, 1e-6f, "node 0 in the left hand");
    // Equal positions mean no velocity. Without this, the node in the hand would carry a false
    // speed into the next step.
    EXPECT_EQ(r.g.node_prev[0], r.g.node_pos[0]) << "node 0 at rest";
    EXPECT_GE(r.g.rope_length, 1.15f);
    EXPECT_NEAR(r.g.flight_time_s, kDt, 1e-7f);
}

// Flight without beams ends back in the hands: on the ground or after 3.4 s.
TEST(VerletGrappleFlight, RetrievalByGroundOrTime) {
    // The upper bound of 3.3 s lies below the time limit of 3.4, so the first two rows can pass
    // only if the ground ended the flight. In the second row the real floor is 50 m down and would
    // not be reached in time; the floor is raised to -0.45 instead. The last two rows are too high
    // to land and differ in where they end, Held or Stowed, according to the button that drew the
    // grapple.
    struct Case { const char* name; float height; float ground; bool shortcut; float min_s, max_s; uint8_t end; };
    for (const Case& c : std::initializer_list<Case>{
             {"ground reached", 0.0f, 0.0f, false, 0.3f, 3.3f, 1},
             {"deep water floor taken as -0.45", 0.0f, -50.0f, false, 0.3f, 3.3f, 1},
             {"high up: 3.4 s", 500.0f, -1000.0f, false, 3.4f, 3.42f, 1},
             {"shortcut stows", 500.0f, -1000.0f, true, 3.4f, 3.42f, 0},
         }) {
        Rig r(Vec3{0, c.height, 0});
        r.ground_y = c.ground;
        const uint16_t draw = c.shortcut ? kGrappleBtn : kDraw;
        // The draw button needs a grapple already in hand, while the grapple button starts from
        // Stowed.
        if (!c.shortcut) r.g.phase = ph(VerletGrapplePhase::Held);
        for (int i = 0; i < 40; ++i) r.step(draw);
        ASSERT_EQ(r.g.phase, ph(VerletGrapplePhase::Whirling)) << c.name;
        float flown = 0.0f;
        int steps = 0;
        do {
            // Read before the step, since the step that ends the flight may leave another value
            // behind. The bounds below add kDt for that last step.
            flown = r.g.flight_time_s;
            r.step(0);
            ++steps;
        } while (r.g.phase >= ph(VerletGrapplePhase::Thrown) && steps < 400);
        EXPECT_EQ(r.g.phase, c.end) << c.name;
        EXPECT_GE(flown + kDt, c.min_s) << c.name;
        EXPECT_LE(flown + kDt, c.max_s) << c.name;
    }
}

// A slack rope at rest falls freely: gravity -13.5 on the hook and -10.5 on the
// other nodes, the motion damped by the phase (the hook always by 0.996), and
// no segment shorter than its rest length is pushed apart.
TEST(VerletGrappleFlight, GravityAndDampingOfASlackRope) {
    // In the first step there is no velocity, so the drop is gravity times the step squared. In
    // the second the same drop is carried over, damped, and gravity comes on top: a thrown node
    // falls 1.988 times the first drop, a caught node 1.965 times and the hook 1.996 times.
    struct Case { const char* name; VerletGrapplePhase phase; int node; float gravity; float damping; };
    for (const Case& c : std::initializer_list<Case>{
             {"thrown node", VerletGrapplePhase::Thrown, 5, -10.5f, 0.988f},
             {"snubbed node", VerletGrapplePhase::Snubbed, 5, -10.5f, 0.988f},
             {"caught node", VerletGrapplePhase::Caught, 5, -10.5f, 0.965f},
             {"thrown hook", VerletGrapplePhase::Thrown, 27, -13.5f, 0.996f},
             {"caught hook", VerletGrapplePhase::Caught, 27, -13.5f, 0.996f},
         }) {
        Rig r(Vec3{0, 0, 0});
        const Vec3 L = r.left();
        VerletGrappleRuntime& g = r.g;
        g.phase = ph(c.phase);
        // With 27 segments this gives each a rest length of 1 m, twenty times the spacing used
        // below, so no segment pulls and only gravity acts on the nodes checked.
        g.rope_length = 27.0f;
        g.hook_world = L + Vec3{0, 0, -26.0f};  // far off: the wrap only touches the last nodes
        g.beam_radius = 0.26f;
        for (int i = 0; i < kGrappleNodeCount; ++i) {
            g.node_pos[i] = L + Vec3{0.05f * static_cast<float>(i), 0, 0};  // 0.05 apart: slack
            // Both positions are equal, so the rope starts at rest and the first step shows
            // gravity without damping.
            g.node_prev[i] = g.node_pos[i];
        }
        const Vec3 start = g.node_pos[c.node];
        r.step(0);
        const float d1 = g.node_pos[c.node].y - start.y;
        const float y1 = g.node_pos[c.node].y;
        r.step(0);
        const float d2 = g.node_pos[c.node].y - y1;
        // The wrap around the beam moves this node, so free fall cannot be measured on it and the
        // row checks only that the catch holds.
        if (c.node == 27 && c.phase == VerletGrapplePhase::Caught) {
            EXPECT_EQ(g.phase, ph(VerletGrapplePhase::Caught)) << c.name;
            continue;  // the hook end is wrapped toward the beam
        }
        EXPECT_NEAR(g.node_pos[c.node].x, start.x, 1e-5f) << c.name << ": slack never pushed apart";
        EXPECT_NEAR(d1, c.gravity * kDt * kDt, 1e-6f) << c.name;
        EXPECT_NEAR(d2, d1 * c.damping + c.gravity * kDt * kDt, 2e-6f) << c.name;
    }
}

// The segments are relaxed in six forward passes, so a pull at the hook end
// reaches back one node per pass: after one step nodes 21..27 have moved and
// node 20 and those before it have not.
TEST(VerletGrappleFlight, SixPassesCarryAPullSixNodesBack) {
    // High enough that no node meets the ground during the step.
    Rig r(Vec3{0, 100, 0});
    const Vec3 L = r.left();
    VerletGrappleRuntime& g = r.g;
    g.phase = ph(VerletGrapplePhase::Thrown);
    g.rope_length = 27.0f;  // segments of 1 m
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        g.node_pos[i] = L + Vec3{0, 0, -static_cast<float>(i)};
        g.node_prev[i] = g.node_pos[i];
    }
    // Segments are handled from the hand outward, so the first pass reaches the last one after the
    // others are done and moves node 26. The next pass finds segment 25 to 26 too long and moves
    // node 25, and so on; the sixth pass reaches node 21. More passes or the opposite order would
    // carry the pull further.
    g.node_pos[27] = L + Vec3{0, 0, -28.0f};  // the last segment 1 m too long
    g.node_prev[27] = g.node_pos[27];
    std::array<float, kGrappleNodeCount> before{};
    for (int i = 0; i < kGrappleNodeCount; ++i) before[static_cast<size_t>(i)] = g.node_pos[i].z;
    r.step(0);
    for (int i = 1; i < kGrappleNodeCount - 1; ++i) {
        // Only z is compared. Gravity moves the nodes along y and would otherwise hide which of
        // them the pull has reached.
        const float moved = std::fabs(g.node_pos[i].z - before[static_cast<size_t>(i)]);
        // The limits lie a factor of ten apart, so rounding cannot count as movement and a real
        // pull cannot be overlooked.
        if (i <= 20) EXPECT_LT(moved, 1e-4f) << "node " << i;
        else EXPECT_GT(moved, 1e-3f) << "node " << i;
    }
}

TEST(VerletGrappleFlight, BlockHeldFromTheThrowSnubs) {
    Rig r(Vec3{0, 100, 0});
    r.g.phase = ph(VerletGrapplePhase::Held);
    for (int i = 0; i < 20; ++i) r.step(kDraw);
    // Letting go of draw throws the hook, and the block held in the same step snubs it at once, so
    // the Thrown phase is never seen from outside. Unlike a rope that runs out, this snub was
    // asked for and sends an event.
    r.step(kBlock);
    EXPECT_EQ(r.g.phase, ph(VerletGrapplePhase::Snubbed));
    EXPECT_TRUE(r.ev.snubbed);
    EXPECT_GE(r.g.rope_length, 1.5f);
}

// A hook flying outward on a rope already 27 long stops paying out at 26.95.
TEST(VerletGrappleFlight, RunOutSnubsWithoutEvent) {
    struct Case { float reach; bool snubbed; };
    // The two rows lie on either side of 26.95, with the rope length already at its full 27.
    for (const Case& c : std::initializer_list<Case>{{26.80f, false}, {26.97f, true}}) {
        Rig r(Vec3{0, 100, 0});
        const Vec3 L = r.left();
        r.g.phase = ph(VerletGrapplePhase::Thrown);
        r.g.rope_length = 27.0f;
        // Straight out along -z; the hook moves 0.1 m outward this step.
        for (int i = 0; i < kGrappleNodeCount; ++i) {
            const float t = static_cast<float>(i) / 27.0f;
            // The nodes are spread evenly up to 0.1 short of the row's reach, which leaves the
            // hook's last movement to cross the limit.
            r.g.node_pos[i] = L + Vec3{0, 0, -(c.reach - 0.1f) * t};
            r.g.node_prev[i] = r.g.node_pos[i];
        }
        // The hook's motion is damped by 0.996 in the step, so it is divided by that first and the
        // hook travels exactly 0.1 m. The previous position is nearer the hand, which makes the
        // movement outward.
        r.g.node_prev[27] = r.g.node_pos[27] + Vec3{0, 0, 0.1f / 0.996f};
        r.step(0);
        EXPECT_EQ(r.g.phase, ph(c.snubbed ? VerletGrapplePhase::Snubbed : VerletGrapplePhase::Thrown)) << c.reach;
        EXPECT_FALSE(r.ev.snubbed) << c.reach;
    }
}

TEST(VerletGrappleFlight, HookRisingUnderABeamGlancesOff) {
    Rig r(Vec3{0, 0, 0});
    // The beam runs along x at height 5 with a radius of 0.26, so its underside is at 4.74, just
    // 0.04 above where the hook begins.
    const GrappleBeamCylinder beam{0, Vec3{-3, 5, -4}, Vec3{3, 5, -4}, Vec3{-3, 5, -4}, Vec3{3, 5, -4}, 0.26f, 0.0f};
    r.in.cylinders = &beam;
    r.in.cylinder_count = 1;
    const Vec3 L = r.left();
    r.g.phase = ph(VerletGrapplePhase::Thrown);
    r.g.rope_length = 8.0f;
    const Vec3 hook{0, 4.7f, -4};  // rising at 6 m/s, ending just under the beam
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        const float t = static_cast<float>(i) / 27.0f;
        r.g.node_pos[i] = L + (hook - L) * t;
        r.g.node_prev[i] = r.g.node_pos[i];
    }
    // The speed is given through the previous position: one step at 6 m/s brings the hook up into
    // the beam from below. A hook coming from there must bounce off and not count as having gone
    // over.
    r.g.node_prev[27] = hook - Vec3{0, 6.0f * kDt, 0};
    r.g.node_prev[27].z = hook.z + 1.0f * kDt;  // and moving on at 1 m/s
    r.step(0);
    ASSERT_TRUE(r.ev.deflected);
    EXPECT_NE(r.g.phase, ph(VerletGrapplePhase::Caught));
    // The event is reported at the height of the beam's axis and not where the hook was.
    EXPECT_FLOAT_EQ(r.ev.event_pos.y, 5.0f);
}

// A button-mode rope caught over a beam: block held winches at 9.8 m/s and
// makes it fast once the line is within 0.36 of the hand-to-hook distance.
TEST(VerletGrappleAnchor, WinchMakesFastWithinHandReach) {
    Rig r(Vec3{0, 0, 0});
    r.st.yaw = 0.0f;
    const Vec3 L = r.left();
    VerletGrappleRuntime& g = r.g;
    g.phase = ph(VerletGrapplePhase::Caught);
    // The point on the beam where the rope turns; the hand's distance is measured to here and not
    // to the hanging hook node.
    g.hook_world = Vec3{0, 6, -6};
    g.beam_radius = 0.26f;
    g.beam_floor_y = 0.0f;
    g.rope_length = 12.0f;
    // Draped over the beam with the hook hanging 3 m down on the far side.
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        const float t = static_cast<float>(i) / 27.0f;
        // Three quarters of the nodes run straight from the hand to the beam, and the rest hang
        // down behind it, so the layout is already that of a rope that has wrapped.
        g.node_pos[i] = t < 0.75f ? L + (g.hook_world - L) * (t / 0.75f)
                                  : g.hook_world + Vec3{0, -3.0f * (t - 0.75f) / 0.25f, -0.3f};
        g.node_prev[i] = g.node_pos[i];
    }
    // About 7.54 here, so the line is made fast once it is down to about 7.90. From 12 m that
    // takes around two dozen winch steps.
    const float reach = length(g.hook_world - L);
    std::vector<float> lengths{g.rope_length};
    // The size limit ends the loop if the rope is never made fast; the phase check after it then
    // reports the failure.
    while (g.phase == ph(VerletGrapplePhase::Caught) && lengths.size() < 200) {
        r.step(kBlock);
        lengths.push_back(g.rope_length);
        if (g.phase == ph(VerletGrapplePhase::Caught)) {
            EXPECT_FALSE(r.ev.anchored);
        }
    }
    ASSERT_EQ(g.phase, ph(VerletGrapplePhase::Anchored));
    EXPECT_TRUE(r.ev.anchored);
    const size_t n = lengths.size();
    ASSERT_GE(n, 3u);
    // The last difference is left out, because that step also makes the rope fast and sets a new
    // length.
    for (size_t i = 1; i + 1 < n; ++i) EXPECT_NEAR(lengths[i - 1] - lengths[i], 9.8f * kDt, 1e-4f) << i;
    // Made fast at min(hang, reach), then the anchored handler reels in at 5.5 m/s in the same step.
    EXPECT_NEAR(g.rope_length, std::min(6.0f - 1.35f, reach) - 5.5f * kDt, 1e-5f);
}

// With the hook far from the beam only the line's length decides: made fast once
// a winch step brings it within 0.36 of the hand-to-hook distance.
TEST(VerletGrappleAnchor, WinchWithinPointThreeSix) {
    struct Case { float over; bool fast; };
    // One millimetre on either side of the limit, measured after the winch step.
    for (const Case& c : std::initializer_list<Case>{{-0.001f, true}, {0.001f, false}}) {
        Rig r(Vec3{0, 0, 0});
        const Vec3 L = r.left();
        VerletGrappleRuntime& g = r.g;
        g.phase = ph(VerletGrapplePhase::Caught);
        g.hook_world = Vec3{0, 6, -6};
        g.beam_radius = 0.26f;
        const float reach = length(g.hook_world - L);
        // One winch step takes off 9.8 * kDt, which leaves the reach plus 0.36 plus the row's
        // offset. The comparison must therefore use the new length, not the one before winching.
        g.rope_length = reach + 0.36f + 9.8f * kDt + c.over;
        for (int i = 0; i < kGrappleNodeCount; ++i) {
            // From node 22 on the rope drops 4 m per node, so the hook ends 24 m below the beam
            // and cannot cause the rope to be made fast by being close to it.
            g.node_pos[i] = i < 22 ? L + (g.hook_world - L) * (static_cast<float>(i) / 21.0f)
                                   : g.hook_world + Vec3{0, -4.0f * static_cast<float>(i - 21), 0};
            g.node_prev[i] = g.node_pos[i];
        }
        r.step(kBlock);
        EXPECT_EQ(g.phase, ph(c.fast ? VerletGrapplePhase::Anchored : VerletGrapplePhase::Caught)) << c.over;
        EXPECT_EQ(r.ev.anchored, c.fast) << c.over;
    }
}

TEST(VerletGrappleAnchor, MadeFastCloseTakesTheShortestSwingRope) {
    Rig r(Vec3{0, 0, 0});
    VerletGrappleRuntime& g = r.g;
    const Vec3 L = r.left();
    g.phase = ph(VerletGrapplePhase::Caught);
    // Reach alone would give a rope of 2 m, below the 2.6 that a swing needs.
    g.hook_world = L + Vec3{0, 2.0f, 0};  // the hand 2 from the hook
    g.beam_radius = 0.26f;
    g.rope_length = 2.5f;
    for (int i = 0; i < kGrappleNodeCount; ++i) {
        g.node_pos[i] = L + (g.hook_world - L) * (static_cast<float>(i) / 27.0f);
        g.node_prev[i] = g.node_pos[i];
    }
    r.step(kBlock);
    ASSERT_EQ(g.phase, ph(VerletGrapplePhase::Anchored));
    // The minimum wins over the shorter reach, and it also holds against the reeling that follows
    // in the same step; otherwise the length would come out a little under 2.6.
    EXPECT_FLOAT_EQ(g.rope_length, 2.6f);
}

// A grounded walker in button mode is never held back; past 29 m the rope is dropped.
TEST(VerletGrappleAnchor, WalkingAwayDrawsTheRopeStraightThenDrops) {
    // The left hand is 0.22 ahead of the body, so the second row puts it about 29.28 from the
    // hook, just over the limit of 29. The first row is well inside, although its rope starts at
    // only 3 m.
    struct Case { float dist; uint8_t phase; };
    for (const Case& c : std::initializer_list<Case>{{20.0f, ph(VerletGrapplePhase::Anchored)},
                                                      {29.5f, ph(VerletGrapplePhase::Held)}}) {
        Rig r(Vec3{0, 0, c.dist});
        VerletGrappleRuntime& g = r.g;
        g.phase = ph(VerletGrapplePhase::Anchored);
        g.hook_world = Vec3{0, 1.16f, 0};
        g.beam_floor_y = -30.0f;
        g.rope_length = 3.0f;
        // The short rope would have to drag the body if it could pull a walker, so an unchanged
        // position proves that it does not.
        const Vec3 before = r.st.pos;
        r.step(0);
        EXPECT_EQ(g.phase, c.phase) << c.dist;
        EXPECT_EQ(r.st.pos, before) << "never moves a grounded body";
        if (c.phase == ph(VerletGrapplePhase::Anchored)) {
            // Sag 0.02: the middle node lies 0.02 under the straight line.
            const Vec3 L = r.left();
            const Vec3 mid = L + (g.hook_world - L) * (13.0f / 27.0f);
            const float t = 13.0f / 27.0f;
            // The sag is a parabola that is zero at both ends and 0.02 deep in the middle. Node 13
            // lies close to the middle, where the factor is about 0.9986.
            EXPECT_NEAR(g.node_pos[13].y, mid.y - 4.0f * t * (1 - t) * 0.02f, 1e-4f);
        }
    }
}

struct SwingRig : Rig {
    // An airborne body below an anchored hook, with no speed. The hook is half a metre behind and
    // to the side of the hand, so the swing starts off the vertical and has a direction to be
    // pushed in.
    SwingRig() : Rig(Vec3{0, 2, 0}) {
        // The base constructor marks the body as grounded, and with that mark no swing would
        // start.
        cf::status_flags(st) = 0;  // airborne
        g.phase = ph(VerletGrapplePhase::Anchored);
        g.hook_world = Vec3{0, 8, 0.5f};
        g.beam_floor_y = 0.0f;
        g.rope_length = 6.0f;
    }
};

// The first step both starts the swing and moves the pendulum. A body without speed gets a push
// instead of hanging still, with a rate that falls as the rope gets longer.
TEST(VerletGrappleSwing, SlowEntryPushesTowardTheVertical) {
    SwingRig r;
    r.step(0);
    ASSERT_EQ(r.g.phase, ph(VerletGrapplePhase::Swinging));
    EXPECT_TRUE(r.ev.swing_started);
    EXPECT_FALSE(r.ev.released) << "not let go in the step it started";
    const float lp = std::max(r.g.rope_length, 2.6f);
    // The push is 5.4 m/s turned into an angular rate, about 0.9 rad/s on a rope of 6 m, after one
    // step of damping. Dividing by at least 1.5 keeps a very short rope from spinning too fast.
    // The tolerance leaves room for gravity's share in the same step.
    EXPECT_NEAR(std::fabs(r.g.swing_rate), 5.4f / std::max(r.g.rope_length, 1.5f) * (1.0f - 0.12f * kDt), 0.05f);
    EXPECT_GT(lp, 0.0f);
    EXPECT_EQ(cf::status_flags(r.st) & cf::kStatusGrounded, 0);
}

// The largest angle and rate are recorded over the whole run and not just at the end, since a
// swing could break a limit for a single step and return. Reaching 1.18 proves that the drive is
// strong enough to test the stop at all.
TEST(VerletGrappleSwing, LimitsHoldUnderFullDrive) {
    SwingRig r;
    r.in.move_z = 1.0f;
    float max_angle = 0.0f, max_rate = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        r.step(0);
        max_angle = std::max(max_angle, std::fabs(r.g.swing_angle));
        max_rate = std::max(max_rate, std::fabs(r.g.swing_rate));
    }
    EXPECT_EQ(r.g.phase, ph(VerletGrapplePhase::Swinging));
    EXPECT_LE(max_angle, 1.18f);
    EXPECT_LE(max_rate, 4.5f);
    EXPECT_NEAR(max_angle, 1.18f, 1e-6f) << "full drive reaches the stop";
}

TEST(VerletGrappleSwing, JumpReleaseAddsForwardAndUp) {
    SwingRig r;
    r.in.world_yaw = 0.0f;
    // Two steps without buttons: the first starts the swing, so the jump is tested on a swing that
    // is already under way.
    r.step(0);
    r.step(0);
    ASSERT_EQ(r.g.phase, ph(VerletGrapplePhase::Swinging));
    // The pendulum velocity the release step computes before the jump is added.
    SwingRig twin;
    twin.step(0);
    twin.step(0);
    twin.step(0);
    const Vec3 pendulum = twin.st.vel;
    r.step(kJump);
    EXPECT_TRUE(r.ev.released);
    EXPECT_EQ(r.g.phase, ph(VerletGrapplePhase::Stowed));
    // At yaw 0 forward is -z, so the push is 2.85 up and 2.5 forward, added to the pendulum's
    // velocity and not put in its place.
    expect_vec(r.st.vel - pendulum, Vec3{0, 2.85f, -2.5f}, 1e-5f, "jump push");
    // The angle in the combatant state is cleared too, so nothing reading that state still sees a
    // swing.
    EXPECT_EQ(cf::rope_swing_angle(r.st), 0.0f);
}

TEST(VerletGrappleReel, AlternatingHandsTakeAQuarterMore) {
    struct Case { const char* name; int second_hand; float want; };
    for (const Case& c : std::initializer_list<Case>{{"same hand twice", 1, 0.2f + 0.2f},
                                                      {"other hand", 0, 0.2f + 0.25f}}) {
        VerletGrappleRuntime g;
        CombatantState st;
        GrappleStepInput in;
        in.hands.valid = 1;
        in.world_pos = Vec3{0, 0, 0};
        const Vec3 T{0, 10, 0};  // straight above: pulling down is toward the chest
        g.rope_length = 8.0f;
        // Each pull takes two calls, because reeling is measured from the hand's previous
        // position: the first call records where the grip begins and the second takes in the
        // distance moved. Just one hand grips at a time.
        auto pull = [&](int hand, float y0, float y1) {
            in.hands.left_grip = hand == 0 ? 1.0f : 0.0f;
            in.hands.right_grip = hand == 1 ? 1.0f : 0.0f;
            (hand == 0 ? in.hands.left_pos : in.hands.right_pos) = Vec3{0, y0, 0};
            reel_by_hands(g, st, in, {}, {}, T, 1.35f, false);
            (hand == 0 ? in.hands.left_pos : in.hands.right_pos) = Vec3{0, y1, 0};
            return reel_by_hands(g, st, in, {}, {}, T, 1.35f, false);
        };
        // The hand moves 0.2 toward the chest, which takes in 0.2 of rope. Going back up to 2.0
        // for the next pull must give nothing and take nothing away.
        pull(1, 2.0f, 1.8f);
        pull(c.second_hand, 2.0f, 1.8f);
        // A pull by the hand that did not pull last counts 1.25 times, so 0.2 becomes 0.25 and the
        // rope ends at 7.55 instead of 7.6.
        EXPECT_NEAR(g.reeled_total, c.want, 1e-5f) << c.name;
        EXPECT_NEAR(g.rope_length, 8.0f - c.want, 1e-5f) << c.name;
    }
}

TEST(VerletGrappleReel, NeverShorterThanTheMinimum) {
    VerletGrappleRuntime g;
    CombatantState st;
    GrappleStepInput in;
    in.hands.valid = 1;
    in.hands.right_grip = 1.0f;
    // Just 0.15 above the minimum, while the hand below moves a full metre.
    g.rope_length = 1.5f;
    const Vec3 T{0, 10, 0};
    in.hands.right_pos = Vec3{0, 2, 0};
    reel_by_hands(g, st, in, {}, {}, T, 1.35f, false);
    in.hands.right_pos = Vec3{0, 1, 0};
    // The return value is the rope really taken in, 0.15, and not the distance the hand moved, so
    // a caller may use it directly.
    EXPECT_NEAR(reel_by_hands(g, st, in, {}, {}, T, 1.35f, false), 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(g.rope_length, 1.35f);
    // The rope is already at its minimum here, and without valid hands the call must return zero
    // as well.
    in.hands.valid = 0;
    EXPECT_EQ(reel_by_hands(g, st, in, {}, {}, T, 1.35f, false), 0.0f) << "buttons never reel by hand";
}

}  // namespace
}  // namespace tw::martial
