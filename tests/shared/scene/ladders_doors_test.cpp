/*
 * Checks the ladders that collect_arena_ladders gathers for an arena and its ships, and the doors
 * that arena_hinged_doors lists. The collector empties the caller's vector, writes the arena's
 * fixed ladders first and then appends those of the ships, so in the hub ship ladders begin at
 * index 7. Ship ladders follow the position and yaw of their ship and carry its id. Many values
 * are compared exactly, which ties the tests to the literals and to the order in which floats are
 * added.
 */
#include "shared/scene/ladders_doors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"

namespace tw {
namespace {

// Fields not set here keep their defaults, and the tests rely on those defaults describing a ship
// that is afloat: it must have hull points and no sinking flag, or its ladders would be skipped.
ShipState ship_at_ladders_doors(uint64_t id, uint8_t hull, const Vec3& pos, float yaw = 0.0f) {
    ShipState s;
    s.ship_id = id;
    s.hull_class = hull;
    s.pos = pos;
    s.yaw = yaw;
    return s;
}

TEST(Ladders, FixedHubLadders) {
    std::vector<LadderDef> out{LadderDef{}};  // stale content is cleared
    collect_arena_ladders(ArenaId::GraveyardHub, IslandBiome::HomeFjord, nullptr, out);
    // Stops the test on a wrong size, since the indexing that follows would otherwise run past the
    // end of the vector.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].base, (Vec3{2.0f, -1.85f, 76.2f}));
    EXPECT_EQ(out[0].top_y, 0.04f);
    EXPECT_EQ(out[1].normal, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(out[4].half_width, 0.6f);
    EXPECT_EQ(out[4].top_y, 0.06f);
    EXPECT_EQ(out[5].base, (Vec3{68.0f, 2.5f, 10.35f}));
    EXPECT_EQ(out[5].top_y, 6.44f);
    EXPECT_EQ(out[6].base, (Vec3{-72.0f, 30.55f, -7.96f}));
    EXPECT_EQ(out[6].top_y, 34.04f);
    EXPECT_EQ(out[6].normal, (Vec3{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(out[6].half_width, 0.52f);
    for (const LadderDef& l : out) {
        // Id 0 marks a ladder that belongs to no ship, and the huge mount height means in practice
        // that it can be mounted at any height. Side ladders on ships have a real limit instead.
        EXPECT_EQ(l.ship_id, 0u);
        EXPECT_EQ(l.max_mount_y, 100000.0f);
    }
    // The vector still holds the seven hub ladders here, so this also shows that an arena without
    // ladders empties it and does not just return early.
    collect_arena_ladders(ArenaId::TempleCourtyard, IslandBiome::HomeFjord, nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST(Ladders, BiomeIslandPiers) {
    struct Case {
        IslandBiome biome;
        float z;
    };
    // The biome only shifts the pier along z. For Earth, at 116, the two side ladders stand at z =
    // 120.5 and the end ladder at 127.6. Biome value 6 gets the same 116.
    for (const Case& c : {Case{IslandBiome::HomeFjord, 0.0f}, Case{IslandBiome::Earth, 116.0f},
                          Case{IslandBiome::Aether, 136.0f}, Case{static_cast<IslandBiome>(6), 116.0f}}) {
        std::vector<LadderDef> out;
        collect_arena_ladders(ArenaId::BiomeIsland, c.biome, nullptr, out);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].base, (Vec3{-2.75f, -1.85f, c.z + 4.5f}));
        EXPECT_EQ(out[1].base, (Vec3{2.75f, -1.85f, c.z + 4.5f}));
        EXPECT_EQ(out[2].base, (Vec3{0.0f, -1.85f, c.z + 11.6f}));
        EXPECT_EQ(out[0].normal, (Vec3{-1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(out[1].normal, (Vec3{1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(out[2].normal, (Vec3{0.0f, 0.0f, 1.0f}));
        for (const LadderDef& l : out) EXPECT_EQ(l.top_y, 0.67f);
    }
}

TEST(Ladders, ShipSideLaddersOfLevelCutter) {
    std::vector<ShipState> ships{ship_at_ladders_doors(31, 0, {0.0f, 0.0f, 0.0f})};
    std::vector<LadderDef> out;
    collect_arena_ladders(ArenaId::OpenOcean, IslandBiome::HomeFjord, &ships, out);
    ASSERT_EQ(out.size(), 2u);
    // 2.35 + 0.08 in float is one step below 2.43f.
    EXPECT_EQ(out[0].base, (Vec3{-(2.35f + 0.08f), -1.85f, 0.0f}));
    EXPECT_EQ(out[1].base, (Vec3{2.35f + 0.08f, -1.85f, 0.0f}));
    EXPECT_FLOAT_EQ(out[1].base.x, 2.43f);
    EXPECT_EQ(out[0].normal, (Vec3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out[1].normal, (Vec3{1.0f, 0.0f, 0.0f}));
    for (const LadderDef& l : out) {
        // The top is the ship's height plus its deck height plus 0.05, and both heights are 0 for
        // this hull. The mount limit of -0.22 lies below the deck, so a side ladder is mounted
        // from lower down.
        EXPECT_EQ(l.top_y, 0.05f);
        EXPECT_EQ(l.max_mount_y, -0.22f);
        EXPECT_EQ(l.half_width, 0.65f);
        EXPECT_EQ(l.ship_id, 31u);
    }
}

TEST(Ladders, GalleyUpperLadderAndTurnedHull) {
    const float y = 3.0f;
    std::vector<ShipState> ships{ship_at_ladders_doors(40, 2, {100.0f, y, -50.0f}, kPi / 2.0f)};
    std::vector<LadderDef> out;
    collect_arena_ladders(ArenaId::GraveyardHub, IslandBiome::HomeFjord, &ships, out);
    // Seven fixed ladders, then three from the galley: its two side ladders at 7 and 8 and the
    // upper one at 9.
    ASSERT_EQ(out.size(), 7u + 3u);
    EXPECT_EQ(out[7].top_y, y + 1.45f + 0.05f);  // the waist deck
    EXPECT_EQ(out[8].top_y, y + 1.45f + 0.05f);
    // The sum is written in separate terms because exact equality needs the same rounding steps;
    // the folded constant in the next check is given a float tolerance.
    EXPECT_EQ(out[9].top_y, y + 18.5f + 0.06f);
    EXPECT_FLOAT_EQ(out[9].top_y, y + 18.56f);
    EXPECT_EQ(out[9].half_width, 0.48f);
    EXPECT_EQ(out[9].max_mount_y, 100000.0f);
    // Yaw pi/2 turns local +x to world -z and local +z to world +x.
    EXPECT_NEAR(out[7].normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out[7].normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(out[8].normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(out[9].normal.x, 1.0f, 1e-6f);
    EXPECT_EQ(out[9].normal.y, 0.0f);
    EXPECT_NEAR(out[7].base.x, 100.0f, 1e-4f);
    // The ladder at local x = -4.28 ends up at z = -50 + 4.28 = -45.72, because local +x points to
    // world -z. In the same way the upper ladder's local z of -4.0 becomes world x = 96.
    EXPECT_NEAR(out[7].base.z, -50.0f + 4.28f, 1e-4f);
    EXPECT_NEAR(out[9].base.x, 100.0f + (-4.4f + 0.4f), 1e-4f);
    EXPECT_NEAR(out[9].base.y, y + 4.0f - 0.1f, 1e-4f);
}

// A ship adds no ladders when it has no hull points, is sinking, lies too low in the basin around
// x = 68, z = 24, or is in that basin with its rig angle above 200. The calls pass OpenOcean, so
// the basin is recognised by the ship's position and not by the arena.
TEST(Ladders, SkippedShips) {
    struct Case {
        const char* name;
        ShipState ship;
        size_t ladders;
    };
    ShipState dead = ship_at_ladders_doors(1, 0, {0, 0, 0});
    dead.hull_hp = 0.0f;
    ShipState sinking = ship_at_ladders_doors(2, 0, {0, 0, 0});
    sinking.flags = 0x04;
    ShipState brig_hinged = ship_at_ladders_doors(3, 3, {68.0f, 2.5f, 24.0f});
    // 201 is the first angle that is refused. The copy below differs only in having 200, the last
    // one allowed, so the pair fixes the exact edge.
    brig_hinged.rig_angle = 201;
    ShipState brig_200 = brig_hinged;
    brig_200.rig_angle = 200;
    // The basin needs a height somewhere above 1.5, as 1.5 is refused and 2.5 accepted. The ship
    // at x = 95.6 floats at 0 and keeps both ladders, so the height rule ends with the basin.
    for (const Case& c : {
             Case{"no hull points", dead, 0},
             Case{"sinking", sinking, 0},
             Case{"drained basin", ship_at_ladders_doors(4, 0, {68.0f, 1.5f, 24.0f}), 0},
             Case{"flooded basin", ship_at_ladders_doors(5, 0, {68.0f, 2.5f, 24.0f}), 2},
             Case{"rig over 200 in basin", brig_hinged, 0},
             Case{"rig 200 in basin", brig_200, 2},
             Case{"low outside basin", ship_at_ladders_doors(6, 1, {68.0f + 27.6f, 0.0f, 24.0f}), 2},
             Case{"skiff", ship_at_ladders_doors(7, 1, {0, 0, 0}), 2},
             Case{"unknown hull reads as cutter", ship_at_ladders_doors(8, 9, {0, 0, 0}), 2},
         }) {
        std::vector<ShipState> ships{c.ship};
        std::vector<LadderDef> out;
        collect_arena_ladders(ArenaId::OpenOcean, IslandBiome::HomeFjord, &ships, out);
        EXPECT_EQ(out.size(), c.ladders) << c.name;
    }
    ShipState skiff = ship_at_ladders_doors(7, 1, {0, 1.0f, 0});
    std::vector<ShipState> ships{skiff};
    std::vector<LadderDef> out;
    collect_arena_ladders(ArenaId::OpenOcean, IslandBiome::HomeFjord, &ships, out);
    // The skiff's deck lies 0.06 below its origin, so at height 1 the ladder top is 1 - 0.06 +
    // 0.05 = 0.99.
    EXPECT_EQ(out[0].top_y, 1.0f + -0.06f + 0.05f);
    EXPECT_EQ(out[0].base.x, -(1.6f + 0.08f));
}

TEST(Ladders, KeptListStopsAllocating) {
    std::vector<ShipState> ships{ship_at_ladders_doors(1, 2, {0, 0, 0}), ship_at_ladders_doors(2, 0, {30, 0, 0})};
    std::vector<LadderDef> out;
    collect_arena_ladders(ArenaId::GraveyardHub, IslandBiome::HomeFjord, &ships, out);
    // Taken after the first call, which may have to grow the vector. From then on clearing keeps
    // the storage, so an unchanged address and capacity show that refills do not reallocate.
    // Callers get this benefit only if they keep the same vector between calls.
    const LadderDef* data = out.data();
    const size_t cap = out.capacity();
    for (int i = 0; i < 5; ++i) collect_arena_ladders(ArenaId::GraveyardHub, IslandBiome::HomeFjord, &ships, out);
    EXPECT_EQ(out.data(), data);
    EXPECT_EQ(out.capacity(), cap);
    // Seven fixed, three for the galley and two for the cutter: repeated calls replace the list
    // and do not add to it.
    EXPECT_EQ(out.size(), 7u + 3u + 2u);
}

TEST(Doors, ArenaTables) {
    EXPECT_TRUE(arena_hinged_doors(ArenaId::TempleCourtyard).empty());
    EXPECT_TRUE(arena_hinged_doors(ArenaId::OpenOcean).empty());
    const std::vector<HingedDoorDef> hub = arena_hinged_doors(ArenaId::GraveyardHub);
    ASSERT_EQ(hub.size(), 4u);
    // Door ids equal their position in the table, so inserting or reordering doors changes ids and
    // fails here.
    for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(hub[i].id, i);
    EXPECT_EQ(hub[0].hinge, (Vec3{-10.78f, 0.8f, 55.2f}));
    EXPECT_FALSE(hub[0].auto_open);
    EXPECT_EQ(hub[1].color, (Vec3{0.28f, 0.19f, 0.12f}));
    EXPECT_EQ(hub[2].hinge, (Vec3{-73.15f, 34.0f, -7.15f}));  // the mausoleum door
    // The first hub door does not open by itself and this one does, so the flag is set per door
    // and not per arena.
    EXPECT_TRUE(hub[2].auto_open);
    EXPECT_EQ(hub[2].width, 2.3f);
    EXPECT_EQ(hub[2].height, 2.85f);
    EXPECT_EQ(hub[3].hinge, (Vec3{13.72f, 0.8f, 55.4f}));
    EXPECT_EQ(hub[3].color, (Vec3{0.30f, 0.20f, 0.13f}));
    const std::vector<HingedDoorDef> cell = arena_hinged_doors(ArenaId::EmptyCryptCell);
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(cell[0].hinge, (Vec3{-1.0f, 0.0f, 2.3f}));
    EXPECT_EQ(cell[0].thickness, 0.15f);
    EXPECT_TRUE(cell[0].auto_open);
    const std::vector<HingedDoorDef> crypt = arena_hinged_doors(ArenaId::PersonalCrypt);
    ASSERT_EQ(crypt.size(), 1u);
    EXPECT_EQ(crypt[0].hinge, (Vec3{-1.15f, 0.0f, 5.7f}));
    EXPECT_EQ(crypt[0].height, 2.75f);
    EXPECT_EQ(crypt[0].thickness, 0.16f);
    EXPECT_EQ(crypt[0].swing, 1.0f);
}

}  // namespace
}  // namespace tw
