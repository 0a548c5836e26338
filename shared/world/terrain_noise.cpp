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
    // The four octaves are independent until the sum: split every lattice
    // coordinate first, then hash all sixteen corners, then blend in octave
    // order, so the hash chains overlap. Same operations, same order per value.
    constexpr float kAmplitude[4] = {0.5f, 0.25f, 0.125f, 0.0625f};
    float fu[4], fv[4];
    uint32_t ci[4], cj[4];
    float freq = 1.0f;
    for (int o = 0; o < 4; ++o) {
        fu[o] = lattice_split(freq * x, ci[o]);
        fv[o] = lattice_split(freq * z, cj[o]);
        freq *= 2.04f;
    }
    float c[4][4];
    for (int o = 0; o < 4; ++o) {
        const uint64_t s = seed + 0x1337u * static_cast<uint64_t>(o);
        const uint64_t ax0 = static_cast<uint64_t>(ci[o]) * kXxPrime1;
        const uint64_t ax1 = static_cast<uint64_t>(ci[o] + 1u) * kXxPrime1;
        const uint64_t az0 = static_cast<uint64_t>(cj[o]) * kXxPrime2;
        const uint64_t az1 = static_cast<uint64_t>(cj[o] + 1u) * kXxPrime2;
        c[o][0] = corner_value_from_bits(splitmix64_mix(s ^ ax0 ^ az0));
        c[o][1] = corner_value_from_bits(splitmix64_mix(s ^ ax1 ^ az0));
        c[o][2] = corner_value_from_bits(splitmix64_mix(s ^ ax0 ^ az1));
        c[o][3] = corner_value_from_bits(splitmix64_mix(s ^ ax1 ^ az1));
    }
    float sum = 0.0f;
    for (int o = 0; o < 4; ++o) {
        const float su = fu[o] * fu[o] * (3.0f - 2.0f * fu[o]);
        const float sv = fv[o] * fv[o] * (3.0f - 2.0f * fv[o]);
        const float row0 = c[o][0] + (c[o][1] - c[o][0]) * su;
        const float row1 = c[o][2] + (c[o][3] - c[o][2]) * su;
        sum += kAmplitude[o] * (row0 + (row1 - row0) * sv);
    }
    return sum;
}

float trail_center_x(IslandBiome biome, float z) {
    if (static_cast<uint8_t>(biome) == 0) {
        const float a = kPi * clamp01((-18.2f - z) / 153.8f);
        float sin_a, cos_a, sin_b, cos_b;
        sincos_pair_f(a, 1.5f * a, sin_a, cos_a, sin_b, cos_b);
        return sin_a * 11.5f * sin_b;
    }
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    const float a = kPi * clamp01((ze - z) / (ze - zs));
    float sin_a, cos_a, sin_b, cos_b;
    sincos_pair_f(a, 1.85f * a, sin_a, cos_a, sin_b, cos_b);
    return sin_a * sin_b * 12.0f;
}

}  // namespace detail
}  // namespace tw
