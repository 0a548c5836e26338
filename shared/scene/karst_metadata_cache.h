#pragma once
// A cache of karst mega cavern metadata owned by its caller. Producing the
// metadata means generating the whole cavern, while the client's frame loop,
// cave mesh and lights ask for it several times a frame: the cache keeps the
// last four, least recently used out first. The owner (the client's world,
// a region) keeps it; nothing is shared, so no lock.
#include <cstdint>

#include "shared/collision/karst_cavern.h"
#include "shared/protocol/records.h"

namespace tw::procgen {

inline constexpr int kKarstMetadataCacheSlots = 4;

struct KarstMetadataCacheEntry {
    ProcgenDesc key{};
    KarstCavernMetadata metadata;
    uint64_t last_use = 0;  // the cache's clock at the entry's last use
    bool valid = false;
};

struct KarstMetadataCache {
    KarstMetadataCacheEntry entries[kKarstMetadataCacheSlots];
    uint64_t clock = 0;   // uses so far; only grows
    uint64_t builds = 0;  // misses that built
};

// The metadata of desc (empty for any kind but 2). The reference stays valid
// until its entry is replaced or the cache dies. A failed build (allocation)
// propagates and leaves the chosen entry invalid, so the next call builds
// again.
const KarstCavernMetadata& cached_karst_cavern_metadata(KarstMetadataCache& cache, const ProcgenDesc& desc);

}  // namespace tw::procgen
