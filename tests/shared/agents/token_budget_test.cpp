/*
 * Checks a rolling one-hour token cap through reservation, reconciliation, expiry and concurrent
 * use. A reservation counts its estimate at once and hands back an id; reconciling by that id
 * replaces the estimate with the given amount. The tests pass the time in as seconds, so an hour
 * goes by without waiting.
 */
#include "shared/agents/token_budget.h"

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tw::agent {
namespace {

constexpr int64_t kT = 1'700'000'000;

TEST(TokenBudget, ReservesReconcilesAndRefusesPastTheCap) {
    HourlyTokenBudget b(1000);
    uint64_t first = 0;
    ASSERT_TRUE(b.try_reserve(600, kT, &first));
    // 600 + 500 would pass 1000. The refused request leaves nothing behind, or the total below
    // would not be 300 + 500 = 800.
    EXPECT_FALSE(b.try_reserve(500, kT + 1));
    b.reconcile_reservation(first, 300, kT + 2);
    EXPECT_TRUE(b.try_reserve(500, kT + 3));
    EXPECT_EQ(b.used_in_window(kT + 3), 800u);
    EXPECT_TRUE(b.can_spend(200, kT + 3));
    EXPECT_FALSE(b.can_spend(201, kT + 3));
    EXPECT_TRUE(b.can_spend(0, kT + 3));
    EXPECT_FALSE(b.try_reserve(0, kT + 3));
}

TEST(TokenBudget, EntriesAgeOutAfterAnHourAndTheHourRefills) {
    HourlyTokenBudget b(100);
    ASSERT_TRUE(b.try_reserve(100, kT));
    EXPECT_FALSE(b.try_reserve(1, kT + 3599));
    EXPECT_EQ(b.used_in_window(kT + 3599), 100u);
    // An entry made at kT still counts at kT + 3599 and is gone at exactly kT + 3600.
    EXPECT_EQ(b.used_in_window(kT + 3600), 0u);
    EXPECT_TRUE(b.try_reserve(100, kT + 3600));
    // A reconciled reservation keeps its own time: it ages out with it.
    uint64_t id = 0;
    HourlyTokenBudget c(1000);
    ASSERT_TRUE(c.try_reserve(10, kT, &id));
    c.reconcile_reservation(id, 900, kT + 3000);
    EXPECT_EQ(c.used_in_window(kT + 3600), 0u);
    // An expired reservation reconciled starts a new entry at now.
    c.reconcile_reservation(id, 40, kT + 3700);
    EXPECT_EQ(c.used_in_window(kT + 3700), 40u);
}

TEST(TokenBudget, UnknownIdsZeroCapAndSaturation) {
    HourlyTokenBudget b(1000);
    b.reconcile_reservation(77, 0, kT);
    EXPECT_EQ(b.used_in_window(kT), 0u);
    b.reconcile_reservation(77, 40, kT);
    EXPECT_EQ(b.used_in_window(kT), 40u);
    b.record_usage(0, kT);
    EXPECT_EQ(b.used_in_window(kT), 40u);

    HourlyTokenBudget zero(0);
    EXPECT_FALSE(zero.try_reserve(1, kT));
    EXPECT_FALSE(zero.can_spend(0, kT));

    HourlyTokenBudget big(std::numeric_limits<uint64_t>::max());
    big.record_usage(std::numeric_limits<uint64_t>::max(), kT);
    // Plain unsigned addition would wrap to 4 and reopen the budget; the total stays at the
    // maximum instead.
    big.record_usage(5, kT);
    EXPECT_EQ(big.used_in_window(kT), std::numeric_limits<uint64_t>::max());
    EXPECT_FALSE(big.try_reserve(1, kT));
}

// The threads ask for 400 * 7 = 2800 tokens at one instant, so nothing ages out: 142 grants make
// 994, and one more would make 1001.
TEST(TokenBudget, ConcurrentReservationsNeverOverspend) {
    HourlyTokenBudget b(1000);
    std::vector<std::thread> ts;
    std::atomic<int> granted{0};
    for (int t = 0; t < 4; ++t) {
        ts.emplace_back([&] {
            for (int i = 0; i < 100; ++i) granted += b.try_reserve(7, kT) ? 1 : 0;
        });
    }
    for (std::thread& t : ts) t.join();
    EXPECT_EQ(granted.load(), 1000 / 7);
    EXPECT_EQ(b.used_in_window(kT), 7u * (1000 / 7));
}

}  // namespace
}  // namespace tw::agent
