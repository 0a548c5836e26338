#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iterator>
#include <string>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/combat/projectiles.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/mount_rig.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"
#include "server/physics/support/body_records.h"

namespace tw {
namespace {

using region_test::kQuietHubSpot;
using region_test::make_region;
using region_test::place_player;

void run(ArenaSim& sim, int ticks) {
    for (int i = 0; i < ticks; ++i) sim.step();
}

TEST(RegionTick, EmptyStepAdvancesOneTickAndOnePhysicsStep) {
    auto sim = make_region();
    sim->step();
    EXPECT_EQ(sim->tick, 1u);
    EXPECT_EQ(phys::world_step_count_for_test(sim->world), 1u);
    EXPECT_EQ(sim->last_island_count, 0u);
    EXPECT_TRUE(sim->events.empty());
    EXPECT_GE(sim->last_physics_ms, 0.0);
    run(*sim, 9);
    EXPECT_EQ(sim->tick, 10u);
    EXPECT_EQ(phys::world_step_count_for_test(sim->world), 10u);
}

TEST(RegionTick, GhostsLiveEighteenTicksPastTheirLastSighting) {
    struct Case {
        const char* name;
        uint32_t last_seen;
        bool survives;
    };
    // The step below runs tick 100.
    const Case cases[] = {
        {"seen 18 ticks ago", 82, true},
        {"seen 19 ticks ago", 81, false},
        {"seen this tick", 100, true},
        // 116 ticks ago, counted across the wrap of the tick counter.
        {"seen near the top of the counter before it wrapped", 0xFFFFFFF0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->tick = 99;
        sim->ghost_combatants[7].last_seen_tick = c.last_seen;
        sim->ghost_ships[8].last_seen_tick = c.last_seen;
        sim->step();
        EXPECT_EQ(sim->ghost_combatants.count(7), c.survives ? 1u : 0u);
        EXPECT_EQ(sim->ghost_ships.count(8), c.survives ? 1u : 0u);
    }
}

TEST(RegionTick, LoosePropLifetimes) {
    struct Case {
        const char* name;
        PropKind kind;
        float burn_s;
        uint8_t pinned;
        float lifetime_s;
    };
    const Case cases[] = {
        {"plain", 5, 0.0f, 0, 25.0f},
        {"pinned", 5, 0.0f, 1, 35.0f},
        {"burning brand", kPropBurningBrand, 1000.0f, 0, 45.0f},
        {"burning and pinned", kPropBurningBrand, 1000.0f, 1, 45.0f},
        {"brand burnt out", kPropBurningBrand, 0.0f, 0, 25.0f},
    };
    // All in one region, held still high above the hub so only age removes them.
    auto sim = make_region();
    std::vector<uint64_t> ids;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Vec3 at{kQuietHubSpot.x + 3.0f * static_cast<float>(k), 120.0f, kQuietHubSpot.z};
        ids.push_back(sim->spawn_prop(cases[k].kind, Transform{at, Quat{}}, Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 0, 0,
                                      0, kNoBone, 0, 0, 0));
        ArenaSim::LooseProp& p = sim->loose_props.back();
        p.burn_s = cases[k].burn_s;
        p.pinned = cases[k].pinned;
        phys::body_disable(p.body);
    }
    auto alive = [&](uint64_t id) {
        for (const ArenaSim::LooseProp& p : sim->loose_props) {
            if (p.net.id == id) return true;
        }
        return false;
    };
    for (float check_s : {24.9f, 25.1f, 34.9f, 35.1f, 44.9f, 45.1f}) {
        run(*sim, static_cast<int>(check_s * 60.0f) - static_cast<int>(sim->tick));
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].name);
            EXPECT_EQ(alive(ids[k]), check_s < cases[k].lifetime_s) << "at " << check_s << " s";
        }
    }
}

// A burning brand anywhere under the hub's waterfall curtain (4.2 m either
// side of x = -118, 12.75 m of z = 34, up to 33.85 m) goes out within a tick,
// at its edge too, where the falling sheet itself does not reach; one beside
// the curtain burns on.
TEST(RegionTick, AWaterfallCurtainPutsABurningBrandOut) {
    struct Case {
        const char* name;
        Vec3 at;
        bool doused;
    };
    for (const Case& c : {Case{"under the curtain", {-118.0f, 30.0f, 34.0f}, true},
                          Case{"at the curtain's edge", {-122.0f, 20.0f, 30.0f}, true},
                          Case{"beside it", {-125.0f, 30.0f, 34.0f}, false}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->spawn_prop(kPropBurningBrand, Transform{c.at, Quat{}}, Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 0, 0, 0,
                        kNoBone, 0, 0, 0);
        ArenaSim::LooseProp& p = sim->loose_props.back();
        p.burn_s = 100.0f;
        phys::body_disable(p.body);
        run(*sim, 1);
        bool doused = false;
        for (const auto& e : sim->events) doused |= e.kind == CombatEventKind::FireDoused;
        EXPECT_EQ(doused, c.doused);
        EXPECT_EQ(sim->loose_props.back().burn_s == 0.0f, c.doused);
    }
}

TEST(RegionTick, KillPlaneOfLooseProps) {
    struct Case {
        const char* name;
        uint8_t layout_active;
        float y;
        bool survives;
    };
    const Case cases[] = {
        {"above -12", 0, -11.9f, true},
        {"below -12", 0, -12.1f, false},
        {"level: above its floor - 3", 1, -14.4f, true},
        {"level: below its floor - 3", 1, -14.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->arena = ArenaId::EmptyCryptCell;  // no floors pushed under props here
        sim->layout_active = c.layout_active;
        sim->spawn_prop(5, Transform{Vec3{0.0f, c.y, 0.0f}, Quat{}}, Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 0, 0, 0,
                        kNoBone, 0, 0, 0);
        const phys::BodyId body = sim->loose_props.back().body;
        phys::body_disable(body);
        sim->step();
        EXPECT_EQ(sim->loose_props.size(), c.survives ? 1u : 0u);
        EXPECT_EQ(phys::body_is_valid(body), c.survives);
    }
}

TEST(RegionTick, TimersCountDownAndExpire) {
    auto sim = make_region();
    sim->alarm_level = 0.5f;
    sim->tracer_cooldowns[1] = 0.02f;
    sim->tracer_cooldowns[2] = kRegionDt;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kQuietHubSpot);
    s.swing_hit_timer = 0.02f;
    s.swing_hits = {42};
    ArenaSim::CombatantSlot& dead = place_player(*sim, 1, kQuietHubSpot + Vec3{5.0f, 0.0f, 0.0f});
    dead.state.phase = CombatPhase::Shattered;
    dead.swing_hit_timer = 5.0f;
    dead.swing_hits = {43};
    sim->salvaged_wrecks[3] = 0.02f;

    sim->step();
    EXPECT_FLOAT_EQ(sim->alarm_level, 0.5f - 0.0013333333f);
    EXPECT_EQ(sim->tracer_cooldowns.count(1), 1u);
    EXPECT_EQ(sim->tracer_cooldowns.count(2), 0u);
    EXPECT_EQ(s.swing_hits.size(), 1u);
    EXPECT_TRUE(dead.swing_hits.empty());
    EXPECT_EQ(dead.swing_hit_timer, 0.0f);
    EXPECT_EQ(sim->salvaged_wrecks.count(3), 1u);

    sim->step();
    EXPECT_EQ(sim->tracer_cooldowns.count(1), 0u);
    EXPECT_TRUE(s.swing_hits.empty());
    EXPECT_EQ(sim->salvaged_wrecks.count(3), 1u) << "a salvaged wreck stays salvaged";

    sim->alarm_level = 0.001f;
    sim->step();
    EXPECT_EQ(sim->alarm_level, 0.0f);
}

TEST(RegionTick, SeveredKelpRisesAgesAndGoes) {
    auto sim = make_region();
    procgen::KelpCutRecord old_piece;
    old_piece.stalk_id = 1;
    old_piece.age = 89.99f;
    procgen::KelpCutRecord deep;
    deep.stalk_id = 2;
    deep.base = Vec3{0.0f, -20.0f, 0.0f};  // far under water: room to rise
    deep.cut_height = 1.0f;
    deep.severed_length = 2.0f;
    deep.drift = 0.05f;
    procgen::KelpCutRecord shallow = deep;
    shallow.stalk_id = 3;
    shallow.base.y = 1.0f;  // its cap is 0: it does not rise
    sim->cut_kelp.push(old_piece);
    sim->cut_kelp.push(deep);
    sim->cut_kelp.push(shallow);
    sim->step();
    ASSERT_EQ(sim->cut_kelp.size(), 2u);
    EXPECT_EQ(sim->cut_kelp.records[0].stalk_id, 2);
    EXPECT_EQ(sim->cut_kelp.records[1].stalk_id, 3);
    EXPECT_FLOAT_EQ(sim->cut_kelp.records[0].drift, 0.05f + 0.024166668f);
    EXPECT_EQ(sim->cut_kelp.records[1].drift, 0.05f);
    EXPECT_FLOAT_EQ(sim->cut_kelp.records[0].age, kRegionDt);
}

TEST(RegionTick, CombatIslandsJoinWithinThirtyTwoMetresInPlan) {
    struct Case {
        const char* name;
        Vec3 offset;
        uint64_t islands;
    };
    const Case cases[] = {
        {"32 m apart, 100 m above", {32.0f, 100.0f, 0.0f}, 1},
        {"just past 32 m", {32.01f, 0.0f, 0.0f}, 2},
        {"diagonal inside", {20.0f, 0.0f, 20.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        place_player(*sim, 0, kQuietHubSpot);
        place_player(*sim, 5, kQuietHubSpot + c.offset);
        sim->step();
        EXPECT_EQ(sim->last_island_count, c.islands);
    }
}

TEST(RegionTick, OverlappingCombatantsArePushedApart) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& a = place_player(*sim, 0, kQuietHubSpot);
    ArenaSim::CombatantSlot& b = place_player(*sim, 1, kQuietHubSpot + Vec3{0.5f, 0.0f, 0.0f});
    ArenaSim::CombatantSlot& c = place_player(*sim, 2, kQuietHubSpot + Vec3{0.0f, 0.0f, 10.0f});
    ArenaSim::CombatantSlot& d = place_player(*sim, 3, kQuietHubSpot + Vec3{1.0f, 0.0f, 10.0f});
    sim->step();
    EXPECT_NEAR(a.state.pos.x, kQuietHubSpot.x - 0.11f, 1e-4f);
    EXPECT_NEAR(b.state.pos.x, kQuietHubSpot.x + 0.5f + 0.11f, 1e-4f);
    EXPECT_EQ(c.state.pos.x, kQuietHubSpot.x);  // 1.0 m apart: no contact (0.72 m)
    EXPECT_EQ(d.state.pos.x, kQuietHubSpot.x + 1.0f);
}

// Five players closer than their contact distance and one far off in an island
// of its own. The pairwise pushes run in slot order and each pair sees where
// the pushes before it left both (golden bits of the knot after one pass);
// every member then gets the pose of its final state, inline or on workers.
TEST(RegionTick, CrowdedKnotSeparatesInSlotOrderAndPosesEveryMember) {
    struct Spot {
        int slot;
        float dx, dz;
    };
    constexpr Spot kKnot[] = {{0, 0.0f, 0.0f}, {1, 0.3f, 0.1f}, {2, 0.1f, 0.4f}, {4, -0.2f, 0.2f},
                              {6, 0.35f, 0.5f}, {9, 90.0f, 0.0f}};
    // x and z bit patterns after the pass, in kKnot's order.
    constexpr uint32_t kGolden[][2] = {{0xC1A21110u, 0xC28CA700u}, {0xC19AD70Fu, 0xC28C0C94u},
                                       {0xC19FB6C9u, 0xC28A24FEu}, {0xC1A2D580u, 0xC28B7AADu},
                                       {0xC19C2532u, 0xC28B465Bu}, {0x428C0000u, 0xC28C0000u}};
    for (size_t workers : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(workers);
        auto sim = make_region();
        sim->island_pool.set_worker_count(workers);
        for (const Spot& p : kKnot) {
            place_player(*sim, p.slot, Vec3{kQuietHubSpot.x + p.dx, kQuietHubSpot.y, kQuietHubSpot.z + p.dz});
        }
        sim->partition_combat_islands();
        ASSERT_EQ(sim->last_island_count, 2u);
        sim->separate_and_pose_pass();
        for (size_t k = 0; k < std::size(kKnot); ++k) {
            const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(kKnot[k].slot)];
            EXPECT_EQ(std::bit_cast<uint32_t>(s.state.pos.x), kGolden[k][0]) << "slot " << kKnot[k].slot;
            EXPECT_EQ(std::bit_cast<uint32_t>(s.state.pos.z), kGolden[k][1]) << "slot " << kKnot[k].slot;
            const SkeletonPose want = evaluate_skeleton_pose(s.state, sim->tuning);
            const SkeletonPose& got = sim->poses[static_cast<size_t>(kKnot[k].slot)];
            for (int b = 0; b < kBoneCount; ++b) {
                EXPECT_EQ(std::memcmp(&got.bones[b].pos, &want.bones[b].pos, sizeof(Vec3)), 0)
                    << "slot " << kKnot[k].slot << " bone " << b;
            }
        }
        sim->island_pool.shutdown();
    }
}


// ---- where deck combatants and riders stand ----

// High over the courtyard, clear of its walls: a striker (slot 0, team 1); a
// combatant on the deck of a turned, pitching and rolling ship under way
// (slot 1); and a rider on a steed at a trot (slot 2). The ship and the steed
// keep still for the test; what moves is only what their records say.
struct DeckAndSaddle {
    static constexpr int kStriker = 0, kDeck = 1, kRider = 2;
    static constexpr uint64_t kSteedId = 4242;
    std::unique_ptr<ArenaSim> sim = make_region();
    explicit DeckAndSaddle(size_t workers = 0) {
        sim->set_arena(ArenaId::TempleCourtyard);
        sim->island_pool.set_worker_count(workers);
        const uint64_t ship_id =
            region_test::hang_test_ship(*sim, Vec3{24.0f, 40.0f, -18.0f}, 2.3f, ShipHullClass::ArgonautGalley);
        ShipState& ship = sim->find_ship(ship_id)->net;
        ship.pitch = 0.07f;
        ship.roll = -0.11f;
        ship.vel = Vec3{4.5f, 0.0f, -2.0f};
        shipf::yaw_rate(ship) = 0.3f;
        ArenaSim::CombatantSlot& deck = place_player(*sim, kDeck, Vec3{0.8f, 1.4f, -1.5f});
        deck.state.parent_ship_id = ship_id;
        deck.state.yaw = 0.6f;
        SkeletalMountNet steed;
        steed.mount_id = kSteedId;
        steed.position = Vec3{-16.0f, 40.0f, 9.0f};
        steed.velocity = Vec3{2.6f, 0.0f, 1.2f};
        steed.yaw = -1.1f;
        steed.gait_phase = 0.8f;
        steed.mount_value = 180.0f;
        steed.mount_flags = mount_fields::kGrounded;
        ArenaSim::CombatantSlot& rider = place_player(*sim, kRider, Vec3{});
        steed.rider_id = rider.state.entity_id;
        sim->mounts.push_back(steed);
        rider.state.mount_id = kSteedId;
        rider.state.yaw = -1.0f;
        rider.state.vel = steed.velocity;
        // Where the mounted step leaves a rider: 0.78 m under the saddle.
        const Vec3 saddle = evaluate_skeletal_mount_rig(steed, sim->arena, IslandBiome::HomeFjord, 0).saddle_position;
        rider.state.pos = saddle - Vec3{0.0f, kRiderBelowSaddle_m, 0.0f};
        for (int v : {kDeck, kRider}) {
            ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(v)];
            s.state.team = 2;
            s.state.hp = 1000.0f;
            s.max_hp = 1000.0f;
        }
        ArenaSim::CombatantSlot& striker = place_player(*sim, kStriker, Vec3{});
        striker.state.team = 1;
        striker.state.custom_class = 1;
        striker.state.main_weapon = 0;
        striker.state.offhand = 0;
        cf::enter_phase(striker.state, sf::kPhaseRelease, 0.3f);
        cf::set_attack(striker.state, 1);
        striker.state.phase_timer = 0.15f;  // past the early release that glances side cuts
        for (int i = 0; i < 3; ++i) sim->create_bone_bodies(i);
    }
    // The pose the client draws of a slot: its own pose, seated on the
    // saddle of its steed, or carried into the world by its ship.
    SkeletonPose drawn(int slot) const {
        const CombatantState& s = sim->slots[static_cast<size_t>(slot)].state;
        SkeletonPose pose = evaluate_skeleton_pose(s, sim->tuning);
        if (const SkeletalMountNet* m = sim->find_mount(s.mount_id)) {
            apply_mounted_rider_pose(s, *m, evaluate_skeletal_mount_rig(*m, sim->arena, IslandBiome::HomeFjord, 0),
                                     pose);
        }
        if (const ArenaSim::ShipSlot* ship = sim->find_ship(s.parent_ship_id))
            pose = transform_skeleton_pose(ship_world_transform(ship->net), pose);
        return pose;
    }
    // The tick's pose stage: the islands, the pose pass, the bone bodies.
    void pose_stage() {
        sim->partition_combat_islands();
        sim->separate_and_pose_pass();
        for (int i = 0; i < 3; ++i) sim->sync_bone_bodies(i, sim->poses[static_cast<size_t>(i)]);
    }
    // The striker 1.3 m off `at` in plan, facing it, at its height less 1.3 m.
    void stand_striker_by(const Vec3& at, const Vec3& from_dir) {
        CombatantState& st = sim->slots[kStriker].state;
        st.pos = at + from_dir * 1.3f - Vec3{0.0f, 1.3f, 0.0f};
        st.yaw = std::atan2(-(at.x - st.pos.x), -(at.z - st.pos.z));
    }
    // The first hit event on a target, or null.
    const CombatEventMsg* first_hit_on(int slot) const {
        const uint64_t id = sim->slots[static_cast<size_t>(slot)].state.entity_id;
        for (const CombatEventMsg& e : sim->events)
            if (e.kind == CombatEventKind::Hit && e.target_id == id) return &e;
        return nullptr;
    }
};

std::string where_text(const Vec3& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Bone by bone the server poses both where the client draws them, inline and
// on the workers' lanes.
TEST(RegionTick, PosePassStandsDeckCombatantsAndRidersWhereTheyAreDrawn) {
    for (size_t workers : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(workers);
        DeckAndSaddle d(workers);
        d.pose_stage();
        for (int slot : {DeckAndSaddle::kDeck, DeckAndSaddle::kRider}) {
            const SkeletonPose want = d.drawn(slot);
            const SkeletonPose& got = d.sim->poses[static_cast<size_t>(slot)];
            for (int b = 0; b < kBoneCount; ++b) {
                EXPECT_TRUE(got.bones[b].pos == want.bones[b].pos)
                    << "slot " << slot << " bone " << b << " posed at " << where_text(got.bones[b].pos) << ", drawn at "
                    << where_text(want.bones[b].pos);
                EXPECT_TRUE(got.bones[b].rot == want.bones[b].rot) << "slot " << slot << " bone " << b;
            }
            EXPECT_TRUE(got.chest_point == want.chest_point) << "slot " << slot;
            EXPECT_TRUE(got.blade_points[5] == want.blade_points[5]) << "slot " << slot;
        }
        d.sim->island_pool.shutdown();
    }
}

// The re-poses between passes (boarding, fresh bone bodies, a severed limb)
// leave the pose and the bone bodies in the world too, so the hits later in
// the same tick still find the deck hand where it is drawn.
TEST(RegionTick, RePosesBetweenPassesKeepTheDeckHandInTheWorld) {
    struct Case {
        const char* name;
        void (*repose)(ArenaSim&, int slot);
        bool stores_pose;  // false: only the bone bodies are placed
    };
    for (const Case& c : std::initializer_list<Case>{
             {"boarding", [](ArenaSim& sim, int slot) {
                  const CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
                  sim.set_combatant_ship_attachment(st.entity_id, st.parent_ship_id, st.pos, Vec3{}, st.yaw, 0.0f,
                                                    false);
              }, true},
             {"fresh bone bodies", [](ArenaSim& sim, int slot) { sim.create_bone_bodies(slot); }, false},
             {"a severed forearm", [](ArenaSim& sim, int slot) {
                  sim.sever_bones(slot, 1u << 5, Vec3{1.0f, 0.0f, 0.0f}, 3.0f, sim.poses[static_cast<size_t>(slot)]);
              }, true},
         }) {
        SCOPED_TRACE(c.name);
        DeckAndSaddle d;
        c.repose(*d.sim, DeckAndSaddle::kDeck);
        const SkeletonPose want = d.drawn(DeckAndSaddle::kDeck);
        const SkeletonPose& got = d.sim->poses[DeckAndSaddle::kDeck];
        const ArenaSim::CombatantSlot& s = d.sim->slots[DeckAndSaddle::kDeck];
        for (int b = 0; b < kBoneCount; ++b) {
            if (c.stores_pose) {
                EXPECT_TRUE(got.bones[b].pos == want.bones[b].pos) << "bone " << b << " posed at "
                                                                   << where_text(got.bones[b].pos) << ", drawn at "
                                                                   << where_text(want.bones[b].pos);
            }
            const phys::BodyId body = s.bone_bodies[static_cast<size_t>(b)];
            if (want.bone_visible[b] == 0 || !phys::body_is_valid(body)) continue;
            const Vec3 p = phys::body_get_position(body);
            EXPECT_LT(length(p - want.bones[b].pos), 1e-4f)
                << "bone body " << b << " at " << where_text(p) << ", drawn at " << where_text(want.bones[b].pos);
        }
    }
}

// A blade swept into a bone as the client draws it, a bolt at the drawn
// chest and an arrow at a drawn bone: each strikes that combatant there.
TEST(RegionTick, BladesAndShotsAimedAtTheDrawnBoneStrikeIt) {
    enum class By { Blade, Bolt, Arrow };
    struct Case {
        const char* name;
        int slot;
        BoneId bone;
        By by;
        uint8_t want_detail;  // the bone for a blade and an arrow; 1 for a bolt
    };
    constexpr int kDeck = DeckAndSaddle::kDeck, kRider = DeckAndSaddle::kRider;
    for (const Case& c : std::initializer_list<Case>{
             {"blade into the deck hand's skull", kDeck, BoneId::Skull, By::Blade, 2},
             {"blade into the rider's shin in the stirrup", kRider, BoneId::LowerLegL, By::Blade, 9},
             {"bolt at the deck hand's chest", kDeck, BoneId::Spine, By::Bolt, 1},
             {"bolt at the rider's chest", kRider, BoneId::Spine, By::Bolt, 1},
             {"arrow into the deck hand's shield arm", kDeck, BoneId::UpperArmL, By::Arrow, 4},
             {"arrow into the rider's right shin", kRider, BoneId::LowerLegR, By::Arrow, 11},
         }) {
        SCOPED_TRACE(c.name);
        DeckAndSaddle d;
        const SkeletonPose drawn = d.drawn(c.slot);
        const Vec3 at = c.by == By::Bolt ? drawn.chest_point : drawn.bones[static_cast<int>(c.bone)].pos;
        // Come at it across the steed or the deck, from +x turned a little.
        const Vec3 from_dir = Vec3{0.96f, 0.0f, 0.28f};
        d.stand_striker_by(at, from_dir);
        d.pose_stage();
        if (c.by == By::Blade) {
            // The tip sweeps 0.35 m sideways this tick, through the bone's
            // centre; the blade trails back towards the striker.
            const Vec3 across{-from_dir.z, 0.0f, from_dir.x};
            SkeletonPose pose = d.sim->poses[DeckAndSaddle::kStriker];
            pose.weapon_attached = true;
            ArenaSim::CombatantSlot& s = d.sim->slots[DeckAndSaddle::kStriker];
            for (int k = 0; k < kBladePointCount; ++k) {
                pose.blade_points[k] = at + from_dir * (0.16f * static_cast<float>(5 - k)) + across * 0.05f;
                s.prev_blade[static_cast<size_t>(k)] = pose.blade_points[k] - across * 0.35f;
            }
            s.prev_blade_valid = 1;
            d.sim->step_blade_tracers(DeckAndSaddle::kStriker, pose);
        } else {
            const bool arrow = c.by == By::Arrow;
            ArenaSim::ProjectileSlot p = region_test::shot_from(*d.sim, DeckAndSaddle::kStriker, arrow ? 12 : 1,
                                                                at + from_dir * 0.5f, from_dir * -60.0f);
            if (arrow) p.net.size = 0.03f;
            EXPECT_TRUE(launch_projectile(*d.sim, p));
            d.sim->step_projectiles_and_barriers();
        }
        const CombatEventMsg* hit = d.first_hit_on(c.slot);
        EXPECT_NE(hit, nullptr) << "nothing struck the combatant where it is drawn";
        if (hit != nullptr) {
            EXPECT_EQ(hit->detail, c.want_detail) << "struck on another bone";
        }
    }
}

}  // namespace
}  // namespace tw
