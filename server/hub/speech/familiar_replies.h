#pragma once
// The answers of a player's pets on the Familiar channel: each species'
// speech governor, the pack-turn choice of the speaker, the species names and
// the retrieval of the remembered adventure that best fits the player's words.
// The governors and the coordinator live in the pets' menagerie record.
#include <cstdint>
#include <string>
#include <vector>

#include "server/sim/pets/pet_menagerie.h"  // AdventureEpisode, the governors
#include "shared/protocol/social_messages.h"

namespace tw {

class ArenaSim;
class RegionManager;
struct CombatantState;

constexpr uint8_t kMoodAway = kPetMoodForaging;

// "Tomb Spider" ... "Graveyard Raven"; "Crypt Familiar" for any other value.
const char* pet_species_name(uint8_t species);
// 0 never talks, 1 the Wharf Rat, 2 the spirit pets (only while awake).
uint8_t pet_intel_tier(uint8_t species);

// "crushed_by_boulder" ... "hearth_in_sack"; "survived_delve" above 7.
const char* pet_episode_kind_tag(uint8_t kind);
// Copies of the k episodes that best fit the query, best first.
std::vector<AdventureEpisode> retrieve_top_k_pet_episodes(const ConsolidatedPetDream& dream, const std::string& query,
                                                    uint64_t k);

// Which of the speaker's pets answers a line on the Familiar channel: the
// candidates (perched, then roaming) and the pack turn's choice among them.
struct FamiliarTurn {
    PlayerPetMenagerieState* menagerie = nullptr;
    int64_t now = 0;  // pet clock
    bool awake = false;
    uint32_t seed = 0;
    std::vector<PackCandidatePet> candidates;
    int32_t speaker = -1;  // index into candidates; -1 when none was chosen
};
FamiliarTurn take_familiar_turn(RegionManager& hub, uint64_t player_id, ArenaSim& region,
                                const CombatantState& speaker, const std::string& text);
// The fixed and remembered answer of the turn's pet, now.
ChatRelayMsg fixed_familiar_reply(RegionManager& hub, uint64_t player_id, const CombatantState& speaker,
                                  const FamiliarTurn& turn, const std::string& text);

}  // namespace tw
