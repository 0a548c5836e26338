// Interim stand-in of the command tome (see interim_tome_and_chat.h).
#include "client/interim/main/interim_tome_and_chat.h"

#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/input_routing.h"
#include "client/main/support_modal.h"
#include "client/main/voice_phase.h"

#include <algorithm>
#include <cstdio>

namespace tw {

// Draws the lobby window and opens a second window below it for a tab's body. The lobby's text
// fields edit the buffers in ClientApp directly, and its buttons close the tome before they start
// a connection from those values. The status line is rebuilt from the session on each draw, so no
// copy of it can go stale.
std::string lobby_status_line(const ClientSession& s) {
    if (s.connected) return "Connected";
    const std::string& why = s.last_failure;
    // The last failure stays visible during a retry, as in "Connecting... (last attempt: timed
    // out)".
    if (s.connection_wanted) return why.empty() ? "Connecting..." : "Connecting... (last attempt: " + why + ")";
    return why.empty() ? "Not connected" : "Not connected: " + why;
}

namespace {

void draw_lobby(ClientApp& a) {
    ImGui::SetNextWindowPos(ImVec2(kLobbyX_pt, kLobbyY_pt), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kLobbyWidth_pt, kLobbyHeight_pt), ImGuiCond_Always);
    if (ImGui::Begin("TarnWick", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                              ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::SeparatorText("Connect");
        ImGui::InputText("Name", a.player_name, sizeof a.player_name);
        ImGui::InputText("Host", a.host_input, sizeof a.host_input);
        if (ImGui::Button("Connect")) {
            a.tome_open = false;
            start_connection_to(a.host_input, a.server_port, a.auto_server);
        }
        ImGui::SameLine();
        if (ImGui::Button("Play solo")) {
            a.tome_open = false;
            a.solo = true;
            // Solo play ignores the typed host and passes true where Connect passes `auto_server`.
            start_connection_to(kLoopbackHost, a.server_port, true);
        }
        // The "%s" keeps a percent sign in the failure text from being read as a format.
        ImGui::TextWrapped("%s", lobby_status_line(a.session).c_str());
    }
    // ImGui needs End after every Begin, even one that returned false.
    ImGui::End();
}

}  // namespace

void draw_interim_lobby(ClientApp& a) { draw_lobby(a); }

bool begin_interim_tome_body() {
    constexpr float kBodyY_pt = kLobbyY_pt + kLobbyHeight_pt + 10.0f;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(kLobbyX_pt, kBodyY_pt), ImGuiCond_Always);
    // A 1280 x 720 display gives 1200 x 370 points. Below 480 points of width or 550 of height the
    // minimum sizes win, and the window runs past the margin.
    ImGui::SetNextWindowSize(ImVec2(std::max(display.x - 2.0f * kLobbyX_pt, 400.0f),
                                    std::max(display.y - kBodyY_pt - kLobbyY_pt, 200.0f)),
                             ImGuiCond_Always);
    return ImGui::Begin("Command Tome", nullptr,
                        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                            ImGuiWindowFlags_NoSavedSettings);
}

void end_interim_tome_body() { ImGui::End(); }

}  // namespace tw
