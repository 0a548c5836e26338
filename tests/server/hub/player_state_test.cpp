/*
 * Exercises how a hub session takes in what the backend reports about a warrior: guild, wallet,
 * outlaw brand, cosmetics, stands, classes, vault and goals. Tests feed a fetched build, an outlaw
 * settlement or a direct setter into the RegionManager, then read the session back, and sometimes
 * the region's own copy of the same fact. Both places matter, because brand and guild rank are
 * held in the session and in the region. Many tests reuse one answer or settlement over several
 * calls, so fields set for an earlier step still apply in later ones and the steps must keep their
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

#include "server/hub/travel/region_manager.h"
#include "support/backed_player.h"

namespace tw {
namespace {

// Each test starts with a fresh hub and one backed player. The answer's player id and warrior key
// match that session; an answer whose key differs is turned down, so tests change only the fields
// they are about.
struct PlayerState : ::testing::Test {
    RegionManager hub{0};
    CryptBuildFetchResult answer;
    void SetUp() override {
        hub.ticket_secret = "player-state-secret";
        testing::admit_backed_player(hub, 1, "w-1");
        answer.player_id = 1;
        answer.warrior_key = "w-1";
        answer.ok = true;
        answer.equipped_loadout = 2;
    }
    // Looks the session up anew on every call, so no reference is kept between steps. at() throws
    // if player 1 has no session.
    RegionManager::PlayerSession& s() { return hub.sessions.at(1); }
};

TEST_F(PlayerState, GuildWalletAndOutlawStanding) {
    answer.guild_id = "";
    answer.guild_rank = 0;
    answer.inventory_gold = 4242;
    answer.outlaw_branded = true;
    answer.unpaid_blood_fine_gold = 50;
    hub.apply_authoritative_vesk_build(answer);
    EXPECT_EQ(s().guild_id_hash, 0u);
    EXPECT_EQ(s().guild_rank, 2) << "no guild: rank 2 whatever was read";
    EXPECT_EQ(s().wallet_gold, 4242u);
    EXPECT_EQ(s().outlaw_level, 1);
    EXPECT_EQ(s().outlaw_bounty, 50u);
    EXPECT_NEAR(s().outlaw_expiry, hub.hub_clock + 1800.0, 1e-6) << "no expiry given: thirty minutes";
    EXPECT_TRUE(s().vault_loaded);
    // Hash 0 stands for "no guild", so the empty key must map to it and a real key must not.
    EXPECT_EQ(guild_id_of_key(""), 0u);
    EXPECT_NE(guild_id_of_key("guild-a"), 0u);
}

TEST_F(PlayerState, CosmeticsOnlyAsOwned) {
    // Crown n is owned through bit n-1, and mantle 1 through bit 8. With 0x0002 only bit 1 is set,
    // so crown 2 is kept while crown 1 and mantle 1 both fall back to 0; 0x0100 grants mantle 1.
    struct Case { uint16_t owned; uint8_t crown, mantle; uint8_t want_crown, want_mantle; };
    for (const Case& c : {Case{0x0002, 1, 0, 0, 0}, Case{0x0002, 2, 0, 2, 0}, Case{0x0002, 0, 1, 0, 0},
                          Case{0x0100, 0, 1, 0, 1}}) {
        answer.has_vanity = true;
        answer.owned_vanity_bits = c.owned;
        answer.vanity_loadout.crownWireId = c.crown;
        answer.vanity_loadout.mantleWireId = c.mantle;
        // Runs once per case on the same session, so cosmetics have to be taken from every answer,
        // not just the first: crown goes from 0 to 2 and back to 0.
        hub.apply_authoritative_vesk_build(answer);
        EXPECT_EQ(s().vanity.crownWireId, c.want_crown) << c.owned << " crown " << int(c.crown);
        EXPECT_EQ(s().vanity.mantleWireId, c.want_mantle) << c.owned << " mantle " << int(c.mantle);
    }
}

TEST(CrownOwnership, CrownZeroIsEveryonesAndOneToFourFollowTheirBits) {
    // 0x0008 has bit 3, which is crown 4, while 0x0007 stops at bit 2 and lacks it. Crowns 5 and 9
    // are refused even with 0xFFFF, so the limit of four holds whatever bits are set.
    struct Case { uint16_t owned; uint8_t crown; bool want; };
    for (const Case& c : {Case{0, 0, true}, Case{0x0001, 1, true}, Case{0x0002, 1, false}, Case{0x0002, 2, true},
                          Case{0x0008, 4, true}, Case{0x0007, 4, false}, Case{0x10F, 5, false},
                          Case{0xFFFF, 5, false}, Case{0xFFFF, 9, false}}) {
        EXPECT_EQ(is_crown_owned(c.owned, c.crown), c.want) << c.owned << " crown " << int(c.crown);
    }
}

// The session's standing as the region's services read and set it.
TEST_F(PlayerState, StandingAccessorsAndTheGuildRole) {
    s().outlaw_level = 1;
    s().outlaw_bounty = 75;
    hub.set_player_wallet_gold(1, 900);
    EXPECT_EQ(hub.player_outlaw_brand(1), 1);
    EXPECT_EQ(hub.player_outlaw_bounty_gold(1), 75u);
    EXPECT_EQ(hub.player_wallet_gold(1), 900u);
    // Compares addresses: the caller gets the session's own tracker, so changes made through the
    // pointer reach the session.
    EXPECT_EQ(hub.find_player_goal_tracker(1), &s().goal_tracker);
    hub.set_player_wallet_gold(99, 5);  // nobody: nothing happens
    EXPECT_EQ(hub.player_outlaw_brand(99), 0);
    EXPECT_EQ(hub.player_outlaw_bounty_gold(99), 0u);
    EXPECT_EQ(hub.player_wallet_gold(99), 0u);
    EXPECT_EQ(hub.find_player_goal_tracker(99), nullptr);

    // The last case separates the two results. Without a guild key the rank stays 2 although
    // command is given, yet the officer flag still follows command.
    struct Case { const char* key; bool command; uint8_t rank; bool officer; };
    for (const Case& c : {Case{"guild-a", true, 1, true}, Case{"guild-a", false, 2, false}, Case{"", true, 2, true}}) {
        hub.set_player_guild_role(1, c.key, c.command);
        EXPECT_EQ(s().guild_id, c.key);
        EXPECT_EQ(s().guild_id_hash, guild_id_of_key(c.key)) << c.key;
        EXPECT_EQ(s().guild_rank, c.rank) << c.key << c.command;
        EXPECT_EQ(s().guild_officer, c.officer) << c.key << c.command;
    }
}

// The outlaw brand of the player's combatant in its region.
uint8_t region_brand(RegionManager& hub, uint64_t player) {
    // A slot counts only while active, so a matching player id in an inactive slot is passed over.
    for (const auto& slot : hub.region_sim(1)->slots) {
        if (slot.active == 1 && slot.state.player_id == player) return slot.outlaw_state;
    }
    // No test expects this value as a brand, so a missing combatant fails the comparison instead
    // of passing for "no brand", which is 0.
    return 0xFF;
}

// The brand is the byte given, stored and mirrored as it stands; its expiry
// is set once unless asked anew.
TEST_F(PlayerState, TheBrandIsTheGivenByteWithItsExpiry) {
    hub.hub_clock = 100.0;
    // Zeroed first, so that finding kOutlawRosterCalls afterwards shows the setter itself moved
    // the counter.
    hub.outlaw_roster_counter = 0;
    hub.set_player_outlaw(1, 3, 50, 0, false);
    EXPECT_EQ(s().outlaw_level, 3) << "the brand byte, not a yes or no";
    EXPECT_EQ(hub.player_outlaw_brand(1), 3);
    EXPECT_EQ(region_brand(hub, 1), 3);
    EXPECT_EQ(s().outlaw_bounty, 50u);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 1900.0) << "no expiry given: 1,800 s";
    EXPECT_DOUBLE_EQ(s().outlaw_cleared_at, -1.0);
    EXPECT_EQ(hub.outlaw_roster_counter, kOutlawRosterCalls) << "the refresh runs on the next hub step";
    hub.hub_clock = 200.0;
    // The 5000 ms given here would end the brand at 205 s; with keep_expiry set, the 1900 from the
    // first call stands. The next call drops the flag and gets 200 + 5 = 205.
    hub.set_player_outlaw(1, 1, 60, 5000, true);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 1900.0) << "keep_expiry keeps the earlier expiry";
    hub.set_player_outlaw(1, 1, 60, 5000, false);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 205.0);
    // Clearing the brand wins over the duration: the expiry becomes 0 although 5000 ms is passed.
    hub.set_player_outlaw(1, kOutlawBrandNone, 0, 5000, false);
    EXPECT_EQ(hub.player_outlaw_brand(1), 0);
    EXPECT_EQ(region_brand(hub, 1), 0);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 0.0);
    hub.set_player_outlaw(99, 2, 1, 0, false);  // nobody: nothing happens
    EXPECT_EQ(hub.player_outlaw_brand(99), 0);
}

// Both guild setters write the region's guild rank of the player beside the session's.
TEST_F(PlayerState, GuildSettersWriteTheRegionsGuildRank) {
    ArenaSim& home = *hub.region_sim(1);
    // Ranks 0 and 1 carry command and rank 2 does not. Rank 0 needs both a key and a nonzero id;
    // if either is missing, the player drops to rank 2 and loses command.
    struct Case { const char* label; std::string key; uint32_t id; uint8_t rank; uint8_t want_rank; bool want_command; };
    for (const Case& c : {Case{"leader", "g-1", 7, 0, 0, true}, Case{"officer", "g-1", 7, 1, 1, true},
                          Case{"member", "g-1", 7, 2, 2, false}, Case{"rank 0 without an id", "g-1", 0, 0, 2, false},
                          Case{"rank 0 without a key", "", 7, 0, 2, false}}) {
        hub.set_player_guild_context(1, c.key, c.id, "Guild", c.rank);
        EXPECT_EQ(s().guild_rank, c.want_rank) << c.label;
        EXPECT_EQ(s().guild_officer, c.want_command) << c.label;
        // Checked before at(), which would throw on a missing entry. A player without a guild
        // still has an entry, holding rank 2.
        ASSERT_EQ(home.guild_ranks.count(1), 1u) << c.label;
        EXPECT_EQ(home.guild_ranks.at(1), c.want_rank) << c.label;
    }
    hub.set_player_guild_role(1, "guild-a", true);
    EXPECT_EQ(home.guild_ranks.at(1), 1);
    hub.set_player_guild_role(1, "guild-a", false);
    EXPECT_EQ(home.guild_ranks.at(1), 2);
}

// A settlement that names a honeypot island sets the vault of the hunter's
// own island only: another owner's island keeps its gold.
TEST_F(PlayerState, AHoneypotSettlementSetsOnlyTheHuntersIslandVault) {
    ArenaSim* mine = hub.ensure_personal_island_region(7001, "Hunter Isle");
    ArenaSim* other = hub.ensure_personal_island_region(7002, "Other Isle");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    // The second argument is the owner's warrior key, which the settlement's hunter_warrior_id is
    // matched against. No session for w-hunter exists in this test, so the island is found without
    // its owner being online.
    mine->set_personal_island_identity("isle-h", "w-hunter", true);
    other->set_personal_island_identity("isle-o", "w-other", true);
    // A nonzero start tells setting from adding: the vault must end at 300, not 305.
    mine->personal_island.vault_gold = 5;
    other->personal_island.vault_gold = 9;
    OutlawSettleResult r;
    r.warrior_id = "w-1";
    r.hunter_warrior_id = "w-hunter";
    r.honeypot_present = true;
    r.honeypot_vault_gold = 300;
    r.honeypot_dock_skulls = 4;
    hub.apply_vesk_outlaw_settle(r, 1'700'000'000'000ull);
    EXPECT_EQ(mine->personal_island.vault_gold, 300u);
    EXPECT_EQ(mine->personal_island.dock_skull_trophies, 4);
    EXPECT_EQ(other->personal_island.vault_gold, 9u);
}

// The outlaw settlement: the outlaw's wallet and brand, then the hunter's wallet.
TEST_F(PlayerState, OutlawSettlementMovesWalletsAndBrands) {
    testing::admit_backed_player(hub, 2, "w-hunter");
    // Taken after the admission and held through every settlement below, so it relies on the
    // session staying in place.
    RegionManager::PlayerSession& hunter = hub.sessions.at(2);
    // Wall-clock milliseconds, used only to judge expires_at_ms. The session's expiry is in
    // hub_clock seconds, so remaining time is converted and added to the clock's 50.
    constexpr uint64_t kNowMs = 1'700'000'000'000ull;
    hub.hub_clock = 50.0;
    OutlawSettleResult r;
    r.warrior_id = "w-1";
    r.hunter_warrior_id = "w-hunter";
    r.brand_still_active = true;
    r.unpaid_blood_fine = 40;

    // A seizure larger than the wallet, no known wallet: the wallet stops at 0.
    s().wallet_gold = 30;
    // 30 - 100 must stop at 0 instead of wrapping round in an unsigned wallet. The hunter goes
    // from 10 to 80.
    r.seized_wallet_gold = 100;
    r.total_hunter_payout = 70;
    hunter.wallet_gold = 10;
    hub.apply_vesk_outlaw_settle(r, kNowMs);
    EXPECT_EQ(s().wallet_gold, 0u);
    EXPECT_EQ(hunter.wallet_gold, 80u) << "the payout is added to the hunter's wallet";
    EXPECT_EQ(s().outlaw_level, kOutlawBranded) << "no expiry known: still branded";
    EXPECT_EQ(s().outlaw_bounty, 40u);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 1850.0);

    // Known wallets are taken as they stand.
    r.outlaw_wallet_gold_known = true;
    // The seizure of 100 and payout of 70 are still set in r. Known balances replace the wallets
    // outright, so the results are 12 and 5, not 0 and 75.
    r.outlaw_wallet_gold = 12;
    r.hunter_wallet_gold_known = true;
    r.hunter_wallet_gold = 5;
    hub.apply_vesk_outlaw_settle(r, kNowMs);
    EXPECT_EQ(s().wallet_gold, 12u);
    EXPECT_EQ(hunter.wallet_gold, 5u);

    // A known expiry shortens the brand to the earlier deadline.
    r.expiry_known = true;
    // 60,000 ms from clock 50 gives 110, earlier than the 1850 already held.
    r.expires_in_ms = 60'000;
    hub.apply_vesk_outlaw_settle(r, kNowMs);
    EXPECT_EQ(s().outlaw_level, kOutlawBranded);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 110.0);

    // An expiry time already past clears the brand though the backend still calls it active.
    r.expiry_time_known = true;
    // The 60 seconds from the step before are still marked known, so this also shows that a passed
    // absolute time outweighs a remaining duration.
    r.expires_at_ms = kNowMs - 1;
    hub.apply_vesk_outlaw_settle(r, kNowMs);
    EXPECT_EQ(s().outlaw_level, kOutlawBrandNone) << "an expired brand is cleared";
    EXPECT_EQ(s().outlaw_bounty, 0u);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 0.0);
    EXPECT_EQ(region_brand(hub, 1), 0);

    // An expiry time still ahead keeps the brand until then.
    r.expiry_known = false;
    // With the duration switched off, only the absolute time counts: 50 + 20 = 70. The cleared
    // brand left an expiry of 0, which must not be taken as an earlier deadline.
    r.expires_at_ms = kNowMs + 20'000;
    hub.apply_vesk_outlaw_settle(r, kNowMs);
    EXPECT_EQ(s().outlaw_level, kOutlawBranded);
    EXPECT_DOUBLE_EQ(s().outlaw_expiry, 70.0);
}

TEST_F(PlayerState, ClassesStandsAndFieldSack) {
    // Kept as a starting value, because the test checks that the answer raises the revision by
    // exactly one, whatever it was before.
    const uint32_t revision = s().class_revision;
    answer.has_armory_stands = true;
    std::strcpy(answer.armory_stands[0].standName, "");
    answer.armory_stands[0].has_build = 0;  // unnamed, not in use: the session's stand stays
    answer.armory_stands[1].has_build = 1;
    answer.armory_stands[1].mainWeapon = 6;
    answer.has_custom_classes = true;  // an empty list: rebuilt from the merged stands
    hub.apply_authoritative_vesk_build(answer);
    EXPECT_STREQ(s().armory_stands[0].standName, "I. Skirmisher");
    EXPECT_EQ(s().armory_stands[1].mainWeapon, 6);
    EXPECT_EQ(s().class_revision, revision + 1);
    EXPECT_FALSE(s().custom_classes.empty());

    CustomClassConfig c{};
    c.enabled = 1;
    c.build.has_build = 1;
    // Twenty classes are sent and the session keeps 16, so index 9 below is still in range.
    answer.custom_classes.assign(20, c);
    answer.has_field_sack_slots = true;
    // A class may sit in one slot only: the second 3 becomes 255, the empty slot, while 9 stays.
    answer.field_sack_slots = {3, 3, 9};
    hub.apply_authoritative_vesk_build(answer);
    EXPECT_EQ(s().custom_classes.size(), 16u);
    EXPECT_EQ(s().class_slots, (std::array<uint8_t, 3>{3, 255, 9}));

    answer.custom_classes.assign(2, c);
    // With two classes left, 7, 8 and 9 all point past the end. The slots are then filled from the
    // start of the list, 0 and 1, and the third stays empty at 255.
    answer.field_sack_slots = {7, 8, 9};
    hub.apply_authoritative_vesk_build(answer);
    EXPECT_EQ(s().class_slots, (std::array<uint8_t, 3>{0, 1, 255}));
}

TEST_F(PlayerState, TheBuildIsAppliedOnceAndLaterAnswersOnlyRefreshTheStores) {
    answer.has_vault = true;
    answer.vault_items = {InventoryItem{1, 2, 0, 1, 0, 0}};
    answer.has_quest_state = true;
    answer.quest_state_json = R"({"v":1,"pinned":[1],"goals":[{"id":1,"status":2}]})";
    EXPECT_TRUE(hub.apply_authoritative_vesk_build(answer));
    // The build may be applied at once or put off until later; either outcome is accepted here.
    EXPECT_TRUE(s().build_applied || s().deferred_build_pending);
    EXPECT_EQ(s().vault.size(), 1u);
    ASSERT_EQ(s().goal_tracker.goals.size(), 1u);
    EXPECT_EQ(s().goal_tracker.pinned, (std::vector<uint32_t>{1}));
    // Forces the settled state, so the second answer meets a build already applied whichever path
    // the first one took.
    s().build_applied = true;
    s().deferred_build_pending = false;
    answer.vault_items.push_back(InventoryItem{1, 3, 0, 1, 0, 0});
    answer.equipped_loadout = 4;
    // False means that no build was applied, not that the answer was dropped: the vault still
    // grows to two items.
    EXPECT_FALSE(hub.apply_authoritative_vesk_build(answer));
    EXPECT_EQ(s().vault.size(), 2u);
    EXPECT_NE(s().loadout, 4) << "the build is never re-applied";
}

TEST_F(PlayerState, AnAnswerForAnotherWarriorOrAnUnbackedSessionChangesNothing) {
    // The player id still matches, so the warrior key alone is enough to turn the whole answer
    // down, wallet and vault included.
    answer.warrior_key = "w-2";
    answer.inventory_gold = 9;
    EXPECT_FALSE(hub.apply_authoritative_vesk_build(answer));
    EXPECT_EQ(s().wallet_gold, 0u);
    EXPECT_FALSE(s().vault_loaded);
}

TEST_F(PlayerState, ItemsQueuedForAnAbsentWarriorAreCappedAndDeliveredOnReturn) {
    // Fills the queue exactly to its cap. ASSERT stops the test at an early refusal, which would
    // otherwise spoil the count of one checked below.
    for (size_t i = 0; i < hub::kOfflineDeliveryPerWarriorCap; ++i) {
        ASSERT_TRUE(hub.queue_offline_delivery("w-9", InventoryItem{4, 1, 0, 1, 0, 0}));
    }
    EXPECT_FALSE(hub.queue_offline_delivery("w-9", InventoryItem{4, 1, 0, 1, 0, 0}));
    EXPECT_EQ(hub.refused_offline_deliveries, 1u) << "a refusal is counted, never silent";
    // Written straight into the intake, bypassing the queue, to test delivery alone. The warrior's
    // entry must be gone afterwards, not just left empty.
    hub.offline_warrior_intake["w-1"] = {InventoryItem{4, 2, 0, 1, 0, 0}};
    hub.deliver_pending_warrior_intake(s());
    EXPECT_EQ(hub.offline_warrior_intake.count("w-1"), 0u);
}

// A warrior key comes from a restored text: its refusal line cannot be split
// or forged by the line breaks in it.
TEST_F(PlayerState, AnOfflineRefusalLogsTheWarriorKeyEscaped) {
    const std::string key = "w-7\n[hub] forged line";
    // The queue is filled before stderr is captured, so the captured text holds only what the
    // refused call writes.
    for (size_t i = 0; i < hub::kOfflineDeliveryPerWarriorCap; ++i) {
        ASSERT_TRUE(hub.queue_offline_delivery(key, InventoryItem{4, 1, 0, 1, 0, 0}));
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(hub.queue_offline_delivery(key, InventoryItem{4, 1, 0, 1, 0, 0}));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The single line break is the one ending the log line; a raw break from the key would make it
    // two.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("offline delivery for warrior 'w-7\\x0a[hub] forged line' refused"), std::string::npos) << err;
}

}  // namespace
}  // namespace tw
