#pragma once
// The shell's side of the command tome: the tome's view of the application
// each frame, the tab bodies it hosts (the connection block while no server
// has welcomed the client), and what its buttons ask of the shell.
#include <array>
#include <string>

#include "client/session/jitter_buffer.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw {

struct ClientSession;
struct ClientApp;

// The armory stands as the inventory tab shows them: a stand that names
// nothing shows the name its slot kept from the server's first naming.
std::array<SavedBuildConfig, kArmoryStandCount> stands_with_kept_names(
    const std::array<SavedBuildConfig, kArmoryStandCount>& stands, const SavedBuildNames& names);

// The connection line: "Connected", "Connecting..." or "Not connected",
// with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

// Draws the open tome for this frame and acts on its requests.
void draw_command_tome_for_app(ClientApp& a);
// Draws the combat manual overlay while its flag is set: a reset is saved,
// "Manual" hands over to the tome's MANUAL tab, and closing it gives the
// game its input back.
void draw_combat_manual_overlay_for_app(ClientApp& a);

}  // namespace tw
