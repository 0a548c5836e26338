/*
 * Answers a request with a linear scan for a valid entry with an equal key, and on a miss solves
 * the layout into a new or reused slot. Both paths return a reference into the cache's own
 * entries, so no boxes are copied.
 */
#include "shared/collision/building_layout_cache.h"

#include <bit>
#include <utility>

#include "shared/world/building_spec.h"

namespace tw {
namespace {

// With plain == a NaN yaw would not equal itself, so its record would miss and be solved again on
// every call.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool same_bits(const Vec3& a, const Vec3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// Every field, the floats by bit pattern; the id first, as it differs most often.
bool same_record(const DestructibleBuildingNet& a, const DestructibleBuildingNet& b) {
    return a.id == b.id && a.spec_kind == b.spec_kind && a.kind == b.kind && a.material == b.material &&
           a.flags == b.flags && same_bits(a.position, b.position) && same_bits(a.half_extents, b.half_extents) &&
           same_bits(a.yaw, b.yaw) && a.destructible_value == b.destructible_value &&
           a.destructible_word == b.destructible_word && a.destructible_byte == b.destructible_byte &&
           a.layout_fraction == b.layout_fraction && a.hit_points == b.hit_points;
}

}  // namespace

const std::vector<procgen::BuildingColliderBox>& cached_building_layout_boxes(BuildingLayoutCache& cache,
                                                                              const DestructibleBuildingNet& record,
                                                                              ArenaId arena, IslandBiome biome,
                                                                              uint64_t seed) {
    for (const BuildingLayoutCacheEntry& e : cache.entries) {
        if (e.valid && same_record(e.record, record) && e.arena == arena && e.biome == biome && e.seed == seed) {
            ++cache.hits;
            return e.boxes;
        }
    }
    BuildingLayoutCacheEntry* slot;
    if (cache.entries.size() < kBuildingLayoutCacheEntries) {
        // Reserving the full capacity once means later emplace_back calls don't move the entries
        // already held.
        if (cache.entries.capacity() < kBuildingLayoutCacheEntries) cache.entries.reserve(kBuildingLayoutCacheEntries);
        slot = &cache.entries.emplace_back();
    } else {
        slot = &cache.entries[cache.next_victim];
        // The index goes 0, 1, ... 63 and back to 0, since (63 + 1) % 64 is 0. A hit doesn't
        // change the order, so a busy entry is replaced in its turn too. It advances before the
        // solve, so a throw doesn't make the next miss take the same slot.
        cache.next_victim = (cache.next_victim + 1) % kBuildingLayoutCacheEntries;
    }
    // Invalid until the solve finishes: a solve that throws (allocation)
    // leaves the entry so.
    slot->valid = false;
    procgen::GeneratedBuildingLayout layout =
        procgen::solve_building_layout(make_destructible_building_spec(record, arena, biome, seed, 0.0f));
    // Only the boxes are kept; doors and sockets go with the local layout.
    slot->boxes = std::move(layout.boxes);
    slot->record = record;
    slot->arena = arena;
    slot->biome = biome;
    slot->seed = seed;
    slot->valid = true;
    ++cache.solves;
    return slot->boxes;
}

}  // namespace tw
