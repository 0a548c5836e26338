/*
 * Tests how received speech and voice note previews are queued and played by the sound engine,
 * without a sound device. Remote speech goes into a small set of slots, one ring of samples per
 * speaker, and rendering drains those rings; a preview is a single buffer with its own gain. The
 * tests push samples through the engine, render output frames where time must pass, and then read
 * the shared mixer state directly.
 */
#include "client/audio/offline_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tw {
namespace {

struct RemoteVoices : OfflineEngine {
    SpatialAudioParams near_by{};
    void push(uint64_t speaker, size_t n, float v) {
        const std::vector<float> s(n, v);
        engine.push_remote_voice_3d(speaker, s.data(), s.size(), near_by);
    }
};

// Speakers 1 to 8 fill the slots in order, so speaker 3 sits at index 2 and its second push
// extends the queue from 100 to 150.
TEST_F(RemoteVoices, SlotsPerSpeakerAndANinthTakesSlotZero) {
    for (uint64_t id = 1; id <= 8; ++id) push(id, 100, 0.1f * static_cast<float>(id));
    push(3, 50, 0.3f);
    EXPECT_EQ(st.remote_voices[2].speaker_id, 3u);
    EXPECT_EQ(st.remote_voices[2].count, 150u) << "a speaker keeps its slot";
    push(9, 10, 0.9f);
    EXPECT_EQ(st.remote_voices[0].speaker_id, 9u);
    EXPECT_EQ(st.remote_voices[0].count, 10u) << "the previous speaker's queue is gone";
    EXPECT_EQ(st.remote_voices[0].ring[0], 0.9f);
    // A freed slot is the lowest free one for the next new speaker.
    st.remote_voices[5].active = false;
    // Speaker 1 lost slot 0 to speaker 9, so it counts as new here and takes the slot just freed.
    push(1, 1, 0.5f);
    EXPECT_EQ(st.remote_voices[5].speaker_id, 1u);
}

TEST_F(RemoteVoices, TheNewestSamplesAreKeptAndClamped) {
    std::vector<float> s(5000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i) / 5000.0f;
    s.back() = 3.0f;
    s[4998] = std::numeric_limits<float>::quiet_NaN();
    engine.push_remote_voice_3d(7, s.data(), s.size(), near_by);
    const audio::RemoteVoiceSlot& slot = st.remote_voices[0];
    EXPECT_EQ(slot.count, 4096u);
    // 5000 samples meet a ring of 4096, so the oldest 904 are dropped and reading starts at
    // s[904].
    EXPECT_EQ(slot.ring[slot.read_pos], s[5000 - 4096]);
    // The mask wraps the index within the 4096 entries, which also works when write_pos is 0.
    EXPECT_EQ(slot.ring[(slot.write_pos - 1) & 4095], 1.0f);
    EXPECT_EQ(slot.ring[(slot.write_pos - 2) & 4095], 0.0f) << "a non-finite sample reads 0";
}

TEST_F(RemoteVoices, NothingWhenSilentOrInaudible) {
    SpatialAudioParams far_off{};
    // A gain exactly at the limit already counts as inaudible, so no slot is taken.
    far_off.gain = kInaudibleSpatialGain;
    const float one = 0.5f;
    engine.push_remote_voice_3d(1, &one, 1, far_off);
    engine.push_remote_voice_3d(1, nullptr, 1, near_by);
    engine.push_remote_voice_3d(1, &one, 0, near_by);
    engine.shutdown();
    engine.push_remote_voice_3d(1, &one, 1, near_by);
    for (const audio::RemoteVoiceSlot& s : st.remote_voices) EXPECT_FALSE(s.active);
}

TEST_F(RemoteVoices, ARemoteStreamIsHeardAtFortyEightKilohertz) {
    std::vector<float> tone(1600);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(6.2831853f * 400.0f * static_cast<float>(i) / 8000.0f);
    engine.push_remote_voice_3d(4, tone.data(), tone.size(), near_by);
    // 1600 samples at 8 kHz last 0.2 s, which is 9600 frames at 48 kHz, so the queue runs out just
    // as the render ends.
    const std::vector<float> out = render(9600);
    double e = 0.0;
    for (float v : out) e += static_cast<double>(v) * v;
    EXPECT_GT(e / static_cast<double>(out.size()), 0.01);
    EXPECT_EQ(st.remote_voices[0].count, 0u) << "0.2 s of 8 kHz samples in 0.2 s of output";
}

TEST(VoicePreview, GainRaisesQuietNotes) {
    struct Case {
        float peak;
        float want;
    };
    // Peak 0.11 times 5 gives 0.55. Reaching that from 0.05 would take 11, but the gain stops at
    // 7; 0.9 is never turned down, and near silence is left at 1.
    for (const Case& c : {Case{0.05f, 7.0f}, Case{0.9f, 1.0f}, Case{0.11f, 5.0f}, Case{0.002f, 1.0f}, Case{0.0f, 1.0f}}) {
        // The peak is negative, so its size must be taken, and the infinite sample must not count
        // as the peak.
        const float s[3] = {0.0f, -c.peak, std::numeric_limits<float>::infinity()};
        EXPECT_FLOAT_EQ(audio::voice_preview_gain(s, 3), c.want) << c.peak;
    }
}

TEST_F(RemoteVoices, APreviewPlaysToItsEndAndStops) {
    const std::vector<float> note(80, 0.05f);
    engine.play_voice_preview_8khz(note.data(), note.size());
    EXPECT_TRUE(engine.is_voice_preview_playing());
    EXPECT_FLOAT_EQ(st.preview_gain, 7.0f);
    render(480);
    EXPECT_FALSE(engine.is_voice_preview_playing()) << "80 samples at 8 kHz last 480 output frames";
    engine.play_voice_preview_8khz(note.data(), note.size());
    engine.stop_voice_preview();
    EXPECT_FALSE(engine.is_voice_preview_playing());
    // Stopping also rewinds, so no old position is left for the next preview.
    EXPECT_EQ(st.preview_pos, 0u);
}

}  // namespace
}  // namespace tw
