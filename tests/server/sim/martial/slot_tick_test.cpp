// The per-slot tick's own steps: the ward sigil flag and the armour knocked
// off in combat that safe ground gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/martial/martial_driver.h"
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

// The martial step of the tick: whether a swing struck decides its whiff
// cost, the tourney fighter's presses and stance, and a kick's fresh hit list.
constexpr uint8_t kDirectional = martial::kDriverDirectional;
constexpr uint8_t kTourney = martial::kDriverTourneyClassic;
constexpr int kStruckSlot = 5;  // any other slot's bit in the hit list

ArenaSim::CombatantSlot& fighter(ArenaSim& sim, uint8_t driver, WeaponKind w = kWeaponArmingSword) {
    ArenaSim::CombatantSlot& s = idle_swordsman(sim, region_test::kQuietHubSpot);
    cf::weapon(s.state) = w;
    sim.save_slot_base_build(0);
    sf::driver_override(s.state) = driver == kDirectional ? 255 : driver;
    s.state.stamina = 50.0f;
    return s;
}

// Steps until the phase is `want` (at most 2 s); false when it never came.
bool step_until(ArenaSim& sim, const ArenaSim::CombatantSlot& s, uint8_t want) {
    for (int i = 0; i < 120; ++i) {
        if (sf::phase(s.state) == want) return true;
        sim.step_mover_and_combat(0);
    }
    return sf::phase(s.state) == want;
}

TEST(SlotTickMartial, OnlyASwingThatStruckNothingCostsTheWhiff) {
    struct Case {
        const char* name;
        uint8_t driver;
        bool struck;
        float cost;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"directional, struck", kDirectional, true, 0.0f},
             {"directional, whiffed", kDirectional, false, 9.0f},
             {"tourney, struck", kTourney, true, 0.0f},
             {"tourney, whiffed", kTourney, false, 9.0f},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = fighter(*sim, c.driver);
        s.pending_attack = 1;
        ASSERT_TRUE(step_until(*sim, s, sf::kPhaseRelease)) << c.name;
        if (c.struck) s.swing_hit_mask.set(kStruckSlot);
        const float before = s.state.stamina;
        ASSERT_TRUE(step_until(*sim, s, sf::kPhaseRecovery)) << c.name;
        EXPECT_FLOAT_EQ(s.state.stamina, before - c.cost) << c.name;
    }
}

TEST(SlotTickMartial, AnAttackPressedDuringTheWindupIsNotChained) {
    for (const uint8_t driver : {kDirectional, kTourney}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = fighter(*sim, driver);
        s.pending_attack = 1;
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), sf::kPhaseWindup) << int(driver);
        s.pending_attack = 2;  // pressed again while winding up
        sim->step_mover_and_combat(0);
        EXPECT_EQ(s.pending_attack, 0) << int(driver) << ": the press is spent";
        ASSERT_TRUE(step_until(*sim, s, sf::kPhaseRelease)) << int(driver);
        for (int i = 0; i < 120 && sf::phase(s.state) == sf::kPhaseRelease; ++i) sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), sf::kPhaseRecovery) << int(driver) << ": no second swing follows";
        EXPECT_EQ(s.queued_attack, 0) << int(driver);
    }
}

TEST(SlotTickMartial, ATourneySwingRemembersWhetherItBeganAsARiposte) {
    for (const bool armed : {true, false}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = fighter(*sim, kTourney);
        s.swing_is_riposte = armed ? 0 : 1;
        s.riposte_window_s = 1.0f;
        if (armed) cf::status_flags(s.state) |= cf::kStatusClashCombo;
        s.pending_attack = 1;
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), sf::kPhaseWindup);
        EXPECT_EQ(s.swing_is_riposte, armed ? 1 : 0) << armed;
        EXPECT_NEAR(s.state.phase_duration, armed ? 0.34f * 0.68f : 0.34f, 1e-5f) << armed;
        EXPECT_EQ(cf::status_flags(s.state) & cf::kStatusClashCombo, 0) << armed << ": the riposte is spent";
    }
}

TEST(SlotTickMartial, ATourneyFighterHoldsNoStanceBowOrRuneStroke) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = fighter(*sim, kTourney);
    cf::stance_flags(s.state) = cf::kStanceSpearBrace | cf::kStanceHalfSword | cf::kStanceFlailSwing;
    s.state.ranged_state_flags = 0xFF;
    s.state.sling_state = 3;
    s.bow_runtime.drawing = 1;
    s.rune_stroke = 2;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(cf::stance_flags(s.state), 0);
    EXPECT_EQ(s.state.ranged_state_flags, cf::kDriverTwoHandedSwing) << "only the two-handed bit stays";
    EXPECT_EQ(s.state.sling_state, 0);
    EXPECT_EQ(s.bow_runtime.drawing, 0);
    EXPECT_EQ(s.rune_stroke, 0) << "a stroke pressed in the ring is not kept for later";
}

// A kick after a swing that landed starts with an empty hit list, so it can
// land too; the breaker's kick that lands costs nothing, one that misses 16.
// The tourney's kick too: a swing that landed does not leave its hit list to
// the kick after it.
TEST(SlotTickMartial, ATourneyKickStartsItsOwnHitList) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = fighter(*sim, kTourney);
    s.swing_hit_mask.set(kStruckSlot);
    s.kick_request = 1;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), sf::kPhaseKickWindup);
    ASSERT_TRUE(step_until(*sim, s, sf::kPhaseKickRelease));
    EXPECT_TRUE(s.swing_hit_mask.empty());
}

TEST(SlotTickMartial, AKickStartsItsOwnHitList) {
    for (const bool kick_lands : {true, false}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = fighter(*sim, kDirectional, kWeaponBoardingAxe);
        ASSERT_EQ(martial::resolve_martial_driver(s.state, 0, false), martial::kDriverRiggingBreaker);
        s.swing_hit_mask.set(kStruckSlot);  // the last swing struck
        s.kick_request = 1;
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), sf::kPhaseKickWindup);
        ASSERT_TRUE(step_until(*sim, s, sf::kPhaseKickRelease));
        EXPECT_TRUE(s.swing_hit_mask.empty()) << kick_lands;
        if (kick_lands) s.swing_hit_mask.set(kStruckSlot);
        const float before = s.state.stamina;
        for (int i = 0; i < 60 && sf::phase(s.state) == sf::kPhaseKickRelease; ++i) sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), sf::kPhaseIdle);
        // The tick that ends the kick in Idle also regenerates.
        const float regen = s.state.stamina - before + (kick_lands ? 0.0f : 16.0f);
        EXPECT_GE(regen, 0.0f) << kick_lands;
        EXPECT_LT(regen, 1.0f) << kick_lands;
    }
}

// A Cinder Knight's blade sets the ground ablaze 1.85 m before it as each
// swing is released, but not under water.
TEST(SlotTickMartial, ACinderKnightsReleaseSetsTheGroundBeforeItAlight) {
    for (const bool submerged : {false, true}) {
        auto sim = make_region();
        sim->set_arena(ArenaId::ForestVoid);  // a floor that always catches
        ArenaSim::CombatantSlot& s = fighter(*sim, kDirectional);
        s.state.pos = Vec3{0.0f, sim->eval_support_floor_y(0.0f, 40.0f, 0.0f), 0.0f};
        s.fall_peak_y = s.state.pos.y;
        s.was_grounded = 1;
        sf::mob_archetype(s.state) = static_cast<uint8_t>(MobArchetype::CinderKnight);
        s.last_input.yaw = 0.5f;  // the aim the knight turns to
        s.pending_attack = 1;
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), sf::kPhaseWindup) << submerged;
        sim->events.clear();
        for (int i = 0; i < 120 && sf::phase(s.state) == sf::kPhaseWindup; ++i) {
            if (submerged) cf::stance_flags(s.state) |= cf::kStanceSwimming;
            sim->step_mover_and_combat(0);
        }
        ASSERT_EQ(sf::phase(s.state), sf::kPhaseRelease) << submerged;
        const Vec3 at = sim->combatant_world_pos(s.state);
        const float yaw = s.state.yaw;
        ASSERT_NEAR(yaw, 0.5f, 0.01f);
        const Vec3 want{at.x - 1.85f * std::sin(yaw), at.y, at.z - 1.85f * std::cos(yaw)};
        int fires = 0;
        for (const CombatEventMsg& e : sim->events) {
            if (e.kind != CombatEventKind::FireIgnited) continue;
            ++fires;
            EXPECT_EQ(e.actor_id, s.state.entity_id);
            EXPECT_NEAR(e.pos.x, want.x, 0.05f);
            EXPECT_NEAR(e.pos.z, want.z, 0.05f);
        }
        EXPECT_EQ(fires, submerged ? 0 : 1) << submerged;
    }
}

// A blade clash that runs out arms the riposte for long enough to use it.
TEST(SlotTickMartial, TheRiposteArmedByAClashOutlastsTheNextTick) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = fighter(*sim, kDirectional);
    cf::enter_phase(s.state, combat_phase::kBladeClash, 0.3f);
    s.state.phase_timer = 0.3f;
    s.riposte_window_s = 0.0f;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), sf::kPhaseIdle);
    EXPECT_GE(s.riposte_window_s, 0.28f);
    EXPECT_LE(s.riposte_window_s, 0.29f) << "raised to the least window, not past it";
    sim->step_mover_and_combat(0);
    EXPECT_NE(cf::status_flags(s.state) & cf::kStatusClashCombo, 0) << "still armed a tick later";
    s.pending_attack = 1;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(s.swing_is_riposte, 1);
    // Without a clash running out, an idle tick arms no riposte window.
    auto quiet = make_region();
    ArenaSim::CombatantSlot& q = fighter(*quiet, kDirectional);
    q.riposte_window_s = 0.0f;
    quiet->step_mover_and_combat(0);
    EXPECT_LE(q.riposte_window_s, 0.0f) << "no window opened";
}

// The weapon special of a Zweihander changes its grip and says so over the
// swordsman's head.
// Each release starts its swing with the whole cleave of what is swung,
// whatever the last swing left: the tourney fighter's the tourney blade's
// (a staff's preset class swings the tourney Zweihander), everyone else's
// the weapon's own, and the half-sword Zweihander none at all.
TEST(SlotTickMartial, EachReleaseStartsTheSwingWithItsWholeCleave) {
    struct Case {
        const char* name;
        uint8_t driver;
        int preset_class;  // -1: the custom weapon
        WeaponKind weapon;
        bool half_sword;
        float cleave;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"tourney, staff class", kTourney, 3, kWeaponArmingSword, false, 2.4f},
             {"tourney, custom staff", kTourney, -1, kWeaponElementalGreatStaff, false, 2.4f},
             {"tourney, custom maul", kTourney, -1, kWeaponCryptMaul, false, 1.0f},
             {"directional, zweihander", kDirectional, -1, kWeaponZweihander, false, 2.4f},
             {"directional, half-sword zweihander", kDirectional, -1, kWeaponZweihander, true, 0.0f},
             {"directional, arming sword", kDirectional, -1, kWeaponArmingSword, false, 1.35f},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = fighter(*sim, c.driver, c.weapon);
        if (c.preset_class >= 0) {
            cf::custom_loadout(s.state) = 0;
            s.state.loadout = static_cast<uint8_t>(c.preset_class);
        }
        if (c.half_sword) cf::stance_flags(s.state) |= cf::kStanceHalfSword;
        s.weapon_row_value = 0.5f;  // what the last swing left
        s.pending_attack = 1;
        ASSERT_TRUE(step_until(*sim, s, sf::kPhaseRelease)) << c.name;
        EXPECT_FLOAT_EQ(s.weapon_row_value, c.cleave) << c.name;
    }
}

TEST(SlotTickMartial, TheWeaponSpecialGripChangeIsToldToTheRegion) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = fighter(*sim, kDirectional, kWeaponZweihander);
    for (const bool half : {true, false}) {
        sim->events.clear();
        s.special_action = 4;
        const float y0 = s.state.pos.y;  // the cue is placed before the tick moves the swordsman
        sim->step_mover_and_combat(0);
        EXPECT_EQ((cf::stance_flags(s.state) & cf::kStanceHalfSword) != 0, half);
        int told = 0;
        for (const CombatEventMsg& e : sim->events) {
            if (e.kind != CombatEventKind::GripToggled) continue;
            ++told;
            EXPECT_EQ(e.detail, half ? 1 : 0);
            EXPECT_EQ(e.text, half ? "Half-Sword / Mordhau Grip (1.35m)" : "Standard Cleave Grip (1.52m)");
            EXPECT_NEAR(e.pos.y, y0 + 1.32f, 0.05f);
        }
        EXPECT_EQ(told, 1) << half;
    }
}

}  // namespace
}  // namespace tw
