// Island resource nodes and obstacles.
#include "shared/world/island_content.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"
#include "shared/world/world_test_support.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using island_detail::in_landing_corridor;

using ::tw::world_test::biome;
using ::tw::testing::bits;
// Repeats the rule for replacing seed 0, so the tests can name the default outright. Biome 0 gives
// 0x7E860001.
uint64_t default_seed(int b) { return static_cast<uint64_t>(b) * 977u + 0x7E860001u; }

// Seed 0 takes the default path. The last two use bits above the lower 32, so a generator that cut
// the seed to 32 bits would work from different values.
constexpr uint64_t kSeeds[] = {0, 1, 42, 0x5EEDF00Dull, 0xFFFFFFFFFFFFFFFFull, 0x86B4AA00D00D0001ull};

TEST(LandingCorridor, LegsAndEndBounds) {
    // Leg B direction and a point far along it.
    const float bx = 0.58103514f;
    const float bz = -0.8138785f;
    struct Case {
        const char* name;
        float x, z, half_width;
        bool inside;
    };
    // The cases come in pairs that close in on a limit: 0.6 and 0.7 behind the start, 6.15 and 6.2
    // beside leg A, 8.7 and 8.9 along leg B. The points across leg B are offset along (0.8138785,
    // 0.58103514), which is perpendicular to its direction, so 6.0 and 6.3 are true distances from
    // the line.
    const Case cases[] = {
        {"landing point", 0.0f, 0.0f, 6.15f, true},
        {"0.6 behind the start", 0.0f, 0.6f, 6.15f, true},
        {"0.7 behind the start", 0.0f, 0.7f, 6.15f, false},
        {"beside leg A at the half width", 6.15f, -3.0f, 6.15f, true},
        {"beside leg A past the half width", 6.2f, -3.0f, 6.15f, false},
        {"wider band takes it", 6.2f, -3.0f, 6.75f, true},
        {"on leg B at 5 m", 5.0f * bx, -6.0f + 5.0f * bz, 6.15f, true},
        {"leg B overshoot 8.7", 8.7f * bx, -6.0f + 8.7f * bz, 6.15f, true},
        {"leg B overshoot 8.9", 8.9f * bx, -6.0f + 8.9f * bz, 6.15f, false},
        {"across leg B at 6", 4.0f * bx + 6.0f * 0.8138785f, -6.0f + 4.0f * bz + 6.0f * 0.58103514f, 6.15f, true},
        {"across leg B at 6.3", 4.0f * bx + 6.3f * 0.8138785f, -6.0f + 4.0f * bz + 6.3f * 0.58103514f, 6.15f, false},
        {"far away", 40.0f, 40.0f, 6.15f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(in_landing_corridor(c.x, c.z, 0.0f, 0.0f, c.half_width), c.inside) << c.name;
        // The corridor moves with its landing point.
        EXPECT_EQ(in_landing_corridor(c.x - 6.0f, c.z + 38.0f, -6.0f, 38.0f, c.half_width), c.inside) << c.name;
    }
}

TEST(IslandNodes, SeedZeroIsTheBiomeDefault) {
    // Whole lists are compared, so ids, order and positions must agree, not just the number of
    // entries.
    for (int b = 0; b <= 7; ++b) {
        EXPECT_EQ(generate_island_nodes(0, biome(b)), generate_island_nodes(default_seed(b), biome(b))) << b;
        EXPECT_EQ(generate_island_obstacles(0, biome(b)), generate_island_obstacles(default_seed(b), biome(b))) << b;
    }
    // The raw biome value enters the default: biome 7 reads row 2 but does not share its seed.
    EXPECT_NE(default_seed(7), default_seed(2));
}

TEST(IslandNodes, HomeIslandRingAndFixedNodes) {
    struct Fixed {
        uint16_t id;
        uint8_t kind;
        float x, z;
        bool terrain;
    };
    // The last six nodes are fixed and the same for the seeds tried here. Where terrain is false
    // the node stands at a height of 0.8 instead of on the sampled ground.
    const Fixed fixed[] = {{15, 7, -26.5f, 48.5f, true},  {16, 12, 27.5f, 50.5f, true}, {17, 1, -24.0f, 41.5f, true},
                           {18, 7, -64.5f, 40.5f, false}, {19, 12, -62.0f, 46.2f, false}, {20, 1, -51.0f, 24.5f, false}};
    for (uint64_t seed : kSeeds) {
        const std::vector<ResourceNodeNet> nodes = generate_island_nodes(seed, IslandBiome::HomeFjord);
        ASSERT_GE(nodes.size(), 6u);
        ASSERT_LE(nodes.size(), 20u);
        // The fixed nodes end the list, so what precedes them is the ring. It has at most 14
        // entries, which gives the limit of 20.
        const size_t ring = nodes.size() - 6;
        uint16_t last = 0;
        for (size_t i = 0; i < ring; ++i) {
            const ResourceNodeNet& n = nodes[i];
            EXPECT_GT(n.id, last);
            EXPECT_LE(n.id, 14);
            last = n.id;
            // The kind follows the id and not the place in the list. Ids may have gaps, so a node
            // with id 5 has kind 4 % 3 = 1 even when it comes third.
            EXPECT_EQ(n.kind, (n.id - 1) % 3);
            EXPECT_GE(n.pos.x, -26.0f);
            EXPECT_LE(n.pos.x, 92.0f);
            EXPECT_GE(n.pos.z, -182.0f);
            EXPECT_LE(n.pos.z, -48.0f);
            EXPECT_GE(n.pos.y, 0.8f);
            EXPECT_LE(starter_island_road_or_plaza_weight(n.pos.x, n.pos.z), 0.15f);
            // The height must equal the mesh surface at the node's final x and z. Moving a node
            // after sampling its height would break this.
            EXPECT_EQ(bits(n.pos.y), bits(sample_starter_island_height(n.pos.x, n.pos.z)));
            EXPECT_EQ(n.remaining, 0.0f);
        }
        for (size_t k = 0; k < 6; ++k) {
            const ResourceNodeNet& n = nodes[ring + k];
            const Fixed& f = fixed[k];
            EXPECT_EQ(n.id, f.id);
            EXPECT_EQ(n.kind, f.kind);
            EXPECT_EQ(n.pos.x, f.x);
            EXPECT_EQ(n.pos.z, f.z);
            EXPECT_EQ(bits(n.pos.y), bits(f.terrain ? sample_starter_island_height(f.x, f.z) : 0.8f));
            EXPECT_EQ(n.remaining, 0.0f);
        }
    }
}

TEST(IslandNodes, BiomeIslandRingAndTrailNodes) {
    size_t total_trail = 0;
    for (int b = 1; b <= 5; ++b) {
        const IslandBiomeConfig& row = island_biome_config(biome(b));
        for (uint64_t seed : kSeeds) {
            // The generator takes the raw seed, but the heights below are looked up with the
            // resolved one, so that they describe the same terrain.
            const uint64_t s = island_effective_seed(seed, biome(b));
            const std::vector<ResourceNodeNet> nodes = generate_island_nodes(seed, biome(b));
            // The limit is 14 ring nodes plus 3 beside the trail.
            ASSERT_LE(nodes.size(), 17u);
            uint16_t last = 0;
            // Trail ids start right after the ring's id range, even when the ring itself holds
            // fewer than 14 nodes.
            uint16_t next_trail = 15;
            for (const ResourceNodeNet& n : nodes) {
                EXPECT_GT(n.id, last);
                last = n.id;
                EXPECT_EQ(n.remaining, 0.0f);
                EXPECT_EQ(bits(n.pos.y), bits(flora_detail::sample_flora_terrain_height(biome(b), s, n.pos.x, n.pos.z)));
                if (n.id <= 14) {
                    // The biome's own kind comes first in a cycle of four. Ids 1, 5, 9 and 13 get
                    // it, while id 6 gets entry 5 % 4 = 1.
                    const uint8_t want[4] = {static_cast<uint8_t>(row.node_kind), 1, 0, 2};
                    EXPECT_EQ(n.kind, want[(n.id - 1) % 4]);
                    EXPECT_GE(n.pos.y, 0.8f);
                    EXPECT_FALSE(is_in_waterfall_cavern_footprint(biome(b), n.pos.x, n.pos.z, 8.0f));
                    EXPECT_FALSE(in_landing_corridor(n.pos.x, n.pos.z, 0.0f, row.trail_start_z, 6.15f));
                    // Pushed off the trail: 4.5 m clear of its centre line (or moved 5.2 from it).
                    EXPECT_GE(std::fabs(n.pos.x - detail::trail_center_x(biome(b), n.pos.z)), 0.7f - 1e-4f);
                } else {
                    // Trail-side ids never have gaps; the kinds keep their table order.
                    EXPECT_EQ(n.id, next_trail++);
                    EXPECT_TRUE(n.kind == 7 || n.kind == 12 || n.kind == 1);
                    EXPECT_GE(n.pos.y, 0.75f);
                    EXPECT_GE(std::fabs(n.pos.x - detail::trail_center_x(biome(b), n.pos.z)), 5.0f);
                    ++total_trail;
                }
            }
        }
    }
    // The trail checks above run only for nodes that exist, so at least one must have been seen
    // for them to mean anything.
    EXPECT_GT(total_trail, 0u);
}

TEST(IslandObstacles, CapsShapesAndClearances) {
    size_t rocks = 0;
    size_t trees = 0;
    for (int b = 0; b <= 5; ++b) {
        const IslandBiomeConfig& row = island_biome_config(biome(b));
        // The landing point depends on the biome, and the clearances below are measured from it on
        // the home island as well as on the others.
        const island_detail::PlanPoint land = island_detail::landing_point(biome(b));
        for (uint64_t seed : kSeeds) {
            const uint64_t s = island_effective_seed(seed, biome(b));
            const std::vector<IslandObstacle> obs = generate_island_obstacles(seed, biome(b));
            ASSERT_LE(obs.size(), 40u);
            for (const IslandObstacle& o : obs) {
                // The two shapes have separate size ranges that do not overlap: a rock is wider
                // and has a fixed height, a tree is thinner with a varying one.
                if (o.is_rock == 1) {
                    ++rocks;
                    EXPECT_EQ(o.height, 3.2f);
                    EXPECT_GE(o.radius, 1.05f);
                    EXPECT_LE(o.radius, 1.5f);
                } else {
                    ++trees;
                    EXPECT_EQ(o.is_rock, 0);
                    EXPECT_GE(o.radius, 0.68f);
                    EXPECT_LE(o.radius, 0.93f);
                    EXPECT_GE(o.height, 5.5f);
                    EXPECT_LE(o.height, 8.0f);
                }
                EXPECT_GE(o.pos.y, 0.85f);
                EXPECT_EQ(bits(o.pos.y), bits(flora_detail::sample_flora_terrain_height(biome(b), s, o.pos.x, o.pos.z)));
                // Landing needs a clear disc of 9.5 m in addition to the corridor, because the
                // corridor reaches just 6.15 m to its sides.
                EXPECT_GE(hypot_f(o.pos.x - land.x, o.pos.z - land.z), 9.5f);
                EXPECT_FALSE(in_landing_corridor(o.pos.x, o.pos.z, land.x, land.z, 6.15f));
                if (b == 0) {
                    EXPECT_GE(o.pos.z, -188.0f);
                    EXPECT_LE(o.pos.z, -46.0f);
                    EXPECT_GE(o.pos.x, -28.0f);
                    EXPECT_LE(starter_island_road_or_plaza_weight(o.pos.x, o.pos.z), 0.1f);
                } else {
                    // The end of the trail keeps a clear disc of 16 m around (0, trail_end_z).
                    EXPECT_GE(hypot_f(o.pos.x, o.pos.z - row.trail_end_z), 16.0f);
                    EXPECT_FALSE(is_in_waterfall_cavern_footprint(biome(b), o.pos.x, o.pos.z, 6.0f));
                    EXPECT_GE(std::fabs(o.pos.x - detail::trail_center_x(biome(b), o.pos.z)), 4.8f);
                }
            }
        }
    }
    // Both shapes occur, trees about twice as often.
    EXPECT_GT(rocks, 0u);
    EXPECT_GT(trees, rocks);
}

// ---------------------------------------------------------------------------
// Determinism and golden tables

TEST(IslandContent, IdenticalAcrossThreads) {
    // Bundles both lists so that one defaulted comparison covers them element by element.
    struct Lists {
        std::vector<ResourceNodeNet> nodes;
        std::vector<IslandObstacle> obstacles;
        bool operator==(const Lists&) const = default;
    };
    auto make = [](int b, uint64_t seed) { return Lists{generate_island_nodes(seed, biome(b)), generate_island_obstacles(seed, biome(b))}; };
    std::vector<Lists> want;
    // The expected lists are made on this thread before the others start. From then on the threads
    // just read them, so no lock is needed.
    for (int b = 0; b <= 4; ++b) want.push_back(make(b, 99));
    // There is one counter per thread, and a thread writes only its own. The vector must not be
    // resized while they run.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index t is captured by value because the loop goes on changing it. Adding it to b
        // makes the threads start on different biomes: thread 2 runs 2, 3, 4, 0, 1. Different
        // islands are therefore likely to be generated at the same time, which would expose shared
        // state.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round)
                for (int b = 0; b <= 4; ++b) mismatches[t] += make((b + t) % 5, 99) == want[(b + t) % 5] ? 0 : 1;
        });
    }
    // Joining comes before the counters are read, otherwise the read would race with the writers.
    for (std::thread& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

// A 64-bit FNV-1a hash: XOR with the byte first, then multiply. The result depends on the order of
// the bytes, so swapped records or fields change it.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void byte(uint8_t b) { h = (h ^ b) * 0x100000001b3ull; }
    // Feeds the low byte first by shifting, so the hash does not depend on the machine's byte
    // order.
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i))); }
    // Hashes the bit pattern, so even a change in the last bit or in the sign of a zero is
    // noticed.
    void f(float v) { u32(bits(v)); }
    void v3(const Vec3& v) { f(v.x); f(v.y); f(v.z); }
};

// The member order must match the rows of the included table and the print format in the golden
// test, because the rows are plain aggregate initialisers.
struct GoldenRow {
    uint64_t seed;
    uint8_t biome;
    uint32_t node_count;
    uint64_t node_hash;
    uint32_t obstacle_count;
    uint64_t obstacle_hash;
};
constexpr GoldenRow kGolden[] = {
#include "island_content_golden.inc"
};
// Changing this list or its order means the table has to be printed again, since rows are matched
// by position.
constexpr uint64_t kGoldenSeeds[] = {0, 1, 0x5EEDF00Dull};

// Reduces one island to two counts and two hashes. Nodes and obstacles are hashed apart, so a
// failure shows which generator changed.
GoldenRow golden_row(uint64_t seed, int b) {
    GoldenRow r{seed, static_cast<uint8_t>(b), 0, 0, 0, 0};
    Fnv hn;
    for (const ResourceNodeNet& n : generate_island_nodes(seed, biome(b))) {
        // The id goes in as four bytes and the kind as one. These widths and the order of the
        // calls are part of the stored hashes.
        hn.u32(n.id);
        hn.byte(n.kind);
        hn.v3(n.pos);
        hn.f(n.remaining);
        ++r.node_count;
    }
    Fnv ho;
    for (const IslandObstacle& o : generate_island_obstacles(seed, biome(b))) {
        ho.v3(o.pos);
        ho.f(o.radius);
        ho.f(o.height);
        ho.byte(o.is_rock);
        ++r.obstacle_count;
    }
    r.node_hash = hn.h;
    r.obstacle_hash = ho.h;
    return r;
}

TEST(IslandContentGolden, EverySeedAndBiomeBitForBit) {
    std::vector<GoldenRow> rows;
    for (uint64_t seed : kGoldenSeeds)
        for (int b = 0; b <= 5; ++b) rows.push_back(golden_row(seed, b));
    // Setting the environment variable prints rows in the form the table expects. The comparison
    // still runs afterwards, so the test goes on failing until the table has been replaced.
    if (std::getenv("TW_PRINT_GOLDEN")) {
        for (const GoldenRow& r : rows)
            std::printf("{0x%llxull, %u, %u, 0x%016llxull, %u, 0x%016llxull},\n", static_cast<unsigned long long>(r.seed),
                        r.biome, r.node_count, static_cast<unsigned long long>(r.node_hash), r.obstacle_count,
                        static_cast<unsigned long long>(r.obstacle_hash));
    }
    // Three seeds times six biomes make 18 rows, with the biome changing fastest: seed 1 with
    // biome 2 is row 8. The sizes must agree first, because the loop indexes the table by row
    // number.
    ASSERT_EQ(rows.size(), std::size(kGolden));
    for (size_t i = 0; i < rows.size(); ++i) {
        const GoldenRow& g = kGolden[i];
        const GoldenRow& r = rows[i];
        EXPECT_EQ(r.seed, g.seed);
        EXPECT_EQ(r.biome, g.biome);
        EXPECT_EQ(r.node_count, g.node_count) << "seed " << r.seed << " biome " << int(r.biome);
        EXPECT_EQ(r.node_hash, g.node_hash) << "seed " << r.seed << " biome " << int(r.biome);
        EXPECT_EQ(r.obstacle_count, g.obstacle_count) << "seed " << r.seed << " biome " << int(r.biome);
        EXPECT_EQ(r.obstacle_hash, g.obstacle_hash) << "seed " << r.seed << " biome " << int(r.biome);
    }
}

// The full records of one island of each kind, every bit spelled out.
struct NodeBits {
    uint16_t id;
    uint8_t kind;
    // Coordinates are stored as raw float bits, so no decimal conversion can blur the comparison.
    uint32_t x, y, z;
};
// Mirrors the order in which the spelled-out test prints an obstacle, so printed lines can be
// pasted into the table.
struct ObstacleBits {
    uint32_t x, y, z, radius, height;
    uint8_t is_rock;
};
constexpr NodeBits kHomeNodes[] = {
#include "island_nodes_home_golden.inc"
};
constexpr NodeBits kEarthNodes[] = {
#include "island_nodes_earth_golden.inc"
};
constexpr ObstacleBits kWindObstacles[] = {
#include "island_obstacles_wind_golden.inc"
};

// Complements the hashes: when one of these three lists changes, the failure names the record and
// the field. The remaining amount has no column in the node table, so the hashes above are what
// cover it for these islands.
TEST(IslandContentGolden, SpelledOutRecords) {
    const auto home = generate_island_nodes(0, IslandBiome::HomeFjord);
    const auto earth = generate_island_nodes(0, IslandBiome::Earth);
    const auto wind = generate_island_obstacles(0, IslandBiome::Wind);
    if (std::getenv("TW_PRINT_GOLDEN")) {
        // The list of pointers avoids copying the two vectors.
        for (const auto* list : {&home, &earth}) {
            std::printf("--\n");
            for (const ResourceNodeNet& n : *list)
                std::printf("{%u, %u, 0x%08x, 0x%08x, 0x%08x},\n", n.id, n.kind, bits(n.pos.x), bits(n.pos.y), bits(n.pos.z));
        }
        std::printf("--\n");
        for (const IslandObstacle& o : wind)
            std::printf("{0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, %u},\n", bits(o.pos.x), bits(o.pos.y), bits(o.pos.z),
                        bits(o.radius), bits(o.height), o.is_rock);
    }
    // The stored array arrives as a pointer, so its length is passed along. A failed ASSERT leaves
    // just this lambda, which means that the other lists are still checked.
    auto check_nodes = [](const std::vector<ResourceNodeNet>& got, const NodeBits* want, size_t n) {
        ASSERT_EQ(got.size(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[i].id, want[i].id) << i;
            EXPECT_EQ(got[i].kind, want[i].kind) << i;
            EXPECT_EQ(bits(got[i].pos.x), want[i].x) << i;
            EXPECT_EQ(bits(got[i].pos.y), want[i].y) << i;
            EXPECT_EQ(bits(got[i].pos.z), want[i].z) << i;
        }
    };
    check_nodes(home, kHomeNodes, std::size(kHomeNodes));
    check_nodes(earth, kEarthNodes, std::size(kEarthNodes));
    // Guards the loop below, which is bounded by the generated list and would otherwise read past
    // the end of a shorter table.
    ASSERT_EQ(wind.size(), std::size(kWindObstacles));
    for (size_t i = 0; i < wind.size(); ++i) {
        const ObstacleBits& w = kWindObstacles[i];
        EXPECT_EQ(bits(wind[i].pos.x), w.x) << i;
        EXPECT_EQ(bits(wind[i].pos.y), w.y) << i;
        EXPECT_EQ(bits(wind[i].pos.z), w.z) << i;
        EXPECT_EQ(bits(wind[i].radius), w.radius) << i;
        EXPECT_EQ(bits(wind[i].height), w.height) << i;
        EXPECT_EQ(wind[i].is_rock, w.is_rock) << i;
    }
}

}  // namespace
}  // namespace tw
