// A sound engine running the mixer without a device, on a silent mixer, and
// the rendering of the mixer's output.
#pragma once

#include "client/audio/audio_mixer.h"
#include "client/audio/support/mixer_reset.h"
#include "client/audio/sound_engine.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace tw {

struct OfflineEngine : ::testing::Test {
    SfxEngine engine;
    audio::AudioState& st = audio::audio_state();
    void SetUp() override {
        audio::reset_mixer_for_test(st);
        init_offline_for_test(engine);
    }
    void TearDown() override {
        engine.shutdown();
        audio::reset_mixer_for_test(st);
    }
    // `frames` interleaved stereo frames of the mixer's output.
    std::vector<float> render(size_t frames) {
        std::vector<float> out(frames * 2);
        std::lock_guard<std::mutex> hold(st.lock);
        audio::mix_locked(st, out.data(), frames);
        return out;
    }
};

}  // namespace tw
