/*
 * Checks how cadastre JSON becomes a SeaRegistrarVeskResult, and how the worker's registrar job
 * uses it. A claim or an unpack sends its own request first and then reads the cadastre, so one
 * result joins the verdict of the first call with the data of the second; a synchronise goes
 * straight to the read. The job tests set the backend's answers before they enqueue, because the
 * worker may send as soon as a job is queued.
 */
#include <gtest/gtest.h>

#include "server/sync/sync_test_util.h"
#include "server/sync/vesk_sync_worker.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using test::wait_until;

// The viewer is always "me" here; parcels with that ownerId are the ones flagged as the viewer's
// own.
SeaRegistrarVeskResult cadastre(const std::string& body) {
    SeaRegistrarVeskResult r;
    read_sea_registrar_cadastre(body, "me", r);
    return r;
}

// The modulo keeps q between 0 and 59, inside the cadastre's limit of 64, so a large i is never
// refused for its position; i = 61 repeats the q of i = 1. Text in extra has to bring its own
// leading comma.
std::string parcel(int i, const std::string& extra = "") {
    return R"({"occupied":true,"q":)" + std::to_string(i % 60) + R"(,"r":1)" + extra + "}";
}

// Three parcels go in and two come out, since the unoccupied one is skipped. Values that are
// merely too large or too small, such as gold or stage, are clamped.
TEST(SeaRegistrarCadastre, ParcelsAndLandmasses) {
    const SeaRegistrarVeskResult r = cadastre(
        R"({"walletGold": -5,"parcels":[{"occupied":false,"q":1},)"
        R"({"occupied":true,"q":3,"r":-64,"stage":9,"ownerType":"warrior","ownerId":"me","ownerName":"Ann",)"
        R"("guildTag":"","landmassName":"A very long landmass name past thirty-one","landmassId":"lm1",)"
        R"("hasLighthouse":true,"hasMarket": true,"dungeonSeed":"99","starterMineIronRemaining":-4},)"
        R"({"occupied":true,"q":4,"stage":0,"ownerType":"guild","ownerId":"g1","ownerName":"Bo","guildTag":"TAG"}],)"
        R"("myArchivedDeeds":[{"name":"no id"},{"id":"d1","name":"Cay","ownerType":"guild","stage":7,"x":{"y":1},"previousQ":-2}]})");
    // The flag says that gold was given at all; the -5 itself is raised to 0.
    EXPECT_TRUE(r.has_wallet);
    EXPECT_EQ(r.wallet_gold, 0u);
    ASSERT_EQ(r.occupied_parcels.size(), 2u);
    const SeaRegistrarOccupiedParcelNet& mine = r.occupied_parcels[0];
    EXPECT_EQ(mine.q, 3);
    EXPECT_EQ(mine.r, -64) << "the cadastre's edge is kept";
    // Stages are held between 1 and 4: 9 becomes 4 here, and the second parcel's 0 becomes 1.
    EXPECT_EQ(mine.stage, 4);
    EXPECT_EQ(mine.parcel_flags, kParcelLighthouse | kParcelOwnedByViewer) << "hasMarket needs true right after the colon";
    EXPECT_STREQ(mine.owner_label, "Ann") << "no guild tag: the owner's name";
    // The name is cut to 31 characters and still ends in a terminator, which this conversion to
    // std::string relies on.
    EXPECT_EQ(std::string(mine.landmassName).size(), 31u);
    EXPECT_TRUE(r.has_own_parcel);
    EXPECT_EQ(r.own_q, 3);
    EXPECT_EQ(r.occupied_parcels[1].stage, 1);
    // A guild tag takes the place of the owner's name, so "Bo" is not shown.
    EXPECT_STREQ(r.occupied_parcels[1].owner_label, "TAG");
    EXPECT_TRUE(r.occupied_parcels[1].guild_owned);
    // Each kept parcel also yields a landmass entry. The ownerType decides whether ownerId lands
    // in the warrior or the guild field, and the other one stays empty.
    ASSERT_EQ(r.landmasses.size(), 2u);
    EXPECT_EQ(r.landmasses[0].owner_warrior_id, "me");
    EXPECT_EQ(r.landmasses[0].dungeon_seed, 99u);
    EXPECT_EQ(r.landmasses[0].starter_mine_iron_remaining, 0);
    EXPECT_TRUE(r.landmasses[0].has_mine_data);
    EXPECT_EQ(r.landmasses[1].owner_guild_id, "g1");
    EXPECT_EQ(r.landmasses[1].owner_warrior_id, "");
    // Without the key the iron reads 25, the default, and only this flag tells it from a reported
    // 25. The first landmass reported -4, which counts as data and is raised to 0.
    EXPECT_FALSE(r.landmasses[1].has_mine_data);
    EXPECT_EQ(r.landmasses[1].starter_mine_iron_remaining, 25);
    ASSERT_EQ(r.archived_deeds.size(), 1u) << "a deed without id is skipped";
    EXPECT_EQ(r.archived_deeds[0].id, "d1");
    EXPECT_EQ(r.archived_deeds[0].stage, 4);
    EXPECT_EQ(r.archived_deeds[0].previousQ, -2) << "read past a nested object";
    EXPECT_EQ(r.archived_deeds[0].starterMineIronRemaining, 25);
}

// A hostile answer: a parcel or deed off the cadastre is refused, never
// moved onto its edge; gold past a wallet's u32 is refused (no wallet);
// control characters in a shown name become spaces, and path or markup
// characters pass as plain text (the window draws them as text; the deed id
// goes back to the backend inside a JSON body).
TEST(SeaRegistrarCadastre, RefusesWhatLiesOffTheCadastre) {
    struct Case {
        const char* name;
        std::string body;
        size_t parcels, deeds;
        bool has_wallet;
    };
    // Sits on both edges at once, 64 and -64, and so must be accepted.
    const std::string ok_deed = R"({"id":"d1","previousQ":64,"previousR":-64})";
    const Case cases[] = {
        {"q 65", R"({"parcels":[{"occupied":true,"q":65,"r":1}]})", 0, 0, false},
        {"r -65", R"({"parcels":[{"occupied":true,"q":1,"r":-65}]})", 0, 0, false},
        {"q 64 and r -64 kept", R"({"parcels":[{"occupied":true,"q":64,"r":-64}]})", 1, 0, false},
        {"q far past an int", R"({"parcels":[{"occupied":true,"q":99999999999999999999,"r":1}]})", 0, 0, false},
        {"deed from q -65", R"({"myArchivedDeeds":[{"id":"d1","previousQ":-65}]})", 0, 0, false},
        {"deed from r 9000", R"({"myArchivedDeeds":[{"id":"d1","previousR":9000},)" + ok_deed + "]}", 0, 1, false},
        {"wallet at u32", R"({"walletGold":4294967295})", 0, 0, true},
        {"wallet past u32", R"({"walletGold":4294967296})", 0, 0, false},
    };
    // The row with two deeds shows that refusal works per entry: the one at 9000 is dropped and
    // the good one after it stays, which the previousQ check confirms.
    for (const Case& c : cases) {
        const SeaRegistrarVeskResult r = cadastre(c.body);
        EXPECT_EQ(r.occupied_parcels.size(), c.parcels) << c.name;
        // A refused parcel must not leave its landmass behind.
        EXPECT_EQ(r.landmasses.size(), c.parcels) << c.name;
        EXPECT_EQ(r.archived_deeds.size(), c.deeds) << c.name;
        EXPECT_EQ(r.has_wallet, c.has_wallet) << c.name;
        // 4294967295 is the largest amount that fits; one more would wrap to 0 in 32 bits, so it
        // is reported as no wallet instead.
        if (c.has_wallet) EXPECT_EQ(r.wallet_gold, UINT32_MAX) << c.name;
        if (c.deeds == 1) EXPECT_EQ(r.archived_deeds[0].previousQ, 64) << c.name;
    }
    // Ordinary string literals, not raw ones, so that the newline, the tab and the 0x7f byte reach
    // the parser as real control characters.
    const SeaRegistrarVeskResult r = cadastre(
        "{\"parcels\":[{\"occupied\":true,\"q\":2,\"r\":1,\"ownerName\":\"a\nb\x7f\",\"landmassName\":"
        "\"../../etc/<b>x</b>\"}],\"myArchivedDeeds\":[{\"id\":\"../d?x=1#\",\"name\":\"c\td\"}]}");
    ASSERT_EQ(r.occupied_parcels.size(), 1u);
    // Each control character turns into one space, so the text keeps its length: the newline and
    // the trailing 0x7f both become blanks.
    EXPECT_STREQ(r.occupied_parcels[0].owner_label, "a b ");
    EXPECT_EQ(r.landmasses[0].owner_name, "a b ");
    EXPECT_STREQ(r.occupied_parcels[0].landmassName, "../../etc/<b>x</b>");
    ASSERT_EQ(r.archived_deeds.size(), 1u);
    EXPECT_EQ(r.archived_deeds[0].id, "../d?x=1#") << "the id goes back as it came";
    EXPECT_EQ(r.archived_deeds[0].name, "c d");
}

// The 130 parcels and 20 deeds are all valid, so only the caps can shorten the lists. With no
// walletGold key there is no wallet, which differs from a wallet of 0.
TEST(SeaRegistrarCadastre, Caps) {
    std::string parcels, deeds;
    for (int i = 0; i < 130; ++i) parcels += (i ? "," : "") + parcel(i);
    for (int i = 0; i < 20; ++i) deeds += std::string(i ? "," : "") + R"({"id":"d)" + std::to_string(i) + R"("})";
    const SeaRegistrarVeskResult r = cadastre(R"({"parcels":[)" + parcels + R"(],"myArchivedDeeds":[)" + deeds + "]}");
    EXPECT_EQ(r.occupied_parcels.size(), kRegistrarParcelsMax);
    EXPECT_EQ(r.landmasses.size(), kRegistrarParcelsMax);
    EXPECT_EQ(r.archived_deeds.size(), kRegistrarArchivedMax);
    EXPECT_FALSE(r.has_wallet);
}

// The refusal decides ok and the message, while the wallet and parcels still come from the
// cadastre read that follows it.
TEST(SeaRegistrarJob, ClaimRejectedStillReadsTheCadastre) {
    stand_in::StandIn backend;
    ASSERT_TRUE(backend.start(0, "reg"));
    backend.set_answer("/api/internal/sea-registrar/deeds", 409, "{}");
    backend.set_answer("/api/internal/sea-registrar/cadastre", 200, R"({"walletGold":7,"parcels":[)" + parcel(1) + "]}");
    VeskSyncWorker w;
    ASSERT_TRUE(w.start("http://127.0.0.1:" + std::to_string(backend.port), "reg", ""));
    SeaRegistrarActionMsg claim;
    // Action 1 is the claim and 2 the unpack; a default-constructed message, used further down, is
    // a synchronise.
    claim.action = 1;
    claim.q = -3;
    claim.r = 2;
    claim.guild_deed = true;
    ASSERT_TRUE(w.enqueue_sea_registrar_action(1, "w1", claim));
    std::vector<SeaRegistrarVeskResult> got;
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_sea_registrar_results()) got.push_back(r);
        return !got.empty();
    }));
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].message, "Deed purchase rejected.");
    EXPECT_EQ(got[0].wallet_gold, 7u);
    EXPECT_EQ(got[0].occupied_parcels.size(), 1u);
    // Requests are listed in the order sent: the claim, then the read. Taking them also clears the
    // record, which the count of one after the synchronise depends on.
    const auto sent = backend.take_fetch_requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].substr(sent[0].find("\r\n\r\n") + 4), R"({"warriorId":"w1","q":-3,"r":2,"ownerType":"guild"})");
    EXPECT_EQ(sent[1].substr(sent[1].find("\r\n\r\n") + 4), R"({"warriorId":"w1","minRing":0,"maxRing":10})");

    // A synchronise makes exactly one call.
    ASSERT_TRUE(w.enqueue_sea_registrar_action(1, "w1", SeaRegistrarActionMsg{}));
    got.clear();
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_sea_registrar_results()) got.push_back(r);
        return !got.empty();
    }));
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].message, "Sea Registrar Cadastre synchronized.");
    EXPECT_EQ(backend.take_fetch_requests().size(), 1u);

    // Now the read itself fails, so the job fails too. The wallet from the earlier answers is not
    // carried over into this result.
    backend.set_answer("/api/internal/sea-registrar/cadastre", 503, "{}");
    ASSERT_TRUE(w.enqueue_sea_registrar_action(1, "w1", SeaRegistrarActionMsg{}));
    got.clear();
    ASSERT_TRUE(wait_until([&] {
        for (auto& r : w.drain_sea_registrar_results()) got.push_back(r);
        return !got.empty();
    }));
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].message, "Sea Registrar temporarily unreachable.");
    EXPECT_FALSE(got[0].has_wallet);
    w.stop();
}

// An unpack names the archived deed and the parcel; its answer decides the
// line the player reads, and the cadastre is read either way.
TEST(SeaRegistrarJob, UnpackBodyAndItsAnswer) {
    stand_in::StandIn backend;
    ASSERT_TRUE(backend.start(0, "reg"));
    backend.set_answer("/api/internal/sea-registrar/cadastre", 200, R"({"walletGold":3,"parcels":[)" + parcel(2) + "]}");
    VeskSyncWorker w;
    ASSERT_TRUE(w.start("http://127.0.0.1:" + std::to_string(backend.port), "reg", ""));
    struct Case {
        int status;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {200, true, "Archived Deed unpacked onto hex parcel (0 Gold)!"},
        {500, false, "Archived Deed unpack rejected."},
    };
    // Both rounds share one worker and one backend. Each round takes its recorded requests at the
    // end, so the next starts counting from zero.
    for (const Case& c : cases) {
        backend.set_answer("/api/internal/sea-registrar/unpack", c.status, "{}");
        SeaRegistrarActionMsg unpack;
        unpack.action = 2;
        unpack.q = 5;
        unpack.r = -7;
        unpack.island_name = "ignored";
        // The quote inside the id has to be escaped in the body, or it would end the JSON string
        // early. The island name set above it does not appear in the body.
        unpack.archived_deed_id = "d\"9";
        ASSERT_TRUE(w.enqueue_sea_registrar_action(1, "w1", unpack));
        std::vector<SeaRegistrarVeskResult> got;
        ASSERT_TRUE(wait_until([&] {
            for (auto& r : w.drain_sea_registrar_results()) got.push_back(r);
            return !got.empty();
        }));
        EXPECT_EQ(got[0].ok, c.ok) << c.status;
        EXPECT_EQ(got[0].message, c.message) << c.status;
        // The gold comes from the cadastre answer, so it is 3 whether the unpack succeeded or not.
        EXPECT_EQ(got[0].wallet_gold, 3u) << c.status;
        EXPECT_EQ(got[0].occupied_parcels.size(), 1u) << c.status;
        const auto sent = backend.take_fetch_requests();
        // One unpack and one read, also after the 500: a failed unpack is not sent again.
        ASSERT_EQ(sent.size(), 2u) << c.status;
        EXPECT_EQ(sent[0].substr(sent[0].find("\r\n\r\n") + 4),
                  R"({"warriorId":"w1","archivedDeedId":"d\"9","q":5,"r":-7})")
            << c.status;
        // The search covers the whole raw request, head included: the unpack carries no such
        // header.
        EXPECT_EQ(sent[0].find("Idempotency-Key"), std::string::npos) << c.status;
    }
    w.stop();
}

}  // namespace
}  // namespace tw
