#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kSplashSpot{30.0f, 0.0f, 30.0f};

// A target with 100 health wearing `armor` on its chest (0 bare).
ArenaSim::CombatantSlot& splash_target(ArenaSim& sim, uint8_t armor) {
    ArenaSim::CombatantSlot& t = place_player(sim, 1, kSplashSpot);
    t.state.hp = 100.0f;
    t.state.worn_armor = armor != 0 ? uint16_t{1u << 1} : uint16_t{0};
    t.state.bone_armor[1] = armor;
    return t;
}

TEST(SpellSplash, ChestArmourAndAWardSigilSoftenIt) {
    struct Row {
        uint8_t armor;
        bool sigil;
        float dealt;
    };
    const Row rows[] = {
        {0, false, 40.0f}, {1, false, 36.0f}, {2, false, 28.8f}, {3, false, 40.0f}, {4, false, 40.0f},
        {0, true, 31.2f},  {2, true, 40.0f * 0.72f * 0.78f},
    };
    for (const Row& r : rows) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& caster = place_player(*sim, 0, kSplashSpot + Vec3{3.0f, 0.0f, 0.0f});
        ArenaSim::CombatantSlot& t = splash_target(*sim, r.armor);
        if (r.sigil) {
            ArenaSim::TempBarrierSlot b;
            b.net.variant = 1;
            b.net.pos = kSplashSpot;
            b.net.half_extents = Vec3{3.0f, 1.0f, 3.0f};
            sim->barriers.push_back(b);
        }
        const float dealt = sim->apply_spell_splash_damage(0, caster.state.entity_id, 1, 40.0f, kSplashSpot,
                                                           Vec3{0.0f, 1.0f, 0.0f}, 6.0f);
        EXPECT_NEAR(dealt, r.dealt, 1e-4f) << int(r.armor) << r.sigil;
        EXPECT_NEAR(t.state.hp, 100.0f - r.dealt, 1e-4f);
        EXPECT_EQ(t.state.armor_condition[1], 100 - static_cast<int>(r.dealt));
        EXPECT_EQ(t.last_attacker_slot, 0);
        ASSERT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::Hit)), 1);
        EXPECT_EQ(sim->events.back().value, dealt);
    }
}

TEST(SpellSplash, WardPointsSoakAndTheFallenShatter) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& t = splash_target(*sim, 0);
    t.state.ward_points = 10.0f;
    EXPECT_FLOAT_EQ(sim->apply_spell_splash_damage(-1, 0, 1, 30.0f, kSplashSpot, Vec3{}, 6.0f), 20.0f);
    EXPECT_FLOAT_EQ(t.state.ward_points, 0.0f);
    EXPECT_FLOAT_EQ(t.state.hp, 80.0f);
    EXPECT_EQ(t.last_attacker_slot, -1);  // no caster slot, nobody remembered
    sim->apply_spell_splash_damage(-1, 0, 1, 500.0f, kSplashSpot, Vec3{0.0f, 1.0f, 0.0f}, 6.0f);
    EXPECT_FLOAT_EQ(t.state.hp, 0.0f);
    EXPECT_EQ(t.state.armor_condition[1], 0);
    EXPECT_TRUE(t.active != 1 || sf::phase(t.state) == sf::kPhaseDead || sf::phase(t.state) == sf::kPhaseDowned);
    // Nothing for a bad slot or a non-finite amount.
    EXPECT_EQ(sim->apply_spell_splash_damage(0, 0, 96, 10.0f, kSplashSpot, Vec3{}, 6.0f), 0.0f);
    EXPECT_EQ(sim->apply_spell_splash_damage(0, 0, 1, std::nanf(""), kSplashSpot, Vec3{}, 6.0f), 0.0f);
}

TEST(SpellSplash, ItBreaksAnEquipChannel) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& t = splash_target(*sim, 0);
    cf::enter_phase(t.state, sf::kPhaseEquipChannel, 1.0f);
    t.equip_pending = 1;
    sim->apply_spell_splash_damage(-1, 7, 1, 5.0f, kSplashSpot, Vec3{}, 6.0f);
    EXPECT_EQ(t.equip_pending, 0);
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::ChannelInterrupted)), 1);
}

TEST(RisenThralls, CountsOnlyAPlayersStandingThralls) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& raiser = place_player(*sim, 0, kSplashSpot);
    ArenaSim::CombatantSlot& other = place_player(*sim, 1, kSplashSpot);
    for (int i = 2; i < 6; ++i) {
        ArenaSim::CombatantSlot& t = place_player(*sim, i, kSplashSpot);
        t.is_necro_thrall = 1;
        t.thrall_owner_id = i == 5 ? other.state.entity_id : raiser.state.entity_id;
        if (i == 4) cf::enter_phase(t.state, sf::kPhaseDead, 0.0f);
    }
    EXPECT_EQ(sim->count_active_risen_thralls(raiser.state.player_id), 2u);
    EXPECT_EQ(sim->count_active_risen_thralls(other.state.player_id), 1u);
    EXPECT_EQ(sim->count_active_risen_thralls(0), 0u);
}

}  // namespace
}  // namespace tw
