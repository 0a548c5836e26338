/*
 * Looks arena names up in a table indexed by the id's value, so the table's order must follow
 * ArenaId.
 */
#include "shared/base/ids.h"

namespace tw {

const char* arena_name(ArenaId a) {
    static constexpr const char* kNames[] = {
        "TempleCourtyard", "ForestVoid",    "GraveyardHub",  "EmptyCryptCell",
        "PersonalCrypt",   "DungeonEarth",  "DungeonWind",   "DungeonFire",
        "DungeonAether",   "OpenOcean",     "IslandRuins",   "BiomeIsland",
        "RaidSanctum",     "GuildFortress", "PersonalIsland", "WhaleBelly",
    };
    const unsigned i = static_cast<unsigned>(a);
    // A seventeenth name stays unreachable until this 16 is raised too.
    return i < 16 ? kNames[i] : "UnknownArena";
}

}  // namespace tw
