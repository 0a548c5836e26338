// Fixed props of the graveyard cemetery, the forest void and cave chambers.
#include "shared/world/arena_props.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "shared/world/home_island.h"
#include "shared/world/world_test_support.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;
using ::tw::world_test::kit;

// One expected prop, with its floats stored as raw bits. Comparing bits catches a change in the
// last place and tells -0 from +0, which a float comparison would not. The order in v is shared
// with print_props and check_props: position 0-2, rotation 3-6, scale 7-9, tint 10-12, variation
// 13.
struct PropBits {
    uint8_t kind, non_solid;
    uint32_t v[14];  // pos, rot, scale, tint, variation
};

// Writes each prop as a PropBits initialiser with its trailing comma, so the output has the form
// of the included golden rows. A change to the field order has to be made here, in PropBits and in
// check_props together.
void print_props(const char* name, const std::vector<PlacedWorldProp>& props) {
    std::printf("-- %s\n", name);
    for (const PlacedWorldProp& p : props)
        std::printf("{%u, %u, {0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, "
                    "0x%08x, 0x%08x, 0x%08x}},\n",
                    static_cast<unsigned>(p.kind), p.non_solid, bits(p.pos.x), bits(p.pos.y), bits(p.pos.z), bits(p.rot.x),
                    bits(p.rot.y), bits(p.rot.z), bits(p.rot.w), bits(p.scale.x), bits(p.scale.y), bits(p.scale.z),
                    bits(p.tint.x), bits(p.tint.y), bits(p.tint.z), bits(p.variation));
}

void check_props(const std::vector<PlacedWorldProp>& props, const PropBits* want, size_t n) {
    // A wrong count ends the helper here, before the loop could index past the shorter list.
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(props.size(), n);
    for (size_t i = 0; i < n; ++i) {
        const PlacedWorldProp& p = props[i];
        const uint32_t got[14] = {bits(p.pos.x),  bits(p.pos.y),   bits(p.pos.z),   bits(p.rot.x),   bits(p.rot.y),
                                  bits(p.rot.z),  bits(p.rot.w),   bits(p.scale.x), bits(p.scale.y), bits(p.scale.z),
                                  bits(p.tint.x), bits(p.tint.y),  bits(p.tint.z),  bits(p.variation)};
        EXPECT_EQ(static_cast<unsigned>(p.kind), want[i].kind) << i;
        EXPECT_EQ(p.non_solid, want[i].non_solid) << i;
        // The field number in a failure is the index into v: field 1 is the y position and field
        // 13 the variation.
        for (int k = 0; k < 14; ++k) EXPECT_EQ(got[k], want[i].v[k]) << i << " field " << k;
    }
}

// The included rows form the body of the array, in the order the scatter function appends them, so
// reordering its output breaks the match even if the props themselves stay the same.
constexpr PropBits kForestVoid[] = {
#include "forest_void_props_golden.inc"
};
// Holds the complete cemetery in output order: boundary stones, ring stones, ring trees, sea
// stacks.
constexpr PropBits kCemetery[] = {
#include "cemetery_props_golden.inc"
};
// Holds a single chamber: seed 77, palette 2, id 5, half extents (9, 3, 6), large and with plants.
// The rows match only those arguments and the centre set in chamber().
constexpr PropBits kCaveChamber[] = {
#include "cave_chamber_props_golden.inc"
};

// ---------------------------------------------------------------------------
// Forest void

TEST(ForestVoidProps, TwoRingsOfSixteen) {
    // A recognisable record is put in first to show that the scatter leaves existing entries
    // alone.
    PlacedWorldProp marker;
    marker.variation = 99.0f;
    std::vector<PlacedWorldProp> props = {marker};
    scatter_forest_void_props(props);
    // 1 marker + 16 outer + 16 inner props.
    ASSERT_EQ(props.size(), 33u);
    EXPECT_EQ(props[0], marker);  // appends, never clears
    // Removing the marker makes index 0 the first scattered prop, as the ring test and the golden
    // rows expect.
    props.erase(props.begin());
    for (int i = 0; i < 32; ++i) {
        const PlacedWorldProp& p = props[static_cast<size_t>(i)];
        const float r = hypot_f(p.pos.x, p.pos.z);
        // The first sixteen are the solid outer ring. Kits alternate 1 and 0, and the radius steps
        // through 16.2, 16.6 and 17.0 m: i = 4 gives kit 1 and 16.2 + 0.4 * 1 = 16.6 m.
        if (i < 16) {
            EXPECT_EQ(p.non_solid, 0);
            EXPECT_EQ(kit(p.kind), i % 2 == 0 ? 1 : 0);
            EXPECT_NEAR(r, 16.2f + 0.4f * static_cast<float>(i % 3), 1e-4f);
            EXPECT_EQ(p.pos.y, -0.25f);
        } else {
            // The inner ring does not block movement, and its sixteen props share one radius, kit
            // and scale.
            EXPECT_EQ(p.non_solid, 1);
            EXPECT_EQ(kit(p.kind), 29);
            EXPECT_NEAR(r, 9.85f, 1e-4f);
            EXPECT_EQ(p.scale, Vec3(0.28f, 0.22f, 0.24f));
        }
    }
    // Runs before the golden comparison, so the new rows are printed even when that comparison is
    // about to fail.
    if (std::getenv("TW_PRINT_GOLDEN")) print_props("forest void", props);
    check_props(props, kForestVoid, std::size(kForestVoid));
}

// ---------------------------------------------------------------------------
// Graveyard cemetery

TEST(CemeteryProps, BoundaryRingsAndSeaStacksInOrder) {
    std::vector<PlacedWorldProp> props;
    scatter_graveyard_cemetery_props(kGraveyardHumanSpawns, props);
    // The smallest total is 8 boundary stones plus 4 sea stacks; the largest adds 12 ring stones
    // and 8 ring trees, giving 32. The lower bound also makes the fixed indexing of the first
    // eight valid.
    ASSERT_GE(props.size(), 12u);
    ASSERT_LE(props.size(), 32u);
    for (const PlacedWorldProp& p : props) EXPECT_EQ(p.non_solid, 0);

    // Boundary tombstones: one behind each spawn point, 1.18 m further from (-72, -24).
    for (int i = 0; i < 8; ++i) {
        const PlacedWorldProp& p = props[static_cast<size_t>(i)];
        const Vec3& q = kGraveyardHumanSpawns[static_cast<size_t>(i)];
        EXPECT_EQ(kit(p.kind), i % 2 == 0 ? 9 : 10);
        // Adding 72 and 24 measures from the cemetery centre at (-72, -24). The stone must be 1.18
        // m further out than its own spawn point.
        EXPECT_NEAR(hypot_f(p.pos.x + 72.0f, p.pos.z + 24.0f), hypot_f(q.x + 72.0f, q.z + 24.0f) + 1.18f, 1e-4f);
        // The stone is sunk 2 cm into the ground sampled at its own position; the height at the
        // spawn point would not match on sloping ground.
        EXPECT_EQ(p.pos.y, sample_starter_island_height(p.pos.x, p.pos.z) - 0.02f);
        EXPECT_EQ(p.variation, static_cast<float>(i) * 0.7f);
    }
    // Then the ring tombstones (kinds 9/10, radius 13.8-16), then ring trees (kind 0), then the stacks.
    size_t i = 8;
    // The ring groups vary in length, so their ends are found by kit while i carries on from one
    // loop to the next. Testing for 30, the first sea stack, stops the scan even if no tree were
    // placed.
    for (; i < props.size() && kit(props[i].kind) != 0 && kit(props[i].kind) != 30; ++i) {
        const float r = hypot_f(props[i].pos.x + 72.0f, props[i].pos.z + 24.0f);
        EXPECT_TRUE(kit(props[i].kind) == 9 || kit(props[i].kind) == 10);
        EXPECT_GE(r, 13.8f - 1e-4f);
        EXPECT_LE(r, 16.0f + 1e-4f);
        EXPECT_GE(props[i].pos.x, -89.5f);
    }
    const size_t ring_tombstones = i - 8;
    for (; i < props.size() && kit(props[i].kind) == 0; ++i) {
        const float r = hypot_f(props[i].pos.x + 72.0f, props[i].pos.z + 24.0f);
        // Trees stand on one of two circles, 17.1 or 18 m. One placed 18 m out along -x would be
        // at x = -90, beyond the limit checked next.
        EXPECT_TRUE(std::fabs(r - 17.1f) < 1e-4f || std::fabs(r - 18.0f) < 1e-4f) << r;
        EXPECT_GE(props[i].pos.x, -89.0f);
    }
    const size_t ring_trees = i - 8 - ring_tombstones;
    // Some ring places must be filled and some left out, so neither a ring without gaps nor an
    // empty one passes.
    EXPECT_GT(ring_tombstones, 0u);
    EXPECT_LT(ring_tombstones, 12u);  // the paths take some
    EXPECT_GT(ring_trees, 0u);
    EXPECT_LT(ring_trees, 8u);
    // Exactly the four stacks may remain. An unexpected kit in the rings would end a loop early
    // and show up here.
    ASSERT_EQ(props.size() - i, 4u);
    for (int l = 0; l < 4; ++l) {
        const PlacedWorldProp& p = props[i + static_cast<size_t>(l)];
        // The first three stacks use kit 30 and the last kit 32, but the scale splits them
        // differently: two large, then two smaller.
        EXPECT_EQ(kit(p.kind), l == 3 ? 32 : 30);
        EXPECT_EQ(p.pos, kCoveSeaStacks[static_cast<size_t>(l)]);
        EXPECT_EQ(p.scale, l < 2 ? Vec3(1.45f, 1.85f, 1.45f) : Vec3(1.05f, 1.25f, 1.05f));
        EXPECT_EQ(p.tint, Vec3(1.42f, 1.48f, 1.52f));
    }
    if (std::getenv("TW_PRINT_GOLDEN")) print_props("cemetery", props);
    check_props(props, kCemetery, std::size(kCemetery));
}

// ---------------------------------------------------------------------------
// Cave chambers

std::vector<PlacedWorldProp> chamber(uint64_t seed, uint8_t palette, bool enabled, int32_t id, Vec3 half, bool flora,
                                     bool large) {
    std::vector<PlacedWorldProp> out;
    // The centre lies off the origin on all three axes, so a prop placed without adding it would
    // miss the position checks below.
    scatter_procgen_cave_chamber_props(seed, palette, enabled, id, Vec3{10.0f, -4.0f, 20.0f}, half, flora, large, out);
    return out;
}

TEST(CaveChamberProps, RockAndPlantCounts) {
    struct Case {
        const char* name;
        bool enabled;
        Vec3 half;
        bool flora, large;
        size_t rocks, plants;
    };
    // A rock's distance from the centre is the half extent less 1.55 and less a roll of up to
    // 0.45, and it must clear 2.15. At 3.69 even a zero roll leaves only 2.14, so no rocks; at 4.2
    // the largest roll still leaves 2.2, so all four stay. The plant ring does not depend on that
    // clearance, but a disabled chamber gets neither.
    const Case cases[] = {
        {"disabled adds nothing even with plants", false, {8, 3, 8}, true, true, 0, 0},
        {"small chamber, four rocks", true, {8, 3, 8}, false, false, 4, 0},
        {"large chamber, six rocks", true, {8, 3, 8}, false, true, 6, 0},
        {"plant ring", true, {8, 3, 8}, true, false, 4, 6},
        {"narrow in x: no rocks", true, {3.69f, 3, 12}, true, true, 0, 6},
        {"narrow in z: no rocks", true, {12, 3, 3.69f}, false, true, 0, 0},
        {"tiny chamber", true, {0.5f, 1, 0.5f}, false, true, 0, 0},
        {"4.2 clears 2.15 whatever the roll", true, {4.2f, 3, 4.2f}, false, false, 4, 0},
    };
    for (const Case& c : cases) {
        // Zero and a negative id are included because the counts must not depend on the id, even
        // though it changes the rolls.
        for (int32_t id : {0, 7, -3}) {
            const std::vector<PlacedWorldProp> props = chamber(77, 1, c.enabled, id, c.half, c.flora, c.large);
            size_t rocks = 0;
            size_t plants = 0;
            // The conditional picks which counter to increase; non_solid marks the plants.
            for (const PlacedWorldProp& p : props) (p.non_solid ? plants : rocks) += 1;
            EXPECT_EQ(rocks, c.rocks) << c.name << " id " << id;
            EXPECT_EQ(plants, c.plants) << c.name << " id " << id;
            // Rocks first, then plants.
            for (size_t i = 0; i < rocks; ++i) EXPECT_EQ(props[i].non_solid, 0) << c.name;
        }
    }
}

TEST(CaveChamberProps, CornersKitsTintsAndPlantRing) {
    const Vec3 centre{10.0f, -4.0f, 20.0f};
    // Unequal half extents in x and z make swapped axes fail the range checks. Large with plants
    // gives 6 rocks and 6 plants.
    const std::vector<PlacedWorldProp> props = chamber(77, 2, true, 5, {9, 3, 6}, true, true);
    ASSERT_EQ(props.size(), 12u);
    // Corner signs by k: odd k on +x, k & 2 on +z; k = 4 and 5 repeat the corners of 0 and 1.
    const int sx[6] = {-1, 1, -1, 1, -1, 1};
    const int sz[6] = {-1, -1, 1, 1, -1, -1};
    for (int k = 0; k < 6; ++k) {
        const PlacedWorldProp& p = props[static_cast<size_t>(k)];
        EXPECT_EQ((p.pos.x - centre.x) > 0 ? 1 : -1, sx[k]) << k;
        EXPECT_EQ((p.pos.z - centre.z) > 0 ? 1 : -1, sz[k]) << k;
        EXPECT_EQ(p.pos.y, centre.y - 0.05f);
        const float ax = std::fabs(p.pos.x - centre.x);
        const float az = std::fabs(p.pos.z - centre.z);
        // The bounds come to 7.0..7.45 m along x and 4.0..4.45 m along z, with the tolerance
        // covering float rounding.
        EXPECT_GE(ax, 9.0f - 1.55f - 0.45f - 1e-4f);
        EXPECT_LE(ax, 9.0f - 1.55f + 1e-4f);
        EXPECT_GE(az, 6.0f - 1.55f - 0.45f - 1e-4f);
        EXPECT_LE(az, 6.0f - 1.55f + 1e-4f);
        const int k_id = kit(p.kind);
        EXPECT_TRUE(k_id == 32 || k_id == 31 || k_id == 29 || k_id == 3) << k_id;  // the cave mix
        Vec3 s;
        // Repeats the variant choice with the chamber's own key, 31 * 5 + k, so k = 2 uses 157.
        // This call also fills s, and must therefore come before the scale check, which expects
        // 0.72 of it.
        EXPECT_EQ(select_fractured_rock_variant(77, 31u * 5u + static_cast<uint32_t>(k), false, true, s), p.kind);
        EXPECT_EQ(p.scale, s * 0.72f);
        EXPECT_EQ(p.tint, Vec3(0.82f, 0.58f, 0.5f));
        EXPECT_EQ(p.variation, 0.0f);
    }
    const int plant_kits[6] = {39, 5, 42, 39, 42, 5};
    for (int i = 0; i < 6; ++i) {
        const PlacedWorldProp& p = props[6 + static_cast<size_t>(i)];
        EXPECT_EQ(kit(p.kind), plant_kits[i]);
        EXPECT_EQ(p.non_solid, 1);
        // The ring radius is 0.52 * 6 = 3.12 m, taken from the half extent of 6 in z rather than
        // the 9 in x.
        EXPECT_NEAR(hypot_f(p.pos.x - centre.x, p.pos.z - centre.z), 6.0f * 0.52f, 1e-5f);
        EXPECT_EQ(p.pos.y, centre.y - 0.02f);
        // Kit 39 keeps a neutral tint; the other plants are shifted towards green, whatever the
        // palette tint of the rocks.
        EXPECT_EQ(p.tint, plant_kits[i] == 39 ? Vec3(1, 1, 1) : Vec3(0.8f, 1.05f, 0.78f));
        EXPECT_EQ(p.variation, static_cast<float>(i));
    }
    // Palette tints; every palette above 2 shares the last.
    const Vec3 tints[] = {{0.92f, 0.86f, 0.76f}, {0.78f, 0.94f, 0.96f}, {0.82f, 0.58f, 0.5f}, {0.78f, 0.68f, 0.96f}};
    // 200 stands for a palette far past the table and must use the last entry, just as 3 does.
    for (int pal : {0, 1, 2, 3, 200}) {
        const std::vector<PlacedWorldProp> r = chamber(77, static_cast<uint8_t>(pal), true, 5, {9, 3, 6}, false, false);
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0].tint, tints[pal < 3 ? pal : 3]) << pal;
    }
    // The seed, the palette and the chamber id all move the rocks.
    EXPECT_NE(chamber(78, 2, true, 5, {9, 3, 6}, false, true), chamber(77, 2, true, 5, {9, 3, 6}, false, true));
    // Compares positions only. The palette also changes the tint, so comparing whole props would
    // find a difference even if the rocks had not moved.
    EXPECT_NE(chamber(77, 3, true, 5, {9, 3, 6}, false, true)[0].pos, chamber(77, 2, true, 5, {9, 3, 6}, false, true)[0].pos);
    EXPECT_NE(chamber(77, 2, true, 6, {9, 3, 6}, false, true), chamber(77, 2, true, 5, {9, 3, 6}, false, true));

    if (std::getenv("TW_PRINT_GOLDEN")) print_props("cave chamber", props);
    check_props(props, kCaveChamber, std::size(kCaveChamber));
}

TEST(ArenaProps, IdenticalAcrossThreads) {
    // Chains the three scatter functions into one list, which works because each appends. The
    // eight chambers cycle through the four palettes, have plants on even ids and are large on ids
    // 0, 3 and 6.
    auto all = [] {
        std::vector<PlacedWorldProp> v;
        scatter_graveyard_cemetery_props(kGraveyardHumanSpawns, v);
        scatter_forest_void_props(v);
        for (int32_t id = 0; id < 8; ++id)
            scatter_procgen_cave_chamber_props(0xC0FFEEull, static_cast<uint8_t>(id % 4), true, id, {0, 0, 0},
                                               {6.0f + id, 3, 9.0f - id * 0.5f}, id % 2 == 0, id % 3 == 0, v);
        return v;
    };
    // Built before any thread starts and only read afterwards, so the threads can share it without
    // a lock.
    const std::vector<PlacedWorldProp> want = all();
    std::vector<int> mismatches(3, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            // Each thread adds to its own element, and the vector is not resized while they run.
            // Any state shared inside the scatter functions would risk a different list in one of
            // the 12 comparisons.
            for (int round = 0; round < 4; ++round) mismatches[static_cast<size_t>(t)] += all() == want ? 0 : 1;
        });
    // The counters may be read only after the joins; the expectations then run on the main thread.
    for (std::thread& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace tw
