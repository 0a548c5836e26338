#pragma once
// The JSON texts of a player's stores as the backend keeps them (saved
// builds, armory stands, custom classes, field sack, vault), the build a
// combatant wears as a saved build, and the quest-state document with its
// tolerant reader. Written by hand without white space, keys in fixed order.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/hub/economy/goal_tracker.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

std::string serialize_saved_build_json(const SavedBuildConfig& b);
std::string serialize_armory_stands_json(const std::array<SavedBuildConfig, kArmoryStandCount>& stands);
std::string serialize_custom_classes_json(const std::vector<CustomClassConfig>& classes);
std::string serialize_field_sack_slots_json(const std::array<uint8_t, 3>& slots);
std::string serialize_vault_json(const std::vector<InventoryItem>& vault);
// The bound ossuary, the five unbound custody stores and the cleanses left:
// {"cleanseCounter":N,"ossuary":[item + "mythic","auxValue"],"stores":[[items] x5]},
// each item written as in the vault.
std::string serialize_custody_json(const std::vector<BoundOssuaryEntry>& ossuary,
                                   const std::array<std::vector<InventoryItem>, kUnboundCustodyStoreCount>& stores,
                                   uint32_t cleanse_counter);

// The weapon kind as the backend's weapon set knows it (kinds above 23 as 0).
uint8_t backend_weapon_kind(uint8_t weapon);

// The build a combatant wears, as a saved build named `name` (null: unnamed).
SavedBuildConfig export_saved_build_from_state(const CombatantState& state, const char* name);

// The quest-state document of a goal tracker: at most 5 pinned ids and 32 goals.
inline constexpr size_t kQuestDocPinnedMax = 5;
inline constexpr size_t kQuestDocGoalsMax = 32;
inline constexpr size_t kQuestDocMinBytes = 9;
inline constexpr size_t kQuestDocMaxBytes = 32768;
std::string serialize_quest_state_json(const goals::GoalTracker& tracker);
// Reads a stored document into a new tracker; false (out untouched) for a
// document that is too short, too long or has no goals array. Goals of
// quests the catalogue does not know, or with a status above 5, are skipped.
// The new tracker and its goals belong to `player_id`.
bool parse_quest_state_json(std::string_view text, uint64_t player_id, goals::GoalTracker& out);

}  // namespace tw
