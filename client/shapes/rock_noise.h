// The seeded gradient noise of the procedural stone meshes: improved
// gradient noise over a 512-entry byte permutation (the 256-entry table
// repeated), twelve gradient directions, the lattice wrapped at 256.
#pragma once

#include <array>
#include <cstdint>

namespace tw::procgen {

struct ProcRockNoise3D {
    std::array<uint8_t, 512> perm{};

    explicit ProcRockNoise3D(uint32_t seed);  // shuffled by the seed (linear congruential steps)

    // The permutation shuffled from a 32-bit seed: for k = 255 down to 1 the
    // seed steps (× 1664525 + 1013904223) and entries k and seed mod (k + 1)
    // swap; the 256 entries then repeat once.
    void shuffle(uint32_t seed);
    // 0 at lattice points, roughly −1..1 elsewhere.
    float eval(float x, float y, float z) const;
};

}  // namespace tw::procgen
