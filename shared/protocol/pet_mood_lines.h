#pragma once
// The pets' voice in the crypt: one sentence in the game's own voice for
// what a pet of a species does in a mood (mood 6: away foraging, with how to
// call it back), and the postcard that says where in the hub a stray was seen.
// Both are pure functions of their arguments.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

constexpr uint8_t kPetMoodAwayRoaming = 6;

const char* diegetic_pet_mood_line(uint8_t species, uint8_t mood);

// The hub landmarks a stray can be seen at.
inline constexpr int kStrayLandmarkCount = 6;
// The pocket crypt screen passes its clock in ms divided by this: the
// landmark can move on every five minutes.
inline constexpr int64_t kStrayPostcardBucket_ms = 300000;

struct StraySightingPostcard {
    const char* landmark_id = "";    // static text
    const char* landmark_name = "";  // static text
    std::string text;
    bool valid = false;
};

// The landmark is picked from a mix of the pet, its species and the time
// bucket, so the same three always give the same postcard. An empty name
// reads as the species' display name.
StraySightingPostcard generate_stray_sighting_postcard(uint64_t pet_id, uint8_t species, std::string_view name,
                                                       int64_t time_bucket);

}  // namespace tw
