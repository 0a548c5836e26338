/*
 * Draws the popup for a clicked player and the report dialog it can open, both working through the
 * pointers in PopupState, which must be set beforehand. Clicks that need the server or the chat
 * input only raise fields in PopupRequests; nothing here lowers them, so the caller has to start
 * from a fresh one. Ignoring is applied directly to the shared set, and report_open carries
 * control from the popup to the dialog.
 */
#include "client/windows/player_popup.h"

namespace tw::social {

std::string whisper_prefill(const std::string& name) { return "/w " + name + " "; }

// Only null or an empty string takes the default; a single blank counts as typed.
std::string report_reason(const char* typed) {
    return typed == nullptr || typed[0] == '\0' ? std::string(kDefaultReportReason) : std::string(typed);
}

void draw_player_context_popup(PopupState& st, PopupRequests& out) {
    // Lowered once used, since opening again on each frame would keep the popup from being
    // dismissed.
    if (*st.open_request) {
        ImGui::OpenPopup("##player_ctx_popup");
        *st.open_request = false;
    }
    // Unlike End, EndPopup may only be called when BeginPopup returned true.
    if (!ImGui::BeginPopup("##player_ctx_popup")) return;
    const std::string& name = *st.target_name;
    ImGui::TextColored(ImVec4(0.86f, 0.89f, 0.93f, 1.0f), "%s", name.c_str());
    ImGui::Separator();
    if (ImGui::Selectable("Whisper (/w)")) {
        out.whisper = true;
        out.whisper_text = whisper_prefill(name);
    }
    if (ImGui::Selectable("Invite / Create Crew")) out.crew_invite = true;
    // Trades go by id, so the entry is hidden for id 0 and for the player's own id.
    if (st.target_id != 0 && st.target_id != st.own_player_id && ImGui::Selectable("Request Trade (<= 4m)")) {
        out.trade_invite = true;
        out.trade_partner = st.target_id;
    }
    const bool ignored = st.ignored->count(name) != 0;
    if (ImGui::Selectable(ignored ? "Unignore Player" : "Ignore Player")) {
        if (ignored) st.ignored->erase(name);
        else st.ignored->insert(name);
    }
    if (ImGui::Selectable("Report Player (Attach Chat Log)")) *st.report_open = true;
    ImGui::EndPopup();
}

void draw_report_dialog(const hud::HudFrame& f, bool welcomed, PopupState& st, PopupRequests& out) {
    if (!*st.report_open) return;
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, f.height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Height 0 lets the dialog fit its content.
    ImGui::SetNextWindowSize(ImVec2(kReportWidth_px, 0.0f), ImGuiCond_Always);
    if (ImGui::Begin("Report Warrior to Realm Moderation", st.report_open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Target: %s", st.target_name->c_str());
        ImGui::TextDisabled("Server automatically attaches verified recent chat messages.");
        // The size includes the closing zero, so at most 159 bytes can be typed.
        ImGui::InputText("Reason", st.reason, kReportReasonBytes);
        if (ImGui::Button("Submit Report", ImVec2(180.0f, 36.0f))) {
            if (welcomed) {
                out.report = true;
                out.report_msg.reported_player_id = st.target_id;
                out.report_msg.reported_name = *st.target_name;
                out.report_msg.reason = report_reason(st.reason);
            }
            *st.report_open = false;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(120.0f, 36.0f))) *st.report_open = false;
    }
    ImGui::End();
}

}  // namespace tw::social
