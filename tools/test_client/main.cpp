// tw_test_client: connects headless clients to a running server on this
// machine, says hello, walks them with scripted inputs and reports welcomes,
// snapshots and round-trip times.
//   tw_test_client [--transport enet|ws] [--port 19720] [--ws-port 19721]
//                  [--clients 1] [--seconds 5] [--forward 1] [--right 0] [--yaw 0]
//                  [--waves 0] [--quiet 0]
// --waves S: every S seconds a third of the clients leave and as many new
// ones join (joining and leaving in waves, for the memory of a long run).
// --quiet 1: only the summary line, not one line per client.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/test_client/test_client.h"

using namespace tw::testclient;

namespace {

// One connection over either transport, with its own input sequence.
struct Client {
    // Exactly one of the two pointers is set, by open_client, and the methods below pick the
    // transport by testing ws first.
    std::unique_ptr<EnetClient> enet;
    std::unique_ptr<WsClient> ws;
    bool hello_sent = false;
    uint32_t seq = 0;
    // Start of this client's own rate window, so a client that joins in a late wave isn't measured
    // over the whole run.
    int64_t joined_ms = 0;
    ClientReport& report() { return ws ? ws->report : enet->report; }
    void service() {
        if (ws) ws->service(0);
        else enet->service(0);
    }
    // The reliable flag only matters to ENet; a WebSocket runs over TCP, which already delivers
    // everything in order.
    void send(const std::vector<uint8_t>& m, bool reliable) {
        if (ws) ws->send(m);
        else enet->send(m, reliable);
    }
};

// Returns a client even when connecting fails: the slot stays in the list with an empty report and
// counts as not welcomed. The WebSocket handshake is finished on return, while ENet has only
// started connecting and needs the main loop's service() calls.
Client open_client(bool ws, int port, int ws_port, int index) {
    Client c;
    c.joined_ms = now_ms();
    if (ws) {
        c.ws = std::make_unique<WsClient>();
        if (!c.ws->connect("127.0.0.1", static_cast<uint16_t>(ws_port), 3000)) {
            std::fprintf(stderr, "[test-client] client %d: WebSocket connect failed\n", index);
        }
    } else {
        c.enet = std::make_unique<EnetClient>();
        if (!c.enet->open("127.0.0.1", static_cast<uint16_t>(port))) {
            std::fprintf(stderr, "[test-client] client %d: ENet open failed\n", index);
        }
    }
    return c;
}

// Leaves without waiting for an answer, so that a wave doesn't stall the clients that stay.
void close_client(Client& c) {
    if (c.ws) c.ws->close();
    else if (c.enet) c.enet->disconnect_now();
}

}  // namespace

int main(int argc, char** argv) {
    std::string transport = "enet";
    int port = 19720, ws_port = -1, clients = 1, quiet = 0;
    double seconds = 5.0, waves = 0.0;
    float forward = 1.0f, right = 0.0f, yaw = 0.0f;
    // Arguments are read in pairs, a name and then its value, hence the step of two.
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
        else if (a == "--waves") waves = std::atof(v.c_str());
        else if (a == "--quiet") quiet = std::atoi(v.c_str());
        else { std::fprintf(stderr, "[test-client] unknown option %s\n", a.c_str()); return 2; }
    }
    // The ranges are written as !(inside) because a NaN fails every comparison and so is refused
    // too. Text that isn't a number parses as 0, which the port, client and duration checks turn
    // away.
    if (port < 1 || port > 65535 || clients < 1 || clients > 512 || !(seconds > 0.0 && seconds < 86400.0) ||
        !(waves >= 0.0 && waves < 86400.0)) {
        std::fprintf(stderr, "[test-client] bad port, client count (1..512), duration or wave period\n");
        return 2;
    }
    if (ws_port < 0) ws_port = port + 1;
    const bool ws = transport == "ws";

    std::vector<Client> cs;
    for (int i = 0; i < clients; ++i) cs.push_back(open_client(ws, port, ws_port, i));
    const int64_t start = now_ms();
    int64_t next_input = start, next_ping = start;
    // -1 means no waves; the loop tests for next_wave >= 0 before comparing times.
    int64_t next_wave = waves > 0.0 ? start + static_cast<int64_t>(waves * 1000.0) : -1;
    uint64_t wave = 0, joins = static_cast<uint64_t>(clients), left_welcomed = 0;
    while (now_ms() - start < static_cast<int64_t>(seconds * 1000.0)) {
        for (Client& c : cs) c.service();
        const int64_t t = now_ms();
        if (next_wave >= 0 && t >= next_wave) {
            // Counted from the planned time and not from t, so a late pass doesn't shift the waves
            // after it.
            next_wave += static_cast<int64_t>(waves * 1000.0);
            // A third leaves; as many new clients join in their places.
            for (int i = static_cast<int>(wave % 3); i < clients; i += 3) {
                // The report must be read before the slot is overwritten, since the new client
                // starts with an empty one.
                left_welcomed += cs[static_cast<size_t>(i)].report().welcomes > 0 ? 1 : 0;
                close_client(cs[static_cast<size_t>(i)]);
                cs[static_cast<size_t>(i)] = open_client(ws, port, ws_port, i);
                ++joins;
            }
            // The wave number modulo 3 picks the first slot to replace. With 6 clients the waves
            // renew slots 0 and 3, then 1 and 4, then 2 and 5, so three waves renew them all.
            ++wave;
            uint64_t welcomed = 0;
            for (Client& c : cs) welcomed += c.report().welcomes > 0 ? 1 : 0;
            std::printf("[test-client] wave %llu at %.0f s: %llu joins so far, %llu of %d welcomed before the wave\n",
                        static_cast<unsigned long long>(wave), static_cast<double>(t - start) / 1000.0,
                        static_cast<unsigned long long>(joins), static_cast<unsigned long long>(welcomed), clients);
            std::fflush(stdout);
        }
        if (t >= next_input) {
            // One round of inputs about every 16 ms. After a stall the deadline lies in the past,
            // and the following passes each send one round until it has caught up.
            next_input += 16;
            for (size_t i = 0; i < cs.size(); ++i) {
                Client& c = cs[i];
                ClientReport& r = c.report();
                // An input carries the region and arrival count from the welcome, so nothing is
                // sent before one has come.
                if (r.welcomes == 0 || r.closed) continue;
                if (!c.hello_sent) {
                    c.hello_sent = true;
                    c.send(make_hello("bot" + std::to_string(i)), true);
                }
                // The sequence belongs to the client and its first input has number 1; a
                // replacement client starts over. Inputs go unreliably because the next one
                // follows shortly.
                c.send(make_input(r, ++c.seq, forward, right, yaw), false);
            }
        }
        // Only WebSocket clients need pings of their own; EnetClient::service() samples the round
        // trip that ENet measures itself.
        if (ws && t >= next_ping) {
            next_ping += 500;
            for (Client& c : cs)
                if (c.ws->is_open()) c.ws->send_ping();
        }
        // service(0) returns at once, so without this 1 ms pause the loop would keep a core busy.
        struct timespec ts{0, 1'000'000};
        nanosleep(&ts, nullptr);
    }
    const int64_t end = now_ms();
    uint64_t welcomed = 0, snaps = 0, snap_bytes = 0;
    // rate_min starts above any real rate so that the first welcomed client sets it; with none
    // welcomed the summary prints 0 instead.
    double rtt_sum = 0.0, rtt_max = 0.0, rate_min = 1e9, rate_sum = 0.0;
    uint64_t rtt_n = 0;
    for (int i = 0; i < clients; ++i) {
        Client& c = cs[static_cast<size_t>(i)];
        const ClientReport& r = c.report();
        // A client that joined 4 s into a 10 s run and got 180 snapshots is rated at 180 / 6 = 30
        // per second, not 18.
        const double secs = static_cast<double>(end - c.joined_ms) / 1000.0;
        const double rate = static_cast<double>(r.snapshots) / secs;
        if (!quiet) {
            std::printf("[test-client] client %d: player %llu skeleton %llu welcomes %u snapshots %llu (%.1f/s) "
                        "pos (%.2f, %.2f) -> (%.2f, %.2f) rtt avg %.1f ms max %.1f ms%s\n",
                        i, static_cast<unsigned long long>(r.player_id),
                        static_cast<unsigned long long>(r.skeleton_id), r.welcomes,
                        static_cast<unsigned long long>(r.snapshots), rate, r.first_pos.x, r.first_pos.z,
                        r.last_pos.x, r.last_pos.z,
                        r.rtt_samples ? r.rtt_sum_ms / static_cast<double>(r.rtt_samples) : 0.0, r.rtt_max_ms,
                        r.closed ? " (closed by server)" : "");
        }
        // Clients without a welcome stay out of the snapshot figures, or they would pull the
        // average and the minimum down.
        if (r.welcomes > 0) {
            ++welcomed;
            rate_min = std::min(rate_min, rate);
            rate_sum += rate;
            snaps += r.snapshots;
            snap_bytes += r.snapshot_bytes;
        }
        // Sums and sample counts are pooled, so each sample weighs the same: one of 100 ms and
        // nine of 10 ms average 19 ms.
        rtt_sum += r.rtt_sum_ms;
        rtt_n += r.rtt_samples;
        if (r.rtt_max_ms > rtt_max) rtt_max = r.rtt_max_ms;
    }
    const double secs = static_cast<double>(end - start) / 1000.0;
    const double per_client = welcomed ? rate_sum / static_cast<double>(welcomed) : 0.0;
    const double mean_bytes = snaps ? static_cast<double>(snap_bytes) / static_cast<double>(snaps) : 0.0;
    if (waves > 0.0) {
        std::printf("[test-client] %llu joins in %llu waves, %llu left after their welcome\n",
                    static_cast<unsigned long long>(joins), static_cast<unsigned long long>(wave),
                    static_cast<unsigned long long>(left_welcomed));
    }
    std::printf("[test-client] %llu/%d welcomed, %.1f snapshots/s per client (min %.1f), %.0f bytes each, "
                "%.0f KB/s per client, rtt avg %.1f ms max %.1f ms over %.1f s\n",
                static_cast<unsigned long long>(welcomed), clients, per_client, welcomed ? rate_min : 0.0, mean_bytes,
                per_client * mean_bytes / 1024.0, rtt_n ? rtt_sum / static_cast<double>(rtt_n) : 0.0, rtt_max, secs);
    // Comes after the summary because each ENet client may wait up to 200 ms for its disconnect to
    // be acknowledged.
    for (Client& c : cs) {
        if (c.enet) c.enet->disconnect(200);
        if (c.ws) c.ws->close();
    }
    // Success means that every client now in a slot was welcomed; those that left in a wave are
    // not considered.
    return welcomed == static_cast<uint64_t>(clients) ? 0 : 1;
}
