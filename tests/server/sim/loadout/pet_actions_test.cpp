// Pet equip actions: perching from a cell or another perch, taking a pet
// down, feeding, the starter familiar's spots, and feeding from the hotbar.
#include <gtest/gtest.h>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

constexpr Vec3 kSpotPetActions{0.0f, 1.0f, 0.0f};
constexpr int64_t kNow = 1'900'000'000;  // pet clock of the tests (Unix seconds)

// The item index names its source by range: from 0 a backpack cell, from 100 an intake cell, from
// 200 a perch, and 251 the feed stock. So 3 is backpack cell 3, 104 is intake cell 4 and 203 is
// perch 3.
EquipActionMsg pet_msg(uint8_t action, uint8_t item_index, uint8_t socket = 0) {
    EquipActionMsg m;
    m.action = action;
    m.source_slot = item_index;
    m.target_slot = socket;
    return m;
}

// Category 5 marks a pet and the subtype is its species. The definition is left 0, yet a pet that
// comes down from a perch carries a built-in one.
InventoryItem pet(uint8_t species, uint8_t count = 1) { return InventoryItem{5, species, 0, count, 0, 0}; }
// Category 4. Kind 14 is crumbs and 15 sardines; kind 8 is no feed and serves as filler to occupy
// cells.
InventoryItem reagent_pet_actions(uint8_t kind, uint8_t count) { return InventoryItem{4, kind, 0, count, 0, 0}; }

struct PetFixture : ::testing::Test {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* s = nullptr;
    uint64_t player = 0;
    void SetUp() override {
        // Pins the clock before any action runs, so premium times and feed days can be compared
        // exactly.
        sim->pet_epoch_override = kNow;
        s = &place_player(*sim, 0, kSpotPetActions);
        player = s->state.player_id;
    }
    // Actions used here: 17 perches a pet, 18 takes one down, 19 feeds. For 18 the item index is
    // ignored and the socket names the perch.
    bool act(uint8_t action, uint8_t item_index, uint8_t socket = 0) {
        return sim->apply_equip_action(player, pet_msg(action, item_index, socket));
    }
    // The subscript creates an empty menagerie when the player has none. A test that needs a
    // player without one must act before calling this.
    PlayerPetMenagerieState& men() { return sim->menageries[player]; }
};

// A perched pet is stored as its species plus 8, so species 1 reads 9 and species 8, taken mod 6
// as 2, reads 10. Coming down, 9 turns back into subtype 1.
TEST_F(PetFixture, PerchingFromACellPutsTheDisplacedPetIntoThatCell) {
    s->intake[0] = pet(1);
    ASSERT_TRUE(act(17, 100, 6)) << "socket = target & 3 = 2";
    EXPECT_EQ(men().perches[2].first, 9);
    EXPECT_EQ(s->state.companion_bytes[4], 9) << "the state shows the perches";
    EXPECT_EQ(s->intake[0].category, 0);

    s->backpack[3] = pet(8);  // species 8 mod 6 = 2
    ASSERT_TRUE(act(17, 3, 2));
    EXPECT_EQ(men().perches[2].first, 10);
    // The cell is both source and destination: its single pet leaves first, which makes room for
    // the displaced one.
    EXPECT_EQ(s->backpack[3].category, 5) << "the pet that sat there comes down";
    EXPECT_EQ(s->backpack[3].subtype, 1);
    EXPECT_EQ(s->backpack[3].count, 1);
    EXPECT_EQ(s->backpack[3].itemDefId, 0xF052);

    s->backpack[4] = reagent_pet_actions(14, 1);
    EXPECT_FALSE(act(17, 4, 0)) << "not a pet";
    s->backpack[5] = pet(0, 0);
    EXPECT_FALSE(act(17, 5, 0)) << "an empty stack";
    EXPECT_FALSE(act(17, 12, 0)) << "no such cell";
}

// Species 3 to 5 are the premium ones, and 9 counts as 3. The time must lie strictly after now:
// kNow itself is already over, kNow + 1 still holds.
TEST_F(PetFixture, PremiumSpeciesPerchOnlyWithPremiumTimeOrTheRegionFlag) {
    struct Case {
        uint8_t species;
        int64_t premium_until;
        uint8_t region_flag;
        bool perches;
    };
    const Case cases[] = {
        {2, 0, 0, true},          {3, 0, 0, false},         {5, kNow, 0, false},
        {4, kNow + 1, 0, true},   {9, 0, 0, false},         {3, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "species " << int(c.species) << " until " << c.premium_until);
        // Drops the pet perched by the row before, so each row starts with empty perches and no
        // premium time.
        sim->menageries.clear();
        men().prime_spirit_until_s = c.premium_until;
        sim->pet_perch_any_species = c.region_flag;
        s->intake[1] = pet(c.species);
        EXPECT_EQ(act(17, 101, 1), c.perches);
        EXPECT_EQ(s->intake[1].category, c.perches ? 0 : 5) << "a refused pet stays in its cell";
        EXPECT_EQ(men().perches[1].first, c.perches ? c.species % 6 + 8 : kPerchEmpty);
    }
}

TEST_F(PetFixture, PerchToPerchSwapsEntriesButNeverMovesAnEmptyOrFixedOne) {
    // The flat list reads as byte pairs, one for each perch: {0x09, 0x21}, {empty, 0}, {0x0E,
    // 0x05}, {4, 0x30}.
    men().perches = {0x09, 0x21, kPerchEmpty, 0, 0x0E, 0x05, 4, 0x30};
    ASSERT_TRUE(act(17, 200, 1));
    EXPECT_EQ(men().perches[0].first, kPerchEmpty);
    EXPECT_EQ(men().perches[1].first, 0x09);
    EXPECT_EQ(men().perches[1].second, 0x21) << "both bytes move";
    EXPECT_FALSE(act(17, 201, 1)) << "onto itself";
    EXPECT_FALSE(act(17, 200, 3)) << "socket 0 is empty now";
    EXPECT_FALSE(act(17, 202, 3)) << "bits 1 and 2 set: fixed";
    EXPECT_EQ(men().perches[2].first, 0x0E);
    // Perch 1 now holds the 0x09 moved there above, so this swaps two pets. The 4 (binary 100) has
    // only bit 2 set and may move, whereas 0x0E (binary 1110) may not.
    ASSERT_TRUE(act(17, 203, 1));
    EXPECT_EQ(men().perches[1].first, 4);
    EXPECT_EQ(men().perches[3].first, 0x09);
}

// With three pets in the stack the source cell stays occupied, so the displaced pet cannot take it
// over as it does for a single pet.
TEST_F(PetFixture, AStackOfPetsLosesOneAndTheDisplacedPetNeedsAFreeCell) {
    men().perches[0].first = 2;
    s->backpack[0] = pet(0, 3);
    for (InventoryItem& c : s->intake) c = reagent_pet_actions(8, 1);
    // Starts at 1 to leave the stack in cell 0 alone. Every other cell, intake included, is now
    // taken.
    for (size_t c = 1; c < s->backpack.size(); ++c) s->backpack[c] = reagent_pet_actions(8, 1);
    EXPECT_FALSE(act(17, 0, 0)) << "no cell for the pet that would come down";
    // The refusal must come before anything is changed: no pet is used up and the old one keeps
    // its perch.
    EXPECT_EQ(s->backpack[0].count, 3);
    EXPECT_EQ(men().perches[0].first, 2);
    s->backpack[7] = InventoryItem{};
    ASSERT_TRUE(act(17, 0, 0));
    EXPECT_EQ(men().perches[0].first, 8);
    EXPECT_EQ(s->backpack[0].count, 2);
    EXPECT_EQ(s->backpack[7].category, 5);
    EXPECT_EQ(s->backpack[7].subtype, 2);
}

TEST_F(PetFixture, TakingAPetDownFillsIntakeThenBackpack) {
    // Pets on perches 0, 1 and 3 and none on 2. The last perch is kept for the case where both
    // containers are full.
    men().perches = {1, 0, 3, 0, kPerchEmpty, 0, 5, 0};
    ASSERT_TRUE(act(18, 0, 4)) << "socket 4 & 3 = 0";
    EXPECT_EQ(s->intake[0].category, 5);
    EXPECT_EQ(s->intake[0].subtype, 1);
    EXPECT_EQ(s->intake[0].itemDefId, 0xF052);
    EXPECT_EQ(s->state.companion_bytes[0], kPerchEmpty);
    EXPECT_FALSE(act(18, 0, 2)) << "no pet on socket 2";
    // Fills the intake so that the next pet has to go to the backpack.
    for (InventoryItem& c : s->intake) c = reagent_pet_actions(8, 1);
    ASSERT_TRUE(act(18, 0, 1));
    EXPECT_EQ(s->backpack[0].subtype, 3);
    for (InventoryItem& c : s->backpack) c = reagent_pet_actions(8, 1);
    EXPECT_FALSE(act(18, 0, 3)) << "nowhere to put it";
    EXPECT_EQ(men().perches[3].first, 5) << "the pet stays perched";
}

TEST_F(PetFixture, PetActionsWaitForIdle) {
    s->intake[0] = pet(0);
    men().perches[1].first = 1;
    s->intake[1] = reagent_pet_actions(14, 1);
    // Entered last, once a pet, an occupied perch and crumbs are ready, so the phase is the only
    // thing that can stop the three actions.
    cf::enter_phase(s->state, sf::kPhaseWindup, 1.0f);
    EXPECT_FALSE(act(17, 100, 0));
    EXPECT_FALSE(act(18, 0, 1));
    EXPECT_FALSE(act(19, 101));
    EXPECT_EQ(s->intake[0].category, 5);
    EXPECT_EQ(s->intake[1].count, 1);
}

TEST_F(PetFixture, PrimeSpiritFromStockOrSardines) {
    // Must run before the first men(), which would create the menagerie this case has to lack.
    EXPECT_FALSE(act(19, 251)) << "no menagerie, no stock";
    men().sealed_feed_tins = 2;
    ASSERT_TRUE(act(19, 251));
    EXPECT_EQ(men().sealed_feed_tins, 1);
    // 259200 seconds are three days. The stored time is 0 here, and adding to that instead of to
    // now would leave the spirit long expired.
    EXPECT_EQ(men().prime_spirit_until_s, kNow + 259200) << "a lapsed spirit counts from now";
    // The top bit of the count is a mark and the low seven bits are the amount: 0x82 is two tins.
    // It goes to 0x81, and then the cell is cleared rather than left at 0x80.
    s->backpack[2] = reagent_pet_actions(15, 0x82);
    ASSERT_TRUE(act(19, 2));
    EXPECT_EQ(s->backpack[2].count, 0x81) << "one tin used, the mark kept";
    EXPECT_EQ(men().prime_spirit_until_s, kNow + 2 * 259200) << "a live spirit is extended";
    ASSERT_TRUE(act(19, 2));
    EXPECT_EQ(s->backpack[2].category, 0) << "the last tin empties the cell";
    s->backpack[2] = reagent_pet_actions(8, 3);
    EXPECT_FALSE(act(19, 2)) << "not food";
    EXPECT_FALSE(act(19, 110));
}

// Feeding rewrites a common pet to its species plus 8 and clears the low three bits of its second
// byte: 0x31 becomes 9 and 0x2F becomes 0x28. Species 3 and the empty perch keep both bytes, and
// 0x0A keeps its first while 0x1D becomes 0x18.
TEST_F(PetFixture, CrumbsMakeCommonPerchedPetsCompanions) {
    men().perches = {0x31, 0x2F, 3, 0x07, kPerchEmpty, 0x03, 0x0A, 0x1D};
    // A day long past, so this feeding has to start a new one: the day becomes 1,900,000,000 /
    // 86400 = 21990 and the 4 feeds drop to 0.
    men().feed_day = 5;
    men().feeds_today = 4;
    s->intake[4] = reagent_pet_actions(14, 2);
    ASSERT_TRUE(act(19, 104));
    EXPECT_EQ(s->intake[4].count, 1);
    const std::array<PackedPerchSlot, 4> want{{{9, 0x28}, {3, 0x07}, {kPerchEmpty, 0x03}, {0x0A, 0x18}}};  // species 3 is not fed
    EXPECT_EQ(men().perches, want);
    EXPECT_EQ(s->state.companion_bytes[0], 9);
    EXPECT_EQ(men().feed_day, kNow / 86400);
    EXPECT_EQ(men().feeds_today, 0);
    // Crumbs neither reset nor raise the count within the same day. Any number but 0 would show a
    // reset.
    men().feeds_today = 2;
    ASSERT_TRUE(act(19, 104));
    EXPECT_EQ(men().feeds_today, 2) << "the same day keeps its count";
}

// The item index stays 0 throughout, so the species is decided by where the player stands. The
// same coordinates that work in the hub are refused in TempleCourtyard.
TEST(StarterFamiliar, SpotsByArena) {
    struct Case {
        ArenaId arena;
        Vec3 at;
        int species;  // -1 refused
    };
    const Case cases[] = {
        {ArenaId::GraveyardHub, {-75.65f, 34.38f, -12.75f}, 0},
        {ArenaId::GraveyardHub, {-68.35f, 35.0f, -15.0f}, 1},
        {ArenaId::GraveyardHub, {-68.35f, 36.6f, -12.75f}, -1},   // 2.22 m above the spot
        {ArenaId::GraveyardHub, {-68.35f, 34.38f, -9.55f}, 1},    // 3.2 m: the edge is inside
        {ArenaId::GraveyardHub, {-68.35f, 34.38f, -9.5f}, -1},
        {ArenaId::OpenOcean, {-75.0f, 34.0f, -12.0f}, 0},
        {ArenaId::EmptyCryptCell, {0.0f, 0.6f, -0.5f}, 1},        // at both, B nearer
        {ArenaId::EmptyCryptCell, {-0.5f, 0.6f, -0.6f}, 0},       // at both, A nearer
        {ArenaId::PersonalCrypt, {-1.85f, 0.42f, 3.55f}, 1},
        {ArenaId::TempleCourtyard, {-75.65f, 34.38f, -12.75f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.arena) << " " << c.at.x << "," << c.at.y << "," << c.at.z);
        auto sim = make_region();
        sim->arena = c.arena;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, c.at);
        EXPECT_EQ(sim->apply_equip_action(s.state.player_id, pet_msg(21, 0)), c.species >= 0);
        // The spider takes the left shoulder, the mouse the ribcage; both present.
        const PlayerPetMenagerieState* m = sim->find_player_menagerie(s.state.player_id);
        // Perch n shows as companion byte 2n, so the spider on perch 1 appears at byte 2 and the
        // mouse on perch 3 at byte 6.
        const size_t socket = c.species == 1 ? 3 : 1;
        // The lookup does not create a menagerie, so null is possible after a refusal and counts
        // as an empty perch.
        const uint8_t perched = m == nullptr ? kPerchEmpty : m->perches[socket].first;
        EXPECT_EQ(perched, c.species >= 0 ? c.species + 8 : kPerchEmpty);
    }
}

TEST(StarterFamiliar, GivenOnceAndAnnounced) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalCrypt;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1.85f, 0.42f, 3.55f});
    // Throws away whatever placing the player announced, so that the count of 1 below covers the
    // gift alone.
    sim->drain_events();
    ASSERT_TRUE(sim->apply_equip_action(s.state.player_id, pet_msg(21, 0)));
    const std::vector<CombatEventMsg> ev = sim->drain_events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, CombatEventKind::FamiliarGreeted);
    EXPECT_EQ(ev[0].text, "Befriended Tomb Spider familiar!");
    EXPECT_EQ(s.state.companion_bytes[2], 8) << "a Tomb Spider on the left shoulder";
    bool fed = false;
    for (const InventoryItem& c : s.backpack) fed = fed || (c.category == 4 && c.subtype == 14 && c.count == 3);
    EXPECT_TRUE(fed) << "three units of feed";
    EXPECT_FALSE(sim->apply_equip_action(s.state.player_id, pet_msg(21, 0))) << "a perched pet: no starter";
    EXPECT_FALSE(sim->grant_player_starter_familiar(s.state.player_id, 7, false));
    EXPECT_TRUE(sim->grant_player_starter_familiar(s.state.player_id, 1, true)) << "a game master may repeat it";
    EXPECT_EQ(s.state.companion_bytes[6], 9) << "the mouse on the ribcage";
    EXPECT_TRUE(sim->grant_player_starter_familiar(s.state.player_id, 7, true)) << "species 7 gives a Tomb Spider";
    EXPECT_EQ(s.state.companion_bytes[2], 8);
    EXPECT_EQ(sim->find_player_menagerie(s.state.player_id)->ground_roamers, (std::vector<PetSpecies>{0}))
        << "the spider it displaced follows on the ground";
    for (const InventoryItem& c : s.backpack) {
        if (c.category == 4 && c.subtype == 14) {
            // Three grants succeed (the action, the mouse and the second spider) at three units
            // each. The refused ones add no feed.
            EXPECT_EQ(c.count, 9) << "the feed stacks";
        }
    }
    EXPECT_FALSE(sim->grant_player_starter_familiar(777, 0, true)) << "no such player";
}

TEST(PetHotbar, ClassReagentUsesFeedFromIntakeThenBackpackThenStock) {
    auto sim = make_region();
    sim->pet_epoch_override = kNow;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotPetActions);
    CustomClassConfig c;
    c.enabled = 1;
    c.actions[0].kind = 2;
    c.actions[0].paramA = 3;   // crumbs
    c.actions[1].kind = 2;
    c.actions[1].paramA = 9;   // 9 mod 5 = 4: sardines
    s.custom_classes = {c};
    s.custom_class_active = 1;
    // Runs after the class is made active, because the slots activated below are expected to carry
    // its actions 0 and 1.
    sim->init_default_hotbar(0);
    EXPECT_FALSE(sim->activate_hotbar_slot(0, 0)) << "no crumbs anywhere";
    s.backpack[1] = reagent_pet_actions(14, 1);
    s.intake[6] = reagent_pet_actions(30, 2);  // kind 30 & 15 = 14
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 0));
    EXPECT_EQ(s.intake[6].count, 1) << "the intake is searched first";
    // The backpack crumbs are untouched while the intake still has some.
    EXPECT_EQ(s.backpack[1].count, 1);
    EXPECT_FALSE(sim->activate_hotbar_slot(0, 1)) << "no tins and no stock";
    sim->menageries[s.state.player_id].sealed_feed_tins = 1;
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 1)) << "falls back to the stock";
    EXPECT_EQ(sim->menageries[s.state.player_id].sealed_feed_tins, 0);
    // The stock is at 0 by now, so this tin has to be found in the last backpack cell.
    s.backpack[11] = reagent_pet_actions(15, 1);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 1));
    EXPECT_EQ(s.backpack[11].category, 0);
}

}  // namespace
}  // namespace tw
