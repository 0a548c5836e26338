#include "client/platform/audio_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace tw::audio {
namespace {

TEST(AudioCapture, MulawOfKnownSamples) {
    struct Case {
        float in;
        uint8_t out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{0.0f, 0xFF}, Case{nan, 0xFF}, Case{1.0f, 0x80}, Case{5.0f, 0x80}, Case{-1.0f, 0x00},
                          Case{-0.0001f, 0x7F}, Case{0.5f, 0x8F}}) {
        EXPECT_EQ(mulaw_encode(c.in), c.out) << c.in;
    }
}

FakeCaptureDevice* use_fake(VoiceCapture& v) {
    auto fake = std::make_unique<FakeCaptureDevice>();
    FakeCaptureDevice* raw = fake.get();
    v.set_device(std::move(fake));
    return raw;
}

TEST(AudioCapture, FramesSkipSilenceAndDrainTakesRawSamples) {
    VoiceCapture v;
    FakeCaptureDevice* dev = use_fake(v);
    std::vector<uint8_t> frame;
    EXPECT_FALSE(v.pop_frame(frame)) << "nothing before capture starts";
    v.set_active(true);
    ASSERT_TRUE(v.active());
    dev->pending.assign(kVoiceFrameSamples, 0.001f);        // below the silence line
    dev->pending.insert(dev->pending.end(), kVoiceFrameSamples, 0.25f);
    dev->pending.insert(dev->pending.end(), 100, 0.25f);    // not a whole frame yet
    ASSERT_TRUE(v.pop_frame(frame));
    EXPECT_EQ(frame.size(), kVoiceFrameSamples);
    EXPECT_EQ(frame[0], mulaw_encode(0.25f));
    EXPECT_FALSE(v.pop_frame(frame));
    std::vector<float> raw;
    ASSERT_TRUE(v.drain_pcm(raw, 64));
    EXPECT_EQ(raw.size(), 64u);
    EXPECT_EQ(v.buffered(), 36u);
    // Stopping closes the device and forgets what was buffered.
    v.set_active(false);
    EXPECT_EQ(dev->closes, 1);
    EXPECT_EQ(v.buffered(), 0u);
    // The ring keeps the newest two seconds.
    v.set_active(true);
    dev->pending.assign(kCaptureRingSamples + 500, 0.5f);
    raw.clear();
    ASSERT_TRUE(v.drain_pcm(raw, kCaptureRingSamples * 2));
    EXPECT_EQ(raw.size(), kCaptureRingSamples);
}

TEST(AudioCapture, ARefusedDeviceIsReportedOnceAndNotRetried) {
    VoiceCapture v;
    FakeCaptureDevice* dev = use_fake(v);
    dev->refuse = true;
    testing::internal::CaptureStderr();
    v.set_active(true);
    v.set_active(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(v.active());
    EXPECT_TRUE(v.refused());
    EXPECT_EQ(dev->opens, 1);
    EXPECT_EQ(err, "[voice] microphone capture is off: the test device refuses\n");
    // A new device is tried again.
    dev = use_fake(v);
    v.set_active(true);
    EXPECT_TRUE(v.active());
}

// The real device path, with an audio driver that does not exist (as on a
// machine without sound): it refuses with its reason and nothing breaks.
TEST(AudioCapture, TheSystemDeviceRefusesCleanlyWithoutAudio) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("SDL_AUDIODRIVER", "tw_no_such_driver", 1);
    VoiceCapture v;
    testing::internal::CaptureStderr();
    v.set_active(true);
    const std::string err = testing::internal::GetCapturedStderr();
    if (old != nullptr) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(v.active());
    EXPECT_TRUE(v.refused());
    EXPECT_EQ(err.rfind("[voice] microphone capture is off: SDL audio is unavailable (", 0), 0u) << err;
    std::vector<float> raw;
    EXPECT_FALSE(v.drain_pcm(raw, 10));
}

}  // namespace
}  // namespace tw::audio
