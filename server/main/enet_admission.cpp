#include "server/main/enet_admission.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <chrono>
#include <cstring>

namespace tw {

namespace {

constexpr int64_t kMilli = 1000;
constexpr uint64_t kAddressKeyTag = uint64_t{1} << 48;  // socket keys use the low 48 bits
constexpr uint32_t kLoopbackAddress = 0x7F000001u;      // 127.0.0.1, host byte order

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool half_open(const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

// The hosts being watched by the calling thread: ENet runs the hook on the
// thread that services the host, which also attaches and detaches it (one
// host per network thread in the server, a few on one thread in tests).
struct Hooked {
    ENetHost* host;
    EnetAdmission* admission;
};
std::vector<Hooked>& hooked() {
    thread_local std::vector<Hooked> h;
    return h;
}

int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
    for (const Hooked& h : hooked()) {
        if (h.host != host) continue;
        const bool pass = h.admission->admit_datagram(host->receivedAddress.host, host->receivedAddress.port,
                                                      host->receivedData, host->receivedDataLength, steady_ms());
        return pass ? 0 : 1;  // 1: taken by us, ENet skips it
    }
    return 0;
}

}  // namespace

EnetAdmission::~EnetAdmission() { detach(); }

void EnetAdmission::attach(ENetHost* host, const EnetAdmissionPolicy& policy, RefusalTally* refusals) {
    detach();
    host_ = host;
    policy_ = policy;
    refusals_ = refusals;
    slots_.assign(host->peerCount, Slot{});
    hooked().push_back({host, this});
    host->intercept = intercept;
}

void EnetAdmission::detach() {
    if (!host_) return;
    auto& h = hooked();
    for (size_t i = 0; i < h.size(); ++i) {
        if (h[i].admission == this) {
            h.erase(h.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    host_->intercept = nullptr;
    host_ = nullptr;
}

void EnetAdmission::note(Refusal r, uint32_t addr_be, int64_t now_ms) {
    if (refusals_) refusals_->note(r, ntohl(addr_be), now_ms);
}

// Notes when each half-open peer was first seen (a slot reused for a new
// connect has a new connect id).
void EnetAdmission::stamp_half_open(int64_t now_ms) {
    for (size_t i = 0; i < host_->peerCount; ++i) {
        const ENetPeer& p = host_->peers[i];
        Slot& s = slots_[i];
        if (!half_open(p)) {
            s.stamped = false;
            continue;
        }
        if (!s.stamped || s.connect_id != p.connectID) {
            s.stamped = true;
            s.connect_id = p.connectID;
            s.since_ms = now_ms;
        }
    }
}

void EnetAdmission::expire_half_open(int64_t now_ms) {
    if (!host_) return;
    stamp_half_open(now_ms);
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& p = host_->peers[i];
        if (!half_open(p) || now_ms - slots_[i].since_ms <= policy_.handshake_deadline_ms) continue;
        note(Refusal::EnetHandshakeTimeout, p.address.host, now_ms);
        enet_peer_reset(&p);  // frees the slot; nothing is sent
        slots_[i].stamped = false;
    }
}

bool EnetAdmission::take_token(uint64_t key, uint32_t per_s, uint32_t burst, int64_t now_ms) {
    const int64_t cap = int64_t{burst} * kMilli;
    auto it = buckets_.find(key);
    Bucket* b = nullptr;
    if (it != buckets_.end()) {
        b = &it->second;
    } else {
        if (buckets_.size() >= kEnetAdmissionTableMax) {
            // Forget the sources whose buckets have filled up again: they are idle.
            for (auto j = buckets_.begin(); j != buckets_.end();) {
                const Bucket& o = j->second;
                const bool full = o.milli_tokens + (now_ms - o.last_ms) * int64_t{per_s} >= cap;
                j = full ? buckets_.erase(j) : std::next(j);
            }
        }
        if (buckets_.size() < kEnetAdmissionTableMax) {
            b = &buckets_.emplace(key, Bucket{cap, now_ms}).first->second;
        } else {
            b = (key & kAddressKeyTag) ? &overflow_address_ : &overflow_socket_;
        }
    }
    const int64_t elapsed = now_ms > b->last_ms ? now_ms - b->last_ms : 0;
    b->milli_tokens = std::min(cap, b->milli_tokens + elapsed * int64_t{per_s});
    b->last_ms = now_ms;
    if (b->milli_tokens < kMilli) return false;
    b->milli_tokens -= kMilli;
    return true;
}

bool EnetAdmission::admit_datagram(uint32_t addr_be, uint16_t port, const uint8_t* data, size_t len,
                                   int64_t now_ms) {
    if (!host_ || len < sizeof(enet_uint16)) return true;  // ENet drops runts itself
    enet_uint16 field = 0;
    std::memcpy(&field, data, sizeof(field));
    field = ENET_NET_TO_HOST_16(field);
    const uint16_t peer_id =
        field & static_cast<uint16_t>(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    // Only a datagram addressed to no peer can open one; the rest ENet checks against its peer.
    if (peer_id != ENET_PROTOCOL_MAXIMUM_PEER_ID) return true;
    const size_t header = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                        : sizeof(enet_uint16);
    if (len < header + sizeof(ENetProtocolConnect)) return true;  // no whole connect: ENet ignores it
    ENetProtocolConnect connect;
    std::memcpy(&connect, data + header, sizeof(connect));
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return true;

    // A resent connect of a peer that already holds a slot opens nothing new.
    size_t from_address = 0, free_slots = 0;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        const ENetPeer& p = host_->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            ++free_slots;
            continue;
        }
        if (p.address.host != addr_be) continue;
        if (p.address.port == port && p.connectID == connect.connectID) return true;
        ++from_address;
    }
    const bool exempt = policy_.exempt_loopback_address && ntohl(addr_be) == kLoopbackAddress;
    const uint64_t socket_key = (uint64_t{ntohl(addr_be)} << 16) | port;
    if (!take_token(socket_key, policy_.connects_per_s_per_socket, policy_.connect_burst_per_socket, now_ms) ||
        (!exempt && !take_token(kAddressKeyTag | ntohl(addr_be), policy_.connects_per_s_per_address,
                                policy_.connect_burst_per_address, now_ms))) {
        note(Refusal::EnetConnectRate, addr_be, now_ms);
        return false;
    }
    if (!exempt && from_address >= policy_.peers_per_address) {
        note(Refusal::EnetAddressCap, addr_be, now_ms);
        return false;
    }
    // Past the half-open budget, or into a full table: the oldest half-open peer goes.
    stamp_half_open(now_ms);
    size_t open_count = 0;
    ENetPeer* oldest = nullptr;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& p = host_->peers[i];
        if (!half_open(p)) continue;
        ++open_count;
        if (!oldest || slots_[i].since_ms < slots_[static_cast<size_t>(oldest - host_->peers)].since_ms) oldest = &p;
    }
    // Past the budget, a peer younger than the grace may still be a real
    // client's handshake under way (a burst of players joining at once): it
    // is kept while there are free slots. Into a full table the oldest goes
    // however young: a flood of connects nobody answers (from forged ports
    // of the exempt loopback address, or from forged addresses) then turns
    // its own over, and a real client's connect always finds a slot and keeps
    // it for as many connects as the table holds, far longer than the one
    // round trip its handshake takes.
    const bool aged = oldest && now_ms - slots_[static_cast<size_t>(oldest - host_->peers)].since_ms >=
                                    policy_.evict_grace_ms;
    if (oldest && (free_slots == 0 || (aged && open_count >= policy_.half_open_max))) {
        note(Refusal::EnetHalfOpenEvicted, oldest->address.host, now_ms);
        slots_[static_cast<size_t>(oldest - host_->peers)].stamped = false;
        enet_peer_reset(oldest);
        return true;
    }
    // A table full of connected peers: ENet would drop this connect without
    // a word (no slot to give it); it is dropped here instead, so that it is
    // counted.
    if (free_slots == 0) {
        note(Refusal::EnetPeerTableFull, addr_be, now_ms);
        return false;
    }
    return true;
}

}  // namespace tw
