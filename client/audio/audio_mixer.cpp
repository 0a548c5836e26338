// The mixer (see audio_mixer.h): effect voices, remote voices, the preview,
// the music, the reverb and the master output, a chunk of frames at a time
// with the sums of one frame at a time.
#include "client/audio/audio_mixer.h"

#include "client/audio/voice_math.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::audio {
namespace {

constexpr float kMinCutoff_hz = 220.0f, kMaxCutoff_hz = 20000.0f;
constexpr float kRemoteMinCutoff_hz = 240.0f, kRemoteMaxCutoff_hz = 16000.0f;
constexpr uint32_t kMaxDelaySamples = 30;
static_assert(kMaxDelaySamples < kVoiceRingSize, "an ear reads within the ring");
constexpr float kShantyMusicShare = 0.45f;  // shanty notes mix at max(music, 0.45 x effects)
constexpr float kRemoteVoiceBoost = 1.15f;
constexpr float kRemoteReverbShare = 0.14f;
constexpr float kVoiceRateStep = 1.0f / 6.0f;  // 8 kHz to 48 kHz
constexpr float kVoiceDt_s = 1.0f / 8000.0f;
constexpr float kPreviewMinVolume = 0.75f;
constexpr float kReverbHighPass = 0.024564207f;  // 1 - exp(-2pi * 190 / 48000)
constexpr float kReverbDamping = 0.36f;
constexpr float kReverbFeedback = 0.3f;
constexpr float kReverbReturn = 0.32f;

// An ear's delay in samples: the delay x 48000 rounded half away from zero,
// at most 30; a negative delay also counts as 30.
uint32_t ear_delay_samples(float delay_s) {
    const float s = std::round(delay_s * static_cast<float>(kAudioRate_hz));
    if (!(s >= 0.0f) || s > static_cast<float>(kMaxDelaySamples)) return kMaxDelaySamples;
    return static_cast<uint32_t>(s);
}

float lowpass_coefficient(float cutoff_hz, float lo, float hi) {
    const float fc = clampf(std::isfinite(cutoff_hz) ? cutoff_hz : hi, lo, hi);
    return exp_f(-kTwoPi * fc * kAudioDt_s);
}

constexpr size_t kChunkFrames = kRunFrames;  // frames mixed per pass over the voices

// The frames of one chunk: the dry pair and the reverb send, summed in voice order.
struct ChunkSums {
    float left[kChunkFrames];
    float right[kChunkFrames];
    float send[kChunkFrames];
};

// Up to `frames` of one effect voice through its low-pass (coefficient `a`)
// into `lp`, stopping early when it ends; returns the count.
size_t lowpassed_effect_voice(SfxVoice& v, float a, float* lp, size_t frames, const VoiceClockRun& clock) {
    // A rumble's recipe steps the filter state too: the two alternate frame by frame.
    if (v.type == VoiceType::Rumble) return render_rumble_through_lowpass(v, a, lp, frames, &clock);
    float dry[kChunkFrames];
    const size_t count = render_effect_voice(v, dry, frames, &clock);
    // The one-pole low-pass lp <- a lp + (1 - a) x, four frames a step: the
    // chain from one step to the next is one multiply and one add.
    const float keep = 1.0f - a;
    const float a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    float y = v.lp;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const float u0 = keep * dry[i], u1 = keep * dry[i + 1], u2 = keep * dry[i + 2], u3 = keep * dry[i + 3];
        const float w1 = a * u0 + u1;
        const float w2 = a * w1 + u2;
        const float w3 = a * w2 + u3;
        lp[i] = a * y + u0;
        lp[i + 1] = a2 * y + w1;
        lp[i + 2] = a3 * y + w2;
        y = a4 * y + w3;
        lp[i + 3] = y;
    }
    for (; i < count; ++i) {
        y = a * y + keep * dry[i];
        lp[i] = y;
    }
    v.lp = y;
    return count;
}

// A voice's ear delay line as a run: the ring's 32 older values, oldest first
// (the slot at `pos` is the next to be overwritten), ahead of the run's new
// values in `hist`, so that an ear `d` frames late reads hist[32 + k - d].
void load_ear_history(const float* ring, uint32_t pos, float* hist) {
    constexpr uint32_t kMask = kVoiceRingSize - 1;
    for (uint32_t j = 0; j < kVoiceRingSize; ++j) hist[j] = ring[(pos + j) & kMask];
}
// After `count` new values: the ring keeps the newest 32, the oldest at the new `pos`.
void store_ear_history(float* ring, uint32_t& pos, const float* hist, size_t count) {
    constexpr uint32_t kMask = kVoiceRingSize - 1;
    pos = static_cast<uint32_t>((pos + count) & kMask);
    for (uint32_t j = 0; j < kVoiceRingSize; ++j) ring[(pos + j) & kMask] = hist[count + j];
}

// Mixes up to `frames` of one effect voice into the chunk (stopping early when
// it ends). `a` is the voice's low-pass coefficient and `vol` its volume;
// neither, nor its ear delays, changes while the lock is held.
TW_VOICE_RUN_WIDE void mix_effect_voice(SfxVoice& v, float a, float vol, ChunkSums& sums, size_t frames,
                                        const VoiceClockRun& clock) {
    // The filtered run behind the ring's older values, each ear reading its
    // delayed value by index.
    float hist[kVoiceRingSize + kChunkFrames];
    load_ear_history(v.ring, v.ring_pos, hist);
    float* const lp = hist + kVoiceRingSize;
    const size_t count = lowpassed_effect_voice(v, a, lp, frames, clock);
    // The ears, each its delay behind, and the reverb send.
    const size_t delay_left = ear_delay_samples(v.spatial.delay_left);
    const size_t delay_right = ear_delay_samples(v.spatial.delay_right);
    const float gain_left = v.spatial.gain_left * vol, gain_right = v.spatial.gain_right * vol;
    const float send = vol * v.spatial.send * v.spatial.gain;
    // An ear `d` frames late reads hist[32 + k - d]; d is at most 30.
    const float* const ear_left = hist + (kVoiceRingSize - delay_left);
    const float* const ear_right = hist + (kVoiceRingSize - delay_right);
    for (size_t k = 0; k < count; ++k) {
        sums.left[k] += ear_left[k] * gain_left;
        sums.right[k] += ear_right[k] * gain_right;
        sums.send[k] += lp[k] * send;
    }
    if (count > 0) {
        v.last_out[0] = ear_left[count - 1] * gain_left;
        v.last_out[1] = ear_right[count - 1] * gain_right;
    }
    store_ear_history(v.ring, v.ring_pos, hist, count);
}

// The remote streams of one chunk, all slots side by side (an idle slot's lane
// carries zeros): each slot's 8 kHz samples resampled to 48 kHz, then the
// low-passes, whose serial chains run together.
struct RemoteChunk {
    float x[kChunkFrames][kRemoteVoiceSlots];   // resampled input
    float lp[kChunkFrames][kRemoteVoiceSlots];  // low-passed
    size_t count[kRemoteVoiceSlots] = {};       // frames each slot sounds
};

// Up to `frames` of one stream resampled into lane `k` of the chunk; a stream
// starved past its limit goes inactive at that frame and sounds no more.
// Returns the frames it sounds.
size_t resample_remote_voice(RemoteVoiceSlot& s, RemoteChunk& c, int k, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        s.phase += kVoiceRateStep;
        while (s.phase >= 1.0f) {
            s.phase -= 1.0f;
            s.prev_sample = s.next_sample;
            if (s.count > 0) {
                s.next_sample = s.ring[s.read_pos];
                s.read_pos = (s.read_pos + 1) & (kRemoteRingSize - 1);
                --s.count;
                s.starved = 0.0f;
            } else {
                s.next_sample = 0.0f;
                s.starved += kVoiceDt_s;
            }
        }
        if (s.starved > kRemoteStarveLimit_s) {
            s.active = false;
            for (size_t j = i; j < frames; ++j) c.x[j][k] = 0.0f;
            return i;
        }
        c.x[i][k] = s.prev_sample + s.phase * (s.next_sample - s.prev_sample);
    }
    return frames;
}

// Every lane's low-pass lp <- lp + (x - lp)(1 - a) over the chunk; a slot
// keeps the state of its last sounding frame.
TW_VOICE_RUN_WIDE void lowpass_remote_voices(RemoteChunk& c, const float* keep, float* state, size_t frames) {
    float y[kRemoteVoiceSlots];
    for (int k = 0; k < kRemoteVoiceSlots; ++k) y[k] = state[k];
    for (size_t i = 0; i < frames; ++i) {
        for (int k = 0; k < kRemoteVoiceSlots; ++k) {
            y[k] += (c.x[i][k] - y[k]) * keep[k];
            c.lp[i][k] = y[k];
        }
    }
    for (int k = 0; k < kRemoteVoiceSlots; ++k) {
        if (c.count[k] > 0) state[k] = c.lp[c.count[k] - 1][k];
    }
}

// Slot k's low-passed frames into the chunk's sums through its ear delays.
TW_VOICE_RUN_WIDE void mix_remote_voice(RemoteVoiceSlot& s, const RemoteChunk& c, int k, float voice, ChunkSums& sums) {
    const size_t count = c.count[k];
    float hist[kVoiceRingSize + kChunkFrames];
    load_ear_history(s.delay_ring, s.delay_pos, hist);
    float* const lp = hist + kVoiceRingSize;
    for (size_t i = 0; i < count; ++i) lp[i] = c.lp[i][k];
    const float* const ear_left = hist + (kVoiceRingSize - ear_delay_samples(s.spatial.delay_left));
    const float* const ear_right = hist + (kVoiceRingSize - ear_delay_samples(s.spatial.delay_right));
    const SpatialAudioParams& p = s.spatial;
    for (size_t i = 0; i < count; ++i) {
        sums.left[i] += ear_left[i] * p.gain_left * voice * kRemoteVoiceBoost;
        sums.right[i] += ear_right[i] * p.gain_right * voice * kRemoteVoiceBoost;
        sums.send[i] += voice * lp[i] * p.send * p.gain * kRemoteReverbShare;
    }
    store_ear_history(s.delay_ring, s.delay_pos, hist, count);
}

// Mixes up to `frames` of every active remote stream into the chunk, slot by
// slot in slot order.
void mix_remote_voices(AudioState& st, const float* remote_lp, ChunkSums& sums, size_t frames) {
    bool any = false;
    for (const RemoteVoiceSlot& s : st.remote_voices) any = any || s.active;
    if (!any) return;
    RemoteChunk c;
    float keep[kRemoteVoiceSlots], state[kRemoteVoiceSlots];
    for (int k = 0; k < kRemoteVoiceSlots; ++k) {
        RemoteVoiceSlot& s = st.remote_voices[k];
        keep[k] = 1.0f - remote_lp[k];
        state[k] = s.lp;
        if (s.active) {
            c.count[k] = resample_remote_voice(s, c, k, frames);
        } else {
            for (size_t i = 0; i < frames; ++i) c.x[i][k] = 0.0f;
        }
    }
    lowpass_remote_voices(c, keep, state, frames);
    for (int k = 0; k < kRemoteVoiceSlots; ++k) {
        RemoteVoiceSlot& s = st.remote_voices[k];
        s.lp = state[k];
        if (c.count[k] > 0) mix_remote_voice(s, c, k, st.voice, sums);
    }
}

void mix_preview(AudioState& st, float sum[2]) {
    if (!st.preview_active || st.preview_samples.empty()) return;
    const uint64_t size = st.preview_samples.size();
    if (st.preview_pos >= size) {
        st.preview_active = false;
        return;
    }
    const float a = st.preview_samples[st.preview_pos];
    const float b = st.preview_samples[std::min<uint64_t>(st.preview_pos + 1, size - 1)];
    const float s = a + st.preview_frac * (b - a);
    st.preview_frac += kVoiceRateStep;
    while (st.preview_frac >= 1.0f) {
        st.preview_frac -= 1.0f;
        ++st.preview_pos;
    }
    const float out = s * st.preview_gain * std::max(st.voice, kPreviewMinVolume);
    sum[0] += out;
    sum[1] += out;
    if (st.preview_pos >= size) st.preview_active = false;
}

// The reverb's running state, held apart from the mixer state while a chunk
// runs (the output buffer cannot then be taken for it).
struct ReverbRun {
    float hp, damp[2];
    uint32_t i1, i2;
};

void step_reverb(AudioState& st, ReverbRun& r, float send) {
    r.hp += (send - r.hp) * kReverbHighPass;
    const float x = send - r.hp;
    r.damp[0] += (st.reverb_line1[r.i1] - r.damp[0]) * kReverbDamping;
    r.damp[1] += (st.reverb_line2[r.i2] - r.damp[1]) * kReverbDamping;
    st.reverb_line1[r.i1] = clampf(x + kReverbFeedback * r.damp[0], -1.0f, 1.0f);
    st.reverb_line2[r.i2] = clampf(x + kReverbFeedback * r.damp[1], -1.0f, 1.0f);
    r.i1 = r.i1 + 1 == kReverbLine1 ? 0 : r.i1 + 1;
    r.i2 = r.i2 + 1 == kReverbLine2 ? 0 : r.i2 + 1;
}

}  // namespace

AudioState& audio_state() {
    static AudioState g_audio;
    return g_audio;
}

SfxVoice& alloc_voice_locked(AudioState& st, bool prefer_ambient) {
    for (SfxVoice& v : st.voices) {
        if (!v.active) return v;
    }
    SfxVoice* victim = &st.voices[0];
    if (prefer_ambient) {
        for (SfxVoice& v : st.voices) {
            if (is_ambient_voice_type(v.type)) {
                victim = &v;
                break;
            }
        }
    }
    st.declick[0] += victim->last_out[0];
    st.declick[1] += victim->last_out[1];
    return *victim;
}

void mix_locked(AudioState& st, float* out, size_t frames) {
    // The low-pass coefficients and volumes, once per period: nothing changes
    // a cutoff, a delay or a volume while the lock is held.
    float voice_lp[kEffectVoiceCount], voice_vol[kEffectVoiceCount], remote_lp[kRemoteVoiceSlots];
    for (int i = 0; i < kEffectVoiceCount; ++i) {
        voice_lp[i] = lowpass_coefficient(st.voices[i].spatial.cutoff_hz, kMinCutoff_hz, kMaxCutoff_hz);
        voice_vol[i] = st.voices[i].type == VoiceType::ShantyNote ? std::max(st.music, kShantyMusicShare * st.sfx) : st.sfx;
    }
    for (int i = 0; i < kRemoteVoiceSlots; ++i)
        remote_lp[i] = lowpass_coefficient(st.remote_voices[i].spatial.cutoff_hz, kRemoteMinCutoff_hz, kRemoteMaxCutoff_hz);
    const bool music_audible = st.music > kMusicAudibleVolume && st.master > kMusicAudibleVolume;
    ChunkSums sums;
    for (size_t start = 0; start < frames; start += kChunkFrames) {
        const size_t n = std::min(kChunkFrames, frames - start);
        // 1. The residue of stolen voices, fading out.
        for (size_t i = 0; i < n; ++i) {
            sums.left[i] = st.declick[0];
            sums.right[i] = st.declick[1];
            sums.send[i] = 0.0f;
            st.declick[0] *= kDeclickDecay;
            st.declick[1] *= kDeclickDecay;
        }
        // 2. Effect voices; 3. remote voices, each a run of the chunk's frames
        // (the sums add in the same order as frame by frame).
        // The sounding voices in groups whose clocks are taken together.
        int sounding[kEffectVoiceCount];
        int count = 0;
        for (int k = 0; k < kEffectVoiceCount; ++k) {
            if (st.voices[k].active) sounding[count++] = k;
        }
        for (int g = 0; g < count; g += kVoiceClockGroup) {
            const int group = std::min(kVoiceClockGroup, count - g);
            SfxVoice* members[kVoiceClockGroup];
            VoiceClockRun clocks[kVoiceClockGroup];
            for (int j = 0; j < group; ++j) members[j] = &st.voices[sounding[g + j]];
            take_voice_clocks(members, clocks, group, n);
            for (int j = 0; j < group; ++j) {
                const int k = sounding[g + j];
                mix_effect_voice(st.voices[k], voice_lp[k], voice_vol[k], sums, n, clocks[j]);
            }
        }
        mix_remote_voices(st, remote_lp, sums, n);
        // 5. Music, only while it can be heard (its smoothing holds
        // otherwise); nothing it reads depends on the frames' other sounds.
        float music_left[kChunkFrames], music_right[kChunkFrames];
        if (music_audible) {
            mix_music_block_locked(st, music_left, music_right, n);
        } else {
            std::fill(music_left, music_left + n, 0.0f);
            std::fill(music_right, music_right + n, 0.0f);
        }
        ReverbRun reverb{st.reverb_hp, {st.reverb_damp[0], st.reverb_damp[1]}, st.reverb_i1, st.reverb_i2};
        const float master = st.master;
        for (size_t i = 0; i < n; ++i) {
            float sum[2] = {sums.left[i], sums.right[i]};
            // 4. The preview.
            mix_preview(st, sum);
            const float music[2] = {music_left[i], music_right[i]};
            // 6. Reverb; 7. the master output.
            step_reverb(st, reverb, sums.send[i]);
            float* frame = out + 2 * (start + i);
            for (int c = 0; c < 2; ++c) {
                const float v = (sum[c] + music[c] + kReverbReturn * reverb.damp[c]) * master;
                frame[c] = std::isfinite(v) ? clampf(v, -kOutputLimit, kOutputLimit) : 0.0f;
            }
        }
        st.reverb_hp = reverb.hp;
        st.reverb_damp[0] = reverb.damp[0];
        st.reverb_damp[1] = reverb.damp[1];
        st.reverb_i1 = reverb.i1;
        st.reverb_i2 = reverb.i2;
    }
    st.mixed_frames += frames;
}

}  // namespace tw::audio
