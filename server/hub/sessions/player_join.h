#pragma once
// The starter content every new warrior owns and the rules that turn armory
// stands into custom classes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/items/action_slots.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

// The five default armory stands ("I. Skirmisher" ... "V. Crypt Warden").
std::array<SavedBuildConfig, kArmoryStandCount> make_default_armory_stands();
// One class per stand in use; the five default classes when none is.
std::vector<CustomClassConfig> make_custom_classes_from_stands(const std::array<SavedBuildConfig, kArmoryStandCount>& stands);
// Keeps each slot's index when below the class count and not kept before, else 255;
// resets to {0, 1, 2} (cut to the count) when no slot survived.
void sanitize_session_field_sack(std::array<uint8_t, 3>& slots, size_t class_count);
// The key that names one connection of one warrior in backend requests:
// instance nonce ":" player id ":" identity generation.
std::string make_session_key(const std::string& instance, uint64_t player_id, uint64_t generation);
// The 26 entries of a new warrior's vault.
std::vector<InventoryItem> make_starter_vault();

}  // namespace tw
