/*
 * Checks the 64-bit mix step and its constants against known values, first through a generator
 * sequence at run time, then through static assertions that stop the build on a mismatch.
 */
#include "shared/base/hashing.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw {
namespace {

// splitmix64 as its reference generator runs it: state += gamma, then mix.
TEST(Splitmix64, ReferenceSequence) {
    uint64_t state = 1234567;
    for (const uint64_t want : {6457827717110365317ull, 3203168211198807973ull, 9817491932198370423ull,
                                4593380528125082431ull, 16408922859458223821ull}) {
        state += detail::kSplitmix64Gamma;
        EXPECT_EQ(detail::splitmix64_mix(state), want);
    }
    EXPECT_EQ(detail::splitmix64_mix(detail::kSplitmix64Gamma), 0xE220A8397B1DCDAFull);
    // The mix maps zero to itself, so a state of 0 needs the gamma added first.
    EXPECT_EQ(detail::splitmix64_mix(0), 0u);
}

TEST(Splitmix64, UsableAtCompileTime) {
    static_assert(detail::splitmix64_mix(detail::kSplitmix64Gamma) == 0xE220A8397B1DCDAFull);
    static_assert(detail::kSplitmix64Mul1 == 0xBF58476D1CE4E5B9ull && detail::kSplitmix64Mul2 == 0x94D049BB133111EBull);
}

}  // namespace
}  // namespace tw
