#include "client/platform/audio_capture.h"
#include "client/platform/support/fake_capture_device.h"

#include <gtest/gtest.h>

#include <cmath>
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
                          Case{-0.0001f, 0x7F}, Case{0.5f, 0x8F},
                          Case{3.6f / 32767.0f, 0xFE}}) {  // 3.6 rounds to 4, the next mantissa step
        EXPECT_EQ(mulaw_encode(c.in), c.out) << c.in;
    }
}

FakeCaptureDevice* use_fake(VoiceCapture& v) {
    auto fake = std::make_unique<FakeCaptureDevice>();
    FakeCaptureDevice* raw = fake.get();
    v.set_device(std::move(fake));
    return raw;
}

TEST(AudioCapture, FramesOfTwentyToThirtyMillisecondsAndNoneForSilence) {
    VoiceCapture v;
    FakeCaptureDevice* dev = use_fake(v);
    std::vector<uint8_t> frame;
    EXPECT_FALSE(v.pop_frame(frame)) << "nothing before capture starts";
    v.set_active(true);
    ASSERT_TRUE(v.active());
    // A 440 Hz tone at half scale.
    auto tone = [&](size_t n) {
        for (size_t i = 0; i < n; ++i) dev->pending.push_back(0.5f * std::sin(6.2831853f * 440.0f * static_cast<float>(dev->pending.size() + i) / 8000.0f));
    };
    tone(kVoiceFrameMinSamples - 1);
    EXPECT_FALSE(v.pop_frame(frame)) << "159 samples wait";
    EXPECT_EQ(v.buffered(), kVoiceFrameMinSamples - 1) << "and are kept";
    dev->pending.clear();
    v.set_active(false);
    v.set_active(true);
    tone(400);
    const std::vector<float> sent(dev->pending.begin(), dev->pending.end());
    ASSERT_TRUE(v.pop_frame(frame));
    ASSERT_EQ(frame.size(), kVoiceFrameMaxSamples);
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], mulaw_encode(sent[i])) << i;
    EXPECT_EQ(v.buffered(), 160u);
    ASSERT_TRUE(v.pop_frame(frame));
    EXPECT_EQ(frame.size(), kVoiceFrameMinSamples) << "the frame is what waits, up to 240";
    EXPECT_EQ(frame[0], mulaw_encode(sent[240]));
    EXPECT_FALSE(v.pop_frame(frame));
    // Digital silence is consumed and not sent; the next call sees what follows.
    dev->pending.assign(kVoiceFrameMaxSamples, 0.0f);
    dev->pending.insert(dev->pending.end(), kVoiceFrameMinSamples, 0.25f);
    frame.assign(3, 7);
    EXPECT_FALSE(v.pop_frame(frame));
    EXPECT_EQ(frame.size(), 3u) << "a dropped frame leaves the bytes alone";
    EXPECT_EQ(v.buffered(), kVoiceFrameMinSamples);
    ASSERT_TRUE(v.pop_frame(frame));
    EXPECT_EQ(frame.size(), kVoiceFrameMinSamples);
    EXPECT_EQ(frame[0], mulaw_encode(0.25f));
    // Raw samples come out within -1..1.
    dev->pending.assign(100, 3.0f);
    std::vector<float> raw(5, 9.0f);
    ASSERT_EQ(v.drain_pcm(raw, 64), 64u) << "the count taken";
    EXPECT_EQ(raw.size(), 64u) << "what was in the output before is gone";
    EXPECT_EQ(raw[0], 1.0f);
    EXPECT_EQ(v.buffered(), 36u);
    EXPECT_EQ(v.drain_pcm(raw, 0), 0u) << "a zero count takes nothing";
    EXPECT_TRUE(raw.empty());
    EXPECT_EQ(v.buffered(), 36u);
    EXPECT_EQ(v.drain_pcm(raw, 100), 36u) << "no more than waits";
    EXPECT_EQ(raw.size(), 36u);
    // Stopping closes the device and forgets what was buffered.
    v.set_active(false);
    EXPECT_EQ(dev->closes, 2);
    EXPECT_EQ(v.buffered(), 0u);
    // The ring keeps the newest 4096 samples.
    v.set_active(true);
    dev->pending.assign(5000, 0.5f);
    dev->pending.back() = -0.5f;
    ASSERT_EQ(v.drain_pcm(raw, 10000), 4096u);
    EXPECT_EQ(raw.size(), 4096u);
    EXPECT_EQ(raw.back(), -0.5f);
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
    EXPECT_EQ(v.drain_pcm(raw, 10), 0u);
}

// SDL's silent driver (SDL_AUDIODRIVER=dummy, as a headless run may set) has
// no microphone: it lists no recording device and the capture refuses, so a
// voice note is never a recording of silence.
TEST(AudioCapture, TheSilentDriverHasNoMicrophone) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<AudioInputDeviceInfo> listed = list_sdl_capture_devices();
    VoiceCapture v;
    testing::internal::CaptureStderr();
    v.set_active(true);
    const std::string err = testing::internal::GetCapturedStderr();
    if (old != nullptr) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(v.active());
    EXPECT_TRUE(v.refused());
    EXPECT_EQ(err.rfind("[voice] microphone capture is off: ", 0), 0u) << err;
}

}  // namespace
}  // namespace tw::audio
