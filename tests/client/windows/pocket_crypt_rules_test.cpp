// The pocket crypt screen's offline rules: the crypt clock, the relay's
// reading of typed lines, the familiar governor's verdicts and windows, the
// skull toy a tap picks, and the shop catalogue's rows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "client/windows/pocket_crypt_rules.h"

namespace tw::pocket {
namespace {

TEST(PocketCryptRules, ClockAndRelayLines) {
    EXPECT_EQ(crypt_ms(0.0), 1763926800000);
    // 1.2345 s is 1234.5 ms; the half is dropped, so the clock moves on by 1234.
    EXPECT_EQ(crypt_ms(1.2345), 1763926801234);
    struct Case { const char* text; const char* channel; const char* message; const char* target; };
    // Lines without a command go to the guild, and a bare cat command, with or without a trailing
    // space, gets a stock question instead of an empty message.
    for (const Case& c : std::initializer_list<Case>{
             {"hello all", "guild", "hello all", ""},
             {"/g raid at dusk", "guild", "raid at dusk", ""},
             {"/cat", "cat", "How is the crypt?", ""},
             {"/cat ", "cat", "How is the crypt?", ""},
             {"/cat purr for me", "cat", "purr for me", ""},
             {"/w Bob meet at the pier", "whisper", "meet at the pier", "Bob"},
             {"/w Bob", "whisper", "/w Bob", ""},  // no words: no target, the whole line
         }) {
        const RelayLine r = parse_relay_line(c.text);
        EXPECT_EQ(r.channel, c.channel) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_EQ(r.target, c.target) << c.text;
    }
}

TEST(PocketCryptRules, FamiliarGovernor) {
    PocketFamiliarChatState parrot;
    parrot.species = kSpeciesPirateParrot;
    parrot.fed = false;
    EXPECT_EQ(familiar_verdict(parrot, 100), kMoodHungry);
    PocketFamiliarChatState odd;
    odd.species = 1;
    EXPECT_EQ(familiar_verdict(odd, 100), 0) << "a species that does not talk chirps";

    PocketFamiliarChatState cat;
    cat.species = kSpeciesRibcageCat;
    cat.chat_window_limit = 2;
    cat.hourly_chat_limit = 3;
    cat.chat_window_s = 60;
    cat.chat_window_start_s = 1000;
    cat.hour_start_s = 1000;
    // Asking for a verdict also spends a line, so the order of these calls matters. An accepted
    // line returns its place in the window, counted from 0. The refused one at 1059 is not
    // counted: otherwise 1060 would be the fourth of the hour and be refused too.
    EXPECT_EQ(familiar_verdict(cat, 1000), 0);
    EXPECT_EQ(familiar_verdict(cat, 1001), 1);
    EXPECT_EQ(familiar_verdict(cat, 1059), kMoodFull) << "the window holds two lines";
    EXPECT_EQ(familiar_verdict(cat, 1060), 0) << "60 s on, a new window";
    // The minute window has long run out by now, so the hour's limit of three is what refuses.
    EXPECT_EQ(familiar_verdict(cat, 1200), kMoodHourFull) << "three lines this hour";
    EXPECT_EQ(familiar_verdict(cat, 4599), kMoodHourFull) << "3599 s is still the same hour";
    EXPECT_EQ(familiar_verdict(cat, 4600), 0) << "past 3599 s the hour restarts";
    EXPECT_EQ(cat.hour_start_s, 4600);
}

TEST(PocketCryptRules, SkullToy) {
    EXPECT_EQ(skull_toy_id({}), 3u);
    // Entries with 2 as their second number are taken, here 11 rather than 12. The one with 1 is
    // passed over even when it stands alone, and with nothing to take the answer is 3.
    EXPECT_EQ(skull_toy_id({{8, 1}, {11, 2}, {12, 2}}), 11u);
    EXPECT_EQ(skull_toy_id({{8, 1}}), 3u);
}

}  // namespace
}  // namespace tw::pocket
