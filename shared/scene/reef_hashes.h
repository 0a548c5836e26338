#pragma once
// The small integer hashes of the reef-life evaluators (coral, bait balls,
// dolphins, reef fauna): a 32-bit avalanche and the 16-bit unit fraction
// read from its fields. 32-bit wrapping arithmetic throughout. Also the
// arenas that hold sea life.
#include <cstdint>

#include "shared/base/ids.h"

namespace tw::procgen {

// The 32-bit avalanche every reef evaluator hashes its indices with.
constexpr uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// The splitmix64 finaliser.
constexpr uint64_t fin64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// The single-precision value of 1/65535: a 16-bit field times it spans 0..1.
inline constexpr float kReefUnit16 = 1.5259022e-5f;

// The low 16 bits of v as a fraction 0..1.
constexpr float reef_unit16(uint32_t v) { return static_cast<float>(v & 0xFFFFu) * kReefUnit16; }
// The hashed fraction of x: unit(x) = (mix32(x) & 0xFFFF) / 65535.
constexpr float reef_unit(uint32_t x) { return reef_unit16(mix32(x)); }

// The sea-bearing arenas: the hub, the open ocean, the biome islands, the
// guild fortress and the personal islands.
constexpr bool sea_life_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

}  // namespace tw::procgen
