#pragma once
// One sentence in the game's own voice for what a pet of a species does in a
// mood (mood 6: away foraging, with how to call it back).
#include <cstdint>

namespace tw {

constexpr uint8_t kPetMoodAwayRoaming = 6;

const char* diegetic_pet_mood_line(uint8_t species, uint8_t mood);

}  // namespace tw
