// The sound engine's lifetime, volumes and the common start of a voice (see
// sound_engine.h); the triggers are in sfx_triggers.cpp.
#include "client/audio/sound_engine.h"

#include "client/audio/audio_mixer.h"
#include "client/audio/sound_engine_internal.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

constexpr int kPlaybackChannels = 2;
constexpr int kPlaybackBufferFrames = 1024;
constexpr uint32_t kSeedMultiplier = 1664525u, kSeedIncrement = 1013904223u;
// SDL's drivers taken only when SDL_AUDIODRIVER names them: the one that
// writes the stream to a file, and the one that plays nowhere (it would hold
// SDL's audio, and with it the microphone, on a driver without one).
constexpr const char* kFileAudioDriver = "disk";
constexpr const char* kSdlSilentAudioDriver = "dummy";
constexpr const char* kAudioDriverEnv = "SDL_AUDIODRIVER";
// The silent device's period, and how far behind it may fall before it
// stops catching up (a stopped process does not mix a burst on waking).
constexpr auto kSilentPeriod = std::chrono::nanoseconds(1000000000LL * kPlaybackBufferFrames / kAudioRate_hz);
constexpr int kSilentMaxLagPeriods = 4;

// Whether this process started SDL's audio subsystem for playback (and so
// stops it again), and whether the missing device has been reported.
bool g_started_sdl_audio = false;
bool g_reported_no_device = false;

// The silent device, the last in the order of playback devices: without any
// device the mixer still runs at the stream's pace (the music's clock, the
// effect voices, a voice note's preview) and plays nowhere.
// The thread lives on the heap, so that no static destructor meets it
// running; the process's exit stops it before the mixer state goes.
std::thread* g_silent_playback = nullptr;
std::atomic<bool> g_silent_stop{false};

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

void run_silent_playback() {
    std::vector<float> scratch(static_cast<size_t>(kPlaybackBufferFrames) * kPlaybackChannels);
    audio::AudioState& st = audio::audio_state();
    auto due = std::chrono::steady_clock::now();
    while (!g_silent_stop.load(std::memory_order_acquire)) {
        {
            std::lock_guard<std::mutex> hold(st.lock);
            audio::mix_locked(st, scratch.data(), kPlaybackBufferFrames);
        }
        due += kSilentPeriod;
        const auto now = std::chrono::steady_clock::now();
        if (now - due > kSilentPeriod * kSilentMaxLagPeriods) due = now;
        std::this_thread::sleep_until(due);
    }
}

void stop_silent_playback() {
    if (g_silent_playback == nullptr) return;
    g_silent_stop.store(true, std::memory_order_release);
    g_silent_playback->join();
    delete g_silent_playback;
    g_silent_playback = nullptr;
}

void start_silent_playback() {
    // Registered after the mixer state exists, so it runs before that goes.
    static const bool stop_at_exit = std::atexit(stop_silent_playback) == 0;
    (void)stop_at_exit;
    g_silent_stop.store(false, std::memory_order_release);
    g_silent_playback = new std::thread(run_silent_playback);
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

// Steps 3 and 4 of the start: the first SDL driver with a playback device.
// A driver named by SDL_AUDIODRIVER is the only one tried; otherwise SDL's
// own choice, then the drivers after it in SDL's order (its choice has
// passed over the ones before), but for the file and silent ones. When
// something else already holds SDL's audio, its driver is the only one
// tried. 0 when none has a device, `why` keeping the first refusal.
SDL_AudioDeviceID open_playback_device(std::string& why) {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return open_playback_on_current_driver(why);
    std::string first_choice;
    SDL_AudioDeviceID id = open_playback_on(nullptr, why, first_choice);
    const char* named = std::getenv(kAudioDriverEnv);
    if (id != 0 || (named != nullptr && named[0] != '\0')) return id;
    const int drivers = SDL_GetNumAudioDrivers();
    int next = 0;
    for (int i = 0; i < drivers && !first_choice.empty(); ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (driver != nullptr && first_choice == driver) next = i + 1;
    }
    for (int i = next; id == 0 && i < drivers; ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (driver == nullptr || std::strcmp(driver, kFileAudioDriver) == 0 ||
            std::strcmp(driver, kSdlSilentAudioDriver) == 0)
            continue;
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
    // 3 and 4. The playback device on the first SDL driver that has one; at
    // last the silent device.
    std::string why;
    const SDL_AudioDeviceID id = open_playback_device(why);
    {
        std::lock_guard<std::mutex> hold(st.lock);
        st.playback_device = id;
        st.playback_running = true;
    }
    if (id != 0) {
        SDL_PauseAudioDevice(id, 0);
    } else {
        if (!g_reported_no_device) {
            g_reported_no_device = true;
            std::fprintf(stderr, "[audio] %s; playing on without sound\n", why.c_str());
        }
        start_silent_playback();
    }
    initialised = true;
    return true;
}

void SfxEngine::report_voice_starts_for_test(bool on) {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> hold(st.lock);
    st.report_voice_starts = on;
}

void SfxEngine::shutdown() {
    set_voice_capture_active(false);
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
    // Closing waits for a running callback (and the silent device for its
    // period), so it is done without the lock; after SDL has been shut down
    // the device is gone already.
    stop_silent_playback();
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
