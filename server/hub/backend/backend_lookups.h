#pragma once
// Backend lookups of the hub: the requests it queues for the backend sync
// worker (a player's authoritative build, an island's sealed tomb), the
// per-island lookup state, and the back-off of both. The hub never talks to
// the backend itself; a silent request times out after 10 s of hub time.
#include <cstdint>
#include <string>

#include "server/sync/merc_lifecycle.h"

namespace tw::hub {

// A request for the player's authoritative build ("crypt").
struct CryptFetchRequest {
    uint64_t player_id = 0;
    std::string warrior_key;   // the session's verified key when queued
};

// Sealed-tomb lookup state of one island ruins region.
struct TombLookupState {
    uint64_t region_id = 0;
    int32_t q = 0;             // chart cell
    int32_t r = 0;
    std::string seed_text;     // the lookup key; empty = nothing to ask
    uint8_t in_flight = 0;
    uint8_t resolved = 0;      // answered; no more lookups
    float wait = 0.0f;         // seconds since the request went out
    float retry_countdown = 0.0f;  // seconds before the next request
    uint8_t attempts = 0;      // failed lookups so far, at most kTombMaxAttempts
};

struct TombLookupRequest {
    uint64_t region_id = 0;
    int32_t q = 0;
    int32_t r = 0;
    std::string seed_text;
};

// Plain hand-over queues without an answer.
struct PlunderDeliverRequest { std::string idempotency_key; std::string warrior_key; };
struct PlunderSinkRequest { std::string idempotency_key; std::string warrior_key; };

// What becomes of a warrior's mercenary contracts, for the backend. Fields a
// producer does not name stay empty or false.
using MercLifecycleKind = tw::MercLifecycleKind;
struct MercLifecycleRequest {
    MercLifecycleKind kind = MercLifecycleKind::Dismiss;
    std::string employer_warrior_key;
    std::string contract_id;
    std::string idempotency_key;
    std::string session_key;           // refund the contracts of this connection
    std::string excluded_session_key;  // refund every contract but this connection's
    bool delve_completed = false;
    bool boss_wiped = false;
    std::string boss_name;
    std::string adaptation_note;
    std::string outcome_key;
};

// Gives back every contract of the employer held under one connection (or,
// with `excluded_session_key`, under any connection but that one). Only the
// dismiss record carries connection keys to the backend; a refund record
// names one contract and is dropped without it.
inline MercLifecycleRequest connection_merc_release(const std::string& employer, const std::string& session_key,
                                                    const std::string& excluded_session_key) {
    MercLifecycleRequest r;
    r.kind = MercLifecycleKind::Dismiss;
    r.employer_warrior_key = employer;
    r.session_key = session_key;
    r.excluded_session_key = excluded_session_key;
    return r;
}

// A moderation check of a backed warrior's voice and chat standing.
struct VoiceMuteRefreshRequest {
    uint64_t player_id = 0;
    std::string warrior_key;
};

inline constexpr float kBackendTimeoutS = 10.0f;
// Crypt refetch delay by attempt: entry min(max(attempts - 1, 0), 3).
inline constexpr float kCryptBackoffS[4] = {1.5f, 3.0f, 6.0f, 15.0f};
inline constexpr uint8_t kTombMaxAttempts = 8;

// The crypt refetch delay after a failure with `attempts` requests made.
float crypt_backoff_s(uint8_t attempts);
// The tomb retry delay after a failure with `attempts` counted: 2^min(c, 3), at most 8 s.
float tomb_retry_s(uint8_t attempts);

}  // namespace tw::hub
