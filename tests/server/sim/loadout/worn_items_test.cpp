// A seeded or non-built-in piece put on comes back off with its own
// definition and seed, whichever way it leaves the rig.
#include <gtest/gtest.h>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/bone_hits.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kSpotWornItems{0.0f, 1.0f, 0.0f};

// Action 1 puts a cell's item on, 2 takes a piece off and 3 draws the sidearm. For taking off,
// mode 1 is the off-hand and mode 2 armour, whose slot is written as 0x80 plus its number.
EquipActionMsg msg_worn_items(uint8_t action, uint8_t item_index = 0, uint8_t mode = 0, uint8_t target = 0) {
    EquipActionMsg m;
    m.action = action;
    m.source_slot = item_index;
    m.target_kind = mode;
    m.target_slot = target;
    return m;
}

bool equip_worn_items(ArenaSim& sim, const EquipActionMsg& m) { return region_test::run_equip_action(sim, 0, m); }

// Writes the hands directly, so no worn record exists for these pieces: they come off with the
// built-in definition and seed 0. A sidearm of 24 means an empty belt.
ArenaSim::CombatantSlot& player(ArenaSim& sim, uint8_t weapon, uint8_t offhand, uint8_t sidearm) {
    ArenaSim::CombatantSlot& s = place_player(sim, 0, kSpotWornItems);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = weapon;
    s.state.offhand = offhand;
    cf::secondary_weapon(s.state) = sidearm;
    sim.save_slot_base_build(0);
    return s;
}

// The count is not compared.
void expect_item(const InventoryItem& it, uint8_t category, uint8_t kind, uint16_t def, uint16_t seed) {
    EXPECT_EQ(it.category, category);
    EXPECT_EQ(it.subtype, kind);
    EXPECT_EQ(it.itemDefId, def);
    EXPECT_EQ(it.itemSeed, seed);
}

TEST(WornItems, CellToRigAndBackKeepsDefinitionAndSeed) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 1, 24);
    s.backpack[0] = InventoryItem{1, 5, 0, 1, 0x2105, 901};     // a one-hander of its own
    // With no definition of its own the piece returns with the built-in one for kind 3 at slot 2,
    // but its seed 44 has to survive.
    s.backpack[1] = InventoryItem{3, 3, 0x80 | 2, 1, 0, 44};     // seeded shoulders, built-in definition
    s.backpack[2] = InventoryItem{2, 3, 0, 1, 0x2203, 7};
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 0)));
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 1)));
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 2)));
    // The displaced piece lands in the cell the new one came from.
    expect_item(s.backpack[0], 1, 0, builtin_weapon_item_def_id(0), 0);  // the plain sword that was held
    expect_item(s.backpack[2], 2, 1, builtin_offhand_item_def_id(1), 0);

    s.backpack[3] = InventoryItem{1, 4, 0, 1, 0, 0};
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 3)));
    expect_item(s.backpack[3], 1, 5, 0x2105, 901);
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(2, 0, 2, 0x80 | 2)));
    // Cells 0, 2 and 3 are occupied by displaced pieces, so the armour goes to cell 1, the first
    // free one, and the shield after it to cell 4.
    expect_item(s.backpack[1], 3, 3, builtin_armor_item_def_id(3, 2), 44);
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(2, 0, 1)));
    expect_item(s.backpack[4], 2, 3, 0x2203, 7);
    EXPECT_EQ(s.worn_ids[kWornOffhand].category, 0) << "the record leaves with the piece";
}

TEST(WornItems, TwoHanderDisplacesTheSeededShieldWithItsSeed) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 0, 24);
    s.backpack[0] = InventoryItem{2, 2, 0, 1, 0, 61};
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 0)));
    s.backpack[0] = InventoryItem{1, 1, 0, 1, 0, 62};
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 0)));
    // The plain sword takes the two-hander's old cell 0, which pushes the shield to cell 1. Its
    // kind 2 gives the definition, its record the seed.
    expect_item(s.backpack[1], 2, 2, builtin_offhand_item_def_id(2), 61);
    EXPECT_EQ(s.backpack[0].subtype, 0);
    EXPECT_EQ(s.worn_ids[kWornMainWeapon].seed, 62);
}

TEST(WornItems, SidearmDrawCarriesBothRecords) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 0, 24);
    InventoryItem belt{1, 3, 0, 1, 0, 300};
    std::vector<InventoryItem> out;
    // The item is exchanged in place: it goes in as the new piece and comes back as the displaced
    // one, or empty when the slot held nothing. The number after it picks the slot: 0 main hand, 1
    // off-hand, 2 armour, 3 sidearm.
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, belt, 3, 0, out));
    EXPECT_EQ(belt.category, 0);
    InventoryItem hand{1, 6, 0, 1, 0x2006, 301};
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, hand, 0, 0, out));
    expect_item(hand, 1, 0, builtin_weapon_item_def_id(0), 0);
    // Hand 6 and belt 3 trade places, and their records must trade too. Otherwise weapon 6 would
    // come off the belt with the dagger's seed 300.
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(3)));
    EXPECT_EQ(cf::weapon(s.state), 3);
    InventoryItem got;
    ASSERT_TRUE(sim->unequip_slot_to_vault(s.state.player_id, 3, 0, got));
    expect_item(got, 1, 6, 0x2006, 301);
    // The state still names weapon 3, but the flag says the hand is empty, so the draw must not
    // put it on the belt. Sidearm 7 is written without a record, so none may be found in the hand
    // afterwards.
    cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
    cf::secondary_weapon(s.state) = 7;
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(3)));
    EXPECT_EQ(cf::secondary_weapon(s.state), 24) << "nothing was in the hand to belt";
    EXPECT_EQ(s.worn_ids[kWornSidearm].category, 0);
    EXPECT_EQ(s.worn_ids[kWornMainWeapon].category, 0) << "the knocked-away dagger's record goes with it";
}

TEST(WornItems, VaultSwapsReturnRecordsAndAStaleRecordIsIgnored) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 1, 24);
    std::vector<InventoryItem> out;
    InventoryItem shield{2, 4, 0, 1, 0x2204, 9};
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, shield, 1, 0, out));
    InventoryItem armour{3, 2, 0x80 | 0, 1, 0x2400, 10};
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, armour, 2, 0, out));
    InventoryItem great{1, 1, 0, 1, 0, 11};
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, great, 0, 0, out));
    // The shield does not fit beside a two-hander and is handed out through the list, while the
    // plain sword returns in the item itself.
    ASSERT_EQ(out.size(), 1u);
    expect_item(out[0], 2, 4, 0x2204, 9);
    InventoryItem buckler{2, 3, 0, 1, 0, 0};
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, buckler, 1, 0, out));
    // Still one entry after a second displacement: the list holds what the latest call pushed out
    // and does not pile up.
    ASSERT_EQ(out.size(), 1u) << "the two-hander goes to the vault";
    expect_item(out[0], 1, 1, builtin_weapon_item_def_id(1), 11);
    InventoryItem got;
    ASSERT_TRUE(sim->unequip_slot_to_vault(s.state.player_id, 2, 0x80 | 0, got));
    expect_item(got, 3, 2, 0x2400, 10);

    // A record whose kind no longer matches the worn piece (changed by a rule
    // that hands no item back) gives nothing away.
    s.worn_ids[kWornOffhand] = WornItemId{2, 1, 0x2201, 12};
    ASSERT_TRUE(sim->unequip_slot_to_vault(s.state.player_id, 1, 0, got));
    // The record says kind 1 but a kind 3 shield is worn, so its 0x2201 and seed 12 are ignored
    // and the plain built-in identity is returned.
    expect_item(got, 2, 3, builtin_offhand_item_def_id(3), 0);
}

TEST(WornItems, TestGearAndHandOffKeepTheRecords) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 0, 24);
    s.backpack[0] = InventoryItem{1, 2, 0, 1, 0x2102, 5};
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 0)));
    sim->take_pre_merchant_copy(0);
    cf::weapon(s.state) = 9;  // test gear in the hand
    // Cleared by hand, so that seed 5 can only come back from the copy.
    s.worn_ids[kWornMainWeapon] = WornItemId{};
    sim->restore_slot_from_pre_merchant(0);
    EXPECT_EQ(cf::weapon(s.state), 2);
    EXPECT_EQ(s.worn_ids[kWornMainWeapon].seed, 5);

    auto other = make_region();
    ArenaSim::CombatantSlot& d = place_player(*other, 0, kSpotWornItems);
    // A separate copy is spoiled, so the source player's own records stay as they were. The good
    // main-hand record must still arrive beside the two bad ones.
    WornItemIds hostile = s.worn_ids;
    hostile[kWornSidearm] = WornItemId{3, 2, 1, 1};   // armour on the belt: dropped
    // 9 mod 5 = 4, so this record is corrected and kept, whereas the one on the belt is dropped
    // for its category.
    hostile[kWornFirstArmour] = WornItemId{3, 9, 2, 2};  // kind read mod 5
    PlayerBuildHandoff h;
    // The handoff holds plain pointers, so the state, base build and records must outlive the
    // restore call.
    h.state = &s.state;
    h.base_build = &s.base_build;
    h.worn_ids = &hostile;
    other->restore_player_build(d.state.player_id, h);
    EXPECT_EQ(d.worn_ids[kWornMainWeapon].def, 0x2102);
    EXPECT_EQ(d.worn_ids[kWornSidearm].category, 0);
    EXPECT_EQ(d.worn_ids[kWornFirstArmour].kind, 4);
}

TEST(WornItems, APickedUpWeaponInTheHandKeepsItsSeed) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 0, 24);
    // The hand has to be free for the pickup to go into it. The prop lies at the player's own
    // spot, within reach.
    cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
    sim->spawn_prop(prop_kind_for_weapon(4), Transform{kSpotWornItems, Quat{0.0f, 0.0f, 0.0f, 1.0f}}, Vec3{0.1f, 0.1f, 0.1f},
                    Vec3{}, Vec3{}, 0, 4, 0, kNoBone, 0, 0x2104, 77);
    bool took = false;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, &took));
    ASSERT_TRUE(took);
    // A plain sword swapped in from the vault forces the picked-up weapon out, which makes its
    // identity visible.
    InventoryItem back{1, 0, 0, 1, 0, 0};
    std::vector<InventoryItem> out;
    ASSERT_TRUE(sim->apply_vault_item_swap(s.state.player_id, back, 0, 0, out));
    expect_item(back, 1, 4, 0x2104, 77);
}

TEST(WornItems, AShatteredPlayerDropsItsSeededWeaponAndShieldAsThemselves) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = player(*sim, 0, 0, 24);
    s.backpack[0] = InventoryItem{1, 5, 0, 1, 0x2105, 901};
    s.backpack[1] = InventoryItem{2, 1, 0, 1, 0x2201, 33};
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 0)));
    ASSERT_TRUE(equip_worn_items(*sim, msg_worn_items(1, 1)));
    // Props lying there earlier are skipped by starting the search at this index.
    const size_t before = sim->loose_props.size();
    sim->shatter_skeleton(0, s.state.pos, Vec3{1, 0, 0}, 8.0f);
    bool weapon = false, shield = false;
    for (size_t i = before; i < sim->loose_props.size(); ++i) {
        const auto& p = sim->loose_props[i];
        // Definition and seed must match on the same prop. Its place in the list is left open,
        // since shattering may throw down other things too.
        if (p.item_def_id == 0x2105 && p.item_seed == 901) weapon = true;
        if (p.item_def_id == 0x2201 && p.item_seed == 33) shield = true;
    }
    EXPECT_TRUE(weapon);
    EXPECT_TRUE(shield);
    EXPECT_EQ(s.worn_ids[kWornMainWeapon].category, 0) << "the record leaves with the piece";
}

}  // namespace
}  // namespace tw
