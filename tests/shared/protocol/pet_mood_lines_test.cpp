/*
 * Pins the postcard and mood-line generators to fixed expected rows. The pet id, species and time
 * bucket choose a postcard's landmark, while the name enters only the text, where an empty one
 * gives way to a species title. Mood lines are matched by their opening words alone, so the rest
 * of a line can change without failing a test.
 */
#include "shared/protocol/pet_mood_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

// Landmarks worked out by hand from the mix (64-bit wrapping, the fold's own
// constant, the splitmix64 finaliser): a wrong multiplier, shift, constant or
// a signed bucket changes at least one row. The name never moves the landmark.
TEST(StrayPostcard, LandmarkFollowsTheMix) {
    struct Case {
        uint64_t id;
        uint8_t species;
        int64_t bucket;
        const char* want_id;
    };
    // Some rows vary one input at a time: pet 42 in bucket 7 moves from the wall to the galley
    // when species goes from 0 to 1, and pet 101 appears in three places over buckets 0, 1 and 2.
    // Negative buckets and the all-ones id exercise the wrapping arithmetic.
    const Case cases[] = {
        {101, 3, 0, "gloaming_mausoleum_gable"},
        {101, 3, 1, "port_town_tavern_hearth"},
        {101, 3, 2, "anchored_galley_stern"},
        {101, 3, 5800000, "anchored_galley_stern"},
        {101, 3, 5879756, "port_town_tavern_hearth"},
        {7, 9, -1, "gloaming_mausoleum_gable"},
        {7, 9, -3, "midhill_dueling_wall"},
        {0, 0, 0, "port_town_tavern_hearth"},
        {0xFFFFFFFFFFFFFFFFull, 5, 123456789, "pirates_cove_bonfire"},
        {123456789, 5, 42, "midhill_dueling_wall"},
        {102, 4, 7, "pirates_cove_bonfire"},
        {55, 2, 99, "midhill_dueling_wall"},
        {42, 0, 7, "midhill_dueling_wall"},
        {42, 1, 7, "anchored_galley_stern"},
    };
    for (const Case& c : cases) {
        const StraySightingPostcard p = generate_stray_sighting_postcard(c.id, c.species, "Marrow", c.bucket);
        // The cast makes species print as a number, since a uint8_t would come out as a character.
        EXPECT_STREQ(p.landmark_id, c.want_id) << c.id << " " << int(c.species) << " " << c.bucket;
        EXPECT_TRUE(p.valid);
        // The same three always give the same postcard, whatever the name.
        EXPECT_EQ(generate_stray_sighting_postcard(c.id, c.species, "Marrow", c.bucket).text, p.text);
        EXPECT_STREQ(generate_stray_sighting_postcard(c.id, c.species, "Other", c.bucket).landmark_id, p.landmark_id);
    }
}

TEST(StrayPostcard, TextAndNameFallback) {
    const StraySightingPostcard p = generate_stray_sighting_postcard(101, 3, "", 0);
    EXPECT_STREQ(p.landmark_name, "Gloaming Mausoleum Bronze Gable");
    EXPECT_EQ(p.text,
              "Stray Postcard from Gloaming Mausoleum Bronze Gable: Ribcage Cat was spotted perched high on your "
              "mausoleum's weathered cornice surveying the moonlit fjord mist. Crack a Spirit-Feed tin anytime to "
              "call them trotting back through your cellar grate!");
    // Species 9 gets the fallback title Crypt Familiar. The colon and the spaces in each pattern
    // make sure the whole title was matched.
    for (const auto& [species, shown] : {std::pair<uint8_t, const char*>{9, ": Crypt Familiar was spotted "},
                                         {5, ": Graveyard Raven was spotted "}}) {
        const std::string unknown = generate_stray_sighting_postcard(7, species, "", -1).text;
        EXPECT_NE(unknown.find(shown), std::string::npos) << unknown;
    }
    EXPECT_NE(generate_stray_sighting_postcard(7, 9, "Omen", -3).text.find(": Omen was spotted"), std::string::npos);
    const std::string named = generate_stray_sighting_postcard(42, 0, "Marrow", 7).text;
    // rfind with position 0 can match only at the start, which makes this a prefix test. The input
    // repeats the row {42, 0, 7} above, whose midhill_dueling_wall appears in the text under a
    // different display name.
    EXPECT_EQ(named.rfind("Stray Postcard from Mid-Hill Dueling Ring Parapet: Marrow was spotted loafing", 0), 0u)
        << named;
}

TEST(PetMoodLine, AwayLinesAndSpeciesMoods) {
    struct Case {
        uint8_t species, mood;
        const char* starts;
    };
    // Mood 6 gives the away lines, which use a title such as Ribcage Cat where the other moods say
    // cat. Two moods may share a line, as 2 and 3 do for the parrot, and species 9 still gets a
    // sentence.
    const Case cases[] = {
        {0, 6, "Your familiar wanders the Fjord"},  // a spider away: the generic line
        {3, 6, "Your Ribcage Cat is off lounging"},
        {4, 6, "Your Pirate Parrot is perched atop"},
        {5, 6, "Your Graveyard Raven circles"},
        {0, 2, "Your tomb spider anchors"},
        {1, 5, "Your crypt mouse ducks"},
        {2, 0, "Your wharf rat stuffs"},
        {3, 1, "Your cat blinks emerald"},
        {3, 2, "Your cat yawns"},
        {3, 3, "Your cat props one hind leg"},
        {3, 4, "Your cat's pupils dilate"},
        {3, 5, "Your cat stretches across"},
        {4, 2, "Your parrot tucks its beak"},
        {4, 3, "Your parrot tucks its beak"},
        {4, 4, "Your parrot cracks a dried"},
        {5, 3, "Your raven smooths"},
        {5, 1, "Your raven fixes its pale eye"},
        {9, 2, "Your familiar settles quietly."},
    };
    for (const Case& c : cases) {
        const std::string line = diegetic_pet_mood_line(c.species, c.mood);
        EXPECT_EQ(line.rfind(c.starts, 0), 0u) << int(c.species) << "/" << int(c.mood) << ": " << line;
    }
}

}  // namespace
}  // namespace tw
