// The frame's voice step: microphone audio goes into the support desk's
// voice note while one is recording (with its level meter and the 60 s
// cap), else into voice-chat packets while voice chat transmits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

struct ClientApp;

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

// Once per frame after the input ticks.
void run_voice_phase(ClientApp& a, double frame_dt);

// Stops a recording note: its samples become the note's WAV and length, or
// the note is emptied when nothing was captured. Nothing when not recording.
void end_voice_note_recording(ClientApp& a);

// The support window while it is open (support_modal.h); closed through
// the window, the game takes the input back. Needs an ImGui frame.
void draw_support_desk(ClientApp& a);

}  // namespace tw
