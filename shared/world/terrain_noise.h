#pragma once
// The pieces every island heightfield stands on: the constant biome table, the
// seed-0 rule, the four-octave value noise, the trail centre line, the home
// island's fixed water polylines and the 2 m triangle-lattice sampling rule.
// Everything here is constant data or a pure function, identical in client
// and server.
#include <array>
#include <cmath>
#include <cstdint>

#include "shared/base/float_math.h"
#include "shared/base/hashing.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// One row of the island biome table. Member order is the table's order.
struct IslandBiomeConfig {
    uint8_t id = 0;                 // biome number, equal to the row index
    const char* name = "";          // display name of the island
    const char* subtitle = "";      // line shown under the name
    float radius = 0.0f;            // nominal island radius, metres
    float relief = 0.0f;            // height scale of the highlands, metres
    float trail_start_z = 0.0f;     // z of the trail's -z end, the barrow's mouth
    float trail_end_z = 0.0f;       // z of the trail's +z end, the pier (biomes 1-4)
    uint8_t extra_byte0 = 0;        // carried for other consumers; unread here
    uint8_t extra_byte1 = 0;        // carried for other consumers; unread here
    const char* guardian = "";      // name of the island's guardian
    int32_t node_kind = 0;          // resource node kind of the island's geode nodes
    float extra_factor = 0.0f;      // carried for other consumers; unread here
};

// The row of biome mod 5, so every biome value finds a row. Generators that
// branch on the biome test the raw value, not this reduced index.
const IslandBiomeConfig& island_biome_config(IslandBiome biome);

// The seed a great isle's generators use: the seed itself, or for seed 0 the
// biome's default biome * 977 + 0x7E860001 (raw biome value, u64 arithmetic).
constexpr uint64_t island_effective_seed(uint64_t seed, IslandBiome biome) {
    return seed != 0 ? seed : static_cast<uint64_t>(static_cast<uint8_t>(biome)) * 977u + 0x7E860001ull;
}

// Smoothstep from edge a to edge b; b may lie below a. (b - a) is taken in
// float from the two edges.
inline float smoothstep(float a, float b, float v) {
    const float t = clamp01((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

// Tarn disc centre (radius 13) and the home island's two fixed water courses.
inline constexpr Vec3 kHighlandTarnCenter{-78.0f, 35.0f, 16.0f};
inline constexpr std::array<Vec3, 3> kHighlandTarnStreamPts{{
    {-78.0f, 35.0f, 16.0f}, {-98.0f, 34.55f, 26.5f}, {-118.0f, 34.2f, 34.0f}}};
inline constexpr std::array<Vec3, 9> kCentralValleyRiverPts{{
    {-68.0f, 35.0f, 15.0f}, {-38.0f, 22.4f, -10.0f}, {-4.0f, 12.8f, -23.0f},
    {38.0f, 6.8f, -18.0f},  {68.0f, 1.6f, 0.5f},     {68.0f, 1.45f, 24.0f},
    {68.0f, 1.3f, 47.5f},   {42.0f, 0.4f, 61.5f},    {24.5f, -0.35f, 69.5f}}};

namespace detail {

// Corner value from its 16 hash bits: exactly the float quotient k / 65535.
// The double product rounds to the same float for every k in 0..65535 (the
// exact quotient never lies near a float rounding midpoint; the test checks
// all 65536), and costs a multiply instead of a divide.
constexpr float corner_value_from_bits(uint64_t h) {
    return static_cast<float>(static_cast<double>(static_cast<int32_t>(h & 0xFFFFu)) * (1.0 / 65535.0));
}

// Value of lattice corner (i, j) in [0, 1]: coordinates are taken as their
// 32-bit patterns zero-extended to 64 bits.
constexpr float lattice_corner_value(uint32_t i, uint32_t j, uint64_t seed) {
    return corner_value_from_bits(splitmix64_mix(seed ^ (static_cast<uint64_t>(i) * kXxPrime1) ^
                                                 (static_cast<uint64_t>(j) * kXxPrime2)));
}

// Four octaves of value noise, result in [0, 0.9375] for every input
// (a non-finite or out-of-range coordinate reads the saturated cell's corner).
float fbm4_det(float x, float z, uint64_t seed);

// The terrain rules' short name for smoothstep.
inline float SS(float a, float b, float v) { return smoothstep(a, b, v); }

// x of the island trail's centre line at z. Biome 0 (raw value) uses the home
// island's curve; other values the row's trail span. 0 outside the span.
float trail_center_x(IslandBiome biome, float z);

}  // namespace detail

// Height of the 2 m triangle mesh at (x, z) built over the vertex height
// function H(x, z). Cells split along the diagonal (gx, gz)-(gx+2, gz+2); a
// point on the diagonal takes the second triangle. Costs three calls of H.
template <class VertexHeight>
float sample_lattice_2m(const VertexHeight& H, float x, float z) {
    const float gx = 2.0f * std::floor(x * 0.5f);
    const float gz = 2.0f * std::floor(z * 0.5f);
    const float fx = clamp01((x - gx) * 0.5f);
    const float fz = clamp01((z - gz) * 0.5f);
    const float h00 = H(gx, gz);
    const float h11 = H(gx + 2.0f, gz + 2.0f);
    if (fx > fz) {
        const float h10 = H(gx + 2.0f, gz);
        return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
    }
    const float h01 = H(gx, gz + 2.0f);
    return h00 + (h01 - h00) * fz + (h11 - h01) * fx;
}

}  // namespace tw
