#pragma once
// Part damage of a procedural building: sixteen 2-bit part levels (3 intact,
// 0 destroyed; slot n in bits 2n..2n+1), the load-bearing collapse, and the
// integrity the live record and the island record carry.
#include <cstdint>

namespace tw {

inline constexpr uint16_t kBuildingMaxHp = 1000;
inline constexpr uint32_t kBuildingAllPartsIntact = 0xFFFFFFFFu;
// Repair progress of a building with no rebuild under way.
inline constexpr uint8_t kBuildingRepairIdle = 255;
// Integrity a struck building keeps even with every part down.
inline constexpr uint16_t kBuildingStruckIntegrityFloor = 100;
// A building with this many parts down is ruined (flag bit 4).
inline constexpr int kBuildingRuinedPartCount = 6;

uint8_t building_part_level_of(uint32_t levels, int slot);
// The levels with one part set to `level` (0-3).
uint32_t building_with_part_level(uint32_t levels, int slot, uint32_t level);
int building_level_sum(uint32_t levels);
int building_destroyed_part_count(uint32_t levels);
// (sum of levels x max_hp + 24) / 48: a whole building gives max_hp.
uint16_t recompute_building_integrity_hp(uint32_t levels, uint16_t max_hp);
// Integrity a blow leaves in the live record: 100 + sum x 900 / 48.
uint16_t struck_building_integrity_hp(uint32_t levels);
// With three or four of the ground walls 0-3 down, the upper parts 5-11 fall;
// returns the mask of those that were still standing.
uint32_t enforce_load_bearing_cascade(uint32_t& levels);
// Lowers one part by `amount` levels (not below 0) and runs the collapse;
// returns the parts destroyed by this call (the struck one when it went from
// standing to 0, plus the collapse). A part above 15 or an amount of 0
// changes nothing.
uint32_t damage_building_part(uint32_t& levels, uint8_t part, uint8_t amount);
// The island record's percentage of an integrity: 10 below 95, else
// (integrity + 5) / 10, at most 100.
uint8_t island_building_integrity_pct(uint16_t integrity_hp);

namespace rts {
// The part a repair mends next: the ground walls, the doorway, the upper
// floor and walls, the roof halves, then the second wing and chimney; within
// a group the lowest level (the first listed on a tie). -1 when all are whole.
int select_next_repair_part_slot(uint32_t levels);
}  // namespace rts

}  // namespace tw
