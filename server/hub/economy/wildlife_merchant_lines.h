#pragma once
// Lines the server makes up for players: a disturbed wild creature's call,
// translated into a rumour by a perched spirit pet, and a hub merchant's
// boast about the listener's armour.
#include <array>
#include <cstdint>
#include <string>

#include "shared/protocol/combatant_state.h"
#include "server/sim/pets/pet_menagerie.h"  // PackedPerchSlot, ConsolidatedPetDream

namespace tw {

enum class WildlifeKind : uint8_t { CarrionCrow = 0, HarborGull = 1, CavernBat = 2, TidepoolCrab = 3, SeaLeviathan = 4 };

inline constexpr uint8_t kNoTranslator = 3;

struct WildlifeSpiritBark {
    bool translated = false;
    uint8_t translator = kNoTranslator;  // the translating pet's species
    std::string creature_name;
    std::string line;
};

// The four perch sockets of a combatant (its companion bytes, in pairs).
std::array<PackedPerchSlot, 4> combatant_perches(const CombatantState& state);

// The creature's call as the player hears it; kinds 4 and above are the
// leviathan. A translated rumour now and then (seed mod 4 == 3) echoes the
// first remembered episode of the player's dream (may be null).
WildlifeSpiritBark evaluate_wildlife_spirit_bridge(WildlifeKind kind, const std::array<PackedPerchSlot, 4>& perches,
                                                   const ConsolidatedPetDream* dream, uint32_t seed);

// A merchant's boast about the armour the listener wears.
std::string evaluate_living_human_narcissist_bark(const CombatantState& state, uint32_t seed);

}  // namespace tw
