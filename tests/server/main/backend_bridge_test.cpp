#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "server/main/backend_bridge.h"

namespace tw {
namespace {

struct Event {
    std::string idempotency_key;
    int payload = 0;
    std::string warrior_id = "w-1";
    std::string warrior_name;
};

// The hub side: queues of requests and a log of what reached it.
struct FakeHub {
    struct CryptReq { uint64_t player_id; std::string warrior_key; };
    struct TombReq { uint64_t region_id; int32_t q, r; std::string seed_text; };
    struct Plunder { std::string idempotency_key, warrior_key; };
    std::vector<CryptReq> crypt;
    std::vector<TombReq> tombs;
    std::vector<Plunder> delivers, sinks;
    std::vector<Event> fresh_events;      // this tick's
    std::vector<Event> deferred;          // kept for later, one per key
    std::vector<std::string> log;
    std::vector<bool> drained_with_deferred;

    std::vector<CryptReq> drain_crypt_fetch_requests() { return std::move(crypt); }
    std::vector<TombReq> drain_tomb_lookup_requests() { return std::move(tombs); }
    std::vector<Plunder> drain_plunder_deliver_requests() { return std::move(delivers); }
    std::vector<Plunder> drain_plunder_sink_requests() { return std::move(sinks); }
    void note_crypt_fetch_failed(uint64_t p, const std::string& k) { log.push_back("crypt-failed " + std::to_string(p) + " " + k); }
    void apply_authoritative_vesk_build(uint64_t p, const std::string& k, int loadout, const int* build,
                                        const std::vector<int>* vault) {
        log.push_back("build " + std::to_string(p) + " " + k + " " + std::to_string(loadout) + " " +
                      (build ? std::to_string(*build) : "none") + " " + std::to_string(vault->size()));
    }
    void set_registered_item_catalog(std::vector<int> list) { log.push_back("catalog " + std::to_string(list.size())); }
    void ingest_cross_instance_chat(uint8_t ch, const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d, const std::string& e, const std::string& f) {
        log.push_back("chat " + std::to_string(ch) + " " + a + "|" + b + "|" + c + "|" + d + "|" + e + "|" + f);
    }
    void note_tomb_lookup_failed(uint64_t region) { log.push_back("tomb-failed " + std::to_string(region)); }
    void apply_sealed_tomb_lookup(uint64_t region, bool ok, bool found, const std::string& id, const std::string&,
                                  const std::string&) {
        log.push_back("tomb " + std::to_string(region) + " " + std::to_string(ok) + std::to_string(found) + " " + id);
    }
    std::vector<Event> drain_sync_events(bool include_deferred) {
        drained_with_deferred.push_back(include_deferred);
        std::vector<Event> out;
        if (include_deferred) {
            out = std::move(deferred);
            deferred.clear();
        }
        for (Event& e : fresh_events) out.push_back(std::move(e));
        fresh_events.clear();
        return out;
    }
    void defer_sync_event(Event e) {
        for (Event& d : deferred) {
            if (d.idempotency_key == e.idempotency_key) {
                d = std::move(e);
                return;
            }
        }
        deferred.push_back(std::move(e));
    }
    void bind_sync_ticket(const std::string& key, uint64_t t) { log.push_back("bind " + key + " " + std::to_string(t)); }
    void reject_failed_tickets(const std::vector<uint64_t>& t) { log.push_back("reject " + std::to_string(t.size())); }
    void confirm_persisted_tickets(const std::vector<uint64_t>& t) { log.push_back("confirm " + std::to_string(t.size())); }
    void advance_persisted_sync(uint64_t w) { log.push_back("advance " + std::to_string(w)); }
};

// The worker side: what it was asked, whether it takes requests, what it answers.
struct FakeWorker {
    struct CryptAnswer {
        uint64_t player_id = 0;
        std::string warrior_key;
        uint8_t success = 0;
        int loadout = 0;
        bool has_saved_build = false;
        int saved_build = 0;
        std::vector<int> vault;
    };
    struct ChatEvent { uint8_t channel; std::string sender_warrior_id, sender_name, target_name, crew_code, guild_id, text; };
    struct TombAnswer { uint64_t region_id; bool ok, found; std::string tomb_id, design_name, built_in_element; };
    struct Acks { uint64_t watermark = 0; std::vector<uint64_t> persisted, rejected; };

    std::atomic<bool> running{true};
    std::atomic<bool> backpressured{false};
    bool takes = true;
    uint64_t next_ticket = 100;
    std::vector<std::string> asked;
    std::vector<CryptAnswer> crypt_answers;
    std::vector<int> catalog;
    bool catalog_fresh = false;
    std::vector<ChatEvent> chat;
    uint64_t chat_cursor_after = 0;
    std::vector<TombAnswer> tomb_answers;
    std::vector<Event> enqueued;
    Acks acks;

    bool enqueue_crypt_fetch(uint64_t p, const std::string& k) { asked.push_back("crypt " + std::to_string(p) + " " + k); return takes; }
    std::vector<CryptAnswer> drain_crypt_fetches() { return std::move(crypt_answers); }
    bool enqueue_item_catalog_fetch(const std::string& world) { asked.push_back("catalog " + world); return takes; }
    std::vector<int> drain_item_catalog(bool& fresh) {
        fresh = catalog_fresh;
        catalog_fresh = false;
        return std::move(catalog);
    }
    bool enqueue_cross_chat_poll(const std::string& world, const std::string& inst, uint64_t cursor) {
        asked.push_back("chat-poll " + world + " " + inst + " " + std::to_string(cursor));
        return takes;
    }
    std::vector<ChatEvent> drain_cross_chat_events(uint64_t& cursor) {
        if (!chat.empty()) cursor = chat_cursor_after;
        return std::move(chat);
    }
    bool enqueue_tomb_lookup(uint64_t region, int32_t q, int32_t r, const std::string& seed) {
        asked.push_back("tomb " + std::to_string(region) + " " + std::to_string(q) + "," + std::to_string(r) + " " + seed);
        return takes;
    }
    std::vector<TombAnswer> drain_tomb_lookups() { return std::move(tomb_answers); }
    void enqueue_plunder_deliver(const std::string& w, const std::string& k) { asked.push_back("deliver " + w + " " + k); }
    void enqueue_plunder_sink(const std::string& w, const std::string& k) { asked.push_back("sink " + w + " " + k); }
    uint64_t enqueue(const Event& e) {
        if (!running.load() || !takes) return 0;
        enqueued.push_back(e);
        return next_ticket++;
    }
    Acks drain_acks() { return std::move(acks); }

    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& a : asked) n += a.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST(BackendBridge, CatalogueOnTheFirstTickThenEvery3600) {
    BackendBridge b;
    b.world_id = "world-7";
    FakeHub hub;
    FakeWorker w;
    std::vector<int> fetch_ticks;
    for (int tick = 1; tick <= 3 * 3600 + 5; ++tick) {
        const size_t before = w.count("catalog ");
        pump_backend_before_step(b, hub, w);
        if (w.count("catalog ") != before) fetch_ticks.push_back(tick);
    }
    EXPECT_EQ(fetch_ticks, (std::vector<int>{1, 3601, 7201, 10801}));
    EXPECT_EQ(w.asked.front(), "catalog world-7");
}

TEST(BackendBridge, ChatPollOnTick60ThenEvery60WithTheNewestCursor) {
    BackendBridge b;
    b.instance_id = "inst";
    FakeHub hub;
    FakeWorker w;
    std::vector<int> poll_ticks;
    for (int tick = 1; tick <= 185; ++tick) {
        if (tick == 70) {
            w.chat.push_back({2, "w-9", "Ann", "", "CR3W", "g-1", "hello"});
            w.chat_cursor_after = 41;
        }
        const size_t before = w.count("chat-poll");
        pump_backend_before_step(b, hub, w);
        if (w.count("chat-poll") != before) poll_ticks.push_back(tick);
    }
    EXPECT_EQ(poll_ticks, (std::vector<int>{60, 120, 180}));
    EXPECT_EQ(w.asked[w.asked.size() - 1], "chat-poll world-1 inst 41") << "the poll carries the advanced cursor";
    EXPECT_EQ(b.cross_chat_cursor, 41u);
    ASSERT_EQ(hub.log.size(), 1u);
    EXPECT_EQ(hub.log[0], "chat 2 w-9|Ann||CR3W|g-1|hello");
}

TEST(BackendBridge, StoppedWorkerFreezesTheTimersAndTakesNothing) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    w.running = false;
    hub.crypt.push_back({1, "w-1"});
    for (int i = 0; i < 100; ++i) pump_backend_before_step(b, hub, w);
    EXPECT_TRUE(w.asked.empty());
    EXPECT_EQ(b.item_catalog_timer_s, 60.0);
    EXPECT_EQ(b.cross_chat_timer_s, 0.0);
    EXPECT_EQ(hub.crypt.size(), 1u) << "requests stay with the hub";
    hub.delivers.push_back({"k-1", "w-1"});
    pump_backend_after_step(hub, w);
    EXPECT_TRUE(hub.delivers.empty()) << "durable requests without a worker are dropped";
    EXPECT_TRUE(w.asked.empty());
}

TEST(BackendBridge, RefusedRequestsAreAnsweredAtOnceAndAnswersApplied) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    w.takes = false;
    hub.crypt.push_back({1, "w-1"});
    hub.tombs.push_back({42, 3, -4, "seed"});
    FakeWorker::CryptAnswer ok;
    ok.player_id = 2;
    ok.warrior_key = "w-2";
    ok.success = 1;
    ok.loadout = 3;
    ok.vault = {1, 2};
    FakeWorker::CryptAnswer failed;
    failed.player_id = 3;
    failed.warrior_key = "w-3";
    w.crypt_answers = {ok, failed};
    w.catalog = {1, 2, 3};
    w.catalog_fresh = true;
    w.tomb_answers.push_back({43, true, true, "t-1", "d", "e"});
    pump_backend_before_step(b, hub, w);
    EXPECT_EQ(hub.log, (std::vector<std::string>{"crypt-failed 1 w-1", "build 2 w-2 3 none 2", "crypt-failed 3 w-3",
                                                 "catalog 3", "tomb-failed 42", "tomb 43 11 t-1"}));
    EXPECT_EQ(w.count("tomb 42 3,-4 seed"), 1u);
    hub.log.clear();
    pump_backend_before_step(b, hub, w);
    EXPECT_TRUE(hub.log.empty()) << "a stale catalogue drain does not replace the hub's list";
}

TEST(BackendBridge, PlunderRequestsGoOutAfterTheStep) {
    FakeHub hub;
    FakeWorker w;
    hub.delivers.push_back({"k-1", "w-1"});
    hub.sinks.push_back({"k-2", "w-2"});
    pump_backend_after_step(hub, w);
    EXPECT_EQ(w.asked, (std::vector<std::string>{"deliver w-1 k-1", "sink w-2 k-2"}));
}

TEST(BackendBridge, BackPressureDefersAndDeferredEventsComeBackFirst) {
    FakeHub hub;
    FakeWorker w;
    w.backpressured = true;
    hub.fresh_events = {{"a", 1}, {"b", 1}};
    pump_sync_events(hub, w);
    EXPECT_TRUE(w.enqueued.empty());
    EXPECT_EQ(hub.deferred.size(), 2u);
    hub.fresh_events = {{"a", 2}, {"c", 1}};
    pump_sync_events(hub, w);
    EXPECT_EQ(hub.drained_with_deferred, (std::vector<bool>{false, false})) << "deferred events are not drained again";
    ASSERT_EQ(hub.deferred.size(), 3u) << "merged by key";
    EXPECT_EQ(hub.deferred[0].payload, 2);

    w.backpressured = false;
    hub.fresh_events = {{"d", 1}};
    w.acks.watermark = 7;
    w.acks.persisted = {100};
    pump_sync_events(hub, w);
    ASSERT_EQ(w.enqueued.size(), 4u);
    EXPECT_EQ(w.enqueued[0].idempotency_key, "a");
    EXPECT_EQ(w.enqueued[0].payload, 2);
    EXPECT_EQ(w.enqueued[3].idempotency_key, "d") << "this tick's events after the deferred ones";
    EXPECT_EQ(hub.log, (std::vector<std::string>{"reject 0", "confirm 0", "advance 0", "reject 0", "confirm 0",
                                                 "advance 0", "bind a 100", "bind b 101", "bind c 102", "bind d 103",
                                                 "reject 0", "confirm 1", "advance 7"}));
}

TEST(BackendBridge, RefusedSyncEventsAreDeferredWhileRunningAndDroppedWithoutAWorker) {
    FakeHub hub;
    FakeWorker w;
    w.takes = false;
    hub.fresh_events = {{"a", 1}};
    pump_sync_events(hub, w);
    EXPECT_EQ(hub.deferred.size(), 1u);
    Event nameless{"n", 1, "", ""};
    hub.fresh_events = {nameless};
    pump_sync_events(hub, w);
    EXPECT_EQ(hub.deferred.size(), 1u) << "an event naming no warrior is never kept to be offered again";
    w.running = false;
    hub.fresh_events = {{"b", 1}};
    pump_sync_events(hub, w);
    EXPECT_TRUE(hub.deferred.empty()) << "a server without a backend keeps no durable history";
    EXPECT_TRUE(w.enqueued.empty());
}

}  // namespace
}  // namespace tw
