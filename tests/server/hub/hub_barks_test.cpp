// The hub's barks: wildlife calls heard near a creature event and the
// merchants' call-outs every 22 s.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/wildlife_merchant_lines.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/arena_stations.h"

namespace tw {
namespace {

constexpr long long kBarkNow = 1700000000;
// Both join in every test, so a line relayed to the distant one shows up as a second relay.
constexpr uint64_t kBarkNear = 41, kBarkFar = 42;

struct BarkFixture {
    RegionManager hub{0};
    BarkFixture() {
        for (uint64_t p : {kBarkNear, kBarkFar}) hub.add_player(p, 1, "Listener", false);
    }
    ArenaSim& home() { return *hub.region_sim(kHubRegionId); }
    // Moves a joined player's combatant and takes it off any ship. FAIL leaves only this function,
    // so the calling test runs on after a missing combatant.
    void place(uint64_t p, const Vec3& at) {
        for (ArenaSim::CombatantSlot& s : home().slots) {
            if (s.active != 1 || s.state.player_id != p) continue;
            s.state.pos = at;
            s.state.parent_ship_id = 0;
            return;
        }
        FAIL() << "no combatant for " << p;
    }
    // Empties the hub's queue as it returns it; a bare call therefore throws away lines left from
    // joining or earlier steps.
    std::vector<RegionManager::PlayerChatRelay> relays() { return std::exchange(hub.chat_relays, {}); }
    // A creature event at the point, one hub step, and the lines relayed.
    std::vector<RegionManager::PlayerChatRelay> call(const Vec3& at, CombatEventKind kind) {
        // Without this, older lines would be counted as answers to the event.
        relays();
        CombatEventMsg e{};
        e.kind = kind;
        e.pos = at;
        home().events.push_back(e);
        hub.step(kBarkNow);
        return relays();
    }
};

TEST(HubBarks, MerchantsCallToThoseNearAlternatingLineAndBoast) {
    BarkFixture f;
    f.place(kBarkNear, kHomeIsleMerchants[0].position + Vec3{3.0f, 0.0f, 0.0f});
    f.place(kBarkFar, kHomeIsleMerchants[0].position + Vec3{30.0f, 0.0f, 0.0f});
    f.relays();
    // Sets the timer at its full period, so the very next step makes a call-out instead of some
    // 1300 steps later.
    f.hub.bark_timer = 22.0;
    f.hub.step(kBarkNow);
    auto out = f.relays();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].player_id, kBarkNear);
    EXPECT_EQ(out[0].relay.channel, ChatChannel::Styled);
    EXPECT_EQ(out[0].relay.flags, kChatRelayBubble);
    EXPECT_EQ(out[0].relay.sender_region_id, kHubRegionId);
    EXPECT_EQ(out[0].relay.sender_name, "Arena Quartermaster");
    const std::string first_line = out[0].relay.text;
    EXPECT_FALSE(first_line.empty());
    // Counts call-outs, not listeners, and picks the next merchant and line.
    EXPECT_EQ(f.hub.bark_counter, 1u);
    // The fourth call is the first merchant's again, and a boast about armour.
    f.hub.bark_counter = 3;
    f.hub.bark_timer = 22.0;
    f.hub.step(kBarkNow);
    out = f.relays();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].relay.sender_name, "Arena Quartermaster");
    const ArenaSim& r = f.home();
    // Counter 3 gives merchant 3 mod 3 = 0 again, and 3 + 1 is even, so a boast is due. The number
    // passed for the boast is the counter after the call, 4.
    EXPECT_EQ(out[0].relay.text, evaluate_living_human_narcissist_bark(*r.find_player_combatant(kBarkNear), 4));
    EXPECT_NE(out[0].relay.text, first_line);
    // Between call-outs nothing is said.
    f.hub.step(kBarkNow);
    EXPECT_TRUE(f.relays().empty());
}

// Call-out c (counted from 0) is merchant c mod 3 with line c mod 6 when c + 1
// is odd, the lines exactly as the merchants say them.
TEST(HubBarks, TheMerchantsLinesInTurn) {
    // The escapes are the UTF-8 bytes of a long dash. A hex escape takes in every hex digit that
    // follows it, so the space after \x94 must stay.
    const char* const want[6] = {
        "Step to the Chest, bones \xE2\x80\x94 every Stand and Vault shares one bottomless stitch!",
        "Visored Gothic Plate turns sword-cleave aside, though a Crypt Maul still rings the skull!",
        "Bind an Exit Chest at the Tavern if the deep strata turn ugly \xE2\x80\x94 press [H] to climb in your Sack!",
        "Cold-iron plates weigh down Aether weaves; stitch Linen if you cast Void-Lance!",
        "Port Trade stays on [/2] down by the quays \xE2\x80\x94 keep steel and wagers inside the Stone Ring!",
        "Test any blade at my rack before you weigh anchor from Fjord Port!",
    };
    for (size_t i = 0; i < 6; ++i) EXPECT_STREQ(kQuartermasterBarks[i], want[i]) << i;
    struct Case { uint32_t counter; const char* merchant; size_t line; };
    for (const Case& c : std::initializer_list<Case>{{0, "Arena Quartermaster", 0},
                                                     {2, "Cove Black-MarketFence", 2},
                                                     {4, "Fjord Port Quartermaster", 4},
                                                     {6, "Arena Quartermaster", 0},
                                                     {8, "Cove Black-MarketFence", 2}}) {
        SCOPED_TRACE(c.counter);
        // A new hub for each case, so no timer or counter carries over.
        BarkFixture f;
        f.place(kBarkNear, kHomeIsleMerchants[c.counter % 3].position + Vec3{2.0f, 0.0f, 0.0f});
        f.place(kBarkFar, Vec3{-20.0f, 60.0f, -70.0f});
        f.relays();
        f.hub.bark_counter = c.counter;
        f.hub.bark_timer = 22.0;
        f.hub.step(kBarkNow);
        const auto out = f.relays();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].relay.sender_name, c.merchant);
        EXPECT_EQ(out[0].relay.text, want[c.line]);
    }
}

TEST(HubBarks, ACreatureCallReachesThoseWithinSixteenMetresOncePerRest) {
    BarkFixture f;
    // The listeners differ from this point only along x, so their distances are exactly 15 and 17
    // m, one on each side of the limit.
    const Vec3 at{-20.0f, 60.0f, -70.0f};
    f.place(kBarkNear, at + Vec3{15.0f, 0.0f, 0.0f});
    f.place(kBarkFar, at + Vec3{17.0f, 0.0f, 0.0f});
    auto out = f.call(at, CombatEventKind::CrowsStartled);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].player_id, kBarkNear);
    EXPECT_EQ(out[0].relay.channel, ChatChannel::Familiar);
    EXPECT_EQ(out[0].relay.flags, 4);  // no spirit pet to translate it
    EXPECT_EQ(out[0].relay.sender_name, "Carrion Crow");
    // A second call at once finds the listener still resting.
    EXPECT_TRUE(f.call(at, CombatEventKind::WildlifeDisturbed).empty());
}

// Steps four consecutive ticks, which covers every remainder of the tick by four, so the echo must
// come exactly once wherever the run begins.
TEST(HubBarks, AListenersPerchedRavenEchoesItsDreamOnceInFourCalls) {
    BarkFixture f;
    const Vec3 at{-20.0f, 60.0f, -70.0f};
    f.place(kBarkNear, at + Vec3{2.0f, 0.0f, 0.0f});
    f.place(kBarkFar, at + Vec3{40.0f, 0.0f, 0.0f});
    PlayerPetMenagerieState& pets = f.home().ensure_player_menagerie(kBarkNear).first;
    AdventureEpisode soaked;
    soaked.kind = adventure_episode_kind::kSoaked;
    soaked.who = "a rogue wave";
    // A single kept episode leaves no choice of dream, so the expected suffix can be built in
    // advance with the same formatter.
    pets.dream.kept = {soaked};
    const std::string echo = " (Echoes: " + soaked.format_compact_clause() + ")";
    // Four ticks clear of the pets' own pass (once a second), which may set
    // the raven to an activity in which it does not listen.
    f.home().pet_step_hz = 1;
    f.home().tick = 6010;
    int echoes = 0, translated = 0;
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(call);
        // Written again on each round in case the previous step changed the perch, then copied to
        // the combatant's slot by the sync below.
        pets.perches[0] = PackedPerchSlot{static_cast<uint8_t>(kPerchPresent | 5), 0};  // an awake Graveyard Raven
        for (ArenaSim::CombatantSlot& s : f.home().slots)
            if (s.active == 1 && s.state.player_id == kBarkNear) f.home().sync_slot_pet_perches(s);
        // Puts the last bark 100 s before the hub's clock began, so the listener's rest is over
        // for every call.
        f.hub.find_session(kBarkNear)->last_spirit_bark_at = -100.0;
        const auto out = f.call(at, CombatEventKind::CrowsStartled);
        ASSERT_EQ(out.size(), 1u);
        // Flags 0 mark a translated call; a listener without a pet gets 4.
        translated += out[0].relay.flags == 0 ? 1 : 0;
        const std::string& line = out[0].relay.text;
        // Tests whether the line ends with the echo. The length test must come first: on a shorter
        // line the unsigned subtraction would wrap and `compare` would throw.
        echoes += line.size() > echo.size() && line.compare(line.size() - echo.size(), echo.size(), echo) == 0 ? 1 : 0;
    }
    EXPECT_EQ(translated, 4);
    EXPECT_EQ(echoes, 1) << "one tick in four gives the echoing seed";
}

}  // namespace
}  // namespace tw
