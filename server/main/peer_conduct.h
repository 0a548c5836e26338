#pragma once
// How each admitted client behaves, judged message by message, so that one
// client can neither fill the log nor churn its identity nor keep the
// dispatcher busy with garbage:
// - hellos: a client says hello on joining and again when the player closes
//   the account panel or the appearance editor; a few in a row are normal,
//   thousands a second are not. Past the hello budget a hello is refused
//   (counted, never applied), so the name changes at most as often as the
//   budget refills.
// - malformed messages (a bad header, an unknown kind, a kind only the
//   server sends, bytes the kind's decoder refuses) and hellos past the
//   budget: each takes a strike;
//   strikes are forgiven at a steady rate, and a client that runs out of
//   them is cut off with a logged reason.
// - log lines: each kind of line a client can cause has a per-client budget;
//   past it the lines are counted, and the next line printed (or the
//   client's departure) says how many were left out.
// Every refusal is also counted by message kind and reason for /metrics
// (message_refusals.h).
// Main thread only, like the peer maps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/main/client_dispatch.h"
#include "server/main/message_refusals.h"

namespace tw {

// Hellos a client may send at once, and how often one more is allowed.
constexpr uint32_t kHelloBurst = 8;
constexpr int64_t kHelloRefill_ms = 2000;
// Strikes a client may take before it is cut off, and how often one is
// forgiven: a client with a fault now and then is never cut off; one that
// sends nothing but garbage is cut off at its 33rd message.
constexpr uint32_t kMalformedStrikeLimit = 32;
constexpr int64_t kMalformedForgive_ms = 500;

// A bucket of whole tokens that starts full and refills one token per period.
struct TokenBucket {
    uint32_t tokens = 0;
    int64_t refilled_ms = 0;  // when the last token was added (or the bucket was primed)
    bool primed = false;
};

// Takes one token when there is one; false leaves the bucket as it is.
bool take_token(TokenBucket& b, uint32_t capacity, int64_t refill_ms, int64_t now_ms);

// The kinds of log line a client can cause repeatedly.
enum class PeerLine : uint8_t {
    Identified,   // "[server] player N identified as ..."
    MovedRegion,  // "[server] player N moved region ..."
    Count
};
constexpr size_t kPeerLineCount = static_cast<size_t>(PeerLine::Count);

// Lines of one kind a client may cause at once, and how often one more.
struct PeerLineBudget {
    uint32_t burst;
    int64_t refill_ms;
};
constexpr PeerLineBudget kPeerLineBudgets[kPeerLineCount] = {
    /* Identified  */ {4, 10000},  // a join's hello and a few panel closes
    /* MovedRegion */ {8, 5000},   // a dungeon run moves a player every few seconds
};

struct PeerConduct {
    TokenBucket hellos;
    TokenBucket strikes;
    std::array<TokenBucket, kPeerLineCount> lines{};
    std::array<uint64_t, kPeerLineCount> suppressed{};  // lines left out since the last one printed
    uint64_t strikes_taken = 0;                        // all told
    DispatchResult last_strike{};
    bool cut_off = false;  // once set, everything the client sends is dropped
};

// A refusal that says the client sent something broken or too much, not
// merely something the transports answer (a ping or a signal is ignored and
// takes no strike; a server-to-client kind is struck like garbage).
bool takes_strike(DispatchRefusal r);

// Whether a hello may reach the hub now (takes from the hello budget).
bool admit_hello(PeerConduct& c, int64_t now_ms);

// Notes one refused message of the client; true exactly once, for the
// message that exhausts its strikes (the caller cuts it off).
bool note_refusal(PeerConduct& c, const DispatchResult& r, int64_t now_ms);

// Whether a line of this kind may be printed now. When it may and earlier
// ones were left out, `line` gets " (N more suppressed)" appended.
bool allow_peer_line(PeerConduct& c, PeerLine kind, int64_t now_ms, std::string& line);

// The line that accounts for what the client's last lines left out, said
// when it goes: "[server] player N: M 'identified as' line(s) suppressed";
// empty when nothing was left out.
std::string suppressed_summary(const PeerConduct& c, uint64_t player);

// A refused message of the client: counted by kind and reason, and judged;
// true exactly once, when the client is to be cut off.
bool judge_refusal(PeerConduct& c, MessageRefusalCounts& counts, const DispatchResult& r, int64_t now_ms);

// One message of an admitted client through the dispatcher, with its
// conduct around it: a hello past the budget is refused before it reaches
// the hub, every refusal is counted and judged, and the hello's line is
// kept only within the line budget (out.log_line is emptied otherwise).
// A client already cut off has everything dropped, uncounted.
struct ConductVerdict {
    DispatchResult result{};
    bool cut_off = false;  // this message ended the client's strikes: cut it off now
};
ConductVerdict dispatch_with_conduct(RegionManager& hub, PeerConduct& c, MessageRefusalCounts& counts,
                                     uint64_t player_id, const uint8_t* data, size_t len, uint16_t rtt_ms,
                                     int64_t now_ms, DispatchReplies& out);

// The reason a client is cut off, for the log: the count and the last fault.
std::string cut_off_reason(const PeerConduct& c);

}  // namespace tw
