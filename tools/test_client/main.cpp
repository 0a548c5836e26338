// tw_test_client: connects headless clients to a running server on this
// machine, says hello, walks them with scripted inputs and reports welcomes,
// snapshots and round-trip times.
//   tw_test_client [--transport enet|ws] [--port 19720] [--ws-port 19721]
//                  [--clients 1] [--seconds 5] [--forward 1] [--right 0] [--yaw 0]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/test_client/test_client.h"

using namespace tw::testclient;

int main(int argc, char** argv) {
    std::string transport = "enet";
    int port = 19720, ws_port = -1, clients = 1;
    double seconds = 5.0;
    float forward = 1.0f, right = 0.0f, yaw = 0.0f;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--transport") transport = v;
        else if (a == "--port") port = std::atoi(v.c_str());
        else if (a == "--ws-port") ws_port = std::atoi(v.c_str());
        else if (a == "--clients") clients = std::atoi(v.c_str());
        else if (a == "--seconds") seconds = std::atof(v.c_str());
        else if (a == "--forward") forward = static_cast<float>(std::atof(v.c_str()));
        else if (a == "--right") right = static_cast<float>(std::atof(v.c_str()));
        else if (a == "--yaw") yaw = static_cast<float>(std::atof(v.c_str()));
        else { std::fprintf(stderr, "[test-client] unknown option %s\n", a.c_str()); return 2; }
    }
    if (port < 1 || port > 65535 || clients < 1 || clients > 512 || !(seconds > 0.0 && seconds < 86400.0)) {
        std::fprintf(stderr, "[test-client] bad port, client count (1..512) or duration\n");
        return 2;
    }
    if (ws_port < 0) ws_port = port + 1;
    const bool ws = transport == "ws";

    std::vector<std::unique_ptr<EnetClient>> enet;
    std::vector<std::unique_ptr<WsClient>> wsc;
    for (int i = 0; i < clients; ++i) {
        if (ws) {
            auto c = std::make_unique<WsClient>();
            if (!c->connect("127.0.0.1", static_cast<uint16_t>(ws_port), 3000)) {
                std::fprintf(stderr, "[test-client] client %d: WebSocket connect failed\n", i);
            }
            wsc.push_back(std::move(c));
        } else {
            auto c = std::make_unique<EnetClient>();
            if (!c->open("127.0.0.1", static_cast<uint16_t>(port))) {
                std::fprintf(stderr, "[test-client] client %d: ENet open failed\n", i);
            }
            enet.push_back(std::move(c));
        }
    }
    auto report_of = [&](int i) -> ClientReport& { return ws ? wsc[i]->report : enet[i]->report; };
    std::vector<bool> hello_sent(static_cast<size_t>(clients), false);
    std::vector<uint32_t> seq(static_cast<size_t>(clients), 0);
    const int64_t start = now_ms();
    int64_t next_input = start, next_ping = start;
    while (now_ms() - start < static_cast<int64_t>(seconds * 1000.0)) {
        for (int i = 0; i < clients; ++i) {
            if (ws) wsc[i]->service(0); else enet[i]->service(0);
        }
        const int64_t t = now_ms();
        if (t >= next_input) {
            next_input += 16;
            for (int i = 0; i < clients; ++i) {
                ClientReport& r = report_of(i);
                if (r.welcomes == 0 || r.closed) continue;
                if (!hello_sent[i]) {
                    hello_sent[i] = true;
                    const auto h = make_hello("bot" + std::to_string(i));
                    if (ws) wsc[i]->send(h); else enet[i]->send(h, true);
                }
                const auto in = make_input(r, ++seq[i], forward, right, yaw);
                if (ws) wsc[i]->send(in); else enet[i]->send(in, false);
            }
        }
        if (ws && t >= next_ping) {
            next_ping += 500;
            for (auto& c : wsc) if (c->is_open()) c->send_ping();
        }
        struct timespec ts{0, 1'000'000};
        nanosleep(&ts, nullptr);
    }
    const double secs = static_cast<double>(now_ms() - start) / 1000.0;
    uint64_t welcomed = 0, snaps = 0, snap_bytes = 0;
    double rtt_sum = 0.0, rtt_max = 0.0;
    uint64_t rtt_n = 0;
    for (int i = 0; i < clients; ++i) {
        const ClientReport& r = report_of(i);
        std::printf("[test-client] client %d: player %llu skeleton %llu welcomes %u snapshots %llu (%.1f/s) "
                    "pos (%.2f, %.2f) -> (%.2f, %.2f) rtt avg %.1f ms max %.1f ms%s\n",
                    i, static_cast<unsigned long long>(r.player_id), static_cast<unsigned long long>(r.skeleton_id),
                    r.welcomes, static_cast<unsigned long long>(r.snapshots), static_cast<double>(r.snapshots) / secs,
                    r.first_pos.x, r.first_pos.z, r.last_pos.x, r.last_pos.z,
                    r.rtt_samples ? r.rtt_sum_ms / static_cast<double>(r.rtt_samples) : 0.0, r.rtt_max_ms,
                    r.closed ? " (closed by server)" : "");
        welcomed += r.welcomes > 0 ? 1 : 0;
        snaps += r.snapshots;
        snap_bytes += r.snapshot_bytes;
        rtt_sum += r.rtt_sum_ms;
        rtt_n += r.rtt_samples;
        if (r.rtt_max_ms > rtt_max) rtt_max = r.rtt_max_ms;
    }
    // The rate is per welcomed client: a refused client never gets a snapshot.
    std::printf("[test-client] %llu/%d welcomed, %.1f snapshots/s per client (%.0f bytes each), rtt avg %.1f ms max %.1f ms\n",
                static_cast<unsigned long long>(welcomed), clients,
                welcomed ? static_cast<double>(snaps) / secs / static_cast<double>(welcomed) : 0.0, snaps ? static_cast<double>(snap_bytes) / static_cast<double>(snaps) : 0.0, rtt_n ? rtt_sum / static_cast<double>(rtt_n) : 0.0, rtt_max);
    for (auto& c : enet) c->disconnect(200);
    for (auto& c : wsc) c->close();
    return welcomed == static_cast<uint64_t>(clients) ? 0 : 1;
}
