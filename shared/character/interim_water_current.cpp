#include "shared/character/interim_water_current.h"

namespace tw::interim {

Vec3 sample_unified_island_water_current(ArenaId /*arena*/, IslandBiome /*biome*/, uint64_t /*seed*/,
                                         const Vec3& /*position*/, uint8_t /*flood*/) {
    return Vec3{};
}

}  // namespace tw::interim
