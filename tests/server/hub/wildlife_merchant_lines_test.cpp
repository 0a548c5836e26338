/*
 * Checks spoken lines that are picked from a player's perch slots, an optional dream, a seed and
 * worn armour. Each table feeds its rows through one call. Where the rest of the wording depends
 * on the pick, only the start or the end of the line is compared; the untranslated calls are
 * compared whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/hub/economy/wildlife_merchant_lines.h"

namespace tw {
namespace {

// Value-initialised slots are all zero, so the 0x08 bit that an awake pet needs is missing from
// each.
std::array<PackedPerchSlot, 4> empty_perches() { return {}; }

TEST(WildlifeSpiritBridge, OnlyAnAwakeSpiritPetInAListeningStateTranslates) {
    struct Case {
        const char* name;
        // The first byte combines the species number with the 0x08 bit, and the second is the
        // pet's state. For a raven, 0x08 | 5 translates in states 0, 1 and 7 but not in 2, and a
        // bare 5 does not translate in state 0.
        PackedPerchSlot slot;
        bool translated;
    };
    const Case cases[] = {
        {"a perched raven at rest", {0x08 | 5, 0}, true},
        {"the raven in state 1", {0x08 | 5, 1}, true},
        {"the raven in state 7", {0x08 | 5, 7}, true},
        {"the raven in state 2", {0x08 | 5, 2}, false},
        {"a raven not yet awake", {5, 0}, false},
        {"a wharf rat", {0x08 | 2, 0}, false},
        {"an empty socket", {0x08 | 7, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto perches = empty_perches();
        // The pet sits in the second socket, so it is found only if the search goes past an empty
        // first one.
        perches[1] = c.slot;
        const WildlifeSpiritBark b = evaluate_wildlife_spirit_bridge(WildlifeKind::CarrionCrow, perches, nullptr, 5);  // rumour 5 mod 3
        EXPECT_EQ(b.translated, c.translated);
        EXPECT_EQ(b.creature_name, "Carrion Crow");
        if (c.translated) {
            EXPECT_EQ(b.translator, 5);
            EXPECT_EQ(b.line.rfind("[Graveyard Raven translates] \"The Quartermaster", 0), 0u) << b.line;
        } else {
            EXPECT_EQ(b.translator, kNoTranslator);
            EXPECT_EQ(b.line, "*kraa-klik-rrk... [untranslated beast-tongue]*");
        }
    }
    auto cat = empty_perches();
    cat[0] = PackedPerchSlot{0x08 | 3, 0};
    EXPECT_EQ(evaluate_wildlife_spirit_bridge(WildlifeKind::CavernBat, empty_perches(), nullptr, 0).line,
              "*skree-tik-tik... [untranslated beast-tongue]*");
    // An enum class can hold any value of its underlying type, so a raw 9 can be passed in; it
    // must still come back with a usable name.
    EXPECT_EQ(evaluate_wildlife_spirit_bridge(static_cast<WildlifeKind>(9), cat, nullptr, 0).creature_name, "Sea Leviathan");
    EXPECT_NE(evaluate_wildlife_spirit_bridge(WildlifeKind::HarborGull, cat, nullptr, 0).line.find("Great Whale"),
              std::string::npos);
}

TEST(WildlifeSpiritBridge, OneTranslatedRumourInFourEchoesTheDreamsFirstEpisode) {
    ConsolidatedPetDream dream;
    AdventureEpisode first;
    first.kind = adventure_episode_kind::kSoaked;
    first.who = "a rogue wave";
    first.place = "the harbour";
    // Differs from the first episode in kind alone, so an echo built from the wrong episode would
    // show only in that part of the clause.
    AdventureEpisode second = first;
    second.kind = adventure_episode_kind::kSailed;
    dream.kept = {first, second};
    const std::string echo = " (Echoes: " + first.format_compact_clause() + ")";
    ConsolidatedPetDream forgotten;
    auto raven = empty_perches();
    raven[0] = PackedPerchSlot{0x08 | 5, 0};
    struct Case {
        const char* name;
        const std::array<PackedPerchSlot, 4>& perches;
        const ConsolidatedPetDream* dream;
        uint32_t seed;
        bool echoes;
    };
    // The echo comes when the seed leaves 3 on division by 4: 7 and 3 do, 6 leaves 2 and 5 leaves
    // 1. The seed alone is not enough; there must also be a dream with at least one episode.
    const Case cases[] = {
        {"seed 7 with a dream", raven, &dream, 7, true},
        {"seed 3 with a dream", raven, &dream, 3, true},
        {"seed 6", raven, &dream, 6, false},
        {"seed 5", raven, &dream, 5, false},
        {"no dream", raven, nullptr, 7, false},
        {"a dream without episodes", raven, &forgotten, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = evaluate_wildlife_spirit_bridge(WildlifeKind::CarrionCrow, c.perches, c.dream, c.seed).line;
        // The length is compared first because the subtraction is unsigned and would wrap around
        // on a line shorter than the echo.
        const bool ends = line.size() > echo.size() && line.compare(line.size() - echo.size(), echo.size(), echo) == 0;
        EXPECT_EQ(ends, c.echoes) << line;
        // The expected clause starts with a space, so its bracket lies one past the start of the
        // ending. As find reports the first match, an echo earlier in the line would also fail
        // here.
        EXPECT_EQ(line.find("(Echoes: "), c.echoes ? line.size() - echo.size() + 1 : std::string::npos) << line;
    }
    // An untranslated call never echoes.
    EXPECT_EQ(evaluate_wildlife_spirit_bridge(WildlifeKind::CarrionCrow, empty_perches(), &dream, 7).line,
              "*kraa-klik-rrk... [untranslated beast-tongue]*");
}

TEST(NarcissistBark, ArmourDecidesTheBoast) {
    // Slots and their first bone: head 2, chest 0 ... as the armour rules map them.
    struct Case {
        const char* name;
        uint8_t kinds[12];
        const char* starts;
    };
    // The empty braces leave all twelve kinds at zero. The other rows repeat one kind throughout,
    // so the result does not depend on which bone stands for which slot.
    const Case cases[] = {
        {"bare bone", {}, "Good heavens"},
        {"gothic everywhere", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, "Ooh, fluted Gothic"},
        {"bronze everywhere", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, "Workmanlike Iron"},
        {"linen everywhere", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "Burial-shroud linen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        st.custom_class = 1;
        for (int b = 0; b < 12; ++b) st.bone_armor[b] = c.kinds[b];
        const std::string bark = evaluate_living_human_narcissist_bark(st, 0);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(bark.rfind(c.starts, 0), 0u) << bark;
    }
}

}  // namespace
}  // namespace tw
