#pragma once
// Arena and island-biome identifiers shared by every subsystem.
#include <cstdint>

namespace tw {

enum class ArenaId : uint8_t {
    TempleCourtyard = 0,
    ForestVoid = 1,
    GraveyardHub = 2,
    EmptyCryptCell = 3,
    PersonalCrypt = 4,
    DungeonEarth = 5,
    DungeonWind = 6,
    DungeonFire = 7,
    DungeonAether = 8,
    OpenOcean = 9,
    IslandRuins = 10,
    BiomeIsland = 11,
    RaidSanctum = 12,
    GuildFortress = 13,
    PersonalIsland = 14,
    WhaleBelly = 15,
};

// The hub's world seed: its terrain, water, whales and buildings.
inline constexpr uint64_t kHubSeed = 0x86B4AA00D00D0001ull;

// 0 home fjord, 1 Earth, 2 Wind, 3 Fire, 4 Aether; tables are read at biome mod 5.
enum class IslandBiome : uint8_t {
    HomeFjord = 0,
    Earth = 1,
    Wind = 2,
    Fire = 3,
    Aether = 4,
};

// Effective graphics quality tier: 0 Low, 1 Balanced, 2 High, 3 Ultra. The
// sea-life evaluators size their work by it; the server passes Ultra.
enum class GraphicsTier : uint8_t {
    Low = 0,
    Balanced = 1,
    High = 2,
    Ultra = 3,
};

// Display name of an arena; any value outside 0-15 prints as "UnknownArena".
const char* arena_name(ArenaId a);

}  // namespace tw
