#pragma once
// One structure that burns as a whole: the fire grid's record, one per
// building of a region (the region's flammable-structure list). It lives in
// the lowest area that reads it: the flora keeps its plants clear of each
// structure's box.
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

struct FlammableStructure {
    uint16_t id = 0;            // equals the id of the destructible building it stands for, if any
    const char* name = "";      // display name, e.g. "Timber Siege Workshop"
    Vec3 center{};              // reference point of its box (centre in x and z), world metres
    Vec3 half_extents{};        // box sizes from center along x, y and z, metres
    uint8_t material = 0;       // 0 timber (burns), 1 stone; 1 and 2 never burn and stop fire at the box
    uint64_t owner_id = 0;      // owner's player id; 0 for none
    uint32_t owner_guild = 0;   // owner's guild tag
    float heat = 0.0f;          // 0 to 1
    float integrity = 1.0f;     // 1 when whole; falls while burning, never below 0.1
    uint8_t burning = 0;        // 1 while on fire
    uint8_t scorched = 0;       // 1 once set alight, burnt or damaged; 0 again after a repair
    float burn_time = 0.0f;     // seconds spent burning in dry weather
    uint64_t arsonist_id = 0;   // player who set it alight last
};

}  // namespace tw
