// Interim HUD (see interim_hud.h).
#include "client/interim/main/interim_hud.h"

#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/hud_centre.h"
#include "client/main/hud_rts_overlay.h"
#include "client/main/hud_world_marks.h"
#include "client/main/voice_phase.h"
#include "client/platform/app.h"

#include <algorithm>

namespace tw {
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
        const ClientSession& s = a.session;
        ImGui::TextDisabled("%s", s.connected            ? "Connected"
                                  : s.connection_wanted ? "Connecting..."
                                                        : "Not connected");
    }
    ImGui::End();
}

void draw_feed(const ClientApp& a) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    float y = ImGui::GetIO().DisplaySize.y * 0.5f;
    for (const FeedEntry& e : a.feed) {
        const float alpha = std::clamp(e.life / kFeedFade_s, 0.0f, 1.0f);
        dl->AddText(ImVec2(kFeedMarginX_pt + 1, y + 1), ImGui::GetColorU32(ImVec4(0, 0, 0, alpha)), e.text.c_str());
        dl->AddText(ImVec2(kFeedMarginX_pt, y),
                    ImGui::GetColorU32(ImVec4(e.colour.x, e.colour.y, e.colour.z, alpha)), e.text.c_str());
        y += line;
    }
}

// The weapon hint banner, centred low on the screen while its timer runs
// (fading out over its last second).
void draw_weapon_hint(const ClientApp& a, float W, float H) {
    const WeaponHintBanner& b = a.weapon_hint;
    if (b.text.empty() || !(b.timer_s > 0.0f)) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float alpha = std::clamp(b.timer_s, 0.0f, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(b.text.c_str());
    const ImVec2 at(0.5f * (W - size.x), H * kWeaponHintHeightShare);
    dl->AddText(ImVec2(at.x + 1, at.y + 1), ImGui::GetColorU32(ImVec4(0, 0, 0, alpha)), b.text.c_str());
    dl->AddText(at, ImGui::GetColorU32(ImVec4(0.96f, 0.86f, 0.55f, alpha)), b.text.c_str());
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

void draw_ui_overlays() {
    ClientApp& a = g_app;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float scale = std::max(app::dpi_scale(), 1.0f);
    const float W = display.x > 1.0f ? display.x : app::widthf() / scale;
    const float H = display.y > 1.0f ? display.y : app::heightf() / scale;
    if (!a.pocket_mode) {
        hud::draw_rts_overlay(a, W, H);
        if (a.session.current.held && !a.tome_open) hud::draw_speech_bubbles(a, W, H);
        if (!a.tome_open) {
            if (!a.vr_stereo_preview && !a.openxr_requested) {
                hud::draw_callout_wheel(a, W, H);
                hud::draw_reticle_or_ammo(a, W, H);
            }
            hud::draw_sound_arcs(a, W, H);
        }
        hud::draw_damage_edge(a, W, H);
    }
    if (a.tome_open) draw_lobby(a);
    draw_support_desk(a);
    draw_feed(a);
    if (!a.pocket_mode && !a.tome_open) draw_weapon_hint(a, W, H);
    draw_recent_chat(a, H);
    hud::draw_item_tooltip(a, H);
}

}  // namespace tw
