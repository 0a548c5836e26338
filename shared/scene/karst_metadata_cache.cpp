#include "shared/scene/karst_metadata_cache.h"

#include <utility>

#include "shared/collision/procgen_layout.h"

namespace tw::procgen {

const KarstCavernMetadata& cached_karst_cavern_metadata(KarstMetadataCache& c, const ProcgenDesc& desc) {
    const uint64_t now = ++c.clock;
    for (KarstMetadataCacheEntry& e : c.entries) {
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
    KarstMetadataCacheEntry& v = c.entries[victim];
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

}  // namespace tw::procgen
