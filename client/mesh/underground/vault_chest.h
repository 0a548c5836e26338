// The friendly vault chest (vault_chest.cpp, MeshBatch::add_friendly_vault_chest):
// its lid opens while a warrior nearby bursts from it. The rules its tests name.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/combatant_state.h"

#include <vector>

namespace tw {

struct FriendlyVaultChestDef;

// A warrior opens the lid within this reach of the chest.
constexpr float kChestReach_m = 2.6f;
constexpr float kChestReachUp_m = 2.2f;
// The lid's full opening and the state's length it is timed over.
constexpr float kChestLidOpen_rad = 1.3613569f;
constexpr float kChestBurst_s = 1.15f;

// The lid angle over the warriors (none: closed). Positions of warriors on
// a ship are carried through `parent` when one is given.
float vault_chest_lid_angle(const Transform& chest, const std::vector<CombatantState>* combatants,
                            const Transform* parent);

}  // namespace tw
