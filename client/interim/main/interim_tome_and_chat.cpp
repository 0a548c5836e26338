// Interim stand-ins of the command tome and the chat window (see interim_tome_and_chat.h).
#include "client/interim/main/interim_tome_and_chat.h"

#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/input_routing.h"
#include "client/main/support_modal.h"
#include "client/main/voice_phase.h"

#include <algorithm>
#include <cstdio>

namespace tw {

std::string lobby_status_line(const ClientSession& s) {
    if (s.connected) return "Connected";
    const std::string& why = s.last_failure;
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
            start_connection_to(kLoopbackHost, a.server_port, true);
        }
        ImGui::TextWrapped("%s", lobby_status_line(a.session).c_str());
    }
    ImGui::End();
}

// The last chat lines (system refusals among them) above the lower-left
// corner, until the chat window exists.
void draw_recent_chat(const ClientApp& a, float H) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const size_t n = std::min(a.chat_log.lines.size(), kRecentChatLines);
    float y = H - kRecentChatBottom_pt - line * static_cast<float>(n);
    for (size_t i = a.chat_log.lines.size() - n; i < a.chat_log.lines.size(); ++i) {
        const ChatLineEntry& e = a.chat_log.lines[i];
        std::string text = e.prefix.empty() ? std::string() : e.prefix + " ";
        if (!e.sender.empty()) text += e.sender + ": ";
        text += e.text;
        dl->AddText(ImVec2(kFeedMarginX_pt + 1, y + 1), IM_COL32(0, 0, 0, 200), text.c_str());
        dl->AddText(ImVec2(kFeedMarginX_pt, y), ImGui::GetColorU32(ImVec4(e.r, e.g, e.b, e.a)), text.c_str());
        y += line;
    }
}

}  // namespace

void draw_interim_lobby(ClientApp& a) { draw_lobby(a); }
void draw_interim_recent_chat(const ClientApp& a, float height) { draw_recent_chat(a, height); }

}  // namespace tw
