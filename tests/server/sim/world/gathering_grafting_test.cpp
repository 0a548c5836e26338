/*
 * Checks what a warrior can do with things close by: graft severed bones or wield them, gather
 * arrows, skulls and stones, greet and feed pets, and patch, rebuild, mend or fell; a separate
 * test covers line of sight. Most tests build a fresh region, put a player in slot 0, set its
 * state and the nearby object by hand, then make a single call that stands for one press. The
 * result is read back from the player, the region's lists and the latest event. One press picks
 * among several jobs, so each test keeps the rival jobs out of reach or without work. Rows next to
 * each other often differ in one value, so that value alone explains the changed outcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/sim/core/static_box_body.h"
#include "server/sim/region_test_support.h"
#include "shared/collision/static_tri_colliders.h"
#include "server/sim/loadout/loadout_builds.h"
#include "shared/character/weapons.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::add_test_building;
using region_test::clear_test_buildings;
using region_test::place_player;

// Props, trees and buildings are placed relative to this point. The line-of-sight test relies on
// nothing standing within 3 m to either side of it along x, and the scoop test takes only its x
// and z and looks up the floor beneath.
constexpr Vec3 kGatherSpot{-20.0f, 60.0f, -70.0f};

// A severed bone or bundle lying still at `at`; its index in the prop list.
size_t drop_gather_prop(ArenaSim& sim, PropKind kind, uint8_t bone, const Vec3& at) {
    const uint64_t id = sim.spawn_prop(kind, Transform{at, Quat{}}, Vec3{0.05f, 0.05f, 0.05f}, Vec3{}, Vec3{}, 0, 0, 0,
                                       bone, 0, 0, 0);
    EXPECT_NE(id, 0u);
    // The new prop is expected at the end of the list. The index holds only until a prop is
    // removed, so callers use it before the press that takes the prop.
    return sim.loose_props.size() - 1;
}

// Bones are bits of a 12-bit mask and come back in pairs: 4 and 5, 6 and 7 for the arms, 8 and 9,
// 10 and 11 for the legs. A limb fills its own pair if that is missing, otherwise the first
// missing pair with legs before arms. Bone 6 with 0x0F30 missing has its own pair, so it fills
// 0x0300 and leaves 0x0C30; bone 4 fills its own 0x0030 and leaves 0x0F00.
TEST(LimbGraft, SelfGraftRestoresTheLimbsPairAtHalfHealth) {
    struct Case {
        const char* name;
        uint16_t missing;
        PropKind kind;
        uint8_t bone;
        uint16_t missing_after;
    };
    const Case cases[] = {
        {"a shin restores the leg pair", 0x0300, kPropSeveredLimb, 9, 0x0000},
        {"an arm bone with its pair present fills the first missing pair", 0x0C00, kPropSeveredLimb, 5, 0x0000},
        {"its own pair first", 0x0F30, kPropSeveredLimb, 4, 0x0F00},
        {"else legs before arms", 0x0F30, kPropSeveredLimb, 6, 0x0C30},
        {"the skull", 0x0004, kPropSeveredSkull, 2, 0x0000},
        {"the jaw only when the jaw is missing", 0x0008, kPropSeveredJaw, 3, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.loadout = 1;  // a Zweihander: no mender
        s.state.missing_bones = c.missing;
        // Set in every case so that the clearing can be seen. The warrior stands up only if no leg
        // bit of 0x0F00 is left, so a graft that restores an arm or just one leg pair keeps it
        // crawling.
        cf::status_flags(s.state) |= cf::kStatusCrawling;
        drop_gather_prop(*sim, c.kind, c.bone, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
        ASSERT_TRUE(sim->graft_nearest_limb_for_slot(0));
        EXPECT_EQ(s.state.missing_bones, c.missing_after);
        EXPECT_EQ(s.graft_cooldown_s, 1.5f);
        EXPECT_TRUE(sim->loose_props.empty());
        const bool legs = (c.missing_after & 0x0F00) == 0;
        EXPECT_EQ((cf::status_flags(s.state) & cf::kStatusCrawling) == 0, legs);
        // Compares the two masks bit by bit to find each bone that came back. One severed shin
        // restores both bones 8 and 9, and each of them returns at 50.
        for (uint8_t b = 0; b < 12; ++b) {
            if ((c.missing >> b & 1u) != 0 && (c.missing_after >> b & 1u) == 0) {
                EXPECT_EQ(cf::bone_integrity(s.state)[b], 50);
            }
        }
        EXPECT_EQ(sim->events.back().kind, CombatEventKind::LimbGrafted);
        EXPECT_FALSE(sim->graft_nearest_limb_for_slot(0)) << "cooling down";
    }
}

TEST(LimbGraft, RefusalsAndTheMenderOnItself) {
    {
        SCOPED_TRACE("nothing severed and no mender");
        auto sim = make_region();
        place_player(*sim, 0, kGatherSpot).state.loadout = 1;
        drop_gather_prop(*sim, kPropSeveredLimb, 8, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
        EXPECT_FALSE(sim->graft_nearest_limb_for_slot(0));
    }
    {
        SCOPED_TRACE("a jaw does not fit a missing leg");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.loadout = 1;
        s.state.missing_bones = 0x0100;
        drop_gather_prop(*sim, kPropSeveredJaw, 3, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
        EXPECT_FALSE(sim->graft_nearest_limb_for_slot(0));
    }
    {
        // The shin fits the missing bone 8 and no cooldown runs, so distance is the only thing
        // against it: it lies 2.7 m away, where the cases that succeed use 1 m.
        SCOPED_TRACE("out of reach at 2.6 m");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.loadout = 1;
        s.state.missing_bones = 0x0100;
        drop_gather_prop(*sim, kPropSeveredLimb, 8, kGatherSpot + Vec3{2.7f, 0.0f, 0.0f});
        EXPECT_FALSE(sim->graft_nearest_limb_for_slot(0));
    }
    {
        SCOPED_TRACE("a mender re-attaches its own limb, at 75 and with a heal");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.loadout = 4;
        // Both bones of the sword arm's pair, 6 and 7, are gone. Getting them back also clears the
        // empty-handed flag, because the hand can hold its weapon again.
        s.state.missing_bones = 0x00C0;
        s.state.hp = 10.0f;
        cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
        drop_gather_prop(*sim, kPropSeveredLimb, 6, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
        ASSERT_TRUE(sim->graft_nearest_limb_for_slot(0));
        EXPECT_EQ(s.state.missing_bones, 0);
        EXPECT_EQ(cf::bone_integrity(s.state)[6], 75);
        EXPECT_EQ(cf::status_flags(s.state) & cf::kStatusEmptyHanded, 0);
        // The heal is at least 0.62 x 18 = 11.16, so health must pass 21.16; the small allowance
        // covers float rounding. It is a lower bound, so a larger heal passes too.
        EXPECT_GT(s.state.hp, 10.0f + 0.62f * 18.0f - 1e-3f);
    }
}

// The bone's number picks the club, not the kind of prop alone: 8, 10 and 1 give club 0, 5 and 7
// give club 1, 11 gives club 2 and the skull gives club 3. Both sides of a limb may lead to the
// same club.
TEST(BoneClub, BoneDecidesTheClub) {
    struct Case {
        PropKind kind;
        uint8_t bone;
        uint8_t club;
        const char* name;
    };
    const Case cases[] = {
        {kPropSeveredLimb, 8, 0, "Severed Femur Club"},   {kPropSeveredLimb, 10, 0, "Severed Femur Club"},
        {kPropSeveredLimb, 1, 0, "Severed Femur Club"},   {kPropSeveredLimb, 5, 1, "Severed Humerus Club"},
        {kPropSeveredLimb, 7, 1, "Severed Humerus Club"}, {kPropSeveredLimb, 11, 2, "Severed Tibia Club"},
        {kPropSeveredSkull, 2, 3, "Severed Skull Bludgeon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
        drop_gather_prop(*sim, c.kind, c.bone, kGatherSpot + Vec3{2.0f, 0.0f, 0.0f});
        ASSERT_TRUE(sim->try_pickup_loose_bone_club(0));
        EXPECT_EQ(s.state.main_weapon, kWeaponLooseBoneClub);
        EXPECT_EQ(cf::custom_loadout(s.state), 1);
        // The byte packs two values, with the club's number above the low three bits and a 3 in
        // them. The tibia, club 2, reads 8 x 2 + 3 = 19. The event carries the same 3 as its
        // value.
        EXPECT_EQ(s.state.bone_club, 8 * c.club + 3);
        EXPECT_EQ(cf::status_flags(s.state) & cf::kStatusEmptyHanded, 0);
        EXPECT_EQ(sim->events.back().kind, CombatEventKind::BoneClubSnatched);
        EXPECT_EQ(sim->events.back().text, c.name);
        EXPECT_EQ(sim->events.back().value, 3.0f);
    }
}

TEST(BoneClub, RefusedWithoutTheSwordArmOrForAJaw) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
    drop_gather_prop(*sim, kPropSeveredJaw, 3, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(sim->try_pickup_loose_bone_club(0)) << "jaws do not count";
    drop_gather_prop(*sim, kPropSeveredLimb, 8, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    // Bit 6 belongs to the sword arm. The femur now in reach would make a club, as the table above
    // shows, so the missing arm must be what refuses it.
    s.state.missing_bones = 0x0040;
    EXPECT_FALSE(sim->try_pickup_loose_bone_club(0)) << "sword arm missing";
    // The arm is restored before the prop is pinned, which leaves the pin as the only obstacle.
    // The femur was dropped after the jaw, so it is the last prop in the list.
    s.state.missing_bones = 0;
    sim->loose_props.back().pinned = 1;
    EXPECT_FALSE(sim->try_pickup_loose_bone_club(0)) << "pinned";
}

TEST(RangedContextual, PullsAnArrowOutOfItselfWhenNobodyNearHasOne) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    s.state.loadout = 1;  // no bow: the arrow goes to the spares
    s.state.stuck_arrow_count = 2;
    // The neighbour carries more arrows but stands 2.6 m away, past reach. Its count must stay at
    // 3, while the player's own drops from 2 to 1 and the arrow pulled out becomes a spare.
    ArenaSim::CombatantSlot& far = place_player(*sim, 1, kGatherSpot + Vec3{2.6f, 0.0f, 0.0f});
    far.state.stuck_arrow_count = 3;
    ASSERT_TRUE(sim->try_ranged_contextual_interact(0));
    EXPECT_EQ(s.state.stuck_arrow_count, 1);
    EXPECT_EQ(far.state.stuck_arrow_count, 3);
    // The arrow is recorded in two places that must agree: the private inventory and the count
    // that is part of the player's state.
    EXPECT_EQ(s.ranged_inventory.loose_arrows, 1);
    EXPECT_EQ(s.state.ranged_quiver_count, 1);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::ArrowYanked);
}

// A bundle of 16 first fills the quiver from 10 to its limit of 16. The other 10 go to the
// reserve, which would reach 125 but stops at 120, so 5 arrows are lost. The event still reports
// the full 16.
TEST(RangedContextual, ABowTakesABundleIntoQuiverThenReserve) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    cf::custom_loadout(s.state) = 1;
    s.state.main_weapon = kWeaponSkirmishShortbow;
    s.state.ranged_quiver_count = 10;
    // One byte holds both the loaded skull, in its top bit, and the reserve, in the seven bits
    // below. Adding to the reserve must leave the top bit alone, hence the check against 0x80 |
    // 120.
    s.state.ranged_spare_bundles = 0x80 | 115;  // skull bit kept, reserve capped at 120
    const size_t k = drop_gather_prop(*sim, kPropArrowBundle, kNoBone, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    sim->loose_props[k].ordnance_count = 0;  // 0 means 16
    ASSERT_TRUE(sim->try_ranged_contextual_interact(0));
    EXPECT_EQ(s.state.ranged_quiver_count, 16);
    EXPECT_EQ(s.state.ranged_spare_bundles, 0x80 | 120);
    EXPECT_EQ(s.ranged_inventory.bow_valid, 1);
    EXPECT_EQ(s.ranged_inventory.bow_quiver, 16);
    EXPECT_EQ(sim->events.back().value, 16.0f);
    EXPECT_TRUE(sim->loose_props.empty());
}

TEST(RangedContextual, ASlingLoadsOneSkull) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    cf::custom_loadout(s.state) = 1;
    s.state.main_weapon = kWeaponBalearicBoneSling;
    // A count of 30 is more than the pouch holds, so the press also has to bring it down to 24
    // when it records the pouch.
    s.state.ranged_quiver_count = 30;
    // Two skulls lie in the same place, so a press that took more than one would leave an empty
    // list. The one that remains also gives the second press something to refuse while the top bit
    // is set.
    drop_gather_prop(*sim, kPropSeveredSkull, 2, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    drop_gather_prop(*sim, kPropSeveredSkull, 2, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(sim->try_ranged_contextual_interact(0));
    EXPECT_EQ(s.state.ranged_spare_bundles & 0x80, 0x80);
    EXPECT_EQ(s.state.ranged_ammo_kind, 3);
    EXPECT_EQ(s.ranged_inventory.sling_pouch, 24);
    EXPECT_EQ(sim->loose_props.size(), 1u);
    EXPECT_FALSE(sim->try_ranged_contextual_interact(0)) << "a skull is already loaded";
}

// A scoop adds 6 stones up to a limit of 24: 18 becomes 24, 19 would be 25 and is held to 24, and
// a full pouch does nothing at all. It also needs a sling in hand and firm ground. The event
// reports 6 even when fewer fit, as with 23, where one stone is added.
TEST(SlingScoop, FillsToTwentyFourAtMost) {
    struct Case {
        uint8_t ready;
        bool grounded;
        bool sling;
        bool acts;
        uint8_t after;
    };
    const Case cases[] = {
        {0, true, true, true, 6},     {18, true, true, true, 24},  {19, true, true, true, 24},
        {23, true, true, true, 24},   {24, true, true, false, 24}, {5, false, true, false, 5},
        {5, true, false, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ready " << int(c.ready) << " grounded " << c.grounded << " sling " << c.sling);
        auto sim = make_region();
        const float floor = sim->eval_support_floor_y(kGatherSpot.x, 80.0f, kGatherSpot.z);
        // The player is put on the looked-up floor because the scoop asks for ground underfoot.
        // The airborne row then clears all the status flags, which takes the grounded flag away
        // without moving the player.
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{kGatherSpot.x, floor, kGatherSpot.z});
        cf::custom_loadout(s.state) = 1;
        s.state.main_weapon = c.sling ? kWeaponBalearicBoneSling : kWeaponSkirmishShortbow;
        if (!c.grounded) cf::status_flags(s.state) = 0;
        s.state.ranged_quiver_count = c.ready;
        // Starts at a kind other than the stones' 1, so that the switch of ammunition is visible
        // after a scoop.
        s.state.ranged_ammo_kind = 2;
        EXPECT_EQ(sim->try_sling_fallback_stone_scoop(0), c.acts);
        EXPECT_EQ(s.state.ranged_quiver_count, c.after);
        if (c.acts) {
            EXPECT_EQ(s.state.ranged_ammo_kind, 1);
            EXPECT_EQ(s.ranged_inventory.sling_pouch, c.after);
            EXPECT_EQ(sim->events.back().value, 6.0f);
        }
    }
}

// ---------------------------------------------------------------------- pets

constexpr Vec3 kSpiderSpot{-75.65f, 34.38f, -12.75f};

TEST(GreetPet, AStarterSpotWithEmptyPerchesGrantsTheFamiliarAndFeedsNothing) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpiderSpot + Vec3{0.5f, 0.0f, 0.0f});
    // In this item the first number is the category and the fourth the count. Food is carried on
    // purpose: being granted the familiar must win over feeding, so the count of 3 may not change.
    s.hotbar[0] = InventoryItem{4, 14, 0, 3, 0, 0};
    ASSERT_TRUE(sim->try_greet_or_feed_nearby_pet(0));
    EXPECT_EQ(s.state.companion_bytes[2], 8) << "the Tomb Spider on the left shoulder";
    EXPECT_EQ(s.hotbar[0].count, 3) << "nothing was fed";
}

TEST(GreetPet, TheNearestOwnPetHopsAndEats) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    // The press runs the pet step, which rebuilds the list of roaming pets, so the cat has to be
    // in its owner's menagerie as well as in the list.
    sim->ensure_player_menagerie(s.state.player_id).first.ground_roamers = {3};  // a cat follows
    GroundPetRoamerNet pet;
    // A companion's id follows from its owner: 1000 plus 32 times the player's id modulo 32. An
    // owner with id 5 would get 1160.
    pet.id = static_cast<uint16_t>(1000 + 32 * (s.state.player_id % 32));  // its companion record
    pet.owner_id = s.state.player_id;
    pet.species = 3;
    pet.position = kGatherSpot + Vec3{1.0f, 0.0f, 0.0f};
    pet.heading = 3.0f;
    pet.pet_state = 4;
    sim->pet_roamers = {pet};
    GroundPetRoamerNet stranger = pet;
    stranger.owner_id = 1;
    // The stranger's pet stands exactly on the player, nearer than the cat at 1 m. Only ownership
    // can make the press pass it over.
    stranger.position = kGatherSpot;
    stranger.pet_state = 7;  // foraging: it persists through the pet step
    sim->pet_roamers.push_back(stranger);
    // A single tin, so the first press feeds and empties the slot, and the second finds no food
    // and can only greet.
    s.backpack[2] = InventoryItem{4, 15, 0, 1, 0, 0};
    ASSERT_TRUE(sim->try_greet_or_feed_nearby_pet(0));
    ASSERT_EQ(sim->pet_roamers.size(), 2u) << "the pet step rebuilt the list: loose pets first";
    EXPECT_EQ(sim->pet_roamers[0].owner_id, 1u);
    EXPECT_EQ(sim->pet_roamers[0].pet_state, 7) << "another's pet is left alone";
    // The rebuilt list has swapped the two: the cat was put in at index 0 and is now at index 1.
    // The reference p points into that list, so it is not used after the next press, which may
    // rebuild it again.
    const GroundPetRoamerNet& p = sim->pet_roamers[1];
    EXPECT_EQ(p.pet_state, 0) << "the fed cat follows";
    EXPECT_EQ(p.velocity.y, 0.0f) << "the step keeps companions on the ground";
    EXPECT_EQ(s.backpack[2].category, 0) << "the tin was eaten";
    EXPECT_GT(sim->menageries[s.state.player_id].prime_spirit_until_s, 0);
    const CombatEventMsg& e = sim->events.back();
    EXPECT_EQ(e.kind, CombatEventKind::FamiliarGreeted);
    EXPECT_EQ(e.value, 2.0f);
    EXPECT_EQ(e.detail, 3);
    EXPECT_EQ(e.text, std::string("Fed Ribcage Cat \u2014 happy hop & loyalty boost!"));
    // Out of food and nothing near: greeting only; far away: nothing.
    ASSERT_TRUE(sim->try_greet_or_feed_nearby_pet(0));
    EXPECT_EQ(sim->events.back().text, std::string("Greeted Ribcage Cat \u2014 happy chitter!"));
    // The cat is moved to 3.3 m, just past reach. The stranger's pet still stands on the player,
    // so the refusal also shows that it cannot be greeted in the cat's place.
    sim->pet_roamers[1].position = kGatherSpot + Vec3{3.3f, 0.0f, 0.0f};
    EXPECT_FALSE(sim->try_greet_or_feed_nearby_pet(0));
}

// Aboard a ship the owner and its pet both stand in the deck's frame: the
// pet a metre away on the deck is the one greeted, and the greeting is
// raised above it in the world.
TEST(GreetPet, APetOnTheDeckIsGreetedWhereItStands) {
    auto sim = make_region();
    const uint64_t ship = region_test::hang_test_ship(*sim, kGatherSpot + Vec3{40.0f, 0.0f, 30.0f}, 0.7f,
                                                      ShipHullClass{});
    ASSERT_NE(ship, 0u);
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    s.state.parent_ship_id = ship;
    // Once the player has a parent ship, its position is read in deck coordinates. Owner and pet
    // are 1 m apart on a ship hung about 50 m from the gathering spot and turned by 0.7, so taking
    // one of them in world coordinates would put them far out of reach of each other.
    s.state.pos = Vec3{1.0f, 0.5f, 2.0f};
    sim->ensure_player_menagerie(s.state.player_id).first.ground_roamers = {3};
    GroundPetRoamerNet pet;
    pet.id = static_cast<uint16_t>(1000 + 32 * (s.state.player_id % 32));
    pet.owner_id = s.state.player_id;
    pet.parent_ship_id = ship;
    pet.species = 3;
    pet.position = Vec3{2.0f, 0.5f, 2.0f};
    sim->pet_roamers = {pet};
    const Transform deck = ship_world_transform(sim->find_ship(ship)->net);
    // Worked out before the press from the pet's deck position. The 0.45 m is added after the
    // change to world coordinates, so it points straight up in the world whatever way the deck
    // lies.
    const Vec3 above = deck.transform_point(pet.position) + Vec3{0.0f, 0.45f, 0.0f};
    ASSERT_TRUE(sim->try_greet_or_feed_nearby_pet(0)) << "the pet beside its owner on the deck";
    const CombatEventMsg& e = sim->events.back();
    EXPECT_EQ(e.kind, CombatEventKind::FamiliarGreeted);
    EXPECT_EQ(e.detail, 3);
    EXPECT_NEAR(e.pos.x, above.x, 1e-4f);
    EXPECT_NEAR(e.pos.y, above.y, 1e-4f);
    EXPECT_NEAR(e.pos.z, above.z, 1e-4f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A patch costs one timber, whatever the damage, and resets the structure in one go: integrity
// from 0.5 to 1 and heat from 0.4 to 0. It applies only to timber, so the stone twin at the same
// place is passed over.
TEST(TimberOrRepair, ACharredTimberStructureIsPatchedWithOneTimber) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    s.resource_counts.timber = 2;
    FlammableStructure f;
    f.id = 77;
    f.center = kGatherSpot + Vec3{3.0f, 0.0f, 0.0f};
    f.half_extents = Vec3{1.0f, 2.0f, 1.0f};
    f.integrity = 0.5f;
    f.heat = 0.4f;
    sim->fire.structures = {f};
    FlammableStructure stone = f;
    stone.material = 1;
    // The stone copy goes in front, where a search that ignored the material would find it first.
    // This moves the timber structure to index 1, the index used from here on.
    sim->fire.structures.insert(sim->fire.structures.begin(), stone);
    ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
    const FlammableStructure& after = sim->fire.structures[1];
    EXPECT_EQ(after.integrity, 1.0f);
    EXPECT_EQ(after.heat, 0.0f);
    EXPECT_EQ(sim->fire.structures[0].integrity, 0.5f) << "stone is not patched";
    EXPECT_EQ(s.resource_counts.timber, 1);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::TimberRepaired);
    EXPECT_EQ(sim->events.back().detail, 77);
    // Whole and not scorched: nothing more to patch, and nothing to fell here.
    EXPECT_FALSE(sim->harvest_timber_or_repair(s.state.player_id));
    // Out of reach (half size + 2.5 m) or burning: not patched.
    sim->fire.structures[1].scorched = 1;
    sim->fire.structures[1].burning = 1;
    EXPECT_FALSE(sim->harvest_timber_or_repair(s.state.player_id));
    sim->fire.structures[1].burning = 0;
    // Stepping back 0.6 m puts the centre 3.6 m away, just past the half size of 1 plus 2.5 = 3.5
    // m. The fire is out by now, so only the distance refuses.
    s.state.pos = kGatherSpot - Vec3{0.6f, 0.0f, 0.0f};
    EXPECT_FALSE(sim->harvest_timber_or_repair(s.state.player_id));
}

// A building beside the gathering spot, whole unless a case breaks it.
DestructibleBuildingNet gg_building(uint8_t material, uint8_t style) {
    DestructibleBuildingNet b;
    b.id = 41;
    b.material = material;
    b.spec_kind = style;
    b.position = kGatherSpot + Vec3{3.5f, 0.0f, 0.0f};
    b.half_extents = Vec3{2.0f, 1.5f, 2.0f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_word = 1000;
    b.destructible_byte = 255;
    return b;
}

// Each unit of material adds 32 to the progress, so 200 becomes 232 and the next press would give
// 264 but stops at 255. Health follows the progress: 100 + 900 x 232 / 255 is 918 in whole
// numbers, and 1000 at the end. The unfinished and ruined flags, bits 3 and 4, clear only when the
// progress is complete.
TEST(TimberOrRepair, ARebuildTakesTheBuildingsOwnMaterialFirstThenAnyUntilDone) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    s.resource_counts.timber = 1;
    s.resource_counts.stone = 1;
    DestructibleBuildingNet b = gg_building(1, 0);
    b.destructible_byte = 200;
    b.destructible_word = 300;
    b.flags = (1u << 3) | (1u << 4);
    clear_test_buildings(*sim);
    add_test_building(*sim, b);
    ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
    // This reference is read again after the second press, so it relies on the press changing the
    // building in place and not rebuilding the list.
    const DestructibleBuildingNet& r = sim->buildings[0].net;
    EXPECT_EQ(s.resource_counts.stone, 0) << "cut stone for a cut-stone building";
    EXPECT_EQ(s.resource_counts.timber, 1);
    EXPECT_EQ(r.destructible_byte, 232);
    EXPECT_EQ(r.destructible_word, 100 + 900 * 232 / 255);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::TimberRepaired);
    ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
    EXPECT_EQ(s.resource_counts.timber, 0) << "then timber";
    EXPECT_EQ(r.destructible_byte, 255);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.destructible_word, 1000);
    // Nothing carried: no building work (and nothing here to fell).
    sim->buildings[0].net.destructible_byte = 10;
    EXPECT_FALSE(sim->harvest_timber_or_repair(s.state.player_id));
}

// A unit of rebuilding or mending takes shape at once: the building's solid
// parts follow its new state within the press, not only at the tick's end.
TEST(TimberOrRepair, TheBuildingsSolidPartsFollowThePress) {
    for (const bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild ? "a rebuild under way" : "a broken part mended");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.resource_counts.timber = 2;
        DestructibleBuildingNet b = gg_building(0, 0);
        if (rebuild) {
            b.destructible_byte = 100;
            b.destructible_word = 300;
            b.flags = 1u << 3;
        } else {
            // These masks bring parts 2 and 5 down to level 0, since part n sits at bit 2n. The
            // press mends one of them, so the levels change and yet the building is not whole.
            b.destructible_value &= ~(3u << 4);
            b.destructible_value &= ~(3u << 10);
            b.flags = 1u << 1;
        }
        clear_test_buildings(*sim);
        add_test_building(*sim, b);
        // Brings the solid parts in line with the damaged state before the press. The keys
        // compared below describe what the solid parts were built from, so a match with the new
        // state means that the press itself renewed them.
        sim->sync_dirty_destructible_buildings(true);
        ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
        const DestructibleBuildingNet& r = sim->buildings[0].net;
        const ArenaSim::DestructibleBuildingSlot& bb = sim->buildings[0];
        EXPECT_EQ(bb.key.part_levels, r.destructible_value);
        EXPECT_EQ(bb.key.repair_progress, r.destructible_byte);
        EXPECT_EQ(r.destructible_byte, rebuild ? 132 : 255);
        if (!rebuild) EXPECT_NE(r.destructible_value, 0xFFFFFFFFu) << "one part of two mended: not yet whole";
    }
}

// Each part has a material of its own that is asked for first: iron for the doorway of style 6,
// timber for a roof half even on a cut-stone building, otherwise that of the building. If it is
// not carried, another is taken: timber for the stone wall, iron for the timber wall. The columns
// give what is carried before and after, and exactly one unit goes each time.
TEST(TimberOrRepair, AMendPaysThePartsMaterial) {
    struct Case {
        const char* name;
        uint8_t material, style;
        int broken;       // part brought down to level 0
        uint8_t timber, stone, iron;
        uint8_t want_timber, want_stone, want_iron;
    };
    const Case cases[] = {
        {"iron doorway of style 6", 0, 6, 4, 1, 1, 1, 1, 1, 0},
        {"iron doorway of style 21 (6 mod 15)", 0, 21, 4, 1, 1, 1, 1, 1, 0},
        {"doorway of style 0: timber", 0, 0, 4, 1, 1, 1, 0, 1, 1},
        {"cut-stone wall: stone", 1, 0, 2, 1, 1, 1, 1, 0, 1},
        {"cut-stone roof half: timber", 1, 0, 10, 1, 1, 1, 0, 1, 1},
        {"cut-stone wall without stone: timber", 1, 0, 2, 1, 0, 1, 0, 0, 1},
        {"timber wall with only iron: iron", 0, 0, 2, 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.resource_counts.timber = c.timber;
        s.resource_counts.stone = c.stone;
        s.resource_counts.ore = c.iron;
        DestructibleBuildingNet b = gg_building(c.material, c.style);
        // Clears the two bits of one part, so part 10 loses bits 20 and 21. One unit lifts it from
        // level 0 to 3, and as nothing else is broken the damaged flag in bit 1 goes as well.
        b.destructible_value &= ~(3u << (2 * c.broken));
        b.flags = 1u << 1;
        clear_test_buildings(*sim);
        add_test_building(*sim, b);
        ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
        EXPECT_EQ(s.resource_counts.timber, c.want_timber);
        EXPECT_EQ(s.resource_counts.stone, c.want_stone);
        EXPECT_EQ(s.resource_counts.ore, c.want_iron);
        EXPECT_EQ(sim->buildings[0].net.destructible_value, 0xFFFFFFFFu);
        EXPECT_EQ(sim->buildings[0].net.flags & (1u << 1), 0) << "whole again";
    }
    // Beyond half size + 2.85 m, or burning: left alone.
    for (const bool burning : {false, true}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.resource_counts.timber = 1;
        DestructibleBuildingNet b = gg_building(0, 0);
        b.destructible_value &= ~3u;
        if (burning) b.flags = 1u << 0;
        else b.position = kGatherSpot + Vec3{4.9f, 0.0f, 0.0f};
        clear_test_buildings(*sim);
        add_test_building(*sim, b);
        EXPECT_FALSE(sim->harvest_timber_or_repair(s.state.player_id)) << burning;
        EXPECT_EQ(s.resource_counts.timber, 1);
    }
}

// The same grown tree stands 2 m away in both arenas, and the arena alone decides whether it may
// be felled. Where it may, the yield goes to the player's timber, the harvest list and an event,
// and the first two must agree on the amount.
TEST(TimberOrRepair, FellsTheNearestGrownTreeOnlyWhereFellingIsAllowed) {
    for (ArenaId a : {ArenaId::GraveyardHub, ArenaId::EmptyCryptCell}) {
        SCOPED_TRACE(static_cast<int>(a));
        auto sim = make_region();
        sim->arena = a;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        FloraPlantSlot tree;
        tree.species = 0;
        tree.position = kGatherSpot + Vec3{2.0f, 0.0f, 0.0f};
        tree.alive = 1;
        tree.hash = 1;
        sim->flora.plants = {tree};
        const bool felling = a == ArenaId::GraveyardHub;
        EXPECT_EQ(sim->harvest_timber_or_repair(s.state.player_id), felling);
        if (!felling) continue;
        EXPECT_GT(s.resource_counts.timber, 0);
        ASSERT_EQ(sim->harvests.size(), 1u);
        EXPECT_EQ(sim->harvests[0].resource_kind, 7);
        // The player started with no timber, so all that is now carried came from this one tree.
        EXPECT_EQ(sim->harvests[0].amount, s.resource_counts.timber);
        EXPECT_EQ(sim->events.back().kind, CombatEventKind::Harvest);
        EXPECT_EQ(sim->events.back().detail, 7);
    }
}

// The line-of-sight test: static bodies block unless their part is marked
// see-through (kind bit 0); a hub building blocks a line at head height but
// not one above its roof; the hub's fixed colliders block too; a segment
// shorter than 1 mm sees through everything.
TEST(LineOfSight, StaticBodiesAndFixedCollidersBlock) {
    auto sim = make_region();  // the hub: its tavern stands at (-10, 0.8, 58)
    EXPECT_TRUE(sim->raycast_hits_world_obstacle(Vec3{-10.0f, 2.0f, 50.0f}, Vec3{-10.0f, 2.0f, 66.0f}));
    EXPECT_FALSE(sim->raycast_hits_world_obstacle(Vec3{-10.0f, 30.0f, 50.0f}, Vec3{-10.0f, 30.0f, 66.0f}));
    const Vec3 in_box = kGatherSpot;
    // A check on the spot itself: with no box the line is clear, so whatever blocks it in the loop
    // below must be the box.
    EXPECT_FALSE(sim->raycast_hits_world_obstacle(in_box + Vec3{-3.0f, 0.0f, 0.0f}, in_box + Vec3{3.0f, 0.0f, 0.0f}));
    // Kinds 0 and 2 block, 1 and 3 let the line through. Using all four values shows that bit 1
    // has no say, which a test with only 0 and 1 would miss.
    for (const uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
        auto open = make_region();
        const ArenaSim::StaticShapeMeta meta{kind, 0, in_box.y + 0.5f};
        ASSERT_TRUE(make_static_box(open->world, in_box, Quat{}, Vec3{0.5f, 0.5f, 0.5f}, 0.5f, &meta));
        EXPECT_EQ(open->raycast_hits_world_obstacle(in_box + Vec3{-3.0f, 0.0f, 0.0f}, in_box + Vec3{3.0f, 0.0f, 0.0f}),
                  (kind & 1) == 0)
            << "kind " << int(kind);
        // This line starts 0.3 m from the centre, inside the box, and is 0.9 mm long. It counts as
        // clear even for the blocking kinds, so the length is judged before anything else.
        EXPECT_FALSE(open->raycast_hits_world_obstacle(in_box + Vec3{-0.3f, 0.0f, 0.0f},
                                                       in_box + Vec3{-0.3f + 0.0009f, 0.0f, 0.0f}))
            << "shorter than a millimetre";
    }
    // A line only the hub's fixed colliders stop (no body on it), found
    // along the colosseum by the collider query itself.
    sim->clear_destructible_buildings();
    bool found = false;
    // Tries parallel lines at height 9 from x 20 to x 68, 2 m apart in z, and stops at the first
    // that suits. Searching spares the test a fixed coordinate that would break whenever the
    // scenery moves.
    for (float z = -40.0f; z <= 90.0f && !found; z += 2.0f) {
        const Vec3 a{20.0f, 9.0f, z}, b{68.0f, 9.0f, z};
        float t = 1.0f;
        if (!raycast_static_tri_colliders(ArenaId::GraveyardHub, a, b, t, nullptr, true, IslandBiome{},
                                          sim->colosseum.hypogeum_door))
            continue;
        phys::QueryFilter filter = phys::default_query_filter();
        filter.category = kCategoryQuery;
        filter.mask = kMaskQuery;
        // Casts the same line against the bodies alone. The callback only notes that something was
        // hit, since where it was hit does not matter here.
        bool body = false;
        phys::world_cast_ray(
            sim->world, a, b - a, filter,
            [](phys::ShapeId, Vec3, Vec3, float, void* c) {
                *static_cast<bool*>(c) = true;
                return 0.0f;
            },
            &body);
        // If a body also stands on the line, the answer would be the same without the colliders
        // and would prove nothing, so the search goes on.
        if (body) continue;
        found = true;
        EXPECT_TRUE(sim->raycast_hits_world_obstacle(a, b)) << "z " << z;
    }
    // Without this the test would pass without checking anything if no line suited.
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A patch on a charred timber structure makes its building whole only while
// none of the building's parts burn: a burning house keeps its damage (the
// fire still has it), though the Timber is spent on the charred frame.
TEST(TimberOrRepair, APatchMakesTheBuildingWholeOnlyWhenNoPartBurns) {
    // Nothing burning, the first part (bit 0) burning, the third burning.
    for (const uint32_t burning : {0u, 1u << 0, 1u << 2}) {
        const bool part_burns = burning != 0;
        SCOPED_TRACE(part_burns ? "a part of the building burns" : "nothing burns");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.resource_counts.timber = 1;
        FlammableStructure f;
        f.id = 77;
        f.center = kGatherSpot + Vec3{3.0f, 0.0f, 0.0f};
        f.half_extents = Vec3{1.0f, 2.0f, 1.0f};
        f.scorched = 1;
        sim->fire.structures = {f};
        DestructibleBuildingNet b = gg_building(0, 0);
        // The shared id 77 is what ties the charred structure to its building. The building stands
        // 30 m away, so a change to it can come only through the patch on the structure and not
        // from a mend of its own.
        b.id = 77;
        b.position = kGatherSpot + Vec3{30.0f, 0.0f, 0.0f};  // out of the mend's reach
        b.destructible_value = 0x0FFFFFF0u;                 // two parts down
        b.destructible_word = 400;
        b.layout_fraction = 120;                             // scorch
        b.flags = (1u << 1) | (1u << 4) | (1u << 3);
        clear_test_buildings(*sim);
        add_test_building(*sim, b);
        // Set on the stored building after it was added, while the structure itself is not marked
        // as burning. The patch therefore goes ahead and costs its timber in each of the three
        // cases.
        if (part_burns) sim->building_slot_of(77)->net.burning_parts = burning;
        ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
        EXPECT_EQ(s.resource_counts.timber, 0) << "one Timber either way";
        EXPECT_EQ(sim->fire.structures[0].scorched, 0);
        const DestructibleBuildingNet& r = sim->buildings[0].net;
        if (part_burns) {
            EXPECT_EQ(r.destructible_value, b.destructible_value) << "left as it was";
            EXPECT_EQ(r.destructible_word, b.destructible_word);
            EXPECT_EQ(r.layout_fraction, b.layout_fraction);
            EXPECT_EQ(r.flags, b.flags);
        } else {
            EXPECT_EQ(r.destructible_value, 0xFFFFFFFFu);
            EXPECT_EQ(r.destructible_word, 1000);
            EXPECT_EQ(r.layout_fraction, 0) << "the scorch goes with the patch";
            // Bits 1 and 4 are cleared and bit 3 remains: a patch repairs damage but does not
            // complete a building still under construction.
            EXPECT_EQ(r.flags, 1u << 3) << "on fire, damaged and ruined clear; unfinished stays";
        }
    }
}

// Timber felled on one's own island also fills the island's stock; a
// visitor's felling fills only the visitor's own load.
TEST(TimberOrRepair, FellingOnTheOwnersIslandFillsTheIslandStockToo) {
    for (const bool owner : {true, false}) {
        SCOPED_TRACE(owner ? "the owner" : "a visitor");
        auto sim = make_region();
        sim->arena = ArenaId::PersonalIsland;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        // Takes the island's buildings away first, so that the press has nothing to rebuild or
        // mend and goes on to the tree.
        clear_test_buildings(*sim);
        sim->personal_island.active = 1;
        sim->personal_island.owner_id = owner ? s.state.player_id : 42u;
        // Five short of the 16-bit limit, to show that the stock stops there and does not wrap. If
        // 6 timber were felled the sum would be 65536, held to 65535; the expected value is
        // computed as an int so that it cannot wrap either.
        sim->personal_island.timber = 65530;
        FloraPlantSlot tree;
        tree.species = 0;
        tree.position = kGatherSpot + Vec3{2.0f, 0.0f, 0.0f};
        tree.alive = 1;
        tree.hash = 1;
        sim->flora.plants = {tree};
        ASSERT_TRUE(sim->harvest_timber_or_repair(s.state.player_id));
        ASSERT_GT(s.resource_counts.timber, 0);
        EXPECT_EQ(sim->personal_island.timber,
                  owner ? std::min<int>(65530 + s.resource_counts.timber, 65535) : 65530);
    }
}

// The owner's own hands raise a foundation a unit a press, with nothing
// spent; the press that finishes it counts the building at once: a Stone
// Keep lifts the island's tech stage and its supply cap in that same call.
// A member of the island's guild does not build it.
TEST(TimberOrRepair, TheOwnerRaisesAFoundationAndTheIslandCountsItAtOnce) {
    constexpr uint64_t kOwner = 777;
    constexpr uint32_t kGuild = 0xABCDu;
    for (const bool owner : {true, false}) {
        SCOPED_TRACE(owner ? "the owner" : "a guild member");
        auto sim = make_region();
        sim->arena = ArenaId::PersonalIsland;
        // The island is given its owner before the player joins. The player's id is then
        // overwritten to be that owner or someone else in the same guild, so belonging to the
        // guild is not enough to build.
        sim->configure_personal_island(kOwner, "Cay", 0, 0);
        sim->fortress.guild_id = kGuild;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.player_id = owner ? kOwner : kOwner + 1;
        s.state.guild_id = kGuild;
        IslandBuildingNet keep;
        keep.kind = static_cast<uint8_t>(IslandBuildingKind::StoneKeep);
        keep.construction_stage = kIslandStageFoundation;
        keep.building_level = 2;
        keep.status_flags = kIslandFlagScaffolding;
        keep.position = kGatherSpot + Vec3{3.0f, 0.0f, 0.0f};
        keep.half_extents = Vec3{2.0f, 2.0f, 2.0f};
        keep.destructible_value = 0xFFFFFFFFu;
        keep.destructible_byte = 255;
        ASSERT_TRUE(sim->add_island_building(keep));
        // Read after the foundation was added, so the later rise by 2 in the supply cap comes from
        // finishing the keep and not from placing it.
        const uint8_t stage_before = sim->personal_island.tech_stage;
        const uint8_t cap_before = sim->personal_island.worker_supply_cap;
        // Makes sure that the stage is still below 2, or the check for 2 at the end could pass
        // without the keep having raised it.
        ASSERT_LT(stage_before, 2);
        const IslandBuildingNet& b = sim->personal_island.buildings.back();
        EXPECT_EQ(sim->harvest_timber_or_repair(s.state.player_id), owner);
        // The first press counts one unit of work and leaves the stage alone; the second completes
        // the keep. For the guild member both presses are refused and the count stays at 0.
        EXPECT_EQ(b.building_byte_7, owner ? 1 : 0);
        EXPECT_EQ(b.construction_stage, kIslandStageFoundation);
        EXPECT_EQ(sim->harvest_timber_or_repair(s.state.player_id), owner);
        if (!owner) {
            EXPECT_EQ(b.construction_stage, kIslandStageFoundation);
            continue;
        }
        EXPECT_EQ(b.construction_stage, kIslandStageConstructed);
        EXPECT_EQ(sim->personal_island.tech_stage, 2) << "the keep counts before the island step runs";
        EXPECT_EQ(sim->personal_island.worker_supply_cap, cap_before + 2);
        // The player never had any material, so the presses also worked with empty pockets.
        EXPECT_EQ(s.resource_counts.timber + s.resource_counts.stone + s.resource_counts.ore, 0) << "nothing spent";
    }
}

// A bone or bundle pinned in place (to a wall, by a shot) is not taken:
// neither grafted back nor gathered.
TEST(LimbGraft, APinnedBoneOrBundleIsNotTaken) {
    {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.loadout = 1;
        s.state.missing_bones = 0x0300;
        const size_t k = drop_gather_prop(*sim, kPropSeveredLimb, 8, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
        sim->loose_props[k].pinned = 1;
        EXPECT_FALSE(sim->graft_nearest_limb_for_slot(0)) << "the pinned shin stays where it is";
        EXPECT_EQ(s.state.missing_bones, 0x0300);
        // Only the pin changes between the two tries. The second success shows that the bone
        // fitted and was in reach all along, and that a refused try starts no cooldown.
        sim->loose_props[k].pinned = 0;
        EXPECT_TRUE(sim->graft_nearest_limb_for_slot(0));
    }
    {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
        s.state.loadout = 1;
        // The player has no arrows stuck in it and nobody else is near, so the bundle is the only
        // thing that this press could take.
        const size_t k = drop_gather_prop(*sim, kPropArrowBundle, kNoBone, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
        sim->loose_props[k].pinned = 1;
        EXPECT_FALSE(sim->try_ranged_contextual_interact(0)) << "the pinned bundle stays";
        EXPECT_EQ(sim->loose_props.size(), 1u);
        EXPECT_EQ(s.ranged_inventory.loose_arrows, 0);
    }
}

// A warrior that lost its head and fought on is whole again once its skull
// is grafted back: no longer headless, so it flinches from blows again and
// can lose its head anew.
TEST(LimbGraft, AGraftedSkullEndsTheHeadlessState) {
    constexpr uint8_t kHeadlessBit = 1u << 5;  // the flag byte's headless bit
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kGatherSpot);
    s.state.loadout = 1;
    // Bits 2 and 3. The jaw goes back first and leaves 0x0004, which keeps the warrior headless;
    // the state hangs on the skull's bit and not on having grafted some part of the head.
    s.state.missing_bones = 0x000C;  // skull and jaw
    cf::status_flags(s.state) |= kHeadlessBit;
    s.headless_s = 2.5f;
    drop_gather_prop(*sim, kPropSeveredJaw, 3, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(sim->graft_nearest_limb_for_slot(0));
    EXPECT_EQ(s.state.missing_bones, 0x0004);
    EXPECT_NE(cf::status_flags(s.state) & kHeadlessBit, 0) << "the jaw alone is no head";
    // Each graft starts a cooldown of 1.5 s and no time passes in this test, so the second graft
    // would be refused unless it is reset by hand.
    s.graft_cooldown_s = 0.0f;
    drop_gather_prop(*sim, kPropSeveredSkull, 2, kGatherSpot + Vec3{1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(sim->graft_nearest_limb_for_slot(0));
    EXPECT_EQ(s.state.missing_bones, 0);
    EXPECT_EQ(cf::status_flags(s.state) & kHeadlessBit, 0);
    EXPECT_EQ(s.headless_s, 0.0f);
}

// Greeting marks each perched pet present with the greeting's reaction: 1
// for a greeting, 0 once it was fed.
TEST(GreetPet, PerchedPetsTakeTheGreetingsReactionMarker) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpiderSpot + Vec3{0.5f, 0.0f, 0.0f});
    PlayerPetMenagerieState& m = sim->ensure_player_menagerie(s.state.player_id).first;
    // An occupied perch changes what the spot does: with all perches empty it grants the familiar,
    // and here it gives a greeting. The first byte holds the pet and its present bit, the second
    // the reaction, which starts at 0 so that the change to 1 can be seen.
    m.perches[1] = PackedPerchSlot{static_cast<uint8_t>(1), 0};  // a Crypt Mouse, not yet present
    ASSERT_TRUE(sim->try_greet_or_feed_nearby_pet(0)) << "the spot stands in for a roamer";
    // Looked up again after the press in place of the earlier reference, so that the stored state
    // is what gets checked.
    const PlayerPetMenagerieState& after = sim->menageries[s.state.player_id];
    EXPECT_EQ(after.perches[1].first & kPerchPresent, kPerchPresent);
    EXPECT_EQ(after.perches[1].second & kPerchReactionMask, 1) << "greeted";
    EXPECT_EQ(sim->events.back().text, std::string("Greeted Tomb Spider \u2014 happy chitter!"));
    // The food is added only now, so that the first press had to be a plain greeting. Feeding
    // takes one of the three and sets the marker back from 1 to 0.
    s.hotbar[0] = InventoryItem{4, 14, 0, 3, 0, 0};
    ASSERT_TRUE(sim->try_greet_or_feed_nearby_pet(0));
    EXPECT_EQ(sim->menageries[s.state.player_id].perches[1].second & kPerchReactionMask, 0) << "fed";
    EXPECT_EQ(s.hotbar[0].count, 2);
}

}  // namespace
}  // namespace tw
