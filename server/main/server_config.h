#pragma once
// The server's configuration: what the environment and the command line ask
// for, with their defaults and ranges. Reading it is a pure function of the
// two inputs, so every rule can be pinned by a table. A value outside its
// range, or one that is not a number where a number belongs, is never
// clamped or quietly dropped: start-up refuses it by name.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw {

// The environment as the server sees it: only variables that are set appear.
using EnvMap = std::unordered_map<std::string, std::string>;

// The variables the server reads; main copies exactly these from the process.
extern const char* const kServerEnvNames[];
extern const size_t kServerEnvNameCount;

constexpr int kMaxNetThreads = 4;
constexpr int kMaxIslandWorkerThreads = 16;
// The longest ticket lifetime TW_TICKET_MAX_LIFETIME_S may allow: a year.
constexpr int64_t kTicketLifetimeLimit_s = 365LL * 24 * 3600;

struct ServerConfig {
    uint16_t game_port = 19720;          // ENet UDP
    uint16_t ws_port = 19721;            // WebSocket and HTTP over TCP; 0 turns it off
    uint16_t rtc_port = 19722;           // WebRTC UDP (the transport is inert)
    bool ws_port_explicit = false;       // a later game port no longer moves it
    bool rtc_port_explicit = false;
    std::string public_ip;
    int32_t bots = 0;
    double duration_s = 0.0;             // 0 or less: run until stopped
    bool exit_when_empty = false;
    bool sandbox_asked = false;          // "--local-sandbox" was given
    std::string replay_path;             // "--replay-deadletter"
    uint16_t pod_id = 0;                 // 0: no pod mesh
    uint16_t halo_port = 0;              // 0: game port + 3
    std::string halo_host = "127.0.0.1";
    std::vector<std::string> mesh_peers; // "id:host:port"; one without two ":" is skipped
    std::string mesh_ctl_file;
    int island_workers = 1;              // 1..kMaxIslandWorkerThreads
    // ENet hosts sharing the game port (SO_REUSEPORT), each on a network
    // thread of its own; the kernel spreads clients over them by address.
    // 1..4; past 1 the ENet admission limits hold per host.
    int net_threads = 1;
    std::string spool_path;              // empty: the user's state folder
    std::string ticket_secret;           // secret: never logged
    int64_t ticket_max_lifetime_s = 24 * 3600;  // longest exp - iat a ticket may claim
    std::string vesk_api_url;
    std::string internal_secret;         // secret: never logged
    std::string mesh_secret;             // secret: never logged; what the length check reads
    // The halo bus's packet key: TW_MESH_SECRET itself, or, when only the
    // internal secret is set, an HMAC of it under a fixed label, so that the
    // backend's secret never travels as a mesh key. Secret: never logged.
    std::string mesh_key;
    std::string world_id = "world-1";
    std::string metrics_token;           // secret: never logged
    bool metrics_allow_loopback = false; // never outside sandbox mode: there the token is required
    int max_mercs_per_human = 0;         // 0: keep the hub's default; else 1..12
    uint8_t siege_window_mode = 0;       // 0 default, 1 war declaration timer, 2 always open
    uint8_t siege_max_attackers = 20;    // 1..20
    uint8_t siege_max_defenders = 20;    // 1..20
    uint8_t siege_vault_plunder_pct = 25;  // 5..50
    uint8_t siege_window_start_hour = 18;  // 0..23
    uint16_t siege_window_duration_min = 120;  // 15..720
    double sky_beacon_interval_s = 0.0;  // 0: the timer is off
    int world_chat = -1;                 // -1 unset (hub default, on), 0 off, 1 on
    // Browser origins a WebSocket may come from outside sandbox mode, besides
    // the server's own host ("TW_WS_ALLOWED_ORIGINS", comma separated).
    std::vector<std::string> allowed_origins;
    bool local_sandbox = false;          // effective: asked for and no secret or backend set
    // Why start-up is refused (an unknown option, a value out of its range or
    // not of its kind, sandbox mode asked for with a secret or backend set);
    // empty when the configuration is usable. Start-up prints it as its one
    // fatal line.
    std::string refusal;
};

// The bots a region may hold ("--bots", TW_BOTS and spawn commands alike):
// the rest of its combatant slots stay free for players.
extern const int kServerMaxBots;

// Environment first, then the arguments (argv without the program name).
ServerConfig parse_server_config(const EnvMap& env, const std::vector<std::string>& args);

// The mesh key made from the internal secret alone.
std::string mesh_key_from_internal_secret(const std::string& internal_secret);

// atoi and strtol semantics without their overflow: leading blanks, a sign,
// digits; saturates at the int64 range. `parsed` says whether a digit was read.
int64_t parse_leading_int(const std::string& s, bool* parsed = nullptr);

// A whole decimal number and nothing else (a sign allowed): false for "",
// " 5", "12abc" or "nine". Saturates like parse_leading_int.
bool parse_whole_number(const std::string& s, int64_t& out);

// A plain decimal number ("2", "-5", "0.25") and nothing else: false for "",
// "1e3", "inf", "nan", "0x10" or "2s". `out` is untouched on refusal.
bool parse_plain_decimal(const std::string& s, double& out);

// A switch value: 1, true, on, yes or 0, false, off, no, in any letter case.
bool parse_switch(const std::string& s, bool& out);
// TW_METRICS_ALLOW_LOOPBACK: exactly these texts (letter case counts) turn
// the loopback allowance on; every other non-empty text turns it off.
inline constexpr const char* kMetricsLoopbackOnWords[] = {"1", "true"};
bool metrics_loopback_word(const std::string& s);

}  // namespace tw
