// An island's underground spaces as one isosurface cave mesh: on the home
// island the forest spiral tunnel with its hillside and the waterfall cove; on
// a biome island the hillside tunnel mouth and the waterfall sea cavern. The
// mesh also takes over the terrain around each entrance, so the openings cut
// cleanly through the ground. Built once per island through a small cache.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "client/mesh/underground/subterranean_fields.h"

#include <array>
#include <cstdint>

namespace tw {

// The home island's fixed seed, which the cache uses for biome 0 whatever it
// is given.
constexpr uint64_t kHomeIslandSeed = 0x86B4AA00D00D0001ull;
// Detail scale the cache builds at (2/3 m fine cells).
constexpr float kSubterraneanCacheScale = 0.5f;
constexpr int kSubterraneanCacheSlots = 6;

// The seed a generation works with: seed, or one derived from the biome when
// seed is 0.
uint64_t effective_subterranean_seed(uint64_t seed, IslandBiome biome);

procgen::BiomeIslandSubterraneanSpec biome_island_subterranean_spec(uint64_t seed, IslandBiome biome);

// The fine pass's cell edge at a detail scale: 2/3 m up to 0.7, else the
// scale itself up to 1 m.
float subterranean_fine_cell(float scale);

CaveMesh generate_island_subterranean_mesh(uint64_t seed, IslandBiome biome, float scale);

// The same mesh under the name the hillside cave mouth's tools look for.
inline CaveMesh generate_hillside_cave_mouth_mesh(uint64_t seed, IslandBiome biome, float scale) {
    return generate_island_subterranean_mesh(seed, biome, scale);
}

// The island's mesh from a six-slot cache replaced in strict rotation. The
// reference stays valid until the slot is reused by a later miss; callers
// convert or copy it straight away. Main thread only.
const CaveMesh& cached_island_subterranean_mesh(uint64_t seed, IslandBiome biome);

namespace island_subterranean_detail {
struct SubterraneanMeshSlot {
    uint8_t used = 0;
    uint64_t seed = 0;
    IslandBiome biome = IslandBiome::HomeFjord;
    CaveMesh mesh;
};
struct SubterraneanCache {
    std::array<SubterraneanMeshSlot, kSubterraneanCacheSlots> slots;
    uint64_t counter = 0;  // misses so far; the next miss fills slot counter % slots
};
// The process's cache.
SubterraneanCache& cache();
// The seed a key is stored under (the home island's own for biome 0).
uint64_t cache_key_seed(uint64_t seed, IslandBiome biome);
}  // namespace island_subterranean_detail

}  // namespace tw
