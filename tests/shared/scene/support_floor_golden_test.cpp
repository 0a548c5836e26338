// Golden floors and ceilings over a grid of points in every arena that has a
// support floor of its own, bit for bit, so any change that moves a floor or a
// ceiling shows up here.
#include <bit>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "shared/scene/support_floor.h"

namespace tw {
namespace {

// FNV-1a over the raw bits of each float, low byte first. Equal digests therefore ask for the same
// values in the same order, and 0.0 and -0.0 count as different.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void f(float v) {
        const uint32_t u = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) h = (h ^ ((u >> (8 * i)) & 0xFFu)) * 0x100000001b3ull;
    }
};

struct ArenaCase {
    ArenaId arena;
    IslandBiome biome;
    float half_span;  // grid covers [-half_span, half_span] in x and z
};

// The index ties each case to the digest at the same place in kGolden, so a case inserted or moved
// here needs the same change there.
constexpr ArenaCase kCases[] = {
    {ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 16.0f},
    {ArenaId::ForestVoid, IslandBiome::HomeFjord, 24.0f},
    {ArenaId::GraveyardHub, IslandBiome::HomeFjord, 110.0f},
    {ArenaId::EmptyCryptCell, IslandBiome::HomeFjord, 6.0f},
    {ArenaId::PersonalCrypt, IslandBiome::HomeFjord, 9.0f},
    {ArenaId::DungeonEarth, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::DungeonWind, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::DungeonFire, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::DungeonAether, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::OpenOcean, IslandBiome::HomeFjord, 60.0f},
    {ArenaId::IslandRuins, IslandBiome::HomeFjord, 30.0f},
    {ArenaId::BiomeIsland, IslandBiome::Earth, 140.0f},
    {ArenaId::BiomeIsland, IslandBiome::Wind, 140.0f},
    {ArenaId::BiomeIsland, IslandBiome::Fire, 140.0f},
    {ArenaId::BiomeIsland, IslandBiome::Aether, 150.0f},
    {ArenaId::RaidSanctum, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::GuildFortress, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::PersonalIsland, IslandBiome::HomeFjord, 20.0f},
    {ArenaId::WhaleBelly, IslandBiome::HomeFjord, 20.0f},
};

// Hashes floor and ceiling at 25 by 25 points and four heights, 5000 floats in all. The uneven
// shifts of 0.37 and -0.21 move the grid off its symmetric points: a half span of 16 gives x from
// -15.63 to 16.37.
uint64_t arena_digest(const ArenaCase& c) {
    Fnv h;
    constexpr int kSteps = 24;
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = 0; j <= kSteps; ++j) {
            const float x = -c.half_span + 2.0f * c.half_span * static_cast<float>(i) / kSteps + 0.37f;
            const float z = -c.half_span + 2.0f * c.half_span * static_cast<float>(j) / kSteps - 0.21f;
            for (float y : {-8.0f, 0.5f, 4.0f, 14.0f}) {
                // Set afresh for each call, so a branch that left the ceiling unwritten would hash
                // 0 and not the value of the point before.
                float ceiling = 0.0f;
                h.f(arena_support_floor_y_raw_ext(c.arena, c.biome, 0, x, z, y, &ceiling, 0, nullptr, 0, 0));
                h.f(ceiling);
            }
        }
    }
    return h.h;
}

constexpr uint64_t kGolden[] = {
#include "support_floor_golden.inc"
};

TEST(SupportFloorGolden, EveryArenaGridBitForBit) {
    // Prints the digests in the form the table takes, then still goes on to compare them.
    if (std::getenv("TW_PRINT_GOLDEN")) {
        for (const ArenaCase& c : kCases) std::printf("0x%016llxull,\n", static_cast<unsigned long long>(arena_digest(c)));
    }
    // Ends the test on a length mismatch, before the loop could index past the end of kGolden.
    ASSERT_EQ(std::size(kCases), std::size(kGolden));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(arena_digest(kCases[i]), kGolden[i]) << "case " << i << " arena " << arena_name(kCases[i].arena);
    }
}

}  // namespace
}  // namespace tw
