// Corpse loot, party loot rolls, the loot actions, and trades with their
// commit and settlement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/backend/sync_json.h"
#include "server/hub/economy_fixture.h"
#include "shared/character/equipment.h"
#include "shared/items/item_identity.h"

namespace tw {
namespace {

using test::EconomyHub;

// The spot where corpses are dropped in these tests; kBeside is one metre away, near enough to
// trade.
constexpr Vec3 kHere{10.0f, 0.0f, 10.0f};
constexpr Vec3 kBeside{11.0f, 0.0f, 10.0f};

// A built-in weapon with a seed of its own, so that no starter item matches it.
InventoryItem marked(uint8_t weapon, uint16_t seed = 0x5EED) {
    InventoryItem it = builtin_weapon_item(weapon);
    it.itemSeed = seed;
    return it;
}

// Needs at least one container. The reference is good only until the list changes, so take it
// after the last spawn.
RegionManager::CorpseLootContainer& last_container(RegionManager& hub) { return hub.loot_containers.back(); }

TEST(CorpseLoot, LootersAreTheKillersCrewHereSortedAndCappedAtEight) {
    EconomyHub e;
    for (uint64_t p = 1; p <= 10; ++p) e.join(p, kHere);
    // The members are listed from high to low while the expected looters run from low to high, so
    // the hub has to sort them. Player 1 stands on the same spot but is in no crew and gets no
    // share.
    e.hub.crews[1] = RegionManager::CrewGroup{1, "", 10, {10, 9, 8, 7, 6, 5, 4, 3, 2}};
    for (uint64_t p = 2; p <= 10; ++p) e.hub.player_crews[p] = 1;
    e.session(2).region_id = 3;  // a crew mate elsewhere does not loot
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Ghoul"), kHere, 10);
    EXPECT_EQ(last_container(e.hub).eligible, (std::vector<uint64_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(last_container(e.hub).name, "Ghoul");

    EconomyHub away;
    away.join(1, kHere);
    away.session(1).region_id = 3;
    // The sole possible looter is the killer, whose session is in region 3 while the corpse lies
    // in region 1. With nobody eligible no container is made, not even an empty one.
    away.hub.spawn_corpse_loot_container(1, away.home(), away.monster("Ghoul"), kHere, 1);
    EXPECT_TRUE(away.hub.loot_containers.empty()) << "a killer in another region leaves nothing";
}

TEST(CorpseLoot, RankGivesGoldDustAndGear) {
    // The scale stands for the monster's rank. For a common one with a single looter the container
    // id decides about gear: id 2 gives none, id 3 does. A higher rank or a second looter gives
    // gear even with id 2.
    struct Case { const char* what; float scale; uint32_t next_id; size_t looters; uint16_t gold; uint8_t dust; bool gear; };
    for (const Case& c : {Case{"common, even id, alone in the hub", 1.0f, 2, 1, 17, 1, false},
                          Case{"common, odd id", 1.0f, 3, 1, 17, 1, true},
                          Case{"veteran", 1.25f, 2, 1, 23, 2, true},
                          Case{"elite", 1.6f, 2, 1, 45, 3, true},
                          Case{"two looters: gear to a roll", 1.0f, 2, 2, 17, 1, true}}) {
        EconomyHub e;
        e.join(1, kHere);
        e.join(2, kHere);
        // Player 2 is present in each case but becomes a looter only through the crew.
        if (c.looters == 2) {
            e.hub.crews[1] = RegionManager::CrewGroup{1, "", 1, {1, 2}};
            e.hub.player_crews[1] = e.hub.player_crews[2] = 1;
        }
        // Set right before the spawn, so the new container takes this id and the odd or even case
        // is certain.
        e.hub.next_loot_container_id = c.next_id;
        e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute", c.scale), kHere, 1);
        const auto& box = last_container(e.hub);
        EXPECT_EQ(box.gold, c.gold) << c.what;
        // Dust is in slot 0 and gear, when there is any, in slot 1. The roll check below relies on
        // that order.
        EXPECT_EQ(box.slots[0].item, (InventoryItem{4, 0, 0, c.dust, kBoneDustDefId, 0})) << c.what;
        EXPECT_EQ(box.slots.size(), c.gear ? 2u : 1u) << c.what;
        EXPECT_EQ(e.hub.loot_rolls.size(), c.looters == 2 ? 1u : 0u) << c.what;
        if (c.looters == 2) {
            EXPECT_EQ(box.slots[1].roll_id, e.hub.loot_rolls[0].roll_id) << c.what;
        }
    }
}

// The 23 coins of this rank make 7 each for three looters with 2 left over. The spare coins go to
// the lowest ids, so 3 and 5 get 8 and 7 gets 7, whatever the joining order and whoever claims.
TEST(CorpseLoot, GoldSplitsInIdOrderAndSlotsAreTakenOnce) {
    EconomyHub e;
    for (uint64_t p : {7, 3, 5}) e.join(p, kHere);
    e.hub.crews[1] = RegionManager::CrewGroup{1, "", 7, {7, 3, 5}};
    for (uint64_t p : {7, 3, 5}) e.hub.player_crews[p] = 1;
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute", 1.3f), kHere, 7);
    auto& box = last_container(e.hub);
    // Emptied after the spawn and before the claim, so the wallets show the bare shares.
    for (uint64_t p : {7, 3, 5}) e.session(p).wallet_gold = 0;
    ASSERT_TRUE(e.hub.claim_corpse_gold(box, 5, &e.home()));
    EXPECT_EQ(e.session(3).wallet_gold, 8u);
    EXPECT_EQ(e.session(5).wallet_gold, 8u);
    EXPECT_EQ(e.session(7).wallet_gold, 7u);
    EXPECT_FALSE(e.hub.claim_corpse_gold(box, 5, &e.home())) << "no gold left";
    ASSERT_TRUE(e.hub.claim_corpse_slot(box, 0, 3, e.session(3), &e.home(), 1));
    EXPECT_FALSE(e.hub.claim_corpse_slot(box, 0, 5, e.session(5), &e.home(), 1)) << "a shared slot goes once";
    // Gear under a roll cannot be claimed by hand, or it could be taken and then won as well.
    EXPECT_FALSE(e.hub.claim_corpse_slot(box, 1, 5, e.session(5), &e.home(), 1)) << "the gear is held by the roll";
}

TEST(CorpseLoot, QuestTokenIsOneCopyPerLooterWhoNeedsIt) {
    EconomyHub e;
    e.join(1, kHere);
    e.join(2, kHere);
    e.hub.crews[1] = RegionManager::CrewGroup{1, "", 1, {1, 2}};
    e.hub.player_crews[1] = e.hub.player_crews[2] = 1;
    for (uint64_t p : {1, 2}) {
        // Both players need the quest active before the kill, because the token's viewers are
        // fixed when the corpse is made.
        ASSERT_TRUE(e.session(p).goal_tracker.activate_or_stage_goal(builtin_quest_goal_catalog(), 7, 1, nullptr));
    }
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute"), kHere, 1);
    auto& box = last_container(e.hub);
    // Dust, token, then the gear that two looters bring. The claims below use index 1 for the
    // token.
    ASSERT_EQ(box.slots.size(), 3u);
    EXPECT_EQ(box.slots[1].item.itemDefId, kBarrowIronSigilDefId);
    EXPECT_EQ(box.slots[1].visible_to, (std::vector<uint64_t>{1, 2}));
    for (uint64_t p : {1, 2}) {
        // The slot stays open after the first player's claim, since each viewer has a copy, yet
        // the same player cannot take a second one.
        ASSERT_TRUE(e.hub.claim_corpse_slot(box, 1, p, e.session(p), &e.home(), 5));
        EXPECT_FALSE(e.hub.claim_corpse_slot(box, 1, p, e.session(p), &e.home(), 5));
        EXPECT_EQ(e.session(p).goal_tracker.find(7)->status, goals::kStatusReadyToTurnIn) << "the token advanced the quest";
    }
}

// A decided roll among players 1 and 2 with the given votes.
RegionManager::PartyLootRoll decided(EconomyHub& e, InventoryItem item, std::vector<LootRollVoteNet> votes) {
    // The roll is a local object, neither in the hub's list nor tied to a corpse.
    // resolve_loot_roll writes the outcome into the object it gets, so the caller can read winner
    // and salvage from the returned copy.
    RegionManager::PartyLootRoll r;
    r.roll_id = 9;
    r.item = item;
    r.participants = {1, 2};
    r.votes = std::move(votes);
    e.hub.resolve_loot_roll(r, 1);
    return r;
}

TEST(LootRolls, BestVoteByPriorityRollThenLowerId) {
    EconomyHub e;
    e.join(1, kHere);
    e.join(2, kHere);
    const InventoryItem sabre = builtin_weapon_item(1);
    using V = LootVote;
    // Each vote has a die and a flag for owning the item already. Need without the item comes
    // first, then need with it, then greed and salvage as equals; within a class the higher die
    // wins, then the lower id. So a need of 10 beats an owned need of 90, and an owned need of 5
    // beats a greed of 99.
    struct Case { const char* what; V v1; uint8_t r1; bool own1; V v2; uint8_t r2; bool own2; uint64_t winner; };
    for (const Case& c : {Case{"need without the item beats a higher need with it", V::Need, 90, true, V::Need, 10, false, 2},
                          Case{"need, owned, beats greed", V::Need, 5, true, V::Greed, 99, false, 1},
                          Case{"equal greed and salvage: lower id", V::Salvage, 57, false, V::Greed, 57, false, 1},
                          Case{"higher roll among greed", V::Greed, 40, false, V::Greed, 41, false, 2},
                          Case{"all pass: nobody", V::Pass, 0, false, V::Pass, 0, false, 0}}) {
        const auto r = decided(e, sabre, {{1, "P1", c.v1, c.r1, c.own1}, {2, "P2", c.v2, c.r2, c.own2}});
        EXPECT_EQ(r.winner_id, c.winner) << c.what;
    }
}

TEST(LootRolls, SalvageGivesDustAndIronAndEveryoneHearsIt) {
    EconomyHub e;
    e.join(1, kHere);
    e.join(2, kHere);
    // Only player 1 has voted. A participant without a vote cannot win, but still gets the
    // announcement checked below.
    const auto r = decided(e, builtin_weapon_item(1), {{1, "P1", LootVote::Salvage, 33, false}});
    EXPECT_EQ(r.salvage_dust, 5);
    EXPECT_EQ(r.salvage_iron, 4);
    // Armour gives less than the weapon above: 2 dust and 1 iron against 5 and 4.
    const auto armour = decided(e, InventoryItem{3, 0, 0x80, 1, 0, 0}, {{2, "P2", LootVote::Salvage, 3, false}});
    EXPECT_EQ(armour.salvage_dust, 2);
    EXPECT_EQ(armour.salvage_iron, 1);
    const auto l = e.lines(2);
    ASSERT_FALSE(l.empty());
    // Two rolls were decided, so the queue also has the armour's line; the weapon's came first.
    EXPECT_EQ(l.front(), "P1 salvaged Zweihander (Roll 33) -> +5 Bone-Dust, +4 Iron.") << "a line per participant";
}

TEST(LootRolls, AllPassKeepsTheSlotHeldAndAMissingWinnerReturnsIt) {
    EconomyHub e;
    e.join(1, kHere);
    e.join(2, kHere);
    e.hub.crews[1] = RegionManager::CrewGroup{1, "", 1, {1, 2}};
    e.hub.player_crews[1] = e.hub.player_crews[2] = 1;
    // At this scale the corpse is sure to have gear, and with two looters it goes to a roll, so
    // at(0) finds one.
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute", 1.7f), kHere, 1);
    RegionManager::PartyLootRoll& roll = e.hub.loot_rolls.at(0);
    e.hub.chat_relays.clear();
    roll.votes = {{1, "P1", LootVote::Pass, 0, false}, {2, "P2", LootVote::Pass, 0, false}};
    // The all-pass outcome is tried on a copy, so the hub's own roll stays undecided and can be
    // used again below.
    RegionManager::PartyLootRoll passed = roll;
    e.hub.resolve_loot_roll(passed, 1);
    EXPECT_EQ(passed.winner_id, 0u);
    EXPECT_TRUE(e.hub.chat_relays.empty()) << "no message when all pass";
    // An all-pass roll does not free its slot: it stays marked taken and cannot be claimed by
    // hand.
    EXPECT_EQ(last_container(e.hub).slots.back().taken, 1) << "still held";

    roll.votes = {{2, "P2", LootVote::Greed, 50, false}};
    // Player 2 is a guest, with no warrior to owe the prize to. Once it has left, the slot loses
    // its roll and its taken mark and becomes a common slot that others may claim. A backed winner
    // is owed the prize instead, as the next test shows.
    e.hub.remove_player(2);
    e.hub.resolve_loot_roll(roll, 1);
    EXPECT_EQ(last_container(e.hub).slots.back().roll_id, 0u);
    EXPECT_EQ(last_container(e.hub).slots.back().taken, 0);
    ASSERT_FALSE(e.lines(1).empty());
    EXPECT_NE(e.lines(1).back().find("winner disconnected; returned to corpse."), std::string::npos);
}

// A prize whose winner has no room, or has left, is owed, never lost: it
// waits in the winner's queue or the warrior's offline list, and every
// participant is told so.
TEST(LootRolls, APrizeWithNoRoomIsOwedAndAnnouncedSo) {
    const InventoryItem blade = builtin_weapon_item(1);
    struct Case {
        const char* what;
        bool backed;
        bool left;
        LootVote vote;
        const char* winner_line;  // empty: no notice of its own
        const char* all_line;
    };
    for (const Case& c : {
             Case{"a guest with full bags", false, false, LootVote::Greed,
                  "Bag and Vault full \xE2\x80\x94 Zweihander queued for delivery when a slot opens.",
                  "P2 won Zweihander (Greed: 50) \xE2\x80\x94 queued for delivery."},
             Case{"a backed warrior with full bags", true, false, LootVote::Need,
                  "Bag and Vault full \xE2\x80\x94 Zweihander queued for delivery when a slot opens.",
                  "P2 won Zweihander (Need: 50) \xE2\x80\x94 queued for delivery."},
             Case{"a backed warrior who left", true, true, LootVote::Greed, "",
                  "P2 won Zweihander (Greed: 50) \xE2\x80\x94 queued for delivery."},
             Case{"a salvage for full bags", false, false, LootVote::Salvage,
                  "Bag and Vault full \xE2\x80\x94 salvaged Bone-Dust queued for delivery when a slot opens.",
                  "P2 salvaged Zweihander (Roll 50) -> +5 Bone-Dust, +4 Iron (queued for delivery)."},
         }) {
        EconomyHub e;
        e.join(1, kHere);
        e.join(2, kHere);
        if (c.backed) e.back(2, "w-2");
        // The ten intake places and the whole vault get other items with their own seed, so the
        // prize finds neither a free place nor a stack to join.
        e.intake(2).fill(marked(3, 0x0B0E));
        e.session(2).vault.assign(kVaultCap, marked(4, 0x0B0E));
        RegionManager::PartyLootRoll r;
        r.roll_id = 9;
        r.item = blade;
        r.participants = {1, 2};
        // The roll keeps the warrior's key itself, because the session is gone by the time a
        // departed winner's prize is handed out.
        if (c.backed) r.warrior_keys[2] = "w-2";
        r.votes = {{2, "P2", c.vote, 50, false}};
        if (c.left) e.hub.remove_player(2);
        // Drops whatever the departure put on the list, so that what is found there afterwards can
        // only be the prize.
        e.hub.offline_warrior_intake.erase("w-2");
        e.hub.chat_relays.clear();
        e.hub.resolve_loot_roll(r, 1);

        // Salvage delivers a stack of 5 dust in place of the weapon; other votes deliver the
        // weapon itself.
        const InventoryItem prize = c.vote == LootVote::Salvage ? InventoryItem{4, 0, 0, 5, kBoneDustDefId, 0} : blade;
        std::vector<InventoryItem> owed;
        // A winner still here is owed through its session's queue, a departed warrior through the
        // offline list. Both are gathered, so a prize entered in both would give 2 and fail.
        if (const auto* s = e.hub.find_session(2)) owed.insert(owed.end(), s->delivery_queue.begin(), s->delivery_queue.end());
        if (auto o = e.hub.offline_warrior_intake.find("w-2"); o != e.hub.offline_warrior_intake.end())
            owed.insert(owed.end(), o->second.begin(), o->second.end());
        ASSERT_EQ(owed.size(), 1u) << c.what;
        EXPECT_EQ(owed[0].category, prize.category) << c.what;
        EXPECT_EQ(resolve_intrinsic_item_def_id(owed[0]), resolve_intrinsic_item_def_id(prize)) << c.what;
        EXPECT_EQ(stack_count(owed[0]), stack_count(prize)) << c.what;
        ASSERT_FALSE(e.lines(1).empty()) << c.what;
        EXPECT_EQ(e.lines(1).back(), c.all_line) << c.what;
        // The winner's own notice (none once it has left), then the line for everyone.
        std::vector<std::string> want;
        if (c.winner_line[0] != '\0') want.push_back(c.winner_line);
        want.push_back(c.all_line);
        // Relays are kept by player id, so the line for everyone is found under 2 even after that
        // player left. Comparing the whole list also checks the order and that there is no further
        // line.
        EXPECT_EQ(e.lines(2), want) << c.what;
    }
}

TEST(LootRolls, DiceFollowTheSeededMix) {
    EconomyHub e;
    e.join(1, kHere);
    e.join(2, kHere);
    e.hub.crews[1] = RegionManager::CrewGroup{1, "", 1, {1, 2}};
    e.hub.player_crews[1] = e.hub.player_crews[2] = 1;
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute", 1.7f), kHere, 1);
    const uint32_t roll_id = e.hub.loot_rolls[0].roll_id;
    // Read before voting, since the expected die is worked out from it.
    const uint64_t seed = e.hub.loot_rolls[0].seed;
    LootActionMsg vote{};
    vote.action = LootActionKind::Vote;
    vote.roll_id = roll_id;
    vote.vote = LootVote::Need;
    ASSERT_TRUE(e.hub.handle_loot_action(2, vote, 1));
    EXPECT_FALSE(e.hub.handle_loot_action(2, vote, 1)) << "one vote each";
    // Works out the die apart from the hub, so a change to the hub's mix has to be made here too.
    // The products are meant to wrap at 64 bits, which is well defined for unsigned values.
    uint64_t m = seed ^ (3ull * 0x94D049BB133111EBull) ^ (2ull * 0x9E3779B97F4A7C15ull) ^ (1ull * 0xBF58476D1CE4E5B9ull);
    // These steps are the finishing mix of SplitMix64. Taking the result modulo 100 and adding 1
    // gives 1 to 100: a remainder of 0 becomes 1, and 99 becomes 100.
    m ^= m >> 30;
    m *= 0xBF58476D1CE4E5B9ull;
    m ^= m >> 27;
    m *= 0x94D049BB133111EBull;
    m ^= m >> 31;
    EXPECT_EQ(e.hub.loot_rolls[0].votes[0].roll, m % 100 + 1);
    vote.vote = LootVote::Pass;
    // Player 1's pass is the last vote due, so this call also decides the roll and player 2 wins
    // with its need.
    ASSERT_TRUE(e.hub.handle_loot_action(1, vote, 1));
    EXPECT_EQ(e.hub.loot_rolls[0].resolved, 1) << "everyone voted: decided at once";
    EXPECT_EQ(e.hub.loot_rolls[0].winner_id, 2u);
}

TEST(LootActions, ReachShatterAndTheSettlementBlock) {
    EconomyHub e;
    e.join(1, kHere);
    // An odd id makes even a common monster drop gear. With a lone looter it lies free in its
    // slot, so one take-all can empty the corpse.
    e.hub.next_loot_container_id = 3;
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute"), kHere, 1);
    const uint32_t id = last_container(e.hub).container_id;
    LootActionMsg open{};
    open.action = LootActionKind::Open;
    open.container_id = id;
    // This and the next position bracket the looting reach between 3.4 and 3.6 m, along x alone.
    e.place(1, Vec3{kHere.x + 3.6f, kHere.y, kHere.z});
    EXPECT_FALSE(e.hub.handle_loot_action(1, open, 1)) << "3.6 m: out of reach";
    e.place(1, Vec3{kHere.x + 3.4f, kHere.y, kHere.z});
    EXPECT_TRUE(e.hub.handle_loot_action(1, open, 1));
    EXPECT_EQ(e.session(1).open_loot_container, id);

    // A bare session with one party and the settling mark is enough: the hub must refuse to change
    // the stores of a player whose settlement is pending, as their contents are part of what is
    // being settled.
    RegionManager::TradeSession settling{};
    settling.side_a.player_id = 1;
    settling.settling = 1;
    e.hub.trade_sessions.push_back(settling);
    LootActionMsg take{};
    take.action = LootActionKind::TakeAll;
    take.container_id = id;
    EXPECT_FALSE(e.hub.handle_loot_action(1, take, 1));
    EXPECT_EQ(e.lines(1).back(), "Trade settlement in progress");
    // Lifts the block, so the same message now goes through and shows that only the settlement
    // stood in its way.
    e.hub.trade_sessions.clear();

    ASSERT_TRUE(e.hub.handle_loot_action(1, take, 1));
    EXPECT_EQ(e.session(1).open_loot_container, 0u) << "emptied: the window closes";
    LootActionMsg gold{};
    gold.action = LootActionKind::Claim;
    gold.container_id = id;
    gold.slot = kLootClaimGoldSlot;
    EXPECT_FALSE(e.hub.handle_loot_action(1, gold, 1)) << "no gold left";
    // Set last, and tried with an open request, which needs no remaining goods, from a place
    // within reach.
    e.slot(1).state.phase = CombatPhase::Shattered;
    EXPECT_FALSE(e.hub.handle_loot_action(1, open, 1)) << "the shattered cannot loot";
}

TEST(LootView, ShowsOwnTokensOnlyAndAtMostEightCards) {
    EconomyHub e;
    e.join(1, kHere);
    e.join(2, kHere);
    // With an even id, a common monster and a lone killer, the corpse has just the dust in slot 0.
    // The two tokens added below therefore sit at 1 and 2.
    e.hub.next_loot_container_id = 2;
    e.hub.spawn_corpse_loot_container(1, e.home(), e.monster("Brute"), kHere, 1);
    auto& box = last_container(e.hub);
    // Widened by hand after the spawn, so there are two looters for the crew mask without a gear
    // roll being started.
    box.eligible = {1, 2};
    RegionManager::CorpseLootSlot theirs{};
    theirs.personal = 1;
    theirs.visible_to = {2};
    theirs.item = InventoryItem{4, 0, 0, 1, kBoneDustDefId, 0};
    RegionManager::CorpseLootSlot mine = theirs;
    mine.visible_to = {1};
    box.slots.push_back(theirs);
    box.slots.push_back(mine);
    e.session(1).open_loot_container = box.container_id;
    for (uint32_t i = 0; i < 10; ++i) {
        RegionManager::PartyLootRoll r;
        r.roll_id = 100 + i;
        r.participants = {1};
        e.hub.loot_rolls.push_back(r);
    }
    e.hub.loot_roll_syncs.clear();
    e.hub.enqueue_loot_roll_sync_for_player(1);
    const LootRollSyncMsg& m = e.hub.loot_roll_syncs.back().msg;
    EXPECT_TRUE(m.window_open);
    ASSERT_EQ(m.slots.size(), 2u) << "the dust and this player's own token";
    // The view leaves out the other player's token but keeps the container's own index: the second
    // entry shown is slot 2. A claim names that index, so renumbering the view would make the
    // player take the wrong slot.
    EXPECT_EQ(m.slots[1].slot_index, 2);
    // One bit per looter in the order of the eligible list. Player 1 is bit 0, so a token of its
    // own gives 1, and a slot shared by both gives 1 + 2 = 3.
    EXPECT_EQ(m.slots[1].crew_mask, 1);
    EXPECT_EQ(m.slots[0].crew_mask, 3);
    EXPECT_EQ(m.rolls.size(), 8u);
}

// ---- trades ----

struct TradeFixture : ::testing::Test {
    EconomyHub e;
    // Both are guests, one metre apart and out of combat, so a trade between them commits in the
    // hub unless a test gives them warriors.
    void SetUp() override {
        e.join(1, kHere, "Ann");
        e.join(2, kBeside, "Bob");
        e.session(1).wallet_gold = 100;
        e.session(2).wallet_gold = 50;
    }
    TradeActionMsg act(TradeActionKind k) {
        TradeActionMsg m{};
        m.action = k;
        return m;
    }
    // The reference points into the hub's list and is good only while the trade is there; a commit
    // or cancellation removes it. Player 1 is side A from here on, as the one who invited.
    RegionManager::TradeSession& open_trade() {
        TradeActionMsg inv = act(TradeActionKind::Invite);
        inv.partner_id = 2;
        EXPECT_TRUE(e.hub.handle_trade_action(1, inv));
        EXPECT_TRUE(e.hub.handle_trade_action(2, act(TradeActionKind::Accept)));
        return e.hub.trade_sessions.back();
    }
    // A count of 0 offers the whole stack. The goods stay where they are until the commit; the
    // offer only notes the place.
    bool offer(uint64_t p, uint8_t slot, uint8_t store, uint16_t index, uint8_t count = 0) {
        TradeActionMsg m = act(TradeActionKind::Offer);
        m.offer_slot = slot;
        m.store = store;
        m.store_slot = index;
        m.count = count;
        return e.hub.handle_trade_action(p, m);
    }
    bool gold(uint64_t p, uint32_t g) {
        TradeActionMsg m = act(TradeActionKind::Gold);
        m.gold = g;
        return e.hub.handle_trade_action(p, m);
    }
    // Clears the cool-down, locks both sides and confirms with the current revision. The first
    // confirm only waits, so the second one's result is returned: it tells whether the commit, or
    // the start of a settlement, went through.
    bool lock_and_confirm(RegionManager::TradeSession& t) {
        t.cooldown_ticks = 0;
        TradeActionMsg l = act(TradeActionKind::Lock);
        e.hub.handle_trade_action(1, l);
        e.hub.handle_trade_action(2, l);
        TradeActionMsg c = act(TradeActionKind::Confirm);
        c.revision = t.revision;
        e.hub.handle_trade_action(1, c);
        return e.hub.handle_trade_action(2, c);
    }
    // Reads the queue without draining it and gives the player's latest status, or an empty text
    // if there was none.
    std::string last_status(uint64_t p) {
        std::string s;
        for (const auto& v : e.hub.trade_syncs) {
            if (v.player_id == p) s = v.msg.status_text;
        }
        return s;
    }
};

TEST_F(TradeFixture, LocalCommitMovesItemsAndGoldExactlyOnce) {
    // Starter items are cleared, so the place numbers used below hold just what the test puts
    // there.
    e.intake(1).fill(InventoryItem{});
    e.intake(2).fill(InventoryItem{});
    e.intake(1)[0] = InventoryItem{4, 5, 0, 10, 0, 0};  // ten arrow shafts
    e.pack(2)[3] = marked(2);
    RegionManager::TradeSession& t = open_trade();
    ASSERT_TRUE(offer(1, 0, kEquipStoreIntake, 0, 3));
    // Refused although 7 shafts are left over: a place can back one offer only, or the two
    // together could promise more than the stack has.
    EXPECT_FALSE(offer(1, 1, kEquipStoreIntake, 0, 0)) << "the same place twice";
    EXPECT_FALSE(offer(2, 0, kEquipStoreIntake, 5)) << "an empty place";
    ASSERT_TRUE(offer(2, 0, kEquipStorePack, 3));
    ASSERT_TRUE(gold(1, 30));
    EXPECT_FALSE(gold(2, 51)) << "more than the wallet";
    // The locks are set directly, so the confirm below gets past the lock check and is stopped by
    // the cool-down.
    t.side_a.locked = t.side_b.locked = 1;
    TradeActionMsg c = act(TradeActionKind::Confirm);
    c.revision = t.revision;
    EXPECT_FALSE(e.hub.handle_trade_action(1, c)) << "within the cool-down after a change";
    ASSERT_TRUE(lock_and_confirm(t));
    EXPECT_TRUE(e.hub.trade_sessions.empty());
    EXPECT_EQ(stack_count(e.intake(1)[0]), 7) << "a partial offer leaves the rest";
    EXPECT_EQ(e.pack(2)[3].category, 0);
    EXPECT_EQ(e.session(1).wallet_gold, 70u);
    EXPECT_EQ(e.session(2).wallet_gold, 80u);
    // The blade may arrive in the intake or in the vault, depending on where the goods are
    // delivered. The sum over both must be exactly one, which rules out loss and doubling alike.
    const bool a_got_it = std::count(e.intake(1).begin(), e.intake(1).end(), marked(2)) +
                              std::count(e.session(1).vault.begin(), e.session(1).vault.end(), marked(2)) ==
                          1;
    EXPECT_TRUE(a_got_it);
    EXPECT_EQ(last_status(1), "Trade complete!");
}

// The window's mass delta is what the exchange adds to or takes from the
// player: each offered stack weighs what the stack weighs, counted once.
TEST_F(TradeFixture, MassDeltaWeighsEachOfferedStackOnce) {
    InventoryItem pair = marked(2);
    pair.count = 3;  // a stack of three blades, as an older vault may hold
    InventoryItem greaves{kCategoryArmor, 2, 0x84, 1, 0, 0};
    e.pack(2)[0] = pair;
    e.pack(1)[0] = greaves;
    open_trade();
    ASSERT_TRUE(offer(2, 0, kEquipStorePack, 0));
    ASSERT_TRUE(offer(1, 0, kEquipStorePack, 0));
    const float gain = item_weight_kg(pair), loss = item_weight_kg(greaves);
    // If the greaves weighed nothing, the test could not tell whether the player's own offer is
    // subtracted.
    ASSERT_GT(loss, 0.0f);
    float seen_by_ann = 0.0f, seen_by_bob = 0.0f;
    // Keeps the last delta per player, which is the one sent after both offers were in.
    for (const auto& v : e.hub.trade_syncs) {
        (v.player_id == 1 ? seen_by_ann : seen_by_bob) = v.msg.mass_delta_kg;
    }
    EXPECT_FLOAT_EQ(seen_by_ann, gain - loss);
    EXPECT_FLOAT_EQ(seen_by_bob, loss - gain);
}

TEST_F(TradeFixture, RefusalsLeaveEveryStoreUntouched) {
    e.pack(2)[0] = marked(2);
    e.pack(1)[0] = marked(3);
    RegionManager::TradeSession& t = open_trade();
    ASSERT_TRUE(offer(2, 0, kEquipStorePack, 0));
    ASSERT_TRUE(offer(1, 0, kEquipStorePack, 0));
    // The place is still filled, but with another item. The commit must compare the item itself
    // with the offer, not just find the place occupied.
    e.pack(2)[0] = marked(4);  // swapped after the offer
    // Copies taken before the attempt; references would follow the stores and always match.
    const auto vault1 = e.session(1).vault;
    const auto pack1 = e.pack(1);
    EXPECT_FALSE(lock_and_confirm(t));
    EXPECT_EQ(last_status(2), "Offered items changed or locked");
    EXPECT_EQ(e.pack(1), pack1);
    EXPECT_EQ(e.session(1).vault, vault1);
    EXPECT_EQ(e.hub.trade_sessions.size(), 1u) << "the trade stays open, unlocked";
    // Taking the locks off makes both sides look again and lock anew before another confirm.
    EXPECT_EQ(e.hub.trade_sessions[0].side_a.locked, 0);
}

TEST_F(TradeFixture, StaleLockRangeAndRegistration) {
    RegionManager::TradeSession& t = open_trade();
    TradeActionMsg l = act(TradeActionKind::Lock);
    // One ahead of the trade's revision. A player must not lock an offer other than the one it has
    // seen.
    l.revision = t.revision + 1;
    EXPECT_FALSE(e.hub.handle_trade_action(1, l)) << "a stale revision";
    // 5.6 m from player 1 is past the trading range. The trade ends in the hub's periodic step,
    // without any message from a player.
    e.place(2, Vec3{kHere.x + 5.6f, kHere.y, kHere.z});
    e.hub.step_active_trades();
    EXPECT_TRUE(e.hub.trade_sessions.empty());
    EXPECT_EQ(last_status(1), "Trade cancelled: out of range or entered combat");

    // Back within range first, so that the next refusal can only come from the accounts.
    e.place(2, kBeside);
    e.back(2, "w-2");
    TradeActionMsg inv = act(TradeActionKind::Invite);
    inv.partner_id = 2;
    EXPECT_FALSE(e.hub.handle_trade_action(1, inv));
    EXPECT_EQ(last_status(1), "Registered accounts can only trade with registered accounts");
}

// Leaves one trade in the middle of its settlement: both parties are backed and settlement is on,
// so the second confirm sends a request in place of a commit. Ann has given an intake item and 40
// coins, Bob a backpack item, and these are out of their stores when a test starts.
struct SettleFixture : TradeFixture {
    void SetUp() override {
        TradeFixture::SetUp();
        e.back(1, "w-1");
        e.back(2, "w-2");
        e.hub.vesk_settlement_enabled = true;
        e.intake(1).fill(InventoryItem{});
        e.intake(2).fill(InventoryItem{});
        e.intake(1)[2] = marked(5);
        e.pack(2)[1] = marked(6);
        RegionManager::TradeSession& t = open_trade();
        EXPECT_TRUE(offer(1, 0, kEquipStoreIntake, 2));
        EXPECT_TRUE(offer(2, 0, kEquipStorePack, 1));
        EXPECT_TRUE(gold(1, 40));
        EXPECT_TRUE(lock_and_confirm(t));
    }
    // Counts an item in a player's vault, queue, intake and backpack, but not in the trade or the
    // offline list. The player must still have a session, as session() throws for an unknown id.
    size_t held(uint64_t p, const InventoryItem& it) {
        const auto& s = e.session(p);
        size_t n = std::count(s.vault.begin(), s.vault.end(), it) + std::count(s.delivery_queue.begin(), s.delivery_queue.end(), it);
        if (e.hub.find_session(p) != nullptr && e.home().find_player_intake(p) != nullptr) {
            n += std::count(e.intake(p).begin(), e.intake(p).end(), it) + std::count(e.pack(p).begin(), e.pack(p).end(), it);
        }
        return n;
    }
};

TEST_F(SettleFixture, GoodsAndGoldWaitInTheTradeUntilTheAnswer) {
    ASSERT_EQ(e.hub.trade_sessions.size(), 1u);
    const RegionManager::TradeSession& t = e.hub.trade_sessions[0];
    EXPECT_EQ(t.settling, 1);
    EXPECT_EQ(held(1, marked(5)) + held(2, marked(5)), 0u) << "held by the trade alone";
    EXPECT_EQ(e.session(1).wallet_gold, 60u);
    auto reqs = e.hub.drain_trade_settle_requests();
    ASSERT_EQ(reqs.size(), 1u);
    // Instance, trade id and revision make up the key, so a repeated request is known as the same
    // settlement and a later revision of the trade is not.
    EXPECT_EQ(reqs[0].idempotency_key, "trade:" + e.hub.server_instance_id + ":1:" + std::to_string(t.revision));
    EXPECT_EQ(reqs[0].vault_a.front(), '[') << "A's resulting vault as the backend keeps it";
    EXPECT_EQ(hub::low_half(reqs[0].gold), 40u);
    TradeActionMsg cancel = act(TradeActionKind::Cancel);
    // Cancelling now would give the goods back while the backend may already have moved them.
    EXPECT_FALSE(e.hub.handle_trade_action(1, cancel)) << "a settling trade cannot be cancelled";
    // An answer for another revision must leave the trade and its goods waiting for the right one.
    e.hub.apply_vesk_trade_settle(1, t.revision + 1, true, "");
    EXPECT_EQ(e.hub.trade_sessions.size(), 1u) << "another revision's answer is ignored";
    e.hub.apply_vesk_trade_settle(1, e.hub.trade_sessions[0].revision, true, "");
    EXPECT_TRUE(e.hub.trade_sessions.empty());
    EXPECT_EQ(held(2, marked(5)), 1u);
    EXPECT_EQ(held(1, marked(6)), 1u);
    EXPECT_EQ(e.session(1).wallet_gold, 60u);
    // Ann paid when the settlement began and stays at 60; Bob gets the 40 only with the answer, 50
    // + 40 = 90.
    EXPECT_EQ(e.session(2).wallet_gold, 90u);
}

TEST_F(SettleFixture, AFailedSettlementHandsEverythingBack) {
    const uint32_t rev = e.hub.trade_sessions[0].revision;
    e.hub.apply_vesk_trade_settle(1, rev, false, "");
    EXPECT_TRUE(e.hub.trade_sessions.empty());
    EXPECT_EQ(held(1, marked(5)), 1u);
    EXPECT_EQ(held(2, marked(6)), 1u);
    // The 40 coins go back to Ann, 60 + 40 = 100, and Bob, who had put in none, keeps his 50.
    EXPECT_EQ(e.session(1).wallet_gold, 100u);
    EXPECT_EQ(e.session(2).wallet_gold, 50u);
    EXPECT_EQ(last_status(1), "VESK trade settlement failed");
}

// On safe ground the goods go into the vaults: the share of a party that left
// reaches it in the vault the settlement carries, and nothing more is owed
// (owing it too would hand it over twice when the warrior returns).
TEST_F(SettleFixture, APartyThatLeftGetsItsShareInTheVaultTheSettlementCarries) {
    const RegionManager::TradeSession& t = e.hub.trade_sessions[0];
    ASSERT_EQ(t.vault_delivery, 1);
    const uint32_t rev = t.revision;
    // Bob's vault as it should be stored: his present one with Ann's item added by the hub's own
    // deposit rule. His offer came from the backpack, so nothing has to be taken off.
    std::vector<InventoryItem> bob_after = e.session(2).vault;
    ASSERT_TRUE(deposit_items_to_vault({marked(5)}, bob_after));
    const auto reqs = e.hub.drain_trade_settle_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].vault_b, serialize_vault_json(bob_after));
    e.hub.remove_player(2);
    ASSERT_EQ(e.hub.trade_sessions.size(), 1u) << "the settlement outlives the session";
    e.hub.apply_vesk_trade_settle(1, rev, true, "");
    // Indexing makes an empty list if the warrior has none, so the count below also works when
    // nothing is owed.
    const auto& owed = e.hub.offline_warrior_intake["w-2"];
    EXPECT_EQ(std::count(owed.begin(), owed.end(), marked(5)), 0);
    EXPECT_EQ(held(1, marked(6)), 1u);
}

// A party that left before the answer is owed only what its backend warrior
// does not hold afterwards. While it settles, the hub sends no vault of its
// own: a success gives the backend the vault the request carried (with the
// partner's goods when they went into the vaults), a failure leaves the
// backend's vault as it was (with the party's own vault offer in it). So the
// offline queue carries the partner's goods only when they went to the
// intake, and on a failure only the offers that were not in the vault.
struct AwaySettleCase {
    const char* name;
    bool vault_ground;          // both on safe ground: goods go into the vaults
    bool ok;
    int owed_partner_goods;     // Ann's intake offer
    int owed_own_vault_offer;   // Bob's vault offer
    int owed_own_pack_offer;    // Bob's backpack offer
};

struct AwaySettleFixture : TradeFixture, ::testing::WithParamInterface<AwaySettleCase> {};

// Items 5, 6 and 7 stand for Ann's intake offer, Bob's backpack offer and Bob's vault offer. Bob
// leaves before the answer, and his offline list must show exactly what the stored vault will not:
// item 5 after a success with intake delivery, item 6 after a refusal on either ground, and
// nothing after a success with vault delivery.
TEST_P(AwaySettleFixture, APartyThatLeftIsOwedOnlyWhatItsBackendVaultLacks) {
    const AwaySettleCase& c = GetParam();
    e.back(1, "w-1");
    e.back(2, "w-2");
    e.hub.vesk_settlement_enabled = true;
    if (!c.vault_ground) {
        // Shoved a moment ago by the Risen Ferryman: off safe ground, yet
        // not in combat for trading (his shove is no fight).
        int at = kCombatantSlotCount - 1;
        while (at > 0 && e.home().slots[static_cast<size_t>(at)].active != 0) --at;
        // The search runs down from the last slot to a free one, so no player is overwritten. The
        // check below stops the test if there was none.
        ArenaSim::CombatantSlot& ferryman = e.home().slots[static_cast<size_t>(at)];
        ASSERT_EQ(ferryman.active, 0);
        ferryman.active = 1;
        ferryman.state.entity_id = 9004;
        // Far below the players, so it counts as their last attacker without being anywhere near
        // them.
        ferryman.state.pos = Vec3{0.0f, -500.0f, 0.0f};
        cf::status_flags(ferryman.state) |= cf::kStatusBot;
        std::snprintf(ferryman.state.name, sizeof(ferryman.state.name), "%s", "Risen Ferryman");
        for (uint64_t p : {1, 2}) {
            // Both players get the mark, as one second since the shove keeps them off safe ground.
            e.slot(p).last_attacker_slot = at;
            e.slot(p).last_attacker_age_s = 1.0f;
        }
    }
    e.intake(1).fill(InventoryItem{});
    e.intake(2).fill(InventoryItem{});
    e.intake(1)[2] = marked(5);
    e.pack(2)[1] = marked(6);
    e.session(2).vault.push_back(marked(7));
    // The item was just appended, so its index is the last one, whatever starter goods the vault
    // has.
    const uint16_t vault_index = static_cast<uint16_t>(e.session(2).vault.size() - 1);
    RegionManager::TradeSession& t = open_trade();
    ASSERT_TRUE(offer(1, 0, kEquipStoreIntake, 2));
    ASSERT_TRUE(offer(2, 0, kEquipStorePack, 1));
    ASSERT_TRUE(offer(2, 1, kEquipStoreVault, vault_index));
    ASSERT_TRUE(lock_and_confirm(t));
    ASSERT_EQ(e.hub.trade_sessions.size(), 1u);
    // Makes sure the set-up gave the intended delivery; otherwise the counts below could match for
    // the wrong reason.
    ASSERT_EQ(e.hub.trade_sessions[0].vault_delivery, c.vault_ground ? 1 : 0);
    const uint32_t rev = e.hub.trade_sessions[0].revision;
    e.hub.remove_player(2);
    e.hub.apply_vesk_trade_settle(1, rev, c.ok, "");
    const auto& owed = e.hub.offline_warrior_intake["w-2"];
    EXPECT_EQ(std::count(owed.begin(), owed.end(), marked(5)), c.owed_partner_goods);
    EXPECT_EQ(std::count(owed.begin(), owed.end(), marked(7)), c.owed_own_vault_offer);
    EXPECT_EQ(std::count(owed.begin(), owed.end(), marked(6)), c.owed_own_pack_offer);
}

// The two refused rows are alike: on a failure the place of delivery does not matter, only where
// Bob's own offers came from. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwaySettleFixture,
    ::testing::Values(AwaySettleCase{"IntakeDeliverySettled", false, true, 1, 0, 0},
                      AwaySettleCase{"VaultDeliverySettled", true, true, 0, 0, 0},
                      AwaySettleCase{"IntakeDeliveryRefused", false, false, 0, 0, 1},
                      AwaySettleCase{"VaultDeliveryRefused", true, false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<AwaySettleCase>& i) { return std::string(i.param.name); });

// The warrior that left comes back under a new connection while its trade
// settles: its player-state read waits for the settlement (the answer would
// be stale), and the settlement answer asks for it, or the warrior would never
// load its stores.
TEST_F(SettleFixture, AWarriorBackBeforeTheAnswerGetsItsStoredStateRead) {
    const uint32_t rev = e.hub.trade_sessions[0].revision;
    e.hub.remove_player(2);
    // The same warrior under a new player id. The hub has to find it by its key, as the trade
    // still knows the party as player 2.
    e.join(3, kBeside, "Bob");
    e.back(3, "w-2");
    e.session(3).vault_loaded = false;  // as a hello leaves it while the warrior settles
    // Empties the queue, so a read found afterwards was asked for by the settlement's answer.
    e.hub.drain_crypt_fetch_requests();
    e.hub.apply_vesk_trade_settle(1, rev, true, "");
    const std::vector<hub::CryptFetchRequest> reads = e.hub.drain_crypt_fetch_requests();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].player_id, 3u);
    EXPECT_EQ(reads[0].warrior_key, "w-2");
    // The mark shows that the read is under way, so that it is not asked for again meanwhile.
    EXPECT_TRUE(e.session(3).crypt_fetch_in_flight);
}

// A party leaving while its settlement is pending: the held build sync loses
// its vault (the settlement carries it) but not the quest state.
TEST_F(SettleFixture, ALeavingPartysHeldSyncKeepsItsQuestStateNotItsVault) {
    struct Case { uint64_t player; const char* warrior; const char* quest; size_t events; };
    // Ann's held sync has a quest state and must still go out, without the vault. Bob's has none,
    // so with the vault taken off nothing is left to send and no event is expected.
    for (const Case& c : {Case{1, "w-1", "{\"v\":1}", 1}, Case{2, "w-2", "", 0}}) {
        // Refers to the live session, so it must not be used once remove_player has run below.
        RegionManager::PlayerSession& s = e.session(c.player);
        s.pending_build_sync = VeskSyncEvent{};
        s.pending_build_sync.idempotency_key = std::string("equip:") + c.warrior + ":held";
        s.pending_build_sync.warrior_id = c.warrior;
        s.pending_build_sync.vault_json = "[]";
        s.pending_build_sync.quest_state_json = c.quest;
        s.build_sync_pending = true;
        // Clears earlier events, so the second drain shows only what the departure sent.
        e.hub.drain_sync_events(true);
        e.hub.remove_player(c.player);
        const std::vector<VeskSyncEvent> ev = e.hub.drain_sync_events(true);
        ASSERT_EQ(ev.size(), c.events) << c.warrior;
        if (c.events == 0) continue;
        EXPECT_EQ(ev[0].idempotency_key, "equip:w-1:held");
        EXPECT_EQ(ev[0].quest_state_json, c.quest);
        // Sending the vault here too could overwrite the one the settlement stores, with contents
        // from before the answer.
        EXPECT_TRUE(ev[0].vault_json.empty()) << "the settlement carries the vault";
    }
    EXPECT_EQ(e.hub.trade_sessions.size(), 1u) << "the settlement outlives both sessions";
}

}  // namespace
}  // namespace tw
