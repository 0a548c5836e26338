#pragma once
// Interim form of the shared armour-slot rule that the starter content uses,
// until the rule arrives.
#include <array>
#include <vector>

#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw::interim {

// The armour-slot rule: the kind on every bone; the slot-to-bone table arrives with the rule.
void apply_armor_slots_to_build(SavedBuildConfig& build, uint8_t armour_kind);

}  // namespace tw::interim
