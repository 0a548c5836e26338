#pragma once
// The hand-built box lists of the fixed arenas (temple courtyard, forest
// void, crypt cells, elemental dungeon rooms, graveyard hub), built from
// constants and a few rules on every call, and the single entry that also
// assembles the biome island from its biome row and seed.
#include <array>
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

// The scatter colliders of the forest void, the graveyard hub and the
// biome islands, remembered by a cache its owner keeps (a region, the
// client's world): eight slots, refilled round robin on a miss.
struct ScatterBoxCacheSlot {
    uint8_t valid = 0;
    uint8_t arena = 0;
    uint8_t biome = 0;   // biome islands only; 0 otherwise
    uint64_t seed = 0;   // biome islands only; 0 otherwise
    std::vector<ScatterColliderBox> boxes;
};
struct ScatterBoxCache {
    std::array<ScatterBoxCacheSlot, 8> slots{};
    uint64_t misses = 0;  // misses so far; the next one refills slot misses % 8
    int last_slot = -1;   // the slot that served the last call
};

// The scatter colliders of an arena (any other arena: an empty list). The
// reference stays valid until the same cache misses eight more times.
const std::vector<ScatterColliderBox>& cached_arena_scatter_boxes(ScatterBoxCache& cache, ArenaId arena,
                                                                  IslandBiome biome, uint64_t seed);

namespace arena_box_detail {

// The hub island's fixed prop seed (scattered as the home-fjord biome).
constexpr uint64_t kHubIslandPropSeed = 0x86B4AA00D00D0001ull;

}  // namespace arena_box_detail
}  // namespace tw
