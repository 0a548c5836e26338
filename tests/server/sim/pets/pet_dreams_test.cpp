// What the pets remember and whom they like: episodes from the region's
// events, affinity changes, the dream consolidation and its texts.
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Sets all but the repeat count, which keeps its default and counts as one: merging two such
// episodes gives 2. The place is fixed, so callers that need another overwrite it afterwards.
AdventureEpisode pd_episode(uint8_t kind, const std::string& who, uint16_t salience, int64_t time_s) {
    AdventureEpisode e;
    e.kind = kind;
    e.who = who;
    e.place = "Fjord Isle";
    e.salience = salience;
    e.time_s = time_s;
    return e;
}

// The two events leave different who values, "rolling_boulder" and "boulder", though both read
// "boulder" in the text. Merging goes by the stored name, so they stay two memories with x1 each
// instead of one with x2.
TEST(PetDreams, BoulderEventsGiveTwoEpisodesThatStayApart) {
    auto sim = make_region();
    sim->arena = ArenaId::BiomeIsland;
    ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{});
    sim->tick = 600;
    sim->emit(CombatEventKind::TrapSprung, 0, s.state.entity_id, Vec3{}, 6, 0.0f, {});
    sim->emit(CombatEventKind::BrazierCrushed, 0, s.state.entity_id, Vec3{}, 0, 0.0f, {});
    // The pointer leads into the sim's own state, so the checks after the consolidation see its
    // result without another lookup.
    const PlayerPetMenagerieState* m = sim->find_player_menagerie(s.state.player_id);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->episodes.size(), 2u);
    EXPECT_EQ(m->episodes[0].who, "rolling_boulder");
    EXPECT_EQ(m->episodes[1].who, "boulder");
    EXPECT_EQ(m->episodes[0].salience, 40);
    sim->consolidate_player_pet_dreams(s.state.player_id);
    ASSERT_EQ(m->dream.kept.size(), 2u);
    EXPECT_TRUE(m->episodes.empty());
    for (const AdventureEpisode& e : m->dream.kept) EXPECT_EQ(e.format_compact_clause(), "flattened by boulder in Fjord Isle (x1)");
    EXPECT_EQ(m->dream.text,
              "Consolidated Crypt-Dream (2 memories): flattened by boulder in Fjord Isle (x1); flattened by boulder in "
              "Fjord Isle (x1)");
    EXPECT_EQ(m->dream.consolidations, 1u);
}

// A fresh episode of salience 20 that matches a kept one raises it by 15, not by its own 20: 20
// becomes 35 and 980 becomes 995. From 985 the sum meets the limit exactly, and from 990 it would
// be 1005 and is held at 1000.
TEST(PetDreams, MergedSalienceStopsAtAThousand) {
    struct Case {
        uint16_t kept;
        uint16_t want;
    };
    for (const Case& c : {Case{990, 1000}, Case{980, 995}, Case{985, 1000}, Case{20, 35}}) {
        SCOPED_TRACE(c.kept);
        ConsolidatedPetDream d;
        d.kept = {pd_episode(3, "Grim", c.kept, 5)};
        AdventureEpisode fresh = pd_episode(3, "Grim", 20, 9);
        fresh.place.clear();
        consolidate_pet_dreams(d, {fresh}, nullptr);
        ASSERT_EQ(d.kept.size(), 1u);
        EXPECT_EQ(d.kept[0].salience, c.want);
        EXPECT_EQ(d.kept[0].repeats, 2u);
        // The merged memory takes the time of the fresh episode, 9 instead of 5.
        EXPECT_EQ(d.kept[0].time_s, 9);
        EXPECT_EQ(d.kept[0].place, "Fjord Isle") << "an empty fresh place keeps the old";
    }
}

TEST(PetDreams, RankingKeepsTwentyFourAndTheLaterOfEquals) {
    ConsolidatedPetDream d;
    std::vector<AdventureEpisode> fresh;
    for (int i = 0; i < 30; ++i) fresh.push_back(pd_episode(1, "s" + std::to_string(i), 20, i));
    // The rock comes last in the list with the earliest time, so only its salience of 40 can bring
    // it to the front.
    fresh.push_back(pd_episode(0, "rock", 40, 0));
    consolidate_pet_dreams(d, fresh, nullptr);
    ASSERT_EQ(d.kept.size(), 24u);
    EXPECT_EQ(d.kept[0].who, "rock");
    EXPECT_EQ(d.kept[1].who, "s29") << "equal salience: the later first";
    // The count covers all 31 episodes taken in, including the 7 that did not fit among the 24
    // kept.
    EXPECT_EQ(d.memories, 31u);
}

TEST(PetDreams, AffinityRelationsAndTheFullGraph) {
    auto sim = make_region();
    const uint64_t a = place_player(*sim, 0, Vec3{}).state.player_id;
    const uint64_t b = place_player(*sim, 1, Vec3{}).state.player_id;
    sim->record_inter_player_pet_affinity(a, b, -45, false);
    EXPECT_EQ(sim->find_player_menagerie(a)->social_graph.affinity_toward(b), -45);
    EXPECT_EQ(sim->find_player_menagerie(b)->social_graph.count, 0) << "a hostile change is felt one way";
    // A friendly change is felt both ways: a goes from -45 to -25, and b, which had no entry,
    // starts at 20.
    sim->record_inter_player_pet_affinity(a, b, 20, false);
    EXPECT_EQ(sim->find_player_menagerie(a)->social_graph.affinity_toward(b), -25);
    EXPECT_EQ(sim->find_player_menagerie(b)->social_graph.affinity_toward(a), 20);
    sim->record_inter_player_pet_affinity(a, a, 20, false);
    sim->record_inter_player_pet_affinity(0, b, 20, false);
    // Neither a pair of one player with itself nor one with player id 0 adds an entry, so a still
    // knows only b.
    EXPECT_EQ(sim->find_player_menagerie(a)->social_graph.count, 1);

    // A Crypt Mouse owner that comes to fear a cat owner (-60) but only dislikes a parrot owner.
    struct Case {
        PetSpecies other;
        uint8_t want;
    };
    for (const Case& c : {Case{kPetRibcageCat, pet_relation::kTerrifiedOf}, Case{kPetPirateParrot, pet_relation::kNemesis},
                          Case{kPetGraveyardRaven, pet_relation::kTerrifiedOf}}) {
        PetSocialGraph g;
        // The first -30 is not enough to change the relation; the second brings the affinity to
        // -60, where the other pet's species decides between fear and enmity.
        g.record_delta(kPetCryptMouse, 9, 9, c.other, -30, false, 1);
        EXPECT_EQ(g.entries[0].relation, pet_relation::kNeutral);
        g.record_delta(kPetCryptMouse, 9, 9, c.other, -30, false, 2);
        EXPECT_EQ(g.entries[0].relation, c.want);
        EXPECT_EQ(g.entries[0].affinity, -60);
    }
    PetSocialGraph g;
    g.record_delta(kPetRibcageCat, 9, 9, kPetWharfRat, 30, true, 1);
    EXPECT_EQ(g.entries[0].relation, pet_relation::kShipmate);
    g.record_delta(kPetRibcageCat, 9, 9, kPetWharfRat, 10, false, 2);
    EXPECT_EQ(g.entries[0].relation, pet_relation::kShipmate) << "a shipmate stays one";
    // 30 + 10 + 500 would be 540, so this shows the upper limit of 100.
    g.record_delta(kPetRibcageCat, 9, 9, kPetWharfRat, 500, false, 3);
    EXPECT_EQ(g.entries[0].affinity, 100);
    // Full: the weakest |affinity| (the first of equals) makes way.
    PetSocialGraph full;
    // Keys 1 to 32 fill the graph in order, so key k sits at index k - 1. Keys 7 and 9 tie for
    // weakest with 2, and the rest have 50.
    for (uint64_t k = 1; k <= 32; ++k) full.record_delta(0, k, k, 0, k == 7 || k == 9 ? 2 : 50, false, 0);
    full.record_delta(0, 100, 100, 0, -3, false, 0);
    EXPECT_EQ(full.count, 32);
    // The newcomer takes over the slot of key 7 in place, so the other entries keep their indices.
    EXPECT_EQ(full.entries[6].key, 100u);
    EXPECT_EQ(full.entries[8].key, 9u);
}

TEST(PetDreams, TextsAndTheirCuts) {
    AdventureEpisode e;
    e.kind = 3;
    // With who and place both empty, the clause falls back to "the deep" and "Fjord".
    EXPECT_EQ(e.format_compact_clause(), "skull lopped off by the deep at Fjord (x1)");
    e.kind = 9;
    e.place = "Open Sea";
    EXPECT_EQ(e.format_compact_clause(), "escaped into Burlap Sack from Open Sea (x1)");
    // A subject cut at 24 never splits a UTF-8 character.
    e.kind = 5;
    // The two-byte character fills bytes 24 and 25, so a plain cut at 24 would keep half of it.
    // The cut steps back to 23 bytes.
    e.who = std::string(23, 'a') + "\xC3\xA9" + "b";
    EXPECT_EQ(e.format_compact_clause(), "turned " + std::string(23, 'a') + "'s blade cleanly at Open Sea (x1)");

    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
    const uint64_t p = s.state.player_id;
    // Here 31 single bytes and a three-byte character make 34, and a cut at 32 would fall inside
    // that character, so it is dropped whole.
    sim->record_player_adventure_episode(p, 6, std::string(31, 'x') + "\xE2\x82\xAC", 1);
    EXPECT_EQ(sim->find_player_menagerie(p)->episodes[0].who, std::string(31, 'x')) << "cut at 32 on a boundary";
    for (int i = 0; i < 32; ++i) sim->record_player_adventure_episode(p, 1, "w" + std::to_string(i), i);
    const auto& eps = sim->find_player_menagerie(p)->episodes;
    ASSERT_EQ(eps.size(), 32u);
    EXPECT_EQ(eps[0].who, "w0") << "the 33rd pushed out the first";
    sim->record_player_adventure_episode(0, 1, "nobody", 0);
    // Recording for player id 0 must not create a menagerie as a side effect.
    EXPECT_EQ(sim->find_player_menagerie(0), nullptr);
}

TEST(PetDreams, AHearthEpisodeConsolidatesWithNemesisAndTrusted) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
    const uint64_t p = s.state.player_id;
    const uint64_t foe = place_player(*sim, 1, Vec3{}).state.player_id;
    const uint64_t mate = place_player(*sim, 2, Vec3{}).state.player_id;
    // The mate gets a perched parrot before the affinity is recorded, so the text can name that
    // species. The foe's perch is not set, and the text names a Ribcage Cat for it.
    ASSERT_TRUE(sim->set_player_pet_perch(mate, 0, kPetPirateParrot, true));
    sim->record_inter_player_pet_affinity(p, foe, -50, false);
    sim->record_inter_player_pet_affinity(p, mate, 30, true);
    // The clause for this kind does not use who, so "hearth" is absent from the expected text.
    sim->record_player_adventure_episode(p, adventure_episode_kind::kEscapedIntoSack, "hearth", 20);
    sim->consolidate_player_pet_dreams(p);
    const PlayerPetMenagerieState* m = sim->find_player_menagerie(p);
    EXPECT_TRUE(m->episodes.empty());
    EXPECT_EQ(m->dream.text, "Consolidated Crypt-Dream (1 memories): escaped into Burlap Sack from Fjord Isle (x1). "
                             "Sworn nemesis: owner#" + std::to_string(foe) + "'s Ribcage Cat. Trusted shipmate: owner#" +
                             std::to_string(mate) + "'s Pirate Parrot");
    // A long dream is cut to 420 characters.
    ConsolidatedPetDream d;
    std::vector<AdventureEpisode> many;
    // The subjects differ in their letter, so the four episodes cannot merge into one short
    // clause. The social graph passed below adds the nemesis and shipmate sentences to the length.
    for (int i = 0; i < 4; ++i) many.push_back(pd_episode(2, std::string(30, 'a' + i), 20, i));
    for (AdventureEpisode& e : many) e.place = std::string(40, 'p');
    consolidate_pet_dreams(d, many, &m->social_graph);
    EXPECT_LE(d.text.size(), 420u);
}

}  // namespace
}  // namespace tw
