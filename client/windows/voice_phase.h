// The frame's voice step: microphone audio goes into the support desk's
// voice note while one is recording (with its level meter and the 60 s
// cap), else into voice-chat packets while voice chat transmits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "client/audio/sound_engine.h"
#include "client/session/session.h"
#include "client/windows/support_desk.h"

namespace tw {

inline constexpr size_t kVoiceNoteMaxSamples = 480000;  // 60 s at 8 kHz
inline constexpr size_t kVoiceNoteDrainMax = 4096;      // samples per frame
inline constexpr int kVoicePacketsPerFrame = 3;
inline constexpr float kVoiceActivityHoldS = 0.45f;
inline constexpr float kVoiceMeterDecayPerS = 9.5f;
inline constexpr float kVoiceMeterFloorLevel = 0.00316f;
inline constexpr uint8_t kVoiceModePushToTalk = 0;
inline constexpr uint8_t kVoiceModeAlways = 1;

// The meter reading of a drained block: level = max(2.2 RMS, 0.85 peak),
// read on a 42 dB scale above -50 dB, 0 at or below the floor level.
float voice_note_meter_value(const float* samples, size_t count);

// What the voice step reads and changes of the client: its session and
// sound engine, the support desk, and voice chat's settings and counters.
struct VoicePhaseContext {
    ClientSession& session;
    SfxEngine& sfx;
    support::SupportUiState& desk;
    bool desk_open = false, tome_open = false;
    uint8_t voice_mode = 0;
    bool push_to_talk_held = false, crew_only = false;
    uint16_t& voice_seq;                                 // the next voice packet's
    std::unordered_map<uint64_t, float>& voice_activity;  // player id -> seconds left speaking
    // The desk's call values, asked for when a note reaches its cap.
    std::function<support::SupportCaller()> caller;
};

// Once per frame after the input ticks.
void run_voice_phase(const VoicePhaseContext& v, double frame_dt);

// Stops a recording note: its samples become the note's WAV and length, or
// the note is emptied when nothing was captured. Nothing when not recording.
void end_voice_note_recording(support::SupportUiState& desk);

// The support window while it is open (support_modal.h); closed through
// the window, on_closed gives the game the input back. Needs an ImGui frame.
void draw_support_desk(support::SupportUiState& desk, bool& open,
                       const std::function<support::SupportCaller()>& caller, double now, SfxEngine& sfx,
                       const std::function<void()>& on_closed);

}  // namespace tw
