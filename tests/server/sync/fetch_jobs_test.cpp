/*
 * Drives VeskSyncWorker's job queues and fetch thread against a test backend on loopback. A test
 * enqueues a job, the worker sends it, and the result waits in a queue until the test drains it,
 * so nearly every check first polls with a timeout. The backend offers two views: fetch requests
 * as raw text, and durable deliveries in snapshot(), filed by path and idempotency key. Where a
 * test touches the worker's queues directly while its threads run, it must hold jobs_mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "server/sync/sync_test_util.h"
#include "server/sync/vesk_sync_worker.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using test::ScratchDir;
using test::wait_until;

// The backend, the worker and the expected request headers must all use this one value.
constexpr const char* kSecret = "fetch-secret";

// Polls drain until at least n results have come in, adding up partial drains. On a timeout it
// returns what it has, so callers must check the size. T cannot be deduced from the drain function
// and has to be named by the caller.
template <typename T, typename Drain>
std::vector<T> collect(size_t n, Drain&& drain) {
    std::vector<T> all;
    wait_until([&] {
        for (T& t : drain()) all.push_back(std::move(t));
        return all.size() >= n;
    });
    return all;
}

// Each test gets its own directory, backend and worker. Members are destroyed in reverse order, so
// the worker goes before the backend it talks to and the directory that holds its spool.
struct FetchFixture : ::testing::Test {
    ScratchDir dir;
    stand_in::StandIn backend;
    VeskSyncWorker w;
    std::string url;

    void SetUp() override {
        // Port 0 asks for a free port, so the URL can be put together only after the backend has
        // started.
        ASSERT_TRUE(backend.start(0, kSecret));
        url = "http://127.0.0.1:" + std::to_string(backend.port);
    }
    // Uses the same spool path each time, so a second start() within one test picks up what the
    // run before it had journaled.
    void start() { ASSERT_TRUE(w.start(url, kSecret, dir.file("state/spool.jsonl"))); }
    std::string host() const { return "127.0.0.1:" + std::to_string(backend.port); }
    // The exact bytes expected for a JSON POST. Header order counts because tests compare whole
    // requests, and Content-Length is taken from the body's size in bytes.
    std::string post(const std::string& path, const std::string& body) const {
        return "POST " + path + " HTTP/1.1\r\nHost: " + host() +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nX-TW-Internal-Secret: " + kSecret + "\r\nConnection: close\r\n\r\n" + body;
    }
    // The GET counterpart: it has an Accept header and no content headers or body.
    std::string get(const std::string& path) const {
        return "GET " + path + " HTTP/1.1\r\nHost: " + host() + "\r\nAccept: application/json\r\nX-TW-Internal-Secret: " +
               kSecret + "\r\nConnection: close\r\n\r\n";
    }
};

TEST(FetchJobQueues, RefusedBeforeStart) {
    VeskSyncWorker w;
    EXPECT_FALSE(w.enqueue_crypt_fetch(1, "w"));
    EXPECT_FALSE(w.enqueue_tomb_lookup(1, 0, 0, "seed"));
    EXPECT_FALSE(w.enqueue_item_catalog_fetch("world-1"));
    EXPECT_FALSE(w.enqueue_cross_chat_poll("world-1", "i", 0));
    EXPECT_FALSE(w.enqueue_merc_hire(1, "e", 0, "", "k", "", 0, 0));
    // Starts as true so that the check shows the drain writing false, and not just leaving the
    // flag alone.
    bool fresh = true;
    EXPECT_TRUE(w.drain_item_catalog(&fresh).empty());
    EXPECT_FALSE(fresh);
}

// Queue rules checked with the fetch thread held away: a worker whose
// running flag is set by hand has no threads to take the jobs.
TEST(FetchJobQueues, CapsAndDuplicates) {
    VeskSyncWorker w;
    w.running.store(true);
    // Player 0 and an empty key are refused outright, before any queue is touched.
    EXPECT_FALSE(w.enqueue_crypt_fetch(0, "w"));
    EXPECT_FALSE(w.enqueue_crypt_fetch(1, ""));
    EXPECT_TRUE(w.enqueue_crypt_fetch(1, "w"));
    // A duplicate returns true, since the answer is already on its way, but adds no job. Three
    // accepted calls therefore leave two jobs.
    EXPECT_TRUE(w.enqueue_crypt_fetch(1, "w"));
    EXPECT_TRUE(w.enqueue_crypt_fetch(1, "v"));
    EXPECT_EQ(w.crypt_jobs.size(), 2u) << "same player and key once; another key is queued";

    EXPECT_FALSE(w.enqueue_tomb_lookup(5, 0, 0, ""));
    EXPECT_TRUE(w.enqueue_tomb_lookup(5, 1, 2, "s"));
    // Lookups are matched by region alone: other coordinates and another seed for region 5 still
    // count as the same job.
    EXPECT_TRUE(w.enqueue_tomb_lookup(5, 3, 4, "t"));
    EXPECT_EQ(w.tomb_jobs.size(), 1u);
    // Fills up with distinct regions until one place is left. The bound is read from the queue, so
    // the job already there is counted.
    for (uint64_t r = 6; w.tomb_jobs.size() < kTombLookupCap - 1; ++r) ASSERT_TRUE(w.enqueue_tomb_lookup(r, 0, 0, "s"));
    // Results waiting to be drained use up the same cap as queued jobs, so a caller that stops
    // draining is refused new lookups.
    w.tomb_results.push_back({});
    EXPECT_FALSE(w.enqueue_tomb_lookup(9999, 0, 0, "s")) << "255 queued plus one undrained result";

    // Catalogue fetches are not merged: the same world is accepted again and again until the queue
    // is full.
    for (size_t i = 0; i < kItemCatalogQueueCap; ++i) ASSERT_TRUE(w.enqueue_item_catalog_fetch("w o/r"));
    EXPECT_FALSE(w.enqueue_item_catalog_fetch("x")) << "a ninth fetch";
    // The space and the slash are taken out of the world name, which becomes part of the URL path.
    EXPECT_EQ(w.catalog_jobs.front(), "wor");

    EXPECT_TRUE(w.enqueue_cross_chat_poll("w", "i", 1));
    // Accepted but not queued a second time, even though it asks from a different sequence number.
    EXPECT_TRUE(w.enqueue_cross_chat_poll("w", "i", 2));
    EXPECT_EQ(w.chat_poll_jobs.size(), 1u);
    // Put back before w is destroyed, since no thread was ever started behind the flag.
    w.running.store(false);
}

TEST_F(FetchFixture, CryptFetchRequestAndAnswer) {
    backend.set_answer("/api/internal/player-state-read", 200,
                       R"({"crypt":{"equippedLoadout":3,"buildConfig":{"mainWeapon":5,"offhand":0,"spellElement":1},)"
                       R"("vault":[{"category":1,"subtype":2}]}})");
    start();
    // The quote in the key checks that the name is escaped when the request body is built.
    ASSERT_TRUE(w.enqueue_crypt_fetch(42, "war\"rior"));
    const auto got = collect<CryptBuildFetchResult>(1, [&] { return w.drain_crypt_fetches(); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].player_id, 42u);
    EXPECT_EQ(got[0].equipped_loadout, 3);
    EXPECT_EQ(got[0].build.mainWeapon, 5);
    ASSERT_EQ(got[0].vault_items.size(), 1u);
    // take_fetch_requests() empties the list as it returns it, so later checks see just the
    // requests made after this point.
    const auto sent = backend.take_fetch_requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], post("/api/internal/player-state-read", R"({"warriorId":"war\"rior"})"));

    // An error status must still produce a result, or the caller would wait for this player for
    // ever. ok is what tells the two apart.
    backend.set_answer("/api/internal/player-state-read", 500, "{}");
    ASSERT_TRUE(w.enqueue_crypt_fetch(43, "w"));
    const auto failed = collect<CryptBuildFetchResult>(1, [&] { return w.drain_crypt_fetches(); });
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].ok) << "a failed read is still answered";
    w.stop();
}

TEST_F(FetchFixture, TombLookupAndCatalogue) {
    backend.set_answer("/api/internal/relic-tomb-resolve", 200, R"({"found":true,"tombId":"t9","designName":"Ossuary"})");
    backend.set_answer("/api/worlds/world7/items", 200, R"({"items":[{"itemDefId":12,"name":"Blade","rarity":"rare"}]})");
    start();
    ASSERT_TRUE(w.enqueue_tomb_lookup(77, -3, 4, "seed-1"));
    const auto tombs = collect<TombLookupResult>(1, [&] { return w.drain_tomb_lookups(); });
    ASSERT_EQ(tombs.size(), 1u);
    EXPECT_TRUE(tombs[0].ok);
    EXPECT_TRUE(tombs[0].found);
    // The region is neither in the request nor in the answer; it is carried over from the job, so
    // the caller can match the result to its question.
    EXPECT_EQ(tombs[0].region_id, 77u);
    EXPECT_EQ(tombs[0].tomb_id, "t9");
    // The answer above is set for world7, the name left once the space is removed.
    ASSERT_TRUE(w.enqueue_item_catalog_fetch("world 7"));
    bool fresh = false;
    std::vector<CatalogItemDefNet> items;
    // Waits on fresh and not on the list, because an empty catalogue would also be news. items is
    // replaced on every poll, so it holds what the drain that reported fresh returned.
    wait_until([&] {
        items = w.drain_item_catalog(&fresh);
        return fresh;
    });
    ASSERT_TRUE(fresh);
    ASSERT_EQ(items.size(), 1u);
    // The rarity arrives as the word "rare" and is stored as tier 2.
    EXPECT_EQ(items[0].rarity_tier, 2);
    EXPECT_TRUE(w.drain_item_catalog(&fresh).empty());
    EXPECT_FALSE(fresh) << "the second drain has nothing new";
    const auto sent = backend.take_fetch_requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], post("/api/internal/relic-tomb-resolve", R"({"islandX":-3,"islandY":4,"dungeonSeed":"seed-1"})"));
    EXPECT_EQ(sent[1], get("/api/worlds/world7/items"));

    // A failed catalogue fetch leaves nothing new.
    backend.set_answer("/api/worlds/world7/items", 503, "");
    ASSERT_TRUE(w.enqueue_item_catalog_fetch("world7"));
    // Each poll takes the requests away, so the size is 1 on a single poll, the one that ends the
    // wait.
    wait_until([&] { return backend.take_fetch_requests().size() == 1; });
    // The backend records the request before the worker has dealt with the 503, so the worker gets
    // a moment to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w.drain_item_catalog(&fresh);
    EXPECT_FALSE(fresh);
    w.stop();
}

// One server publishes a chat line; another polls it through the relay.
TEST_F(FetchFixture, CrossChatRoundTrip) {
    start();
    CrossChatEvent line;
    line.channel = 3;
    line.sender_warrior_id = "w1";
    line.sender_name = "Ann";
    line.text = "hello \"all\"";
    w.enqueue_cross_chat_publish("world-1", "inst-a", line);
    CrossChatEvent empty;
    w.enqueue_cross_chat_publish("world-1", "inst-a", empty);  // dropped, takes no number
    w.enqueue_cross_chat_publish("world-1", "inst-a", line);
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().size() == 2; }));
    std::vector<std::string> keys;
    for (const auto& [id, rec] : backend.snapshot()) keys.push_back(id);
    ASSERT_EQ(keys.size(), 2u);
    // Reads the number after the last dash of a record key, so dashes in the world or instance
    // name do no harm.
    const auto dash_seq = [](const std::string& k) { return std::stoull(k.substr(k.rfind('-') + 1)); };
    // The empty line between the two took no number, so the second real line follows the first
    // directly.
    EXPECT_EQ(dash_seq(keys[1]), dash_seq(keys[0]) + 1) << "consecutive chat numbers";
    EXPECT_EQ(backend.snapshot().begin()->second.body,
              R"({"instanceId":"inst-a","channel":3,"senderWarriorId":"w1","senderName":"Ann","targetName":"",)"
              R"("guildId":"","crewCode":"","text":"hello \"all\""})");

    // Our own lines are excluded (the cursor still moves on); another instance sees both.
    ASSERT_TRUE(w.enqueue_cross_chat_poll("world-1", "inst-a", 0));
    uint64_t cursor = 0;
    // The check inside the condition runs on every poll, so a line of our own turning up at any
    // time fails the test. The wait ends through the cursor, as no event will come.
    ASSERT_TRUE(wait_until([&] {
        EXPECT_TRUE(w.drain_cross_chat_events(&cursor).empty());
        return cursor == 2;
    }));
    // Throws away the first poll's request, so that exactly one is left to compare below.
    backend.take_fetch_requests();
    ASSERT_TRUE(w.enqueue_cross_chat_poll("world-1", "inst-b", 0));
    std::vector<CrossChatEvent> seen;
    wait_until([&] {
        for (auto& e : w.drain_cross_chat_events(&cursor)) seen.push_back(e);
        return seen.size() >= 2;
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "hello \"all\"");
    EXPECT_EQ(seen[0].sender_name, "Ann");
    EXPECT_EQ(cursor, 2u);
    const auto sent = backend.take_fetch_requests();
    ASSERT_EQ(sent.size(), 1u);
    // The query carries an epoch that the test did not pass; the worker adds it to the poll by
    // itself.
    EXPECT_EQ(sent[0], get("/api/internal/worlds/world-1/chat/relay?afterSeq=0&excludeInstanceId=inst-b&epoch=stand-in"));
    w.stop();
}

TEST_F(FetchFixture, MercHireGateAndRefunds) {
    start();
    // A durable item of employer e1 holds e1's hire back; e2's goes first.
    w.enqueue_merc_lifecycle(VeskSyncWorker::MercLifecycleKind::Dismiss, "e1", "c0", "", "", "", false, false, "", "", "");
    // The stalled delivery keeps the dismissal outstanding while both hires are queued.
    backend.push_fault({stand_in::FaultMode::Stall, 200, 300, 1});
    ASSERT_TRUE(w.enqueue_merc_hire(1, "e1", 6, "Vet", "h1", "sess", 11, 22));
    ASSERT_TRUE(w.enqueue_merc_hire(2, "e2", 0, "", "h2", "", 0, 0));
    const auto hires = collect<MercHireResult>(2, [&] { return w.drain_merc_hires(); });
    ASSERT_EQ(hires.size(), 2u);
    EXPECT_EQ(hires[0].employer_warrior_key, "e2") << "the gated hire waits for the dismissal";
    EXPECT_EQ(hires[1].employer_warrior_key, "e1");
    EXPECT_TRUE(hires[1].hired);
    EXPECT_EQ(hires[1].mercenary_name, "Vet");
    // The caller's value 11 comes back with the result although it is not in the request body; it
    // lets the caller tie the answer to its own state.
    EXPECT_EQ(hires[1].caller_a, 11u);
    const auto sent = backend.take_fetch_requests();
    ASSERT_EQ(sent.size(), 2u);
    // Class 6 is not sent as a number: the body gives class and role as words.
    EXPECT_EQ(sent[1], post("/api/internal/mercenaries/hire",
                            R"({"employerWarriorId":"e1","mercenaryClass":"veteran","role":"vanguard",)"
                            R"("veteranName":"Vet","idempotencyKey":"h1","sessionKey":"sess"})"));

    // A hire the backend did not confirm (whitespace before the brace) is refunded; a 4xx is not.
    backend.set_answer("/api/internal/mercenaries/hire", 200,
                       " {\"contract\":{\"id\":\"c5\",\"status\":\"active\"},\"mercenaryName\":\"N\"}");
    ASSERT_TRUE(w.enqueue_merc_hire(3, "e3", 0, "", "h3", "", 0, 0));
    // The wait itself drains and discards the result. The refund must follow from the worker's own
    // judgement, whoever drains.
    ASSERT_TRUE(wait_until([&] { return !w.drain_merc_hires().empty(); }));
    backend.set_answer("/api/internal/mercenaries/hire", 409, "{}");
    ASSERT_TRUE(w.enqueue_merc_hire(4, "e4", 0, "", "h4", "", 0, 0));
    ASSERT_TRUE(wait_until([&] { return !w.drain_merc_hires().empty(); }));
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().count("/api/internal/mercenaries/refund h3") == 1; }));
    EXPECT_EQ(backend.snapshot()["/api/internal/mercenaries/refund h3"].body,
              R"({"employerWarriorId":"e3","contractId":"c5","idempotencyKey":"h3"})");
    // An absence cannot be waited for. Once h3's refund has arrived, a short pause gives a wrong
    // one for h4 time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(backend.snapshot().count("/api/internal/mercenaries/refund h4"), 0u);
    w.stop();
}

// How a hire answer is judged: only a whole object with an active contract
// and a name hires; a doubtful answer (2xx without that, 5xx) is refunded, a
// plain refusal (4xx) or a contract the backend already refunded is not.
TEST_F(FetchFixture, HireAnswersJudged) {
    start();
    // One answer and what must come of it: the fields of the result, and whether a refund is sent.
    struct Case {
        int status;
        const char* body;
        bool hired;
        const char* contract;
        const char* name;
        int wipes;
        int relic_tier;
        bool refund;
    };
    // relicTier 0 is raised to 1, a missing one gives 2 and 7 stays 7. Whitespace after the object
    // is accepted, as for c2, but a stray x is not, as for c6. An id and status outside the
    // contract object do not count, so c7 has no contract. With an empty body object the name
    // falls back to the requested "Vet".
    const Case cases[] = {
        {200, "{\"contract\":{\"id\":\"c1\",\"status\":\"active\"},\"mercenaryName\":\"Nan\",\"wipesSurvived\":3,\"relicTier\":0}\n",
         true, "c1", "Nan", 3, 1, false},
        {200, "{\"contract\":{\"id\":\"c2\",\"status\":\"active\"},\"mercenaryName\":\"Bo\"}\r\n \t", true, "c2", "Bo", 0, 2, false},
        {200, "{\"contract\":{\"id\":\"c3\",\"status\":\"pending\"},\"mercenaryName\":\"Cy\",\"relicTier\":7}", false, "c3", "Cy", 0, 7,
         true},
        {200, "{\"contract\":{\"id\":\"c4\",\"status\":\"refunded\"},\"mercenaryName\":\"Di\"}", false, "c4", "Di", 0, 2, false},
        {200, "{\"contract\":{\"id\":\"c5\",\"status\":\"active\"},\"mercenaryName\":\"\"}", false, "c5", "", 0, 2, true},
        {200, "{\"contract\":{\"id\":\"c6\",\"status\":\"active\"},\"mercenaryName\":\"Ed\"} x", false, "c6", "Ed", 0, 2, true},
        {200, "{\"mercenaryName\":\"Fy\",\"id\":\"c7\",\"status\":\"active\"}", false, "", "Fy", 0, 2, true},
        {503, "{}", false, "", "Vet", 0, 2, true},
        {404, "{}", false, "", "Vet", 0, 2, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The index goes into the employer and the idempotency key, so refunds can be told apart:
        // case 3 would be refunded under h3.
        const std::string n = std::to_string(i);
        backend.set_answer("/api/internal/mercenaries/hire", c.status, c.body);
        ASSERT_TRUE(w.enqueue_merc_hire(1, "e" + n, 0, "Vet", "h" + n, "", 0, 0));
        const auto got = collect<MercHireResult>(1, [&] { return w.drain_merc_hires(); });
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].hired, c.hired) << i;
        EXPECT_EQ(got[0].contract_id, c.contract) << i;
        EXPECT_EQ(got[0].mercenary_name, c.name) << i;
        EXPECT_EQ(got[0].wipes_survived, c.wipes) << i;
        EXPECT_EQ(got[0].relic_tier, c.relic_tier) << i;
    }
    // First waits for the refunds that are due, then pauses once and counts again for all cases.
    // The second pass catches refunds that should not exist.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "/api/internal/mercenaries/refund h" + std::to_string(i);
        if (cases[i].refund) EXPECT_TRUE(wait_until([&] { return backend.snapshot().count(key) == 1; })) << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "/api/internal/mercenaries/refund h" + std::to_string(i);
        EXPECT_EQ(backend.snapshot().count(key), cases[i].refund ? 1u : 0u) << i;
    }
    // Index 7 is the 503 answer, which named no contract.
    EXPECT_EQ(backend.snapshot()["/api/internal/mercenaries/refund h7"].body,
              R"({"employerWarriorId":"e7","idempotencyKey":"h7"})")
        << "no contract id: the member is left out";
    w.stop();
}

// A confirmed hire the main thread never took is refunded by the next run.
TEST_F(FetchFixture, UndrainedHireRefundedAfterRestart) {
    start();
    ASSERT_TRUE(w.enqueue_merc_hire(1, "e1", 0, "", "h1", "", 0, 0));
    ASSERT_TRUE(wait_until([&] {
        // Looks into the result queue under its lock and does not drain it: draining would take
        // the hire over, and there would be nothing to refund.
        std::lock_guard<std::mutex> lk(w.jobs_mutex);
        return !w.merc_hire_results.empty();
    }));
    w.stop();
    // stop() writes the refund to the spool instead of sending it, so the backend has not seen it
    // yet.
    EXPECT_EQ(backend.snapshot().count("/api/internal/mercenaries/refund h1"), 0u) << "journaled, not posted";
    // Restarting the same worker on the same spool file is what brings the refund back.
    start();
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().count("/api/internal/mercenaries/refund h1") == 1; }));
    // No answer was set for the hire, so contract-1 is the id the backend gave out itself; it has
    // survived the restart in the journal.
    EXPECT_EQ(backend.snapshot()["/api/internal/mercenaries/refund h1"].body,
              R"({"employerWarriorId":"e1","contractId":"contract-1","idempotencyKey":"h1"})");
    w.stop();
}

// A hire still queued at stop never reached the backend: it ends as a failed
// hire, which charges nothing and so is not refunded after the restart.
TEST_F(FetchFixture, HireQueuedAtStopIsNotRefunded) {
    start();
    w.enqueue_merc_lifecycle(VeskSyncWorker::MercLifecycleKind::Dismiss, "e1", "c0", "", "", "", false, false, "", "", "");
    // While this fault lasts the dismissal cannot be delivered, which keeps the hire behind its
    // gate until the stop.
    backend.push_fault({stand_in::FaultMode::Status, 503, 0, -1});
    ASSERT_TRUE(w.enqueue_merc_hire(1, "e1", 0, "Vet", "h1", "", 5, 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w.stop();
    EXPECT_TRUE(w.drain_merc_hires().empty());
    EXPECT_TRUE(backend.take_fetch_requests().empty()) << "the gated hire was never asked";
    // Lifted before the restart, so that the journaled dismissal can go through this time.
    backend.clear_faults();
    start();
    // The dismissal is filed under its bare path, with no idempotency key after it.
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().count("/api/internal/mercenaries/dismiss") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The dismissal must stay the sole record; a refund for h1 would make it two.
    EXPECT_EQ(backend.snapshot().size(), 1u) << "no refund";
    w.stop();
}

// One job of every kind, all queued at once: the fetch thread serves them one
// at a time in its fixed order. Due settlements go first in queue order (not
// by deadline), one not yet due waits without holding anything up, and a hire
// whose employer still has durable items on their way is passed over for the
// next employer's.
TEST_F(FetchFixture, OneJobAtATimeInPriorityOrder) {
    start();
    // Due times are nanoseconds on the steady clock, so the test takes its present from the same
    // clock.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Makes a settlement that differs from the others just in its key and due time; the key is
    // what served() looks for later.
    const auto trade = [](const char* key, int64_t next_ns) {
        VeskSyncWorker::PendingTradeSettleJob j;
        j.request.trade_id = 1;
        j.request.idempotency_key = key;
        j.request.warrior_a_id = "wa";
        j.request.warrior_b_id = "wb";
        j.request.vault_a = j.request.vault_b = "[]";
        j.next_attempt_ns = next_ns;
        return j;
    };
    {
        // Filled in one go, so that the thread chooses among all of them.
        std::lock_guard<std::mutex> lk(w.jobs_mutex);
        // The jobs go in far from the expected order, with the voice refresh first although it is
        // served last, so a match cannot come from insertion order.
        w.voice_refresh_jobs.push_back({9, "voice-refresh", "world-1"});
        w.merc_hire_jobs.push_back(VeskSyncWorker::MercHireJob{7, "gated", 0, "Vet", "hire-gated", "", 0, 0});
        w.merc_hire_jobs.push_back(VeskSyncWorker::MercHireJob{8, "free", 0, "Vet", "hire-free", "", 0, 0});
        // Closes the gate for this employer by hand, as if one durable item were outstanding. The
        // entry's name is "merc:" followed by the employer's key.
        w.merc_outstanding["merc:gated"] = 1;
        w.voice_initial_jobs.push_back({9, "voice-initial", "world-1"});
        w.chat_poll_jobs.push_back({"world-1", "", 0, ""});
        w.catalog_jobs.push_back("world-1");
        w.crew_jobs.push_back({9, "CODE", "world-1"});
        w.registrar_jobs.push_back(VeskSyncWorker::SeaRegistrarJob{9, "w9"});
        w.island_arrival_jobs.push_back({9, "w9", "isle"});
        VeskSyncWorker::PersonalIslandTrapJob trap;
        trap.island_region_id = 5;
        trap.player_id = 9;
        trap.warrior_key = "w9";
        w.island_trap_jobs.push_back(trap);
        w.island_hydrate_jobs.push_back({9, 9, "w9"});
        w.fortress_repair_jobs.push_back({5, 9, "w9", "g", ""});
        w.fortress_lookup_jobs.push_back({9, "g"});
        w.tomb_jobs.push_back({5, 1, 2, "seed"});
        w.crypt_jobs.emplace_back(9, "w9");
        // Due in 600 seconds, far beyond the length of the test. due-first is one millisecond late
        // and due-second a whole second, so sorting by deadline would swap those two.
        w.trade_jobs.push_back(trade("later", now + 600'000'000'000));
        w.trade_jobs.push_back(trade("due-first", now - 1'000'000));
        w.trade_jobs.push_back(trade("due-second", now - 1'000'000'000));
    }
    // The jobs were put in without the enqueue calls, so the sleeping thread has to be woken
    // explicitly.
    w.jobs_cv.notify_one();
    // Turns the raw requests into routes, adding a tag where several jobs could share a route. It
    // reads under the backend's lock and takes nothing away, so it can be polled repeatedly.
    const auto served = [&] {
        std::vector<std::string> out;
        std::lock_guard<std::mutex> lk(backend.mu);
        for (const std::string& raw : backend.fetch_requests) {
            // Cuts the path out of the request line, without its query: for "GET /a?b=1 HTTP/1.1"
            // sp is 3 and q is 6, which leaves "/a".
            const size_t sp = raw.find(' '), q = raw.find_first_of("? ", sp + 1);
            std::string route = raw.substr(sp + 1, q - sp - 1);
            for (const char* tag : {"due-first", "due-second", "later", "voice-initial", "voice-refresh", "hire-free",
                                    "hire-gated"}) {
                // The quotes around the tag make it match a whole JSON string and not part of a
                // longer one.
                if (raw.find(std::string("\"") + tag + "\"") != std::string::npos) route += " " + std::string(tag);
            }
            out.push_back(route);
        }
        return out;
    };
    // The complete service order. The gated hire and the later settlement are left out because
    // neither may be sent at all.
    const std::vector<std::string> want = {
        "/api/internal/trades/settle due-first",
        "/api/internal/trades/settle due-second",
        "/api/internal/player-state-read",
        "/api/internal/relic-tomb-resolve",
        "/api/internal/guilds/fortress-read",
        "/api/internal/guilds/fortress-repair",
        "/api/internal/personal-islands/hydrate",
        "/api/internal/personal-islands/traps/place",
        "/api/internal/personal-islands/arrival-receipt",
        "/api/internal/sea-registrar/cadastre",
        "/api/internal/crews/resolve",
        "/api/worlds/world-1/items",
        "/api/internal/worlds/world-1/chat/relay",
        "/api/worlds/world-1/moderation/check voice-initial",
        "/api/internal/mercenaries/hire hire-free",
        "/api/worlds/world-1/moderation/check voice-refresh",
    };
    ASSERT_TRUE(wait_until([&] { return served().size() >= want.size(); })) << served().size();
    // The wait ends at the expected number; the pause lets a surplus request arrive, which the
    // exact comparison then catches.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(served(), want);
    {
        // The fetch thread is still running, so the queues may be read only under the lock.
        std::lock_guard<std::mutex> lk(w.jobs_mutex);
        ASSERT_EQ(w.merc_hire_jobs.size(), 1u);
        EXPECT_EQ(w.merc_hire_jobs.front().employer_warrior_key, "gated") << "waits for its employer's items";
        ASSERT_EQ(w.trade_jobs.size(), 1u);
        EXPECT_EQ(w.trade_jobs.front().request.idempotency_key, "later") << "waits for its time";
    }
    w.stop();
    // Drained after stop(), because stopping is what gives the waiting settlement its result: two
    // served ones come first, then the failure for the one never sent.
    const auto settles = w.drain_trade_settles();
    ASSERT_EQ(settles.size(), 3u);
    EXPECT_EQ(settles[2].idempotency_key, "later");
    EXPECT_EQ(settles[2].error_message, "Server shutting down");
}

TEST_F(FetchFixture, OutlawSettleAnswerIsFiled) {
    start();
    w.enqueue_outlaw_settle("k1", "out1", "hunt1", "", 10, "");
    // A plain acknowledgement names no warrior: nothing is filed.
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().size() == 1; }));
    // Filing would follow the delivery, so the empty drain is checked after a short delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(w.drain_outlaw_settles().empty());

    // The answer names the outlaw, which is what turns an acknowledgement into a result for the
    // main thread.
    backend.set_answer("/api/internal/outlaws/settle", 200, R"({"warriorId":"out2","seizedWalletGold":30})");
    w.enqueue_outlaw_settle("k2", "out2", "hunt1", "", 10, "");
    std::vector<OutlawSettleResult> got = collect<OutlawSettleResult>(1, [&] { return w.drain_outlaw_settles(); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].warrior_id, "out2");
    EXPECT_EQ(got[0].seized_wallet_gold, 30u);

    // A refused settlement files nothing, even with a body that names the outlaw.
    backend.set_answer("/api/internal/outlaws/settle", 400, R"({"warriorId":"out3"})");
    w.enqueue_outlaw_settle("k3", "out3", "hunt1", "", 10, "");
    // No event marks a refusal, so the test waits a fixed time before it checks that nothing was
    // filed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(w.drain_outlaw_settles().empty());
    w.stop();
}

}  // namespace
}  // namespace tw
