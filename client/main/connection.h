// Starting a connection to a game server, and forgetting the region the
// client was in. Both go through the application's session; the shell adds
// what it keeps of the region itself (the bow sight, the loot roll and trade
// windows).
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct ClientApp;

// Connects the session's hooks to the shell (feed, preference save) and
// creates its ENet host. False when the network layer cannot start; the
// client then runs without a connection.
bool start_session_host(ClientApp& a);

// Connects the server handlers' hooks (pointer, input release, panels,
// update check, voice gain, the protocol-mismatch notice) and the combat
// presentation to the shell: its events spawn into the world frame's own
// particle pools, ripple ring and dust pulse, their dust lit by the frame's
// lights, and the recorder's pulses play through the platform's haptic call.
void wire_server_handler_hooks(ClientApp& a);

// A haptic profile's pulse on the platform (its duration, intensity and
// sharpness), through the platform's haptic call: the recorder's player.
void play_platform_haptic(uint8_t profile, uint32_t duration, float intensity, float sharpness);

// A tap on the account pairing keypad: its pulse (profile 7) through the
// session's recorder at the client clock.
void pulse_pairing_key_tap(ClientApp& a);

// Drops any current connection and starts an ENet connection to host:port
// through the session. Does nothing without an ENet host. Saves the
// preferences first. A host that does not resolve leaves the client idle with
// one red feed line. The first connection started arms the "--crew" code.
void start_connection_to(const std::string& host, uint16_t port, bool auto_server);

// A server of another protocol version: the command tome opens at once on
// its mismatch notice (none of the steps of opening it from the game run)
// and the pointer is freed, the system pointer only while no agent steers
// the camera.
void show_protocol_mismatch(ClientApp& a);

// The shell's part of the region reset; the session calls it on every reset
// it makes itself (a new connection, a Welcome of a new region).
void reset_shell_region_state(ClientApp& a);

}  // namespace tw
