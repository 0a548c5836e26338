#pragma once
// Interim: the pod mesh's side of a player whose warrior lives on another pod,
// as the hub uses it, until the mesh is built: the route the hub keeps for
// such a player, the two messages the hub sends that pod, and a bus that only
// collects what is sent (the mesh's transport replaces it).
#include <cstdint>
#include <vector>

#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::interim {

// A player connected here whose warrior another pod simulates.
struct ProxiedPlayerRoute {
    uint16_t pod_id = 0;         // the pod that holds the warrior; 0 none
    uint32_t tag = 0;            // the route's 32-bit tag, echoed in every message
    uint64_t entity_id = 0;      // the warrior's entity id on that pod
    uint32_t epoch = 0;          // the route's epoch
    uint64_t region_id = 0;      // the warrior's region there
    WorldSnapshotMsg latest{};   // the latest snapshot that pod built for the player
    uint8_t has_snapshot = 0;    // 1 once a snapshot has arrived
};

// A client input forwarded to the pod that holds the player's warrior.
struct ProxiedClientInputMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint32_t tag = 0;
    uint64_t entity_id = 0;
    uint32_t epoch = 0;
    ClientInputMsg input{};      // sequence, aim, movement, buttons and actions as sent
};

// Tells the pod that holds the warrior that the player has left.
struct ProxiedPlayerDisconnectMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint32_t tag = 0;
    uint64_t entity_id = 0;
};

struct MeshHaloBus {
    std::vector<ProxiedClientInputMsg> sent_inputs;
    std::vector<ProxiedPlayerDisconnectMsg> sent_disconnects;

    void send_proxied_client_input(const ProxiedClientInputMsg& m) { sent_inputs.push_back(m); }
    void send_proxied_player_disconnect(const ProxiedPlayerDisconnectMsg& m) { sent_disconnects.push_back(m); }
};

}  // namespace tw::interim
