#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/main/backend_bridge.h"
#include "server/sync/vesk_sync_worker.h"
#include "server/sync/vesk_sync_worker.h"
#include "support/backed_player.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

constexpr const char* kSecretBridgeBackendRows = "rows-secret-value";

// The server's hub, with the answers of the services under test written down
// instead of applied (the bridge calls the hub's operations by name).
struct RecordingHub : RegionManager {
    RecordingHub() : RegionManager(0) {}
    using W = VeskSyncWorker;
    // One line per applied answer, in order of arrival. It is never cleared within a test, so a
    // second wait has to ask for a total of two lines, not for one more.
    std::vector<std::string> log;

    void apply_resolved_crew_invite(uint64_t p, const std::string& code, bool answered, bool active,
                                    const std::string& leader, uint8_t max_members) {
        // The two flags are printed without a space between them, answered first: "10" is an
        // answered lookup of a crew that is not active, "11" an active one. std::to_string
        // promotes the uint8_t to int, so max_members comes out as a number and not as a
        // character.
        log.push_back("crew " + std::to_string(p) + " " + code + " " + std::to_string(answered) +
                      std::to_string(active) + " [" + leader + "] " + std::to_string(max_members));
    }
    void apply_vesk_fortress_lookup(const W::FortressLookupResult& a) {
        log.push_back("fortress " + std::to_string(a.player_id) + " " + a.guild_id + " " + std::to_string(a.ok) +
                      std::to_string(a.found));
    }
    void apply_vesk_fortress_repair(uint64_t p, bool ok) {
        log.push_back("repair " + std::to_string(p) + " " + std::to_string(ok));
    }
    void apply_vesk_merc_hire(const W::MercHireResult& a) {
        // The contract id is reduced to present or absent, so expectations need not know its text.
        log.push_back("merc " + std::to_string(a.player_id) + " " + a.employer_warrior_key + " " +
                      std::to_string(a.hired) + " " + a.idempotency_key + " " + std::to_string(a.loadout) + " " +
                      a.mercenary_name + " " + std::to_string(a.caller_a) + " " + std::to_string(a.caller_b) +
                      (a.contract_id.empty() ? " no-contract" : " contract"));
    }
    void apply_vesk_trade_settle(uint32_t trade, uint32_t revision, bool ok, const std::string& reason) {
        log.push_back("trade " + std::to_string(trade) + " " + std::to_string(revision) + " " + std::to_string(ok) +
                      " [" + reason + "]");
    }
    // The parameter list has to accept the bridge's call as written, so values that are not logged
    // stay as unnamed parameters. The trailing defaults let a call leave those four out.
    void apply_vesk_personal_island_hydrate(uint64_t p, uint64_t owner, const std::string& owner_key,
                                            const std::string& island, const std::string& name, bool ok, bool found,
                                            uint32_t gold, uint16_t, bool, std::vector<IslandBuildingNet> buildings,
                                            std::vector<std::pair<uint8_t, std::string>> workers,
                                            std::vector<TrapNet> traps, std::vector<std::string> trap_ids,
                                            const std::string&, uint64_t, uint16_t iron, bool iron_known, uint8_t,
                                            bool = false, uint32_t = 0, uint32_t = 0, uint32_t = 0) {
        // Some numbers touch: ok and found form one pair, and iron is followed directly by
        // iron_known, so 12 iron that is known reads "121". The slashed group counts buildings,
        // workers and traps.
        std::string line = "hydrate " + std::to_string(p) + " " + std::to_string(owner) + " " + owner_key + "|" +
                           island + "|" + name + " " + std::to_string(ok) + std::to_string(found) + " " +
                           std::to_string(gold) + " " + std::to_string(buildings.size()) + "/" +
                           std::to_string(workers.size()) + "/" + std::to_string(traps.size()) + " " +
                           std::to_string(iron) + std::to_string(iron_known);
        for (const IslandBuildingNet& b : buildings) line += " b" + std::to_string(b.id) + ":" + std::to_string(b.construction_stage);
        // traps and trap_ids are parallel lists: entry i of one describes entry i of the other, so
        // trap_ids must be at least as long as traps.
        for (size_t i = 0; i < traps.size(); ++i) line += " " + trap_ids[i] + ":" + std::to_string(traps[i].state);
        log.push_back(line);
    }
    void apply_vesk_arrival_receipt(uint64_t p, const std::string& island, const std::string& token, bool ok) {
        // Only the first eight characters of the token are kept, enough for the "arrival-" prefix;
        // the rest is left out of what tests compare. The trap id below is cut to five for the
        // same effect.
        log.push_back("receipt " + std::to_string(p) + " " + island + " " + token.substr(0, 8) + " " +
                      std::to_string(ok));
    }
    // The position and the float after it are unnamed and not logged, so a "trap" line says
    // nothing about where the trap stands.
    void apply_vesk_trap_action(uint64_t region, uint64_t p, bool ok, bool rearm, uint8_t kind, const Vec3&, float,
                                uint16_t slot, const std::string& trap_id) {
        log.push_back("trap " + std::to_string(region) + " " + std::to_string(p) + " " + std::to_string(ok) +
                      std::to_string(rearm) + " " + std::to_string(kind) + " " + std::to_string(slot) + " " +
                      trap_id.substr(0, 5));
    }
    void apply_vesk_sea_registrar_result(uint64_t p, const SeaRegistrarStateMsg& state,
                                         std::vector<DeededLandmassEntry> deeds, bool has_wallet) {
        // Reads as player, ok and has_parcel as a pair, wallet gold, has_wallet, then one
        // "landmass@owner" item per deed. With no deeds the line ends after has_wallet.
        std::string line = "registrar " + std::to_string(p) + " " + std::to_string(state.ok) +
                           std::to_string(state.has_parcel) + " " + std::to_string(state.wallet_gold) + " " +
                           std::to_string(has_wallet);
        for (const DeededLandmassEntry& d : deeds) line += " " + d.landmass_id + "@" + d.owner_warrior_key;
        log.push_back(line);
    }
    void apply_vesk_outlaw_settle(const W::OutlawSettleResult& a) {
        log.push_back("outlaw " + a.warrior_id + " " + a.hunter_warrior_id + " " +
                      std::to_string(a.total_hunter_payout));
    }
};

// The real hub and the real worker, joined by the bridge the server runs,
// against the local backend stand-in.
struct BridgeRows : ::testing::Test {
    stand_in::StandIn backend;
    VeskSyncWorker worker;
    RecordingHub hub;
    // The same object as hub, seen through its base type. Tests use it for sessions, queues and
    // item definitions, while the pump is given hub itself so that the recording methods are the
    // ones found by name.
    RegionManager& region = hub;
    BackendBridge bridge;

    void SetUp() override {
        // The backend has to be up first, because the worker's URL is built from backend.port,
        // which is read only after start.
        ASSERT_TRUE(backend.start(0, kSecretBridgeBackendRows));
        // These two ids come back in the expectations: "w1" in request routes and query strings,
        // "inst-a" on relayed chat.
        bridge.world_id = "w1";
        bridge.instance_id = "inst-a";
        ASSERT_TRUE(worker.start("http://127.0.0.1:" + std::to_string(backend.port), kSecretBridgeBackendRows, ""));
    }
    void TearDown() override {
        // Stopped before the backend, so the worker does not outlive the server it talks to.
        worker.stop();
        backend.stop();
    }
    hub::BridgeQueues& q() { return region.bridge_queues; }

    // Runs the bridge's tick steps until `done` holds (at most ten seconds).
    template <typename Fn>
    bool pump_until(Fn&& done) {
        // steady_clock keeps the deadline unaffected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            // All three steps run in every pass before done is asked, since a request may be sent
            // in one step and its answer applied in another, often several passes later.
            pump_backend_before_step(bridge, hub, worker);
            pump_backend_after_step(hub, worker);
            pump_backend_late(bridge, hub, worker);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look after the deadline, so a condition met during the final sleep still
        // counts.
        return done();
    }
    bool logged(size_t n) {
        // Waits for at least n lines. Tests that compare the whole log also catch extra lines
        // present by then.
        return pump_until([&] { return hub.log.size() >= n; });
    }
    // Fetch requests the stand-in received on `route` (request line and body).
    std::vector<std::string> requests_to(const std::string& route) {
        // The route is matched as a substring of the whole request, so a shared prefix such as
        // "fortress-" collects several routes at once, and unrelated fetches made by the same
        // ticks are filtered out. Matches keep the order they were received in. No test calls this
        // twice.
        std::vector<std::string> out;
        for (std::string& r : backend.take_fetch_requests()) {
            if (r.find(route) != std::string::npos) out.push_back(std::move(r));
        }
        return out;
    }
};

TEST_F(BridgeRows, TheFirstVoiceCheckIsAskedAndAnsweredAndAClearVerdictUnmutes) {
    region.ticket_secret = "s";
    region.vesk_sync_enabled = true;
    testing::admit_backed_player(region, 1, "w-1");
    ASSERT_EQ(region.sanctioned_players.count(1), 1u) << "muted until the backend answers";
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(pump_until([&] { return region.sanctioned_players.count(1) == 0; }));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[voice] failed to enqueue"), std::string::npos) << err;
    const auto asked = requests_to("/api/worlds/w1/moderation/check");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(R"({"warriorId":"w-1"})"), std::string::npos) << asked[0];

    backend.set_answer("/api/worlds/w1/moderation/check", 200, R"({"muted":true})");
    // The new verdict is in place before the check falls due. Two timers are moved: the player's
    // last check goes one full interval into the past, and the shared refresh clock is set to its
    // full period, so the next ticks need no real waiting.
    region.voice_check_at_s[1] = -hub::kVoiceRecheckInterval_s;  // due again
    region.voice_refresh_clock = hub::kVoiceRefreshPeriod_s;
    EXPECT_TRUE(pump_until([&] { return region.sanctioned_players.count(1) == 1; }))
        << "a refresh check's muted verdict mutes the player again";
}

// The stand-in's stored state names no vault: the player's vault must stay.
TEST_F(BridgeRows, AStoredStateWithoutAVaultLeavesThePlayersVaultAlone) {
    region.ticket_secret = "s";
    region.vesk_sync_enabled = true;
    testing::admit_backed_player(region, 1, "w-1");
    hub::PlayerSession& player = region.sessions.at(1);
    // Two default items give the vault a size that would visibly change if hydration replaced it
    // with an empty one.
    player.vault.assign(2, InventoryItem{});
    ASSERT_TRUE(pump_until([&] { return player.hydrated; }));
    EXPECT_EQ(player.vault.size(), 2u);
    ASSERT_EQ(requests_to("/api/internal/player-state-read").size(), 1u);
}

TEST_F(BridgeRows, TheFirstTicksCatalogueFetchFillsTheHubsItemDefinitions) {
    // Set before any pumping, because the fetch under test belongs to the first tick.
    backend.set_answer("/api/worlds/w1/items", 200,
                       R"({"items":[{"itemDefId":513,"slug":"iron-axe","name":"Iron Axe","slotKind":"main_hand",)"
                       R"("subId":7,"rarity":"epic"}]})");
    ASSERT_TRUE(pump_until([&] { return region.find_registered_item_def(513) != nullptr; }));
    const RegionManager::RegisteredItemDef& d = *region.find_registered_item_def(513);
    EXPECT_EQ(d.name, "Iron Axe");
    EXPECT_EQ(d.slot_kind, "main_hand");
    // Two values share one integer: the sub id in the low byte and the rarity above it. Here
    // "epic" is stored as 3, giving 7 + 3 * 256 = 775.
    EXPECT_EQ(d.sub_id_and_rarity, 7 | (3 << 8));
}

TEST_F(BridgeRows, CrewCodesAreResolvedByTheBackend) {
    q().crew_resolve_requests.push_back({5, "NOPE"});
    ASSERT_TRUE(logged(1));
    EXPECT_EQ(hub.log[0], "crew 5 NOPE 10 [] 4") << "an unknown crew is a definite answer, not a refusal";

    // The answer is registered without a query string, yet it serves the request that carries
    // "?worldId=w1".
    backend.set_answer("/api/internal/crews/resolve", 200,
                       R"({"status":"active","leaderWarriorId":"w-lead","maxMembers":3})");
    q().crew_resolve_requests.push_back({6, "CR3W"});
    ASSERT_TRUE(logged(2));
    EXPECT_EQ(hub.log[1], "crew 6 CR3W 11 [w-lead] 3");
    const auto asked = requests_to("/api/internal/crews/resolve?worldId=w1");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find(R"({"code":"CR3W"})"), std::string::npos) << asked[1];
}

TEST_F(BridgeRows, FortressLookupsAndRepairsCarryEachValueToItsField) {
    q().fortress_lookup_requests.push_back({9, "g-9"});
    // The row holds the guild before the warrior, both plain strings, so a swap would compile; the
    // body check below is what catches it. The 10 and the 500 differ so the log shows which one
    // comes back.
    q().fortress_repair_requests.push_back({10, 500, "g-10", "w-10", "k-10"});
    ASSERT_TRUE(logged(2));
    EXPECT_EQ(hub.log, (std::vector<std::string>{"fortress 9 g-9 10", "repair 500 1"}));  // the answer names the region
    const auto lookups = requests_to("/api/internal/guilds/fortress-");
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_NE(lookups[0].find(R"({"guildId":"g-9"})"), std::string::npos) << lookups[0];
    EXPECT_NE(lookups[1].find(R"({"warriorId":"w-10","guildId":"g-10","idempotencyKey":"k-10"})"), std::string::npos)
        << "the request's guild and warrior go to their own fields: " << lookups[1];
}

TEST_F(BridgeRows, MercenaryHiresComeBackWithTheCallersValues) {
    q().merc_hire_requests.push_back({16, "w-16", 2, "Old Tam", "hire-16", "sess-16", 300, 4000});
    ASSERT_TRUE(logged(1));
    // The hire's own values return with the answer: 300 and 4000 close the request row and come
    // out as caller_a and caller_b, next to loadout 2 and the key.
    EXPECT_EQ(hub.log[0], "merc 16 w-16 1 hire-16 2 Old Tam 300 4000 contract");
    const auto asked = requests_to("/api/internal/mercenaries/hire");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"idempotencyKey\":\"hire-16\""), std::string::npos) << asked[0];
}

TEST_F(BridgeRows, TradesSettleAndABackendRefusalCancelsWithItsReason) {
    // Trade and revision travel as the two halves of one packed number and are split again for the
    // hub: pack_halves(7, 9) is logged as "7 9".
    q().trade_settle_requests.push_back({hub::pack_halves(7, 9), "trade-7", "a", "b", hub::pack_halves(30, 40), "[]",
                                         "[]"});
    ASSERT_TRUE(logged(1));
    EXPECT_EQ(hub.log[0], "trade 7 9 1 []");
    const auto asked = requests_to("/api/internal/trades/settle?worldId=w1");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"warriorAId\":\"a\""), std::string::npos) << asked[0];

    backend.set_answer("/api/internal/trades/settle", 409, R"({"error":"vault changed"})");
    q().trade_settle_requests.push_back({hub::pack_halves(8, 1), "trade-8", "a", "b", 0, "[]", "[]"});
    ASSERT_TRUE(logged(2));
    // rfind with position 0 is a starts-with test. It fixes trade 8, revision 1 and the failed
    // flag, and leaves the wording of the reason open; the next check only demands that there is
    // one.
    EXPECT_EQ(hub.log[1].rfind("trade 8 1 0 [", 0), 0u) << hub.log[1];
    EXPECT_NE(hub.log[1], "trade 8 1 0 []") << "a refusal names its reason";
}

TEST_F(BridgeRows, AnOutlawSettlementsAnswerReachesTheHub) {
    backend.set_answer("/api/internal/outlaws/settle", 200,
                       R"({"warriorId":"o-1","hunterWarriorId":"h-1","brandStillActive":false,)"
                       R"("totalHunterPayoutGold":120})");
    hub::OutlawSyncRequest r;
    r.kind = kOutlawSyncSettlement;
    r.idempotency_key = "settle-1";
    r.warrior_id = "o-1";
    r.hunter_warrior_id = "h-1";
    r.collection_mode = "hunter";
    q().outlaw_sync_requests.push_back(r);
    ASSERT_TRUE(logged(1));
    EXPECT_EQ(hub.log[0], "outlaw o-1 h-1 120");
}

TEST_F(BridgeRows, IslandHydratesComeBackAsTheIslandSnapshotsLists) {
    backend.set_answer("/api/internal/personal-islands/hydrate", 200,
                       R"({"found":true,"island":{"id":"isl-7","ownerWarriorId":"w-7","vaultGold":300,)"
                       R"("islandName":"Rock","buildings":[{"constructionStage":"constructed","posX":1},)"
                       R"({"constructionStage":"foundation"}],"traps":[{"id":"t-1","armed":false}]},)"
                       R"("starterMineIronRemaining":12})");
    q().personal_island_hydrate_requests.push_back({3, 7, "w-7"});
    ASSERT_TRUE(logged(1));
    // The JSON buildings carry no id, so b1 and b2 are numbered by place in the list.
    // "constructed" becomes stage 1 and "foundation" stage 0, and the trap with armed false gets
    // state 3.
    EXPECT_EQ(hub.log[0], "hydrate 3 7 w-7|isl-7|Rock 11 300 2/0/1 121 b1:1 b2:0 t-1:3");
    const auto asked = requests_to("/api/internal/personal-islands/hydrate");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("w-7"), std::string::npos) << asked[0];
}

TEST_F(BridgeRows, TrapPlacementsAndArrivalReceiptsCarryEachValueToItsField) {
    q().personal_island_trap_requests.push_back({88, 8, "w-8", false, 2, {1, 2, 3}, 0.5f, 0, ""});
    q().personal_island_arrival_receipt_requests.push_back({14, "w-14", "isl-14"});
    ASSERT_TRUE(logged(2));
    // Sorting makes the comparison independent of which of the two answers arrives first.
    std::sort(hub.log.begin(), hub.log.end());
    EXPECT_EQ(hub.log, (std::vector<std::string>{"receipt 14 isl-14 arrival- 1", "trap 88 8 10 2 0 trap-"}));
    const auto receipts = requests_to("/api/internal/personal-islands/arrival-receipt");
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_NE(receipts[0].find("\"islandId\":\"isl-14\""), std::string::npos) << receipts[0];
    EXPECT_NE(receipts[0].find("\"w-14\""), std::string::npos) << receipts[0];
}

TEST_F(BridgeRows, RegistrarAnswersBecomeTheWindowsStateAndTheListedDeeds) {
    backend.set_answer("/api/internal/sea-registrar/cadastre", 200,
                       R"({"walletGold":450,"parcels":[{"occupied":true,"q":3,"r":-1,"ownerType":"warrior",)"
                       R"("ownerId":"w-15","ownerName":"Bones","landmassId":"lm-1"}],"myArchivedDeeds":[]})");
    q().sea_registrar_vesk_requests.push_back({15, "w-15", {}});
    ASSERT_TRUE(logged(1));
    // The occupied parcel's owner is the asking warrior, w-15, which gives has_parcel 1 and one
    // listed deed.
    EXPECT_EQ(hub.log[0], "registrar 15 11 450 1 lm-1@w-15");
}

TEST_F(BridgeRows, OurOwnChatLinesArePublishedToTheOtherServers) {
    q().cross_instance_chats.push_back({0, "w-1", "Bones", "", "", "", "ahoy"});
    ASSERT_TRUE(pump_until([&] {
        std::lock_guard<std::mutex> lk(backend.mu);
        return !backend.relay.empty();
    }));
    // Taken only after pump_until has returned: std::mutex is not recursive, and the condition
    // above locks it too.
    std::lock_guard<std::mutex> lk(backend.mu);
    ASSERT_EQ(backend.relay.size(), 1u);
    EXPECT_EQ(backend.relay[0].world, "w1");
    EXPECT_EQ(backend.relay[0].instance_id, "inst-a");
    EXPECT_NE(backend.relay[0].body.find("ahoy"), std::string::npos) << backend.relay[0].body;
}

}  // namespace
}  // namespace tw
