// Reef fish bait balls: counts per tier, anchors over the wrecks, species,
// flight from swimmers and a golden digest of one frame.
#include "shared/scene/reef_fish.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "shared/base/float_math.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sunken_wrecks.h"

namespace tw::procgen {
namespace {

// The ball and the fish index of a fish from its tail phase 1.7e + 0.9j
// (unique while e < 9); false for a predator or no match.
bool ball_and_index(const ReefFishInstance& f, int fish, int& e, int& j) {
    if (f.species == kReefFishPredator) return false;
    for (e = 0; e < 8; ++e)
        for (j = 0; j < fish; ++j)
            if (f.tail_phase == 1.7f * static_cast<float>(e) + 0.9f * static_cast<float>(j)) return true;
    return false;
}

std::vector<ReefFishInstance> frame(ArenaId arena, const Vec3& camera, GraphicsTier tier, bool vr,
                                    const std::vector<Vec3>& swimmers = {}, float time = 3.5f) {
    std::vector<ReefFishInstance> out{ReefFishInstance{}};  // cleared first
    evaluate_reef_fish_baitballs(arena, IslandBiome::HomeFjord, 0, time, camera, swimmers, tier, vr, out);
    return out;
}

Vec3 wreck_hull(size_t i) {
    std::vector<SunkenWreckSite> w;
    generate_sunken_wrecks(ArenaId::OpenOcean, IslandBiome::HomeFjord, kSunkenWreckDefaultSeed, w);
    return w.at(i).position;
}

TEST(ReefFish, HashAndUnit) {
    EXPECT_EQ(mix32(0u), 0u);
    EXPECT_EQ(mix32(1u), 0x688990C0u);  // the avalanche as written, 32-bit wrapping
    EXPECT_EQ(reef_unit16(0x1FFFFu), 1.5259022e-5f * 65535.0f);
}

TEST(ReefFish, CountsByTierAndHeadset) {
    struct Case { GraphicsTier tier; bool vr; int balls, fish, predators; };
    for (const Case& c : {Case{GraphicsTier::Low, false, 2, 10, 1}, Case{GraphicsTier::Balanced, false, 4, 18, 2},
                          Case{GraphicsTier::High, false, 6, 26, 2}, Case{GraphicsTier::Ultra, false, 8, 34, 2},
                          Case{GraphicsTier::Ultra, true, 2, 12, 1}, Case{GraphicsTier::Low, true, 2, 12, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.tier) * 2 + c.vr);
        EXPECT_EQ(reef_fish_ball_count(c.tier, c.vr), c.balls);
        EXPECT_EQ(reef_fish_per_ball(c.tier, c.vr), c.fish);
        EXPECT_EQ(reef_fish_predator_count(c.tier, c.vr), c.predators);
        // Between the two wrecks every predator and at most every ball's fish.
        const Vec3 between = (wreck_hull(0) + wreck_hull(1)) * 0.5f;
        const std::vector<ReefFishInstance> out = frame(ArenaId::OpenOcean, between, c.tier, c.vr);
        int predators = 0, per_ball[8] = {};
        for (const ReefFishInstance& f : out) {
            int e = 0, j = 0;
            if (f.species == kReefFishPredator) { ++predators; continue; }
            ASSERT_TRUE(ball_and_index(f, c.fish, e, j));
            ASSERT_LT(e, c.balls);
            ++per_ball[e];
        }
        EXPECT_EQ(predators, c.predators);
        for (int e = 0; e < c.balls; ++e) EXPECT_LE(per_ball[e], c.fish) << e;
        EXPECT_GE(per_ball[0], c.fish / 2);  // hardly a fish is lost in deep water
        EXPECT_GE(out.capacity(), static_cast<size_t>(c.balls * c.fish + 12));
    }
}

// Predator k patrols wreck k and wears size 1.75 + 0.2k. The open ocean has
// more than two wrecks, yet over a minute of frames with the camera between
// the first two and at every other wreck only predators 0 and 1 are placed.
TEST(ReefFish, OnlyTwoPredatorSlots) {
    std::vector<SunkenWreckSite> wrecks;
    generate_sunken_wrecks(ArenaId::OpenOcean, IslandBiome::HomeFjord, kSunkenWreckDefaultSeed, wrecks);
    ASSERT_GT(wrecks.size(), 2u);
    std::vector<Vec3> cameras{(wrecks[0].position + wrecks[1].position) * 0.5f};
    for (size_t i = 2; i < wrecks.size(); ++i) cameras.push_back(wrecks[i].position);
    unsigned seen = 0;  // bit k: predator k placed
    for (const Vec3& cam : cameras)
        for (int step = 0; step < 60; ++step)
            for (const ReefFishInstance& f : frame(ArenaId::OpenOcean, cam, GraphicsTier::Ultra, false, {},
                                                   static_cast<float>(step)))
                if (f.species == kReefFishPredator) seen |= 1u << std::lround((f.size - 1.75f) / 0.2f);
    EXPECT_EQ(seen, 0b11u);
}

TEST(ReefFish, NothingAwayFromTheSeaOrTheCamera) {
    EXPECT_TRUE(frame(ArenaId::RaidSanctum, wreck_hull(0), GraphicsTier::Ultra, false).empty());
    EXPECT_TRUE(frame(ArenaId::OpenOcean, {5000.0f, -5.0f, 5000.0f}, GraphicsTier::Ultra, false).empty());
}

TEST(ReefFish, FirstBallsCircleTheWrecks) {
    // Ball e orbits 4.5 m round its anchor, fish up to 3.1 m from the centre,
    // pushed by predators and the steering a few metres more; the default
    // anchors lie over 20 m from both wrecks.
    for (size_t e = 0; e < 2; ++e) {
        const Vec3 hull = wreck_hull(e);
        const std::vector<ReefFishInstance> out = frame(ArenaId::OpenOcean, hull, GraphicsTier::Low, false);
        int near = 0;
        for (const ReefFishInstance& f : out) {
            int be = 0, j = 0;
            if (!ball_and_index(f, 10, be, j) || be != static_cast<int>(e)) continue;
            const float dx = f.position.x - hull.x, dz = f.position.z - hull.z;
            EXPECT_LE(std::sqrt(dx * dx + dz * dz), 12.0f) << e;
            ++near;
        }
        EXPECT_GT(near, 0) << e;
    }
}

TEST(ReefFish, SpeciesByBall) {
    const std::vector<ReefFishInstance> out = frame(ArenaId::OpenOcean, {0, -5.0f, 116.0f}, GraphicsTier::Ultra, false);
    int mixed_seen = 0, plain_seen = 0;
    for (const ReefFishInstance& f : out) {
        int e = 0, j = 0;
        if (!ball_and_index(f, 34, e, j)) continue;
        if (e >= 3 && e % 2 == 1) {
            ++mixed_seen;
            const uint32_t I = mix32((17u + 977u * static_cast<uint32_t>(e)) + 131u * static_cast<uint32_t>(j));
            EXPECT_EQ(f.species, 1 + (I >> 18) % 3u) << e << " " << j;
            continue;
        }
        ++plain_seen;
        const uint8_t want = j % 9 == 0 ? kReefFishYellow : j % 11 == 0 ? kReefFishBlue : kReefFishCommon;
        EXPECT_EQ(f.species, want) << e << " " << j;
        if (j % 9 == 0) {
            EXPECT_EQ(f.size, 0.92f);
        } else if (j % 11 == 0) {
            EXPECT_EQ(f.size, 1.12f);
        } else {
            EXPECT_EQ(f.colour.x, j % 5 == 0 ? 0.98f : 0.44f);
        }
    }
    EXPECT_GT(mixed_seen, 0);
    EXPECT_GT(plain_seen, 0);
}

TEST(ReefFish, FishFleeSwimmersButNotOneOnTop) {
    const Vec3 cam = wreck_hull(0);
    const std::vector<ReefFishInstance> calm = frame(ArenaId::OpenOcean, cam, GraphicsTier::Low, false);
    ASSERT_FALSE(calm.empty());
    const ReefFishInstance& f = calm.front();
    // A swimmer exactly on the fish is below the 1e-5 floor: nothing moves.
    std::vector<ReefFishInstance> out = frame(ArenaId::OpenOcean, cam, GraphicsTier::Low, false, {f.position});
    EXPECT_EQ(std::memcmp(&out.front().position, &f.position, sizeof(Vec3)), 0);
    // One 1 m to its +x pushes it 2.65 (1 - 1/4.5) towards -x.
    out = frame(ArenaId::OpenOcean, cam, GraphicsTier::Low, false, {f.position + Vec3{1, 0, 0}});
    EXPECT_NEAR(out.front().position.x, f.position.x - 2.65f * (1.0f - 1.0f / 4.5f), 1e-4f);
    EXPECT_NEAR(out.front().position.z, f.position.z, 1e-4f);
    // One 4.5 m away is out of reach.
    out = frame(ArenaId::OpenOcean, cam, GraphicsTier::Low, false, {f.position + Vec3{4.5f, 0, 0}});
    EXPECT_EQ(out.front().position.x, f.position.x);
}

// A predator faces along its steered heading, the circle's tangent with a
// slight rise of 0.05 before it is normalised, rolled by its swim; bit for
// bit over a minute of frames (the rise only shows in the rounding).
TEST(ReefFish, PredatorsFaceTheirSteeredRisingHeading) {
    const Vec3 hull = wreck_hull(0);
    int checked = 0;
    for (int step = 0; step < 240; ++step) {
        const float time = 0.25f * static_cast<float>(step);
        const std::vector<ReefFishInstance> out = frame(ArenaId::OpenOcean, hull, GraphicsTier::Low, false, {}, time);
        for (const ReefFishInstance& f : out) {
            if (f.species != kReefFishPredator || f.size != 1.75f) continue;
            const float a = 0.21f * time;
            const float sa = sin_f(a), ca = cos_f(a);
            Vec3 p = hull + Vec3{0, 4.4f, 0} + Vec3{11.5f * ca, 0.45f * sin_f(0.55f * time), 8.5f * sa};
            Vec3 h = normalize_or_zero(Vec3{-11.5f * sa, 0.05f, 8.5f * ca});
            ASSERT_TRUE(steer_and_clamp_marine_bathymetry(ArenaId::OpenOcean, IslandBiome::HomeFjord,
                                                          kSunkenWreckDefaultSeed, 1.5f, 6.0f, p, &h));
            const Quat want = Quat::from_axis_angle({0, 1, 0}, atan2_f(-h.x, -h.z)) *
                              Quat::from_axis_angle({0, 0, 1}, 0.06f * sin_f(3.8f * time));
            EXPECT_EQ(f.rotation.x, want.x) << time;
            EXPECT_EQ(f.rotation.y, want.y) << time;
            EXPECT_EQ(f.rotation.z, want.z) << time;
            EXPECT_EQ(f.rotation.w, want.w) << time;
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
}

TEST(ReefFish, GoldenFrame) {
    const std::vector<ReefFishInstance> out = frame(ArenaId::OpenOcean, wreck_hull(0), GraphicsTier::High, false, {}, 12.25f);
    uint64_t h = 0xcbf29ce484222325ull;
    for (const ReefFishInstance& f : out) {
        const float v[] = {f.position.x, f.position.y, f.position.z, f.rotation.x, f.rotation.y, f.rotation.z,
                           f.rotation.w, f.size, f.colour.x, f.colour.y, f.colour.z, f.tail_phase,
                           static_cast<float>(f.species)};
        const auto* p = reinterpret_cast<const unsigned char*>(v);
        for (size_t i = 0; i < sizeof(v); ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    EXPECT_EQ(h, 0x29d785db0642fd93ull) << std::hex << h << " fish " << std::dec << out.size();
}

}  // namespace
}  // namespace tw::procgen
