#include "server/main/server_config.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw {
namespace {

struct PortCase {
    const char* name;
    EnvMap env;
    std::vector<std::string> args;
    uint16_t game, ws, rtc;
};

TEST(ServerConfig, PortsFromEnvironmentAndArguments) {
    for (const PortCase& c : std::initializer_list<PortCase>{
             {"defaults", {}, {}, 19720, 19721, 19722},
             {"bare number", {}, {"20000"}, 20000, 20001, 20002},
             {"explicit ws port kept by a later port", {}, {"--ws-port", "30000", "--port", "20000"}, 20000, 30000, 20002},
             {"TW_PORT above range ignored", {{"TW_PORT", "70000"}}, {}, 19720, 19721, 19722},
             {"TW_PORT moves all three", {{"TW_PORT", "21000"}}, {}, 21000, 21001, 21002},
             {"TW_WS_PORT 0 turns ws off", {{"TW_WS_PORT", "0"}}, {}, 19720, 0, 19722},
             {"TW_WS_PORT negative rejected", {{"TW_WS_PORT", "-5"}}, {}, 19720, 19721, 19722},
             {"options override the environment", {{"TW_PORT", "21000"}}, {"--port", "22000"}, 22000, 22001, 22002},
             {"TW_WS_PORT stays against --port", {{"TW_WS_PORT", "25000"}}, {"--port", "22000"}, 22000, 25000, 22002},
             {"--port 65535 with its own ws port", {}, {"--ws-port", "30000", "--port", "65535"}, 65535, 30000, 1},
             {"--port 65534", {}, {"--port", "65534"}, 65534, 65535, 0},
         }) {
        const ServerConfig cfg = parse_server_config(c.env, c.args);
        EXPECT_EQ(cfg.refusal, "") << c.name;
        EXPECT_EQ(cfg.game_port, c.game) << c.name;
        EXPECT_EQ(cfg.ws_port, c.ws) << c.name;
        EXPECT_EQ(cfg.rtc_port, c.rtc) << c.name;
    }
}

TEST(ServerConfig, ClampsAndFlags) {
    struct Case {
        const char* name;
        EnvMap env;
        std::vector<std::string> args;
        bool (*check)(const ServerConfig&);
    };
    for (const Case& c : std::initializer_list<Case>{
             {"island workers clamp high", {}, {"--island-workers", "40"}, [](const ServerConfig& s) { return s.island_workers == 16; }},
             {"island workers clamp low", {}, {"--island-workers", "0"}, [](const ServerConfig& s) { return s.island_workers == 1; }},
             {"net threads default", {}, {}, [](const ServerConfig& s) { return s.net_threads == 1; }},
             {"net threads clamp high", {}, {"--net-threads", "9"}, [](const ServerConfig& s) { return s.net_threads == 4; }},
             {"net threads clamp low", {}, {"--net-threads", "-2"}, [](const ServerConfig& s) { return s.net_threads == 1; }},
             {"TW_BOTS negative becomes 0", {{"TW_BOTS", "-3"}}, {}, [](const ServerConfig& s) { return s.bots == 0; }},
             {"--bots 64 is the most", {}, {"--bots", "64"}, [](const ServerConfig& s) { return s.bots == 64 && s.refusal.empty(); }},
             {"siege attackers 0 -> 1", {{"TW_SIEGE_MAX_ATTACKERS", "0"}}, {}, [](const ServerConfig& s) { return s.siege_max_attackers == 1; }},
             {"siege attackers 99 -> 20", {{"TW_SIEGE_MAX_ATTACKERS", "99"}}, {}, [](const ServerConfig& s) { return s.siege_max_attackers == 20; }},
             {"siege attackers text keeps 20", {{"TW_SIEGE_MAX_ATTACKERS", "many"}}, {}, [](const ServerConfig& s) { return s.siege_max_attackers == 20; }},
             {"plunder pct clamps to 5..50", {{"TW_SIEGE_VAULT_PLUNDER_PCT", "1"}}, {}, [](const ServerConfig& s) { return s.siege_vault_plunder_pct == 5; }},
             {"window duration clamps to 720", {{"TW_SIEGE_WINDOW_DURATION_MIN", "9999"}}, {}, [](const ServerConfig& s) { return s.siege_window_duration_min == 720; }},
             {"window mode always_open", {{"TW_SIEGE_WINDOW_MODE", "always_open"}}, {}, [](const ServerConfig& s) { return s.siege_window_mode == 2; }},
             {"window mode other text", {{"TW_SIEGE_WINDOW_MODE", "x"}}, {}, [](const ServerConfig& s) { return s.siege_window_mode == 0; }},
             {"mercs outside 1..12 ignored", {{"TW_MAX_MERCS_PER_HUMAN", "13"}}, {}, [](const ServerConfig& s) { return s.max_mercs_per_human == 0; }},
             {"mercs 5", {{"TW_MAX_MERCS_PER_HUMAN", "5"}}, {}, [](const ServerConfig& s) { return s.max_mercs_per_human == 5; }},
             {"sky beacon 0 stays off", {{"TW_SKY_BEACON_INTERVAL_S", "0"}}, {}, [](const ServerConfig& s) { return s.sky_beacon_interval_s == 0.0; }},
             {"sky beacon inf refused", {{"TW_SKY_BEACON_INTERVAL_S", "inf"}}, {}, [](const ServerConfig& s) { return s.sky_beacon_interval_s == 0.0; }},
             {"sky beacon 600", {{"TW_SKY_BEACON_INTERVAL_S", "600"}}, {}, [](const ServerConfig& s) { return s.sky_beacon_interval_s == 600.0; }},
             {"sandbox effective", {}, {"--local-sandbox"}, [](const ServerConfig& s) { return s.local_sandbox && s.metrics_allow_loopback; }},
             {"sandbox with a ticket secret is no sandbox", {{"TW_TICKET_SECRET", "k"}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return s.sandbox_asked && !s.local_sandbox && !s.refusal.empty(); }},
             {"empty secrets do not count", {{"TW_TICKET_SECRET", ""}, {"TW_VESK_API_URL", ""}}, {"--local-sandbox"},
              [](const ServerConfig& s) { return s.local_sandbox && s.refusal.empty(); }},
             {"allow loopback overrides", {{"TW_METRICS_ALLOW_LOOPBACK", "no"}}, {"--local-sandbox"}, [](const ServerConfig& s) { return !s.metrics_allow_loopback; }},
             {"world chat empty turns on", {{"TW_WORLD_CHAT_ENABLED", ""}}, {}, [](const ServerConfig& s) { return s.world_chat == 1; }},
             {"world chat off", {{"TW_WORLD_CHAT_ENABLED", "off"}}, {}, [](const ServerConfig& s) { return s.world_chat == 0; }},
             {"world chat unset", {}, {}, [](const ServerConfig& s) { return s.world_chat == -1; }},
             {"world id empty keeps default", {{"TW_WORLD_ID", ""}}, {}, [](const ServerConfig& s) { return s.world_id == "world-1"; }},
             {"duration junk is 0", {}, {"--duration", "soon"}, [](const ServerConfig& s) { return s.duration_s == 0.0; }},
             {"duration 2.5", {}, {"--duration", "2.5"}, [](const ServerConfig& s) { return s.duration_s == 2.5; }},
             {"pod id negative is 0", {}, {"--mesh-pod-id", "-4"}, [](const ServerConfig& s) { return s.pod_id == 0; }},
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
                  return s.mesh_key.size() == 32 && s.mesh_key.find("0123456789abcdef") == std::string::npos &&
                         s.mesh_key == mesh_key_from_internal_secret("0123456789abcdef") &&
                         s.mesh_key != mesh_key_from_internal_secret("0123456789abcdeF");
              }},
             {"ticket lifetime default a day", {}, {}, [](const ServerConfig& s) { return s.ticket_max_lifetime_s == 86400; }},
             {"ticket lifetime configurable", {{"TW_TICKET_MAX_LIFETIME_S", "3600"}}, {},
              [](const ServerConfig& s) { return s.ticket_max_lifetime_s == 3600; }},
             {"ticket lifetime 0 keeps the default", {{"TW_TICKET_MAX_LIFETIME_S", "0"}}, {},
              [](const ServerConfig& s) { return s.ticket_max_lifetime_s == 86400; }},
             {"allowed origins split", {{"TW_WS_ALLOWED_ORIGINS", "https://a.example, https://b.example,"}}, {},
              [](const ServerConfig& s) { return s.allowed_origins == std::vector<std::string>{"https://a.example", "https://b.example"}; }},
             {"exit when empty", {}, {"--exit-when-empty"}, [](const ServerConfig& s) { return s.exit_when_empty; }},
         }) {
        EXPECT_TRUE(c.check(parse_server_config(c.env, c.args))) << c.name;
    }
}

// Every configuration start-up must refuse, with the one reason it prints.
TEST(ServerConfig, RefusedConfigurations) {
    struct Case {
        const char* name;
        EnvMap env;
        std::vector<std::string> args;
        std::string refusal;
    };
    const std::string sandbox_tail = " for a loopback-only sandbox, or drop --local-sandbox for a public server";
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
              "TW_BOTS must be 0..64 (the rest of the region is for players)"},
             {"sandbox with a ticket secret", {{"TW_TICKET_SECRET", "k"}}, {"--local-sandbox"},
              "--local-sandbox cannot run with TW_TICKET_SECRET set: unset it" + sandbox_tail},
             {"sandbox with the backend", {{"TW_VESK_API_URL", "http://x"}, {"TW_INTERNAL_SECRET", "s"}}, {"--local-sandbox"},
              "--local-sandbox cannot run with TW_VESK_API_URL, TW_INTERNAL_SECRET set: unset them" + sandbox_tail},
         }) {
        const ServerConfig cfg = parse_server_config(c.env, c.args);
        EXPECT_EQ(cfg.refusal, c.refusal) << c.name;
        EXPECT_FALSE(cfg.local_sandbox) << c.name;
    }
    EXPECT_EQ(parse_server_config({{"TW_BOTS", "500"}}, {"--bots", "3"}).refusal, "") << "--bots overrides TW_BOTS";
}

TEST(ServerConfig, LeadingNumbers) {
    bool parsed = true;
    EXPECT_EQ(parse_leading_int("  42abc", &parsed), 42);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(parse_leading_int("-7"), -7);
    EXPECT_EQ(parse_leading_int("abc", &parsed), 0);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parse_leading_double("nan", &parsed), 0.0);
}

}  // namespace
}  // namespace tw
