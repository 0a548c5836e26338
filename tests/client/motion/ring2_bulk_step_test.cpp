/*
 * Checks the bulk step that advances many gait phases at once and wraps them into 0..1. The step
 * reads count, frequency and rate from the bank and writes the phases back in place, so a test
 * that needs the starting values copies the bank first.
 */
#include "client/motion/ring2_bulk_step.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

namespace motion {
namespace {

TEST(Ring2BulkStep, AdvancesAndWrapsPhases) {
    auto bank = std::make_unique<Ring2SoABank>();
    bank->count = 2;
    bank->gait_phase[0] = 0.95f;
    bank->stride_frequency[0] = 2.0f;
    bank->rate_scale[0] = 1.0f;
    bank->gait_phase[1] = 0.02f;
    bank->stride_frequency[1] = -1.0f;
    bank->rate_scale[1] = 1.0f;
    bank->owner_a[0] = 3.0f;
    step_ring2_soa(*bank, 0.05f);
    // 0.95 + 2 * 0.05 = 1.05 wraps to 0.05. The backward phase below goes 0.02 - 0.05 = -0.03 and
    // must wrap up to 0.97, which floor does and a plain truncation would not.
    EXPECT_NEAR(bank->gait_phase[0], 0.05f, 1e-6f);
    EXPECT_NEAR(bank->gait_phase[1], 0.97f, 1e-6f);
    EXPECT_EQ(bank->owner_a[0], 3.0f);
    // With a count of 0 the step must leave the stale entries as they are.
    bank->count = 0;
    step_ring2_soa(*bank, 0.05f);
    EXPECT_NEAR(bank->gait_phase[0], 0.05f, 1e-6f);
}

TEST(Ring2BulkStep, BlockAndRemainderPathsAgreeAndTheCapHolds) {
    auto bank = std::make_unique<Ring2SoABank>();
    for (int i = 0; i < kRing2Capacity; ++i) {
        bank->gait_phase[i] = static_cast<float>(i % 97) / 97.0f;
        bank->stride_frequency[i] = 0.4f + static_cast<float>(i % 13) * 0.37f;
        bank->rate_scale[i] = 0.5f + static_cast<float>(i % 7) * 0.21f;
    }
    auto original = std::make_unique<Ring2SoABank>(*bank);
    bank->count = 17;  // sixteen in the block path, the seventeenth alone
    step_ring2_soa(*bank, 0.0167f);
    for (int i = 0; i < 17; ++i) {
        const float x = original->gait_phase[i] + (original->stride_frequency[i] * original->rate_scale[i]) * 0.0167f;
        // Comparing bits demands that both paths round alike. The expected value multiplies
        // frequency by rate before the time step; another grouping could differ in the last bit.
        EXPECT_EQ(std::bit_cast<uint32_t>(bank->gait_phase[i]), std::bit_cast<uint32_t>(x - std::floor(x))) << i;
    }
    // Entry 17 lies just past the count, so a block path that rounded the count up would move it.
    EXPECT_EQ(bank->gait_phase[17], original->gait_phase[17]);
    auto capped = std::make_unique<Ring2SoABank>(*original);
    const float before = capped->gait_phase[kRing2Capacity - 1];
    // A count above the capacity of 512 must be cut, or the step would run past the arrays. Slot
    // 511 goes from about 0.268 by 1.88 * 0.5 * 0.02 = 0.0188, so its change is easy to see.
    capped->count = 600;
    step_ring2_soa(*capped, 0.02f);
    EXPECT_NE(capped->gait_phase[kRing2Capacity - 1], before);  // the 512th moved, nothing beyond exists
    for (int i = 0; i < kRing2Capacity; ++i) {
        EXPECT_GE(capped->gait_phase[i], 0.0f);
        EXPECT_LT(capped->gait_phase[i], 1.0f);
    }
}

}  // namespace
}  // namespace motion
