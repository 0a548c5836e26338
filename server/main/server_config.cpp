#include "server/main/server_config.h"

#include <arpa/inet.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include "shared/base/log_text.h"
#include "server/sync/backend_http.h"
#include "server/sim/admin/admin_actions.h"
#include "shared/base/sha256.h"

namespace tw {

const char* const kServerEnvNames[] = {
    "TW_MESH_BIND_HOST", "TW_MESH_CTL_FILE", "TW_PORT", "TW_WS_PORT", "TW_RTC_PORT",
    "TW_PUBLIC_IP", "TW_BOTS", "TW_VESK_SPOOL_PATH", "TW_TICKET_SECRET", "TW_VESK_API_URL",
    "TW_INTERNAL_SECRET", "TW_MAX_MERCS_PER_HUMAN", "TW_SIEGE_WINDOW_MODE",
    "TW_SIEGE_MAX_ATTACKERS", "TW_SIEGE_MAX_DEFENDERS", "TW_SIEGE_VAULT_PLUNDER_PCT",
    "TW_SIEGE_WINDOW_START_HOUR", "TW_SIEGE_WINDOW_DURATION_MIN", "TW_SKY_BEACON_INTERVAL_S",
    "TW_MESH_SECRET", "TW_WORLD_ID", "TW_WORLD_CHAT_ENABLED", "TW_METRICS_TOKEN",
    "TW_METRICS_ALLOW_LOOPBACK", "TW_WS_ALLOWED_ORIGINS", "TW_TICKET_MAX_LIFETIME_S",
};
const size_t kServerEnvNameCount = sizeof(kServerEnvNames) / sizeof(kServerEnvNames[0]);
const int kServerMaxBots = kRegionBotCap;

std::string mesh_key_from_internal_secret(const std::string& internal_secret) {
    // HKDF with labels of the mesh's own, so the mesh key says nothing of the
    // backend's secret and no other use of that secret yields the same key.
    constexpr size_t kMeshKeyBytes = 32;
    return hkdf_sha256(internal_secret, "tarnwick halo mesh", "tarnwick halo mesh key v1", kMeshKeyBytes);
}

int64_t parse_leading_int(const std::string& s, bool* parsed) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int64_t v = 0;
    bool any = false;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 10 - 10;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        if (v < kMax) v = v * 10 + (s[i] - '0');
    }
    if (parsed) *parsed = any;
    return neg ? -v : v;
}

bool parse_whole_number(const std::string& s, int64_t& out) {
    const size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = parse_leading_int(s);
    return true;
}

bool parse_plain_decimal(const std::string& s, double& out) {
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    size_t digits = 0, points = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') ++digits;
        else if (s[i] == '.' && points == 0) ++points;
        else return false;
    }
    if (digits == 0) return false;
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) return false;  // more digits than a double holds
    out = v;
    return true;
}

bool parse_switch(const std::string& s, bool& out) {
    static constexpr std::pair<std::string_view, bool> kSwitchWords[] = {
        {"1", true}, {"true", true}, {"on", true}, {"yes", true},
        {"0", false}, {"false", false}, {"off", false}, {"no", false},
    };
    std::string lower = s;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& [word, value] : kSwitchWords) {
        if (lower == word) {
            out = value;
            return true;
        }
    }
    return false;
}

bool metrics_loopback_word(const std::string& s) {
    for (const char* word : kMetricsLoopbackOnWords) {
        if (s == word) return true;
    }
    return false;
}

namespace {

constexpr int64_t kMaxPort = 65535;
// The highest game port that leaves the WebSocket and WebRTC ports (the next
// two) inside 16 bits, as TW_PORT and a bare number require.
constexpr int64_t kMaxFollowedGamePort = 65532;
constexpr int64_t kHaloPortOffset = 3;     // the halo bus's default port above the game port
constexpr size_t kMaxMeshPeers = 64;
constexpr size_t kMaxAllowedOrigins = 32;
constexpr int64_t kMaxMercsPerHuman = 12;

// The siege window modes by the names the environment gives them.
constexpr std::pair<std::string_view, uint8_t> kSiegeWindowModes[] = {
    {"daily", 0}, {"war_declaration_timer", 1}, {"always_open", 2},
};

uint16_t low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu); }

const std::string* find(const EnvMap& env, const char* name) {
    auto it = env.find(name);
    return it == env.end() ? nullptr : &it->second;
}

// A set environment value that says something: an empty one counts as unset,
// the way shells and service files clear a variable.
const std::string* given(const EnvMap& env, const char* name) {
    const std::string* v = find(env, name);
    return v != nullptr && !v->empty() ? v : nullptr;
}

// The first refusal wins: it names what the operator typed first.
void refuse(ServerConfig& c, std::string why) {
    if (c.refusal.empty()) c.refusal = std::move(why);
}

// A value as shown in a refusal: escaped and cut short.
std::string shown(const std::string& v) { return "'" + escape_log_text(v, 64) + "'"; }

std::string span(int64_t lo, int64_t hi) { return std::to_string(lo) + ".." + std::to_string(hi); }

std::string must_be(const std::string& name, const std::string& what, const std::string& v) {
    return name + " must be " + what + ", not " + shown(v);
}

bool whole_in(const std::string& v, int64_t lo, int64_t hi, int64_t& out) {
    return parse_whole_number(v, out) && out >= lo && out <= hi;
}

std::string port_rule(int64_t lo, int64_t hi) { return "a port number " + span(lo, hi); }
std::string bots_rule() { return span(0, kServerMaxBots) + " (the rest of the region is for players)"; }

// A whole number lo..hi from the environment into `out`; unset or empty
// keeps the default, anything else outside the range is refused.
template <typename T>
void env_whole(ServerConfig& c, const EnvMap& env, const char* name, int64_t lo, int64_t hi, T& out) {
    const std::string* v = given(env, name);
    if (!v) return;
    int64_t n = 0;
    if (whole_in(*v, lo, hi, n)) out = static_cast<T>(n);
    else refuse(c, must_be(name, "a whole number " + span(lo, hi), *v));
}

void set_game_port(ServerConfig& c, int64_t n) {
    c.game_port = low16(n);
    if (!c.ws_port_explicit) c.ws_port = low16(n + 1);
    if (!c.rtc_port_explicit) c.rtc_port = low16(n + 2);
}

bool ip_address(const std::string& s) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, s.c_str(), &v4) == 1 || inet_pton(AF_INET6, s.c_str(), &v6) == 1;
}

// "http://host[:port]" or "https://host[:port]", exactly as a browser sends
// its Origin header: anything else could never match one.
bool origin_text(const std::string& s) {
    const size_t scheme = s.rfind("https://", 0) == 0 ? 8 : s.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || scheme >= s.size()) return false;
    const std::string authority = s.substr(scheme);
    for (const char ch : authority) {
        const auto u = static_cast<unsigned char>(ch);
        if (u <= ' ' || u >= 0x7f || ch == '/' || ch == '?' || ch == '#' || ch == '@') return false;
    }
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos || authority.find(']', colon) != std::string::npos) return true;
    int64_t port = 0;
    return colon > 0 && whole_in(authority.substr(colon + 1), 1, kMaxPort, port);
}

std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
        start = end + 1;
    }
    return out;
}

// The options that take a value; "--exit-when-empty" and "--local-sandbox" take none.
const std::set<std::string> kValueOptions = {
    "--port", "--ws-port", "--rtc-port", "--public-ip", "--bots", "--duration", "--replay-deadletter",
    "--mesh-pod-id", "--halo-port", "--halo-host", "--mesh-peer", "--mesh-ctl-file", "--island-workers",
    "--net-threads",
};

// A refusal of the first environment group, held until the command line has
// been read: the option named here replaces the value, which then is not judged.
struct PendingEnvRefusal {
    const char* option;
    std::string why;
};
using PendingEnvRefusals = std::vector<PendingEnvRefusal>;

void drop_pending(PendingEnvRefusals& pending, const char* option) {
    std::erase_if(pending, [option](const PendingEnvRefusal& p) { return std::string_view(p.option) == option; });
}

// Step 1: the listeners, the public address and the bots from the environment.
void read_listener_env(const EnvMap& env, ServerConfig& c, PendingEnvRefusals& pending) {
    if (const std::string* v = given(env, "TW_MESH_BIND_HOST")) c.halo_host = *v;
    if (const std::string* v = given(env, "TW_MESH_CTL_FILE")) c.mesh_ctl_file = *v;
    int64_t n = 0;
    if (const std::string* v = given(env, "TW_PORT")) {
        if (whole_in(*v, 1, kMaxFollowedGamePort, n)) set_game_port(c, n);
        else pending.push_back({"--port", must_be("TW_PORT", port_rule(1, kMaxFollowedGamePort), *v)});
    }
    if (const std::string* v = given(env, "TW_WS_PORT")) {
        if (whole_in(*v, 0, kMaxPort, n)) { c.ws_port = low16(n); c.ws_port_explicit = true; }
        else pending.push_back({"--ws-port", must_be("TW_WS_PORT", port_rule(0, kMaxPort), *v)});
    }
    if (const std::string* v = given(env, "TW_RTC_PORT")) {
        if (whole_in(*v, 0, kMaxPort, n)) { c.rtc_port = low16(n); c.rtc_port_explicit = true; }
        else pending.push_back({"--rtc-port", must_be("TW_RTC_PORT", port_rule(0, kMaxPort), *v)});
    }
    if (const std::string* v = given(env, "TW_PUBLIC_IP")) {
        if (ip_address(*v)) c.public_ip = *v;
        else pending.push_back({"--public-ip", must_be("TW_PUBLIC_IP", "an IPv4 or IPv6 address", *v)});
    }
    if (const std::string* v = given(env, "TW_BOTS")) {
        if (whole_in(*v, 0, kServerMaxBots, n)) c.bots = static_cast<int32_t>(n);
        else pending.push_back({"--bots", must_be("TW_BOTS", bots_rule(), *v)});
    }
}

// One option with its value; false when `a` is no such option.
bool read_value_option(ServerConfig& c, const std::string& a, const std::string& v) {
    int64_t n = 0;
    double d = 0.0;
    if (a == "--port") {
        if (whole_in(v, 1, kMaxPort, n)) set_game_port(c, n);
        else refuse(c, must_be(a, port_rule(1, kMaxPort), v));
    } else if (a == "--ws-port" || a == "--rtc-port") {
        const bool ws = a == "--ws-port";
        if (!whole_in(v, 0, kMaxPort, n)) refuse(c, must_be(a, port_rule(0, kMaxPort), v));
        else if (ws) { c.ws_port = low16(n); c.ws_port_explicit = true; }
        else { c.rtc_port = low16(n); c.rtc_port_explicit = true; }
    } else if (a == "--public-ip") {
        if (ip_address(v)) c.public_ip = v;
        else refuse(c, must_be(a, "an IPv4 or IPv6 address", v));
    } else if (a == "--bots") {
        if (whole_in(v, 0, kServerMaxBots, n)) c.bots = static_cast<int32_t>(n);
        else refuse(c, must_be(a, bots_rule(), v));
    } else if (a == "--duration") {
        if (parse_plain_decimal(v, d) && d >= 0.0) c.duration_s = d;
        else refuse(c, must_be(a, "a number of seconds, 0 or more (0: no limit)", v));
    } else if (a == "--replay-deadletter") {
        c.replay_path = v;
    } else if (a == "--mesh-pod-id") {
        if (whole_in(v, 0, kMaxPort, n)) c.pod_id = low16(n);
        else refuse(c, must_be(a, "a whole number " + span(0, kMaxPort) + " (0: no pod mesh)", v));
    } else if (a == "--halo-port") {
        if (whole_in(v, 0, kMaxPort, n)) c.halo_port = low16(n);
        else refuse(c, must_be(a, port_rule(0, kMaxPort) + " (0: the game port + 3)", v));
    } else if (a == "--halo-host") {
        c.halo_host = v;
    } else if (a == "--mesh-peer") {
        if (c.mesh_peers.size() < kMaxMeshPeers) c.mesh_peers.push_back(v);
        else refuse(c, "--mesh-peer is given more than " + std::to_string(kMaxMeshPeers) + " times");
    } else if (a == "--mesh-ctl-file") {
        c.mesh_ctl_file = v;
    } else if (a == "--island-workers") {
        if (whole_in(v, 1, kMaxIslandWorkerThreads, n)) c.island_workers = static_cast<int>(n);
        else refuse(c, must_be(a, "a whole number " + span(1, kMaxIslandWorkerThreads), v));
    } else if (a == "--net-threads") {
        if (whole_in(v, 1, kMaxNetThreads, n)) c.net_threads = static_cast<int>(n);
        else refuse(c, must_be(a, "a whole number " + span(1, kMaxNetThreads), v));
    } else {
        return false;
    }
    return true;
}

// Step 2: the command line, left to right; a later occurrence wins.
void read_arguments(const std::vector<std::string>& args, ServerConfig& c, PendingEnvRefusals& pending) {
    const size_t n = args.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        if (a == "--exit-when-empty") { c.exit_when_empty = true; continue; }
        if (a == "--local-sandbox") { c.sandbox_asked = true; continue; }
        if (i + 1 < n && read_value_option(c, a, args[i + 1])) {
            drop_pending(pending, a.c_str());
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            refuse(c, kValueOptions.count(a) != 0 ? "option " + shown(a) + " needs a value"
                                                 : "unknown option " + shown(a));
            continue;
        }
        // A bare number is the game port.
        int64_t bare = 0;
        if (whole_in(a, 1, kMaxFollowedGamePort, bare)) {
            set_game_port(c, bare);
            drop_pending(pending, "--port");
        } else {
            refuse(c, "unexpected argument " + shown(a) + " (a bare argument is the game port, " +
                          span(1, kMaxFollowedGamePort) + ")");
        }
    }
}

// Step 3: the ports that follow the game port must still fit in 16 bits.
void check_port_room(ServerConfig& c) {
    if (c.game_port == kMaxPort && !c.ws_port_explicit) {
        refuse(c, "game port 65535 leaves no room for the WebSocket port (the next one): use a lower port or set --ws-port");
    }
    if (c.pod_id != 0 && c.halo_port == 0 && c.game_port + kHaloPortOffset > kMaxPort) {
        refuse(c, "game port " + std::to_string(c.game_port) +
                      " leaves no room for the halo port (the game port + 3): use a lower port or set --halo-port");
    }
    for (const std::string& peer : c.mesh_peers) {
        const size_t first = peer.find(':');
        const size_t second = first == std::string::npos ? first : peer.find(':', first + 1);
        if (second == std::string::npos) continue;  // not a peer at all: skipped when the mesh starts
        int64_t id = 0, port = 0;
        if (!whole_in(peer.substr(0, first), 1, kMaxPort, id) || second == first + 1 ||
            !whole_in(peer.substr(second + 1), 1, kMaxPort, port)) {
            refuse(c, must_be("--mesh-peer", "POD:HOST:PORT with a pod " + span(1, kMaxPort) + " and a port " +
                                                 span(1, kMaxPort), peer));
        }
    }
}

// Step 4: the secrets and the backend, and what they make of sandbox mode.
void read_backend_env(const EnvMap& env, ServerConfig& c) {
    if (const std::string* v = find(env, "TW_VESK_SPOOL_PATH")) c.spool_path = *v;
    if (const std::string* v = find(env, "TW_TICKET_SECRET")) c.ticket_secret = *v;
    if (const std::string* v = find(env, "TW_VESK_API_URL")) c.vesk_api_url = *v;
    if (const std::string* v = find(env, "TW_INTERNAL_SECRET")) c.internal_secret = *v;
    c.local_sandbox = c.sandbox_asked && c.vesk_api_url.empty() && c.internal_secret.empty() &&
                      c.ticket_secret.empty();
    // Sandbox mode binds loopback only and opens the tuning tools to anyone;
    // with a secret or a backend set it is neither quietly dropped (which
    // would bind every interface) nor mixed with real player state.
    if (c.sandbox_asked && !c.local_sandbox) {
        std::string set;
        for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"TW_TICKET_SECRET", &c.ticket_secret},
                                          {"TW_VESK_API_URL", &c.vesk_api_url},
                                          {"TW_INTERNAL_SECRET", &c.internal_secret}}) {
            if (value->empty()) continue;
            if (!set.empty()) set += ", ";
            set += name;
        }
        refuse(c, "--local-sandbox cannot run with " + set + " set: unset " + (set.find(',') != std::string::npos ? "them" : "it") +
                      " for a loopback-only sandbox, or drop --local-sandbox for a public server");
    }
    // The URL is not shown: it may carry credentials of its own.
    if (!c.vesk_api_url.empty()) {
        BackendEndpoint ep;
        const BackendUrlStatus st = parse_backend_url(c.vesk_api_url, ep);
        int64_t port = 0;
        if (st == BackendUrlStatus::NotLoopback) {
            refuse(c, "TW_VESK_API_URL is plain http to another machine: the internal secret would cross the network "
                      "in clear (plain http is for a backend on this machine; use https)");
        } else if (st != BackendUrlStatus::Ok || !whole_in(ep.port, 1, kMaxPort, port)) {
            refuse(c, "TW_VESK_API_URL must be http[s]://host[:port][/path] with a port 1..65535");
        }
    }
    if (!header_value_safe(c.internal_secret)) refuse(c, "TW_INTERNAL_SECRET must not hold control characters");
}

// Step 5: the hub's tuning.
void read_hub_tuning_env(const EnvMap& env, ServerConfig& c) {
    env_whole(c, env, "TW_MAX_MERCS_PER_HUMAN", 1, kMaxMercsPerHuman, c.max_mercs_per_human);
    if (const std::string* v = given(env, "TW_SIEGE_WINDOW_MODE")) {
        bool known = false;
        for (const auto& [name, mode] : kSiegeWindowModes) {
            if (*v != name) continue;
            c.siege_window_mode = mode;
            known = true;
        }
        if (!known) refuse(c, must_be("TW_SIEGE_WINDOW_MODE", "daily, war_declaration_timer or always_open", *v));
    }
    env_whole(c, env, "TW_SIEGE_MAX_ATTACKERS", 1, 20, c.siege_max_attackers);
    env_whole(c, env, "TW_SIEGE_MAX_DEFENDERS", 1, 20, c.siege_max_defenders);
    env_whole(c, env, "TW_SIEGE_VAULT_PLUNDER_PCT", 5, 50, c.siege_vault_plunder_pct);
    env_whole(c, env, "TW_SIEGE_WINDOW_START_HOUR", 0, 23, c.siege_window_start_hour);
    env_whole(c, env, "TW_SIEGE_WINDOW_DURATION_MIN", 15, 720, c.siege_window_duration_min);
    if (const std::string* v = given(env, "TW_SKY_BEACON_INTERVAL_S")) {
        double s = 0.0;
        if (parse_plain_decimal(*v, s) && s >= 0.0) c.sky_beacon_interval_s = s;
        else refuse(c, must_be("TW_SKY_BEACON_INTERVAL_S", "a number of seconds, 0 or more (0: off)", *v));
    }
}

// Step 6: the mesh key, the world, the HTTP side, tickets and the NPC planner.
void read_service_env(const EnvMap& env, ServerConfig& c) {
    if (c.pod_id != 0) {
        if (const std::string* v = find(env, "TW_MESH_SECRET")) {
            c.mesh_secret = *v;
            c.mesh_key = *v;
        } else if (!c.internal_secret.empty()) {
            c.mesh_secret = c.internal_secret;
            c.mesh_key = mesh_key_from_internal_secret(c.internal_secret);
        }
    }
    if (const std::string* v = given(env, "TW_WORLD_ID")) c.world_id = *v;
    bool on = false;
    if (const std::string* v = find(env, "TW_WORLD_CHAT_ENABLED")) {
        // Set but empty turns world chat on, as any "on" word does.
        if (v->empty() || parse_switch(*v, on)) c.world_chat = v->empty() || on ? 1 : 0;
        else refuse(c, must_be("TW_WORLD_CHAT_ENABLED", "1, true, on, yes, 0, false, off or no", *v));
    }
    if (const std::string* v = given(env, "TW_METRICS_TOKEN")) c.metrics_token = *v;
    c.metrics_allow_loopback = c.local_sandbox;
    // Only the two words that mean "on" open it; any other text closes it,
    // "yes" and "TRUE" included: a token-less door stays shut unless asked
    // for in exactly those words.
    if (const std::string* v = given(env, "TW_METRICS_ALLOW_LOOPBACK")) {
        c.metrics_allow_loopback = metrics_loopback_word(*v);
    }
    // A public server's metrics name its load and its players' links: only the
    // token opens them there, whatever the allowance says.
    if (!c.local_sandbox) c.metrics_allow_loopback = false;
    env_whole(c, env, "TW_TICKET_MAX_LIFETIME_S", 1, kTicketLifetimeLimit_s, c.ticket_max_lifetime_s);
    if (const std::string* v = find(env, "TW_WS_ALLOWED_ORIGINS")) {
        c.allowed_origins = split_commas(*v);
        if (c.allowed_origins.size() > kMaxAllowedOrigins) {
            refuse(c, "TW_WS_ALLOWED_ORIGINS lists more than " + std::to_string(kMaxAllowedOrigins) + " origins");
        }
        for (const std::string& o : c.allowed_origins) {
            if (!origin_text(o)) refuse(c, must_be("TW_WS_ALLOWED_ORIGINS entries", "http[s]://host[:port]", o));
        }
    }
}

}  // namespace

ServerConfig parse_server_config(const EnvMap& env, const std::vector<std::string>& args) {
    ServerConfig c;
    PendingEnvRefusals pending;
    read_listener_env(env, c, pending);
    read_arguments(args, c, pending);
    // The environment is read first, so its refusal names what came first.
    if (!pending.empty()) c.refusal = pending.front().why;
    check_port_room(c);
    read_backend_env(env, c);
    read_hub_tuning_env(env, c);
    read_service_env(env, c);
    return c;
}

}  // namespace tw
