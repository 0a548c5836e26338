// The hillside cave's portal and the spot a player comes back out at.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/hub/islands/hillside_cave.h"
#include "shared/world/great_isle.h"

namespace tw {
namespace {

constexpr uint64_t kSeed = 0x5EED;
constexpr IslandBiome kEarth = static_cast<IslandBiome>(1);
constexpr float kMouthZ = -54.0f;

// A point `along` metres down the second piece of the path, `aside` metres across it, at ground height.
Vec3 down_the_path(float along, float aside) {
    // A unit vector along the second piece, which starts 6 m behind the mouth, so `along` 4 is 10
    // m of path. The sideways direction is the same vector turned a quarter: (-bz, bx).
    const float bx = 0.58103514f, bz = -0.8138785f;
    // The height comes from the ground at the mouth, not from the hill above the point.
    const float g = sample_island_height(kSeed, kEarth, 0.0f, kMouthZ);
    return Vec3{bx * along - bz * aside, g + 1.0f, kMouthZ - 6.0f + bz * along + bx * aside};
}

TEST(HillsideCave, PortalLiesDeepInThePathOnly) {
    struct Case { const char* name; Vec3 p; bool in; };
    const float g = sample_island_height(kSeed, kEarth, 0.0f, kMouthZ);
    // The rows bracket the portal on three axes: along the path 4 is in while 2 and 9 are out,
    // aside 2 is in and 3 out, and a point inside leaves it when moved 3 m down or 4 m up.
    for (const Case& c : std::initializer_list<Case>{
             {"10 m down the path", down_the_path(4.0f, 0.0f), true},
             {"10 m down, 2 m aside", down_the_path(4.0f, 2.0f), true},
             {"10 m down, 3 m aside", down_the_path(4.0f, 3.0f), false},
             {"8 m down the path", down_the_path(2.0f, 0.0f), false},
             {"past the end", down_the_path(9.0f, 0.0f), false},
             {"at the mouth", Vec3{0.0f, g + 1.0f, kMouthZ}, false},
             {"under the ground", [] { Vec3 p = down_the_path(4.0f, 0.0f); p.y -= 3.0f; return p; }(), false},
             {"above the hill", [] { Vec3 p = down_the_path(4.0f, 0.0f); p.y += 4.0f; return p; }(), false},
         }) {
        EXPECT_EQ(is_in_hillside_cave_portal(kSeed, kEarth, c.p), c.in) << c.name;
    }
    EXPECT_FALSE(is_in_hillside_cave_portal(kSeed, IslandBiome::HomeFjord, down_the_path(4.0f, 0.0f)))
        << "the home fjord has no hillside cave";
}

TEST(HillsideCave, ReturnStandsInFrontOfTheMouth) {
    const Vec3 r = hillside_cave_return_pos(kSeed, kEarth);
    // 6.2 m out from the mouth at -54.
    EXPECT_FLOAT_EQ(r.z, -47.8f);
    EXPECT_EQ(r.x, 0.0f);
    const float h0 = sample_island_height(kSeed, kEarth, 0.0f, -48.0f);
    const float h1 = sample_island_height(kSeed, kEarth, 0.0f, -46.0f);
    // The weight is (-47.8 + 48) / 2 = 0.1 of one grid step, and 0.08 lifts the player off the
    // ground.
    EXPECT_NEAR(r.y, h0 + (h1 - h0) * 0.1f + 0.08f, 1e-4f) << "between the grid rows at -48 and -46";
    const Vec3 fjord = hillside_cave_return_pos(kSeed, IslandBiome::HomeFjord);
    EXPECT_EQ(fjord.x, -58.0f);
    EXPECT_EQ(fjord.z, 15.2f);
}

}  // namespace
}  // namespace tw
