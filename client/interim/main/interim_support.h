// Interim: the little of the support desk's state that opening it and the
// voice note fill, until the desk's request engine comes. The diagnostic
// record, the WAV encoding and the request bodies are real
// (client/main/support_reports.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/main/support_reports.h"

namespace tw::support {

// What opening the desk leaves for it.
struct SupportDeskState {
    SupportDiagnosticSnapshot diagnostics;
    bool diagnostics_captured = false;
    bool capture_fresh = false;
    uint32_t open_count = 0;
    float draft_timer_s = 0.0f;
    // The voice note: 8 kHz samples while recording, then its WAV.
    bool recording = false;
    std::vector<float> note_samples;
    std::vector<uint8_t> note_wav;
    float note_duration_s = 0.0f;
    float note_meter = 0.0f;           // 0..1
    uint32_t transcribe_requests = 0;  // notes handed to transcription
    std::string transcribe_body;       // the last transcription request's JSON
};

// Builds the note's transcription request. No support service is reachable
// from this build yet: the request is kept and counted, not sent.
void trigger_support_transcribe(SupportDeskState& desk);

}  // namespace tw::support
