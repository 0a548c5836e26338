// Island prop scatter and the fractured-rock rule.
#include "shared/world/island_props.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"
#include "support/same_bits.h"
#include "shared/world/world_test_support.h"

namespace tw {
namespace {

using ::tw::world_test::biome;
using ::tw::testing::bits;
using ::tw::world_test::kit;

// Runs the scatter on an empty list, so index 0 is the first obstacle prop. At level -1 the ground
// cover target is 0 and the result holds solid props alone; levels from 0 up append cover behind
// them. The tests use this split to find where one group ends and the next begins.
std::vector<PlacedWorldProp> scatter(uint64_t seed, int b, int32_t level) {
    std::vector<PlacedWorldProp> out;
    scatter_island_props(seed, biome(b), level, out);
    return out;
}

// Height is left out on purpose: the spacing rule is measured on the x/z plane, so two props on a
// steep slope count as close even when their y values differ a lot.
float plan_distance(const Vec3& a, const Vec3& b) { return hypot_f(a.x - b.x, a.z - b.z); }

// Recomputes the roll g for each seed and index, then looks up the expected kit in its own band
// tables. A change to the hash inputs, the band limits or the kit order shows up as a kit
// mismatch.
TEST(FracturedRock, MixBandsAndScale) {
    // The kit bands of the three mixes over the roll g = ((Hb >> 16) & 0xFFFF) mod 100.
    struct Band {
        // Inclusive upper end of the band. The lower end is one past the previous row's g_max, so
        // rows must be in ascending order.
        int g_max;
        int kit;
    };
    const std::vector<Band> cave = {{35, 32}, {61, 31}, {83, 29}, {99, 3}};
    const std::vector<Band> coastal = {{33, 30}, {63, 29}, {85, 31}, {99, 3}};
    // Read the row as g 0-25 kit 3, 26-51 kit 29, 52-75 kit 31, 76-89 kit 4, 90-99 kit 30. Kit 4
    // appears in this mix but not in the other two.
    const std::vector<Band> inland = {{25, 3}, {51, 29}, {75, 31}, {89, 4}, {99, 30}};
    // The first band whose g_max is not below g wins: in the cave mix g = 35 gives 32 and g = 36
    // gives 31. Since g stays below 100 and each table ends at 99, -1 is never returned here.
    auto want_kit = [](const std::vector<Band>& bands, uint32_t g) {
        for (const Band& b : bands)
            if (static_cast<int>(g) <= b.g_max) return b.kit;
        return -1;
    };
    std::set<uint32_t> seen_g;
    for (uint64_t seed : {0x1ull, 0x86B4AA00D00D0001ull}) {
        for (uint32_t index = 0; index < 1500; ++index) {
            const uint64_t iu = index;
            // Spelled out with the test's own constants rather than taken from the selector, so
            // the expected kit does not follow a change in how seed and index are mixed.
            const uint64_t hb = island_detail::fin(seed ^ 0x99775533u ^ (41u * iu + 11u) * island_detail::kP1 ^
                                                   (59u * iu + 17u) * island_detail::kP2);
            // Takes 16 bits of the hash and reduces them to 0-99. As 65536 = 655 * 100 + 36,
            // residues 0-35 come from one more value each than 36-99, a tiny bias that is part of
            // the expected result.
            const uint32_t g = static_cast<uint32_t>((hb >> 16) & 0xFFFFu) % 100u;
            seen_g.insert(g);
            Vec3 s_cave, s_cave_coastal, s_coastal, s_inland;
            EXPECT_EQ(kit(select_fractured_rock_variant(seed, index, false, true, s_cave)), want_kit(cave, g));
            // With both flags set the cave table still applies: the last flag takes precedence
            // over the one before it.
            EXPECT_EQ(kit(select_fractured_rock_variant(seed, index, true, true, s_cave_coastal)), want_kit(cave, g));
            EXPECT_EQ(kit(select_fractured_rock_variant(seed, index, true, false, s_coastal)), want_kit(coastal, g));
            EXPECT_EQ(kit(select_fractured_rock_variant(seed, index, false, false, s_inland)), want_kit(inland, g));
            // The scale does not depend on the mix.
            EXPECT_EQ(s_cave, s_coastal);
            EXPECT_EQ(s_cave, s_inland);
            EXPECT_EQ(s_cave, s_cave_coastal);
            // u in [0.78, 1.34]; the three factors in [0.82, 1.24], [0.76, 1.26], [0.82, 1.24].
            EXPECT_GE(s_cave.x, 0.78f * 0.82f - 1e-5f);
            // The upper limit is 1.34 * 1.24 = 1.6616. The 1e-5 slack absorbs float rounding in
            // the product, which could otherwise land just outside the exact limit.
            EXPECT_LE(s_cave.x, 1.34f * 1.24f + 1e-5f);
            EXPECT_GE(s_cave.y, 0.78f * 0.76f - 1e-5f);
            EXPECT_LE(s_cave.y, 1.34f * 1.26f + 1e-5f);
            EXPECT_GE(s_cave.z, 0.78f * 0.82f - 1e-5f);
            EXPECT_LE(s_cave.z, 1.34f * 1.24f + 1e-5f);
        }
    }
    EXPECT_EQ(seen_g.size(), 100u);  // every band boundary was exercised
}

// ---------------------------------------------------------------------------
// Island scatter

constexpr unsigned long long kHubSeed = 0x86B4AA00D00D0001ull;

// Covers the solid part of the list in two stretches: indices below obs.size() mirror the
// obstacles one to one, and later ones are free scatter that must obey the spacing and landing
// rules.
TEST(IslandScatter, ObstaclePropsThenSpacedScatter) {
    for (int b = 0; b <= 5; ++b) {
        for (uint64_t seed : {0ull, 7ull, kHubSeed}) {
            const std::vector<IslandObstacle> obs = generate_island_obstacles(seed, biome(b));
            const std::vector<PlacedWorldProp> props = scatter(seed, b, -1);
            // The target counts obstacle props too. With 30 obstacles in biome 0, at most 178
            // scatter props could follow.
            const size_t target = b == 0 ? 208 : 148;
            ASSERT_GE(props.size(), obs.size());
            // An upper bound, not an equality, because the list may end short of the target. The
            // max covers an obstacle list already longer than the target: those props stay and
            // nothing is added.
            EXPECT_LE(props.size(), std::max(obs.size(), target));
            const island_detail::PlanPoint land = island_detail::landing_point(biome(b));
            for (size_t i = 0; i < props.size(); ++i) {
                const PlacedWorldProp& p = props[i];
                EXPECT_EQ(p.non_solid, 0);
                if (i < obs.size()) {
                    // One prop per obstacle, in order, sunk a little into the ground.
                    const IslandObstacle& o = obs[i];
                    EXPECT_EQ(p.pos.x, o.pos.x);
                    EXPECT_EQ(p.pos.z, o.pos.z);
                    // Compared exactly, so the sink must be one float subtraction from the
                    // obstacle's y. A rock at y = 2.0 sits at 1.92, a tree at 1.94.
                    EXPECT_EQ(p.pos.y, o.pos.y - (o.is_rock ? 0.08f : 0.06f));
                    const int k = kit(p.kind);
                    if (o.is_rock) {
                        EXPECT_TRUE(k == 3 || k == 4 || k == 29 || k == 30 || k == 31) << k;
                    } else {
                        EXPECT_LE(k, 2);
                        EXPECT_EQ(p.scale.x, p.scale.y);
                        EXPECT_GE(p.scale.x, 0.92f);
                        EXPECT_LE(p.scale.x, 1.24f);
                    }
                    // Obstacle props take their places from the obstacle list, so the spacing and
                    // landing checks below are not applied to them.
                    continue;
                }
                // Scatter props keep 2.35 m from every earlier solid prop and clear of the landing.
                for (size_t e = 0; e < i; ++e) EXPECT_GT(plan_distance(p.pos, props[e].pos), 2.35f) << i << " " << e;
                // Keeps scatter at least 10.3 m from the landing point in plan. The corridor check
                // that follows is separate and uses a margin of 6.75.
                EXPECT_GE(hypot_f(p.pos.x - land.x, p.pos.z - land.z), 0.8f + 9.5f);
                EXPECT_FALSE(island_detail::in_landing_corridor(p.pos.x, p.pos.z, land.x, land.z, 0.8f + 3.8f + 2.15f));
            }
        }
    }
}

// Checks which tree kit each obstacle gets and that one tint serves the whole biome. Biome 6 is
// expected to behave like biome 0.
TEST(IslandScatter, ObstacleTreeKitsAndTints) {
    struct Row {
        int biome;
        int kits[3];
        Vec3 tint;
    };
    const Row rows[] = {{0, {2, 1, 0}, {0.92f, 0.98f, 0.88f}}, {1, {1, 2, 2}, {0.96f, 1.04f, 0.86f}},
                        {2, {1, 1, 1}, {0.85f, 1.04f, 1.02f}}, {3, {0, 0, 0}, {0.52f, 0.42f, 0.38f}},
                        {4, {0, 0, 0}, {0.72f, 0.62f, 0.88f}}, {6, {2, 1, 0}, {0.92f, 0.98f, 0.88f}}};
    for (const Row& r : rows) {
        const std::vector<IslandObstacle> obs = generate_island_obstacles(3, biome(r.biome));
        const std::vector<PlacedWorldProp> props = scatter(3, r.biome, -1);
        for (size_t k = 0; k < obs.size(); ++k) {
            // Rocks are skipped but still use up an index, because k counts obstacles and not
            // trees. In biome 0 a tree at k = 4 gets kits[1] = 1, whatever stood at 0 to 3.
            if (obs[k].is_rock) continue;
            EXPECT_EQ(kit(props[k].kind), r.kits[k % 3]) << r.biome << " " << k;
            EXPECT_EQ(props[k].tint, r.tint) << r.biome;
        }
    }
}

TEST(IslandScatter, AppendsAndHonoursEarlierSolidProps) {
    const std::vector<PlacedWorldProp> plain = scatter(11, 2, -1);
    const size_t n_obs = generate_island_obstacles(11, biome(2)).size();
    // Guarantees at least two scatter props behind the obstacles, so plain[n_obs] below is a real
    // scatter prop.
    ASSERT_GT(plain.size(), n_obs + 1);
    const PlacedWorldProp spot = plain[n_obs];  // the first scatter prop

    // A decoration already in the list is kept and does not block anything.
    PlacedWorldProp deco;
    deco.non_solid = 1;
    // Put exactly where the first scatter prop lands. If decorations took part in the spacing
    // test, that spot would be refused and the comparison with the plain run would fail.
    deco.pos = spot.pos;
    std::vector<PlacedWorldProp> with_deco = {deco};
    scatter_island_props(11, biome(2), -1, with_deco);
    ASSERT_EQ(with_deco.size(), plain.size() + 1);
    EXPECT_EQ(with_deco[0], deco);
    // Shifted by one for the decoration in front; everything after it must equal the plain run,
    // order included.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), with_deco.begin() + 1));

    // A solid prop already in the list keeps scatter props 2.35 m away.
    PlacedWorldProp rock = deco;
    rock.non_solid = 0;
    std::vector<PlacedWorldProp> with_rock = {rock};
    scatter_island_props(11, biome(2), -1, with_rock);
    EXPECT_EQ(with_rock[0], rock);
    // Starts after the rock and the obstacle props, since obstacle props are placed without regard
    // to what is already in the list.
    for (size_t i = 1 + n_obs; i < with_rock.size(); ++i) EXPECT_GT(plan_distance(with_rock[i].pos, rock.pos), 2.35f);
    // The old first spot is now 0 m from a solid prop, so another position has to take its place.
    EXPECT_NE(with_rock[1 + n_obs].pos, spot.pos);
}

// Ties the cover level to a target count, then checks that cover comes after an unchanged run of
// solid props and keeps to the kits, tints and heights of its biome.
TEST(IslandScatter, GroundCoverFollowsTheSolidProps) {
    const int32_t targets[] = {90, 340, 960, 1280};
    EXPECT_EQ(island_ground_cover_target(-1), 0);
    EXPECT_EQ(island_ground_cover_target(-7), 0);
    for (int level = 0; level <= 3; ++level) EXPECT_EQ(island_ground_cover_target(level), targets[level]);
    // Levels above 3 give the level 3 count and negative levels give 0, so a level outside the
    // range never indexes past the table.
    EXPECT_EQ(island_ground_cover_target(9), 1280);

    const std::set<int> allowed[] = {
        /* 0 */ {34, 42, 38, 39, 43, 5},
        /* 1 */ {34, 42, 36, 37, 35, 38, 5},
        /* 2 */ {34, 42, 36, 37, 35, 38, 5},
        /* 3 */ {34, 38, 37, 5},
        /* 4 */ {34, 35, 39, 43, 5},
    };
    const Vec3 plant_tints[] = {{0.72f, 0.88f, 0.78f}, {0.95f, 1.08f, 0.84f}, {0.82f, 1.04f, 0.98f},
                                {0.62f, 0.46f, 0.36f}, {0.78f, 0.58f, 0.96f}};
    for (int b = 0; b <= 4; ++b) {
        const std::vector<PlacedWorldProp> solid = scatter(5, b, -1);
        const std::vector<PlacedWorldProp> covered = scatter(5, b, 0);
        ASSERT_GE(covered.size(), solid.size());
        // Solid props must be identical with and without cover. Were cover to influence them, a
        // different level would move solid rocks and trees.
        EXPECT_TRUE(std::equal(solid.begin(), solid.end(), covered.begin()));
        // Cannot wrap below zero, because the assertion above has already established that covered
        // is at least as long as solid.
        const size_t cover = covered.size() - solid.size();
        EXPECT_LE(cover, 90u);
        EXPECT_GT(cover, 30u);
        for (size_t i = solid.size(); i < covered.size(); ++i) {
            const PlacedWorldProp& p = covered[i];
            EXPECT_EQ(p.non_solid, 1);
            EXPECT_TRUE(allowed[b].count(kit(p.kind))) << b << " " << kit(p.kind);
            const bool plant = p.kind == WorldKitId::FloraBrackenFern || p.kind == WorldKitId::FernShrubClump;
            // Only the fern and shrub kinds take the biome's tint; other cover stays white so its
            // own colours show unchanged.
            EXPECT_EQ(p.tint, plant ? plant_tints[b] : Vec3(1.0f, 1.0f, 1.0f));
            // The lowest y allowed for cover is 0.55 - 0.03 = 0.52.
            EXPECT_GE(p.pos.y, 0.55f - 0.03f);
            EXPECT_EQ(p.scale.x, p.scale.z);
        }
    }
    // Larger levels keep the smaller level's first plants: the candidate stream is the same.
    const std::vector<PlacedWorldProp> l1 = scatter(5, 3, 1);
    const std::vector<PlacedWorldProp> l0 = scatter(5, 3, 0);
    ASSERT_GE(l1.size(), l0.size());
    EXPECT_TRUE(std::equal(l0.begin(), l0.end(), l1.begin()));
    EXPECT_EQ(scatter(5, 3, 9), scatter(5, 3, 3));
}

TEST(IslandScatter, IdenticalAcrossThreads) {
    struct Job {
        uint64_t seed;
        int biome;
        int32_t level;
    };
    const Job jobs[] = {{0, 0, -1}, {kHubSeed, 0, -1}, {9, 1, 0}, {9, 3, -1}, {0, 4, 0}};
    std::vector<std::vector<PlacedWorldProp>> want;
    // Reference results are computed on this thread before any worker starts, so the workers only
    // read them.
    for (const Job& j : jobs) want.push_back(scatter(j.seed, j.biome, j.level));
    // One slot per thread. Separate int elements are separate memory locations, so the workers can
    // add to them without a lock.
    std::vector<int> mismatches(3, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < std::size(jobs); ++i) {
                // Each worker starts one job further on: thread 1 runs jobs 1, 2, 3, 4, 0.
                // Different inputs therefore tend to run side by side, which would expose state
                // shared between calls.
                const size_t k = (i + static_cast<size_t>(t)) % std::size(jobs);
                mismatches[static_cast<size_t>(t)] += scatter(jobs[k].seed, jobs[k].biome, jobs[k].level) == want[k] ? 0 : 1;
            }
        });
    }
    // The joins must come before the counters are read; they make the workers' writes visible
    // here.
    for (std::thread& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

// ---------------------------------------------------------------------------
// Golden tables

struct FnvIslandProps {
    uint64_t h = 0xcbf29ce484222325ull;
    // FNV-1a order: XOR first, then multiply, wrapping modulo 2^64. Swapping the two steps gives
    // different hashes.
    void byte(uint8_t b) { h = (h ^ b) * 0x100000001b3ull; }
    // Feeds the low byte first by shifting, so 0x01020304 goes in as 04, 03, 02, 01 whatever the
    // byte order of the machine.
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i))); }
    // Hashes the bit pattern and not the value, so 0.0 and -0.0 give different results.
    void f(float v) { u32(bits(v)); }
    void v3(const Vec3& v) { f(v.x); f(v.y); f(v.z); }
};

// The order of the fields is part of the golden values: adding, dropping or moving one changes the
// hashes and calls for a new table. The list length is not hashed; the rows hold it separately.
uint64_t props_hash(const std::vector<PlacedWorldProp>& props) {
    FnvIslandProps h;
    for (const PlacedWorldProp& p : props) {
        h.byte(static_cast<uint8_t>(p.kind));
        h.byte(p.non_solid);
        h.v3(p.pos);
        h.f(p.rot.x); h.f(p.rot.y); h.f(p.rot.z); h.f(p.rot.w);
        h.v3(p.scale);
        h.v3(p.tint);
        h.f(p.variation);
    }
    return h.h;
}

struct GoldenRowIslandProps {
    uint64_t seed;
    uint8_t biome;
    int32_t level;
    uint32_t count;
    uint64_t hash;
};
constexpr GoldenRowIslandProps kGoldenIslandProps[] = {
#include "island_props_golden.inc"
};

// Builds 4 seeds * 6 biomes = 24 rows without cover, then 5 with level 0 cover, 29 in total. The
// table is compared by index, so new cases must be added in the same order in both places.
std::vector<GoldenRowIslandProps> golden_rows() {
    std::vector<GoldenRowIslandProps> rows;
    for (uint64_t seed : {0ull, 1ull, 0x5EEDF00Dull, kHubSeed})
        for (int b = 0; b <= 5; ++b) rows.push_back({seed, static_cast<uint8_t>(b), -1, 0, 0});
    for (int b = 0; b <= 4; ++b) rows.push_back({0, static_cast<uint8_t>(b), 0, 0, 0});
    for (GoldenRowIslandProps& r : rows) {
        const std::vector<PlacedWorldProp> props = scatter(r.seed, r.biome, r.level);
        r.count = static_cast<uint32_t>(props.size());
        r.hash = props_hash(props);
    }
    return rows;
}

TEST(IslandScatterGolden, EverySeedAndBiomeBitForBit) {
    const std::vector<GoldenRowIslandProps> rows = golden_rows();
    // With the variable set, rows are printed in initializer form, ready to paste into the table.
    // The comparison still runs afterwards.
    if (std::getenv("TW_PRINT_GOLDEN")) {
        for (const GoldenRowIslandProps& r : rows)
            std::printf("{0x%llxull, %u, %d, %u, 0x%016llxull},\n", static_cast<unsigned long long>(r.seed), r.biome,
                        r.level, r.count, static_cast<unsigned long long>(r.hash));
    }
    // Must stop the test on a mismatch, as the loop reads both lists with the same index.
    ASSERT_EQ(rows.size(), std::size(kGoldenIslandProps));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].seed, kGoldenIslandProps[i].seed) << i;
        EXPECT_EQ(rows[i].biome, kGoldenIslandProps[i].biome) << i;
        EXPECT_EQ(rows[i].level, kGoldenIslandProps[i].level) << i;
        EXPECT_EQ(rows[i].count, kGoldenIslandProps[i].count) << i;
        EXPECT_EQ(rows[i].hash, kGoldenIslandProps[i].hash) << i;
    }
}

// The first props of the hub island and of the Fire island, every bit spelled out:
// kind, non_solid, pos, rot, scale, tint, variation.
struct PropBitsIslandProps {
    uint8_t kind, non_solid;
    // Position 3, rotation 4, scale 3, tint 3 and variation 1 make the 14 words.
    uint32_t v[14];
};
constexpr PropBitsIslandProps kHubFirst[] = {
#include "island_props_hub_golden.inc"
};
constexpr PropBitsIslandProps kFireFirst[] = {
#include "island_props_fire_golden.inc"
};

// Prints bits as hex, since decimal text could lose the last bits of a float. The loop also stops
// at the end of the list, so a short list prints fewer rows.
void print_props_island_props(const std::vector<PlacedWorldProp>& props, size_t from, size_t n) {
    std::printf("--\n");
    for (size_t i = from; i < from + n && i < props.size(); ++i) {
        const PlacedWorldProp& p = props[i];
        std::printf("{%u, %u, {0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, "
                    "0x%08x, 0x%08x, 0x%08x}},\n",
                    static_cast<unsigned>(p.kind), p.non_solid, bits(p.pos.x), bits(p.pos.y), bits(p.pos.z), bits(p.rot.x),
                    bits(p.rot.y), bits(p.rot.z), bits(p.rot.w), bits(p.scale.x), bits(p.scale.y), bits(p.scale.z),
                    bits(p.tint.x), bits(p.tint.y), bits(p.tint.z), bits(p.variation));
    }
}

// Gives field-level detail where the hash only says that something differs. The assertion leaves
// this helper alone, so the caller goes on to its next check.
void check_props_island_props(const std::vector<PlacedWorldProp>& props, size_t from, const PropBitsIslandProps* want, size_t n) {
    ASSERT_GE(props.size(), from + n);
    for (size_t i = 0; i < n; ++i) {
        const PlacedWorldProp& p = props[from + i];
        // Must keep the order used by the printing helper, or pasted rows would be compared
        // against the wrong fields.
        const uint32_t got[14] = {bits(p.pos.x),   bits(p.pos.y),   bits(p.pos.z),   bits(p.rot.x),  bits(p.rot.y),
                                  bits(p.rot.z),   bits(p.rot.w),   bits(p.scale.x), bits(p.scale.y), bits(p.scale.z),
                                  bits(p.tint.x),  bits(p.tint.y),  bits(p.tint.z),  bits(p.variation)};
        EXPECT_EQ(static_cast<unsigned>(p.kind), want[i].kind) << from + i;
        EXPECT_EQ(p.non_solid, want[i].non_solid) << from + i;
        for (int k = 0; k < 14; ++k) EXPECT_EQ(got[k], want[i].v[k]) << from + i << " field " << k;
    }
}

TEST(IslandScatterGolden, SpelledOutProps) {
    const std::vector<PlacedWorldProp> hub = scatter(kHubSeed, 0, -1);
    const std::vector<PlacedWorldProp> fire = scatter(0, 3, 0);
    const size_t hub_obs = generate_island_obstacles(kHubSeed, biome(0)).size();
    // The length at level -1 marks where cover begins in the level 0 list, because the solid props
    // come first in both.
    const size_t fire_solid = scatter(0, 3, -1).size();
    if (std::getenv("TW_PRINT_GOLDEN")) {
        print_props_island_props(hub, hub_obs - 2, 6);
        print_props_island_props(fire, fire_solid - 3, 6);
    }
    // Starts two props before the end of the obstacles, so the window spans the change to free
    // scatter. The next call starts three before the end of the solids and spans the change to
    // cover.
    check_props_island_props(hub, hub_obs - 2, kHubFirst, std::size(kHubFirst));
    check_props_island_props(fire, fire_solid - 3, kFireFirst, std::size(kFireFirst));
}

}  // namespace
}  // namespace tw
