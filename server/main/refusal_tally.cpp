/*
 * Counts refusals by reason and limits how often each reason is logged. RefusalTally::note raises
 * the count, then either prints a line or adds to unlogged_, which the next printed line reports
 * and clears. The per-reason arrays share one index and are changed under mutex_, which is held
 * through the print as well, so lines from two threads keep their counts straight.
 */
#include "server/main/refusal_tally.h"

namespace tw {

const char* refusal_label(Refusal r) {
    switch (r) {
        case Refusal::HttpBadRequest: return "http_400";
        case Refusal::HttpUnauthorized: return "http_401";
        case Refusal::HttpForbidden: return "http_403";
        case Refusal::HeaderDeadline: return "header_deadline";
        case Refusal::HeaderTooLarge: return "header_too_large";
        case Refusal::WsAddressCap: return "ws_address_cap";
        case Refusal::WsPendingEvicted: return "ws_pending_evicted";
        case Refusal::WsPlayerCap: return "ws_player_cap";
        case Refusal::WsNoHello: return "ws_no_hello";
        case Refusal::WsIdle: return "ws_idle";
        case Refusal::WsUnmasked: return "ws_unmasked_frame";
        case Refusal::WsProtocol: return "ws_protocol_error";
        case Refusal::WsOversized: return "ws_oversized";
        case Refusal::WsInvalidText: return "ws_invalid_text";
        case Refusal::EnetConnectRate: return "enet_connect_rate";
        case Refusal::EnetAddressCap: return "enet_address_cap";
        case Refusal::EnetHandshakeTimeout: return "enet_handshake_timeout";
        case Refusal::EnetHalfOpenEvicted: return "enet_half_open_evicted";
        case Refusal::EnetPeerTableFull: return "enet_peer_table_full";
        case Refusal::Count: break;
    }
    return "unknown";
}

void RefusalTally::note(Refusal r, uint32_t peer_ipv4, int64_t now_ms) {
    const size_t i = static_cast<size_t>(r);
    // Keeps Count, or a value cast from outside the enum, from indexing past the arrays.
    if (i >= kRefusalReasonCount) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[i];
    // Without logged_once_, a first refusal at 400 ms would be measured against the initial 0 and
    // held back. Refusals at 0, 300, 900 and 1000 ms print the first and the last, the last
    // reporting 2 more.
    if (logged_once_[i] && now_ms - last_line_ms_[i] < kRefusalLogInterval_ms) {
        ++unlogged_[i];
        return;
    }
    logged_once_[i] = true;
    last_line_ms_[i] = now_ms;
    if (log_) {
        std::fprintf(log_, "[server] refused %s from %u.%u.%u.%u (%llu more since the last such line)\n",
                     refusal_label(r), (peer_ipv4 >> 24) & 0xFF, (peer_ipv4 >> 16) & 0xFF, (peer_ipv4 >> 8) & 0xFF,
                     peer_ipv4 & 0xFF, static_cast<unsigned long long>(unlogged_[i]));
        std::fflush(log_);
    }
    // Cleared even when log_ is null, so quiet intervals do not pile up.
    unlogged_[i] = 0;
}

}  // namespace tw
