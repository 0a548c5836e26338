/*
 * Calls the region's spell splash damage directly, with no projectile or tick in between, and
 * checks what is left after each layer of defence. A fresh region is built for each case, a target
 * with 100 health is put in slot 1, and the returned damage is compared with the target's health,
 * armour condition and the events sent. The cases show the order of the layers: armour and sigil
 * scale the blow, a bone ward charge takes its share, then ward points soak the rest before health
 * is touched. The last two tests count risen thralls by the player who raised them.
 */
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kSplashSpot{30.0f, 0.0f, 30.0f};

// A target with 100 health wearing `armor` on its chest (0 bare).
ArenaSim::CombatantSlot& splash_target(ArenaSim& sim, uint8_t armor) {
    // The tests rely on a placed combatant starting with armour condition 100, since this helper
    // leaves that alone.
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
        // Variant 1 is what makes the barrier a sigil; it is centred on the target, so the target
        // stands well within it.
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
        // The condition loses the damage with its fraction dropped: 28.8 dealt takes 28 and leaves
        // 72. A bare chest (armour 0) loses condition as well.
        EXPECT_EQ(t.state.armor_condition[1], 100 - static_cast<int>(r.dealt));
        EXPECT_EQ(t.last_attacker_slot, 0);
        ASSERT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::Hit)), 1);
        // Compared exactly, because the event has to carry the same number the call returned,
        // after the softening and not the 40 put in.
        EXPECT_EQ(sim->events.back().value, dealt);
    }
}

// Ward points go first: 30 against 10 points leaves 20 for health, so 100 falls to 80. The second
// blow far exceeds what is left, and health and armour condition both stop at 0 instead of going
// negative.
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
    // A slot given up, a dead phase and a downed phase all count as shattered, so the test does
    // not depend on which one the region picks.
    EXPECT_TRUE(t.active != 1 || sf::phase(t.state) == sf::kPhaseDead || sf::phase(t.state) == sf::kPhaseDowned);
    // Nothing for a bad slot or a non-finite amount.
    EXPECT_EQ(sim->apply_spell_splash_damage(0, 0, 96, 10.0f, kSplashSpot, Vec3{}, 6.0f), 0.0f);
    // NaN would spread through any arithmetic on health, so the call has to return 0 before using
    // it.
    EXPECT_EQ(sim->apply_spell_splash_damage(0, 0, 1, std::nanf(""), kSplashSpot, Vec3{}, 6.0f), 0.0f);
}

TEST(SpellSplash, ItBreaksAnEquipChannel) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& t = splash_target(*sim, 0);
    cf::enter_phase(t.state, sf::kPhaseEquipChannel, 1.0f);
    t.equip_pending = 1;
    // The caster slot is -1 here, so breaking the channel does not depend on a caster being
    // present in the region.
    sim->apply_spell_splash_damage(-1, 7, 1, 5.0f, kSplashSpot, Vec3{}, 6.0f);
    EXPECT_EQ(t.equip_pending, 0);
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::ChannelInterrupted)), 1);
}

// Bit 0 of the byte says the ward is up and the remaining bits count charges, so 1 + 2 * 2 = 5 is
// a ward with two charges and becomes 3 once one is spent. Both parts are needed for a soak. Six
// charges (13) drop to three (7), not five, and spending the last charge leaves the ward bit set
// (1).
TEST(SpellSplash, ABoneWardChargeSoaksUpToEighteen) {
    struct Row {
        const char* name;
        uint8_t ward;       // bit 0 up, the charges above it
        float damage;
        float dealt;
        uint8_t ward_after;
    };
    const Row rows[] = {
        {"one charge of two spent", 1 + 2 * 2, 30.0f, 12.0f, 1 + 2 * 1},
        {"a small blow is soaked whole", 1 + 2 * 1, 10.0f, 0.0f, 1 + 2 * 0},
        {"many charges keep three after one", 1 + 2 * 6, 30.0f, 12.0f, 1 + 2 * 3},
        {"a ward without charges soaks nothing", 1, 30.0f, 30.0f, 1},
        {"charges without the ward soak nothing", 2 * 2, 30.0f, 30.0f, 2 * 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& t = splash_target(*sim, 0);
        t.bone_ward = r.ward;
        t.state.ward_points = 5.0f;  // soaks after the charge
        // The charge takes 18 first and the 5 ward points soak from what remains: 30 - 18 = 12,
        // then 12 - 5 = 7, leaving 93 health. A blow of 10 is gone after the charge, hence the
        // floor at 0.
        const float want = std::max(r.dealt - 5.0f, 0.0f);
        EXPECT_NEAR(sim->apply_spell_splash_damage(-1, 0, 1, r.damage, kSplashSpot, Vec3{}, 6.0f), want, 1e-4f);
        EXPECT_NEAR(t.state.hp, 100.0f - want, 1e-4f);
        EXPECT_EQ(t.bone_ward, r.ward_after);
    }
}

// With 20 health and a blow of 100, a hydra that still has heads stops at 1 and stays standing.
// The call still returns the full 100, not the 19 health really lost. The head byte matters only
// together with the hydra archetype, as the last row shows.
TEST(SpellSplash, ABoneHydraWithHeadsLeftKeepsOneHealth) {
    struct Row {
        const char* name;
        uint8_t archetype;
        uint8_t heads;
        float hp_after;
    };
    const Row rows[] = {
        {"a hydra with heads left", static_cast<uint8_t>(MobArchetype::BoneHydra), 3, 1.0f},
        {"a hydra without heads", static_cast<uint8_t>(MobArchetype::BoneHydra), 0, 0.0f},
        {"anyone else, whatever its head byte", 0, 7, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& t = splash_target(*sim, 0);
        t.state.hp = 20.0f;
        sf::mob_archetype(t.state) = r.archetype;
        cf::hydra_heads(t.state) = r.heads;
        EXPECT_FLOAT_EQ(sim->apply_spell_splash_damage(-1, 0, 1, 100.0f, kSplashSpot, Vec3{0.0f, 1.0f, 0.0f}, 6.0f),
                        100.0f);
        EXPECT_FLOAT_EQ(t.state.hp, r.hp_after);
        const bool shattered = t.active != 1 || sf::phase(t.state) == sf::kPhaseDead ||
                               sf::phase(t.state) == sf::kPhaseDowned;
        EXPECT_EQ(shattered, r.hp_after <= 0.0f);
    }
}

TEST(RisenThralls, CountsOnlyAPlayersStandingThralls) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& raiser = place_player(*sim, 0, kSplashSpot);
    ArenaSim::CombatantSlot& other = place_player(*sim, 1, kSplashSpot);
    // Slots 2, 3 and 4 belong to the raiser and slot 5 to the other player. Slot 4 is put in the
    // dead phase, so the raiser's count is 2 and not 3.
    for (int i = 2; i < 6; ++i) {
        ArenaSim::CombatantSlot& t = place_player(*sim, i, kSplashSpot);
        t.is_necro_thrall = 1;
        const ArenaSim::CombatantSlot& by = i == 5 ? other : raiser;
        t.thrall_owner_id = by.state.entity_id;
        sf::owner_player_id(t.state) = by.state.player_id;  // as the rune's raise records it
        if (i == 4) cf::enter_phase(t.state, sf::kPhaseDead, 0.0f);
    }
    EXPECT_EQ(sim->count_active_risen_thralls(raiser.state.player_id), 2u);
    EXPECT_EQ(sim->count_active_risen_thralls(other.state.player_id), 1u);
    EXPECT_EQ(sim->count_active_risen_thralls(0), 0u);
}

// A thrall names the player who raised it: it still counts for that player
// when the raiser's combatant is gone from the region or rose again under a
// new entity id.
TEST(RisenThralls, AThrallCountsForItsRaiserWhereverTheRaiserIs) {
    auto sim = make_region();
    constexpr uint64_t kRaiserPlayer = 77;
    ArenaSim::CombatantSlot& t = place_player(*sim, 3, kSplashSpot);
    // The thrall has no player of its own; the count has to come from its recorded owner, not from
    // its own player id.
    t.state.player_id = 0;
    t.is_necro_thrall = 1;
    t.thrall_owner_id = 424242;  // the raiser's entity, no longer in any slot
    sf::owner_player_id(t.state) = kRaiserPlayer;
    EXPECT_EQ(sim->count_active_risen_thralls(kRaiserPlayer), 1u);
    // A combatant that is not a thrall counts for nobody, whoever owns it.
    t.is_necro_thrall = 0;
    EXPECT_EQ(sim->count_active_risen_thralls(kRaiserPlayer), 0u);
}

}  // namespace
}  // namespace tw
