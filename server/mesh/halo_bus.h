#pragma once
// The halo bus: one pod's UDP endpoint to the other pods of its mesh. It
// stamps, encodes, authenticates and sends mesh packets, keeps offers,
// commits and revokes for resending, and on `poll` receives, authenticates,
// de-duplicates and routes what arrived into per-kind inboxes.
//
// With a mesh key every datagram is the packet, this pod's incarnation and a
// send counter, then a 16-byte tag over all of it; each peer's incarnation
// and a sliding window of counters refuse replayed datagrams. Without a key
// (local sandbox only) datagrams are the bare packet.
//
// Main thread only, except the name-resolution worker, which shares its
// queue and results with the main thread under `dns_mutex`.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/mesh/mesh_records.h"

namespace tw {

inline constexpr size_t kHaloRecvBufferBytes = 32768;
inline constexpr int kHaloSocketBufferBytes = 262144;
inline constexpr size_t kHaloTagBytes = 16;
inline constexpr size_t kHaloReplayTrailerBytes = 16;   // incarnation u64, counter u64
inline constexpr size_t kHaloMaxDatagramsPerPoll = 512;
// The longest offer the bus sends: with its replay trailer and tag it still
// fits the receiver's buffer. An offer carrying a player's session can be
// long; one beyond this is not sent and the warrior stays where it is.
inline constexpr size_t kHaloMaxOfferBytes = kHaloRecvBufferBytes - kHaloReplayTrailerBytes - kHaloTagBytes;
inline constexpr size_t kHaloDedupKeys = 4096;
inline constexpr uint32_t kHaloResendIntervalTicks = 4;
inline constexpr uint8_t kHaloOfferMaxResends = 4;
inline constexpr uint8_t kHaloCommitMaxResends = 6;
inline constexpr uint8_t kHaloRevokeMaxResends = 6;
inline constexpr uint32_t kHaloReassemblyTicks = 8;
inline constexpr size_t kHaloMaxReassemblies = 256;    // snapshots collected at once, all peers together
inline constexpr size_t kHaloMaxSnapshotBytes = size_t{kMeshMaxChunks} * kMeshChunkSliceBytes;  // 35200
inline constexpr size_t kHaloSinglePacketEntities = 3;
inline constexpr size_t kHaloSinglePacketShips = 4;
inline constexpr size_t kHaloEntitiesPerPiece = 5;
inline constexpr size_t kHaloShipsPerPiece = 8;
inline constexpr uint64_t kHaloReplayWindow = 64;      // counters tolerated out of order

// The 11-byte label the tag covers ahead of the packet; the same on every pod.
inline constexpr char kHaloTagLabel[] = "TW-MESH-v1:";

// HMAC-SHA256 of label + bytes keyed with the mesh key, cut to 16 bytes.
std::array<uint8_t, kHaloTagBytes> hmac_sha256_tag16(const std::string& secret, const uint8_t* bytes, size_t len);
// Dotted IPv4 or an IPv4 name lookup, network byte order; "" and "0.0.0.0" give 0 (any).
bool resolve_ipv4_be(const std::string& host, uint32_t& out);
// The 64-bit key of a pod's id (top 16 bits) and the low 48 bits of an id.
inline uint64_t pack_mesh_pod_key(uint16_t pod, uint64_t id) {
    return (static_cast<uint64_t>(pod) << 48) | (id & 0xFFFFFFFFFFFFull);
}

// The replay state of one peer: its latest incarnation and the counters seen
// near the highest one. Incarnations rise from one start of a pod to the
// next (time in the high bits, random low bits), so an older one is a replay.
struct HaloReplayWindow {
    uint64_t incarnation = 0;
    uint64_t top = 0;        // highest counter accepted in this incarnation
    uint64_t seen = 0;       // bit n: counter top - n accepted
    // True, and the counter recorded, when (incarnation, counter) is new.
    bool accept(uint64_t inc, uint64_t counter);
};

// A set that remembers the latest kHaloDedupKeys distinct keys.
struct BoundedKeySet {
    std::unordered_set<uint64_t> keys;
    std::deque<uint64_t> order;
    bool remember(uint64_t key);  // false for a key already held
};

struct MeshHaloBus {
    struct PeerAddr {
        std::string host;
        uint16_t port = 0;       // host order
        uint32_t addr_be = 0;    // 0: not resolved, unreachable
        uint16_t port_be = 0;
    };
    struct PendingTransferRetry {
        uint16_t target_pod = 0;
        uint64_t transfer_id = 0;
        uint32_t last_sent_tick = 0;
        uint8_t attempts = 0;    // resends so far
        AuthorityTransferMsg msg{};
    };
    struct PendingRetryPacket {
        uint16_t target_pod = 0;
        uint64_t key = 0;        // a commit's transfer id, a revoke's revoke id
        uint32_t last_sent_tick = 0;
        uint8_t attempts = 0;
        std::vector<uint8_t> bytes;  // the packet without its tag
    };
    struct DnsResolvedUpdate {
        uint16_t pod_id = 0;
        std::string host;
        uint32_t addr_be = 0;
    };
    struct FailedTransferNotice {
        uint64_t transfer_id = 0;
        uint16_t peer_pod = 0;
        bool refused = false;    // true: the peer refused; false: the bus gave up
    };
    struct FailedCommitNotice {
        uint64_t transfer_id = 0;
        uint16_t peer_pod = 0;
    };
    struct SnapshotReassembly {
        uint16_t source_pod = 0;
        uint64_t player_id = 0;
        uint32_t snapshot_seq = 0;
        uint32_t started_tick = 0;
        uint8_t chunk_count = 0;
        uint8_t received_count = 0;
        std::vector<bool> received;
        std::vector<std::vector<uint8_t>> parts;
    };

    // ---- sending half ----
    int64_t socket_fd = -1;
    bool running = false;
    uint16_t pod_id = 0;
    uint16_t bound_port = 0;
    std::string mesh_secret;       // the mesh key; empty: no tag (local sandbox)
    uint64_t next_id = 1;          // ids the bus fills; random start per process
    uint32_t next_snapshot_seq = 1;
    uint64_t incarnation = 0;      // chosen at each start
    uint64_t send_counter = 0;     // datagrams sent in this incarnation
    std::vector<uint8_t> recv_buffer;
    std::unordered_map<uint16_t, PeerAddr> peers;
    std::vector<PendingTransferRetry> pending_transfers;
    std::vector<PendingRetryPacket> pending_commits;
    std::vector<PendingRetryPacket> pending_revokes;

    std::mutex dns_mutex;
    std::condition_variable dns_cv;
    bool dns_stop = false;
    bool dns_running = false;
    uint32_t dns_delay_ms = 0;
    std::thread dns_thread;
    std::unordered_map<uint16_t, std::string> dns_pending;
    std::unordered_set<uint16_t> dns_in_flight;
    std::vector<DnsResolvedUpdate> dns_results;

    // ---- receiving half ----
    std::unordered_map<uint16_t, HaloReplayWindow> replay;  // per pod heard from; kept when it is unregistered
    std::vector<HaloSnapshotPacket> halo_inbox;
    std::vector<ProjectileHandoffMsg> handoff_inbox;
    std::vector<CrossCellHitClaimMsg> hit_claim_inbox;
    std::vector<CrossCellCombatEventMsg> combat_event_inbox;
    std::vector<AuthorityTransferMsg> transfer_inbox;
    std::vector<AuthorityTransferAckMsg> transfer_ack_inbox;
    std::vector<FailedTransferNotice> failed_transfer_inbox;
    std::vector<ProxiedClientInputMsg> proxied_input_inbox;
    std::vector<ProxiedPlayerSnapshotMsg> proxied_snapshot_inbox;
    std::vector<ProxiedPlayerDisconnectMsg> proxied_disconnect_inbox;
    std::vector<CellLoadReportMsg> cell_load_inbox;
    std::vector<ProxiedRegionTransferMsg> region_transfer_inbox;
    std::vector<AuthorityRevokeMsg> revoke_inbox;
    std::vector<AuthorityRevokeAckMsg> revoke_ack_inbox;
    std::vector<MeshTopologyMsg> topology_inbox;
    std::vector<AuthorityTransferCommitMsg> commit_inbox;
    std::vector<AuthorityTransferCommitAckMsg> commit_ack_inbox;
    std::vector<FailedCommitNotice> failed_commit_inbox;
    BoundedKeySet seen_handoff_keys;
    BoundedKeySet seen_hit_claim_keys;
    BoundedKeySet seen_combat_event_keys;
    BoundedKeySet seen_disconnect_keys;
    BoundedKeySet seen_region_transfer_keys;
    std::unordered_map<uint64_t, SnapshotReassembly> reassemblies;

    MeshHaloBus();
    ~MeshHaloBus();
    MeshHaloBus(const MeshHaloBus&) = delete;
    MeshHaloBus& operator=(const MeshHaloBus&) = delete;

    bool start(uint16_t pod, uint16_t port, const std::string& bind_host);
    void stop();

    bool register_peer(uint16_t pod, const std::string& host, uint16_t port);
    bool register_peer_nonblocking(uint16_t pod, const std::string& host, uint16_t port);
    bool request_async_peer_dns_refresh(uint16_t pod);
    void unregister_peer(uint16_t pod);
    void clear_peers();
    std::vector<uint16_t> registered_peer_ids() const;
    uint16_t find_peer_by_addr(uint32_t addr_be, uint16_t port_be) const;

    bool send_raw_to_peer(uint16_t pod, const uint8_t* bytes, size_t len);
    bool send_halo_snapshot(const HaloSnapshotPacket& m);
    bool send_projectile_handoff(ProjectileHandoffMsg m);
    bool send_cross_cell_hit_claim(CrossCellHitClaimMsg m);
    bool send_cross_cell_combat_event(CrossCellCombatEventMsg m);
    bool send_authority_transfer(AuthorityTransferMsg m, uint32_t tick);
    bool send_authority_transfer_ack(AuthorityTransferAckMsg m);
    bool send_proxied_client_input(ProxiedClientInputMsg m);
    bool send_proxied_player_disconnect(ProxiedPlayerDisconnectMsg m);
    bool send_cell_load_report(CellLoadReportMsg m);
    bool send_proxied_player_snapshot(ProxiedPlayerSnapshotMsg m, uint32_t tick);
    bool send_proxied_region_transfer(ProxiedRegionTransferMsg m);
    bool send_authority_revoke(AuthorityRevokeMsg m, uint32_t tick);
    bool send_authority_revoke_ack(AuthorityRevokeAckMsg m);
    bool send_mesh_topology(MeshTopologyMsg m);
    bool send_authority_transfer_commit(AuthorityTransferCommitMsg m, uint32_t tick);
    bool send_authority_transfer_commit_ack(AuthorityTransferCommitAckMsg m);

    void poll(uint32_t tick);
    void cancel_pending_transfer(uint64_t transfer_id);
    void cancel_pending_commit(uint64_t transfer_id);

    std::vector<HaloSnapshotPacket> drain_halo_snapshots() { return std::move(halo_inbox); }
    std::vector<ProjectileHandoffMsg> drain_projectile_handoffs() { return std::move(handoff_inbox); }
    std::vector<CrossCellHitClaimMsg> drain_hit_claims() { return std::move(hit_claim_inbox); }
    std::vector<CrossCellCombatEventMsg> drain_combat_events() { return std::move(combat_event_inbox); }
    std::vector<AuthorityTransferMsg> drain_authority_transfers() { return std::move(transfer_inbox); }
    std::vector<AuthorityTransferAckMsg> drain_transfer_acks() { return std::move(transfer_ack_inbox); }
    std::vector<FailedTransferNotice> drain_failed_transfers() { return std::move(failed_transfer_inbox); }
    std::vector<ProxiedClientInputMsg> drain_proxied_inputs() { return std::move(proxied_input_inbox); }
    std::vector<ProxiedPlayerSnapshotMsg> drain_proxied_snapshots() { return std::move(proxied_snapshot_inbox); }
    std::vector<ProxiedPlayerDisconnectMsg> drain_proxied_disconnects() { return std::move(proxied_disconnect_inbox); }
    std::vector<CellLoadReportMsg> drain_cell_load_reports() { return std::move(cell_load_inbox); }
    std::vector<ProxiedRegionTransferMsg> drain_proxied_region_transfers() { return std::move(region_transfer_inbox); }
    std::vector<AuthorityRevokeMsg> drain_authority_revokes() { return std::move(revoke_inbox); }
    std::vector<AuthorityRevokeAckMsg> drain_authority_revoke_acks() { return std::move(revoke_ack_inbox); }
    std::vector<MeshTopologyMsg> drain_mesh_topologies() { return std::move(topology_inbox); }
    std::vector<AuthorityTransferCommitMsg> drain_transfer_commits() { return std::move(commit_inbox); }
    std::vector<AuthorityTransferCommitAckMsg> drain_transfer_commit_acks() { return std::move(commit_ack_inbox); }
    std::vector<FailedCommitNotice> drain_failed_commits() { return std::move(failed_commit_inbox); }

private:
    uint64_t take_id() { return next_id++; }
    void stop_dns_worker();
    void ensure_dns_worker_started_locked();
    void dns_worker_loop();
    void apply_dns_results();
    void drop_pending_for(uint16_t pod);
    // One received datagram, already read into recv_buffer.
    void handle_datagram(size_t len, uint32_t src_addr_be, uint16_t src_port_be, uint32_t tick);
    void route_packet(MeshPacketKind kind, uint16_t sender, const uint8_t* p, size_t len, uint32_t tick);
    void ingest_proxied_snapshot_chunk(ProxiedSnapshotChunkMsg& chunk, uint32_t tick);
    void resend_pass(uint32_t tick);
    std::vector<uint8_t> tx_scratch;   // datagram being sent, reused
    std::string tag_scratch;           // label + datagram for the tag, reused
};

}  // namespace tw
