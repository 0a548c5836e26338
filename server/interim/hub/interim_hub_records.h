#pragma once
// Records of the player services and the quest content that the region makers
// read. Only the fields the makers read.
#include <cstdint>
#include <string>

namespace tw {

namespace hub {

// Interim: a registered hex-parcel deed, until the player services define it.
struct DeededLandmassEntry {
    uint64_t region_id = 0;
    std::string landmass_id;
    std::string owner_warrior_key;
    std::string extra_text;                  // not read by the makers
    std::string guild_id;
    std::string guild_name;
    std::string island_name;
    uint64_t owner_key = 0;                  // 0 = no owner
    uint32_t guild_hash = 0;                 // 0 = not stored
    uint8_t fortress = 0;                    // 1 = guild fortress
    int16_t q = 0;                           // hex cell
    int16_t r = 0;
    uint8_t tier = 0;
    uint64_t dungeon_seed = 0;
    uint16_t starter_mine_iron_remaining = 0;
    uint8_t dungeon_cleared_stratum = 0;
};

}  // namespace hub

// Interim: the quest island's placement, until the quest content defines it.
struct QuestIslandSpec {
    int32_t chart_q = 0;
    int32_t chart_r = 0;
    uint64_t island_seed = 0;
    uint8_t biome = 0;
};

// Interim: the built-in quest package, until the quest content defines it.
struct QuestPackage {
    QuestIslandSpec island;
};

// Interim: the Weaver's Crag package, until the quest content defines it.
const QuestPackage& weavers_crag_quest_package();

}  // namespace tw
