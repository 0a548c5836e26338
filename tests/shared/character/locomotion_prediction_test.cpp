#include "shared/character/locomotion_prediction.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "shared/character/arena_collision.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/mount_rig.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/landing.h"
#include "shared/character/locomotion.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/support_floor.h"
#include "shared/character/swimming.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/water_column.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kDt;

CombatantState warrior(Vec3 p) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponArmingSword;
    s.belt_sidearm = kNoWeapon;
    s.pos = p;
    return s;
}

ClientLocomotionContext offline(uint8_t arena) {
    ClientLocomotionContext c;
    c.offline_arena = arena;
    return c;
}

ClientLocomotionContext welcomed(ArenaId arena, uint8_t biome = 0, uint64_t seed = 0) {
    ClientLocomotionContext c;
    c.welcomed = true;
    c.welcome_arena = arena;
    c.welcome_biome = biome;
    c.world_seed = seed;
    return c;
}

ReraTuning tuning_for(ArenaId a) {
    ReraTuning t;
    t.arena = a;
    return t;
}

using ::tw::testing::hspeed;

TEST(PredictionContext, ArenaBiomeAndIsland) {
    ClientLocomotionContext pocket = welcomed(ArenaId::BiomeIsland, 8);
    pocket.pocket_crypt = true;
    EXPECT_EQ(prediction_arena(pocket).arena, ArenaId::PersonalCrypt);
    const PredictionArena island = prediction_arena(welcomed(ArenaId::BiomeIsland, 8));
    EXPECT_EQ(island.biome, IslandBiome::Fire);  // 8 mod 5
    EXPECT_TRUE(island.biome_island);
    const PredictionArena hub = prediction_arena(welcomed(ArenaId::GraveyardHub, 3));
    EXPECT_EQ(hub.biome, IslandBiome::HomeFjord);
    EXPECT_FALSE(hub.biome_island);
    EXPECT_EQ(prediction_arena(offline(9)).arena, ArenaId::GraveyardHub);  // clamped to 0..2
}

TEST(PredictionSeat, StaysStandsAndClears) {
    ClientLocomotionState mem;
    const ClientLocomotionContext hub = offline(2);
    const ReraTuning t = tuning_for(ArenaId::GraveyardHub);
    const WorldTavernSeatDef& row = kWorldTavernSeats[4];  // seat 5, yaw -pi/2

    CombatantState s = warrior(row.position + Vec3{0.1f, 0.0f, 0.0f});
    pose_fields::set_seat(s, 5);
    s.vel = {1, 0, 0};
    s.yaw = row.yaw + 1.5707964f;  // looking 90 degrees away
    predict_step_self_locomotion(hub, mem, t, s, 0.12f, 0.16f, 0, 0.0f, nullptr, nullptr, 0, nullptr);  // |stick| 0.2
    EXPECT_EQ(pose_fields::seat(s), 5);
    EXPECT_EQ(s.pos, row.position);
    EXPECT_EQ(s.vel, (Vec3{}));
    EXPECT_FLOAT_EQ(wrap_angle(s.yaw - row.yaw), 1.15f);
    EXPECT_NE(cf::status_flags(s) & cf::kStatusGrounded, 0);

    // Stick 0.3: stands 0.34 m in front of the seat and walks on this tick.
    CombatantState w = warrior(row.position);
    pose_fields::set_seat(w, 5);
    w.yaw = row.yaw;
    predict_step_self_locomotion(hub, mem, t, w, 0.0f, 0.3f, 0, 0.0f, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(pose_fields::seat(w), 0);
    const Vec3 front = row.position - Vec3{sin_f(row.yaw), 0.0f, cos_f(row.yaw)} * 0.34f;
    // Then one tick of walking, as any warrior standing there walks (the
    // tavern's furniture may push it out).
    CombatantState stood = warrior(front);
    stood.yaw = row.yaw;
    ClientLocomotionState mem2;
    predict_step_self_locomotion(hub, mem2, t, stood, 0.0f, 0.3f, 0, 0.0f, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(w.pos, stood.pos);
    EXPECT_LT(std::hypot(w.pos.x - front.x, w.pos.z - front.z), 0.25f);
    EXPECT_GT(hspeed(w.vel), 0.0f);

    // Seat 7, or any seat outside the hub, is simply cleared.
    struct Case { uint8_t seat; uint8_t arena; };
    for (const Case& c : {Case{7, 2}, Case{3, 0}}) {
        CombatantState x = warrior({0, 5, 0});
        pose_fields::set_seat(x, c.seat);
        predict_step_self_locomotion(offline(c.arena), mem, t, x, 0, 0, 0, 0.0f, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(pose_fields::seat(x), 0);
    }
    // Jump stands up even with a still stick.
    CombatantState j = warrior(row.position);
    pose_fields::set_seat(j, 5);
    predict_step_self_locomotion(hub, mem, t, j, 0, 0, kBtnJump, 0.0f, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(pose_fields::seat(j), 0);
}

TEST(PredictionMantle, QuayProbesAndLimits) {
    // Surface 0; a quay edge 1 m ahead (-z) whose top is `top` above the water.
    struct Case { const char* name; float top; float ceiling; float strafe; float forward; bool found; float z; float x; };
    const Case cases[] = {
        {"quay 0.9 m up, 1 m ahead", 0.9f, 1000.0f, 0, 0, true, -1.25f, 0.0f},
        {"quay 1.7 m up", 1.7f, 1000.0f, 0, 0, false, 0, 0},
        {"quay 0.1 m up", 0.1f, 1000.0f, 0, 0, false, 0, 0},
        {"head room 1.7 m", 0.9f, 2.6f, 0, 0, false, 0, 0},
        {"stick aside, no ledge that way", 0.9f, 1000.0f, 1.0f, 0, true, -1.25f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto floor = [&](float, float z, float& ceil) {
            if (z <= -1.0f) {
                ceil = c.ceiling;
                return c.top;
            }
            return -6.0f;
        };
        const auto dry = [&](float, float F, float, float&, float&) { return F > 0.0f; };
        const Vec3 pos{0.0f, -1.2f, 0.0f};  // chest-deep: immersion 1.2
        const WalkerMantleSpot m = find_walker_mantle(pos, 0.0f, c.strafe, c.forward, 0.0f, floor, dry);
        EXPECT_EQ(m.found, c.found) << c.name;
        if (!m.found) continue;
        EXPECT_FLOAT_EQ(m.z, c.z) << c.name;
        EXPECT_NEAR(m.x, c.x, 1e-6f) << c.name;
        EXPECT_EQ(m.floor_y, c.top) << c.name;
        EXPECT_NEAR(m.dir_z, -1.0f, 1e-6f) << c.name;  // the facing pass won
    }
    // A ledge to the right is found along the stick first.
    const auto right = [](float x, float, float&) { return x >= 0.9f ? 0.9f : -6.0f; };
    const auto dry = [](float, float F, float, float&, float&) { return F > 0.0f; };
    const WalkerMantleSpot m = find_walker_mantle({0, -1.2f, 0}, 0.0f, 1.0f, 0.0f, 0.0f, right, dry);
    ASSERT_TRUE(m.found);
    EXPECT_FLOAT_EQ(m.x, 0.95f);
    EXPECT_NEAR(m.dir_x, 1.0f, 1e-6f);
}

TEST(PredictionLanding, FallImpactMapping) {
    struct Case { ArenaId arena; bool ring; float h; float want; };
    const Case cases[] = {
        {ArenaId::GraveyardHub, false, 3.0f, 3.0f},   {ArenaId::GraveyardHub, false, 5.5f, 5.5f},
        {ArenaId::GraveyardHub, false, 10.0f, 5.5f},  {ArenaId::GraveyardHub, false, 14.0f, 5.5f},
        {ArenaId::GraveyardHub, false, 20.0f, 2.55f + 5.15f * 6.0f / 19.0f},  // about 4.18
        {ArenaId::GraveyardHub, false, 32.9f, 2.55f + 5.15f * 18.9f / 19.0f},
        {ArenaId::GraveyardHub, false, 40.0f, 40.0f}, {ArenaId::ForestVoid, false, 20.0f, 20.0f},
        {ArenaId::GraveyardHub, true, 20.0f, 20.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(predicted_landing_impact(c.arena, c.ring, c.h), c.want) << c.h;
    EXPECT_NEAR(predicted_landing_impact(ArenaId::GraveyardHub, false, 20.0f), 4.18f, 0.01f);

    // Where prediction and the server's mover differ. The server grades a fall
    // by the drop from its tracked peak height (not v^2/37), only when no
    // attacker is credited, outside ring play and outside ForestVoid, and from
    // 33 m on hands the landing rule (drop - 33) x 0.3 + 8.5 where the
    // prediction hands the raw height. Below 33 m the two tables agree.
    const auto server_graded = [](float drop) {
        if (drop <= 14.0f) return std::min(drop, 5.5f);
        if (drop < 33.0f) return (drop - 14.0f) / 19.0f * 5.15f + 2.55f;
        return (drop - 33.0f) * 0.3f + 8.5f;
    };
    for (const float h : {3.0f, 10.0f, 20.0f, 30.0f})
        EXPECT_NEAR(predicted_landing_impact(ArenaId::GraveyardHub, false, h), server_graded(h), 1e-5f) << h;
    EXPECT_EQ(server_graded(40.0f), 10.6f);
    EXPECT_EQ(predicted_landing_impact(ArenaId::GraveyardHub, false, 40.0f), 40.0f);
}

// Every arena but the open ocean walks with the region's walker step (its
// agreement with the region's mover is pinned by the server's walker tests);
// a deck, the studio preview and the open ocean keep their own steps.
TEST(PredictionWalker, EveryArenaButTheOpenOcean) {
    struct Case { const char* name; ArenaId arena; uint64_t ship; bool walker; };
    const Case cases[] = {
        {"hub", ArenaId::GraveyardHub, 0, true},
        {"temple courtyard", ArenaId::TempleCourtyard, 0, true},
        {"dungeon", ArenaId::DungeonEarth, 0, true},
        {"biome island", ArenaId::BiomeIsland, 0, true},
        {"guild fortress", ArenaId::GuildFortress, 0, true},
        {"personal island", ArenaId::PersonalIsland, 0, true},
        {"personal crypt", ArenaId::PersonalCrypt, 0, true},
        {"whale belly", ArenaId::WhaleBelly, 0, true},
        {"open ocean", ArenaId::OpenOcean, 0, false},
        {"on a deck", ArenaId::PersonalIsland, 9, false},
    };
    for (const Case& c : cases) {
        CombatantState s = warrior({0.0f, 0.0f, 0.0f});
        cf::ship_id(s) = c.ship;
        EXPECT_EQ(predicts_with_walker_sweep(welcomed(c.arena), s), c.walker) << c.name;
    }
}

// A warrior lying dead or downed is not predicted: whatever the inputs, the
// server's state stands; other phases move.
TEST(PredictionWalker, NoPredictionWhileDeadOrDowned) {
    struct Case { const char* name; uint8_t phase; bool moves; };
    const Case cases[] = {
        {"ready", combat_phase::kReady, true},
        {"dead", combat_phase::kShattered, false},
        {"downed", combat_phase::kDowned, false},
    };
    for (const Case& c : cases) {
        ClientLocomotionState mem;
        CombatantState s = warrior({0.0f, 0.05f, 0.0f});
        cf::status_flags(s) = cf::kStatusGrounded;
        s.phase = static_cast<CombatPhase>(c.phase);
        const CombatantState before = s;
        EXPECT_EQ(predicts_locomotion(s), c.moves) << c.name;
        for (int i = 0; i < 30; ++i)
            predict_step_self_locomotion(welcomed(ArenaId::TempleCourtyard), mem, tuning_for(ArenaId::TempleCourtyard),
                                         s, 0.0f, 1.0f, kBtnSprint, 0.0f, nullptr, nullptr, 0, nullptr);
        if (c.moves) {
            EXPECT_GT(hspeed(s.vel), 1.0f) << c.name;
        } else {
            EXPECT_EQ(s, before) << c.name;
        }
    }
}

// The boxes the walker meets are rebuilt when the arena changes: a memory
// that walked the hub walks the courtyard exactly as a fresh one does.
TEST(PredictionWalker, AnotherArenaRebuildsTheWalkersWorld) {
    const auto walk = [](ClientLocomotionState& mem, ArenaId arena) {
        CombatantState s = warrior({0.0f, 0.05f, 0.0f});
        cf::status_flags(s) = cf::kStatusGrounded;
        for (int i = 0; i < 90; ++i)
            predict_step_self_locomotion(welcomed(arena), mem, tuning_for(arena), s, 0.3f, 1.0f, kBtnSprint, 0.0f,
                                         nullptr, nullptr, 0, nullptr);
        return s;
    };
    ClientLocomotionState carried;
    walk(carried, ArenaId::GraveyardHub);
    ASSERT_EQ(carried.walker_key.arena, ArenaId::GraveyardHub);
    const CombatantState after = walk(carried, ArenaId::TempleCourtyard);
    EXPECT_EQ(carried.walker_key.arena, ArenaId::TempleCourtyard);
    ClientLocomotionState fresh;
    EXPECT_EQ(after, walk(fresh, ArenaId::TempleCourtyard));
    EXPECT_EQ(carried.walker_arena_boxes.size(), fresh.walker_arena_boxes.size());
}

TEST(PredictionAgreement, SwimmingMatchesTheSharedRules) {
    ClientLocomotionState mem;
    const ClientLocomotionContext ctx = welcomed(ArenaId::OpenOcean);
    const ReraTuning t = tuning_for(ArenaId::OpenOcean);
    CombatantState p = warrior({400.0f, -3.0f, 400.0f});
    p.skull_variant = 1;
    p.flags = 0;
    CombatantState r = p;
    for (int i = 0; i < 120; ++i) {
        const float fwd = i < 60 ? 1.0f : 0.0f;
        predict_step_self_locomotion(ctx, mem, t, p, 0.0f, fwd, 0, 0.0f, nullptr, nullptr, 0, nullptr);
        const AquaticEnvSample S =
            evaluate_aquatic_environment(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, r, nullptr, 0);
        ASSERT_TRUE(integrate_aquatic_velocity(r, S, 0.0f, fwd, 0, false, kDt, t, nullptr, 0));
        r.pos = r.pos + r.vel / 60.0f;
        CombatantState probe;
        probe.pos = r.pos;
        probe.skull_variant = r.skull_variant;
        resolve_aquatic_vertical_bounds(
            r, evaluate_aquatic_environment(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, probe, nullptr, 0), 0);
        ASSERT_EQ(p, r) << i;
    }
}

TEST(PredictionSwim, OpenOceanClamp) {
    ClientLocomotionState mem;
    const ClientLocomotionContext ctx = welcomed(ArenaId::OpenOcean);
    CombatantState s = warrior({11999.99f, -3.0f, -11999.99f});
    s.skull_variant = 1;
    s.flags = 0;
    s.yaw = 0.7853982f;  // facing -x, -z... stick pushes out of the square
    s.vel = {6.0f, 0.0f, -6.0f};
    for (int i = 0; i < 30; ++i)
        predict_step_self_locomotion(ctx, mem, tuning_for(ArenaId::OpenOcean), s, 1.0f, -1.0f, 0, 0.0f, nullptr,
                                     nullptr, 0, nullptr);
    EXPECT_LE(s.pos.x, kOceanSwimBoundM);
    EXPECT_GE(s.pos.z, -kOceanSwimBoundM);
    EXPECT_NE(cf::stance_flags(s) & cf::kStanceSwimming, 0);
}

TEST(PredictionSwim, WaterEntryKeepsHeightAndLosesFivePercent) {
    ClientLocomotionState mem;
    // Off the hub's shore: deep sea water, floor well below.
    const Vec3 at{150.0f, 0.0f, -150.0f};
    const IslandWaterColumn col = sample_island_water_column(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, at, 0);
    ASSERT_TRUE(col.in_water);
    ASSERT_GT(col.surface_y - col.floor_y, 3.0f);
    const ClientLocomotionContext ctx = offline(2);
    const ReraTuning t = tuning_for(ArenaId::GraveyardHub);
    CombatantState s = warrior({at.x, col.surface_y - 0.1f, at.z});
    s.skull_variant = 1;
    s.flags = 0;
    s.vel = {4.0f, -12.0f, 0.0f};
    // What the land rule alone makes of the tick.
    CombatantState ref = s;
    integrate_character_velocity(ref, 0, 0, 0, kDt, t, nullptr, 0);
    const float yi = s.pos.y + ref.vel.y * kPredictDt;  // the move of the tick, as the region's mover makes it
    ASSERT_LE(yi, col.surface_y - 0.3f);
    predict_step_self_locomotion(ctx, mem, t, s, 0, 0, 0, 0.0f, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(s.pos.y, yi);                    // its own motion, not the floor
    EXPECT_EQ(s.vel.y, ref.vel.y);
    EXPECT_EQ(s.vel.x, ref.vel.x * 0.95f);     // 5% of the horizontal speed lost
    EXPECT_EQ(cf::status_flags(s) & cf::kStatusGrounded, 0);
    // The open ocean keeps the horizontal speed.
    const ClientLocomotionContext ocean = welcomed(ArenaId::OpenOcean);
    CombatantState o = warrior({400.0f, 0.0f, 400.0f});
    const IslandWaterColumn oc =
        sample_island_water_column(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, o.pos, 0);
    ASSERT_TRUE(oc.in_water);
    o.pos.y = oc.surface_y - 0.1f;
    o.flags = 0;
    o.vel = {4.0f, -12.0f, 0.0f};
    CombatantState oref = o;
    integrate_character_velocity(oref, 0, 0, 0, kDt, tuning_for(ArenaId::OpenOcean), nullptr, 0);
    predict_step_self_locomotion(ocean, mem, tuning_for(ArenaId::OpenOcean), o, 0, 0, 0, 0.0f, nullptr, nullptr,
                                 0, nullptr);
    EXPECT_EQ(o.vel.x, oref.vel.x);
}

SkeletalMountNet steed_at(Vec3 p) {
    SkeletalMountNet m;
    m.mount_id = 77;
    m.position = p;
    m.mount_flags = mount_fields::kGrounded;
    return m;
}

TEST(PredictionRiding, RiderFollowsSteedAndReinsRear) {
    ClientLocomotionState mem;
    const ClientLocomotionContext ctx = offline(0);
    const ReraTuning t = tuning_for(ArenaId::TempleCourtyard);
    SkeletalMountNet m = steed_at({0.0f, 0.0f, 0.0f});
    m.velocity = {0.0f, 0.0f, -6.0f};
    CombatantState s = warrior({0, 0, 0});
    s.mount_id = 77;
    cf::stance_flags(s) = cf::kStanceSwimming;
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, -1.0f, 0, 0.0f, nullptr, nullptr, 0, &m);
    EXPECT_NE(m.mount_flags & mount_fields::kRearing, 0);
    EXPECT_LT(m.motion_timer, kMountRearStart);  // decays from this tick on
    EXPECT_LT(hspeed(m.velocity), 6.0f * 0.35f + 0.01f);
    const SkeletalMountRigAnchors rig =
        evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    EXPECT_EQ(s.pos, (rig.saddle_position - Vec3{0.0f, kRiderBelowSaddle_m, 0.0f}));
    EXPECT_EQ(s.vel, m.velocity);
    EXPECT_EQ((s.flags & cf::kStatusGrounded) != 0, (m.mount_flags & mount_fields::kGrounded) != 0);
    EXPECT_EQ(cf::stance_flags(s), 0);
    // A second pull before the timer runs out does nothing.
    m.velocity = {0.0f, 0.0f, -6.0f};
    const uint8_t timer = m.motion_timer;
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, -1.0f, 0, 0.0f, nullptr, nullptr, 0, &m);
    EXPECT_LT(m.motion_timer, timer);
    EXPECT_GT(hspeed(m.velocity), 5.0f);
    // A steed record with another id is not ridden.
    SkeletalMountNet other = steed_at({5, 0, 5});
    other.mount_id = 78;
    const SkeletalMountNet before = other;
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, 1.0f, 0, 0.0f, nullptr, nullptr, 0, &other);
    EXPECT_EQ(other, before);
}

TEST(PredictionRiding, CallersSprintLatchAndSameRulesAsTheServer) {
    ClientLocomotionState mem;
    EXPECT_FALSE(mem.mount_sprint_latch);
    const ClientLocomotionContext ctx = offline(0);
    const ReraTuning t = tuning_for(ArenaId::TempleCourtyard);
    // The ground under the steed as the prediction finds it (no water, no level).
    const auto ground = [](const SkeletalMountNet& sm) {
        return arena_support_floor_y_raw_ext(ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0, sm.position.x,
                                             sm.position.z, sm.position.y + 0.8f, nullptr, 0, nullptr, 0, 0);
    };
    SkeletalMountNet m = steed_at({0, 0, 0});
    SkeletalMountNet ref = m;
    CombatantState s = warrior({0, 0, 0});
    s.mount_id = 77;
    float g = 0.0f;
    // Tick 1: a fresh sprint press at forward 0.5 steers with throttle 1.
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, 0.5f, kBtnSprint, 0.0f, nullptr, nullptr, 0, &m);
    g = ground(ref);
    step_skeletal_mount_kinematics(ref, true, s.yaw, 0.0f, 1.0f, kBtnSprint, kDt, ArenaId::TempleCourtyard,
                                   IslandBiome::HomeFjord, g, false, -100000.0f, 0);
    EXPECT_EQ(m, ref);
    EXPECT_TRUE(mem.mount_sprint_latch);
    // Tick 2: sprint still held, throttle is the stick again.
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, 0.5f, kBtnSprint, 0.0f, nullptr, nullptr, 0, &m);
    g = ground(ref);
    step_skeletal_mount_kinematics(ref, true, s.yaw, 0.0f, 0.5f, kBtnSprint, kDt, ArenaId::TempleCourtyard,
                                   IslandBiome::HomeFjord, g, false, -100000.0f, 0);
    EXPECT_EQ(m, ref);
    // The latch belongs to the caller's record, not to the steed: another
    // steed ridden next (or a replayed tick) sees the press as already held.
    SkeletalMountNet m2 = steed_at({3, 0, 3});
    m2.mount_id = 77;
    SkeletalMountNet ref2 = m2;
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, 0.5f, kBtnSprint, 0.0f, nullptr, nullptr, 0, &m2);
    g = ground(ref2);
    step_skeletal_mount_kinematics(ref2, true, s.yaw, 0.0f, 0.5f, kBtnSprint, kDt, ArenaId::TempleCourtyard,
                                   IslandBiome::HomeFjord, g, false, -100000.0f, 0);
    EXPECT_EQ(m2, ref2);
    // Releasing clears the latch; pulling back strips the gallop bit.
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, -0.5f, kBtnSprint, 0.0f, nullptr, nullptr, 0, &m2);
    g = ground(ref2);
    step_skeletal_mount_kinematics(ref2, true, s.yaw, 0.0f, -0.5f, 0, kDt, ArenaId::TempleCourtyard,
                                   IslandBiome::HomeFjord, g, false, -100000.0f, 0);
    EXPECT_EQ(m2, ref2);
    EXPECT_TRUE(mem.mount_sprint_latch);
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, 0.0f, 0, 0.0f, nullptr, nullptr, 0, &m2);
    EXPECT_FALSE(mem.mount_sprint_latch);

    // Another record is another latch. A record latched by its owner keeps
    // the stick's throttle for a held press; stepping it leaves a fresh
    // record alone, which then takes the same press as new.
    ClientLocomotionState other;
    mem.mount_sprint_latch = true;
    // Steeds already near the half-stick gallop, so that the throttle shows in
    // one tick (the speed change per tick is capped).
    SkeletalMountNet m4 = steed_at({-3, 0, 3});
    m4.velocity = {0.0f, 0.0f, -5.8f};
    SkeletalMountNet m3 = m4;
    // The prediction's tick through a record against the shared rule stepped
    // with the throttle the record should give.
    const auto held_press = [&](ClientLocomotionState& rec, SkeletalMountNet& sm, float want_throttle) {
        SkeletalMountNet want = sm;
        predict_step_self_locomotion(ctx, rec, t, s, 0.0f, 0.5f, kBtnSprint, 0.0f, nullptr, nullptr, 0, &sm);
        step_skeletal_mount_kinematics(want, true, s.yaw, 0.0f, want_throttle, kBtnSprint, kDt,
                                       ArenaId::TempleCourtyard, IslandBiome::HomeFjord, ground(want), false,
                                       -100000.0f, 0);
        EXPECT_EQ(sm, want);
    };
    held_press(mem, m4, 0.5f);
    EXPECT_FALSE(other.mount_sprint_latch);
    held_press(other, m3, 1.0f);
    EXPECT_TRUE(other.mount_sprint_latch);
    EXPECT_NE(m3, m4);
}

TEST(PredictionRiding, SteedWaterUsesTheFixedBiomeAndSeed) {
    ClientLocomotionState mem;
    // On the biome island the steed's water is sampled with biome 1 and seed
    // 0 whatever the island's biome and seed; compare with the shared rule fed
    // the same way.
    const uint64_t seed = 0x1234567ull;
    const ClientLocomotionContext ctx = welcomed(ArenaId::BiomeIsland, 3, seed);
    const ReraTuning t = tuning_for(ArenaId::BiomeIsland);
    const Vec3 at{0.0f, -3.0f, -180.0f};  // off the island's shore
    const IslandWaterColumn col = sample_island_water_column(ArenaId::BiomeIsland, IslandBiome::Earth, 0, at, 0);
    SkeletalMountNet m = steed_at(at);
    SkeletalMountNet ref = m;
    CombatantState s = warrior(at);
    s.mount_id = 77;
    predict_step_self_locomotion(ctx, mem, t, s, 0.0f, 1.0f, 0, 0.0f, nullptr, nullptr, 0, &m);
    const float g = col.in_water ? ocean_bathymetry_height(ArenaId::BiomeIsland, IslandBiome::Fire, seed, at.x, at.z,
                                                           at.y + 0.8f, nullptr, nullptr)
                                 : 0.0f;
    ASSERT_TRUE(col.in_water);
    step_skeletal_mount_kinematics(ref, true, s.yaw, 0.0f, 1.0f, 0, kDt, ArenaId::BiomeIsland, IslandBiome::Fire, g,
                                   true, col.surface_y, seed);
    EXPECT_EQ(m, ref);
}

}  // namespace
}  // namespace tw
