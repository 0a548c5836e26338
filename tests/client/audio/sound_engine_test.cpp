#include "client/audio/sound_engine.h"

#include "client/audio/audio_mixer.h"
#include "client/audio/support/mixer_reset.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

// SDL_AUDIODRIVER for the scope of a test, then as it was.
struct AudioDriverForTest {
    std::string saved;
    bool had = false;
    explicit AudioDriverForTest(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) {
            had = true;
            saved = old;
        }
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriverForTest() {
        if (had) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else ::unsetenv("SDL_AUDIODRIVER");
    }
};

// A driver that comes up without a playback device (ALSA on a machine with no
// sound card): the one "[audio]" line names why, SDL's own reason after it.
// Runs before the other tests here: the line is written once a process.
TEST(SoundEngineDevice, ADriverWithoutADeviceSaysWhyOnce) {
    AudioDriverForTest alsa("alsa");
    audio::AudioState& st = audio::audio_state();
    {
        std::lock_guard<std::mutex> hold(st.lock);
        audio::reset_mixer_for_test(st);
    }
    SfxEngine engine;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine.init());
    const std::string said = testing::internal::GetCapturedStderr();
    bool has_device = false;
    {
        std::lock_guard<std::mutex> hold(st.lock);
        has_device = st.playback_device != 0;
    }
    engine.shutdown();
    {
        std::lock_guard<std::mutex> hold(st.lock);
        audio::reset_mixer_for_test(st);
    }
    if (has_device) GTEST_SKIP() << "this machine plays sound on ALSA";
    const bool no_device = said.find("[audio] no playback device: ") != std::string::npos;
    const bool no_driver = said.find("[audio] no audio driver: ") != std::string::npos;
    EXPECT_TRUE(no_device || no_driver) << said;
    EXPECT_NE(said.find("; playing on without sound\n"), std::string::npos) << said;
    EXPECT_EQ(said.find(": ; "), std::string::npos) << "SDL's reason follows: " << said;
}

// No playback device (here the driver SDL_AUDIODRIVER names does not exist):
// the engine still starts, on its silent device, so the mixer keeps time and
// a voice note's preview ends when its samples do (the support desk's Play
// button turns back), while SDL's audio stays free for a microphone.
TEST(SoundEngineDevice, WithoutASoundDeviceTheMixerStillKeepsTime) {
    AudioDriverForTest no_device("tw_no_such_driver");
    audio::AudioState& st = audio::audio_state();
    {
        std::lock_guard<std::mutex> hold(st.lock);
        audio::reset_mixer_for_test(st);
    }
    SfxEngine engine;
    ASSERT_TRUE(engine.init()) << "the silent device stands in for a missing one";
    EXPECT_TRUE(engine.initialised);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no SDL driver is held for the silent device";
    const std::vector<float> note(800, 0.0f);  // 0.1 s at 8 kHz
    engine.play_voice_preview_8khz(note.data(), note.size());
    EXPECT_TRUE(engine.is_voice_preview_playing());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.is_voice_preview_playing() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(engine.is_voice_preview_playing()) << "the preview ends with its samples";
    engine.shutdown();
    EXPECT_FALSE(engine.initialised);
    std::lock_guard<std::mutex> hold(st.lock);
    audio::reset_mixer_for_test(st);
}

}  // namespace
}  // namespace tw
