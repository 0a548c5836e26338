// Starting a connection to a game server, and forgetting the region the
// client was in.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct ClientApp;

// Drops any current connection and starts an ENet connection to host:port.
// Does nothing without an ENet host. Saves the preferences first. A host that
// does not resolve leaves the client idle with one red feed line.
void start_connection_to(const std::string& host, uint16_t port, bool auto_server);

// Clears everything the client holds about its current region. Idempotent.
void reset_region_client_state(ClientApp& a);
void reset_region_client_state();

// "127.0.0.1" or "localhost" exactly: the hosts that keep a solo session.
bool is_solo_loopback_host(const std::string& host);

}  // namespace tw
