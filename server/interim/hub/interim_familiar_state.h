#pragma once
// Interim: the talk state of a player's pets (speech governors, the pack's
// last speaker, the day's chatter count) and their remembered adventures as
// a dream, which belong to the pet menagerie of the region simulation; kept
// by the hub per player until the menagerie carries them. The mood lines of
// the familiar stand for the HUD's own lines.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/hub/familiar_replies.h"

namespace tw::interim {

struct FamiliarTalkState {
    std::array<PetMoodGovernor, 6> governors{};  // species 0-5
    PackTurnCoordinator pack_turns{};
    int64_t chatter_day = -1;
    uint8_t daily_chatter = 0;
};

// The player's remembered adventures from the region's episode list.
ConsolidatedPetDream dream_of_player(const std::vector<AdventureEpisode>& episodes, uint64_t player_id);

// A one-line description of the familiar for its species and mood.
std::string diegetic_pet_mood_line(uint8_t species, uint8_t mood);

}  // namespace tw::interim
