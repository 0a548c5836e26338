#pragma once
// A bare ENet server host on a loopback port the OS picks, serviced by the
// test itself: it records what arrives and can answer, let a client go or
// vanish.
#include <enet/enet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "shared/protocol/wire.h"

namespace tw::test {

struct EnetLoopbackServer {
    ENetHost* host = nullptr;
    ENetPeer* client = nullptr;
    uint16_t port = 0;
    int connects = 0, disconnects = 0;
    std::vector<MsgType> received;  // kinds of the messages taken in, in order

    EnetLoopbackServer() {
        EXPECT_EQ(enet_initialize(), 0);
        ENetAddress at{};
        enet_address_set_host(&at, "127.0.0.1");
        at.port = 0;
        host = enet_host_create(&at, 1, 2, 0, 0);
        EXPECT_NE(host, nullptr);
        if (host != nullptr && enet_socket_get_address(host->socket, &at) == 0) port = at.port;
    }
    ~EnetLoopbackServer() { vanish(); }
    EnetLoopbackServer(const EnetLoopbackServer&) = delete;
    EnetLoopbackServer& operator=(const EnetLoopbackServer&) = delete;

    // Services the host for `ms`, recording events.
    void service(int ms) {
        if (host == nullptr) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            ENetEvent ev;
            while (enet_host_service(host, &ev, 1) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    ++connects;
                    client = ev.peer;
                } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++disconnects;
                    client = nullptr;
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    MsgType kind{};
                    uint16_t version = 0;
                    if (peek_msg_header(ev.packet->data, ev.packet->dataLength, kind, version)) received.push_back(kind);
                    enet_packet_destroy(ev.packet);
                }
            }
        } while (std::chrono::steady_clock::now() < end);
    }
    // Services until `done` holds or `ms` pass; true when it held.
    template <typename Done>
    bool service_until(Done done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) service(5);
        return done();
    }
    void send(const std::vector<uint8_t>& bytes, bool reliable) {
        if (client == nullptr) return;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(client, reliable ? 1 : 0, p) != 0) enet_packet_destroy(p);
        enet_host_flush(host);
    }
    // The host goes away without a word, as a killed server does.
    void vanish() {
        if (host != nullptr) enet_host_destroy(host);
        host = nullptr;
        client = nullptr;
    }
};

}  // namespace tw::test
