#pragma once
// The headless test client: connects over ENet or WebSocket, says hello,
// sends scripted inputs and records welcomes, snapshots and round trips.
// The end-to-end tests and the load run use it against a real server.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/math.h"
#include "shared/net/datagram_receive.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace tw::testclient {

struct ClientReport {
    bool connected = false;
    bool closed = false;             // the server ended the connection
    uint16_t close_code = 0;         // WebSocket close frame code, when one came
    std::string close_reason;
    uint32_t welcomes = 0;
    uint64_t player_id = 0;          // from the last welcome
    uint64_t skeleton_id = 0;
    uint64_t region_id = 0;
    uint32_t arrival_count = 0;
    ProcgenDesc procgen{};           // the region's level description, from the last welcome
    uint64_t snapshots = 0;
    uint64_t snapshot_bytes = 0;     // sum of the encoded sizes
    uint32_t first_snapshot_tick = 0;
    uint32_t last_snapshot_tick = 0;
    bool have_pos = false;
    Vec3 first_pos{};                // own warrior in the first snapshot that held it
    Vec3 last_pos{};
    uint32_t last_wallet_gold = 0;   // the viewer's wallet in the last snapshot
    uint32_t last_intake_count = 0;  // the stack counts in the viewer's unbanked intake, last snapshot
    uint8_t last_goal_flags = 0;     // the region's quest-site flags in the last snapshot
    uint64_t rtt_samples = 0;
    double rtt_sum_ms = 0.0;
    double rtt_max_ms = 0.0;
    uint64_t other_messages = 0;
    bool keep_other = false;                  // keep the other messages' bytes (at most 4096 of them)
    std::vector<std::vector<uint8_t>> kept;
    bool keep_world = false;                  // keep the last snapshot's combatants and corpse markers
    std::vector<CombatantState> last_combatants;
    std::vector<LootCorpseSummaryNet> last_loot_corpses;
    bool keep_snapshot = false;               // keep the last snapshot whole
    WorldSnapshotMsg last_snapshot;
};

// Steady clock in milliseconds.
int64_t now_ms();

// Counts one message from the server into the report.
void note_server_message(ClientReport& r, WorldSnapshotMsg& scratch, const uint8_t* data, size_t len);

// A ClientInput for the report's current welcome.
std::vector<uint8_t> make_input(const ClientReport& r, uint32_t seq, float forward, float right, float yaw);
std::vector<uint8_t> make_hello(const std::string& name);

class EnetClient {
public:
    EnetClient() = default;
    ~EnetClient();
    EnetClient(const EnetClient&) = delete;
    EnetClient& operator=(const EnetClient&) = delete;

    // Starts connecting; service() completes it.
    bool open(const std::string& host, uint16_t port);
    // Waits up to timeout_ms for the connection.
    bool connect(const std::string& host, uint16_t port, int timeout_ms);
    void send(const std::vector<uint8_t>& msg, bool reliable);
    void send_raw(const uint8_t* data, size_t len, uint8_t channel, bool reliable);
    // Handles everything pending (waits at most timeout_ms for the first event).
    void service(int timeout_ms);
    void disconnect(int timeout_ms);
    // Tells the server at once (one unacknowledged datagram) and drops the peer.
    void disconnect_now();

    ClientReport report;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    std::unique_ptr<DatagramReceiveRing> ring_;  // every read of the host's socket, as the game client reads
    WorldSnapshotMsg scratch_;
};

class WsClient {
public:
    WsClient() = default;
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // TCP connect and the RFC 6455 handshake; extra_headers end in CR LF each.
    bool connect(const std::string& host, uint16_t port, int timeout_ms, const std::string& extra_headers = "");
    void send(const std::vector<uint8_t>& msg);
    // One masked frame with any opcode and payload.
    void send_frame(uint8_t opcode, const uint8_t* data, size_t len);
    void send_raw(const uint8_t* data, size_t len);
    void service(int timeout_ms);
    // Sends a ping message (kind 7) stamped with the clock.
    void send_ping();
    void close();
    bool is_open() const { return fd_ >= 0 && !report.closed; }

    ClientReport report;

private:
    void on_payload(const uint8_t* data, size_t len);
    int fd_ = -1;
    std::vector<uint8_t> buf_;
    WorldSnapshotMsg scratch_;
};

// Plain helpers for tests that speak the socket directly.
int tcp_connect_loopback(uint16_t port, int timeout_ms);  // -1 on failure; blocking socket
// The same from a chosen loopback source address (127.x.y.z, host byte order;
// 0 lets the system choose), so that a test can be several peers at once.
int tcp_connect_loopback_from(uint32_t source_ipv4, uint16_t port, int timeout_ms);
// Sends the text and reads until the end of the response headers or timeout.
std::string http_exchange(int fd, const std::string& request, int timeout_ms);
std::vector<uint8_t> ws_client_frame(uint8_t opcode, const uint8_t* data, size_t len, bool masked);
// True when the peer closed the socket (read returned 0 or reset) within timeout_ms.
bool wait_for_peer_close(int fd, int timeout_ms);
// One ENet CONNECT datagram as a client sends it, for tests that forge them
// (nobody will answer the server's VERIFY_CONNECT).
std::vector<uint8_t> forged_enet_connect(uint32_t connect_id);

}  // namespace tw::testclient
