#pragma once
// Tagged extension blocks that end the world snapshot: class block (197),
// tracked goal (167), region structures (177), loot corpse trailer (200).
// Interim form of the tagged extensions: the class block carries its fixed
// scalars only (classes_included always 0), the structures block its values
// only (no buildings or workers); the goal block and the loot corpse trailer
// are whole. Replaced when that section is built.
#include <cstdint>
#include <vector>

#include "shared/protocol/snapshot_io.h"
#include "shared/world/math.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr uint8_t kTagClassBlock = 197;
constexpr uint8_t kTagGoalBlock = 167;
constexpr uint8_t kTagStructuresBlock = 177;
constexpr uint8_t kTagLootCorpses = 200;

struct LootCorpseSummaryNet {
    uint32_t container_id = 0;
    Vec3 position{};
    uint16_t gold = 0;
    uint8_t claimable_slots = 0;
    uint8_t loot_flags = 0;
    bool operator==(const LootCorpseSummaryNet&) const = default;
};

struct SnapshotExtensionsBlock {
    uint8_t active_class = 0;          // 0-15
    uint8_t class_runtime_bits = 0;    // bit 0 flag, bits 1-6 value
    uint8_t class_runtime_tenths = 0;
    uint32_t class_value = 0;
    uint8_t class_slots[3] = {};       // 0-15, 255 none
    uint32_t goal_id = 0;
    uint8_t goal_step = 0;
    uint8_t goal_step_count = 0;
    uint8_t goal_status = 0;
    uint8_t goal_ink_mask = 0;
    uint8_t goal_flags = 0;
    Vec3 marker_a{};
    Vec3 marker_b{};
    uint32_t structure_values[4] = {};
    uint16_t structure_word = 0;
    std::vector<LootCorpseSummaryNet> loot_corpses;  // at most 8 sent
    bool operator==(const SnapshotExtensionsBlock&) const = default;
};

void write_extensions(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_extensions(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
