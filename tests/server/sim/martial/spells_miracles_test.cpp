// Spells, wards, mending and necro miracles released on a real region.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Puts a combatant with a custom weapon and an empty off hand in the slot. Everyone placed this
// way is on team 3, so a second call makes an ally; a test that needs a foe has to change the team
// afterwards.
ArenaSim::CombatantSlot& caster(ArenaSim& sim, int slot, WeaponKind w, const Vec3& at) {
    ArenaSim::CombatantSlot& s = place_player(sim, slot, at);
    s.state.custom_class = 1;
    s.state.main_weapon = w;
    s.state.offhand = 0;
    s.state.team = 3;
    return s;
}

// Counts from the last time the events were cleared, so a test that casts more than once must
// clear them between casts if it wants the count for one cast.
int count_kind(const ArenaSim& sim, int kind) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += static_cast<int>(e.kind) == kind ? 1 : 0;
    return n;
}

// A loose prop of `kind` lying at p; bone 12 and weapon 0 unless given.
uint64_t floor_prop(ArenaSim& sim, uint8_t kind, const Vec3& p, uint8_t bone = 12, WeaponKind weapon = 0,
                    uint8_t offhand = 0) {
    // The region takes weapon and off hand before the bone, while this helper takes the bone
    // first. The types convert silently, so a swapped argument would still compile.
    return sim.spawn_prop(kind, Transform{p, Quat{}}, Vec3{0.05f, 0.2f, 0.05f}, Vec3{}, Vec3{}, 0, weapon, offhand,
                          bone, 0, 0, 0);
}

bool prop_left(const ArenaSim& sim, uint64_t id) {
    for (const ArenaSim::LooseProp& p : sim.loose_props)
        if (p.net.id == id) return true;
    return false;
}

// The caster's thralls in slot order.
std::vector<int> thralls_of(const ArenaSim& sim, uint64_t owner) {
    // Ownership is matched on the raiser's entity id, not its player id. The ascending order
    // matters to the reinforcement test, where the first entry has to be the lower slot for the
    // tie to go to it.
    std::vector<int> out;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& t = sim.slots[static_cast<size_t>(i)];
        if (t.active == 1 && t.is_necro_thrall == 1 && t.thrall_owner_id == owner) out.push_back(i);
    }
    return out;
}

}  // namespace

// One ally stands 2 m away, within the pulse, and one 9 m away, outside it. The pulse costs 16
// stamina, so 15 is just too little and the release is refused without a cue.
TEST(SpellRelease, CenserPulsesInsteadOfABolt) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponSoulCenser, at);
    ArenaSim::CombatantSlot& ally = caster(*sim, 1, kWeaponArmingSword, at + Vec3{2.0f, 0.0f, 0.0f});
    ArenaSim::CombatantSlot& far = caster(*sim, 2, kWeaponArmingSword, at + Vec3{9.0f, 0.0f, 0.0f});
    ally.state.stamina = 50.0f;
    cf::channel_kind(c.state) = 1;
    // Stamina is refilled before each pulse so that none is refused for want of it. The caster's
    // stamina checked below therefore reflects the last pulse alone.
    for (int i = 0; i < 3; ++i) {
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
    sim->events.clear();
    sim->release_spell_or_ward(0);
    EXPECT_EQ(count_kind(*sim, 21), 0);
    EXPECT_FLOAT_EQ(c.state.stamina, 15.0f);
}

// Channel kind 1 releases the attack form of the element. Elements 0, 2 and 3 each send one bolt
// whose kind equals the element; element 1 is left out here because it releases a gust, which is
// tested further down.
TEST(SpellRelease, ElementalBoltsByElement) {
    struct Case { uint8_t element; uint8_t kind; float speed; };
    for (const Case& k : {Case{0, 0, 24.0f}, Case{2, 2, 28.0f}, Case{3, 3, 32.0f}}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponElementalGreatStaff, region_test::kQuietHubSpot);
        c.state.spell_element = k.element;
        cf::channel_kind(c.state) = 1;
        sim->release_spell_or_ward(0);
        ASSERT_EQ(sim->projectiles.size(), 1u);
        const ProjectileNet& p = sim->projectiles[0].net;
        EXPECT_EQ(p.kind, k.kind);
        EXPECT_EQ(p.element, k.element);
        // The bolt of element 0 gets an extra 1.5 m/s upwards on top of its 24 m/s along the aim.
        // That lift is taken off before measuring, otherwise the length would not come out at 24.
        const Vec3 flat{p.vel.x, p.vel.y - (k.element == 0 ? 1.5f : 0.0f), p.vel.z};
        EXPECT_NEAR(length(flat), k.speed, 1e-3f);
        EXPECT_EQ(count_kind(*sim, 19), 1);
        // The record's resting limb box (0.08, 0.16, 0.08), as a chain bolt's.
        const Vec3 limb = sim->projectiles[0].limb_half_extents;
        EXPECT_EQ(limb.x, 0.08f);
        EXPECT_EQ(limb.y, 0.16f);
        EXPECT_EQ(limb.z, 0.08f);
        EXPECT_EQ(sim->projectiles[0].carries_limb, 0);
    }
}

// Both switches must be on for the circle to forbid a sanctuary, and the edge lies between 11.5 m
// and 11.6 m. Height is ignored: the offset (6, 40, 6) is only about 8.5 m away on the ground, so
// it is still inside. The quest arrival point has its own flags and place and must not be mistaken
// for the circle.
TEST(SpellRelease, NoSanctuaryInsideAnActiveQuestCircle) {
    struct Case {
        const char* name;
        uint8_t flag_a, flag_b;
        Vec3 offset;          // caster from the circle's centre
        bool arrival_here;    // the quest arrival point set at the caster
        bool safe;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no circle", 0, 0, {0.0f, 0.0f, 0.0f}, false, true},
             {"one switch only", 1, 0, {0.0f, 0.0f, 0.0f}, false, true},
             {"other switch only", 0, 1, {0.0f, 0.0f, 0.0f}, false, true},
             {"at the centre", 1, 1, {0.0f, 0.0f, 0.0f}, false, false},
             {"at 11.5 m", 1, 1, {11.5f, 0.0f, 0.0f}, false, false},
             {"at 11.6 m", 1, 1, {0.0f, 0.0f, 11.6f}, false, true},
             {"far above counts: horizontal only", 1, 1, {6.0f, 40.0f, 6.0f}, false, false},
             {"the arrival point is not the circle", 0, 0, {0.0f, 0.0f, 0.0f}, true, true},
         }) {
        auto sim = make_region();
        // This arena allows a sanctuary by itself, as the first row confirms, so a refusal in the
        // later rows comes from the circle.
        sim->arena = ArenaId::TempleCourtyard;
        const Vec3 centre{30.0f, 2.0f, -40.0f};
        ArenaSim::CombatantSlot& s = caster(*sim, 0, kWeaponElementalGreatStaff, centre + c.offset);
        sim->quest_circle_active[0] = c.flag_a;
        sim->quest_circle_active[1] = c.flag_b;
        sim->quest_circle_centre = centre;
        if (c.arrival_here) {
            sim->quest_arrival_flags[0] = sim->quest_arrival_flags[1] = 1;
            sim->quest_arrival_point = s.state.pos;
        }
        EXPECT_EQ(sim->can_cast_sanctuary_safe(s.state), c.safe) << c.name;
    }
}

TEST(SpellRelease, SanctuaryIsRefusedInTheCryptCell) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponElementalGreatStaff, region_test::kQuietHubSpot);
    // Only the arena value changes between the checks, while the caster stays where it is, so the
    // differing answers come from the arena and not from the place.
    sim->arena = ArenaId::EmptyCryptCell;
    EXPECT_FALSE(sim->can_cast_sanctuary_safe(c.state));
    sim->arena = ArenaId::TempleCourtyard;
    EXPECT_TRUE(sim->can_cast_sanctuary_safe(c.state));
    // An earth ward where it is refused fizzles after the cost, with no pillar.
    sim->arena = ArenaId::EmptyCryptCell;
    // Element 0 with channel kind 2 asks for the earth pillar. The release is still cued, but with
    // value 0, and stamina is still taken.
    c.state.spell_element = 0;
    cf::channel_kind(c.state) = 2;
    sim->release_spell_or_ward(0);
    EXPECT_TRUE(sim->barriers.empty());
    ASSERT_EQ(count_kind(*sim, 19), 1);
    EXPECT_EQ(sim->events.back().value, 0.0f);
    EXPECT_LT(c.state.stamina, 100.0f);
}

// A caster on a deck keeps its position and yaw in the ship's frame; the
// earth pillar and the bone decoy still rise behind it where it stands in
// the world, on a ship turned away from the world's axes.
TEST(SpellRelease, AWardCastOnADeckRisesBehindTheCasterInTheWorld) {
    struct Case {
        const char* name;
        uint8_t element;
        float behind_m;
    };
    for (const Case& k : {Case{"earth pillar", 0, 2.4f}, Case{"bone decoy", 3, 2.0f}}) {
        SCOPED_TRACE(k.name);
        auto sim = make_region();
        const float ship_yaw = 0.9f;
        const uint64_t ship =
            region_test::hang_test_ship(*sim, region_test::kQuietHubSpot, ship_yaw, ShipHullClass::ArgonautGalley);
        ASSERT_NE(ship, 0u);
        // This position is in the ship's frame because the parent ship is set on the next line;
        // the world position has to be asked for through combatant_world_pos.
        ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponElementalGreatStaff, Vec3{0.5f, 1.0f, 1.5f});
        c.state.parent_ship_id = ship;
        c.state.yaw = 0.3f;
        c.state.spell_element = k.element;
        c.state.stamina = 100.0f;
        cf::channel_kind(c.state) = 2;
        const Vec3 me = sim->combatant_world_pos(c.state);
        // Checked first because a refused sanctuary would fizzle, and the test would then fail for
        // a reason that has nothing to do with the deck.
        ASSERT_TRUE(sim->can_cast_sanctuary_safe(c.state));
        // World yaw is the sum of both: 0.3 + 0.9 = 1.2. For the pillar this puts the spot 2.4 *
        // sin 1.2 = 2.24 m lower in x and 2.4 * cos 1.2 = 0.87 m lower in z than the caster.
        // Leaving out the ship's yaw would give 0.71 and 2.29, far beyond the 0.01 tolerance.
        const float yaw = c.state.yaw + ship_yaw;
        const Vec3 spot = me - Vec3{std::sin(yaw), 0.0f, std::cos(yaw)} * k.behind_m;
        sim->release_spell_or_ward(0);
        Vec3 raised{};
        if (k.element == 0) {
            ASSERT_EQ(sim->barriers.size(), 1u);
            raised = sim->barriers[0].net.pos;
            EXPECT_NEAR(raised.y, me.y + 1.35f, 1e-3f);
        } else {
            ASSERT_EQ(count_kind(*sim, 19), 1);
            // The decoy is a combatant and not a barrier, so it is found through the entity id
            // that the cast's cue names as its target.
            const uint64_t decoy = sim->events.back().target_id;
            ASSERT_NE(decoy, 0u);
            for (const ArenaSim::CombatantSlot& t : sim->slots)
                if (t.active == 1 && t.state.entity_id == decoy) raised = sim->combatant_world_pos(t.state);
        }
        EXPECT_NEAR(raised.x, spot.x, 0.01f);
        EXPECT_NEAR(raised.z, spot.z, 0.01f);
    }
}

// One finished channel spends one charge, heals 36 and mends armour condition by 45 (30 to 75).
// The second call finds no charge left and must leave the health at 76.
TEST(MendChannel, AHealerAloneHealsItself) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponSoulCenser, region_test::kQuietHubSpot);
    c.state.hp = 40.0f;
    cf::mend_charges(c.state) = 1;
    c.state.armor_condition[5] = 30;
    sim->finish_mend_channel(0);
    EXPECT_FLOAT_EQ(c.state.hp, 40.0f + 36.0f);
    EXPECT_EQ(c.state.armor_condition[5], 75);
    EXPECT_EQ(cf::mend_charges(c.state), 0);
    EXPECT_EQ(count_kind(*sim, 22), 1);
    // No charge: nothing.
    sim->finish_mend_channel(0);
    EXPECT_FLOAT_EQ(c.state.hp, 76.0f);
}

// A fallen ally raised by the rattle's mend rises with nothing of its fall
// left: no revive under way, no reviver, no bar over its bones.
TEST(MendChannel, ARevivedAllyLeavesItsFallBehind) {
    // The fall is recorded twice, in the state (revive kind and a progress byte) and in the slot
    // (progress in seconds and the reviver's id). Both are filled with leftovers here so that the
    // test notices if either one is not cleared.
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, region_test::kQuietHubSpot);
    ArenaSim::CombatantSlot& fallen = caster(*sim, 1, kWeaponArmingSword, c.state.pos + Vec3{2.0f, 0.0f, 0.0f});
    cf::enter_phase(fallen.state, sf::kPhaseDowned, 20.0f);
    cf::set_revive_kind(fallen.state, cf::kReviveAssisted);
    cf::set_revive_progress(fallen.state, 120);
    fallen.revive_progress_s = 1.5f;
    fallen.reviver_id = 999;
    cf::mend_charges(c.state) = 1;
    cf::channel_kind(c.state) = 4;
    // The channel finds its target by entity id, so this has to be set before it is finished.
    c.revive_target_id = fallen.state.entity_id;
    sim->finish_mend_channel(0);
    // Asserted before the leftovers are looked at, because they only mean something if the ally
    // was really raised.
    ASSERT_EQ(sf::phase(fallen.state), sf::kPhaseRising);
    EXPECT_EQ(cf::revive_kind(fallen.state), cf::kReviveNone);
    EXPECT_EQ(cf::revive_progress_u8(fallen.state), 0);
    EXPECT_EQ(fallen.revive_progress_s, 0.0f);
    EXPECT_EQ(fallen.reviver_id, 0u);
}

// No bones lie about, so each cast is paid with a mend charge. Two casts raise two thralls and the
// third, at the limit, plates one of them instead; that costs a charge too, which takes the six
// down to three.
TEST(NecroMiracles, AtMostTwoThrallsThenReinforcement) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, region_test::kQuietHubSpot);
    cf::mend_charges(c.state) = 6;
    // Checks lifetime and name of each thrall it counts. The lifetime is still the full 35 s
    // because no tick runs in this test.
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
    // With neither a charge nor bones on the floor there is nothing to pay with, so the cast is
    // refused before stamina is touched.
    EXPECT_FALSE(sim->execute_necro_rune_miracle(0, 5));
    EXPECT_FLOAT_EQ(c.state.stamina, 100.0f);
}

// A loose bone is chosen by whether an ally in reach misses it, and only then by distance. The
// first cast is refused because nobody misses anything, and a refusal must leave charge, stamina
// and props alone.
TEST(NecroMiracles, ARegraftFliesTheNearestMissingBoneBackToAnAlly) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    ArenaSim::CombatantSlot& ally = caster(*sim, 1, kWeaponArmingSword, at + Vec3{3.0f, 0.0f, 0.0f});
    cf::mend_charges(c.state) = 2;
    c.state.stamina = 100.0f;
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
    bool leg_left = false, skull_left = false;
    // The prop has to leave the floor at the moment the bolt is sent; if it stayed, the same bone
    // could be grafted twice.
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
    // Flies the bolt home, giving it at most 90 ticks. The missing bits are cleared on arrival, so
    // they are checked only after the projectile is gone.
    for (int i = 0; i < 90 && !sim->projectiles.empty(); ++i) sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty());
    EXPECT_EQ(ally.state.missing_bones & ((1u << 8) | (1u << 9)), 0u) << "the leg is back";
}

// Casts the runes one after another on the same caster: 1 sends a ribbon and heals, 3 lays a ward
// sigil, 4 starts the rattle's channel in phase 14.
TEST(NecroMiracles, RibbonSigilAndRattle) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, region_test::kQuietHubSpot);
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
    // Charge and stamina are both at hand here, so the missing fallen ally is the sole reason for
    // this refusal.
    EXPECT_FALSE(sim->execute_necro_rune_miracle(0, 4));
    ArenaSim::CombatantSlot& fallen = caster(*sim, 1, kWeaponArmingSword, c.state.pos + Vec3{3.0f, 0.0f, 0.0f});
    cf::enter_phase(fallen.state, sf::kPhaseDead, 0.0f);
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 4));
    EXPECT_EQ(c.revive_target_id, fallen.state.entity_id);
    EXPECT_EQ(sf::phase(c.state), 14);
    // Starting the channel leaves the charge in place. It is finish_mend_channel that takes one,
    // as the healer's test above shows.
    EXPECT_EQ(cf::mend_charges(c.state), 1);
}

// With the right bones around, the cast builds a whole thrall out of them and needs no mend
// charge. Props are gathered both around the summon point and around the caster, and weapon and
// off hand come from the floor as well.
TEST(NecroMiracles, AThrallRisesFromTheBonesOnTheFloor) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    c.state.yaw = 0.0f;  // the summon point lies 2.2 m along -z
    cf::mend_charges(c.state) = 0;
    const Vec3 summon = at + Vec3{0.0f, 0.0f, -2.2f};
    std::vector<uint64_t> used;
    // Spreads the four limbs in a row along x at the summon point: bone 4 at -0.8 m, 6 at -0.2 m,
    // 8 at 0.4 m and 10 at 1.0 m.
    for (uint8_t b : {4, 6, 8, 10}) used.push_back(floor_prop(*sim, 0, summon + Vec3{0.3f * b - 2.0f, 0.1f, 0.0f}, b));
    used.push_back(floor_prop(*sim, 1, summon + Vec3{0.0f, 0.1f, 0.5f}, 2));
    used.push_back(floor_prop(*sim, 2, at + Vec3{1.0f, 0.1f, 1.0f}, 3));          // near the caster
    used.push_back(floor_prop(*sim, 4, at + Vec3{-7.0f, 0.1f, 3.0f}, 12, kWeaponArmingSword));
    used.push_back(floor_prop(*sim, 3, at + Vec3{6.0f, 0.1f, 0.0f}, 12, kWeaponArmingSword, 2));
    const uint64_t beyond = floor_prop(*sim, 4, at + Vec3{0.0f, 0.1f, 11.0f}, 12, kWeaponCryptMaul);
    // Lies 1.0 m from the summon point, against 0.5 m for the first skull. One thrall takes one
    // skull, and the farther one must be left.
    const uint64_t second_skull = floor_prop(*sim, 1, summon + Vec3{0.0f, 0.1f, 1.0f}, 2);
    c.state.stamina = 100.0f;
    sim->events.clear();

    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    const std::vector<int> t = thralls_of(*sim, c.state.entity_id);
    ASSERT_EQ(t.size(), 1u);
    const ArenaSim::CombatantSlot& th = sim->slots[static_cast<size_t>(t[0])];
    EXPECT_EQ(std::string(th.state.name), "Risen Bone-Thrall");
    EXPECT_EQ(th.state.missing_bones, 0u);
    EXPECT_FLOAT_EQ(th.state.hp, 88.0f);
    // The maximum is set along with the health, so a thrall of 88 starts whole whatever its slot
    // held before.
    EXPECT_FLOAT_EQ(th.max_hp, 88.0f);
    EXPECT_EQ(th.state.main_weapon, kWeaponArmingSword);
    EXPECT_EQ(th.state.offhand, 2);
    EXPECT_EQ(th.state.custom_class, 1);
    EXPECT_EQ(sf::thrall_plating(th.state), 1);
    EXPECT_EQ(sf::phase(th.state), sf::kPhaseRising);
    // The rise starts part of the way through: the timer already stands at 1.6 of a 2.6 s phase.
    EXPECT_FLOAT_EQ(th.state.phase_timer, 1.6f);
    EXPECT_FLOAT_EQ(th.state.phase_duration, 2.6f);
    EXPECT_EQ(th.state.boss_phase & 0x80u, 0u) << "only a conjured thrall is marked";
    EXPECT_FLOAT_EQ(th.thrall_lifetime_s, 35.0f);
    EXPECT_EQ(cf::mend_charges(c.state), 0) << "the bones paid, not a charge";
    EXPECT_LT(c.state.stamina, 100.0f);
    for (uint64_t id : used) EXPECT_FALSE(prop_left(*sim, id)) << id;
    EXPECT_TRUE(prop_left(*sim, beyond));
    EXPECT_TRUE(prop_left(*sim, second_skull));
    ASSERT_EQ(count_kind(*sim, 65), 1);
    EXPECT_EQ(sim->events.back().detail, 1);
    EXPECT_FLOAT_EQ(sim->events.back().value, 88.0f);
    EXPECT_EQ(sim->events.back().text, "Risen Bone-Thrall");
}

// One skull is enough to raise a thrall without a charge. The mask 0x38 sets bits 3, 4 and 5,
// while the legs are given although no leg lay there, so it does not crawl. It has 76 health
// against 88 for one built from a full set, and without a weapon on the floor it gets a dagger.
TEST(NecroMiracles, AThrallFromASkullAloneLacksItsShieldArmAndJaw) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    cf::mend_charges(c.state) = 0;
    floor_prop(*sim, 1, at + Vec3{0.5f, 0.1f, 0.0f}, 2);
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    const std::vector<int> t = thralls_of(*sim, c.state.entity_id);
    ASSERT_EQ(t.size(), 1u);
    const ArenaSim::CombatantSlot& th = sim->slots[static_cast<size_t>(t[0])];
    EXPECT_EQ(th.state.missing_bones, 0x38u);
    EXPECT_FLOAT_EQ(th.state.hp, 76.0f);
    EXPECT_EQ(th.state.main_weapon, kWeaponOssuaryDagger);
    EXPECT_EQ(th.state.offhand, 0);
    EXPECT_EQ(cf::status_flags(th.state) & cf::kStatusCrawling, 0) << "both legs stand";
}

// The plating byte has bit 0 set and the level above it, so 1, 3, 5 and 7 are levels 0 to 3. The
// cast picks the thrall with the lowest health plus 30 per level, raises its level by one and
// stops at 3.
TEST(NecroMiracles, ReinforcingThePlatingOfTheWeakestThrall) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    // Exactly enough for the two conjured thralls. From then on a cast can be paid only with a
    // skull, which is what the steps below check.
    cf::mend_charges(c.state) = 2;
    for (int i = 0; i < 2; ++i) {
        c.state.stamina = 100.0f;
        ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    }
    const std::vector<int> t = thralls_of(*sim, c.state.entity_id);
    ASSERT_EQ(t.size(), 2u);
    ArenaSim::CombatantSlot& a = sim->slots[static_cast<size_t>(t[0])];
    ArenaSim::CombatantSlot& b = sim->slots[static_cast<size_t>(t[1])];
    EXPECT_FLOAT_EQ(a.state.hp, 85.0f) << "a conjured thrall has 85";
    ASSERT_EQ(cf::mend_charges(c.state), 0);

    // Each cast takes a skull from the floor; the plating level counts 30 in
    // the score, so the two thralls take turns (the lower slot on a tie).
    struct Step { const char* name; float a_hp; int want; uint8_t a_plating, b_plating; };
    // Scores for a and b, step by step: 85 and 85, the tie goes to a; 115 and 85, b; 115 and 115,
    // a again; 20 + 60 = 80 and 115, a; 20 + 90 = 110 and 115, still a, though it is already at
    // level 3. That last cast succeeds and uses up its skull without raising the level.
    for (const Step& st : std::initializer_list<Step>{
             {"tie: the lower slot", 85.0f, 0, 3, 1},
             {"a's plating now outweighs", 85.0f, 1, 3, 3},
             {"tie again", 85.0f, 0, 5, 3},
             {"a badly hurt thrall at level 2 still goes first", 20.0f, 0, 7, 3},
             {"level 3 stays 3", 20.0f, 0, 7, 3},
         }) {
        // Set anew for each step, so the score depends on the table and not on what an earlier
        // cast may have done to the health.
        a.state.hp = st.a_hp;
        const uint64_t skull = floor_prop(*sim, 1, at + Vec3{0.5f, 0.1f, 0.0f}, 2);
        c.state.stamina = 100.0f;
        sim->events.clear();
        ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5)) << st.name;
        EXPECT_EQ(thralls_of(*sim, c.state.entity_id).size(), 2u) << st.name;
        EXPECT_FALSE(prop_left(*sim, skull)) << st.name;
        EXPECT_EQ(sf::thrall_plating(a.state), st.a_plating) << st.name;
        EXPECT_EQ(sf::thrall_plating(b.state), st.b_plating) << st.name;
        ASSERT_EQ(count_kind(*sim, 65), 1) << st.name;
        const CombatEventMsg& e = sim->events.back();
        EXPECT_EQ(e.target_id, sim->slots[static_cast<size_t>(t[static_cast<size_t>(st.want)])].state.entity_id)
            << st.name;
        // Shifting out bit 0 leaves the level: a byte of 5 is reported as 2.
        EXPECT_EQ(e.detail, (st.want == 0 ? st.a_plating : st.b_plating) >> 1) << st.name;
        EXPECT_EQ(e.text, "Ablative Bone-Plating Grafted") << st.name;
    }
    EXPECT_EQ(cf::mend_charges(c.state), 0);
}

TEST(NecroMiracles, AThrallFallsApartAfter35Seconds) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, region_test::kQuietHubSpot);
    cf::mend_charges(c.state) = 1;
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    const std::vector<int> t = thralls_of(*sim, c.state.entity_id);
    ASSERT_EQ(t.size(), 1u);
    const ArenaSim::CombatantSlot& th = sim->slots[static_cast<size_t>(t[0])];
    const uint64_t id = th.state.entity_id;
    // The entity id is compared as well, because a freed slot can be given to someone else and
    // would then look active again.
    auto standing = [&] { return th.active == 1 && th.state.entity_id == id && th.is_necro_thrall == 1; };
    // The tick runs 60 times a second, so 2094 ticks are 34.9 s and the 12 after them reach 35.1
    // s. Only the thrall's slot is stepped, so its lifetime runs down in its own tick and does not
    // need the raiser's.
    for (int i = 0; i < 2094; ++i) sim->step_mover_and_combat(t[0]);  // 34.9 s
    EXPECT_TRUE(standing());
    for (int i = 0; i < 12 && standing(); ++i) sim->step_mover_and_combat(t[0]);
    EXPECT_FALSE(standing()) << "gone by 35.1 s";
}

}  // namespace tw

namespace tw {
namespace {

// Away from merchants and foes a mage may turn its element, but not within
// four seconds of a fight: one it fought, or a blow it only took.
TEST(SpellRelease, ElementCyclingWaitsFourSecondsAfterAFightOrABlowTaken) {
    // The two clocks are separate and either one can refuse: time since its own fighting, and the
    // age of the last blow taken. A blow 1 s old refuses and one 4.5 s old does not. Slot 40 is
    // never filled, so the attacker need not be present for its blow to count.
    struct Case {
        const char* name;
        float since_combat_s;
        int attacker;
        float attacker_age_s;
        bool allowed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"calm", kLongAgo_s, -1, kLongAgo_s, true},
             {"fought", 1.0f, -1, kLongAgo_s, false},
             {"struck", kLongAgo_s, 40, 1.0f, false},
             {"struck long ago", kLongAgo_s, 40, 4.5f, true},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 3, region_test::kQuietHubSpot);
        s.since_combat_s = c.since_combat_s;
        s.last_attacker_slot = c.attacker;
        s.last_attacker_age_s = c.attacker_age_s;
        EXPECT_EQ(sim->element_cycle_allowed(3), c.allowed) << c.name;
    }
}

}  // namespace
}  // namespace tw

namespace tw {

// Spelled through the tick, a rattle with nobody fallen in reach costs
// nothing: the stamina the channel would take is not lost, nor the charge.
TEST(NecroMiracles, ARattleWithNoFallenAllyCostsNothingThroughTheTick) {
    // Goes the whole way a player does: strokes are buffered one per tick, then an attack press
    // spends the buffer on the miracle. The direct calls above cannot show a cost that the tick
    // itself takes before the miracle is refused.
    auto sim = make_region();
    Vec3 at = region_test::kQuietHubSpot;
    // Probes for the floor from 40 m up and stands the caster on it. Together with the fall peak
    // and the grounded flag set below, this keeps the first tick from treating it as a fall.
    at.y = sim->eval_support_floor_y(at.x, at.y + 40.0f, at.z);
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    c.fall_peak_y = at.y;
    c.was_grounded = 1;
    cf::mend_charges(c.state) = 1;
    c.state.stamina = 60.0f;
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    uint32_t seq = 1;
    // Input strokes 1, 3, 2, 4 spell the rattle (stroke values 0, 2, 1, 3).
    for (uint8_t stroke : {1, 3, 2, 4}) {
        m.seq = seq++;
        sim->apply_player_input(c.state.player_id, m);
        // Written after the input is applied, so the step sees this stroke whatever the message
        // carried.
        c.rune_stroke = stroke;
        sim->step_mover_and_combat(0);
    }
    ASSERT_EQ(c.state.rune_stroke_count, 4);
    const float before = c.state.stamina;
    m.seq = seq++;
    sim->apply_player_input(c.state.player_id, m);
    c.pending_attack = 1;
    sim->step_mover_and_combat(0);
    // The empty buffer shows that the press was taken as a cast. Without this check the test would
    // also pass if nothing had been tried at all.
    EXPECT_EQ(c.state.rune_stroke_count, 0);
    EXPECT_NE(sf::phase(c.state), 14);
    // The margin covers small changes during the tick. Had the rattle been charged, stamina would
    // be about 24 lower, far below it.
    EXPECT_GT(c.state.stamina, before - 0.5f);  // a rattle costs 24
    EXPECT_EQ(cf::mend_charges(c.state), 1);
    EXPECT_EQ(count_kind(*sim, 64), 0);
}

}  // namespace tw

namespace tw {

// Each flicked stroke is cued to everyone: kind 63 at the weaver's chest with
// the strokes buffered and the stroke's value; a clear stroke cues nothing.
TEST(NecroMiracles, EachRuneStrokeIsCuedWithTheCountAndTheStroke) {
    // The cue carries the stroke's value, which is one less than the input, and the number of
    // strokes buffered including this one.
    auto sim = make_region();
    Vec3 at = region_test::kQuietHubSpot;
    at.y = sim->eval_support_floor_y(at.x, at.y + 40.0f, at.z);
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, at);
    c.fall_peak_y = at.y;
    c.was_grounded = 1;
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    struct Step {
        uint8_t input;
        int cues;
        uint8_t count;
        float value;
    };
    uint32_t seq = 1;
    // Input 3 gives count 1 and value 2, then input 1 gives count 2 and value 0. Input 5 empties
    // the buffer without a cue, so input 4 starts again at count 1 with value 3.
    for (const Step& step : {Step{3, 1, 1, 2.0f}, Step{1, 1, 2, 0.0f}, Step{5, 0, 0, 0.0f}, Step{4, 1, 1, 3.0f}}) {
        SCOPED_TRACE(static_cast<int>(step.input));
        // Cleared for each stroke, so that the count below is for this stroke alone.
        sim->events.clear();
        m.seq = seq++;
        sim->apply_player_input(c.state.player_id, m);
        c.rune_stroke = step.input;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(c.state.rune_stroke_count, step.count);
        ASSERT_EQ(count_kind(*sim, 63), step.cues);
        for (const CombatEventMsg& e : sim->events) {
            if (static_cast<int>(e.kind) != 63) continue;
            EXPECT_EQ(e.actor_id, c.state.entity_id);
            EXPECT_EQ(e.detail, step.count);
            EXPECT_FLOAT_EQ(e.value, step.value);
            EXPECT_NEAR(e.pos.y, c.state.pos.y + 1.38f, 1e-4f);
        }
    }
}

}  // namespace tw

namespace tw {

// A thrall raised on a ship's deck rises on that deck: its floor is probed
// from the caster's height in the world, not from its height in the deck.
TEST(NecroMiracles, AThrallRaisedOnADeckRisesOnTheDeck) {
    // The deck hangs more than 20 m above the ground, so a floor probe that starts from the wrong
    // height finds the ground and the two answers cannot be confused.
    auto sim = make_region();
    const region_test::HighDeck high = region_test::hang_high_deck(*sim);
    const Vec3 ground = high.ground;
    const float deck = high.deck_y;
    ASSERT_NE(high.ship, 0u);
    ASSERT_GT(deck, ground.y + 20.0f) << "the deck stands high over the ground";
    // The deck's height less the hull's gives the height in the ship's frame; the assertion on the
    // world position below confirms that the caster really stands on the deck.
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, Vec3{0.0f, deck - high.hull.y, 0.0f});
    c.state.parent_ship_id = high.ship;
    c.state.yaw = 0.0f;
    cf::mend_charges(c.state) = 1;  // no bones about: a conjured thrall
    c.state.stamina = 100.0f;
    const Vec3 me = sim->combatant_world_pos(c.state);
    ASSERT_NEAR(me.y, deck, 0.05f);
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    const std::vector<int> t = thralls_of(*sim, c.state.entity_id);
    ASSERT_EQ(t.size(), 1u);
    const Vec3 summon = me + Vec3{0.0f, 0.0f, -2.2f};
    // Repeats the probe from 1 m above the caster's world height. Starting from its height in the
    // deck's frame would begin far below the deck and miss it.
    const float floor = sim->eval_support_floor_y(summon.x, me.y + 1.0f, summon.z);
    ASSERT_GT(floor, ground.y + 20.0f) << "the summon point lies on the deck";
    EXPECT_NEAR(sim->slots[static_cast<size_t>(t[0])].state.pos.y, floor, 0.05f);
}

}  // namespace tw

namespace tw {

// A swing that reaches its release is announced (kind 1, the attack kind, at
// the swinger's chest) before the wand's cast of that swing goes out.
TEST(SpellRelease, ASwingReleaseIsAnnouncedBeforeTheWandCastsIt) {
    // Runs 90 ticks (1.5 s), long enough for one slash to wind up and release, and then reads the
    // order of the events from their place in the list.
    auto sim = make_region();
    Vec3 at = region_test::kQuietHubSpot;
    at.y = sim->eval_support_floor_y(at.x, at.y + 40.0f, at.z);
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponDuelistWand, at);
    c.fall_peak_y = at.y;
    c.was_grounded = 1;
    c.state.stamina = 100.0f;
    // Saved after the helper has written the loadout, so the base build holds the wand.
    sim->save_slot_base_build(0);
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    sim->events.clear();
    for (uint32_t i = 1; i <= 90; ++i) {
        m.seq = i;
        sim->apply_player_input(c.state.player_id, m);
        // Pressed on the first tick alone, so exactly one swing may be announced in the whole run.
        if (i == 1) c.pending_attack = 1;  // a slash
        sim->step_mover_and_combat(0);
    }
    int swing = -1;
    int cast = -1;
    // Keeps the first place of each kind, with -1 for not seen. Events are appended as they
    // happen, so a lower index means it was sent earlier.
    for (size_t i = 0; i < sim->events.size(); ++i) {
        const CombatEventMsg& e = sim->events[i];
        if (static_cast<int>(e.kind) == 1 && swing < 0) {
            swing = static_cast<int>(i);
            EXPECT_EQ(e.actor_id, c.state.entity_id);
            EXPECT_EQ(e.detail, 1);
            EXPECT_NEAR(e.pos.y, at.y + 1.3f, 0.05f);
        }
        if (static_cast<int>(e.kind) == 19 && cast < 0) cast = static_cast<int>(i);
    }
    EXPECT_EQ(count_kind(*sim, 1), 1);
    ASSERT_GE(swing, 0);
    ASSERT_GE(cast, 0) << "the wand's slash casts a bolt";
    EXPECT_LT(swing, cast);
}

}  // namespace tw

namespace tw {

// The tourney's classic swing is announced at its release too (kind 1, the
// attack kind, at the swinger's chest), once a swing.
TEST(SpellRelease, ATourneyClassicSwingIsAnnouncedAtItsRelease) {
    // The same run as the wand's, but with the tourney driver forced on a plain sword. An
    // announcement missing from that driver, or repeated during the release, would show in the
    // count of 1.
    auto sim = make_region();
    Vec3 at = region_test::kQuietHubSpot;
    at.y = sim->eval_support_floor_y(at.x, at.y + 40.0f, at.z);
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponArmingSword, at);
    c.fall_peak_y = at.y;
    c.was_grounded = 1;
    c.state.stamina = 100.0f;
    sim->save_slot_base_build(0);
    sf::driver_override(c.state) = martial::kDriverTourneyClassic;
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    sim->events.clear();
    for (uint32_t i = 1; i <= 90; ++i) {
        m.seq = i;
        sim->apply_player_input(c.state.player_id, m);
        if (i == 1) c.pending_attack = 1;  // a slash
        sim->step_mover_and_combat(0);
        // Checked after each tick: if the override were dropped on the way, another driver could
        // send the cue and the test would pass without showing anything about the tourney.
        ASSERT_EQ(sf::driver_override(c.state), martial::kDriverTourneyClassic) << "tick " << i;
    }
    ASSERT_EQ(count_kind(*sim, 1), 1);
    for (const CombatEventMsg& e : sim->events) {
        if (static_cast<int>(e.kind) != 1) continue;
        EXPECT_EQ(e.actor_id, c.state.entity_id);
        EXPECT_EQ(e.detail, 1);
        EXPECT_NEAR(e.pos.y, at.y + 1.3f, 0.05f);
        EXPECT_EQ(e.value, 0.0f);
    }
}

}  // namespace tw

namespace tw {

// A gust that breaks a channel of a combatant standing on a deck reports the
// blow where that combatant stands in the world, not its place in the deck.
TEST(SpellRelease, AGustBreakingAChannelOnADeckReportsTheWorldPlace) {
    // The same gust breaks two kinds of channel, and each reports with its own event: kind 24 for
    // the equip channel and 68 for the sack.
    struct Case {
        const char* name;
        uint8_t phase;
        int kind;
    };
    for (const Case& k : {Case{"equip channel", sf::kPhaseEquipChannel, 24},
                          Case{"hearth sack", combat_phase::kEnteringWormholeSack, 68}}) {
        SCOPED_TRACE(k.name);
        auto sim = make_region();
        const region_test::HighDeck high = region_test::hang_high_deck(*sim);
        const uint64_t ship = high.ship;
        ASSERT_NE(ship, 0u);
        const float deck = high.deck_y - high.hull.y;
        ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponElementalGreatStaff, Vec3{0.0f, deck, 1.5f});
        // Both stand on the deck, 3 m apart along z. With yaw 0 the caster faces -z, so the target
        // is straight ahead of it.
        ArenaSim::CombatantSlot& t = caster(*sim, 1, kWeaponArmingSword, Vec3{0.0f, deck, -1.5f});
        c.state.parent_ship_id = ship;
        t.state.parent_ship_id = ship;
        c.state.yaw = 0.0f;
        // The helper puts everyone on team 3, and the gust is meant for a foe. Together with the
        // arena set below this lets the two engage, which is asserted before the cast.
        t.state.team = 4;
        c.state.spell_element = 1;
        c.state.stamina = 100.0f;
        cf::channel_kind(c.state) = 1;
        cf::enter_phase(t.state, k.phase, 5.0f);
        t.equip_pending = 1;
        sim->arena = ArenaId::TempleCourtyard;  // a fighting ground
        ASSERT_TRUE(sim->can_combatants_engage(c.state, t.state));
        // Taken before the release, so that whatever the gust does to the target afterwards does
        // not move the expected place.
        const Vec3 world = sim->combatant_world_pos(t.state);
        // Makes sure the two frames are far enough apart that a deck position sent by mistake
        // would fail the 0.01 m checks.
        ASSERT_GT(length(world - t.state.pos), 20.0f) << "the deck lies far from the world's origin";
        sim->release_spell_or_ward(0);
        ASSERT_EQ(count_kind(*sim, k.kind), 1);
        for (const CombatEventMsg& e : sim->events) {
            if (static_cast<int>(e.kind) != k.kind) continue;
            EXPECT_EQ(e.target_id, t.state.entity_id);
            EXPECT_NEAR(e.pos.x, world.x, 0.01f);
            EXPECT_NEAR(e.pos.y, world.y, 0.01f);
            EXPECT_NEAR(e.pos.z, world.z, 0.01f);
        }
    }
}

}  // namespace tw

namespace tw {

// A weaver on a ship's deck keeps its place in the ship's frame; the cues of
// its strokes and miracles are still sent where things stand in the world:
// the stroke and the rattle at the weaver, a reinforcement at the thrall.
TEST(NecroMiracles, TheCuesOfAWeaverOnADeckAreAtTheirWorldPlaces) {
    // Three cues are checked in turn: the stroke 1.38 m above the weaver, the rattle 1.2 m above
    // it, and the reinforcement at the plated thrall's own position.
    auto sim = make_region();
    const region_test::HighDeck high = region_test::hang_high_deck(*sim);
    ASSERT_NE(high.ship, 0u);
    const float deck = high.deck_y - high.hull.y;
    ArenaSim::CombatantSlot& c = caster(*sim, 0, kWeaponNecromancerStaff, Vec3{0.0f, deck, 0.0f});
    c.state.parent_ship_id = high.ship;
    c.fall_peak_y = high.deck_y;
    c.was_grounded = 1;
    // Expects exactly one event of the kind at the given place and then clears the list, so each
    // call judges just what happened since the one before.
    auto expect_at = [&](int kind, const Vec3& want, float tol) {
        int n = 0;
        for (const CombatEventMsg& e : sim->events) {
            if (static_cast<int>(e.kind) != kind) continue;
            ++n;
            EXPECT_NEAR(e.pos.x, want.x, tol) << kind;
            EXPECT_NEAR(e.pos.y, want.y, tol) << kind;
            EXPECT_NEAR(e.pos.z, want.z, tol) << kind;
        }
        EXPECT_EQ(n, 1) << kind;
        sim->events.clear();
    };
    // A stroke flicked through the tick.
    ClientInputMsg m;
    m.seq = 1;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    sim->apply_player_input(c.state.player_id, m);
    c.rune_stroke = 3;
    // Read before the tick, since the step may move the weaver a little; the looser tolerance of
    // 0.05 m below allows for that.
    const Vec3 before = sim->combatant_world_pos(c.state);
    ASSERT_GT(length(before - c.state.pos), 20.0f) << "the deck lies far from the world's origin";
    sim->step_mover_and_combat(0);
    expect_at(63, before + Vec3{0.0f, 1.38f, 0.0f}, 0.05f);
    // A rattle for a fallen ally beside the weaver.
    ArenaSim::CombatantSlot& fallen = caster(*sim, 1, kWeaponArmingSword, Vec3{1.0f, deck, 0.0f});
    fallen.state.parent_ship_id = high.ship;
    cf::enter_phase(fallen.state, sf::kPhaseDowned, 30.0f);
    // Returns the weaver to ready after the stroke, so the direct cast below does not start from
    // whatever the tick left behind.
    cf::clear_to_ready(c.state);
    c.state.stamina = 100.0f;
    cf::mend_charges(c.state) = 2;
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 4));
    expect_at(64, sim->combatant_world_pos(c.state) + Vec3{0.0f, 1.2f, 0.0f}, 1e-3f);
    // Two thralls on the deck: the weaker is reinforced.
    cf::clear_to_ready(c.state);
    // Takes the ally out of play, so that it has no part in the cast that follows.
    fallen.active = 0;
    // Two thralls already fill the limit, so the cast has to reinforce instead of raising a third.
    // Their plating is the same and 30 health is less than 80, so the one in slot 2 is chosen and
    // the cue is expected there.
    for (int i : {2, 3}) {
        ArenaSim::CombatantSlot& t = caster(*sim, i, kWeaponArmingSword, Vec3{-1.0f * i, deck, 1.0f});
        t.state.parent_ship_id = high.ship;
        t.is_necro_thrall = 1;
        t.thrall_owner_id = c.state.entity_id;
        t.state.hp = i == 2 ? 30.0f : 80.0f;
    }
    c.state.stamina = 100.0f;
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    expect_at(65, sim->combatant_world_pos(sim->slots[2].state), 1e-3f);
}

}  // namespace tw

namespace tw {

// A thrall raised by a weaver on a turned deck stands in the world: it faces
// the way its raiser faces there and follows its raiser's place there.
TEST(NecroMiracles, AThrallRaisedFromATurnedDeckFacesAndFollowsItsRaiserInTheWorld) {
    // Both the deck's turn and its height matter here: the yaw check catches a missing ship
    // rotation, and the position check catches a place left in the ship's frame.
    auto sim = make_region();
    const float ship_yaw = 0.9f;
    const region_test::HighDeck high = region_test::hang_high_deck(*sim, ship_yaw);
    ASSERT_NE(high.ship, 0u);
    ArenaSim::CombatantSlot& c =
        caster(*sim, 0, kWeaponNecromancerStaff, Vec3{0.0f, high.deck_y - high.hull.y, 0.0f});
    c.state.parent_ship_id = high.ship;
    c.state.yaw = 0.3f;
    cf::mend_charges(c.state) = 1;  // no bones about: a conjured thrall
    c.state.stamina = 100.0f;
    const Vec3 me = sim->combatant_world_pos(c.state);
    ASSERT_TRUE(sim->execute_necro_rune_miracle(0, 5));
    const std::vector<int> t = thralls_of(*sim, c.state.entity_id);
    ASSERT_EQ(t.size(), 1u);
    const ArenaSim::CombatantSlot& thrall = sim->slots[static_cast<size_t>(t[0])];
    ASSERT_EQ(thrall.state.parent_ship_id, 0u) << "the thrall stands in the world";
    // The raiser's 0.3 on a ship turned by 0.9 makes 1.2 in the world. The thrall has no parent
    // ship, so its yaw has to hold the whole sum.
    EXPECT_NEAR(thrall.state.yaw, c.state.yaw + ship_yaw, 1e-4f);
    // The place to follow is set at the moment of raising, before any tick has run, and it is the
    // raiser's world position, not the summon point in front of it.
    EXPECT_TRUE(thrall.merc_intent.has_position);
    EXPECT_NEAR(thrall.merc_intent.position.x, me.x, 1e-3f);
    EXPECT_NEAR(thrall.merc_intent.position.y, me.y, 1e-3f);
    EXPECT_NEAR(thrall.merc_intent.position.z, me.z, 1e-3f);
}

}  // namespace tw
