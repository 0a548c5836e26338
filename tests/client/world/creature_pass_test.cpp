// Mounts, riders, hoofbeats, pets, flocks, the worker's load and the sack.
#include "client/assets/armor_sculpt_library.h"
#include "client/world/combatant_pass.h"
#include "client/world/creature_pass.h"
#include "shared/character/mount_rig.h"
#include "shared/base/ids.h"
#include "shared/scene/wildlife_instances.h"
#include "shared/world/building_spec.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdio>
#include <limits>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

SkeletalMountNet steed(uint64_t id, const Vec3& p, float yaw, float gait) {
    SkeletalMountNet m;
    m.mount_id = id;
    m.position = p;
    m.yaw = yaw;
    m.gait_phase = gait;
    m.lean = 0.2f;
    return m;
}

TEST(Mounts, BlendedWithinFourMetresAndTheGaitNotAcrossItsWrap) {
    const std::vector<SkeletalMountNet> older = {steed(3, {0, 0, 0}, 3.0f, 10.0f)};
    SkeletalMountNet newer = steed(3, {2, 0, 0}, -3.0f, 12.0f);
    newer.lean = 0.6f;
    SkeletalMountNet m = interpolate_mount(newer, &older, 0.5f);
    EXPECT_FLOAT_EQ(m.position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.lean, 0.4f);
    EXPECT_FLOAT_EQ(m.gait_phase, 11.0f);
    EXPECT_GT(std::fabs(m.yaw), 3.0f);  // the shorter way round, through pi
    newer.gait_phase = 31.0f;           // wrapped: the newer phase stands
    EXPECT_FLOAT_EQ(interpolate_mount(newer, &older, 0.5f).gait_phase, 31.0f);
    newer.position = {4.5f, 0, 0};      // too far: no blend at all
    EXPECT_FLOAT_EQ(interpolate_mount(newer, &older, 0.5f).position.x, 4.5f);
    EXPECT_FLOAT_EQ(interpolate_mount(steed(9, {1, 0, 0}, 0, 0), &older, 0.5f).position.x, 1.0f);
}

TEST(Mounts, HoofbeatEachQuarterTurnOnTheGround) {
    struct Case {
        float from, to, speed;
        bool grounded, beat;
        float strength;
    };
    const Case cases[] = {
        {1.5f, 1.6f, 3.0f, true, true, 0.45f},   // crosses pi/2
        {1.5f, 1.6f, 12.0f, true, true, 1.0f},
        {1.5f, 1.6f, 0.8f, true, false, 0.0f},   // too slow
        {1.5f, 1.6f, 3.0f, false, false, 0.0f},  // airborne
        {1.6f, 1.7f, 3.0f, true, false, 0.0f},   // same quarter
        {3.1f, 3.2f, 6.65f, true, true, 0.7f},   // into the third quarter: the left hoof
    };
    for (const Case& c : cases) {
        HoofbeatState st{c.from};
        Hoofbeat b;
        EXPECT_EQ(hoofbeat_due(st, c.to, c.speed, c.grounded, b), c.beat) << c.from << " " << c.speed;
        if (c.beat) {
            EXPECT_NEAR(b.strength, c.strength, 1e-5f);
        }
    }
    HoofbeatState st{3.1f};
    Hoofbeat b;
    ASSERT_TRUE(hoofbeat_due(st, 3.2f, 3.0f, true, b));
    EXPECT_TRUE(b.left);
    ASSERT_TRUE(hoofbeat_due(st, 4.8f, 3.0f, true, b));
    EXPECT_FALSE(b.left);
}

TEST(Mounts, RiderSitsTheSaddleAndTheSteedIsDrawnAndHeard) {
    WorldSnapshotMsg snap;
    CombatantState rider;
    rider.entity_id = 5;
    rider.mount_id = 40;
    rider.pos = {0, 0, 0};
    snap.combatants = {rider};
    SkeletalMountNet m = steed(40, {0, 0, 0}, 0.0f, 1.6f);
    m.rider_id = 5;
    m.velocity = {0, 0, -5};
    m.mount_flags = kMountGrounded;
    snap.mounts = {m};
    std::vector<SkeletalMountNet> mounts;
    interpolate_mounts(snap, nullptr, 1.0f, mounts);
    ASSERT_EQ(mounts.size(), 1u);
    const auto top_of = [&](const std::vector<SkeletalMountNet>* with) {
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = &snap;
        in.previous = &snap;
        in.mounts = with;
        MeshBatch b;
        b.vertex_budget = 4'000'000;  // room for every body
        run_combatant_pass(st, in, b);
        float top = -1e9f;
        for (const GpuVertex& v : b.vertices) top = std::max(top, v.pos[1]);
        return top;
    };
    // Seated: the skull rides at the saddle's height above the standing one.
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(m, ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                                                    mount_rig_seed(0));
    const float standing = top_of(nullptr);
    EXPECT_NEAR(top_of(&mounts) - standing, rig.saddle_position.y - kRiderBelowSaddle_m, 0.35f);
    CreatureState cs;
    cs.hooves.last_phase = 1.5f;
    CreatureInputs ci;
    ci.drawn = &snap;
    ci.mounts = &mounts;
    ci.own_entity = 5;
    // The own steed in the place its prediction carries it.
    ci.predicted_mount_id = 40;
    ci.predicted_mount = &m;
    MeshBatch b;
    WorldSoundQueue q;
    add_creatures(cs, ci, b, &q);
    EXPECT_EQ(cs.mounts_drawn, 1);
    EXPECT_GT(b.vertices.size(), 0u);
    EXPECT_EQ(q.count, 1u);
    // Quarter 1 of the gait (odd): the right hoof, the upper step, heavy.
    EXPECT_EQ(q.items[0].variant, 1);
    EXPECT_EQ(q.items[0].heavy, ArmorWeightClass::Heavy);
    EXPECT_TRUE(q.items[0].local);
    EXPECT_FLOAT_EQ(q.items[0].params.gain, kSelfGain);
    ci.predicted_mount_id = 0;  // the steed where the snapshots left it: seen, not heard
    ci.predicted_mount = nullptr;
    cs.hooves.last_phase = 1.5f;
    add_creatures(cs, ci, b, &q);
    EXPECT_EQ(q.count, 1u);
}

// The own steed's hooves are heard from its prediction alone, while the
// prediction carries the steed: its unblended gait phase, speed and place
// decide the beat, never the drawn list's record (which may be blended
// between input ticks, or, without the prediction in place, stand where
// the snapshots left it a tick or more behind).
TEST(Mounts, TheOwnSteedIsHeardFromItsPredictionOnly) {
    WorldSnapshotMsg snap;
    CombatantState rider;
    rider.entity_id = 5;
    rider.mount_id = 40;
    snap.combatants = {rider};
    SkeletalMountNet drawn = steed(40, {0, 0, 0}, 0.0f, 1.6f);  // crosses into quarter 1 from 1.5
    drawn.rider_id = 5;
    drawn.velocity = {0, 0, -5};
    drawn.mount_flags = kMountGrounded;
    snap.mounts = {drawn};
    std::vector<SkeletalMountNet> mounts = snap.mounts;
    SkeletalMountNet predicted = steed(40, {1.0f, 0, 0}, 0.0f, 3.2f);  // into quarter 2: the left hoof
    predicted.rider_id = 5;
    predicted.velocity = {0, 0, -3};
    predicted.mount_flags = kMountGrounded;
    CreatureInputs ci;
    ci.drawn = &snap;
    ci.mounts = &mounts;
    ci.own_entity = 5;
    struct Row {
        const char* name;
        bool in_place;
        size_t beats;
    };
    for (const Row& r : {Row{"from the snapshots", false, 0}, Row{"from the prediction", true, 1}}) {
        CreatureState cs;
        cs.hooves.last_phase = 1.5f;
        ci.predicted_mount_id = r.in_place ? 40 : 0;
        ci.predicted_mount = r.in_place ? &predicted : nullptr;
        MeshBatch b;
        WorldSoundQueue q;
        add_creatures(cs, ci, b, &q);
        ASSERT_EQ(q.count, r.beats) << r.name;
        if (r.beats == 0) continue;
        EXPECT_EQ(q.items[0].variant, 0) << "the left hoof of the predicted phase";
        EXPECT_NEAR(q.items[0].volume, 0.45f, 1e-6f) << "3 m/s of the predicted speed";
        EXPECT_EQ(q.items[0].surface, classify_footstep_surface(ArenaId::GraveyardHub, predicted.position, 0));
        EXPECT_FLOAT_EQ(cs.hooves.last_phase, 3.2f);
    }
}

// The own steed's reins turn against the predicted rider's heading, the
// warrior the frame draws in the saddle, not the snapshot's older row;
// without a predicted steed in place every rider, the own one too, is
// looked up among the drawn snapshot's warriors.
TEST(Mounts, TheOwnReinsTurnWithThePredictedRider) {
    WorldSnapshotMsg snap;
    CombatantState row;
    row.entity_id = 5;
    row.mount_id = 40;
    row.yaw = 0.1f;
    snap.combatants = {row};
    std::vector<SkeletalMountNet> mounts = {steed(40, {0, 0, 0}, 0.0f, 0.0f)};
    mounts[0].rider_id = 5;
    CreatureInputs ci;
    ci.drawn = &snap;
    ci.mounts = &mounts;
    ci.own_entity = 5;
    ci.predicted_mount_id = 40;
    ci.predicted_heading = 0.9f;
    const MeshBatch b;
    SkeletalMountFrameInputs mi = mount_frame_inputs(ci, b);
    EXPECT_TRUE(mi.local_rider);
    EXPECT_EQ(mi.local_mount_id, 40u);
    EXPECT_FLOAT_EQ(mi.local_heading, 0.9f);
    EXPECT_EQ(mi.current, &mounts);
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(mounts[0], ArenaId::GraveyardHub,
                                                                    IslandBiome::HomeFjord, mount_rig_seed(0));
    // 0.35 x (0 - 0.9) held to -0.14: the hands turned with the predicted rider.
    const SkeletalMountReins predicted = skeletal_mount_reins(mounts[0], rig, mi);
    EXPECT_NEAR(length(predicted.centre - (rig.rein_point + rig.body_rotation.rotate({-0.14f - 0.05f, 0, 0}))), 0.0f,
                1e-5f);
    ci.predicted_mount_id = 0;
    mi = mount_frame_inputs(ci, b);
    EXPECT_FALSE(mi.local_rider);
    EXPECT_EQ(mi.local_mount_id, 0u);
    EXPECT_EQ(mi.combatants, &snap.combatants);
    const SkeletalMountReins drawn = skeletal_mount_reins(mounts[0], rig, mi);
    EXPECT_NEAR(length(drawn.centre - (rig.rein_point + rig.body_rotation.rotate({0.35f * -0.1f - 0.05f, 0, 0}))),
                0.0f, 1e-5f);
}

// The pass draws every pet and counts every crow and bat the flocks and
// roosts make (their placement: wildlife_instances_test).
TEST(Creatures, PetsAndTheFlocksBirds) {
    GroundPetRoamerNet pet;
    pet.id = 1001;
    pet.position = {9, 0, 0};
    WorldSnapshotMsg snap;
    CrowMurderNet crows;
    crows.count = 20;  // at most 8 drawn
    snap.crow_murders.push_back(crows);
    CaveBatRoostNet bats;
    bats.count = 0;  // at least 3 drawn
    snap.bat_roosts.push_back(bats);
    snap.pet_roamers.push_back(pet);
    CreatureState cs;
    CreatureInputs ci;
    ci.drawn = &snap;
    MeshBatch b;
    add_creatures(cs, ci, b, nullptr);
    EXPECT_EQ(cs.birds_drawn, 11);
    EXPECT_EQ(cs.pets_drawn, 1);
}

// A pet's gait runs on the world's clock: the same snapshot tick and time
// past it draw the same step, and a later tick a later one.
TEST(Creatures, PetsStepWithTheWorldsClock) {
    GroundPetRoamerNet pet;
    pet.id = 1001;
    pet.position = {9, 0, 0};
    pet.velocity = {1.5f, 0, 0};
    WorldSnapshotMsg snap;
    snap.tick = 6000;
    snap.pet_roamers.push_back(pet);
    const auto drawn = [&](uint32_t tick, float alpha) {
        snap.tick = tick;
        CreatureState cs;
        CreatureInputs ci;
        ci.arena = ArenaId::TempleCourtyard;  // no gulls or shore life of its own
        ci.drawn = &snap;
        ci.alpha = alpha;
        MeshBatch b;
        add_creatures(cs, ci, b, nullptr);
        EXPECT_EQ(cs.pets_drawn, 1);
        return b.vertices;
    };
    const std::vector<GpuVertex> a = drawn(6000, 0.5f), again = drawn(6000, 0.5f), later = drawn(6020, 0.5f);
    ASSERT_EQ(a.size(), again.size());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::memcmp(a.data(), again.data(), a.size() * sizeof(GpuVertex)), 0);
    ASSERT_EQ(a.size(), later.size());
    EXPECT_NE(std::memcmp(a.data(), later.data(), a.size() * sizeof(GpuVertex)), 0);
}

// The wildlife clock runs past the drawn tick by the interpolation fraction
// of a tick and the extrapolation time, each within its range.
TEST(Creatures, TheWildlifeClockIncludesTheExtrapolation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float alpha, extrapolation, offset;
    };
    const Row rows[] = {{0.0f, 0.0f, 0.0f},           {0.5f, 0.0f, 0.5f / 60.0f},     {1.0f, 0.05f, 1.0f / 60.0f + 0.05f},
                        {1.0f, 0.085f, 1.0f / 60.0f + 0.085f}, {1.0f, 0.3f, 1.0f / 60.0f + 0.085f}, {2.0f, -0.1f, 1.0f / 60.0f},
                        {nan, 0.04f, 0.04f},          {0.25f, nan, 0.25f / 60.0f}};
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(wildlife_clock_offset(r.alpha, r.extrapolation), r.offset) << r.alpha << " " << r.extrapolation;
    // Perched crows turn with the clock: extrapolating moves them.
    WorldSnapshotMsg snap;
    CrowMurderNet crows;
    crows.count = 4;
    snap.crow_murders.push_back(crows);
    const auto drawn = [&](float extrapolation) {
        CreatureState cs;
        CreatureInputs ci;
        ci.drawn = &snap;
        ci.alpha = 1.0f;
        ci.extrapolation_s = extrapolation;
        MeshBatch b;
        add_creatures(cs, ci, b, nullptr);
        return cs.animals;
    };
    const std::vector<WildlifeEvalInstance> now = drawn(0.0f), later = drawn(0.08f);
    ASSERT_EQ(now.size(), later.size());
    ASSERT_FALSE(now.empty());
    EXPECT_NE(now[0].rotation.y, later[0].rotation.y);
}

// The shore fish swim where the region's own seed puts their schools, in
// every arena with shore life (the default seed only when the region has
// none), as every client of the region draws them.
TEST(Creatures, TheShoreFishSwimFromTheRegionsSeed) {
    WorldSnapshotMsg snap;
    snap.tick = 600;
    const uint64_t region_seed = 0x5EED1234ABCDull;
    const auto fish_of = [](const std::vector<WildlifeEvalInstance>& list) {
        std::vector<Vec3> out;
        for (const WildlifeEvalInstance& w : list)
            if (w.kind == WildlifeInstanceKind::CoveFish) out.push_back(w.position);
        return out;
    };
    for (const ArenaId arena : {ArenaId::OpenOcean, ArenaId::GuildFortress}) {
        SCOPED_TRACE(static_cast<int>(arena));
        for (const uint64_t seed : {region_seed, uint64_t{0}}) {
            CreatureState cs;
            CreatureInputs ci;
            ci.arena = arena;
            ci.biome = IslandBiome::Wind;
            ci.seed = seed;
            ci.drawn = &snap;
            ci.alpha = 0.0f;
            ci.tier = GraphicsTier::High;
            MeshBatch b;
            add_creatures(cs, ci, b, nullptr);
            const uint64_t island_seed = seed != 0 ? seed : procgen::default_island_seed(2);
            std::vector<WildlifeEvalInstance> want;
            evaluate_coastal_microlife(kHubSeed, arena, IslandBiome::Wind, island_seed, snap.tick, 0.0f, ci.focus,
                                       ci.tier, false, want);
            const std::vector<Vec3> got = fish_of(cs.animals), wanted = fish_of(want);
            ASSERT_FALSE(wanted.empty());
            ASSERT_EQ(got.size(), wanted.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].x, wanted[i].x) << i;
                EXPECT_EQ(got[i].z, wanted[i].z) << i;
            }
        }
    }
}

TEST(Creatures, TheSack) {
    // The sack rests 0.34 m ahead and 0.16 m up, rocking with 14 rad/s.
    const Transform t0 = sack_shift_transform({1, 0, 1}, kPi / 2, 0.0f, Quat{});
    EXPECT_NEAR(t0.pos.x, 1.0f - 0.34f, 1e-5f);
    EXPECT_NEAR(t0.pos.y, 0.16f, 1e-6f);
    const Transform t1 = sack_shift_transform({1, 0, 1}, kPi / 2, kPi / 28.0f, Quat{});  // w = 0.08
    EXPECT_NEAR(std::fabs(t1.rot.x) + std::fabs(t1.rot.z), std::fabs(t0.rot.x) + std::fabs(t0.rot.z) + 0.06f, 0.03f);
    // On a ship turned a quarter the sack lies ahead of the turned warrior.
    const Transform ts = sack_shift_transform({0, 0, 0}, 0.0f, 0.0f, Quat::from_axis_angle({0, 1, 0}, kPi / 2));
    EXPECT_NEAR(ts.pos.x, -0.34f, 1e-5f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The batch of a combatant pass over one combatant (entity 3) of this name.
MeshBatch one_body_drawn(const char* name, uint64_t local) {
    WorldSnapshotMsg snap;
    CombatantState c;
    c.entity_id = 3;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    snap.combatants = {c};
    CombatantPassState st;
    CombatantPassInputs in;
    in.drawn = &snap;
    in.previous = &snap;
    in.local_entity = local;
    MeshBatch b;
    b.vertex_budget = 4'000'000;  // room for every body
    run_combatant_pass(st, in, b);
    return b;
}

struct Extent { float width, top; };
Extent extent_of(const MeshBatch& b) {
    float lo = 1e9f, hi = -1e9f, top = -1e9f;
    for (const GpuVertex& v : b.vertices) {
        lo = std::min(lo, v.pos[0]);
        hi = std::max(hi, v.pos[0]);
        top = std::max(top, v.pos[1]);
    }
    return {hi - lo, top};
}

// Spiders and hounds (by name) are drawn as creatures, not skeletons; the
// own warrior is always a skeleton.
TEST(Creatures, ArachnidsAndHoundsAreDrawnAsCreaturesNeverAsSkeletons) {
    const Extent skeleton = extent_of(one_body_drawn("Skeleton", 0));
    const Extent spider = extent_of(one_body_drawn("Brood Spiderling", 0));
    const Extent hound = extent_of(one_body_drawn("Barrow Hound", 0));
    EXPECT_GT(skeleton.top, 1.4f);
    // The spiderling (scale 0.72) crouches low with its legs splayed wide.
    EXPECT_LT(spider.top, 1.0f);
    EXPECT_GT(spider.width, 0.9f);
    // A hound stands under a metre.
    EXPECT_GT(hound.top, 0.6f);
    EXPECT_LT(hound.top, 1.1f);
    // The own warrior is never drawn as a creature.
    EXPECT_FLOAT_EQ(extent_of(one_body_drawn("Brood Spiderling", 3)).top, skeleton.top);
    EXPECT_FLOAT_EQ(extent_of(one_body_drawn("Barrow Hound", 3)).top, skeleton.top);
}

// A warrior shifting classes rummages in the burlap sack sculpt, drawn
// whole at its own size where the sack's frame puts it; in any other phase
// no sack.
TEST(Creatures, TheSackShiftDrawsTheSackSculptInItsFrame) {
    const procgen::ArmorSculptMesh& sack = procgen::ArmorSculptLibrary::instance().cinched_burlap_sack;
    ASSERT_FALSE(sack.verts.empty());
    const auto drawn = [](CombatPhase phase, float timer) {
        WorldSnapshotMsg snap;
        CombatantState c;
        c.entity_id = 3;
        c.pos = {4.0f, 1.0f, -2.0f};
        c.yaw = 0.6f;
        c.phase = phase;
        c.phase_timer = timer;
        snap.combatants = {c};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = &snap;
        in.previous = &snap;
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, b);
        return b.vertices;
    };
    const float timer = 0.4f;
    const std::vector<GpuVertex> shifting = drawn(CombatPhase::SackShift, timer);
    ASSERT_GT(shifting.size(), sack.verts.size());
    const Transform at = sack_shift_transform({4.0f, 1.0f, -2.0f}, 0.6f, timer, Quat{});
    const size_t first = shifting.size() - sack.verts.size();
    for (size_t i = 0; i < sack.verts.size(); ++i) {
        const Vec3 want = at.transform_point(sack.verts[i].pos);
        const float* got = shifting[first + i].pos;
        ASSERT_NEAR(got[0], want.x, 1e-5f) << i;
        ASSERT_NEAR(got[1], want.y, 1e-5f) << i;
        ASSERT_NEAR(got[2], want.z, 1e-5f) << i;
    }
    // Nothing of the sack's burlap in a ready warrior's batch.
    const std::vector<GpuVertex> ready = drawn(CombatPhase::Ready, timer);
    const Vec3 mouth = at.transform_point(sack.verts.back().pos);
    for (const GpuVertex& v : ready)
        EXPECT_GT(length(Vec3{v.pos[0], v.pos[1], v.pos[2]} - mouth), 1e-4f);
}

}  // namespace
}  // namespace tw
