#pragma once
// The ranged family inventory: the state's ranged fields show only the
// ammunition of the weapon in hand; this record keeps the bow's arrows and
// the sling's stones while the other weapon (or a melee weapon) is held.
#include <cstdint>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw::martial {

struct RangedFamilyInventory {
    uint8_t bow_valid = 0;
    uint8_t bow_quiver = 16;       // at most 16
    uint8_t bow_spare = 16;        // at most 120
    uint8_t bow_ammo_kind = 0;     // 0..2
    uint8_t sling_valid = 0;
    uint8_t sling_pouch = 24;      // at most 24
    uint8_t sling_spare = 3;       // bits 0-6 clay bulbs, bit 7 a held skull
    uint8_t sling_ammo_kind = 0;   // 0..3
    uint8_t sling_plane = 0;       // 0..2
    uint8_t loose_arrows = 0;      // collected with no bow in hand, at most 136
    bool operator==(const RangedFamilyInventory&) const = default;
};

constexpr uint8_t kQuiverCap = 16;
constexpr uint8_t kBowSpareCap = 120;
constexpr uint8_t kSlingPouchCap = 24;
constexpr uint8_t kLooseArrowCap = 136;

void seed_ranged_family_from_state(const CombatantState& state, RangedFamilyInventory& inv, bool reset);
// `from` = 24 saves nothing.
void sync_ranged_family_on_weapon_change(CombatantState& state, RangedFamilyInventory& inv, WeaponKind from,
                                         WeaponKind to);
void claim_quiver_bundle_arrows(CombatantState& state, RangedFamilyInventory& inv, uint8_t count);

}  // namespace tw::martial
