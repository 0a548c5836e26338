// Interim start-up bakes (see interim_boot_bakes.h).
#include "client/interim/render/interim_boot_bakes.h"

#include <cstddef>

namespace tw {
namespace {

// Mixes the bits reversibly, so different inputs always give different 64-bit results.
uint64_t splitmix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<uint8_t> bake_boot_blue_noise_tile() {
    std::vector<uint8_t> px(static_cast<size_t>(kBlueNoiseSize) * kBlueNoiseSize * 4);
    for (int y = 0; y < kBlueNoiseSize; ++y)
        for (int x = 0; x < kBlueNoiseSize; ++x) {
            // Row in the high half and column in the low half give each pixel its own input.
            // Nothing else feeds the hash, so every run bakes the same tile.
            const uint64_t h = splitmix64((static_cast<uint64_t>(y) << 32) ^ static_cast<uint64_t>(x) ^ 0x9E3779B185EBCA87ull);
            uint8_t* p = &px[(static_cast<size_t>(y) * kBlueNoiseSize + static_cast<size_t>(x)) * 4];
            // Three separate bytes of one hash fill the colour channels; alpha stays opaque.
            p[0] = static_cast<uint8_t>(h);
            p[1] = static_cast<uint8_t>(h >> 8);
            p[2] = static_cast<uint8_t>(h >> 16);
            p[3] = 255;
        }
    return px;
}

}  // namespace tw
