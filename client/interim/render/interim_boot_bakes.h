// Interim: the one start-up bake the renderer samples until the procedural
// texture bakers exist: the 64 x 64 noise tile that rotates the shadow
// filter's taps (hashed white noise in place of the blue-noise tile).
#pragma once

#include <cstdint>
#include <vector>

namespace tw {

constexpr int kBlueNoiseSize = 64;

// 64 x 64 RGBA8 pixels, rows top first.
std::vector<uint8_t> bake_boot_blue_noise_tile();

}  // namespace tw
