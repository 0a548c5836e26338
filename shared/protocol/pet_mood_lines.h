#pragma once
// The pets' two voices in the pocket crypt: one sentence in the game's own
// voice for what a pet of a species does in a mood (mood 6: away foraging,
// with how to call it back), and the stray-sighting postcard.
#include <cstdint>
#include <string>

namespace tw {

constexpr uint8_t kPetMoodAwayRoaming = 6;

const char* diegetic_pet_mood_line(uint8_t species, uint8_t mood);

// A postcard saying where in the hub a stray pet was seen. The landmark
// follows from the pet, its species and a time bucket alone, so a postcard
// stays put within a bucket and may move on with the next.
struct StraySightingPostcard {
    const char* landmark_id = "";
    const char* landmark_name = "";
    std::string text;
    bool valid = false;
};

// The pet is named by `name`, or by its species when the name is empty.
StraySightingPostcard generate_stray_sighting_postcard(uint64_t pet_id, uint8_t species, const std::string& name,
                                                       int64_t time_bucket);

}  // namespace tw
