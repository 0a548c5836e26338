// The A-Life manager: packs and routes in fixed point, the tier-3 patrol and
// fire flight, tier-2 members, the tier transitions with their radii and
// budget, and hand-overs between pods.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "server/sim/alife/alife_manager.h"

namespace tw {
namespace {

using M = MonsterALifeManager;

float flat_ground(float, float) { return 1.5f; }

TEST(AlifeFixedPoint, RoundsAndClamps) {
    EXPECT_EQ(alife_fixed(-2.5f), -25000);
    EXPECT_EQ(alife_fixed(12.34567f), 123457);
    EXPECT_EQ(alife_fixed(-12.34567f), -123457);
    EXPECT_EQ(alife_fixed(1.0e9f), 2147483647);
    EXPECT_EQ(alife_fixed(-1.0e9f), -2147483647);
    EXPECT_EQ(alife_fixed(NAN), 0);
    EXPECT_EQ(alife_fixed(INFINITY), 0);
    EXPECT_FLOAT_EQ(alife_metres(25000), 2.5f);
}

TEST(AlifePacks, SpawnRoutesIdsAndMembers) {
    M m;
    // No route yet: the 40 m square from the spawn point, heading for waypoint 1.
    const uint16_t a = m.spawn_tier3_pack(MonsterPackKind::BarrowHound, Vec3{10, 0, -5}, 9, 0);
    EXPECT_EQ(a, 1);
    ASSERT_EQ(m.routes.size(), 1u);
    EXPECT_EQ(m.routes[0].x[1], 500000);
    EXPECT_EQ(m.routes[0].z[2], 350000);
    const Tier3PackState& p = m.packs[0];
    EXPECT_EQ(p.route_cursor, 1);
    EXPECT_EQ(p.members, 0x01) << "0 members count as 1";
    EXPECT_EQ(p.composure, 220);
    EXPECT_EQ(p.flags, M::kPackSpawned);
    // Route indices wrap; 8 or more members fill the byte.
    m.add_patrol_route({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 1}, Vec3{0, 0, 1}});
    const uint16_t b = m.spawn_tier3_pack(MonsterPackKind::Caravan, Vec3{}, 3, 12);
    EXPECT_EQ(m.find_pack(b)->route_cursor, 1 * 4 + 1);
    EXPECT_EQ(m.find_pack(b)->members, 0xFF);
    EXPECT_EQ(m.spawn_tier3_pack(MonsterPackKind::Caravan, Vec3{}, 0, 5), 3);
    EXPECT_EQ(m.packs.back().members, 0x1F);
    // The id never wraps to 0 nor onto a live pack.
    m.next_pack_id = 0xFFFF;
    EXPECT_EQ(m.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{}, 0, 1), 0xFFFF);
    EXPECT_EQ(m.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{}, 0, 1), 4) << "1, 2 and 3 are taken";
    EXPECT_EQ(m.next_pack_id, 5);
}

TEST(AlifePacks, MonsterStatesByKind) {
    struct Case {
        MonsterPackKind kind;
        uint8_t member;
        const char* name;
        uint8_t loadout, weapon, offhand, style;
    };
    for (const Case& c : std::initializer_list<Case>{
             {MonsterPackKind::PatrolSkeleton, 0, "Patrol Skeleton", 0, 0, 1, 0},
             {MonsterPackKind::PatrolSkeleton, 3, "Patrol Skeleton", 1, 1, 0, 0},
             {MonsterPackKind::BarrowHound, 2, "Barrow Hound", 0, 0, 1, 2},
             {MonsterPackKind::Caravan, 0, "Caravan Necro", 3, 6, 0, 0},
             {MonsterPackKind::Caravan, 1, "Ossuary Guard", 2, 2, 0, 0},
             {MonsterPackKind::CinderRaider, 0, "Cinder Raider", 1, 1, 0, 3},
             {static_cast<MonsterPackKind>(5), 0, "Barrow Hound", 0, 0, 1, 2}}) {
        const CombatantState s = M::build_monster_combatant_state(77, c.kind, c.member, Vec3{1, 2, 3});
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(s.name, c.name);
        EXPECT_EQ(s.loadout, c.loadout);
        EXPECT_EQ(s.main_weapon, c.weapon);
        EXPECT_EQ(s.offhand, c.offhand);
        EXPECT_EQ(monster_combat_style(s), c.style);
        EXPECT_EQ(s.entity_id, 77u);
        EXPECT_EQ(s.flags, 0x81);
        EXPECT_EQ(s.team, 2);
        EXPECT_EQ(s.hp, 100.0f);
        EXPECT_EQ(s.pos, (Vec3{1, 2, 3}));
    }
}

TEST(AlifeTier3, PatrolAndFireFlight) {
    M m;
    m.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{0, 0, 0}, 0, 3);
    // One 5 s step: 17 m along x toward waypoint 1 at (40, 0).
    m.step_tier3_range(0, 10, 5.0f, nullptr, 0);
    Tier3PackState& p = m.packs[0];
    EXPECT_EQ(p.x, 170000);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(p.vx, 340);
    EXPECT_EQ(p.route_cursor, 1);
    // 6 m short of it after the second step: the third moves the cursor on and stays.
    m.step_tier3_range(0, 1, 5.0f, nullptr, 0);
    EXPECT_EQ(p.x, 340000);
    EXPECT_EQ(p.route_cursor, 1);
    m.step_tier3_range(0, 1, 5.0f, nullptr, 0);
    EXPECT_EQ(p.x, 340000);
    EXPECT_EQ(p.route_cursor, 2);
    // Within 6 m of the target: the cursor advances and the pack stays.
    p.x = 400000;
    p.z = 350000;
    m.step_tier3_range(0, 1, 5.0f, nullptr, 0);
    EXPECT_EQ(p.route_cursor, 3);
    EXPECT_EQ(p.z, 350000);
    // A fire 10 m east of the pack: it flees west at 5.8 m/s, losing composure
    // down to 40, and takes up its route again outside every zone.
    const WildfireHazardZone fire{100000, 0, 80000};
    const uint8_t want[] = {202, 184, 166, 148, 130, 112, 94, 76, 58, 40, 40};
    for (uint8_t w : want) {
        p.x = 0;
        p.z = 0;
        m.step_tier3_range(0, 1, 5.0f, &fire, 1);
        EXPECT_EQ(p.composure, w);
        EXPECT_EQ(p.x, -290000);
        EXPECT_EQ(p.z, 0);
    }
    EXPECT_EQ(p.flags & M::kPackFledFire, M::kPackFledFire);
    EXPECT_EQ(p.vx, -580);
    // Beyond 8 + 35 m of the zone: calm again, composure rising by 6.
    p.x = -340000;
    m.step_tier3_range(0, 1, 5.0f, &fire, 1);
    EXPECT_EQ(p.flags & M::kPackFledFire, 0);
    EXPECT_EQ(p.composure, 46);
    // Empty or expanded packs do not move.
    p.flags = M::kPackExpanded;
    const int32_t x1 = p.x;
    m.step_tier3_range(0, 1, 5.0f, nullptr, 0);
    EXPECT_EQ(p.x, x1);
}

TEST(AlifeTiers, ExpandPromoteCollapse) {
    M m;
    m.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{0, 0, 0}, 0, 5);
    uint64_t next = 5000;
    const M::NextId ids = [&next] { return next++; };
    // Nobody about: nothing happens.
    EXPECT_TRUE(m.evaluate_tier_transitions({}, flat_ground, ids, 10, {}).empty());
    EXPECT_TRUE(m.tier2.empty());
    // A player 219 m away expands the pack; members j and j + 4 share a spot.
    auto ev = m.evaluate_tier_transitions({Vec3{219, 0, 0}}, flat_ground, ids, 10, {});
    EXPECT_TRUE(ev.empty());
    ASSERT_EQ(m.tier2.size(), 5u);
    EXPECT_EQ(m.tier2[0].id, 5000u);
    EXPECT_FLOAT_EQ(m.tier2[0].state.pos.x, 1.8f);
    EXPECT_FLOAT_EQ(m.tier2[0].state.pos.y, 1.5f);
    EXPECT_FLOAT_EQ(m.tier2[4].state.pos.x, m.tier2[0].state.pos.x);
    EXPECT_NEAR(m.tier2[4].state.pos.z, m.tier2[0].state.pos.z, 1e-6f);
    EXPECT_EQ(m.tier2[0].home, m.tier2[0].state.pos);
    EXPECT_NE(m.packs[0].flags & M::kPackExpanded, 0);
    // A budget of 0 promotes nobody, even close by.
    EXPECT_TRUE(m.evaluate_tier_transitions({Vec3{0, 0, 0}}, flat_ground, ids, 0, {}).empty());
    // Within 64.999 m: promotions up to the budget, in order, each linked.
    ev = m.evaluate_tier_transitions({Vec3{60, 0, 0}}, flat_ground, ids, 2, {});
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].id, 5000u);
    EXPECT_EQ(ev[1].member, 1);
    EXPECT_EQ(ev[0].from_projectile, 0);
    EXPECT_TRUE(m.is_tier1_monster(5000));
    EXPECT_EQ(m.tier2.size(), 3u);
    // With a tier-1 member alive the pack never collapses, however far everyone is.
    m.evaluate_tier_transitions({Vec3{1000, 0, 0}}, flat_ground, ids, 0, {});
    EXPECT_EQ(m.tier2.size(), 3u);
    // Once both are slain, the far members collapse into the pack at their centroid.
    EXPECT_TRUE(m.notify_tier1_monster_slain(5000));
    EXPECT_TRUE(m.notify_tier1_monster_slain(5001));
    EXPECT_FALSE(m.notify_tier1_monster_slain(5001));
    EXPECT_EQ(m.packs[0].members, 0x1C);
    m.tier2[0].state.pos = Vec3{10, 0, 20};
    m.tier2[1].state.pos = Vec3{20, 0, 40};
    m.tier2[2].state.pos = Vec3{30, 0, 60};
    // A player 234 m from one member keeps them all (235 m hysteresis).
    m.evaluate_tier_transitions({Vec3{264, 0, 60}}, flat_ground, ids, 0, {});
    EXPECT_EQ(m.tier2.size(), 3u);
    m.evaluate_tier_transitions({Vec3{266, 0, 60}}, flat_ground, ids, 0, {});
    EXPECT_TRUE(m.tier2.empty());
    EXPECT_EQ(m.packs[0].flags & M::kPackExpanded, 0);
    EXPECT_EQ(m.packs[0].x, 200000);
    EXPECT_EQ(m.packs[0].z, 400000);
}

TEST(AlifeTiers, FarSightRadii) {
    M m;
    m.spawn_tier3_pack(MonsterPackKind::CinderRaider, Vec3{0, 0, 0}, 0, 1);
    // 259 m: only an observer with far sight expands the pack.
    EXPECT_TRUE(m.evaluate_tier_transitions({Vec3{259, 0, 0}}, nullptr, nullptr, 4, {false}).empty());
    EXPECT_TRUE(m.tier2.empty());
    m.evaluate_tier_transitions({Vec3{259, 0, 0}}, nullptr, nullptr, 0, {true});
    ASSERT_EQ(m.tier2.size(), 1u);
    EXPECT_EQ(m.tier2[0].id, 0u + 8u * 1u + 900000u) << "no id function";
    EXPECT_EQ(m.tier2[0].state.pos.y, 0.0f) << "no ground function";
    // The member (at 1.8 m) is 209.9 m from the second observer: promoted only with far sight.
    const std::vector<Vec3> obs{Vec3{-300, 0, 0}, Vec3{211.7f, 0, 0}};
    EXPECT_TRUE(m.evaluate_tier_transitions(obs, nullptr, nullptr, 4, {false, false}).empty());
    EXPECT_EQ(m.evaluate_tier_transitions(obs, nullptr, nullptr, 4, {false, true}).size(), 1u);
}

TEST(AlifeTier2, WalksAroundTheWaypoint) {
    M m;
    m.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{0, 0, 0}, 0, 2);
    m.evaluate_tier_transitions({Vec3{100, 0, 0}}, flat_ground, nullptr, 0, {});
    ASSERT_EQ(m.tier2.size(), 2u);
    m.step_tier2_kinematic(0.1f, flat_ground);
    const Tier2MonsterState& a = m.tier2[0];
    EXPECT_FLOAT_EQ(a.wander_phase, 0.055f);
    // Waypoint 1 at (40, 0): heading +x at 3.2 m/s.
    EXPECT_NEAR(a.state.vel.x, 3.2f, 1e-3f);
    EXPECT_NEAR(a.state.pos.x, 1.8f + 0.32f, 1e-3f);
    EXPECT_NEAR(a.state.yaw, -kPi / 2.0f, 1e-3f);
    EXPECT_EQ(a.state.flags & 0x81, 0x81);
    EXPECT_FLOAT_EQ(a.state.pos.y, 1.5f);
}

TEST(AlifeTiers, ProjectilesDemotionAndHandOvers) {
    M m;
    m.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{0, 0, 0}, 0, 2);
    m.evaluate_tier_transitions({Vec3{100, 0, 0}}, nullptr, nullptr, 0, {});
    // A shot passing 4 m + its radius from the head wakes the first member it reaches.
    Tier1PromotionEvent e;
    EXPECT_FALSE(m.check_projectile_tier2_promotion(Vec3{-20, 6.2f, 0}, Vec3{20, 6.2f, 0}, 0.1f, e));
    ASSERT_TRUE(m.check_projectile_tier2_promotion(Vec3{-20, 5.0f, 0}, Vec3{20, 5.0f, 0}, 0.1f, e));
    EXPECT_EQ(e.from_projectile, 1);
    EXPECT_TRUE(m.is_tier1_monster(e.id));
    // A refused seat sends it back to tier 2 with no link left behind.
    m.revert_refused_promotion(e);
    EXPECT_FALSE(m.is_tier1_monster(e.id));
    EXPECT_EQ(m.tier2.size(), 2u);
    // Demotion of a linked monster keeps its pack; of an unlinked one lands in pack 0.
    ASSERT_TRUE(m.check_projectile_tier2_promotion(Vec3{-20, 1, 0}, Vec3{20, 1, 0}, 0.1f, e));
    CombatantState st = e.state;
    st.pos = Vec3{5, 0, 5};
    m.demote_tier1_to_tier2(st);
    EXPECT_EQ(m.tier2.back().pack_id, 1);
    EXPECT_EQ(m.tier2.back().home, (Vec3{5, 0, 5}));
    CombatantState stray = st;
    stray.entity_id = 4242;
    m.demote_tier1_to_tier2(stray);
    EXPECT_EQ(m.tier2.back().pack_id, 0);
    // Hand-over out: unlinked ids report false and change nothing.
    uint16_t pack = 0;
    uint8_t member = 0, kind = 9;
    EXPECT_FALSE(m.detach_tier1_monster_for_transfer(4242, pack, member, &kind));
    EXPECT_EQ(kind, 9);
    // Everyone far: both packs' records go; pack 1 collapses.
    m.evaluate_tier_transitions({}, nullptr, nullptr, 0, {});
    EXPECT_TRUE(m.tier2.empty());
    // Kill both members, so pack 1 is empty and unreferenced: adoption reuses it.
    m.packs[0].members = 0;
    m.adopt_transferred_tier1_monster(777, 7, Vec3{3, 0, 4});
    ASSERT_EQ(m.packs.size(), 1u);
    EXPECT_EQ(m.packs[0].members, 1);
    EXPECT_EQ(m.packs[0].kind, 3);
    EXPECT_EQ(m.packs[0].flags, M::kPackExpanded);
    EXPECT_EQ(m.packs[0].x, 30000);
    ASSERT_EQ(m.routes.size(), 2u);
    EXPECT_EQ(m.transfer_route, 1);
    EXPECT_EQ(m.packs[0].route_cursor, 1 * 4 + 1);
    EXPECT_TRUE(m.is_tier1_monster(777));
    // A second adoption finds no free pack and spawns one, expanded.
    m.adopt_transferred_tier1_monster(778, 1, Vec3{});
    ASSERT_EQ(m.packs.size(), 2u);
    EXPECT_EQ(m.packs[1].flags, M::kPackSpawned | M::kPackExpanded);
    m.adopt_transferred_tier1_monster(778, 1, Vec3{});
    EXPECT_EQ(m.packs.size(), 2u) << "already linked";
    // Detach: reports the link and kind, clears the bit and the expanded flag.
    ASSERT_TRUE(m.detach_tier1_monster_for_transfer(777, pack, member, &kind));
    EXPECT_EQ(pack, 1);
    EXPECT_EQ(member, 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(m.packs[0].members, 0);
    EXPECT_EQ(m.packs[0].flags & M::kPackExpanded, 0);
    // A rollback without a pack id restores nothing; with one it restores
    // the link, the bit and the flag.
    m.reattach_tier1_monster_from_rollback(777, 0, 0);
    EXPECT_FALSE(m.is_tier1_monster(777));
    m.reattach_tier1_monster_from_rollback(777, 1, 0);
    EXPECT_TRUE(m.is_tier1_monster(777));
    EXPECT_EQ(m.packs[0].members, 1);
    EXPECT_NE(m.packs[0].flags & M::kPackExpanded, 0);
}

TEST(AlifeTiers, AnAdoptedMonsterIsLinkedEvenWithTheRouteTableFull) {
    // A full table adds nothing and answers route 0; the adopted monster
    // walks that route and still belongs to a pack.
    M m;
    for (size_t i = 0; i < M::kMaxRoutes; ++i)
        m.add_patrol_route({Vec3{float(i), 0, 0}, Vec3{float(i) + 1, 0, 0}, Vec3{float(i) + 1, 0, 1}, Vec3{float(i), 0, 1}});
    ASSERT_EQ(m.routes.size(), M::kMaxRoutes);
    m.adopt_transferred_tier1_monster(77, 1, Vec3{5, 0, 5});
    EXPECT_EQ(m.routes.size(), M::kMaxRoutes);
    EXPECT_EQ(m.transfer_route, 0);
    ASSERT_TRUE(m.is_tier1_monster(77));
    const Tier3PackState* p = m.find_pack(m.links.at(77).pack_id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->route_cursor, 1);
    EXPECT_EQ(p->members, 1);
    EXPECT_NE(p->flags & M::kPackExpanded, 0);
}

}  // namespace
}  // namespace tw
