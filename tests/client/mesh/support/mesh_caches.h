// The cave and floor caches of the mesh builders, looked into and emptied by
// the tests of their rotation and first build.
#pragma once

#include "client/mesh/underground/island_subterranean.h"
#include "client/mesh/underground/mine_breach_mesh.h"
#include "client/mesh/underground/pirates_cove.h"

#include <cstdint>
#include <vector>

namespace tw {

// The slot an island's key sits in, or -1.
inline int subterranean_cache_slot_for_test(uint64_t seed, IslandBiome biome) {
    using namespace island_subterranean_detail;
    const SubterraneanCache& c = cache();
    const uint64_t key = cache_key_seed(seed, biome);
    for (int i = 0; i < kSubterraneanCacheSlots; ++i)
        if (c.slots[i].used != 0 && c.slots[i].biome == biome && c.slots[i].seed == key) return i;
    return -1;
}

// Empties the island cache and restarts the rotation.
inline void reset_subterranean_cache_for_test() { island_subterranean_detail::cache() = {}; }

// The slot a breach's key sits in, or -1.
inline int mine_breach_cache_slot_for_test(const Vec3& anchor, uint16_t iron_remaining, uint64_t seed) {
    using namespace mine_breach_detail;
    const Cache& c = breach_cache();
    for (int i = 0; i < kMineBreachCacheSlots; ++i)
        if (slot_hits(c.slots[i], anchor, iron_remaining != 0 ? 1 : 0, defaulted_seed(seed))) return i;
    return -1;
}

// Empties the breach cache and restarts the rotation.
inline void reset_mine_breach_cache_for_test() { mine_breach_detail::breach_cache() = {}; }

// The cached cavern floor chunks (empty until the first call the filter lets through).
inline const std::vector<MeshBatch::SpatialMeshChunk>& cavern_floor_chunks_for_test() {
    return under_graveyard_detail::floor_cache();
}

// Empties the floor cache.
inline void clear_cavern_floor_for_test() { under_graveyard_detail::floor_cache().clear(); }

}  // namespace tw
