// Interim network poll (see interim_session.h).
#include "client/interim/main/interim_session.h"

#include "client/main/client_app.h"

#include <enet/enet.h>

namespace tw {

// Drains waiting ENet events without blocking and turns them into the connection flags of `g_app`.
// The reconnect timer advances only while an attempt is pending.
void poll_network(double dt) {
    ClientApp& a = g_app;
    if (a.enet_host == nullptr) return;
    if (a.connecting && !a.connected) a.reconnect_timer += dt;
    ENetEvent ev;
    // Bounded: a flood cannot hold the frame.
    for (int i = 0; i < 256 && enet_host_service(a.enet_host, &ev, 0) > 0; ++i) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (ev.peer == a.server_peer) {
                    a.connected = true;
                    a.connecting = false;
                }
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // Events of another peer are ignored, so a late disconnect cannot drop the current
                // connection.
                if (ev.peer == a.server_peer) {
                    a.connected = false;
                    a.welcomed = false;
                    a.server_peer = nullptr;
                }
                break;
            // ENet hands a received packet to the caller, who must destroy it or leak it.
            case ENET_EVENT_TYPE_RECEIVE: enet_packet_destroy(ev.packet); break;
            default: break;
        }
    }
}

}  // namespace tw
