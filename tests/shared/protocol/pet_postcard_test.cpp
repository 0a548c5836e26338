// The stray-sighting postcard: its landmark by the mix of pet, species and
// time bucket (rows worked out apart from the code), its name rule and text.
#include "shared/protocol/pet_mood_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(StrayPostcard, LandmarkByPetSpeciesAndBucket) {
    struct Row {
        uint64_t id;
        uint8_t species;
        int64_t bucket;
        const char* landmark;
    };
    // The rows name landmarks by index, so reordering this list changes what they expect: {101, 3,
    // 0} wants ids[4], gloaming_mausoleum_gable.
    const char* ids[] = {"south_fjord_lighthouse",  "anchored_galley_stern",    "midhill_dueling_wall",
                         "port_town_tavern_hearth", "gloaming_mausoleum_gable", "pirates_cove_bonfire"};
    const Row rows[] = {
        {101, 3, 0, ids[4]},       {101, 3, 1, ids[3]},        {101, 3, 5879756, ids[3]}, {7, 9, -3, ids[2]},
        {0, 0, 0, ids[3]},         {123456789, 5, 42, ids[2]}, {102, 4, 7, ids[5]},       {55, 2, 99, ids[2]},
    };
    for (const Row& r : rows) {
        const StraySightingPostcard a = generate_stray_sighting_postcard(r.id, r.species, "Marrow", r.bucket);
        EXPECT_STREQ(a.landmark_id, r.landmark) << r.id << " " << int(r.species) << " " << r.bucket;
        EXPECT_TRUE(a.valid);
        // EXPECT_EQ on two C strings compares the pointers and not the letters, so both calls have
        // to return the very same stored string. The check against the row above compares the
        // text.
        EXPECT_EQ(generate_stray_sighting_postcard(r.id, r.species, "Other", r.bucket).landmark_id, a.landmark_id)
            << "the name does not move the landmark";
    }
}

TEST(StrayPostcard, NameRuleAndText) {
    const StraySightingPostcard cat = generate_stray_sighting_postcard(101, 3, "", 0);
    // Adjacent literals join into one string, so this covers the full text, including the title
    // Ribcage Cat that stands in for the empty name.
    EXPECT_EQ(cat.text, "Stray Postcard from Gloaming Mausoleum Bronze Gable: Ribcage Cat was spotted perched high on "
                        "your mausoleum's weathered cornice surveying the moonlit fjord mist. Crack a Spirit-Feed tin "
                        "anytime to call them trotting back through your cellar grate!");
    EXPECT_STREQ(cat.landmark_name, "Gloaming Mausoleum Bronze Gable");
    // This call and the next share pet and bucket, so the change of title comes from species
    // alone.
    EXPECT_NE(generate_stray_sighting_postcard(7, 9, "", -3).text.find(": Crypt Familiar was spotted"),
              std::string::npos);
    EXPECT_NE(generate_stray_sighting_postcard(7, 5, "", -3).text.find(": Graveyard Raven was spotted"),
              std::string::npos);
    // A given name wins over the fallback title, even for species 9.
    EXPECT_NE(generate_stray_sighting_postcard(7, 9, "Omen", -3).text.find(": Omen was spotted"), std::string::npos);
}

}  // namespace
}  // namespace tw
