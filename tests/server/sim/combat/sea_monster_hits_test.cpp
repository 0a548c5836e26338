// Blades and shots against the roaming kraken: which arm segment and when the
// maw is struck, what each costs, and a swing in a whole region that cuts an
// arm the snapshot then shows shorter.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "shared/scene/kraken_tentacles.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;
using Joints = std::array<Vec3, kKrakenMaxJoints>;

// The kraken rests here in the fights, so offsets from this point double as distances from the
// maw's axis. It is well off the world origin, so a position left at zero cannot pass for a hit.
constexpr Vec3 kHomeSeaMonsterHits{0.0f, 0.0f, 300.0f};

// Scans the whole list and keeps the latest match, so with two hits of one kind the second is
// returned, and null means there was none. The pointer reaches into sim.events: read it before the
// region steps again or the list is cleared.
const CombatEventMsg* last_event_sea_monster_hits(const ArenaSim& sim, uint8_t kind) {
    const CombatEventMsg* e = nullptr;
    for (const CombatEventMsg& m : sim.events)
        if (static_cast<uint8_t>(m.kind) == kind) e = &m;
    return e;
}

// The arm's joints as the region sees them now.
Joints arm_joints(const ArenaSim& sim, int arm) {
    const RoamingKrakenSim& k = sim.kraken;
    Joints j{};
    int count = 0;
    // A ship_id of 0 means the arm holds no ship. The arm's shape depends on the ship it holds, so
    // the ship's state is passed along where one is found, and null otherwise.
    const ArenaSim::ShipSlot* ship = k.tentacles[arm].ship_id != 0 ? sim.find_ship(k.tentacles[arm].ship_id) : nullptr;
    // The sway is a function of time, taken here as tick / 60 seconds. The joints are therefore
    // good for the current tick and must be computed again once the tick, the body or the arm
    // changes.
    compute_kraken_tentacle_joints(k.pos, k.heading, k.depth, arm, k.tentacle_net(arm), ship ? &ship->net : nullptr,
                                   static_cast<float>(sim.tick) / 60.0f, j, count);
    return j;
}

// A crossing of segment k at a fraction along it and a level direction across it.
struct Crossing {
    Vec3 mid{};
    Vec3 across{};
};
// Segment k runs from joint k - 1 to joint k, so k must be at least 1. The direction swaps x and z
// and negates one, which makes it perpendicular to the segment: d = (3, 1, 4) gives (-4, 0, 3) / 5
// = (-0.8, 0, 0.6). A vertical segment has no such direction and yields zero.
Crossing crossing(const Joints& j, int k, float along = 0.5f) {
    const Vec3 a = j[static_cast<size_t>(k - 1)];
    const Vec3 b = j[static_cast<size_t>(k)];
    const Vec3 d = b - a;
    return Crossing{a + d * along, normalize_or_zero(Vec3{-d.z, 0.0f, d.x})};
}

// An ocean with an active kraken and a warrior in slot 0 releasing a slash.
struct KrakenFight {
    std::unique_ptr<ArenaSim> sim = make_region();
    // Points into the region owned by sim above, so it is valid for as long as the fight lives.
    ArenaSim::CombatantSlot* s = nullptr;
    SkeletonPose pose{};
    // Sets up what a blow needs: an active kraken, a known weapon byte, the release phase and an
    // attack. The player stands 30 m away, since the tests supply the blade's position themselves
    // and do not depend on where the body is.
    explicit KrakenFight(WeaponKind weapon = kWeaponZweihander) {
        sim->arena = ArenaId::OpenOcean;
        sim->kraken.reset_for_ocean(kHomeSeaMonsterHits);
        sim->flotsam.clear();
        s = &place_player(*sim, 0, kHomeSeaMonsterHits + Vec3{0, 0, 30.0f});
        s->state.custom_class = 1;
        s->state.main_weapon = weapon;
        cf::enter_phase(s->state, sf::kPhaseRelease, 0.3f);
        cf::set_attack(s->state, 1);
    }
    // Lays the blade points evenly from a to b, point 5 landing on b (0.2 * 5 = 1), and runs the
    // strike check directly. No tick passes, so the arms stay exactly where arm_joints computed
    // them.
    void blade(const Vec3& a, const Vec3& b) {
        for (int k = 0; k < kBladePointCount; ++k) pose.blade_points[k] = a + (b - a) * (0.2f * float(k));
        sim->check_blade_against_kraken_and_whale(0, pose);
    }
    // The blade is 1 m long and centred on the segment, half a metre to each side. The joints are
    // read afresh on each call, so changes a test has made to depth or joint count are followed.
    void blade_across(int arm, int k) {
        const Crossing c = crossing(arm_joints(*sim, arm), k);
        blade(c.mid - c.across * 0.5f, c.mid + c.across * 0.5f);
    }
    // An upright blade 1 m from the maw's axis, between heights 1.0 and 2.2. It stays at this
    // fixed place even when a test lowers the kraken, which is how the depth cases miss.
    void blade_at_maw() { blade(kHomeSeaMonsterHits + Vec3{1.0f, 1.0f, 0.0f}, kHomeSeaMonsterHits + Vec3{1.0f, 2.2f, 0.0f}); }
};

TEST(KrakenBlade, StrikesTheCrossedSegmentOncePerSwing) {
    KrakenFight f;
    const Joints j = arm_joints(*f.sim, 3);
    f.blade_across(3, 4);
    const CombatEventMsg* e = last_event_sea_monster_hits(*f.sim, 2);
    ASSERT_NE(e, nullptr);
    // The event is placed at the far joint of the struck segment, not at the point where the blade
    // met it, and detail carries the same joint index.
    EXPECT_EQ(e->pos, j[4]);
    EXPECT_EQ(e->detail, 4);
    EXPECT_FLOAT_EQ(e->value, 46.0f);
    EXPECT_EQ(e->actor_id, f.s->state.entity_id);
    // A fresh joint has 68 points. The event reports the plain 46, while the joint loses 46 * 1.15
    // = 52.9 and keeps 15.1.
    EXPECT_NEAR(f.sim->kraken.tentacles[3].joint_hp[4], 68.0f - 46.0f * 1.15f, 1e-4f);
    // The record is a bit mask per striker: bit n stands for arm n, here 8 for arm 3. It is what
    // stops the second blow below from counting.
    EXPECT_EQ(f.sim->kraken_swing_hits.at(f.s->state.entity_id), 1u << 3);
    EXPECT_EQ(f.sim->kraken.player_grudges.front(), f.s->state.player_id);
    f.blade_across(3, 4);
    EXPECT_EQ(count_events(*f.sim, 2), 1) << "once per arm per swing";
    // A new swing (the record forgot the striker) cuts the wounded joint.
    f.sim->kraken_swing_hits.clear();
    f.blade_across(3, 4);
    // The second blow takes 52.9 from the remaining 15.1, so the joint is cut. The arm's count
    // becomes the index of the cut joint, and event 95 reports the cut.
    EXPECT_EQ(f.sim->kraken.tentacles[3].joints, 4);
    EXPECT_EQ(count_events(*f.sim, 95), 1);
}

TEST(KrakenBlade, TheWeaponByteNamesTheRowAndTheAttackItsColumn) {
    struct Case { const char* name; WeaponKind weapon; uint8_t loadout; uint8_t attack; float d; };
    for (const Case& c : std::initializer_list<Case>{
             {"zweihander slash", kWeaponZweihander, 0, 1, 46.0f},
             {"halberd byte on a class whose default differs", kWeaponHalberd, 1, 2, 48.0f},
             {"dagger overhead", kWeaponOssuaryDagger, 0, 3, 26.0f},
             {"war spear stab", kWeaponWarSpear, 0, 5, 44.0f},
         }) {
        KrakenFight f(c.weapon);
        // Class and loadout are changed after the fight has set the weapon byte, so the damage has
        // to come from that byte and not from the loadout's own weapon.
        f.s->state.custom_class = 0;
        f.s->state.loadout = c.loadout;
        cf::set_attack(f.s->state, c.attack);
        // A joint this tough outlasts every row. A cut can raise a hit event of its own at the
        // maw, which would then be the last event instead of the arm's.
        f.sim->kraken.tentacles[2].joint_hp[3] = 1000.0f;
        f.blade_across(2, 3);
        const CombatEventMsg* e = last_event_sea_monster_hits(*f.sim, 2);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_FLOAT_EQ(e->value, c.d) << c.name;
    }
}

// The factor 2 of the axes shows in both columns, while 1.15 shows for the arm alone. The Dane
// axe's 50 takes 50 * 2 = 100 from the maw and 50 * 2 * 1.15 = 115 from a joint. The zweihander
// has just the 1.15, and the crypt maul costs 54 on either.
TEST(KrakenBlade, AnAxeDoublesTheMawsDamageButNotTheArms) {
    struct Case { const char* name; WeaponKind weapon; float maw_loss; float arm_loss; };
    for (const Case& c : std::initializer_list<Case>{
             {"dane axe", kWeaponDaneAxe, 100.0f, 50.0f * 2.0f * 1.15f},
             {"boarding axe", kWeaponBoardingAxe, 68.0f, 34.0f * 2.0f * 1.15f},
             {"zweihander", kWeaponZweihander, 46.0f, 46.0f * 1.15f},
             {"crypt maul", kWeaponCryptMaul, 54.0f, 54.0f},
         }) {
        KrakenFight f(c.weapon);
        f.blade_at_maw();
        EXPECT_FLOAT_EQ(f.sim->kraken.maw_hp, 1200.0f - c.maw_loss) << c.name;
        // Bit 8 is the maw's, next to the arms' bits. Comparing the whole mask also shows that
        // this blade touched no arm.
        EXPECT_EQ(f.sim->kraken_swing_hits.at(f.s->state.entity_id), 1u << 8) << c.name;
        f.blade_at_maw();
        EXPECT_FLOAT_EQ(f.sim->kraken.maw_hp, 1200.0f - c.maw_loss) << c.name << ": once per swing";
        f.sim->kraken.tentacles[6].joint_hp[2] = 1000.0f;
        // The same swing may still strike an arm after the maw, because each target has its own
        // bit. The 1000 points set above leave room for the largest loss, 115, which would cut a
        // fresh joint of 68.
        f.blade_across(6, 2);
        EXPECT_NEAR(f.sim->kraken.tentacles[6].joint_hp[2], 1000.0f - c.arm_loss, 1e-3f) << c.name;
    }
}

TEST(KrakenBlade, WhenNothingCanBeStruck) {
    struct Case { const char* name; void (*set)(KrakenFight&); bool arm; bool maw; };
    for (const Case& c : std::initializer_list<Case>{
             {"hiding", [](KrakenFight& f) { f.sim->kraken.hidden_s = 0.1f; }, false, false},
             {"inactive", [](KrakenFight& f) { f.sim->kraken.state = 0; }, false, false},
             {"not releasing", [](KrakenFight& f) { cf::enter_phase(f.s->state, 1, 0.3f); }, false, false},
             {"disarmed", [](KrakenFight& f) { f.s->state.flags |= 1u << 3; }, false, false},
             {"a weapon byte past the table", [](KrakenFight& f) { f.s->state.main_weapon = 200; }, false, false},
             {"deep: the maw is out of reach", [](KrakenFight& f) { f.sim->kraken.depth = -6.0f; }, true, false},
             {"just above the maw's floor", [](KrakenFight& f) { f.sim->kraken.depth = -5.9f; }, true, true},
         }) {
        KrakenFight f;
        // The condition is set before the blades are aimed. At depth -6 the arm blade follows the
        // lowered joints and still strikes, while the maw has dropped out of reach; -5.9 lies on
        // the other side of that limit.
        c.set(f);
        f.blade_across(1, 3);
        f.blade_at_maw();
        EXPECT_EQ(f.sim->kraken.tentacles[1].joint_hp[3] < 68.0f, c.arm) << c.name;
        EXPECT_EQ(f.sim->kraken.maw_hp < 1200.0f, c.maw) << c.name;
    }
    KrakenFight f;  // an arm down to one joint is not struck
    // Segment 1 still exists and the blade crosses it, so the miss comes from the joint count and
    // not from the aim.
    f.sim->kraken.tentacles[1].joints = 1;
    f.blade_across(1, 1);
    EXPECT_EQ(count_events(*f.sim, 2), 0);
}

// A level point beside segment k's middle, `off` metres out, and the segment's direction.
struct Beside {
    Vec3 at{};
    Vec3 dir{};
};
// The offset is perpendicular to the segment, so the point lies exactly `off` metres from its
// axis. A short path along dir then keeps that distance over its whole length.
Beside beside(const Joints& j, int k, float off) {
    const Crossing c = crossing(j, k);
    return Beside{c.mid + c.across * off, normalize_or_zero(j[static_cast<size_t>(k)] - j[static_cast<size_t>(k - 1)])};
}

// Between the roots of arms 0 and 1 (heading 0.65), clear of every arm.
Vec3 beside_maw(float r, float y) {
    const float a = 1.38f;
    return kHomeSeaMonsterHits + Vec3{r * std::cos(a), y, r * std::sin(a)};
}

TEST(KrakenBlade, ReachOfTheArmsAndTheMaw) {
    // Arm segment k reaches (1 - 0.79 min(k/8, 1)) 0.68 + 0.36 m: 0.7714 m for k = 4, 0.5662 m for k = 7.
    struct Case { const char* name; int k; float off; bool struck; };
    for (const Case& c : std::initializer_list<Case>{
             {"segment 4 just inside", 4, 0.75f, true},
             {"segment 4 just outside", 4, 0.79f, false},
             {"segment 7 just inside", 7, 0.55f, true},
             {"segment 7 just outside", 7, 0.585f, false},
         }) {
        KrakenFight f;
        f.sim->kraken.tentacles[3].joint_hp[c.k] = 1000.0f;
        // For k = 4 the reach is (1 - 0.79 * 0.5) * 0.68 + 0.36 = 0.7714, and the rows at 0.75 and
        // 0.79 sit on either side of it. The 0.1 m blade runs parallel to the segment, so no point
        // of it comes closer than the offset.
        const Beside b = beside(arm_joints(*f.sim, 3), c.k, c.off);
        f.blade(b.at - b.dir * 0.05f, b.at + b.dir * 0.05f);
        EXPECT_EQ(f.sim->kraken.tentacles[3].joint_hp[c.k] < 1000.0f, c.struck) << c.name;
    }
    for (float r : {4.78f, 4.82f}) {  // the maw reaches 4.8 m from its axis
        KrakenFight f;
        f.blade(beside_maw(r, 1.0f), beside_maw(r, 2.2f));
        EXPECT_EQ(f.sim->kraken.maw_hp < 1200.0f, r < 4.8f) << r;
        // Exactly one hit inside and none outside also shows that no arm was struck, which would
        // have raised an event of the same kind.
        EXPECT_EQ(count_events(*f.sim, 2), r < 4.8f ? 1 : 0) << r;
    }
}

TEST(KrakenShot, ReachOfTheArmsAndTheMaw) {
    // A shot of radius 0.1 reaches segment k within 0.1 + 0.68 (1 - 0.79 min(k/8, 1)) + 0.25 m: 0.7614 m for k = 4.
    for (float off : {0.74f, 0.78f}) {
        KrakenFight f;
        const Beside b = beside(arm_joints(*f.sim, 3), 4, off);
        // At 6 m/s one tick of 1/60 s covers 0.1 m, from 0.05 m before the segment's middle to
        // 0.05 m past it. The shot flies along the arm, so its offset decides the result.
        ArenaSim::ProjectileSlot p = region_test::shot_from(*f.sim, 0, 1, b.at - b.dir * 0.05f, b.dir * 6.0f);
        ASSERT_TRUE(launch_projectile(*f.sim, p));
        f.sim->step_projectiles_and_barriers();
        EXPECT_EQ(f.sim->kraken.tentacles[3].joint_hp[4] < 68.0f, off < 0.7614f) << off;
    }
    // With the shot's radius of 0.1 the limit is 0.1 + 4.9 = 5.0 m. The shot falls straight down,
    // so r does not change on the way.
    for (float r : {4.97f, 5.03f}) {  // the maw: radius + 4.9 from its axis
        KrakenFight f;
        ASSERT_TRUE(launch_projectile(*f.sim, region_test::shot_from(*f.sim, 0, 1, beside_maw(r, 3.0f), Vec3{0, -60.0f, 0})));
        f.sim->step_projectiles_and_barriers();
        EXPECT_EQ(f.sim->kraken.maw_hp < 1200.0f, r < 5.0f) << r;
    }
}

// A shot from the striker of the fight, radius 0.1, crossing segment k of an
// arm near its far joint: shots take the first segment in reach, so the
// crossing keeps clear of segment k - 1.
ArenaSim::ProjectileSlot shot_across(const KrakenFight& f, int arm, int k, float damage, uint8_t kind = 1) {
    const Crossing c = crossing(arm_joints(*f.sim, arm), k, 0.85f);
    // At 60 m/s the shot covers 1 m in a tick, from half a metre before the segment to half a
    // metre past it, so a single step is enough to cross.
    ArenaSim::ProjectileSlot p = region_test::shot_from(*f.sim, 0, kind, c.mid - c.across * 0.5f, c.across * 60.0f);
    p.damage = damage;
    return p;
}

// The losses follow max(damage, 36) * 1.15: 20 and 36 both cost 41.4, and 50 costs 57.5.
TEST(KrakenShot, EveryShotOnAnArmEndsThereAndCostsTheJointAtLeast41) {
    struct Case { float damage; float loss; };
    for (const Case& c : {Case{20.0f, 41.4f}, Case{36.0f, 41.4f}, Case{50.0f, 57.5f}}) {
        KrakenFight f;
        const Joints j = arm_joints(*f.sim, 2);
        ASSERT_TRUE(launch_projectile(*f.sim, shot_across(f, 2, 5, c.damage)));
        f.sim->step_projectiles_and_barriers();
        EXPECT_TRUE(f.sim->projectiles.empty()) << c.damage;
        EXPECT_NEAR(f.sim->kraken.tentacles[2].joint_hp[5], 68.0f - c.loss, 1e-4f) << c.damage;
        const CombatEventMsg* e = last_event_sea_monster_hits(*f.sim, 2);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pos, j[5]);
        EXPECT_EQ(e->detail, 5);
        // The event carries the shot's own damage, 20 in the first case, without the minimum or
        // the factor that the joint pays.
        EXPECT_FLOAT_EQ(e->value, c.damage);
        EXPECT_EQ(f.sim->kraken.player_grudges.front(), f.s->state.player_id);
    }
}

// With 3 joints left, segment 3 is the tip. A hit on it is charged to joint 2, which drops to
// 26.6, and joint 3 keeps its full 68.
TEST(KrakenShot, TheTipSegmentWoundsTheLastJointThatCanBeCut) {
    KrakenFight f;
    f.sim->kraken.tentacles[4].joints = 3;
    ASSERT_TRUE(launch_projectile(*f.sim, shot_across(f, 4, 3, 20.0f)));
    f.sim->step_projectiles_and_barriers();
    EXPECT_NEAR(f.sim->kraken.tentacles[4].joint_hp[2], 68.0f - 41.4f, 1e-4f);
    EXPECT_FLOAT_EQ(f.sim->kraken.tentacles[4].joint_hp[3], 68.0f);
}

TEST(KrakenShot, TheFirstSegmentInReachTakesTheShotNotTheNearest) {
    KrakenFight f;
    const Crossing c = crossing(arm_joints(*f.sim, 2), 5, 0.5f);
    ArenaSim::ProjectileSlot p = region_test::shot_from(*f.sim, 0, 1, c.mid - c.across * 0.5f, c.across * 60.0f);
    // Segment 5 is crossed; its root joint lies within reach of segment 4, tried first.
    ASSERT_TRUE(launch_projectile(*f.sim, p));
    f.sim->step_projectiles_and_barriers();
    EXPECT_LT(f.sim->kraken.tentacles[2].joint_hp[4], 68.0f);
    EXPECT_FLOAT_EQ(f.sim->kraken.tentacles[2].joint_hp[5], 68.0f);
    // A blade across the same place takes the nearest segment.
    f.blade_across(2, 5);
    EXPECT_LT(f.sim->kraken.tentacles[2].joint_hp[5], 68.0f);
}

TEST(KrakenShot, AShotThatEmptiesAJointCutsItWithoutAHitOnTheArm) {
    KrakenFight f;
    // 30 points are fewer than the 41.4 that the lightest shot costs, so this one shot cuts the
    // joint.
    f.sim->kraken.tentacles[5].joint_hp[6] = 30.0f;
    ASSERT_TRUE(launch_projectile(*f.sim, shot_across(f, 5, 6, 20.0f)));
    f.sim->step_projectiles_and_barriers();
    EXPECT_EQ(f.sim->kraken.tentacles[5].joints, 6);
    EXPECT_EQ(count_events(*f.sim, 95), 1);
    const CombatEventMsg* e = last_event_sea_monster_hits(*f.sim, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pos, (kHomeSeaMonsterHits + Vec3{0, 1.8f, 0})) << "the only hit is the maw's share of the cut";
    // Cutting an arm also costs the maw 110 points, which leaves 1090 here although the shot never
    // reached the maw.
    EXPECT_FLOAT_EQ(f.sim->kraken.maw_hp, 1200.0f - 110.0f);
}

TEST(KrakenShot, WhoPassesThroughTheArms) {
    struct Case { const char* name; uint8_t kind; bool hidden; bool struck; };
    for (const Case& c : std::initializer_list<Case>{
             {"arrow", 1, false, true},
             {"martial bolt", 12, false, true},
             {"cannon shot", 19, false, true},
             {"grappling hook", 4, false, false},
             {"returning limb", 10, false, false},
             {"mending bolt", 11, false, false},
             {"arrow at a hiding kraken", 1, true, false},
         }) {
        KrakenFight f;
        f.sim->kraken.hidden_s = c.hidden ? 5.0f : 0.0f;
        ASSERT_TRUE(launch_projectile(*f.sim, shot_across(f, 0, 4, 20.0f, c.kind))) << c.name;
        f.sim->step_projectiles_and_barriers();
        EXPECT_EQ(f.sim->kraken.tentacles[0].joint_hp[4] < 68.0f, c.struck) << c.name;
    }
}

// The maw loses max(damage, 45) with no arm factor: 20 costs 45 and 80 costs 80.
TEST(KrakenShot, TheMawTakesAtLeast45AndAStaleOwnerNamesNobody) {
    struct Case { const char* name; float damage; bool stale; float loss; };
    for (const Case& c : std::initializer_list<Case>{
             {"light shot", 20.0f, false, 45.0f},
             {"heavy shot", 80.0f, false, 80.0f},
             {"stale owner", 20.0f, true, 45.0f},
         }) {
        KrakenFight f;
        ArenaSim::ProjectileSlot p = region_test::shot_from(*f.sim, 0, 1, kHomeSeaMonsterHits + Vec3{0, 12.0f, 0}, Vec3{0, -120.0f, 0});
        p.damage = c.damage;
        // No combatant has this id. The shot still wounds the maw, but there is nobody to add to
        // the grudges.
        if (c.stale) p.net.owner_id = 999999;
        ASSERT_TRUE(launch_projectile(*f.sim, p));
        // At 120 m/s the shot falls 2 m a tick, from 12 m to 6 m in three steps. The loop ends
        // early once the shot is spent.
        for (int k = 0; k < 3 && !f.sim->projectiles.empty(); ++k) f.sim->step_projectiles_and_barriers();
        EXPECT_FLOAT_EQ(f.sim->kraken.maw_hp, 1200.0f - c.loss) << c.name;
        EXPECT_EQ(f.sim->kraken.player_grudges.empty(), c.stale) << c.name;
    }
    KrakenFight f;  // a deep kraken's maw is out of a shot's reach too
    f.sim->kraken.depth = -6.0f;
    ASSERT_TRUE(launch_projectile(*f.sim, region_test::shot_from(*f.sim, 0, 1, kHomeSeaMonsterHits + Vec3{0, 12.0f, 0}, Vec3{0, -120.0f, 0})));
    // The same three steps that reach the maw at the surface, so a full 1200 afterwards comes from
    // the depth.
    for (int k = 0; k < 3 && !f.sim->projectiles.empty(); ++k) f.sim->step_projectiles_and_barriers();
    EXPECT_FLOAT_EQ(f.sim->kraken.maw_hp, 1200.0f);
}

// The staged kraken scene: the player on the skiff swings his Dane axe, the
// region steps, and the arm under his blade comes back shorter in his snapshot.
TEST(KrakenInRegion, ASwingInTheStagedSceneCutsAnArmTheSnapshotShows) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    sim->arena = ArenaId::OpenOcean;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(region_test::admin_msg(1), 0, false);
    sim->apply_admin(region_test::admin_msg(11, 1), 0, false);
    ASSERT_EQ(sim->kraken.staged, 1);
    ASSERT_EQ(s.state.main_weapon, kWeaponDaneAxe);
    cf::enter_phase(s.state, sf::kPhaseRelease, 0.4f);
    cf::set_attack(s.state, 1);
    // The first step fills the pose the aim below is taken from. The player must still be in the
    // release phase afterwards, or the next step would strike nothing.
    sim->step();
    ASSERT_EQ(sf::phase(s.state), sf::kPhaseRelease);
    const SkeletonPose& pose = sim->poses[0];
    const Vec3 blade_mid = (pose.blade_points[0] + pose.blade_points[5]) * 0.5f;
    const WorldSnapshotMsg before = sim->build_snapshot(s.state.player_id, 64);
    ASSERT_NE(before.optional_blocks & kOptKraken, 0);
    ASSERT_EQ(before.kraken.visible, 1);
    ASSERT_EQ(before.kraken.tentacles[3].joints, 8);

    // Bring the free arm 3 under the blade as it will sway next tick: the
    // free sway moves with the body in x and z and with its depth in height.
    RoamingKrakenSim& k = sim->kraken;
    ASSERT_EQ(k.tentacles[3].state, 0);
    Joints j{};
    int count = 0;
    // Computed for tick + 1, the time at which the next step tests the blade. Arm 3 is free (state
    // 0), so no ship is passed.
    compute_kraken_tentacle_joints(k.pos, k.heading, k.depth, 3, k.tentacle_net(3), nullptr,
                                   static_cast<float>(sim->tick + 1) / 60.0f, j, count);
    const Vec3 seg_mid = (j[3] + j[4]) * 0.5f;
    // Moving the body shifts the whole arm by the same amount, so the middle of segment 4 lands on
    // the middle of the blade. Height goes through depth: a blade 2 m above the segment raises
    // depth by 2.
    k.pos = k.pos + Vec3{blade_mid.x - seg_mid.x, 0.0f, blade_mid.z - seg_mid.z};
    k.depth += blade_mid.y - seg_mid.y;
    // With 1 point in every joint, a blow cuts the arm whichever segment it lands on. The blade
    // moves on during the step, so the exact segment is not fixed, and the check below asks for
    // fewer than 8 joints rather than a certain number.
    for (float& hp : k.tentacles[3].joint_hp) hp = 1.0f;
    // Drops the first step's events, so that the cut counted below belongs to the second step.
    sim->events.clear();
    sim->step();

    ASSERT_LT(k.tentacles[3].joints, 8);
    EXPECT_GE(count_events(*sim, 95), 1);
    const WorldSnapshotMsg after = sim->build_snapshot(s.state.player_id, 64);
    ASSERT_EQ(after.kraken.visible, 1);
    EXPECT_EQ(after.kraken.tentacles[3].joints, k.tentacles[3].joints);
    EXPECT_FLOAT_EQ(after.kraken.tentacles[3].sweep, 1.0f) << "the cut arm flinches";
    EXPECT_LT(after.kraken.health_pct, 100) << "the cut hurt the maw";
    // The tip the snapshot carries is the cut arm's last joint.
    Joints now{};
    // Computed at the tick the snapshot was built on, since any other time would sway the tip
    // elsewhere. An arm with n joints left yields n + 1 points, counting the root, so the tip is
    // at count - 1.
    compute_kraken_tentacle_joints(k.pos, k.heading, k.depth, 3, k.tentacle_net(3), nullptr,
                                   static_cast<float>(sim->tick) / 60.0f, now, count);
    EXPECT_EQ(count, k.tentacles[3].joints + 1);
    EXPECT_EQ(after.kraken.tentacles[3].tip, now[static_cast<size_t>(count - 1)]);
}

// Staging lifts the limit on distance but not the one on depth: 530 m is visible when staged,
// while -18 is hidden even at 100 m.
TEST(KrakenInRegion, TheSnapshotHidesAFarOrDeepKrakenUnlessStaged) {
    struct Case { const char* name; float dist; float depth; uint8_t staged; uint8_t visible; };
    for (const Case& c : std::initializer_list<Case>{
             {"near", 100.0f, 0.0f, 0, 1},
             {"far", 530.0f, 0.0f, 0, 0},
             {"far but staged", 530.0f, 0.0f, 1, 1},
             {"retreating at -14", 100.0f, -14.0f, 0, 1},
             {"deeper than -18", 100.0f, -18.0f, 1, 0},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::OpenOcean;
        sim->kraken.reset_for_ocean(kHomeSeaMonsterHits);
        // Set after the reset, so that the reset cannot overwrite the case's values.
        sim->kraken.staged = c.staged;
        sim->kraken.depth = c.depth;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHomeSeaMonsterHits + Vec3{c.dist, 0, 0});
        const WorldSnapshotMsg m = sim->build_snapshot(s.state.player_id, 64);
        // The block is sent for an active kraken even when it is hidden; the visible field inside
        // it tells the two apart.
        EXPECT_NE(m.optional_blocks & kOptKraken, 0) << c.name;
        EXPECT_EQ(m.kraken.visible, c.visible) << c.name;
    }
    auto sim = make_region();  // no kraken block where none is active
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
    EXPECT_EQ(sim->build_snapshot(s.state.player_id, 64).optional_blocks & kOptKraken, 0);
}

}  // namespace
}  // namespace tw
