#include "client/main/voice_phase.h"

#include "client/main/client_app.h"
#include "client/main/support_capture.h"
#include "shared/protocol/social_messages.h"

#include <algorithm>
#include <cmath>

#include "client/platform/imgui_compat.h"

namespace tw {

namespace {

// The support desk window, in points.
constexpr float kSupportDeskWidth_pt = 340.0f;
constexpr float kSupportDeskHeight_pt = 300.0f;
constexpr float kSupportDeskTextHeight_pt = 90.0f;
const ImVec4 kSupportErrorColour{1.0f, 0.45f, 0.45f, 1.0f};
const ImVec4 kSupportOkColour{0.42f, 0.92f, 0.65f, 1.0f};
constexpr float kSupportDeskTop_pt = 72.0f;
const ImVec4 kSupportRecordingColour{0.72f, 0.16f, 0.14f, 1.0f};

void record_note(ClientApp& a, double dt) {
    support::SupportUiState& desk = a.support_ui;
    a.sfx.set_voice_capture_active(true);
    desk.voice_level *= std::exp(-kVoiceMeterDecayPerS * static_cast<float>(dt));
    std::vector<float> got;
    if (!a.sfx.drain_captured_pcm_8khz(got, kVoiceNoteDrainMax)) return;
    desk.voice_level = std::max(desk.voice_level, voice_note_meter_value(got.data(), got.size()));
    const size_t room = kVoiceNoteMaxSamples - std::min(desk.voice_samples.size(), kVoiceNoteMaxSamples);
    desk.voice_samples.insert(desk.voice_samples.end(), got.begin(),
                             got.begin() + static_cast<std::ptrdiff_t>(std::min(room, got.size())));
    if (desk.voice_samples.size() >= kVoiceNoteMaxSamples) {
        support::finalize_voice_recording(desk);
        support::trigger_support_transcribe(desk, support_caller(a));
    }
}

void send_voice_chat(ClientApp& a) {
    ClientSession& s = a.session;
    const bool talking = a.voice_mode == kVoiceModeAlways || (a.voice_mode == kVoiceModePushToTalk && a.push_to_talk_held);
    const bool wanted = s.welcomed && !a.support_modal_open && !a.tome_open && talking;
    a.sfx.set_voice_capture_active(wanted);
    std::vector<uint8_t> frame;
    for (int i = 0; i < kVoicePacketsPerFrame; ++i) {
        frame.clear();
        if (!a.sfx.pop_captured_voice_frame(frame)) break;
        if (frame.empty() || !s.welcomed || s.player_id == 0) continue;
        a.voice_activity[s.player_id] = kVoiceActivityHoldS;
        VoiceFrameMsg m;
        m.speaker_id = s.player_id;
        m.seq = a.voice_seq++;
        m.flags = a.voice_crew_only ? kVoiceFlagCrew : 0;
        m.payload = frame;
        const std::vector<uint8_t> bytes = serialize_voice_frame(m);
        if (!bytes.empty()) send_message(s, bytes, false);
    }
}

}  // namespace

float voice_note_meter_value(const float* samples, size_t count) {
    if (count == 0) return 0.0f;
    double sum = 0.0;
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float v = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    const float rms = static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
    const float level = std::max(2.2f * rms, 0.85f * peak);
    if (!(level > kVoiceMeterFloorLevel)) return 0.0f;
    return std::clamp((20.0f * std::log10(level) + 50.0f) / 42.0f, 0.0f, 1.0f);
}

void run_voice_phase(ClientApp& a, double frame_dt) {
    const double dt = std::isfinite(frame_dt) ? std::max(frame_dt, 0.0) : 0.0;
    if (a.support_modal_open && a.support_ui.recording) record_note(a, dt);
    else send_voice_chat(a);
}

bool toggle_voice_note_recording(ClientApp& a) {
    support::SupportUiState& desk = a.support_ui;
    if (desk.recording) {
        end_voice_note_recording(a);
        return true;
    }
    if (!a.support_modal_open) return false;
    desk.voice_samples.clear();
    desk.voice_wav.clear();
    desk.voice_seconds = 0.0f;
    desk.voice_level = 0.0f;
    desk.recording = true;
    return true;
}

void draw_support_desk(ClientApp& a) {
    if (!a.support_modal_open) return;
    support::SupportUiState& desk = a.support_ui;
    const ImVec2 size(kSupportDeskWidth_pt, kSupportDeskHeight_pt);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(std::max(0.0f, (display.x - size.x) * 0.5f), kSupportDeskTop_pt),
                            ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    if (ImGui::Begin("Support", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::SeparatorText("Voice note");
        if (desk.recording) {
            ImGui::PushStyleColor(ImGuiCol_Button, kSupportRecordingColour);
            if (ImGui::Button("Stop recording")) toggle_voice_note_recording(a);
            ImGui::PopStyleColor();
        } else if (ImGui::Button("Record voice note")) {
            toggle_voice_note_recording(a);
        }
        const float seconds = desk.recording
                                  ? static_cast<float>(desk.voice_samples.size()) / static_cast<float>(audio::kVoiceSampleRate)
                                  : desk.voice_seconds;
        ImGui::SameLine();
        ImGui::Text("%.1f s / %.0f s", static_cast<double>(seconds),
                    static_cast<double>(kVoiceNoteMaxSamples / audio::kVoiceSampleRate));
        ImGui::ProgressBar(desk.voice_level, ImVec2(-1.0f, 0.0f), "");
        ImGui::SeparatorText("What happened?");
        ImGui::InputTextMultiline("##support_desc", desk.description.data(), desk.description.size(),
                                  ImVec2(-1.0f, kSupportDeskTextHeight_pt));
        ImGui::BeginDisabled(desk.submitting);
        if (ImGui::Button(desk.submitting ? "Sending..." : "Send")) {
            support::trigger_support_submit(desk, support_caller(a));
        }
        ImGui::EndDisabled();
        if (!desk.last_case_number.empty()) {
            ImGui::SameLine();
            ImGui::Text("Last case: %s", desk.last_case_number.c_str());
        }
        if (!desk.status_text.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, desk.status_is_error ? kSupportErrorColour : kSupportOkColour);
            ImGui::TextWrapped("%s", desk.status_text.c_str());
            ImGui::PopStyleColor();
        }
    }
    ImGui::End();
}

void end_voice_note_recording(ClientApp& a) {
    support::SupportUiState& desk = a.support_ui;
    if (!desk.recording) return;
    support::finalize_voice_recording(desk);
}

}  // namespace tw
