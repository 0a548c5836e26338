#pragma once
// The client's ENet host on a thread of its own, so that no frame, however
// long (the first world frame's cache build on a software renderer takes
// seconds), stops the transport: the thread acknowledges, pings, sends the
// Hello the moment the server answers and takes in what arrives, and the
// session stays alive while the frame thread is busy. ENet is not
// thread-safe: from start() on only this thread touches the host and its
// peer. The frame thread makes packets (plain memory, safe anywhere), queues
// commands, and takes the events in the order ENet gave them; every game
// state change happens there, when the frame polls.
//
// Each connection attempt has a number; every event names the attempt it
// belongs to, so an event of a peer dropped meanwhile is recognised and
// ignored. While the frame thread is away, at most kQueuedSnapshotsMax
// snapshots wait (older ones are superseded: the playout keeps fewer, and
// the server resends its slow sections periodically); every other message
// waits in full, up to kInboundMax events, past which the thread stops
// reading the socket (the kernel buffers, ENet retransmits) rather than drop
// a reliable message. The vectors swap back and forth and keep their
// capacity, so once warm a frame allocates nothing here.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/net/datagram_receive.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace tw {

// The session's two ENet channels: per-tick input and voice unreliable on
// 0, actions and state requests reliable on 1.
inline constexpr size_t kSessionChannels = 2;
inline constexpr uint8_t kChannelUnreliable = 0;
inline constexpr uint8_t kChannelReliable = 1;
// Snapshots that wait for the frame thread at most (the jitter buffer's size).
inline constexpr size_t kQueuedSnapshotsMax = 24;
// Events that wait for the frame thread past which the socket is not read.
inline constexpr size_t kInboundMax = 16384;
// With a peer the thread services ENet at least this often (its resends,
// pings and time-outs); a datagram or a flush wakes it at once. Without a
// peer it sleeps until a command or a datagram comes.
inline constexpr int kNetServiceEvery_ms = 10;
// The peer's own time-out: ENet gives up on a peer that acknowledges
// nothing for timeoutMinimum once its resends have backed off, and after
// timeoutMaximum in any case. The maximum bounds how long a dead server
// goes unnoticed under any round-trip time.
inline constexpr uint32_t kPeerTimeoutMin_ms = 5000;
inline constexpr uint32_t kPeerTimeoutMax_ms = 7000;
// A connected server that sends nothing at all for this long, not even the
// acknowledgement of a ping (ENet pings every half second of silence), is
// gone: the thread ends the connection as timed out. ENet's own check only
// runs when a resend falls due, and resends back off by doubling, so on its
// own it may notice seconds after its maximum; this one holds to the
// millisecond. A live server sends 60 snapshots a second from a thread of
// its own, whatever its tick does.
inline constexpr uint32_t kServerSilenceLimit_ms = kPeerTimeoutMin_ms;
// A connected peer that ends after this long without a datagram from the
// server timed out; one that heard from it more recently was let go by it.
inline constexpr uint32_t kSilenceMeansTimeout_ms = 1000;

// Why a connection attempt failed or a connection ended.
enum class NetEndReason : uint8_t {
    Refused,         // the server's host answered that nothing listens on the port (the attempt goes on)
    TimedOut,        // connected, then the server stopped answering
    ClosedByServer,  // connected, and the server let the client go
    NoAnswer,        // never connected; ENet gave up on the handshake
};

// The reason as the player reads it, e.g. "connection refused (nothing is
// listening on that port)" or "connection timed out (no answer for 5.2 s)".
std::string end_reason_text(NetEndReason reason, uint32_t silent_ms);

struct SessionInbound {
    // Refused: told once per attempt, which goes on (ENet sends its connect
    // again, and a server that starts meanwhile answers it).
    enum class Kind : uint8_t { Connected, Received, Refused, Ended };
    Kind kind = Kind::Received;
    uint32_t attempt = 0;
    ENetPacket* packet = nullptr;  // Received: the taker destroys it (null: superseded snapshot)
    bool snapshot = false;         // Received: a world snapshot
    uint32_t hello_serial = 0;     // Connected: the serial of the Hello sent
    NetEndReason reason = NetEndReason::NoAnswer;  // Refused and Ended
    uint32_t silent_ms = 0;        // Ended: time since the last datagram from the server
};

// The peer's link as ENet measures it, taken after each service pass.
struct SessionLink {
    float rtt_ms = 0.0f;
    float rtt_variance_ms = 0.0f;
    uint32_t packet_loss = 0;  // ENet's scale: 65536 = all lost
};

class SessionNetThread {
public:
    SessionNetThread() = default;
    ~SessionNetThread();
    SessionNetThread(const SessionNetThread&) = delete;
    SessionNetThread& operator=(const SessionNetThread&) = delete;

    // Takes the host over and starts the thread. False when it did not start
    // (the host then stays the caller's).
    bool start(ENetHost* host);
    bool running() const { return thread_.joinable(); }

    // ---- frame thread ----
    // Drops the current peer at once and starts attempt `attempt` to the
    // address (host in network order, port in host order); `hello` goes to
    // the server the moment it answers (its serial comes back with the
    // Connected event, so that a Hello changed meanwhile can follow).
    void connect(uint32_t address_host, uint16_t port, uint32_t attempt, const std::vector<uint8_t>& hello,
                 uint32_t hello_serial);
    // The Hello sent when the current attempt connects (a name or ticket changed meanwhile).
    void set_hello(const std::vector<uint8_t>& hello, uint32_t hello_serial);
    // Drops the current peer at once; no new attempt.
    void drop();
    // Queues a packet for the current attempt (ownership passes; a packet for
    // an older attempt or a peer not connected is destroyed unsent).
    void send(uint32_t attempt, uint8_t channel, ENetPacket* packet);
    // Wakes the thread so that what was queued goes out now.
    void flush();
    // Moves every event that arrived into `out` (cleared first) and copies the link.
    void take_inbound(std::vector<SessionInbound>& out, SessionLink& link);
    // Drops the peer with a last notice to the server, destroys the host and
    // joins the thread. Safe to call twice.
    void shut_down();

    // Snapshots superseded while they waited for the frame thread.
    uint64_t snapshots_superseded() const { return superseded_.load(std::memory_order_relaxed); }

private:
    struct Command {
        enum class Kind : uint8_t { Connect, Drop, Send };
        Kind kind = Kind::Send;
        uint8_t channel = 0;
        uint16_t port = 0;
        uint32_t address_host = 0;
        uint32_t attempt = 0;
        ENetPacket* packet = nullptr;
    };
    void run();
    void wake();
    void apply(Command& c);
    void drop_peer();
    bool service();  // false: inbound full, the socket was not read
    void note_refusals();
    void note_heard();
    void end_attempt(NetEndReason reason, uint32_t silent_ms);
    void hand_over_inbound();
    void supersede_old_snapshots();
    void wait_for_work(bool read_socket);
    static void destroy_commands(std::vector<Command>& commands);

    ENetHost* host_ = nullptr;
    // Every read of the host's socket, a snapshot's fragments in one read
    // (a new ring for each host: nothing of an old socket's is handed out).
    std::unique_ptr<DatagramReceiveRing> ring_;
    std::thread thread_;
    int wake_fd_ = -1;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::vector<Command> shared_commands_;
    std::vector<uint8_t> shared_hello_;
    uint32_t shared_hello_serial_ = 0;
    bool hello_changed_ = false;
    std::vector<SessionInbound> shared_inbound_;
    size_t shared_snapshots_ = 0;      // live snapshots in shared_inbound_
    size_t supersede_cursor_ = 0;      // entries before it hold no live snapshot
    SessionLink shared_link_{};
    bool stop_ = false;

    // The thread's side.
    std::vector<Command> net_commands_;
    std::vector<SessionInbound> net_inbound_;
    std::vector<uint8_t> hello_;
    uint32_t hello_serial_ = 0;
    ENetPeer* peer_ = nullptr;
    uint32_t attempt_ = 0;
    bool peer_connected_ = false;
    bool refusal_told_ = false;        // this attempt's refusal went to the frame thread
    uint32_t last_heard_ = 0;          // ENet time of the last message or acknowledgement from the server
    SessionLink link_{};
    std::atomic<uint64_t> superseded_{0};
};

}  // namespace tw
