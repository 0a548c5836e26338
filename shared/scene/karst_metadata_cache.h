#pragma once
// Per-thread cache of karst mega cavern metadata. Producing the metadata
// means generating the whole cavern, while the client's frame loop, cave mesh
// and lights ask for it several times a frame: each thread keeps its last
// four, least recently used out first. No lock; nothing is shared.
#include <cstdint>

#include "shared/collision/karst_cavern.h"
#include "shared/protocol/records.h"

namespace tw::procgen {

inline constexpr int kKarstMetadataCacheSlots = 4;

// The metadata of desc (empty for any kind but 2). The reference stays valid
// on the calling thread until its entry is replaced or the thread ends; it
// must not be used on another thread. A failed build (allocation) propagates
// and leaves the chosen entry invalid, so the next call builds again.
const KarstCavernMetadata& cached_karst_cavern_metadata(const ProcgenDesc& desc);

// What one entry of the calling thread's cache holds, for tests.
struct KarstMetadataCacheSlotView {
    ProcgenDesc key{};
    uint64_t last_use = 0;
    bool valid = false;
    const KarstCavernMetadata* metadata = nullptr;
};
KarstMetadataCacheSlotView karst_metadata_cache_slot_for_test(int slot);
// The calling thread's use counter and the number of builds it made.
uint64_t karst_metadata_cache_clock_for_test();
uint64_t karst_metadata_cache_builds_for_test();

}  // namespace tw::procgen
