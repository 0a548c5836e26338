/*
 * Meters one client's messages with token buckets kept in its PeerConduct: one for hellos, one for
 * strikes and one for each kind of log line. dispatch_with_conduct is the main path: it charges a
 * hello before the hub sees it, hands a refusal to judge_refusal for counting and striking, then
 * filters the log line the dispatcher left. Every now_ms for a client must come from the same
 * clock, since the buckets compare it with stored times. Nothing here clears cut_off once it is
 * set.
 */
#include "server/main/peer_conduct.h"

#include <cstdio>

namespace tw {

namespace {

// The text each kind of line is known by in the departure summary.
constexpr const char* kPeerLineNames[kPeerLineCount] = {"identified as", "moved region"};

}  // namespace

bool take_token(TokenBucket& b, uint32_t capacity, int64_t refill_ms, int64_t now_ms) {
    if (!b.primed) {
        b.primed = true;
        b.tokens = capacity;
        b.refilled_ms = now_ms;
    }
    // A clock that stands still or steps back adds nothing, and a refill_ms of 0 never reaches the
    // division.
    if (refill_ms > 0 && now_ms > b.refilled_ms) {
        const int64_t periods = (now_ms - b.refilled_ms) / refill_ms;
        // Comparing in 64 bits first keeps a long absence from being cut to 32 bits in the cast
        // below.
        if (b.tokens >= capacity || periods >= int64_t{capacity}) {
            b.tokens = capacity;
            b.refilled_ms = now_ms;
        } else {
            b.tokens += static_cast<uint32_t>(periods);
            if (b.tokens > capacity) b.tokens = capacity;
            // Moves on by whole periods only, so the remainder counts towards the next token: with
            // 2000 ms periods, 5000 ms adds 2 tokens and leaves 1000 ms.
            b.refilled_ms += periods * refill_ms;
        }
    }
    if (b.tokens == 0) return false;
    // A full bucket starts its next period now, not at its last refill.
    if (b.tokens == capacity) b.refilled_ms = now_ms;
    --b.tokens;
    return true;
}

bool takes_strike(DispatchRefusal r) {
    return r == DispatchRefusal::BadHeader || r == DispatchRefusal::Undecodable || r == DispatchRefusal::UnknownKind ||
           r == DispatchRefusal::ServerToClient || r == DispatchRefusal::RateLimited;
}

bool admit_hello(PeerConduct& c, int64_t now_ms) { return take_token(c.hellos, kHelloBurst, kHelloRefill_ms, now_ms); }

bool note_refusal(PeerConduct& c, const DispatchResult& r, int64_t now_ms) {
    // The cut_off test is what keeps a second true from being returned.
    if (!takes_strike(r.refusal) || c.cut_off) return false;
    // Recorded before the token is taken, so cut_off_reason includes the message that ended the
    // strikes.
    ++c.strikes_taken;
    c.last_strike = r;
    if (take_token(c.strikes, kMalformedStrikeLimit, kMalformedForgive_ms, now_ms)) return false;
    c.cut_off = true;
    return true;
}

bool allow_peer_line(PeerConduct& c, PeerLine kind, int64_t now_ms, std::string& line) {
    const size_t i = static_cast<size_t>(kind);
    if (i >= kPeerLineCount) return false;
    if (!take_token(c.lines[i], kPeerLineBudgets[i].burst, kPeerLineBudgets[i].refill_ms, now_ms)) {
        ++c.suppressed[i];
        return false;
    }
    if (c.suppressed[i] != 0) {
        // Seven Identified lines at once print four and hold three; the next one allowed ends in
        // "(3 more suppressed)".
        line += " (" + std::to_string(c.suppressed[i]) + " more suppressed)";
        c.suppressed[i] = 0;
    }
    return true;
}

std::string suppressed_summary(const PeerConduct& c, uint64_t player) {
    std::string out;
    for (size_t i = 0; i < kPeerLineCount; ++i) {
        if (c.suppressed[i] == 0) continue;
        out += out.empty() ? "[server] player " + std::to_string(player) + ": " : ", ";
        out += std::to_string(c.suppressed[i]) + " more '" + kPeerLineNames[i] + "' line(s) suppressed";
    }
    return out;
}

bool judge_refusal(PeerConduct& c, MessageRefusalCounts& counts, const DispatchResult& r, int64_t now_ms) {
    // Counted before judging, so refusals that take no strike still reach the metrics.
    counts.note(r);
    return note_refusal(c, r, now_ms);
}

ConductVerdict dispatch_with_conduct(RegionManager& hub, PeerConduct& c, MessageRefusalCounts& counts,
                                     uint64_t player_id, const uint8_t* data, size_t len, uint16_t rtt_ms,
                                     int64_t now_ms, DispatchReplies& out) {
    ConductVerdict v;
    if (c.cut_off) return v;
    MsgType kind{};
    // admit_hello comes last because it spends a token: other kinds must not use up the hello
    // budget.
    if (peek_msg_type(data, len, kind) && kind == MsgType::ClientHello && !admit_hello(c, now_ms)) {
        v.result.kind = kind;
        v.result.refusal = DispatchRefusal::RateLimited;
    } else {
        v.result = dispatch_client_message(hub, player_id, data, len, rtt_ms, static_cast<uint64_t>(now_ms), out);
    }
    if (!v.result.handled()) v.cut_off = judge_refusal(c, counts, v.result, now_ms);
    // An empty line is tested first and costs no budget.
    if (!out.log_line.empty() && !allow_peer_line(c, PeerLine::Identified, now_ms, out.log_line)) out.log_line.clear();
    return v;
}

std::string cut_off_reason(const PeerConduct& c) {
    char buf[160];
    // strikes_taken includes forgiven strikes, so it can exceed the limit by far.
    std::snprintf(buf, sizeof buf, "%llu malformed or excess messages (last: %s, %s)",
                  static_cast<unsigned long long>(c.strikes_taken),
                  msg_kind_label(refusal_kind_slot(c.last_strike.kind)), dispatch_refusal_text(c.last_strike.refusal));
    return buf;
}

}  // namespace tw
