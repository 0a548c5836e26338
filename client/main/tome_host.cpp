/*
 * Draws the command tome for one frame and acts on what its buttons ask. The view is rebuilt from
 * the application each frame, the tab bodies are passed as callbacks that work on the application
 * itself, and requests are carried out after the draw call returns. The connection block's button
 * and the solo request both go through start_connection_to.
 */
#include "client/main/tome_host.h"

#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/input_routing.h"
#include "client/tome/command_tome.h"

namespace tw {

// A live connection is tested first, so a failure left from an earlier attempt stays hidden. With
// last_failure "timeout" the line reads "Connecting... (last attempt: timeout)" while a connection
// is wanted and "Not connected: timeout" once it is not.
std::string lobby_status_line(const ClientSession& s) {
    if (s.connected) return "Connected";
    const std::string& why = s.last_failure;
    if (s.connection_wanted) return why.empty() ? "Connecting..." : "Connecting... (last attempt: " + why + ")";
    return why.empty() ? "Not connected" : "Not connected: " + why;
}

namespace {

// Before the welcome the CONTROLS tab holds the connection block: the
// warrior's name, the game server's host and the line that says how the
// connection stands.
void draw_connection_block(ClientApp& a) {
    if (a.session.welcomed) return;
    ImGui::SeparatorText("Connect");
    ImGui::SetNextItemWidth(320.0f);
    ImGui::InputText("Name", a.player_name, sizeof a.player_name);
    ImGui::SetNextItemWidth(320.0f);
    ImGui::InputText("Host", a.host_input, sizeof a.host_input);
    if (ImGui::Button("Connect")) {
        close_command_tome(true);
        start_connection_to(a.host_input, a.server_port, a.auto_server);
    }
    ImGui::TextWrapped("%s", lobby_status_line(a.session).c_str());
}

// A welcomed session with a valid prediction is enough; otherwise the held snapshot must list the
// player's own entity. Entity id 0 never matches.
bool has_combatant(const ClientApp& a) {
    if (a.session.welcomed && a.session.pred.valid) return true;
    if (!a.session.current.held) return false;
    for (const CombatantState& c : a.session.current.snapshot.combatants)
        if (c.entity_id == a.session.entity_id && a.session.entity_id != 0) return true;
    return false;
}

void draw_character_placeholder(const ClientApp& a) {
    if (!has_combatant(a)) {
        ImGui::TextDisabled("Enter an arena to inspect your Character & Gear.");
        return;
    }
}

}  // namespace

void draw_command_tome_for_app(ClientApp& a) {
    tome::TomeView v;
    v.welcomed = a.session.welcomed;
    v.vr_stereo = a.vr_stereo_preview || a.openxr_requested;
    v.insets = {a.safe_area.left, a.safe_area.top, a.safe_area.right, a.safe_area.bottom};
    v.version_mismatch = a.session.protocol_mismatch;
    v.server_protocol_version = a.session.server_version;
    tome::TomeBodies b;
    b.controls = [&a] { draw_connection_block(a); };
    b.character = [&a] { draw_character_placeholder(a); };
    const tome::TomeRequests r = draw_command_tome(v, a.tome_tab, a.key_capture, b);
    if (r.enter_solo) {
        a.solo = true;
        start_connection_to(kLoopbackHost, a.server_port, true);
        close_command_tome(true);
    }
    if (r.close) close_command_tome(true);
}

}  // namespace tw
