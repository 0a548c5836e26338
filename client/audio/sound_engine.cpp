// The sound engine's lifetime, volumes and the common start of a voice (see
// sound_engine.h); the triggers are in sfx_triggers.cpp.
#include "client/audio/sound_engine.h"

#include "client/audio/audio_mixer.h"
#include "client/audio/sound_engine_internal.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace tw {
namespace {

constexpr int kPlaybackChannels = 2;
constexpr int kPlaybackBufferFrames = 1024;
constexpr uint32_t kSeedMultiplier = 1664525u, kSeedIncrement = 1013904223u;
// SDL's driver that writes the stream to a file: taken only when asked for by name.
constexpr const char* kFileAudioDriver = "disk";
// SDL's driver that plays nowhere, at the stream's pace.
constexpr const char* kSilentAudioDriver = "dummy";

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

// The playback device on the audio driver SDL has up (SDL converts to
// whatever the device plays); 0 with the reason in `why`.
SDL_AudioDeviceID open_playback_on_current_driver(std::string& why) {
    SDL_AudioSpec want{};
    want.freq = kAudioRate_hz;
    want.format = AUDIO_F32SYS;
    want.channels = kPlaybackChannels;
    want.samples = kPlaybackBufferFrames;
    want.callback = sdl_playback_callback;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) why = std::string("no playback device: ") + SDL_GetError();
    return id;
}

// Brings SDL's audio up on `driver` (null: SDL's own choice, which honours
// SDL_AUDIODRIVER) and opens the playback device there. Without a device the
// driver is let go again; `tried` names the driver that came up, if any.
SDL_AudioDeviceID open_playback_on(const char* driver, std::string& why, std::string& tried) {
    tried.clear();
    if (driver != nullptr) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    // The choice holds only for this attempt: the driver, once up, stays up.
    if (driver != nullptr) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
#endif
    if (!up) {
        why = std::string("no audio driver: ") + SDL_GetError();
        return 0;
    }
    if (const char* current = SDL_GetCurrentAudioDriver()) tried = current;
    const SDL_AudioDeviceID id = open_playback_on_current_driver(why);
    if (id == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else g_started_sdl_audio = true;
    return id;
}

// Steps 3 and 4 of the start: the first driver with a playback device, SDL's
// own choice first and then the others in SDL's order. SDL's "dummy" driver,
// last in that order, plays nowhere but takes the stream at its pace, so a
// machine without sound hardware still runs the mixer (the music's clock, a
// voice note's preview, the effect voices). The file driver is never taken
// unasked. When something else already holds SDL's audio, its driver is the
// only one tried. `why` keeps the first refusal.
SDL_AudioDeviceID open_playback_device(std::string& why) {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return open_playback_on_current_driver(why);
    std::string first_choice;
    SDL_AudioDeviceID id = open_playback_on(nullptr, why, first_choice);
    for (int i = 0; id == 0 && i < SDL_GetNumAudioDrivers(); ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (driver == nullptr || first_choice == driver || std::strcmp(driver, kFileAudioDriver) == 0) continue;
        std::string ignored_why, ignored_name;
        id = open_playback_on(driver, ignored_why, ignored_name);
    }
    return id;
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
    // 3 and 4. The playback device on SDL's own choice of driver; without a
    // device there, on the next driver that has one, at last on the silent one.
    std::string why;
    const SDL_AudioDeviceID id = open_playback_device(why);
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool silent = id != 0 && driver != nullptr && std::strcmp(driver, kSilentAudioDriver) == 0 && !why.empty();
    if (id == 0 || silent) {
        if (!g_reported_no_device) {
            g_reported_no_device = true;
            std::fprintf(stderr, "[audio] %s; playing on without sound\n", why.c_str());
        }
        if (id == 0) return false;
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
