/*
 * These tests hand parse_server_config an environment map and an argument list as plain values,
 * then compare the ServerConfig it returns with a table of expected results. The refusal string
 * carries the verdict: empty means the configuration is accepted, anything else is the reason it
 * is turned down. Three tests go through the whole parser, for the ports, for accepted values and
 * for refusals, and the last one calls the number and switch readers directly. Rows share no
 * variables, so one can be added or moved without touching its neighbours; the row's name in the
 * failure text is what tells them apart.
 */
#include "server/main/server_config.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw {
namespace {

// One row of the port table: the two inputs, then the three ports that must come out of them. A
// row here is always an accepted configuration, because the loop expects an empty refusal for each
// one.
struct PortCase {
    const char* name;
    // A variable that is missing and one that is set to nothing are different entries in this map.
    // For TW_PORT both must end at the default 19720, which the row with the empty value pins
    // down.
    EnvMap env;
    // The list starts at the first real argument, with no program name in front: {"20000"} is read
    // as a bare game port.
    std::vector<std::string> args;
    // The expected ports have 16 bits, so sums that pass 65535 are written here as they wrap:
    // 65535 + 2 = 65537 becomes 1, and 65534 + 2 = 65536 becomes 0.
    uint16_t game, ws, rtc;
};

// Ports nobody sets follow the game port that finally wins: WebSocket is that port + 1 and rtc is
// + 2. With TW_PORT 21000 and --port 22000 the result is 22000, 22001, 22002, with nothing left
// over from 21000. A WebSocket port that was set stays put, whether it came from the environment
// or from an option placed before --port, and setting it to 0 does not move the rtc port. A bad
// environment value does no harm once an option replaces it, so it cannot be refused before the
// options are known.
TEST(ServerConfig, PortsFromEnvironmentAndArguments) {
    // The element type has to be spelled out, since nested braces alone give a range-for nothing
    // to deduce a type from.
    for (const PortCase& c : std::initializer_list<PortCase>{
             {"defaults", {}, {}, 19720, 19721, 19722},
             {"bare number", {}, {"20000"}, 20000, 20001, 20002},
             {"explicit ws port kept by a later port", {}, {"--ws-port", "30000", "--port", "20000"}, 20000, 30000, 20002},
             {"TW_PORT 65532 is the highest that leaves room", {{"TW_PORT", "65532"}}, {}, 65532, 65533, 65534},
             {"TW_PORT set but empty is unset", {{"TW_PORT", ""}}, {}, 19720, 19721, 19722},
             {"--port replaces a bad TW_PORT", {{"TW_PORT", "70000"}}, {"--port", "22000"}, 22000, 22001, 22002},
             {"a bare port replaces a bad TW_PORT", {{"TW_PORT", "abc"}}, {"22000"}, 22000, 22001, 22002},
             {"--ws-port replaces a bad TW_WS_PORT", {{"TW_WS_PORT", "-5"}}, {"--ws-port", "0"}, 19720, 0, 19722},
             {"TW_PORT moves all three", {{"TW_PORT", "21000"}}, {}, 21000, 21001, 21002},
             {"TW_WS_PORT 0 turns ws off", {{"TW_WS_PORT", "0"}}, {}, 19720, 0, 19722},
             {"options override the environment", {{"TW_PORT", "21000"}}, {"--port", "22000"}, 22000, 22001, 22002},
             {"TW_WS_PORT stays against --port", {{"TW_WS_PORT", "25000"}}, {"--port", "22000"}, 22000, 25000, 22002},
             {"--port 65535 with its own ws port", {}, {"--ws-port", "30000", "--port", "65535"}, 65535, 30000, 1},
             {"--port 65534", {}, {"--port", "65534"}, 65534, 65535, 0},
         }) {
        const ServerConfig cfg = parse_server_config(c.env, c.args);
        // The refusal is compared first because it explains the rest: when a row is wrongly turned
        // down, its text says why the ports below may differ. EXPECT rather than ASSERT lets the
        // other ports and the later rows still be reported.
        EXPECT_EQ(cfg.refusal, "") << c.name;
        EXPECT_EQ(cfg.game_port, c.game) << c.name;
        EXPECT_EQ(cfg.ws_port, c.ws) << c.name;
        EXPECT_EQ(cfg.rtc_port, c.rtc) << c.name;
    }
}

// Rows sit on the ends of each accepted range, such as 1 and 16 island workers, and their partners
// just outside (0 and 17) are in the refusal table below; a changed limit needs both edited. Lists
// have their own rules. Origins are split at commas, trimmed of spaces and stripped of empty
// entries, so "a, b," gives two. A mesh peer without two colons is kept as it stands, while one of
// the form POD:HOST:PORT has its numbers judged.
TEST(ServerConfig, ValuesInTheirRangesAndFlags) {
    struct Case {
        const char* name;
        // What an empty value means depends on the variable, so the map must keep empty entries
        // instead of dropping them. An empty TW_WORLD_CHAT_ENABLED turns chat on (1) while a
        // missing one gives -1; an empty TW_SIEGE_MAX_ATTACKERS keeps 20, an empty TW_WORLD_ID
        // keeps "world-1", and empty secrets do not stand in the way of the sandbox.
        EnvMap env;
        std::vector<std::string> args;
        // A plain function pointer, which a lambda converts to only when it captures nothing. Each
        // check can therefore judge the parsed configuration and call free functions, but cannot
        // look at the row's inputs or at local variables; adding a capture stops the table from
        // compiling.
        bool (*check)(const ServerConfig&);
    };
    // A row proves just what its lambda reads, so one that is also about acceptance has to test
    // refusal.empty() itself. The sandbox rows keep two flags apart: sandbox_asked records that
    // the option was given, and local_sandbox that it took effect. With --local-sandbox and a
    // ticket secret the first is true, the second false and a refusal is set. The loopback
    // allowance is on by default in an effective sandbox, can be closed there by its variable, and
    // stays off outside the sandbox even when the variable is "1".
    for (const Case& c : std::initializer_list<Case>{
             {"island workers 16 is the most", {}, {"--island-workers", "16"}, [](const ServerConfig& s) { return s.island_workers == 16; }},
             {"island workers 1 is the least", {}, {"--island-workers", "1"}, [](const ServerConfig& s) { return s.island_workers == 1; }},
             {"net threads default", {}, {}, [](const ServerConfig& s) { return s.net_threads == 1; }},
             {"net threads 4 is the most", {}, {"--net-threads", "4"}, [](const ServerConfig& s) { return s.net_threads == 4; }},
             {"TW_BOTS 64 is the most", {{"TW_BOTS", "64"}}, {}, [](const ServerConfig& s) { return s.bots == 64; }},
             {"TW_BOTS 0", {{"TW_BOTS", "0"}}, {}, [](const ServerConfig& s) { return s.bots == 0; }},
             {"--bots 64 is the most", {}, {"--bots", "64"}, [](const ServerConfig& s) { return s.bots == 64 && s.refusal.empty(); }},
             {"siege attackers 1 and defenders 20", {{"TW_SIEGE_MAX_ATTACKERS", "1"}, {"TW_SIEGE_MAX_DEFENDERS", "20"}}, {},
              [](const ServerConfig& s) { return s.siege_max_attackers == 1 && s.siege_max_defenders == 20; }},
             {"siege value set but empty keeps 20", {{"TW_SIEGE_MAX_ATTACKERS", ""}}, {}, [](const ServerConfig& s) { return s.siege_max_attackers == 20; }},
             {"plunder pct 5..50", {{"TW_SIEGE_VAULT_PLUNDER_PCT", "50"}}, {}, [](const ServerConfig& s) { return s.siege_vault_plunder_pct == 50; }},
             {"window start hour 0", {{"TW_SIEGE_WINDOW_START_HOUR", "0"}}, {}, [](const ServerConfig& s) { return s.siege_window_start_hour == 0; }},
             {"window duration 15..720", {{"TW_SIEGE_WINDOW_DURATION_MIN", "720"}}, {}, [](const ServerConfig& s) { return s.siege_window_duration_min == 720; }},
             {"window mode always_open", {{"TW_SIEGE_WINDOW_MODE", "always_open"}}, {}, [](const ServerConfig& s) { return s.siege_window_mode == 2; }},
             {"window mode war_declaration_timer", {{"TW_SIEGE_WINDOW_MODE", "war_declaration_timer"}}, {}, [](const ServerConfig& s) { return s.siege_window_mode == 1; }},
             {"window mode daily", {{"TW_SIEGE_WINDOW_MODE", "daily"}}, {}, [](const ServerConfig& s) { return s.siege_window_mode == 0; }},
             {"mercs 12 is the most", {{"TW_MAX_MERCS_PER_HUMAN", "12"}}, {}, [](const ServerConfig& s) { return s.max_mercs_per_human == 12; }},
             {"mercs 1", {{"TW_MAX_MERCS_PER_HUMAN", "1"}}, {}, [](const ServerConfig& s) { return s.max_mercs_per_human == 1; }},
             {"sky beacon 0 stays off", {{"TW_SKY_BEACON_INTERVAL_S", "0"}}, {}, [](const ServerConfig& s) { return s.sky_beacon_interval_s == 0.0; }},
             {"sky beacon 600", {{"TW_SKY_BEACON_INTERVAL_S", "600"}}, {}, [](const ServerConfig& s) { return s.sky_beacon_interval_s == 600.0; }},
             {"sky beacon 0.5", {{"TW_SKY_BEACON_INTERVAL_S", "0.5"}}, {}, [](const ServerConfig& s) { return s.sky_beacon_interval_s == 0.5; }},
             {"sandbox effective", {}, {"--local-sandbox"}, [](const ServerConfig& s) { return s.local_sandbox && s.metrics_allow_loopback; }},
             {"sandbox with a ticket secret is no sandbox", {{"TW_TICKET_SECRET", "k"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return s.sandbox_asked && !s.local_sandbox && !s.refusal.empty(); }},
             {"empty secrets do not count", {{"TW_TICKET_SECRET", ""}, {"TW_VESK_API_URL", ""}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return s.local_sandbox && s.refusal.empty(); }},
             {"allow loopback overrides", {{"TW_METRICS_ALLOW_LOOPBACK", "no"}}, {"--local-sandbox"}, [](const ServerConfig& s) { return !s.metrics_allow_loopback; }},
             {"allow loopback OFF in capitals", {{"TW_METRICS_ALLOW_LOOPBACK", "OFF"}}, {"--local-sandbox"}, [](const ServerConfig& s) { return !s.metrics_allow_loopback; }},
             {"allow loopback empty keeps the sandbox default", {{"TW_METRICS_ALLOW_LOOPBACK", ""}}, {"--local-sandbox"}, [](const ServerConfig& s) { return s.metrics_allow_loopback; }},
             // Only "1" and "true" open the allowance; any other text closes it, even in sandbox mode, and is no refusal.
             {"allow loopback yes is off", {{"TW_METRICS_ALLOW_LOOPBACK", "yes"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return !s.metrics_allow_loopback && s.refusal.empty(); }},
             {"allow loopback on is off", {{"TW_METRICS_ALLOW_LOOPBACK", "on"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return !s.metrics_allow_loopback && s.refusal.empty(); }},
             {"allow loopback TRUE is off", {{"TW_METRICS_ALLOW_LOOPBACK", "TRUE"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return !s.metrics_allow_loopback && s.refusal.empty(); }},
             {"allow loopback 2 is off, not refused", {{"TW_METRICS_ALLOW_LOOPBACK", "2"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return !s.metrics_allow_loopback && s.refusal.empty(); }},
             {"allow loopback 1 in sandbox", {{"TW_METRICS_ALLOW_LOOPBACK", "1"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return s.metrics_allow_loopback && s.refusal.empty(); }},
             {"world chat empty turns on", {{"TW_WORLD_CHAT_ENABLED", ""}}, {}, [](const ServerConfig& s) { return s.world_chat == 1; }},
             {"world chat off", {{"TW_WORLD_CHAT_ENABLED", "off"}}, {}, [](const ServerConfig& s) { return s.world_chat == 0; }},
             {"world chat false", {{"TW_WORLD_CHAT_ENABLED", "false"}}, {}, [](const ServerConfig& s) { return s.world_chat == 0; }},
             {"world chat 0", {{"TW_WORLD_CHAT_ENABLED", "0"}}, {}, [](const ServerConfig& s) { return s.world_chat == 0; }},
             {"world chat yes", {{"TW_WORLD_CHAT_ENABLED", "Yes"}}, {}, [](const ServerConfig& s) { return s.world_chat == 1; }},
             {"world chat unset", {}, {}, [](const ServerConfig& s) { return s.world_chat == -1; }},
             {"world id empty keeps default", {{"TW_WORLD_ID", ""}}, {}, [](const ServerConfig& s) { return s.world_id == "world-1"; }},
             {"duration 0 is no limit", {}, {"--duration", "0"}, [](const ServerConfig& s) { return s.duration_s == 0.0 && s.refusal.empty(); }},
             {"duration 2.5", {}, {"--duration", "2.5"}, [](const ServerConfig& s) { return s.duration_s == 2.5; }},
             {"pod id 65535", {}, {"--mesh-pod-id", "65535", "--halo-port", "4000"}, [](const ServerConfig& s) { return s.pod_id == 65535 && s.halo_port == 4000; }},
             {"pod id 0 is no mesh", {}, {"--mesh-pod-id", "0"}, [](const ServerConfig& s) { return s.pod_id == 0 && s.refusal.empty(); }},
             {"halo port 0 follows a game port that leaves room", {}, {"--port", "65532", "--mesh-pod-id", "2"},
              [](const ServerConfig& s) { return s.halo_port == 0 && s.refusal.empty(); }},
             {"a mesh peer without two colons is kept for the mesh to skip", {}, {"--mesh-peer", "2-127.0.0.1-9"},
              [](const ServerConfig& s) { return s.mesh_peers.size() == 1 && s.refusal.empty(); }},
             {"a mesh peer with its numbers", {}, {"--mesh-peer", "3:10.0.0.7:65535"},
              [](const ServerConfig& s) { return s.mesh_peers == std::vector<std::string>{"3:10.0.0.7:65535"} && s.refusal.empty(); }},
             {"public IP v4 and v6", {{"TW_PUBLIC_IP", "203.0.113.9"}}, {},
              [](const ServerConfig& s) { return s.public_ip == "203.0.113.9"; }},
             {"--public-ip v6 over the environment", {{"TW_PUBLIC_IP", "203.0.113.9"}}, {"--public-ip", "2001:db8::1"},
              [](const ServerConfig& s) { return s.public_ip == "2001:db8::1" && s.refusal.empty(); }},
             {"mesh secret falls back to internal secret", {{"TW_INTERNAL_SECRET", "0123456789abcdef"}}, {"--mesh-pod-id", "2"},
              [](const ServerConfig& s) { return s.mesh_secret == "0123456789abcdef"; }},
             {"mesh secret unread without pod", {{"TW_MESH_SECRET", "0123456789abcdef"}}, {}, [](const ServerConfig& s) { return s.mesh_secret.empty(); }},
             {"loopback allowance refused outside sandbox", {{"TW_METRICS_ALLOW_LOOPBACK", "1"}}, {},
              [](const ServerConfig& s) { return !s.metrics_allow_loopback; }},
             {"loopback allowance on in sandbox", {{"TW_METRICS_ALLOW_LOOPBACK", "true"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return s.metrics_allow_loopback; }},
             {"mesh key is the mesh secret itself", {{"TW_MESH_SECRET", "0123456789abcdef"}, {"TW_INTERNAL_SECRET", "i"}},
              {"--mesh-pod-id", "2"}, [](const ServerConfig& s) { return s.mesh_key == "0123456789abcdef"; }},
             {"mesh key from the internal secret is an HMAC of it, not the secret",
              {{"TW_INTERNAL_SECRET", "0123456789abcdef"}}, {"--mesh-pod-id", "2"},
              [](const ServerConfig& s) {
                  // The row before this one expects TW_MESH_SECRET to be used as the key
                  // unchanged; here only the internal secret is set, so the key must be derived.
                  // Four things are held: the key is 32 bytes long, the 16-character secret does
                  // not appear inside it, the same secret gives the same key again, and changing
                  // just the last letter from f to F gives another key. Comparing with the helper
                  // also ties the parser to that one derivation, which matters because pods
                  // sharing a secret need equal keys.
                  return s.mesh_key.size() == 32 && s.mesh_key.find("0123456789abcdef") == std::string::npos &&
                         s.mesh_key == mesh_key_from_internal_secret("0123456789abcdef") &&
                         s.mesh_key != mesh_key_from_internal_secret("0123456789abcdeF");
              }},
             {"ticket lifetime default a day", {}, {}, [](const ServerConfig& s) { return s.ticket_max_lifetime_s == 86400; }},
             {"ticket lifetime configurable", {{"TW_TICKET_MAX_LIFETIME_S", "3600"}}, {},
              [](const ServerConfig& s) { return s.ticket_max_lifetime_s == 3600; }},
             {"ticket lifetime a year at most", {{"TW_TICKET_MAX_LIFETIME_S", "31536000"}}, {},
              [](const ServerConfig& s) { return s.ticket_max_lifetime_s == 31536000; }},
             {"allowed origins split", {{"TW_WS_ALLOWED_ORIGINS", "https://a.example, http://b.example:8080,"}}, {},
              [](const ServerConfig& s) { return s.allowed_origins == std::vector<std::string>{"https://a.example", "http://b.example:8080"}; }},
             {"backend over https", {{"TW_VESK_API_URL", "https://api.example/v1"}, {"TW_INTERNAL_SECRET", "s"}}, {},
              [](const ServerConfig& s) { return s.refusal.empty() && s.vesk_api_url == "https://api.example/v1"; }},
             {"backend over plain http on this machine", {{"TW_VESK_API_URL", "http://127.0.0.1:9"}, {"TW_INTERNAL_SECRET", "s"}}, {},
              [](const ServerConfig& s) { return s.refusal.empty(); }},
             {"the NPC planner's variables are not the server's",
              {{"TW_NPC_AI_LLM_URL", "http://llm.example/v1"}, {"TW_NPC_AI_LLM_KEY", "k\nX: y"},
               {"TW_NPC_AI_MODEL", ""}, {"TW_NPC_AI_HOURLY_TOKEN_CAP", "lots"}},
              {}, [](const ServerConfig& s) { return s.refusal.empty(); }},
             {"exit when empty", {}, {"--exit-when-empty"}, [](const ServerConfig& s) { return s.exit_when_empty; }},
         }) {
        // The temporary configuration lives until the whole expression ends, so the check may
        // safely take it by reference. A failure shows only that the check returned false, not
        // which field was off, hence the row's name.
        EXPECT_TRUE(c.check(parse_server_config(c.env, c.args))) << c.name;
    }
}

// Every configuration start-up must refuse, with the one reason it prints.
TEST(ServerConfig, RefusedConfigurations) {
    // This Case is local to its test, so it can share its name with the struct in the test above.
    // It holds an expected text where that one holds a check, because a refused configuration is
    // judged by its reason alone, plus the sandbox flag.
    struct Case {
        const char* name;
        EnvMap env;
        std::vector<std::string> args;
        // A std::string and not a char pointer, because the sandbox rows build their text by
        // joining a literal to sandbox_tail. The whole message is compared, so ranges, quotes and
        // the echoed value are all part of what is fixed here.
        std::string refusal;
    };
    // The ending shared by both sandbox refusals; what precedes it changes with the number of
    // variables in the way, "unset it" for one and "unset them" for two. It must be declared
    // before the table that joins it on.
    const std::string sandbox_tail = " for a loopback-only sandbox, or drop --local-sandbox for a public server";
    // Only one reason is reported, so order matters. The environment is judged before the options
    // (TW_PORT "abc" beats --bots 99), arguments go left to right (--nope beats --bots -1), and
    // the sandbox conflict comes before the complaint about a plain http backend. Derived ports
    // are checked by sum: 65535 + 1 has no room for WebSocket, and 65533 + 3 = 65536 none for
    // halo. Echoed text has control characters escaped, so a line break in an option prints as
    // \x0a and cannot start a second line; refusals about the backend URL and internal secret name
    // the variable without its value.
    for (const Case& c : std::initializer_list<Case>{
             {"misspelt option", {}, {"--prot", "29790"}, "unknown option '--prot'"},
             {"unknown flag after good ones", {}, {"--port", "20000", "-v"}, "unknown option '-v'"},
             {"first refusal wins", {}, {"--nope", "--bots", "-1"}, "unknown option '--nope'"},
             {"escaped in the refusal", {}, {"--x\n[server] forged"}, "unknown option '--x\\x0a[server] forged'"},
             {"option without its value", {}, {"--port"}, "option '--port' needs a value"},
             {"bare text", {}, {"abc"}, "unexpected argument 'abc' (a bare argument is the game port, 1..65532)"},
             {"bare number out of range", {}, {"65533"}, "unexpected argument '65533' (a bare argument is the game port, 1..65532)"},
             {"port 0", {}, {"--port", "0"}, "--port must be a port number 1..65535, not '0'"},
             {"port text", {}, {"--port", "nine"}, "--port must be a port number 1..65535, not 'nine'"},
             {"port with junk", {}, {"--port", "20000x"}, "--port must be a port number 1..65535, not '20000x'"},
             {"port above 16 bits", {}, {"--port", "70000"}, "--port must be a port number 1..65535, not '70000'"},
             {"huge port", {}, {"--port", "99999999999999999999"}, "--port must be a port number 1..65535, not '99999999999999999999'"},
             {"ws port negative", {}, {"--ws-port", "-1"}, "--ws-port must be a port number 0..65535, not '-1'"},
             {"rtc port above 16 bits", {}, {"--rtc-port", "65536"}, "--rtc-port must be a port number 0..65535, not '65536'"},
             {"no room for the ws port", {}, {"--port", "65535"},
              "game port 65535 leaves no room for the WebSocket port (the next one): use a lower port or set --ws-port"},
             {"negative bots", {}, {"--bots", "-5"}, "--bots must be 0..64 (the rest of the region is for players), not '-5'"},
             {"too many bots", {}, {"--bots", "65"}, "--bots must be 0..64 (the rest of the region is for players), not '65'"},
             {"bots text", {}, {"--bots", "many"}, "--bots must be 0..64 (the rest of the region is for players), not 'many'"},
             {"too many bots from the environment", {{"TW_BOTS", "500"}}, {},
              "TW_BOTS must be 0..64 (the rest of the region is for players), not '500'"},
             // Every number, switch and address the server reads is judged
             // against its range: refused by name, never clamped or dropped.
             {"TW_PORT above 16 bits", {{"TW_PORT", "70000"}}, {}, "TW_PORT must be a port number 1..65532, not '70000'"},
             {"TW_PORT leaves no room for the next two", {{"TW_PORT", "65533"}}, {}, "TW_PORT must be a port number 1..65532, not '65533'"},
             {"TW_PORT 0", {{"TW_PORT", "0"}}, {}, "TW_PORT must be a port number 1..65532, not '0'"},
             {"TW_PORT text", {{"TW_PORT", "abc"}}, {}, "TW_PORT must be a port number 1..65532, not 'abc'"},
             {"TW_PORT trailing junk", {{"TW_PORT", "20000x"}}, {}, "TW_PORT must be a port number 1..65532, not '20000x'"},
             {"TW_WS_PORT negative", {{"TW_WS_PORT", "-5"}}, {}, "TW_WS_PORT must be a port number 0..65535, not '-5'"},
             {"TW_WS_PORT above 16 bits", {{"TW_WS_PORT", "65536"}}, {}, "TW_WS_PORT must be a port number 0..65535, not '65536'"},
             {"TW_RTC_PORT text", {{"TW_RTC_PORT", "x"}}, {}, "TW_RTC_PORT must be a port number 0..65535, not 'x'"},
             {"TW_BOTS negative", {{"TW_BOTS", "-3"}}, {}, "TW_BOTS must be 0..64 (the rest of the region is for players), not '-3'"},
             {"TW_BOTS text", {{"TW_BOTS", "lots"}}, {}, "TW_BOTS must be 0..64 (the rest of the region is for players), not 'lots'"},
             {"TW_PUBLIC_IP not an address", {{"TW_PUBLIC_IP", "my.host"}}, {}, "TW_PUBLIC_IP must be an IPv4 or IPv6 address, not 'my.host'"},
             {"the environment is judged before the options", {{"TW_PORT", "abc"}}, {"--bots", "99"},
              "TW_PORT must be a port number 1..65532, not 'abc'"},
             {"--public-ip not an address", {}, {"--public-ip", "300.1.1.1"}, "--public-ip must be an IPv4 or IPv6 address, not '300.1.1.1'"},
             {"--duration text", {}, {"--duration", "abc"}, "--duration must be a number of seconds, 0 or more (0: no limit), not 'abc'"},
             {"--duration negative", {}, {"--duration", "-5"}, "--duration must be a number of seconds, 0 or more (0: no limit), not '-5'"},
             {"--duration nan", {}, {"--duration", "nan"}, "--duration must be a number of seconds, 0 or more (0: no limit), not 'nan'"},
             {"--duration inf", {}, {"--duration", "inf"}, "--duration must be a number of seconds, 0 or more (0: no limit), not 'inf'"},
             {"--duration with a unit", {}, {"--duration", "30s"}, "--duration must be a number of seconds, 0 or more (0: no limit), not '30s'"},
             {"--mesh-pod-id negative", {}, {"--mesh-pod-id", "-4"}, "--mesh-pod-id must be a whole number 0..65535 (0: no pod mesh), not '-4'"},
             {"--mesh-pod-id above 16 bits", {}, {"--mesh-pod-id", "65536"}, "--mesh-pod-id must be a whole number 0..65535 (0: no pod mesh), not '65536'"},
             {"--mesh-pod-id text", {}, {"--mesh-pod-id", "two"}, "--mesh-pod-id must be a whole number 0..65535 (0: no pod mesh), not 'two'"},
             {"--halo-port above 16 bits", {}, {"--halo-port", "70000"}, "--halo-port must be a port number 0..65535 (0: the game port + 3), not '70000'"},
             {"--halo-port negative", {}, {"--halo-port", "-1"}, "--halo-port must be a port number 0..65535 (0: the game port + 3), not '-1'"},
             {"no room for the halo port", {}, {"--port", "65533", "--ws-port", "1", "--mesh-pod-id", "2"},
              "game port 65533 leaves no room for the halo port (the game port + 3): use a lower port or set --halo-port"},
             {"--mesh-peer pod id text", {}, {"--mesh-peer", "two:10.0.0.7:4000"},
              "--mesh-peer must be POD:HOST:PORT with a pod 1..65535 and a port 1..65535, not 'two:10.0.0.7:4000'"},
             {"--mesh-peer pod id 0", {}, {"--mesh-peer", "0:10.0.0.7:4000"},
              "--mesh-peer must be POD:HOST:PORT with a pod 1..65535 and a port 1..65535, not '0:10.0.0.7:4000'"},
             {"--mesh-peer port above 16 bits", {}, {"--mesh-peer", "3:10.0.0.7:70000"},
              "--mesh-peer must be POD:HOST:PORT with a pod 1..65535 and a port 1..65535, not '3:10.0.0.7:70000'"},
             {"--mesh-peer without a host", {}, {"--mesh-peer", "3::4000"},
              "--mesh-peer must be POD:HOST:PORT with a pod 1..65535 and a port 1..65535, not '3::4000'"},
             {"--island-workers 0", {}, {"--island-workers", "0"}, "--island-workers must be a whole number 1..16, not '0'"},
             {"--island-workers 17", {}, {"--island-workers", "17"}, "--island-workers must be a whole number 1..16, not '17'"},
             {"--island-workers text", {}, {"--island-workers", "many"}, "--island-workers must be a whole number 1..16, not 'many'"},
             {"--net-threads 0", {}, {"--net-threads", "0"}, "--net-threads must be a whole number 1..4, not '0'"},
             {"--net-threads 5", {}, {"--net-threads", "5"}, "--net-threads must be a whole number 1..4, not '5'"},
             {"mercs 0", {{"TW_MAX_MERCS_PER_HUMAN", "0"}}, {}, "TW_MAX_MERCS_PER_HUMAN must be a whole number 1..12, not '0'"},
             {"mercs 13", {{"TW_MAX_MERCS_PER_HUMAN", "13"}}, {}, "TW_MAX_MERCS_PER_HUMAN must be a whole number 1..12, not '13'"},
             {"siege window mode unknown", {{"TW_SIEGE_WINDOW_MODE", "x"}}, {},
              "TW_SIEGE_WINDOW_MODE must be daily, war_declaration_timer or always_open, not 'x'"},
             {"siege attackers 0", {{"TW_SIEGE_MAX_ATTACKERS", "0"}}, {}, "TW_SIEGE_MAX_ATTACKERS must be a whole number 1..20, not '0'"},
             {"siege attackers 21", {{"TW_SIEGE_MAX_ATTACKERS", "21"}}, {}, "TW_SIEGE_MAX_ATTACKERS must be a whole number 1..20, not '21'"},
             {"siege attackers text", {{"TW_SIEGE_MAX_ATTACKERS", "many"}}, {}, "TW_SIEGE_MAX_ATTACKERS must be a whole number 1..20, not 'many'"},
             {"siege defenders 21", {{"TW_SIEGE_MAX_DEFENDERS", "21"}}, {}, "TW_SIEGE_MAX_DEFENDERS must be a whole number 1..20, not '21'"},
             {"plunder pct 4", {{"TW_SIEGE_VAULT_PLUNDER_PCT", "4"}}, {}, "TW_SIEGE_VAULT_PLUNDER_PCT must be a whole number 5..50, not '4'"},
             {"plunder pct 51", {{"TW_SIEGE_VAULT_PLUNDER_PCT", "51"}}, {}, "TW_SIEGE_VAULT_PLUNDER_PCT must be a whole number 5..50, not '51'"},
             {"window start hour 24", {{"TW_SIEGE_WINDOW_START_HOUR", "24"}}, {}, "TW_SIEGE_WINDOW_START_HOUR must be a whole number 0..23, not '24'"},
             {"window start hour -1", {{"TW_SIEGE_WINDOW_START_HOUR", "-1"}}, {}, "TW_SIEGE_WINDOW_START_HOUR must be a whole number 0..23, not '-1'"},
             {"window duration 14", {{"TW_SIEGE_WINDOW_DURATION_MIN", "14"}}, {}, "TW_SIEGE_WINDOW_DURATION_MIN must be a whole number 15..720, not '14'"},
             {"window duration 721", {{"TW_SIEGE_WINDOW_DURATION_MIN", "721"}}, {}, "TW_SIEGE_WINDOW_DURATION_MIN must be a whole number 15..720, not '721'"},
             {"sky beacon inf", {{"TW_SKY_BEACON_INTERVAL_S", "inf"}}, {}, "TW_SKY_BEACON_INTERVAL_S must be a number of seconds, 0 or more (0: off), not 'inf'"},
             {"sky beacon negative", {{"TW_SKY_BEACON_INTERVAL_S", "-600"}}, {}, "TW_SKY_BEACON_INTERVAL_S must be a number of seconds, 0 or more (0: off), not '-600'"},
             {"world chat neither on nor off", {{"TW_WORLD_CHAT_ENABLED", "maybe"}}, {},
              "TW_WORLD_CHAT_ENABLED must be 1, true, on, yes, 0, false, off or no, not 'maybe'"},
             {"ticket lifetime 0", {{"TW_TICKET_MAX_LIFETIME_S", "0"}}, {}, "TW_TICKET_MAX_LIFETIME_S must be a whole number 1..31536000, not '0'"},
             {"ticket lifetime past a year", {{"TW_TICKET_MAX_LIFETIME_S", "31536001"}}, {},
              "TW_TICKET_MAX_LIFETIME_S must be a whole number 1..31536000, not '31536001'"},
             {"origin with a path", {{"TW_WS_ALLOWED_ORIGINS", "https://a.example, https://b.example/"}}, {},
              "TW_WS_ALLOWED_ORIGINS entries must be http[s]://host[:port], not 'https://b.example/'"},
             {"origin without a scheme", {{"TW_WS_ALLOWED_ORIGINS", "a.example"}}, {},
              "TW_WS_ALLOWED_ORIGINS entries must be http[s]://host[:port], not 'a.example'"},
             {"origin with a bad port", {{"TW_WS_ALLOWED_ORIGINS", "http://a.example:0"}}, {},
              "TW_WS_ALLOWED_ORIGINS entries must be http[s]://host[:port], not 'http://a.example:0'"},
             {"backend URL without a scheme", {{"TW_VESK_API_URL", "api.example"}, {"TW_INTERNAL_SECRET", "s"}}, {},
              "TW_VESK_API_URL must be http[s]://host[:port][/path] with a port 1..65535"},
             {"backend URL with a text port", {{"TW_VESK_API_URL", "https://api.example:https"}, {"TW_INTERNAL_SECRET", "s"}}, {},
              "TW_VESK_API_URL must be http[s]://host[:port][/path] with a port 1..65535"},
             {"backend over plain http to another machine", {{"TW_VESK_API_URL", "http://api.example"}, {"TW_INTERNAL_SECRET", "s"}}, {},
              "TW_VESK_API_URL is plain http to another machine: the internal secret would cross the network in clear "
              "(plain http is for a backend on this machine; use https)"},
             {"internal secret with a line break", {{"TW_VESK_API_URL", "https://api.example"}, {"TW_INTERNAL_SECRET", "s\r\nX: y"}}, {},
              "TW_INTERNAL_SECRET must not hold control characters"},
             {"sandbox with a ticket secret", {{"TW_TICKET_SECRET", "k"}}, {"--local-sandbox"},
              "--local-sandbox cannot run with TW_TICKET_SECRET set: unset it" + sandbox_tail},
             {"sandbox with the backend", {{"TW_VESK_API_URL", "http://x"}, {"TW_INTERNAL_SECRET", "s"}}, {"--local-sandbox"},
              "--local-sandbox cannot run with TW_VESK_API_URL, TW_INTERNAL_SECRET set: unset them" + sandbox_tail},
         }) {
        // A refusal comes back inside an ordinary ServerConfig rather than as an exception or an
        // exit, so the caller has to look at refusal before using any other field.
        const ServerConfig cfg = parse_server_config(c.env, c.args);
        EXPECT_EQ(cfg.refusal, c.refusal) << c.name;
        // This matters most for the last two rows, which do pass --local-sandbox: a refused
        // configuration must not come back with the sandbox in effect.
        EXPECT_FALSE(cfg.local_sandbox) << c.name;
    }
    // The counterpart of the row that refuses TW_BOTS=500: with --bots 3 added, the same bad value
    // is replaced before it counts, and the configuration is accepted.
    EXPECT_EQ(parse_server_config({{"TW_BOTS", "500"}}, {"--bots", "3"}).refusal, "") << "--bots overrides TW_BOTS";
    std::vector<std::string> peers;
    // Each turn appends an option and its value, so 64 peers make 128 arguments. Pod ids run from
    // 1 to 64 while host and port stay the same, which shows that a repeated address is no reason
    // to refuse.
    for (int i = 1; i <= 64; ++i) peers.insert(peers.end(), {"--mesh-peer", std::to_string(i) + ":10.0.0.1:4000"});
    EXPECT_EQ(parse_server_config({}, peers).refusal, "") << "64 peers are the most";
    // The same list grows by one more peer. Pod 65 is well inside 1..65535, so the number of peers
    // is the one thing left that can cause the refusal.
    peers.insert(peers.end(), {"--mesh-peer", "65:10.0.0.1:4000"});
    EXPECT_EQ(parse_server_config({}, peers).refusal, "--mesh-peer is given more than 64 times");
}

// The readers differ in how strict they are. parse_leading_int skips leading spaces, takes the
// digits it finds and ignores the rest, so "  42abc" gives 42; parse_whole_number and
// parse_plain_decimal must match the entire text and turn down both "12abc" and " 5". Swapping the
// lenient one in for a strict one would let values with trailing junk through.
TEST(ServerConfig, NumberAndSwitchReaders) {
    bool parsed = true;
    EXPECT_EQ(parse_leading_int("  42abc", &parsed), 42);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(parse_leading_int("-7"), -7);
    // Zero is also a valid number, so the returned 0 alone cannot signal failure; the flag passed
    // by pointer does. The call above leaves the pointer out, which is fine when the caller has no
    // need to know.
    EXPECT_EQ(parse_leading_int("abc", &parsed), 0);
    EXPECT_FALSE(parsed);
    // One text goes to both strict readers. whole_value is looked at only when whole is true, and
    // decimal_value only when decimal is true, so the zeros in refused rows are fillers and not
    // expected results.
    struct Case {
        const char* text;
        bool whole;
        int64_t whole_value;
        bool decimal;
        double decimal_value;
    };
    // Each text the whole-number reader accepts is accepted by the decimal reader too, but not the
    // other way round: "0.25" and ".5" are decimals only. A sign is allowed in front but needs
    // digits after it, and exponents, hexadecimal, "inf" and "nan" are refused by both, although
    // the C library's strtod would take them.
    for (const Case& c : std::initializer_list<Case>{
             {"42", true, 42, true, 42.0},
             {"+7", true, 7, true, 7.0},
             {"-5", true, -5, true, -5.0},
             {"0.25", false, 0, true, 0.25},
             {".5", false, 0, true, 0.5},
             {"", false, 0, false, 0.0},
             {"-", false, 0, false, 0.0},
             {" 5", false, 0, false, 0.0},
             {"5 ", false, 0, false, 0.0},
             {"12abc", false, 0, false, 0.0},
             {"1.2.3", false, 0, false, 0.0},
             {"1e3", false, 0, false, 0.0},
             {"0x10", false, 0, false, 0.0},
             {"inf", false, 0, false, 0.0},
             {"nan", false, 0, false, 0.0},
         }) {
        // No row expects -99, so a reader that reports success without storing a number is caught
        // by the comparison below.
        int64_t w = -99;
        EXPECT_EQ(parse_whole_number(c.text, w), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(w, c.whole_value) << c.text;
        }
        double d = -99.0;
        EXPECT_EQ(parse_plain_decimal(c.text, d), c.decimal) << c.text;
        // After a refusal the output must still hold -99.0, so a default already placed in the
        // variable survives a failed read. Exact comparison of doubles works here because 0.25,
        // 0.5 and small whole numbers have exact binary forms.
        EXPECT_EQ(d, c.decimal ? c.decimal_value : -99.0) << c.text << ": untouched on refusal";
    }
    // 400 nines are close to 10^400, while a double ends near 1.8 * 10^308. The text has the right
    // form, so only a check on the converted value can refuse it; otherwise infinity would pass as
    // a number.
    const std::string many_digits(400, '9');
    double d = -99.0;
    EXPECT_FALSE(parse_plain_decimal(many_digits, d)) << "past a double's range";
    // ok says whether the text is recognised at all, value what it then means; value in a refused
    // row is not an expected result.
    struct Switch {
        const char* text;
        bool ok, value;
    };
    // Letter case is ignored ("ON", "False"), but the word must be complete, so "y" and "truee"
    // are refused. The empty text is refused as well, so the rule that an empty
    // TW_WORLD_CHAT_ENABLED means on cannot come from this reader. The loopback allowance follows
    // a narrower rule, where "yes" and "TRUE" leave it off.
    for (const Switch& c : std::initializer_list<Switch>{
             {"1", true, true}, {"true", true, true}, {"ON", true, true}, {"yes", true, true},
             {"0", true, false}, {"False", true, false}, {"off", true, false}, {"no", true, false},
             {"", false, false}, {"2", false, false}, {"y", false, false}, {"truee", false, false},
         }) {
        // Starting from the opposite of the expected value means a reader that returns true but
        // forgets to write the result fails the check below, for on and off alike.
        bool v = !c.value;
        EXPECT_EQ(parse_switch(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace tw
