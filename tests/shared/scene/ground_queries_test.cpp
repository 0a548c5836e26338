/*
 * Checks five kinds of ground query against hand-picked points: mount height, the
 * continuous-terrain rule, strategy-view height, the studio preview heightmap and the hillside
 * cave mouth. Expected values are either literals or recomputed through neighbouring functions
 * such as support_floor_y and sample_island_height, so a change in those moves both sides of the
 * comparison. The tests share no state with one another. Within the strategy-view and
 * studio-preview tests, however, one object is edited step by step, so the order of the checks
 * there matters.
 */
#include "shared/scene/ground_queries.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

TEST(MountGround, RampsStepAndArenas) {
    // Coordinates are listed as x, z, y, matching the argument order of the query, so height comes
    // last and not in the middle.
    struct Case { const char* name; ArenaId arena; float x, z, y, want; };
    // The ramp A rows fix a straight slope that reaches 0.02 at z 80. Half way, at z 70, the
    // height is 0.8 - 0.78 * 0.5 = 0.41. The temple row repeats x 4, z 70 to show that the ramp
    // belongs to the hub and not to the coordinates.
    const Case cases[] = {
        {"ocean far out", ArenaId::OpenOcean, 400, 0, 0, -18.0f},
        {"ramp A half way", ArenaId::GraveyardHub, 4, 70, 0, 0.8f + (0.02f - 0.8f) * 0.5f},
        {"ramp A low end", ArenaId::GraveyardHub, 4, 80, 0, 0.02f},
        {"ramp A lip at 85.15", ArenaId::GraveyardHub, 6.85f, 85.15f, 0, 0.02f},
        {"low step", ArenaId::GraveyardHub, 9.0f, 75, 0, 0.02f},
        {"ramp B top", ArenaId::GraveyardHub, 18, 65, 0, 0.8f},
        {"ocean near home takes the hub rule", ArenaId::OpenOcean, 18, 65, 0, 0.8f},
        {"temple courtyard", ArenaId::TempleCourtyard, 4, 70, 0, 0.0f},
        {"earth dock", ArenaId::BiomeIsland, 1, 116, 0, 0.65f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sloped expectation is computed in floats, so the comparison allows a few units of
        // rounding instead of demanding identical bits.
        EXPECT_FLOAT_EQ(sample_mount_ground_y(c.arena, IslandBiome::Earth, 0, c.x, c.z, c.y), c.want);
    }
    // Below -1.8 the hub ramps are not there; away from them it is the support floor.
    EXPECT_EQ(sample_mount_ground_y(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 4, 70, -2),
              support_floor_y(4, 70, -2, nullptr, false));
    // Height 5 is well above the -1.8 limit, so here it is the position alone that rules the ramps
    // out.
    EXPECT_EQ(sample_mount_ground_y(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, -30, 20, 5),
              support_floor_y(-30, 20, 5, nullptr, false));
    // Seed 0 on a biome island reads a fixed nonzero seed, not the biome default.
    const auto lattice = [](uint64_t s) {
        // The expected height goes through the same lattice sampling as the query. A direct
        // sample_island_height at this off-lattice point could differ, and the checks below
        // compare exactly.
        return sample_lattice_2m([&](float x, float z) { return sample_island_height(s, IslandBiome::Fire, x, z); },
                                 30.5f, -20.25f);
    };
    EXPECT_EQ(sample_mount_ground_y(ArenaId::BiomeIsland, IslandBiome::Fire, 0, 30.5f, -20.25f, 5),
              lattice(0x86B4AA00D00D0001ull));
    // A nonzero seed is used as given; only 0 is replaced.
    EXPECT_EQ(sample_mount_ground_y(ArenaId::BiomeIsland, IslandBiome::Fire, 9, 30.5f, -20.25f, 5), lattice(9));
}

TEST(ContinuousTerrain, RulesByArena) {
    // Dock positions are taken from the biome config, so the dock rows follow the trail end if it
    // is retuned.
    const float b1 = island_biome_config(IslandBiome::Earth).trail_end_z;
    const float b0 = island_biome_config(IslandBiome::HomeFjord).trail_end_z;
    struct Case { const char* name; ArenaId arena; IslandBiome biome; float x, z, y; bool want; };
    // Rows are paired so that one input decides the result. Nearly the same spot, x -58.8 and x
    // -59 at z 18, is continuous for biome 0 but not at Earth's cavern mouth. In the hub, y also
    // matters: at y -60 the point inside a cavern is refused while the one outside is accepted.
    const Case cases[] = {
        {"biome 0 anywhere", ArenaId::BiomeIsland, IslandBiome::HomeFjord, -58.8f, 18, 0, true},
        {"biome 0 dock", ArenaId::BiomeIsland, IslandBiome::HomeFjord, 0, b0, 0, false},
        {"earth dock", ArenaId::BiomeIsland, IslandBiome::Earth, 2.9f, b1 + 11.8f, 0, false},
        {"earth cavern mouth", ArenaId::BiomeIsland, IslandBiome::Earth, 13 - 72, 18, 0, false},
        {"earth open ground", ArenaId::BiomeIsland, IslandBiome::Earth, 20, 20, 0, true},
        {"other arenas", ArenaId::OpenOcean, IslandBiome::Earth, 20, 20, 0, false},
        {"hub square by the crypt", ArenaId::GraveyardHub, IslandBiome::HomeFjord, -72, -9.5f, 100, false},
        {"hub pier A", ArenaId::GraveyardHub, IslandBiome::HomeFjord, 4, 80, 50, false},
        {"hub colosseum", ArenaId::GraveyardHub, IslandBiome::HomeFjord, 68, 24, 50, false},
        {"hub west band", ArenaId::GraveyardHub, IslandBiome::HomeFjord, -120, 34, 50, false},
        {"hub open ground", ArenaId::GraveyardHub, IslandBiome::HomeFjord, -20, -20, 50, true},
        {"hub deep in a cavern", ArenaId::GraveyardHub, IslandBiome::HomeFjord, -90, 55, -60, false},
        {"hub deep elsewhere", ArenaId::GraveyardHub, IslandBiome::HomeFjord, -20, -20, -60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_continuous_heightmap_terrain(c.arena, c.biome, c.x, c.z, c.y), c.want);
    }
}

TEST(StrategyView, LayoutVolumesAndFallbacks) {
    EXPECT_EQ(sample_island_rts_terrain_height(nullptr, ArenaId::PersonalIsland, 0, 33.9f), 0.0f);
    // With no layout the personal island is flat at 0 and drops to -2 between 33.9 and 34.1 from
    // the centre.
    EXPECT_EQ(sample_island_rts_terrain_height(nullptr, ArenaId::PersonalIsland, 0, 34.1f), -2.0f);
    EXPECT_EQ(sample_island_rts_terrain_height(nullptr, ArenaId::TempleCourtyard, 0, 0), -2.0f);
    EXPECT_EQ(sample_island_rts_terrain_height(nullptr, ArenaId::GraveyardHub, 10, 10), starter_lattice_height(10, 10));
    ProcgenLayout layout;
    EXPECT_EQ(sample_island_rts_terrain_height(&layout, ArenaId::GuildFortress, 0, 0), 0.0f);  // no volumes

    ProcgenVolume slab;  // 4 x 4 slab, top at 3, turned 90 degrees
    slab.center = Vec3{10, 2, 0};
    slab.half_extents = Vec3{2, 1, 1};
    // The quarter turn swaps the footprint's half sizes: 2 by 1 becomes 1 across x and 2 along z.
    // A query that ignored rotation would miss the point at (10.9, 2.2).
    slab.rotation = Quat::from_axis_angle({0, 1, 0}, kPi * 0.5f);
    slab.walkable = 1;
    // This id does not index the single chamber added below, so the closed-chamber rule leaves the
    // slab and the ramp alone.
    slab.chamber_id = 0xFFFF;
    ProcgenVolume ramp;
    ramp.center = Vec3{0, 0, 0};
    ramp.half_extents = Vec3{1.5f, 0.2f, 4};
    ramp.walkable = 1;
    ramp.is_ramp = 1;
    ramp.ramp_low_y = 0.0f;
    ramp.ramp_high_y = 4.0f;
    ramp.ramp_dir = Vec3{0, 0, 1};
    ramp.ramp_length = 8.0f;
    ramp.chamber_id = 0xFFFF;
    ProcgenVolume sunk = slab;  // in a closed chamber below the sea: skipped
    // The copy keeps the slab's half height of 1, so its top is at 6, far above the sea. It is
    // skipped because of its chamber's floor at -5, not because of its own height.
    sunk.center = Vec3{30, 5, 0};
    sunk.chamber_id = 0;
    ProcgenVolume low = slab;  // top below -1.5: never counts
    low.center = Vec3{-30, -3, 0};
    layout.volumes = {slab, ramp, sunk, low};
    ChamberNode closed;
    closed.floor_y = -5.0f;
    layout.chambers = {closed};
    struct Case { float x, z, want; };
    // Footprints reach slightly past their edges: the ramp's half length is 4, yet z 4.2 still
    // hits and 4.3 misses. In that margin the ramp height is held to its ends, giving 4 at z 4.2
    // where the bare slope would give 4.1.
    const Case cases[] = {
        {10, 0, 3}, {10.9f, 2.2f, 3}, {12.3f, 0, -2},          // slab turned: 1 m across x, 2 m along z
        {0, 0, 2}, {0, -4.2f, 0}, {0, 4.2f, 4}, {1.7f, 0, 2},  // ramp
        {0, 4.3f, -2}, {30, 0, -2}, {-30, 0, -2},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(sample_island_rts_terrain_height(&layout, ArenaId::PersonalIsland, c.x, c.z), c.want)
            << c.x << " " << c.z;
    }
    layout.chambers[0].has_skylight = 2;  // bit 0 clear: still a closed chamber
    EXPECT_FLOAT_EQ(sample_island_rts_terrain_height(&layout, ArenaId::GuildFortress, 30, 0), -2.0f);
    layout.chambers[0].has_skylight = 1;  // an open chamber counts whatever its floor
    EXPECT_FLOAT_EQ(sample_island_rts_terrain_height(&layout, ArenaId::GuildFortress, 30, 0), 6.0f);
}

TEST(StudioPreview, BilinearEdgesAndGuards) {
    StudioIslandPreviewState s;
    s.active = true;
    s.half_extent = 20.0f;
    s.resolution = 3;
    // Rows run along z and columns along x, so x 20, z -20 reads index 2 and x -20, z 20 reads
    // index 6. The asymmetric values would expose swapped axes.
    s.heights = {0, 1, 2, 10, 11, 12, 20, 21, 22};
    EXPECT_FLOAT_EQ(s.sample_height(-20, -20), 0.0f);
    EXPECT_FLOAT_EQ(s.sample_height(20, 20), 22.0f);
    EXPECT_FLOAT_EQ(s.sample_height(20, -20), 2.0f);
    EXPECT_FLOAT_EQ(s.sample_height(-20, 20), 20.0f);
    EXPECT_FLOAT_EQ(s.sample_height(0, 0), 11.0f);
    // Samples lie 20 apart, so x 5 is a quarter of the way from 11 to 12.
    EXPECT_FLOAT_EQ(s.sample_height(5, 0), 11.25f);
    EXPECT_FLOAT_EQ(s.sample_height(500, -500), 2.0f);  // clamped
    // A NaN x falls to the first column, while z 0 still selects the middle row, hence 10.
    EXPECT_FLOAT_EQ(s.sample_height(std::nanf(""), 0), 10.0f);
    s.half_extent = 2.0f;  // raised to 10
    EXPECT_FLOAT_EQ(s.sample_height(10, 10), 22.0f);
    // Each copy below spoils one precondition of an otherwise usable preview. The refusal value
    // -2.5 cannot be mistaken for a sample, since the stored heights run from 0 to 22.
    StudioIslandPreviewState one = s;
    one.resolution = 1;
    EXPECT_EQ(one.sample_height(0, 0), -2.5f);
    StudioIslandPreviewState short_heights = s;
    // Leaves 8 heights where a 3 by 3 grid needs 9.
    short_heights.heights.pop_back();
    EXPECT_EQ(short_heights.sample_height(0, 0), -2.5f);
    StudioIslandPreviewState huge = s;
    huge.resolution = 0x7FFFFFFF;  // N^2 far beyond the heights: refused without overflow
    EXPECT_EQ(huge.sample_height(0, 0), -2.5f);
    StudioIslandPreviewState off = s;
    off.active = false;
    EXPECT_EQ(off.sample_height(0, 0), -2.5f);
}

TEST(HillsideCaveMouth, ByBiome) {
    // The home fjord's mouth is a fixed point, so the smallest and largest seeds must give the
    // same answer as an ordinary one.
    for (uint64_t seed : {uint64_t{0}, uint64_t{5}, ~uint64_t{0}}) {
        EXPECT_EQ(hillside_cave_mouth_pos(seed, IslandBiome::HomeFjord), (Vec3{-6, 13.6f, 38}));
    }
    const float z = island_biome_config(IslandBiome::Aether).trail_start_z;
    // Elsewhere, as Aether shows, the mouth sits on the terrain at the trail start, so its height
    // depends on the seed.
    EXPECT_EQ(hillside_cave_mouth_pos(42, IslandBiome::Aether),
              (Vec3{0, sample_island_height(42, IslandBiome::Aether, 0, z), z}));
}

}  // namespace
}  // namespace tw
