// Spells, wards, mending and necro miracles released on a real region.
#include <string>

#include <gtest/gtest.h>

#include "region_test_support.h"
#include "server/sim/slot_fields.h"
#include "shared/character/weapons.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Builds on place_player, so ids follow from the slot and the player stands grounded at the given
// place. Everyone made here shares team 3, which is why the tests also use it for allies and the
// fallen.
ArenaSim::CombatantSlot& caster(ArenaSim& sim, int slot, WeaponKind w, const Vec3& at) {
    ArenaSim::CombatantSlot& s = place_player(sim, slot, at);
    s.state.custom_class = 1;
    s.state.main_weapon = w;
    s.state.offhand = 0;
    s.state.team = 3;
    return s;
}

// Counts over the whole event list, which keeps growing between releases. A test that wants the
// events of one call clears sim.events just before it.
int count_kind(const ArenaSim& sim, int kind) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += static_cast<int>(e.kind) == kind ? 1 : 0;
    return n;
}

}  // namespace

TEST(SpellRelease, CenserPulsesInsteadOfABolt) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponSoulCenser, at);
    ArenaSim::CombatantSlot& ally = caster(*sim, 1, kWeaponArmingSword, at + Vec3{2.0f, 0.0f, 0.0f});
    ArenaSim::CombatantSlot& far = caster(*sim, 2, kWeaponArmingSword, at + Vec3{9.0f, 0.0f, 0.0f});
    ally.state.stamina = 50.0f;
    // Channel kind 1 releases the spell; the ward test below uses 2.
    cf::channel_kind(c.state) = 1;
    for (int i = 0; i < 3; ++i) {
        // Filled before each release so that the closing check is exact: 100 less the cost of 16
        // is 84, and the pulse has to bring back 16 to end at 100.
        c.state.stamina = 100.0f;
        sim->release_spell_or_ward(0);
    }
    EXPECT_TRUE(sim->projectiles.empty());
    EXPECT_EQ(count_kind(*sim, 21), 3);
    EXPECT_FLOAT_EQ(sf::bone_plating(ally.state), 38.0f);  // capped however many pulses
    EXPECT_GT(ally.state.stamina, 50.0f);
    EXPECT_FLOAT_EQ(sf::bone_plating(far.state), 0.0f);
    EXPECT_FLOAT_EQ(c.state.stamina, 100.0f);  // paid 16, and the pulse gives the caster its share back
    // Too little stamina: nothing happens.
    c.state.stamina = 15.0f;
    // Drops the three earlier pulses, so the count below covers only the refused release. Its
    // stamina of 15 is one short of the cost.
    sim->events.clear();
    sim->release_spell_or_ward(0);
    EXPECT_EQ(count_kind(*sim, 21), 0);
    EXPECT_FLOAT_EQ(c.state.stamina, 15.0f);
}

TEST(SpellRelease, ElementalBoltsByElement) {
    struct Case { uint8_t element; uint8_t kind; float speed; };
    for (const Case& k : {Case{0, 0, 24.0f}, Case{2, 2, 28.0f}, Case{3, 3, 32.0f}}) {
        // A new region for each element, so that one projectile and one event are the full result
        // of a single release.
        auto sim = make_region();
        ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponElementalGreatStaff, region_test::kQuietHubSpot);
        c.state.spell_element = k.element;
        cf::channel_kind(c.state) = 1;
        sim->release_spell_or_ward(0);
        ASSERT_EQ(sim->projectiles.size(), 1u);
        const ProjectileNet& p = sim->projectiles[0].net;
        EXPECT_EQ(p.kind, k.kind);
        EXPECT_EQ(p.element, k.element);
        // The bolt of element 0 flies with an extra 1.5 of upward speed. It is taken off before
        // measuring, so the length compares with the plain 24; the other elements are measured as
        // they are.
        const Vec3 flat{p.vel.x, p.vel.y - (k.element == 0 ? 1.5f : 0.0f), p.vel.z};
        EXPECT_NEAR(length(flat), k.speed, 1e-3f);
        EXPECT_EQ(count_kind(*sim, 19), 1);
    }
}

TEST(SpellRelease, SanctuaryIsRefusedInTheCryptCell) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponElementalGreatStaff, region_test::kQuietHubSpot);
    // Only the arena id changes here. The region keeps its hub set-up and the caster stays in
    // place, so the two answers differ by the arena alone.
    sim->arena = ArenaId::EmptyCryptCell;
    EXPECT_FALSE(sim->can_cast_sanctuary_safe(c.state));
    sim->arena = ArenaId::TempleCourtyard;
    EXPECT_TRUE(sim->can_cast_sanctuary_safe(c.state));
    // An earth ward where it is refused fizzles after the cost, with no pillar.
    sim->arena = ArenaId::EmptyCryptCell;
    c.state.spell_element = 0;
    cf::channel_kind(c.state) = 2;
    sim->release_spell_or_ward(0);
    EXPECT_TRUE(sim->barriers.empty());
    // Must be an ASSERT: back() below needs a list that is not empty. The fizzled ward still
    // raises its event, with a value of 0.
    ASSERT_EQ(count_kind(*sim, 19), 1);
    EXPECT_EQ(sim->events.back().value, 0.0f);
    EXPECT_LT(c.state.stamina, 100.0f);
}

TEST(MendChannel, AHealerAloneHealsItself) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponSoulCenser, region_test::kQuietHubSpot);
    c.state.hp = 40.0f;
    cf::mend_charges(c.state) = 1;
    c.state.armor_condition[5] = 30;
    // Called directly, so no channel time has to pass. The one charge gives 36 hp, 40 to 76, and
    // lifts armour entry 5 from 30 to 75.
    sim->finish_mend_channel(0);
    EXPECT_FLOAT_EQ(c.state.hp, 40.0f + 36.0f);
    EXPECT_EQ(c.state.armor_condition[5], 75);
    EXPECT_EQ(cf::mend_charges(c.state), 0);
    EXPECT_EQ(count_kind(*sim, 22), 1);
    // No charge: nothing.
    sim->finish_mend_channel(0);
    EXPECT_FLOAT_EQ(c.state.hp, 76.0f);
}

// Three casts of miracle 5 start from six mend charges. The first two each add a thrall; the third
// adds none and raises the bone-plating event instead, yet costs a charge too, which leaves 6 - 3
// = 3.
TEST(NecroMiracles, AtMostTwoThrallsThenReinforcement) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, region_test::kQuietHubSpot);
    cf::mend_charges(c.state) = 6;
    // Matches on the owner's entity id, so other combatants in the region do not count. Each call
    // also checks the lifetime and name of the thralls it finds.
    auto thralls = [&] {
        int n = 0;
        for (const ArenaSim::CombatantSlot& t : sim->slots) {
            if (t.active == 1 && t.is_necro_thrall == 1 && t.thrall_owner_id == c.state.entity_id) {
                ++n;
                EXPECT_FLOAT_EQ(t.thrall_lifetime_s, 35.0f);
                EXPECT_EQ(std::string(t.state.name), "Hydra-Tooth Thrall");
            }
        }
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        // Refilled before each cast, so that low stamina cannot be what stops a thrall from
        // rising.
        c.state.stamina = 100.0f;
        ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
        EXPECT_EQ(thralls(), i + 1);
    }
    c.state.stamina = 100.0f;
    sim->events.clear();
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    EXPECT_EQ(thralls(), 2);
    ASSERT_EQ(count_kind(*sim, 65), 1);
    EXPECT_EQ(sim->events.back().text, "Ablative Bone-Plating Grafted");
    EXPECT_EQ(cf::mend_charges(c.state), 3);
    // No mend charge: nothing happens and no stamina is taken.
    cf::mend_charges(c.state) = 0;
    c.state.stamina = 100.0f;
    EXPECT_FALSE(sim->execute_necro_rune_miracle(0, 5));
    EXPECT_FLOAT_EQ(c.state.stamina, 100.0f);
}

TEST(NecroMiracles, ARegraftFliesTheNearestMissingBoneBackToAnAlly) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    ArenaSim::CombatantSlot& ally = caster(*sim, 1, kWeaponArmingSword, at + Vec3{3.0f, 0.0f, 0.0f});
    cf::mend_charges(c.state) = 2;
    c.state.stamina = 100.0f;
    // Spawns a loose prop that differs only in kind, bone index and place, and returns the id by
    // which the loop below finds it again. The bone index is the ninth argument of spawn_prop.
    auto bone_prop = [&](uint8_t kind, uint8_t bone, const Vec3& p) {
        return sim->spawn_prop(kind, Transform{p, Quat{}}, Vec3{0.05f, 0.2f, 0.05f}, Vec3{}, Vec3{}, 0, 0, 0, bone, 0,
                               0, 0);
    };
    // Nobody misses a bone: nothing is spent.
    const uint64_t leg = bone_prop(0, 8, at + Vec3{1.0f, 0.2f, 0.0f});
    const uint64_t skull = bone_prop(1, 2, at + Vec3{0.5f, 0.2f, 0.0f});
    bone_prop(0, 9, at + Vec3{11.0f, 0.2f, 0.0f});  // beyond reach
    EXPECT_FALSE(sim->execute_necro_rune_miracle(0, 2));
    EXPECT_EQ(cf::mend_charges(c.state), 2);
    EXPECT_FLOAT_EQ(c.state.stamina, 100.0f);

    // The ally lost a leg: the nearer skull matches nobody, the leg flies.
    ally.state.missing_bones = (1u << 8) | (1u << 9);
    sim->events.clear();
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 2));
    EXPECT_EQ(cf::mend_charges(c.state), 1);
    EXPECT_LT(c.state.stamina, 100.0f);
    // The leg must leave loose_props as soon as the miracle is cast, since it now travels as a
    // projectile; the skull must stay. Both are looked up by prop id.
    bool leg_left = false, skull_left = false;
    for (const ArenaSim::LooseProp& p : sim->loose_props) {
        leg_left |= p.net.id == leg;
        skull_left |= p.net.id == skull;
    }
    EXPECT_FALSE(leg_left);
    EXPECT_TRUE(skull_left);
    ASSERT_EQ(sim->projectiles.size(), 1u);
    EXPECT_EQ(sim->projectiles[0].net.kind, 10);
    EXPECT_EQ(sim->projectiles[0].home_target_id, ally.state.entity_id);
    EXPECT_EQ(sim->projectiles[0].home_limb_bone, 8);
    ASSERT_EQ(count_kind(*sim, 64), 1);
    EXPECT_EQ(sim->events.back().text, "Magnetic Limb Re-Graft");
    // Ends early once the projectile is gone. The limit of 90 steps makes a bone that never
    // arrives fail the next check instead of looping for ever.
    for (int i = 0; i < 90 && !sim->projectiles.empty(); ++i) sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty());
    // The prop carried bone 8 alone, and the prop for bone 9 lay out of reach, yet both bits must
    // be clear: one returned leg restores the pair.
    EXPECT_EQ(ally.state.missing_bones & ((1u << 8) | (1u << 9)), 0u) << "the leg is back";
}

TEST(NecroMiracles, RibbonSigilAndRattle) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, region_test::kQuietHubSpot);
    // Below full health, so that the healing has room to show. It is checked before any projectile
    // step, so hp has to rise within the cast itself.
    c.state.hp = 50.0f;
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 1));
    EXPECT_GT(c.state.hp, 50.0f);
    ASSERT_EQ(sim->projectiles.size(), 1u);
    EXPECT_EQ(sim->projectiles[0].net.kind, 11);
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 3));
    ASSERT_EQ(sim->barriers.size(), 1u);
    EXPECT_EQ(sim->barriers[0].net.variant, 1);
    EXPECT_FLOAT_EQ(sim->barriers[0].net.half_extents.x, 2.6f);
    EXPECT_TRUE(sim->inside_ward_barrier(sim->barriers[0].net.pos));
    // The rattle needs a mend charge (not spent) and a fallen ally near.
    cf::mend_charges(c.state) = 1;
    c.state.stamina = 100.0f;
    // With a charge and full stamina in hand, the lack of a fallen ally is what is left to refuse
    // the cast.
    EXPECT_FALSE(sim->execute_necro_rune_miracle(0, 4));
    ArenaSim::CombatantSlot& fallen = caster(*sim, 1, kWeaponArmingSword, c.state.pos + Vec3{3.0f, 0.0f, 0.0f});
    // Set after caster(), which places a living player. The fallen ally lies 3 m from the caster
    // and on the same team.
    cf::enter_phase(fallen.state, sf::kPhaseDead, 0.0f);
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 4));
    // The cast only starts the revival: it stores the target's entity id and puts the caster in
    // phase 14. The charge is therefore still there at this point.
    EXPECT_EQ(c.revive_target_id, fallen.state.entity_id);
    EXPECT_EQ(sf::phase(c.state), 14);
    EXPECT_EQ(cf::mend_charges(c.state), 1);
}

}  // namespace tw
