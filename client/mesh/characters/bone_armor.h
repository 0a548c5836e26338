// Armour worn on the bones of a warrior: when the pieces may come from
// sculpts and kit meshes instead of primitives.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/items/armor_slots.h"

#include <cstdint>

namespace tw {

// A condition byte below this selects the damaged form of a piece.
constexpr uint8_t kArmorIntactCondition = 46;

// The kit meshes of the helmets: the crested helm for loadout 0, the pot
// helm for every other loadout.
constexpr WorldKitId kKitCrestedHelm = static_cast<WorldKitId>(14);
constexpr WorldKitId kKitPotHelm = static_cast<WorldKitId>(13);

// Sculpts and kit meshes need a budget above this many vertices (and a
// detail tier above 0) unless the hero override decides.
constexpr uint64_t kArmorMeshBudgetFloor = 679'999;

// Whether the batch's detail allows sculpted and kit armour pieces now.
bool armor_meshes_allowed(const MeshBatch& batch);

}  // namespace tw
