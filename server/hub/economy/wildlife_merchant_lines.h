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

// What the hub's merchants call out between their boasts, in turn.
inline constexpr std::array<const char*, 6> kQuartermasterBarks = {
    "Step to the Chest, bones \xE2\x80\x94 every Stand and Vault shares one bottomless stitch!",
    "Visored Gothic Plate turns sword-cleave aside, though a Crypt Maul still rings the skull!",
    "Bind an Exit Chest at the Tavern if the deep strata turn ugly \xE2\x80\x94 press [H] to climb in your Sack!",
    "Cold-iron plates weigh down Aether weaves; stitch Linen if you cast Void-Lance!",
    "Port Trade stays on [/2] down by the quays \xE2\x80\x94 keep steel and wagers inside the Stone Ring!",
    "Test any blade at my rack before you weigh anchor from Fjord Port!",
};

}  // namespace tw
