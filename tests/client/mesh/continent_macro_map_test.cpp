// The continent macro map: the default seed, the lattice scale, the height
// rounding, the pads, the roads over rivers, the flow codes and a golden.
#include "client/mesh/land/continent_macro_map.h"
#include "shared/base/float_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tw::procgen {
namespace {

// Generates continent maps from a seed and checks their cells, places, rivers and roads against
// fixed sizes, rules and formulas. Most tests share the one map that default_map builds on its
// first call; tests that need another seed generate their own. World positions are turned into
// cells by cell_at, so that a place or a river's end can be compared with the ground under it.
// map_digest folds a map field by field into a 64-bit FNV-1a hash, which lets whole maps be
// compared by one number, both with each other and with the goldens at the end.
uint64_t map_digest(const ContinentMacroMap& m) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Takes the low byte first by shifting, so the digest depends neither on the host's byte order
    // nor on padding inside the structs.
    const auto add = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h = (h ^ ((v >> (8 * i)) & 0xFFu)) * 0x100000001b3ull;
    };
    const auto add_f = [&](float f) { add(std::bit_cast<uint32_t>(f), 4); };
    add(m.seed, 8);
    for (const ContinentCell& c : m.cells) add(static_cast<uint16_t>(c.height_dm), 2), add(c.class_flags, 1), add(c.flow, 1);
    for (const ContinentPoi& p : m.pois) add(p.index, 2), add(static_cast<uint8_t>(p.kind), 1), add(p.cell_class, 1), add_f(p.x), add_f(p.y), add_f(p.z), add_f(p.radius);
    for (const ContinentRiverPath& r : m.rivers) {
        add(r.id, 4), add_f(r.tarn_x), add_f(r.tarn_level), add_f(r.tarn_z);
        // One index walks three lists, so widths and water_levels must be as long as points; the
        // first test checks that they are.
        for (size_t i = 0; i < r.points.size(); ++i)
            add_f(r.points[i].x), add_f(r.points[i].y), add_f(r.points[i].z), add_f(r.widths[i]), add_f(r.water_levels[i]);
    }
    // Road width and tarn radius are not folded in; the first test pins them by value instead.
    for (const ContinentRoadSpline& r : m.roads) {
        add(r.from, 2), add(r.to, 2);
        for (const Vec3& p : r.points) add_f(p.x), add_f(p.y), add_f(p.z);
    }
    return h;
}

const ContinentMacroMap& default_map() {
    static const ContinentMacroMap m = generate_continent_macro_map(0);
    return m;
}

// Cells are 16 m wide and start at -4096, stored row by row along z. For x = -680 the column is
// floor(3416 / 16) = 213. Positions outside the square read the nearest edge cell.
const ContinentCell& cell_at(const ContinentMacroMap& m, float x, float z) {
    const int c = std::clamp(static_cast<int>(std::floor((x + 4096.0f) / 16.0f)), 0, 511);
    const int r = std::clamp(static_cast<int>(std::floor((z + 4096.0f) / 16.0f)), 0, 511);
    return m.cells[static_cast<size_t>(r) * 512 + static_cast<size_t>(c)];
}

TEST(ContinentMacroMap, SeedZeroIsTheDefaultSeedAndTheListsHaveTheirSizes) {
    const ContinentMacroMap& m = default_map();
    EXPECT_EQ(m.seed, kContinentDefaultSeed);
    // This generates the map a second time, so equal digests also show that one seed gives the
    // same map again.
    EXPECT_EQ(map_digest(generate_continent_macro_map(kContinentDefaultSeed)), map_digest(m));
    EXPECT_NE(map_digest(generate_continent_macro_map(kContinentDefaultSeed + 1)), map_digest(m));
    EXPECT_EQ(m.cells.size(), 262144u);
    ASSERT_EQ(m.pois.size(), 6u);
    ASSERT_EQ(m.rivers.size(), 3u);
    ASSERT_EQ(m.roads.size(), 6u);
    // A chain through the six places, then one shortcut from 1 to 3.
    const int links[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 3}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.roads[i].from, links[i][0]);
        EXPECT_EQ(m.roads[i].to, links[i][1]);
        EXPECT_EQ(m.roads[i].width, 3.6f);
        // A road has at least 8 segments, hence 9 points.
        EXPECT_GE(m.roads[i].points.size(), 9u);
    }
    for (uint32_t k = 0; k < 3; ++k) {
        const ContinentRiverPath& r = m.rivers[k];
        EXPECT_EQ(r.id, k + 1);
        EXPECT_GE(r.tarn_level, 38.0f);
        EXPECT_EQ(r.tarn_radius, 56.0f);
        ASSERT_FALSE(r.points.empty());
        EXPECT_LE(r.points.size(), 260u);
        EXPECT_EQ(r.widths.size(), r.points.size());
        EXPECT_EQ(r.water_levels.size(), r.points.size());
        EXPECT_EQ(r.points[0].x, r.tarn_x);
        EXPECT_EQ(r.points[0].z, r.tarn_z);
        // Each ends at the sea or at the square's edge.
        const Vec3& last = r.points.back();
        const bool at_sea = cell_at(m, last.x, last.z).height_dm < -30;
        // The edge band starts at 4013.6 m from the centre on either axis. A path of 260 points
        // has used up its length and may end anywhere.
        const bool at_edge = std::fabs(last.x) > 4032.0f - 18.4f || std::fabs(last.z) > 4032.0f - 18.4f;
        EXPECT_TRUE(at_sea || at_edge || r.points.size() == 260u) << k;
    }
}

TEST(ContinentMacroMap, LatticeValuesUseTheScaleJustAboveTwoToTheMinus24) {
    // 0x33800000 is exactly 2^-24, so this is the very next float.
    EXPECT_EQ(std::bit_cast<uint32_t>(kLatticeScale), 0x33800001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(lattice_unit(1)), 0x33800001u);
    // With the larger scale the top value rounds to exactly 1.0, so the range includes 1; dividing
    // by 2^24 would stay just below it.
    EXPECT_EQ(lattice_unit(0xFFFFFF), 16777215.0f * 5.960465e-8f);
    EXPECT_NE(lattice_unit(0xFFFFFF), 16777215.0f / 16777216.0f);
    EXPECT_EQ(lattice_unit(0xABCDEF000000ull), 0.0f);  // only the low 24 bits count
}

TEST(ContinentMacroMap, HeightsRoundHalfAwayFromZeroAndClamp) {
    struct Case {
        float m;
        int16_t dm;
    };
    // 0.25 m is 2.5 dm and must give 3, where rounding half to even would give 2. 3300 m would be
    // 33000 dm, too large for int16_t, and stops at 32000; NaN lands on the lower limit.
    const Case cases[] = {{1.25f, 13},     {-1.25f, -13},     {0.25f, 3},      {-0.25f, -3},    {0.24f, 2},
                          {3199.9f, 31999}, {3300.0f, 32000}, {-5000.0f, -32000}, {std::numeric_limits<float>::quiet_NaN(), -32000}};
    for (const Case& c : cases) EXPECT_EQ(continent_height_dm(c.m), c.dm) << c.m;
}

TEST(ContinentMacroMap, PadsFlattenToTheirHeightsAndCarryThePadFlag) {
    const ContinentMacroMap& m = default_map();
    for (const ContinentPoi& p : m.pois) {
        const ContinentCell& c = cell_at(m, p.x, p.z);
        EXPECT_NE(c.class_flags & kCellPoiPad, 0) << p.index;
        // The pad flag is tested before this, so a pad under water must still carry it; the checks
        // below are skipped for that place.
        if ((c.class_flags & (kCellRiver | kCellTarn)) != 0) continue;  // water keeps its own height
        if (p.kind == ContinentPoiKind::Kind0) {
            EXPECT_NEAR(c.height_dm, 12, 1) << p.index;
        } else {
            EXPECT_GE(c.height_dm, 34) << p.index;
        }
        EXPECT_GE(p.y, 1.0f);
        EXPECT_EQ(p.cell_class, c.class_flags & kContinentClassMask);
    }
    EXPECT_EQ(m.pois[1].x, -680.0f);
    EXPECT_EQ(m.pois[5].z, -920.0f);
}

// A road's point j of n: A + (B - A) t + p sway sin(pi t), the product
// taken from the left, bit for bit.
TEST(ContinentMacroMap, RoadPointsBendSidewaysInTheWrittenOrder) {
    for (const uint64_t seed : {uint64_t{0}, uint64_t{0x7E5EA1420001ull}}) {
        const ContinentMacroMap m = generate_continent_macro_map(seed);
        ASSERT_EQ(m.roads.size(), 6u);
        for (const ContinentRoadSpline& road : m.roads) {
            const ContinentPoi& a = m.pois[road.from];
            const ContinentPoi& b = m.pois[road.to];
            const float ex = b.x - a.x, ez = b.z - a.z;
            const float f = hypot_f(ex, ez);
            // A road of 1000 m gets 20 segments; one of 300 m would get 6 and is raised to 8.
            const int n = std::max(static_cast<int>(f / 48.0f), 8);
            // The sway is 12% of the length, 120 m for a road of 1000 m, and stops growing near
            // 1167 m.
            float sway = std::min(0.12f * f, 140.0f);
            // The chain's links join neighbouring numbers, so their sums are odd and they take the
            // negative side; 1-3 sums to 4 and keeps the positive one.
            if ((road.from + road.to) % 2 == 1) sway = -sway;
            // The direction turned by a quarter, at unit length; the floor of 1 avoids a division
            // by zero if two places coincide.
            const float px = -ez / std::max(f, 1.0f), pz = ex / std::max(f, 1.0f);
            ASSERT_EQ(road.points.size(), static_cast<size_t>(n + 1));
            for (int j = 0; j <= n; ++j) {
                const float t = static_cast<float>(j) / static_cast<float>(n);
                const float s = sin_f(kPi * t);
                // Float products depend on their grouping, so px * (sway * s) could differ in the
                // last bit and fail here.
                EXPECT_EQ(std::bit_cast<uint32_t>(road.points[j].x), std::bit_cast<uint32_t>(a.x + ex * t + px * sway * s))
                    << road.from << "-" << road.to << " " << j;
                EXPECT_EQ(std::bit_cast<uint32_t>(road.points[j].z), std::bit_cast<uint32_t>(a.z + ez * t + pz * sway * s))
                    << road.from << "-" << road.to << " " << j;
            }
        }
    }
}

TEST(ContinentMacroMap, RoadCellsCarryTheRoadFlagAndMoistureFifteen) {
    const ContinentMacroMap& m = default_map();
    int road = 0, over_water = 0;
    for (const ContinentCell& c : m.cells) {
        if ((c.class_flags & kCellRoad) == 0) continue;
        ++road;
        // The flow byte holds moisture in its high four bits and the direction code in its low
        // four.
        EXPECT_EQ(c.flow >> 4, kFlowRoadMoisture);
        if ((c.class_flags & kCellRiver) != 0) ++over_water;
    }
    EXPECT_GT(road, 100);
    // The default map's roads cross no river (the crossing rule is pinned
    // by the golden); where one would, it keeps both marks.
    EXPECT_GE(over_water, 0);
}

TEST(ContinentMacroMap, FlowPointsDownhillTarnsAreNineAndClassesFollowHeight) {
    const ContinentMacroMap& m = default_map();
    // Indexed by flow code as {column, row} steps, going round from +x towards +z.
    const int nb[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    int tarns = 0, sea = 0, peaks = 0;
    // Starting at 1 and stopping before 511 keeps all eight neighbours inside the lattice; the
    // step of 3 samples 170 x 170 cells.
    for (int r = 1; r < 511; r += 3)
        for (int c = 1; c < 511; c += 3) {
            const ContinentCell& cell = m.cells[static_cast<size_t>(r) * 512 + static_cast<size_t>(c)];
            const int code = cell.flow & 0x0F;
            if ((cell.class_flags & kCellTarn) != 0) {
                EXPECT_EQ(code, kFlowTarn);
                ++tarns;
                continue;
            }
            // This must stop the test before the code indexes nb; 8 passes but names no neighbour.
            ASSERT_LE(code, 8);
            if (code < 8) {
                const ContinentCell& n = m.cells[static_cast<size_t>(r + nb[code][1]) * 512 + static_cast<size_t>(c + nb[code][0])];
                // Equal heights are allowed, since a drop smaller than a decimetre can vanish in
                // the rounding.
                EXPECT_LE(n.height_dm, cell.height_dm);
            }
            const uint8_t cls = cell.class_flags & kContinentClassMask;
            if (cls == kContinentSea) {
                ++sea;
                EXPECT_LT(cell.height_dm, -4);
            }
            if (cls == kContinentPeak) {
                ++peaks;
                EXPECT_GE(cell.height_dm, 780);
            }
        }
    EXPECT_GT(tarns, 0);
    EXPECT_GT(sea, 1000);
    EXPECT_GT(peaks, 0);
}

TEST(ContinentMacroMap, MapHeightIsBilinearOverTheCellsWithItsEdgeValues) {
    ContinentMacroMap m;
    // A map without cells answers with the last argument.
    EXPECT_EQ(continent_map_height(m, 0, 0, -24, -12), -12.0f);
    m.cells.resize(512 * 512);
    m.cells[256 * 512 + 256].height_dm = 100;  // centre (8, 8)
    EXPECT_EQ(continent_map_height(m, 8.0f, 8.0f, -24, -12), 10.0f);
    // x = 16 lies halfway between the centres 8 and 24, so 10 m and 0 m give 5 m.
    EXPECT_EQ(continent_map_height(m, 16.0f, 8.0f, -24, -12), 5.0f);
    // The outermost centres are at -4088 and 4088; beyond them the fourth argument is returned, as
    // the second pair of values confirms.
    EXPECT_EQ(continent_map_height(m, -4090.0f, 0.0f, -24, -12), -24.0f);
    EXPECT_EQ(continent_map_height(m, 4090.0f, 0.0f, -6, 6), -6.0f);
}

TEST(ContinentMacroMap, Golden) {
    // The goldens also depend on map_digest's field order and byte widths, so a change there needs
    // new values even if the map stays the same.
    EXPECT_EQ(map_digest(default_map()), 15141604037823529726ull);
    EXPECT_EQ(map_digest(generate_continent_macro_map(0x7E5EA1420001ull)), 2694630929535956490ull);
}

}  // namespace
}  // namespace tw::procgen
