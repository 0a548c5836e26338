// Interim HUD (see interim_hud.h).
#include "client/interim/main/interim_hud.h"

#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/hud_centre.h"
#include "client/main/hud_play_prompts.h"
#include "client/main/hud_rts_overlay.h"
#include "client/main/hud_world_marks.h"
#include "client/main/input_routing.h"
#include "client/main/support_modal.h"
#include "client/main/voice_phase.h"
#include "client/platform/app.h"

#include <algorithm>
#include <cstdio>

namespace tw {

// A live connection hides any older failure. Otherwise the wish to connect picks the wording and
// the reason is added only if there is one: wanted with "timeout" gives "Connecting... (last
// attempt: timeout)".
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
    // ImGui needs End called whatever Begin returns, which is why End stands outside this block.
    if (ImGui::Begin("TarnWick", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                              ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::SeparatorText("Connect");
        ImGui::InputText("Name", a.player_name, sizeof a.player_name);
        ImGui::InputText("Host", a.host_input, sizeof a.host_input);
        // Closing the tome also removes this window, since the lobby is drawn only while the tome
        // is open. The name and host fields edit the app's own buffers, so the connection starts
        // with what was typed.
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
        // The status goes through "%s" because a failure reason could contain percent signs, which
        // would otherwise be read as format codes.
        ImGui::TextWrapped("%s", lobby_status_line(a.session).c_str());
    }
    ImGui::End();
}

void draw_feed(const ClientApp& a) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    float y = ImGui::GetIO().DisplaySize.y * 0.5f;
    for (const FeedEntry& e : a.feed) {
        // An entry stays opaque until its last 1.1 seconds and then fades evenly: 0.55 seconds
        // left gives an alpha of 0.5.
        const float alpha = std::clamp(e.life / kFeedFade_s, 0.0f, 1.0f);
        // The dark copy, shifted by one point, is drawn first so that it lies behind the text as a
        // shadow; both share the alpha and fade together.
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
    // Written as a negated comparison so that a NaN timer also hides the banner.
    if (b.text.empty() || !(b.timer_s > 0.0f)) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float alpha = std::clamp(b.timer_s, 0.0f, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(b.text.c_str());
    // Centred from the measured text width: 200 points of text on a 1280 wide screen starts at
    // 540.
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
    // The block grows upwards from a fixed bottom edge. With six lines of 17 points on a 720 high
    // screen, the first starts at 720 - 230 - 102 = 388.
    float y = H - kRecentChatBottom_pt - line * static_cast<float>(n);
    // n never exceeds the log's size, so the subtraction cannot wrap. Eight stored lines with n =
    // 6 start at index 2, oldest first.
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

// The support button at the bottom of the screen, until the action bar
// exists: the ant icon, lit while the desk is open or opening, the unread
// replies' count in its corner, a tooltip, and a click that toggles the desk.
void draw_support_button(ClientApp& a, float W, float H) {
    const ImVec2 p{W * 0.5f + kSupportButtonOffsetX_pt, H - kSupportButtonBottom_pt};
    const float side = kSupportButtonSide_pt;
    ImGui::SetNextWindowPos(p, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(side, side), ImGuiCond_Always);
    // Without padding the invisible button fills the whole window. The pop after End must match
    // this push on every path.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##support_button", nullptr, flags)) {
        const bool clicked = ImGui::InvisibleButton("##support", ImVec2(side, side));
        // While the mouse is locked the button never counts as hovered, and the click below
        // requires hovering, so a locked mouse can't toggle the desk.
        const bool hovered = !a.mouse_locked && ImGui::IsItemHovered();
        const bool open = a.support_modal_open || a.support_ui.open_requested;
        const uint32_t unread = a.support_ui.unread_count;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 q{p.x + side, p.y + side};
        dl->AddRectFilled(p, q, open ? IM_COL32(28, 12, 16, 248) : IM_COL32(10, 10, 14, 244), 3.5f);
        // Hover or an open desk outranks unread replies for the body colour, whereas the outline
        // below puts unread ahead of hover.
        const ImU32 body = hovered || open ? IM_COL32(248, 250, 255, 255)
                           : unread == 0   ? IM_COL32(218, 224, 236, 242)
                                           : IM_COL32(252, 212, 118, 255);
        const ImU32 legs = open ? IM_COL32(242, 68, 80, 255) : IM_COL32(178, 188, 206, 225);
        support::draw_support_ant_icon(dl, ImVec2(p.x + side * 0.5f, p.y + side * 0.5f + 2.5f), 10.2f, body, legs);
        const ImU32 outline = open          ? IM_COL32(225, 45, 57, 255)
                              : unread != 0 ? IM_COL32(246, 198, 82, 245)
                              : hovered     ? IM_COL32(225, 45, 57, 220)
                                            : IM_COL32(88, 98, 116, 185);
        dl->AddRect(p, q, outline, 3.5f, 0, hovered || open || unread != 0 ? 1.8f : 1.2f);
        if (unread != 0) {
            // Sixteen characters hold the largest 32-bit count, ten digits, with its terminator.
            char count[16];
            std::snprintf(count, sizeof count, "%u", unread);
            const ImVec2 ts = ImGui::CalcTextSize(count);
            dl->AddText(ImVec2(q.x - ts.x - 2.0f, q.y - ts.y - 1.0f), IM_COL32(252, 206, 88, 255), count);
        }
        if (hovered) ImGui::SetTooltip("%s", "Support (Bug / Suggestion)");
        if (clicked && hovered) toggle_support_modal(a);
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

}  // namespace

void draw_ui_overlays() {
    ClientApp& a = g_app;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The scale is held at 1 or more because it divides the fallback sizes below. If ImGui reports
    // no usable size, a 2560 pixel window at scale 2 counts as 1280 points.
    const float scale = std::max(app::dpi_scale(), 1.0f);
    const float W = display.x > 1.0f ? display.x : app::widthf() / scale;
    const float H = display.y > 1.0f ? display.y : app::heightf() / scale;
    if (!a.pocket_mode) {
        hud::draw_rts_overlay(a, W, H);
        if (a.session.current.held && !a.tome_open) hud::draw_speech_bubbles(a, W, H);
        if (!a.tome_open) {
            // The wheel, reticle and prompts are left out for both stereo preview and OpenXR; the
            // sound arcs between them are drawn in either case. The prompts also need a valid
            // prediction.
            if (!a.vr_stereo_preview && !a.openxr_requested) {
                hud::draw_callout_wheel(a, W, H);
                hud::draw_reticle_or_ammo(a, W, H);
            }
            hud::draw_sound_arcs(a, W, H);
            if (!a.vr_stereo_preview && !a.openxr_requested && a.session.pred.valid) draw_play_prompts(a, W, H);
        }
        // Outside the tome test, so the damage edge still shows while the lobby is open.
        hud::draw_damage_edge(a, W, H);
    }
    if (a.tome_open) draw_lobby(a);
    if (a.session.welcomed && !a.pocket_mode && !a.tome_open && !a.rts_view) draw_support_button(a, W, H);
    draw_support_desk(a);
    // Feed, hint and chat share ImGui's foreground list, where later calls paint over earlier
    // ones.
    draw_feed(a);
    if (!a.pocket_mode && !a.tome_open) draw_weapon_hint(a, W, H);
    draw_recent_chat(a, H);
    hud::draw_item_tooltip(a, H);
}

}  // namespace tw
