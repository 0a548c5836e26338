#pragma once
// Sunken ships on the sea floor of the sea arenas: deterministic sites from
// the arena, the biome and the world seed alone. The client draws every site
// near the camera and the server's wreck salvage finds the very same sites,
// so both programs call this one function; it uses integer hashing, our
// single-precision sine and cosine, the IEEE remainder and the shared sea
// floor only. Nothing is cached: callers regenerate the list when they need it.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::procgen {

// One wreck site.
struct SunkenWreckSite {
    uint16_t id = 0;               // 1 and 2 fixed, 10-15 beside the charted islands, 20 and 21 a biome island's
    Vec3 position{};               // hull origin: (x, floor + 0.32 x scale, z), world metres
    Quat rotation{};               // Qy(yaw) Qx(pitch) Qz(heel)
    float scale = 1.0f;            // every hull length is a multiple of it
    Vec3 salvage_position{};       // the treasure chest's foot (the salvage point), world metres
    float salvage_yaw = 0.0f;      // radians about +y, in [-pi, pi]
    uint32_t loot_seed = 0;        // the site's own seed; the salvage reward hashes it
    uint8_t variant = 0;           // id & 1: the hull keeps its braced end post
};

// The most sites one arena holds (the open ocean's: two fixed, six beside the charted islands).
inline constexpr size_t kMaxSunkenWrecks = 8;
// Seed 0 stands for this one.
inline constexpr uint64_t kSunkenWreckDefaultSeed = 0x7E5EA1420001ull;

// Clears `out` and appends the arena's sites in order: the graveyard hub's
// and the open ocean's two fixed sites, then the ocean's six beside the
// charted islands in island order; a biome island's two. Every other arena
// (the guild fortress and personal island included) gets none. Callers pass
// the biome modulo 5.
void generate_sunken_wrecks(ArenaId arena, IslandBiome biome, uint64_t seed, std::vector<SunkenWreckSite>& out);

}  // namespace tw::procgen
