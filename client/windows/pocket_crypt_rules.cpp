/*
 * Holds small rules that draw and send nothing: clock conversion, splitting a typed line into
 * channel, target and message, the familiar's answer, and the skull toy lookup. Only
 * familiar_verdict changes what it is given, keeping its chat counters in the caller's state.
 */
#include "client/windows/pocket_crypt_rules.h"

#include <cmath>

namespace tw::pocket {

namespace {
constexpr size_t kCatPrefix = 5;  // "/cat" and the character after it
constexpr size_t kWhisperPrefix = 3, kGuildPrefix = 3;
}  // namespace

// Floor rounds down below zero too: -0.0005 s becomes -1 ms, where a plain cast would give 0.
int64_t crypt_ms(double t) { return static_cast<int64_t>(std::floor(t * 1000.0)) + kCryptEpoch_ms; }

bool species_needs_feeding(uint8_t s) { return s >= kSpeciesRibcageCat && s <= kSpeciesGraveyardRaven; }

RelayLine parse_relay_line(const std::string& text) {
    RelayLine r{"guild", text, {}};
    if (text.rfind("/cat", 0) == 0) {
        r.channel = "cat";
        // "/cat hi" gives "hi"; "/cat" alone or with one character after it gets the default
        // question.
        r.message = text.size() > kCatPrefix ? text.substr(kCatPrefix) : std::string(kDefaultCatQuestion);
    } else if (text.rfind("/w ", 0) == 0) {
        r.channel = "whisper";
        // The first blank splits the rest: "/w Ann hi there" gives target "Ann" and message "hi
        // there".
        const std::string rest = text.substr(kWhisperPrefix);
        const size_t blank = rest.find(' ');
        // A name with no words after it leaves the whole line as the message.
        if (blank != std::string::npos) {
            r.target = rest.substr(0, blank);
            r.message = rest.substr(blank + 1);
        }
    } else if (text.rfind("/g ", 0) == 0) {
        // The channel is already "guild", so only the prefix is cut.
        r.message = text.substr(kGuildPrefix);
    }
    return r;
}

// Hunger is judged first, and refusals leave the counts alone.
uint8_t familiar_verdict(PocketFamiliarChatState& pet, int64_t now) {
    if (species_needs_feeding(pet.species) && !pet.fed) return kMoodHungry;
    if (pet.species < kSpeciesWharfRat || pet.species > kSpeciesGraveyardRaven) return 0;
    if (now - pet.chat_window_start_s >= pet.chat_window_s) {
        pet.chat_window_start_s = now;
        pet.window_chat_count = 0;
    }
    if (now - pet.hour_start_s > kHourSpan_s) {
        pet.hour_start_s = now;
        pet.hour_chat_count = 0;
    }
    // When both limits are reached, the hourly verdict wins.
    if (pet.hour_chat_count >= pet.hourly_chat_limit) return kMoodHourFull;
    if (pet.window_chat_count >= pet.chat_window_limit) return kMoodFull;
    const uint8_t before = pet.window_chat_count;
    ++pet.window_chat_count;
    ++pet.hour_chat_count;
    // Accepted chats in a window alternate 0, 1, 0.
    return static_cast<uint8_t>(before % 2);
}

uint32_t skull_toy_id(const std::vector<ToyRef>& toys) {
    for (const ToyRef& t : toys)
        if (t.kind == kToyHangingSkull) return t.id;
    // Also reached for an empty list; otherwise the first match wins.
    return kFallbackSkullToyId;
}

}  // namespace tw::pocket
