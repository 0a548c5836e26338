#pragma once
// The hand-built box lists of the fixed arenas (temple courtyard, forest
// void, crypt cells, elemental dungeon rooms, graveyard hub), built from
// constants and a few rules on every call, and the single entry that also
// assembles the biome island from its biome row and seed.
#include <cstdint>
#include <vector>

#include "shared/collision/arena_box.h"
#include "shared/base/ids.h"

namespace tw {

// with_buildings matters only for the graveyard hub (and its fallback for
// every value not listed): the five fixed buildings' solved parts are
// inserted after the quartermaster's stall and after the beached ship.
// The biome island is not built here; it yields the hub list like any other
// unlisted value.
std::vector<ArenaBox> build_arena_static_boxes(ArenaId arena, bool with_buildings);

// Box list of any arena. For the biome island: pier, jetty (biomes 1-4), the
// eight-box cave throat, the generated buildings when asked, then the prop
// colliders. The seed is used unchanged (callers holding 0 for a biome
// island substitute the biome's default seed first).
std::vector<ArenaBox> build_arena_static_boxes_ext(ArenaId arena, IslandBiome biome, uint64_t seed,
                                                   bool with_buildings);

// The per-thread scatter colliders of the forest void, the graveyard hub and
// the biome islands (any other arena: an empty list). Eight slots per thread,
// refilled round robin on a miss; the reference stays valid until the same
// thread misses eight more times.
const std::vector<ScatterColliderBox>& cached_arena_scatter_boxes(ArenaId arena, IslandBiome biome, uint64_t seed);

namespace arena_box_detail {

// The hub island's fixed prop seed (scattered as the home-fjord biome).
constexpr uint64_t kHubIslandPropSeed = 0x86B4AA00D00D0001ull;

// Index of the cache slot that served the last call on this thread, and the
// thread's miss count; for tests of the eviction order.
int last_scatter_cache_slot_for_test();
uint64_t scatter_cache_misses_for_test();

}  // namespace arena_box_detail
}  // namespace tw
