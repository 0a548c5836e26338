/*
 * Builds a transcription body from the desk's WAV note; an empty note changes nothing.
 */
#include "client/interim/main/interim_support.h"

namespace tw::support {

void trigger_support_transcribe(SupportDeskState& desk) {
    if (desk.note_wav.empty()) return;
    desk.transcribe_body = build_support_transcribe_payload_json(desk.note_wav);
    ++desk.transcribe_requests;
}

}  // namespace tw::support
