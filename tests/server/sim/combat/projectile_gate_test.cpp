// Shots on the guild fortress gate: who may batter it, where it stands,
// and the gate breaking.
#include <gtest/gtest.h>

#include <limits>

#include "server/sim/region_test_support.h"
#include "server/sim/projectile_test_support.h"
#include "server/sim/combat/projectiles.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

// The shooter counts as a defender when its guild_id equals this value; the attacking rows use
// guild 0.
constexpr uint32_t kDefenders = 0xD5F1u;

// A fortress under siege with slot 0 as the shooter. The gate's hit points and its fallen flag are
// set together, so a fixture built with 0 hit points starts with the gate already down.
struct Siege {
    std::unique_ptr<ArenaSim> sim = make_region();
    explicit Siege(float gate_hp) {
        sim->set_arena(ArenaId::GuildFortress);
        sim->fortress.guild_id = kDefenders;
        sim->fortress_gate_hit_points = gate_hp;
        sim->fortress_gate_max_hit_points = 500.0f;
        sim->fortress.gate_fallen = gate_hp > 0.0f ? 0 : 1;
        sim->fortress.siege_active = 1;
        place_player(*sim, 0, Vec3{40.0f, 0.0f, 40.0f});
    }
    // A bolt from slot 0 high over the ground, flying -z through (x, z) .. (x, z - 1).
    void shoot(float x, float z, float damage) {
        ArenaSim::ProjectileSlot p =
            region_test::shot_from(*sim, 0, 1, Vec3{x, 200.0f, z + 1.0f}, Vec3{0.0f, 0.0f, -60.0f});
        p.damage = damage;
        ASSERT_TRUE(launch_projectile(*sim, p));
        // Whether the shot was stopped is left to the caller, because several rows expect it to
        // fly on.
        sim->step_projectiles_and_barriers();
    }
};

TEST(ProjectileFortressGate, WhoAndWhereBatters) {
    struct Case { const char* name; float x; float z; uint32_t guild; float hp_before; bool takes; bool siege = true; };
    // The width rows put the half width between 3.5 and 3.6 m, with 3.5 itself still a hit.
    for (const Case& c : std::initializer_list<Case>{
             {"an attacker over the gate", 0.0f, 9.5f, 0, 500.0f, true},
             {"at the edge of its width", 3.5f, 7.0f, 0, 500.0f, true},
             {"beside it", 3.6f, 9.5f, 0, 500.0f, false},
             {"in front of it", 0.0f, 13.2f, 0, 500.0f, false},
             {"a defender's shot", 0.0f, 9.5f, kDefenders, 500.0f, false},
             {"no gate standing", 0.0f, 9.5f, 0, 0.0f, false},
             {"outside a siege", 0.0f, 9.5f, 0, 500.0f, false, false},
         }) {
        SCOPED_TRACE(c.name);
        Siege s(c.hp_before);
        // The constructor starts a siege, so the row that has none must switch it off afterwards.
        s.sim->fortress.siege_active = c.siege ? 1 : 0;
        s.sim->slots[0].state.guild_id = c.guild;
        s.shoot(c.x, c.z, 40.0f);
        EXPECT_FLOAT_EQ(s.sim->fortress_gate_hit_points, c.takes ? c.hp_before - 40.0f : c.hp_before);
        EXPECT_EQ(s.sim->projectiles.empty(), c.takes) << "taken damage ends the shot";
    }
}

// The 40 damage exceeds the 30 left, and the result stops at 0 instead of going to -10. The second
// shot must neither be stopped nor announce the break again, so the count of event 33 stays at 1.
TEST(ProjectileFortressGate, BreaksAtZeroAndThenLetsShotsThrough) {
    Siege s(30.0f);
    s.shoot(0.0f, 9.5f, 40.0f);
    EXPECT_FLOAT_EQ(s.sim->fortress_gate_hit_points, 0.0f);
    EXPECT_EQ(s.sim->fortress.gate_fallen, 1);
    EXPECT_EQ(count_events(*s.sim, 33), 1);
    // With the list emptied, the single projectile found below can be none but the second shot.
    s.sim->projectiles.clear();
    s.shoot(0.0f, 9.5f, 40.0f);
    EXPECT_EQ(s.sim->projectiles.size(), 1u);
    EXPECT_EQ(count_events(*s.sim, 33), 1);
}

TEST(ProjectileFortressGate, RefusesWhatIsNotDamage) {
    Siege s(100.0f);
    // NaN compares false with every number, so a plain test for d <= 0 would let it through, and
    // infinity would bring down a gate of any strength.
    for (float d : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(s.sim->damage_fortress_gate(s.sim->slots[0].state.player_id, d));
    EXPECT_FLOAT_EQ(s.sim->fortress_gate_hit_points, 100.0f);
}

}  // namespace
}  // namespace tw
