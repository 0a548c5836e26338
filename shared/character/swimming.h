#pragma once
// A combatant in deep enough water: living bodies float and swim along the
// surface or dive along the view; skeletons sink, walk the sea floor and kick
// off it; a jump beside an anchor chain, hull ladder or kelp stalk becomes a
// climbing surge. Companion rules keep a swimmer between the floor, an
// overhead rock and a band just under the surface, and measure the abyssal
// pressure below 28 m (58 m behind a pressure ward).
#include <array>
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/base/ids.h"
#include "shared/scene/water_column.h"

namespace tw {

namespace cf {
// douse_level: how soaked the combatant's kit is; deep water clears it. It
// rides in a member the wire carries unchanged.
inline uint8_t& douse_level(CombatantState& s) { return s.aux_byte_g; }
inline const uint8_t& douse_level(const CombatantState& s) { return s.aux_byte_g; }
}  // namespace cf

// Depth at which bones start to crack, metres under the surface; a ward pushes it to 58.
constexpr float kCrushDepthM = 28.0f;
constexpr float kWardedCrushDepthM = 58.0f;
// The built-in item whose presence in the bag or vault wards off the pressure.
constexpr uint16_t kAbyssalWardDefId = 61520;

constexpr size_t kVaultPressureSlots = 10;
using VaultPressureItems = std::array<InventoryItem, kVaultPressureSlots>;

struct MarrowPressure {
    float depth = 0.0f;              // metres under the surface, 0 at or above it
    float depth_copy = 0.0f;
    float crush_depth = kCrushDepthM;
    float crush_level = 0.0f;        // 0..1
    float crush_level_copy = 0.0f;
    float crush_damage_rate = 0.0f;  // health per second
    uint8_t shielded = 0;
    uint8_t warded = 0;              // within the ward's reach below 28 m (or shielded above it)
    uint8_t below_crush_depth = 0;
    uint8_t crush_warning = 0;
};

// Water movement of one tick. False (and the swim bits cleared) when the
// caller should use the land rule: out of water, or wading (level 0 or 1).
// climb_aid: an anchor chain, hull ladder or kelp stalk is within reach.
// ring_law is accepted and not read.
bool integrate_aquatic_velocity(CombatantState& state, const AquaticEnvSample& sample, float strafe, float forward,
                                uint16_t buttons, bool climb_aid, float dt, const ReraTuning& tuning,
                                const CombatantBag* bag, uint8_t ring_law);

// After the position has moved: floor, surface band and ceiling.
void resolve_aquatic_vertical_bounds(CombatantState& state, const AquaticEnvSample& sample, uint16_t buttons);

MarrowPressure evaluate_hydrostatic_marrow_pressure(ArenaId arena, const CombatantState& state,
                                                    const CombatantBag* bag);
// The same rule at a given depth under the surface, with the vault searched
// for the ward as well; bag and vault may be null.
MarrowPressure evaluate_hydrostatic_marrow_pressure(const CombatantState& state, float depth, const CombatantBag* bag,
                                                    const VaultPressureItems* vault);

// bag and vault may be null.
bool has_abyssal_pressure_shield(const CombatantState& state, const CombatantBag* bag,
                                 const VaultPressureItems* vault);

}  // namespace tw
