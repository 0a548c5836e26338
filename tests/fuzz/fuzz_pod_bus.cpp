// Fuzz target: the halo bus's receiving half on hostile datagrams, through
// real loopback sockets. Two buses (pods 1 and 2) know each other; pod 2
// sends each datagram of the input to pod 1, which polls, checks and routes
// them into its inboxes. The first byte picks the mode: bit 0 a mesh key
// (each datagram then signed by the sender, so the reader behind the tag
// check is reached), bit 1 one forged datagram without a valid tag. The
// rest is datagrams, each behind a two-byte length.
#include <sys/socket.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "server/mesh/halo_bus.h"

namespace {

constexpr size_t kMaxDatagrams = 64;
constexpr uint16_t kSelf = 1;
constexpr uint16_t kPeer = 2;

struct Pair {
    tw::MeshHaloBus self, peer;
    Pair() {
        if (!self.start(kSelf, 0, "127.0.0.1") || !peer.start(kPeer, 0, "127.0.0.1")) std::abort();
        if (!self.register_peer(kPeer, "127.0.0.1", peer.bound_port) ||
            !peer.register_peer(kSelf, "127.0.0.1", self.bound_port))
            std::abort();
    }
};

void drain(tw::MeshHaloBus& b) {
    (void)b.drain_halo_snapshots();
    (void)b.drain_projectile_handoffs();
    (void)b.drain_hit_claims();
    (void)b.drain_combat_events();
    (void)b.drain_authority_transfers();
    (void)b.drain_transfer_acks();
    (void)b.drain_failed_transfers();
    (void)b.drain_proxied_inputs();
    (void)b.drain_proxied_snapshots();
    (void)b.drain_proxied_disconnects();
    (void)b.drain_cell_load_reports();
    (void)b.drain_proxied_region_transfers();
    (void)b.drain_authority_revokes();
    (void)b.drain_authority_revoke_acks();
    (void)b.drain_mesh_topologies();
    (void)b.drain_transfer_commits();
    (void)b.drain_transfer_commit_acks();
    (void)b.drain_failed_commits();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Pair* pair = new Pair();
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string key = (mode & 1) != 0 ? "fuzz-mesh-key-0123456789abcdef" : "";
    pair->self.mesh_secret = key;
    pair->peer.mesh_secret = key;
    size_t at = 1;
    size_t sent = 0;
    while (at + 2 <= size && sent < kMaxDatagrams) {
        const size_t len = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        const size_t n = len < size - at ? len : size - at;
        if (n == 0) continue;
        if ((mode & 2) != 0 && sent == 0) {
            // Straight from the peer's socket: right source, no valid tag.
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(pair->self.bound_port);
            (void)::sendto(static_cast<int>(pair->peer.socket_fd), data + at, n, 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } else {
            (void)pair->peer.send_raw_to_peer(kSelf, data + at, n);
        }
        at += n;
        ++sent;
    }
    pair->self.poll(1 + mode);
    drain(pair->self);
    return 0;
}
