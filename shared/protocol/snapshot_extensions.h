#pragma once
// Tagged extension blocks that end the world snapshot: class block (197),
// tracked goal (167), region structures (177), loot corpse trailer (200).
// Each opens with its tag byte; a reader skips a block it does not find and
// leaves its fields as they were.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_io.h"
#include "shared/protocol/structure_records.h"
#include "shared/base/math.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr uint8_t kTagClassBlock = 197;
constexpr uint8_t kTagGoalBlock = 167;
constexpr uint8_t kTagStructuresBlock = 177;
constexpr uint8_t kTagLootCorpses = 200;

constexpr int kClassActionCount = 9;
constexpr int kClassSlotCount = 3;
constexpr size_t kMaxCustomClasses = 16;  // a player keeps at most 16
constexpr size_t kMaxSnapshotDestructibleBuildings = 32;
constexpr size_t kMaxSnapshotRtsWorkers = 32;
constexpr size_t kMaxLootCorpses = 8;
constexpr uint8_t kActionSlotKindCount = 5;
constexpr uint8_t kClassCrestCount = 12;  // ClassCrestId 0-11
constexpr uint8_t kNoClassSlot = 255;
constexpr uint8_t kBuildingSpecKindCount = 15;
constexpr uint8_t kRtsTaskCount = 12;
constexpr uint8_t kRtsCargoCount = 5;

// One action slot of a class (6 bytes on the wire; its JSON keys are the
// field names).
struct ActionSlotSpec {
    uint8_t kind = 0;        // 0-4
    uint8_t paramA = 0;
    uint8_t paramB = 0;
    uint8_t flags = 0;
    uint16_t itemDefId = 0;
    bool operator==(const ActionSlotSpec&) const = default;
};

// A custom class of the viewer (92 to 115 bytes on the wire).
struct CustomClassConfig {
    uint8_t enabled = 0;     // 1 when the class slot is in use
    uint8_t crest = 0;       // ClassCrestId, 0-11
    SavedBuildConfig build;
    std::array<ActionSlotSpec, kClassActionCount> actions{};
    bool operator==(const CustomClassConfig&) const = default;
};

// One corpse loot container near the viewer (20 bytes on the wire).
struct LootCorpseSummaryNet {
    uint32_t container_id = 0;    // the id the loot actions name
    Vec3 position{};              // world metres
    uint16_t gold = 0;            // unclaimed gold
    uint8_t claimable_slots = 0;  // slots the viewer may still claim
    uint8_t loot_flags = 0;       // bits 0-1: 3 reserved for the viewer, else 1; bits 2-3: best claimable slot
    bool operator==(const LootCorpseSummaryNet&) const = default;
};

struct SnapshotExtensionsBlock {
    uint8_t active_class = 0;          // 0-15
    uint8_t class_runtime_bits = 0;    // bit 0 flag, bits 1-6 value
    uint8_t class_runtime_tenths = 0;
    uint32_t class_value = 0;
    uint8_t class_slots[kClassSlotCount] = {};  // 0-15, 255 none
    // Not 0: the active class's actions and the custom classes travel
    // (every 30th tick and while a change is being resent). 0: the decoder
    // leaves them as they were.
    uint8_t classes_included = 0;
    std::array<ActionSlotSpec, kClassActionCount> active_class_actions{};
    std::vector<CustomClassConfig> custom_classes;  // at most 16 sent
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
    std::vector<DestructibleBuildingNet> destructible_buildings;  // at most 32 sent
    std::vector<RtsWorkerSnapshotNet> rts_workers;                // at most 32 sent
    std::vector<LootCorpseSummaryNet> loot_corpses;  // at most 8 sent
    bool operator==(const SnapshotExtensionsBlock&) const = default;
};

void write_extensions(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_extensions(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
