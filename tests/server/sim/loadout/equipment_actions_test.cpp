// Equip actions, the equip channel's completion, vault swaps and the setters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// armed_player puts its player here, on dry ground away from the ring. Tests that need the ring,
// the sea or a deck overwrite the position afterwards.
constexpr Vec3 kSpot{0.0f, 1.0f, 0.0f};

// item_index lands in source_slot, where values from 100 up address the intake: 5 is backpack[5],
// 103 is intake[3]. target_kind and target_slot keep the message's defaults, so tests that name a
// target must set them on the result.
EquipActionMsg msg(uint8_t action, uint8_t item_index = 0, uint8_t value = 0) {
    EquipActionMsg m;
    m.action = action;
    m.source_slot = item_index;
    m.choice = value;
    return m;
}

// Callers expect the finished result as soon as this returns true. Tests that look at the state
// between the request and its completion call apply_equip_action and finish_equip_channel
// themselves.
bool equip(ArenaSim& sim, int slot, const EquipActionMsg& m) { return region_test::run_equip_action(sim, slot, m); }

// Always fills slot 0 and returns a reference into the sim, so the sim must outlive it. The base
// build is saved after the three writes, so that it is taken from the armed state and not from the
// bare one.
ArenaSim::CombatantSlot& armed_player(ArenaSim& sim, uint8_t weapon, uint8_t offhand) {
    ArenaSim::CombatantSlot& s = place_player(sim, 0, kSpot);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = weapon;
    s.state.offhand = offhand;
    sim.save_slot_base_build(0);
    return s;
}

// Fields run category, subtype, target bone, count, definition id, seed. Category 1 is a weapon
// and 0 an empty cell, so weapon(0) is a real sword and not an empty cell, although its subtype is
// 0.
InventoryItem weapon(uint8_t w) { return InventoryItem{1, w, 0, 1, 0, 0}; }

// Taking up a two-hander displaces two items: the old weapon goes into the source cell, and the
// shield needs a second, free one. Without that cell the request must fail and change neither
// weapon nor phase.
TEST(EquipFromContainer, TwoHanderWithAShieldNeedsARoomForTheShield) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 2);
    // Every cell is occupied, the two-hander's own included. That cell does not count as room for
    // the shield, because the old weapon is due there.
    s.backpack.fill(weapon(4));
    s.backpack[5] = weapon(1);
    EXPECT_FALSE(equip(*sim, 0, msg(1, 5))) << "full backpack: refused at request time";
    EXPECT_EQ(cf::weapon(s.state), 0);
    EXPECT_EQ(sf::phase(s.state), sf::kPhaseIdle);

    s.backpack.fill(InventoryItem{});
    // The source now lies in a full intake while the backpack is empty, which tells the two
    // destinations apart: the sword returns to intake[3] and the shield goes to backpack[0].
    s.intake.fill(weapon(4));
    s.intake[3] = weapon(1);
    ASSERT_TRUE(equip(*sim, 0, msg(1, 103)));
    EXPECT_EQ(cf::weapon(s.state), 1);
    EXPECT_EQ(s.state.offhand, 0);
    EXPECT_EQ(s.backpack[0].category, 2) << "the shield goes to the first free backpack cell";
    EXPECT_EQ(s.backpack[0].subtype, 2);
    // 0x81 is 1 with bit 7 set, so the stowed shield's count is not the plain 1 that the item
    // literals here carry.
    EXPECT_EQ(s.backpack[0].count, 0x81);
    EXPECT_EQ(s.intake[3].category, 1) << "the old weapon takes the source cell";
    EXPECT_EQ(s.intake[3].subtype, 0);
    // The change must reach base_build as well as the live state, and build_modified must mark it.
    EXPECT_EQ(s.build_modified, 1);
    EXPECT_EQ(cf::weapon(s.base_build), 1);
}

// An empty-handed player still has a value in the weapon field, here 0, which is also the sword's
// number. A swap that went by the field alone would put a sword nobody holds into the cell. With
// off-hand 1 the source cell ends up holding the shield, and without one it ends up empty.
TEST(EquipFromContainer, ADisarmedPlayerLosesNoItem) {
    for (const bool shield : {false, true}) {
        SCOPED_TRACE(shield);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = armed_player(*sim, 0, shield ? 1 : 0);
        // Set after armed_player, so the flag exists only in the live state when the request
        // arrives.
        cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
        s.backpack[2] = weapon(17);
        ASSERT_TRUE(equip(*sim, 0, msg(1, 2)));
        EXPECT_EQ(cf::weapon(s.state), 17);
        EXPECT_EQ(cf::status_flags(s.state) & cf::kStatusEmptyHanded, 0);
        EXPECT_EQ(s.state.offhand, 0);
        EXPECT_EQ(s.backpack[2].category, shield ? 2 : 0) << "the displaced shield, or nothing";
    }
}

// Off-hands (category 2) and armour (category 3) trade places with the source cell, so no second
// cell is needed: off-hand 4 goes on and off-hand 1 is left in backpack[0].
TEST(EquipFromContainer, OffhandAndArmourSwapWithTheCell) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 1);
    s.backpack[0] = InventoryItem{2, 4, 0, 1, 0, 0};
    ASSERT_TRUE(equip(*sim, 0, msg(1, 0)));
    EXPECT_EQ(s.state.offhand, 4);
    EXPECT_EQ(s.backpack[0].subtype, 1);
    // In slot form the target bone is 0x80 plus a slot number. Slot 0 is the head, whose plate is
    // read at bone_armor[2].
    s.backpack[1] = InventoryItem{3, 2, 0x80 | 0, 1, 0, 0};  // an iron helmet, slot form
    ASSERT_TRUE(equip(*sim, 0, msg(1, 1)));
    EXPECT_EQ(s.state.bone_armor[2], 2);
    EXPECT_EQ(s.state.bone_armor[3], 0) << "only gothic plate covers the jaw";
    EXPECT_EQ(s.backpack[1].category, 0) << "nothing was on the head";
    // The second helmet meets an occupied slot, so the cell must receive the iron one, again in
    // slot form.
    s.backpack[1] = InventoryItem{3, 4, 0x80 | 0, 1, 0, 0};
    ASSERT_TRUE(equip(*sim, 0, msg(1, 1)));
    EXPECT_EQ(s.state.bone_armor[2], 4);
    EXPECT_EQ(s.backpack[1].subtype, 2);
    EXPECT_EQ(s.backpack[1].targetBone, 0x80);
    EXPECT_FALSE(equip(*sim, 0, msg(1, 7))) << "an empty cell";
    EXPECT_FALSE(equip(*sim, 0, msg(1, 50))) << "no such container";
}

// Armour may be named by a single bone or by a slot, but it is worn and removed as a whole slot.
// The item's own bone picks the slot: bone 3 means the head even though the request says legs.
TEST(EquipFromContainer, ArmourGoesOnAndComesOffByWholeSlots) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    s.backpack[0] = InventoryItem{3, 2, 3, 1, 0, 0};  // an iron piece for the jaw: the head slot
    EquipActionMsg m = msg(1, 0);
    m.target_slot = 0x80 | 5;                           // the request names the legs
    ASSERT_TRUE(equip(*sim, 0, m));
    EXPECT_EQ(s.state.bone_armor[2], 2);
    EXPECT_EQ(s.state.bone_armor[3], 0) << "only gothic plate covers the jaw";
    EXPECT_EQ(s.state.bone_armor[9], 0) << "a head piece never turns into greaves";
    // Action 2 takes a worn item off. Target kind 2 selects armour, and the slot is given as a
    // plain bone number instead of the 0x80 form.
    EquipActionMsg off = msg(2);
    off.target_kind = 2;
    off.target_slot = 3;                                // one bone of the head
    ASSERT_TRUE(equip(*sim, 0, off));
    EXPECT_EQ(s.state.bone_armor[2], 0);
    EXPECT_EQ(s.state.bone_armor[3], 0);
    // Bones 2 and 3 share the head slot. Returning one item per bone would fill backpack[1] too,
    // so that cell must stay empty.
    EXPECT_EQ(s.backpack[0].targetBone, 0x80) << "the whole piece comes back once";
    EXPECT_EQ(s.backpack[1].category, 0);
    EXPECT_FALSE(equip(*sim, 0, off)) << "nothing left on the head";
}

// Drawing swaps the hand weapon with the sidearm, and the time it takes depends on
// driver_override: 0.8 s for 1 and 0.35 s for 255.
TEST(EquipActions, DaggerDrawTimeFollowsTheDriver) {
    for (const auto& [driver, want] : {std::pair{uint8_t{1}, 0.8f}, std::pair{uint8_t{255}, 0.35f}}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
        cf::secondary_weapon(s.state) = 3;
        sf::driver_override(s.state) = driver;
        // The request is sent directly, because phase_duration has to be read while the channel is
        // still running. The request goes by player id, while finish_equip_channel takes the slot
        // index.
        ASSERT_TRUE(sim->apply_equip_action(s.state.player_id, msg(3)));
        EXPECT_FLOAT_EQ(s.state.phase_duration, want) << int(driver);
        sim->finish_equip_channel(0);
        EXPECT_EQ(cf::weapon(s.state), 3);
        EXPECT_EQ(cf::secondary_weapon(s.state), 0) << "the sword goes to the belt";
        ASSERT_EQ(sim->completed_equips.size(), 1u);
    }
}

// Arrows picked up loose before the preset is taken must show in its quiver, up to 16: 5 stay 5,
// while 20 become 16.
TEST(EquipActions, APresetFromTheChannelShowsTheArrowsCollectedLoose) {
    for (const auto& [loose, want] : {std::pair{uint8_t{5}, uint8_t{5}}, std::pair{uint8_t{20}, uint8_t{16}}}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
        s.ranged_inventory.loose_arrows = loose;
        // The channel is set up by hand with flag, message and phase, so that the completion is
        // tested without a request. The 2.5 s never run, because finish_equip_channel is called at
        // once.
        s.equip_pending = 1;
        s.pending_equip = msg(0, 0, 2);  // the Crypt Maul preset
        cf::enter_phase(s.state, sf::kPhaseEquipChannel, 2.5f);
        sim->finish_equip_channel(0);
        EXPECT_EQ(cf::weapon(s.state), 2);
        EXPECT_EQ(s.state.ranged_quiver_count, want) << int(loose) << " arrows picked up before";
    }
}

// While parent_ship_id is set, pos holds deck coordinates. Compared raw with the ring, 16, 9.5, 4
// would be a hit, but the ship's offset of 120 in x and 140 in z puts the player far outside it.
TEST(EquipActions, TheDaggerDrawReadsTheRingAtTheWorldPosition) {
    auto sim = make_region();
    sim->set_midhill_ring_law(1);  // the ring fights under tourney rules
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    cf::secondary_weapon(s.state) = 3;
    // Aboard a ship far from the ring, standing where the ring would be were
    // the deck's coordinates the world's.
    const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{120.0f, 2.0f, 140.0f}, 0.0f,
                                                      ShipHullClass::ClassicCutter);
    // Id 0 means that no ship was made. The test stops here, since a parent id of 0 would leave
    // the player off any deck.
    ASSERT_NE(ship, 0u);
    s.state.parent_ship_id = ship;
    s.state.pos = Vec3{16.0f, 9.5f, 4.0f};
    ASSERT_TRUE(sim->apply_equip_action(s.state.player_id, msg(3)));
    EXPECT_FLOAT_EQ(s.state.phase_duration, 0.35f) << "off the ring, the quick dagger draw";
}

// The shot is put down by the completion and not by the request. It becomes one new loose prop
// that keeps its ordnance kind, 2.
TEST(EquipActions, DrawingASidearmDropsCarriedShot) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    cf::secondary_weapon(s.state) = 3;
    cf::carried_ordnance(s.state) = 2;
    const size_t props = sim->loose_props.size();
    ASSERT_TRUE(sim->apply_equip_action(s.state.player_id, msg(3)));
    EXPECT_EQ(cf::carried_ordnance(s.state), 2) << "the shot stays in hand while the draw runs";
    sim->finish_equip_channel(0);
    EXPECT_EQ(cf::carried_ordnance(s.state), 0);
    ASSERT_EQ(sim->loose_props.size(), props + 1);
    EXPECT_EQ(sim->loose_props.back().ordnance_kind, 2);
}

// The completion checks the belt again instead of relying on what the request saw. Finding nothing
// there cancels the draw, but the shot must still leave the hands as a prop.
TEST(EquipActions, ADrawThatFindsTheBeltEmptyStillPutsTheShotDown) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    cf::secondary_weapon(s.state) = 3;
    cf::carried_ordnance(s.state) = 2;
    ASSERT_TRUE(sim->apply_equip_action(s.state.player_id, msg(3)));
    cf::secondary_weapon(s.state) = 24;  // the belt emptied while the draw ran
    const size_t props = sim->loose_props.size();
    sim->finish_equip_channel(0);
    EXPECT_EQ(cf::carried_ordnance(s.state), 0) << "the hands were freed for the draw";
    EXPECT_EQ(sim->loose_props.size(), props + 1);
    EXPECT_EQ(cf::weapon(s.state), 0) << "nothing drawn";
}

// Oiling uses up one flask while more than one is left: 3 become 2, but 1 stays 1. The action
// starts in both cases.
TEST(EquipActions, SkullOilNeverUsesUpTheLastFlask) {
    for (const auto& [have, left] : {std::pair{1, 1}, std::pair{3, 2}}) {
        auto sim = make_region();
        sim->arena = ArenaId::PersonalIsland;
        ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
        s.intake[0] = InventoryItem{4, 8, 0, static_cast<uint8_t>(have), 0xF035, 0};
        // Source 100 is intake[0], the cell filled just above.
        EquipActionMsg m = msg(16, 100);
        ASSERT_TRUE(sim->apply_equip_action(s.state.player_id, m));
        EXPECT_EQ(s.intake[0].count, left);
        EXPECT_EQ(sf::phase(s.state), 19);
        EXPECT_FLOAT_EQ(s.state.phase_duration, 1.1f);
    }
}

// The ring refuses only when place and law coincide: the same spot is open under law 0, and law 1
// does not matter away from it. Water is a separate reason, shown on an island with no tourney law
// set.
TEST(EquipActions, SkullOilIsRefusedOnlyInTheTourneyRingAndUnderWater) {
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 pos;
        uint8_t ring_law;
        bool starts;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"hub ground away from the ring", ArenaId::GraveyardHub, {0.0f, 1.0f, 0.0f}, 1, true},
             {"the ring under tourney law", ArenaId::GraveyardHub, {16.0f, 9.5f, 4.0f}, 1, false},
             {"the ring under open law", ArenaId::GraveyardHub, {16.0f, 9.5f, 4.0f}, 0, true},
             {"an island's dry ground", ArenaId::PersonalIsland, {0.0f, 1.0f, 0.0f}, 0, true},
             {"standing in the sea over the head", ArenaId::PersonalIsland, {0.0f, -2.0f, 0.0f}, 0, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->arena = c.arena;
        sim->pure_tourney_law = c.ring_law;
        ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
        // Must follow armed_player, which has just placed the player at kSpot.
        s.state.pos = c.pos;
        EXPECT_EQ(sim->apply_equip_action(s.state.player_id, msg(16, 100)), c.starts);
        // A refusal must also leave the phase idle, not merely return false.
        EXPECT_EQ(sf::phase(s.state), c.starts ? 19 : sf::kPhaseIdle);
    }
}

// Category 5, the pet, cannot be dropped, while an ordinary weapon can and takes its seed along to
// the prop.
TEST(EquipActions, DroppingAPetIsRefusedAndItStaysInItsCell) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    s.backpack[4] = InventoryItem{5, 2, 0, 1, 0xF053, 0};
    EXPECT_FALSE(equip(*sim, 0, msg(6, 4)));
    EXPECT_EQ(s.backpack[4].category, 5);
    s.backpack[5] = InventoryItem{1, 6, 0, 1, 0xF007, 55};
    ASSERT_TRUE(equip(*sim, 0, msg(6, 5)));
    EXPECT_EQ(s.backpack[5].category, 0);
    // Exactly one prop also proves that the refused pet drop spawned nothing.
    ASSERT_EQ(sim->loose_props.size(), 1u);
    EXPECT_EQ(sim->loose_props[0].item_seed, 55);
}

// The prop must appear 0.65 ahead in world space. The dropper's yaw is relative to the deck, so
// the ship's yaw is added to it; at a total of 0, ahead is towards negative z.
TEST(EquipActions, AnItemDroppedOnADeckFallsAheadOfTheDropperInTheWorld) {
    auto sim = make_region();
    ArenaSim::CombatantSlot* aboard = region_test::place_player_on_turned_deck(*sim, 0);
    ASSERT_NE(aboard, nullptr);
    ArenaSim::CombatantSlot& s = *aboard;
    s.backpack[5] = InventoryItem{1, 6, 0, 1, 0xF007, 0};
    const Vec3 me = sim->combatant_world_pos(s.state);
    const size_t props = sim->loose_props.size();
    ASSERT_TRUE(equip(*sim, 0, msg(6, 5)));
    ASSERT_EQ(sim->loose_props.size(), props + 1);
    const Vec3 at = phys::body_get_position(sim->loose_props.back().body);
    const float yaw = region_test::kDeckTestYaw + region_test::kDeckTestShipYaw;
    EXPECT_NEAR(at.x, me.x - 0.65f * std::sin(yaw), 1e-3f);
    EXPECT_NEAR(at.z, me.z - 0.65f * std::cos(yaw), 1e-3f);
}

// Changing lineage rewrites only that choice. Missing bones, worn armour condition and the pending
// shatter bit must survive, or the action could be used as a free repair in the middle of a fight.
TEST(EquipActions, SetLineageIsNoHeal) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    s.state.missing_bones = 1u << 9;
    s.state.armor_condition[1] = 30;
    cf::status_flags(s.state) |= 1u << 5;  // shatter pending
    ASSERT_TRUE(equip(*sim, 0, msg(20, 0, 1)));
    EXPECT_EQ(sf::lineage(s.state), 1);
    EXPECT_EQ(s.state.missing_bones, 1u << 9);
    EXPECT_EQ(s.state.armor_condition[1], 30);
    EXPECT_NE(cf::status_flags(s.state) & (1u << 5), 0);
}

// The item argument works both ways: it brings in what to equip and leaves with what that slot
// held. Anything else forced off goes to displaced. The steps build on each other, since the first
// swap empties the off-hand that the second one fills.
TEST(VaultSwap, WeaponOffhandAndUnequip) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 2);
    const uint64_t pid = s.state.player_id;
    std::vector<InventoryItem> displaced;
    InventoryItem v = weapon(1);
    ASSERT_TRUE(sim->apply_vault_item_swap(pid, v, 0, 0, displaced));
    EXPECT_EQ(cf::weapon(s.state), 1);
    EXPECT_EQ(v.subtype, 0) << "the old sword goes to the vault";
    ASSERT_EQ(displaced.size(), 1u);
    EXPECT_EQ(displaced[0].subtype, 2);
    InventoryItem shield{2, 1, 0, 1, 0, 0};
    ASSERT_TRUE(sim->apply_vault_item_swap(pid, shield, 1, 0, displaced));
    EXPECT_NE(cf::status_flags(s.state) & cf::kStatusEmptyHanded, 0)
        << "a shield puts the two-hander away and leaves the hand empty, no free Arming Sword";
    // Still one entry after a second call with the same vector, so a swap replaces the list
    // instead of adding to it.
    ASSERT_EQ(displaced.size(), 1u);
    EXPECT_EQ(displaced[0].subtype, 1);
    // The off-hand was already empty, so nothing comes back for the vault and the item is cleared.
    EXPECT_EQ(shield.category, 0);
    InventoryItem belt = weapon(13);
    EXPECT_FALSE(sim->apply_vault_item_swap(pid, belt, 3, 0, displaced)) << "no two-hander on the belt";
    InventoryItem out;
    ASSERT_TRUE(sim->unequip_slot_to_vault(pid, 1, 0, out));
    EXPECT_EQ(out.category, 2);
    EXPECT_EQ(s.state.offhand, 0);
    EXPECT_FALSE(sim->unequip_slot_to_vault(pid, 1, 0, out));
    // A failed unequip must also clear out, which still held the shield from the call before.
    EXPECT_EQ(out.category, 0);
}

// Out-of-range vanity values are corrected, not refused: crown 7 falls back to 0, the mask loses
// its top bit and the helm flag 3 becomes 1. The live state and the base build must agree.
TEST(Setters, VanityAndJawClackAreBroughtIntoRange) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed_player(*sim, 0, 0);
    VanityLoadout v;
    v.crownWireId = 7;
    v.mantleWireId = 1;
    v.blingMask = 0xFFFF;
    v.hideHelmWhenSafe = 3;
    sim->set_player_vanity(s.state.player_id, v);
    for (CombatantState* b : {&s.state, &s.base_build}) {
        EXPECT_EQ(lf::crown_wire_id(*b), 0);
        EXPECT_EQ(lf::mantle_wire_id(*b), 1);
        EXPECT_EQ(lf::bling_mask(*b), 0x7FFFu);
        EXPECT_EQ(lf::hide_helm_when_safe(*b), 1);
    }
    sim->set_player_hearth_bind(s.state.player_id, static_cast<HearthBindKind>(2));
    EXPECT_EQ(lf::hearth_bind(s.base_build), 2);
    struct Case {
        float in;
        float want_s;
        uint8_t want_byte;
    };
    // Seconds are held between 0.25 and 8, and the byte is the held value times 12: 0.1 becomes
    // 0.25 and gives 3, 20 becomes 8 and gives 96, and 1 gives 12.
    for (const Case& c : {Case{0.1f, 0.25f, 3}, Case{20.0f, 8.0f, 96}, Case{1.0f, 1.0f, 12}}) {
        sim->trigger_jaw_clack(s.state.entity_id, c.in);
        EXPECT_FLOAT_EQ(s.jaw_clack_s, c.want_s);
        EXPECT_EQ(sf::jaw_clack_u8(s.state), c.want_byte);
    }
}

}  // namespace
}  // namespace tw
