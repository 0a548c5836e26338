// Interim form of the sea-chart service; replaced when the sea subsystem
// builds it.
#include "shared/collision/interim_world_services.h"

#include <cmath>

#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

uint64_t splitmix64_final(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// The result points into thread-local storage. A later call on the same thread with another seed
// overwrites it in place, so copy what must outlast that, and do not hand the pointer to a thread
// that may outlive this one.
const std::array<SeaIsland, 6>* charted_sea_islands(uint64_t seed) {
    constexpr uint64_t kDefaultOceanSeed = 0x7E5EA1420001ull;
    constexpr uint64_t kG = 0x9E3779B185EBCA87ull;
    constexpr uint64_t kP = 0xC2B2AE3D27D4EB4Full;
    thread_local uint64_t cached_seed = 0;
    thread_local bool cached_valid = false;
    thread_local std::array<SeaIsland, 6> cached_isles{};
    // Replacing 0 before the cache test lets 0 and the default seed share one entry.
    const uint64_t s = seed == 0 ? kDefaultOceanSeed : seed;
    if (cached_valid && cached_seed == s) return &cached_isles;
    // Steps on a triangular lattice with 1000 m spacing: {3, -3} lands at x = 1500, z = -2598,
    // which is 3000 m out.
    constexpr int kCells[6][2] = {{0, -3}, {3, 0}, {-3, 0}, {0, 4}, {3, -3}, {-3, 3}};
    for (int i = 0; i < 6; ++i) {
        const int a = kCells[i][0];
        const int b = kCells[i][1];
        const float px = static_cast<float>((static_cast<double>(b) / 2.0 + a) * 1000.0);
        const float pz = static_cast<float>(static_cast<double>(b) * 0.8660254037844386 * 1000.0);
        // Negative cells wrap to 32 bits first, so -3 enters the hash as 4294967293.
        const uint64_t ua = static_cast<uint32_t>(a);
        const uint64_t ub = static_cast<uint32_t>(b);
        const uint32_t hash_a = static_cast<uint32_t>(splitmix64_final(0x5EA151ADull ^ s ^ (ua * kG) ^ (ub * kP)));
        // The first four islands take biomes 1 to 4 in order, so each occurs at least once; the
        // last two draw from the same four by hash. Biome 0 is never chosen.
        const uint32_t kind = i < 4 ? static_cast<uint32_t>(i) : (hash_a & 3u);
        const float radius = island_biome_config(static_cast<IslandBiome>(kind + 1)).radius;
        SeaIsland& isle = cached_isles[static_cast<size_t>(i)];
        isle.center = Vec3{px, 0.0f, pz};
        isle.radius = radius;
        const float len = std::hypot(px, pz);
        if (len > 0.0001f) {
            // An island 3000 m out with radius 100 gets its point 2886 m from the origin.
            isle.approach_point = isle.center + Vec3{-px / len, 0.0f, -pz / len} * (radius + 14.0f);
        } else {
            isle.approach_point = isle.center + Vec3{0.0f, 0.0f, radius + 14.0f};
        }
    }
    cached_seed = s;
    cached_valid = true;
    return &cached_isles;
}

}  // namespace tw
