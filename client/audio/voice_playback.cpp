// Voice chat and voice notes on the playback side: remote speakers' decoded
// 8 kHz samples queue into the eight remote stream slots, and a recorded
// note plays back as a preview. The mixer resamples both to 48 kHz.
#include "client/audio/audio_mixer.h"
#include "client/audio/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tw {

namespace audio {

namespace {
constexpr uint64_t kRemoteRingMask = kRemoteRingSize - 1;
constexpr float kPreviewTargetPeak = 0.55f;
constexpr float kPreviewMinGain = 1.0f, kPreviewMaxGain = 7.0f;
constexpr float kPreviewQuietPeak = 0.002f;  // at or below: played as it is
}  // namespace

void push_remote_voice_locked(AudioState& st, uint64_t speaker_id, const float* samples, size_t count,
                              const SpatialAudioParams& spatial) {
    // 1. The speaker's own slot; else a free one; with all eight busy, slot 0.
    RemoteVoiceSlot* slot = nullptr;
    for (RemoteVoiceSlot& s : st.remote_voices) {
        if (s.active && s.speaker_id == speaker_id) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) {
        slot = &st.remote_voices[0];
        for (RemoteVoiceSlot& s : st.remote_voices) {
            if (!s.active) {
                slot = &s;
                break;
            }
        }
        // A slot taken over forgets its previous speaker's queue.
        *slot = RemoteVoiceSlot{};
        slot->active = true;
        slot->speaker_id = speaker_id;
    }
    // 2. Where the speaker is now, and the samples, the newest 4096 kept.
    slot->spatial = spatial;
    slot->starved = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (slot->count > kRemoteRingMask) {
            slot->read_pos = (slot->read_pos + 1) & kRemoteRingMask;
            --slot->count;
        }
        // A non-finite sample would stick in the stream's filter state.
        slot->ring[slot->write_pos] = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        slot->write_pos = (slot->write_pos + 1) & kRemoteRingMask;
        ++slot->count;
    }
}

float voice_preview_gain(const float* samples, size_t count) {
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (std::isfinite(samples[i])) peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak > kPreviewQuietPeak ? std::clamp(kPreviewTargetPeak / peak, kPreviewMinGain, kPreviewMaxGain) : 1.0f;
}

}  // namespace audio

void SfxEngine::push_remote_voice_3d(uint64_t speaker_id, const float* samples, size_t count,
                                     const SpatialAudioParams& spatial) {
    if (count == 0 || samples == nullptr || !initialised || !(spatial.gain > kInaudibleSpatialGain)) return;
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    audio::push_remote_voice_locked(st, speaker_id, samples, count, spatial);
}

void SfxEngine::play_voice_preview_8khz(const float* samples, size_t count) {
    if (samples == nullptr || count == 0) return;
    const float gain = audio::voice_preview_gain(samples, count);
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    st.preview_samples.assign(samples, samples + count);
    st.preview_pos = 0;
    st.preview_frac = 0.0f;
    st.preview_gain = gain;
    st.preview_active = true;
}

void SfxEngine::stop_voice_preview() {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    st.preview_active = false;
    st.preview_pos = 0;
    st.preview_frac = 0.0f;
}

bool SfxEngine::is_voice_preview_playing() {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    return st.preview_active;
}

}  // namespace tw
