// The halo bus's sending half: socket, peers, name resolution, the
// authentication trailer and one send per packet kind.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "server/mesh/halo_bus.h"
#include "server/mesh/mesh_wire.h"
#include "shared/base/sha256.h"

namespace tw {

namespace {

// Opens the socket, keeps the peer table and turns typed messages into datagrams. Each typed send
// stamps this pod as the source, serializes the message and ends in send_raw_to_peer, which adds
// the trailer and tag when a mesh key is set. Offers, commits and revokes also go on pending lists
// that the receiving half resends from and clears. Host names can be looked up on a worker thread,
// whose results reach the peer table only through apply_dns_results. start must succeed before any
// send, because it sets the socket, the pod id and a fresh incarnation.
constexpr uint32_t kHbDnsSliceMs = 5;
constexpr uint64_t kHbIdStartSpan = uint64_t{1} << 40;  // random first id below this
constexpr int kHbIncarnationRandomBits = 20;

// Tells hosts that need no lookup from names whose lookup may block. An empty host counts as not
// dotted.
bool hb_is_dotted_ipv4(const std::string& host) {
    in_addr a{};
    return !host.empty() && inet_pton(AF_INET, host.c_str(), &a) == 1;
}

// Rises from one start to the next: milliseconds of the wall clock above
// random bits, so a restarted pod outranks its earlier self.
uint64_t hb_new_incarnation() {
    std::random_device rd;
    const uint64_t ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
    const uint64_t low = rd() & ((uint64_t{1} << kHbIncarnationRandomBits) - 1);
    // With ms 5 and low 6 this gives 5 * 1048576 + 7 = 5242887. The time sits above the random
    // bits, so a later millisecond wins whatever they are, and the final 1 keeps the value from
    // being 0.
    return (ms << kHbIncarnationRandomBits) | low | 1u;
}

// Least significant byte first, the order hr_u64 reads on the receiving side; the two must change
// together.
void hb_put_u64(std::vector<uint8_t>& v, uint64_t x) {
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

std::array<uint8_t, kHaloTagBytes> hmac_sha256_tag16(const std::string& secret, const uint8_t* bytes, size_t len) {
    // The minus one leaves out the terminating zero, so exactly the 11 label bytes go in front of
    // the packet.
    std::string msg(kHaloTagLabel, sizeof(kHaloTagLabel) - 1);
    msg.append(reinterpret_cast<const char*>(bytes), len);
    const Sha256Digest d = hmac_sha256(secret, msg);
    std::array<uint8_t, kHaloTagBytes> tag{};
    std::memcpy(tag.data(), d.data(), kHaloTagBytes);
    return tag;
}

// A name lookup can block the calling thread. On failure out is left as it was.
bool resolve_ipv4_be(const std::string& host, uint32_t& out) {
    if (host.empty() || host == "0.0.0.0") {
        out = 0;
        return true;
    }
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
        out = a.s_addr;
        return true;
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast of ai_addr to sockaddr_in below valid.
    // Only the first address returned is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
    out = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return true;
}

MeshHaloBus::MeshHaloBus() : recv_buffer(kHaloRecvBufferBytes, 0) {
    std::random_device rd;
    // Never 0, which the sends read as "no id given yet". The random start makes it unlikely that
    // a restarted process reuses ids its peers still hold in their duplicate sets.
    next_id = 1 + ((static_cast<uint64_t>(rd()) << 32 | rd()) % kHbIdStartSpan);
}

// stop joins the lookup worker, which uses this object; destroying a std::thread that is still
// joinable would end the process.
MeshHaloBus::~MeshHaloBus() { stop(); }

bool MeshHaloBus::start(uint16_t pod, uint16_t port, const std::string& bind_host) {
    // Starting a running bus first closes its socket and drops its pending work, so a start that
    // fails leaves the bus stopped.
    stop();
    if (pod == 0) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    const int fl = fcntl(fd, F_GETFL, 0);
    // Non-blocking, so a full send buffer makes sendto fail at once and does not stall the main
    // thread.
    if (fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) {
        ::close(fd);
        return false;
    }
    const int buf = kHaloSocketBufferBytes;
    // Results are ignored because the sizes are only a request; the system may grant less and the
    // bus still works.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof(buf));
    uint32_t addr = 0;
    if (!resolve_ipv4_be(bind_host, addr)) {
        ::close(fd);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    socklen_t sl = sizeof(sa);
    // getsockname writes the address actually bound back into sa, so asking for port 0 still
    // yields the real port in bound_port.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &sl) != 0) {
        ::close(fd);
        return false;
    }
    recv_buffer.resize(kHaloRecvBufferBytes);
    socket_fd = fd;
    pod_id = pod;
    bound_port = ntohs(sa.sin_port);
    // Incarnation and counter are renewed together. Restarting the counter under the old
    // incarnation would make peers refuse the datagrams as replays.
    incarnation = hb_new_incarnation();
    send_counter = 0;
    running = true;
    return true;
}

// Can be called repeatedly or before any start. Peers, replay windows and undrained inboxes are
// kept; pending sends and partial snapshots are not.
void MeshHaloBus::stop() {
    stop_dns_worker();
    if (socket_fd >= 0) ::close(static_cast<int>(socket_fd));
    socket_fd = -1;
    running = false;
    pod_id = 0;
    bound_port = 0;
    pending_transfers.clear();
    pending_commits.clear();
    pending_revokes.clear();
    reassemblies.clear();
}

bool MeshHaloBus::register_peer(uint16_t pod, const std::string& host, uint16_t port) {
    if (pod == 0 || port == 0 || pod == pod_id) return false;
    uint32_t addr = 0;
    if (!resolve_ipv4_be(host, addr)) return false;
    peers[pod] = PeerAddr{host, port, addr, htons(port)};
    return true;
}

bool MeshHaloBus::register_peer_nonblocking(uint16_t pod, const std::string& host, uint16_t port) {
    if (pod == 0 || pod == pod_id || port == 0 || host.empty()) return false;
    if (hb_is_dotted_ipv4(host)) {
        uint32_t addr = 0;
        resolve_ipv4_be(host, addr);
        peers[pod] = PeerAddr{host, port, addr, htons(port)};
        return true;
    }
    uint32_t keep = 0;
    // If the host is unchanged, the known address stays in use while the new lookup runs. For a
    // new host it is 0, and sends to the peer fail until a result arrives.
    if (auto it = peers.find(pod); it != peers.end() && it->second.host == host) keep = it->second.addr_be;
    peers[pod] = PeerAddr{host, port, keep, htons(port)};
    request_async_peer_dns_refresh(pod);
    return true;
}

// True means a lookup was asked for, not that an address is known. Dotted addresses return false,
// as there is nothing to look up.
bool MeshHaloBus::request_async_peer_dns_refresh(uint16_t pod) {
    auto it = peers.find(pod);
    if (it == peers.end() || it->second.host.empty() || it->second.port == 0 || hb_is_dotted_ipv4(it->second.host))
        return false;
    {
        std::lock_guard<std::mutex> lock(dns_mutex);
        if (!dns_running) ensure_dns_worker_started_locked();
        if (dns_in_flight.count(pod) == 0) dns_pending[pod] = it->second.host;
    }
    // Notified after the lock is released, so the worker does not wake only to wait for the mutex.
    dns_cv.notify_one();
    return true;
}

// Queues no failure notices, so the caller that removes a peer has to deal with its open transfers
// itself.
void MeshHaloBus::drop_pending_for(uint16_t pod) {
    std::erase_if(pending_transfers, [pod](const PendingTransferRetry& p) { return p.target_pod == pod; });
    std::erase_if(pending_commits, [pod](const PendingRetryPacket& p) { return p.target_pod == pod; });
    std::erase_if(pending_revokes, [pod](const PendingRetryPacket& p) { return p.target_pod == pod; });
}

void MeshHaloBus::unregister_peer(uint16_t pod) {
    // The replay window stays: a fenced pod that comes back without a
    // restart keeps its incarnation, and what was captured from it before
    // the fence must stay refused. A restart raises its incarnation anyway.
    peers.erase(pod);
    {
        std::lock_guard<std::mutex> lock(dns_mutex);
        // A lookup already in progress is not stopped; its result finds no peer in
        // apply_dns_results and is dropped.
        if (dns_running) dns_pending.erase(pod);
    }
    drop_pending_for(pod);
}

void MeshHaloBus::clear_peers() {
    peers.clear();  // replay windows stay, as for unregister_peer
    std::lock_guard<std::mutex> lock(dns_mutex);
    if (dns_running) dns_pending.clear();
}

std::vector<uint16_t> MeshHaloBus::registered_peer_ids() const {
    std::vector<uint16_t> ids;
    ids.reserve(peers.size());
    for (const auto& [id, p] : peers) ids.push_back(id);
    // The map has no defined order; sorting makes the result the same for the same set of peers.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// 0 can mean "no such peer" because registration refuses pod 0. The early return keeps unresolved
// peers, whose address is 0, from matching.
uint16_t MeshHaloBus::find_peer_by_addr(uint32_t addr_be, uint16_t port_be) const {
    if (addr_be == 0) return 0;
    for (const auto& [id, p] : peers)
        if (p.addr_be == addr_be && p.port_be == port_be) return id;
    return 0;
}

// The caller holds dns_mutex, and the new thread waits for it before reading the queue. An earlier
// thread must already be joined, since assigning over a joinable std::thread ends the process;
// stop_dns_worker joins before it clears dns_running.
void MeshHaloBus::ensure_dns_worker_started_locked() {
    dns_stop = false;
    dns_running = true;
    dns_thread = std::thread([this] { dns_worker_loop(); });
}

// Takes one request under the lock, resolves it without the lock so a slow lookup does not hold up
// the main thread, then locks again to hand over the result.
void MeshHaloBus::dns_worker_loop() {
    for (;;) {
        uint16_t pod = 0;
        std::string host;
        uint32_t delay = 0;
        {
            std::unique_lock<std::mutex> lock(dns_mutex);
            // The condition is tested before waiting, so a request queued before the thread got
            // here is not missed.
            dns_cv.wait(lock, [this] { return dns_stop || !dns_pending.empty(); });
            if (dns_stop) return;
            auto it = dns_pending.begin();
            pod = it->first;
            host = it->second;
            dns_pending.erase(it);
            dns_in_flight.insert(pod);
            delay = dns_delay_ms;
        }
        // Sleeps in short slices so a stop is noticed soon: a delay of 12 ms becomes 5, 5 and 2,
        // with dns_stop checked before each.
        for (uint32_t slept = 0; slept < delay; slept += kHbDnsSliceMs) {
            {
                std::lock_guard<std::mutex> lock(dns_mutex);
                if (dns_stop) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kHbDnsSliceMs, delay - slept)));
        }
        uint32_t addr = 0;
        const bool ok = resolve_ipv4_be(host, addr);
        std::lock_guard<std::mutex> lock(dns_mutex);
        dns_in_flight.erase(pod);
        // A failed lookup reports nothing, so the peer keeps the address it had.
        if (ok && addr != 0 && !dns_stop) dns_results.push_back({pod, host, addr});
    }
}

void MeshHaloBus::stop_dns_worker() {
    {
        std::lock_guard<std::mutex> lock(dns_mutex);
        // Set under the mutex, so it cannot slip in between the worker's test of the condition and
        // its wait, where the wakeup would be lost.
        dns_stop = true;
        dns_pending.clear();
    }
    dns_cv.notify_all();
    // Joined without holding the mutex, because the worker needs it to see the flag and leave. A
    // lookup in progress has to finish first, so this can take a while.
    if (dns_thread.joinable()) dns_thread.join();
    std::lock_guard<std::mutex> lock(dns_mutex);
    // Reset only after the join, so the old worker cannot miss the flag and a later request can
    // start a new one.
    dns_stop = false;
    dns_running = false;
    dns_in_flight.clear();
    dns_results.clear();
}

void MeshHaloBus::apply_dns_results() {
    std::vector<DnsResolvedUpdate> done;
    {
        // Only tries the lock, so poll does not wait for the worker; results missed now are picked
        // up by a later poll.
        std::unique_lock<std::mutex> lock(dns_mutex, std::try_to_lock);
        if (!lock.owns_lock() || !dns_running) return;
        done.swap(dns_results);
    }
    for (const DnsResolvedUpdate& r : done) {
        auto it = peers.find(r.pod_id);
        // The host is compared because the peer may have been registered again under another name
        // since the lookup was queued.
        if (it != peers.end() && it->second.host == r.host && r.addr_be != 0) it->second.addr_be = r.addr_be;
    }
}

// True means the system took the whole datagram, not that the peer received it.
bool MeshHaloBus::send_raw_to_peer(uint16_t pod, const uint8_t* bytes, size_t len) {
    if (len == 0 || bytes == nullptr || !running) return false;
    auto it = peers.find(pod);
    if (it == peers.end() || it->second.addr_be == 0) return false;
    tx_scratch.assign(bytes, bytes + len);
    if (!mesh_secret.empty()) {
        hb_put_u64(tx_scratch, incarnation);
        // The trailer goes in before the tag is computed, so the tag covers it: a 100-byte packet
        // becomes 116 tagged bytes and 132 sent. The counter advances even if sendto fails; the
        // receiver's window tolerates gaps.
        hb_put_u64(tx_scratch, ++send_counter);
        const auto tag = hmac_sha256_tag16(mesh_secret, tx_scratch.data(), tx_scratch.size());
        tx_scratch.insert(tx_scratch.end(), tag.begin(), tag.end());
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = it->second.addr_be;
    to.sin_port = it->second.port_be;
    const ssize_t n = ::sendto(static_cast<int>(socket_fd), tx_scratch.data(), tx_scratch.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    return n == static_cast<ssize_t>(tx_scratch.size());
}

// ---- typed sends ----

namespace {

// Overwrites source_pod, since the receiver drops a packet whose source does not match the sending
// address.
template <class M, class Enc> bool hb_send(MeshHaloBus& bus, M& m, Enc enc) {
    if (!bus.running || m.target_pod == 0) return false;
    m.source_pod = bus.pod_id;
    const std::vector<uint8_t> b = enc(m);
    return bus.send_raw_to_peer(m.target_pod, b.data(), b.size());
}

// An id is filled in only when the caller left it 0. A caller that repeats a message under the
// same id lets the receiver recognise the duplicate.
template <class M, class Enc> bool hb_send_numbered(MeshHaloBus& bus, M& m, Enc enc) {
    if (bus.running && m.target_pod != 0 && m.message_id == 0) m.message_id = bus.next_id++;
    return hb_send(bus, m, enc);
}

}  // namespace

// Up to 3 entities and 4 ships travel in one packet. Larger snapshots are split, entities first:
// 12 entities and 9 ships go out as pieces of 5, 5 and 2 entities, then 8 and 1 ships, each under
// its own sequence.
bool MeshHaloBus::send_halo_snapshot(const HaloSnapshotPacket& m) {
    if (!running || m.target_pod == 0) return false;
    if (m.entities.size() <= kHaloSinglePacketEntities && m.ships.size() <= kHaloSinglePacketShips) {
        HaloSnapshotPacket one = m;
        if (one.sequence == 0) one.sequence = static_cast<uint32_t>(take_id());
        return hb_send(*this, one, mesh_wire::serialize_halo_snapshot);
    }
    bool all = true;
    HaloSnapshotPacket piece;
    piece.target_pod = m.target_pod;
    piece.tick = m.tick;
    for (size_t i = 0; i < m.entities.size(); i += kHaloEntitiesPerPiece) {
        const size_t end = std::min(m.entities.size(), i + kHaloEntitiesPerPiece);
        piece.entities.assign(m.entities.begin() + static_cast<ptrdiff_t>(i),
                              m.entities.begin() + static_cast<ptrdiff_t>(end));
        piece.sequence = static_cast<uint32_t>(take_id());
        // The send stands left of the &&, so one failed piece does not keep the rest from going
        // out.
        all = hb_send(*this, piece, mesh_wire::serialize_halo_snapshot) && all;
    }
    // Without this, every ship piece would carry the last group of entities again.
    piece.entities.clear();
    for (size_t i = 0; i < m.ships.size(); i += kHaloShipsPerPiece) {
        const size_t end = std::min(m.ships.size(), i + kHaloShipsPerPiece);
        piece.ships.assign(m.ships.begin() + static_cast<ptrdiff_t>(i), m.ships.begin() + static_cast<ptrdiff_t>(end));
        piece.sequence = static_cast<uint32_t>(take_id());
        all = hb_send(*this, piece, mesh_wire::serialize_halo_snapshot) && all;
    }
    return all;
}

bool MeshHaloBus::send_projectile_handoff(ProjectileHandoffMsg m) {
    return hb_send_numbered(*this, m, mesh_wire::serialize_projectile_handoff);
}
bool MeshHaloBus::send_cross_cell_hit_claim(CrossCellHitClaimMsg m) {
    return hb_send_numbered(*this, m, mesh_wire::serialize_cross_cell_hit_claim);
}
bool MeshHaloBus::send_cross_cell_combat_event(CrossCellCombatEventMsg m) {
    return hb_send_numbered(*this, m, mesh_wire::serialize_cross_cell_combat_event);
}
bool MeshHaloBus::send_proxied_player_disconnect(ProxiedPlayerDisconnectMsg m) {
    return hb_send_numbered(*this, m, mesh_wire::serialize_proxied_player_disconnect);
}
bool MeshHaloBus::send_proxied_region_transfer(ProxiedRegionTransferMsg m) {
    return hb_send_numbered(*this, m, mesh_wire::serialize_proxied_region_transfer);
}
bool MeshHaloBus::send_authority_transfer_ack(AuthorityTransferAckMsg m) {
    return hb_send(*this, m, mesh_wire::serialize_authority_transfer_ack);
}
bool MeshHaloBus::send_proxied_client_input(ProxiedClientInputMsg m) {
    return hb_send(*this, m, mesh_wire::serialize_proxied_client_input);
}
bool MeshHaloBus::send_cell_load_report(CellLoadReportMsg m) {
    return hb_send(*this, m, mesh_wire::serialize_cell_load_report);
}
bool MeshHaloBus::send_authority_revoke_ack(AuthorityRevokeAckMsg m) {
    return hb_send(*this, m, mesh_wire::serialize_authority_revoke_ack);
}
bool MeshHaloBus::send_mesh_topology(MeshTopologyMsg m) { return hb_send(*this, m, mesh_wire::serialize_mesh_topology); }
bool MeshHaloBus::send_authority_transfer_commit_ack(AuthorityTransferCommitAckMsg m) {
    return hb_send(*this, m, mesh_wire::serialize_authority_transfer_commit_ack);
}

// True means the offer is recorded for resending, even if the first send failed. The outcome comes
// later as an acknowledgement or a failed-transfer notice.
bool MeshHaloBus::send_authority_transfer(AuthorityTransferMsg m, uint32_t tick) {
    if (!running || m.target_pod == 0 || peers.count(m.target_pod) == 0) return false;
    m.source_pod = pod_id;
    m.tick_limit = kMeshTransferTickLimit;
    if (m.carries_session && !mesh_wire::session_carry_fits(m.session)) return false;
    // Set before serializing, so the packet and the pending entry hold the same id and the
    // acknowledgement can be matched.
    if (m.transfer_id == 0) m.transfer_id = take_id();
    const std::vector<uint8_t> b = mesh_wire::serialize_authority_transfer(m);
    if (b.size() > kHaloMaxOfferBytes) return false;
    send_raw_to_peer(m.target_pod, b.data(), b.size());
    // Braced initializers are evaluated left to right, so the target and id are read before m is
    // moved into the last field.
    pending_transfers.push_back(PendingTransferRetry{m.target_pod, m.transfer_id, tick, 0, std::move(m)});
    return true;
}

// The transfer id is used as given, without a fallback for 0, and becomes the key that the
// acknowledgement and cancel_pending_commit look for.
bool MeshHaloBus::send_authority_transfer_commit(AuthorityTransferCommitMsg m, uint32_t tick) {
    if (!running || m.target_pod == 0 || peers.count(m.target_pod) == 0) return false;
    m.source_pod = pod_id;
    std::vector<uint8_t> b = mesh_wire::serialize_authority_transfer_commit(m);
    send_raw_to_peer(m.target_pod, b.data(), b.size());
    pending_commits.push_back(PendingRetryPacket{m.target_pod, m.transfer_id, tick, 0, std::move(b)});
    return true;
}

bool MeshHaloBus::send_authority_revoke(AuthorityRevokeMsg m, uint32_t tick) {
    if (!running || m.target_pod == 0 || peers.count(m.target_pod) == 0) return false;
    m.source_pod = pod_id;
    if (m.revoke_id == 0) m.revoke_id = take_id();
    std::vector<uint8_t> b = mesh_wire::serialize_authority_revoke(m);
    send_raw_to_peer(m.target_pod, b.data(), b.size());
    // Keeps the packet without trailer or tag, which resend_pass has added anew on each resend.
    pending_revokes.push_back(PendingRetryPacket{m.target_pod, m.revoke_id, tick, 0, std::move(b)});
    return true;
}

// Sent as chunks even when one is enough, and never resent: if a chunk is lost, the receiver lets
// the partial snapshot expire or replaces it with a newer one.
bool MeshHaloBus::send_proxied_player_snapshot(ProxiedPlayerSnapshotMsg m, uint32_t tick) {
    if (!running || m.target_pod == 0) return false;
    m.source_pod = pod_id;
    const std::vector<uint8_t> whole = mesh_wire::serialize_proxied_player_snapshot(m);
    // This limit keeps the count below within kMeshMaxChunks. It is checked before a sequence
    // number is taken, so a refused snapshot uses none.
    if (whole.empty() || whole.size() > kHaloMaxSnapshotBytes) return false;
    const uint32_t seq = next_snapshot_seq++;
    // Rounds up: one byte beyond a full slice makes a second chunk, and the last chunk may be
    // short.
    const size_t n = (whole.size() + kMeshChunkSliceBytes - 1) / kMeshChunkSliceBytes;
    bool all = true;
    ProxiedSnapshotChunkMsg c;
    c.target_pod = m.target_pod;
    c.player_id = m.player_id;
    c.snapshot_seq = seq;
    c.tick = tick;
    c.chunk_count = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i * kMeshChunkSliceBytes;
        const size_t to = std::min(whole.size(), from + kMeshChunkSliceBytes);
        c.chunk_index = static_cast<uint8_t>(i);
        c.payload.assign(whole.begin() + static_cast<ptrdiff_t>(from), whole.begin() + static_cast<ptrdiff_t>(to));
        all = hb_send(*this, c, mesh_wire::serialize_proxied_snapshot_chunk) && all;
    }
    return all;
}

}  // namespace tw
