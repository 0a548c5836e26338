// ENet admission in-process: a real host on loopback, forged CONNECT
// datagrams from sockets bound to other loopback addresses, and the caps,
// deadline and half-open budget that keep its peer table free for players.
#include "server/main/enet_admission.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tools/test_client/test_client.h"

namespace tw {
namespace {

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


struct Host {
    ENetHost* host = nullptr;
    uint16_t port = 0;
    RefusalTally tally;
    EnetAdmission admission;

    explicit Host(const EnetAdmissionPolicy& policy) {
        static const bool ok = enet_initialize() == 0;
        EXPECT_TRUE(ok);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = 0;
        host = enet_host_create(&a, 64, 2, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(host->socket, &bound);
        port = bound.port;
        tally.set_log(nullptr);
        admission.attach(host, policy, &tally);
    }
    ~Host() {
        admission.detach();
        enet_host_destroy(host);
    }
    // Peers mid-handshake: a connect acknowledged, its verify not yet back.
    size_t half_open_count() const {
        size_t n = 0;
        for (size_t i = 0; i < host->peerCount; ++i) {
            const ENetPeerState s = host->peers[i].state;
            n += s == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || s == ENET_PEER_STATE_CONNECTION_PENDING ? 1 : 0;
        }
        return n;
    }
    // Sends one forged connect from a fresh socket on `source`.
    void forge_from(const std::string& source, uint32_t id, int fd = -1) const {
        const bool own = fd < 0;
        if (own) {
            fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in s{};
            s.sin_family = AF_INET;
            inet_pton(AF_INET, source.c_str(), &s.sin_addr);
            bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof(s));
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::vector<uint8_t> d = testclient::forged_enet_connect(id);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        if (own) close(fd);
    }
    void service(int rounds = 5) {
        ENetEvent ev;
        for (int i = 0; i < rounds; ++i) {
            while (enet_host_service(host, &ev, 2) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
        }
    }
};

TEST(EnetAdmission, PerSocketAndPerAddressLimitsThenTheHandshakeDeadline) {
    EnetAdmissionPolicy p;
    Host h(p);
    // One socket: its burst of 4, no more.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    for (uint32_t i = 0; i < 30; ++i) h.forge_from("", 100 + i, fd);
    h.service();
    EXPECT_EQ(h.half_open_count(), p.connect_burst_per_socket);
    EXPECT_EQ(h.tally.count(Refusal::EnetConnectRate), 30u - p.connect_burst_per_socket);
    close(fd);
    // Forty sockets of one other address: the peer cap holds it to 16.
    for (uint32_t i = 0; i < 40; ++i) h.forge_from("127.0.0.2", 1000 + i);
    h.service();
    EXPECT_EQ(h.half_open_count(), p.connect_burst_per_socket + p.peers_per_address);
    // (A token may come back while the forty are sent: one more then meets the cap instead.)
    EXPECT_GE(h.tally.count(Refusal::EnetAddressCap), p.connect_burst_per_address - p.peers_per_address);
    EXPECT_EQ(h.tally.count(Refusal::EnetAddressCap) + h.tally.count(Refusal::EnetConnectRate),
              30u - p.connect_burst_per_socket + 40u - p.peers_per_address);
    // Nobody answers: at the deadline every slot is free again.
    const int64_t t0 = steady_ms();
    h.admission.expire_half_open(t0);  // the last connect's peer is first seen here
    h.admission.expire_half_open(t0 + p.handshake_deadline_ms / 2);
    EXPECT_EQ(h.half_open_count(), p.connect_burst_per_socket + p.peers_per_address);
    h.admission.expire_half_open(t0 + p.handshake_deadline_ms + 100);
    EXPECT_EQ(h.half_open_count(), 0u);
    EXPECT_EQ(h.tally.count(Refusal::EnetHandshakeTimeout), p.connect_burst_per_socket + p.peers_per_address);
}

TEST(EnetAdmission, HalfOpenBudgetMakesRoomForARealClient) {
    EnetAdmissionPolicy p;
    p.half_open_max = 8;
    Host h(p);
    // A first wave fills the budget; once it has had its grace, each newcomer
    // of a second wave pushes out one of it, and the young ones are kept.
    for (uint32_t i = 0; i < 8; ++i) h.forge_from("127.0.0." + std::to_string(10 + i), 5000 + i);
    h.service();
    h.admission.expire_half_open(steady_ms());  // the server notes new peers before each service
    EXPECT_EQ(h.half_open_count(), p.half_open_max);
    usleep(static_cast<useconds_t>(p.evict_grace_ms + 50) * 1000);
    for (uint32_t i = 0; i < 12; ++i) h.forge_from("127.0.0." + std::to_string(30 + i), 6000 + i);
    h.service();
    EXPECT_EQ(h.tally.count(Refusal::EnetHalfOpenEvicted), p.half_open_max);
    EXPECT_EQ(h.half_open_count(), 12u);
    // A real client still gets in, and its slot is no longer half-open.
    testclient::EnetClient c;
    ASSERT_TRUE(c.open("127.0.0.1", h.port));
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i) {
        ENetEvent ev;
        while (enet_host_service(h.host, &ev, 1) > 0) connected = connected || ev.type == ENET_EVENT_TYPE_CONNECT;
        c.service(1);
    }
    EXPECT_TRUE(connected);
}

// A table full of handshakes nobody answers never turns a newcomer away:
// however young they are, the oldest makes room, so a real client's connect
// always gets a slot and keeps it for as many connects as the table holds.
TEST(EnetAdmission, ConnectsIntoAFullTablePushOutTheOldestHandshake) {
    EnetAdmissionPolicy p;
    p.exempt_loopback_address = true;  // one address may fill the table
    p.half_open_max = 1000;            // only the table's own size limits
    p.evict_grace_ms = 60000;          // nobody ages while the table fills
    Host h(p);
    const size_t slots = h.host->peerCount;
    for (uint32_t i = 0; i < slots + 10; ++i) {
        h.forge_from("127.0.0.1", 20000 + i);
        if (i % 16 == 15) h.service(1);  // each connect meets the table as the last left it
    }
    h.service();
    EXPECT_EQ(h.half_open_count(), slots);
    EXPECT_EQ(h.tally.count(Refusal::EnetPeerTableFull), 0u);
    EXPECT_EQ(h.tally.count(Refusal::EnetHalfOpenEvicted), 10u);
    size_t oldest_left = 0, newest_in = 0;
    for (size_t i = 0; i < slots; ++i) {
        const uint32_t id = h.host->peers[i].connectID;
        oldest_left += id >= 20000 && id < 20010 ? 1 : 0;
        newest_in += id >= 20000 + slots && id < 20010 + slots ? 1 : 0;
    }
    EXPECT_EQ(oldest_left, 0u);
    EXPECT_EQ(newest_in, 10u);
}

TEST(EnetAdmission, LoopbackExemptionForTheLoadRun) {
    EnetAdmissionPolicy p;
    p.exempt_loopback_address = true;
    Host h(p);
    // Forty sockets of 127.0.0.1 at once, as a load run opens them: all
    // admitted, none pushed out by the others.
    for (uint32_t i = 0; i < 40; ++i) h.forge_from("127.0.0.1", 9000 + i);
    h.service();
    EXPECT_EQ(h.tally.count(Refusal::EnetConnectRate), 0u);
    EXPECT_EQ(h.tally.count(Refusal::EnetAddressCap), 0u);
    EXPECT_EQ(h.tally.count(Refusal::EnetHalfOpenEvicted), 0u);
    EXPECT_EQ(h.half_open_count(), 40u);
    // Another loopback address is not exempt.
    for (uint32_t i = 0; i < 30; ++i) h.forge_from("127.0.0.3", 9500 + i);
    h.service();
    EXPECT_NEAR(static_cast<double>(h.tally.count(Refusal::EnetConnectRate)), 30.0 - p.connect_burst_per_address, 1.0);
}

}  // namespace
}  // namespace tw
