// Interim form of the terrain queries (world layout and terrain queries):
// replaced when that subsystem is built. The trail weight, the flora mesh
// height (the 2 m lattice rule) and the flora normal are the real rules; the
// island and home heights are smooth stand-in domes, and the waterfall cavern
// and the home roads are absent.
#include "shared/ecology/interim_terrain.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

template <class H>
float lattice_height(const H& h, float x, float z) {
    return sample_lattice_2m(h, x, z);
}

}  // namespace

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
    const float trail = smoothstep(4.8f, 1.5f, std::fabs(x - detail::trail_center_x(biome, z)));
    const float fz = z - (ze - 12.0f);
    const float far_clearing = smoothstep(11.0f, 4.5f, std::sqrt(x * x + fz * fz));
    const float lz = z - zs;
    const float landing = smoothstep(9.5f, 4.0f, std::sqrt(x * x + lz * lz));
    return std::max(trail, std::max(far_clearing, landing));
}

bool is_in_waterfall_cavern_footprint(IslandBiome, float, float, float) { return false; }

float starter_island_road_or_plaza_weight(float, float) { return 0.0f; }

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
