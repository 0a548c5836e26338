/*
 * Tests whether a point is deep enough in a biome island's cave to trigger the portal, and finds
 * the standing spot outside the mouth. The path is modelled as two straight pieces joined at a
 * bend, placed by the mouth's z and the sampled ground height there. Both functions use the same
 * mouth table, so entrance and return spot move together.
 */
#include "server/hub/islands/hillside_cave.h"

#include <algorithm>
#include <cmath>

#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"

namespace tw {

namespace {

// The cave mouth's z of biomes 1-4 (world metres, x = 0).
constexpr float kCaveMouthZ[5] = {0.0f, -54.0f, -48.0f, -58.0f, -64.0f};
// The path: 6 m straight in along -z, then on along this unit direction.
constexpr float kFirstPieceM = 6.0f;
constexpr float kBendX = 0.58103514f, kBendZ = -0.8138785f;
constexpr float kSecondPieceM = 8.0f, kSecondPieceReachM = 9.0f, kSecondPieceEndM = 8.8f;
constexpr float kPathHalfWidthM = 2.5f, kMouthLeadM = 0.6f, kMouthReachM = 1.0f;
constexpr float kBelowGroundM = 1.2f, kAboveGroundM = 4.4f;
constexpr float kPortalDepthM = 8.5f;
constexpr float kReturnOutsideM = 6.2f, kGridRowM = 2.0f, kStandLiftM = 0.08f;
constexpr Vec3 kFjordReturn{-58.0f, 2.0f, 15.2f};

// Values of 5 and above wrap round, which keeps the table index in range; 5 is treated as biome 0.
size_t biome_index(IslandBiome b) { return static_cast<size_t>(b) % 5; }

}  // namespace

bool is_in_hillside_cave_portal(uint64_t seed, IslandBiome biome, const Vec3& p) {
    const size_t b = biome_index(biome);
    if (b == 0) return false;
    const float zc = kCaveMouthZ[b];
    const float g = sample_island_height(seed, biome, 0.0f, zc);
    // Heights are compared with the ground at the mouth, not under the player, so one band serves
    // the whole path.
    if (p.y < g - kBelowGroundM || p.y > g + kAboveGroundM) return false;
    const float x = p.x, dz = p.z - zc;
    // First piece: straight in from the mouth.
    const float d1 = std::clamp(-dz, -kMouthReachM, kFirstPieceM);
    // In front of the mouth d1 is negative; the nearest path point then stays at the mouth itself.
    const float c1z = -std::max(d1, 0.0f);
    const float dist1 = std::sqrt(x * x + (dz - c1z) * (dz - c1z));
    // Second piece: on from the bend.
    const float t = std::clamp(x * kBendX + (dz + kFirstPieceM) * kBendZ, 0.0f, kSecondPieceReachM);
    // t may run to 9 m so that the 8.8 m end test can fail, while the distance is measured to a
    // piece only 8 m long.
    const float t2 = std::clamp(t, 0.0f, kSecondPieceM);
    const float ex = x - kBendX * t2, ez = dz - (-kFirstPieceM + kBendZ * t2);
    const float dist2 = std::sqrt(ex * ex + ez * ez);
    float path_m = 0.0f;
    // The nearer piece decides alone, and a tie goes to the first.
    if (dist1 <= dist2) {
        if (d1 < -kMouthLeadM || std::fabs(x) > kPathHalfWidthM) return false;
        path_m = std::max(d1, 0.0f);
    } else {
        if (t > kSecondPieceEndM || dist2 > kPathHalfWidthM) return false;
        path_m = t2 + kFirstPieceM;
    }
    // The first piece ends at 6 m, so only points at least 2.5 m along the second can pass.
    return path_m >= kPortalDepthM;
}

Vec3 hillside_cave_return_pos(uint64_t seed, IslandBiome biome) {
    const size_t b = biome_index(biome);
    if (b == 0) {
        const float y = support_floor_y(kFjordReturn.x, kFjordReturn.z, kFjordReturn.y, nullptr, true) + kStandLiftM;
        return Vec3{kFjordReturn.x, y, kFjordReturn.z};
    }
    // The path runs toward -z, so adding moves outward: a mouth at -54 gives -47.8.
    const float z = kCaveMouthZ[b] + kReturnOutsideM;
    const float z0 = std::floor(z / kGridRowM) * kGridRowM;
    const float h0 = sample_island_height(seed, biome, 0.0f, z0);
    const float h1 = sample_island_height(seed, biome, 0.0f, z0 + kGridRowM);
    // Blends linearly between the two grid rows around z. For -47.8 these are -48 and -46, so the
    // weight is 0.1; the small lift keeps the player just above the ground.
    const float y = h0 + (h1 - h0) * ((z - z0) / kGridRowM) + kStandLiftM;
    return Vec3{0.0f, y, z};
}

}  // namespace tw
