// Picking up loose props: reach of the two passes, ordnance, weapons into
// empty hands or the bags, off-hands, armour, pouches, and full bags.
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Props are dropped along x from here at the same height, so dx is the whole distance to the
// player.
constexpr Vec3 kSpotGroundLoot{0.0f, 1.0f, 0.0f};
constexpr PropKind kDaneAxeProp = 5;  // any weapon prop kind

// Every prop gets loadout 3 and no bone. Ordnance kind and count are not passed here, so tests
// that need them write to loose_props.back() right after the drop.
uint64_t drop_prop_ground_loot(ArenaSim& sim, PropKind kind, float dx, uint8_t weapon = 6, uint8_t offhand = 0,
                   uint16_t def = 0, uint16_t seed = 0) {
    return sim.spawn_prop(kind, Transform{kSpotGroundLoot + Vec3{dx, 0.0f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                          Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 3, weapon, offhand, kNoBone, 0, def, seed);
}

// Occupies the intake and the backpack but leaves the hotbar alone, so a free hotbar cell can
// still exist beside full bags.
void fill_bags(ArenaSim::CombatantSlot& s) {
    InventoryItem rock{4, 1, 0, 1, 0xF02E, 0};
    s.intake.fill(rock);
    s.backpack.fill(rock);
}

// The distances close in on two limits. Ordnance is taken at 2.58 but not at 2.61, while a weapon
// is taken at 2.54 but no longer at 2.58.
TEST(GroundLoot, TheFirstPassReachesFurtherThanTheSecond) {
    struct Case {
        const char* name;
        PropKind kind;
        float dx;
        bool taken;
    };
    for (const Case& c : {Case{"ordnance at 2.58", 40, 2.58f, true}, Case{"weapon at 2.58", kDaneAxeProp, 2.58f, false},
                          Case{"weapon at 2.54", kDaneAxeProp, 2.54f, true}, Case{"ordnance at 2.61", 40, 2.61f, false}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        place_player(*sim, 0, kSpotGroundLoot);
        drop_prop_ground_loot(*sim, c.kind, c.dx);
        // Starts as true so that the call has to write false itself, both when nothing is picked
        // up and when the prop does not go straight into the hands as a weapon.
        bool took = true;
        EXPECT_EQ(sim->try_pickup_ground_loot_for_slot(0, &took), c.taken);
        EXPECT_FALSE(took);
        EXPECT_EQ(sim->loose_props.size(), c.taken ? 0u : 1u);
    }
}

// Full hands must not block the search. The second round puts a nearer ordnance prop at 0.5 and a
// weapon at 0.6, and the weapon is taken while the ordnance stays on the ground.
TEST(GroundLoot, OrdnanceInHandsSkipsOrdnanceButNotOtherLoot) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
    drop_prop_ground_loot(*sim, 40, 0.5f);
    sim->loose_props.back().ordnance_kind = 9;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(cf::carried_ordnance(s.state), 3) << "kinds above 3 read as 3";
    ASSERT_EQ(sim->events.size(), 1u);
    drop_prop_ground_loot(*sim, 40, 0.5f);
    drop_prop_ground_loot(*sim, kDaneAxeProp, 0.6f, 6, 0, 0, 321);
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    ASSERT_EQ(sim->loose_props.size(), 1u);
    EXPECT_EQ(sim->loose_props[0].net.kind, 40);
    EXPECT_EQ(s.intake[0].category, 1);
    EXPECT_EQ(s.intake[0].itemSeed, 321);
    // The prop was dropped with definition 0, so an id is filled in when it is stored: 0xF001 + 6
    // is 0xF007.
    EXPECT_EQ(s.intake[0].itemDefId, 0xF001 + 6) << "resolved from the kind";
}

// With the empty-handed flag set, the weapon skips the bags: it is equipped at once, clears the
// flag and sets the output to true. The prop also passes on its loadout number and makes the
// loadout a custom one.
TEST(GroundLoot, EmptyHandsTakeTheWeaponStraightWithoutAnEvent) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
    cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
    drop_prop_ground_loot(*sim, kDaneAxeProp, 1.0f, 6);
    bool took = false;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, &took));
    EXPECT_TRUE(took);
    EXPECT_EQ(cf::weapon(s.state), 6);
    EXPECT_EQ(s.state.loadout, 3) << "the prop's loadout";
    EXPECT_EQ(cf::custom_loadout(s.state), 1);
    EXPECT_EQ(cf::status_flags(s.state) & cf::kStatusEmptyHanded, 0);
    EXPECT_TRUE(sim->events.empty());
    EXPECT_EQ(s.intake[0].category, 0);
}

// A held club does not count as a weapon worth keeping. It is not stored but becomes a prop of
// kind 0 with bone 11, and the new weapon goes straight into the hand.
TEST(GroundLoot, AClubHolderDropsTheClubForTheNewWeapon) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = kLooseBoneClub;
    sf::club_hits_left(s.state) = 2 | (2u << 3);
    drop_prop_ground_loot(*sim, kDaneAxeProp, 1.0f, 6);
    bool took = false;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, &took));
    EXPECT_TRUE(took);
    EXPECT_EQ(cf::weapon(s.state), 6);
    // One prop remains because the axe has left the list and the club has joined it.
    ASSERT_EQ(sim->loose_props.size(), 1u);
    EXPECT_EQ(sim->loose_props[0].net.kind, 0);
    EXPECT_EQ(sim->loose_props[0].bone, 11);
}

// The club leaves at 1.6 along the holder's facing in the world, which is deck yaw plus ship yaw.
// Using the deck yaw alone would throw it off to one side on a turned ship.
TEST(GroundLoot, AClubLetGoOnADeckIsThrownAheadInTheWorld) {
    auto sim = make_region();
    ArenaSim::CombatantSlot* aboard = region_test::place_player_on_turned_deck(*sim, 0);
    ASSERT_NE(aboard, nullptr);
    ArenaSim::CombatantSlot& s = *aboard;
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = kLooseBoneClub;
    const Vec3 me = sim->combatant_world_pos(s.state);
    // Spawned from the player's world position, since the drop helper measures from a fixed spot
    // that has nothing to do with the deck.
    sim->spawn_prop(kDaneAxeProp, Transform{me + Vec3{0.5f, 0.0f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                    Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 3, 6, 0, kNoBone, 0, 0, 0);
    bool took = false;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, &took));
    ASSERT_TRUE(took);
    ASSERT_EQ(sim->loose_props.size(), 1u);
    const Vec3 v = phys::body_get_linear_velocity(sim->loose_props[0].body);
    const float yaw = region_test::kDeckTestYaw + region_test::kDeckTestShipYaw;
    EXPECT_NEAR(v.x, -1.6f * std::sin(yaw), 1e-3f);
    EXPECT_NEAR(v.z, -1.6f * std::cos(yaw), 1e-3f);
}

// A sling does not go with a kite shield, so taking one straight into the hand forces off-hand 2
// off. It goes to the first intake cell, or becomes a prop of kind 3 when the bags are full; it is
// never lost.
TEST(GroundLoot, ASlingTakenStraightMovesTheKiteShieldIntoTheBagsOrOntoTheGround) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
        cf::custom_loadout(s.state) = 1;
        cf::weapon(s.state) = 0;
        s.state.offhand = 2;
        cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
        if (full) fill_bags(s);
        drop_prop_ground_loot(*sim, 25, 1.0f, 15);
        ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
        EXPECT_EQ(s.state.offhand, 0);
        if (full) {
            ASSERT_EQ(sim->loose_props.size(), 1u);
            EXPECT_EQ(sim->loose_props[0].net.kind, 3);
            EXPECT_EQ(sim->loose_props[0].offhand, 2);
        } else {
            EXPECT_TRUE(sim->loose_props.empty());
            EXPECT_EQ(s.intake[0].category, 2);
            EXPECT_EQ(s.intake[0].itemDefId, 0xF00B);
        }
    }
}

// The hotbar only shows items and does not store them. A free cell there must not let a weapon in
// when the intake and the backpack are full, and a refused pickup must change neither hotbar nor
// prop.
TEST(GroundLoot, FullBagsLeaveTheWeaponOnTheGroundEvenWithAFreeHotbarCell) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
    sim->init_default_hotbar(0);
    fill_bags(s);
    drop_prop_ground_loot(*sim, kDaneAxeProp, 1.0f, 6, 0, 0xF007, 4242);
    const auto hotbar = s.hotbar;
    EXPECT_FALSE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    ASSERT_EQ(sim->loose_props.size(), 1u);
    EXPECT_EQ(sim->loose_props[0].item_seed, 4242) << "the definition and seed stay with the prop";
    EXPECT_EQ(s.hotbar, hotbar);
    // Freeing a single backpack cell is enough for the same prop to be taken on the second try. It
    // then also appears in hotbar cell 8, which marks the hotbar as edited.
    s.backpack[11] = InventoryItem{};
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(s.backpack[11].itemSeed, 4242);
    EXPECT_EQ(s.hotbar[8].subtype, 6) << "the free hotbar cell shows it";
    EXPECT_EQ(s.hotbar_custom, 1);
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(sim->events[0].text, weapon_row(6).name);
}

// Each successful pickup removes its prop before the next one is dropped, so there is one
// candidate at a time. Stored items fill the intake in order: off-hand, armour, pouch.
TEST(GroundLoot, OffhandArmourAndPouches) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = 0;
    s.state.offhand = 0;
    drop_prop_ground_loot(*sim, 14, 1.0f, 0, 3);
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(s.state.offhand, 3) << "a free hand takes it on";
    drop_prop_ground_loot(*sim, 15, 1.0f, 0, 4);
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(s.intake[0].category, 2) << "a held off-hand sends the next to the bags";
    drop_prop_ground_loot(*sim, 8, 1.0f);
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(s.intake[1].category, 3);
    EXPECT_EQ(s.intake[1].subtype, 2) << "armour kind 0 reads as iron";
    EXPECT_EQ(s.intake[1].targetBone, 2);
    drop_prop_ground_loot(*sim, 27, 1.0f);
    EXPECT_FALSE(sim->try_pickup_ground_loot_for_slot(0, nullptr)) << "an empty pouch";
    // The refused pouch is still the last prop, so it can be filled in place and tried again.
    sim->loose_props.back().ordnance_kind = 8;
    sim->loose_props.back().ordnance_count = 0x81;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(s.intake[2].subtype, 8);
    // Only the low seven bits of the count are stored: 0x81 gives 1.
    EXPECT_EQ(s.intake[2].count, 1);
}

// The bags are free and the weapon is well within reach at 1.0, so the bot flag alone causes the
// refusal, and the prop must stay.
TEST(GroundLoot, AnAiCombatantNeverStores) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotGroundLoot);
    cf::status_flags(s.state) |= cf::kStatusBot;
    drop_prop_ground_loot(*sim, kDaneAxeProp, 1.0f);
    EXPECT_FALSE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    EXPECT_EQ(sim->loose_props.size(), 1u);
}

}  // namespace
}  // namespace tw
