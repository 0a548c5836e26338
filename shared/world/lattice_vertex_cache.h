#pragma once
// Exact vertex heights of the 2 m terrain lattices, remembered. The floor
// queries ask the same few vertices tick after tick, and one vertex of an
// island heightfield costs hundreds of nanoseconds; these return the very
// bits of the vertex function (each is a drop-in for it, at any argument)
// but answer a lattice vertex inside a fixed window from a table filled
// 16 x 16 vertices at a time on first touch. Anything else (points off the
// lattice, -0, NaN, far away) goes straight to the vertex function.
//
// The home island and the graveyard cavern are fixed: one table each,
// shared by every thread, filled lock-free (a thread finding a tile being
// filled by another computes its vertex directly). A great isle depends on
// (seed, biome): each thread keeps the tables of the last two it asked
// about, allocated once per thread and reused; no allocation once warm.
#include <cstdint>

#include "shared/base/ids.h"

namespace tw {

// sample_starter_vertex_height(x, z), bit for bit.
float starter_vertex_height_cached(float x, float z);
// sample_sub_graveyard_cavern_vertex_y(x, z), bit for bit.
float sub_graveyard_cavern_vertex_y_cached(float x, float z);
// sample_island_height(seed, biome, x, z), bit for bit.
float island_vertex_height_cached(uint64_t seed, IslandBiome biome, float x, float z);

}  // namespace tw
