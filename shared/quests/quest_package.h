#pragma once
// The Weaver's Crag quest package: the first quest's goal head together with
// the set-up of its quest island (basecamp, Brood Spiderlings, the sealed
// barrow with its trigger circuit) and of its quest instance (the captive,
// the guards and the boss), its rewards and its island-map legend. Built once
// and read-only afterwards; the server fits regions out from it and the
// client's maps read it.
#include <array>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/records.h"
#include "shared/quests/quest_catalog.h"
#include "shared/quests/trigger_nodes.h"

namespace tw {

// The quest island: where it lies on the sea chart, how it is generated and
// what its set-up places. Barrow offsets are metres from the barrow's origin.
struct QuestIslandSpec {
    uint32_t reserved = 0;
    int32_t chart_q = 0;            // sea-chart column; world x = 125 x column
    int32_t chart_r = 0;            // sea-chart row; world z = -125 x row
    uint64_t island_seed = 0;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint8_t basecamp = 0;           // 1: place the expedition basecamp
    float basecamp_x = 0.0f;        // metres
    float basecamp_y = 0.0f;        // carried; the basecamp stands on the ground
    float basecamp_z = 0.0f;        // metres from the island's basecamp base
    MobArchetype mob_archetype = MobArchetype::BroodSpiderling;
    uint8_t mob_count = 0;          // Brood Spiderlings; at most 3 are placed
    const char* island_name = "";
    uint8_t contraption = 0;        // 1: the barrow is sealed behind the portcullis contraption
    // The rope group: the second rope hangs rope_height above the slick point.
    float rope_x = 0.0f, rope_height = 0.0f, rope_z = 0.0f, rope_length = 0.0f;
    // The tar slick; its radius is clamped to the slick range when spawned.
    float slick_x = 0.0f, slick_y = 0.0f, slick_z = 0.0f, slick_radius = 0.0f;
    float trap_x = 0.0f, trap_y = 0.0f, trap_z = 0.0f, trap_yaw = 0.0f;
    // The ground mark the boulder must reach.
    float mark_x = 0.0f, mark_y = 0.0f, mark_z = 0.0f;
    // The portcullis' box body.
    float portcullis_x = 0.0f, portcullis_y = 0.0f, portcullis_z = 0.0f;
    goals::TriggerCircuitLayout circuit{};
};

// The quest instance (the dungeon under the island): its level, captive,
// guards and boss.
struct QuestInstanceSpec {
    ProcgenDesc level{};            // its seed is used only without fresh_seed
    uint8_t captive = 0;            // 1: a rescuable captive waits in a cocoon
    uint8_t fresh_seed = 0;         // 1: every instance is generated from a new seed
    const char* captive_name = nullptr;  // null or empty: "Scout Pelleas"
    const char* thanks_text = nullptr;   // null or empty: "Thank the bones!"
    MobArchetype mob_archetype = MobArchetype::BroodSpiderling;
    uint8_t mob_count = 0;
    MobArchetype guardian_archetype = MobArchetype::Broodmother;
    LoadoutId guardian_loadout = 0;
    float guardian_scale = 1.0f;    // body scale; 1 is ordinary size
    float guardian_health = 100.0f; // its health and its slot's maximum
    const char* guardian_name = "";
    const char* guardian_taunt = "";
    const char* guardian_hurt_line = "";
};

// One reward item of the package, with the long text of its card.
struct QuestPackageReward {
    uint16_t item_def_id = 0;       // built-in id above 61440
    uint8_t category = 0;           // 1 weapon, 3 armour piece
    uint8_t kind = 0;
    const char* name = "";
    const char* long_text = "";
};

// Reveal rules of an island-map legend entry.
inline constexpr uint8_t kLegendAlwaysShown = 0;
inline constexpr uint8_t kLegendNearFire = 1;
inline constexpr uint8_t kLegendInked = 3;    // once the ink mask holds the entry's ink bit

struct QuestMapLegendEntry {
    uint8_t ink_bit = 0;
    uint8_t reveal_rule = kLegendAlwaysShown;
    uint8_t marker_kind = 0;
    float x = 0.0f;                 // island-map scale
    float z = 0.0f;
    const char* label = "";
};

inline constexpr uint8_t kQuestLegendMax = 8;
inline constexpr uint8_t kQuestPackageRewards = 2;

struct QuestPackage {
    goals::GoalDef goal{};
    const char* title = "";
    const char* subtitle = "";
    QuestIslandSpec island{};
    QuestInstanceSpec instance{};
    std::array<QuestPackageReward, kQuestPackageRewards> rewards{};  // the weapon, then the hood
    uint16_t reward_gold = 0;
    uint16_t reward_bone_dust = 0;
    uint8_t legend_count = 0;
    std::array<QuestMapLegendEntry, kQuestLegendMax> legend{};
};

// The Weaver's Crag package, built on the first call (thread-safe) and kept until exit.
const QuestPackage& weavers_crag_quest_package();

}  // namespace tw
