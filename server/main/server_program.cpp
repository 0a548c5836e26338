#include "server/main/server_program.h"

#include <enet/enet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/hub/sessions/session_tickets.h"
#include "server/main/backend_bridge.h"
#include "server/main/enet_admission.h"
#include "server/main/enet_thread.h"
#include "server/main/hub_delivery.h"
#include "server/main/input_pacer.h"
#include "server/main/client_dispatch.h"
#include "server/main/datagram_batch.h"
#include "shared/base/log_text.h"
#include "server/main/peer_conduct.h"
#include "server/main/refusal_tally.h"
#include "server/main/rtc_server.h"
#include "server/main/server_telemetry.h"
#include "server/main/snapshot_packets.h"
#include "server/main/telemetry_endpoints.h"
#include "server/main/tick_close.h"
#include "server/main/tick_loop.h"
#include "server/main/tick_incident.h"
#include "server/main/ws_server.h"
#include "server/main/ws_thread.h"
#include "server/mesh/mesh_control.h"
#include "server/sync/vesk_sync_worker.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/wire.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

std::atomic<int> g_running{1};

void on_signal(int) { g_running.store(0); }

namespace {

constexpr size_t kPeerLimit = 128;
constexpr size_t kChannelCount = 2;
constexpr uint8_t kChannelSnapshots = 0;   // snapshots and voice, unreliable
constexpr uint8_t kChannelReliable = 1;
constexpr size_t kMaxSnapshotCombatants = 64;
constexpr double kExitWhenEmptyGrace_s = 10.0;
constexpr int kEnetShutdownFlush_ms = 250;  // how long disconnects may wait for their acknowledgements
constexpr size_t kEnetMaxPacketBytes = 262144;   // also bounds our own snapshots (about 20 KB at 64 combatants)
constexpr size_t kEnetMaxWaitingBytes = 262144;  // per peer, of messages not yet taken
constexpr uint32_t kTelemetryLogEvery_ticks = 3600;   // one "[net-telemetry]" line a minute
constexpr size_t kMeshSecretMinBytes = 16;
constexpr const char* kCutOffCloseReason = "malformed or excess messages";  // the WebSocket close of a cut-off client
constexpr uint32_t kMeshControlEveryTicks = 30;        // hub ticks between reads of the control file

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Server {
    explicit Server(const ServerConfig& c) : cfg(c), hub(c.bots) {}

    // An admitted ENet player and its link as last measured.
    struct EnetPlayer {
        uint64_t player = 0;
        EnetLinkSample link{};
    };

    const ServerConfig& cfg;
    RefusalTally refusals;
    // Declared before the network thread, which returns its buffers while it
    // shuts down (members are destroyed in reverse order).
    SnapshotPacketPool snapshot_packets;
    // Each owns one ENet host on the game port; connection ids say which.
    std::vector<std::unique_ptr<EnetThread>> nets;
    std::vector<EnetInbound> enet_inbound;
    WsThread ws;  // owns the WebSocket sockets on its own thread
    InputPacer input_pacer;  // client inputs waiting for their tick
    bool ws_started = false;
    RtcServer rtc;
    bool rtc_started = false;
    // The pod mesh: declared before the hub, so the hub goes first and the bus
    // (which stops with it) before the quadtree.
    ElasticQuadtreeMesh mesh;
    std::unique_ptr<MeshHaloBus> halo;
    RegionManager hub;
    VeskSyncWorker sync;
    BackendBridge bridge;
    std::unordered_map<uint32_t, EnetPlayer> enet_players;  // by connection id
    std::unordered_map<uint32_t, uint64_t> ws_players;
    // The same links by player id, kept with the two maps above: replies,
    // voice frames and events find their player's connection in one lookup
    // instead of a walk over every connection.
    std::unordered_map<uint64_t, uint32_t> enet_conn_of_player;
    std::unordered_map<uint64_t, uint32_t> ws_conn_of_player;
    struct LinkRegion {
        uint32_t conn = 0;
        uint64_t region = 0;
        bool web = false;  // a WebSocket link, else ENet
    };
    std::vector<LinkRegion> link_regions;  // reused: see note_link_regions
    std::unordered_map<uint32_t, uint16_t> ws_rtt;
    // How each admitted player's client behaves (peer_conduct.h), kept from
    // admission to departure, and what the dispatcher turned away.
    std::unordered_map<uint64_t, PeerConduct> conduct;
    MessageRefusalCounts message_refusals;
    uint64_t next_player_id = 1;
    bool had_player = false;
    double sky_beacon_timer = 0.0;       // seconds since the last timed sky beacon
    uint64_t sky_beacon_counter = 0;
    std::vector<WsEvent> ws_events;
    std::vector<RtcEvent> rtc_events;
    // Snapshot sending, reused every tick: the hub builds every client's
    // snapshot at once; ENet's go to the network thread as packets over
    // pooled buffers, without a copy.
    std::vector<RegionManager::SnapshotRequest> snapshot_requests;
    std::vector<SnapshotPacketPool::Buffer*> snapshot_enet_buffers;
    std::vector<uint32_t> snapshot_enet_conns;
    std::vector<uint32_t> snapshot_ws_conns;
    std::vector<std::vector<uint8_t>> snapshot_ws_buffers;
    TickSchedule schedule;
    TickTimeHistogram tick_times;
    TickTimeHistogram snapshot_times;  // the snapshot part of each tick
    TickIncidentLog slow_ticks;        // ticks over budget, told once per incident
    TickTimeHistogram snapshot_build_times;  // of it: building and encoding
    TickTimeHistogram snapshot_send_times;   // of it: handing to the network thread and the WebSocket
    telemetry::ServerTelemetryTracker telemetry;
    uint32_t telemetry_log_ticks = 0;
    MetricsAccess metrics;

    void send_to_player(uint64_t player, const std::vector<uint8_t>& msg);
    void broadcast_to_region(uint64_t region, const std::vector<uint8_t>& msg);
    void note_link_regions();
    void send_to_region_links(uint64_t region, const std::vector<uint8_t>& msg);
    EnetThread& net_of(uint32_t conn) { return *nets[(conn - 1) % nets.size()]; }
    void publish_all() {
        for (auto& n : nets) n->publish();
        if (ws_started) ws.publish();
    }
    void admit_enet(uint32_t conn);
    void service_enet();
    void handle_enet_events();
    void service_ws();
    void admit_ws(uint32_t conn);
    void apply_exit_when_empty();
    void service_network();
    void dispatch_client_message(uint64_t player, const uint8_t* data, size_t len, uint16_t rtt_ms);
    void judge_transport_refusal(uint64_t player, MsgType kind, DispatchRefusal refusal);
    void cut_off(uint64_t player);
    void forget_player(uint64_t player);
    void send_voice(uint64_t listener, const VoiceFrameMsg& frame);
    void run_tick(int64_t t_tick);
    void note_tick_phases_of(int64_t t_tick, int64_t t_inputs, int64_t t_step, int64_t t_sync, int64_t t_deliver,
                             int64_t t_snapshots, int64_t t_end);
    void run_sky_beacon_timer();
    void send_snapshots();
    void deliver_hub_output();
    void shut_down_transports();
    telemetry::ServerTelemetrySnapshot build_telemetry_snapshot() const;
    void log_telemetry_when_due();
};

// ---- delivery ----

void Server::send_to_player(uint64_t player, const std::vector<uint8_t>& msg) {
    if (auto e = enet_conn_of_player.find(player); e != enet_conn_of_player.end()) {
        const uint32_t conn = e->second;
        telemetry.record_tx(msg.size());
        net_of(conn).send_copy(conn, kChannelReliable, msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE);
        return;
    }
    if (!ws_started) return;
    if (auto w = ws_conn_of_player.find(player); w != ws_conn_of_player.end()) {
        const uint32_t conn = w->second;
        telemetry.record_tx(msg.size());
        if (rtc_started && rtc.send_reliable(conn, msg.data(), msg.size())) return;
        ws.send(conn, msg.data(), msg.size());
    }
}

void Server::broadcast_to_region(uint64_t region, const std::vector<uint8_t>& msg) {
    note_link_regions();
    send_to_region_links(region, msg);
}

// Every link's region, in the order of the maps (ENet, then WebSocket when
// running); nothing that sends changes a player's region, so one lookup per
// link serves any number of broadcasts in a row.
void Server::note_link_regions() {
    link_regions.clear();
    for (const auto& [conn, p] : enet_players) link_regions.push_back({conn, hub.player_region(p.player), false});
    if (!ws_started) return;
    for (const auto& [conn, id] : ws_players) link_regions.push_back({conn, hub.player_region(id), true});
}

void Server::send_to_region_links(uint64_t region, const std::vector<uint8_t>& msg) {
    for (const LinkRegion& l : link_regions) {
        if (l.region != region) continue;
        telemetry.record_tx(msg.size());
        if (!l.web) {
            net_of(l.conn).send_copy(l.conn, kChannelReliable, msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE);
            continue;
        }
        if (rtc_started && rtc.send_reliable(l.conn, msg.data(), msg.size())) continue;
        ws.send(l.conn, msg.data(), msg.size());
    }
}

// ---- admission ----

void Server::admit_enet(uint32_t conn) {
    const uint64_t player = next_player_id++;
    const WelcomeMsg w = hub.add_player(player, 1, nullptr, true);
    if (w.skeleton_id == 0) {
        hub.remove_player(player);
        net_of(conn).disconnect(conn);
        std::printf("[server] UDP peer rejected (region full)\n");
        std::fflush(stdout);
        return;
    }
    enet_players[conn] = EnetPlayer{player, {}};
    enet_conn_of_player[player] = conn;
    conduct[player] = PeerConduct{};
    const std::vector<uint8_t> bytes = serialize_welcome(w);
    telemetry.record_tx(bytes.size());
    net_of(conn).send_copy(conn, kChannelReliable, bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    std::printf("[server] UDP player %llu joined region %llu -> skeleton %llu\n",
                static_cast<unsigned long long>(player), static_cast<unsigned long long>(w.region_id),
                static_cast<unsigned long long>(w.skeleton_id));
    std::fflush(stdout);
    had_player = true;
}

void Server::admit_ws(uint32_t conn) {
    const uint64_t player = next_player_id++;
    const WelcomeMsg w = hub.add_player(player, 1, nullptr, true);
    if (w.skeleton_id == 0) {
        hub.remove_player(player);
        std::printf("[server] Web peer rejected (region full)\n");
        std::fflush(stdout);
        // The browser learns why instead of waiting on a silent socket.
        ws.close_with_reason(conn, kWsCloseTryAgainLater, "region full");
        return;
    }
    ws_players[conn] = player;
    ws_conn_of_player[player] = conn;
    ws_rtt[conn] = 0;
    conduct[player] = PeerConduct{};
    const std::vector<uint8_t> bytes = serialize_welcome(w);
    telemetry.record_tx(bytes.size());
    ws.send(conn, bytes.data(), bytes.size());
    std::printf("[server] Web player %llu joined region %llu -> skeleton %llu\n",
                static_cast<unsigned long long>(player), static_cast<unsigned long long>(w.region_id),
                static_cast<unsigned long long>(w.skeleton_id));
    std::fflush(stdout);
    had_player = true;
}

void Server::apply_exit_when_empty() {
    if (cfg.exit_when_empty && had_player && enet_players.empty() && ws_players.empty()) g_running.store(0);
}

// ---- dispatch ----

void Server::dispatch_client_message(uint64_t player, const uint8_t* data, size_t len, uint16_t rtt_ms) {
    DispatchReplies out;
    out.input_pacer = &input_pacer;
    const int64_t now_ms = now_ns() / 1'000'000;
    const ConductVerdict v =
        dispatch_with_conduct(hub, conduct[player], message_refusals, player, data, len, rtt_ms, now_ms, out);
    for (const auto& [to, bytes] : out.to_player) send_to_player(to, bytes);
    for (const DispatchReplies::RegionBroadcast& b : out.to_region) broadcast_to_region(b.region_id, b.bytes);
    for (const auto& [listener, frame] : out.voice) send_voice(listener, frame);
    if (!out.log_line.empty()) {
        std::printf("%s\n", out.log_line.c_str());
        std::fflush(stdout);
    }
    if (v.cut_off) cut_off(player);
}

// A message the transport refused before the dispatcher (a WebSocket ping
// that does not decode, a header that does not check): counted and judged
// like the dispatcher's own refusals.
void Server::judge_transport_refusal(uint64_t player, MsgType kind, DispatchRefusal refusal) {
    PeerConduct& c = conduct[player];
    if (c.cut_off) return;
    DispatchResult r;
    r.kind = kind;
    r.refusal = refusal;
    if (judge_refusal(c, message_refusals, r, now_ns() / 1'000'000)) cut_off(player);
}

// A client out of strikes: told (an ENet disconnect, a WebSocket close 1008),
// logged with the reason and forgotten at once, so that nothing it sent
// after is acted on. Its transport's disconnect or close event comes later
// and finds no player.
void Server::cut_off(uint64_t player) {
    const std::string reason = cut_off_reason(conduct[player]);
    if (auto e = enet_conn_of_player.find(player); e != enet_conn_of_player.end()) {
        const uint32_t conn = e->second;
        net_of(conn).disconnect(conn);
        std::printf("[server] UDP player %llu cut off: %s\n", static_cast<unsigned long long>(player), reason.c_str());
        enet_players.erase(conn);
        enet_conn_of_player.erase(e);
    } else if (auto w = ws_conn_of_player.find(player); w != ws_conn_of_player.end()) {
        const uint32_t conn = w->second;
        ws.close_with_reason(conn, kWsClosePolicy, kCutOffCloseReason);
        std::printf("[server] Web player %llu cut off: %s\n", static_cast<unsigned long long>(player), reason.c_str());
        ws_players.erase(conn);
        ws_conn_of_player.erase(w);
    }
    std::fflush(stdout);
    forget_player(player);
}

// The hub's side of a departure and the client's conduct, with the count of
// the lines its last moments left out of the log.
void Server::forget_player(uint64_t player) {
    hub.remove_player(player);
    input_pacer.forget(player);
    if (auto c = conduct.find(player); c != conduct.end()) {
        const std::string summary = suppressed_summary(c->second, player);
        if (!summary.empty()) {
            std::printf("%s\n", summary.c_str());
            std::fflush(stdout);
        }
        conduct.erase(c);
    }
}

// A voice frame goes unreliably: over ENet unsequenced on channel 0, else
// over WebRTC's unreliable channel when verified, else the WebSocket. Only a
// frame handed to a transport is counted: a listener with no link here (a
// pod mesh's player connected to another pod) gets nothing.
void Server::send_voice(uint64_t listener, const VoiceFrameMsg& frame) {
    const std::vector<uint8_t> bytes = serialize_voice_frame(frame);
    if (auto e = enet_conn_of_player.find(listener); e != enet_conn_of_player.end()) {
        const uint32_t conn = e->second;
        telemetry.record_tx(bytes.size());
        net_of(conn).send_copy(conn, kChannelSnapshots, bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
        return;
    }
    if (!ws_started) return;
    if (auto w = ws_conn_of_player.find(listener); w != ws_conn_of_player.end()) {
        const uint32_t conn = w->second;
        telemetry.record_tx(bytes.size());
        if (rtc_started && rtc.is_unreliable_verified(conn) && rtc.send_unreliable(conn, bytes.data(), bytes.size())) return;
        ws.send_unreliable(conn, bytes.data(), bytes.size());
    }
}

// ---- network service between ticks ----

void Server::service_network() {
    service_enet();
    if (ws_started) service_ws();
    if (rtc_started) {
        rtc.poll(rtc_events);  // the placeholder never starts, so this never runs
        rtc.expire_stale_peers(4500);
    }
    publish_all();  // the replies and refusals go out at once, not with the next tick
}

// What the network thread received since the last pass, in its order.
void Server::service_enet() {
    for (auto& n : nets) {
        n->take_inbound(enet_inbound);
        handle_enet_events();
    }
}

void Server::handle_enet_events() {
    for (EnetInbound& e : enet_inbound) {
        switch (e.kind) {
            case EnetInbound::Kind::Connect:
                admit_enet(e.conn);
                break;
            case EnetInbound::Kind::Receive: {
                // Counted as traffic whoever sent it, admitted or not.
                telemetry.record_rx(e.packet->dataLength);
                auto it = enet_players.find(e.conn);
                if (it != enet_players.end()) {
                    it->second.link = e.link;
                    const uint16_t rtt = static_cast<uint16_t>(std::min<uint32_t>(e.link.rtt_ms, 9999));
                    dispatch_client_message(it->second.player, e.packet->data, e.packet->dataLength, rtt);
                }
                enet_packet_destroy(e.packet);
                e.packet = nullptr;
                break;
            }
            case EnetInbound::Kind::Disconnect: {
                auto it = enet_players.find(e.conn);
                if (it != enet_players.end()) {
                    const uint64_t player = it->second.player;
                    std::printf("[server] UDP player %llu disconnected\n", static_cast<unsigned long long>(player));
                    std::fflush(stdout);
                    enet_conn_of_player.erase(player);
                    enet_players.erase(it);
                    forget_player(player);
                }
                apply_exit_when_empty();
                break;
            }
        }
    }
    enet_inbound.clear();
}

void Server::service_ws() {
    {
        ws.take_inbound(ws_events);
        for (WsEvent& e : ws_events) {
            if (e.kind == kWsEventHttpRequest) {
                // Plain HTTP (health, metrics): answered here, where the state it reports lives.
                const WsHttpResponse r = metrics_http_handler(
                    e.http.method, e.http.path, e.http.authorization, e.http.direct_loopback, metrics,
                    [this] { return build_telemetry_snapshot(); }, kProtocolVersion);
                ws.answer_http(e.conn_id, r, e.http.method == "HEAD");
            } else if (e.kind == kWsEventOpen) {
                admit_ws(e.conn_id);
            } else if (e.kind == kWsEventMessage) {
                telemetry.record_rx(e.payload.size());
                auto it = ws_players.find(e.conn_id);
                if (it == ws_players.end()) continue;
                MsgType kind{};
                if (!peek_msg_type(e.payload.data(), e.payload.size(), kind)) {
                    judge_transport_refusal(it->second, kind, DispatchRefusal::BadHeader);
                    continue;
                }
                if (kind == MsgType::ClientHello) ws.mark_greeted(e.conn_id);
                if (kind == MsgType::Ping) {
                    PingPongMsg ping{};
                    if (!deserialize_ping_pong(MsgType::Ping, e.payload.data(), e.payload.size(), ping)) {
                        judge_transport_refusal(it->second, kind, DispatchRefusal::Undecodable);
                        continue;
                    }
                    if (ping.rtt_ms != 0) ws_rtt[e.conn_id] = ping.rtt_ms;
                    const std::vector<uint8_t> pong = serialize_ping_pong(MsgType::Pong, ping);
                    ws.send_unreliable(e.conn_id, pong.data(), pong.size());
                } else if (kind == MsgType::RtcSignal) {
                    RtcSignalMsg sig{};
                    if (rtc_started && deserialize_rtc_signal(e.payload.data(), e.payload.size(), sig)) {
                        rtc.handle_signal(e.conn_id, sig);
                    }
                } else {
                    dispatch_client_message(it->second, e.payload.data(), e.payload.size(), ws_rtt[e.conn_id]);
                }
            } else if (e.kind == kWsEventClose) {
                rtc.remove_peer(e.conn_id, 0);
                ws_rtt.erase(e.conn_id);
                auto it = ws_players.find(e.conn_id);
                if (it != ws_players.end()) {
                    const uint64_t player = it->second;
                    std::printf("[server] Web player %llu disconnected\n", static_cast<unsigned long long>(player));
                    std::fflush(stdout);
                    ws_conn_of_player.erase(player);
                    ws_players.erase(it);
                    forget_player(player);
                }
                apply_exit_when_empty();
            }
        }
    }
}

// ---- the tick ----

// Every client's snapshot is built and encoded first, all at once on the hub
// region's worker pool; then the ENet ones go to the network thread as one
// batch (each packet references its pooled buffer), then the WebSocket ones
// out.
void Server::send_snapshots() {
    snapshot_requests.clear();
    snapshot_enet_buffers.clear();
    snapshot_enet_conns.clear();
    snapshot_ws_conns.clear();
    for (const auto& [conn, p] : enet_players) {
        SnapshotPacketPool::Buffer* b = snapshot_packets.acquire();
        snapshot_enet_buffers.push_back(b);
        snapshot_enet_conns.push_back(conn);
        snapshot_requests.push_back({p.player, kMaxSnapshotCombatants, &b->bytes, 0, {}});
    }
    // WebSocket clients get every second tick (30 Hz); a backed-up socket skips it.
    if (ws_started && hub.hub_tick() % 2 == 0) {
        if (snapshot_ws_buffers.size() < ws_players.size()) snapshot_ws_buffers.resize(ws_players.size());
        size_t k = 0;
        for (const auto& [conn, player] : ws_players) {
            snapshot_ws_conns.push_back(conn);
            snapshot_requests.push_back({player, kMaxSnapshotCombatants, &snapshot_ws_buffers[k++], 0, {}});
        }
    }
    if (snapshot_requests.empty()) {
        publish_all();
        return;
    }
    const int64_t t_build = now_ns();
    hub.build_and_encode_snapshots(snapshot_requests);
    const int64_t t_send = now_ns();
    record_tick_time(snapshot_build_times, (t_send - t_build) / 1000);
    const size_t n_enet = snapshot_enet_conns.size();
    for (size_t i = 0; i < n_enet; ++i) {
        const size_t n = snapshot_requests[i].size;
        telemetry.record_tx(n);
        telemetry.record_snapshot_size(n);
        net_of(snapshot_enet_conns[i]).add_snapshot(snapshot_enet_conns[i], kChannelSnapshots,
                         snapshot_packets.make_packet(snapshot_enet_buffers[i], n, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
    }
    publish_all();
    for (size_t i = 0; i < snapshot_ws_conns.size(); ++i) {
        const RegionManager::SnapshotRequest& r = snapshot_requests[n_enet + i];
        telemetry.record_tx(r.size);
        telemetry.record_snapshot_size(r.size);
        ws.add_snapshot(snapshot_ws_conns[i], r.buffer->data(), r.size);
    }
    if (ws_started) ws.publish();
    record_tick_time(snapshot_send_times, (now_ns() - t_send) / 1000);
}

void Server::deliver_hub_output() {
    for (const RegionTransfer& t : hub.drain_transfers()) {
        send_to_player(t.player_id, serialize_welcome(transfer_welcome(hub, t)));
        const ArenaSim* region = hub.region_sim(t.to_region);
        char line[160];
        std::snprintf(line, sizeof line, "[server] player %llu moved region %llu -> %llu (arena=%u, eid=%llu)",
                      static_cast<unsigned long long>(t.player_id), static_cast<unsigned long long>(t.from_region),
                      static_cast<unsigned long long>(t.to_region),
                      region ? static_cast<unsigned>(region->arena) : 0u, static_cast<unsigned long long>(t.entity_id));
        std::string text = line;
        // A player who keeps travelling (or a client that makes it) is held to its line budget.
        auto c = conduct.find(t.player_id);
        if (c != conduct.end() && !allow_peer_line(c->second, PeerLine::MovedRegion, now_ns() / 1'000'000, text)) {
            continue;
        }
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
    for (const RegionManager::MeshPlayerTransferNotice& n : hub.drain_mesh_player_transfers()) {
        std::printf("[mesh] player %llu authority handoff pod %u -> %u (epoch=%u, eid=%llu)\n",
                    static_cast<unsigned long long>(n.player_id), static_cast<unsigned>(n.from_pod),
                    static_cast<unsigned>(n.to_pod), static_cast<unsigned>(n.epoch),
                    static_cast<unsigned long long>(n.entity_id));
        std::fflush(stdout);
    }
    const std::vector<RegionEvent> region_events = hub.drain_events();
    if (!region_events.empty()) note_link_regions();
    for (const RegionEvent& e : region_events) send_to_region_links(e.region_id, serialize_event(e.event));
    deliver_player_queues(
        hub, [this](uint64_t player, const std::vector<uint8_t>& bytes) { send_to_player(player, bytes); },
        [this] { pump_backend_late(bridge, hub, sync); });
}

// The timed sky beacon: every interval without an active event, the next
// slot, boss and place in turn.
void Server::run_sky_beacon_timer() {
    static constexpr int32_t kBeaconCoords[3][2] = {{18, -16}, {-20, 14}, {22, 18}};
    if (cfg.sky_beacon_interval_s <= 0.0 || hub.sky_beacon.active != 0) return;
    sky_beacon_timer += static_cast<double>(1.0f / 60.0f);
    if (sky_beacon_timer < cfg.sky_beacon_interval_s) return;
    const uint64_t n = sky_beacon_counter++;
    hub.trigger_sky_beacon_event(static_cast<uint8_t>(n % 4), static_cast<RaidBossKind>(n % 3),
                                 kBeaconCoords[n % 3][0], kBeaconCoords[n % 3][1], 1800.0f);
    sky_beacon_timer = 0.0;
}

// The tick's phases to the slow-tick log, which tells each incident once.
void Server::note_tick_phases_of(int64_t t_tick, int64_t t_inputs, int64_t t_step, int64_t t_sync, int64_t t_deliver,
                                 int64_t t_snapshots, int64_t t_end) {
    auto ms = [](int64_t a, int64_t b) { return static_cast<double>(b - a) / 1e6; };
    TickPhases p;
    p.tick = hub.hub_tick();
    p.total_ms = ms(t_tick, t_end);
    p.backend_ms = ms(t_tick, t_inputs);
    p.inputs_ms = ms(t_inputs, t_step);
    p.step_ms = ms(t_step, t_sync);
    p.physics_ms = hub.tick_physics_us / 1000.0;
    p.sync_ms = ms(t_sync, t_deliver);
    p.deliver_ms = ms(t_deliver, t_snapshots);
    p.snapshots_ms = ms(t_snapshots, t_end);
    p.slow_physics_region = hub.slow_physics_step.region_id;
    p.slow_physics_ms = hub.slow_physics_step.ms;
    p.slow_physics = hub.slow_physics_step.figures;
    const std::string line = note_tick_phases(slow_ticks, p);
    if (line.empty()) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Server::run_tick(int64_t t_tick) {
    // Without a running worker every backend request is refused at once, so
    // the hub never waits on an answer that cannot come and no queue grows.
    if (!sync.running.load(std::memory_order_acquire)) refuse_backend_requests<VeskSyncWorker>(hub);
    pump_backend_before_step(bridge, hub, sync);
    run_sky_beacon_timer();
    if (!cfg.mesh_ctl_file.empty() && hub.hub_tick() % kMeshControlEveryTicks == 0) {
        hub.process_mesh_control_file(cfg.mesh_ctl_file);
    }
    const int64_t t_inputs = now_ns();
    // This tick's inputs, one per player, just before the step that uses them.
    input_pacer.release_tick([this](uint64_t player, const ClientInputMsg& m, uint16_t rtt) {
        hub.apply_player_input(player, m);
        hub.set_player_ping(player, rtt);
    });
    const int64_t t_step = now_ns();
    hub.step(0);
    const int64_t t_sync = now_ns();
    sync.begin_handover();
    pump_owed_items(bridge, hub, sync, false);
    pump_backend_after_step(hub, sync);
    pump_sync_events(hub, sync);
    sync.end_handover();
    const int64_t t_deliver = now_ns();
    deliver_hub_output();
    const int64_t t_snapshots = now_ns();
    send_snapshots();
    const int64_t t_end = now_ns();
    note_tick_phases_of(t_tick, t_inputs, t_step, t_sync, t_deliver, t_snapshots, t_end);
    record_tick_time(snapshot_times, (t_end - t_snapshots) / 1000);
    record_tick_time(tick_times, (t_end - t_tick) / 1000);
    TickEndFigures figures;
    figures.physics_us = hub.tick_physics_us;
    figures.backpressured = sync.intake_paused.load(std::memory_order_acquire);
    figures.starved_input_ticks = hub.starved_session_ticks;
    figures.stale_inputs = hub.stale_inputs;
    close_tick(schedule, telemetry, TickClock{t_tick, t_snapshots, t_end}, figures,
               [this] { log_telemetry_when_due(); });
}

telemetry::ServerTelemetrySnapshot Server::build_telemetry_snapshot() const {
    telemetry::ServerTelemetrySnapshot s;
    std::vector<telemetry::LinkSample> links;
    links.reserve(enet_players.size() + ws_rtt.size());
    for (const auto& [conn, p] : enet_players) {
        links.push_back({static_cast<float>(p.link.rtt_ms), static_cast<float>(p.link.rtt_variance_ms),
                         static_cast<float>(p.link.packet_loss) / 65536.0f * 100.0f});
    }
    for (const auto& [conn, rtt] : ws_rtt) {
        if (rtt != 0) links.push_back({static_cast<float>(rtt), 0.0f, 0.0f});
    }
    telemetry::fill_link_stats(links.data(), links.size(), s);
    s.enet_clients = static_cast<uint32_t>(enet_players.size());
    for (const auto& [conn, id] : ws_players) {
        if (rtc_started && rtc.is_unreliable_verified(conn)) ++s.webrtc_clients;
        else ++s.ws_clients;
    }
    s.vesk_backpressured = sync.intake_paused.load(std::memory_order_acquire);
    s.vesk_enabled = sync.running.load(std::memory_order_acquire);
    s.vesk_queue_depth = sync.queue_depth.load(std::memory_order_acquire) + hub.deferred_sync_count();
    s.vesk_flushed_total = sync.flushed_total.load(std::memory_order_acquire);
    s.vesk_dead_lettered_total = sync.dead_lettered_total.load(std::memory_order_acquire);
    s.hub_tick = hub.hub_tick();
    s.active_regions = static_cast<uint32_t>(hub.regions.size());
    s.inputs_processed_total = hub.accepted_inputs;
    s.input_starvation_ticks = hub.starved_session_ticks;
    s.late_or_dup_inputs = hub.stale_inputs;
    telemetry::fill_from_tracker(telemetry, s);
    s.refusals = refusals.counts();
    s.message_refusals = message_refusals;
    return s;
}

void Server::log_telemetry_when_due() {
    if (++telemetry_log_ticks < kTelemetryLogEvery_ticks) return;
    telemetry_log_ticks = 0;
    if (enet_players.empty() && ws_players.empty()) return;
    std::printf("%s\n", telemetry::format_periodic_log_line(build_telemetry_snapshot()).c_str());
    std::fflush(stdout);
}

void Server::shut_down_transports() {
    pump_owed_items(bridge, hub, sync, true);
    sync.stop();
    if (rtc_started) rtc.stop();
    // Clients are told the server is going: WebSocket players get close 1001
    // and ENet peers a disconnect, each flushed for a short while.
    if (ws_started) ws.shut_down(kWsCloseGoingAway, "server shutting down", kWsShutdownFlush_ms);
    for (auto& n : nets) n->shut_down(kEnetShutdownFlush_ms);
    enet_players.clear();
    enet_conn_of_player.clear();
    enet_deinitialize();
}

// The banner's second line: the address each listener is bound to, so that
// nobody has to guess whether a server is reachable from other machines.
std::string listener_binding_line(const ServerConfig& cfg, uint16_t ws_port) {
    const std::string addr = cfg.local_sandbox ? "127.0.0.1" : "0.0.0.0";
    const std::string scope = cfg.local_sandbox ? " (loopback only)" : " (all interfaces)";
    std::string line = "[server] bound ENet UDP " + addr + ":" + std::to_string(cfg.game_port) + scope;
    line += ws_port != 0 ? ", WebSocket TCP " + addr + ":" + std::to_string(ws_port) + scope : ", WebSocket off";
    return line;
}

// The configured spool, else one in the user's state folder (never a fixed
// name in a shared folder such as /tmp).
std::string effective_spool_path(const ServerConfig& c) {
    return c.spool_path.empty() ? default_spool_path() : c.spool_path;
}

bool start_sync_worker(Server& s) {
    const ServerConfig& c = s.cfg;
    const bool url = !c.vesk_api_url.empty(), secret = !c.internal_secret.empty();
    if (url && secret) {
        const std::string spool = effective_spool_path(c);
        if (spool.empty()) {
            std::fprintf(stderr, "[server] FATAL: no spool path: set TW_VESK_SPOOL_PATH or HOME\n");
            return false;
        }
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (s.sync.start(c.vesk_api_url, c.internal_secret, spool)) {
                s.hub.vesk_sync_enabled = true;
                s.hub.vesk_settlement_enabled = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        // Serving players without a journal would lose, at a crash, changes
        // they were already shown as kept: refused with the journal's fault.
        if (!s.sync.journal_refusal.empty()) {
            std::fprintf(stderr, "[server] FATAL: %s\n", s.sync.journal_refusal.c_str());
            return false;
        }
        std::fprintf(stderr, "[server] FATAL: could not start VeskSyncWorker (bad URL or spool lock held at '%s')\n",
                     escape_log_text(spool, 256).c_str());
        return false;
    }
    if (url || secret) {
        std::fprintf(stderr, "[server] FATAL: both TW_VESK_API_URL and TW_INTERNAL_SECRET must be set\n");
        return false;
    }
    return true;
}

// The hub's tuning from the configuration, the hub region's barrow guards and its worker pool.
void configure_hub(Server& s, const ServerConfig& cfg) {
    RegionManager& m = s.hub;
    if (cfg.max_mercs_per_human != 0) m.set_max_mercs_per_human(cfg.max_mercs_per_human);
    m.siege_settings.window_mode = cfg.siege_window_mode;
    m.siege_settings.max_attackers = cfg.siege_max_attackers;
    m.siege_settings.max_defenders = cfg.siege_max_defenders;
    m.siege_settings.vault_plunder_pct = cfg.siege_vault_plunder_pct;
    m.siege_settings.window_start_hour = cfg.siege_window_start_hour;
    m.siege_settings.window_duration_min = cfg.siege_window_duration_min;

    if (ArenaSim* hub_region = m.region_sim(kHubRegionId)) {
        // The two Barrow Thralls guard the Gloaming Barrows from the start.
        hub_region->spawn_gloaming_barrows_bots();
        if (cfg.island_workers >= 2) hub_region->island_pool.set_worker_count(static_cast<size_t>(cfg.island_workers));
    }
}

// The pod binding: the quadtree and the halo bus, the peers, the fixed
// start-up cells and the hub's binding. False only for the missing mesh key,
// after its FATAL line; a bus that cannot start leaves a stand-alone server.
bool bind_pod_mesh(Server& s, const ServerConfig& cfg) {
    s.mesh.reset_to_single_root(1);
    s.halo = std::make_unique<MeshHaloBus>();
    if (cfg.pod_id == 0) return true;
    if (!cfg.local_sandbox && cfg.mesh_secret.size() < kMeshSecretMinBytes) {
        std::fprintf(stderr,
                     "[mesh] FATAL: --mesh-pod-id outside --local-sandbox requires TW_MESH_SECRET (>= 16 chars)\n");
        return false;
    }
    MeshHaloBus& bus = *s.halo;
    if (!cfg.mesh_key.empty()) bus.mesh_secret = cfg.mesh_key;
    const uint16_t halo_port = cfg.halo_port != 0 ? cfg.halo_port : static_cast<uint16_t>(cfg.game_port + 3);
    const std::string host = cfg.local_sandbox ? std::string("127.0.0.1") : cfg.halo_host;
    if (!bus.start(cfg.pod_id, halo_port, host)) return true;
    PodEndpoint self;
    self.pod_id = cfg.pod_id;
    self.region_id = kHubRegionId;
    self.host = host;
    self.udp_port = cfg.game_port;
    self.ws_port = cfg.ws_port;
    self.halo_port = bus.bound_port;
    s.mesh.register_pod_endpoint(self);
    for (const std::string& value : cfg.mesh_peers) {
        uint16_t pod = 0;
        uint16_t port = 0;
        std::string peer_host;
        if (!parse_mesh_peer_option(value, pod, peer_host, port)) continue;
        if (!bus.register_peer(pod, peer_host, port)) continue;
        PodEndpoint e;
        e.pod_id = pod;
        e.region_id = kHubRegionId;
        e.host = peer_host;
        e.halo_port = port;
        s.mesh.register_pod_endpoint(e);
    }
    install_fixed_mesh_topology(s.mesh, cfg.pod_id);
    s.hub.configure_spatial_mesh(cfg.pod_id, &s.mesh, &bus, kHubRegionId);
    // Player ids are handed out in the pod's own range, like entity ids, so a
    // player whose warrior moves to another pod never meets a namesake there.
    s.next_player_id = static_cast<uint64_t>(cfg.pod_id) * kMeshEntityIdsPerPod + 1;
    std::printf("[mesh] pod %u bound 60m Ghost Halo UDP on %s:%u (%zu registered peers, hmac=%s, ctl=%s)\n",
                static_cast<unsigned>(cfg.pod_id), escape_log_text(host, 256).c_str(),
                static_cast<unsigned>(bus.bound_port), bus.registered_peer_ids().size(),
                bus.mesh_secret.empty() ? "sandbox" : "on",
                cfg.mesh_ctl_file.empty() ? "off" : escape_log_text(cfg.mesh_ctl_file, 256).c_str());
    std::fflush(stdout);
    return true;
}

// The shut-down lines: the last tick, tick times, overruns and snapshot times.
void print_shutdown_report(Server& s) {
    RegionManager& m = s.hub;
    std::printf("[server] shutting down at tick %u (peak Box3D step: %.3f ms)\n", s.hub.hub_tick(),
                m.peak_physics_step_ms);
    std::printf("[server] tick time p50 %.3f ms, p99 %.3f ms, max %.3f ms over %llu tick(s) (budget 16.667 ms); "
                "%llu overrun(s), %llu catch-up clamp(s)\n",
                static_cast<double>(tick_time_quantile_us(s.tick_times, 0.50)) / 1000.0,
                static_cast<double>(tick_time_quantile_us(s.tick_times, 0.99)) / 1000.0,
                static_cast<double>(s.tick_times.max_us) / 1000.0, static_cast<unsigned long long>(s.schedule.ticks),
                static_cast<unsigned long long>(s.schedule.overruns), static_cast<unsigned long long>(s.schedule.clamps));
    std::printf("[server] snapshot time p50 %.3f ms, p99 %.3f ms per tick\n",
                static_cast<double>(tick_time_quantile_us(s.snapshot_times, 0.50)) / 1000.0,
                static_cast<double>(tick_time_quantile_us(s.snapshot_times, 0.99)) / 1000.0);
    std::printf("[server] snapshot build p50 %.3f ms, p99 %.3f ms; send p50 %.3f ms, p99 %.3f ms per tick\n",
                static_cast<double>(tick_time_quantile_us(s.snapshot_build_times, 0.50)) / 1000.0,
                static_cast<double>(tick_time_quantile_us(s.snapshot_build_times, 0.99)) / 1000.0,
                static_cast<double>(tick_time_quantile_us(s.snapshot_send_times, 0.50)) / 1000.0,
                static_cast<double>(tick_time_quantile_us(s.snapshot_send_times, 0.99)) / 1000.0);
}

// After the network thread has stopped: how long it took to hand each
// snapshot batch to the socket, and the batches it had no time for.
void print_network_report(const Server& s) {
    for (const auto& net : s.nets) {
        const TickTimeHistogram& h = net->batch_send_times();
        const TickTimeHistogram& cpu = net->batch_send_cpu_times();
        std::printf("[server] network thread: snapshot batch send p50 %.3f ms, p99 %.3f ms, max %.3f ms (its CPU "
                    "time p50 %.3f ms, p99 %.3f ms) over %llu batch(es); %llu batch(es) dropped as stale\n",
                    static_cast<double>(tick_time_quantile_us(h, 0.50)) / 1000.0,
                    static_cast<double>(tick_time_quantile_us(h, 0.99)) / 1000.0,
                    static_cast<double>(h.max_us) / 1000.0,
                    static_cast<double>(tick_time_quantile_us(cpu, 0.50)) / 1000.0,
                    static_cast<double>(tick_time_quantile_us(cpu, 0.99)) / 1000.0,
                    static_cast<unsigned long long>(h.total), static_cast<unsigned long long>(net->batches_dropped()));
        std::printf("[server] network thread: %llu datagram(s) in %llu write(s) and %llu send call(s)\n",
                    static_cast<unsigned long long>(net->datagrams_sent()),
                    static_cast<unsigned long long>(net->datagram_writes()),
                    static_cast<unsigned long long>(net->send_calls()));
        std::printf("[server] network thread: %llu part(s) sent from where they lay, %llu byte(s) copied; %llu "
                    "datagram(s) read in %llu receive call(s)\n",
                    static_cast<unsigned long long>(net->parts_referenced()),
                    static_cast<unsigned long long>(net->bytes_copied()),
                    static_cast<unsigned long long>(net->datagrams_received()),
                    static_cast<unsigned long long>(net->receive_calls()));
        if (net->peers_cut_off() != 0) {
            std::printf("[server] network thread: %llu peer(s) disconnected at a full hand-off queue\n",
                        static_cast<unsigned long long>(net->peers_cut_off()));
        }
    }
    if (s.ws_started) {
        const TickTimeHistogram& h = s.ws.batch_send_times();
        std::printf("[server] WebSocket thread: snapshot batch send p50 %.3f ms, p99 %.3f ms, max %.3f ms over %llu "
                    "batch(es); %llu batch(es) dropped as stale; %llu connection(s) cut off at a full hand-off "
                    "queue\n",
                    static_cast<double>(tick_time_quantile_us(h, 0.50)) / 1000.0,
                    static_cast<double>(tick_time_quantile_us(h, 0.99)) / 1000.0,
                    static_cast<double>(h.max_us) / 1000.0, static_cast<unsigned long long>(h.total),
                    static_cast<unsigned long long>(s.ws.batches_dropped()),
                    static_cast<unsigned long long>(s.ws.peers_cut_off()));
    }
    std::fflush(stdout);
}

// ENet would accept 32 MiB messages from a peer; nothing a client sends
// comes near the caps below, and they bound what one peer can make us hold.
void cap_enet_host(ENetHost* host) {
    host->maximumPacketSize = kEnetMaxPacketBytes;
    host->maximumWaitingData = kEnetMaxWaitingBytes;
}

// The game port's ENet hosts, each capped.
std::vector<ENetHost*> create_enet_hosts(const ENetAddress& addr, size_t n) {
    std::vector<ENetHost*> hosts = create_port_hosts(addr, n, kPeerLimit, kChannelCount);
    for (ENetHost* h : hosts) cap_enet_host(h);
    return hosts;
}

}  // namespace

int run_server(const ServerConfig& cfg) {
    if (!cfg.refusal.empty()) {
        std::fprintf(stderr, "[server] FATAL: %s\n", cfg.refusal.c_str());
        return 1;
    }
    if (!cfg.replay_path.empty()) {
        const std::string spool = effective_spool_path(cfg);
        const int n = VeskSyncWorker::requeue_dead_letter_file(cfg.replay_path, spool);
        if (n < 0) {
            std::fprintf(stderr, "[vesk-sync] failed to requeue dead-letter file '%s' -> '%s'\n",
                         escape_log_text(cfg.replay_path, 256).c_str(), escape_log_text(spool, 256).c_str());
            return 1;
        }
        std::printf("[vesk-sync] re-queued %d dead-letter event(s) into '%s'\n", n,
                    escape_log_text(spool, 256).c_str());
        return 0;
    }

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    if (initialize_enet_with_deferred_frees() != 0) {
        std::fprintf(stderr, "[server] failed to initialize ENet\n");
        return 1;
    }
    ENetAddress addr{};
    addr.host = ENET_HOST_ANY;
    if (cfg.local_sandbox) enet_address_set_host(&addr, "127.0.0.1");
    addr.port = cfg.game_port;
    // Port 0 would bind a port nobody knows; it is refused like a failed bind.
    std::vector<ENetHost*> hosts;
    if (cfg.game_port != 0) hosts = create_enet_hosts(addr, static_cast<size_t>(std::max(1, cfg.net_threads)));
    if (hosts.empty()) {
        std::fprintf(stderr, "[server] failed to bind ENet UDP port %u\n", static_cast<unsigned>(cfg.game_port));
        enet_deinitialize();
        return 1;
    }

    Server s(cfg);
    EnetAdmissionPolicy admission;
    admission.exempt_loopback_address = cfg.local_sandbox;
    for (size_t k = 0; k < hosts.size(); ++k) {
        s.nets.push_back(std::make_unique<EnetThread>());
        if (!s.nets.back()->start(hosts[k], admission, &s.refusals, static_cast<uint32_t>(k + 1),
                                  static_cast<uint32_t>(hosts.size()))) {
            std::fprintf(stderr, "[server] failed to start the network thread\n");
            s.nets.pop_back();
            for (size_t j = k; j < hosts.size(); ++j) enet_host_destroy(hosts[j]);
            for (auto& n : s.nets) n->shut_down(0);
            enet_deinitialize();
            return 1;
        }
    }
    if (cfg.ws_port != 0) {
        WsServerOptions o;
        o.refusals = &s.refusals;
        o.exempt_loopback_address = cfg.local_sandbox;
        o.loopback_only = cfg.local_sandbox;
        o.check_origin = !cfg.local_sandbox;
        o.allowed_origins = cfg.allowed_origins;
        s.ws_started = s.ws.start(cfg.ws_port, o);
        // The operator asked for this port (it is on unless set to 0): a
        // server without it would look healthy to nobody's health check.
        if (!s.ws_started) {
            const int why = errno;
            std::fprintf(stderr,
                         "[server] FATAL: failed to bind WebSocket TCP port %u (%s): free it, choose another with "
                         "--ws-port, or run without WebSocket and HTTP with --ws-port 0\n",
                         static_cast<unsigned>(cfg.ws_port), std::strerror(why));
            s.shut_down_transports();
            return 1;
        }
    }
    if (!cfg.local_sandbox && s.ws_started && cfg.rtc_port != 0) s.rtc_started = s.rtc.start(cfg.rtc_port, cfg.public_ip);

    configure_hub(s, cfg);
    RegionManager& m = s.hub;

    if (!bind_pod_mesh(s, cfg)) {
        s.shut_down_transports();
        return 1;
    }

    // A short ticket secret can be searched for offline from any one ticket;
    // a public server refuses to start with one rather than accept forgeries.
    if (!cfg.local_sandbox && !cfg.ticket_secret.empty() && cfg.ticket_secret.size() < kTicketSecretMinBytes) {
        std::fprintf(stderr, "[server] FATAL: TW_TICKET_SECRET must be at least %zu bytes\n", kTicketSecretMinBytes);
        s.shut_down_transports();
        return 1;
    }
    m.ticket_max_lifetime_s = cfg.ticket_max_lifetime_s;
    if (!cfg.ticket_secret.empty()) {
        m.ticket_secret = cfg.ticket_secret;
        std::printf("[server] offline tw1 ticket verification enabled\n");
    }
    if (!start_sync_worker(s)) {
        s.shut_down_transports();
        return 1;
    }
    // What was owed to warriors when the server last stopped waits for them again.
    s.bridge.owed_items_sent = s.sync.take_owed_items_at_start();
    if (const size_t owed = m.restore_owed_items(s.bridge.owed_items_sent); owed != 0) {
        std::printf("[server] %zu owed items restored for their warriors\n", owed);
    }
    if (cfg.local_sandbox) {
        m.set_local_sandbox_mode(true);
        std::printf("[server] local sandbox mode enabled (loopback-only bind; solo Hub tuning allowed; dungeons remain locked)\n");
    }
    m.apply_first_rise_rule();
    if (cfg.world_chat >= 0) m.world_chat_enabled = cfg.world_chat == 1;
    m.quest_goals_enabled = true;  // new players start on the starter quest
    s.bridge.world_id = cfg.world_id;
    s.bridge.instance_id = m.server_instance_id;

    const std::string ws_part = s.ws_started ? " + WebSocket TCP " + std::to_string(s.ws.port()) : "";
    const std::string rtc_part = s.rtc_started ? " + WebRTC UDP " + std::to_string(cfg.rtc_port) : "";
    std::printf("[server] TarnWick Arena listening on ENet UDP %u%s%s (60 Hz, %d Deadite bot(s))\n",
                static_cast<unsigned>(cfg.game_port), ws_part.c_str(), rtc_part.c_str(), cfg.bots);
    std::printf("%s\n", listener_binding_line(cfg, s.ws_started ? s.ws.port() : 0).c_str());
    std::fflush(stdout);

    s.metrics.token = cfg.metrics_token;
    s.metrics.allow_loopback = cfg.metrics_allow_loopback;

    const int64_t start = now_ns();
    start_schedule(s.schedule, start);
    for (;;) {
        if (g_running.load() == 0) break;
        const int64_t pass = now_ns();
        if (cfg.duration_s > 0.0 && static_cast<double>(pass - start) / 1e9 >= cfg.duration_s) break;
        s.service_network();
        if (cfg.exit_when_empty && !s.had_player && static_cast<double>(pass - start) / 1e9 > kExitWhenEmptyGrace_s) {
            break;
        }
        const int64_t t = now_ns();
        if (!tick_due(s.schedule, t)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        s.run_tick(t);
    }

    print_shutdown_report(s);
    std::fflush(stdout);
    s.shut_down_transports();
    print_network_report(s);
    return 0;
}

}  // namespace tw
