/*
 * Drives small hand-built actors through the motion step on a synthetic flat world and checks what
 * comes out: probes asked, gait, poses, foot plants, hands and events. Most tests keep one Walker,
 * whose motion state and extension carry over from frame to frame, while its output describes the
 * latest step. GaitRig runs the gait stage by itself, with the surroundings filled in by hand, so
 * timers and thresholds can be tested without legs or probes. The digest helpers fold poses and
 * events into one hash, for the clamp test's comparison of two runs and for the golden walks
 * against recorded values.
 */
#include "client/motion/actor_step.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "client/motion/morphology_presets.h"
#include "client/motion/step_stages.h"

namespace motion {
namespace {

// A flat floor at `floor_y` (optionally water up to `water_y`, optionally a
// moving deck with id 7) for the generic entry.
struct FlatWorld {
    float floor_y = 0.0f;
    // The default lies below the -999 cut in sample_media, so it means no water at all and samples
    // keep their default values.
    float water_y = -1000.0f;
    float friction = 0.8f;
    Vec3 normal = vec3(0, 1, 0);
    bool deck = false;
    ParentFrame deck_frame{};
    // Knows one moving platform, id 7, and that only while deck is set; for other ids it returns
    // false and leaves the output untouched.
    bool platform_frame(uint64_t id, ParentFrame& out) const {
        if (!deck || id != 7) return false;
        out = deck_frame;
        return true;
    }
    void sample_media(std::span<const MediumProbe> in, std::span<MediumSample> out) const {
        for (size_t i = 0; i < in.size(); ++i) {
            out[i] = MediumSample{};
            // Height of the probe relative to the surface, negative under water: a probe at y = 1
            // with the water at 5 reads -4.
            if (water_y > -999.0f) out[i].surface_offset = in[i].position.y - water_y;
        }
    }
    void probe_supports(std::span<const SupportProbe> in, std::span<SupportHit> out) const {
        for (size_t i = 0; i < in.size(); ++i) {
            out[i] = SupportHit{};
            const SupportProbe& p = in[i];
            // Rays that do not point clearly downwards miss, which also keeps the division below
            // away from zero. The biped's short arm probes point straight down and so pass this
            // test.
            if (p.direction.y >= -0.5f) continue;
            // Distance along the ray, not the vertical drop: an origin 1.0 over the floor with
            // direction y = -0.8 gives 1.25.
            const float gap = (p.origin.y - floor_y) / -p.direction.y;
            // A negative gap means the origin is already under the floor; like a floor out of
            // reach it is a miss, not a contact at distance zero.
            if (gap < 0.0f || gap > p.max_distance) continue;
            out[i].hit = 1;
            out[i].gap = gap;
            out[i].position = p.origin + p.direction * gap;
            // The reported normal is independent of the geometry. A test can turn it downwards to
            // present an overhang while the hit itself still lies on the flat floor.
            out[i].normal = normal;
            out[i].friction = friction;
            if (deck) out[i].support_id = 7;
        }
    }
};

// Everything one actor needs for repeated steps. The state and ext members are the memory between
// frames; a test may edit them, the intent or the world before any step to set up its case.
struct Walker {
    MorphologyDesc body = make_biped_morphology(11.0f, false);
    MotionProfile profile = make_default_motion_profile();
    EnforcementLimits limits = make_default_enforcement_limits();
    LoadoutInertiaDesc load{};
    MotionStateHot state = make_motion_state(1, vec3(0, 0, 0), Quat{});
    Ring0Extension ext{};
    bool use_ext = true;
    RingFidelity fidelity = RingFidelity::Ring0;
    MotorIntent intent{};
    FlatWorld world{};
    StepPoseOutput out{};
    uint32_t tick = 0;

    // Bits 0 to 3 enable the biped's two legs (limbs 0 and 1) and two arms (limbs 2 and 3).
    Walker() { intent.limb_mask = 0x0F; }
    // One frame: move the root by the wanted velocity, then step.
    void step(float dt, bool move_root = true) {
        // The harness moves the root with the raw dt, before the step, so the feet are solved for
        // the new position. Tests that pass an unusable dt switch this off, or a NaN would reach
        // the position.
        if (move_root) state.position = state.position + intent.desired_velocity * dt;
        // Counted up before use, so the first step runs as tick 1 and w.tick afterwards equals the
        // tick stamped on that step's events.
        intent.tick = ++tick;
        // A null extension stands for an actor without the Ring0 data; with use_ext off, ext is
        // neither read nor changed.
        step_actor(world, state, use_ext ? &ext : nullptr, body, profile, load, limits, intent, dt, fidelity, out);
    }
    // Counts in the current output, so a test that wants a total over many frames has to add this
    // up after each step.
    int events_of(uint8_t kind) const {
        int n = 0;
        for (int i = 0; i < out.event_count; ++i) n += out.events[i].kind == kind;
        return n;
    }
};

// FNV-1a over raw bytes, chained through h so that several blocks hash as one stream. Bytes are
// compared, not values: 0.0 and -0.0 hash differently.
uint64_t fnv(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

// Fields are copied into float arrays first, so no structure padding enters the hash. The right
// hand's rotation and the events' tick, sequence and limb are left out; changing the order or the
// set of hashed fields changes the golden values.
uint64_t pose_digest(uint64_t h, const StepPoseOutput& out) {
    for (int k = 0; k < out.pose_count; ++k) {
        const Pose& p = out.poses[k];
        const float f[7] = {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
                            p.rotation.w};
        h = fnv(h, f, sizeof f);
    }
    const float hands[3] = {out.right_hand.position.x, out.right_hand.position.y, out.right_hand.position.z};
    h = fnv(h, hands, sizeof hands);
    for (int i = 0; i < out.event_count; ++i) {
        const KineticEvent& e = out.events[i];
        const float f[4] = {e.position.x, e.position.y, e.position.z, e.strength};
        h = fnv(h, f, sizeof f);
        h = fnv(h, &e.kind, 1);
    }
    return h;
}

// --- The step's entry and contract ---------------------------------------------------------

// A tracked head adds its floor probe to the limbs' probes: still one call to
// the adapter, the head's probe last, below the head target.
TEST(ActorStep, TrackedHeadProbeRidesTheLimbsCall) {
    // This hides FlatWorld's function by name, as nothing here is virtual. It therefore works only
    // when step_actor is handed a Recording itself; stored in Walker::world it would be sliced
    // back to a FlatWorld. The members are mutable because the adapter's functions are const.
    struct Recording : FlatWorld {
        mutable std::vector<SupportProbe> asked;
        mutable int calls = 0;
        void probe_supports(std::span<const SupportProbe> in, std::span<SupportHit> out) const {
            ++calls;
            asked.insert(asked.end(), in.begin(), in.end());
            FlatWorld::probe_supports(in, out);
        }
    };
    Walker w;
    w.intent.mode = kMotorTracked;
    w.intent.head_target.position = vec3(0.0f, 1.6f, 0.0f);
    w.intent.head_target.confidence = 0.9f;
    // Built before the step, from the same state and dt, because step_actor changes w.state and
    // probes built afterwards could differ.
    const detail::EnvProbes built = detail::build_env_probes(w.state, w.body, w.profile, w.intent, 1.0f / 60.0f);
    ASSERT_TRUE(built.head_probe);
    Recording world;
    step_actor(world, w.state, &w.ext, w.body, w.profile, w.load, w.limits, w.intent, 1.0f / 60.0f, w.fidelity,
               w.out);
    EXPECT_EQ(world.calls, 1);
    ASSERT_EQ(world.asked.size(), static_cast<size_t>(built.support_count) + 1);
    EXPECT_EQ(std::memcmp(&world.asked.back(), &built.head, sizeof built.head), 0);
}


// Every limb below min(limb count, 8) asks the adapter once, in limb order,
// with the probe built for it: a biped's legs reach down from above their
// rest feet, its arms ask a 0.01 m probe at the root; the quadruped's four
// legs all reach down. The answers land in the limbs' own slots.
TEST(ActorStep, EveryLimbAsksTheAdapterInLimbOrder) {
    struct Recording : FlatWorld {
        mutable std::vector<SupportProbe> asked;
        mutable int calls = 0;
        void probe_supports(std::span<const SupportProbe> in, std::span<SupportHit> out) const {
            ++calls;
            asked.insert(asked.end(), in.begin(), in.end());
            FlatWorld::probe_supports(in, out);
        }
    };
    struct Case { const char* name; MorphologyDesc body; std::vector<bool> reaches_down; };
    const Case cases[] = {
        {"biped", make_biped_morphology(11.0f, false), {true, true, false, false}},
        {"quadruped", make_quadruped_morphology(0.8f, 60.0f), {true, true, true, true}},
    };
    for (const Case& c : cases) {
        Walker w;
        w.body = c.body;
        w.state.position = vec3(2.0f, 0.0f, -3.0f);
        // FlatWorld has no frame for id 9, so the actor is treated by the adapter as standing on
        // an unknown platform; the id must still travel in each limb's probe.
        set_support_id(w.state.platform_id, 9);
        w.intent.limb_mask = 0xFF;
        w.intent.desired_velocity = vec3(0.3f, 0, -1.2f);
        const detail::EnvProbes built = detail::build_env_probes(w.state, w.body, w.profile, w.intent, 1.0f / 60.0f);
        Recording world;
        step_actor(world, w.state, &w.ext, w.body, w.profile, w.load, w.limits, w.intent, 1.0f / 60.0f, w.fidelity,
                   w.out);
        EXPECT_EQ(world.calls, 1) << c.name;
        ASSERT_EQ(world.asked.size(), c.reaches_down.size()) << c.name;
        for (size_t k = 0; k < c.reaches_down.size(); ++k) {
            const SupportProbe& got = world.asked[k];
            // A byte comparison, so each recorded probe must match the built one in all its
            // fields, including those not checked by name below.
            EXPECT_EQ(std::memcmp(&got, &built.supports[k], sizeof got), 0) << c.name << " " << k;
            EXPECT_EQ(got.platform_id[0], 9u) << c.name << " " << k;
            if (c.reaches_down[k]) {
                EXPECT_GT(got.max_distance, 1.0f) << c.name << " " << k;
            } else {
                EXPECT_EQ(got.origin, vec3(2.0f, 0.0f, -3.0f)) << c.name << " " << k;
                EXPECT_EQ(got.max_distance, 0.01f) << c.name << " " << k;
                EXPECT_EQ(got.direction, vec3(0, -1, 0)) << c.name << " " << k;
            }
        }
    }
}

// The usable range is 0.0001 to 0.05 s. Zero, negative and NaN steps must behave as the shortest
// one and a whole second as the longest, so no bad frame time can freeze the motion state or fill
// it with NaN.
TEST(ActorStep, DtIsClampedToTheUsableRange) {
    struct Case { float dt, as; };
    for (const Case c : {Case{0.0f, 0.0001f}, Case{1.0f, 0.05f}, Case{-3.0f, 0.0001f}, Case{NAN, 0.0001f}}) {
        Walker a, b;
        a.intent.desired_velocity = b.intent.desired_velocity = vec3(0, 0, -1.2f);
        for (int i = 0; i < 3; ++i) {
            // The root stays put in both walkers; otherwise the differing raw dt would move them
            // to different places and the poses could not match.
            a.step(c.as, false);
            b.step(c.dt, false);
        }
        // Compared as bits, since NaN would never equal itself and the two zeros would pass as
        // equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(a.state.gait_phase), std::bit_cast<uint32_t>(b.state.gait_phase)) << c.dt;
        EXPECT_EQ(pose_digest(0, a.out), pose_digest(0, b.out)) << c.dt;
    }
}

TEST(ActorStep, EventsRenumberPerStepAndPoseCountZeroStillAdvances) {
    Walker w;
    w.intent.desired_velocity = vec3(0, 0, -1.5f);
    // Stays -1 until a step yields events. The loop ends on that very step, so w.out still holds
    // its events for the checks below.
    int with_events = -1;
    for (int i = 0; i < 120 && with_events < 0; ++i) {
        w.step(1.0f / 60.0f);
        if (w.out.event_count > 0) with_events = i;
    }
    ASSERT_GE(with_events, 0);
    for (int i = 0; i < w.out.event_count; ++i) {
        // Sequence numbers start again at 0 in each step, so an event is identified by its tick
        // together with its sequence.
        EXPECT_EQ(w.out.events[i].sequence, i);
        EXPECT_EQ(w.out.events[i].tick, w.tick);
        EXPECT_EQ(w.out.events[i].actor_id, 1u);
        EXPECT_EQ(w.out.events[i].source, 2);
    }
    Walker bare;
    // With no poses to write, the output poses must keep their default values while the gait phase
    // still runs on.
    bare.body.pose_count = 0;
    bare.intent.desired_velocity = vec3(0, 0, -1.5f);
    for (int i = 0; i < 30; ++i) bare.step(1.0f / 60.0f);
    EXPECT_EQ(bare.out.pose_count, 0);
    for (const Pose& p : bare.out.poses) {
        EXPECT_EQ(p.position, Vec3{});
        EXPECT_EQ(p.rotation, Quat{});
    }
    EXPECT_GT(bare.state.gait_phase, 0.0f);
}

TEST(ActorStep, LimbMaskZeroPlantsAndPosesNothing) {
    Walker w;
    w.intent.limb_mask = 0;
    w.intent.desired_velocity = vec3(0, 0, -1.0f);
    for (int i = 0; i < 60; ++i) {
        w.step(1.0f / 60.0f);
        EXPECT_EQ(w.state.planted_mask, 0);
    }
    // Poses 4 to 11 belong to the four limbs, an upper and a lower one for each; with the mask at
    // 0 none of them is written.
    for (int k = 4; k < 12; ++k) EXPECT_EQ(w.out.poses[k].position, Vec3{}) << k;
    EXPECT_EQ(w.events_of(kKineticFootPlant), 0);
}

// A hand-built descriptor claiming more than 32 poses, with limbs indexing
// past them, is posed within the 32 poses (the sanitizer build checks the bounds).
TEST(ActorStep, PoseIndicesPastThirtyTwoAreNeverWritten) {
    Walker w;
    // The count, both poses of the left leg, one pose of an arm and the head all point past the 32
    // entries. Limb 2 gets only its upper index moved, so each index needs its own bound and not
    // one test per limb.
    w.body.pose_count = 40;
    w.body.limbs[0].upper_pose = 35;
    w.body.limbs[0].lower_pose = 36;
    w.body.limbs[2].upper_pose = 38;
    w.body.head_pose = 33;
    w.intent.desired_velocity = vec3(0, 0, -1.0f);
    for (int i = 0; i < 30; ++i) w.step(1.0f / 60.0f);
    EXPECT_NE(w.out.poses[10].position, Vec3{});  // the right leg is still solved
}

// --- Gait, medium and stride phase ---------------------------------------------------------

struct GaitRig {
    // Runs the gait stage alone. The walker's state lasts from run to run, while the scratch and
    // the output start fresh each time; s therefore shows what the latest run worked out.
    Walker w;
    detail::ResolvedEnvContext env{};
    detail::StepScratch s{};
    void run(float dt) {
        w.out = StepPoseOutput{};
        s = detail::StepScratch{};
        // This dt goes to the stage as it is, without passing through step_actor's clamp, and the
        // root is not moved. The extension is handed over whatever use_ext says.
        s.dt = dt;
        const detail::StepInputs in{w.body, w.profile, w.load, w.limits, w.intent, env, &w.ext, w.fidelity};
        detail::run_gait_stage(in, w.state, s, w.out);
    }
};

TEST(GaitStage, SwitchNeedsAQuarterSecondAndNeverFallsBack) {
    GaitRig r;
    r.w.intent.desired_velocity = vec3(0, 0, -4.0f);  // Fr = 16 / (9.81 x 0.85): run
    r.run(0.05f);
    EXPECT_EQ(r.w.state.gait_index, 0);
    // With the first run this makes four, 0.20 s in which the run gait has been wanted: not yet
    // enough.
    for (int i = 0; i < 3; ++i) r.run(0.05f);
    EXPECT_EQ(r.w.state.gait_index, 0);
    r.run(0.05f);  // 0.25 s wanted
    EXPECT_EQ(r.w.state.gait_index, 1);
    // The timer starts over after a switch, so the next change has to be wanted for a full quarter
    // second again.
    EXPECT_EQ(r.w.state.gait_change_timer, 0.0f);
    // Fr 0.42: below 0.9 x run_froude (0.45) but not below 0.9 x 0: stays... falls only to a candidate.
    r.w.intent.desired_velocity = vec3(0, 0, -std::sqrt(0.42f * 9.81f * 0.85f));
    for (int i = 0; i < 10; ++i) r.run(0.05f);
    EXPECT_EQ(r.w.state.gait_index, 0);  // gait 0's threshold 0 always qualifies
    // A body whose slowest gait has a threshold keeps its gait below every threshold.
    GaitRig q;
    q.w.body.gaits[0].froude_threshold = 0.3f;
    // At 0.1 m/s the Froude number is about 0.001, under each threshold of this body. With no
    // candidate the actor stays in gait 1 rather than dropping to 0.
    q.w.state.gait_index = 1;
    q.w.intent.desired_velocity = vec3(0, 0, -0.1f);
    for (int i = 0; i < 10; ++i) q.run(0.05f);
    EXPECT_EQ(q.w.state.gait_index, 1);
}

// A Froude number exactly at a faster gait's raised threshold (1.1 x) takes
// that gait; the threshold is met, not only passed.
TEST(GaitStage, AThresholdMetExactlyTakesTheGait) {
    GaitRig probe;
    probe.w.intent.desired_velocity = vec3(0, 0, -3.0f);
    probe.run(0.05f);
    // The number is taken from the stage itself, so the search below aims at the exact float it
    // will compare, not at a value recomputed here with other rounding.
    const float fr = probe.s.froude;
    float t = fr / 1.1f;
    // Dividing by 1.1 and multiplying back may miss by a rounding step, so t is nudged one float
    // at a time towards the value whose product is exactly fr. At most 64 tries are made, and the
    // assertion stops the test if none fits.
    for (int i = 0; i < 64 && 1.1f * t != fr; ++i) t = std::nextafter(t, 1.1f * t < fr ? 1e9f : 0.0f);
    ASSERT_EQ(1.1f * t, fr) << "a threshold whose raised value is exactly this Froude number";
    GaitRig r;
    r.w.profile.run_froude = t;
    r.w.intent.desired_velocity = probe.w.intent.desired_velocity;
    // Six runs are 0.30 s, past the quarter second, so the outcome rests on the threshold and not
    // on the timer.
    for (int i = 0; i < 6; ++i) r.run(0.05f);
    EXPECT_EQ(r.s.froude, fr);
    EXPECT_EQ(r.w.state.gait_index, 1);
    GaitRig above;
    above.w.profile.run_froude = std::nextafter(t, 1e9f);
    above.w.intent.desired_velocity = probe.w.intent.desired_velocity;
    for (int i = 0; i < 6; ++i) above.run(0.05f);
    EXPECT_EQ(above.w.state.gait_index, 0) << "just past the Froude number: no switch";
}

TEST(GaitStage, DutyClipsAndPhaseOverride) {
    GaitRig one;
    one.w.intent.limb_mask = 0x0E;  // left leg off
    one.w.intent.desired_velocity = vec3(0, 0, -1.0f);
    one.run(0.02f);
    EXPECT_EQ(one.s.support_count, 1);
    EXPECT_EQ(one.s.duty, 0.58f);
    EXPECT_FALSE(one.s.mocap_active);

    GaitRig two;
    two.w.intent.desired_velocity = vec3(0, 0, -1.0f);
    // The override moves the phase from 0.28 to 0.30 within 0.02 s, so the stride frequency must
    // be read back as 0.02 / 0.02 = 1 per second.
    two.w.state.gait_phase = 0.28f;
    two.w.intent.phase_override = 0.3f;
    two.run(0.02f);
    EXPECT_TRUE(two.s.mocap_active);
    EXPECT_FLOAT_EQ(two.w.state.gait_phase, 0.3f);
    EXPECT_NEAR(two.w.state.stride_frequency, 1.0f, 1e-4f);
    // Two legs at duty 0.62: 1.24 >= 1.04 keeps it.
    EXPECT_FLOAT_EQ(two.s.duty, 0.62f);

    // Standing: no stride, clip weight 0, both contacts.
    GaitRig still;
    still.run(0.02f);
    EXPECT_EQ(still.w.state.stride_frequency, 0.0f);
    EXPECT_EQ(still.s.clip_weight, 0.0f);
    EXPECT_TRUE(still.s.contact_left && still.s.contact_right);
}

TEST(GaitStage, PivotStartsOnTwistAndEndsOnceReplanted) {
    GaitRig r;
    for (int i = 0; i < 2; ++i) {
        r.w.state.limbs[i].planted = 1;
        r.w.state.limbs[i].plant_yaw_valid = 1;
        r.w.state.limbs[i].plant_yaw = 0.0f;
    }
    r.run(0.02f);
    EXPECT_EQ(r.w.state.pivoting, 0);
    // The feet keep plant yaw 0 while the body turns by -0.5 rad. That twist starts the pivot, and
    // its sign gives the direction.
    r.w.state.orientation = quat_axis_angle_det(vec3(0, 1, 0), -0.5f);
    r.run(0.02f);
    EXPECT_EQ(r.w.state.pivoting, 1);
    EXPECT_EQ(r.w.state.pivot_direction, -1);
    EXPECT_GE(r.w.state.stride_frequency, 1.55f);
    // Still twisted: keeps pivoting.
    r.run(0.02f);
    EXPECT_EQ(r.w.state.pivoting, 1);
    // Feet re-planted under the new heading and the body still: it ends.
    for (int i = 0; i < 2; ++i) r.w.state.limbs[i].plant_yaw = -0.45f;
    // The twist left is -0.5 + 0.45 = -0.05 rad, small enough for the pivot to end although it is
    // not zero.
    r.run(0.02f);
    EXPECT_EQ(r.w.state.pivoting, 0);
}

// A body turning on the spot while it still drifts faster than 0.05 m/s
// walks its turn on the walking clips: the turn clip drives only a body that
// stands, so the feet's contacts and their swing read the same clip.
TEST(GaitStage, APivotThatStillDriftsWalksOnTheWalkingClips) {
    struct Case { float speed; bool turn_clip; };
    // The speed 0.05 itself still counts as standing; the walking clips take over just above it.
    for (const Case c : {Case{0.04f, true}, Case{0.05f, true}, Case{0.08f, false}, Case{0.11f, false}}) {
        GaitRig r;
        for (int i = 0; i < 2; ++i) {
            r.w.state.limbs[i].planted = 1;
            r.w.state.limbs[i].plant_yaw_valid = 1;
            r.w.state.limbs[i].plant_yaw = 0.0f;
        }
        r.w.state.orientation = quat_axis_angle_det(vec3(0, 1, 0), -0.5f);
        // Local -z is forward, so the drift runs straight ahead of the turned body and the forward
        // walking clip is the one expected.
        const Vec3 fwd = rotate(r.w.state.orientation, vec3(0, 0, -1));
        r.w.intent.desired_velocity = fwd * c.speed;
        r.run(0.02f);
        ASSERT_EQ(r.w.state.pivoting, 1) << c.speed;
        if (c.turn_clip) {
            EXPECT_EQ(r.s.clip_weight, 1.0f) << c.speed;
            EXPECT_EQ(r.s.turn_clip, kClipTurnNegative) << c.speed;
            EXPECT_GE(r.w.state.stride_frequency, 1.55f) << c.speed;
        } else {
            // The walking clips fade in from 0.05 m/s over a span of 0.35: a drift of 0.08 gives a
            // weight of about 0.086.
            EXPECT_NEAR(r.s.clip_weight, (c.speed - 0.05f) / 0.35f, 1e-6f) << c.speed;
            EXPECT_EQ(r.s.reference_clip, kClipWalkForward) << c.speed;
            EXPECT_EQ(r.w.state.stride_frequency, 0.42f) << c.speed;  // the walk's slowest cadence
        }
    }
}

TEST(GaitStage, WaterModesAndSwimming) {
    struct Case { const char* name; float depth_share; bool swimmer; uint8_t mode; };
    const Case cases[] = {
        {"dry", 0.0f, false, kMediumGround},       {"wading", 0.3f, false, kMediumWading},
        {"deep walker swims", 0.9f, false, kMediumSwimming}, {"swimmer", 0.3f, true, kMediumSwimming},
    };
    for (const Case& c : cases) {
        GaitRig r;
        r.w.body.swimmer = c.swimmer;
        // Negative means submerged, and depth is measured in shares of 0.75 body lengths: a share
        // of 0.3 puts the surface 0.225 body lengths above the sample point.
        r.env.medium.surface_offset = -c.depth_share * 0.75f * r.w.body.body_length;
        for (int i = 0; i < 60; ++i) r.run(0.05f);
        EXPECT_EQ(r.w.state.medium_mode, c.mode) << c.name;
        r.run(0.05f);  // and it holds from one step to the next
        EXPECT_EQ(r.w.state.medium_mode, c.mode) << c.name;
    }
    // Swimming: no pivot, no clips, the procedural phase frozen.
    GaitRig s;
    s.env.medium.surface_offset = -2.0f;
    s.w.intent.desired_velocity = vec3(0, 0, -1.0f);
    // Two seconds for the swimming mode to be taken before the phase is noted; after that it must
    // not change by even one bit.
    for (int i = 0; i < 40; ++i) s.run(0.05f);
    const float phase = s.w.state.gait_phase;
    s.run(0.05f);
    EXPECT_EQ(s.w.state.gait_phase, phase);
    EXPECT_FALSE(s.s.mocap_active);
    EXPECT_EQ(s.w.state.pivoting, 0);
    // A swimmer out of water raises flag bit 3.
    GaitRig dry;
    dry.w.body.swimmer = 1;
    dry.run(0.05f);
    EXPECT_TRUE(dry.w.out.flags & kFlagSwimmerOutOfWater);
}

TEST(GaitStage, PowerApproximation) {
    for (float x : {0.5f, 1.0f, 2.0f, 5.0f, 12.0f})
        for (float e : {0.38f, 0.45f}) EXPECT_NEAR(detail::pow_det(x, e), std::pow(x, e), 2e-3f * std::pow(x, e));
    // Without the clamp the result would be near 7.9; held to a base of 16 it is about 3.48. The
    // bases in the loop above all lie below the clamp.
    EXPECT_NEAR(detail::pow_det(100.0f, 0.45f), std::pow(16.0f, 0.45f), 1e-2f);  // clamped at 16
}

// --- Pelvis, wave, spine and head ----------------------------------------------------------

TEST(BodyStage, BobAndResidueOnlyAtRingZeroWithExtension) {
    struct Case { bool ext; RingFidelity f; bool moves; };
    for (const Case c : {Case{true, RingFidelity::Ring0, true}, Case{true, RingFidelity::Ring1, false},
                         Case{false, RingFidelity::Ring0, false}}) {
        Walker w;
        w.use_ext = c.ext;
        w.fidelity = c.f;
        // A leftover 5 cm correction along x. After one frame of a 0.14 s fade most of it should
        // remain, so a pelvis more than 1 cm off centre shows that it was applied.
        w.ext.correction_offset = vec3(0.05f, 0, 0);
        w.ext.correction_duration = 0.14f;
        w.step(1.0f / 60.0f);
        const float x = w.out.poses[0].position.x;
        EXPECT_EQ(std::fabs(x) > 0.01f, c.moves) << c.ext << " " << int(c.f);
    }
}

TEST(BodyStage, CrouchWaveLookAndAimWeight) {
    Walker w;
    w.intent.crouch = 1.0f;
    w.step(1.0f / 60.0f);
    EXPECT_NEAR(w.out.poses[0].position.y, 0.77f - 0.28f * 0.85f, 0.03f);  // bob is within 0.025
    Walker low;
    low.body.hip_height = 0.1f;
    // The biped's crouch drop of about 0.24 is more than this whole hip height, so the pelvis
    // stops at 0.06 instead of sinking into the ground. Leaving out the extension removes the bob,
    // hence the tight tolerance.
    low.intent.crouch = 1.0f;
    low.use_ext = false;
    low.step(1.0f / 60.0f);
    EXPECT_NEAR(low.out.poses[0].position.y, 0.06f, 1e-5f);

    Walker eel;
    eel.body = make_aquatic_morphology(BodyWaveKind::Eel, 1.0f, false);
    eel.body.chest_pose = 11;  // beyond the chain: nothing may pose it
    eel.body.pose_count = 12;
    eel.body.wave_segment_count = 10;
    eel.step(1.0f / 60.0f);
    EXPECT_EQ(eel.out.poses[11].position, Vec3{});
    EXPECT_EQ(eel.out.poses[11].rotation, Quat{});

    Walker back;
    back.intent.look_direction = vec3(0, 0, -1);
    back.profile.head_aim_weight = 1.0f;
    back.use_ext = false;
    back.step(1.0f / 60.0f);
    const Quat head = back.out.poses[2].rotation;
    // The look direction is exactly opposite to the head's resting +z, where no single axis
    // follows from the two vectors; the turn must be about the vertical, not a roll. The sign is
    // dropped because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(head.y), 1.0f, 1e-5f);  // the half turn about -y
    EXPECT_NEAR(head.w, 0.0f, 1e-5f);

    Walker still;
    still.profile.head_aim_weight = 0.0f;
    still.intent.look_direction = vec3(1, 0, 0);
    still.step(1.0f / 60.0f);
    // At aim weight 0 the head takes the chest's rotation exactly, even with a look direction set.
    EXPECT_EQ(still.out.poses[2].rotation, still.out.poses[1].rotation);
}

// --- Feet and legs ---------------------------------------------------------------------------

TEST(LegStage, PlantedFeetStayPutWhileTheBodyMoves) {
    // Below the clip's stride speed (about 0.6 m/s here) a planted foot does not drift at all.
    Walker w;
    w.intent.desired_velocity = vec3(0, 0, -0.55f);
    Vec3 planted_at[2] = {};
    int kept_frames = 0;
    for (int i = 0; i < 240; ++i) {
        // Noted before the step, so a foot that lifted or landed during this frame is not mistaken
        // for one that stayed planted.
        const uint8_t before = w.state.planted_mask;
        w.step(1.0f / 60.0f);
        for (int leg = 0; leg < 2; ++leg) {
            const bool was = (before >> leg) & 1u;
            const bool now = (w.state.planted_mask >> leg) & 1u;
            const Vec3 p = w.state.limbs[leg].plant_position;
            // The first 31 frames are left out while the walk settles.
            if (was && now && i > 30) {
                // The foot's world point holds while the root moves about a centimetre a frame.
                EXPECT_EQ(p, planted_at[leg]) << "frame " << i << " leg " << leg;
                ++kept_frames;
            }
            planted_at[leg] = p;
        }
    }
    // Proves that the equality above was really tested on many frames and did not pass because no
    // foot stayed down.
    EXPECT_GT(kept_frames, 100);
    EXPECT_LT(w.state.position.z, -2.0f);
    // Faster than the stride allows, a planted foot drifts with the body by dt (v - s_max).
    Walker fast;
    fast.intent.desired_velocity = vec3(0, 0, -1.2f);
    for (int i = 0; i < 40; ++i) fast.step(1.0f / 60.0f);
    const uint8_t mask = fast.state.planted_mask;
    const Vec3 before = fast.state.limbs[0].plant_position;
    fast.step(1.0f / 60.0f);
    if ((mask & fast.state.planted_mask) & 1u) {
        // The fastest body speed a planted foot can absorb. At the lowest cadence used here, 0.65,
        // it is 0.68 x 0.85 x 0.65 / 0.625 = 0.60 m/s, so at 1.2 m/s the foot would slip about 1
        // cm a frame.
        const float s_max = 0.68f * 0.85f * std::max(fast.state.stride_frequency, 0.65f) / 0.625f;
        EXPECT_NEAR(before.z - fast.state.limbs[0].plant_position.z, (1.2f - s_max) / 60.0f, 1e-5f);
    }
}

TEST(LegStage, PlantEventsOnlyOnFreshPlantsWhileMoving) {
    Walker still;
    // Lifting both feet by hand makes this step plant them afresh, so the missing events come from
    // standing still and not from feet that were already down.
    still.state.limbs[0].planted = still.state.limbs[1].planted = 0;
    still.step(1.0f / 60.0f);
    EXPECT_EQ(still.state.planted_mask, 3);
    EXPECT_EQ(still.events_of(kKineticFootPlant), 0);  // standing: no footsteps
    still.step(1.0f / 60.0f);
    EXPECT_EQ(still.events_of(kKineticFootPlant), 0);

    Walker w;
    w.intent.desired_velocity = vec3(0, 0, -1.2f);
    int plants = 0;
    for (int i = 0; i < 120; ++i) {
        // A plant event is right only for a foot that was in the air before the step; the event's
        // limb index selects the matching entry.
        const bool before[2] = {w.state.limbs[0].planted != 0, w.state.limbs[1].planted != 0};
        w.step(1.0f / 60.0f);
        for (int e = 0; e < w.out.event_count; ++e) {
            if (w.out.events[e].kind != kKineticFootPlant) continue;
            ++plants;
            EXPECT_FALSE(before[w.out.events[e].limb & 1]) << "a second plant on the same support";
            EXPECT_NEAR(w.out.events[e].mass_term, 11.0f * 0.18f, 1e-5f);
        }
    }
    EXPECT_GE(plants, 3);
}

TEST(LegStage, IceSlidesAndOverhangsRefuse) {
    Walker ice;
    ice.world.friction = 0.05f;
    ice.intent.desired_velocity = vec3(0, 0, -2.0f);
    int slides = 0;
    for (int i = 0; i < 60; ++i) {
        ice.step(1.0f / 60.0f);
        slides += ice.events_of(kKineticFootSlide);
    }
    EXPECT_GT(slides, 0);

    Walker roof;
    roof.world.normal = vec3(0, -1, 0);
    for (int i = 0; i < 3; ++i) {
        roof.step(1.0f / 60.0f);
        EXPECT_EQ(roof.state.planted_mask, 0);
        // Both legs refuse in each of the three steps, and each reports its own overhang event.
        EXPECT_EQ(roof.events_of(kKineticOverhangLoad), 2);
        EXPECT_TRUE(roof.out.flags & kFlagOverhangUnderLoad);
    }
    // A leg that clings harder than its load plants on the overhang.
    Walker spider;
    spider.world.normal = vec3(0, -1, 0);
    // Only the left leg gets the grip, so the mask becomes 1 and the right leg still refuses the
    // same surface.
    spider.body.limbs[0].load_limit = 1000.0f;
    spider.step(1.0f / 60.0f);
    EXPECT_EQ(spider.state.planted_mask, 1);
}

TEST(LegStage, FeetOnADeckMoveWithIt) {
    Walker w;
    w.world.deck = true;
    w.world.deck_frame.origin = vec3(10, 0, 0);
    w.state.platform_id[0] = 7;
    // Cleared so that the step plants both feet on the deck and stores their points in its frame;
    // feet left planted from the initial state would not show that.
    w.state.limbs[0].planted = w.state.limbs[1].planted = 0;
    w.step(1.0f / 60.0f);
    ASSERT_EQ(w.state.planted_mask, 3);
    EXPECT_EQ(support_id_of(w.state.limbs[0].support_id), 7u);
    const Vec3 local = w.state.limbs[0].plant_position;
    EXPECT_NEAR(local.x, -0.115f - 10.0f, 1e-4f);  // stored in the deck's frame
    // The deck moves 1 m along x; the actor rides it; the foot keeps its deck point.
    w.world.deck_frame.origin = vec3(11, 0, 0);
    w.state.position = vec3(1, 0, 0);
    w.step(1.0f / 60.0f);
    // The stored point is relative to the deck, so a foot that rides along keeps it bit for bit
    // although its world position moved by 1 m.
    EXPECT_EQ(w.state.limbs[0].plant_position, local);
    EXPECT_NEAR(w.out.poses[9].position.x + 0.0f, 1.0f - 0.11f, 0.1f);  // the shin follows the moved deck
}

// --- Arms, appendages and held poses ----------------------------------------------------------

TEST(ArmStage, HeavyHandsLagAndReachIsLimited) {
    auto travel = [](float weapon_kg) {
        Walker w;
        w.load.weapon_mass = weapon_kg;
        w.step(1.0f / 60.0f);
        // The first step brings the hand to its resting place, so what is measured is the first
        // two frames of the move to the guard and not the start-up.
        const Vec3 start = w.state.hand_offset[1];
        w.load.weapon_ready = 1;  // the guard pose: a new target
        w.step(1.0f / 60.0f);
        w.step(1.0f / 60.0f);
        return length(w.state.hand_offset[1] - start);
    };
    EXPECT_GT(travel(0.0f), 1.5f * travel(6.0f));

    Walker far;
    far.intent.mode = kMotorTracked;
    far.intent.hand_targets[1].confidence = 1.0f;
    far.intent.hand_targets[1].position = vec3(3, 0.77f + 0.28f, 0);
    far.step(1.0f / 60.0f);
    // The target lies 3 m out at shoulder height, 0.77 + 0.28; the hand stops 0.86 from the body's
    // axis at that height instead of reaching it.
    EXPECT_NEAR(length(far.state.hand_offset[1] - vec3(0, 0.77f + 0.28f, 0)), 0.86f, 1e-4f);
}

// The guard's right-hand target: bit 0 of the weapon's flag byte picks the
// two-handed grip before the chest, else the one-handed guard at the side.
TEST(ArmStage, GuardTargetFollowsTheTwoHandedBit) {
    struct Case { const char* name; uint8_t flags; Vec3 want; };
    const float hip = Walker{}.body.hip_height;
    for (const Case& c : std::initializer_list<Case>{
             {"one-handed", 0, vec3(0.234f, hip + 0.28f, 0.34f)},
             {"two-handed", 1, vec3(0.08f, hip + 0.26f, 0.42f)},
             {"other bits only", 2, vec3(0.234f, hip + 0.28f, 0.34f)},
         }) {
        Walker w;
        w.load.weapon_ready = 1;
        w.load.two_handed = c.flags;
        // Four seconds, long enough for the lagging hand to settle, so the test sees the target
        // and not the path to it.
        for (int i = 0; i < 240; ++i) w.step(1.0f / 60.0f);
        EXPECT_LT(length(w.state.hand_offset[1] - c.want), 0.01f) << c.name;
    }
}

TEST(ArmStage, TwoHandedGripAndAppendageStrike) {
    Walker w;
    w.load.weapon_ready = 1;
    w.load.two_handed = 1;
    w.load.weapon_mass = 3.0f;
    for (int i = 0; i < 5; ++i) w.step(1.0f / 60.0f);
    // The second grip sits 0.2 down the right hand's own -y axis, so it turns with the weapon.
    const Vec3 grip = w.out.right_hand.position + rotate(w.out.right_hand.rotation, vec3(0, -0.2f, 0));
    // The left arm reaches for the grip (here beyond its reach, so straight at it).
    const Vec3 shoulder = w.out.poses[4].position;
    const Vec3 wrist = w.out.poses[5].position + rotate(w.out.poses[5].rotation, vec3(0, -0.28f, 0));
    // The cosine bound allows under one degree between the arm and the line to the grip. Comparing
    // directions works although the grip is out of reach.
    EXPECT_GT(dot(normalize_or(wrist - shoulder, Vec3{}), normalize_or(grip - shoulder, Vec3{})), 0.9999f);

    Walker a;
    a.load.weapon_ready = 0;
    // Just inside the 0.38 limit and moving at 2 per second, so a single frame would carry it
    // about 0.033 further, past the stop. It must end on the limit with its rate reversed and
    // weakened, and report one event.
    a.ext.appendage_angle[0] = 0.379f;
    a.ext.appendage_rate[0] = 2.0f;
    a.step(1.0f / 60.0f);
    ASSERT_EQ(a.events_of(3), 1);
    EXPECT_LT(a.ext.appendage_rate[0], -0.6f);
    EXPECT_GT(a.ext.appendage_rate[0], -0.75f);
    EXPECT_FLOAT_EQ(a.ext.appendage_angle[0], 0.38f);
}

TEST(ArmStage, HeldPosesReplayBetweenCaptures) {
    Walker w;
    w.profile.pose_mode = kPoseModeHeld;
    w.profile.held_pose_rate_hz = 8.0f;
    w.intent.desired_velocity = vec3(0, 0, -1.0f);
    w.step(1.0f / 60.0f);
    EXPECT_EQ(w.ext.held_pose_valid, 1);
    const Quat chest = w.out.poses[1].rotation;
    int captures = 1;
    int last = 0;
    for (int i = 1; i < 60; ++i) {
        const float timer = w.ext.held_pose_timer;
        w.step(1.0f / 60.0f);
        // The timer grows between captures, so a drop marks a new one.
        if (w.ext.held_pose_timer < timer) {
            ++captures;
            // The period is 7.5 frames, so gaps of 7 and 8 mix, which needs the timer to keep its
            // remainder. Set back to zero it would give gaps of 8 throughout and 8 captures in 60
            // steps, not 9.
            EXPECT_TRUE(i - last == 7 || i - last == 8) << i;  // every 0.125 s at 60 Hz
            last = i;
        } else {
            // Between captures the chest holds its captured rotation.
            EXPECT_EQ(w.out.poses[1].rotation, w.ext.held_poses[1].rotation) << i;
        }
    }
    EXPECT_EQ(captures, 9);  // the first step (timer dt), then each time the timer passes 0.125 s up to 1 s
    (void)chest;
}

// --- Golden walk ---------------------------------------------------------------------------

TEST(ActorStepGolden, BipedQuadrupedAndSwimmerWalkTheSameBits) {
    // Each body walks 600 frames on a varied path and must reproduce its recorded hash. A changed
    // bit in a hashed pose or event in an early frame carries through to the end, so an intended
    // change of motion needs new values here.
    struct Case { const char* name; MorphologyDesc body; float water; uint64_t want; };
    const Case cases[] = {
        {"biped", make_biped_morphology(11.0f, false), -1000.0f, 0x3c3addc83545122bull},
        {"quadruped", make_quadruped_morphology(0.8f, 60.0f), -1000.0f, 0xaad27802edefe271ull},
        {"swimmer", make_aquatic_morphology(BodyWaveKind::Fish, 1.2f, false), 5.0f, 0x1fcfb05080813ee8ull},
    };
    for (const Case& c : cases) {
        Walker w;
        w.body = c.body;
        // For the swimmer the surface is at y = 5 while the root stays at 0, so it is well under
        // water for the whole walk.
        w.world.water_y = c.water;
        w.intent.limb_mask = 0xFF;
        uint64_t h = 0xcbf29ce484222325ull;
        for (int i = 0; i < 600; ++i) {
            const float t = static_cast<float>(i) / 60.0f;
            // The forward speed rises from 1.0 to 1.8 m/s and falls back within the ten seconds,
            // while the sideways part weaves by up to 0.4.
            w.intent.desired_velocity = vec3(0.4f * sin_det(0.5f * t), 0, -1.0f - 0.8f * sin_det(0.3f * t));
            w.intent.look_direction = normalize_or(vec3(sin_det(0.2f * t), 0, 1), vec3(0, 0, 1));
            // The heading is written straight into the state, independent of the velocity, so the
            // feet also have to follow a body that turns while it walks.
            w.state.orientation = quat_axis_angle_det(vec3(0, 1, 0), 0.3f * sin_det(0.25f * t));
            w.step(1.0f / 60.0f);
            h = pose_digest(h, w.out);
        }
        EXPECT_EQ(h, c.want) << c.name;
    }
}

}  // namespace
}  // namespace motion
