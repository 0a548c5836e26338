// The backend stand-in as a program: serves the durable routes on a loopback
// port until SIGINT or SIGTERM, then prints what it applied under each key.
// The shared secret comes from TW_INTERNAL_SECRET (never the command line,
// where other users could read it), the player's ticket from TW_CLIENT_BEARER.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/backend_stand_in/client_routes.h"
#include "tools/backend_stand_in/stand_in.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "[stand-in] bad --port\n");
                return 1;
            }
        } else {
            std::fprintf(stderr, "usage: tw_backend_stand_in [--port N]  (secret in TW_INTERNAL_SECRET, player ticket in TW_CLIENT_BEARER)\n");
            return 1;
        }
    }
    const char* secret = std::getenv("TW_INTERNAL_SECRET");
    if (!secret || !*secret) {
        std::fprintf(stderr, "[stand-in] TW_INTERNAL_SECRET must be set\n");
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    tw::stand_in::StandIn s;
    // The player's routes (pocket crypt, market) answer the ticket in
    // TW_CLIENT_BEARER; without it they answer nobody.
    if (const char* bearer = std::getenv("TW_CLIENT_BEARER"); bearer != nullptr && *bearer != '\0')
        s.client.bearer = bearer;
    // TW_STAND_IN_MARKET=demo: a listing and a lot to trade in.
    if (const char* market = std::getenv("TW_STAND_IN_MARKET"); market != nullptr && std::string(market) == "demo")
        tw::stand_in::seed_demo_market(s.client, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count()));
    if (!s.start(static_cast<uint16_t>(port), secret)) {
        std::fprintf(stderr, "[stand-in] cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("[stand-in] listening on 127.0.0.1:%u\n", static_cast<unsigned>(s.port));
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.stop();
    for (const auto& [id, rec] : s.snapshot()) {
        std::printf("[stand-in] applied %u posted %u %s\n", rec.applied, rec.posts, id.c_str());
    }
    return 0;
}
