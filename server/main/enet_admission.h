#pragma once
// Admission on the ENet port, around what the ENet library does itself.
//
// ENet (1.3.17) gives a peer slot to every CONNECT datagram it receives and
// holds it while its VERIFY_CONNECT is retransmitted, about 30 s when nobody
// answers; a source can be forged, so a few hundred datagrams lock everyone
// out. ENet offers: a hook that sees each raw datagram before ENet does
// (`intercept`), a cap on peers per address (`duplicatePeers`, a silent drop
// with no exemption), the peer table and its states, and enet_peer_reset to
// free a slot without a word on the wire.
//
// On top of that we add, from the hook and between services:
// - connects per second per source socket (always) and per address;
// - peers per address (127.0.0.1 exempt in sandbox mode, for the load run);
// - a handshake deadline: a peer still half-open after it is reset;
// - a budget of half-open peers: a new connect past it pushes out the
//   oldest half-open peer that has had a fair time to answer, so a burst of
//   real clients joining at once is not pushed out by itself; a connect into
//   a full table pushes out the oldest half-open peer whatever its age, so
//   a flood never keeps a real client (which answers within one round trip)
//   from a slot.
// Every refusal is counted and logged through the RefusalTally.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/main/refusal_tally.h"

typedef struct _ENetHost ENetHost;

namespace tw {

struct EnetAdmissionPolicy {
    uint32_t connects_per_s_per_address = 10;
    uint32_t connect_burst_per_address = 20;
    uint32_t connects_per_s_per_socket = 2;
    uint32_t connect_burst_per_socket = 4;
    size_t peers_per_address = 16;
    size_t half_open_max = 32;
    int64_t handshake_deadline_ms = 2000;
    // A half-open peer is pushed out for a newcomer only once it is this old
    // (a real handshake takes one round trip).
    int64_t evict_grace_ms = 250;
    bool exempt_loopback_address = false;  // 127.0.0.1: no per-address rate or peer cap
};

// Source addresses and sockets remembered for the rate limits; past this the
// idle ones are forgotten, and if none is idle the newcomers share one bucket.
constexpr size_t kEnetAdmissionTableMax = 4096;

class EnetAdmission {
public:
    EnetAdmission() = default;
    ~EnetAdmission();
    EnetAdmission(const EnetAdmission&) = delete;
    EnetAdmission& operator=(const EnetAdmission&) = delete;

    // Hooks the host's raw datagrams. The host must outlive detach (or this).
    // Attach, detach and the host's servicing happen on one thread.
    void attach(ENetHost* host, const EnetAdmissionPolicy& policy, RefusalTally* refusals);
    void detach();
    // Resets half-open peers past the handshake deadline; call before each service.
    void expire_half_open(int64_t now_ms);
    // The hook's decision for one datagram: true lets ENet have it.
    // `addr_be`/`port` as ENet stores them (address in network order, port in host order).
    bool admit_datagram(uint32_t addr_be, uint16_t port, const uint8_t* data, size_t len, int64_t now_ms);

private:
    struct Bucket {
        int64_t milli_tokens = 0;
        int64_t last_ms = 0;
    };
    struct Slot {
        uint32_t connect_id = 0;
        int64_t since_ms = 0;
        bool stamped = false;
    };
    bool take_token(uint64_t key, uint32_t per_s, uint32_t burst, int64_t now_ms);
    void stamp_half_open(int64_t now_ms);
    void note(Refusal r, uint32_t addr_be, int64_t now_ms);

    ENetHost* host_ = nullptr;
    EnetAdmissionPolicy policy_{};
    RefusalTally* refusals_ = nullptr;
    std::vector<Slot> slots_;
    std::unordered_map<uint64_t, Bucket> buckets_;
    Bucket overflow_socket_{}, overflow_address_{};
};

}  // namespace tw
