#pragma once
// The answers of a player's pets on the Familiar channel: each species'
// speech governor, the pack-turn choice of the speaker, the species names and
// the retrieval of the remembered adventure that best fits the player's words.
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/sim/interim_islands.h"  // AdventureEpisode
#include "shared/protocol/social_messages.h"

namespace tw {

class ArenaSim;
class RegionManager;
struct CombatantState;

constexpr uint8_t kPetTomeSpider = 0, kPetCryptMouse = 1, kPetWharfRat = 2, kPetRibcageCat = 3,
                  kPetPirateParrot = 4, kPetGraveyardRaven = 5;
constexpr uint8_t kMoodAway = 6;

// "Tomb Spider" ... "Graveyard Raven"; "Crypt Familiar" for any other value.
const char* pet_species_name(uint8_t species);
// 0 never talks, 1 the Wharf Rat, 2 the spirit pets (only while awake).
uint8_t pet_intel_tier(uint8_t species);

struct PetMoodGovernor {
    uint8_t burst_cap = 4;
    uint16_t hourly_cap = 36;
    int64_t burst_window_s = 60;
    int64_t burst_start_s = 0;
    int64_t hour_start_s = 0;
    uint8_t burst_count = 0;
    uint16_t hour_count = 0;

    // The verdict (0-1 may speak, 2-3 burst full, 4-5 hour full, 6 asleep); counts an allowed utterance.
    uint8_t evaluate_and_consume(int64_t now_s, bool awake, uint8_t tier, uint32_t seed);
    // The verdict without counting: 5 hour full, 2 burst full, else 0.
    uint8_t peek(int64_t now_s) const;
};

struct PackCandidatePet {
    uint16_t id = 0;        // perch socket 0-3, or 100 + ground roamer index
    uint8_t species = 0;
    uint8_t awake = 0;
    uint8_t daily_chatter = 0;
    uint8_t mood = 0;
};

struct PackTurnChoice {
    int32_t speaker_index = -1;
    uint8_t chosen[2] = {0, 0};
    std::vector<uint8_t> roles;
};

struct PackTurnCoordinator {
    uint16_t last_speaker_id = 65535;
    PackTurnChoice coordinate_event(const std::vector<PackCandidatePet>& candidates, uint8_t kind, bool flag);
};

// One remembered adventure of a player's pets.
struct PetEpisode {
    uint8_t kind = 0;
    std::string who;
    std::string place;
    uint16_t salience = 20;
    uint32_t repeats = 1;
    int64_t time_s = 0;
    // The episode as a short clause (at most 160 bytes).
    std::string format_compact_clause() const;
};

struct ConsolidatedPetDream {
    std::string summary;
    std::vector<PetEpisode> episodes;
};

// "crushed_by_boulder" ... "hearth_in_sack"; "survived_delve" above 7.
const char* pet_episode_kind_tag(uint8_t kind);
// Copies of the k episodes that best fit the query, best first.
std::vector<PetEpisode> retrieve_top_k_pet_episodes(const ConsolidatedPetDream& dream, const std::string& query,
                                                    uint64_t k);

// The familiar's answer to a line on the Familiar channel, for the speaker alone.
ChatRelayMsg build_familiar_reply(RegionManager& hub, uint64_t player_id, ArenaSim& region,
                                  const CombatantState& speaker, const std::string& text);

}  // namespace tw
