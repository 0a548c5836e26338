/*
 * Exercises the hub's sea chart pinning for one player, along the path of a signed ticket and the
 * path without one. ChartTicket builds and signs a ticket, ChartPin::pin sends it to the hub, and
 * the tests read the result from the player's session and from the ocean region's copy. The
 * signing secret must equal the hub's, and both the session and the ocean region must exist before
 * the first pin, which SetUp sees to.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "server/hub/travel/region_ids.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/sessions/session_tickets.h"
#include "support/backed_player.h"

namespace tw {
namespace {

constexpr const char* kSecretSeaChartPin = "chart-secret-chart-secret-chart-secret";

int64_t unix_now_sea_chart_pin() { return static_cast<int64_t>(std::time(nullptr)); }

// The defaults make a ticket the hub accepts, so a test that changes one field knows that field
// caused a refusal.
struct ChartTicket {
    std::string sub = "w-1";
    std::string chart_id = "chart-7";
    uint8_t tier = 2;
    int32_t q = 5, r = -6;
    std::string seed = "isle-seed";
    // With 10 and 3600 the ticket expires 3590 s after signing.
    int64_t iat_ago_s = 10;
    int64_t lifetime_s = 3600;
    std::string secret = kSecretSeaChartPin;
    std::string kind = "delve";
    uint8_t max_players = 4;
    std::string boss;
    std::string guild = "g-1";
    // The clock is read at each call, so the time window is relative to the moment of signing and
    // not to when the struct was filled.
    std::string sign() const {
        const int64_t iat = unix_now_sea_chart_pin() - iat_ago_s;
        return sign_tw1c_chart_ticket(sub, chart_id, tier, q, r, seed, iat, iat + lifetime_s, secret, kind,
                                      max_players, boss, guild);
    }
};

// A hub with a backed player 1 (warrior "w-1") in the ocean's sight.
struct ChartPin : ::testing::Test {
    RegionManager hub{0};
    void SetUp() override {
        hub.ticket_secret = kSecretSeaChartPin;
        testing::admit_backed_player(hub, 1, "w-1");
        // A fatal failure in SetUp skips the test body, so no test runs against a player who is
        // not backed.
        ASSERT_TRUE(hub.sessions.at(1).vesk_backed);
        // ocean_pin dereferences this region without a null check, so it has to exist first.
        hub.ensure_ocean_region();
    }
    // With a ticket the other arguments stay zero or empty, so the claims a test reads back cannot
    // have come from the message.
    bool pin(const std::string& ticket, uint8_t tier = 0, int32_t q = 0, int32_t r = 0, const std::string& seed = "") {
        PinSeaChartMsg m{};
        m.chart_ticket = ticket;
        m.pin_kind = tier;
        m.chart_x = q;
        m.chart_y = r;
        m.label = seed;
        return hub.pin_sea_chart(1, m, 0);
    }
    const RegionManager::ActiveSeaChartPin& session_pin() { return hub.sessions.at(1).sea_chart_pin; }
    // Returns null when player 1 has no pin on the ocean. The pointer refers into the sim's own
    // container, so fetch it again after anything that may change the pins.
    const ArenaSim::PlayerChartPin* ocean_pin() {
        for (const auto& [pid, p] : hub.region_sim(kOceanRegionId)->chart_pins) {
            if (pid == 1) return &p;
        }
        return nullptr;
    }
};

TEST_F(ChartPin, SignedTicketPinsItsClaimsAndShowsThemOnTheOcean) {
    ChartTicket t;
    t.kind = "raid";
    t.max_players = 12;
    ASSERT_TRUE(pin(t.sign()));
    const auto& p = session_pin();
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.tier, 2);
    EXPECT_EQ(p.island_q, 5);
    EXPECT_EQ(p.island_r, -6);
    EXPECT_EQ(p.unlock_seed, "isle-seed");
    EXPECT_EQ(p.chart_id, "chart-7");
    EXPECT_EQ(p.guild_id, "g-1");
    EXPECT_GT(p.expires_at, unix_now_sea_chart_pin());
    EXPECT_EQ(p.raid, 1);
    EXPECT_EQ(p.max_players, 12);
    const ArenaSim::PlayerChartPin* o = ocean_pin();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->active, 1);
    // The ocean's kind holds the chart's tier, not raid or delve, and its x and z hold the
    // island's q and r.
    EXPECT_EQ(o->kind, 2);
    EXPECT_EQ(o->x, 5);
    EXPECT_EQ(o->z, -6);
}

TEST_F(ChartPin, PartySizeAndBossByChartKind) {
    struct Case {
        const char* kind;
        uint8_t claimed;
        const char* boss;
        uint8_t max_players;
        uint8_t boss_kind;
        uint8_t raid;
    };
    // Raids keep the claimed 10, 15 or 20 players, while a delve ends at 4 whether it claimed 1 or
    // 20. Boss number 0 stands for talos on a raid and for no boss on a delve, so it must be read
    // together with raid.
    const Case cases[] = {
        {"raid", 20, "bone_hydra", 20, 1, 1},
        {"raid", 10, "lich_emperor", 10, 2, 1},
        {"raid", 15, "talos", 15, 0, 1},
        {"delve", 1, "", 4, 0, 0},
        {"delve", 20, "bone_hydra", 4, 0, 0},  // a delve chart carries no boss
    };
    // Each round pins the same chart id again on the same hub, so pinning alone must not mark a
    // chart as used.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.claimed));
        ChartTicket t;
        t.kind = c.kind;
        t.max_players = c.claimed;
        t.boss = c.boss;
        ASSERT_TRUE(pin(t.sign()));
        EXPECT_EQ(session_pin().max_players, c.max_players);
        EXPECT_EQ(session_pin().boss_kind, c.boss_kind);
        EXPECT_EQ(session_pin().raid, c.raid);
    }
}

TEST_F(ChartPin, RefusedTicketsLeaveThePinAsItWas) {
    ChartTicket held;
    // Differs from the default "chart-7" carried by most refused tickets, so a pin replaced by
    // mistake would show.
    held.chart_id = "chart-held";
    ASSERT_TRUE(pin(held.sign()));
    hub.used_chart_ids.insert("chart-used");
    struct Case {
        const char* name;
        ChartTicket t;
    };
    std::vector<Case> cases;
    ChartTicket t;
    t.sub = "w-2";
    cases.push_back({"another warrior's chart", t});
    // Start again from the defaults, so that each case has a single reason to be refused.
    t = ChartTicket{};
    t.chart_id = "chart-used";
    cases.push_back({"a chart already used", t});
    t = ChartTicket{};
    t.secret = "another-secret-another-secret-another";
    cases.push_back({"wrong signature", t});
    t = ChartTicket{};
    // Issued 7200 s ago for 3600 s, so it ended an hour ago.
    t.iat_ago_s = 7200;
    cases.push_back({"expired", t});
    t = ChartTicket{};
    t.chart_id = "";
    cases.push_back({"no chart id", t});
    t = ChartTicket{};
    t.lifetime_s = 3 * 24 * 3600;
    cases.push_back({"lifetime above the cap", t});
    for (const Case& c : cases) {
        EXPECT_FALSE(pin(c.t.sign())) << c.name;
        EXPECT_EQ(session_pin().chart_id, "chart-held") << c.name;
    }
    EXPECT_FALSE(pin("tw1c.garbage.sig")) << "malformed";
    EXPECT_EQ(session_pin().chart_id, "chart-held");
}

TEST_F(ChartPin, NoTicketSecretOrGuestMeansNoSignedPin) {
    ChartTicket t;
    const std::string ticket = t.sign();
    hub.sessions.at(1).vesk_backed = false;
    EXPECT_FALSE(pin(ticket)) << "the chart's subject must be a verified warrior";
    // Restored so that the second refusal can come only from the cleared secret.
    hub.sessions.at(1).vesk_backed = true;
    hub.ticket_secret.clear();
    EXPECT_FALSE(pin(ticket));
    EXPECT_EQ(session_pin().active, 0);
}

TEST_F(ChartPin, WithoutATicketOnlyAHeldChartOrTheSandboxPins) {
    EXPECT_FALSE(pin("", 1, 3, 4, "seed")) << "a public server pins no chart the player does not hold";
    RegionManager::ActiveSeaChartPin held{};
    held.tier = 1;
    held.island_q = 3;
    held.island_r = 4;
    held.unlock_seed = "seed";
    // The message built by pin carries no party size, so reading 20 back shows that the pin was
    // filled from the held chart.
    held.max_players = 20;
    hub.sessions.at(1).held_charts.push_back(held);
    EXPECT_FALSE(pin("", 1, 3, 4, "other")) << "seed must match";
    ASSERT_TRUE(pin("", 1, 3, 4, "seed"));
    EXPECT_EQ(session_pin().active, 1);
    EXPECT_EQ(session_pin().max_players, 20);

    // The sandbox needs no held chart but still bounds the message: kind 7 becomes tier 3, boss 5
    // becomes 2 and a raid party of 3 becomes 10.
    hub.local_sandbox = true;
    PinSeaChartMsg m{};
    m.pin_kind = 7;
    m.chart_x = -2;
    m.chart_y = 9;
    m.label = "sand";
    m.raid = true;
    m.raid_boss = 5;
    m.raid_party_cap = 3;
    ASSERT_TRUE(hub.pin_sea_chart(1, m, 0));
    EXPECT_EQ(session_pin().tier, 3);
    EXPECT_EQ(session_pin().boss_kind, 2);
    EXPECT_EQ(session_pin().max_players, 10);
    EXPECT_TRUE(session_pin().chart_id.empty());
    // The sandbox does not lift the need for a session.
    EXPECT_FALSE(hub.pin_sea_chart(99, m, 0)) << "no session";
}

}  // namespace
}  // namespace tw
