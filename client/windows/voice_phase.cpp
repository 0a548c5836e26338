/*
 * Routes microphone audio to one consumer per frame: the support desk's voice note while the desk
 * is open and recording, otherwise voice chat. Both paths set the engine's capture switch each
 * frame and then drain what it has captured. The rest computes the note's level meter, draws the
 * support window and ends a recording.
 */
#include "client/windows/voice_phase.h"

#include "client/windows/support_modal.h"
#include "shared/protocol/social_messages.h"

#include <algorithm>
#include <cmath>

#include "client/platform/imgui_compat.h"

namespace tw {

namespace {

void record_note(const VoicePhaseContext& v, double dt) {
    support::SupportUiState& desk = v.desk;
    v.sfx.set_voice_capture_active(true);
    // The decay comes before the early return, so the meter also falls on frames without audio; at
    // 0.1 s it keeps about 39% of its value.
    desk.voice_level *= std::exp(-kVoiceMeterDecayPerS * static_cast<float>(dt));
    std::vector<float> got;
    if (v.sfx.drain_captured_pcm_8khz(got, kVoiceNoteDrainMax) == 0) return;
    desk.voice_level = std::max(desk.voice_level, voice_note_meter_value(got.data(), got.size()));
    // The inner min keeps the unsigned subtraction from wrapping. With 478,000 samples stored and
    // 4096 drained, 2000 are appended and the rest dropped.
    const size_t room = kVoiceNoteMaxSamples - std::min(desk.voice_samples.size(), kVoiceNoteMaxSamples);
    desk.voice_samples.insert(desk.voice_samples.end(), got.begin(),
                             got.begin() + static_cast<std::ptrdiff_t>(std::min(room, got.size())));
    if (desk.voice_samples.size() >= kVoiceNoteMaxSamples) {
        // Finalising builds the note's WAV, so it precedes the transcription request.
        support::finalize_voice_recording(desk);
        support::trigger_support_transcribe(desk, v.caller());
    }
}

void send_voice_chat(const VoicePhaseContext& v) {
    ClientSession& s = v.session;
    const bool talking = v.voice_mode == kVoiceModeAlways || (v.voice_mode == kVoiceModePushToTalk && v.push_to_talk_held);
    const bool wanted = s.welcomed && !v.desk_open && !v.tome_open && talking;
    v.sfx.set_voice_capture_active(wanted);
    std::vector<uint8_t> frame;
    for (int i = 0; i < kVoicePacketsPerFrame; ++i) {
        frame.clear();
        if (!v.sfx.pop_captured_voice_frame(frame)) break;
        // Frames popped without a usable session are discarded and take no sequence number.
        if (frame.empty() || !s.welcomed || s.player_id == 0) continue;
        v.voice_activity[s.player_id] = kVoiceActivityHoldS;
        VoiceFrameMsg m;
        m.speaker_id = s.player_id;
        m.seq = v.voice_seq++;
        m.flags = v.crew_only ? kVoiceFlagCrew : 0;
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
    // Also keeps log10 away from zero. A steady 0.1 signal gives level 0.22, about -13.2 dB, and
    // reads about 0.88.
    if (!(level > kVoiceMeterFloorLevel)) return 0.0f;
    return std::clamp((20.0f * std::log10(level) + 50.0f) / 42.0f, 0.0f, 1.0f);
}

void run_voice_phase(const VoicePhaseContext& v, double frame_dt) {
    // A negative or non-finite step becomes 0, so the decay factor cannot rise above 1.
    const double dt = std::isfinite(frame_dt) ? std::max(frame_dt, 0.0) : 0.0;
    if (v.desk_open && v.desk.recording) record_note(v, dt);
    else send_voice_chat(v);
}

void draw_support_desk(support::SupportUiState& desk, bool& open,
                       const std::function<support::SupportCaller()>& caller, double now, SfxEngine& sfx,
                       const std::function<void()>& on_closed) {
    if (!open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    support::draw_support_modal(display.x, display.y, desk, open, caller(), now, &sfx);
    // Closed through the window: the game takes the input back.
    if (!open) on_closed();
}

void end_voice_note_recording(support::SupportUiState& desk) {
    if (!desk.recording) return;
    support::finalize_voice_recording(desk);
}

}  // namespace tw
