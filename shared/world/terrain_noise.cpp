#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr IslandBiomeConfig kCfgs[5] = {
    {0, "The Gloaming Barrows", "Home Fjord Highland Woods (PvE)", 98.0f, 16.5f, -43.0f, 0.0f, 5, 0,
     "Barrow Thrall", 2, 0.82f},
    {1, "Cragwood Elder-Forest", "Earth Great-Isle Overworld", 120.0f, 18.0f, -54.0f, 116.0f, 5, 1,
     "Cragwood Warden", 3, 0.6f},
    {2, "Gale-Spire Highlands", "Wind Great-Isle Overworld", 115.0f, 26.0f, -48.0f, 111.0f, 6, 2,
     "Highland Gale-Wraith", 4, 0.45f},
    {3, "Cinder-Ash Caldera", "Fire Great-Isle Overworld", 130.0f, 24.0f, -58.0f, 126.0f, 7, 3,
     "Caldera Cinder-Knight", 5, 0.65f},
    {4, "The Violet Shroud", "Aether Great-Isle Overworld", 140.0f, 28.0f, -64.0f, 136.0f, 8, 4,
     "Shroud Acolyte", 6, 0.78f},
};

// Lattice cell and fraction of one coordinate. Inside the int32 range this is
// exactly floor(u) and u - floor(u) (the difference of a float and its floor
// is exact). Outside it, and for NaN, the cell saturates (NaN to 0) and the
// fraction is 0, so no float-to-int conversion ever overflows and the corner
// arithmetic stays in unsigned 32-bit wrap-around.
inline float lattice_split(float u, uint32_t& cell) {
    if (u >= -2147483648.0f && u < 2147483648.0f) {
        int32_t i = static_cast<int32_t>(u);           // truncates toward zero
        if (static_cast<float>(i) > u) --i;            // floor for negatives
        cell = static_cast<uint32_t>(i);
        return u - static_cast<float>(i);
    }
    cell = u > 0.0f ? 0x7FFFFFFFu : (u < 0.0f ? 0x80000000u : 0u);
    return 0.0f;
}

}  // namespace

const IslandBiomeConfig& island_biome_config(IslandBiome biome) {
    return kCfgs[static_cast<uint8_t>(biome) % 5u];
}

namespace detail {

float fbm4_det(float x, float z, uint64_t seed) {
    float frequency = 1.0f;
    float amplitude = 0.5f;
    float sum = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
        const float u = frequency * x;
        const float v = frequency * z;
        uint32_t i = 0;
        uint32_t j = 0;
        const float fu = lattice_split(u, i);
        const float fv = lattice_split(v, j);
        const float su = fu * fu * (3.0f - 2.0f * fu);
        const float sv = fv * fv * (3.0f - 2.0f * fv);
        // Per-axis products once per octave; each corner xors one of each.
        const uint64_t ax0 = static_cast<uint64_t>(i) * kXxPrime1;
        const uint64_t ax1 = static_cast<uint64_t>(i + 1u) * kXxPrime1;
        const uint64_t az0 = static_cast<uint64_t>(j) * kXxPrime2;
        const uint64_t az1 = static_cast<uint64_t>(j + 1u) * kXxPrime2;
        const float c00 = corner_value_from_bits(splitmix64_mix(seed ^ ax0 ^ az0));
        const float c10 = corner_value_from_bits(splitmix64_mix(seed ^ ax1 ^ az0));
        const float c01 = corner_value_from_bits(splitmix64_mix(seed ^ ax0 ^ az1));
        const float c11 = corner_value_from_bits(splitmix64_mix(seed ^ ax1 ^ az1));
        const float row0 = c00 + (c10 - c00) * su;
        const float row1 = c01 + (c11 - c01) * su;
        sum += amplitude * (row0 + (row1 - row0) * sv);
        frequency *= 2.04f;
        amplitude *= 0.5f;
        seed += 0x1337u;
    }
    return sum;
}

float trail_center_x(IslandBiome biome, float z) {
    if (static_cast<uint8_t>(biome) == 0) {
        const float a = kPi * clamp01((-18.2f - z) / 153.8f);
        return std::sin(a) * 11.5f * std::sin(1.5f * a);
    }
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    const float a = kPi * clamp01((ze - z) / (ze - zs));
    return std::sin(a) * std::sin(1.85f * a) * 12.0f;
}

}  // namespace detail
}  // namespace tw
