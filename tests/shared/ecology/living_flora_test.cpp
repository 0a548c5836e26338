/*
 * Tests the living flora simulation from seeding to its changes over time. Seeding turns
 * obstacles, resource nodes and a seed into plants, which must be reproducible bit for bit. Later
 * tests disturb, harvest, evict or drift plants and follow the effects through the shared state:
 * plant slots, the ring of daughters, remnants, eco cells and the change counter. A disturbed slot
 * is rewritten in place, so tests copy a plant before the call when they need its old values. Most
 * disturbances run at kGrown, when seeded plants are mature.
 */
#include "shared/ecology/living_flora.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>

#include "shared/ecology/flora_habitat.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/flora_test_support.h"

namespace tw {
namespace {

using flora_test::personal_island_nodes;
using flora_test::personal_island_obstacles;
using flora_test::plants_digest;

// This is a unit vector in the ground plane: 0.8 squared plus 0.6 squared is 1.
constexpr Vec3 kWindLivingFlora{0.8f, 0.0f, -0.6f};

// The obstacles and nodes are fixed, so biome and seed are the two inputs that can change the
// result.
LivingFloraSim seeded_personal(IslandBiome biome, uint64_t seed) {
    LivingFloraSim sim;
    sim.init_island(ArenaId::PersonalIsland, biome, seed, false, personal_island_obstacles(), personal_island_nodes());
    return sim;
}

TEST(FloraHash, SplitmixAndItsVariants) {
    // splitmix64 output function of 1, low 32 bits.
    EXPECT_EQ(flora_hash::mix(0), 0u);
    // Reference values computed independently of this code.
    EXPECT_EQ(flora_hash::mix(1), 0x100B05E5u);
    // The argument is the splitmix64 increment, so this is the low half of the generator's first
    // output for seed 0.
    EXPECT_EQ(flora_hash::mix(0x9E3779B97F4A7C15ull), 0x7B1DCDAFu);
    EXPECT_EQ(flora_hash::mix_appearance(1), 0xEEBA5E77u);
    // The upper end is included. An index formed as fraction * n can therefore reach n and has to
    // be limited by its user.
    EXPECT_EQ(flora_hash::fraction(0xFFFFFFFFu), 1.0f);
    // Seed 0 is replaced by a value derived from the biome, here 3 * 977 = 2931 plus the constant,
    // while a non-zero seed passes through unchanged.
    EXPECT_EQ(flora_effective_seed(0, 3), 3ull * 977ull + 0x7E860001ull);
    EXPECT_EQ(flora_effective_seed(42, 3), 42ull);
}

TEST(FloraSeeding, SameInputsGiveIdenticalPlants) {
    for (uint8_t b = 0; b < 5; ++b) {
        const LivingFloraSim a = seeded_personal(static_cast<IslandBiome>(b), 0x1234ABCDull + b);
        // The second simulation is built from scratch rather than copied, so hidden state carried
        // over from the first run would show as a difference.
        const LivingFloraSim c = seeded_personal(static_cast<IslandBiome>(b), 0x1234ABCDull + b);
        EXPECT_EQ(a.plants, c.plants);
        EXPECT_EQ(a.eco_cells, c.eco_cells);
        // Right after seeding, the seeded_ lists must equal the live ones, since nothing has
        // changed yet.
        EXPECT_EQ(a.seeded_plants, a.plants);
        EXPECT_EQ(a.seeded_eco_cells, a.eco_cells);
        EXPECT_TRUE(a.remnants.empty());
        EXPECT_TRUE(a.daughters.empty());
        EXPECT_EQ(a.change_counter, 0);
        EXPECT_EQ(a.time_scale, 1.0f);
    }
    const LivingFloraSim zero = seeded_personal(IslandBiome::Fire, 0);
    const LivingFloraSim explicit_seed = seeded_personal(IslandBiome::Fire, 3ull * 977ull + 0x7E860001ull);
    // The simulation stores the effective seed and not the 0 it was given, so later hashes use the
    // same value as an explicitly seeded run.
    EXPECT_EQ(zero.seed, 3ull * 977ull + 0x7E860001ull);
    EXPECT_EQ(zero.plants, explicit_seed.plants);
}

TEST(FloraSeeding, TreesNodesAndFamiliesInOrder) {
    const LivingFloraSim sim = seeded_personal(IslandBiome::Earth, 77);
    // Eight tree obstacles, then the two kind-0 nodes, then the families.
    size_t i = 0;
    // Rocks give no plant, so i falls behind o. The fixture has ten obstacles and two rocks, which
    // leaves the eight trees expected below. A tree takes over its obstacle's position exactly.
    for (size_t o = 0; o < sim.obstacles.size(); ++o) {
        if (sim.obstacles[o].is_rock != 0) continue;
        ASSERT_LT(i, sim.plants.size());
        EXPECT_EQ(sim.plants[i].obstacle_index, static_cast<int16_t>(o));
        EXPECT_LE(sim.plants[i].species, 4);
        EXPECT_EQ(sim.plants[i].position, sim.obstacles[o].pos);
        ++i;
    }
    EXPECT_EQ(i, 8u);
    // Slots 8 and 9 belong to nodes 1 and 3, the two of kind 0. Node 2 has kind 1 and gets no
    // plant.
    EXPECT_EQ(sim.plants[8].species, 9);
    EXPECT_EQ(sim.plants[8].node_id, 1);
    EXPECT_EQ(sim.plants[9].node_id, 3);
    // Family plants: shore reeds first, all on habitat and 2.2 m apart.
    uint8_t last_bucket = 0;
    for (size_t k = 10; k < sim.plants.size(); ++k) {
        const FloraPlantSlot& p = sim.plants[k];
        EXPECT_EQ(p.id, k);
        EXPECT_EQ(p.alive, 1);
        EXPECT_EQ(p.hash & 1u, 1u);
        // The rank is the bucket's place in this seeding order. Bucket 0 is missing from the
        // array, so a tree among the family plants would run the search past its end.
        const uint8_t order[] = {2, 1, 3, 4};
        uint8_t rank = 0;
        while (order[rank] != flora_species_bucket(p.species)) ++rank;
        // Ranks may repeat but not fall, so a family is finished before the next one starts.
        EXPECT_GE(rank, last_bucket);
        last_bucket = rank;
        EXPECT_TRUE(is_flora_habitat_clear(sim.arena, sim.biome, sim.seed, flora_species_family(p.species),
                                           p.position.x, p.position.z, sim.obstacles, {}, nullptr, nullptr));
        // The distance is checked against the earlier slots from 0 on, so family plants keep clear
        // of the trees and node plants as well.
        for (size_t j = 0; j < k; ++j) {
            const float dx = p.position.x - sim.plants[j].position.x;
            const float dz = p.position.z - sim.plants[j].position.z;
            EXPECT_GE(std::sqrt(dx * dx + dz * dz), 2.2f);
        }
    }
    EXPECT_LE(sim.plants.size(), kFloraMaxSeededPlants);
    // More than 40 family plants must exist, otherwise the loop above could pass with little or
    // nothing to check.
    EXPECT_GT(sim.plants.size(), 10u + 40u);
}

TEST(FloraSeeding, StopsAt104Plants) {
    std::vector<IslandObstacle> many;
    for (int i = 0; i < 120; ++i) {
        IslandObstacle o;
        // The grid has 11 columns 3 m apart, running from x = -15 to 15 and from z = -16 upwards.
        o.pos = {static_cast<float>(i % 11) * 3.0f - 15.0f, 0.0f, static_cast<float>(i / 11) * 3.0f - 16.0f};
        many.push_back(o);
    }
    LivingFloraSim sim;
    sim.init_island(ArenaId::PersonalIsland, IslandBiome::Wind, 5, false, many, personal_island_nodes());
    EXPECT_EQ(sim.plants.size(), 104u);
    // Plants stop at obstacle 103 although 120 obstacles were given, so trees alone can use up the
    // limit and leave no slot for nodes or families.
    EXPECT_EQ(sim.plants.back().obstacle_index, 103);
}

// Seeded plants of a personal island pinned bit for bit (the personal island's
// habitat needs no terrain heights).
TEST(FloraSeeding, GoldenPersonalIslands) {
    struct Golden {
        uint8_t biome;
        uint64_t seed;
        size_t count;
        uint64_t digest;
        // Species, then bits of x, z, yaw, scale and the hash of the 12th plant.
        uint32_t probe[6];
    };
    const Golden kGolden[] = {
#include "golden_personal_islands.inc"
    };
    const bool print = std::getenv("TW_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : kGolden) {
        const LivingFloraSim sim = seeded_personal(static_cast<IslandBiome>(g.biome), g.seed);
        // Ten slots go to trees and nodes, so index 11 is the second family plant. at() throws if
        // seeding produced fewer plants.
        const FloraPlantSlot& p = sim.plants.at(11);
        const uint32_t probe[6] = {p.species, std::bit_cast<uint32_t>(p.position.x),
                                   std::bit_cast<uint32_t>(p.position.z), std::bit_cast<uint32_t>(p.yaw),
                                   std::bit_cast<uint32_t>(p.scale), p.hash};
        // With the environment variable set, rows are printed in the table's own layout and the
        // checks are skipped, so such a run verifies nothing.
        if (print) {
            std::printf("{%u, 0x%llXull, %zu, 0x%016llXull, {%u, 0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X}},\n", g.biome,
                        static_cast<unsigned long long>(g.seed), sim.plants.size(),
                        static_cast<unsigned long long>(plants_digest(sim.plants)), probe[0], probe[1], probe[2],
                        probe[3], probe[4], probe[5]);
            continue;
        }
        SCOPED_TRACE(::testing::Message() << "biome " << int(g.biome) << " seed " << g.seed);
        EXPECT_EQ(sim.plants.size(), g.count);
        // The digest covers the whole list but cannot say what changed. The probe of one plant
        // narrows a mismatch down to a field.
        EXPECT_EQ(plants_digest(sim.plants), g.digest);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(probe[k], g.probe[k]) << k;
    }
}

// Seeded plants of the biome islands over their terrain, pinned bit for bit.
TEST(FloraSeeding, GoldenBiomeIslands) {
    struct Golden {
        uint8_t biome;
        uint64_t seed;
        size_t count;
        uint64_t digest;
        uint32_t probe[6];
    };
    const Golden kGolden[] = {
#include "golden_biome_islands.inc"
    };
    const bool print = std::getenv("TW_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : kGolden) {
        LivingFloraSim sim;
        sim.init_island(ArenaId::BiomeIsland, static_cast<IslandBiome>(g.biome), g.seed, false,
                        personal_island_obstacles(), personal_island_nodes());
        // The probe is the last plant, which depends on the placements before it. With no plants
        // the index wraps around and at() throws instead of reading outside the list.
        const FloraPlantSlot& p = sim.plants.at(sim.plants.size() - 1);
        // Height takes the place of scale in this probe, because y comes from the terrain on these
        // islands.
        const uint32_t probe[6] = {p.species, std::bit_cast<uint32_t>(p.position.x),
                                   std::bit_cast<uint32_t>(p.position.y), std::bit_cast<uint32_t>(p.position.z),
                                   std::bit_cast<uint32_t>(p.yaw), p.hash};
        if (print) {
            std::printf("{%u, 0x%llXull, %zu, 0x%016llXull, {%u, 0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X}},\n", g.biome,
                        static_cast<unsigned long long>(g.seed), sim.plants.size(),
                        static_cast<unsigned long long>(plants_digest(sim.plants)), probe[0], probe[1], probe[2],
                        probe[3], probe[4], probe[5]);
            continue;
        }
        SCOPED_TRACE(::testing::Message() << "biome " << int(g.biome) << " seed " << g.seed);
        EXPECT_EQ(sim.plants.size(), g.count);
        EXPECT_EQ(plants_digest(sim.plants), g.digest);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(probe[k], g.probe[k]) << k;
    }
}

TEST(FloraEcoCells, CreateReuseAndFallBack) {
    LivingFloraSim sim;
    sim.reset_empty();
    // Cell of a point: floor(x / 24), clamped to the i8 range.
    struct PointCase { Vec3 p; int8_t x, z; };
    // The floor matters for negative points: -0.5 / 24 belongs to cell -1, where truncation would
    // give 0. The last point is about 41666 cells out and must be clamped, not wrapped.
    for (const PointCase& c : {PointCase{{-0.5f, 0, 23.9f}, -1, 0}, PointCase{{48.0f, 0, -24.0f}, 2, -1},
                               PointCase{{1e6f, 0, -1e6f}, 127, -128}}) {
        const FloraEcoCell& cell = sim.ensure_eco_cell_at(c.p);
        EXPECT_EQ(cell.cell_x, c.x);
        EXPECT_EQ(cell.cell_z, c.z);
    }
    EXPECT_EQ(sim.eco_cells.size(), 3u);
    // The same coordinates find the same cell.
    EXPECT_EQ(&sim.ensure_eco_cell(2, -1), &sim.eco_cells[1]);
    // The filler cells lie in row 50, away from the three cells made above, so new coordinates add
    // a cell until the limit is reached.
    for (int i = 0; sim.eco_cells.size() < kFloraMaxEcoCells; ++i) sim.ensure_eco_cell(static_cast<int8_t>(i), 50);
    // A non-zero total marks a cell as in use. With all of them set to 1, slot 40 becomes the one
    // candidate for reuse, and its stale count of 9 shows whether reuse clears it.
    for (FloraEcoCell& c : sim.eco_cells) c.total = 1;
    sim.eco_cells[40].total = 0;
    sim.eco_cells[40].counts[2] = 9;
    // Full: the first zero-total cell is taken over and zeroed.
    FloraEcoCell& reused = sim.ensure_eco_cell(-7, -7);
    EXPECT_EQ(&reused, &sim.eco_cells[40]);
    EXPECT_EQ(reused.cell_x, -7);
    EXPECT_EQ(reused.counts[2], 0);
    // The reference points into eco_cells and stays valid because the full list no longer grows.
    // Setting the total makes this cell busy again.
    reused.total = 3;
    // Every cell busy: the first cell is returned unchanged.
    FloraEcoCell& first = sim.ensure_eco_cell(-9, -9);
    EXPECT_EQ(&first, &sim.eco_cells[0]);
    // The caller asked for (-9, -9) but gets the cell with x = -1, so a returned cell need not
    // have the requested coordinates.
    EXPECT_EQ(first.cell_x, -1);
    EXPECT_EQ(sim.eco_cells.size(), kFloraMaxEcoCells);
}

TEST(FloraDaughters, RingOf36) {
    LivingFloraSim sim = seeded_personal(IslandBiome::Wind, 9);
    for (int i = 0; i < 36; ++i) {
        sim.spawn_bonus_daughter(5, 0, {static_cast<float>(i), 0, 0}, 100 + i, 2);
        // A daughter's id is its ring slot with the 0x8000 bit set, which keeps it apart from the
        // ids of island plants.
        EXPECT_EQ(sim.daughters.back().id, 0x8000u | i);
        // The cursor moves during filling too: after the 36th daughter it is back at 0, ready to
        // overwrite the oldest.
        EXPECT_EQ(sim.daughter_cursor, static_cast<uint64_t>((i + 1) % 36));
    }
    // Appearance from (seed, id, generation).
    const FloraAppearance a = flora_plant_appearance(sim.seed, 0x8003, 2);
    EXPECT_EQ(sim.daughters[3].hash, a.hash);
    EXPECT_EQ(sim.daughters[3].yaw, a.yaw);
    EXPECT_EQ(sim.daughters[3].scale, a.scale);
    EXPECT_EQ(sim.daughters[3].birth_time, 103u);
    // Full ring: each new daughter overwrites the cursor's slot.
    struct Step { size_t slot; uint64_t cursor_after; };
    for (const Step& s : {Step{0, 1}, Step{1, 2}, Step{2, 3}}) {
        sim.spawn_bonus_daughter(13, 4, {50, 0, 50}, 999, 7);
        EXPECT_EQ(sim.daughters.size(), 36u);
        EXPECT_EQ(sim.daughters[s.slot].species, 13);
        // The id belongs to the slot, so a new daughter takes over the id of the one it replaces.
        // Species, generation and birth time tell them apart.
        EXPECT_EQ(sim.daughters[s.slot].id, 0x8000u | s.slot);
        EXPECT_EQ(sim.daughter_cursor, s.cursor_after);
    }
    EXPECT_EQ(sim.daughters[3].species, 5);
    // Moving the cursor to the last slot tests the wrap without 32 more spawns: (35 + 1) % 36 is
    // 0.
    sim.daughter_cursor = 35;
    sim.spawn_bonus_daughter(8, 0, {1, 0, 1}, 5, 1);
    EXPECT_EQ(sim.daughters[35].species, 8);
    EXPECT_EQ(sim.daughter_cursor, 0u);
}

TEST(FloraRemnants, ExpiredFirstThenOldest) {
    LivingFloraSim sim;
    sim.reset_empty();
    sim.fast_growth = 0;
    auto rem = [](uint8_t kind, uint32_t t) {
        FloraRemnant r;
        r.kind = kind;
        r.created_time = t;
        return r;
    };
    sim.push_remnant(rem(3, 1000), 1000);   // lives 2700
    sim.push_remnant(rem(1, 1000), 1000);   // lives 21600
    // A creation time ahead of the clock must not wrap to a huge age, or this remnant would be the
    // first one overwritten.
    sim.push_remnant(rem(2, 5000), 1000);   // created later than now: age 0
    EXPECT_EQ(sim.remnants.size(), 3u);
    // At 3700 the kind-3 remnant has expired (age 2700) and is overwritten.
    sim.push_remnant(rem(0, 3700), 3700);
    EXPECT_EQ(sim.remnants.size(), 3u);
    // An expired slot is reused even while the list has room, so the list stays at three entries.
    EXPECT_EQ(sim.remnants[0].kind, 0);
    // A time scale stretches ages: at scale 10 the felled stump of 1000 (21600)
    // has expired by 5360 (scaled age 43600), the newer burnt stump has not.
    sim.time_scale = 10.0f;
    sim.push_remnant(rem(3, 5360), 5360);
    // The burnt stump from 3700 has a scaled age of (5360 - 3700) * 10 = 16600, below 21600, so
    // slot 0 is kept and slot 1 is taken.
    EXPECT_EQ(sim.remnants[0].created_time, 3700u);
    EXPECT_EQ(sim.remnants[1].created_time, 5360u);
    // Full and none expired: the oldest (first of equals) is overwritten.
    sim.time_scale = 1.0f;
    sim.remnants.clear();
    // Entries 10 and 20 are created at 9000 and the others at 9100 + i, which gives two equally
    // old candidates. At 9500 no entry is older than 500 s.
    for (uint32_t i = 0; i < 64; ++i) sim.remnants.push_back(rem(1, 9000 + (i == 10 || i == 20 ? 0 : 100 + i)));
    sim.push_remnant(rem(0, 9500), 9500);
    EXPECT_EQ(sim.remnants.size(), 64u);
    EXPECT_EQ(sim.remnants[10].created_time, 9500u);
    EXPECT_EQ(sim.remnants[20].created_time, 9000u);
    // Fast growth: a quarter of the lifetime.
    sim.fast_growth = 1;
    EXPECT_EQ(flora_remnant_lifetime_s(1, true), 5400.0f);
    // At 14400 the entry in slot 20 is exactly 5400 s old, which counts as expired. Slot 10 is
    // 4900 s old and the other stumps at most 5300 s. The creation time of 20000 merely marks the
    // new entry.
    sim.push_remnant(rem(3, 20000), 9000 + 5400);
    EXPECT_EQ(sim.remnants[10].created_time, 9500u);
    EXPECT_EQ(sim.remnants[20].created_time, 20000u);
}

// A seeded plant is fully grown once time passes its maturation.
constexpr uint32_t kGrown = 400000;

TEST(FloraDisturb, NoFreePlaceKillsButStillRecords) {
    LivingFloraSim sim = seeded_personal(IslandBiome::Earth, 3);
    // This is a copy, because the disturbance below rewrites slot 0.
    const FloraPlantSlot tree = sim.plants[0];
    // Boxes cover everything within 9 m except nothing else: no daughter fits.
    sim.exclusions.push_back({tree.position, {9.0f, 1.0f, 9.0f}, 0.0f});
    // Daughters land at most 8 m away, so a box reaching 9 m on both axes blocks them all. It is
    // added directly to the list, which leaves the tree standing until this call.
    const FloraDisturbance d = sim.disturb_slot(0, FloraDisturbanceCause::Burn, kGrown, kWindLivingFlora);
    EXPECT_EQ(d.disturbed, 1);
    EXPECT_EQ(d.new_plant_count, 0u);
    EXPECT_EQ(d.timber, 4);
    EXPECT_EQ(d.species, tree.species);
    EXPECT_EQ(sim.plants[0].alive, 0);
    // The generation goes up even when no replacement is found, so a dead slot also differs from
    // its earlier state.
    EXPECT_EQ(sim.plants[0].generation, 1);
    ASSERT_EQ(sim.remnants.size(), 1u);
    EXPECT_EQ(sim.remnants[0].kind, 0);
    EXPECT_EQ(sim.remnants[0].burnt, 1);
    EXPECT_EQ(sim.change_counter, 1);
    const FloraEcoCell& cell = sim.ensure_eco_cell_at(tree.position);
    EXPECT_EQ(cell.counts[0], 1);
    EXPECT_GE(cell.total, 1);
    // Dead and out-of-range ids do nothing.
    EXPECT_EQ(sim.disturb_slot(0, FloraDisturbanceCause::Cut, kGrown, kWindLivingFlora).disturbed, 0);
    EXPECT_EQ(sim.disturb_slot(500, FloraDisturbanceCause::Cut, kGrown, kWindLivingFlora).disturbed, 0);
    // Id 0x8000 names the first daughter slot, and the blocked disturbance above created no
    // daughter.
    EXPECT_EQ(sim.disturb_slot(0x8000, FloraDisturbanceCause::Cut, kGrown, kWindLivingFlora).disturbed, 0);
    EXPECT_EQ(sim.change_counter, 1);
}

TEST(FloraDisturb, ReplacementDaughterFollowsTheRecipe) {
    LivingFloraSim sim = seeded_personal(IslandBiome::Wind, 11);
    // Slot 12 lies behind the ten tree and node plants, so this is a family plant. It is copied to
    // keep the old position for the distance check.
    const FloraPlantSlot p = sim.plants[12];
    const FloraDisturbance d = sim.disturb_slot(12, FloraDisturbanceCause::Cut, kGrown, kWindLivingFlora);
    ASSERT_EQ(d.disturbed, 1);
    const FloraPlantSlot& q = sim.plants[12];
    // Appearance depends on seed, slot id and generation alone. The plant had generation 0, so its
    // successor uses 1 and can be recomputed here.
    const FloraAppearance a = flora_plant_appearance(sim.seed, 12, 1);
    EXPECT_EQ(q.generation, 1);
    EXPECT_EQ(q.hash, a.hash);
    EXPECT_EQ(q.yaw, a.yaw);
    EXPECT_EQ(q.lean, a.lean);
    EXPECT_EQ(q.scale, a.scale);
    EXPECT_EQ(q.birth_time, kGrown);
    // The replacement stands somewhere else and is no longer tied to an obstacle of the island.
    EXPECT_EQ(q.obstacle_index, -1);
    ASSERT_GE(d.new_plant_count, 1u);
    EXPECT_EQ(q.alive, 1);
    // The first reported position is that of the plant in the disturbed slot; further new plants
    // go to the daughter ring.
    EXPECT_EQ(q.position, d.new_plant_positions[0]);
    const float dx = q.position.x - p.position.x;
    const float dz = q.position.z - p.position.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    EXPECT_GE(dist, 1.5f);
    EXPECT_LE(dist, 8.0f);
}

TEST(FloraDisturb, BroadleafTreeLeavesUpToThreePlants) {
    // Across many seeds: a harvested species 1 or 2 tree leaves at most three
    // new plants (one of them a species-12 sprout near it), a burnt one two.
    bool saw_three = false;
    for (uint64_t seed = 1; seed < 40 && !saw_three; ++seed) {
        LivingFloraSim cut = seeded_personal(IslandBiome::Earth, seed);
        // The copy is made before the first cut, so felling and burning start from the same
        // plants.
        LivingFloraSim burnt = cut;
        // The first eight slots are the trees that come from obstacles.
        for (size_t i = 0; i < 8; ++i) {
            const uint8_t species = cut.plants[i].species;
            if (species != 1 && species != 2) continue;
            const size_t before = cut.daughters.size();
            const FloraDisturbance d = cut.disturb_slot(static_cast<uint16_t>(i), FloraDisturbanceCause::FellTree,
                                                        kGrown, kWindLivingFlora);
            EXPECT_LE(d.new_plant_count, 3u);
            if (d.sprouted != 0) {
                // The sprout is added after the other daughters, so it is the last entry. Eight
                // trees with at most three new plants make 24, less than the ring's 36, so no slot
                // is overwritten and back() is the newest.
                const FloraPlantSlot& s = cut.daughters.back();
                EXPECT_EQ(s.species, 12);
                EXPECT_EQ(s.generation, 1);
                // A living replacement sits in the plant slot and not in the ring, so it is
                // subtracted from the count of new plants.
                EXPECT_EQ(cut.daughters.size(), before + d.new_plant_count - (cut.plants[i].alive ? 1 : 0));
                const float dx = s.position.x - d.position.x;
                const float dz = s.position.z - d.position.z;
                EXPECT_GE(std::sqrt(dx * dx + dz * dz), 1.5f);
                if (d.new_plant_count == 3) saw_three = true;
            }
            const FloraDisturbance b = burnt.disturb_slot(static_cast<uint16_t>(i), FloraDisturbanceCause::Burn,
                                                          kGrown, kWindLivingFlora);
            EXPECT_LE(b.new_plant_count, 2u);
            EXPECT_EQ(b.sprouted, 0u);
        }
    }
    // Three plants depend on chance and free space, hence the search over seeds. Without this
    // check the upper limit could hold while the third plant never appears.
    EXPECT_TRUE(saw_three);
}

TEST(FloraChoosers, BurnCrushHarvestAndSlash) {
    LivingFloraSim sim = seeded_personal(IslandBiome::Earth, 21);
    // Every seeded plant is a seedling at birth time 0 when the clock is 0.
    EXPECT_EQ(sim.burn_plants_in_radius({0, 0, 0}, 100.0f, 0, kWindLivingFlora), 0u);
    EXPECT_EQ(sim.change_counter, 0);
    const FloraPlantSlot tree = sim.plants[0];
    // Crush ignores plants more than 3 m above or below the point.
    EXPECT_EQ(sim.crush_plants_in_radius(tree.position + Vec3{0, 3.5f, 0}, 0.5f, kGrown, kWindLivingFlora), 0u);
    EXPECT_EQ(sim.crush_plants_in_radius(tree.position + Vec3{0, 2.9f, 0}, 0.5f, kGrown, kWindLivingFlora), 1u);
    // Crushing a grown tree leaves a remnant of kind 1, the cut stump, and not the short-lived
    // kind 3.
    EXPECT_EQ(sim.remnants.back().kind, 1);
    // Harvest: trees only with timber; the timber node tree is never taken without trees_only.
    const FloraPlantSlot node_tree = sim.plants[8];
    EXPECT_EQ(sim.harvest_nearest_ready_plant(node_tree.position, 0.1f, false, false, kGrown, kWindLivingFlora).disturbed, 0);
    const FloraPlantSlot tree2 = sim.plants[1];
    EXPECT_EQ(sim.harvest_nearest_ready_plant(tree2.position, 0.5f, false, true, kGrown, kWindLivingFlora).disturbed, 0);
    // The same tree was refused just above with the two flags the other way round. That it can be
    // taken now also shows that the refusal left it alive.
    const FloraDisturbance h = sim.harvest_nearest_ready_plant(tree2.position, 0.5f, true, false, kGrown, kWindLivingFlora);
    EXPECT_EQ(h.disturbed, 1);
    EXPECT_EQ(h.timber, 4);
    // A harvest with timber is reported as kind 7, with the timber as its count.
    EXPECT_EQ(flora_harvest_kind(h), 7);
    EXPECT_EQ(flora_harvest_count(h), 4);
    // Slash: a grown tree is not whippy; a grown shrub is.
    const FloraPlantSlot tree3 = sim.plants[2];
    // The segment passes straight over the tree's position, so the miss comes from the kind of
    // plant and not from the distance.
    EXPECT_EQ(sim.slash_whippy_plant_along_segment(tree3.position + Vec3{-1, 1, 0}, tree3.position + Vec3{1, 1, 0},
                                                   0.3f, kGrown, kWindLivingFlora)
                  .disturbed,
              0);
    for (const FloraPlantSlot& p : sim.plants) {
        // Species 5 to 7 are the shrubs. The loop ends after the first living one, because the
        // slash changes the list it runs over.
        if (p.species < 5 || p.species > 7 || p.alive == 0) continue;
        // Too high above the plant: missed; at knee height: cut.
        EXPECT_EQ(sim.slash_whippy_plant_along_segment(p.position + Vec3{-1, 3, 0}, p.position + Vec3{1, 3, 0}, 0.3f,
                                                       kGrown, kWindLivingFlora)
                      .disturbed,
                  0);
        const FloraDisturbance s = sim.slash_whippy_plant_along_segment(p.position + Vec3{-1, 0.5f, 0},
                                                                        p.position + Vec3{1, 0.5f, 0}, 0.3f, kGrown, kWindLivingFlora);
        EXPECT_EQ(s.disturbed, 1);
        // p refers to the slot that was just rewritten, so the replacement must have kept the
        // species for this to hold.
        EXPECT_EQ(s.species, p.species);
        EXPECT_EQ(sim.remnants.back().kind, 3);
        break;
    }
}

TEST(FloraCharcoal, StumpsGiveCharcoalOnceUntilTheyExpire) {
    struct Case { bool fast; float scale; uint8_t burnt_kind_charcoal; uint32_t last_ok; };
    // last_ok is the last second before a stump expires. At time scale 2 that is 10799, since
    // 10799 * 2 = 21598 is still below 21600 and 10800 * 2 is not.
    for (const Case& c : {Case{false, 1.0f, 3, 21599}, Case{true, 1.0f, 3, 5399}, Case{false, 2.0f, 3, 10799}}) {
        for (const FloraDisturbanceCause cause : {FloraDisturbanceCause::Burn, FloraDisturbanceCause::FellTree}) {
            for (const uint32_t dt : {c.last_ok, c.last_ok + 1}) {
                // A claim uses up the stump and a disturbance changes the plants, so a new
                // simulation is built for each combination.
                LivingFloraSim sim = seeded_personal(IslandBiome::Earth, 5);
                sim.fast_growth = c.fast ? 1 : 0;
                sim.time_scale = c.scale;
                const Vec3 at = sim.plants[0].position;
                ASSERT_EQ(sim.disturb_slot(0, cause, kGrown, kWindLivingFlora).disturbed, 1);
                const int32_t counter = sim.change_counter;
                // A burnt stump gives 3 charcoal and a felled one 1. One second after the limit
                // both give nothing.
                const int32_t want = dt == c.last_ok ? (cause == FloraDisturbanceCause::Burn ? 3 : 1) : 0;
                EXPECT_EQ(sim.claim_nearest_charcoal(at + Vec3{2.9f, 0, 0}, 3.0f, kGrown + dt), want);
                // The counter moves when a claim succeeds and stays put when there is nothing to
                // take.
                EXPECT_EQ(sim.change_counter, counter + (want != 0 ? 1 : 0));
                EXPECT_EQ(sim.claim_nearest_charcoal(at, 3.0f, kGrown + dt), 0);  // once only
            }
        }
    }
}

TEST(FloraExclusions, BuildingsEvictPlants) {
    LivingFloraSim sim = seeded_personal(IslandBiome::Aether, 8);
    const FloraPlantSlot victim = sim.plants[0];
    IslandBuildingNet building;
    building.position = victim.position;
    // The building stands exactly on the first tree, so syncing has to move that tree or let it
    // die.
    sim.sync_building_exclusions({}, {building});
    ASSERT_EQ(sim.exclusions.size(), 1u);
    EXPECT_EQ(sim.exclusions[0].half_size, (Vec3{3.4f, 3.0f, 3.4f}));
    EXPECT_EQ(sim.exclusions[0].margin, 1.6f);
    const FloraPlantSlot& moved = sim.plants[0];
    EXPECT_EQ(moved.generation, 1);
    EXPECT_EQ(moved.hash, flora_plant_appearance(sim.seed, 0, 1).hash);
    // A moved plant keeps its birth time and therefore its growth, unlike a replacement after a
    // disturbance, which starts again as a seedling.
    EXPECT_EQ(moved.birth_time, victim.birth_time);
    EXPECT_EQ(moved.species, victim.species);
    // If no free place is found the plant dies where it is, so the new position is checked for a
    // living plant alone. The 5.0 m bound is the half size of 3.4 plus the margin of 1.6.
    if (moved.alive != 0) {
        EXPECT_FALSE(std::fabs(moved.position.x - victim.position.x) <= 5.0f &&
                     std::fabs(moved.position.z - victim.position.z) <= 5.0f);
    }
    EXPECT_EQ(sim.change_counter, 1);
    // Nothing overlaps any more: a second pass changes nothing.
    sim.evict_plants_overlapping_exclusions();
    EXPECT_EQ(sim.change_counter, 1);
    // A structure box with margin 1.6.
    FlammableStructure s;
    s.center = {0, 0, 0};
    s.half_extents = {1, 1, 1};
    sim.sync_building_exclusions({s}, {});
    // The building from the first call is gone: a sync rebuilds the list from its arguments and
    // does not add to it.
    EXPECT_EQ(sim.exclusions.size(), 1u);
    EXPECT_EQ(sim.exclusions[0].margin, 1.6f);
}

TEST(FloraDrift, DistanceBoundsAndDefaults) {
    LivingFloraSim sim = seeded_personal(IslandBiome::Earth, 2);
    const Vec3 origin{10.0f, 0.0f, 15.0f};
    struct Case { uint8_t species; float dmin, dmax; };
    // Zeros select the default distances. The last row has a minimum of 0.5 above its maximum of
    // 0.2, and even then the result must lie between 1.5 and 8 m.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{8, 0, 0}, Case{12, 1.55f, 3.6f}, Case{12, 0.5f, 0.2f}}) {
        for (uint32_t h = 1; h < 60; h += 2) {
            Vec3 out{};
            // The search may find no place for a given hash, and such a case is skipped. The
            // assertions further down make sure that it can succeed at all.
            if (!sim.try_find_drifted_daughter_position(origin, c.species, kWindLivingFlora, h, nullptr, out, c.dmin, c.dmax)) continue;
            const float d = hypot_f(out.x - origin.x, out.z - origin.z);
            EXPECT_GE(d, 1.5f);
            EXPECT_LE(d, 8.0f);
            EXPECT_TRUE(is_flora_habitat_clear(sim.arena, sim.biome, sim.seed, flora_species_family(c.species), out.x,
                                               out.z, sim.obstacles, sim.exclusions, nullptr, nullptr));
        }
    }
    // An avoided point keeps 1.15 m clear.
    Vec3 first{};
    ASSERT_TRUE(sim.try_find_drifted_daughter_position(origin, 5, kWindLivingFlora, 77, nullptr, first, 0, 0));
    Vec3 second{};
    // The hash is the same as before, so the search starts from the same choices and would end at
    // the first position if that were not excluded.
    ASSERT_TRUE(sim.try_find_drifted_daughter_position(origin, 5, kWindLivingFlora, 77, &first, second, 0, 0));
    EXPECT_GE(hypot_f(second.x - first.x, second.z - first.z), 1.15f);
}

TEST(FloraTime, ClockAndWind) {
    EXPECT_EQ(flora_time_from_tick(0, 0), 100000u);
    EXPECT_EQ(flora_time_from_tick(119, 5), 100006u);
    const Vec3 w = flora_region_wind(0);
    // Wind x and z are the cosine and sine of one angle, which makes the wind a unit vector in the
    // ground plane.
    EXPECT_FLOAT_EQ(w.x, cos_f(-0.68f));
    EXPECT_FLOAT_EQ(w.z, sin_f(-0.68f));
}

}  // namespace
}  // namespace tw
