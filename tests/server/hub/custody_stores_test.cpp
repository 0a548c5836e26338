// The custody stores: their limits by kind byte, moves between them with the
// ship's crates, binding to the ossuary and cleansing out of it, the delivery
// of owed items (banked on safe ground, held while a settlement is pending)
// and the equipment kinds that drive them.
#include <gtest/gtest.h>

#include <cmath>

#include "server/hub/economy_fixture.h"
#include "server/hub/economy/economy_rules.h"
#include "server/hub/backend/sync_json.h"
#include "shared/character/equipment.h"

namespace tw {
namespace {

constexpr uint64_t kCustodyPlayer = 1;
const Vec3 kSafe{10.0f, 0.0f, 10.0f};
const Vec3 kUnsafe{0.0f, 0.0f, -60.0f};  // the hub's south fields

InventoryItem dust(uint8_t n) { return InventoryItem{kCategoryStackable, 0, 0, n, kBoneDustDefId, 0}; }
InventoryItem weapon(uint8_t kind, uint8_t count = 1) {
    InventoryItem it = builtin_weapon_item(kind);
    it.count = count;
    return it;
}

struct CustodyFixture : ::testing::Test {
    test::EconomyHub e;
    void SetUp() override { e.join(kCustodyPlayer, kSafe); }
    RegionManager& hub() { return e.hub; }
    std::vector<InventoryItem>& store(uint8_t kind) { return *hub().find_player_unbound_custody(kCustodyPlayer, kind); }
    // The player's own ship, moored beside the pier when it joined.
    ArenaSim::ShipSlot& own_ship() { return *e.home().find_player_ship(kCustodyPlayer); }
};

TEST_F(CustodyFixture, LimitsComeFromTheKindByteAsGiven) {
    // Weight: the backpack takes an item only while the total stays at or below its limit.
    const uint8_t n = static_cast<uint8_t>(std::min(127.0f, std::ceil(7.0f / item_weight_kg(weapon(1)))));
    const InventoryItem heavy = weapon(1, n);
    const float w = item_weight_kg(heavy);
    ASSERT_GT(w, 2.0f);
    const int fit = static_cast<int>(48.0001f / w);
    for (int i = 0; i < fit; ++i) ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 0, heavy)) << i;
    EXPECT_FALSE(hub().push_player_unbound_custody_item(kCustodyPlayer, 0, heavy));
    EXPECT_EQ(store(0).size(), static_cast<size_t>(fit));
    EXPECT_FLOAT_EQ(hub().player_unbound_custody_weight_kg(kCustodyPlayer, 0), w * static_cast<float>(fit));

    // Count: 24 weightless stacks fill the backpack; kind 7 addresses store 2 with the backpack's limits.
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 7, dust(3)));
    EXPECT_FALSE(hub().push_player_unbound_custody_item(kCustodyPlayer, 7, dust(3)));
    EXPECT_EQ(store(2).size(), 24u);
    EXPECT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, dust(3)));  // store 2's own limit is 96
    EXPECT_EQ(store(2).back().count, 3);                                  // count byte normalised
    EXPECT_EQ(store(2).back().itemDefId, kBoneDustDefId);

    // Empty items and unknown players are refused.
    EXPECT_FALSE(hub().push_player_unbound_custody_item(kCustodyPlayer, 3, InventoryItem{}));
    EXPECT_FALSE(hub().push_player_unbound_custody_item(99, 3, dust(1)));
    EXPECT_EQ(hub().find_player_unbound_custody(99, 0), nullptr);
}

TEST_F(CustodyFixture, TheHoldLoadsAndUnloadsOneCrateAnItem) {
    ArenaSim::ShipSlot& ship = own_ship();
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 1, weapon(2)));
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 1, weapon(4)));
    EXPECT_EQ(ship.net.cargo_crates, 2);
    EXPECT_NE(ship.net.flags & kShipFlagCargoWarpLock, 0);
    // Kind 6 selects the hold's store but moves no crate.
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 6, weapon(5)));
    EXPECT_EQ(store(1).size(), 3u);
    EXPECT_EQ(ship.net.cargo_crates, 2);

    ASSERT_TRUE(hub().transfer_player_unbound_custody(kCustodyPlayer, 1, 0, 3));
    EXPECT_EQ(ship.net.cargo_crates, 1);
    ASSERT_TRUE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 1, 0, false));
    EXPECT_EQ(ship.net.cargo_crates, 0);
    EXPECT_EQ(ship.net.flags & kShipFlagCargoWarpLock, 0);
    ASSERT_TRUE(hub().transfer_player_unbound_custody(kCustodyPlayer, 3, 0, 1));
    EXPECT_EQ(ship.net.cargo_crates, 1);
    EXPECT_EQ(store(1).size(), 2u);
}

TEST_F(CustodyFixture, TransfersAreAllOrNothing) {
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, weapon(3)));
    EXPECT_FALSE(hub().transfer_player_unbound_custody(kCustodyPlayer, 2, 0, 2));  // same kind
    EXPECT_FALSE(hub().transfer_player_unbound_custody(kCustodyPlayer, 0, 0, 5));  // one store under two bytes
    EXPECT_FALSE(hub().transfer_player_unbound_custody(kCustodyPlayer, 2, 1, 0));  // no such index
    // A full destination keeps the item where it was.
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 0, dust(1)));
    EXPECT_FALSE(hub().transfer_player_unbound_custody(kCustodyPlayer, 2, 0, 0));
    EXPECT_EQ(store(2).size(), 1u);
    EXPECT_EQ(store(0).size(), 24u);
    EXPECT_TRUE(hub().transfer_player_unbound_custody(kCustodyPlayer, 2, 0, 4));
    EXPECT_TRUE(store(2).empty());
    EXPECT_EQ(store(4).size(), 1u);
}

TEST_F(CustodyFixture, BindingTakesOnePieceOfGearForGood) {
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, dust(4)));
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, weapon(3, 2)));
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, weapon(7)));
    EXPECT_FALSE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 2, 0, false));  // goods are never bound
    EXPECT_FALSE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 2, 1, false));  // a stack would lose all but one
    EXPECT_FALSE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 2, 3, false));
    EXPECT_EQ(store(2).size(), 3u);
    ASSERT_TRUE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 7, 2, true));  // kind 7 is store 2
    ASSERT_EQ(e.session(kCustodyPlayer).bound_ossuary.size(), 1u);
    const BoundOssuaryEntry& b = e.session(kCustodyPlayer).bound_ossuary[0];
    EXPECT_EQ(b.item, weapon(7));
    EXPECT_EQ(b.mythic, 1);
    EXPECT_EQ(store(2).size(), 2u);
    EXPECT_EQ(hub().push_player_bound_ossuary_item(kCustodyPlayer, weapon(1), 0, 77), 2u);
    EXPECT_EQ(hub().push_player_bound_ossuary_item(kCustodyPlayer, InventoryItem{}, 0, 0), 0u);
}

// The stored ossuary is read back no further than its cap: a full one binds
// nothing more, and the piece stays where it was.
TEST_F(CustodyFixture, AFullOssuaryBindsNothingMore) {
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, weapon(7)));
    std::vector<BoundOssuaryEntry>& ossuary = e.session(kCustodyPlayer).bound_ossuary;
    ossuary.assign(kBoundOssuaryCap - 1, BoundOssuaryEntry{weapon(1), 0, 0, 0});
    EXPECT_EQ(hub().push_player_bound_ossuary_item(kCustodyPlayer, weapon(2), 0, 0), kBoundOssuaryCap);
    EXPECT_FALSE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 2, 0, false));
    EXPECT_EQ(hub().push_player_bound_ossuary_item(kCustodyPlayer, weapon(3), 0, 0), 0u);
    EXPECT_EQ(ossuary.size(), kBoundOssuaryCap);
    ASSERT_EQ(store(2).size(), 1u);
    EXPECT_EQ(store(2)[0], weapon(7));
}

TEST_F(CustodyFixture, CleansingSpendsTheCounterOnlyWhenTheBackpackTakesThePiece) {
    hub().push_player_bound_ossuary_item(kCustodyPlayer, weapon(7), 1, 0);
    hub().push_player_bound_ossuary_item(kCustodyPlayer, weapon(8), 0, 0);
    uint32_t counter = 0;
    EXPECT_FALSE(hub().cleanse_player_bound_mythic(kCustodyPlayer, 0, counter));
    counter = 2;
    EXPECT_FALSE(hub().cleanse_player_bound_mythic(kCustodyPlayer, 1, counter));  // not a mythic
    EXPECT_FALSE(hub().cleanse_player_bound_mythic(kCustodyPlayer, 2, counter));
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 0, dust(1)));
    EXPECT_FALSE(hub().cleanse_player_bound_mythic(kCustodyPlayer, 0, counter));
    EXPECT_EQ(counter, 2u);
    store(0).pop_back();
    ASSERT_TRUE(hub().cleanse_player_bound_mythic(kCustodyPlayer, 0, counter));
    EXPECT_EQ(counter, 1u);
    EXPECT_EQ(store(0).back(), weapon(7));
    ASSERT_EQ(e.session(kCustodyPlayer).bound_ossuary.size(), 1u);
    EXPECT_EQ(e.session(kCustodyPlayer).bound_ossuary[0].item, weapon(8));
}

TEST_F(CustodyFixture, OwedItemsGoToTheIntakeThenTheVaultOnSafeGroundOnly) {
    e.back(kCustodyPlayer, "w-1");
    e.session(kCustodyPlayer).vault.clear();
    for (auto& place : e.intake(kCustodyPlayer)) place = weapon(2);
    e.intake(kCustodyPlayer)[9] = dust(100);
    std::vector<InventoryItem> owed{dust(20), weapon(5), dust(60)};

    // Away from safe ground: the stack tops up to 127, the rest stays owed in order.
    e.place(kCustodyPlayer, kUnsafe);
    ASSERT_FALSE(e.home().is_player_on_safe_auto_bank_ground(kCustodyPlayer));
    const uint64_t delivered = hub().owed_items_mark().delivered;
    hub().deliver_inventory_queue_for_session(e.session(kCustodyPlayer), owed);
    EXPECT_EQ(hub().owed_items_mark().delivered, delivered + 1) << "the mark the program writes the debt by moves";
    EXPECT_EQ(e.intake(kCustodyPlayer)[9].count, 120);
    ASSERT_EQ(owed.size(), 2u);
    EXPECT_EQ(owed[0], weapon(5));
    EXPECT_TRUE(e.session(kCustodyPlayer).vault.empty());

    // On safe ground what the intake cannot take is banked, and the vault's sync is queued.
    e.place(kCustodyPlayer, kSafe);
    hub().sync_events.clear();
    hub().deliver_inventory_queue_for_session(e.session(kCustodyPlayer), owed);
    EXPECT_TRUE(owed.empty());
    ASSERT_EQ(e.session(kCustodyPlayer).vault.size(), 2u);
    EXPECT_EQ(e.session(kCustodyPlayer).vault[0], weapon(5));
    EXPECT_FALSE(hub().drain_sync_events(true).empty());

    // Deliveries stop at 64 vault items, though the vault may hold more: the
    // 64th goes in, the next stays owed.
    e.session(kCustodyPlayer).vault.resize(63, weapon(1));
    owed = {weapon(6), weapon(7)};
    hub().deliver_inventory_queue_for_session(e.session(kCustodyPlayer), owed);
    EXPECT_EQ(e.session(kCustodyPlayer).vault.size(), 64u);
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0], weapon(7));
}

TEST_F(CustodyFixture, NothingIsDeliveredWhileASettlementIsPending) {
    e.back(kCustodyPlayer, "w-1");
    RegionManager::TradeSession t{};
    t.trade_id = 9;
    t.settling = 1;
    t.warrior_b = "w-1";
    hub().trade_sessions.push_back(t);
    std::vector<InventoryItem> owed{weapon(5)};
    hub().deliver_inventory_queue_for_session(e.session(kCustodyPlayer), owed);
    EXPECT_EQ(owed.size(), 1u);
    EXPECT_EQ(e.intake(kCustodyPlayer)[0].category, kCategoryEmpty);
    hub().trade_sessions.clear();
    hub().deliver_inventory_queue_for_session(e.session(kCustodyPlayer), owed);
    EXPECT_TRUE(owed.empty());
    EXPECT_EQ(e.intake(kCustodyPlayer)[0], weapon(5));
}

TEST_F(CustodyFixture, EquipmentKindsReachTheCustodyOperations) {
    e.slot(kCustodyPlayer).state.phase = CombatPhase::Ready;
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 2, weapon(7)));
    EquipActionMsg m{};
    m.action = static_cast<uint8_t>(EquipActionKind::MoveUnboundItem);
    m.choice = 7;        // store 2
    m.source_slot = 9;   // store 4
    ASSERT_TRUE(hub().apply_equip_action(kCustodyPlayer, m));
    ASSERT_EQ(store(4).size(), 1u);

    m = EquipActionMsg{};
    m.action = static_cast<uint8_t>(EquipActionKind::BindToOssuary);
    m.choice = 4;
    m.store = 1;  // mythic
    ASSERT_TRUE(hub().apply_equip_action(kCustodyPlayer, m));
    ASSERT_EQ(e.session(kCustodyPlayer).bound_ossuary.size(), 1u);
    EXPECT_EQ(e.session(kCustodyPlayer).bound_ossuary[0].mythic, 1);

    m = EquipActionMsg{};
    m.action = static_cast<uint8_t>(EquipActionKind::CleanseBoundMythic);
    EXPECT_FALSE(hub().apply_equip_action(kCustodyPlayer, m));  // no cleanse left
    e.session(kCustodyPlayer).mythic_cleanse_counter = 1;
    e.slot(kCustodyPlayer).state.phase = CombatPhase::Downed;
    EXPECT_FALSE(hub().apply_equip_action(kCustodyPlayer, m));
    e.slot(kCustodyPlayer).state.phase = CombatPhase::Ready;
    ASSERT_TRUE(hub().apply_equip_action(kCustodyPlayer, m));
    EXPECT_EQ(store(0).size(), 1u);
    EXPECT_EQ(e.session(kCustodyPlayer).mythic_cleanse_counter, 0u);
    EXPECT_TRUE(e.session(kCustodyPlayer).bound_ossuary.empty());
}

TEST_F(CustodyFixture, WearingABoundPieceBindsWhatCameOff) {
    const CombatantState before = *e.home().find_player_combatant(kCustodyPlayer);
    hub().push_player_bound_ossuary_item(kCustodyPlayer, weapon(7), 1, 0);
    EquipActionMsg m{};
    m.action = static_cast<uint8_t>(EquipActionKind::SwapOssuaryIntoPlace);
    m.target_kind = 0;  // main hand
    ASSERT_TRUE(hub().apply_equip_action(kCustodyPlayer, m));
    EXPECT_EQ(e.home().find_player_combatant(kCustodyPlayer)->main_weapon, 7);
    const auto& oss = e.session(kCustodyPlayer).bound_ossuary;
    ASSERT_FALSE(oss.empty());
    EXPECT_EQ(oss[0].item.category, kCategoryWeapon);
    EXPECT_EQ(oss[0].item.subtype, before.main_weapon);
    EXPECT_EQ(oss[0].mythic, 1);
    m.index = 9;
    EXPECT_FALSE(hub().apply_equip_action(kCustodyPlayer, m));
}

// Wearing a bound piece may bind what came off as a new entry, so a full
// ossuary wears nothing out of it and everything stays as it was; one entry
// short of full, the wear goes ahead.
TEST_F(CustodyFixture, AFullOssuaryWearsNothingOutOfIt) {
    constexpr size_t kOssuaryHolds = 1024;  // the bound pieces a player's ossuary holds
    const CombatantState before = *e.home().find_player_combatant(kCustodyPlayer);
    ASSERT_NE(before.main_weapon, 7);
    std::vector<BoundOssuaryEntry>& ossuary = e.session(kCustodyPlayer).bound_ossuary;
    ossuary.assign(kOssuaryHolds, BoundOssuaryEntry{weapon(1), 0, 0, 0});
    ossuary[0] = BoundOssuaryEntry{weapon(7), 1, 0, 0};
    const std::vector<BoundOssuaryEntry> full = ossuary;
    EquipActionMsg m{};
    m.action = static_cast<uint8_t>(EquipActionKind::SwapOssuaryIntoPlace);
    m.target_kind = 0;  // main hand
    e.session(kCustodyPlayer).vault_resend = false;
    EXPECT_FALSE(hub().apply_equip_action(kCustodyPlayer, m));
    EXPECT_EQ(ossuary, full);
    EXPECT_EQ(e.home().find_player_combatant(kCustodyPlayer)->main_weapon, before.main_weapon);
    EXPECT_FALSE(e.session(kCustodyPlayer).vault_resend);

    ossuary.pop_back();
    ASSERT_EQ(ossuary.size(), kOssuaryHolds - 1);
    ASSERT_TRUE(hub().apply_equip_action(kCustodyPlayer, m));
    EXPECT_EQ(e.home().find_player_combatant(kCustodyPlayer)->main_weapon, 7);
    EXPECT_EQ(ossuary[0].item.subtype, before.main_weapon) << "the entry took the piece that came off";
    EXPECT_EQ(ossuary[0].mythic, 1);
}

// Every custody change of a backed player reaches the backend with the stores
// whole; an answer carrying them gives them back, crates and all.
TEST_F(CustodyFixture, CustodyChangesAreSyncedAndReadBack) {
    e.back(kCustodyPlayer, "w-custody");
    ArenaSim::ShipSlot& ship = own_ship();
    hub().sync_events.clear();
    hub().sessions.at(kCustodyPlayer).build_sync_cooldown = 0.0f;
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCustodyPlayer, 1, weapon(2)));
    ASSERT_FALSE(hub().sync_events.empty()) << "the change queued its sync";
    const std::string json = hub().sync_events.back().custody_json;
    EXPECT_EQ(json, serialize_custody_json({}, hub().sessions.at(kCustodyPlayer).unbound_custody, 0));
    EXPECT_NE(json.find(R"("stores":[[],[{"category":1,"subtype":2,)"), std::string::npos) << json;

    // A restarted hub reads the same stores back: the hold item loads its crate.
    CryptBuildFetchResult answer;
    ASSERT_TRUE(parse_crypt_read_json(R"({"crypt":{"equippedLoadout":1,"custody":)" +
                                          serialize_custody_json({BoundOssuaryEntry{weapon(4), 1, 0, 3}},
                                                                 hub().sessions.at(kCustodyPlayer).unbound_custody, 2) +
                                          "}}",
                                      answer));
    test::EconomyHub again;
    again.join(kCustodyPlayer, kSafe);
    again.back(kCustodyPlayer, "w-custody");
    const uint64_t ship_id = again.home().find_player_ship(kCustodyPlayer)->net.ship_id;
    answer.player_id = kCustodyPlayer;
    answer.warrior_key = "w-custody";
    answer.ok = true;
    again.hub.apply_authoritative_vesk_build(answer);
    const auto& s = again.session(kCustodyPlayer);
    EXPECT_EQ(s.unbound_custody, hub().sessions.at(kCustodyPlayer).unbound_custody);
    ASSERT_EQ(s.bound_ossuary.size(), 1u);
    EXPECT_EQ(s.bound_ossuary[0].mythic, 1);
    EXPECT_EQ(s.bound_ossuary[0].aux_value, 3u);
    EXPECT_EQ(s.mythic_cleanse_counter, 2u) << "the backend's count of cleanses left";
    EXPECT_EQ(again.home().find_ship(ship_id)->net.cargo_crates, ship.net.cargo_crates);

    // Emptied stores are sent once as empty, then no more.
    auto& mine = hub().sessions.at(kCustodyPlayer);
    ASSERT_TRUE(hub().bind_player_unbound_item_to_ossuary(kCustodyPlayer, 1, 0, false));
    mine.bound_ossuary.clear();
    mine.build_sync_cooldown = 0.0f;
    hub().sync_events.clear();
    hub().emit_vault_and_armory_sync(mine, nullptr, false, false);
    ASSERT_EQ(hub().sync_events.size(), 1u);
    EXPECT_EQ(hub().sync_events.back().custody_json, R"({"cleanseCounter":0,"ossuary":[],"stores":[[],[],[],[],[]]})");
    mine.build_sync_cooldown = 0.0f;
    hub().sync_events.clear();
    hub().emit_vault_and_armory_sync(mine, nullptr, false, false);
    ASSERT_EQ(hub().sync_events.size(), 1u);
    EXPECT_EQ(hub().sync_events.back().custody_json, "") << "nothing held and the backend told so";
}

TEST(DungeonSatchel, RestoredOnlyIntoARegionThatKeepsTheRun) {
    struct Case {
        bool saved;
        uint64_t destination;
        bool restored;
    };
    for (const Case c : {Case{true, 2, true}, Case{true, 7, true}, Case{true, 0, false}, Case{true, 1, false},
                         Case{true, 3, false}, Case{false, 7, false}}) {
        hub::DungeonSatchel active{}, saved{};
        active.run_kills = 1;
        saved.run_kills = 9;
        saved.relic_name = "Skull of Ash";
        bool present = c.saved;
        hub::restore_or_clear_satchel_on_return(active, saved, present, c.destination);
        EXPECT_EQ(active.run_kills, c.restored ? 9 : 0) << c.destination;
        EXPECT_EQ(active.relic_name, c.restored ? "Skull of Ash" : "") << c.destination;
        EXPECT_FALSE(present);
        EXPECT_EQ(saved.run_kills, 0);
    }
}

}  // namespace
}  // namespace tw
