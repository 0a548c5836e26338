// The intake, the wallet, the safe auto-bank ground and the build hand-off.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Heights in the drop tests build on this y of 1.0: an overflow drop is expected at 1.0 + 0.9 =
// 1.9, a leaving drop at 1.0 + 0.85 = 1.85.
constexpr Vec3 kHubMiddle{0.0f, 1.0f, 0.0f};

// The definition id is left unset on purpose: when a test later reads one from a cell or a flushed
// item, the sim must have resolved it.
InventoryItem item_intake_wallet(uint8_t category, uint8_t subtype, uint16_t seed = 0) {
    InventoryItem it;
    it.category = category;
    it.subtype = subtype;
    it.count = 1;
    it.itemSeed = seed;
    return it;
}

TEST(Intake, PushFlushAndRefusals) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    const uint64_t pid = s.state.player_id;
    EXPECT_FALSE(sim->push_player_intake_item(pid, InventoryItem{})) << "category 0";
    EXPECT_FALSE(sim->push_player_intake_item(pid, item_intake_wallet(9, 1))) << "unknown category";
    // One player stands in the region, so pid + 1 belongs to nobody.
    EXPECT_FALSE(sim->push_player_intake_item(pid + 1, item_intake_wallet(1, 3))) << "absent player";
    // Ten pushes fill the intake in cell order, so item k lands in cell k. The check on cell 3
    // below relies on that: subtype 3 resolves to 0xF001 + 3 = 0xF004.
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(sim->push_player_intake_item(pid, item_intake_wallet(1, static_cast<uint8_t>(k))));
    // This is a copy of the whole array, not a reference, so the comparison after the refused push
    // covers every cell.
    const auto before = s.intake;
    EXPECT_FALSE(sim->push_player_intake_item(pid, item_intake_wallet(1, 12)));
    EXPECT_EQ(s.intake, before) << "a full intake changes nothing";
    EXPECT_EQ(s.intake[3].itemDefId, 0xF001 + 3) << "definitions are resolved on the way in";

    s.intake.fill(InventoryItem{});
    // Writing the cells directly goes round the push and its lookup, so the flush itself has to
    // resolve the definition: 0xF02D + 8 = 0xF035. The gaps before cells 2 and 7 show that the
    // result is packed and keeps cell order.
    s.intake[2] = item_intake_wallet(4, 8);
    s.intake[7] = item_intake_wallet(2, 3);
    const std::vector<InventoryItem> out = sim->flush_player_intake(pid);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].subtype, 8);
    EXPECT_EQ(out[0].itemDefId, 0xF02D + 8);
    EXPECT_EQ(out[1].category, 2);
    for (const InventoryItem& c : s.intake) EXPECT_EQ(c.category, 0);
}

TEST(Intake, OverflowFillsTheEmptyCellAndDropsTheRestAtOnePoint) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    for (size_t c = 0; c < 10; ++c) s.intake[c] = item_intake_wallet(4, 1);
    // With one free cell and three items to place, list order decides: the first takes cell 4, the
    // second becomes a loose prop with its seed, and the pet goes to the kept list.
    s.intake[4] = InventoryItem{};
    std::vector<InventoryItem> kept;
    sim->restore_player_intake_overflow(s.state.player_id, {item_intake_wallet(1, 5, 77), item_intake_wallet(1, 6, 78), item_intake_wallet(5, 2)}, &kept);
    EXPECT_EQ(s.intake[4].subtype, 5);
    EXPECT_EQ(s.intake[4].itemSeed, 77);
    ASSERT_EQ(sim->loose_props.size(), 1u) << "the pet cannot lie on the ground";
    EXPECT_EQ(sim->loose_props[0].weapon, 6);
    EXPECT_EQ(sim->loose_props[0].item_seed, 78);
    const Vec3 at = sim->loose_props[0].net.pos;
    EXPECT_FLOAT_EQ(at.y, kHubMiddle.y + 0.9f);
    ASSERT_EQ(kept.size(), 1u) << "the pet goes to the caller's custody, not into thin air";
    EXPECT_EQ(kept[0].category, 5);
}

TEST(Intake, LeavingDropsItemsOnACircleAndKeepsPets) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    for (uint8_t k = 0; k < 5; ++k) s.intake[k] = item_intake_wallet(1, k);
    // The pet sits behind the five weapons, so the weapons are drops 0 to 4 and their angles run
    // from 0 to 4 * 0.72 = 2.88 rad.
    s.intake[5] = item_intake_wallet(5, 1);
    std::vector<InventoryItem> kept;
    sim->drop_player_intake_items(s.state.player_id, &kept);
    ASSERT_EQ(sim->loose_props.size(), 5u);
    // Props appear in cell order, each 0.72 rad further round a circle of radius 0.4. For k = 2
    // the angle is 1.44 rad, which gives x of about 0.052 and z of about 0.397.
    for (size_t k = 0; k < 5; ++k) {
        const Vec3 d = sim->loose_props[k].net.pos - kHubMiddle;
        const float a = 0.72f * static_cast<float>(k);
        EXPECT_NEAR(d.x, 0.4f * std::cos(a), 1e-5f);
        EXPECT_NEAR(d.z, 0.4f * std::sin(a), 1e-5f);
        EXPECT_NEAR(d.y, 0.85f, 1e-5f);
    }
    ASSERT_EQ(kept.size(), 1u);
    // The pet's cell must be empty too: it is now in the kept list, and a copy left behind would
    // double it.
    for (const InventoryItem& c : s.intake) EXPECT_EQ(c.category, 0);
}

TEST(Wallet, CreditsCreateSaturateAndIgnoreNobody) {
    auto sim = make_region();
    // Wallets are keyed by player id alone, so no player has to be placed. The map is counted
    // directly because the getter answers 0 for an id without an entry as well, as the last check
    // shows for id 8.
    sim->credit_player_gold(7, 0);
    EXPECT_EQ(sim->wallet_gold.count(7), 0u) << "amount 0 creates no entry";
    sim->credit_player_gold(7, 5);
    EXPECT_EQ(sim->player_wallet_gold(7), 5u);
    // Id 0 stands for nobody: neither a credit nor a set may create an entry for it.
    sim->credit_player_gold(0, 5);
    sim->set_player_wallet_gold(0, 9);
    EXPECT_EQ(sim->wallet_gold.count(0), 0u);
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    // The credit of 3 lands exactly on the limit, so clipping one step early would show. The
    // credit of 10 after it would pass the limit.
    sim->set_player_wallet_gold(7, kMax - 3);
    sim->credit_player_gold(7, 3);
    EXPECT_EQ(sim->player_wallet_gold(7), kMax);
    sim->credit_player_gold(7, 10);
    EXPECT_EQ(sim->player_wallet_gold(7), kMax) << "saturates instead of wrapping to 9";
    EXPECT_EQ(sim->player_wallet_gold(8), 0u);
}

TEST(SafeGround, CryptAlwaysHubNotWhileHit) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    const uint64_t pid = s.state.player_id;
    // The answer without a recent attacker is measured, not assumed, and serves as the yardstick
    // once the hit has aged out.
    const bool quiet = sim->is_player_on_safe_auto_bank_ground(pid);
    s.last_attacker_slot = 4;
    // A hit counts only for a time: at 2.0 s it still blocks banking, at 3.6 s it no longer does,
    // so the limit lies between the two.
    s.last_attacker_age_s = 2.0f;
    EXPECT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "hit 2 s ago";
    s.last_attacker_age_s = 3.6f;
    EXPECT_EQ(sim->is_player_on_safe_auto_bank_ground(pid), quiet);
    // Age 0 is the freshest hit there can be, which shows that the crypt rule outranks the hit
    // rule. The phase check below in turn outranks the crypt.
    s.last_attacker_age_s = 0.0f;
    sim->arena = ArenaId::PersonalCrypt;
    EXPECT_TRUE(sim->is_player_on_safe_auto_bank_ground(pid)) << "the crypt even while hit";
    s.state.phase = CombatPhase::Shattered;
    EXPECT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "the dead bank nothing";
}

TEST(SafeGround, InsideAnActiveQuestCircle) {
    auto sim = make_region();
    sim->arena = ArenaId::TempleCourtyard;
    const Vec3 centre{30.0f, 2.0f, -40.0f};
    // The offset runs along z alone, so the player stands at z = -40 + 11.5 = -28.5 and the later
    // step of 0.1 changes the distance by the same 0.1.
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, centre + Vec3{0.0f, 0.0f, 11.5f});
    const uint64_t pid = s.state.player_id;
    // This precondition matters: the ground must refuse by itself, or the later true could not be
    // credited to the quest circle.
    ASSERT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid));
    sim->quest_arrival_flags[0] = sim->quest_arrival_flags[1] = 1;
    sim->quest_arrival_point = centre;
    EXPECT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "the arrival point is not the circle";
    sim->quest_circle_centre = centre;
    sim->quest_circle_active[0] = 1;
    EXPECT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "one switch only";
    sim->quest_circle_active[1] = 1;
    EXPECT_TRUE(sim->is_player_on_safe_auto_bank_ground(pid)) << "11.5 m from the centre";
    // The edge belongs to the circle at 11.5 m and is passed by 11.6 m. The player is then moved
    // back, so that the last refusal can only come from the hit.
    s.state.pos.z += 0.1f;
    EXPECT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "11.6 m";
    s.state.pos.z -= 0.1f;
    s.last_attacker_slot = 4;
    s.last_attacker_age_s = 1.0f;
    EXPECT_FALSE(sim->is_player_on_safe_auto_bank_ground(pid)) << "not while freshly hit";
}

TEST(BuildHandoff, RestoredCustomBuildCountsAsModifiedAndRangesAreChecked) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    const uint64_t pid = s.state.player_id;
    CombatantState g;
    // Most of these values lie outside their range, and the checks below show how each is brought
    // back. Some fall to a default (offhand 7 becomes 0), some are cut to a limit (blazing skull
    // 255 becomes 127), and worn_armor keeps its low 12 bits. bone_armor is judged cell by cell: 8
    // is cleared while its neighbour 3 stays.
    g.loadout = 9;
    cf::weapon(g) = 40;
    g.offhand = 7;
    cf::element(g) = 9;
    cf::secondary_weapon(g) = 99;
    sf::driver_override(g) = 40;
    cf::custom_loadout(g) = 5;
    g.bone_armor[1] = 8;
    g.bone_armor[2] = 3;
    g.worn_armor = 0xFFFF;
    g.ranged_ammo_kind = 9;
    g.ranged_quiver_count = 250;
    g.sling_plane = 7;
    sf::blazing_skull(g) = 255;
    sf::lineage(g) = 1;
    std::array<InventoryItem, 12> bag{};
    bag[0] = item_intake_wallet(1, 4, 99);
    bag[1] = item_intake_wallet(200, 1);
    PlayerBuildHandoff h;
    // The hand-off holds pointers, not copies, so g and bag must outlive the restore call.
    h.state = &g;
    h.backpack = &bag;
    sim->restore_player_build(pid, h);
    const CombatantState& st = s.state;
    EXPECT_EQ(st.loadout, 1);
    EXPECT_EQ(cf::weapon(st), 1);
    EXPECT_EQ(st.offhand, 0);
    EXPECT_EQ(cf::element(st), 2);
    EXPECT_EQ(cf::secondary_weapon(st), kNoSidearm);
    EXPECT_EQ(sf::driver_override(st), 255);
    EXPECT_EQ(cf::custom_loadout(st), 1);
    EXPECT_EQ(st.bone_armor[1], 0);
    EXPECT_EQ(st.bone_armor[2], 3);
    EXPECT_EQ(st.worn_armor, 0x0FFF);
    EXPECT_EQ(st.ranged_ammo_kind, 0);
    EXPECT_LE(st.ranged_quiver_count, 32);
    EXPECT_EQ(st.sling_plane, 0);
    EXPECT_EQ(sf::blazing_skull(st), 127);
    // The running timer is rebuilt from the byte in the state: the top value 127 gives 180 s.
    EXPECT_NEAR(s.blazing_skull_s, 180.0f, 1e-4f);
    EXPECT_EQ(sf::lineage(st), 1);
    EXPECT_EQ(sf::o2_u8(st), 255);
    EXPECT_EQ(s.backpack[0].itemSeed, 99);
    EXPECT_EQ(s.backpack[1].category, 0) << "an unknown category is no item";
    // The restore marks the build as applied, and the later call with preset 2 must then be
    // refused.
    EXPECT_EQ(s.authoritative_build_applied, 1);
    EXPECT_TRUE(sim->player_has_modified_build(pid));
    EXPECT_EQ(s.wears_owned_gear, 1);
    // Health is given first, so the refusal cannot be put down to a player without any.
    s.state.hp = 100.0f;
    EXPECT_FALSE(sim->apply_authoritative_build(pid, 2, nullptr)) << "the carried build is not overwritten";
}

TEST(BuildHandoff, TheCarriedRangedInventoryHoldsTheLiveCounts) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    const uint64_t pid = s.state.player_id;
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = kWeaponSkirmishShortbow;
    s.ranged_inventory = martial::RangedFamilyInventory{};
    s.ranged_inventory.bow_valid = 1;  // laid aside full, then shot down in hand
    // While the bow is in hand the state holds its counts and the stored record lags behind, so
    // the export has to write 5 and 7 over the record.
    s.state.ranged_quiver_count = 5;
    s.state.ranged_spare_bundles = 7;
    martial::RangedFamilyInventory out;
    ASSERT_TRUE(sim->export_player_ranged_inventory(pid, out, nullptr));
    EXPECT_EQ(out.bow_quiver, 5) << "the exported record carries the arrows in hand";
    EXPECT_EQ(out.bow_spare, 7);

    // Arriving with a stale record: the live counts of the bow win.
    auto dst = make_region();
    ArenaSim::CombatantSlot& d = place_player(*dst, 0, kHubMiddle);
    martial::RangedFamilyInventory stale;
    stale.bow_valid = 1;
    PlayerBuildHandoff h;
    h.state = &s.state;
    h.ranged_inventory = &stale;
    dst->restore_player_build(d.state.player_id, h);
    EXPECT_EQ(d.state.ranged_quiver_count, 5);
    EXPECT_EQ(d.ranged_inventory.bow_quiver, 5);
    EXPECT_EQ(d.ranged_inventory.bow_spare, 7);

    // A sword arm shows the arrows collected loose, at most a quiver's worth.
    CombatantState sword = s.state;
    // With a sword in hand the shown count comes from the record, not from the 3 in the state: 20
    // loose arrows are cut to 16.
    cf::weapon(sword) = kWeaponArmingSword;
    sword.ranged_quiver_count = 3;
    martial::RangedFamilyInventory loose;
    loose.loose_arrows = 20;
    h.state = &sword;
    h.ranged_inventory = &loose;
    dst->restore_player_build(d.state.player_id, h);
    EXPECT_EQ(d.state.ranged_quiver_count, 16);
}

TEST(BuildHandoff, PreMerchantPartsOnlyWithTheirFlag) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kHubMiddle);
    CombatantState g;
    CombatantState pm;
    pm.loadout = 3;
    PlayerBuildHandoff h;
    h.state = &g;
    h.pre_merchant_build = &pm;
    // The flag is raised while has_pre_merchant_build stays unset. The first restore must then
    // ignore both the build and the flag and leave loadout 1, not the 3 in pm.
    h.pre_merchant_flag = true;
    sim->restore_player_build(s.state.player_id, h);
    EXPECT_EQ(s.has_pre_merchant_build, 0);
    EXPECT_EQ(s.pre_merchant_flag, 0);
    EXPECT_EQ(s.pre_merchant_build.loadout, 1);
    h.has_pre_merchant_build = true;
    sim->restore_player_build(s.state.player_id, h);
    EXPECT_EQ(s.has_pre_merchant_build, 1);
    EXPECT_EQ(s.pre_merchant_flag, 1);
    EXPECT_EQ(s.pre_merchant_build.loadout, 3);
    // A stored pre-merchant build does not make the player's current build a modified one.
    EXPECT_EQ(s.wears_owned_gear, 0);
    EXPECT_FALSE(sim->player_has_modified_build(s.state.player_id)) << "the base build is a preset";
}

}  // namespace
}  // namespace tw
