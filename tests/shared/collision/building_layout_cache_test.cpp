// The solved-layout cache of live buildings: hits on an unchanged record,
// solves again on any change, and gives the very bits of a direct solve.
#include "shared/collision/building_layout_cache.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "shared/world/building_spec.h"

namespace tw {
namespace {

// Plain == would call 0.0f and -0.0f equal and a NaN different from itself. Neither suits a test
// for identical results.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool same_bits(const Vec3& a, const Vec3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// Field by field, floats by bit pattern.
bool same_boxes(const std::vector<procgen::BuildingColliderBox>& a,
                const std::vector<procgen::BuildingColliderBox>& b) {
    // Guards the b[i] below, which is indexed by the size of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const procgen::BuildingColliderBox& p = a[i];
        const procgen::BuildingColliderBox& q = b[i];
        if (!same_bits(p.center, q.center) || !same_bits(p.half, q.half) || !same_bits(p.color, q.color) ||
            !same_bits(p.rotation.x, q.rotation.x) || !same_bits(p.rotation.y, q.rotation.y) ||
            !same_bits(p.rotation.z, q.rotation.z) || !same_bits(p.rotation.w, q.rotation.w) || p.post != q.post ||
            p.walkable != q.walkable || p.ramp != q.ramp || p.storey != q.storey || p.roof != q.roof ||
            p.part_slot != q.part_slot) {
            return false;
        }
    }
    return true;
}

// The reference result, solved with no cache involved. The arguments must match those given to the
// cached call, or the comparison says nothing about the cache.
std::vector<procgen::BuildingColliderBox> direct(const DestructibleBuildingNet& r, ArenaId a, IslandBiome b,
                                                 uint64_t seed) {
    return procgen::solve_building_layout(make_destructible_building_spec(r, a, b, seed, 0.0f)).boxes;
}

// Everything but the id is fixed, so two houses with different ids are records that differ in that
// one field. The tests below use this to make as many distinct keys as they need.
DestructibleBuildingNet settlement_house(uint16_t id) {
    DestructibleBuildingNet r;
    r.id = id;
    r.kind = 224;
    r.position = Vec3{3.0f, 1.0f, 4.0f};
    r.half_extents = Vec3{4.0f, 3.0f, 4.0f};
    r.yaw = 0.4f;
    r.destructible_byte = 255;
    r.hit_points = 1000;
    r.destructible_word = 1000;
    return r;
}

constexpr ArenaId kIsland = ArenaId::BiomeIsland;
constexpr IslandBiome kEarth = IslandBiome::Earth;

TEST(BuildingLayoutCache, UnchangedRecordHitsWithTheSameBits) {
    BuildingLayoutCache c;
    const DestructibleBuildingNet r = settlement_house(7);
    // Held by reference on purpose: its address is compared with the later results.
    const auto& first = cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(same_boxes(first, direct(r, kIsland, kEarth, 9)));
    EXPECT_EQ(c.solves, 1u);
    // A miss counts as a solve and not as a hit, so the two counters together give the number of
    // calls: 1 + 0 here, 1 + 5 after the loop.
    EXPECT_EQ(c.hits, 0u);
    for (int tick = 0; tick < 5; ++tick) {
        const DestructibleBuildingNet copy = r;  // an equal record, as a new snapshot brings it
        // The same address shows that the stored vector itself is handed out. Equal contents alone
        // would also pass if the cache had solved again.
        EXPECT_EQ(&cached_building_layout_boxes(c, copy, kIsland, kEarth, 9), &first);
    }
    EXPECT_EQ(c.solves, 1u);
    EXPECT_EQ(c.hits, 5u);
}

// Each case changes one field of a cached record and expects a second solve. It does not ask for
// different boxes, since a field may be part of the key without altering the parts. A new field in
// the key needs a case of its own here.
TEST(BuildingLayoutCache, AnyChangedFieldSolvesAgain) {
    // A lambda without captures converts to a plain function pointer, so the cases need no
    // std::function. A lambda with a capture would not compile in this table.
    struct Case { const char* name; void (*change)(DestructibleBuildingNet&); };
    const Case cases[] = {
        {"damage: part health levels", [](DestructibleBuildingNet& r) { r.destructible_value = 0x5555u; }},
        {"damage: integrity", [](DestructibleBuildingNet& r) { r.destructible_word = 400; }},
        {"progress", [](DestructibleBuildingNet& r) { r.destructible_byte = 120; }},
        {"not finished flag", [](DestructibleBuildingNet& r) { r.flags = 8; }},
        {"ruined flag", [](DestructibleBuildingNet& r) { r.flags = 16; }},
        {"material", [](DestructibleBuildingNet& r) { r.material = 1; }},
        {"kind", [](DestructibleBuildingNet& r) { r.kind = 225; }},
        {"spec kind", [](DestructibleBuildingNet& r) { r.spec_kind = 3; }},
        {"weathering floor", [](DestructibleBuildingNet& r) { r.layout_fraction = 200; }},
        {"hit points", [](DestructibleBuildingNet& r) { r.hit_points = 1200; }},
        {"id", [](DestructibleBuildingNet& r) { r.id = 8; }},
        {"moved", [](DestructibleBuildingNet& r) { r.position.x = 3.5f; }},
        {"resized", [](DestructibleBuildingNet& r) { r.half_extents.z = 5.0f; }},
        {"turned", [](DestructibleBuildingNet& r) { r.yaw = 0.5f; }},
    };
    for (const Case& k : cases) {
        // A fresh cache for each case keeps the expected count at exactly 2, whatever the cases
        // before it did.
        BuildingLayoutCache c;
        const DestructibleBuildingNet before = settlement_house(7);
        (void)cached_building_layout_boxes(c, before, kIsland, kEarth, 9);
        DestructibleBuildingNet after = before;
        k.change(after);
        const auto& got = cached_building_layout_boxes(c, after, kIsland, kEarth, 9);
        EXPECT_EQ(c.solves, 2u) << k.name;
        // Compared before the next cached call, while the returned reference is certain to be the
        // entry for the changed record.
        EXPECT_TRUE(same_boxes(got, direct(after, kIsland, kEarth, 9))) << k.name;
        // Both records stay cached side by side.
        (void)cached_building_layout_boxes(c, before, kIsland, kEarth, 9);
        // The count stays at 2 because the old record is found again. A cache of one entry would
        // be at 3 here.
        EXPECT_EQ(c.solves, 2u) << k.name;
    }
    // The place the layout is solved for is part of the key too.
    BuildingLayoutCache c;
    // The four calls share one record. The last three each differ from the first in one argument:
    // seed 10 for 9, then another biome, then another arena, which makes four keys and four
    // solves.
    const DestructibleBuildingNet r = settlement_house(7);
    (void)cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    (void)cached_building_layout_boxes(c, r, kIsland, kEarth, 10);
    (void)cached_building_layout_boxes(c, r, kIsland, IslandBiome::Fire, 9);
    (void)cached_building_layout_boxes(c, r, ArenaId::GraveyardHub, kEarth, 9);
    EXPECT_EQ(c.solves, 4u);
}

TEST(BuildingLayoutCache, ChangedRecordsChangeTheSolvedParts) {
    // A build in progress and a move change the parts of an island
    // building: a cache that missed them would push bodies out of walls that
    // are not there.
    BuildingLayoutCache c;
    DestructibleBuildingNet whole = settlement_house(7);
    whole.kind = 1;
    // Copies, not references: more entries are added before the comparisons, and these must not
    // depend on where the cache keeps its vectors.
    const std::vector<procgen::BuildingColliderBox> a = cached_building_layout_boxes(c, whole, kIsland, kEarth, 9);
    DestructibleBuildingNet unfinished = whole;
    unfinished.destructible_byte = 60;
    // The same bit as in the "not finished flag" case above, set here together with a lower
    // progress.
    unfinished.flags = 8;
    const std::vector<procgen::BuildingColliderBox> b =
        cached_building_layout_boxes(c, unfinished, kIsland, kEarth, 9);
    EXPECT_FALSE(same_boxes(a, b));  // scaffolding stands while it is built
    const DestructibleBuildingNet house = settlement_house(8);
    DestructibleBuildingNet moved = house;
    // A quarter of a unit is enough: the key takes the position as it is, and the box centers are
    // compared bit for bit.
    moved.position.x += 0.25f;
    const std::vector<procgen::BuildingColliderBox> h = cached_building_layout_boxes(c, house, kIsland, kEarth, 9);
    const std::vector<procgen::BuildingColliderBox> d = cached_building_layout_boxes(c, moved, kIsland, kEarth, 9);
    ASSERT_FALSE(h.empty());
    EXPECT_FALSE(same_boxes(h, d));
    // One solve each for whole, unfinished, house and moved.
    EXPECT_EQ(c.solves, 4u);
    EXPECT_TRUE(same_boxes(cached_building_layout_boxes(c, whole, kIsland, kEarth, 9), a));
    // Asking for the first record again must hit, with three others stored after it, so the count
    // does not move.
    EXPECT_EQ(c.solves, 4u);
}

// The record is changed in place from step to step, so each part builds on the fields set before
// it: the NaN cases still carry the yaw of -0.0f.
TEST(BuildingLayoutCache, FloatKeysByBitPattern) {
    BuildingLayoutCache c;
    DestructibleBuildingNet r = settlement_house(7);
    r.yaw = 0.0f;
    (void)cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    r.yaw = -0.0f;  // equal as a number, another record as bits
    const auto& neg = cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    // A key compared with == would find the 0.0f entry and stay at 1.
    EXPECT_EQ(c.solves, 2u);
    EXPECT_TRUE(same_boxes(neg, direct(r, kIsland, kEarth, 9)));
    // A NaN field hits only the same NaN bits.
    r.position.y = std::bit_cast<float>(0x7FC00001u);
    (void)cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    (void)cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    // Three solves for four calls: 0.0f, -0.0f and the first NaN, whose repeat hits. With == a NaN
    // never equals itself, so such a record would be solved on every call and fill the cache with
    // copies.
    EXPECT_EQ(c.solves, 3u);
    // Another NaN with a different payload, so another key.
    r.position.y = std::bit_cast<float>(0x7FC00002u);
    (void)cached_building_layout_boxes(c, r, kIsland, kEarth, 9);
    EXPECT_EQ(c.solves, 4u);
}

// Fills the cache with ids from 0 up, so entry i holds id i, then checks which entry each further
// miss takes. Id 500 has to be new to the cache, so the capacity must not go above 500.
TEST(BuildingLayoutCache, EntriesAreCappedAndReplacedRoundRobin) {
    BuildingLayoutCache c;
    for (uint16_t id = 0; id < kBuildingLayoutCacheEntries; ++id) {
        (void)cached_building_layout_boxes(c, settlement_house(id), kIsland, kEarth, 9);
    }
    EXPECT_EQ(c.entries.size(), kBuildingLayoutCacheEntries);
    // Every id was a miss, and filling up evicted nothing.
    EXPECT_EQ(c.solves, kBuildingLayoutCacheEntries);
    // A full cache: the next miss replaces entry 0, the one after entry 1.
    (void)cached_building_layout_boxes(c, settlement_house(500), kIsland, kEarth, 9);
    EXPECT_EQ(c.entries.size(), kBuildingLayoutCacheEntries);
    EXPECT_EQ(c.entries[0].record.id, 500);
    // The index moved on by one, from entry 0 to entry 1.
    EXPECT_EQ(c.next_victim, 1u);
    (void)cached_building_layout_boxes(c, settlement_house(1), kIsland, kEarth, 9);  // still held
    EXPECT_EQ(c.solves, kBuildingLayoutCacheEntries + 1);
    (void)cached_building_layout_boxes(c, settlement_house(0), kIsland, kEarth, 9);  // evicted
    EXPECT_EQ(c.solves, kBuildingLayoutCacheEntries + 2);
    // Id 0 went into entry 1 and pushed out id 1, although id 1 had been asked for just before. A
    // hit does not protect an entry: the order is round robin and not least recently used.
    EXPECT_EQ(c.entries[1].record.id, 0);
}

}  // namespace
}  // namespace tw
