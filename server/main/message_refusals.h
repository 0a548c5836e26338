#pragma once
// Why the dispatcher turned a client's message away, and the count of such
// refusals by message kind and reason that /metrics prints
// (tarnwick_server_message_refusals_total{kind="...",reason="..."}).
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/protocol/wire.h"

namespace tw {

enum class DispatchRefusal : uint8_t {
    None = 0,          // handled
    BadHeader,         // no magic, short, or another protocol version
    Undecodable,       // the kind's decoder refused the bytes
    ServerToClient,    // a kind only the server sends
    TransportOnly,     // ping, pong and signalling: the transports answer them
    UnknownKind,       // no message kind has this number
    RateLimited,       // past the client's budget for the kind (hellos, peer_conduct.h)
    Count
};
constexpr size_t kDispatchRefusalCount = static_cast<size_t>(DispatchRefusal::Count);

const char* dispatch_refusal_text(DispatchRefusal r);
// The metric label of a refusal, e.g. "undecodable".
const char* dispatch_refusal_label(DispatchRefusal r);

struct DispatchResult {
    MsgType kind{};
    DispatchRefusal refusal = DispatchRefusal::None;
    bool handled() const { return refusal == DispatchRefusal::None; }
};

// Kind slots: 0 for a message whose kind could not be read or is no kind at
// all, then one per wire kind.
constexpr size_t kRefusalKindSlots = static_cast<size_t>(MsgType::SeaRegistrarState) + 1;

size_t refusal_kind_slot(MsgType kind);
// The metric label of a kind slot ("client_hello"; "unknown" for slot 0).
const char* msg_kind_label(size_t slot);

struct MessageRefusalCounts {
    std::array<std::array<uint64_t, kDispatchRefusalCount>, kRefusalKindSlots> by_kind{};
    // Counts a refusal; a handled message counts nothing.
    void note(const DispatchResult& r);
};

}  // namespace tw
