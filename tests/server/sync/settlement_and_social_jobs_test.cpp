#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/sync/sync_test_util.h"
#include "server/sync/vesk_sync_worker.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using test::wait_until;

constexpr const char* kSecretSettlementAndSocialJobs = "social-secret";

// Returns a request the queue accepts as it stands, so each refusal case has to break just one
// field. The id is also part of the key: trade(2) carries "trade:2:3", so settlements with
// different ids never share a key.
TradeSettleRequest trade(uint32_t id = 1) {
    TradeSettleRequest q;
    q.trade_id = id;
    q.trade_revision = 3;
    q.idempotency_key = "trade:" + std::to_string(id) + ":3";
    // The space and the slash are there to be escaped: the exact request below expects
    // world%201%2Fx.
    q.world_id = "world 1/x";
    q.warrior_a_id = "a";
    q.warrior_b_id = "b";
    q.gold_from_a = 10;
    // Vaults are ready-made JSON text. They go into the body as arrays, not as quoted strings,
    // which is why the queue insists on one whole array.
    q.vault_a = "[]";
    q.vault_b = R"([{"category":1}])";
    return q;
}

TEST(TradeSettleQueue, Refusals) {
    VeskSyncWorker w;
    EXPECT_FALSE(w.enqueue_trade_settle(trade())) << "not running";
    // With the flag set but start() not called, enqueueing is allowed and nothing takes jobs out,
    // so the capacity count further down is exact.
    w.running.store(true);
    struct Case {
        const char* what;
        void (*edit)(TradeSettleRequest&);
    };
    // The vault case starts with [ and ends with ], yet its first array closes at once and the
    // rest would add a second goldFromA to the body. The key case holds a CR LF, which would end
    // the Idempotency-Key header and begin another one.
    const Case cases[] = {
        {"trade id 0", [](TradeSettleRequest& q) { q.trade_id = 0; }},
        {"no key", [](TradeSettleRequest& q) { q.idempotency_key.clear(); }},
        {"no warrior A", [](TradeSettleRequest& q) { q.warrior_a_id.clear(); }},
        {"A equals B", [](TradeSettleRequest& q) { q.warrior_b_id = "a"; }},
        {"empty vault", [](TradeSettleRequest& q) { q.vault_b.clear(); }},
        {"negative gold", [](TradeSettleRequest& q) { q.gold_from_b = -5; }},
        {"vault not one array", [](TradeSettleRequest& q) { q.vault_a = R"([],"goldFromA":999999,"x":[])"; }},
        {"key breaks the header", [](TradeSettleRequest& q) { q.idempotency_key = "k\r\nX-Evil: 1"; }},
    };
    for (const Case& c : cases) {
        TradeSettleRequest q = trade();
        c.edit(q);
        EXPECT_FALSE(w.enqueue_trade_settle(q)) << c.what;
    }
    // Exactly the cap must still fit, which also shows that none of the refused cases took up a
    // slot. Ids start at 1 because 0 is refused.
    for (uint32_t i = 1; i <= kTradeSettleQueueCap; ++i) ASSERT_TRUE(w.enqueue_trade_settle(trade(i)));
    EXPECT_FALSE(w.enqueue_trade_settle(trade(999))) << "queue full";
    w.running.store(false);
}

// For a duplicate the enqueue calls return true without adding anything, so true means that the
// job is queued, not that this call queued it.
TEST(SocialJobQueues, VoiceAndCrewDuplicates) {
    VeskSyncWorker w;
    w.running.store(true);
    // The last argument picks the queue: true goes to voice_initial_jobs, false to
    // voice_refresh_jobs.
    EXPECT_TRUE(w.enqueue_voice_mute_check(1, "w", "", true));
    EXPECT_TRUE(w.enqueue_voice_mute_check(1, "w", "world-1", true));
    EXPECT_EQ(w.voice_initial_jobs.size(), 1u) << "an empty world id is world-1";
    EXPECT_TRUE(w.enqueue_voice_mute_check(1, "w", "", false));
    EXPECT_EQ(w.voice_refresh_jobs.size(), 1u) << "the two queues are searched apart";
    EXPECT_FALSE(w.enqueue_voice_mute_check(0, "w", "", true));
    EXPECT_TRUE(w.enqueue_crew_resolve(1, "ABC", ""));
    // The world plays no part in spotting a crew duplicate: this call is absorbed by the first
    // job, which keeps its own world-1 rather than taking "other".
    EXPECT_TRUE(w.enqueue_crew_resolve(1, "ABC", "other"));
    EXPECT_EQ(w.crew_jobs.size(), 1u);
    EXPECT_EQ(w.crew_jobs.front().world_id, "world-1");
    EXPECT_FALSE(w.enqueue_crew_resolve(1, "", ""));
    w.running.store(false);
}

TEST(FortressReadAnswer, Cases) {
    FortressLookupResult r;
    // A null fortress is a valid answer meaning there is none, so the parse succeeds with found
    // false. An object lacking a coordinate is a failed parse instead.
    EXPECT_TRUE(parse_fortress_read_json(R"({"fortress": null})", r));
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(parse_fortress_read_json(R"({"fortress":{"islandX":1}})", r)) << "no islandY";
    // The values lie outside their ranges to show the limits: gateHp -5 becomes 0, maxGateHp 0
    // becomes 1, 1500 ms becomes 1 s with the fraction dropped, and -3 ms becomes 0. Coordinates
    // may be negative, so -4 stays.
    ASSERT_TRUE(parse_fortress_read_json(
        R"({"fortress":{"islandX":-4,"islandY":9,"gateHp":-5,"maxGateHp":0,"warDeclaredByGuildId":"g2"},)"
        R"("warDeclaredActive":true,"warWindowStartsAtMs":1500,"warWindowEndsAtMs":-3,"alreadyPlundered":true})",
        r));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.island_x, -4);
    EXPECT_EQ(r.island_y, 9);
    EXPECT_EQ(r.gate_hp, 0);
    EXPECT_EQ(r.max_gate_hp, 1);
    EXPECT_EQ(r.declaring_guild_id, "g2");
    EXPECT_TRUE(r.war_declared_active);
    EXPECT_EQ(r.war_window_start_s, 1);
    EXPECT_EQ(r.war_window_end_s, 0);
    EXPECT_TRUE(r.already_plundered);
    EXPECT_FALSE(parse_fortress_read_json(R"({"f":1})", r)) << "ten characters or fewer";
}

// Members are destroyed in reverse order, so the worker goes before the backend it talks to.
struct SocialFixture : ::testing::Test {
    test::ScratchDir dir;
    stand_in::StandIn backend;
    VeskSyncWorker w;
    void SetUp() override {
        // Port 0 lets the system choose a free port, so the backend must be up before its port can
        // be put into the worker's URL.
        ASSERT_TRUE(backend.start(0, kSecretSettlementAndSocialJobs));
        ASSERT_TRUE(w.start("http://127.0.0.1:" + std::to_string(backend.port), kSecretSettlementAndSocialJobs, ""));
    }
};

TEST_F(SocialFixture, TradeSettlementRequestAndFinalRefusal) {
    ASSERT_TRUE(w.enqueue_trade_settle(trade()));
    std::vector<TradeSettleResult> got;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_trade_settles()) got.push_back(r);
        return !got.empty();
    }));
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].trade_revision, 3u);
    const auto sent = backend.take_fetch_requests();
    ASSERT_EQ(sent.size(), 1u);
    const std::string body =
        R"({"idempotencyKey":"trade:1:3","warriorAId":"a","warriorBId":"b","goldFromA":10,"goldFromB":0,)"
        R"("vaultA":[],"vaultB":[{"category":1}]})";
    // Comparing the whole text pins header order, escaping and length at once, and shows the same
    // key in the header and in the body.
    EXPECT_EQ(sent[0], "POST /api/internal/trades/settle?worldId=world%201%2Fx HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(backend.port) + "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nX-TW-Internal-Secret: " + kSecretSettlementAndSocialJobs +
                           "\r\nIdempotency-Key: trade:1:3\r\nConnection: close\r\n\r\n" + body);

    // 409 ends the settlement at once: one result with ok false, carrying the error text from the
    // answer's body.
    backend.set_answer("/api/internal/trades/settle", 409, R"({"error":"vault changed"})");
    ASSERT_TRUE(w.enqueue_trade_settle(trade(2)));
    got.clear();
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_trade_settles()) got.push_back(r);
        return !got.empty();
    }));
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].error_message, "vault changed");
    w.stop();
}

// 429 is asked again later, without limit; a settlement waiting for its next
// attempt does not hold other kinds back, and it fails only when the server stops.
TEST_F(SocialFixture, TradeSettlementRetriesWithoutBlockingOthers) {
    backend.set_answer("/api/internal/trades/settle", 429, "{}");
    // Copies the log under the backend's lock, since requests may be added while the test polls.
    // Nothing is removed, so the indices used below stay fixed.
    const auto requests = [&] {
        std::lock_guard<std::mutex> lk(backend.mu);
        return backend.fetch_requests;
    };
    ASSERT_TRUE(w.enqueue_trade_settle(trade()));
    // Waiting for the first attempt makes the settlement log[0]. The voice check must then come in
    // as log[1], before the settlement's second attempt at log[2].
    ASSERT_TRUE(wait_until([&] { return requests().size() >= 1; }));
    ASSERT_TRUE(w.enqueue_voice_mute_check(4, "w4", "", true));
    ASSERT_TRUE(wait_until([&] { return requests().size() >= 3; }));
    const auto log = requests();
    EXPECT_NE(log[1].find("/moderation/check"), std::string::npos) << "served while the settlement waits";
    EXPECT_NE(log[2].find("/trades/settle"), std::string::npos);
    // stop() turns the waiting settlement into a failed result, so the drain has to come after it.
    w.stop();
    const auto results = w.drain_trade_settles();
    ASSERT_EQ(results.size(), 1u) << "still retrying at stop";
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].error_message, "Server shutting down");
}

TEST(TradeSettleRetry, DelayTable) {
    const int32_t want[] = {150, 300, 600, 1200, 2500, 5000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kTradeSettleRetry_ms[i], want[i]);
}

TEST_F(SocialFixture, VoiceCrewAndFortressAnswers) {
    backend.set_answer("/api/worlds/world-1/moderation/check", 200, R"({"muted": true})");
    ASSERT_TRUE(w.enqueue_voice_mute_check(1, "w1", "", true));
    ASSERT_TRUE(w.enqueue_crew_resolve(2, "C0DE", ""));
    std::vector<VoiceMuteCheckResult> voice;
    std::vector<CrewResolveResult> crews;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_voice_mute_checks()) voice.push_back(r);
        for (auto& r : w.drain_crew_resolves()) crews.push_back(r);
        return !voice.empty() && !crews.empty();
    }));
    EXPECT_TRUE(voice[0].ok);
    EXPECT_TRUE(voice[0].muted);
    EXPECT_TRUE(crews[0].answered) << "404 is a definite answer";
    EXPECT_FALSE(crews[0].active);

    struct Case {
        const char* body;
        uint8_t max;
    };
    // The member limit is held between 1 and 4: 12 becomes 4 and 0 becomes 1. A limit sent as the
    // string "3" is not read as a number and gives 4.
    for (const Case& c : {Case{R"({"status":"active","maxMembers":12,"leaderWarriorId":"L"})", 4},
                          Case{R"({"status":"active","maxMembers":1})", 1}, Case{R"({"status":"active","maxMembers":0})", 1},
                          Case{R"({"status":"active","maxMembers":"3"})", 4}}) {
        backend.set_answer("/api/internal/crews/resolve", 200, c.body);
        ASSERT_TRUE(w.enqueue_crew_resolve(3, "X", "w"));
        crews.clear();
        ASSERT_TRUE(wait_until([&] {
            for (auto& r : w.drain_crew_resolves()) crews.push_back(r);
            return !crews.empty();
        }));
        EXPECT_TRUE(crews[0].active) << c.body;
        EXPECT_EQ(crews[0].max_members, c.max) << c.body;
    }
    // crews still holds the last case, whose body names no leader; the "L" of the first case must
    // not carry over.
    EXPECT_EQ(crews[0].leader_warrior_id, "");

    ASSERT_TRUE(w.enqueue_fortress_lookup(5, "g1"));
    ASSERT_TRUE(w.enqueue_fortress_repair(9, 5, "w5", "", "rep-1"));
    std::vector<FortressLookupResult> forts;
    std::vector<FortressRepairResult> repairs;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_fortress_lookups()) forts.push_back(r);
        for (auto& r : w.drain_fortress_repairs()) repairs.push_back(r);
        return !forts.empty() && !repairs.empty();
    }));
    EXPECT_TRUE(forts[0].ok);
    EXPECT_FALSE(forts[0].found);
    EXPECT_EQ(forts[0].gate_hp, 500);
    EXPECT_TRUE(repairs[0].ok);
    EXPECT_EQ(repairs[0].fortress_region_id, 9u);
    w.stop();

    // An unreachable backend: the voice check reports muted, not ok.
    VeskSyncWorker lone;
    backend.stop();
    ASSERT_TRUE(lone.start("http://127.0.0.1:" + std::to_string(backend.port), kSecretSettlementAndSocialJobs, ""));
    ASSERT_TRUE(lone.enqueue_voice_mute_check(1, "w1", "", false));
    // voice still holds the first worker's result, which would end the wait at once.
    voice.clear();
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : lone.drain_voice_mute_checks()) voice.push_back(r);
        return !voice.empty();
    }));
    EXPECT_FALSE(voice[0].ok);
    EXPECT_TRUE(voice[0].muted);
    lone.stop();
}

}  // namespace
}  // namespace tw
