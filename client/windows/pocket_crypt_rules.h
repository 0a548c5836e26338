#pragma once
// The rules of the pocket crypt companion screen that hold without the
// backend: the crypt clock, the relay's reading of a typed line, the
// familiar governor that answers "/cat" offline and the skull toy a tap picks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>


namespace tw::pocket {

inline constexpr int64_t kCryptEpoch_ms = 1763926800000;
// The crypt clock: floor(client_time x 1000) + the epoch, in milliseconds.
int64_t crypt_ms(double client_time_s);

// Pet species that can talk to the relay, and those that need feeding.
inline constexpr uint8_t kSpeciesWharfRat = 2, kSpeciesRibcageCat = 3, kSpeciesPirateParrot = 4,
                         kSpeciesGraveyardRaven = 5;
bool species_needs_feeding(uint8_t species);

// What the relay sends for a typed line.
struct RelayLine {
    std::string channel;  // "guild", "cat" or "whisper"
    std::string message;
    std::string target;   // a whisper's name; empty otherwise
};
inline constexpr const char* kDefaultCatQuestion = "How is the crypt?";
RelayLine parse_relay_line(const std::string& text);

// A talking pet as the familiar governor counts its lines.
struct PocketFamiliarChatState {
    uint8_t species = 0;             // 2 Wharf Rat, 3 Ribcage Cat, 4 Pirate Parrot, 5 Graveyard Raven
    bool fed = true;
    uint8_t chat_window_limit = 0;   // lines per chat window
    uint16_t hourly_chat_limit = 0;  // lines per hour
    int64_t chat_window_s = 0;       // the chat window's length, seconds
    int64_t chat_window_start_s = 0;
    int64_t hour_start_s = 0;
    uint8_t window_chat_count = 0;
    uint16_t hour_chat_count = 0;
    std::string pet_id;
};

// The familiar governor's verdicts (PetMood values): 0 and 1 chirp, 3 the
// chat window is full, 4 the hour is full, 6 hungry.
inline constexpr uint8_t kMoodFull = 3, kMoodHourFull = 4, kMoodHungry = 6;
inline constexpr int64_t kHourSpan_s = 3599;
// Runs the governor for a "/cat" line at crypt second now_s; counts it when let through.
uint8_t familiar_verdict(PocketFamiliarChatState& pet, int64_t now_s);

// The toy a tap on "Tap Skull Toy" names: the first placed toy of kind 2
// (the hanging skull), else id 3.
struct ToyRef {
    uint32_t id = 0;
    uint8_t kind = 0;
};
inline constexpr uint8_t kToyHangingSkull = 2;
inline constexpr uint32_t kFallbackSkullToyId = 3;
uint32_t skull_toy_id(const std::vector<ToyRef>& toys);

}  // namespace tw::pocket
