#include "shared/scene/karst_metadata_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/collision/karst_cavern.h"

namespace tw::procgen {
namespace {

ProcgenDesc karst(uint64_t seed) { return ProcgenDesc{2, 1, static_cast<uint8_t>(seed & 3u), 0, 0, seed}; }

// Where desc sits in the cache, or -1.
int slot_of(const KarstMetadataCache& c, const ProcgenDesc& d) {
    for (int i = 0; i < kKarstMetadataCacheSlots; ++i) {
        const KarstMetadataCacheEntry& e = c.entries[i];
        if (e.valid && e.key == d) return i;
    }
    return -1;
}

bool same_metadata(const KarstCavernMetadata& a, const KarstCavernMetadata& b) {
    if (a.palette_variant != b.palette_variant || a.max_chamber_height != b.max_chamber_height) return false;
    if (a.crystal_beams.size() != b.crystal_beams.size() || a.skylights.size() != b.skylights.size() ||
        a.tubes.size() != b.tubes.size() || a.river_path.size() != b.river_path.size() ||
        a.marker_points.size() != b.marker_points.size()) {
        return false;
    }
    for (size_t i = 0; i < a.skylights.size(); ++i) {
        if (!(a.skylights[i].center == b.skylights[i].center) || a.skylights[i].radius != b.skylights[i].radius) {
            return false;
        }
    }
    for (size_t i = 0; i < a.river_path.size(); ++i) {
        if (!(a.river_path[i] == b.river_path[i])) return false;
    }
    return true;
}

KarstCavernMetadata direct(const ProcgenDesc& d) {
    ProcgenLayout layout;
    KarstCavernMetadata m;
    build_karst_mega_cavern_with_meta(d, layout, m);
    return m;
}

TEST(KarstMetadataCache, FillOrderHitsAndLruEviction) {
    KarstMetadataCache c;
    const ProcgenDesc d[6] = {karst(11), karst(12), karst(13), karst(14), karst(15), karst(16)};
    EXPECT_EQ(c.builds, 0u);
    // An empty cache fills entries 3, 2, 1, 0 in turn.
    for (int i = 0; i < 4; ++i) {
        cached_karst_cavern_metadata(c, d[i]);
        EXPECT_EQ(slot_of(c, d[i]), 3 - i);
    }
    EXPECT_EQ(c.builds, 4u);
    // A hit builds nothing, returns the same object and refreshes last_use.
    const KarstCavernMetadata* m1 = &cached_karst_cavern_metadata(c, d[1]);
    EXPECT_EQ(m1, &c.entries[2].metadata);
    EXPECT_EQ(c.entries[2].last_use, 5u);
    EXPECT_EQ(c.clock, 5u);
    EXPECT_EQ(c.builds, 4u);
    // The fifth descriptor replaces the least recently used: d[0] in entry 3.
    cached_karst_cavern_metadata(c, d[4]);
    EXPECT_EQ(slot_of(c, d[4]), 3);
    EXPECT_EQ(slot_of(c, d[0]), -1);
    EXPECT_EQ(c.entries[3].last_use, 6u);
    // Next out is d[2] (d[1] was refreshed); asking d[0] again builds it there.
    cached_karst_cavern_metadata(c, d[0]);
    EXPECT_EQ(slot_of(c, d[0]), 1);
    EXPECT_EQ(slot_of(c, d[2]), -1);
    EXPECT_EQ(c.builds, 6u);
    // The cached metadata equals a direct build, and stays put while hit.
    EXPECT_TRUE(same_metadata(cached_karst_cavern_metadata(c, d[0]), direct(d[0])));
    EXPECT_EQ(&cached_karst_cavern_metadata(c, d[1]), m1);
    EXPECT_FALSE(cached_karst_cavern_metadata(c, d[0]).skylights.empty());
}

TEST(KarstMetadataCache, KeyFieldsAndOtherKinds) {
    KarstMetadataCache c;
    // A descriptor of another kind caches empty metadata.
    const ProcgenDesc crypt{1, 1, 0, 0, 0, 5};
    const KarstCavernMetadata& m = cached_karst_cavern_metadata(c, crypt);
    EXPECT_TRUE(m.crystal_beams.empty());
    EXPECT_TRUE(m.skylights.empty());
    EXPECT_TRUE(m.tubes.empty());
    EXPECT_TRUE(m.river_path.empty());
    EXPECT_TRUE(m.marker_points.empty());
    EXPECT_EQ(slot_of(c, crypt), 3);
    EXPECT_EQ(&cached_karst_cavern_metadata(c, crypt), &m);
    EXPECT_EQ(c.builds, 1u);
    // Every one of the six fields is part of the key.
    ProcgenDesc variants[6] = {crypt, crypt, crypt, crypt, crypt, crypt};
    variants[0].kind = 3;
    variants[1].depth = 2;
    variants[2].palette = 1;
    variants[3].spare = 1;
    variants[4].variant = 1;
    variants[5].seed = 6;
    for (const ProcgenDesc& v : variants) {
        const uint64_t before = c.builds;
        cached_karst_cavern_metadata(c, v);
        EXPECT_EQ(c.builds, before + 1);
    }
}

TEST(KarstMetadataCache, EachOwnerKeepsItsOwnCache) {
    // Several threads, each with its own cache, ask for overlapping
    // descriptors in different orders; each must see metadata equal to a
    // direct build and count its own builds.
    const ProcgenDesc d[3] = {karst(21), karst(22), karst(23)};
    const KarstCavernMetadata want[3] = {direct(d[0]), direct(d[1]), direct(d[2])};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            KarstMetadataCache c;
            for (int round = 0; round < 3; ++round) {
                for (int k = 0; k < 3; ++k) {
                    const int i = (k + t) % 3;
                    const KarstCavernMetadata& m = cached_karst_cavern_metadata(c, d[i]);
                    if (!same_metadata(m, want[i])) failures.fetch_add(1);
                }
            }
            // Three descriptors fit: each was built once in this cache.
            if (c.builds != 3u) failures.fetch_add(100);
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace tw::procgen
