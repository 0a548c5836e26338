// The mixer state behind the sound engine: one instance in static storage,
// guarded by one mutex that the device callbacks and every game-thread call
// share. Everything here is a fixed array, so mixing allocates nothing.
#pragma once

#include "client/audio/effect_voices.h"
#include "client/audio/music_score.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tw::audio {

inline constexpr int kEffectVoiceCount = 40;
inline constexpr int kRemoteVoiceSlots = 8;
inline constexpr uint32_t kRemoteRingSize = 4096;   // 8 kHz samples, a power of two
inline constexpr uint32_t kCaptureRingSize = 4096;
inline constexpr float kDeclickDecay = 0.975f;      // per output sample
inline constexpr float kOutputLimit = 0.95f;
inline constexpr float kRemoteStarveLimit_s = 0.65f;
inline constexpr int kReverbLine1 = 1609, kReverbLine2 = 1787;
inline constexpr float kMusicAudibleVolume = 0.001f;  // at or below: no music is mixed

// One incoming voice-chat stream (8 kHz mono, resampled to 48 kHz).
struct RemoteVoiceSlot {
    bool active = false;
    uint64_t speaker_id = 0;
    SpatialAudioParams spatial{};
    float ring[kRemoteRingSize] = {};
    uint64_t read_pos = 0, write_pos = 0, count = 0;
    float phase = 0.0f;  // 0..1 between prev_sample and next_sample
    float prev_sample = 0.0f, next_sample = 0.0f;
    float lp = 0.0f;
    float delay_ring[kVoiceRingSize] = {};
    uint32_t delay_pos = 0;
    float starved = 0.0f;  // seconds the ring has been empty
};

struct AudioState {
    std::mutex lock;
    SfxVoice voices[kEffectVoiceCount];
    float declick[2] = {0.0f, 0.0f};
    RemoteVoiceSlot remote_voices[kRemoteVoiceSlots];
    float capture_ring[kCaptureRingSize] = {};
    uint64_t capture_read = 0, capture_write = 0, capture_count = 0;
    // The microphone preview (8 kHz mono).
    std::vector<float> preview_samples;
    uint64_t preview_pos = 0;
    float preview_frac = 0.0f;
    float preview_gain = 1.0f;
    bool preview_active = false;
    // The music control block, the procedural score and the song player.
    MusicState music_state;
    // The mixer's copies of the four volumes.
    float master = 0.8f, sfx = 0.7f, music = 0.52f, voice = 0.85f;
    uint32_t rng = 0x9E3779B9u;  // the trigger seed generator
    // The reverb: two delay lines, a high-pass on the send and a damping pair.
    float reverb_line1[kReverbLine1] = {};
    float reverb_line2[kReverbLine2] = {};
    uint32_t reverb_i1 = 0, reverb_i2 = 0;
    float reverb_hp = 0.0f;
    float reverb_damp[2] = {0.0f, 0.0f};
    // Device bookkeeping (SDL's device id, 0 none).
    uint32_t playback_device = 0;
    bool playback_running = false;
    // Frames mixed since the process started: the index in the device stream
    // of the next frame. Test runs have each voice start reported with it.
    uint64_t mixed_frames = 0;
    bool report_voice_starts = false;
    // Effect voices started since the process started, by voice type (the
    // test scripts wait on a sound having started).
    uint32_t started_by_type[kVoiceTypeCount] = {};
};

// The one mixer state of the process.
AudioState& audio_state();

// Mixes `frames` interleaved stereo frames into `out`; the caller holds lock.
void mix_locked(AudioState& st, float* out, size_t frames);

// The music pairs of `frames` output frames (the song player or the
// procedural score); called under lock only while the music and master
// volumes are above kMusicAudibleVolume.
void mix_music_block_locked(AudioState& st, float* left, float* right, size_t frames);

// Queues decoded 8 kHz samples of one speaker: the speaker's own slot, else
// the first free slot, else slot 0 (whose queue is dropped); each sample
// clamped to -1..1 (non-finite reads 0), the newest 4096 kept. Caller holds lock.
void push_remote_voice_locked(AudioState& st, uint64_t speaker_id, const float* samples, size_t count,
                              const SpatialAudioParams& spatial);
// The gain a recorded note plays with: 0.55 over its finite peak, within
// 1..7; 1 when the peak is 0.002 or less.
float voice_preview_gain(const float* samples, size_t count);
// Start of a run: the score's clock and tempo, and the built-in song unless a
// song is already loaded. Caller holds lock.
void prepare_music_locked(AudioState& st, zr::audio::SongSpec&& builtin, bool builtin_parsed);

// The voice a new sound takes: the first free one, else with every voice busy
// the lowest-index footstep, tell or nautical voice when `prefer_ambient`
// (voice 0 when there is none), else voice 0. A taken voice's last output
// moves into the de-click residue. The caller holds lock.
SfxVoice& alloc_voice_locked(AudioState& st, bool prefer_ambient);

}  // namespace tw::audio
