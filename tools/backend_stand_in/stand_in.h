#pragma once
// A local stand-in for the backend service, for runs and tests on one machine:
// it answers the durable routes on a loopback port, applies each idempotency
// key once (a repeat is answered as done without applying it again), and can
// be told to fail, stall or answer a given status for fault tests.
#include "tools/backend_stand_in/client_routes.h"
#include "tools/backend_stand_in/support_routes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw::stand_in {

constexpr size_t kMaxHeaderBytes = 16384;
constexpr size_t kMaxBodyBytes = 1u << 20;
constexpr size_t kMaxConnections = 64;

// What the stand-in did with one idempotency key.
struct AppliedRecord {
    std::string path;
    std::string body;       // of the request that applied it
    uint32_t applied = 0;   // times it changed state: 1 for a keyed route, however often posted
    uint32_t posts = 0;     // requests that carried it
};

enum class FaultMode : uint8_t {
    None,
    Status,   // answer `status` without applying
    Drop,     // close the connection without answering
    Stall,    // wait `stall_ms` before handling the request
};

struct Fault {
    FaultMode mode = FaultMode::None;
    int status = 500;
    int stall_ms = 0;
    int remaining = -1;  // requests it applies to; -1 until cleared
};

// A fixed answer for one fetch route (the path without its query).
struct CannedAnswer {
    int status = 200;
    std::string body;
};

// A chat line some server published, as the relay hands it to pollers.
struct RelayLine {
    uint64_t seq = 0;
    std::string world, instance_id, body;
};

constexpr size_t kMaxFetchLog = 4096;
constexpr size_t kMaxRelayLines = 4096;
constexpr size_t kMaxStoredIslands = 1024;

struct StandIn {
    std::string secret;
    std::atomic<bool> stop_flag{false};
    int listen_fd = -1;
    uint16_t port = 0;
    std::thread acceptor;
    std::atomic<int> open_connections{0};
    void* tls_ctx = nullptr;  // the server's TLS context (SSL_CTX) when serving https

    std::mutex mu;
    std::map<std::string, AppliedRecord> applied;   // by "path key" (or path alone without a key)
    std::vector<std::string> raw_requests;          // every durable request as received, byte for byte
    std::vector<int64_t> request_times_ns;          // steady clock, one per durable request
    std::vector<std::string> key_log;               // Idempotency-Key of each durable request
    std::vector<Fault> faults;                      // used front first
    uint64_t durable_requests = 0;
    uint64_t refused_secret = 0;
    std::map<std::string, CannedAnswer> canned;     // fetch answers set by tests, by route
    std::vector<std::string> fetch_requests;        // fetch requests as received (the latest kMaxFetchLog)
    std::vector<RelayLine> relay;                   // published chat lines, oldest first
    uint64_t relay_seq = 0;
    uint64_t contract_seq = 0;  // numbers contracts, placed traps and arrival tokens
    std::map<std::string, std::string> islands;     // the last saved island body, by owner warrior id
    // Gold held by the warriors a test gave a wallet (set_wallet): the player
    // state read answers with it, and an island save that says its purse paid
    // lowers it (once, by the save's key; never below 0).
    std::map<std::string, uint64_t> wallets;
    // The player-facing routes' state (the pocket crypt and the market);
    // they answer the bearer in client.bearer, never the internal secret.
    ClientRoutes client;
    uint64_t refused_bearer = 0;
    // The support desk's routes: guest tokens of their own besides
    // client.bearer, and a receipt of every request.
    SupportDesk support;
    // Each pocket snapshot read: milliseconds since start, and whether its
    // bearer was the player's (the latest kMaxClientRows).
    std::vector<std::pair<int64_t, bool>> pocket_snapshot_reads;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    StandIn() = default;
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Listens on 127.0.0.1:port (0 picks one) and serves on its own threads.
    bool start(uint16_t port, std::string secret);
    // The same over https, with the certificate chain and key of these PEM files.
    bool start_tls(uint16_t port, std::string secret, const std::string& cert_pem_path,
                   const std::string& key_pem_path);
    void stop();

    void push_fault(const Fault& f);
    void clear_faults();
    std::map<std::string, AppliedRecord> snapshot();
    std::vector<std::string> take_raw_requests();
    // Answers every later request on `route` (path without query) with this;
    // on a durable route a 2xx answer still applies the key, any other does not.
    void set_answer(const std::string& route, int status, std::string body);
    // Back to the default answer of the route.
    void clear_answer(const std::string& route);
    std::vector<std::string> take_fetch_requests();
    void set_wallet(const std::string& warrior_id, uint64_t gold);
    // False when the warrior has no wallet here.
    bool wallet_of(const std::string& warrior_id, uint64_t& gold);
    // Runs f on the player-facing routes' state under the lock.
    template <class F>
    void edit_client(F&& f) {
        std::lock_guard<std::mutex> lk(mu);
        f(client);
    }
    // Idempotency keys of the durable requests in arrival order, with their times.
    std::vector<std::pair<std::string, int64_t>> request_log();
};

// Constant-time equality of two secrets (time depends only on the lengths).
bool secret_equal(const std::string& a, const std::string& b);

// True when path is one of the durable routes the server posts to.
bool is_durable_route(const std::string& path);
// True for the request/response routes (path without query).
bool is_fetch_route(const std::string& method, const std::string& route);
// The routes the client reads without the internal secret: GET of a world's
// asset listing ("/api/worlds/<id>/assets") and of published asset files
// (under kPublicAssetPrefix), answered from set answers or the defaults.
constexpr const char* kPublicAssetPrefix = "/api/asset-files/";
bool is_public_route(const std::string& method, const std::string& route);
// The answer of a fetch route when no test set one: a player with no stored
// build, no tomb, an empty catalogue, the relay's lines, an active hire, a
// settled trade, no fortress, no crew, nobody muted, the island last saved for
// the owner (none before its first save), the wallet of a warrior given one, a new
// trap id for each placement and a token for each arrival.
CannedAnswer default_fetch_answer(StandIn& s, const std::string& route, const std::string& query,
                                  const std::string& body);
std::string default_fetch_body(StandIn& s, const std::string& route, const std::string& query,
                               const std::string& body);

}  // namespace tw::stand_in
