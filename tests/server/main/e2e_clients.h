#pragma once
// Helpers of the end-to-end tests that drive test clients against the real
// server: servicing them all for a while, and decoding what one kept.
#include <cstdint>
#include <vector>

#include "shared/protocol/wire.h"
#include "tools/test_client/test_client.h"

namespace tw::test {

inline void pump_clients(const std::vector<testclient::EnetClient*>& clients, int ms) {
    const int64_t until = testclient::now_ms() + ms;
    while (testclient::now_ms() < until) {
        for (testclient::EnetClient* c : clients) c->service(2);
    }
}

// Every kept message of the kind that decodes, in arrival order.
template <typename Msg, bool (*Decode)(const uint8_t*, size_t, Msg&)>
std::vector<Msg> received(const testclient::EnetClient& c, MsgType kind) {
    std::vector<Msg> out;
    for (const auto& raw : c.report.kept) {
        MsgType k{};
        Msg m{};
        if (peek_msg_type(raw.data(), raw.size(), k) && k == kind && Decode(raw.data(), raw.size(), m)) out.push_back(m);
    }
    return out;
}

}  // namespace tw::test
