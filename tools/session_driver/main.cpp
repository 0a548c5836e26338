// Headless session driver: runs the client session exactly as the client's
// frame does (network poll and snapshot intake, local prediction with input
// in fixed 1/60 s ticks, snapshot playout, telemetry), with scripted controls
// instead of a window, and prints what it saw.
//
//   tw_session_driver --host 127.0.0.1 --port 19720 --seconds 10
//   tw_session_driver --solo [--port P] [--server-bin PATH] --seconds 10
//   tw_session_driver --ws --host 127.0.0.1 --port 19721 --seconds 10   (the server's WebSocket port)
//
// Options: --fps N (frame rate, default 60), --script walk|idle (default walk:
// forward, turning, strafing and a stop in the last second), --name NAME.
// Exit status 0 when the session was welcomed and reached its end.
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/session/control_script.h"
#include "client/session/input_ticks.h"
#include "client/session/session.h"
#include "client/session/session_report.h"
#include "ws_link.h"

namespace {

double mono_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleep_s(double s) {
    if (s <= 0.0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(s);
    ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
}

bool parse_u16(const char* text, uint16_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 65535) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tw::ClientSession s;
    s.launch_path = argc > 0 ? argv[0] : "";
    std::string host = "127.0.0.1";
    uint16_t port = tw::kDefaultGamePort;
    double seconds = 10.0;
    double fps = 60.0;
    tw::ControlScript script = tw::ControlScript::Walk;
    bool solo = false;
    bool ws = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--solo") {
            solo = true;
        } else if (a == "--ws") {
            ws = true;
        } else if (a == "--host" && has_value) {
            host = argv[++i];
        } else if (a == "--port" && has_value) {
            if (!parse_u16(argv[++i], port)) {
                std::fprintf(stderr, "[driver] bad --port\n");
                return 2;
            }
        } else if (a == "--seconds" && has_value) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--fps" && has_value) {
            fps = std::atof(argv[++i]);
        } else if (a == "--script" && has_value) {
            if (!tw::parse_control_script(argv[++i], script)) {
                std::fprintf(stderr, "[driver] --script takes walk, idle or none\n");
                return 2;
            }
        } else if (a == "--server-bin" && has_value) {
            s.server_override = argv[++i];
        } else if (a == "--name" && has_value) {
            s.player_name = argv[++i];
        } else {
            std::fprintf(stderr, "[driver] unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (!(seconds > 0.0 && seconds < 3600.0) || !(fps >= 1.0 && fps <= 1000.0)) {
        std::fprintf(stderr, "[driver] --seconds and --fps out of range\n");
        return 2;
    }
    if (solo) {
        host = "127.0.0.1";
        s.solo = true;
    }
    s.hooks.push_feed = [](const std::string& text, const tw::FeedColour&) {
        std::printf("[feed] %s\n", text.c_str());
        std::fflush(stdout);
    };
    tw::driver::WsLink link;
    if (ws) {
        // The same session over the WebSocket port: connected once the
        // handshake is done, the hello first, as on an ENet connect.
        if (solo || !link.connect(host, port, 5000)) {
            std::fprintf(stderr, "[driver] no WebSocket connection to %s:%u\n", host.c_str(), port);
            return 1;
        }
        s.external_send = [&link](const std::vector<uint8_t>& bytes, bool) { return link.send(bytes); };
        s.connected = true;
        tw::send_hello(s);
    } else {
        if (!tw::init_session_host(s)) {
            std::fprintf(stderr, "[driver] ENet host could not be created\n");
            return 1;
        }
        tw::start_connection_to(s, host, port, solo);
    }
    const auto on_message = [&s](const uint8_t* data, size_t len) { tw::handle_server_packet(s, data, len); };

    tw::HeldControls held;
    tw::PlayoutFrame frame;
    const double start = mono_s();
    double last = start;
    double welcomed_at = -1.0;
    uint64_t inputs_sent = 0;
    int max_ticks_in_frame = 0;
    const double frame_s = 1.0 / fps;
    const double wait_limit_s = 30.0;  // for the welcome
    while (true) {
        const double now = mono_s();
        const double dt = now - last;
        last = now;
        s.clock = now - start;
        s.frame_ms = static_cast<float>(dt * 1000.0);
        if (!ws) {
            tw::poll_network(s, dt);
        } else if (!link.poll(on_message)) {
            s.connected = s.welcomed = false;
        }
        if (s.welcomed && welcomed_at < 0.0) welcomed_at = now;
        if (welcomed_at < 0.0 && now - start > wait_limit_s) break;
        const double t = welcomed_at < 0.0 ? 0.0 : now - welcomed_at;
        if (welcomed_at >= 0.0 && t >= seconds) break;
        float yaw = s.pred.aim_yaw;
        tw::scripted_controls(script, t, seconds, held, yaw);
        if (s.pred.aim_initialised) s.pred.aim_yaw = yaw;
        const int built = tw::run_input_ticks(s, held, dt);
        inputs_sent += static_cast<uint64_t>(built);
        if (built > max_ticks_in_frame) max_ticks_in_frame = built;
        tw::playout_snapshots(s, dt, frame);
        sleep_s(frame_s - (mono_s() - now));
    }

    std::printf("[driver] welcomed=%d player=%llu entity=%llu region=%llu\n", welcomed_at >= 0.0 ? 1 : 0,
                static_cast<unsigned long long>(s.player_id), static_cast<unsigned long long>(s.entity_id),
                static_cast<unsigned long long>(s.region_id));
    std::printf("[driver] local_server_pid=%d\n", static_cast<int>(s.local_server_pid));
    std::printf("[driver] inputs_sent=%llu max_inputs_per_frame=%d\n", static_cast<unsigned long long>(inputs_sent),
                max_ticks_in_frame);
    std::printf("[driver] %s\n", tw::format_session_figures(s).c_str());
    std::fflush(stdout);
    tw::shutdown_session(s);
    return welcomed_at >= 0.0 ? 0 : 1;
}
