// Interim sunken wreck sites; see the header.
#include "server/interim/sim/interim_sunken_wrecks.h"

#include "shared/base/float_math.h"

namespace tw::procgen {

namespace {

constexpr int kInterimWrecks = 8;
constexpr float kInterimWreckDepth_m = -6.0f;

// One SplitMix64 step; the unsigned wraparound is intended, and inputs differing in one bit give
// widely different results.
uint64_t interim_wreck_mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// The same biome and seed give the same sites in every sea arena, since the arena only decides
// whether there are any.
void generate_sunken_wrecks(ArenaId arena, IslandBiome biome, uint64_t seed, std::vector<SunkenWreckSite>& out) {
    out.clear();
    const bool sea = arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland ||
                     arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
    if (!sea) return;
    for (int i = 0; i < kInterimWrecks; ++i) {
        // The biome fills bits 40 to 47, clear of the site number in the low bits.
        const uint64_t h = interim_wreck_mix(seed ^ (static_cast<uint64_t>(static_cast<uint8_t>(biome)) << 40) ^
                                             static_cast<uint64_t>(i + 1));
        // Low 16 bits pick the angle: 0x4000 is a quarter turn.
        const float angle = static_cast<float>(h & 0xFFFF) / 65536.0f * kTwoPi;
        // The next ten bits add 0 to 1023, so radii run from 150 to 1173.
        const float radius = 150.0f + static_cast<float>((h >> 16) & 0x3FF);
        SunkenWreckSite w;
        w.id = static_cast<uint16_t>(i + 1);
        w.pos = Vec3{radius * cos_f(angle), kInterimWreckDepth_m, radius * sin_f(angle)};
        w.seed = static_cast<uint32_t>(h >> 32);
        out.push_back(w);
    }
}

}  // namespace tw::procgen
