/*
 * Exercises how the hub retries and settles two kinds of backend request: crypt fetches for a
 * player session and sealed tomb lookups for a ruins island. The tests play the backend, reporting
 * a failure or an answer, then step the hub until a countdown queues the next request and drain
 * it. Attempt counts and countdowns are read straight from hub state. Draining matters because the
 * stepping loops stop once the queue holds anything, so a leftover request would end the next wait
 * at zero calls.
 */
#include "server/hub/backend/backend_lookups.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/hub/travel/region_manager.h"

namespace tw {
namespace {

TEST(CryptBackoff, TableByAttempt) {
    struct Case { uint8_t attempts; float want_s; };
    // The delay grows up to 15 s at attempt 4 and stays there; 255, the largest uint8_t, shows
    // that the cap holds over the whole range.
    for (const Case& c : {Case{0, 1.5f}, Case{1, 1.5f}, Case{2, 3.0f}, Case{3, 6.0f}, Case{4, 15.0f}, Case{9, 15.0f},
                          Case{255, 15.0f}}) {
        EXPECT_EQ(hub::crypt_backoff_s(c.attempts), c.want_s) << int(c.attempts);
    }
}

// Fails every request the moment it goes out and records the delay before the next.
TEST(CryptBackoff, UnhydratedSessionRetriesOnTheSequence) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    s.vesk_backed = true;
    s.warrior_key = "w-1";
    // Puts the session in the state it has once its first request is out, so the first reported
    // failure is that of attempt 1.
    s.crypt_fetch_attempts = 1;
    s.crypt_fetch_in_flight = true;
    std::vector<float> delays;
    for (int failure = 0; failure < 5; ++failure) {
        hub.note_crypt_fetch_failed(1, "w-1");
        delays.push_back(s.crypt_refetch_countdown);
        int calls = 0;
        // One call is a sixtieth of a second, so the longest delay of 15 s takes about 900 calls;
        // the bound ends the loop if no retry is ever queued.
        while (hub.crypt_fetch_requests.empty() && calls < 2000) {
            hub.step(1);
            ++calls;
        }
        ASSERT_EQ(hub.drain_crypt_fetch_requests().size(), 1u) << "failure " << failure;
    }
    EXPECT_EQ(delays, (std::vector<float>{1.5f, 3.0f, 6.0f, 15.0f, 15.0f}));
    EXPECT_EQ(s.crypt_fetch_attempts, 6);
}

TEST(CryptBackoff, StaleKeyAndHydratedStopRules) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    s.vesk_backed = true;
    s.warrior_key = "w-new";
    s.crypt_fetch_in_flight = true;
    s.crypt_fetch_attempts = 2;
    hub.note_crypt_fetch_failed(1, "w-old");
    EXPECT_TRUE(s.crypt_fetch_in_flight) << "an answer for an earlier warrior changes nothing";
    EXPECT_EQ(s.crypt_refetch_countdown, 0.0f);

    s.hydrated = true;
    s.crypt_fetch_attempts = 4;
    hub.note_crypt_fetch_failed(1, "w-new");
    EXPECT_FALSE(s.crypt_fetch_in_flight);
    EXPECT_EQ(s.crypt_refetch_countdown, 0.0f) << "hydrated with more than 3 attempts: no refetch";

    // Two attempts are within the limit of 3 used above, so build_applied is the condition that
    // decides here.
    s.crypt_fetch_attempts = 2;
    s.build_applied = true;
    hub.note_crypt_fetch_failed(1, "w-new");
    EXPECT_EQ(s.crypt_refetch_countdown, 0.0f) << "hydrated with its build applied: no refetch";
}

// SetUp leaves the island's first lookup request in the queue, so a test has to drain it or count
// it.
struct TombFixture : ::testing::Test {
    RegionManager hub{0};
    uint64_t id = 0;
    void SetUp() override {
        id = hub.island_ruins_region_id(4, -2, 3, 1, "ruins-seed");
        hub.ensure_island_ruins_region(id, 3, 1, 4, -2, "ruins-seed");
        hub.request_tomb_lookup(id, 4, -2, "ruins-seed");
    }
    // Steps until the next request goes out; the seconds of hub time it took.
    float seconds_to_next_request() {
        int calls = 0;
        while (hub.tomb_lookup_requests.empty() && calls < 3000) {
            hub.step(1);
            ++calls;
        }
        // Gives -1 if 3000 calls (50 s) bring no request. Draining here leaves the queue empty for
        // the next wait; a request already queued on entry would give 0.
        if (hub.drain_tomb_lookup_requests().empty()) return -1.0f;
        return static_cast<float>(calls) / 60.0f;
    }
};

TEST_F(TombFixture, RetriesTwoFourEightThenRestsAfterTheEighthFailure) {
    ASSERT_EQ(hub.drain_tomb_lookup_requests().size(), 1u);
    std::vector<float> delays;
    for (int failure = 1; failure <= 7; ++failure) {
        hub.note_tomb_lookup_failed(id);
        delays.push_back(hub.tomb_lookups.at(id).retry_countdown);
        ASSERT_GT(seconds_to_next_request(), 0.0f) << "failure " << failure;
    }
    EXPECT_EQ(delays, (std::vector<float>{2, 4, 8, 8, 8, 8, 8}));
    // The first request and seven retries make eight attempts.
    EXPECT_EQ(hub.tomb_lookups.at(id).attempts, 8);
    hub.note_tomb_lookup_failed(id);  // the eighth
    EXPECT_EQ(hub.tomb_lookups.at(id).retry_countdown, 0.0f);
    // 1200 calls are 20 s, well past the longest retry delay of 8 s.
    for (int i = 0; i < 1200; ++i) hub.step(1);
    EXPECT_TRUE(hub.tomb_lookup_requests.empty()) << "no request until a player lands again";
}

TEST_F(TombFixture, SilentRequestTimesOutAfterTenSeconds) {
    hub.drain_tomb_lookup_requests();
    const float s = seconds_to_next_request();
    EXPECT_NEAR(s, 10.0f + 2.0f, 0.05f) << "10 s time-out, then the 2 s retry";
}

TEST_F(TombFixture, AnswersInstallOnceAndFoundFalseResolves) {
    hub.apply_sealed_tomb_lookup(id, true, false, "", "", "");
    EXPECT_EQ(hub.tomb_lookups.at(id).resolved, 1);
    EXPECT_FALSE(hub.region_sim(id)->has_sealed_tomb());
    // The island is already resolved, so this call queues nothing and the queue still holds just
    // the request from SetUp.
    hub.request_tomb_lookup(id, 4, -2, "ruins-seed");
    EXPECT_TRUE(hub.drain_tomb_lookup_requests().size() == 1u) << "only the fixture's first request";
    // A resolved "not found" does not block a later answer that did find a tomb.
    hub.apply_sealed_tomb_lookup(id, true, true, "tomb-9", "Design", "fire");
    EXPECT_EQ(hub.region_sim(id)->sealed_tomb_a, "tomb-9");
    hub.apply_sealed_tomb_lookup(id, true, true, "tomb-10", "Other", "ice");
    EXPECT_EQ(hub.region_sim(id)->sealed_tomb_a, "tomb-9") << "an installed tomb is kept";
    hub.apply_sealed_tomb_lookup(424242, false, false, "", "", "");
    EXPECT_EQ(hub.tomb_lookups.count(424242), 0u) << "a failure for an unknown island makes no state";
}

TEST(TombRegister, EmptyTombIdChangesNothing) {
    RegionManager hub(0);
    const size_t regions = hub.regions.size();
    EXPECT_FALSE(hub.register_sealed_tomb_for_island(1, 1, 1, 0, "s", "", "d", "e"));
    EXPECT_EQ(hub.regions.size(), regions);
    EXPECT_TRUE(hub.tomb_lookups.empty());
}

}  // namespace
}  // namespace tw
