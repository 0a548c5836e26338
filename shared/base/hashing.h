#pragma once
// The integer mixing every seeded generator of the shared core builds on:
// splitmix64's output function and the constants hashed coordinates and
// numbered streams use. Generators that need a variant (a salt XORed in
// part-way, a different finaliser) write it beside their own rules.
#include <cstdint>

namespace tw::detail {

// splitmix64's output function (finaliser).
constexpr uint64_t splitmix64_mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// splitmix64's two multipliers, for variants of the finaliser.
inline constexpr uint64_t kSplitmix64Mul1 = 0xBF58476D1CE4E5B9ull;
inline constexpr uint64_t kSplitmix64Mul2 = 0x94D049BB133111EBull;

// splitmix64's state increment (2^64 / golden ratio): step k of a numbered
// stream mixes start + k * kSplitmix64Gamma.
inline constexpr uint64_t kSplitmix64Gamma = 0x9E3779B97F4A7C15ull;

// First two xxHash64 primes, the per-axis multipliers of lattice hashing.
inline constexpr uint64_t kXxPrime1 = 0x9E3779B185EBCA87ull;
inline constexpr uint64_t kXxPrime2 = 0xC2B2AE3D27D4EB4Full;

}  // namespace tw::detail
