// Kelp stalks, the cut list and the climbing test.
#include "shared/scene/kelp_forest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shared/scene/sea_islands.h"
#include "shared/scene/water_column.h"
#include "support/same_bits.h"

namespace tw::procgen {
namespace {

// Index of the stalk a swimmer at pos can climb among a whole list, as the
// climbing rule picks it (the plain form the cell-skipping query must match),
// or -1 when there is none.
int nearest_climbable_stalk(const std::vector<KelpStalkAnchor>& stalks, const Vec3& pos) {
    kelp_detail::NearestClimbableStalk nearest(pos);
    int best = -1;
    for (size_t i = 0; i < stalks.size(); ++i) {
        if (nearest.offer(stalks[i])) best = static_cast<int>(i);
    }
    return best;
}

using kelp_detail::lowbias32;

using ::tw::testing::bits;

KelpStalkAnchor stalk(uint16_t id, float x, float y, float z, float height) {
    KelpStalkAnchor s;
    s.id = id;
    s.pos = Vec3{x, y, z};
    s.height = height;
    s.girth = 0.5f;
    s.sway_phase = 1.0f;
    return s;
}

KelpCutRecord cut(uint16_t id, float x, float y, float z, float cut_height, float severed, float age = 0.0f) {
    KelpCutRecord r;
    r.stalk_id = id;
    r.base = Vec3{x, y, z};
    r.cut_height = cut_height;
    r.severed_length = severed;
    r.age = age;
    return r;
}

TEST(KelpHash, UnitScaleAndLowbias) {
    EXPECT_EQ(bits(kelp_detail::kUnit16), 0x37800080u);
    // (2^-16 + 2^-32) * 65535 = 1 - 2^-32 rounds to 1: the largest field is exactly 1.
    EXPECT_EQ(kelp_detail::kUnit16 * 65535.0f, 1.0f);
    EXPECT_LT(kelp_detail::kUnit16 * 65534.0f, 1.0f);
    EXPECT_EQ(lowbias32(0), 0u);
}

TEST(KelpCutField, IsAFifoOf64) {
    CuttableKelpField f;
    for (uint16_t i = 1; i <= 65; ++i) f.push(cut(i, i, 0, 0, 1.0f, 1.0f));
    ASSERT_EQ(f.size(), 64u);
    // The 65th record pushed out the oldest; order stays oldest first.
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(f.records[i].stalk_id, i + 2) << i;
    f.push(cut(99, 0, 0, 0, 1.0f, 1.0f));
    EXPECT_EQ(f.records[0].stalk_id, 3);
    EXPECT_EQ(f.records[63].stalk_id, 99);
    // A count beyond the capacity never reads past the storage.
    f.count = 1000;
    EXPECT_EQ(f.size(), 64u);
    f.push(cut(7, 0, 0, 0, 1.0f, 1.0f));
    EXPECT_EQ(f.size(), 64u);
    EXPECT_EQ(f.records[63].stalk_id, 7);
}

TEST(KelpCutField, ApplyingCuts) {
    struct Case {
        const char* name;
        KelpCutRecord rec;
        float want_height;
        bool piece;
    };
    // The stalk: id 5 at (10, -12, 20), 9 tall.
    const Case cases[] = {
        {"cut at 3", cut(5, 10, -12, 20, 3.0f, 6.0f), 3.0f, true},
        {"cut below 0.45 shows 0.45", cut(5, 10, -12, 20, 0.2f, 8.8f), 0.45f, true},
        {"cut exactly 0.45", cut(5, 10, -12, 20, 0.45f, 8.55f), 0.45f, true},
        {"cut above the top keeps the height", cut(5, 10, -12, 20, 12.0f, 0.0f), 9.0f, false},
        {"other id", cut(6, 10, -12, 20, 3.0f, 6.0f), 9.0f, false},
        {"base 0.24 off in x", cut(5, 10.24f, -12, 20, 3.0f, 6.0f), 3.0f, true},
        {"base 0.25 off in x", cut(5, 10.25f, -12, 20, 3.0f, 6.0f), 9.0f, false},
        {"base 0.25 off in z", cut(5, 10, -12, 19.75f, 3.0f, 6.0f), 9.0f, false},
        {"base y does not matter", cut(5, 10, 40, 20, 3.0f, 6.0f), 3.0f, true},
        {"piece of 0.59 not listed", cut(5, 10, -12, 20, 3.0f, 0.59f), 3.0f, false},
        {"piece of 0.6 listed", cut(5, 10, -12, 20, 3.0f, 0.6f), 3.0f, true},
        {"age 17.9 listed", cut(5, 10, -12, 20, 3.0f, 6.0f, 17.9f), 3.0f, true},
        {"age 18 expired", cut(5, 10, -12, 20, 3.0f, 6.0f, 18.0f), 3.0f, false},
    };
    for (const Case& c : cases) {
        CuttableKelpField f;
        f.push(c.rec);
        std::vector<KelpStalkAnchor> stalks{stalk(5, 10, -12, 20, 9.0f)};
        std::vector<KelpStalkAnchor> pieces{stalk(1, 0, 0, 0, 1)};  // stale content is cleared
        apply_cuttable_kelp_overrides(f, stalks, &pieces);
        EXPECT_EQ(stalks[0].height, c.want_height) << c.name;
        ASSERT_EQ(pieces.size(), c.piece ? 1u : 0u) << c.name;
        if (c.piece) {
            const KelpStalkAnchor& p = pieces[0];
            EXPECT_EQ(p.id, 5) << c.name;
            EXPECT_EQ(p.pos.x, 10.0f) << c.name;
            EXPECT_EQ(p.pos.y, (c.rec.cut_height + c.rec.base.y) + 0.05f) << c.name;
            EXPECT_EQ(p.height, c.rec.severed_length) << c.name;
            EXPECT_EQ(p.sway_phase, (c.rec.age * 0.4f + 1.35f) + 1.0f) << c.name;
        }
        // Without a pieces list only the heights change.
        std::vector<KelpStalkAnchor> again{stalk(5, 10, -12, 20, 9.0f)};
        apply_cuttable_kelp_overrides(f, again, nullptr);
        EXPECT_EQ(again[0].height, c.want_height) << c.name;
    }
}

TEST(KelpCutField, FirstMatchingRecordWinsAndEmptyFieldChangesNothing) {
    CuttableKelpField f;
    f.push(cut(5, 10, -12, 20, 2.0f, 7.0f));
    f.push(cut(5, 10.1f, -12, 20.1f, 4.0f, 5.0f));
    std::vector<KelpStalkAnchor> stalks{stalk(5, 10, -12, 20, 9.0f)};
    apply_cuttable_kelp_overrides(f, stalks, nullptr);
    EXPECT_EQ(stalks[0].height, 2.0f);

    const std::vector<KelpStalkAnchor> before{stalk(5, 10, -12, 20, 9.0f), stalk(6, 1, 2, 3, 4.0f)};
    std::vector<KelpStalkAnchor> after = before;
    std::vector<KelpStalkAnchor> pieces{stalk(1, 0, 0, 0, 1)};
    apply_cuttable_kelp_overrides(CuttableKelpField{}, after, &pieces);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(pieces.empty());
}

TEST(KelpClimb, BandsReachAndTies) {
    // Stalk 1 at the origin, base -10, 6 tall; stalk 2 at (2, 0), base -10, 6 tall.
    const std::vector<KelpStalkAnchor> two{stalk(1, 0, -10, 0, 6.0f), stalk(2, 2, -10, 0, 6.0f)};
    struct Case {
        const char* name;
        Vec3 pos;
        int want;
    };
    const Case cases[] = {
        {"beside stalk 1", {0.5f, -8, 0}, 0},
        {"beside stalk 2", {1.5f, -8, 0}, 1},
        {"midway: the later stalk wins the tie", {1.0f, -8, 0}, 1},
        {"1.55 away in plan", {0, -8, 1.55f}, 0},
        {"1.56 away in plan", {-1.56f, -8, 0}, -1},
        {"0.35 below the base", {0, -10.35f, 0.5f}, 0},
        {"0.4 below the base", {0, -10.4f, 0.5f}, -1},
        {"0.45 above the top", {0, -3.55f, 0.5f}, 0},
        {"0.5 above the top", {0, -3.5f, 0.5f}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest_climbable_stalk(two, c.pos), c.want) << c.name;
    }
    EXPECT_EQ(nearest_climbable_stalk({}, Vec3{}), -1);
}

// ---- Generation over the real sea floor and water --------------------------

uint64_t fnv(uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 0x100000001B3ull;
    }
    return h;
}

uint64_t digest(const std::vector<KelpStalkAnchor>& stalks) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const KelpStalkAnchor& s : stalks) {
        for (float f : {s.pos.x, s.pos.y, s.pos.z, s.height, s.girth, s.yaw, s.sway_phase, s.shade}) h = fnv(h, bits(f));
        h = fnv(h, s.id);
    }
    return h;
}

::testing::AssertionResult same_stalk_bits(const KelpStalkAnchor& a, const KelpStalkAnchor& b) {
    return tw::testing::FieldBits{}
        .field("pos", a.pos, b.pos)
        .field("height", a.height, b.height)
        .field("girth", a.girth, b.girth)
        .field("yaw", a.yaw, b.yaw)
        .field("sway_phase", a.sway_phase, b.sway_phase)
        .field("shade", a.shade, b.shade)
        .field("id", a.id, b.id);
}

std::vector<KelpStalkAnchor> gen(int arena, int biome, uint64_t seed, Vec3 centre, float radius) {
    std::vector<KelpStalkAnchor> out;
    generate_kelp_forest_stalks(static_cast<ArenaId>(arena), static_cast<IslandBiome>(biome), seed, centre, radius,
                                out);
    return out;
}

struct GenCase {
    int arena, biome;
    uint64_t seed;
    Vec3 centre;
    float radius;
};

// The harbour's dense beds, the deep sea, the whole home sea, the hub and the
// shelves of three biome islands.
const GenCase kGenCases[] = {
    {9, 0, 0, {0, 0, 140}, 40},
    {9, 0, 1, {0, 0, 140}, 40},
    {9, 0, 0x5EEDF00Dull, {-120, -5, -20}, 60},
    {9, 0, 0, {260, 0, -40}, 80},
    {9, 0, 0, {0, 0, 0}, 165},
    {2, 0, 0, {0, 0, 140}, 30},
    {2, 0, 0, {-80, 0, 30}, 60},
    {11, 1, 0, {120, 0, 120}, 40},
    {11, 3, 42, {-120, 0, 0}, 60},
    {11, 4, 0, {-120, 0, 240}, 40},
};

TEST(KelpGeneration, GoldenStalkLists) {
    struct Golden {
        size_t count;
        uint64_t digest;
    };
    const Golden golden[] = {
    {248, 0x91cf164ae077a921ull},
    {246, 0xa3a2fafa9bb22d84ull},
    {273, 0xa0309ce97907a274ull},
    {426, 0x5a251dab4e3c22c9ull},
    {553, 0xa5edfe7a3615d106ull},
    {140, 0xe4d50ca5ed3908e2ull},
    {69, 0xd543d322df000314ull},
    {178, 0x4b9eb2ac2d612b8eull},
    {137, 0x251cf7ee66183b51ull},
    {167, 0x8f979d3afa4cf499ull},
    };
    static_assert(std::size(golden) == std::size(kGenCases));
    for (size_t i = 0; i < std::size(kGenCases); ++i) {
        const GenCase& c = kGenCases[i];
        const std::vector<KelpStalkAnchor> s = gen(c.arena, c.biome, c.seed, c.centre, c.radius);
        EXPECT_EQ(s.size(), golden[i].count) << i;
        EXPECT_EQ(digest(s), golden[i].digest) << i;
    }

    // The first stalks of the smallest patch of the harbour's dense bed, field by field.
    struct Row {
        uint32_t x, y, z, height, girth, yaw, sway, shade;
        uint16_t id;
    };
    const Row rows[] = {
    {0xc0b126e8, 0xc13bcb16, 0x42fff5b8, 0x4119aff5, 0x3f2374c2, 0x40a8068f, 0x4095a5f4, 0x3f1bef9c, 4661},
    {0xc0b1d178, 0xc12df437, 0x42f9016e, 0x410cebae, 0x3f1a2dec, 0x4017e284, 0x400cd0c1, 0x3f4431c4, 4405},
    {0xc0b0ecf2, 0xc13a1b13, 0x42ff2084, 0x41307fc0, 0x3f0c2830, 0x403212c7, 0x40a14cf0, 0x3f13ee94, 4748},
    {0x409e2336, 0xc12d97cd, 0x42f93411, 0x4123af79, 0x3f1e4361, 0x4044ba12, 0x401c4a5d, 0x3c2340a3, 20802},
    {0x3f613170, 0xc1328cc4, 0x42fb8b93, 0x410b55da, 0x3f001380, 0x408d74e8, 0x3f65893f, 0x3f7478f4, 3624},
    {0x3f8e8eb6, 0xc1347bfd, 0x42fc8138, 0x41101a80, 0x3f03f013, 0x4067c375, 0x3f2c5933, 0x3e1c209c, 6502},
    {0xc110040a, 0xc146ec35, 0x43030916, 0x41393655, 0x3f007ffb, 0x4097e34d, 0x3ffa6f75, 0x3e109c91, 9210},
    {0xc0fdcd6d, 0xc1469e5a, 0x4302ea30, 0x413ed5b2, 0x3f2855bd, 0x409cd307, 0x409839b2, 0x3f2c00ac, 22362},
    };
    const std::vector<KelpStalkAnchor> s = gen(9, 0, 0, {0, 0, 140}, 16);
    ASSERT_EQ(s.size(), 37u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(bits(s[i].pos.x), r.x) << i;
        EXPECT_EQ(bits(s[i].pos.y), r.y) << i;
        EXPECT_EQ(bits(s[i].pos.z), r.z) << i;
        EXPECT_EQ(bits(s[i].height), r.height) << i;
        EXPECT_EQ(bits(s[i].girth), r.girth) << i;
        EXPECT_EQ(bits(s[i].yaw), r.yaw) << i;
        EXPECT_EQ(bits(s[i].sway_phase), r.sway) << i;
        EXPECT_EQ(bits(s[i].shade), r.shade) << i;
        EXPECT_EQ(s[i].id, r.id) << i;
    }
}

TEST(KelpGeneration, SeedZeroRadiusClampAndArenas) {
    for (const GenCase& c : {kGenCases[0], kGenCases[7]}) {
        EXPECT_EQ(gen(c.arena, c.biome, 0, c.centre, c.radius), gen(c.arena, c.biome, 0x7E5EA1420001ull, c.centre, c.radius));
    }
    const Vec3 at{0, 0, 140};
    const std::vector<KelpStalkAnchor> r16 = gen(9, 0, 0, at, 16);
    EXPECT_EQ(gen(9, 0, 0, at, 5), r16);
    EXPECT_EQ(gen(9, 0, 0, at, -3), r16);
    EXPECT_EQ(gen(9, 0, 0, at, NAN), r16);
    EXPECT_NE(gen(9, 0, 0, at, 17), r16);
    const std::vector<KelpStalkAnchor> r165 = gen(9, 0, 0, at, 165);
    EXPECT_EQ(gen(9, 0, 0, at, 500), r165);
    EXPECT_EQ(gen(9, 0, 0, at, INFINITY), r165);
    EXPECT_NE(gen(9, 0, 0, at, 150), r165);

    for (int a = 0; a <= 15; ++a) {
        if (a == 2 || a == 9 || a == 11 || a == 13 || a == 14) continue;
        EXPECT_TRUE(gen(a, 0, 0, at, 100).empty()) << a;
    }
    // Stale content is cleared; a non-finite or absurd centre grows nothing.
    std::vector<KelpStalkAnchor> out(3);
    generate_kelp_forest_stalks(ArenaId::ForestVoid, IslandBiome::HomeFjord, 0, at, 40, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(gen(9, 0, 0, {NAN, 0, 140}, 40).empty());
    EXPECT_TRUE(gen(9, 0, 0, {0, 0, INFINITY}, 40).empty());
    EXPECT_TRUE(gen(9, 0, 0, {3e30f, 0, 0}, 40).empty());
}

TEST(KelpGeneration, EveryStalkStandsInWaterOfTheRightDepth) {
    size_t total = 0;
    for (const GenCase& c : kGenCases) {
        const ArenaId arena = static_cast<ArenaId>(c.arena);
        const IslandBiome wb = c.arena == 11 ? IslandBiome::Earth : IslandBiome::HomeFjord;
        for (const KelpStalkAnchor& s : gen(c.arena, c.biome, c.seed, c.centre, c.radius)) {
            ++total;
            const IslandWaterColumn col = sample_island_water_column(arena, wb, 0, Vec3{s.pos.x, -6.0f, s.pos.z}, 0);
            ASSERT_TRUE(col.in_water);
            const float K = col.surface_y - s.pos.y;
            EXPECT_GE(K, 3.2f);
            EXPECT_LE(K, 22.5f);
            EXPECT_GE(s.height, 2.8f);
            EXPECT_LE(s.height, 22.0f);
            EXPECT_LE(s.height, K - 0.22f + 1e-6f);
            if (K >= 8.5f) {
                EXPECT_GE(s.height, 8.0f);
            }
            EXPECT_GE(s.girth, 0.44f);
            EXPECT_LE(s.girth, 0.68f);
            EXPECT_GE(s.yaw, 0.0f);
            EXPECT_LE(s.yaw, kTwoPi);
            EXPECT_GE(s.shade, 0.0f);
            EXPECT_LE(s.shade, 1.0f);
            EXPECT_GE(s.id, 1);
            EXPECT_LE(s.id, 32768);
            if (c.arena == 2 || c.arena == 9) {
                EXPECT_GE(hypot_f(s.pos.x - 14.5f, s.pos.z - 134.0f), 5.6f);
                EXPECT_FALSE(s.pos.x > 17.5f && s.pos.z > 124.0f && s.pos.z < 172.0f);
                EXPECT_FALSE(s.pos.z >= 60.0f - 2.7f && s.pos.z <= 95.0f + 2.7f && std::fabs(s.pos.x) < 17.5f - 2.7f);
            }
        }
    }
    EXPECT_GT(total, 1000u);
}

// The kept stalks against freshly generated ones over a run of queries: each
// query's list equals generate_kelp_forest_stalks bit for bit, a query whose
// cells the kept rectangle holds generates none, a move past the margin
// generates only the cells new to the rectangle, and another arena, biome or
// seed (or a jump with no overlap) generates the whole rectangle again.
TEST(KeptKelpStalks, EqualsFreshStalksAndGeneratesEachCellOnce) {
    enum class Expect { Kept, Moved, Fresh, Barren };
    struct Query {
        const char* what;
        int arena, biome;
        uint64_t seed;
        Vec3 centre;
        float radius;
        Expect expect;
    };
    const Vec3 hub{-62.0f, 2.0f, -26.0f};
    const Vec3 sea{30.0f, 0.0f, 140.0f};
    const Query queries[] = {
        {"first", 2, 0, 0, hub, 148, Expect::Fresh},
        {"still", 2, 0, 0, hub, 148, Expect::Kept},
        {"drift 3 cm", 2, 0, 0, hub + Vec3{0.03f, 0.1f, -0.02f}, 148, Expect::Kept},
        {"drift into the next cells", 2, 0, 0, hub + Vec3{7.0f, 0.0f, -7.0f}, 148, Expect::Kept},
        {"the low tier's radius", 2, 0, 0, hub, 85, Expect::Kept},
        {"past the margin", 2, 0, 0, hub + Vec3{40.0f, 0.0f, 0.0f}, 148, Expect::Moved},
        {"back across", 2, 0, 0, hub + Vec3{-5.0f, 0.0f, 33.0f}, 148, Expect::Moved},
        {"seed 0 spelt out", 2, 0, kDefaultOceanSeed, hub + Vec3{-5.0f, 0.0f, 33.0f}, 148, Expect::Kept},
        {"another seed", 2, 0, 7, hub + Vec3{-5.0f, 0.0f, 33.0f}, 148, Expect::Fresh},
        {"another biome", 2, 3, 7, hub + Vec3{-5.0f, 0.0f, 33.0f}, 148, Expect::Fresh},
        {"the open ocean", 9, 0, 0, sea, 148, Expect::Fresh},
        {"the hub again", 2, 0, 0, sea, 148, Expect::Fresh},
        {"a jump", 2, 0, 0, sea + Vec3{900.0f, 0.0f, -700.0f}, 148, Expect::Fresh},
        {"an arena without kelp", 15, 0, 0, sea, 148, Expect::Barren},
        {"a non-finite centre", 2, 0, 0, Vec3{NAN, 0.0f, 0.0f}, 148, Expect::Barren},
        {"the jump's place still kept", 2, 0, 0, sea + Vec3{900.5f, 0.0f, -700.0f}, 148, Expect::Kept},
        {"a biome island", 11, 1, 0, Vec3{120.0f, 0.0f, 120.0f}, 60, Expect::Fresh},
    };
    KeptKelpStalks kept;
    std::vector<KelpStalkAnchor> out;
    size_t grown = 0;
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        const uint64_t cells0 = kept.cells_generated(), refills0 = kept.refills();
        kept.stalks_around(static_cast<ArenaId>(q.arena), static_cast<IslandBiome>(q.biome), q.seed, q.centre, q.radius,
                           out);
        const std::vector<KelpStalkAnchor> fresh = gen(q.arena, q.biome, q.seed, q.centre, q.radius);
        ASSERT_EQ(out.size(), fresh.size());
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(same_stalk_bits(out[i], fresh[i])) << i;
        grown += out.size();
        const uint64_t generated = kept.cells_generated() - cells0;
        const kelp_detail::KelpCellWindow w = kelp_detail::kelp_cell_window(q.centre, q.radius);
        const uint64_t rect = static_cast<uint64_t>(w.e1 - w.e0 + 1 + 2 * KeptKelpStalks::kMarginCells) *
                              static_cast<uint64_t>(w.v1 - w.v0 + 1 + 2 * KeptKelpStalks::kMarginCells);
        switch (q.expect) {
            case Expect::Kept:
            case Expect::Barren:
                EXPECT_EQ(generated, 0u);
                EXPECT_EQ(kept.refills(), refills0);
                if (q.expect == Expect::Barren) {
                    EXPECT_TRUE(out.empty());
                }
                break;
            case Expect::Moved:
                EXPECT_EQ(kept.refills(), refills0 + 1);
                EXPECT_GT(generated, 0u);
                EXPECT_LT(generated, rect / 2);
                break;
            case Expect::Fresh:
                EXPECT_EQ(kept.refills(), refills0 + 1);
                EXPECT_EQ(generated, rect);
                break;
        }
    }
    EXPECT_GT(grown, 2000u);  // the table queries real forests
}

// Each stalk is the j-th of its cell (x and z stay within 2.665 of the cell
// centre, so the cell follows from the position). A stalk whose predecessor in
// its cell is missing proves the hash step ran on for the dropped stalk.
TEST(KelpGeneration, HashStepAdvancesPastDroppedStalks) {
    const uint64_t s = 0x7E5EA1420001ull;
    const std::vector<KelpStalkAnchor> stalks = gen(9, 0, 0, {10, 0, 140}, 40);
    size_t after_a_gap = 0;
    for (const KelpStalkAnchor& st : stalks) {
        const int32_t v = static_cast<int32_t>(std::floor(st.pos.x / 6.5f));
        const int32_t e = static_cast<int32_t>(std::floor(st.pos.z / 6.5f));
        const uint32_t F = kelp_detail::cell_hash(s, e, v);
        int j_found = -1;
        for (int j = 0; j < 3 && j_found < 0; ++j) {
            const uint32_t H = lowbias32(F + static_cast<uint32_t>(j) * 0x9E3779B9u);
            const float D = (static_cast<float>(v) + 0.5f) * 6.5f;
            const float x = D + (kelp_detail::kUnit16 * static_cast<float>(H & 0xFFFFu) - 0.5f) * 5.33f;
            if ((H & 0x7FFFu) + 1u == st.id && x == st.pos.x) j_found = j;
        }
        ASSERT_GE(j_found, 0) << st.pos.x << " " << st.pos.z;
        if (j_found == 0) continue;
        bool predecessor_kept = false;
        for (const KelpStalkAnchor& o : stalks) {
            const uint32_t Hp = lowbias32(F + static_cast<uint32_t>(j_found - 1) * 0x9E3779B9u);
            if (o.id == (Hp & 0x7FFFu) + 1u && std::floor(o.pos.x / 6.5f) == static_cast<float>(v) &&
                std::floor(o.pos.z / 6.5f) == static_cast<float>(e)) {
                predecessor_kept = true;
            }
        }
        if (!predecessor_kept) ++after_a_gap;
    }
    EXPECT_GT(after_a_gap, 0u);
}

// ---- Severing and climbing over real stalks --------------------------------

// Stalks of the harbour beds taller than min_height with no other stalk within
// clear metres in plan, in list order.
std::vector<KelpStalkAnchor> isolated_stalks(float clear, float min_height) {
    const std::vector<KelpStalkAnchor> all = gen(9, 0, 0, {0, 0, 0}, 165);
    std::vector<KelpStalkAnchor> out;
    for (const KelpStalkAnchor& s : all) {
        if (s.height < min_height) continue;
        bool alone = true;
        for (const KelpStalkAnchor& o : all) {
            if (&o != &s && hypot_f(o.pos.x - s.pos.x, o.pos.z - s.pos.z) < clear) alone = false;
        }
        if (alone) out.push_back(s);
    }
    return out;
}

uint32_t swing(const Vec3& a, const Vec3& b, float radius, CuttableKelpField& f) {
    return sever_kelp_stalks_along_segment(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, a, b, radius, f);
}

float shown_height(const CuttableKelpField& f, const KelpStalkAnchor& s) {
    std::vector<KelpStalkAnchor> one{s};
    apply_cuttable_kelp_overrides(f, one, nullptr);
    return one[0].height;
}

TEST(KelpSever, CutRules) {
    const std::vector<KelpStalkAnchor> alone = isolated_stalks(2.0f, 4.0f);
    ASSERT_FALSE(alone.empty());
    const KelpStalkAnchor S = alone[0];
    const Vec3 base = S.pos;
    auto across = [&](float h, float half) {
        return std::pair{Vec3{base.x - half, base.y + h, base.z}, Vec3{base.x + half, base.y + h, base.z}};
    };

    CuttableKelpField f;
    auto [a, b] = across(2.0f, 0.6f);
    ASSERT_EQ(swing(a, b, 0.2f, f), 1u);
    ASSERT_EQ(f.size(), 1u);
    const KelpCutRecord r = f.records[0];
    const float C = (a.y + 0.5f * (b.y - a.y)) - base.y;
    EXPECT_EQ(r.stalk_id, S.id);
    EXPECT_EQ(r.base, S.pos);
    EXPECT_NEAR(r.cut_height, C, 1e-5f);
    EXPECT_EQ(r.severed_length, S.height - r.cut_height);
    EXPECT_EQ(r.drift, 0.05f);
    EXPECT_EQ(r.age, 0.0f);
    EXPECT_EQ(r.yaw, S.yaw);
    EXPECT_EQ(r.girth, S.girth);
    EXPECT_EQ(r.shade, S.shade);
    EXPECT_EQ(shown_height(f, S), r.cut_height);

    // A second cut lower down updates the record in place.
    std::tie(a, b) = across(1.0f, 0.6f);
    ASSERT_EQ(swing(a, b, 0.2f, f), 1u);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NEAR(f.records[0].cut_height, 1.0f, 1e-5f);
    EXPECT_EQ(f.records[0].severed_length, r.cut_height - f.records[0].cut_height);
    // Cut to 1.05 or less: it cannot be cut again.
    std::tie(a, b) = across(0.5f, 0.6f);
    EXPECT_EQ(swing(a, b, 0.2f, f), 0u);

    struct Case {
        const char* name;
        float h, half, radius;
        uint32_t cuts;
    };
    const Case cases[] = {
        {"0.3 above the base is ignored", 0.3f, 0.6f, 0.2f, 0},
        {"0.46 above the base cuts", 0.46f, 0.6f, 0.2f, 1},
        {"0.3 below the top is ignored", S.height - 0.3f, 0.6f, 0.2f, 0},
        {"0.5 below the top cuts", S.height - 0.5f, 0.6f, 0.2f, 1},
        {"a zero-length swing at the stalk cuts", 2.0f, 0.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        CuttableKelpField g;
        std::tie(a, b) = across(c.h, c.half);
        EXPECT_EQ(swing(a, b, c.radius, g), c.cuts) << c.name;
        EXPECT_EQ(g.size(), c.cuts) << c.name;
    }
    // Passing beside the stalk: reach is max(radius, 0.18) + girth * 0.48.
    const float reach = 0.18f + S.girth * 0.48f;
    CuttableKelpField g;
    const Vec3 off_a{base.x - 0.6f, base.y + 2.0f, base.z + reach + 0.01f};
    const Vec3 off_b{base.x + 0.6f, base.y + 2.0f, base.z + reach + 0.01f};
    EXPECT_EQ(swing(off_a, off_b, 0.0f, g), 0u);
    const Vec3 in_a{base.x - 0.6f, base.y + 2.0f, base.z + reach - 0.01f};
    const Vec3 in_b{base.x + 0.6f, base.y + 2.0f, base.z + reach - 0.01f};
    EXPECT_EQ(swing(in_a, in_b, 0.0f, g), 1u);
    // A non-finite swing cuts nothing.
    EXPECT_EQ(swing(Vec3{NAN, 0, 0}, b, 0.2f, g), 0u);
}

TEST(KelpSever, The65thCutDropsTheOldest) {
    const std::vector<KelpStalkAnchor> alone = isolated_stalks(1.2f, 3.0f);
    ASSERT_GE(alone.size(), 65u);
    CuttableKelpField f;
    for (size_t i = 0; i < 65; ++i) {
        const Vec3 p{alone[i].pos.x, alone[i].pos.y + 1.5f, alone[i].pos.z};
        ASSERT_EQ(swing(p, p, 0.18f, f), 1u) << i;
    }
    ASSERT_EQ(f.size(), 64u);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(f.records[i].stalk_id, alone[i + 1].id) << i;
    EXPECT_EQ(shown_height(f, alone[0]), alone[0].height);
    EXPECT_EQ(shown_height(f, alone[1]), f.records[0].cut_height);
}

TEST(KelpClimb, OverRealStalks) {
    const std::vector<KelpStalkAnchor> alone = isolated_stalks(4.0f, 4.0f);
    ASSERT_FALSE(alone.empty());
    const KelpStalkAnchor S = alone[0];
    auto near = [&](Vec3 p, const CuttableKelpField* f, KelpStalkAnchor* out) {
        return is_near_climbable_kelp_stalk(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, p, out, f);
    };
    KelpStalkAnchor got;
    ASSERT_TRUE(near({S.pos.x + 1.0f, S.pos.y + 1.5f, S.pos.z}, nullptr, &got));
    EXPECT_EQ(got, S);
    EXPECT_TRUE(near({S.pos.x + 1.0f, S.pos.y + 1.5f, S.pos.z}, nullptr, nullptr));
    EXPECT_FALSE(near({S.pos.x + 1.6f, S.pos.y + 1.5f, S.pos.z}, nullptr, nullptr));
    EXPECT_FALSE(near({S.pos.x, S.pos.y + S.height + 0.5f, S.pos.z}, nullptr, nullptr));
    // Within 0.35 of the surface (0 in the open ocean) a swimmer does not climb.
    const KelpStalkAnchor* tall = nullptr;
    const std::vector<KelpStalkAnchor> all = gen(9, 0, 0, {0, 0, 0}, 165);
    for (const KelpStalkAnchor& s : all) {
        if (s.pos.y + s.height >= -0.75f) tall = &s;
    }
    ASSERT_NE(tall, nullptr);
    EXPECT_TRUE(near({tall->pos.x, -0.36f, tall->pos.z}, nullptr, nullptr));
    EXPECT_FALSE(near({tall->pos.x, -0.35f, tall->pos.z}, nullptr, nullptr));
    // A cut at 1.0 lowers the reachable top to 1.45 above the base.
    CuttableKelpField f;
    KelpCutRecord r;
    r.stalk_id = S.id;
    r.base = S.pos;
    r.cut_height = 1.0f;
    r.severed_length = S.height - 1.0f;
    f.push(r);
    EXPECT_TRUE(near({S.pos.x, S.pos.y + 1.4f, S.pos.z}, &f, nullptr));
    EXPECT_FALSE(near({S.pos.x, S.pos.y + 1.5f, S.pos.z}, &f, nullptr));
    EXPECT_TRUE(near({S.pos.x, S.pos.y + 1.5f, S.pos.z}, nullptr, nullptr));
}

// ---- The climbing and severing queries against plain regeneration --------
//
// Both queries skip the cells no stalk of which is in reach and take a cell's
// stalks from the thread's memo; what they answer must be, bit for bit, what
// the plain generation around the query point gives. Queries start on and
// about real stalks of the worlds of kGenCases, interleaved so that one
// world's cells push another's out of the memo.

// The climbing check over the stalks generated around pos (radius 10), cut
// stalks shortened as applying cuts does.
bool plain_climb(const GenCase& w, const Vec3& pos, const CuttableKelpField* field, KelpStalkAnchor* anchor) {
    std::vector<KelpStalkAnchor> stalks = gen(w.arena, w.biome, w.seed, pos, 10.0f);
    if (field != nullptr) apply_cuttable_kelp_overrides(*field, stalks, nullptr);
    const int best = nearest_climbable_stalk(stalks, pos);
    if (best >= 0 && anchor != nullptr) *anchor = stalks[static_cast<size_t>(best)];
    return best >= 0;
}

// The sever over the stalks generated around the swing's midpoint, every one visited.
uint32_t plain_sever(const GenCase& w, const Vec3& a, const Vec3& b, float radius, CuttableKelpField& field) {
    const float gen_r = std::max(std::max(radius, 0.25f) + length(b - a) * 0.5f + 4.0f, 16.0f);
    uint32_t cut = 0;
    for (const KelpStalkAnchor& st : gen(w.arena, w.biome, w.seed, (a + b) * 0.5f, gen_r)) {
        if (kelp_detail::sever_kelp_stalk(st, a, b, radius, field)) ++cut;
    }
    return cut;
}

::testing::AssertionResult same_cut_bits(const CuttableKelpField& a, const CuttableKelpField& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " records against " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const KelpCutRecord& x = a.records[i];
        const KelpCutRecord& y = b.records[i];
        ::testing::AssertionResult same = tw::testing::FieldBits{}
                                              .field("stalk_id", x.stalk_id, y.stalk_id)
                                              .field("base", x.base, y.base)
                                              .field("cut_height", x.cut_height, y.cut_height)
                                              .field("severed_length", x.severed_length, y.severed_length)
                                              .field("drift", x.drift, y.drift)
                                              .field("age", x.age, y.age)
                                              .field("yaw", x.yaw, y.yaw)
                                              .field("girth", x.girth, y.girth)
                                              .field("shade", x.shade, y.shade);
        if (!same) return same << " in record " << i;
    }
    return ::testing::AssertionSuccess();
}

// Random query points on and about the stalks of the kGenCases worlds.
class KelpQueryPoints {
public:
    KelpQueryPoints() {
        for (const GenCase& c : kGenCases) stalks_.push_back(gen(c.arena, c.biome, c.seed, c.centre, c.radius));
    }
    size_t world() { return pick(std::size(kGenCases)); }
    const KelpStalkAnchor& stalk(size_t w) { return stalks_[w][pick(stalks_[w].size())]; }
    // A point within `spread` in plan of a stalk of world w, from 1 m below its
    // base to 1 m above its top; now and then one anywhere in the world's circle.
    Vec3 point(size_t w, float spread) {
        const GenCase& c = kGenCases[w];
        if (stalks_[w].empty() || pick(8) == 0) {
            return Vec3{c.centre.x + uniform(-c.radius, c.radius), uniform(-30.0f, 2.0f),
                        c.centre.z + uniform(-c.radius, c.radius)};
        }
        const KelpStalkAnchor& st = stalk(w);
        return Vec3{st.pos.x + uniform(-spread, spread), st.pos.y + uniform(-1.0f, st.height + 1.0f),
                    st.pos.z + uniform(-spread, spread)};
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_{0x6B31F00Du};
    std::vector<std::vector<KelpStalkAnchor>> stalks_;
};

// Cuts of the stalks about a point of world w at random heights (some below
// 0.45, some stalks cut twice), the field holding up to its 64 records.
CuttableKelpField random_cuts(KelpQueryPoints& q, size_t w, int n) {
    CuttableKelpField f;
    for (int i = 0; i < n; ++i) {
        const KelpStalkAnchor& st = q.stalk(w);
        KelpCutRecord r;
        r.stalk_id = st.id;
        r.base = st.pos;
        r.cut_height = q.uniform(0.0f, st.height + 1.0f);
        r.severed_length = st.height - r.cut_height;
        f.push(r);
    }
    return f;
}

TEST(KelpFastQueries, ClimbingAnswersAsPlainRegeneration) {
    KelpQueryPoints q;
    const IslandWaterColumn deep_water = [] {
        IslandWaterColumn c;
        c.in_water = true;
        c.surface_y = 100.0f;
        return c;
    }();
    int climbable = 0;
    for (int i = 0; i < 6000; ++i) {
        const size_t w = q.world();
        const GenCase& c = kGenCases[w];
        const ArenaId arena = static_cast<ArenaId>(c.arena);
        const IslandBiome biome = static_cast<IslandBiome>(c.biome);
        const Vec3 pos = q.point(w, 2.2f);
        const CuttableKelpField cuts = random_cuts(q, w, static_cast<int>(q.pick(3)) * 40);
        const CuttableKelpField* field = cuts.size() != 0 ? &cuts : nullptr;
        KelpStalkAnchor fast{}, plain{};
        // The stalk search runs under any column deep enough; the sampling form now and then.
        const bool got = i % 5 == 0 ? is_near_climbable_kelp_stalk(arena, biome, c.seed, pos, &fast, field)
                                    : is_near_climbable_kelp_stalk(arena, biome, c.seed, pos, &fast, field, deep_water);
        const IslandWaterColumn col = sample_island_water_column(arena, kelp_water_biome(arena), 0, pos, 0);
        const bool wet = i % 5 != 0 || (col.in_water && pos.y < col.surface_y - 0.35f);
        const bool want = wet && plain_climb(c, pos, field, &plain);
        ASSERT_EQ(got, want) << "query " << i << " at " << pos.x << " " << pos.y << " " << pos.z;
        if (want) {
            ASSERT_TRUE(same_stalk_bits(fast, plain)) << "query " << i;
            ++climbable;
        }
    }
    EXPECT_GT(climbable, 1500);  // most queries start beside a stalk

    // A repeated query grows no cell again.
    const kelp_detail::KelpCellMemo& memo = kelp_detail::thread_cell_memo();
    const Vec3 pos = q.point(0, 1.0f);
    is_near_climbable_kelp_stalk(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, pos, nullptr, nullptr, deep_water);
    const uint64_t grown = memo.cells_generated();
    is_near_climbable_kelp_stalk(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, pos, nullptr, nullptr, deep_water);
    EXPECT_EQ(memo.cells_generated(), grown);
}

TEST(KelpFastQueries, SeveringCutsAsPlainRegeneration) {
    KelpQueryPoints q;
    const float radii[] = {0.0f, 0.18f, 0.55f, 0.95f, 2.5f};
    uint32_t total = 0;
    for (int round = 0; round < 120; ++round) {
        const size_t w = q.world();
        const GenCase& c = kGenCases[w];
        CuttableKelpField fast = random_cuts(q, w, static_cast<int>(q.pick(70)));
        CuttableKelpField plain = fast;
        // A run of swings, short ones about stalks and now and then a long one.
        for (int i = 0; i < 40; ++i) {
            const Vec3 a = q.point(w, 1.5f);
            const float len = q.pick(10) == 0 ? q.uniform(5.0f, 60.0f) : q.uniform(0.0f, 3.0f);
            const float yaw = q.uniform(0.0f, kTwoPi);
            const Vec3 b = a + Vec3{std::cos(yaw) * len, q.uniform(-2.0f, 2.0f), std::sin(yaw) * len};
            const float radius = radii[q.pick(std::size(radii))];
            const uint32_t got = sever_kelp_stalks_along_segment(static_cast<ArenaId>(c.arena),
                                                                 static_cast<IslandBiome>(c.biome), c.seed, a, b,
                                                                 radius, fast);
            ASSERT_EQ(got, plain_sever(c, a, b, radius, plain)) << "round " << round << " swing " << i;
            ASSERT_TRUE(same_cut_bits(fast, plain)) << "round " << round << " swing " << i;
            total += got;
        }
    }
    EXPECT_GT(total, 1000u);  // the swings cut real stalks
}

}  // namespace
}  // namespace tw::procgen

namespace tw::procgen {
namespace {

// The kelp query given its water column equals the one that samples it, over
// a grid of the hub's and a biome island's waters.
TEST(KelpWaterReuse, ColumnFormEqualsSamplingFormOverGrid) {
    const std::pair<ArenaId, IslandBiome> places[] = {{ArenaId::GraveyardHub, IslandBiome::HomeFjord},
                                                      {ArenaId::BiomeIsland, IslandBiome::Earth}};
    for (const auto& [arena, biome] : places) {
        for (float x = -120.0f; x <= 120.0f; x += 9.7f) {
            for (float z = -90.0f; z <= 90.0f; z += 8.3f) {
                for (const float y : {-7.0f, -3.0f, -1.0f, 0.5f}) {
                    const Vec3 p{x, y, z};
                    const IslandWaterColumn w = sample_island_water_column(arena, kelp_water_biome(arena), 0, p, 0);
                    KelpStalkAnchor a{};
                    KelpStalkAnchor b{};
                    const bool fresh = is_near_climbable_kelp_stalk(arena, biome, 0x5151, p, &a, nullptr);
                    const bool reused = is_near_climbable_kelp_stalk(arena, biome, 0x5151, p, &b, nullptr, w);
                    ASSERT_EQ(fresh, reused) << x << " " << y << " " << z;
                    if (fresh) {
                        ASSERT_EQ(std::bit_cast<uint32_t>(a.pos.x), std::bit_cast<uint32_t>(b.pos.x));
                        ASSERT_EQ(std::bit_cast<uint32_t>(a.pos.z), std::bit_cast<uint32_t>(b.pos.z));
                        ASSERT_EQ(std::bit_cast<uint32_t>(a.height), std::bit_cast<uint32_t>(b.height));
                    }
                }
            }
        }
    }
}

// The query's edges are inclusive: a centre at exactly the largest coordinate
// still grows, and a cell whose centre lies exactly on the radius is visited.
TEST(KelpCellWindow, EdgesAreInclusive) {
    using kelp_detail::cell_in_window;
    using kelp_detail::kelp_cell_window;
    const float far = 1.0e7f;
    EXPECT_GE(kelp_cell_window(Vec3{far, 0, 0}, 20.0f).e1, kelp_cell_window(Vec3{far, 0, 0}, 20.0f).e0);
    EXPECT_GE(kelp_cell_window(Vec3{0, 0, -far}, 20.0f).v1, kelp_cell_window(Vec3{0, 0, -far}, 20.0f).v0);
    EXPECT_LT(kelp_cell_window(Vec3{std::nextafter(far, 2 * far), 0, 0}, 20.0f).e1,
              kelp_cell_window(Vec3{std::nextafter(far, 2 * far), 0, 0}, 20.0f).e0);

    // Cell centres sit at (i + 0.5) * 6.5 m; from the centre of cell (0, 0)
    // the cell three columns east is exactly 19.5 m away.
    const Vec3 centre{3.25f, 0, 3.25f};
    const kelp_detail::KelpCellWindow w = kelp_cell_window(centre, 19.5f);
    EXPECT_TRUE(cell_in_window(w, centre, 0, 3));
    EXPECT_TRUE(cell_in_window(w, centre, -3, 0));
    EXPECT_FALSE(cell_in_window(w, centre, 1, 3));
    EXPECT_FALSE(cell_in_window(w, centre, 0, 4));
}

TEST(KelpStalks, HeightFromDepthAndDrawnLength) {
    const struct {
        float depth, drawn, want;
    } cases[] = {
        {5.0f, 9.0f, 4.78f},    // shallow: under the surface
        {5.0f, 3.0f, 3.0f},     // shallow: its drawn length
        {8.4f, 7.0f, 7.0f},     // shallow may be shorter than 8 m
        {8.5f, 7.0f, 8.0f},     // from 8.5 m deep, at least 8 m
        {8.5f, 9.0f, 8.28f},    // and still under the surface
        {30.0f, 25.0f, 22.0f},  // never taller than 22 m
        {20.0f, 12.0f, 12.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelp_detail::stalk_height(c.depth, c.drawn), c.want) << c.depth << " " << c.drawn;
}

}  // namespace
}  // namespace tw::procgen
