#include "client/session/session.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "shared/base/build_stamp.h"

#include "client/session/local_server.h"
#include "client/session/reconcile.h"
#include "client/session/server_handlers.h"
#include "shared/base/log_text.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/wire.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

namespace {

constexpr FeedColour kConnectingColour{0.85f, 0.85f, 0.95f, 1.0f};
constexpr FeedColour kResolveFailColour{1.0f, 0.4f, 0.35f, 1.0f};
constexpr FeedColour kConnectedColour{0.55f, 0.95f, 0.65f, 1.0f};
constexpr FeedColour kDisconnectedColour{1.0f, 0.5f, 0.3f, 1.0f};
constexpr FeedColour kServerMissingColour{1.0f, 0.55f, 0.3f, 1.0f};
constexpr FeedColour kServerStartedColour{0.5f, 0.95f, 0.6f, 1.0f};
constexpr const char* kNoAnswerText = "no answer after 3.5 s";
constexpr const char* kDisconnectedText = "Disconnected from server";
constexpr double kEnetLossScale = 65536.0;  // ENet's fixed-point packet loss: 65536 = 100 %

// Hosts of this process's sessions that are running. ENet is initialised
// for the first and de-initialised after the last one's shut-down; a failed
// initialisation is never undone. Atomic: a test may shut a session down on
// a thread of its own.
std::atomic<int> g_session_enet_hosts{0};

void feed(ClientSession& s, const std::string& text, const FeedColour& c) {
    if (s.hooks.push_feed) s.hooks.push_feed(text, c);
}

// The session's copies of what the Hello carries follow the shell's.
void refresh_player_identity(ClientSession& s) {
    if (s.hooks.player_identity) s.hooks.player_identity(s.player_name, s.loadout, s.race);
}

ClientHelloMsg hello_of(const ClientSession& s) {
    ClientHelloMsg h;
    h.client_build = build_version_text();
    h.name = s.player_name.substr(0, kHelloNameMax);
    h.loadout = static_cast<LoadoutId>(std::clamp(s.loadout, 0, 4));
    h.registered = !s.session_ticket.empty();
    h.session_ticket = s.session_ticket.substr(0, kSessionTicketKeep);
    h.race = s.race > 0 ? 1 : 0;
    return h;
}

// The snapshot gate: region, level, passage flag, tick order, then
// reconciliation before buffering.
void intake_snapshot(ClientSession& s, WorldSnapshotMsg& snap) {
    if (snap.region_id != s.region_id) return;
    sync_procgen_layout(s.level, snap.procgen,
                        !s.pocket_mode && s.welcomed && session_current_arena(s) == ArenaId::OpenOcean);
    s.layout_gates_open = snapshot_gates_open(snap);
    if (s.current.held && snap.tick <= s.current.snapshot.tick) return;
    reconcile_prediction(s, snap);
    const PushOutcome out = push_snapshot_to_jitter_buffer(s.jitter, s.current, std::move(snap), s.clock,
                                                          &s.saved_build_names);
    if (out == PushOutcome::BufferedAdopt) {
        sync_client_flora_state(s.flora, s.level, session_current_arena(s), s.studio.active, &s.current.snapshot);
        s.buildings = s.current.snapshot.destructible_buildings;
    }
}

// The server this client started: one that ended with a failure status
// refused to run (its options, its port) and is reported once and never
// started again; one that ended otherwise may be started anew.
void check_local_server(ClientSession& s) {
    if (s.local_server_pid <= 0) return;
    const LocalServerState st = poll_local_server(s.local_server_pid);
    if (st.running) return;
    s.local_server_pid = -1;
    if (!local_server_refused(st)) return;
    s.local_server_failed = true;
    const std::string text = "The local server exited with status " + std::to_string(st.status) +
                             " (see its FATAL line); it is not started again";
    std::fprintf(stderr, "[session] %s\n", text.c_str());
    feed(s, text, kResolveFailColour);
}

// Starts the local server on the session's port; its feed line waits in the
// session until it is reported.
void launch_local_server(ClientSession& s) {
    const LaunchResult r = spawn_local_server_process(s.server_port, s.launch_path, s.server_override);
    if (r.started) {
        s.local_server_pid = r.pid;
    } else {
        s.local_server_failed = true;  // reported once; no silent respawn loop
    }
    s.launch_report = r.message;
    s.launch_report_failed = !r.started;
}

void report_local_server_launch(ClientSession& s) {
    if (s.launch_report.empty()) return;
    feed(s, s.launch_report, s.launch_report_failed ? kServerMissingColour : kServerStartedColour);
    s.launch_report.clear();
}

// A solo session that finds its loopback port answered by a server it did
// not start (another program's, perhaps another user's, held the port
// before it) plays there, and says so: it is not the player's own sandbox.
void report_foreign_solo_server(ClientSession& s) {
    if (!s.solo || !is_loopback_host(s.server_host)) return;
    check_local_server(s);
    if (s.local_server_pid > 0 && process_holds_udp_port(s.local_server_pid, s.server_port)) return;
    feed(s, "Joined a server this solo session did not start: another program already held " + s.server_host + ":" +
                std::to_string(s.server_port),
         kServerMissingColour);
}

// A refused attempt (it goes on), or the end of an attempt (never
// connected) or of a connection, with its reason, on screen and in the log.
// Nothing else is reset: the retry reconnects.
void attempt_failed(ClientSession& s, const SessionInbound& e) {
    const bool was_connected = s.connected;
    if (e.kind == SessionInbound::Kind::Ended) {
        s.connected = false;
        s.welcomed = false;
        s.has_peer = false;
    }
    s.attempt_reported = true;
    s.last_failure = end_reason_text(e.reason, e.silent_ms);
    const std::string where = s.server_host + ":" + std::to_string(s.server_port);
    if (was_connected) {
        // The feed says that the session ended; why it ended goes to the log
        // and the tome's connection line (last_failure).
        std::printf("[session] the connection to %s ended: %s\n", escape_log_text(where).c_str(), s.last_failure.c_str());
        std::fflush(stdout);
        feed(s, kDisconnectedText, kDisconnectedColour);
    } else {
        feed(s, "Could not connect to " + where + ": " + s.last_failure, kResolveFailColour);
    }
}

void handle_inbound(ClientSession& s, const SessionInbound& e) {
    switch (e.kind) {
        case SessionInbound::Kind::Connected:
            s.connected = true;
            s.last_failure.clear();
            // The thread sent the Hello it had; one built since goes now.
            if (e.hello_serial != s.hello_serial) send_hello(s);
            feed(s, "Connected to " + s.server_host + ":" + std::to_string(s.server_port), kConnectedColour);
            report_foreign_solo_server(s);
            break;
        case SessionInbound::Kind::Refused:
        case SessionInbound::Kind::Ended:
            attempt_failed(s, e);
            break;
        case SessionInbound::Kind::Received:
            if (e.packet != nullptr) handle_server_packet(s, e.packet->data, e.packet->dataLength);
            break;
    }
}

void connection_retry(ClientSession& s, double dt) {
    if (!s.connection_wanted || s.connected) return;
    s.retry_timer += dt;
    check_local_server(s);
    const bool loopback = is_loopback_host(s.server_host);
    // A solo session keeps its right to (re)start its own server while the
    // last one it started is gone; other connections start at most one.
    // The right goes on only where this attempt had it: a solo session told
    // never to start a server ("--no-autoserver") is not handed one by its
    // retry.
    const bool keep_auto_server = s.auto_server && s.solo && loopback;
    const bool may_start = s.auto_server && !s.local_server_started && loopback && !s.local_server_failed &&
                           s.local_server_pid <= 0;
    // Nothing on the loopback port can answer the first attempt: it has
    // failed and the server starts at once, without waiting out the delay.
    bool port_free = false;
    if (may_start && !s.local_port_probed) {
        s.local_port_probed = true;
        port_free = loopback_udp_port_free(s.server_port);
    }
    if (may_start && (port_free || s.retry_timer > kLocalServerRetryS)) {
        s.local_server_started = true;
        launch_local_server(s);
        report_local_server_launch(s);
        start_connection_to(s, s.server_host, s.server_port, keep_auto_server);
        s.local_port_probed = true;  // a restart of a lost server waits out the delay
        return;
    }
    if (s.retry_timer > kReconnectS) {
        // An attempt that neither connected nor failed with a reason is
        // reported before the next one starts.
        if (!s.attempt_reported) {
            s.last_failure = kNoAnswerText;
            feed(s, "Could not connect to " + s.server_host + ":" + std::to_string(s.server_port) + ": " +
                        s.last_failure,
                 kResolveFailColour);
        }
        start_connection_to(s, s.server_host, s.server_port, keep_auto_server);
        s.local_port_probed = true;
    }
}

}  // namespace

bool start_local_server_ahead(ClientSession& s, uint16_t port) {
    if (s.local_server_pid > 0 || s.local_server_failed || !loopback_udp_port_free(port)) return false;
    s.server_port = port;
    launch_local_server(s);
    return s.local_server_pid > 0;
}

bool is_loopback_host(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

bool snapshot_gates_open(const WorldSnapshotMsg& snap) {
    return (snap.region_flags & kRegionFlagGatesOpen) != 0 || (snap.goal_flags & kQuestFlagGeneratedLevel) != 0;
}

ArenaId session_current_arena(const ClientSession& s) {
    return client_current_arena(s.pocket_mode, s.welcomed, static_cast<uint8_t>(s.tuning.arena), s.preferred_arena);
}

telemetry::ClientTransportKind session_transport(const ClientSession& s) {
    if (s.external_send) return telemetry::ClientTransportKind::WSFallback30Hz;
    return s.has_peer ? telemetry::ClientTransportKind::ENetUDP : telemetry::ClientTransportKind::LocalSim;
}

void peer_figures(const ClientSession& s, float& rtt_ms, float& rtt_var_ms, float& loss_pct) {
    rtt_ms = rtt_var_ms = loss_pct = 0.0f;
    if (!s.has_peer) return;
    rtt_ms = s.link.rtt_ms;
    rtt_var_ms = s.link.rtt_variance_ms;
    loss_pct = static_cast<float>(static_cast<double>(s.link.packet_loss) / kEnetLossScale * 100.0);
}

bool init_session_host(ClientSession& s) {
    if (s.net.running()) return true;
    if (g_session_enet_hosts.load() == 0 && enet_initialize() != 0) return false;
    ENetHost* host = enet_host_create(nullptr, 1, kSessionChannels, 0, 0);
    if (host != nullptr && s.net.start(host)) {
        ++g_session_enet_hosts;
        return true;
    }
    if (host != nullptr) enet_host_destroy(host);
    if (g_session_enet_hosts.load() == 0) enet_deinitialize();
    return false;
}

void shutdown_session(ClientSession& s) {
    const bool had_host = s.net.running();
    s.net.shut_down();  // the server gets a last notice, then the host is destroyed
    s.has_peer = false;
    s.connected = s.welcomed = false;
    if (had_host && g_session_enet_hosts.fetch_sub(1) == 1) enet_deinitialize();
}

void reset_region_client_state(ClientSession& s) {
    // Emptying the buffer is a flush: the next snapshot seeds the clock
    // afresh (offset, jitter, the playout delay at its least), as the first
    // after a region change does, also when the new connection or Welcome
    // brings the same region id again.
    s.jitter.entries.clear();
    s.jitter.seeded = false;
    s.current.held = false;
    // The prediction starts afresh, its locomotion memory with it: a landing
    // in the next region is graded from that region's heights, not from the
    // fall peak where the warrior last stood in this one. The aim is seeded
    // again from the next region's first pose.
    s.pred = PredictionState{};
    s.history.fill(InputHistoryEntry{});
    s.predicted_projectiles.clear();
    s.known_own_projectiles.clear();
    s.cue_timers = LocalCueTimers{};
    s.flora.sim.reset_empty();
    s.flora.island_arena = kNoIslandArena;
    s.flora.island_biome = kNoIslandBiome;
    s.flora.island_seed = 0;
    s.flora.revision = 0;
    s.flora.changed = true;
    if (s.hooks.on_region_reset) s.hooks.on_region_reset();
}

void start_connection_to(ClientSession& s, const std::string& host, uint16_t port, bool auto_server) {
    if (!s.net.running()) return;
    if (s.hooks.save_player_prefs) s.hooks.save_player_prefs();
    // A new attempt: events of the old peer that still wait are ignored.
    ++s.attempt;
    if (s.has_peer) {
        s.net.drop();
        s.has_peer = false;
    }
    if (&host != &s.server_host) s.server_host = host;
    s.server_port = port;
    s.auto_server = auto_server;
    if (!is_loopback_host(s.server_host)) s.solo = false;
    // A server started ahead of this first connection is told of now.
    report_local_server_launch(s);
    s.local_server_started = false;
    s.local_port_probed = false;
    s.agent.synthetic = AgentSyntheticInput{};  // an agent's held controls end with the connection
    s.agent.act_drive = false;
    s.connected = s.welcomed = false;
    s.sandbox = false;  // the next server's Welcome says whether it is a sandbox
    s.protocol_mismatch = false;
    s.server_version = 0;
    s.region_id = 1;
    s.arrival_count = 1;
    s.connection_wanted = true;
    s.retry_timer = 0.0;
    s.attempt_reported = false;
    reset_region_client_state(s);
    ENetAddress addr{};
    if (enet_address_set_host(&addr, s.server_host.c_str()) != 0) {
        s.last_failure = "could not resolve host";
        feed(s, "Could not resolve host: " + s.server_host, kResolveFailColour);
        s.connection_wanted = false;
        return;
    }
    addr.port = port;
    refresh_player_identity(s);
    s.net.connect(addr.host, port, s.attempt, serialize_hello(hello_of(s)), ++s.hello_serial);
    s.has_peer = true;
    feed(s, "Connecting to " + s.server_host + ":" + std::to_string(port) + " ...", kConnectingColour);
}

bool send_message(ClientSession& s, const std::vector<uint8_t>& bytes, bool reliable) {
    if (bytes.empty() || !s.connected) return false;
    if (s.external_send) return s.external_send(bytes, reliable);
    if (!s.has_peer || !s.net.running()) return false;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (p == nullptr) return false;
    s.net.send(s.attempt, reliable ? kChannelReliable : kChannelUnreliable, p);
    return true;
}

void flush_session_host(ClientSession& s) { s.net.flush(); }

void send_hello(ClientSession& s) {
    refresh_player_identity(s);
    const std::vector<uint8_t> bytes = serialize_hello(hello_of(s));
    // The Hello the thread sends when the current attempt connects.
    s.net.set_hello(bytes, ++s.hello_serial);
    send_message(s, bytes, true);
}

void send_crew_action(ClientSession& s, CrewActionKind kind, const char* code) {
    if (kind == CrewActionKind::Leave) {
        s.crew.active_code.clear();
        s.crew.entry.clear();
    }
    CrewActionMsg m;
    m.action = kind;
    if (code != nullptr) m.code = code;
    send_message(s, serialize_crew_action(m), true);
}

void handle_server_packet(ClientSession& s, const uint8_t* data, size_t size) {
    s.telemetry.on_packet_received(s.clock, size);
    MsgType kind{};
    uint16_t version = 0;
    if (!peek_msg_header(data, size, kind, version)) return;
    s.server_version = version;
    if (version != kProtocolVersion) {
        s.protocol_mismatch = true;
        if (s.hooks.on_protocol_mismatch) s.hooks.on_protocol_mismatch(version);
        return;
    }
    switch (kind) {
        case MsgType::Welcome: {
            WelcomeMsg w;
            if (deserialize_welcome(data, size, w)) handle_welcome(s, w);
            break;
        }
        case MsgType::WorldSnapshot: {
            // A fresh record each time: the decoder leaves the lists of blocks a
            // snapshot leaves out as they were, so a reused record could carry
            // an older snapshot's mounts or pets.
            WorldSnapshotMsg snap;
            if (!deserialize_snapshot(data, size, snap)) break;
            s.telemetry.on_snapshot_wire(size);
            intake_snapshot(s, snap);
            break;
        }
        case MsgType::CombatEvent: {
            CombatEventMsg e;
            if (deserialize_event(data, size, e) && s.hooks.on_combat_event) s.hooks.on_combat_event(e);
            break;
        }
        case MsgType::AdminTuning: {
            AdminTuningMsg a;
            if (deserialize_admin(data, size, a)) handle_admin_tuning(s, a);
            break;
        }
        case MsgType::LootNotice: {
            LootNoticeMsg m;
            if (deserialize_loot_notice(data, size, m)) handle_loot_notice(s, m);
            break;
        }
        case MsgType::PersonalIslandArrivalReceipt: {
            PersonalIslandArrivalReceiptMsg m;
            if (deserialize_personal_island_arrival_receipt(data, size, m)) handle_arrival_receipt(s, m);
            break;
        }
        case MsgType::VoiceFrame: {
            VoiceFrameMsg m;
            if (deserialize_voice_frame(data, size, m)) handle_voice_frame(s, m);
            break;
        }
        case MsgType::CrewAction: {
            CrewActionMsg m;
            if (deserialize_crew_action(data, size, m)) handle_crew_action(s, m);
            break;
        }
        case MsgType::ChatRelay: {
            ChatRelayMsg m;
            if (deserialize_chat_relay(data, size, m) && s.hooks.on_chat_relay) s.hooks.on_chat_relay(m);
            break;
        }
        case MsgType::QuestSync: {
            QuestSyncMsg m;
            if (deserialize_quest_sync(data, size, m)) handle_quest_sync(s, m);
            break;
        }
        case MsgType::LootRollSync: {
            LootRollSyncMsg m;
            if (deserialize_loot_roll_sync(data, size, m)) handle_loot_roll_sync(s, m);
            break;
        }
        case MsgType::TradeSync: {
            TradeSyncMsg m;
            if (deserialize_trade_sync(data, size, m)) handle_trade_sync(s, m);
            break;
        }
        case MsgType::SeaRegistrarState: {
            SeaRegistrarStateMsg m;
            if (deserialize_sea_registrar_state(data, size, m)) handle_sea_registrar_state(s, m);
            break;
        }
        default:
            break;  // client-bound kinds, pongs and signals: nothing to do
    }
}

void playout_snapshots(ClientSession& s, double frame_dt, PlayoutFrame& out) {
    choose_playout_pair(s.jitter, s.playout, s.clock, frame_dt, out);
    s.telemetry.jitter_buffer_ms = s.playout.buffer_lead_ms;
    s.telemetry.jitter_buffer_underruns = s.playout.extrapolation_starts;
    s.telemetry.extrapolating = s.playout.extrapolating;
    if (!s.studio.active) {
        interpolate_ships(out, out.ships, session_current_arena(s), s.player_id);
    } else {
        out.ships.clear();
    }
    out.local_render_pos = local_render_position(s.pred.valid, s.pred.state.pos, cf::ship_id(s.pred.state), out.ships);
    out.world_time_s = playout_world_time(out, s.clock);
    out.wind = playout_wind(out, s.agent_wind_override);
    sync_client_flora_state(s.flora, s.level, session_current_arena(s), s.studio.active, nullptr);
}

void poll_network(ClientSession& s, double dt) {
    if (!s.net.running()) return;
    s.net.take_inbound(s.inbound, s.link);
    for (SessionInbound& e : s.inbound) {
        // A handler may start a new attempt: the rest of the old one's events go unread.
        if (e.attempt == s.attempt) handle_inbound(s, e);
        if (e.packet != nullptr) enet_packet_destroy(e.packet);
        e.packet = nullptr;
    }
    s.inbound.clear();
    connection_retry(s, dt);
}

}  // namespace tw
