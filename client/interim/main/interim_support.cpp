#include "client/interim/main/interim_support.h"

#include <algorithm>
#include <cmath>

namespace tw::support {

namespace {

constexpr uint32_t kWavRate = 8000;
constexpr uint16_t kWavBits = 16;
constexpr size_t kWavHeaderBytes = 44;

void wav_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void wav_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void wav_tag(std::vector<uint8_t>& out, const char* t) { out.insert(out.end(), t, t + 4); }

}  // namespace

void encode_pcm16_wav_8khz(const float* samples, size_t count, std::vector<uint8_t>& out) {
    out.clear();
    if (samples == nullptr || count == 0) return;
    const uint32_t data_bytes = static_cast<uint32_t>(count * 2);
    out.reserve(kWavHeaderBytes + data_bytes);
    wav_tag(out, "RIFF");
    wav_u32(out, 36 + data_bytes);
    wav_tag(out, "WAVE");
    wav_tag(out, "fmt ");
    wav_u32(out, 16);
    wav_u16(out, 1);  // PCM
    wav_u16(out, 1);  // mono
    wav_u32(out, kWavRate);
    wav_u32(out, kWavRate * 2);
    wav_u16(out, 2);
    wav_u16(out, kWavBits);
    wav_tag(out, "data");
    wav_u32(out, data_bytes);
    for (size_t i = 0; i < count; ++i) {
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        wav_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
    }
}

void trigger_support_transcribe(SupportDeskState& desk) {
    if (!desk.note_wav.empty()) ++desk.transcribe_requests;
}

}  // namespace tw::support
