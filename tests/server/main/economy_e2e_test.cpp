// End to end over the real server and its backend stand-in: two registered
// players meet, talk and speak on voice (a third, far away, hears nothing),
// one reports the other with the server's own transcript, and they trade,
// the settlement going through the backend exactly once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "server/hub/sessions/session_tickets.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "server/main/e2e_clients.h"
#include "support/server_child.h"
#include "tools/backend_stand_in/stand_in.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;
using test::pump_clients;
using test::pump_clients_until;
using test::received;

// Passed as the last argument of each ticket signed below. The server runs without
// --local-sandbox, so the teleports rely on this right coming in with the ticket.
constexpr uint8_t kCapGmTeleportBit = 2;

std::vector<uint8_t> teleport(const Vec3& to) {
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(AdminCommand::Teleport);
    m.teleport_pos = to;
    return serialize_admin(m);
}

// Fields an action does not use stay at zero: Invite fills the partner, Gold the amount, Lock and
// Confirm the revision. An Offer also needs a store and a slot, so the test builds that message by
// hand.
std::vector<uint8_t> trade(TradeActionKind k, uint64_t partner = 0, uint32_t revision = 0, uint32_t gold = 0) {
    TradeActionMsg m{};
    m.action = k;
    m.partner_id = partner;
    m.revision = revision;
    m.gold = gold;
    return serialize_trade_action(m);
}

TEST(EconomyEndToEnd, TwoPlayersTalkReportAndTradeThroughTheBackend) {
    stand_in::StandIn backend;
    const std::string internal = "s3cr3t-value-xyz";
    ASSERT_TRUE(backend.start(0, internal));
    // All three warriors are read from this one answer, so each starts with 500 gold and its own
    // copy of the sword with seed 77. The sword count and the wallets checked at the end follow
    // from that.
    backend.set_answer("/api/internal/player-state-read", 200,
                       R"({"crypt":{"equippedLoadout":1,"vault":[{"category":1,"subtype":2,"targetBone":0,"count":1,)"
                       R"("itemDefId":61443,"itemSeed":77}]},"inventory":{"gold":500}})");
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/tw_e2e_economy_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string secret = "tkt-0123456789abcdef0123456789abcdef";
    // The child inherits these; they are removed again once it runs.
    setenv("TW_VESK_API_URL", ("http://127.0.0.1:" + std::to_string(backend.port)).c_str(), 1);
    setenv("TW_INTERNAL_SECRET", internal.c_str(), 1);
    setenv("TW_TICKET_SECRET", secret.c_str(), 1);
    setenv("TW_VESK_SPOOL_PATH", (dir + "/spool.jsonl").c_str(), 1);
    test::Child srv;
    const uint16_t port = test::free_port_pair();
    // The result is kept and asserted only after the variables are unset. A failed ASSERT returns
    // from the test at once and would leave them set for later tests in this process.
    const bool started = srv.start(TW_SERVER_BIN, {"--port", std::to_string(port)});
    for (const char* v : {"TW_VESK_API_URL", "TW_INTERNAL_SECRET", "TW_TICKET_SECRET", "TW_VESK_SPOOL_PATH"}) unsetenv(v);
    ASSERT_TRUE(started);
    ASSERT_TRUE(test::wait_started(srv, test::banner(port), "the server")) << srv.out();

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EnetClient ann, bob, far;
    std::vector<EnetClient*> all{&ann, &bob, &far};
    const char* names[3] = {"Ann", "Bob", "Far"};
    for (int i = 0; i < 3; ++i) {
        EnetClient& c = *all[static_cast<size_t>(i)];
        // Set before connecting, because received() can decode only what the client has put in
        // report.kept.
        c.report.keep_other = true;
        ASSERT_TRUE(c.connect("127.0.0.1", port, 3000));
        for (int k = 0; k < 200 && c.report.welcomes == 0; ++k) c.service(10);
        ClientHelloMsg h{};
        h.name = names[i];
        h.client_build = "test-client";
        // The warrior key is "w-" plus the name, so Ann is "w-Ann", the id the settlement must
        // carry. Tickets are valid from five seconds ago until ten minutes from now.
        h.session_ticket = sign_tw1_ticket(std::string("w-") + names[i], names[i], 30001 + i, now - 5, now + 600, secret,
                                           kCapGmTeleportBit);
        c.send(serialize_hello(h), true);
    }
    pump_clients(all, 4000);  // stored states, the first moderation checks, the warriors risen
    ASSERT_TRUE(ann.report.have_pos);
    const Vec3 spot = ann.report.last_pos;
    ann.send(teleport(spot), true);
    // Bob stands 1.5 m from Ann, well inside both the 25 m chat and the 28 m voice range; the
    // third player, at 60 m, is outside both.
    bob.send(teleport(Vec3{spot.x + 1.5f, spot.y, spot.z}), true);
    far.send(teleport(Vec3{spot.x + 60.0f, spot.y, spot.z}), true);
    pump_clients(all, 600);
    // Whatever arrived while joining and moving is dropped, so the checks below see only what is
    // sent from here on.
    for (EnetClient* c : all) c->report.kept.clear();

    // Say and voice reach Bob, not the far player.
    ChatSendMsg say{};
    say.channel = ChatChannel::Say;
    // The control byte must be gone on arrival: heard() compares with exactly "ahoy there". The
    // space after \x01 also ends the hex escape, which would otherwise swallow any hex digits that
    // followed.
    say.text = "ahoy\x01 there";
    ann.send(serialize_chat_send(say), true);
    VoiceFrameMsg voice{};
    // Filler bytes. The speaker id is left unset here, yet Bob's copy must carry Ann's player id,
    // so the server has to fill it in.
    voice.payload.assign(160, 0x55);
    ann.send(serialize_voice_frame(voice), false);
    pump_clients(all, 800);
    auto heard = [](const EnetClient& c) {
        for (const ChatRelayMsg& m : received<ChatRelayMsg, deserialize_chat_relay>(c, MsgType::ChatRelay)) {
            if (m.channel == ChatChannel::Say && m.text == "ahoy there") return true;
        }
        return false;
    };
    EXPECT_TRUE(heard(bob)) << "cleaned and relayed within 25 m";
    EXPECT_FALSE(heard(far));
    const auto voices = received<VoiceFrameMsg, deserialize_voice_frame>(bob, MsgType::VoiceFrame);
    ASSERT_FALSE(voices.empty()) << "voice within 28 m";
    EXPECT_EQ(voices[0].speaker_id, ann.report.player_id);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_TRUE((received<VoiceFrameMsg, deserialize_voice_frame>(far, MsgType::VoiceFrame).empty()));

    // Bob reports Ann: the backend gets Ann's own line as the server heard it.
    PlayerReportMsg report{};
    // Lower case on purpose: the player joined as "Ann", and the report must still find her.
    report.reported_name = "ann";
    bob.send(serialize_player_report(report), true);
    pump_clients(all, 1500);
    bool transcript = false;
    for (const std::string& raw : backend.take_raw_requests()) {
        if (raw.find("/moderation/reports") != std::string::npos && raw.find("Ann: ahoy there") != std::string::npos) {
            transcript = true;
        }
    }
    EXPECT_TRUE(transcript) << "the report carries the server-verified transcript";

    // A trade: Ann gives her sword, Bob pays 100 gold; the backend settles it once.
    bob.send(trade(TradeActionKind::Invite, ann.report.player_id), true);
    pump_clients(all, 300);
    // Invite and accept travel on different connections, which have no order between them, so the
    // pause lets the invite land first.
    ann.send(trade(TradeActionKind::Accept), true);
    pump_clients(all, 300);
    TradeActionMsg offer{};
    offer.action = TradeActionKind::Offer;
    offer.store = kEquipStoreVault;
    offer.store_slot = 0;
    ann.send(serialize_trade_action(offer), true);
    bob.send(trade(TradeActionKind::Gold, 0, 0, 100), true);
    // The newest trade state this client was sent, or a default one while none has arrived, so the
    // waits below can poll it from the start.
    auto last_sync = [](const EnetClient& c) {
        const auto v = received<TradeSyncMsg, deserialize_trade_sync>(c, MsgType::TradeSync);
        return v.empty() ? TradeSyncMsg{} : v.back();
    };
    // The review cool-down after the last change runs out (a loaded machine
    // may take longer than its 60 Hz seconds).
    pump_clients_until(all, 8000, [&] {
        // The gold is checked along with the cool-down, since a state from before Bob's 100
        // arrived could already show a cool-down of zero.
        const TradeSyncMsg s = last_sync(ann);
        return s.trade_open && s.partner_gold == 100u && s.review_cooldown == 0;
    });
    // Read only once the offers have settled; both players lock and confirm this same revision.
    const uint32_t revision = last_sync(ann).revision;
    ASSERT_TRUE(last_sync(ann).trade_open);
    EXPECT_EQ(last_sync(ann).partner_gold, 100u);
    for (EnetClient* c : {&ann, &bob}) c->send(trade(TradeActionKind::Lock, 0, revision), true);
    // Confirms go out only after Ann's view shows both locks.
    pump_clients_until(all, 4000, [&] { return last_sync(ann).my_locked && last_sync(ann).partner_locked; });
    for (EnetClient* c : {&ann, &bob}) c->send(trade(TradeActionKind::Confirm, 0, revision), true);
    pump_clients_until(all, 8000, [&] {
        return last_sync(ann).status_text == "Trade complete!" && last_sync(bob).status_text == "Trade complete!";
    });
    pump_clients(all, 300);  // time for a second settlement, were there one
    EXPECT_EQ(last_sync(ann).status_text, "Trade complete!");
    EXPECT_EQ(last_sync(bob).status_text, "Trade complete!");
    std::vector<std::string> settles;
    for (const std::string& f : backend.take_fetch_requests()) {
        if (f.find("/api/internal/trades/settle") != std::string::npos) settles.push_back(f);
    }
    // Fatal on a mismatch, because settles[0] is read below.
    ASSERT_EQ(settles.size(), 1u) << "one settlement for the one trade";
    // What moved, exactly once: Bob (who invited, side A) paid 100 and holds
    // both swords; Ann's vault is empty and her wallet gained the 100.
    const std::string& settle = settles[0];
    EXPECT_NE(settle.find(R"("warriorAId":"w-Bob","warriorBId":"w-Ann","goldFromA":100,"goldFromB":0)"),
              std::string::npos)
        << settle;
    EXPECT_NE(settle.find(R"("vaultB":[])"), std::string::npos) << settle;
    const size_t vault_a = settle.find(R"("vaultA":[)");
    ASSERT_NE(vault_a, std::string::npos) << settle;
    size_t swords = 0;
    // Counts seed 77 only between "vaultA" and "vaultB", which relies on A being written first.
    // Bob's own sword and Ann's share the seed, hence two.
    for (size_t at = settle.find(R"("itemSeed":77)", vault_a); at != std::string::npos && at < settle.find("\"vaultB\"");
         at = settle.find(R"("itemSeed":77)", at + 1)) {
        ++swords;
    }
    EXPECT_EQ(swords, 2u) << settle;
    pump_clients(all, 300);
    // 500 + 100 for Ann, 500 - 100 for Bob, and the bystander's 500 untouched.
    EXPECT_EQ(ann.report.last_wallet_gold, 600u);
    EXPECT_EQ(bob.report.last_wallet_gold, 400u);
    EXPECT_EQ(far.report.last_wallet_gold, 500u);

    for (EnetClient* c : all) c->disconnect(500);
    kill(srv.pid, SIGTERM);
    // The server must be gone before its backend stops and its spool folder is deleted.
    EXPECT_TRUE(srv.wait_exit(10000));
    backend.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace tw
