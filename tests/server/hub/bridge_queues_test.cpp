/*
 * Exercises when the hub asks the backend for a player's voice standing and how answers, failures
 * and refused requests change the mute, then the small queue helpers and the item catalogue. The
 * voice tests set hub_clock and the refresh clock by hand instead of stepping, drain one refresh
 * pass, and feed a result back. The state lies in containers keyed by player id: the sanction set,
 * the time of the last check and the back-off. A player is due once its check time is a full
 * recheck interval old, so a failure brings the next check forward by moving that time back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/hub/backend/bridge_queues.h"
#include "server/hub/travel/region_manager.h"
#include "support/backed_player.h"

namespace tw {
namespace {

// The refresh checks handed out when the hub clock reads `t`.
std::vector<uint64_t> refresh_checks_at(RegionManager& hub, double t) {
    hub.hub_clock = t;
    // A full refresh period lets the pass run at once, so what it hands out depends on hub_clock
    // and the stored check times, not on earlier passes.
    hub.voice_refresh_clock = hub::kVoiceRefreshPeriod_s;
    std::vector<uint64_t> ids;
    for (const auto& r : drain_voice_mute_refresh_requests(hub)) ids.push_back(r.player_id);
    return ids;
}

// A hub with one backed player (id 1, warrior "w-1") whose first voice check
// has just been handed to the worker at hub time 0.
struct VoiceFixture : ::testing::Test {
    RegionManager hub{0};
    void SetUp() override {
        hub.ticket_secret = "s";
        hub.vesk_sync_enabled = true;
        testing::admit_backed_player(hub, 1, "w-1");
        ASSERT_EQ(hub.drain_voice_mute_initial_requests().size(), 1u);
    }
    std::vector<uint64_t> refresh_at(double t) { return refresh_checks_at(hub, t); }
};

TEST_F(VoiceFixture, TheFirstCheckOnItsWayIsNotAskedAgain) {
    EXPECT_EQ(hub.voice_check_at_s.at(1), 0.0) << "handing the first check out stamps the time";
    EXPECT_TRUE(refresh_at(1.0).empty());
    EXPECT_EQ(hub.sanctioned_players.count(1), 1u) << "muted until an answer";
}

TEST_F(VoiceFixture, RefreshWaitsForHalfASecondOfItsClockAndResetsIt) {
    // The player was checked at 0 and is long due at 100, so an empty result can come only from
    // the refresh clock being short of its period.
    hub.hub_clock = 100.0;
    hub.voice_refresh_clock = hub::kVoiceRefreshPeriod_s - 0.01;
    EXPECT_TRUE(drain_voice_mute_refresh_requests(hub).empty());
    EXPECT_GT(hub.voice_refresh_clock, 0.0) << "not reset before it reaches the period";
    hub.voice_refresh_clock = hub::kVoiceRefreshPeriod_s;
    const auto due = drain_voice_mute_refresh_requests(hub);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].warrior_key, "w-1");
    EXPECT_EQ(hub.voice_refresh_clock, 0.0);
}

TEST_F(VoiceFixture, AnswersSetTheStandingAndTheNextCheckTime) {
    struct Case {
        const char* name;
        std::string key;
        bool ok, muted;
        bool muted_after;
        double next_due_s;  // first refresh time that asks again
    };
    // All cases answer at hub time 10. A verdict makes the player due one recheck interval after
    // 10, and no answer makes it due after the first retry delay. An answer under another
    // warrior's key changes nothing, so that player stays muted and is due one interval after its
    // original check at 0.
    const Case cases[] = {
        {"clean verdict", "w-1", true, false, false, 10.0 + hub::kVoiceRecheckInterval_s},
        {"muted verdict", "w-1", true, true, true, 10.0 + hub::kVoiceRecheckInterval_s},
        {"no answer", "w-1", false, false, true, 10.0 + hub::kVoiceRetryFirst_s},
        {"another warrior's answer", "w-9", true, false, true, hub::kVoiceRecheckInterval_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the mute, check time and back-off, since each case leaves its own behind.
        // Starting muted also means the clean verdict has something to clear.
        hub.sanctioned_players.insert(1);
        hub.voice_check_at_s[1] = 0.0;
        hub.voice_check_backoff_s.erase(1);
        hub.hub_clock = 10.0;
        apply_voice_mute_check(hub, 1, c.key, c.ok, c.muted);
        EXPECT_EQ(hub.sanctioned_players.count(1), c.muted_after ? 1u : 0u);
        // The early probe has to come first: the pass that hands out a check stamps a new time,
        // after which the player is no longer due.
        EXPECT_TRUE(refresh_at(c.next_due_s - 0.01).empty());
        EXPECT_EQ(refresh_at(c.next_due_s), std::vector<uint64_t>{1});
    }
}

TEST_F(VoiceFixture, RefusedChecksBackOffAndStayMuted) {
    hub.sanctioned_players.erase(1);  // even a player cleared before is muted again while unchecked
    double t = 0.0;
    std::vector<double> delays;
    // Each round refuses a check at t, moves t on by the new back-off and expects the player to be
    // due exactly then: refusals at 0, 2, 6, 14 and so on. The delay doubles from 2 s, and the
    // sixth would be 64 but is held at 60.
    for (int i = 0; i < 7; ++i) {
        hub.hub_clock = t;
        note_voice_mute_enqueue_failed(hub, 1);
        EXPECT_EQ(hub.sanctioned_players.count(1), 1u);
        delays.push_back(hub.voice_check_backoff_s.at(1));
        t += hub.voice_check_backoff_s.at(1);
        EXPECT_EQ(refresh_at(t), std::vector<uint64_t>{1});
    }
    EXPECT_EQ(delays, (std::vector<double>{2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0}));
    apply_voice_mute_check(hub, 1, "w-1", true, false);
    EXPECT_EQ(hub.voice_check_backoff_s.count(1), 0u) << "an answer ends the back-off";
    EXPECT_EQ(hub.sanctioned_players.count(1), 0u);
}

TEST_F(VoiceFixture, TheMuteIsTheSanctionSet) {
    // Player 7 was never admitted by the fixture, so setting the mute needs no session.
    hub.set_player_voice_muted(7, true);
    EXPECT_TRUE(hub.is_player_voice_muted(7));
    EXPECT_EQ(hub.sanctioned_players.count(7), 1u);
    hub.set_player_voice_muted(7, false);
    EXPECT_FALSE(hub.is_player_voice_muted(7));
    EXPECT_EQ(hub.sanctioned_players.count(7), 0u);
    EXPECT_TRUE(hub.is_player_voice_muted(1)) << "the fixture's player waits for its first check";
}

TEST_F(VoiceFixture, UnknownPlayersAreIgnored) {
    note_voice_mute_enqueue_failed(hub, 77);
    // The verdict is "muted", so if it were applied to a player without a session, it would show
    // up in the set.
    apply_voice_mute_check(hub, 77, "w-77", true, true);
    EXPECT_EQ(hub.sanctioned_players.count(77), 0u);
    EXPECT_EQ(hub.voice_check_at_s.count(77), 0u);
}

TEST(VoiceRefresh, OnePassTakesTheEightCheckedLongestAgo) {
    RegionManager hub(0);
    hub.vesk_sync_enabled = true;
    for (uint64_t p = 1; p <= 20; ++p) {
        hub.add_player(p, 1, nullptr, false);
        hub.sessions.at(p).vesk_backed = true;
        hub.sessions.at(p).warrior_key = "w-" + std::to_string(p);
        hub.voice_check_at_s[p] = p <= 10 ? 5.0 : 1.0;  // 11-20 checked longest ago
    }
    // Player 3 belongs to the group checked later but now has the oldest time, so it must lead the
    // list. All twenty are due; after it come those checked at 1.0, in id order, until eight are
    // taken.
    hub.voice_check_at_s[3] = 0.5;
    hub.hub_clock = 100.0;
    hub.voice_refresh_clock = hub::kVoiceRefreshPeriod_s;
    std::vector<uint64_t> ids;
    for (const auto& r : drain_voice_mute_refresh_requests(hub)) ids.push_back(r.player_id);
    EXPECT_EQ(ids, (std::vector<uint64_t>{3, 11, 12, 13, 14, 15, 16, 17}));
}

// Nine backed players checked at hub time 10 (ids 1-8) or failing a check at
// 20 (id 9); each is due again 15 s after its check, the failing one 2 s
// after its failure.
struct VoiceRefreshNine : ::testing::Test {
    RegionManager hub{0};
    void SetUp() override {
        hub.vesk_sync_enabled = true;
        for (uint64_t p = 1; p <= 9; ++p) {
            hub.add_player(p, 1, nullptr, false);
            hub.sessions.at(p).vesk_backed = true;
            hub.sessions.at(p).warrior_key = "w-" + std::to_string(p);
            hub.voice_check_at_s[p] = 10.0;
        }
        hub.hub_clock = 20.0;
        apply_voice_mute_check(hub, 9, "w-9", false, false);
    }
    std::vector<uint64_t> refresh_at(double t) { return refresh_checks_at(hub, t); }
};

TEST_F(VoiceRefreshNine, AFailedCheckRanksByTheTimeItFallsDueFrom) {
    // The failure sets the check time back to 20 - 15 + 2 = 7: earlier than
    // the others' 10, so when all nine are due the muted player is among the
    // eight asked, and one of the players already cleared waits a pass.
    EXPECT_EQ(hub.voice_check_at_s.at(9), 7.0);
    // Player 9 falls due at 7 + 15 = 22 and the others at 10 + 15 = 25, so nobody is due at 21.99.
    EXPECT_EQ(refresh_at(21.99), std::vector<uint64_t>{});
    EXPECT_EQ(refresh_at(25.0), (std::vector<uint64_t>{9, 1, 2, 3, 4, 5, 6, 7}));
    // The eight asked at 25 were stamped with that time, which leaves player 8 as the one still
    // due.
    EXPECT_EQ(refresh_at(25.5), std::vector<uint64_t>{8});
}

TEST_F(VoiceRefreshNine, OnlyTheBackendOutsideTheSandboxScreensPlayers) {
    struct Case {
        const char* name;
        bool backend, sandbox;
        bool asks;
    };
    const Case cases[] = {
        {"backend on", true, false, true},
        {"without the backend", false, false, false},
        {"local sandbox", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.vesk_sync_enabled = c.backend;
        hub.local_sandbox = c.sandbox;
        // A pass that ran has stamped new times, so they are set back for each case. With all nine
        // due at 100, only the two flags decide whether anyone is asked.
        for (uint64_t p = 1; p <= 9; ++p) hub.voice_check_at_s[p] = 0.0;
        EXPECT_EQ(refresh_at(100.0).size(), c.asks ? hub::kVoiceChecksPerPass : 0u);
        EXPECT_EQ(hub.voice_refresh_clock, c.asks ? 0.0 : hub::kVoiceRefreshPeriod_s)
            << "a pass that does not run leaves its clock";
    }
}

TEST_F(VoiceRefreshNine, ABackedSessionWithoutACheckTimeIsDueAtOnce) {
    // At 20 s no stored time would be due yet, so these players are asked because their entry is
    // absent.
    for (uint64_t p = 1; p <= 9; ++p) hub.voice_check_at_s.erase(p);
    EXPECT_EQ(refresh_at(20.0).size(), hub::kVoiceChecksPerPass);
    // The previous pass stamped eight players, so player 9 is the one left without a check time
    // and would be asked now if it were still backed.
    hub.sessions.at(9).vesk_backed = false;
    EXPECT_EQ(refresh_at(20.5), std::vector<uint64_t>{}) << "an unbacked session is never asked";
}

TEST_F(VoiceRefreshNine, AnAnswerForASessionNoLongerBackedFreesNobody) {
    hub.sessions.at(9).vesk_backed = false;
    // The key matches and the verdict is clean, so the session's lost backing alone keeps the mute
    // and the back-off in place.
    apply_voice_mute_check(hub, 9, "w-9", true, false);
    EXPECT_EQ(hub.sanctioned_players.count(9), 1u);
    EXPECT_EQ(hub.voice_check_backoff_s.count(9), 1u);
}

TEST(BridgeQueues, TwoHalvesPackIntoOneField) {
    // The first argument becomes the low half and the second the high half.
    const uint64_t packed = hub::pack_halves(0xDEADBEEFu, 7u);
    EXPECT_EQ(hub::low_half(packed), 0xDEADBEEFu);
    EXPECT_EQ(hub::high_half(packed), 7u);
    std::vector<hub::CrewResolveRequest> q = {{1, "a"}, {2, "b"}};
    const auto taken = hub::take_queue(q);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].crew_code, "b");
    EXPECT_TRUE(q.empty());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A new catalogue replaces the old whole; id 0 is no item; the later of two
// definitions of one id wins.
TEST(ItemCatalog, ANewCatalogueReplacesTheOldAndSkipsIdZero) {
    RegionManager hub{0};
    hub.set_registered_item_catalog({{4, "old", "Old", "x", 0}});
    hub.set_registered_item_catalog({{0, "none", "None", "x", 0}, {7, "first", "First", "x", 1}, {9, "axe", "Axe", "y", 2},
                                     {7, "second", "Second", "x", 3}});
    EXPECT_EQ(hub.find_registered_item_def(4), nullptr) << "the old catalogue is gone";
    EXPECT_EQ(hub.find_registered_item_def(0), nullptr);
    ASSERT_NE(hub.find_registered_item_def(7), nullptr);
    EXPECT_EQ(hub.find_registered_item_def(7)->slug, "second");
    EXPECT_EQ(hub.find_registered_item_def(7)->sub_id_and_rarity, 3);
    ASSERT_NE(hub.find_registered_item_def(9), nullptr);
    EXPECT_EQ(hub.find_registered_item_def(9)->name, "Axe");
    // Four entries were given: id 0 is skipped and the two for id 7 count once, which leaves 7 and
    // 9.
    EXPECT_EQ(hub.item_catalog.size(), 2u);
}

}  // namespace
}  // namespace tw
