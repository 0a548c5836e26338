#include "shared/scene/karst_metadata_cache.h"

#include <utility>

#include "shared/collision/procgen_layout.h"

namespace tw::procgen {
namespace {

struct CacheEntry {
    ProcgenDesc key{};
    KarstCavernMetadata metadata;
    uint64_t last_use = 0;
    bool valid = false;
};

struct KarstCache {
    CacheEntry entries[kKarstMetadataCacheSlots];
    uint64_t clock = 0;   // uses so far; only grows
    uint64_t builds = 0;  // misses that built (for tests)
};

KarstCache& thread_cache() {
    thread_local KarstCache s_cache;
    return s_cache;
}

}  // namespace

const KarstCavernMetadata& cached_karst_cavern_metadata(const ProcgenDesc& desc) {
    KarstCache& c = thread_cache();
    const uint64_t now = ++c.clock;
    for (CacheEntry& e : c.entries) {
        if (e.valid && e.key == desc) {
            e.last_use = now;
            return e.metadata;
        }
    }
    // Victim: an invalid entry or the least recently used, scanning upwards,
    // so an empty cache fills entries 3, 2, 1, 0 in turn.
    int victim = 0;
    for (int i = 1; i < kKarstMetadataCacheSlots; ++i) {
        if (!c.entries[i].valid || c.entries[i].last_use < c.entries[victim].last_use) victim = i;
    }
    CacheEntry& v = c.entries[victim];
    // Invalid until the build finishes: a throwing build leaves it so.
    v.valid = false;
    v.key = desc;
    KarstCavernMetadata meta;
    if (desc.kind == static_cast<uint8_t>(ProcgenKind::KarstCavern)) {
        ProcgenLayout layout;
        build_karst_mega_cavern_with_meta(desc, layout, meta);
    }
    ++c.builds;
    v.metadata = std::move(meta);
    v.last_use = c.clock;
    v.valid = true;
    return v.metadata;
}

KarstMetadataCacheSlotView karst_metadata_cache_slot_for_test(int slot) {
    if (slot < 0 || slot >= kKarstMetadataCacheSlots) return {};
    const CacheEntry& e = thread_cache().entries[slot];
    return {e.key, e.last_use, e.valid, &e.metadata};
}

uint64_t karst_metadata_cache_clock_for_test() { return thread_cache().clock; }
uint64_t karst_metadata_cache_builds_for_test() { return thread_cache().builds; }

}  // namespace tw::procgen
