// Connection start and region reset (see connection.h).
#include "client/main/connection.h"

#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/prefs.h"

#include <enet/enet.h>

namespace tw {
namespace {
constexpr int kEnetChannels = 2;
const ImVec4 kFeedError{1.0f, 0.4f, 0.35f, 1.0f};
const ImVec4 kFeedProgress{0.85f, 0.85f, 0.95f, 1.0f};
}  // namespace

bool is_solo_loopback_host(const std::string& host) { return host == kLoopbackHost || host == kLocalHostName; }

void start_connection_to(const std::string& host_in, uint16_t port, bool auto_server) {
    ClientApp& a = g_app;
    if (a.enet_host == nullptr) return;
    const std::string host = host_in;  // the caller may pass a.server_host itself
    save_player_prefs(a);
    if (a.server_peer != nullptr) {
        enet_peer_disconnect_now(a.server_peer, 0);
        a.server_peer = nullptr;
    }
    a.server_host = host;
    a.server_port = port;
    a.auto_server = auto_server;
    a.server_local_sandbox = false;
    if (!is_solo_loopback_host(host)) a.solo = false;
    a.qa_act_drive = false;
    a.local_server_spawned = false;
    a.connected = false;
    a.welcomed = false;
    a.welcome_region_id = kHubRegionId;
    a.welcome_region_aux = 1;
    a.version_mismatch = false;
    a.server_protocol_version = 0;
    a.connecting = true;
    a.reconnect_timer = 0.0;
    reset_region_client_state(a);
    ENetAddress address{};
    address.host = 0;
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        push_feed(a, "Could not resolve host: " + host, kFeedError);
        a.connecting = false;
        return;
    }
    address.port = port;
    a.server_peer = enet_host_connect(a.enet_host, &address, kEnetChannels, 0);
    push_feed(a, "Connecting to " + host + ":" + std::to_string(port) + " ...", kFeedProgress);
}

void reset_region_client_state(ClientApp& a) {
    a.snapshot_buffer.clear();
    a.region_flags[3] = 0;
    a.prediction = PredictionState{};
    for (PredictionHistoryEntry& e : a.prediction_history) e = PredictionHistoryEntry{};
    a.bow_sight_blend = 0.0f;
    a.loot_roll.container_id = 0;
    a.loot_roll.rolls.clear();
    a.trade_open = false;
    a.trade = TradeSyncMsg{};
}

void reset_region_client_state() { reset_region_client_state(g_app); }

}  // namespace tw
