// Armour worn on the bones of a warrior: which kind a bone wears, and when
// the pieces may come from sculpts and kit meshes instead of primitives.
#pragma once

#include "client/mesh/mesh_batch.h"
#include "shared/protocol/combatant_state.h"

#include <cstdint>

namespace tw {

// Armour kinds (BoneArmorKind).
constexpr uint8_t kArmorNone = 0;
constexpr uint8_t kArmorLinen = 1;
constexpr uint8_t kArmorIron = 2;
constexpr uint8_t kArmorBronze = 3;
constexpr uint8_t kArmorGothic = 4;
constexpr uint8_t kArmorKindCount = 5;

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

// The armour kind a bone of the warrior wears: with a custom loadout the
// bone's own kind; otherwise, where the worn-armour mask has the bone's bit,
// the bone's kind, or when that is 0 the loadout's default (linen for
// loadouts 3 and 4, iron for the others); else none.
uint8_t worn_bone_armor_kind(const CombatantState& state, int bone);

}  // namespace tw
