// The per-slot tick's own steps: the ward sigil flag and the armour knocked
// off in combat that safe ground gives back.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kHubSafeGround{-10.0f, 0.8f, 10.0f};   // open hub ground, no ring or fighting bowl
constexpr Vec3 kHubFightingBowl{68.0f, 5.4f, 24.0f};  // the bowl, never safe ground

ArenaSim::CombatantSlot& idle_swordsman(ArenaSim& sim, const Vec3& pos) {
    ArenaSim::CombatantSlot& s = place_player(sim, 0, pos);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = 0;
    sim.save_slot_base_build(0);
    return s;
}

void raise_barrier(ArenaSim& sim, const Vec3& centre, uint8_t variant) {
    ArenaSim::TempBarrierSlot b;
    b.net.id = 77;
    b.net.variant = variant;
    b.net.pos = centre;
    b.net.half_extents = Vec3{2.6f, 0.06f, 2.6f};
    b.ttl_s = 8.0f;
    sim.barriers.push_back(b);
}

TEST(SlotTick, WardSigilFlagSaysWhetherTheCombatantStandsInASigil) {
    struct Case {
        const char* name;
        Vec3 from_centre;  // where the combatant stands, from the barrier's centre
        uint8_t variant;
        uint8_t want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"at the centre", {0.0f, 0.0f, 0.0f}, 1, 1},
             {"just inside the radius", {1.8f, 0.0f, 1.8f}, 1, 1},
             {"just outside the radius", {1.9f, 0.0f, 1.9f}, 1, 0},
             {"2.3 m above the centre", {0.0f, 2.3f, 0.0f}, 1, 1},
             {"2.5 m above the centre", {0.0f, 2.5f, 0.0f}, 1, 0},
             {"a slowing field is no sigil", {0.0f, 0.0f, 0.0f}, 2, 0},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_swordsman(*sim, region_test::kQuietHubSpot);
        raise_barrier(*sim, region_test::kQuietHubSpot - c.from_centre, c.variant);
        sf::in_ward_sigil(s.state) = static_cast<uint8_t>(1 - c.want);
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::in_ward_sigil(s.state), c.want) << c.name;
    }
}

// Every viewer's record of a warrior holds the attack its combat step keeps
// back for after the running swing, and clears it once the swing takes it or
// the warrior goes down.
TEST(SlotTick, TheRecordCarriesTheQueuedAttack) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_swordsman(*sim, region_test::kQuietHubSpot);
    s.pending_attack = 1;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), sf::kPhaseWindup);
    EXPECT_EQ(s.state.queued_action, 0);
    bool seen = false;
    for (int i = 0; i < 120 && sf::phase(s.state) != sf::kPhaseIdle; ++i) {
        if (sf::phase(s.state) == sf::kPhaseRelease && !seen) {
            s.pending_attack = 2;
            seen = true;
        }
        sim->step_mover_and_combat(0);
        EXPECT_EQ(s.state.queued_action, s.queued_attack) << "tick " << i;
        if (seen && s.queued_attack != 0) break;
    }
    ASSERT_TRUE(seen);
    EXPECT_NE(s.state.queued_action, 0) << "the press in the release waits in the record";
    cf::enter_phase(s.state, sf::kPhaseDowned, 10.0f);
    sim->step_mover_and_combat(0);
    EXPECT_EQ(s.queued_attack, 0);
    EXPECT_EQ(s.state.queued_action, 0) << "a downed warrior holds nothing back";
}

TEST(SlotTick, BrokenArmourIsFreeAgainOnlyWhenIdleOnSafeGround) {
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 pos;
        bool recently_hit;
        bool ai;
        bool cleared;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"personal crypt", ArenaId::PersonalCrypt, kHubFightingBowl, false, false, true},
             {"hub safe ground", ArenaId::GraveyardHub, kHubSafeGround, false, false, true},
             {"hub fighting bowl", ArenaId::GraveyardHub, kHubFightingBowl, false, false, false},
             {"hub safe ground, struck a moment ago", ArenaId::GraveyardHub, kHubSafeGround, true, false, false},
             {"hub safe ground, an AI", ArenaId::GraveyardHub, kHubSafeGround, false, true, false},
         }) {
        auto sim = make_region();
        sim->arena = c.arena;
        ArenaSim::CombatantSlot& s = idle_swordsman(*sim, c.pos);
        if (c.ai) cf::status_flags(s.state) |= cf::kStatusBot;
        if (c.recently_hit) {
            s.last_attacker_slot = 1;
            s.last_attacker_age_s = 1.0f;
        }
        s.broken_armor_slots = 0x05;
        s.class_shift_aborted = 1;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(s.broken_armor_slots, c.cleared ? 0 : 0x05) << c.name;
        EXPECT_EQ(s.class_shift_aborted, 1) << c.name << ": the aborted shift stays marked";
    }
}

}  // namespace
}  // namespace tw
