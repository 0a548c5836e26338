/*
 * Reads and changes a building's part levels, derives integrity from their sum and picks the next
 * repair. The levels word belongs to the caller: damage_building_part lowers one part in it, then
 * runs the collapse on the same word, so one blow can fell a wall and what rests on it. Returned
 * masks use one bit per part, unlike the two bits per part in the levels.
 */
#include "server/sim/world/building_damage.h"

#include <algorithm>

namespace tw {

namespace {

constexpr uint32_t kUpperPartsMask = 0x0FE0u;   // parts 5-11 stand on the ground walls
constexpr int kCollapseWallCount = 3;

}  // namespace

uint32_t building_with_part_level(uint32_t levels, int slot, uint32_t level) {
    // Masking keeps the shift below 32; slot 16 wraps round to part 0.
    const uint32_t shift = 2u * static_cast<uint32_t>(slot & 15);
    return (levels & ~(3u << shift)) | ((level & 3u) << shift);
}

uint8_t building_part_level_of(uint32_t levels, int slot) {
    return static_cast<uint8_t>((levels >> (2u * static_cast<uint32_t>(slot & 15))) & 3u);
}

int building_level_sum(uint32_t levels) {
    int sum = 0;
    for (int s = 0; s < 16; ++s) sum += building_part_level_of(levels, s);
    return sum;
}

int building_destroyed_part_count(uint32_t levels) {
    int n = 0;
    for (int s = 0; s < 16; ++s) n += building_part_level_of(levels, s) == 0 ? 1 : 0;
    return n;
}

uint16_t recompute_building_integrity_hp(uint32_t levels, uint16_t max_hp) {
    // Adding 24, half of 48, rounds to nearest: a sum of 44 with 1000 hp is 916.67 and gives 917.
    return static_cast<uint16_t>((building_level_sum(levels) * static_cast<int>(max_hp) + 24) / 48);
}

uint16_t struck_building_integrity_hp(uint32_t levels) {
    return static_cast<uint16_t>(kBuildingStruckIntegrityFloor + building_level_sum(levels) * 900 / 48);
}

uint32_t enforce_load_bearing_cascade(uint32_t& levels) {
    int fallen_walls = 0;
    for (int s = 0; s < 4; ++s) fallen_walls += building_part_level_of(levels, s) == 0 ? 1 : 0;
    if (fallen_walls < kCollapseWallCount) return 0;
    uint32_t mask = 0;
    for (int s = 5; s <= 11; ++s) {
        // Noted before the level is cleared, so parts already down stay out of the mask.
        if (building_part_level_of(levels, s) > 0) mask |= 1u << s;
        levels = building_with_part_level(levels, s, 0);
    }
    return mask & kUpperPartsMask;
}

uint32_t damage_building_part(uint32_t& levels, uint8_t part, uint8_t amount) {
    if (part > 15 || amount == 0) return 0;
    const uint8_t old = building_part_level_of(levels, part);
    const uint8_t next = old > amount ? static_cast<uint8_t>(old - amount) : 0;
    levels = building_with_part_level(levels, part, next);
    uint32_t mask = enforce_load_bearing_cascade(levels);
    // The struck part is already at 0 when the collapse runs and so is missing from its mask; its
    // bit is added here.
    if (old >= 1 && amount >= old) mask |= 1u << part;
    return mask;
}

uint8_t island_building_integrity_pct(uint16_t integrity_hp) {
    // The cut meets the rounding below: 95 also gives 10.
    if (integrity_hp < 95) return 10;
    return static_cast<uint8_t>(std::min(100, (static_cast<int>(integrity_hp) + 5) / 10));
}

namespace rts {

int select_next_repair_part_slot(uint32_t levels) {
    if (levels == kBuildingAllPartsIntact) return -1;
    static constexpr int kGroups[][5] = {{0, 1, 2, 3, -1}, {4, -1, -1, -1, -1}, {9, 5, 6, 7, 8},
                                         {10, 11, -1, -1, -1}, {12, 13, 14, 15, -1}};
    for (const auto& group : kGroups) {
        int best = -1;
        // Starting at 3 passes over whole parts, so a group with no damage leaves best at -1 and
        // the next group is searched.
        uint8_t best_level = 3;
        for (int slot : group) {
            if (slot < 0) break;
            const uint8_t level = building_part_level_of(levels, slot);
            if (level < best_level) {
                best = slot;
                best_level = level;
            }
        }
        if (best >= 0) return best;
    }
    return -1;
}

}  // namespace rts

}  // namespace tw
