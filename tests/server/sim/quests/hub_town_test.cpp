// The harbour town's NPCs and workers, outlaw brands, emote barks and the
// small per-player setters the hub calls.
#include <gtest/gtest.h>

#include <string>

#include "server/sim/quests/quest_site.h"
#include "server/sim/region_test_support.h"
#include "shared/protocol/ship_fields.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Finds the first active slot with exactly this name, or null. One side is made a std::string so
// that the characters are compared and not two addresses.
const ArenaSim::CombatantSlot* ht_find(const ArenaSim& sim, const char* name) {
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active == 1 && std::string(s.state.name) == name) return &s;
    }
    return nullptr;
}

TEST(HubTown, TheTownIsPopulatedOnceInTheHubOnly) {
    auto sim = make_region();
    sim->set_arena(ArenaId::GraveyardHub);
    // The counts below take in all active slots marked reclaim_any, so other bots are cleared out
    // first. The stockpile is emptied for the same reason: what it holds later must come from the
    // spawn call.
    sim->remove_all_bots();
    sim->rts_stockpile = {};
    sim->spawn_hub_town_npcs();
    int town = 0;
    for (const ArenaSim::CombatantSlot& s : sim->slots) town += (s.active == 1 && s.reclaim_any == 1) ? 1 : 0;
    EXPECT_EQ(town, 11) << "eight NPCs and three harbour workers";
    // The town is already there, so this call must leave the count at 11. The worker and stockpile
    // checks further down also run after it.
    sim->spawn_hub_town_npcs();
    int again = 0;
    for (const ArenaSim::CombatantSlot& s : sim->slots) again += (s.active == 1 && s.reclaim_any == 1) ? 1 : 0;
    EXPECT_EQ(again, town) << "a second call does not duplicate the town";

    // What a spawned NPC must look like. The floats are compared exactly, because the values are
    // passed through and not computed.
    struct Row {
        const char* name;
        Vec3 pos;
        float yaw;
        float tether;
        uint8_t race;
        bool sheathed;
    };
    const Row rows[] = {
        {"Rizezir Bones", kPirateRefugeBarkeepPos, 0.0f, 0.55f, 0, true},
        {"Harbor Watchman", {8.5f, 0.8f, 55.5f}, kPi, 1.8f, 1, false},
        {"Town Gate Guard", {21.5f, 0.8f, 45.5f}, -kPi / 2.0f, 1.8f, 1, false},
        {"Cartographer Morrow", kQuestNpcMorrowPos, -kPi / 2.0f, 0.65f, 0, true},
        {"Risen Ferryman", kQuestNpcFerrymanPos, 0.4f, 0.85f, 0, true},
        {"Quay Mason Rattles", {-22.5f, 0.85f, 53.5f}, 0.5f, 2.4f, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ArenaSim::CombatantSlot* s = ht_find(*sim, r.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->state.pos, r.pos);
        EXPECT_EQ(s->state.yaw, r.yaw);
        EXPECT_EQ(s->leash_radius, r.tether);
        // Respawn point and post are the same, so a fallen NPC comes back to where it belongs.
        EXPECT_EQ(s->fixed_respawn_pos, r.pos);
        EXPECT_EQ(s->max_hp, 200.0f);
        EXPECT_EQ(s->disposition, static_cast<uint8_t>(NpcDisposition::Friendly));
        EXPECT_EQ(sf::lineage(s->state), r.race);
        EXPECT_EQ(sf::sheathed(s->state) != 0, r.sheathed);
        EXPECT_NE(cf::status_flags(s->state) & cf::kStatusGrounded, 0);
    }
    const ArenaSim::CombatantSlot* mason = ht_find(*sim, "Quay Mason Rattles");
    EXPECT_EQ(mason->state.main_weapon, 2);
    EXPECT_EQ(mason->state.team, 2);
    // The lookup uses the name as stored: these are exactly 19 characters, 4 + 9 + 4 letters and
    // two spaces.
    EXPECT_NE(ht_find(*sim, "Cove Carpenter Marr"), nullptr)
        << "names are cut to 19 characters";
    int workers = 0;
    for (const RtsWorkerSnapshotNet& w : sim->rts_workers) workers += w.role == 3 ? 1 : 0;
    EXPECT_EQ(workers, 3);
    // One helping of stock after two spawn calls. Had the second call added its own, the first
    // number would be 240.
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{120, 80, 40}));

    auto crypt = make_region();
    crypt->set_arena(ArenaId::PersonalCrypt);
    crypt->remove_all_bots();
    // The same call in another arena, again with the bots removed, must spawn no townsfolk.
    crypt->spawn_hub_town_npcs();
    EXPECT_EQ(ht_find(*crypt, "Rizezir Bones"), nullptr);
}

TEST(HubTown, OutlawBrandsMarkTheShip) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
    // The brand is written to the ship the player stands on, so a real ship is needed, and
    // parent_ship_id must name it before the brand is set.
    const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0.0f, 5.0f, 0.0f}, 0.0f, ShipHullClass{});
    ASSERT_NE(ship, 0u);
    // Starts from a known 0, so that the 1 read later can only come from the brand.
    shipf::outlaw_crew(sim->find_ship(ship)->net) = 0;
    s.state.parent_ship_id = ship;
    sim->set_player_outlaw_state(s.state.player_id, 2, 350);
    EXPECT_EQ(s.outlaw_state, 2);
    EXPECT_EQ(s.outlaw_bounty, 350u);
    EXPECT_EQ(shipf::outlaw_crew(sim->find_ship(ship)->net), 1);
    sim->set_player_outlaw_state(s.state.player_id, 0, 0);
    EXPECT_EQ(shipf::outlaw_crew(sim->find_ship(ship)->net), 0) << "until the brand is cleared";
    // Player id 0 matches nobody: the brand of the only player stays at 0.
    sim->set_player_outlaw_state(0, 3, 1);
    EXPECT_EQ(s.outlaw_state, 0);
}

TEST(HubTown, EmoteBarksAreCleanedAndRateLimited) {
    struct Case {
        const char* text;
        const char* want;  // null: refused
    };
    // The rows cover, in order, runs of spaces, the limit of six words, text with nothing
    // printable left, bytes outside ASCII, and the length limit, which may cut a word in two. Text
    // that ends up empty is refused, not sent as a blank bark.
    const Case cases[] = {
        {"  ahoy   there  mates ", "ahoy there mates"},
        {"one two three four five six seven eight", "one two three four five six"},
        {"\x01\x02\x1F\x7F", nullptr},
        {"caf\xC3\xA9 open", "caf open"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbb", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
        // Setting up the region and the player may leave events behind; the size check below must
        // count the bark alone.
        sim->events.clear();
        EXPECT_EQ(sim->trigger_emote_bark(s.state.player_id, c.text), c.want != nullptr);
        if (c.want == nullptr) continue;
        ASSERT_EQ(sim->events.size(), 1u);
        EXPECT_EQ(sim->events[0].kind, CombatEventKind::SpokenLine);
        EXPECT_EQ(sim->events[0].text, c.want);
        EXPECT_EQ(s.emote_bark_cooldown_s, 3.5f);
        EXPECT_NE(cf::status_flags(s.state) & cf::kStatusGestureRaise, 0);
        EXPECT_FALSE(sim->trigger_emote_bark(s.state.player_id, "again")) << "the bark timer runs";
    }
    // A new region without a running bark timer, so the refusals below come from the warrior's
    // state and not from the cooldown.
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
    // Bit 2 of missing_bones stands for the skull.
    s.state.missing_bones = 1u << 2;
    EXPECT_FALSE(sim->trigger_emote_bark(s.state.player_id, "no skull")) << "no skull, no bark";
    // The skull is put back before the phase changes, so that being downed is the only reason left
    // to refuse.
    s.state.missing_bones = 0;
    s.state.phase = CombatPhase::Downed;
    EXPECT_FALSE(sim->trigger_emote_bark(s.state.player_id, "down"));
    EXPECT_FALSE(sim->trigger_emote_bark(0, "nobody"));
}

TEST(HubTown, CrewVoiceAndTombSetters) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
    const uint64_t p = s.state.player_id;
    sim->set_player_crew_id(p, 42);
    EXPECT_EQ(s.state.crew_id, 42u);
    sim->mark_player_voice_speaking(p);
    EXPECT_EQ(sf::voice_speaking(s.state), 1);
    EXPECT_EQ(s.voice_speaking_s, 0.3f);
    // Set beforehand to show that sealing a new tomb takes back an earlier claim.
    sim->sealed_tomb_claimed = 1;
    sim->set_sealed_tomb("a", "b", "c");
    EXPECT_EQ(sim->sealed_tomb_a, "a");
    EXPECT_EQ(sim->sealed_tomb_claimed, 0);
    sim->set_player_tomb_eligibility(p, true);
    EXPECT_EQ(s.tomb_eligible, 1);
    // Id 0 must not reach the real player, whose eligibility stays as set above.
    sim->set_player_tomb_eligibility(0, false);
    EXPECT_EQ(s.tomb_eligible, 1);
}

}  // namespace
}  // namespace tw
