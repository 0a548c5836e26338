#include "shared/scene/arena_floor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared/collision/hub_landmarks.h"
#include "shared/collision/landmark.h"
#include "shared/world/spline.h"

namespace tw {
namespace {

TEST(ArenaFloor, FixedArenaRules) {
    struct Case { const char* name; ArenaId arena; float x, z, want; };
    const Case cases[] = {
        {"temple pit edge is not pit", ArenaId::TempleCourtyard, 0.0f, 9.75f, 0.0f},
        {"temple pit", ArenaId::TempleCourtyard, 0.0f, 9.8f, -10.0f},
        {"temple dais top", ArenaId::TempleCourtyard, 0.5f, -1.0f, 0.42f},
        {"temple dais step", ArenaId::TempleCourtyard, 2.5f, -1.0f, 0.28f},
        {"forest void rim", ArenaId::ForestVoid, 18.15f, 0.0f, 0.0f},
        {"forest void beyond", ArenaId::ForestVoid, 18.2f, 0.0f, -20.0f},
        {"crypt floor", ArenaId::EmptyCryptCell, 0.0f, 3.0f, 0.0f},
        {"crypt tread 1", ArenaId::EmptyCryptCell, 0.0f, 3.2f, 0.18f},
        {"crypt tread 2", ArenaId::EmptyCryptCell, 0.0f, 3.6f, 0.36f},
        {"crypt tread 3", ArenaId::EmptyCryptCell, 0.0f, 4.0f, 0.54f},
        {"personal crypt tread", ArenaId::PersonalCrypt, 1.4f, 7.2f, 0.36f},
        {"wind chasm", ArenaId::DungeonWind, 3.0f, 0.0f, -20.0f},
        {"wind bridge", ArenaId::DungeonWind, 2.0f, 0.0f, 0.0f},
        {"other arena", ArenaId::RaidSanctum, 50.0f, 50.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(arena_floor_height(c.arena, c.x, c.z), c.want) << c.name;
    // Biome island terrain never falls below the sea clamp.
    for (float x = -200.0f; x <= 200.0f; x += 37.0f) {
        EXPECT_GE(arena_floor_height_ext(ArenaId::BiomeIsland, IslandBiome::Fire, 0, x, 150.0f), kSeaFloorClamp);
    }
}

TEST(ArenaFloor, HomeIslandLayers) {
    // A plan position the spiral tunnel passes twice.
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    float px = 0, pz = 0;
    bool found = false;
    for (float x = -35.0f; x <= 0.0f && !found; x += 0.5f) {
        for (float z = 5.0f; z <= 45.0f && !found; z += 0.5f) {
            if (procgen::forest_spiral_tunnel_spline().collect_xz_branches(x, z, 3.5f, 4.35f, hits) == 2 &&
                hits[0].plan_distance < 2.6f && hits[1].plan_distance < 2.6f &&
                std::fabs(hits[0].floor_y - hits[1].floor_y) > 6.0f) {
                px = x;
                pz = z;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    procgen::forest_spiral_tunnel_spline().collect_xz_branches(px, pz, 3.5f, 4.35f, hits);
    const float upper = std::max(hits[0].floor_y, hits[1].floor_y);
    const float lower = std::min(hits[0].floor_y, hits[1].floor_y);
    float ceil_up = 0, ceil_low = 0;
    EXPECT_EQ(support_floor_y(px, pz, upper + 0.1f, &ceil_up, true), upper);
    EXPECT_EQ(support_floor_y(px, pz, lower + 0.1f, &ceil_low, true), lower);
    EXPECT_NE(ceil_up, ceil_low);
    EXPECT_GT(ceil_low, lower);

    // Deep below the terrain, away from tunnels and caverns: the terrain, open above.
    float ceil = 0;
    const float t = support_floor_y(60.0f, -60.0f, -60.0f, &ceil, true);
    EXPECT_EQ(t, std::max(starter_lattice_height(60.0f, -60.0f), kSeaFloorClamp));
    EXPECT_EQ(ceil, kOpenCeiling);

    // Open water: clamped to the sea surface only when asked.
    const float raw = starter_lattice_height(150.0f, 150.0f);
    ASSERT_LT(raw, kSeaFloorClamp);
    EXPECT_EQ(support_floor_y(150.0f, 150.0f, 0.0f, nullptr, true), kSeaFloorClamp);
    EXPECT_EQ(support_floor_y(150.0f, 150.0f, 0.0f, nullptr, false), raw);
}

// The home island's floor keeps the last few answers of each thread. Asked in
// a sequence that repeats points, changes one coordinate at a time, flips the
// sea clamp and cycles through more points than it keeps, every answer must
// be the one a thread that has asked nothing before gives.
TEST(ArenaFloor, RememberedAnswersAreAFreshThreadsAnswers) {
    struct FloorQuery { float x, y, z; bool clamp; };
    struct FloorReply {
        uint32_t floor = 0;
        uint32_t ceiling = 0;
        bool operator==(const FloorReply&) const = default;
    };
    auto ask = [](const FloorQuery& q) {
        float ceiling = -1.0f;
        const float floor = support_floor_y(q.x, q.z, q.y, &ceiling, q.clamp);
        return FloorReply{std::bit_cast<uint32_t>(floor), std::bit_cast<uint32_t>(ceiling)};
    };
    // A plan point with two tunnel passages under the terrain, a sea-bed point
    // below the clamp and a hillside.
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    float px = 0, pz = 0;
    for (float x = -35.0f; x <= 0.0f && px == 0; x += 0.5f)
        for (float z = 5.0f; z <= 45.0f && px == 0; z += 0.5f)
            if (procgen::forest_spiral_tunnel_spline().collect_xz_branches(x, z, 3.5f, 4.35f, hits) == 2 &&
                std::fabs(hits[0].floor_y - hits[1].floor_y) > 6.0f) {
                px = x;
                pz = z;
            }
    ASSERT_NE(px, 0.0f);
    const float low = std::min(hits[0].floor_y, hits[1].floor_y) + 0.1f;
    const float high = std::max(hits[0].floor_y, hits[1].floor_y) + 0.1f;
    const FloorQuery points[] = {
        {px, low, pz, true},         {px, high, pz, true},        {px, 40.0f, pz, true},
        {150.0f, 0.0f, 150.0f, true}, {150.0f, 0.0f, 150.0f, false}, {30.0f, 20.0f, -40.0f, true},
        {30.5f, 20.0f, -40.0f, true}, {30.5f, 20.0f, -40.5f, true},  {-60.0f, -2.0f, 30.0f, false},
    };
    std::vector<FloorQuery> seq;
    for (int round = 0; round < 2; ++round)
        for (const FloorQuery& q : points) seq.push_back(q);
    for (const FloorQuery& q : points) {  // each point twice in a row, then back and forth
        seq.push_back(q);
        seq.push_back(q);
    }
    for (size_t i = 0; i + 1 < std::size(points); ++i) {
        seq.push_back(points[i]);
        seq.push_back(points[i + 1]);
        seq.push_back(points[i]);
    }
    std::vector<FloorReply> in_sequence;
    for (const FloorQuery& q : seq) in_sequence.push_back(ask(q));
    int differing_neighbours = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
        FloorReply fresh;
        std::thread([&] { fresh = ask(seq[i]); }).join();
        EXPECT_EQ(in_sequence[i], fresh) << "query " << i << " at " << seq[i].x << ", " << seq[i].y << ", "
                                         << seq[i].z << " clamp " << seq[i].clamp;
        if (i > 0 && !(fresh == in_sequence[i - 1])) ++differing_neighbours;
    }
    // The sequence does change the answer from one query to the next.
    EXPECT_GT(differing_neighbours, 20);
}

// Landmark floors are read in the column under the point: the hub's top
// stone step and a dock plank of the Earth island.
TEST(ArenaFloor, LandmarkFloorsUnderTheColumn) {
    EXPECT_NEAR(arena_floor_height(ArenaId::GraveyardHub, 16.0f, -7.9f), 10.4f, 1e-4f);
    EXPECT_NEAR(arena_floor_height_ext(ArenaId::BiomeIsland, IslandBiome::Earth, 1, 0.0f, 116.0f), 0.65f, 0.0075f);
}

// The hub's landmark floors count up to 14.5 m (probed from 12 m, 2.5 m
// reach). The hub holds no landmark floor between the ridge of its top stone
// step (11.65 m) and the rooftop shrine (its lowest floor the gabled top of a
// post, 35.1 m at the eaves), so these two columns bound the reach as closely
// as the hub allows: the ridge is the floor, and the shrine's post is passed
// over for the terrain of the mausoleum hill.
TEST(ArenaFloor, HubLandmarkProbeTakesTheStepRidgeButNotTheShrine) {
    EXPECT_NEAR(arena_floor_height(ArenaId::GraveyardHub, 16.0f, -8.65f), 11.65f, 1e-4f);
    const float x = -70.65f, z = -9.5f;  // the shrine's post
    float shrine = 0.0f;
    ASSERT_TRUE(procgen::hub_surface_landmarks().grid.sample_floor_and_ceiling(x, z, 36.0f, 0.0f, shrine, nullptr,
                                                                               0.52f));
    ASSERT_NEAR(shrine, 35.41f, 0.01f) << "the ridge of the post's top is a landmark floor";
    const float terrain = std::max(starter_lattice_height(x, z), kSeaFloorClamp);
    ASSERT_LT(terrain, shrine - 1.0f);
    EXPECT_EQ(arena_floor_height(ArenaId::GraveyardHub, x, z), terrain);
}

}  // namespace
}  // namespace tw
