#pragma once
// Builds the generated level of any descriptor: the crypt dungeon from a
// seeded stream, the raid sanctum, guild fortress and personal island from
// fixed plans, and the karst cavern and whale belly through their own builders.
#include <cstdint>

#include "shared/base/hashing.h"
#include "shared/collision/procgen_layout.h"
#include "shared/collision/procgen_volumes.h"

namespace tw {

// Pure: the same descriptor gives the same layout, bit for bit, everywhere.
ProcgenLayout generate_procgen_layout(const ProcgenDesc& desc);

namespace procgen {

// Palette of the crypt dungeon and raid sanctum for palette & 3.
const Palette& crypt_palette(uint8_t palette);
extern const Palette kGuildFortressPalette;
extern const Palette kPersonalIslandPalette;

// The crypt's numbered random source: draw(k) = splitmix64 output of
// start + k * 0x9E3779B97F4A7C15, for k = 1, 2, ...
struct CryptStream {
    uint64_t start = 0;
    uint64_t draw(uint64_t k) const;
    float unit(uint64_t k) const;  // (draw(k) >> 11) * 2^-53 in double, rounded to float
};

using tw::detail::splitmix64_mix;  // the one mixer, also named in this namespace
CryptStream crypt_stream_of(const ProcgenDesc& desc);

}  // namespace procgen
}  // namespace tw
