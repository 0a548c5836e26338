// Interim form of the terrain queries (world layout and terrain queries):
// replaced when that subsystem is built. The biome table, the trail centre
// line, the trail weight, the 2 m lattice rule, the flora normal and the box of
// the pirates' cove are the real rules; the island and home heights are smooth
// stand-in domes, the waterfall cavern and the home roads are absent, and the
// cove's spiral tunnel, alcove and throat are left out.
#include "shared/ecology/interim_terrain.h"

#include <algorithm>
#include <cmath>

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

float clamp01(float t) { return t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f; }
float smooth(float a, float b, float v) {
    const float t = clamp01((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

template <class H>
float lattice_height(const H& h, float x, float z) {
    const float gx = 2.0f * std::floor(x * 0.5f);
    const float gz = 2.0f * std::floor(z * 0.5f);
    const float fx = clamp01((x - gx) * 0.5f);
    const float fz = clamp01((z - gz) * 0.5f);
    const float h00 = h(gx, gz);
    const float h11 = h(gx + 2.0f, gz + 2.0f);
    if (fx > fz) {
        const float h10 = h(gx + 2.0f, gz);
        return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
    }
    const float h01 = h(gx, gz + 2.0f);
    return h00 + (h01 - h00) * fz + (h11 - h01) * fx;
}

}  // namespace

const IslandBiomeConfig& island_biome_config(IslandBiome biome) {
    return kCfgs[static_cast<uint8_t>(biome) % 5u];
}

float sample_island_height(uint64_t seed, IslandBiome biome, float x, float z) {
    if (static_cast<uint8_t>(biome) == 0) return sample_starter_vertex_height(x, z);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float e = static_cast<float>(seed & 0xFFu) * 0.01f;
    const float r = std::sqrt(x * x + z * z) / (row.radius + 2.0f);
    return 12.0f * (1.0f - r * r) - 0.4f + 0.6f * std::sin(0.13f * x + e) * std::cos(0.11f * z);
}

float sample_starter_vertex_height(float x, float z) {
    const float r = std::sqrt(x * x + z * z) / 205.0f;
    return 30.0f * (1.0f - r * r) - 0.5f + 0.8f * std::sin(0.09f * x) * std::cos(0.07f * z);
}

float island_trail_path_weight(IslandBiome biome, float x, float z) {
    if (static_cast<uint8_t>(biome) == 0) return starter_island_road_or_plaza_weight(x, z);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    if (z < zs - 4.0f || z > ze + 2.0f) return 0.0f;
    const float trail = smooth(4.8f, 1.5f, std::fabs(x - detail::trail_center_x(biome, z)));
    const float fz = z - (ze - 12.0f);
    const float far_clearing = smooth(11.0f, 4.5f, std::sqrt(x * x + fz * fz));
    const float lz = z - zs;
    const float landing = smooth(9.5f, 4.0f, std::sqrt(x * x + lz * lz));
    return std::max(trail, std::max(far_clearing, landing));
}

bool is_in_waterfall_cavern_footprint(IslandBiome, float, float, float) { return false; }

float starter_island_road_or_plaza_weight(float, float) { return 0.0f; }

bool is_in_pirates_cove_footprint(float x, float z, float margin) {
    return x >= -154.0f - margin && x <= -38.0f + margin && z >= 8.0f - margin && z <= 67.0f + margin;
}

namespace detail {
float trail_center_x(IslandBiome biome, float z) {
    if (static_cast<uint8_t>(biome) != 0) {
        const IslandBiomeConfig& row = island_biome_config(biome);
        const float a = kPi * clamp01((row.trail_end_z - z) / (row.trail_end_z - row.trail_start_z));
        return std::sin(a) * std::sin(1.85f * a) * 12.0f;
    }
    const float a = kPi * clamp01((-18.2f - z) / 153.8f);
    return std::sin(a) * 11.5f * std::sin(1.5f * a);
}
}  // namespace detail

namespace flora_detail {

float sample_flora_terrain_height(IslandBiome biome, uint64_t seed, float x, float z) {
    if (static_cast<uint8_t>(biome) == 0) {
        return lattice_height([](float vx, float vz) { return sample_starter_vertex_height(vx, vz); }, x, z);
    }
    return lattice_height([&](float vx, float vz) { return sample_island_height(seed, biome, vx, vz); }, x, z);
}

Vec3 sample_flora_terrain_normal(IslandBiome biome, uint64_t seed, float x, float z) {
    float e = 0.85f;
    float ny = 1.7f;
    auto h = [&](float vx, float vz) {
        return static_cast<uint8_t>(biome) == 0 ? sample_starter_vertex_height(vx, vz)
                                                : sample_island_height(seed, biome, vx, vz);
    };
    if (static_cast<uint8_t>(biome) == 0) {
        e = 1.0f;
        ny = 2.0f;
    }
    const float dx = h(x - e, z) - h(x + e, z);
    const float dz = h(x, z - e) - h(x, z + e);
    const float len = std::sqrt(dx * dx + ny * ny + dz * dz);
    if (len <= 1e-6f) return {};
    return {dx / len, ny / len, dz / len};
}

}  // namespace flora_detail

}  // namespace tw
