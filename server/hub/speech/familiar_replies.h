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

// The answer to a line on the Familiar channel, for the speaker alone: the
// pack turn picks which of the speaker's pets (perched, then roaming) answers,
// with its fixed and remembered lines, under its speech governor.
ChatRelayMsg build_familiar_reply(RegionManager& hub, uint64_t player_id, ArenaSim& region,
                                  const CombatantState& speaker, const std::string& text);

}  // namespace tw
