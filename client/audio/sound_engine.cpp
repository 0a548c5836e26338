// The sound engine's lifetime, volumes and the common start of a voice (see
// sound_engine.h); the triggers are in sfx_triggers.cpp.
#include "client/audio/sound_engine.h"

#include "client/audio/audio_mixer.h"
#include "client/audio/sound_engine_internal.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tw {
namespace {

constexpr int kPlaybackChannels = 2;
constexpr int kPlaybackBufferFrames = 1024;
constexpr uint32_t kSeedMultiplier = 1664525u, kSeedIncrement = 1013904223u;

// Whether this process started SDL's audio subsystem for playback (and so
// stops it again), and whether the missing device has been reported.
bool g_started_sdl_audio = false;
bool g_reported_no_device = false;

// SDL hands the buffer's length in bytes: whole stereo float frames are
// mixed, and any odd tail is silence.
void sdl_playback_callback(void*, Uint8* stream, int len) {
    constexpr size_t kFrameBytes = sizeof(float) * kPlaybackChannels;
    const size_t bytes = len > 0 ? static_cast<size_t>(len) : 0;
    const size_t frames = bytes / kFrameBytes;
    audio::AudioState& st = audio::audio_state();
    {
        std::lock_guard<std::mutex> hold(st.lock);
        audio::mix_locked(st, reinterpret_cast<float*>(stream), frames);
    }
    std::memset(stream + frames * kFrameBytes, 0, bytes - frames * kFrameBytes);
}

float unit_volume(float v) { return std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f; }

void copy_volumes_locked(const SfxEngine& e, audio::AudioState& st) {
    st.master = e.master_volume;
    st.sfx = e.sfx_volume;
    st.music = e.music_volume;
    st.voice = e.voice_volume;
}

}  // namespace

namespace audio {

void start_voice(const VoiceStart& s, const SpatialAudioParams& spatial) {
    if (!(spatial.gain > kInaudibleSpatialGain)) return;
    AudioState& st = audio_state();
    bool report = false;
    uint64_t frame = 0;
    const float level = s.gain * spatial.gain;
    {
        std::lock_guard<std::mutex> hold(st.lock);
        st.rng = st.rng * kSeedMultiplier + kSeedIncrement;
        SfxVoice& v = alloc_voice_locked(st, is_ambient_voice_type(s.type));
        // Time, filters, ring and the variant bytes not named start afresh.
        v = static_cast<const SfxVoice&>(s);
        v.active = true;
        v.seed = st.rng ^ s.seed_mask;
        v.spatial = spatial;
        if (static_cast<uint8_t>(s.type) < kVoiceTypeCount) ++st.started_by_type[static_cast<uint8_t>(s.type)];
        report = st.report_voice_starts;
        frame = st.mixed_frames;
    }
    // The voice's first frame is the next one mixed; test runs find it in the
    // written stream by this line.
    if (report) {
        std::printf("[audio] voice %u starts at frame %llu level %.3f length %.3f pitch %.3f\n",
                    static_cast<unsigned>(s.type), static_cast<unsigned long long>(frame), static_cast<double>(level),
                    static_cast<double>(s.duration), static_cast<double>(s.pitch));
        std::fflush(stdout);
    }
}

}  // namespace audio

bool SfxEngine::init() {
    if (initialised) return true;
    // 1. The built-in song, parsed before the lock; 2. the volumes and the music.
    zr::audio::SongSpec song;
    const bool parsed = zr::audio::parse_song_spec_json(zr::audio::builtin_song_json(), song,
                                                        zr::audio::kTarnWickStudioPatches);
    audio::AudioState& st = audio::audio_state();
    {
        std::lock_guard<std::mutex> hold(st.lock);
        copy_volumes_locked(*this, st);
        audio::prepare_music_locked(st, std::move(song), parsed);
    }
    std::string why;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) why = std::string("no audio driver: ") + SDL_GetError();
        else g_started_sdl_audio = true;
    }
    SDL_AudioDeviceID id = 0;
    if (why.empty()) {
        SDL_AudioSpec want{};
        want.freq = kAudioRate_hz;
        want.format = AUDIO_F32SYS;
        want.channels = kPlaybackChannels;
        want.samples = kPlaybackBufferFrames;
        want.callback = sdl_playback_callback;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device plays.
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) why = std::string("no playback device: ") + SDL_GetError();
    }
    if (id == 0) {
        if (g_started_sdl_audio) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            g_started_sdl_audio = false;
        }
        if (!g_reported_no_device) {
            g_reported_no_device = true;
            std::fprintf(stderr, "[audio] %s; playing on without sound\n", why.c_str());
        }
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(st.lock);
        st.playback_device = id;
        st.playback_running = true;
    }
    SDL_PauseAudioDevice(id, 0);
    initialised = true;
    return true;
}

void SfxEngine::report_voice_starts_for_test(bool on) {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> hold(st.lock);
    st.report_voice_starts = on;
}

void SfxEngine::shutdown() {
    voice.set_active(false);
    if (!initialised) return;
    initialised = false;
    if (offline) {
        offline = false;
        return;
    }
    audio::AudioState& st = audio::audio_state();
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> hold(st.lock);
        id = st.playback_device;
        st.playback_device = 0;
        st.playback_running = false;
    }
    // Closing waits for a running callback, so it is done without the lock;
    // after SDL has been shut down the device is gone already.
    if (id != 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_CloseAudioDevice(id);
    if (g_started_sdl_audio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_started_sdl_audio = false;
    }
}

namespace {
// Stores the clamped volume in the engine's field and the mixer's copy.
void store_volume(float v, float& engine_field, float audio::AudioState::*mixer_field) {
    engine_field = unit_volume(v);
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> hold(st.lock);
    st.*mixer_field = engine_field;
}
}  // namespace

void SfxEngine::set_master_volume(float v) { store_volume(v, master_volume, &audio::AudioState::master); }
void SfxEngine::set_sfx_volume(float v) { store_volume(v, sfx_volume, &audio::AudioState::sfx); }
void SfxEngine::set_music_volume(float v) { store_volume(v, music_volume, &audio::AudioState::music); }
void SfxEngine::set_voice_volume(float v) { store_volume(v, voice_volume, &audio::AudioState::voice); }

}  // namespace tw
