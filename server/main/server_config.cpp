#include "server/main/server_config.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include "server/main/log_text.h"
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

double parse_leading_double(const std::string& s, bool* parsed) {
    const char* begin = s.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    const bool any = end != begin;
    if (parsed) *parsed = any;
    if (!any || !std::isfinite(v)) return 0.0;  // "inf" and "nan" count as nothing usable
    return v;
}

namespace {

// atoi's int result, without its undefined overflow.
int32_t as_int(const std::string& s) {
    int64_t v = parse_leading_int(s);
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

uint16_t low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu); }

const std::string* find(const EnvMap& env, const char* name) {
    auto it = env.find(name);
    return it == env.end() ? nullptr : &it->second;
}

// strtol, clamped into lo..hi; nothing parsed keeps the default.
template <typename T>
void env_clamped(const EnvMap& env, const char* name, int64_t lo, int64_t hi, T& out) {
    const std::string* v = find(env, name);
    if (!v) return;
    bool parsed = false;
    int64_t n = parse_leading_int(*v, &parsed);
    if (!parsed) return;
    if (n < lo) n = lo;
    if (n > hi) n = hi;
    out = static_cast<T>(n);
}

// A whole decimal number and nothing else (a sign allowed); false for "",
// "12abc" or "nine". Saturates like parse_leading_int.
bool whole_int(const std::string& s, int64_t& out) {
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = parse_leading_int(s);
    return true;
}

// The first refusal wins: it names what the operator typed first.
void refuse(ServerConfig& c, std::string why) {
    if (c.refusal.empty()) c.refusal = std::move(why);
}

// An option's value as shown in a refusal: escaped and cut short.
std::string shown(const std::string& v) { return "'" + escape_log_text(v, 64) + "'"; }

// A port option's value: a whole number lo..65535.
bool port_value(ServerConfig& c, const std::string& opt, const std::string& v, int64_t lo, int64_t& out) {
    if (whole_int(v, out) && out >= lo && out <= 65535) return true;
    refuse(c, opt + " must be a port number " + std::to_string(lo) + "..65535, not " + shown(v));
    return false;
}

void set_game_port(ServerConfig& c, int64_t n) {
    c.game_port = low16(n);
    if (!c.ws_port_explicit) c.ws_port = low16(n + 1);
    if (!c.rtc_port_explicit) c.rtc_port = low16(n + 2);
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
        if (!part.empty() && out.size() < 32) out.push_back(part);
        start = end + 1;
    }
    return out;
}

}  // namespace

namespace {

// The options that take a value; "--exit-when-empty" and "--local-sandbox" take none.
const std::set<std::string> kValueOptions = {
    "--port", "--ws-port", "--rtc-port", "--public-ip", "--bots", "--duration", "--replay-deadletter",
    "--mesh-pod-id", "--halo-port", "--halo-host", "--mesh-peer", "--mesh-ctl-file", "--island-workers",
    "--net-threads",
};

}  // namespace

ServerConfig parse_server_config(const EnvMap& env, const std::vector<std::string>& args) {
    ServerConfig c;
    // First group of the environment.
    if (const std::string* v = find(env, "TW_MESH_BIND_HOST"); v && !v->empty()) c.halo_host = *v;
    if (const std::string* v = find(env, "TW_MESH_CTL_FILE"); v && !v->empty()) c.mesh_ctl_file = *v;
    if (const std::string* v = find(env, "TW_PORT")) {
        const int32_t n = as_int(*v);
        if (n >= 1 && n <= 65532) set_game_port(c, n);
    }
    if (const std::string* v = find(env, "TW_WS_PORT")) {
        const int32_t n = as_int(*v);
        if (n >= 0 && n <= 65535) { c.ws_port = static_cast<uint16_t>(n); c.ws_port_explicit = true; }
    }
    if (const std::string* v = find(env, "TW_RTC_PORT")) {
        const int32_t n = as_int(*v);
        if (n >= 0 && n <= 65535) { c.rtc_port = static_cast<uint16_t>(n); c.rtc_port_explicit = true; }
    }
    if (const std::string* v = find(env, "TW_PUBLIC_IP")) c.public_ip = *v;
    if (const std::string* v = find(env, "TW_BOTS")) c.bots = std::max(0, as_int(*v));

    // The command line, left to right; a later occurrence wins.
    const size_t n = args.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < n;
        if (a == "--exit-when-empty") { c.exit_when_empty = true; continue; }
        if (a == "--local-sandbox") { c.sandbox_asked = true; continue; }
        if (has_value) {
            const std::string& v = args[i + 1];
            bool used = true;
            int64_t num = 0;
            if (a == "--port") { if (port_value(c, a, v, 1, num)) set_game_port(c, num); }
            else if (a == "--ws-port") { if (port_value(c, a, v, 0, num)) { c.ws_port = low16(num); c.ws_port_explicit = true; } }
            else if (a == "--rtc-port") { if (port_value(c, a, v, 0, num)) { c.rtc_port = low16(num); c.rtc_port_explicit = true; } }
            else if (a == "--public-ip") c.public_ip = v;
            else if (a == "--bots") {
                if (whole_int(v, num) && num >= 0 && num <= kServerMaxBots) c.bots = static_cast<int32_t>(num);
                else refuse(c, "--bots must be 0.." + std::to_string(kServerMaxBots) + " (the rest of the region is for players), not " + shown(v));
            }
            else if (a == "--duration") c.duration_s = parse_leading_double(v);
            else if (a == "--replay-deadletter") c.replay_path = v;
            else if (a == "--mesh-pod-id") c.pod_id = low16(std::max(0, as_int(v)));
            else if (a == "--halo-port") c.halo_port = low16(std::max(0, as_int(v)));
            else if (a == "--halo-host") c.halo_host = v;
            else if (a == "--mesh-peer") { if (c.mesh_peers.size() < 64) c.mesh_peers.push_back(v); }
            else if (a == "--mesh-ctl-file") c.mesh_ctl_file = v;
            else if (a == "--island-workers") c.island_workers = std::min(16, std::max(1, as_int(v)));
            else if (a == "--net-threads") c.net_threads = std::min(kMaxNetThreads, std::max(1, as_int(v)));
            else used = false;
            if (used) { ++i; continue; }
        }
        if (!a.empty() && a[0] == '-') {
            refuse(c, kValueOptions.count(a) != 0 ? "option " + shown(a) + " needs a value"
                                                 : "unknown option " + shown(a));
            continue;
        }
        // A bare number is the game port.
        int64_t bare = 0;
        if (whole_int(a, bare) && bare >= 1 && bare <= 65532) set_game_port(c, bare);
        else refuse(c, "unexpected argument " + shown(a) + " (a bare argument is the game port, 1..65532)");
    }
    if (c.game_port == 65535 && !c.ws_port_explicit) {
        refuse(c, "game port 65535 leaves no room for the WebSocket port (the next one): use a lower port or set --ws-port");
    }
    if (c.bots > kServerMaxBots) {
        refuse(c, "TW_BOTS must be 0.." + std::to_string(kServerMaxBots) + " (the rest of the region is for players)");
    }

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

    // Hub tuning.
    if (const std::string* v = find(env, "TW_MAX_MERCS_PER_HUMAN")) {
        bool parsed = false;
        const int64_t m = parse_leading_int(*v, &parsed);
        if (parsed && m >= 1 && m <= 12) c.max_mercs_per_human = static_cast<int>(m);
    }
    if (const std::string* v = find(env, "TW_SIEGE_WINDOW_MODE")) {
        c.siege_window_mode = *v == "always_open" ? 2 : *v == "war_declaration_timer" ? 1 : 0;
    }
    env_clamped(env, "TW_SIEGE_MAX_ATTACKERS", 1, 20, c.siege_max_attackers);
    env_clamped(env, "TW_SIEGE_MAX_DEFENDERS", 1, 20, c.siege_max_defenders);
    env_clamped(env, "TW_SIEGE_VAULT_PLUNDER_PCT", 5, 50, c.siege_vault_plunder_pct);
    env_clamped(env, "TW_SIEGE_WINDOW_START_HOUR", 0, 23, c.siege_window_start_hour);
    env_clamped(env, "TW_SIEGE_WINDOW_DURATION_MIN", 15, 720, c.siege_window_duration_min);
    if (const std::string* v = find(env, "TW_SKY_BEACON_INTERVAL_S")) {
        bool parsed = false;
        const double s = parse_leading_double(*v, &parsed);
        if (parsed && s > 0.0) c.sky_beacon_interval_s = s;
    }
    if (c.pod_id != 0) {
        if (const std::string* v = find(env, "TW_MESH_SECRET")) {
            c.mesh_secret = *v;
            c.mesh_key = *v;
        } else if (!c.internal_secret.empty()) {
            c.mesh_secret = c.internal_secret;
            c.mesh_key = mesh_key_from_internal_secret(c.internal_secret);
        }
    }
    if (const std::string* v = find(env, "TW_WORLD_ID"); v && !v->empty()) c.world_id = *v;
    if (const std::string* v = find(env, "TW_WORLD_CHAT_ENABLED")) {
        c.world_chat = (*v == "0" || *v == "false" || *v == "off") ? 0 : 1;
    }
    if (const std::string* v = find(env, "TW_METRICS_TOKEN"); v && !v->empty()) c.metrics_token = *v;
    c.metrics_allow_loopback = c.local_sandbox;
    if (const std::string* v = find(env, "TW_METRICS_ALLOW_LOOPBACK"); v && !v->empty()) {
        c.metrics_allow_loopback = *v == "1" || *v == "true";
    }
    // A public server's metrics name its load and its players' links: only the
    // token opens them there, whatever the allowance says.
    if (!c.local_sandbox) c.metrics_allow_loopback = false;
    if (const std::string* v = find(env, "TW_TICKET_MAX_LIFETIME_S")) {
        bool parsed = false;
        const int64_t s = parse_leading_int(*v, &parsed);
        if (parsed && s > 0) c.ticket_max_lifetime_s = s;
    }
    if (const std::string* v = find(env, "TW_WS_ALLOWED_ORIGINS")) c.allowed_origins = split_commas(*v);
    return c;
}

}  // namespace tw
