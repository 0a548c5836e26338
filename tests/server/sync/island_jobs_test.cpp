#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/sync/island_slugs.h"
#include "server/sync/island_state_sync.h"
#include "server/sync/sync_test_util.h"
#include "server/sync/vesk_sync_worker.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using test::wait_until;

// The owner is filled in before parsing, so a test can tell whether the parser replaced it or left
// it alone. The result comes back even when parsing fails, which lets a test look at fields set
// before the failure; pass ok to learn the parser's verdict.
PersonalIslandHydrateResult hydrate(const std::string& body, bool* ok = nullptr) {
    PersonalIslandHydrateResult r;
    r.owner_warrior_id = "caller-owner";
    const bool got = parse_personal_island_hydrate_json(body, r);
    if (ok) *ok = got;
    return r;
}

// Kind 0 is both the rolling boulder and the answer for an unknown trap slug, so the number alone
// doesn't tell them apart. Kind 6 borrows the slug of kind 0, so going from 6 to text and back
// yields 0.
TEST(IslandSlugs, Tables) {
    EXPECT_EQ(trap_kind_for_slug("boiling_tar_grate"), 5);
    EXPECT_EQ(trap_kind_for_slug("rolling_boulder"), 0);
    EXPECT_EQ(trap_kind_for_slug("nonsense"), 0);
    EXPECT_STREQ(trap_kind_slug(7), "hinged_trapdoor");
    EXPECT_STREQ(trap_kind_slug(6), "rolling_boulder") << "the spiral tunnel boulder has no slug of its own";
    EXPECT_EQ(building_kind_for_slug("war_standard_sanctum"), 25);
    EXPECT_EQ(building_kind_for_slug("Smithy"), 0) << "letter case counts";
    // Starts at a value neither lookup is expected to give, so the first call must really write 4
    // and the second must leave that 4 in place.
    uint8_t role = 9;
    EXPECT_TRUE(parse_island_worker_role_slug("rampart_guard", role));
    EXPECT_EQ(role, 4);
    EXPECT_FALSE(parse_island_worker_role_slug("cook", role));
    EXPECT_EQ(role, 4) << "untouched on an unknown role";
}

// The return value and found answer different questions. An answer saying "not found" parses well,
// while found without an island fails yet leaves found set to true, so a caller has to test the
// return value before trusting found.
TEST(IslandHydrateAnswer, FoundAndIsland) {
    bool ok = false;
    PersonalIslandHydrateResult r = hydrate(R"({"found":false,"island":{"id":"x"}})", &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(r.found);
    r = hydrate(R"({"found":true})", &ok);
    EXPECT_FALSE(ok) << "found without an island object";
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(hydrate("{\"f\":1}", &ok).found);
    EXPECT_FALSE(ok);

    // One body that mixes plain values with ones outside their ranges, unknown slugs and missing
    // keys. The lists sit inside the island object, while other tests place them beside it.
    r = hydrate(R"({"found":true,"island":{"id":"isl-1","ownerWarriorId":"","vaultGold":-4,"dockSkullTrophies":70000,)"
                R"("bunkerStatus":"sealed","islandName":"Rock","seed":"12ab",)"
                R"("buildings":[{"buildingKind":"smithy","integrityPct":3,"reqIron":200,"reqTimber":100,"delivIron":5,)"
                R"("material":"cut_stone","constructionStage":"constructed","posX":1.5,"onFire":true},)"
                R"({"buildingKind":"Smithy","integrityPct":250},{}]},)"
                R"("workers":[{"workerRole":"rampart_guard","workerName":"Bo"},{"workerRole":"cook"}],)"
                R"("traps":[{"id":"t1","trapKind":"wall_bumper","yaw":0.5},{"trapKind":"rolling_boulder","armed":false}],)"
                R"("landmassId":"lm-3","starterMineIronRemaining":90000,"dungeonClearedStratum":40})",
                &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r.island_id, "isl-1");
    EXPECT_EQ(r.owner_warrior_id, "caller-owner") << "an empty owner keeps the caller's";
    // A negative amount becomes 0 instead of wrapping to a huge unsigned number.
    EXPECT_EQ(r.vault_gold, 0u);
    // 70000 does not fit in 16 bits: it stops at 65535, where a plain cast would leave 4464.
    EXPECT_EQ(r.dock_skull_trophies, 65535);
    EXPECT_TRUE(r.bunker_sealed);
    EXPECT_EQ(r.display_name, "Rock");
    // Digits are read up to the first other character, so "12ab" gives 12.
    EXPECT_EQ(r.dungeon_seed, 12u);
    EXPECT_EQ(r.landmass_id, "lm-3");
    EXPECT_TRUE(r.starter_mine_known);
    EXPECT_EQ(r.starter_mine_iron_remaining, 65535);
    // A stratum of 40 is lowered to the ceiling of 12.
    EXPECT_EQ(r.dungeon_cleared_stratum, 12);
    ASSERT_EQ(r.buildings.size(), 3u) << "buildings inside the island object are found too";
    EXPECT_EQ(r.buildings[0].kind, 12);
    // Integrity is held between 10 and 100: 3 rises to 10, the next building's 250 drops to 100,
    // and a missing key counts as 100.
    EXPECT_EQ(r.buildings[0].integrity_pct, 10);
    // The required materials are summed and then capped to a byte: 200 iron + 100 timber = 300,
    // stored as 255. The delivered side has iron only, so it stays 5.
    EXPECT_EQ(r.buildings[0].required_materials, 255);
    EXPECT_EQ(r.buildings[0].delivered_materials, 5);
    EXPECT_EQ(r.buildings[0].material, 1);
    EXPECT_TRUE(r.buildings[0].constructed);
    EXPECT_EQ(r.buildings[0].pos_x, 1.5f);
    EXPECT_TRUE(r.buildings[0].on_fire);
    // An unknown slug gives kind 0 but keeps the entry, as does the empty object after it, so the
    // list still has three buildings. The worker with the role "cook" is likewise kept, with role
    // 0.
    EXPECT_EQ(r.buildings[1].kind, 0);
    EXPECT_EQ(r.buildings[1].integrity_pct, 100);
    EXPECT_EQ(r.buildings[2].integrity_pct, 100) << "without the key";
    ASSERT_EQ(r.workers.size(), 2u);
    EXPECT_EQ(r.workers[0].role, 4);
    EXPECT_EQ(r.workers[0].name, "Bo");
    EXPECT_EQ(r.workers[1].role, 0);
    ASSERT_EQ(r.traps.size(), 2u);
    EXPECT_EQ(r.traps[0].kind, 3);
    // A trap without the armed key counts as armed; the second one is disarmed by its explicit
    // false.
    EXPECT_TRUE(r.traps[0].armed);
    EXPECT_EQ(r.traps[1].kind, 0);
    EXPECT_FALSE(r.traps[1].armed);
}

// The seed spans the full 64 bits and is read from quoted text, so the largest value arrives
// exact. Text that doesn't start with a digit gives 0. The last check shows the owner's name
// winning over the island's as display name.
TEST(IslandHydrateAnswer, SeedText) {
    EXPECT_EQ(hydrate(R"({"found":true,"island":{},"dungeonSeed":"18446744073709551615"})").dungeon_seed, UINT64_MAX);
    EXPECT_EQ(hydrate(R"({"found":true,"island":{},"dungeonSeed":"x12"})").dungeon_seed, 0u);
    EXPECT_EQ(hydrate(R"({"found":true,"island":{},"dungeonSeed":77})").dungeon_seed, 0u) << "a bare number is not read";
    EXPECT_EQ(hydrate(R"({"ownerWarriorName":"Ann","found":true,"island":{"islandName":"Rock"}})").display_name, "Ann");
}

// The thousand empty objects are each a valid trap, so it is the cap, not a parse failure, that
// shortens the list.
TEST(IslandHydrateAnswer, ListsAreCapped) {
    std::string many = R"({"found":true,"island":{},"traps":[)";
    for (int i = 0; i < 1000; ++i) many += i ? ",{}" : "{}";
    many += "]}";
    EXPECT_EQ(hydrate(many).traps.size(), kIslandListCap);
}

// Each test gets its own backend and worker. The worker is declared last and so destroyed first,
// while the backend it talks to still exists.
struct IslandFixture : ::testing::Test {
    stand_in::StandIn backend;
    VeskSyncWorker w;
    // Port 0 lets the system pick a free port, so the backend has to start before its port can go
    // into the worker's URL. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(backend.start(0, "isl"));
        ASSERT_TRUE(w.start("http://127.0.0.1:" + std::to_string(backend.port), "isl", ""));
    }
    // Returns the part after the blank line that ends the HTTP head, or an empty string when fewer
    // requests were recorded. Every call takes all recorded requests, so a second call sees only
    // those sent since.
    std::string sent_body(size_t i) {
        const auto all = backend.take_fetch_requests();
        return i < all.size() ? all[i].substr(all[i].find("\r\n\r\n") + 4) : std::string{};
    }
};

TEST_F(IslandFixture, TrapActionsAndArrivalReceipts) {
    // Refused at enqueue, before a job exists; JSON has no way to write NaN.
    EXPECT_FALSE(w.enqueue_personal_island_trap_action(5, 1, "w", false, 0, Vec3{std::nanf(""), 0, 0}, 0, 0, ""))
        << "a position that is not finite";
    ASSERT_TRUE(w.enqueue_personal_island_trap_action(5, 1, "w", false, 7, Vec3{12.5f, -3, 1.5e6f}, 0.25f, 2, ""));
    std::vector<PersonalIslandTrapResult> traps;
    // The job finishes on the worker's own time, so the drain is polled, and whatever it hands
    // over is kept for the checks below.
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_personal_island_trap_actions()) traps.push_back(r);
        return !traps.empty();
    }));
    EXPECT_TRUE(traps[0].ok);
    EXPECT_EQ(traps[0].trap_id, "trap-1");
    // The slot is not part of the request body; it travels with the job and returns in the result.
    EXPECT_EQ(traps[0].trap_slot, 2);
    EXPECT_EQ(sent_body(0),
              R"({"ownerWarriorId":"w","trapKind":"hinged_trapdoor","posX":12.5,"posY":-3,"posZ":1.5e+06,"yaw":0.25})");

    backend.set_answer("/api/internal/personal-islands/traps/place", 200, R"({"ok":true})");
    ASSERT_TRUE(w.enqueue_personal_island_trap_action(5, 1, "w", false, 0, Vec3{}, 0, 0, "old"));
    // Without this the wait would end at once on the previous result.
    traps.clear();
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_personal_island_trap_actions()) traps.push_back(r);
        return !traps.empty();
    }));
    EXPECT_TRUE(traps[0].ok);
    EXPECT_EQ(traps[0].trap_id, "old") << "no placedTrapId keeps the job's id";
    // Drops the second trap request, so that index 0 below is the arrival receipt.
    backend.take_fetch_requests();

    backend.set_answer("/api/internal/personal-islands/arrival-receipt", 200, R"({"ok":true})");
    ASSERT_TRUE(w.enqueue_personal_island_arrival_receipt(1, "w", "isl-1"));
    std::vector<PersonalIslandArrivalReceiptResult> arrivals;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_personal_island_arrival_receipts()) arrivals.push_back(r);
        return !arrivals.empty();
    }));
    EXPECT_FALSE(arrivals[0].ok) << "200 without a token";
    EXPECT_EQ(sent_body(0), R"({"warriorId":"w","islandId":"isl-1"})");

    // No island was saved for this owner: the job itself succeeds with found false, and the
    // starter mine keeps its default of 25.
    ASSERT_TRUE(w.enqueue_personal_island_hydrate(1, 2, "owner"));
    std::vector<PersonalIslandHydrateResult> islands;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_personal_island_hydrates()) islands.push_back(r);
        return !islands.empty();
    }));
    EXPECT_TRUE(islands[0].ok);
    EXPECT_FALSE(islands[0].found);
    EXPECT_EQ(islands[0].owner_player_id, 2u);
    EXPECT_EQ(islands[0].starter_mine_iron_remaining, 25);
    w.stop();
}


// An island saved through the journal comes back from the backend's hydrate
// as it was: stores, vault, bunker, buildings, workers and traps; the purse
// deduction travels with it once.
TEST_F(IslandFixture, SavedIslandHydratesBackTheSame) {
    PersonalIslandStateSave save;
    save.island_id = "isl-9";
    save.owner_warrior_id = "owner-9";
    save.vault_gold = 321;
    save.dock_skull_trophies = 4;
    save.bunker_sealed = true;
    save.timber = 17;
    save.cut_stone = 5;
    save.iron = 2;
    save.starter_mine_iron = 11;
    IslandBuildingRecord forge;
    forge.kind = 1;
    forge.material = 1;
    forge.constructed = true;
    forge.delivered_materials = 12;
    forge.required_materials = 12;
    // These coordinates are exact binary fractions, so they survive the trip through decimal text
    // and can be compared with ==.
    forge.pos_x = 10.25f;
    forge.pos_y = 0.5f;
    forge.pos_z = -3.125f;
    forge.integrity_pct = 64;
    forge.uncollected_batch_gold = 30;
    IslandBuildingRecord shack;
    shack.kind = 8;
    shack.required_materials = 6;
    shack.delivered_materials = 2;
    shack.on_fire = true;
    save.buildings = {forge, shack};
    save.workers = {IslandWorkerRecord{4, "Bo"}, IslandWorkerRecord{5, ""}};
    // An armed trap the backend numbered, and a spent one it never saw.
    save.traps = {IslandTrapRecord{"trap-7", 2, 1.5f, 0.25f, -6.75f, 0.5f, true},
                  IslandTrapRecord{"", 5, -4.0f, 0.0f, 3.0f, -1.25f, false}};
    // The payer is a different warrior from the owner, so charging the wrong one would show.
    save.payer_warrior_id = "payer-1";
    save.purse_gold_spent = 40;

    backend.set_wallet("payer-1", 100);
    w.enqueue_personal_island_state("k1", save);
    w.enqueue_personal_island_state("k1", save);   // the same key again: applied once
    // Waits for both posts, since checking after the first would say nothing about the repeat. The
    // count is tested before at(), which throws on a missing key.
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().count("/api/internal/personal-islands/state k1") == 1 &&
                                        backend.snapshot().at("/api/internal/personal-islands/state k1").posts == 2; }));
    const auto applied = backend.snapshot().at("/api/internal/personal-islands/state k1");
    EXPECT_EQ(applied.applied, 1u);
    EXPECT_NE(applied.body.find(R"("payerWarriorId":"payer-1","purseGoldSpent":40)"), std::string::npos);
    // The payer's wallet paid once, and its next state read says so.
    uint64_t gold = 0;
    ASSERT_TRUE(backend.wallet_of("payer-1", gold));
    // 100 - 40 = 60; applying the repeated post as well would have left 20.
    EXPECT_EQ(gold, 60u);
    EXPECT_NE(stand_in::default_fetch_body(backend, "/api/internal/player-state-read", "", R"({"warriorId":"payer-1"})")
                  .find(R"("inventory":{"gold":60})"),
              std::string::npos);
    // A purse that spent more than the wallet holds empties it, no further.
    save.purse_gold_spent = 75;
    // A new key makes this a new save: 75 is asked of the remaining 60, which leaves 0 rather than
    // wrapping below it.
    w.enqueue_personal_island_state("k2", save);
    ASSERT_TRUE(wait_until([&] { return backend.snapshot().count("/api/internal/personal-islands/state k2") == 1; }));
    ASSERT_TRUE(backend.wallet_of("payer-1", gold));
    EXPECT_EQ(gold, 0u);
    save.purse_gold_spent = 40;

    // The k2 save differed from k1 only in its purse amount, so the island read back must still
    // match save.
    ASSERT_TRUE(w.enqueue_personal_island_hydrate(1, 2, "owner-9"));
    std::vector<PersonalIslandHydrateResult> islands;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_personal_island_hydrates()) islands.push_back(r);
        return !islands.empty();
    }));
    const PersonalIslandHydrateResult& r = islands[0];
    ASSERT_TRUE(r.ok && r.found);
    EXPECT_EQ(r.island_id, "isl-9");
    EXPECT_EQ(r.owner_warrior_id, "owner-9");
    EXPECT_EQ(r.vault_gold, 321u);
    EXPECT_EQ(r.dock_skull_trophies, 4);
    EXPECT_TRUE(r.bunker_sealed);
    EXPECT_TRUE(r.stores_known);
    EXPECT_EQ(r.timber, 17u);
    EXPECT_EQ(r.cut_stone, 5u);
    EXPECT_EQ(r.iron, 2u);
    EXPECT_EQ(r.starter_mine_iron_remaining, 11);
    EXPECT_EQ(r.buildings, save.buildings);
    EXPECT_EQ(r.workers, save.workers);
    // Kind 6 would not pass this comparison, because its slug reads back as kind 0.
    EXPECT_EQ(r.traps, save.traps);

    // Another owner's island is not this one.
    ASSERT_TRUE(w.enqueue_personal_island_hydrate(1, 3, "owner-x"));
    islands.clear();
    ASSERT_TRUE(wait_until([&] {
        for (auto& x : w.drain_personal_island_hydrates()) islands.push_back(x);
        return !islands.empty();
    }));
    EXPECT_TRUE(islands[0].ok);
    EXPECT_FALSE(islands[0].found);

    // Without a deduction the body names no payer; empty lists are written empty.
    save.purse_gold_spent = 0;
    EXPECT_EQ(personal_island_state_body(save).find("payerWarriorId"), std::string::npos);
    const std::string empty = personal_island_state_body(PersonalIslandStateSave{});
    EXPECT_NE(empty.find(R"("buildings":[],"workers":[],"traps":[])"), std::string::npos) << empty;
    // A save from before traps were kept still hydrates, with none.
    PersonalIslandHydrateResult old;
    // A missing traps key is no parse failure; it leaves the list empty.
    ASSERT_TRUE(parse_personal_island_hydrate_json(
        R"({"found":true,"island":{"id":"isl-old","vaultGold":5,"buildings":[],"workers":[]}})", old));
    EXPECT_TRUE(old.found);
    EXPECT_EQ(old.vault_gold, 5u);
    EXPECT_TRUE(old.traps.empty());
}

}  // namespace
}  // namespace tw
