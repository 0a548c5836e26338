// The pet menagerie: perch sockets, the prime spirit's expiry and feeding,
// foraging and returning pets, companions and the perch behaviour bits.
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Pinned clock in whole seconds. The fixture hands it to the region and the tests pass the same
// value to the expire and feed calls, so a direct call and a menagerie step agree on what time it
// is.
constexpr int64_t kPmNow = 1'900'000'000;
constexpr Vec3 kPmSpot{40.0f, 3.0f, -30.0f};

// A fresh region with one player in slot 0 and the pet clock pinned to kPmNow. The player's spirit
// starts unfed, so a perched cat leaves at the first menagerie step unless the test feeds it.
struct PetRegion {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* owner = nullptr;
    uint64_t player = 0;
    explicit PetRegion(ArenaId arena = ArenaId::TempleCourtyard) {
        sim->arena = arena;
        sim->pet_epoch_override = kPmNow;
        owner = &place_player(*sim, 0, kPmSpot);
        player = owner->state.player_id;
    }
    // Looks the menagerie up anew on each call, so a test that steps between two calls reads the
    // current state.
    PlayerPetMenagerieState& men() { return sim->ensure_player_menagerie(player).first; }
    // Returns the matching entries in list order, which some tests index by. The pointers lead
    // into pet_roamers and hold only until that list next changes, so fetch them again after a
    // step.
    std::vector<const GroundPetRoamerNet*> roamers_in_state(uint8_t state) const {
        std::vector<const GroundPetRoamerNet*> out;
        for (const GroundPetRoamerNet& r : sim->pet_roamers) {
            if (r.pet_state == state) out.push_back(&r);
        }
        return out;
    }
};

TEST(PetMenagerie, SocketsAreTwoBitsAndPlayerZeroOwnsNothing) {
    PetRegion r;
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 6, kPetCryptMouse, true));  // socket 6 is socket 2
    // Each socket takes two bytes in companion_bytes, so socket 2 starts at index 4. The first
    // byte holds species and flags, the second marker and activity.
    EXPECT_EQ(r.owner->state.companion_bytes[4], 9) << "species + present";
    EXPECT_EQ(r.owner->base_build.companion_bytes[4], 9) << "and the saved build";
    PetSpecies species = 0;
    // The wrap applies to clearing as well: 2 + 4 = 6 has the low two bits of 2, so this empties
    // the socket that was set above.
    ASSERT_TRUE(r.sim->clear_player_pet_perch(r.player, 2 + 4, &species));
    EXPECT_EQ(species, kPetCryptMouse);
    EXPECT_EQ(r.owner->state.companion_bytes[4], kPerchEmpty);
    EXPECT_FALSE(r.sim->clear_player_pet_perch(r.player, 2, nullptr)) << "an empty socket";
    // Id 0 is refused by both calls, and the lookup that follows shows that neither left a
    // menagerie behind for it.
    EXPECT_FALSE(r.sim->set_player_pet_perch(0, 1, kPetCryptMouse, true));
    EXPECT_FALSE(r.sim->clear_player_pet_perch(0, 1, nullptr));
    EXPECT_EQ(r.sim->find_player_menagerie(0), nullptr);
    // An unforced prime pet follows on the ground instead.
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 1, kPetPirateParrot, false));
    EXPECT_EQ(r.men().perches[1].first, kPerchEmpty);
    EXPECT_EQ(r.men().ground_roamers, (std::vector<PetSpecies>{kPetPirateParrot}));
}

TEST(PetMenagerie, AnUnfedCatGoesForagingAtTheNextPetStep) {
    PetRegion r;
    // A yaw other than zero, so that the heading check below can tell a copied yaw from a default
    // one.
    r.owner->state.yaw = 0.7f;
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 3, kPetRibcageCat, true));
    r.sim->expire_player_prime_spirit(r.player, kPmNow);
    ASSERT_EQ(r.sim->pet_roamers.size(), 1u);
    const GroundPetRoamerNet& cat = r.sim->pet_roamers[0];
    EXPECT_EQ(cat.pet_state, pet_roamer_state::kForaging);
    EXPECT_EQ(cat.pet_mode, 6);
    // The cat appears 3 m from its owner, since 2.4 squared plus 1.8 squared is 9, at the owner's
    // own height.
    EXPECT_EQ(cat.position, kPmSpot + Vec3(2.4f, 0.0f, 1.8f));
    EXPECT_EQ(cat.heading, 0.7f);
    // Index 6 is the first byte of socket 3: the pet leaves its perch as it joins the roamer list,
    // so it is not shown twice.
    EXPECT_EQ(r.owner->state.companion_bytes[6], kPerchEmpty);

    // Through the step: never fed, so the cat leaves at the first run and walks the 3.2 m circle.
    PetRegion q;
    ASSERT_TRUE(q.sim->set_player_pet_perch(q.player, 3, kPetRibcageCat, true));
    q.sim->tick = 8;  // a multiple of 4
    // With false the step depends on the tick, which is why tick is set first and moves by 4 in
    // the loop below. The tests that pass true leave the tick alone.
    q.sim->step_pet_menagerie(false);
    EXPECT_TRUE(q.men().prime_spirit_expired);
    ASSERT_EQ(q.roamers_in_state(pet_roamer_state::kForaging).size(), 1u);
    // One run covers 4/60 s, so 4000 runs make about 267 s. The cat starts some 51 m from (0, 0),
    // about 38 s at 1.35 m/s, and so has long been on the circle when it is measured.
    for (int i = 0; i < 4000; ++i) {
        q.sim->tick += 4;
        q.sim->step_pet_menagerie(false);
    }
    const GroundPetRoamerNet& p = q.sim->pet_roamers[0];
    EXPECT_LE(std::hypot(p.position.x, p.position.z), 3.2f + 1e-3f) << "it chases the circle round (0, 0)";
    EXPECT_LE(std::hypot(p.velocity.x, p.velocity.z), 1.35f + 1e-4f);
    EXPECT_EQ(p.position.y, kPmSpot.y) << "its height does not change";
}

// Foraging pets are numbered past the companions' block of ids (1000 + 32
// per owner), so a forager never shares its id with a companion: viewers
// follow each pet by its id from snapshot to snapshot.
TEST(PetMenagerie, AForagersIdIsNeverACompanions) {
    PetRegion r;
    r.men().ground_roamers = {kPetTombSpider};
    // The first companion of this owner gets this id. Owners are taken modulo 32, so the last
    // block starts at 1000 + 32 * 31 = 1992 and ends at 2023.
    const uint16_t companion_id = static_cast<uint16_t>(1000 + 32 * (r.player % 32));
    // The starts are the last id below the companion blocks, an id the spider will really use, and
    // the last id of the last block.
    for (const uint16_t start : {uint16_t{999}, companion_id, uint16_t{2023}}) {
        SCOPED_TRACE(start);
        // Each round starts with an empty list, because the cat and spider of the round before
        // would spoil the counts below.
        r.sim->pet_roamers.clear();
        r.sim->next_pet_roamer_id = start;
        // The cat left its perch in the round before and has to be put back. The spider stays in
        // ground_roamers from round to round.
        ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 3, kPetRibcageCat, true));
        // The step of the round before set this flag. It is cleared, with the end time at 0, so
        // that the next step finds the spirit run out again and sends the new cat off.
        r.men().prime_spirit_expired = false;
        r.men().prime_spirit_until_s = 0;
        r.sim->step_pet_menagerie(true);  // the unfed cat forages; the spider follows
        const auto foragers = r.roamers_in_state(pet_roamer_state::kForaging);
        ASSERT_EQ(foragers.size(), 1u);
        const uint16_t id = foragers[0]->id;
        EXPECT_TRUE(id < 1000 || id >= 1000 + 32 * 32) << id;
        // 999 is used as it stands, while both starts inside the blocks move on to 1000 + 1024 =
        // 2024, the first id past them.
        EXPECT_EQ(id, start < 1000 ? start : 1000 + 32 * 32);
        int with_id = 0;
        for (const GroundPetRoamerNet& p : r.sim->pet_roamers) with_id += p.id == id ? 1 : 0;
        // Exactly one entry may carry the forager's id, counted over companions and foragers
        // together.
        EXPECT_EQ(with_id, 1);
        bool spider_shown = false;
        // The spider is companion 0, so its id is the bare start of the owner's block.
        for (const GroundPetRoamerNet& p : r.sim->pet_roamers) spider_shown |= p.id == companion_id;
        EXPECT_TRUE(spider_shown);
    }
}

TEST(PetMenagerie, FeedingSetsTheSpiritAndCallsForagersHome) {
    PetRegion r;
    r.sim->feed_player_prime_spirit(r.player, 30, kPmNow);
    EXPECT_EQ(r.men().prime_spirit_until_s, kPmNow + 60) << "a short feeding counts as a minute";
    // The clock here is 1000 s earlier, but the spirit already runs to kPmNow + 60. The 100 s go
    // on top of that, giving kPmNow + 160; counted from the clock they would end at kPmNow - 900.
    r.sim->feed_player_prime_spirit(r.player, 100, kPmNow - 1000);
    EXPECT_EQ(r.men().prime_spirit_until_s, kPmNow + 160) << "added to the later end";

    // A cat and a raven forage; feeding turns them home.
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 3, kPetRibcageCat, true));
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 2, kPetGraveyardRaven, true));
    // Called directly, this sends the pets out even though the spirit still runs to kPmNow + 160.
    r.sim->expire_player_prime_spirit(r.player, kPmNow);
    ASSERT_EQ(r.roamers_in_state(pet_roamer_state::kForaging).size(), 2u);
    // The ribcage is taken meanwhile: the cat will use socket 0.
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 3, kPetTombSpider, true));
    // 259200 s is three days. The feeding turns the foragers round at once, but they stay in the
    // roamer list until they have walked home.
    r.sim->feed_player_prime_spirit(r.player, 259200, kPmNow);
    ASSERT_EQ(r.roamers_in_state(pet_roamer_state::kReturning).size(), 2u);
    EXPECT_EQ(r.sim->pet_roamers[0].pet_mode, 0);
    // The raven (the first to leave) starts far away: it runs at 7.6 m/s.
    ASSERT_EQ(r.sim->pet_roamers[0].species, kPetGraveyardRaven);
    // Only the raven is moved. The cat stays near the owner, so the two get home at different
    // times.
    r.sim->pet_roamers[0].position = kPmSpot + Vec3{30.0f, 0.0f, 0.0f};
    r.sim->step_pet_menagerie(true);
    const auto back = r.roamers_in_state(pet_roamer_state::kReturning);
    ASSERT_EQ(back.size(), 2u);
    // One run at 7.6 m/s for 4/60 s covers about 0.51 m, straight along x because the owner stands
    // due west of the raven.
    EXPECT_NEAR(back[0]->position.x, kPmSpot.x + 30.0f - 7.6f * 4.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(back[0]->velocity.x, back[0]->velocity.z), 7.6f, 1e-4f);
    // The 30 m take about 4 s, or some 60 runs, so 120 leave ample room. The loop stops as soon as
    // both pets have left the list.
    for (int i = 0; i < 120 && !r.sim->pet_roamers.empty(); ++i) r.sim->step_pet_menagerie(true);
    EXPECT_TRUE(r.sim->pet_roamers.empty());
    // The mask drops the flag bits, which share the byte with the species.
    EXPECT_EQ(r.men().perches[0].first & kPerchSpeciesMask, kPetRibcageCat) << "its home socket was taken";
    EXPECT_EQ(r.men().perches[2].first & kPerchSpeciesMask, kPetGraveyardRaven) << "home on the right shoulder";
    EXPECT_NE(r.men().perches[2].first & kPerchPresent, 0);
}

TEST(PetMenagerie, SandboxKeepsSpiritsAndShowsPrimeCompanions) {
    PetRegion r;
    r.sim->local_sandbox = 1;
    r.men().ground_roamers = {kPetRibcageCat, kPetPirateParrot};
    // The spirit was never fed, yet in the sandbox the step does not expire it, and both pets keep
    // following.
    r.sim->step_pet_menagerie(true);
    EXPECT_FALSE(r.men().prime_spirit_expired);
    EXPECT_EQ(r.roamers_in_state(pet_roamer_state::kFollowing).size(), 2u);
    r.sim->local_sandbox = 0;
    // The same state without the sandbox flag: the step now expires the spirit and moves both pets
    // out of ground_roamers into foraging entries.
    r.sim->step_pet_menagerie(true);
    EXPECT_TRUE(r.men().ground_roamers.empty()) << "outside the sandbox they forage";
    EXPECT_EQ(r.roamers_in_state(pet_roamer_state::kForaging).size(), 2u);
}

TEST(PetMenagerie, AFullRoamerListKeepsForagersAwayUntilFed) {
    PetRegion r;
    GroundPetRoamerNet other;
    // The entries belong to another owner, so they use up the room without counting as this
    // player's pets, and his feeding does not call them home.
    other.owner_id = 999;
    other.pet_state = pet_roamer_state::kForaging;
    r.sim->pet_roamers.assign(48, other);
    ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, 3, kPetRibcageCat, true));
    r.sim->expire_player_prime_spirit(r.player, kPmNow);
    // At 48 entries the list takes no more. The cat has left its perch but gets no entry, so
    // away_roamers keeps its species and the pet is not lost.
    EXPECT_EQ(r.sim->pet_roamers.size(), 48u);
    EXPECT_EQ(r.men().away_roamers, (std::vector<PetSpecies>{kPetRibcageCat}));
    // An away pet has no position to walk home from, so feeding moves it straight from
    // away_roamers to ground_roamers.
    r.sim->feed_player_prime_spirit(r.player, 259200, kPmNow);
    EXPECT_TRUE(r.men().away_roamers.empty());
    EXPECT_EQ(r.men().ground_roamers, (std::vector<PetSpecies>{kPetRibcageCat})) << "a companion now";
}

TEST(PetMenagerie, CompanionCapsAndTheFightRing) {
    // Five ground roamers: three shown in ordinary places, all five aboard a ship.
    for (const bool aboard : {false, true}) {
        SCOPED_TRACE(aboard);
        PetRegion r;
        // Species may repeat: the list is one entry per pet, and the cap counts entries, not
        // kinds.
        r.men().ground_roamers = {0, 1, 2, 0, 1};
        // No ship with id 77 is made here. The id on the owner is enough to lift the cap, and it
        // is copied to each companion.
        if (aboard) r.owner->state.parent_ship_id = 77;
        r.sim->step_pet_menagerie(true);
        EXPECT_EQ(r.sim->pet_roamers.size(), aboard ? 5u : 3u);
        for (const GroundPetRoamerNet& p : r.sim->pet_roamers) {
            EXPECT_EQ(p.parent_ship_id, aboard ? 77u : 0u);
            // The pointer difference is the entry's index, so companion i has id base + i. Five
            // companions use offsets 0 to 4 of the 32 in the owner's block.
            EXPECT_EQ(p.id, 1000 + 32 * (r.player % 32) + (&p - r.sim->pet_roamers.data()));
        }
    }
    // A fight within 12 m: companions 0 and 2 hide on the owner, 1 heads for the 13.8 m ring.
    PetRegion r;
    r.men().ground_roamers = {0, 1, 2};
    ArenaSim::CombatantSlot& foe = place_player(*r.sim, 5, kPmSpot + Vec3{11.9f, 0.0f, 0.0f});
    // Being near is not enough for a fight: the other combatant must also be in an attack phase,
    // here the windup.
    cf::enter_phase(foe.state, sf::kPhaseWindup, 1.0f);
    r.sim->step_pet_menagerie(true);
    ASSERT_EQ(r.sim->pet_roamers.size(), 3u);
    // A reference to the list itself, not to its elements, so p[1] still reads the current entry
    // after the later steps.
    const auto& p = r.sim->pet_roamers;
    EXPECT_EQ(p[0].pet_state, pet_roamer_state::kHiding);
    EXPECT_EQ(p[2].pet_state, pet_roamer_state::kHiding);
    EXPECT_EQ(p[0].position, kPmSpot);
    EXPECT_EQ(p[1].pet_state, pet_roamer_state::kGuarding);
    // Still inside 12.5 m after its first leg: placed on the 13 m ring, then on to 13.8 m.
    const float a = 2.0f * kPi / 3.0f;
    // Companion 1 of 3 stands at 2 pi * 1/3, or 120 degrees. With cosine -0.5 its x is 40 - 6.5 =
    // 33.5, and its z is about -30 + 11.26 = -18.74.
    EXPECT_NEAR(p[1].position.x, kPmSpot.x + 13.0f * std::cos(a), 1e-3f);
    EXPECT_NEAR(p[1].position.z, kPmSpot.z + 13.0f * std::sin(a), 1e-3f);
    // Two more runs cover the 0.8 m between the rings, and the pet stays on guard once it has
    // arrived.
    r.sim->step_pet_menagerie(true);
    r.sim->step_pet_menagerie(true);
    EXPECT_NEAR(p[1].position.x, kPmSpot.x + 13.8f * std::cos(a), 1e-3f);
    EXPECT_NEAR(p[1].position.z, kPmSpot.z + 13.8f * std::sin(a), 1e-3f);
    EXPECT_EQ(p[1].pet_state, pet_roamer_state::kGuarding);
    // The foe 12.1 m off is no fight: they follow.
    foe.state.pos = kPmSpot + Vec3{12.1f, 0.0f, 0.0f};
    // The foe is still in its windup; only the distance has changed, from 11.9 m to 12.1 m, so the
    // 12 m limit alone ends the fight.
    r.sim->step_pet_menagerie(true);
    EXPECT_EQ(r.sim->pet_roamers[0].pet_state, pet_roamer_state::kFollowing);
}

TEST(PetMenagerie, PerchBitsAndActivities) {
    // One pet in one socket with up to one disturbance near. The bits are those wanted on top of
    // the species, the activity is the plain number before it is shifted into the second byte.
    struct Case {
        const char* name;
        PetSpecies species;
        PetPerchSocket socket;
        bool trap, grudge_near, fight;
        uint8_t want_first_bits;   // above the species
        uint8_t want_activity;
    };
    // The spider rows differ by one thing at a time: the same pet has activity 0 in socket 1 and
    // 10 in socket 3, and a near trap turns that 10 into 1.
    const Case cases[] = {
        {"spider, quiet", kPetTombSpider, 1, false, false, false, kPerchPresent, 0},
        {"spider in the ribcage", kPetTombSpider, 3, false, false, false, kPerchPresent, 10},
        {"spider near an armed trap", kPetTombSpider, 3, true, false, false, kPerchPresent, 1},
        {"mouse", kPetCryptMouse, 0, false, false, false, kPerchPresent, 2},
        {"fed cat with a grudge near", kPetRibcageCat, 3, false, true, false, kPerchPresent | kPerchGrudgeNear, 7},
        {"cat in a fight", kPetRibcageCat, 3, false, false, true, kPerchPresent | kPerchFightNear, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PetRegion r;
        // Fed first, because an unfed cat would leave its perch in the step and there would be no
        // bits to read.
        r.sim->feed_player_prime_spirit(r.player, 259200, kPmNow);
        ASSERT_TRUE(r.sim->set_player_pet_perch(r.player, c.socket, c.species, true));
        // The low three bits hold the marker and the rest the activity, so this is 7 + 40 = 47.
        // Both parts are stale on purpose: the step must replace the 5 and turn the 7 into 0.
        r.men().perches[c.socket].second = 7 | (5 << 3);  // marker 7 reads as 0
        if (c.trap) {
            TrapNet t;
            t.state = 0;
            t.pos = kPmSpot + Vec3{0.0f, 0.0f, 11.9f};
            r.sim->trap_nets.push_back(t);
        }
        // Someone stands 9.9 m off in all the cases, so the quiet rows also show that company
        // alone sets no bit.
        ArenaSim::CombatantSlot& other = place_player(*r.sim, 3, kPmSpot + Vec3{9.9f, 0.0f, 0.0f});
        if (c.grudge_near) r.sim->record_inter_player_pet_affinity(r.player, other.state.player_id, -45, false);
        if (c.fight) cf::enter_phase(other.state, sf::kPhaseRelease, 1.0f);
        r.sim->step_pet_menagerie(true);
        const PackedPerchSlot p = r.men().perches[c.socket];
        EXPECT_EQ(p.first, c.species + c.want_first_bits);
        // Nothing of the stale 47 may remain. For the spider in the ribcage the byte is 10 << 3 =
        // 80.
        EXPECT_EQ(p.second, c.want_activity << 3);
        // The same byte has to reach the owner's state, where the second byte of a socket is at 2
        // * socket + 1.
        EXPECT_EQ(r.owner->state.companion_bytes[2 * c.socket + 1], p.second);
    }
}

TEST(PetMenagerie, ResultsDoNotDependOnTheMapsOrder) {
    // Builds one crowd of six owners and returns the final roamer list. Slots and positions are
    // the same in both runs; only the order in which the menageries are created differs.
    auto run = [](bool reverse) {
        PetRegion r;
        std::vector<uint64_t> players;
        for (int i = 1; i < 6; ++i) {
            players.push_back(place_player(*r.sim, i, kPmSpot + Vec3{1.5f * i, 0.0f, 0.0f}).state.player_id);
        }
        players.push_back(r.player);
        if (reverse) std::reverse(players.begin(), players.end());
        // This loop fixes the order of creation. The unfed cats leave at the first step, where
        // they draw ids from one shared counter, so walking the owners in map order would give
        // them different ids.
        for (uint64_t p : players) {
            r.sim->set_player_pet_perch(p, 3, kPetRibcageCat, true);
            r.sim->ensure_player_menagerie(p).first.ground_roamers = {kPetWharfRat, kPetCryptMouse};
        }
        r.sim->step_pet_menagerie(true);
        for (int i = 0; i < 20; ++i) r.sim->step_pet_menagerie(true);
        return r.sim->pet_roamers;
    };
    // Compares the whole lists, so the order of the entries has to match as well as their
    // contents.
    EXPECT_EQ(run(false), run(true));
}

}  // namespace
}  // namespace tw
