// The start-up bakes the lit programs sample, computed on the CPU: the
// split-sum BRDF table, the tileable caustics tile, the sky lighting cube
// (RGBM) and the blue-noise tile. All deterministic: the same bytes on every
// run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

constexpr int kBrdfLutSize = 128;
constexpr int kBrdfSamples = 12;
constexpr int kCausticsSize = 256;
constexpr int kCausticsMips = 9;
constexpr int kSkyIblSize = 128;
constexpr int kSkyIblMips = 5;
constexpr int kBlueNoiseSize = 64;
constexpr int kBlueNoisePasses = 3;

// 128 x 128 RGBA8: red the scale, green the bias of the GGX environment
// BRDF by n·v (columns) and roughness (rows), blue a rim term, alpha 255.
std::vector<uint8_t> bake_boot_brdf_lut();

// Nine RGBA8 levels, 256² down to 1²: red and green two Voronoi ridge
// patterns, blue and alpha the x and z of the ripple normal (0.5-centred).
using BootCausticsMips = std::array<std::vector<uint8_t>, kCausticsMips>;
BootCausticsMips bake_boot_caustics_tile();

// Five levels (128 down to 8 pixels), each the six faces +X, −X, +Y, −Y,
// +Z, −Z one after another, RGBM-encoded (colour = rgb × a × 4).
struct BootSkyIblCubemap {
    std::array<std::vector<uint8_t>, kSkyIblMips> levels;
};
BootSkyIblCubemap bake_boot_sky_ibl_cubemap();

// 64 x 64 RGBA8, rows top first: four independent channels of noise whose
// values spread evenly over 0-255 with most of their energy at high
// spatial frequencies (the shadow filter's tap rotation, the shafts'
// jitter).
std::vector<uint8_t> bake_boot_blue_noise_tile();

// The sky colour the cube stores for a unit direction (for tests).
void boot_sky_colour(float x, float y, float z, float out[3]);
// A colour as the cube stores it: RGB over M and M in alpha, M the largest
// channel / 4 rounded up to 1/255 steps (at least 1/255).
void boot_rgbm_encode(const float rgb[3], uint8_t out[4]);

}  // namespace tw
