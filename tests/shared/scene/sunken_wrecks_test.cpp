/*
 * Checks where sunken wrecks are placed per arena, biome and seed, and that each site's fields
 * stay reproducible. The tests fetch sites through one helper and look at them from three sides:
 * ids and order, geometry against a table or an island's radius, and a digest over the listed
 * fields. Positions in the ocean rely on a fixed list order, two fixed sites followed by one per
 * charted island, so index 2 + i belongs to island i.
 */
#include "shared/scene/sunken_wrecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "shared/collision/golden_util.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"
#include "tests/support/same_bits.h"

namespace tw::procgen {
namespace {

using tw::testing::bits;
using tw::testing::FieldBits;

std::vector<SunkenWreckSite> wrecks(ArenaId arena, uint8_t biome, uint64_t seed) {
    std::vector<SunkenWreckSite> out{SunkenWreckSite{}};  // a stale entry the call must clear
    // The biome arrives as a plain number so that tables can hold it, and is cast here without a
    // range check.
    generate_sunken_wrecks(arena, static_cast<IslandBiome>(biome), seed, out);
    return out;
}

// Keeps list order, so comparing the result checks count, ids and sequence at once.
std::vector<uint16_t> wreck_ids(const std::vector<SunkenWreckSite>& sites) {
    std::vector<uint16_t> out;
    for (const SunkenWreckSite& w : sites) out.push_back(w.id);
    return out;
}

::testing::AssertionResult same_wreck_site(const SunkenWreckSite& a, const SunkenWreckSite& b) {
    return FieldBits{}
        .field("id", a.id, b.id)
        .field("position", a.position, b.position)
        .field("rotation", a.rotation, b.rotation)
        .field("scale", a.scale, b.scale)
        .field("salvage_position", a.salvage_position, b.salvage_position)
        .field("salvage_yaw", a.salvage_yaw, b.salvage_yaw)
        .field("loot_seed", a.loot_seed, b.loot_seed)
        .field("variant", a.variant, b.variant);
}

TEST(SunkenWrecks, WhichArenasGetWhichSites) {
    struct Case {
        const char* name;
        ArenaId arena;
        std::vector<uint16_t> want;
    };
    const Case cases[] = {
        {"graveyard hub: the two fixed sites", ArenaId::GraveyardHub, {1, 2}},
        {"open ocean: fixed, then one per charted island", ArenaId::OpenOcean, {1, 2, 10, 11, 12, 13, 14, 15}},
        {"biome island: its two ring sites", ArenaId::BiomeIsland, {20, 21}},
        {"guild fortress bears sea but no wrecks", ArenaId::GuildFortress, {}},
        {"personal island bears sea but no wrecks", ArenaId::PersonalIsland, {}},
        {"a courtyard has no sea", ArenaId::TempleCourtyard, {}},
        {"a dungeon has no sea", ArenaId::DungeonFire, {}},
        {"the whale's belly has no sea", ArenaId::WhaleBelly, {}},
    };
    // Biome and seed stay 0 throughout, so the arena alone accounts for the differences.
    for (const Case& c : cases) EXPECT_EQ(wreck_ids(wrecks(c.arena, 0, 0)), c.want) << c.name;
    EXPECT_LE(wrecks(ArenaId::OpenOcean, 0, 0).size(), kMaxSunkenWrecks);
}

TEST(SunkenWrecks, FixedSitesFollowTheirTable) {
    const std::vector<SunkenWreckSite> hub = wrecks(ArenaId::GraveyardHub, 0, 0);
    ASSERT_EQ(hub.size(), 2u);
    struct Row {
        float x, z, scale, salvage_yaw;
        uint32_t seed;
        uint8_t braced;
    };
    // The yaw differences are written as float subtractions to give the same rounding as the
    // bitwise check needs; 0.48 - 0.55 is about -0.07.
    const Row rows[2] = {{14.5f, 134.0f, 1.12f, 0.48f - 0.55f, 0x01260001u, 1},
                         {-124.0f, -18.0f, 1.2f, -1.12f - 0.55f, 0x01260002u, 0}};
    for (size_t i = 0; i < 2; ++i) {
        const SunkenWreckSite& w = hub[i];
        EXPECT_EQ(bits(w.position.x), bits(rows[i].x)) << i;
        EXPECT_EQ(bits(w.position.z), bits(rows[i].z)) << i;
        EXPECT_EQ(bits(w.scale), bits(rows[i].scale)) << i;
        EXPECT_EQ(bits(w.salvage_yaw), bits(rows[i].salvage_yaw)) << i << ": yaw - 0.55 in single precision";
        EXPECT_EQ(w.loot_seed, rows[i].seed) << i;
        EXPECT_EQ(w.variant, rows[i].braced) << i;
        // The hull sits 0.32 x scale above the floor and the chest 0.28 m above it.
        EXPECT_LT(w.position.y, -1.2f) << i << ": divers reach it under water";
        // The chest lies (2.65, -1.25) x scale from the hull, turned by the yaw alone.
        const float yaw = i == 0 ? 0.48f : -1.12f;
        // For the first site the offset is (2.968, -1.4). Turned by 0.48 rad it adds about 1.99 to
        // x and takes 2.61 from z, which puts the chest near (16.49, 131.39).
        const float ox = 2.65f * rows[i].scale, oz = -1.25f * rows[i].scale;
        // Pitch and heel are left out, so the chest's place in plan does not shift with the hull's
        // tilt. The tolerance allows for a different sine and cosine.
        EXPECT_NEAR(w.salvage_position.x, rows[i].x + ox * std::cos(yaw) + oz * std::sin(yaw), 1e-4f) << i;
        EXPECT_NEAR(w.salvage_position.z, rows[i].z - ox * std::sin(yaw) + oz * std::cos(yaw), 1e-4f) << i;
        // Qy(yaw) Qx(pitch) Qz(heel) is a unit quaternion.
        const Quat q = w.rotation;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << i;
    }
    // The ocean's fixed sites are the hub's, on the ocean's floor.
    const std::vector<SunkenWreckSite> sea = wrecks(ArenaId::OpenOcean, 0, 0);
    // Height is not compared, since the ocean floor under the same x and z may differ from the
    // hub's.
    EXPECT_EQ(bits(sea[0].position.x), bits(hub[0].position.x));
    EXPECT_EQ(bits(sea[1].salvage_yaw), bits(hub[1].salvage_yaw));
}

TEST(SunkenWrecks, IslandSitesRingTheirIslands) {
    // The wreck call below passes seed 0, which stands for this default, so islands and wrecks
    // come from the same seed.
    const ChartedSeaIslands isles = charted_sea_islands(kSunkenWreckDefaultSeed);
    const std::vector<SunkenWreckSite> sea = wrecks(ArenaId::OpenOcean, 0, 0);
    ASSERT_EQ(sea.size(), 8u);
    for (size_t i = 0; i < 6; ++i) {
        const SunkenWreckSite& w = sea[2 + i];
        const float d = std::hypot(w.position.x - isles[i].pos.x, w.position.z - isles[i].pos.z);
        // Each site keeps 26 to 44 m off its island's radius; the extra millimetre absorbs float
        // rounding in the distance.
        EXPECT_GE(d, isles[i].radius + 26.0f - 1e-3f) << i;
        EXPECT_LE(d, isles[i].radius + 44.0f + 1e-3f) << i;
        EXPECT_EQ(bits(w.scale), bits(1.15f)) << i;
    }
    const std::vector<SunkenWreckSite> isle = wrecks(ArenaId::BiomeIsland, 3, 42);
    ASSERT_EQ(isle.size(), 2u);
    // The biome island is centred on the origin, so distance from (0, 0) is enough. The first site
    // lies 22 m beyond the radius and the second 30 m.
    const float r = island_biome_config(IslandBiome(3)).radius + 22.0f;
    EXPECT_NEAR(std::hypot(isle[0].position.x, isle[0].position.z), r, 1e-3f);
    EXPECT_NEAR(std::hypot(isle[1].position.x, isle[1].position.z), r + 8.0f, 1e-3f);
    // The two loot seeds differ by a fixed step; the unsigned addition wraps round if it passes
    // the top of the range.
    EXPECT_EQ(isle[1].loot_seed, isle[0].loot_seed + 977u);
}

TEST(SunkenWrecks, SeedZeroIsTheDefaultSeedAndSeedsMatter) {
    for (ArenaId a : {ArenaId::GraveyardHub, ArenaId::OpenOcean, ArenaId::BiomeIsland}) {
        // Biome 1 is used for both lists, so the way the seed is given is the sole difference
        // between them.
        const std::vector<SunkenWreckSite> zero = wrecks(a, 1, 0), named = wrecks(a, 1, kSunkenWreckDefaultSeed);
        ASSERT_EQ(zero.size(), named.size());
        for (size_t i = 0; i < zero.size(); ++i) EXPECT_TRUE(same_wreck_site(zero[i], named[i])) << i;
    }
    const std::vector<SunkenWreckSite> a = wrecks(ArenaId::OpenOcean, 0, 0), b = wrecks(ArenaId::OpenOcean, 0, 7);
    // Index 2 is the first island site. The two before it take their loot seeds from the fixed
    // table and would not show the effect.
    EXPECT_NE(a[2].loot_seed, b[2].loot_seed) << "the island sites hash the seed";
    EXPECT_NE(wrecks(ArenaId::BiomeIsland, 1, 5)[0].loot_seed, wrecks(ArenaId::BiomeIsland, 2, 5)[0].loot_seed)
        << "the biome island sites hash the biome";
}

// ---- Golden: every field of every site, bit for bit -------------------------

uint64_t wreck_digest(const std::vector<SunkenWreckSite>& sites) {
    // Fields are fed in a fixed order, so reordering them, or adding one, changes the digest of
    // every non-empty list even when the sites are the same. Site order counts as well.
    tw::testing::BitHash h;
    for (const SunkenWreckSite& w : sites) {
        h.add_u32(w.id);
        h.add(w.position);
        for (float f : {w.rotation.x, w.rotation.y, w.rotation.z, w.rotation.w, w.scale}) h.add(f);
        h.add(w.salvage_position);
        h.add(w.salvage_yaw);
        h.add_u32(w.loot_seed);
        h.add_u32(w.variant);
    }
    return h.h;
}

// The cases mix zero and non-zero seeds, one of them wider than 32 bits, so a seed cut short on
// the way in would change a digest.
TEST(SunkenWrecks, GoldenSiteLists) {
    struct Case {
        ArenaId arena;
        uint8_t biome;
        uint64_t seed;
        uint64_t digest;
    };
    const Case cases[] = {
        {ArenaId::GraveyardHub, 0, 0, 0x40ae217cafcc59f5ull},
        {ArenaId::OpenOcean, 0, 0, 0x95a5b95374017f13ull},
        {ArenaId::OpenOcean, 0, 0x5EEDF00Dull, 0xde4636a0b46dfdcaull},
        {ArenaId::BiomeIsland, 1, 0, 0xf3430606f3ee8eb9ull},
        {ArenaId::BiomeIsland, 4, 0x1234567890ull, 0xa861dde3b5e1f04bull},
    };
    // Set TW_PRINT_GOLDEN to any value to print the digests as literals in the order of the table.
    // The comparison still runs, so stale entries fail even while printing.
    const bool print = std::getenv("TW_PRINT_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        const uint64_t d = wreck_digest(wrecks(c.arena, c.biome, c.seed));
        if (print) std::printf("0x%016llxull\n", static_cast<unsigned long long>(d));
        // The biome is widened to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(d, c.digest) << static_cast<int>(c.arena) << " biome " << int{c.biome} << " seed " << c.seed;
    }
}

}  // namespace
}  // namespace tw::procgen
