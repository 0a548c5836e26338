/*
 * Moves microphone audio once per frame along one of two paths: an open support desk with a
 * running recording drains samples into its note, and otherwise captured frames are packed into
 * voice messages. Each path sets the capture state itself, so that state follows the current
 * frame's mode.
 */
#include "client/main/voice_phase.h"

#include "client/main/client_app.h"
#include "client/main/input_routing.h"
#include "client/main/support_capture.h"
#include "client/windows/support_modal.h"
#include "shared/protocol/social_messages.h"

#include <algorithm>
#include <cmath>

#include "client/platform/imgui_compat.h"

namespace tw {

namespace {

void record_note(ClientApp& a, double dt) {
    support::SupportUiState& desk = a.support_ui;
    a.sfx.set_voice_capture_active(true);
    // Decays before the drain, so the meter also falls on frames that bring no samples. The
    // exponential makes the fall independent of frame rate: one 20 ms step gives exp(-0.19), about
    // 0.83, the same as two of 10 ms.
    desk.voice_level *= std::exp(-kVoiceMeterDecayPerS * static_cast<float>(dt));
    std::vector<float> got;
    if (a.sfx.drain_captured_pcm_8khz(got, kVoiceNoteDrainMax) == 0) return;
    desk.voice_level = std::max(desk.voice_level, voice_note_meter_value(got.data(), got.size()));
    // The inner min keeps the unsigned subtraction from wrapping. With 478000 samples held and
    // 4096 drained, room is 2000 and the other 2096 are dropped.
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
        // A frame skipped here is already popped and counts toward the limit, so it is discarded
        // rather than kept for later.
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
    // A steady signal of 0.1 has level 0.22, about -13.2 dB, and reads (50 - 13.2) / 42, about
    // 0.88. The meter is full from -8 dB up.
    return std::clamp((20.0f * std::log10(level) + 50.0f) / 42.0f, 0.0f, 1.0f);
}

void run_voice_phase(ClientApp& a, double frame_dt) {
    // A negative step would turn the meter's decay into growth, so it counts as 0, as does a
    // non-finite one.
    const double dt = std::isfinite(frame_dt) ? std::max(frame_dt, 0.0) : 0.0;
    if (a.support_modal_open && a.support_ui.recording) record_note(a, dt);
    else send_voice_chat(a);
}

void draw_support_desk(ClientApp& a) {
    if (!a.support_modal_open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    support::draw_support_modal(display.x, display.y, a.support_ui, a.support_modal_open, support_caller(a),
                                a.client_clock, &a.sfx);
    // Closed through the window: the game takes the input back.
    if (!a.support_modal_open) {
        release_all_input(a);
        relock_after_modal(a);
    }
}

// Unlike the length cap in record_note, stopping here does not start a transcription.
void end_voice_note_recording(ClientApp& a) {
    support::SupportUiState& desk = a.support_ui;
    if (!desk.recording) return;
    support::finalize_voice_recording(desk);
}

}  // namespace tw
