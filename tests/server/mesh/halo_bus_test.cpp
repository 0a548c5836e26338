/*
 * Runs real halo buses against each other over loopback UDP and checks what one pod's messages
 * become at another. A send stamps, numbers and transmits a message; the receiving bus takes it
 * off its socket only in poll, which filters it and queues it for the drain call of its type.
 * Offers and commits also stay in pending lists, where poll resends them until an answer, a time
 * limit or a cancel removes them. Time for the bus is the tick handed to poll, while settle waits
 * in real time for datagrams to arrive. RawSocket and LossyLink stand in for a peer or the network
 * between two buses.
 */
#include "server/mesh/halo_bus.h"
#include "server/mesh/support/halo_bus_hooks.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "server/mesh/mesh_wire.h"
#include "support/lossy_udp_link.h"

namespace tw {
namespace {

const std::string kSecret = "a-mesh-key-of-thirty-two-bytes!!";

using test::LossyLink;
using test::RawSocket;
using test::send_from;

// A datagram sent over loopback still has to reach the other socket, so tests wait here between a
// send and the poll that should read it. The pause does not move the bus's ticks.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// Two started buses that know each other directly.
struct Pair {
    // Both are started before either is registered, because port 0 lets the system choose and
    // bound_port is known only after start.
    MeshHaloBus a, b;
    explicit Pair(const std::string& secret) {
        a.mesh_secret = secret;
        b.mesh_secret = secret;
        EXPECT_TRUE(a.start(1, 0, "127.0.0.1"));
        EXPECT_TRUE(b.start(2, 0, "127.0.0.1"));
        EXPECT_TRUE(a.register_peer(2, "127.0.0.1", b.bound_port));
        EXPECT_TRUE(b.register_peer(1, "127.0.0.1", a.bound_port));
    }
};

TEST(HaloBusEndpoint, StartAndPeers) {
    MeshHaloBus bus;
    EXPECT_FALSE(bus.start(0, 0, "127.0.0.1"));
    // A failed start leaves no socket behind, shown by -1.
    EXPECT_EQ(bus.socket_fd, -1);
    EXPECT_FALSE(bus.start(1, 0, "no.such.host.invalid"));
    ASSERT_TRUE(bus.start(1, 0, "0.0.0.0"));
    EXPECT_NE(bus.bound_port, 0);
    EXPECT_FALSE(bus.register_peer(1, "127.0.0.1", 9)) << "own id";
    EXPECT_FALSE(bus.register_peer(0, "127.0.0.1", 9));
    EXPECT_FALSE(bus.register_peer(3, "127.0.0.1", 0));
    // Registering and being reachable are two things: this peer is accepted and listed, yet a send
    // to it fails.
    EXPECT_TRUE(bus.register_peer(4, "0.0.0.0", 9));
    EXPECT_FALSE(bus.send_mesh_topology(MeshTopologyMsg{0, 4, 2, 0, {{kMeshRootCellKey, 1}}})) << "unreachable";
    EXPECT_TRUE(bus.register_peer(3, "127.0.0.1", 9));
    EXPECT_EQ(bus.registered_peer_ids(), (std::vector<uint16_t>{3, 4}));
    EXPECT_FALSE(bus.send_authority_transfer(AuthorityTransferMsg{}, 1)) << "target 0";
    AuthorityTransferMsg offer;
    offer.target_pod = 5;
    EXPECT_FALSE(bus.send_authority_transfer(offer, 1)) << "not registered: nothing kept";
    offer.target_pod = 4;
    // Set to a value the bus must overwrite: the copy it keeps carries its own limit.
    offer.tick_limit = 3;
    // Read before the send, which takes its transfer id from this counter.
    const uint64_t id = bus.next_id;
    EXPECT_TRUE(bus.send_authority_transfer(offer, 1)) << "registered but unresolved: kept";
    ASSERT_EQ(bus.pending_transfers.size(), 1u);
    EXPECT_EQ(bus.pending_transfers[0].transfer_id, id) << "from the shared counter";
    EXPECT_EQ(bus.pending_transfers[0].msg.tick_limit, kMeshTransferTickLimit);
    // An id that is already set is kept; only an offer without one is numbered by the bus.
    offer.transfer_id = 7;
    bus.send_authority_transfer(offer, 1);
    EXPECT_EQ(bus.pending_transfers[1].transfer_id, 7u);
    // Removing a peer also drops the offers waiting for it, so they are not resent or reported
    // later.
    bus.unregister_peer(4);
    EXPECT_TRUE(bus.pending_transfers.empty());
    // Gives the restart below a revoke to drop.
    bus.send_authority_revoke(AuthorityRevokeMsg{0, 0, 0, 3}, 1);
    const int64_t old_fd = bus.socket_fd;
    ASSERT_TRUE(bus.start(1, 0, "127.0.0.1"));
    EXPECT_TRUE(bus.pending_revokes.empty()) << "a restart drops what was held";
    EXPECT_NE(bus.socket_fd, -1);
    (void)old_fd;
    // non-blocking registration of a name: unreachable until a poll applies the lookup
    set_dns_delay_ms_for_test(bus, 20);
    EXPECT_TRUE(bus.register_peer_nonblocking(6, "localhost", 9));
    // 0 marks a peer without an address yet; the 20 ms delay keeps the lookup from finishing
    // before this check.
    EXPECT_EQ(bus.peers.at(6).addr_be, 0u);
    // The loop has to call poll, since a finished lookup reaches the peer's entry only there. It
    // gives up after 200 rounds of at least 2 ms.
    for (int i = 0; i < 200 && bus.peers.at(6).addr_be == 0; ++i) {
        settle();
        bus.poll(0);
    }
    EXPECT_EQ(bus.peers.at(6).addr_be, htonl(INADDR_LOOPBACK));
}

// A lookup's answer counts only for the host text the pod still has.
TEST(HaloBusEndpoint, NameLookupsFollowTheRegisteredHost) {
    MeshHaloBus bus;
    ASSERT_TRUE(bus.start(1, 0, "127.0.0.1"));
    ASSERT_TRUE(bus.register_peer_nonblocking(6, "localhost", 9));
    for (int i = 0; i < 500 && bus.peers.at(6).addr_be == 0; ++i) {
        settle();
        bus.poll(0);
    }
    ASSERT_EQ(bus.peers.at(6).addr_be, htonl(INADDR_LOOPBACK));

    // Long enough to act while a lookup is running: the steps below need one in flight when the
    // name changes.
    set_dns_delay_ms_for_test(bus, 300);
    ASSERT_TRUE(bus.register_peer_nonblocking(6, "localhost", 9));
    EXPECT_EQ(bus.peers.at(6).addr_be, htonl(INADDR_LOOPBACK)) << "the same name keeps its address meanwhile";
    bool in_flight = false;
    for (int i = 0; i < 500 && !in_flight; ++i) {
        settle();
        // dns_mutex guards the sets shared with the lookup's thread. It is taken anew in each
        // round, after the pause, so the lookup can get on meanwhile.
        std::lock_guard<std::mutex> lock(bus.dns_mutex);
        in_flight = bus.dns_in_flight.count(6) != 0;
    }
    ASSERT_TRUE(in_flight);
    // The request is answered with true although nothing new is queued, because the running lookup
    // will serve it.
    EXPECT_TRUE(bus.request_async_peer_dns_refresh(6));
    {
        std::lock_guard<std::mutex> lock(bus.dns_mutex);
        EXPECT_TRUE(bus.dns_pending.empty()) << "a lookup in flight is not asked for twice";
    }
    // another name: unreachable at once, and the old name's answer is dropped
    ASSERT_TRUE(bus.register_peer_nonblocking(6, "other-name.invalid", 9));
    EXPECT_EQ(bus.peers.at(6).addr_be, 0u);
    // Waits for the old lookup to end without polling, so that its answer is still in dns_results
    // for the check below.
    for (int i = 0; i < 500 && in_flight; ++i) {
        settle();
        std::lock_guard<std::mutex> lock(bus.dns_mutex);
        in_flight = bus.dns_in_flight.count(6) != 0;
    }
    ASSERT_FALSE(in_flight);
    {
        std::lock_guard<std::mutex> lock(bus.dns_mutex);
        // Without an answer waiting here, the unchanged address after the poll would prove nothing
        // about dropping it.
        ASSERT_EQ(bus.dns_results.size(), 1u) << "the old name resolved";
    }
    bus.poll(0);
    EXPECT_EQ(bus.peers.at(6).addr_be, 0u);
    // The peer is still registered, but without an address the send must report failure rather
    // than go to the old name's host.
    EXPECT_FALSE(bus.send_mesh_topology(MeshTopologyMsg{0, 6, 2, 0, {{kMeshRootCellKey, 1}}}));
}

TEST(HaloBusAuth, TagsReplayAndSenders) {
    MeshHaloBus a, b;
    a.mesh_secret = b.mesh_secret = kSecret;
    ASSERT_TRUE(a.start(1, 0, "127.0.0.1"));
    ASSERT_TRUE(b.start(2, 0, "127.0.0.1"));
    RawSocket tap;  // a registers "pod 2" here first, to capture what it sends
    ASSERT_TRUE(a.register_peer(2, "127.0.0.1", tap.port));
    ASSERT_TRUE(b.register_peer(1, "127.0.0.1", a.bound_port));
    CellLoadReportMsg r;
    r.target_pod = 2;
    r.loads = {{kMeshRootCellKey, 5}};
    ASSERT_TRUE(a.send_cell_load_report(r));
    settle();
    auto got = tap.read_all();
    ASSERT_EQ(got.size(), 1u);
    const std::vector<uint8_t> d = got[0];
    EXPECT_EQ(d.size(), mesh_wire::serialize_cell_load_report(CellLoadReportMsg{1, 2, 0, r.loads}).size() + 32)
        << "incarnation, counter and tag";

    // the genuine datagram from a's socket is accepted once; its replay is not
    send_from(static_cast<int>(a.socket_fd), b.bound_port, d);
    // Sent from a's own socket, so the source address matches the registered pod 1 and only the
    // repeated counter can be the reason for refusing it.
    send_from(static_cast<int>(a.socket_fd), b.bound_port, d);
    std::vector<uint8_t> flipped = d;
    flipped.back() ^= 1;
    send_from(static_cast<int>(a.socket_fd), b.bound_port, flipped);
    // 16 bytes are fewer than the 32 the bus adds, so this cannot hold even an empty message.
    send_from(static_cast<int>(a.socket_fd), b.bound_port, std::vector<uint8_t>(16, 0));
    send_from(static_cast<int>(a.socket_fd), b.bound_port,
              mesh_wire::serialize_cell_load_report(CellLoadReportMsg{1, 2, 0, {}}));  // untagged
    send_from(tap.fd, b.bound_port, d);  // right tag, unregistered sender
    settle();
    b.poll(1);
    // Six datagrams were sent and one report comes out: each of the other five fails for a
    // different reason.
    EXPECT_EQ(b.drain_cell_load_reports().size(), 1u);

    // a restarted pod outranks its earlier self: its old datagrams are refused
    ASSERT_TRUE(a.start(1, a.bound_port, "127.0.0.1"));
    // The restart kept a's port, so b's entry for pod 1 still matches; a now registers b's real
    // port in place of the tap.
    ASSERT_TRUE(a.register_peer(2, "127.0.0.1", b.bound_port));
    ASSERT_TRUE(a.send_cell_load_report(r));
    settle();
    b.poll(2);
    EXPECT_EQ(b.drain_cell_load_reports().size(), 1u);
    // The datagram `d` was made before the restart and carries the earlier incarnation, so it
    // stays refused although sender and tag are right.
    send_from(static_cast<int>(a.socket_fd), b.bound_port, d);
    settle();
    b.poll(3);
    EXPECT_TRUE(b.drain_cell_load_reports().empty());
}

// A fenced pod that is registered again (the control file's "peer") has not
// restarted: what was captured from it before the fence stays refused, and
// what it sends next still goes through.
TEST(HaloBusAuth, ReplaysStayRefusedAcrossAFenceAndAReturn) {
    MeshHaloBus a, b;
    a.mesh_secret = b.mesh_secret = kSecret;
    ASSERT_TRUE(a.start(1, 0, "127.0.0.1"));
    ASSERT_TRUE(b.start(2, 0, "127.0.0.1"));
    RawSocket tap;
    ASSERT_TRUE(a.register_peer(2, "127.0.0.1", tap.port));
    CellLoadReportMsg r;
    r.target_pod = 2;
    // Two sends give two counters: the first is used before the fence and replayed after it, the
    // second is held back as the pod's next datagram.
    ASSERT_TRUE(a.send_cell_load_report(r));
    ASSERT_TRUE(a.send_cell_load_report(r));
    settle();
    const auto captured = tap.read_all();
    ASSERT_EQ(captured.size(), 2u);
    const int a_fd = static_cast<int>(a.socket_fd);

    ASSERT_TRUE(b.register_peer(1, "127.0.0.1", a.bound_port));
    send_from(a_fd, b.bound_port, captured[0]);
    settle();
    b.poll(1);
    ASSERT_EQ(b.drain_cell_load_reports().size(), 1u);

    // Unregistering must not forget which counters pod 1 has used. If the window went with the
    // peer, the replay below would pass as new.
    b.unregister_peer(1);
    ASSERT_TRUE(b.register_peer_nonblocking(1, "127.0.0.1", a.bound_port));
    send_from(a_fd, b.bound_port, captured[0]);  // the replay
    settle();
    b.poll(2);
    EXPECT_TRUE(b.drain_cell_load_reports().empty()) << "replayed after the pod came back";
    send_from(a_fd, b.bound_port, captured[1]);  // the pod's next datagram
    settle();
    b.poll(3);
    EXPECT_EQ(b.drain_cell_load_reports().size(), 1u);
    // Clearing the whole peer table is held to the same rule, this time with the second datagram
    // as the replay.
    b.clear_peers();
    ASSERT_TRUE(b.register_peer(1, "127.0.0.1", a.bound_port));
    send_from(a_fd, b.bound_port, captured[1]);
    settle();
    b.poll(4);
    EXPECT_TRUE(b.drain_cell_load_reports().empty()) << "replayed after the peers were cleared";
}

TEST(HaloBusAuth, ReplayWindow) {
    // accept takes the incarnation first and the counter second, and answers true once for each
    // pair it lets through.
    HaloReplayWindow w;
    EXPECT_TRUE(w.accept(10, 5));
    EXPECT_FALSE(w.accept(10, 5));
    EXPECT_TRUE(w.accept(10, 3)) << "late but inside the window";
    EXPECT_FALSE(w.accept(10, 3));
    EXPECT_TRUE(w.accept(10, 100));
    // The window reaches 63 back from the newest counter: with 100 seen, 37 is the oldest still
    // taken and 36 is refused.
    EXPECT_TRUE(w.accept(10, 37));
    EXPECT_FALSE(w.accept(10, 36)) << "too far behind";
    EXPECT_FALSE(w.accept(9, 1000)) << "older incarnation";
    EXPECT_FALSE(w.accept(10, 0));
    EXPECT_TRUE(w.accept(11, 1)) << "newer incarnation restarts the window";
    // Counter 101 would have been the next for incarnation 10, but once 11 has been seen the older
    // one is finished.
    EXPECT_FALSE(w.accept(10, 101));
}

TEST(HaloBusReceive, RoutingAndDuplicates) {
    Pair p("");
    MeshHaloBus c;
    ASSERT_TRUE(c.start(3, 0, "127.0.0.1"));
    ASSERT_TRUE(c.register_peer(2, "127.0.0.1", p.b.bound_port));
    ASSERT_TRUE(p.b.register_peer(3, "127.0.0.1", c.bound_port));
    ProjectileHandoffMsg h;
    h.target_pod = 2;
    // An id set by the caller is kept, so the two sends from a are duplicates of each other.
    h.message_id = 77;
    ASSERT_TRUE(p.a.send_projectile_handoff(h));
    ASSERT_TRUE(p.a.send_projectile_handoff(h));
    ASSERT_TRUE(c.send_projectile_handoff(h)) << "same id from another pod";
    // wrong source and wrong target, sent raw from a's socket
    ProjectileHandoffMsg forged = h;
    // A new id, so that the forged messages cannot be refused merely as duplicates of 77.
    forged.message_id = 78;
    forged.source_pod = 3;
    forged.target_pod = 2;
    send_from(static_cast<int>(p.a.socket_fd), p.b.bound_port, mesh_wire::serialize_projectile_handoff(forged));
    forged.source_pod = 1;
    forged.target_pod = 9;
    send_from(static_cast<int>(p.a.socket_fd), p.b.bound_port, mesh_wire::serialize_projectile_handoff(forged));
    settle();
    p.b.poll(1);
    const auto got = p.b.drain_projectile_handoffs();
    // Of five datagrams two remain: duplicates are judged per sending pod, so 77 from pod 1 does
    // not hide 77 from pod 3.
    ASSERT_EQ(got.size(), 2u);
    // The same `h` went out from both pods, so the differing sources were stamped by the sending
    // buses.
    EXPECT_EQ(got[0].source_pod, 1);
    EXPECT_EQ(got[1].source_pod, 3);

    BoundedKeySet s;
    EXPECT_TRUE(s.remember(1));
    EXPECT_FALSE(s.remember(1));
    // Keys 2 to kHaloDedupKeys + 1 are exactly as many as the set holds, which pushes out key 1,
    // the oldest.
    for (uint64_t k = 2; k <= kHaloDedupKeys + 1; ++k) s.remember(k);
    EXPECT_TRUE(s.remember(1)) << "forgotten after 4096 newer keys";
    // The pod takes the top 16 bits and the id keeps its low 48, so the 0xFFFF at the top of this
    // id is cut off.
    EXPECT_EQ(pack_mesh_pod_key(0x1234, 0xFFFF000000000005ull), 0x1234000000000005ull);
}

TEST(HaloBusSend, HaloSplittingAndSnapshotChunks) {
    Pair p("");
    HaloSnapshotPacket small;
    small.target_pod = 2;
    small.sequence = 99;
    small.entities.resize(3);
    small.ships.resize(4);
    ASSERT_TRUE(p.a.send_halo_snapshot(small));
    HaloSnapshotPacket big;
    big.target_pod = 2;
    big.tick = 40;
    big.sequence = 99;
    big.entities.resize(12);
    big.ships.resize(9);
    // Read before the send, because the pieces of a split snapshot take their sequences from this
    // counter.
    const uint64_t first = p.a.next_id;
    ASSERT_TRUE(p.a.send_halo_snapshot(big));
    settle();
    p.b.poll(1);
    const auto halos = p.b.drain_halo_snapshots();
    ASSERT_EQ(halos.size(), 6u);
    EXPECT_EQ(halos[0].sequence, 99u);
    // The first column is the small snapshot, which goes whole under its own sequence. The 12
    // entities of the big one go in packets of at most 5 (5, 5, 2), then its 9 ships in packets of
    // at most 8 (8, 1).
    const size_t want_e[] = {3, 5, 5, 2, 0, 0}, want_s[] = {4, 0, 0, 0, 8, 1};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(halos[i].entities.size(), want_e[i]) << i;
        EXPECT_EQ(halos[i].ships.size(), want_s[i]) << i;
        if (i > 0) {
            // The counter is 64 bits wide and the sequence 32, so the expected value is cut in the
            // same way.
            EXPECT_EQ(halos[i].sequence, static_cast<uint32_t>(first + i - 1));
        }
    }

    // chunk counts follow the encoded length; too long sends nothing
    RawSocket tap;
    ASSERT_TRUE(p.a.register_peer(4, "127.0.0.1", tap.port));
    ProxiedPlayerSnapshotMsg s;
    s.target_pod = 4;
    const size_t base = mesh_wire::serialize_proxied_player_snapshot(s).size();
    s.events.resize(1);
    // What one event without text adds to the encoding; the filler below pads with text on top of
    // it.
    const size_t per_event_base = mesh_wire::serialize_proxied_player_snapshot(s).size() - base;
    struct Case { size_t total; size_t chunks; };
    int exact = 0;
    // A chunk carries up to 1100 bytes of the encoding: 1100 fits in one, 1101 needs a second, and
    // 35200 is exactly 32 full ones.
    for (const Case& c : std::initializer_list<Case>{{1100, 1}, {1101, 2}, {35200, 32}}) {
        s.events.clear();
        size_t need = c.total - base;
        while (need > 0) {  // events with text fill the encoding to the exact length
            CombatEventMsg e;
            // Text makes up the rest of the missing length, at most 48 characters per event. With
            // less than one empty event missing there is no text at all.
            const size_t text = std::min<size_t>(48, need >= per_event_base ? need - per_event_base : 0);
            e.text.assign(text, 't');
            const size_t before = mesh_wire::serialize_proxied_player_snapshot(s).size();
            s.events.push_back(e);
            need -= mesh_wire::serialize_proxied_player_snapshot(s).size() - before;
            // The cap also ends the loop when the bytes still missing are fewer than an empty
            // event takes; the length check below then skips the case.
            if (s.events.size() >= kMeshMaxProxiedEvents) break;
        }
        const size_t len = mesh_wire::serialize_proxied_player_snapshot(s).size();
        if (len != c.total) continue;  // the filler could not hit the length exactly
        ++exact;
        SCOPED_TRACE(c.total);
        // Empties the tap first, so that the count below covers this send alone: one datagram for
        // each chunk.
        tap.read_all();
        ASSERT_TRUE(p.a.send_proxied_player_snapshot(s, 5));
        settle();
        EXPECT_EQ(tap.read_all().size(), c.chunks);
    }
    EXPECT_GE(exact, 2) << "the filler hit most lengths exactly";
    s.events.assign(kMeshMaxProxiedEvents, CombatEventMsg{});
    s.snapshot.combatants.resize(200);
    s.snapshot.ships.resize(100);
    s.snapshot.loose_props.resize(200);
    s.snapshot.flora_blob.assign(4096, 1);
    // A snapshot that is refused must not use up a sequence number, so the counter is compared
    // afterwards.
    const uint32_t seq = p.a.next_snapshot_seq;
    ASSERT_GT(mesh_wire::serialize_proxied_player_snapshot(s).size(), kHaloMaxSnapshotBytes);
    EXPECT_FALSE(p.a.send_proxied_player_snapshot(s, 5));
    EXPECT_EQ(p.a.next_snapshot_seq, seq);
}

TEST(HaloBusReceive, AcknowledgementsAndResends) {
    Pair p("");
    RawSocket silent;
    ASSERT_TRUE(p.a.register_peer(5, "127.0.0.1", silent.port));
    AuthorityTransferMsg offer;
    offer.target_pod = 5;
    ASSERT_TRUE(p.a.send_authority_transfer(offer, 100));
    settle();
    EXPECT_EQ(silent.read_all().size(), 1u) << "the first send";
    std::vector<uint32_t> sent_at;
    // The offer went out at tick 100 and gets no answer. It is resent every 4 ticks, at 104 to
    // 116, and at 120 it is given up and reported as failed, not as refused.
    for (uint32_t t = 101; t <= 121; ++t) {
        p.a.poll(t);
        settle();
        if (!silent.read_all().empty()) sent_at.push_back(t);
        const auto failed = p.a.drain_failed_transfers();
        if (!failed.empty()) {
            EXPECT_EQ(t, 120u);
            EXPECT_FALSE(failed[0].refused);
            EXPECT_EQ(failed[0].peer_pod, 5);
        }
    }
    EXPECT_EQ(sent_at, (std::vector<uint32_t>{104, 108, 112, 116}));
    EXPECT_TRUE(p.a.pending_transfers.empty());

    // a refusal reports at once; a late acceptance is dropped
    offer.target_pod = 2;
    ASSERT_TRUE(p.a.send_authority_transfer(offer, 1));
    // The bus chose the id, so it is read back from the pending list for the answers below.
    const uint64_t id = p.a.pending_transfers.back().transfer_id;
    AuthorityTransferAckMsg no{id, 0, 1, 0, 2, false};
    // Both answers are sent before a polls. The refusal removes the offer, so the acceptance finds
    // nothing waiting and must not reach the caller, who has already been told to give up.
    p.b.send_authority_transfer_ack(no);
    no.accepted = true;
    p.b.send_authority_transfer_ack(no);
    // a refused commit still releases it; a revoke ack always passes
    p.a.send_authority_transfer_commit(AuthorityTransferCommitMsg{55, 0, 2, 9, 2}, 1);
    // Refused or not, the answer ends the resending of commit 55 and is handed on to the caller
    // with its flag.
    p.b.send_authority_transfer_commit_ack(AuthorityTransferCommitAckMsg{55, 0, 1, false});
    // No revoke with this id was sent from a, yet the acknowledgement is delivered.
    p.b.send_authority_revoke_ack(AuthorityRevokeAckMsg{1234, 0, 1});
    settle();
    p.a.poll(0);
    const auto failed = p.a.drain_failed_transfers();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].refused);
    EXPECT_TRUE(p.a.drain_transfer_acks().empty());
    const auto cacks = p.a.drain_transfer_commit_acks();
    ASSERT_EQ(cacks.size(), 1u);
    EXPECT_FALSE(cacks[0].accepted);
    EXPECT_TRUE(p.a.pending_commits.empty());
    EXPECT_EQ(p.a.drain_authority_revoke_acks().size(), 1u);
    // a commit acknowledgement of 19 bytes is dropped
    std::vector<uint8_t> short_ack = mesh_wire::serialize_authority_transfer_commit_ack({56, 2, 1, true});
    short_ack.pop_back();
    p.a.send_authority_transfer_commit(AuthorityTransferCommitMsg{56, 0, 2, 9, 2}, 1);
    send_from(static_cast<int>(p.b.socket_fd), p.a.bound_port, short_ack);
    settle();
    p.a.poll(0);
    EXPECT_TRUE(p.a.drain_transfer_commit_acks().empty());
    // The cut answer must not count as one: the commit stays pending as if nothing had come.
    EXPECT_EQ(p.a.pending_commits.size(), 1u);
    // A caller can give a commit up by its id, without waiting for an answer.
    p.a.cancel_pending_commit(56);
    EXPECT_TRUE(p.a.pending_commits.empty());
}

// An offer is one datagram: one whose carried session would make it longer
// than a receiver's buffer is not sent and not kept, so the caller rolls the
// warrior back instead of waiting on an offer no peer could read. The
// longest that fits goes whole and is read back.
TEST(HaloBusSend, AnOfferTooLongForOneDatagramIsNotSent) {
    // With a secret set the bus adds its 32 bytes to each datagram, so the longest offer is tried
    // at its full length on the wire.
    Pair p(kSecret);
    AuthorityTransferMsg offer;
    offer.target_pod = 2;
    offer.is_player = true;
    offer.player_id = 4;
    offer.carries_session = true;
    // Each list and text is filled up to its own cap. The parts are allowed one by one, and only
    // their sum is too long.
    offer.session.vault.assign(kMeshCarryVaultMax, InventoryItem{1, 2, 0, 1, 0xF003, 4});
    offer.session.bound_ossuary.assign(kMeshCarryOssuaryMax, BoundOssuaryEntry{});
    offer.session.session_ticket.assign(kSessionTicketMax, 't');
    offer.session.quest_state_json.assign(kMeshCarryQuestDocMax, 'q');
    for (size_t i = 0; i < kUnboundCustodyStoreCount; ++i)
        offer.session.unbound_custody[i].resize(kUnboundCustodyItemCaps[i]);
    ASSERT_TRUE(mesh_wire::session_carry_fits(offer.session)) << "each part within its cap";
    ASSERT_GT(mesh_wire::serialize_authority_transfer(offer).size(), kHaloMaxOfferBytes);
    EXPECT_FALSE(p.a.send_authority_transfer(offer, 1));
    EXPECT_TRUE(p.a.pending_transfers.empty());

    // The text is shortened by exactly the excess. Each 'q' is one byte, so the encoding shrinks
    // by the same number and lands on the limit.
    offer.session.quest_state_json.resize(offer.session.quest_state_json.size() -
                                          (mesh_wire::serialize_authority_transfer(offer).size() - kHaloMaxOfferBytes));
    ASSERT_EQ(mesh_wire::serialize_authority_transfer(offer).size(), kHaloMaxOfferBytes);
    ASSERT_TRUE(p.a.send_authority_transfer(offer, 1));
    settle();
    p.b.poll(1);
    const std::vector<AuthorityTransferMsg> got = p.b.drain_authority_transfers();
    ASSERT_EQ(got.size(), 1u) << "the longest offer arrives whole";
    EXPECT_EQ(got[0].session.quest_state_json.size(), offer.session.quest_state_json.size());
}

TEST(HaloBusReceive, ChunkReassembly) {
    Pair p("");
    ProxiedPlayerSnapshotMsg snap;
    // Source and target are set by hand because the chunks go out raw, without a bus to stamp
    // them.
    snap.source_pod = 1;
    snap.target_pod = 2;
    snap.player_id = 8;
    snap.events.resize(3);
    snap.events[2].value = 6.5f;
    const std::vector<uint8_t> whole = mesh_wire::serialize_proxied_player_snapshot(snap);
    // cuts `whole` into three slices of sequence `seq` and sends the listed ones from pod 1
    auto send_chunks = [&](uint32_t seq, std::initializer_list<uint8_t> order) {
        // Rounded up by one so that three slices cover the whole encoding; the last is shorter,
        // and the min calls keep its end in range.
        const size_t third = whole.size() / 3 + 1;
        for (uint8_t i : order) {
            ProxiedSnapshotChunkMsg c;
            c.source_pod = 1;
            c.target_pod = 2;
            c.player_id = 8;
            c.snapshot_seq = seq;
            c.chunk_index = i;
            c.chunk_count = 3;
            const size_t from = std::min(whole.size(), i * third), to = std::min(whole.size(), from + third);
            c.payload.assign(whole.begin() + static_cast<ptrdiff_t>(from), whole.begin() + static_cast<ptrdiff_t>(to));
            send_from(static_cast<int>(p.a.socket_fd), p.b.bound_port, mesh_wire::serialize_proxied_snapshot_chunk(c));
        }
        settle();
    };
    // The first chunks arrive at tick 100. A poll receives before it discards, so a collection can
    // still be completed by the poll of 109, while one left incomplete is gone after that poll and
    // 110 comes too late.
    struct Case { const char* name; uint32_t first_tick; uint32_t last_tick; bool done; };
    for (const Case& c : std::initializer_list<Case>{
             {"completes at +8", 100, 108, true},
             {"completes in the receive loop of +9", 100, 109, true},
             {"gone at +10", 100, 110, false},
         }) {
        SCOPED_TRACE(c.name);
        // Sent last slice first, so the collection must place slices by their index and not by
        // arrival.
        send_chunks(5, {2, 0});
        p.b.poll(c.first_tick);
        // Polls at each tick in between, as discarding happens only inside a poll; for the third
        // case this includes the one at 109.
        for (uint32_t t = c.first_tick + 1; t < c.last_tick; ++t) p.b.poll(t);
        send_chunks(5, {0, 1});  // a repeated chunk 0, then the last one
        p.b.poll(c.last_tick);
        const auto got = p.b.drain_proxied_snapshots();
        ASSERT_EQ(got.size(), c.done ? 1u : 0u);
        if (c.done) {
            EXPECT_EQ(got[0].events[2].value, 6.5f);
        }
        // In the case that fails, the late chunks have begun a new collection, which must not leak
        // into the checks below.
        p.b.reassemblies.clear();
    }
    send_chunks(7, {0, 1});
    send_chunks(6, {2});     // an older sequence is ignored
    send_chunks(8, {0});     // a newer one discards the half-collected 7
    send_chunks(7, {2});
    p.b.poll(1);
    EXPECT_TRUE(p.b.drain_proxied_snapshots().empty());
    // Chunk 0 of sequence 8 was kept through the late chunk of 7, so these two complete it.
    send_chunks(8, {1, 2});
    p.b.poll(2);
    EXPECT_EQ(p.b.drain_proxied_snapshots().size(), 1u);
    EXPECT_TRUE(p.b.reassemblies.empty());

    // collections at once are capped, whatever the player ids a peer names
    for (uint64_t player = 1; player <= kHaloMaxReassemblies + 20; ++player) {
        ProxiedSnapshotChunkMsg c;
        c.source_pod = 1;
        c.target_pod = 2;
        c.player_id = player;
        c.snapshot_seq = 1;
        // Two chunks are announced and one is sent, so each player id leaves an unfinished
        // collection behind.
        c.chunk_count = 2;
        c.payload.assign(10, 1);
        send_from(static_cast<int>(p.a.socket_fd), p.b.bound_port, mesh_wire::serialize_proxied_snapshot_chunk(c));
        // Reads in batches, so that the datagrams do not overflow the receiver's socket buffer.
        // The tick stays at 3, so none of the collections ages out meanwhile.
        if (player % 64 == 0) {
            settle();
            p.b.poll(3);
        }
    }
    settle();
    p.b.poll(3);
    // The 20 ids beyond the limit get no collection.
    EXPECT_EQ(p.b.reassemblies.size(), kHaloMaxReassemblies);
}

// A half-collected snapshot whose first chunk came at tick T is discarded at
// the first poll of T + 9 or later, counted in wrapping ticks: one begun just
// before the mesh clock wraps does not linger (and hold a collection place)
// for good.
TEST(HaloBusReceive, AStaleCollectionGoesAcrossTheTickWrap) {
    Pair p("");
    ProxiedSnapshotChunkMsg c;
    c.source_pod = 1;
    c.target_pod = 2;
    c.player_id = 8;
    c.snapshot_seq = 3;
    c.chunk_count = 2;
    c.payload.assign(10, 1);
    // Four ticks before the wrap: first + 8 is tick 4 and first + 9 is tick 5. Comparing the plain
    // tick values would make the collection look as if it lay in the future.
    const uint32_t first = 0xFFFFFFFCu;
    send_from(static_cast<int>(p.a.socket_fd), p.b.bound_port, mesh_wire::serialize_proxied_snapshot_chunk(c));
    settle();
    p.b.poll(first);
    ASSERT_EQ(p.b.reassemblies.size(), 1u);
    p.b.poll(first + 8u);
    EXPECT_EQ(p.b.reassemblies.size(), 1u) << "kept through T + 8";
    p.b.poll(first + 9u);
    EXPECT_TRUE(p.b.reassemblies.empty()) << "gone at T + 9, past the wrap";
}

TEST(HaloBusFaults, TransfersHandoffsAndSnapshotsSurviveLossDuplicatesAndReorder) {
    for (const std::string& secret : {kSecret, std::string()}) {
        SCOPED_TRACE(secret.empty() ? "no key" : "with key");
        MeshHaloBus a, b;
        a.mesh_secret = b.mesh_secret = secret;
        ASSERT_TRUE(a.start(1, 0, "127.0.0.1"));
        ASSERT_TRUE(b.start(2, 0, "127.0.0.1"));
        // Sits between the two buses. Each bus registers the link's port as the other pod, so
        // traffic in both directions goes through its losses and duplicates.
        LossyLink link;
        link.a_port = a.bound_port;
        link.b_port = b.bound_port;
        link.drop = 0.15;
        link.dup = 0.3;
        ASSERT_TRUE(a.register_peer(2, "127.0.0.1", link.to_b.port));
        ASSERT_TRUE(b.register_peer(1, "127.0.0.1", link.to_a.port));

        constexpr int kTransfers = 6;
        std::vector<uint64_t> offered;
        std::vector<uint64_t> committed_on_b, acked_on_a, failed;
        size_t handoffs = 0, snapshots = 0;
        for (int i = 0; i < kTransfers; ++i) {
            AuthorityTransferMsg m;
            m.target_pod = 2;
            m.state.entity_id = 100 + i;
            ASSERT_TRUE(a.send_authority_transfer(m, 1));
            // Remembered so that the ids committed and acknowledged at the end can be compared
            // with those offered.
            offered.push_back(a.pending_transfers.back().transfer_id);
            ProjectileHandoffMsg h;
            h.target_pod = 2;
            a.send_projectile_handoff(h);
            a.send_projectile_handoff(h);  // the bus numbers each send afresh: two hand-offs
        }
        ProxiedPlayerSnapshotMsg s;
        s.target_pod = 2;
        s.player_id = 8;
        s.events.assign(kMeshMaxProxiedEvents, CombatEventMsg{});
        for (auto& e : s.events) e.text.assign(48, 'e');
        for (uint32_t tick = 1; tick <= 60; ++tick) {
            // Ticks 3, 6 and so on up to 60 make 20 sends, the upper bound checked below.
            if (tick % 3 == 0) a.send_proxied_player_snapshot(s, tick);
            // Pumped twice, with a pause between, so that datagrams reaching the link late can
            // still be forwarded before this tick's polls.
            link.pump();
            settle();
            link.pump();
            a.poll(tick);
            b.poll(tick);
            // Each offer drained is accepted, which lets a send the commit, and b's answer to that
            // commit ends the exchange.
            for (const auto& offer : b.drain_authority_transfers())
                b.send_authority_transfer_ack({offer.transfer_id, 0, 1, offer.state.entity_id, offer.authority_epoch, true});
            for (const auto& ack : a.drain_transfer_acks())
                a.send_authority_transfer_commit({ack.transfer_id, 0, 2, ack.entity_id, ack.authority_epoch}, tick);
            for (const auto& c : b.drain_transfer_commits()) {
                // Commits may reach this loop more than once, so the id is noted only the first
                // time.
                if (std::find(committed_on_b.begin(), committed_on_b.end(), c.transfer_id) == committed_on_b.end())
                    committed_on_b.push_back(c.transfer_id);
                // Answered on each arrival, also for an id already noted: the earlier answer may
                // have been lost, and a keeps resending until one gets through.
                b.send_authority_transfer_commit_ack({c.transfer_id, 0, 1, true});
            }
            for (const auto& ca : a.drain_transfer_commit_acks()) acked_on_a.push_back(ca.transfer_id);
            for (const auto& f : a.drain_failed_transfers()) failed.push_back(f.transfer_id);
            for (const auto& f : a.drain_failed_commits()) failed.push_back(f.transfer_id);
            handoffs += b.drain_projectile_handoffs().size();
            for (const auto& snap : b.drain_proxied_snapshots()) {
                EXPECT_EQ(snap.events.size(), kMeshMaxProxiedEvents);
                ++snapshots;
            }
        }
        // Makes sure that the link did lose something; otherwise the checks below would say
        // nothing about loss.
        EXPECT_GT(link.dropped, 0u);
        // Losses and resends change the order in which transfers finish, so the lists are sorted
        // before they are compared. A missing or doubled id still shows.
        std::sort(committed_on_b.begin(), committed_on_b.end());
        std::sort(acked_on_a.begin(), acked_on_a.end());
        std::sort(offered.begin(), offered.end());
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(committed_on_b, offered) << "every transfer committed once";
        EXPECT_EQ(acked_on_a, offered) << "every commit acknowledged once";
        // The link may lose hand-offs but its duplicates must be filtered out: 12 were sent, and 6
        // to 12 may come out.
        EXPECT_LE(handoffs, size_t{2 * kTransfers}) << "never more than were sent";
        EXPECT_GE(handoffs, size_t{kTransfers});
        // Whole snapshots may be lost as well; at least 3 of the 20 must be put together in spite
        // of the faults, and duplicates must not push the count above 20.
        EXPECT_GE(snapshots, 3u);
        EXPECT_LE(snapshots, 20u);
        // Nothing may be left waiting after 60 ticks: each offer and each commit was answered.
        EXPECT_TRUE(a.pending_transfers.empty());
        EXPECT_TRUE(a.pending_commits.empty());
    }
}

}  // namespace
}  // namespace tw
