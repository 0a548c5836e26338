#pragma once
// The deeded landmass registry's record: one hex parcel of the open sea held
// by a player (personal island deed) or a guild (guild fortress deed), and
// the parcel rules every registration obeys.
#include <cstdint>
#include <string>

#include "shared/base/math.h"

namespace tw::hub {

struct DeededLandmassEntry {
    uint64_t region_id = 0;                  // 0 = derive on registration
    std::string landmass_id;
    std::string owner_warrior_key;
    std::string extra_text;                  // the holder's display name
    std::string guild_id;                    // key of the holding guild
    std::string guild_name;
    std::string island_name;
    uint64_t owner_key = 0;                  // the holder's player id when known, else 0
    uint32_t guild_hash = 0;                 // the guild's id; 0 = derive from the key
    uint8_t fortress = 0;                    // bit 0: a guild fortress deed
    int16_t q = 0;                           // hex parcel
    int16_t r = 0;
    uint8_t tier = 0;                        // tech stage; 0 = 4 for fortresses, else 1
    uint8_t lighthouse_built = 0;
    uint8_t auction_house_built = 0;
    uint64_t dungeon_seed = 0;               // 0 = derive
    uint16_t starter_mine_iron_remaining = 0;
    uint8_t dungeon_cleared_stratum = 0;
    uint8_t progress_known = 0;              // mine iron and stratum are valid
};

// A deed the sandbox archive keeps for a player (local sandbox mode).
struct SandboxArchivedDeedRecord {
    std::string id;
    std::string name;
    uint8_t fortress = 0;
    uint8_t stage = 1;
    int16_t previous_q = 0;
    int16_t previous_r = 0;
    uint16_t listed_mine_iron = 0;
    uint64_t seed = 0;
    uint16_t mine_iron = 0;
    uint8_t cleared_stratum = 0;
};

inline constexpr int32_t kDeedRingMin = 2;
inline constexpr int32_t kDeedRingMax = 10;
inline constexpr int32_t kDeedShippingRing = 6;
inline constexpr float kParcelSpacingM = 1000.0f;

int32_t hex_ring(int32_t q, int32_t r);
// Ring 2 to 10 but not 6, and on none of the three axes.
bool parcel_may_hold_deed(int32_t q, int32_t r);
// The landmass centre of a parcel in world metres.
Vec3 parcel_center(int32_t q, int32_t r);
// The land and dungeon seed a parcel derives, the same on every pod.
uint64_t derived_parcel_seed(int32_t q, int32_t r);

}  // namespace tw::hub
