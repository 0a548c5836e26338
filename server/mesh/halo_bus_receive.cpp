// The halo bus's receiving half: poll, authentication and replay checks,
// routing into inboxes, duplicate suppression, acknowledgement matching,
// chunk reassembly and the resend schedule.
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "server/mesh/halo_bus.h"
#include "server/mesh/mesh_wire.h"

namespace tw {

namespace {

// Reads what the socket holds on each poll and turns every accepted datagram into a decoded
// message. poll passes each datagram to handle_datagram, which finds the peer by source address,
// checks tag and replay window when a mesh key is set, and gives the bare packet to route_packet.
// Most kinds go straight to an inbox, snapshot chunks first gather in a reassembly table, and
// acknowledgements settle entries on the pending lists filled by the sending half. resend_pass
// then repeats or gives up on what is still pending.
uint64_t hr_u64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Compares every byte, so the time taken does not say where a difference lies.
bool hr_tags_equal(const uint8_t* a, const uint8_t* b) {
    uint8_t diff = 0;
    for (size_t i = 0; i < kHaloTagBytes; ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

// Unsigned subtraction keeps this right when the tick wraps: last 0xFFFFFFFE and tick 2 give 4,
// which is due.
bool hr_due(uint32_t tick, uint32_t last) { return tick - last >= kHaloResendIntervalTicks; }

}  // namespace

// Counter 0 is refused because send_raw_to_peer increments before it writes, so the first real
// counter is 1.
bool HaloReplayWindow::accept(uint64_t inc, uint64_t counter) {
    if (counter == 0 || inc < incarnation) return false;
    // A higher incarnation starts a fresh window with only its top marked, so earlier counters of
    // the same incarnation that arrive late can still be accepted.
    if (inc > incarnation) {
        incarnation = inc;
        top = counter;
        seen = 1;
        return true;
    }
    if (counter > top) {
        const uint64_t shift = counter - top;
        // With top 10 and seen 0b1, counter 13 shifts by 3 and gives 0b1001: bit 0 stands for 13,
        // bit 3 for 10. A jump of 64 or more starts over at 1, since shifting a 64-bit value that
        // far is undefined.
        seen = shift >= kHaloReplayWindow ? 1 : ((seen << shift) | 1);
        top = counter;
        return true;
    }
    const uint64_t back = top - counter;
    // With top 100, counter 37 is 63 back and still tracked, while 36 is refused as too old. The
    // range test comes first so that the shift stays below 64.
    if (back >= kHaloReplayWindow || (seen & (uint64_t{1} << back)) != 0) return false;
    seen |= uint64_t{1} << back;
    return true;
}

// A repeated key does not move to the back of the queue, so its age counts from when it was first
// seen.
bool BoundedKeySet::remember(uint64_t key) {
    if (!keys.insert(key).second) return false;
    order.push_back(key);
    // Set and queue shrink together, oldest key first. A key pushed out this way counts as new if
    // it comes again.
    while (order.size() > kHaloDedupKeys) {
        keys.erase(order.front());
        order.pop_front();
    }
    return true;
}

void MeshHaloBus::poll(uint32_t tick) {
    if (!running) return;
    apply_dns_results();
    // The cap bounds the work of one poll; datagrams beyond it stay in the socket buffer for the
    // next.
    for (size_t i = 0; i < kHaloMaxDatagramsPerPoll; ++i) {
        sockaddr_in from{};
        socklen_t fl = sizeof(from);
        const ssize_t n = ::recvfrom(static_cast<int>(socket_fd), recv_buffer.data(), recv_buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fl);
        if (n <= 0) break;
        handle_datagram(static_cast<size_t>(n), from.sin_addr.s_addr, from.sin_port, tick);
    }
    // At tick 0 datagrams are still received, but nothing expires and nothing is resent.
    if (tick == 0) return;
    // Ticks since the collection began, wrapping like the mesh clock itself.
    std::erase_if(reassemblies, [tick](const auto& kv) {
        // A collection begun at tick 100 survives the poll at 108 and is dropped at 109.
        return static_cast<uint32_t>(tick - kv.second.started_tick) > kHaloReassemblyTicks;
    });
    // Runs after the receive loop, so an acknowledgement read in this poll has already removed its
    // entry and spares a resend.
    resend_pass(tick);
}

void MeshHaloBus::handle_datagram(size_t len, uint32_t src_addr_be, uint16_t src_port_be, uint32_t tick) {
    if (src_addr_be == 0) return;
    const uint16_t sender = find_peer_by_addr(src_addr_be, src_port_be);
    if (sender == 0) return;
    const uint8_t* d = recv_buffer.data();
    size_t packet_len = len;
    if (!mesh_secret.empty()) {
        // Trailer and tag take 32 bytes, so at least 33 are needed to leave a packet; this also
        // keeps the subtractions below from wrapping.
        if (len <= kHaloTagBytes + kHaloReplayTrailerBytes) return;
        // For 132 bytes, body is 116 and the tag fills 116 to 131; packet_len is 100, with the
        // incarnation at 100 and the counter at 108.
        const size_t body = len - kHaloTagBytes;
        const auto tag = hmac_sha256_tag16(mesh_secret, d, body);
        if (!hr_tags_equal(tag.data(), d + body)) return;
        packet_len = body - kHaloReplayTrailerBytes;
        const uint64_t inc = hr_u64(d + packet_len);
        const uint64_t counter = hr_u64(d + packet_len + 8);
        // Must follow the tag check, or an unauthenticated datagram could push the window forward
        // and get the peer's real ones refused. A peer heard for the first time gets an empty
        // window here.
        if (!replay[sender].accept(inc, counter)) return;
    }
    MeshPacketKind kind{};
    if (!mesh_wire::peek_kind(d, packet_len, kind)) return;
    route_packet(kind, sender, d, packet_len, tick);
}

namespace {

// Decodes one record and checks its pods: from the sender, to this pod.
template <class M, class Dec>
bool hr_decode(const uint8_t* p, size_t len, uint16_t sender, uint16_t self, M& out, Dec dec) {
    // The decoder runs first because it fills the fields compared after it. The packet's own
    // source_pod must match the pod found by address, so one peer cannot speak for another.
    return dec(p, len, out) && out.source_pod == sender && sender != self && out.target_pod == self;
}

template <class M, class Dec>
void hr_plain(std::vector<M>& inbox, const uint8_t* p, size_t len, uint16_t sender, uint16_t self, Dec dec) {
    M m;
    if (hr_decode(p, len, sender, self, m, dec)) inbox.push_back(std::move(m));
}

// The key joins sender and message id, so equal ids from two peers do not clash. It is remembered
// only after decoding succeeds, so a malformed packet uses up no key.
template <class M, class Dec>
void hr_deduped(std::vector<M>& inbox, BoundedKeySet& seen, const uint8_t* p, size_t len, uint16_t sender,
                uint16_t self, Dec dec) {
    M m;
    if (!hr_decode(p, len, sender, self, m, dec)) return;
    if (!seen.remember(pack_mesh_pod_key(sender, m.message_id))) return;
    inbox.push_back(std::move(m));
}

}  // namespace

void MeshHaloBus::route_packet(MeshPacketKind kind, uint16_t sender, const uint8_t* p, size_t len, uint32_t tick) {
    const uint16_t self = pod_id;
    switch (kind) {
    case MeshPacketKind::HaloSnapshot:
        hr_plain(halo_inbox, p, len, sender, self, mesh_wire::deserialize_halo_snapshot);
        break;
    case MeshPacketKind::ProjectileHandoff:
        hr_deduped(handoff_inbox, seen_handoff_keys, p, len, sender, self, mesh_wire::deserialize_projectile_handoff);
        break;
    case MeshPacketKind::CrossCellHitClaim:
        hr_deduped(hit_claim_inbox, seen_hit_claim_keys, p, len, sender, self,
                   mesh_wire::deserialize_cross_cell_hit_claim);
        break;
    case MeshPacketKind::CrossCellCombatEvent:
        hr_deduped(combat_event_inbox, seen_combat_event_keys, p, len, sender, self,
                   mesh_wire::deserialize_cross_cell_combat_event);
        break;
    case MeshPacketKind::ProxiedPlayerDisconnect:
        hr_deduped(proxied_disconnect_inbox, seen_disconnect_keys, p, len, sender, self,
                   mesh_wire::deserialize_proxied_player_disconnect);
        break;
    case MeshPacketKind::ProxiedRegionTransfer:
        hr_deduped(region_transfer_inbox, seen_region_transfer_keys, p, len, sender, self,
                   mesh_wire::deserialize_proxied_region_transfer);
        break;
    // Offers, commits and revokes are not de-duplicated. A resend carries a fresh counter, passes
    // the replay window and reaches the inbox again, so whoever drains these inboxes must expect
    // repeats.
    case MeshPacketKind::AuthorityTransfer:
        hr_plain(transfer_inbox, p, len, sender, self, mesh_wire::deserialize_authority_transfer);
        break;
    case MeshPacketKind::ProxiedClientInput:
        hr_plain(proxied_input_inbox, p, len, sender, self, mesh_wire::deserialize_proxied_client_input);
        break;
    case MeshPacketKind::ProxiedPlayerSnapshot:
        hr_plain(proxied_snapshot_inbox, p, len, sender, self, mesh_wire::deserialize_proxied_player_snapshot);
        break;
    case MeshPacketKind::CellLoadReport:
        hr_plain(cell_load_inbox, p, len, sender, self, mesh_wire::deserialize_cell_load_report);
        break;
    case MeshPacketKind::AuthorityRevoke:
        hr_plain(revoke_inbox, p, len, sender, self, mesh_wire::deserialize_authority_revoke);
        break;
    case MeshPacketKind::MeshTopology:
        hr_plain(topology_inbox, p, len, sender, self, mesh_wire::deserialize_mesh_topology);
        break;
    case MeshPacketKind::AuthorityTransferCommit:
        hr_plain(commit_inbox, p, len, sender, self, mesh_wire::deserialize_authority_transfer_commit);
        break;
    case MeshPacketKind::AuthorityTransferAck: {
        AuthorityTransferAckMsg a;
        if (!hr_decode(p, len, sender, self, a, mesh_wire::deserialize_authority_transfer_ack)) return;
        // Both id and peer must match, so only the pod the offer went to can settle it.
        const size_t removed = std::erase_if(pending_transfers, [&a](const PendingTransferRetry& t) {
            return t.transfer_id == a.transfer_id && t.target_pod == a.source_pod;
        });
        if (removed == 0) return;  // late, repeated or cancelled
        // A refusal is reported with the flag set to true, which tells it apart from the notice
        // resend_pass queues when it gives up.
        if (a.accepted) transfer_ack_inbox.push_back(a);
        else failed_transfer_inbox.push_back({a.transfer_id, a.source_pod, true});
        break;
    }
    case MeshPacketKind::ProxiedSnapshotChunk: {
        ProxiedSnapshotChunkMsg c;
        if (hr_decode(p, len, sender, self, c, mesh_wire::deserialize_proxied_snapshot_chunk))
            ingest_proxied_snapshot_chunk(c, tick);
        break;
    }
    case MeshPacketKind::AuthorityRevokeAck: {
        AuthorityRevokeAckMsg a;
        if (!hr_decode(p, len, sender, self, a, mesh_wire::read_authority_revoke_ack)) return;
        std::erase_if(pending_revokes, [&a](const PendingRetryPacket& r) {
            return r.key == a.revoke_id && r.target_pod == a.source_pod;
        });
        // Queued even if no pending revoke matched, unlike the other two acknowledgements, so a
        // repeated one shows up each time.
        revoke_ack_inbox.push_back(a);
        break;
    }
    case MeshPacketKind::AuthorityTransferCommitAck: {
        AuthorityTransferCommitAckMsg a;
        if (!hr_decode(p, len, sender, self, a, mesh_wire::read_authority_transfer_commit_ack)) return;
        const size_t removed = std::erase_if(pending_commits, [&a](const PendingRetryPacket& c) {
            return c.key == a.transfer_id && c.target_pod == a.source_pod;
        });
        if (removed != 0) commit_ack_inbox.push_back(a);
        break;
    }
    }
}

void MeshHaloBus::ingest_proxied_snapshot_chunk(ProxiedSnapshotChunkMsg& chunk, uint32_t tick) {
    // A snapshot that fits one chunk is decoded at once and takes no slot, so it gets through even
    // when the table is full.
    if (chunk.chunk_count == 1) {
        ProxiedPlayerSnapshotMsg s;
        if (mesh_wire::deserialize_proxied_player_snapshot(chunk.payload.data(), chunk.payload.size(), s))
            proxied_snapshot_inbox.push_back(std::move(s));
        return;
    }
    const uint64_t key = pack_mesh_pod_key(chunk.source_pod, chunk.player_id);
    // peers cannot grow the table without bound: a new collection waits for room
    if (reassemblies.size() >= kHaloMaxReassemblies && reassemblies.count(key) == 0) return;
    // A new key yields an empty record with chunk_count 0, which differs from the chunk's count
    // and so leads into the setup below.
    SnapshotReassembly& r = reassemblies[key];
    // There is one collection per peer and player. While it gathers snapshot 7, a chunk of 8
    // discards it and starts over, and a chunk of 6 is ignored.
    if (r.snapshot_seq != chunk.snapshot_seq || r.chunk_count != chunk.chunk_count) {
        if (chunk.snapshot_seq < r.snapshot_seq) return;  // an older snapshot
        r = SnapshotReassembly{};
        r.source_pod = chunk.source_pod;
        r.player_id = chunk.player_id;
        r.snapshot_seq = chunk.snapshot_seq;
        r.chunk_count = chunk.chunk_count;
        r.started_tick = tick;
        r.received.assign(chunk.chunk_count, false);
        r.parts.assign(chunk.chunk_count, {});
    }
    // A repeated chunk is not counted again, so received_count reaches chunk_count only when every
    // slot is filled.
    if (!r.received[chunk.chunk_index]) {
        r.received[chunk.chunk_index] = true;
        r.parts[chunk.chunk_index] = std::move(chunk.payload);
        ++r.received_count;
    }
    if (r.received_count < r.chunk_count) return;
    std::vector<uint8_t> whole;
    // Joins by index, so the order of arrival does not matter.
    for (const auto& part : r.parts) whole.insert(whole.end(), part.begin(), part.end());
    ProxiedPlayerSnapshotMsg s;
    if (mesh_wire::deserialize_proxied_player_snapshot(whole.data(), whole.size(), s))
        proxied_snapshot_inbox.push_back(std::move(s));
    // Erased whether or not decoding worked. The reference r is invalid from here on, so this has
    // to stay last.
    reassemblies.erase(key);
}

// attempts counts resends, not the first send. Polled every tick, an offer sent at 100 is resent
// at 104, 108, 112 and 116, then given up at 120.
void MeshHaloBus::resend_pass(uint32_t tick) {
    for (auto it = pending_transfers.begin(); it != pending_transfers.end();) {
        if (!hr_due(tick, it->last_sent_tick)) {
            ++it;
            continue;
        }
        if (it->attempts >= kHaloOfferMaxResends) {
            failed_transfer_inbox.push_back({it->transfer_id, it->target_pod, false});
            it = pending_transfers.erase(it);
            continue;
        }
        const std::vector<uint8_t> b = mesh_wire::serialize_authority_transfer(it->msg);
        // The result is ignored: a send to an unreachable peer uses up an attempt like any other.
        send_raw_to_peer(it->target_pod, b.data(), b.size());
        it->last_sent_tick = tick;
        ++it->attempts;
        ++it;
    }
    // The stored bytes lack the trailer, so send_raw_to_peer gives each resend a new counter and
    // tag; repeating the old datagram would fail the peer's replay check. Commits that run out are
    // reported, revokes are dropped silently.
    auto pass = [&](std::vector<PendingRetryPacket>& list, uint8_t max_resends, bool report) {
        for (auto it = list.begin(); it != list.end();) {
            if (!hr_due(tick, it->last_sent_tick)) {
                ++it;
                continue;
            }
            if (it->attempts >= max_resends) {
                if (report) failed_commit_inbox.push_back({it->key, it->target_pod});
                it = list.erase(it);
                continue;
            }
            send_raw_to_peer(it->target_pod, it->bytes.data(), it->bytes.size());
            it->last_sent_tick = tick;
            ++it->attempts;
            ++it;
        }
    };
    pass(pending_commits, kHaloCommitMaxResends, true);
    pass(pending_revokes, kHaloRevokeMaxResends, false);
}

// Queues no failure notice. An acknowledgement that arrives afterwards finds no entry, and
// route_packet discards it.
void MeshHaloBus::cancel_pending_transfer(uint64_t transfer_id) {
    if (transfer_id == 0) return;
    std::erase_if(pending_transfers, [transfer_id](const PendingTransferRetry& t) { return t.transfer_id == transfer_id; });
}

void MeshHaloBus::cancel_pending_commit(uint64_t transfer_id) {
    if (transfer_id == 0) return;
    std::erase_if(pending_commits, [transfer_id](const PendingRetryPacket& c) { return c.key == transfer_id; });
}

}  // namespace tw
