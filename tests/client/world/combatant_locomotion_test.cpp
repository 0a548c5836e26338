// The frame's posing of warriors: nearby ones stand on the footwork
// library's feet, the per-warrior records stay within their cap and leave
// with their warriors, and the own warrior's arms reach for the blade in VR.
#include "client/world/combatant_locomotion.h"
#include "client/world/combatant_pass.h"
#include "shared/collision/whale_belly_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

constexpr float kClSegmentHalf_m = 0.5f * kLegSegment_m;

// The end of a lower limb away from its upper segment (a segment's frame
// sits at its middle with +Y along it).
Vec3 cl_test_far_end(const SkeletonPose& pose, BoneId lower, float half_length) {
    const Transform& t = pose.bones[static_cast<int>(lower)];
    const Vec3 along = t.rot.rotate({0.0f, 1.0f, 0.0f}) * half_length;
    const Vec3 upper = pose.bones[static_cast<int>(lower) - 1].pos;
    const Vec3 a = t.pos + along, b = t.pos - along;
    return length(a - upper) > length(b - upper) ? a : b;
}

// One warrior standing over a raised slab of a generated level, 0.15 m above
// its top (standing, so that both feet plant rather than one swinging): the
// own warrior, posed by two frames of the pass.
CombatantPassResult cl_test_stand_on_slab(bool footwork, float& slab_top) {
    ProcgenLayout level;
    ProcgenVolume slab;
    slab.center = {0.0f, 1.9f, 0.0f};
    slab.half_extents = {20.0f, 0.1f, 20.0f};
    slab.walkable = 1;
    level.volumes = {slab};
    slab_top = 2.0f;
    WorldSnapshotMsg snap;
    CombatantState walker;
    walker.entity_id = 1;
    walker.pos = {0.0f, slab_top + 0.15f, 0.0f};
    walker.vel = {0.0f, 0.0f, 0.0f};
    walker.flags = cf::kStatusGrounded;
    snap.combatants = {walker};
    CombatantPassState st;
    CombatantPassInputs in;
    in.drawn = in.previous = &snap;
    in.local_entity = 1;
    in.arena = ArenaId::DungeonEarth;
    in.layout = &level;
    in.biomech_footwork = footwork;
    in.dt = 1.0f / 60.0f;
    in.draw_bodies = false;
    CombatantPassResult r;
    MeshBatch batch;
    for (int frame = 0; frame < 2; ++frame) {
        r = run_combatant_pass(st, in, batch);
        snap.combatants[0].pos = snap.combatants[0].pos + walker.vel * in.dt;
    }
    return r;
}

TEST(CombatantFootwork, AWarriorOverARaisedFloorStandsOnIt) {
    float top = 0.0f;
    const CombatantPassResult on = cl_test_stand_on_slab(true, top);
    const CombatantPassResult off = cl_test_stand_on_slab(false, top);
    ASSERT_TRUE(on.local_present && off.local_present);
    // The bridge plants each shin's end on the slab (raised by the foot's
    // 0.058 m); the snapshot's pose alone leaves the feet hanging below the
    // warrior's floating root.
    for (BoneId shin : {BoneId::LowerLegL, BoneId::LowerLegR}) {
        const float with = cl_test_far_end(on.local_pose, shin, kClSegmentHalf_m).y;
        const float without = cl_test_far_end(off.local_pose, shin, kClSegmentHalf_m).y;
        EXPECT_NEAR(with, top + 0.058f, 0.01f) << static_cast<int>(shin);
        EXPECT_GT(std::fabs(without - (top + 0.058f)), 0.05f) << static_cast<int>(shin);
    }
    // The whole body sank with the stance: the skull is lower than without the bridge.
    const int skull = static_cast<int>(BoneId::Skull);
    EXPECT_LT(on.local_pose.bones[skull].pos.y, off.local_pose.bones[skull].pos.y - 0.05f);
}

// In VR with the headset tracked, the own warrior's footwork takes the head
// as its tracked target: a head leaning 0.6 m out past the body is felt in
// both hands. Untracked, or for a head over the body, nothing is felt.
TEST(CombatantFootwork, TheTrackedHeadLeaningOffTheBodyIsFelt) {
    struct Case {
        const char* name;
        bool tracked;
        Vec3 head_from_root;
        size_t felt;
    };
    for (const Case& c : {Case{"leaning out", true, {0.0f, 1.55f, -0.6f}, 1},
                          Case{"over the body", true, {0.0f, 1.6f, 0.0f}, 0},
                          Case{"untracked", false, {0.0f, 1.55f, -0.6f}, 0}}) {
        WorldSnapshotMsg snap;
        CombatantState own;
        own.entity_id = 1;
        own.pos = {0.0f, 0.0f, 0.0f};
        own.flags = cf::kStatusGrounded;
        snap.combatants = {own};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 1;
        in.arena = ArenaId::DungeonEarth;
        in.biomech_footwork = true;
        in.dt = 1.0f / 60.0f;
        in.draw_bodies = false;
        in.vr_arms = true;
        in.vr_head_tracked = c.tracked;
        in.vr_head = {own.pos + c.head_from_root, Quat{}};
        vr::VrHapticRequests pulses;
        in.haptics = &pulses;
        MeshBatch batch;
        for (int frame = 0; frame < 3; ++frame) run_combatant_pass(st, in, batch);
        size_t felt = 0;
        for (size_t i = 0; i < pulses.count; ++i)
            felt += pulses.items[i].event == vr::VrHapticEvent::Motion && pulses.items[i].strength == 0.55f;
        EXPECT_EQ(felt, c.felt) << c.name;
    }
}

TEST(CombatantFootwork, RecordsWithinTheCapAndOnlyWithinTwentyEightMetres) {
    WorldSnapshotMsg snap;
    const size_t n = kPoseCacheIdCap + 4;
    for (size_t i = 0; i < n; ++i) {
        CombatantState c;
        c.entity_id = 1000 + i;
        c.pos = {0.05f * static_cast<float>(i % 100), 0.0f, 0.1f * static_cast<float>(i / 100)};
        snap.combatants.push_back(c);
    }
    // Two more at the library's edge: exactly 28 m takes it, just beyond does not.
    snap.combatants[0].pos = {28.0f, 0.0f, 0.0f};
    snap.combatants[1].pos = {28.01f, 0.0f, 0.0f};
    CombatantPassState st;
    CombatantPassInputs in;
    in.drawn = in.previous = &snap;
    in.draw_bodies = false;
    in.dt = 1.0f / 60.0f;
    MeshBatch batch;
    EXPECT_EQ(run_combatant_pass(st, in, batch).drawn, static_cast<int>(n));  // every warrior is still drawn
    ASSERT_EQ(st.pose_cache.size(), kPoseCacheIdCap);
    EXPECT_EQ(st.pose_cache.count(1000 + kPoseCacheIdCap), 0u);  // the first past the cap has no record
    EXPECT_TRUE(st.pose_cache.at(1000).locomotion.initialised);
    EXPECT_FALSE(st.pose_cache.at(1001).locomotion.initialised);
    EXPECT_TRUE(st.pose_cache.at(1002).locomotion.initialised);
    // Ten warriors leave view: their records go at the end of the pass, and
    // the next pass gives the waiting warriors theirs.
    snap.combatants.erase(snap.combatants.begin() + 2, snap.combatants.begin() + 12);
    run_combatant_pass(st, in, batch);
    EXPECT_EQ(st.pose_cache.size(), kPoseCacheIdCap - 10);
    EXPECT_EQ(st.pose_cache.count(1002), 0u);
    run_combatant_pass(st, in, batch);
    EXPECT_EQ(st.pose_cache.size(), n - 10);
    EXPECT_TRUE(st.pose_cache.at(1000 + kPoseCacheIdCap).locomotion.initialised);
    // One that comes back elsewhere starts a fresh record where it stands.
    CombatantState back;
    back.entity_id = 1002;
    back.pos = {3.0f, 0.0f, 3.0f};
    snap.combatants.push_back(back);
    run_combatant_pass(st, in, batch);
    ASSERT_EQ(st.pose_cache.count(1002), 1u);
    EXPECT_EQ(st.pose_cache.at(1002).locomotion.hot.actor_id, 1002u);
    EXPECT_FLOAT_EQ(st.pose_cache.at(1002).locomotion.previous_root.x, 3.0f);
}

// The own warrior (entity 1) alone, standing at (4, 0, 4).
WorldSnapshotMsg own_warrior_snapshot() {
    WorldSnapshotMsg snap;
    CombatantState own;
    own.entity_id = 1;
    own.pos = {4.0f, 0.0f, 4.0f};
    snap.combatants = {own};
    return snap;
}

// The pass's inputs for the own warrior of `snap`, drawn from its snapshot pose alone.
CombatantPassInputs own_warrior_inputs(const WorldSnapshotMsg& snap, bool vr_arms) {
    CombatantPassInputs in;
    in.drawn = in.previous = &snap;
    in.local_entity = 1;
    in.biomech_footwork = false;  // the snapshot's pose, nothing else
    in.vr_arms = vr_arms;
    in.dt = 1.0f / 60.0f;
    return in;
}

TEST(CombatantFootwork, VrArmsReachForTheBladeAndOnlyInVr) {
    const WorldSnapshotMsg snap = own_warrior_snapshot();
    const CombatantState& own = snap.combatants[0];
    const auto pose_with = [&](bool vr) {
        CombatantPassState st;
        CombatantPassInputs in = own_warrior_inputs(snap, vr);
        in.draw_bodies = false;
        MeshBatch batch;
        return run_combatant_pass(st, in, batch).local_pose;
    };
    const SkeletonPose raw = evaluate_skeleton_pose(own, ReraTuning{}, &own.pos, &own.yaw);
    const SkeletonPose flat = pose_with(false);
    const SkeletonPose vr = pose_with(true);
    ASSERT_TRUE(vr.weapon_attached);
    for (BoneId b : {BoneId::UpperArmR, BoneId::LowerArmR, BoneId::UpperArmL, BoneId::LowerArmL}) {
        EXPECT_TRUE(flat.bones[static_cast<int>(b)] == raw.bones[static_cast<int>(b)]) << static_cast<int>(b);
        EXPECT_FALSE(vr.bones[static_cast<int>(b)] == raw.bones[static_cast<int>(b)]) << static_cast<int>(b);
    }
    // The sword hand ends on the (lagging) blade's grip, within the arm's reach.
    const Transform& rib = vr.bones[static_cast<int>(BoneId::Spine)];
    const Vec3 shoulder = rib.pos + rib.rot.rotate({0.23f, 0.19f, 0.0f});
    const Vec3 hand = cl_test_far_end(vr, BoneId::LowerArmR, 0.5f * kVrForearm_m);
    ASSERT_LE(length(vr.weapon_grip.pos - shoulder), kVrArmReachMax_m);
    EXPECT_LT(length(hand - vr.weapon_grip.pos), 0.01f);
    EXPECT_GT(length(flat.weapon_grip.pos - vr.weapon_grip.pos), 0.05f);
}

// The tracked controllers reach the own arms: the sword arm follows the
// blade to the tracked right hand (the first frame's lag snaps to it, the
// drawn blade a little short of it), the shield arm's hand holds the
// tracked left point; without tracking they take the rest grips.
TEST(CombatantFootwork, VrArmsReachForTheTrackedHands) {
    const WorldSnapshotMsg snap = own_warrior_snapshot();
    const auto pose_with = [&](const VrTrackedHands& hands) {
        CombatantPassState st;
        CombatantPassInputs in = own_warrior_inputs(snap, true);
        in.vr_hands = hands;
        in.draw_bodies = false;
        MeshBatch batch;
        return run_combatant_pass(st, in, batch).local_pose;
    };
    const SkeletonPose resting = pose_with(VrTrackedHands{});
    const Transform& rib = resting.bones[static_cast<int>(BoneId::Spine)];
    VrTrackedHands hands;
    hands.right_tracked = true;
    hands.right.pos = rib.pos + rib.rot.rotate({0.35f, 0.05f, -0.3f});
    hands.left_tracked = true;
    hands.left = rib.pos + rib.rot.rotate({-0.3f, 0.0f, -0.3f});
    const SkeletonPose tracked = pose_with(hands);
    EXPECT_LT(length(tracked.weapon_grip.pos - hands.right.pos), 0.25f * length(resting.weapon_grip.pos - hands.right.pos));
    const Vec3 sword_hand = cl_test_far_end(tracked, BoneId::LowerArmR, 0.5f * kVrForearm_m);
    EXPECT_LT(length(sword_hand - tracked.weapon_grip.pos), 0.01f);
    const Vec3 shield_hand = cl_test_far_end(tracked, BoneId::LowerArmL, 0.5f * kVrForearm_m);
    EXPECT_LT(length(shield_hand - hands.left), 0.01f);
    EXPECT_GT(length(cl_test_far_end(resting, BoneId::LowerArmL, 0.5f * kVrForearm_m) - hands.left), 0.05f);
    // Only the tracked hand moves its arm.
    VrTrackedHands right_only = hands;
    right_only.left_tracked = false;
    const SkeletonPose one = pose_with(right_only);
    EXPECT_TRUE(one.bones[static_cast<int>(BoneId::LowerArmL)] == resting.bones[static_cast<int>(BoneId::LowerArmL)]);
    EXPECT_TRUE(one.bones[static_cast<int>(BoneId::LowerArmR)] == tracked.bones[static_cast<int>(BoneId::LowerArmR)]);
}

// With its knocked-off skull carrying the camera's eye the own warrior in VR
// is drawn whole, as it is out of VR: no reaching arms, no forearm gauge, no
// first-person cut (the eye rides the skull and looks at the body).
TEST(CombatantFootwork, AHeadlessOwnWarriorInVrIsDrawnWhole) {
    const auto drawn_with = [](bool vr, bool headless, size_t& vertices) {
        WorldSnapshotMsg snap = own_warrior_snapshot();
        if (headless) snap.combatants[0].missing_bones = 1u << static_cast<unsigned>(BoneId::Skull);
        CombatantPassState st;
        CombatantPassInputs in = own_warrior_inputs(snap, vr);
        in.first_person = vr;  // VR draws the own body in first person
        // The camera, reached in the pass, finds the skull off in VR.
        in.own_camera = [vr, headless](const CombatantState& placed, const ShipState*) {
            return OwnCamera{placed.pos + Vec3{0.0f, 1.6f, 0.0f}, vr && headless};
        };
        MeshBatch batch;
        batch.vertex_budget = 1000000;
        const SkeletonPose pose = run_combatant_pass(st, in, batch).local_pose;
        vertices = batch.vertices.size();
        return pose;
    };
    size_t vr_headless = 0, flat_headless = 0, vr_whole = 0, flat_whole = 0;
    const SkeletonPose a = drawn_with(true, true, vr_headless);
    const SkeletonPose b = drawn_with(false, true, flat_headless);
    drawn_with(true, false, vr_whole);
    drawn_with(false, false, flat_whole);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(vr_headless, flat_headless);
    EXPECT_NE(vr_whole, flat_whole) << "with the skull on, the VR body differs";
}

// Aiming down a sight draws the own warrior from this frame's state, not the
// pose held since the last articulation step; the sight's threshold is strict.
// In VR the own warrior holding the sea chart draws the scroll on its shield
// forearm, more when a destination is pinned (its marker) than not held at all.
TEST(CombatantFootwork, TheVrSeaChartScrollIsDrawnOnlyWhenHeld) {
    WorldSnapshotMsg snap = own_warrior_snapshot();
    snap.chart_pin_active = 1;
    snap.chart_pin_x = 3;
    snap.chart_pin_z = -2;
    const auto vertices_with = [&](bool vr, bool chart) {
        CombatantPassState st;
        CombatantPassInputs in = own_warrior_inputs(snap, vr);
        in.vr_seachart = chart;
        MeshBatch batch;
        batch.vertex_budget = 1000000;
        run_combatant_pass(st, in, batch);
        return batch.vertices.size();
    };
    const size_t held = vertices_with(true, true);
    EXPECT_GT(held, vertices_with(true, false));
    EXPECT_EQ(vertices_with(false, true), vertices_with(false, false)) << "only in VR";
}

TEST(CombatantFootwork, AimingDownASightDrawsTheSmoothPose) {
    EXPECT_FALSE(sight_draws_smooth_pose(SightBlends{kSightSmoothPoseBlend, 0.0f}));
    EXPECT_TRUE(sight_draws_smooth_pose(SightBlends{0.0f, kSightSmoothPoseBlend + 0.01f}));
    WorldSnapshotMsg first, second;
    CombatantState own;
    own.entity_id = 1;
    own.pos = {4.0f, 0.0f, 4.0f};
    first.combatants = {own};
    own.pitch = 0.6f;
    own.vel = {0.0f, 0.0f, -2.5f};
    second.combatants = {own};
    const auto pose_with = [&](bool sight) {
        CombatantPassState st;
        CombatantPassInputs in;
        in.local_entity = 1;
        in.draw_bodies = false;
        in.biomech_footwork = false;
        in.tuning.cadence_fps = 10.0f;  // the held pose lasts 0.1 s
        in.sight_smooth_pose = sight;
        in.dt = 1.0f / 60.0f;
        MeshBatch batch;
        in.drawn = in.previous = &first;
        run_combatant_pass(st, in, batch);
        in.drawn = in.previous = &second;
        return run_combatant_pass(st, in, batch).local_pose;
    };
    const SkeletonPose smooth = evaluate_skeleton_pose(own, ReraTuning{10.0f}, &own.pos, &own.yaw);
    const SkeletonPose held = pose_with(false);
    const SkeletonPose aimed = pose_with(true);
    bool any_differs = false;
    for (int b = 0; b < kBoneCount; ++b) {
        EXPECT_TRUE(aimed.bones[b] == smooth.bones[b]) << b;
        any_differs = any_differs || !(held.bones[b] == smooth.bones[b]);
    }
    EXPECT_TRUE(any_differs);
}

// In VR with haptics on, the own head's separation is felt in both hands at
// 0.55 with the motion pulse, once; another warrior's, or without pulses
// asked for, nothing is felt.
TEST(CombatantFootwork, TheOwnHeadComingOffIsFeltOnceInBothHands) {
    motion::StepPoseOutput out;
    out.event_count = 2;
    out.events[0].actor_id = 9;
    out.events[0].kind = motion::kKineticHeadSeparation;
    out.events[1] = out.events[0];
    out.events[1].sequence = 1;
    out.events[1].kind = motion::kKineticFootSlide;
    const CombatantState s;
    struct Case {
        const char* name;
        bool local, pulses_asked;
        size_t felt;
    };
    for (const Case& c : {Case{"own warrior", true, true, 1}, Case{"another warrior", false, true, 0},
                          Case{"no pulses asked for", true, false, 0}}) {
        CombatantLocomotion m;
        vr::VrHapticRequests pulses;
        CombatantPassInputs in;
        in.haptics = c.pulses_asked ? &pulses : nullptr;
        hear_kinetic_events(m, out, s, Vec3{}, c.local, false, in);
        hear_kinetic_events(m, out, s, Vec3{}, c.local, false, in);  // heard before: not felt again
        ASSERT_EQ(pulses.count, c.felt) << c.name;
        if (c.felt == 0) continue;
        EXPECT_EQ(pulses.items[0].hand, vr::VrHand::Both);
        EXPECT_EQ(pulses.items[0].event, vr::VrHapticEvent::Motion);
        EXPECT_EQ(pulses.items[0].strength, 0.55f);
    }
}

// Kinetic events sound once each (by actor, generation, tick and sequence),
// footfalls only from an upright warrior walking faster than 1.2 m/s.
TEST(CombatantFootwork, KineticEventsAreHeardOnceAndFootfallsOnlyWhenWalking) {
    CombatantLocomotion m;
    WorldSoundQueue sounds;
    CombatantPassInputs in;
    in.sounds = &sounds;
    in.listener = {0.0f, 0.0f, 0.0f};
    CombatantState s;
    s.flags = cf::kStatusGrounded;
    motion::StepPoseOutput out;
    out.event_count = 2;
    out.events[0].actor_id = 9;
    out.events[0].tick = 100;
    out.events[0].kind = motion::kKineticFootPlant;
    out.events[0].strength = 5.0f;
    out.events[0].position = motion::vec3(1.0f, 0.0f, 0.0f);
    out.events[1] = out.events[0];
    out.events[1].sequence = 1;
    out.events[1].kind = motion::kKineticFootSlide;
    out.events[1].slide_speed = 2.0f;
    const Vec3 walking{0.0f, 0.0f, -2.0f};
    hear_kinetic_events(m, out, s, walking, false, false, in);
    ASSERT_EQ(sounds.count, 2u);
    EXPECT_EQ(sounds.items[0].kind, WorldSoundKind::Kinetic);
    EXPECT_EQ(sounds.items[0].kinetic.kind, motion::kKineticFootPlant);
    EXPECT_FLOAT_EQ(sounds.items[0].kinetic.strength, 5.0f);
    EXPECT_FLOAT_EQ(sounds.items[1].kinetic.slide_speed, 2.0f);
    // The same events on the next frame are not heard again.
    hear_kinetic_events(m, out, s, walking, false, false, in);
    EXPECT_EQ(sounds.count, 2u);
    // After 128 newer events the ring has forgotten them.
    motion::StepPoseOutput filler;
    filler.event_count = 16;
    for (int round = 0; round < 8; ++round) {
        for (int e = 0; e < 16; ++e) {
            filler.events[e] = out.events[1];
            filler.events[e].tick = static_cast<uint32_t>(1000 + round);
            filler.events[e].sequence = static_cast<uint16_t>(e);
        }
        sounds.clear();
        hear_kinetic_events(m, filler, s, walking, false, false, in);
    }
    EXPECT_EQ(m.heard_count, kHeardKineticEvents);
    sounds.clear();
    hear_kinetic_events(m, out, s, walking, false, false, in);
    EXPECT_EQ(sounds.count, 2u);
    // A crouching or slow warrior's footfall makes no sound (its slide still does).
    CombatantLocomotion fresh;
    CombatantState crouched = s;
    crouched.flags |= cf::kStatusCrouched;
    sounds.clear();
    hear_kinetic_events(fresh, out, crouched, walking, false, false, in);
    ASSERT_EQ(sounds.count, 1u);
    EXPECT_EQ(sounds.items[0].kinetic.kind, motion::kKineticFootSlide);
    CombatantLocomotion slow;
    sounds.clear();
    hear_kinetic_events(slow, out, s, Vec3{0.0f, 0.0f, -1.0f}, false, false, in);
    EXPECT_EQ(sounds.count, 1u);
    // Beyond 19 m another warrior's events are not heard at all.
    CombatantLocomotion far;
    in.listener = {30.0f, 0.0f, 0.0f};
    sounds.clear();
    hear_kinetic_events(far, out, s, walking, false, false, in);
    EXPECT_EQ(sounds.count, 0u);
}

// Another warrior's kinetic sounds are muffled by the walls between it and
// the listener, and its heard footfalls (not its slides) show as arcs on the
// sound ring; the own warrior's sounds are neither muffled nor shown.
TEST(CombatantFootwork, KineticSoundsAreOccludedAndOthersFootfallsShowAsArcs) {
    const ProcgenLayout belly = build_whale_belly_procgen_layout(ProcgenDesc{7, 4, 3, 0, 0, 1});
    WorldSoundQueue sounds;
    CombatantPassInputs in;
    in.sounds = &sounds;
    in.arena = ArenaId::WhaleBelly;
    in.layout = &belly;
    in.listener = kWhaleBellySpawnPos;
    in.listener_enclosed = true;
    CombatantState s;
    s.entity_id = 77;
    s.flags = cf::kStatusGrounded;
    const Vec3 walking{0.0f, 0.0f, -2.0f};
    const Vec3 lift{0.0f, kKineticSoundLift_m, 0.0f};
    struct Case {
        const char* what;
        Vec3 at;        // the event's position
        bool local;
        uint8_t kind;
        bool occluded;  // as heard
        bool arc;
    };
    const Vec3 behind_wall{-12.0f, 2.03f, 31.5f}, in_chamber{0.0f, 2.03f, 19.5f};
    const Case cases[] = {
        {"a footfall behind the flesh wall", behind_wall, false, motion::kKineticFootPlant, true, true},
        {"a footfall across the open chamber", in_chamber, false, motion::kKineticFootPlant, false, true},
        {"a slide behind the wall", behind_wall, false, motion::kKineticFootSlide, true, false},
        {"the own footfall behind the wall", behind_wall, true, motion::kKineticFootPlant, false, false},
    };
    for (const Case& c : cases) {
        CombatantLocomotion m;
        motion::StepPoseOutput out;
        out.event_count = 1;
        out.events[0].actor_id = 77;
        out.events[0].kind = c.kind;
        out.events[0].strength = 5.0f;
        out.events[0].slide_speed = 2.0f;
        out.events[0].position = motion::vec3(c.at.x, c.at.y, c.at.z);
        sounds.clear();
        hear_kinetic_events(m, out, s, walking, c.local, false, in);
        ASSERT_EQ(sounds.count, 1u) << c.what;
        const WorldSound& w = sounds.items[0];
        const SpatialAudioParams want = compute_spatial_audio_params(in.listener, in.listener_yaw, c.at + lift, c.local,
                                                                     c.occluded, kFootstepRange_m, true);
        EXPECT_EQ(w.params.gain, want.gain) << c.what;
        EXPECT_EQ(w.params.cutoff_hz, want.cutoff_hz) << c.what;
        EXPECT_EQ(w.params.send, want.send) << c.what;
        if (!c.arc) {
            EXPECT_EQ(w.blip_strength, 0.0f) << c.what;
            continue;
        }
        EXPECT_EQ(w.blip_strength, std::clamp(want.gain * 1.25f, 0.18f, 0.85f)) << c.what;
        EXPECT_EQ(w.blip_at, c.at) << c.what;
        EXPECT_EQ(w.blip_source, 77u) << c.what;
    }
}


// The hub's mausoleum lift lowered to its bottom stop (byte 255, its floor
// 3.2 m below the top's 34 m): a warrior standing on it plants its feet on
// the lift as the drawn snapshot places it, not on the top stop's floor.
TEST(CombatantFootwork, AWarriorOnTheLoweredLiftStandsOnIt) {
    const float bottom = 34.0f - 3.2f;
    WorldSnapshotMsg snap;
    ColosseumSnapshotView lift;
    lift.lift_level = 255;
    pack_colosseum_view(lift, snap.structure_values);
    CombatantState walker;
    walker.entity_id = 1;
    walker.pos = {-72.0f, bottom + 0.15f, -9.5f};
    walker.flags = cf::kStatusGrounded;
    snap.combatants = {walker};
    CombatantPassState st;
    CombatantPassInputs in;
    in.drawn = in.previous = &snap;
    in.local_entity = 1;
    in.arena = ArenaId::GraveyardHub;
    in.dt = 1.0f / 60.0f;
    in.draw_bodies = false;
    MeshBatch batch;
    CombatantPassResult r;
    for (int frame = 0; frame < 2; ++frame) r = run_combatant_pass(st, in, batch);
    ASSERT_TRUE(r.local_present);
    for (BoneId shin : {BoneId::LowerLegL, BoneId::LowerLegR})
        EXPECT_NEAR(cl_test_far_end(r.local_pose, shin, kClSegmentHalf_m).y, bottom + 0.058f, 0.01f)
            << static_cast<int>(shin);
}

// The world the step sees carries the warrior's own slick byte (a pale
// slick's 0.06 friction under its feet) and the drawn snapshot's lift stop.
TEST(CombatantFootwork, TheStepSeesTheWarriorsSlickAndTheSnapshotsLift) {
    WorldSnapshotMsg snap;
    ColosseumSnapshotView lift;
    lift.lift_level = 200;
    pack_colosseum_view(lift, snap.structure_values);
    CombatantPassInputs in;
    in.drawn = &snap;
    in.arena = ArenaId::GraveyardHub;
    struct Case {
        uint8_t slick;
        float friction;
    };
    for (const Case& c : {Case{0, kGroundFriction}, Case{1, kSlickOneFriction}, Case{2, kSlickTwoFriction}}) {
        CombatantState s;
        cf::slick_kind(s) = c.slick;
        const TarnWickEnvironmentAdapter env = combatant_environment(s, in);
        EXPECT_EQ(env.slick, c.slick);
        EXPECT_EQ(env.lift, 200);
        motion::SupportProbe p;
        p.origin = motion::vec3(4.0f, 0.5f, 4.0f);
        p.max_distance = 1.6f;
        motion::SupportHit h;
        env.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
        EXPECT_FLOAT_EQ(h.friction, c.friction) << static_cast<int>(c.slick);
    }
}

// A warrior standing still on a deck rides with it: the step is told the
// deck's world velocity under its feet (the ship's way plus its turn at the
// yaw rate the record carries), so that over the deck it stands still.
TEST(CombatantFootwork, AStillWarriorAboardMovesWithTheDeck) {
    struct Case {
        Vec3 vel;
        float yaw_rate;
    };
    for (const Case& c : {Case{{3.0f, 0.0f, -4.0f}, 0.0f}, Case{{0.0f, 0.0f, 0.0f}, 0.6f},
                          Case{{-2.0f, 0.0f, 1.0f}, -0.5f}}) {
        WorldSnapshotMsg snap;
        ShipState ship;
        ship.ship_id = 42;
        ship.pos = {100.0f, 0.0f, 50.0f};
        ship.yaw = 0.7f;
        ship.vel = c.vel;
        shipf::yaw_rate(ship) = c.yaw_rate;
        snap.ships = {ship};
        CombatantState walker;
        walker.entity_id = 1;
        walker.parent_ship_id = 42;
        walker.pos = {1.6f, 0.2f, -1.5f};  // deck-local, toward the starboard rail
        walker.flags = cf::kStatusGrounded;
        snap.combatants = {walker};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 1;
        in.arena = ArenaId::OpenOcean;
        in.dt = 1.0f / 60.0f;
        in.draw_bodies = false;
        MeshBatch batch;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(run_combatant_pass(st, in, batch).local_present);
            ShipState& sh = snap.ships[0];
            sh.pos = sh.pos + sh.vel * in.dt;
            sh.yaw = wrap_angle(sh.yaw + shipf::yaw_rate(sh) * in.dt);
        }
        const CombatantLocomotion& m = st.pose_cache.at(1).locomotion;
        // The ship as it was drawn in the last pass (one step back).
        ShipState drawn = snap.ships[0];
        drawn.pos = drawn.pos - drawn.vel * in.dt;
        drawn.yaw = wrap_angle(drawn.yaw - c.yaw_rate * in.dt);
        const Vec3 at = ship_world_transform(drawn).transform_point(walker.pos);
        const Vec3 want = shipf::deck_velocity_at(drawn, at);
        EXPECT_NEAR(m.hot.velocity.x, want.x, 1e-3f) << c.yaw_rate;
        EXPECT_NEAR(m.hot.velocity.z, want.z, 1e-3f) << c.yaw_rate;
        EXPECT_GT(std::hypot(want.x, want.z), 0.5f);
    }
}

// The body each warrior walks with is made once per lineage, the same body
// the step would make from the lineage's mass (an unknown lineage walks at
// mass 0), and the lineages' bodies differ.
TEST(CombatantFootwork, EachLineageWalksWithTheBodyOfItsMass) {
    const LocomotionPresets presets;
    CombatantState s;
    for (const uint8_t lineage : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{255}}) {
        s.skull_variant = lineage;
        const float mass = lineage < std::size(kLineageTraitsTable) ? kLineageTraitsTable[lineage].body_mass_kg : 0.0f;
        EXPECT_TRUE(lineage_body(presets, s) == motion::make_biped_morphology(mass, false))
            << static_cast<int>(lineage);
    }
    CombatantState skeleton, human;
    skeleton.skull_variant = 0;
    human.skull_variant = 1;
    EXPECT_NE(lineage_body(presets, skeleton).body_mass, lineage_body(presets, human).body_mass);
    EXPECT_EQ(lineage_body(presets, skeleton).body_mass, kSkeletonBodyMass_kg);
}

}  // namespace
}  // namespace tw
