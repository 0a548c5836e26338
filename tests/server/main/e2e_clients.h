#pragma once
// Helpers of the end-to-end tests that drive test clients against the real
// server: servicing them all for a while, and decoding what one kept.
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/wire.h"
#include "tools/test_client/test_client.h"

namespace tw::test {

inline void pump_clients(const std::vector<testclient::EnetClient*>& clients, int ms) {
    const int64_t until = testclient::now_ms() + ms;
    while (testclient::now_ms() < until) {
        for (testclient::EnetClient* c : clients) c->service(2);
    }
}

// Sends one admin command (a sandbox server obeys it).
inline void send_admin(testclient::EnetClient& c, AdminCommand command, const Vec3& pos = {}, uint8_t param = 1) {
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(command);
    m.teleport_pos = pos;
    m.param = param;
    c.send(serialize_admin(m), true);
}

// Services the client and keeps its (idle) inputs flowing every 16 ms until
// done() or the deadline; done()'s last answer.
template <typename Done>
bool pump_with_inputs(testclient::EnetClient& c, int ms, Done done) {
    const int64_t end = testclient::now_ms() + ms;
    int64_t next_input = 0;
    uint32_t seq = 0;
    while (testclient::now_ms() < end) {
        c.service(0);
        if (done()) return true;
        if (testclient::now_ms() >= next_input) {
            next_input = testclient::now_ms() + 16;
            c.send(testclient::make_input(c.report, ++seq, 0.0f, 0.0f, 0.0f), false);
        }
        usleep(1000);
    }
    return done();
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
