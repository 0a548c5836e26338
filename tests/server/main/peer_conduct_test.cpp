/*
 * Drives the server's per-client message limits with hand-picked timestamps, so no test sleeps and
 * every count is exact. Most tests send raw bytes as player 1 through dispatch_with_conduct, then
 * read the verdict, the refusal counts and the hub's stored name to see what got through. Three
 * limits work side by side: a hello budget, a strike count for malformed or excess messages, and a
 * budget for log lines per kind. The conduct state carries over from one send to the next, so the
 * order of sends and their times decides each result.
 */
#include "server/main/peer_conduct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// The count of one kind and reason, as the metrics read it.
uint64_t refusals_of(const MessageRefusalCounts& c, MsgType kind, DispatchRefusal r) {
    // Messages whose kind can't be read or is unknown are looked up with MsgType{}, as the garbage
    // test does for UnknownKind and BadHeader.
    return c.by_kind[refusal_kind_slot(kind)][static_cast<size_t>(r)];
}

TEST(PeerConductBucket, StartsFullThenRefillsOneTokenPerPeriod) {
    struct Step {
        int64_t at_ms;
        bool want;
    };
    // Capacity 3, one token every 100 ms.
    const std::vector<Step> steps = {
        {0, true},    {0, true},   {0, true},    // the full bucket
        {0, false},   {99, false},               // empty until a period has passed
        {100, true},  {150, false},              // one token per period
        {199, false}, {200, true},  {250, false},  // periods run on from the last refill, not from a take
        {10000, true}, {10000, true}, {10000, true}, {10000, false},  // a long wait refills to the cap only
    };
    // One bucket runs through all the steps, so each row depends on those before it and times must
    // not go backwards. The wait from 250 to 10000 ms spans far more than three periods, yet only
    // three takes succeed.
    TokenBucket b;
    for (const Step& s : steps) EXPECT_EQ(take_token(b, 3, 100, s.at_ms), s.want) << "at " << s.at_ms << " ms";
}

// Holds one hub, one conduct state and one set of counts for player 1. A test that needs a clean
// strike count or full budgets makes a second fixture.
struct ConductFixture {
    RegionManager hub{0};
    PeerConduct conduct;
    MessageRefusalCounts counts;
    ConductFixture() { hub.add_player(1, 1, nullptr, true); }
    // Without a replies argument the output goes to a scratch object that is dropped on return.
    // Pass one to look at the log line.
    ConductVerdict send(const std::vector<uint8_t>& bytes, int64_t now_ms, DispatchReplies* replies = nullptr) {
        DispatchReplies scratch;
        DispatchReplies& out = replies ? *replies : scratch;
        return dispatch_with_conduct(hub, conduct, counts, 1, bytes.data(), bytes.size(), 0, now_ms, out);
    }
    // The session pointer is used unchecked; this relies on the constructor having added player 1.
    std::string name() const { return hub.find_session(1)->display_name; }
};

std::vector<uint8_t> hello_named(const std::string& name) {
    ClientHelloMsg h;
    h.name = name;
    h.client_build = "test";
    return serialize_hello(h);
}

TEST(PeerConduct, HellosPastTheBudgetNeverReachTheHub) {
    ConductFixture f;
    const int64_t t0 = 5000;
    for (uint32_t i = 0; i < kHelloBurst; ++i) {
        EXPECT_TRUE(f.send(hello_named("N" + std::to_string(i)), t0).result.handled()) << i;
    }
    // With a burst of 8 the names run N0 to N7, so N7 shows that the last hello in the budget was
    // applied.
    EXPECT_EQ(f.name(), "N" + std::to_string(kHelloBurst - 1));
    // A flood right after: refused, counted, the name stays.
    for (int i = 0; i < 20; ++i) {
        // One millisecond is far short of the 2000 ms refill. These 20 refusals also take strikes,
        // but stay under the limit of 32, so the reason remains RateLimited and the client is not
        // cut off.
        const ConductVerdict v = f.send(hello_named("Flood"), t0 + 1);
        EXPECT_EQ(v.result.refusal, DispatchRefusal::RateLimited);
        EXPECT_EQ(v.result.kind, MsgType::ClientHello);
    }
    EXPECT_EQ(f.name(), "N" + std::to_string(kHelloBurst - 1));
    EXPECT_EQ(refusals_of(f.counts, MsgType::ClientHello, DispatchRefusal::RateLimited), 20u);
    // One more once a period has passed, and only one.
    EXPECT_TRUE(f.send(hello_named("Later"), t0 + kHelloRefill_ms).result.handled());
    EXPECT_EQ(f.name(), "Later");
    EXPECT_EQ(f.send(hello_named("Again"), t0 + kHelloRefill_ms).result.refusal, DispatchRefusal::RateLimited);
    EXPECT_EQ(f.name(), "Later");
    // Other kinds are not held to the hello budget.
    EXPECT_TRUE(f.send(serialize_input(ClientInputMsg{}), t0 + kHelloRefill_ms).result.handled());
}

TEST(PeerConduct, StrikesCutOffAClientThatKeepsSendingGarbageOnlyOnce) {
    std::vector<uint8_t> cut_input = serialize_input(ClientInputMsg{});
    cut_input.resize(kMsgHeaderSize + 1);  // the input kind, too short to decode
    std::vector<uint8_t> unknown = serialize_input(ClientInputMsg{});
    // The last header byte is part of the kind, so the header still parses and the refusal is
    // UnknownKind, not BadHeader.
    unknown[kMsgHeaderSize - 1] = 99;  // no kind has this number
    const std::vector<uint8_t> runt = {1, 2, 3};
    const std::vector<std::vector<uint8_t>> garbage = {cut_input, unknown, runt};
    ConductFixture f;
    const int64_t t0 = 1000;
    // Every message carries the same time, so no strike is forgiven: 32 are tolerated and the 33rd
    // cuts.
    for (uint32_t i = 0; i < kMalformedStrikeLimit; ++i) {
        EXPECT_FALSE(f.send(garbage[i % garbage.size()], t0).cut_off) << i;
    }
    const ConductVerdict last = f.send(cut_input, t0);
    EXPECT_TRUE(last.cut_off) << "one strike too many";
    // The verdict's flag is true only for the message that crosses the limit, while the flag in
    // the conduct state stays set.
    EXPECT_TRUE(f.conduct.cut_off);
    EXPECT_EQ(cut_off_reason(f.conduct), "33 malformed or excess messages (last: client_input, does not decode)");
    // After the cut everything is dropped: not acted on, not counted, never cut off twice.
    const uint64_t undecodable = refusals_of(f.counts, MsgType::ClientInput, DispatchRefusal::Undecodable);
    EXPECT_FALSE(f.send(cut_input, t0 + 1).cut_off);
    EXPECT_FALSE(f.send(hello_named("Ghost"), t0 + 1).cut_off);
    EXPECT_NE(f.name(), "Ghost");
    EXPECT_EQ(refusals_of(f.counts, MsgType::ClientInput, DispatchRefusal::Undecodable), undecodable);
    // Counted by kind and reason.
    EXPECT_EQ(undecodable, 12u);  // every third of 32, then the last
    EXPECT_EQ(refusals_of(f.counts, MsgType{}, DispatchRefusal::UnknownKind), 11u);
    EXPECT_EQ(refusals_of(f.counts, MsgType{}, DispatchRefusal::BadHeader), 10u);
}

TEST(PeerConduct, OccasionalFaultsAndIgnoredKindsNeverCutAClientOff) {
    std::vector<uint8_t> cut_input = serialize_input(ClientInputMsg{});
    cut_input.resize(kMsgHeaderSize + 1);
    ConductFixture f;
    // One malformed message per forgiving period, for far longer than the strike limit.
    for (uint32_t i = 0; i < 4 * kMalformedStrikeLimit; ++i) {
        // 128 messages spaced 500 ms apart: each strike is forgiven before the next can add to it.
        EXPECT_FALSE(f.send(cut_input, static_cast<int64_t>(i) * kMalformedForgive_ms).cut_off) << i;
    }
    // A kind the transports answer (a ping) is ignored, counted, and takes no strike.
    ConductFixture g;
    const std::vector<uint8_t> ping = serialize_ping_pong(MsgType::Ping, PingPongMsg{});
    // All pings arrive at time 0, so forgiveness can't hide a strike if one were taken.
    for (uint32_t i = 0; i < 4 * kMalformedStrikeLimit; ++i) EXPECT_FALSE(g.send(ping, 0).cut_off);
    EXPECT_EQ(refusals_of(g.counts, MsgType::Ping, DispatchRefusal::TransportOnly), 4u * kMalformedStrikeLimit);
    EXPECT_FALSE(g.conduct.cut_off);
}

TEST(PeerConduct, AClientSendingServerKindsIsStruckLikeAnyMalformedSender) {
    ConductFixture g;
    const std::vector<uint8_t> snapshot = serialize_snapshot(WorldSnapshotMsg{});
    for (uint32_t i = 0; i < kMalformedStrikeLimit; ++i) EXPECT_FALSE(g.send(snapshot, 0).cut_off) << i;
    EXPECT_TRUE(g.send(snapshot, 0).cut_off);
    // The message that triggers the cut is counted too, hence 32 + 1.
    EXPECT_EQ(refusals_of(g.counts, MsgType::WorldSnapshot, DispatchRefusal::ServerToClient), kMalformedStrikeLimit + 1u);
    EXPECT_EQ(cut_off_reason(g.conduct),
              "33 malformed or excess messages (last: world_snapshot, server-to-client kind)");
}

TEST(PeerConduct, HelloFloodTakesStrikesToo) {
    ConductFixture f;
    uint32_t sent = 0;
    bool cut = false;
    // The bound of 1000 ends the loop if the cut never comes.
    while (!cut && sent < 1000) {
        cut = f.send(hello_named("Flood"), 0).cut_off;
        ++sent;
    }
    EXPECT_TRUE(cut);
    // 8 hellos fit the budget, 32 more are tolerated strikes, and the next one cuts: 41 in all,
    // counting the cutting message.
    EXPECT_EQ(sent, kHelloBurst + kMalformedStrikeLimit + 1);
    EXPECT_EQ(cut_off_reason(f.conduct),
              std::to_string(kMalformedStrikeLimit + 1) +
                  " malformed or excess messages (last: client_hello, over the client's budget)");
}

TEST(PeerConduct, HelloLinesKeepToTheLineBudgetAndSayWhatTheyLeftOut) {
    const uint32_t line_burst = kPeerLineBudgets[static_cast<size_t>(PeerLine::Identified)].burst;
    const int64_t line_refill_ms = kPeerLineBudgets[static_cast<size_t>(PeerLine::Identified)].refill_ms;
    // Also keeps the unsigned subtraction kHelloBurst - line_burst below from wrapping.
    ASSERT_LT(line_burst, kHelloBurst) << "the hello budget lets more hellos through than get a line";
    ConductFixture f;
    std::vector<std::string> printed;
    auto hello_at = [&](int64_t t) {
        DispatchReplies out;
        f.send(hello_named("Quill"), t, &out);
        if (!out.log_line.empty()) printed.push_back(out.log_line);
    };
    for (uint32_t i = 0; i < kHelloBurst; ++i) hello_at(0);  // all applied, not all logged
    ASSERT_EQ(printed.size(), line_burst);
    EXPECT_EQ(printed.back().find("suppressed"), std::string::npos);
    EXPECT_EQ(suppressed_summary(f.conduct, 1),
              "[server] player 1: " + std::to_string(kHelloBurst - line_burst) +
                  " more 'identified as' line(s) suppressed");
    // At 10000 ms one line token is back, and the hello budget has refilled as well, so this hello
    // is both applied and logged. Its line reports the 8 - 4 = 4 left out.
    hello_at(line_refill_ms);
    ASSERT_EQ(printed.size(), line_burst + 1);
    EXPECT_NE(printed.back().find("identified as 'Quill'"), std::string::npos);
    const std::string tail = " (" + std::to_string(kHelloBurst - line_burst) + " more suppressed)";
    EXPECT_EQ(printed.back().substr(printed.back().size() - tail.size()), tail) << printed.back();
    // Printing the tail clears the count, so a later summary doesn't report the same lines again.
    EXPECT_EQ(suppressed_summary(f.conduct, 1), "") << "told once";
}

TEST(PeerConduct, LineBudgetsAreKeptApartByKind) {
    const PeerLineBudget hello = kPeerLineBudgets[static_cast<size_t>(PeerLine::Identified)];
    const PeerLineBudget moved = kPeerLineBudgets[static_cast<size_t>(PeerLine::MovedRegion)];
    // The budgets the operators' notes give.
    EXPECT_EQ(kHelloBurst, 8u);
    EXPECT_EQ(kHelloRefill_ms, 2000);
    EXPECT_EQ(kMalformedStrikeLimit, 32u);
    EXPECT_EQ(kMalformedForgive_ms, 500);
    EXPECT_EQ(hello.burst, 4u);
    EXPECT_EQ(hello.refill_ms, 10000);
    EXPECT_EQ(moved.burst, 8u);
    EXPECT_EQ(moved.refill_ms, 5000);
    PeerConduct c;
    std::string line;
    for (uint32_t i = 0; i < hello.burst; ++i) EXPECT_TRUE(allow_peer_line(c, PeerLine::Identified, 0, line));
    EXPECT_FALSE(allow_peer_line(c, PeerLine::Identified, 0, line));
    for (uint32_t i = 0; i < moved.burst; ++i) EXPECT_TRUE(allow_peer_line(c, PeerLine::MovedRegion, 0, line)) << i;
    EXPECT_FALSE(allow_peer_line(c, PeerLine::MovedRegion, 0, line));
    EXPECT_FALSE(allow_peer_line(c, PeerLine::MovedRegion, moved.refill_ms - 1, line));
    // Refusals at 0 and at 4999 ms make the 2. Reading the summary does not reset the counts: the
    // next allowed line still reports them.
    EXPECT_EQ(suppressed_summary(c, 9),
              "[server] player 9: 1 more 'identified as' line(s) suppressed, 2 more 'moved region' line(s) suppressed");
    line.clear();
    EXPECT_TRUE(allow_peer_line(c, PeerLine::MovedRegion, moved.refill_ms, line));
    EXPECT_EQ(line, " (2 more suppressed)");
}

}  // namespace
}  // namespace tw
