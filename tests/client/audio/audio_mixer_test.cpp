/*
 * Runs the audio mixer without a device and checks the samples it returns and the state it leaves
 * behind. Voices come either from the engine's trigger calls or from writing the fields of st
 * directly. Rendering then advances that same state, so order matters: volumes and voices are set
 * before a render, and a second measurement in one test starts from a reset. Output is interleaved
 * stereo, left at even indices and right at odd ones. Many checks compare floats exactly, because
 * the mixer is held to the same bits however its output is cut into periods.
 */
#include "client/audio/offline_engine.h"
#include "client/audio/support/voice_recipe.h"

#include "shared/base/float_math.h"
#include "shared/base/math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace tw {
namespace {

using audio::AudioState;

// An engine running the mixer without a device, on a silent mixer.
struct OfflineMixer : OfflineEngine {
    // The output of device periods of these lengths, one after another.
    std::vector<float> render_periods(std::initializer_list<size_t> periods) {
        // Voices, delays and filters live in st and carry on from one render to the next, so the
        // joined result has period boundaries in the middle of sounds. It holds two floats per
        // frame.
        std::vector<float> out;
        for (size_t period : periods) {
            const std::vector<float> part = render(period);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    // Counts effect voices only; remote speakers have slots of their own in st.remote_voices.
    int active() const {
        int n = 0;
        for (const SfxVoice& v : st.voices) n += v.active ? 1 : 0;
        return n;
    }
};

// Sum of squares over one ear of interleaved stereo: channel 0 is left, channel 1 is right. Twice
// the amplitude gives four times the energy.
double channel_energy(const std::vector<float>& x, int channel) {
    double e = 0.0;
    for (size_t i = static_cast<size_t>(channel); i < x.size(); i += 2) e += static_cast<double>(x[i]) * x[i];
    return e;
}

// The factor 4 in energy asks for at least twice the amplitude in the near ear. The reset between
// the halves keeps the tail of the first caw out of the second measurement.
TEST_F(OfflineMixer, ASourceToOneSideIsLouderInThatEar) {
    const SpatialAudioParams right = compute_spatial_audio_params({0, 0, 0}, 0.0f, {3, 0, 0}, false, false, 30, false);
    const SpatialAudioParams left = compute_spatial_audio_params({0, 0, 0}, 0.0f, {-3, 0, 0}, false, false, 30, false);
    engine.trigger_crow_caw_3d(right, 0.8f, 1.0f);
    const std::vector<float> r = render(48000 / 2);
    EXPECT_GT(channel_energy(r, 1), 4.0 * channel_energy(r, 0));
    audio::reset_mixer_for_test(st);
    engine.set_sfx_volume(0.7f);
    engine.trigger_crow_caw_3d(left, 0.8f, 1.0f);
    const std::vector<float> l = render(48000 / 2);
    EXPECT_GT(channel_energy(l, 0), 4.0 * channel_energy(l, 1));
}

TEST_F(OfflineMixer, OutputStaysWithinBoundsHoweverManyVoicesSound) {
    // Sixty triggers alternate between two events and outnumber the voices, so the pool must end
    // exactly full: later triggers take over busy voices and no extra ones appear.
    for (int i = 0; i < 60; ++i) engine.trigger_event(static_cast<uint8_t>(i % 2 ? 113 : 47), 4.0f, 1.0f);
    EXPECT_EQ(active(), audio::kEffectVoiceCount);
    engine.set_master_volume(1.0f);
    engine.set_sfx_volume(1.0f);
    const std::vector<float> out = render(48000 / 4);
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, audio::kOutputLimit);
    EXPECT_EQ(peak, audio::kOutputLimit) << "this many loud voices do reach the limit";
}

TEST_F(OfflineMixer, MasterOrEffectVolumeZeroIsSilent) {
    // Each pass makes both volumes audible and then zeroes just one through the member pointer, so
    // the silence can only be owed to that one.
    for (auto set : {&SfxEngine::set_master_volume, &SfxEngine::set_sfx_volume}) {
        audio::reset_mixer_for_test(st);
        engine.set_master_volume(0.8f);
        engine.set_sfx_volume(0.7f);
        (engine.*set)(0.0f);
        engine.trigger_event(1, 1.0f, 1.0f);
        engine.trigger_thunder_3d(SpatialAudioParams{}, 1.0f);
        for (float s : render(4800)) ASSERT_EQ(s, 0.0f);
    }
    // The last pass left the effect volume at 0, so both are raised again. Without this audible
    // counterpart the loop would also pass if the triggers made no sound at all.
    engine.set_sfx_volume(0.7f);
    engine.set_master_volume(0.8f);
    engine.trigger_event(1, 1.0f, 1.0f);
    double e = channel_energy(render(4800), 0);
    EXPECT_GT(e, 0.0) << "the same sounds are heard at the usual volumes";
}

TEST_F(OfflineMixer, AFullPoolStealsFootstepsForFootstepsAndVoiceZeroOtherwise) {
    // Voices 0..39 busy; voice 5 and voice 20 are footsteps.
    for (int i = 0; i < audio::kEffectVoiceCount; ++i) {
        // The voices are filled in by hand. Ten seconds keeps them from ending during the test,
        // and a left output of 0.1 times the index shows afterwards which voice was cut off.
        SfxVoice& v = st.voices[i];
        v.active = true;
        v.type = (i == 5 || i == 20) ? VoiceType::Footstep : VoiceType::Thunder;
        v.duration = 10.0f;
        v.last_out[0] = 0.1f * static_cast<float>(i);
        v.last_out[1] = -0.1f;
    }
    engine.trigger_footstep_3d(FootstepSurface::Wood, ArmorWeightClass::Light, false, false, SpatialAudioParams{}, 0.5f);
    EXPECT_EQ(st.voices[5].surface, FootstepSurface::Wood) << "the lowest-index footstep is replaced";
    // A stolen voice's last output moves into the declick residue. Voice 5 had 0.1 * 5 = 0.5 on
    // the left and -0.1 on the right; voice 20 would have left 2.0.
    EXPECT_FLOAT_EQ(st.declick[0], 0.5f);
    EXPECT_FLOAT_EQ(st.declick[1], -0.1f);
    engine.trigger_event(3, 1.0f, 1.0f);
    EXPECT_EQ(st.voices[0].type, VoiceType::Chime) << "any other sound replaces voice 0";
    EXPECT_EQ(st.voices[20].type, VoiceType::Footstep);

    // The residue fades by 0.975 a sample instead of stopping.
    for (SfxVoice& v : st.voices) v.active = false;
    // With no voice active, the residue is all that the effects add. The left samples sit at
    // indices 0, 2 and 4 and should read 0.4, 0.39 and 0.38025.
    st.declick[0] = 0.4f;
    st.declick[1] = 0.0f;
    engine.set_master_volume(1.0f);
    const std::vector<float> out = render(3);
    EXPECT_NEAR(out[0], 0.4f, 1e-6f);
    EXPECT_NEAR(out[2], 0.4f * 0.975f, 1e-6f);
    EXPECT_NEAR(out[4], 0.4f * 0.975f * 0.975f, 1e-6f);
}

TEST_F(OfflineMixer, AZeroLengthVoiceGivesOneSilentFrameAndEnds) {
    // The reference points into the pool, so v.active read after the render is the mixer's own
    // change. The assignment below clears whatever the slot held before.
    SfxVoice& v = audio::alloc_voice_locked(st, false);
    v = SfxVoice{};
    v.active = true;
    v.type = VoiceType::Chime;
    v.duration = 0.0f;
    v.gain = 1.0f;
    // The voice's time starts at 0, which already reaches its duration of 0, so the first frame is
    // also its last.
    const std::vector<float> out = render(1);
    EXPECT_FALSE(v.active);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST_F(OfflineMixer, EarDelaysAreWholeSamplesUpToThirty) {
    // A click on the right ear arrives `want` samples later on the left.
    struct Case {
        float delay_s;
        int want;
    };
    // At 48000 samples a second, 0.0002 s is 9.6 samples and rounds to 10, while 0.001 s is 48 and
    // is held to 30. A negative delay gives the full 30, not 0.
    for (const Case c : {Case{0.0002f, 10}, Case{0.001f, 30}, Case{-0.0001f, 30}, Case{0.0f, 0}}) {
        audio::reset_mixer_for_test(st);
        engine.set_master_volume(1.0f);
        engine.set_sfx_volume(1.0f);
        SpatialAudioParams p;
        p.delay_left = c.delay_s;
        engine.trigger_event(3, 1.0f, 1.0f);  // a tick: loud at once
        // trigger_event takes no position, so the delay is written into the voice afterwards.
        // After the reset the tick sits in voice 0.
        st.voices[0].spatial = p;
        const std::vector<float> out = render(64);
        // -1 marks an ear not heard yet; the first nonzero sample sets its arrival frame. The 64
        // frames leave room for the longest delay of 30.
        int first_left = -1, first_right = -1;
        for (int i = 0; i < 64; ++i) {
            if (first_left < 0 && out[2 * i] != 0.0f) first_left = i;
            if (first_right < 0 && out[2 * i + 1] != 0.0f) first_right = i;
        }
        EXPECT_EQ(first_left - first_right, c.want) << c.delay_s;
    }
}

TEST_F(OfflineMixer, AnEarsDelayHoldsAcrossPeriodsAndChunks) {
    // A long thunder heard 30 samples later on the left, mixed in uneven
    // periods: every left sample is the right one of 30 frames before.
    engine.set_master_volume(1.0f);
    engine.set_sfx_volume(1.0f);
    SpatialAudioParams p;
    p.delay_left = 0.001f;
    engine.trigger_thunder_3d(p, 0.5f);
    st.voices[0].spatial = p;
    // The 2012 frames include a period of 31, barely longer than the delay, so the delayed samples
    // must survive from one render to the next.
    const std::vector<float> out = render_periods({100u, 257u, 600u, 31u, 1024u});
    const size_t frames = out.size() / 2;
    for (size_t i = 0; i < 30; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    size_t sounding = 0;
    for (size_t i = 30; i < frames; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * (i - 30) + 1]) << "frame " << i;
        sounding += out[2 * i] != 0.0f;
    }
    // Guards against an empty pass: two silent channels would satisfy the equality above as well.
    EXPECT_GT(sounding, frames / 2);
}

TEST_F(OfflineMixer, ARumblesFilterAndTheLowPassAlternateFrameByFrame) {
    // A rumble alone, both ears undelayed at full gain without reverb: each
    // output frame is the voice's low-pass state. Frame by frame the recipe
    // steps that state toward the noise, then the low-pass steps it toward the
    // sample, through the end of the voice.
    engine.set_master_volume(1.0f);
    engine.set_sfx_volume(1.0f);
    engine.set_music_volume(0.0f);
    SfxVoice& v = audio::alloc_voice_locked(st, false);
    v = SfxVoice{};
    v.active = true;
    v.type = VoiceType::Rumble;
    v.duration = 0.25f;
    v.gain = 0.5f;
    v.pitch = 1.1f;
    // A copy taken before rendering, so the reference model below advances its own time, seed and
    // filter while the mixer advances v.
    SfxVoice ref = v;
    // The one-pole low-pass coefficient for the voice's cutoff: the share of the old state kept at
    // each sample.
    const float a = exp_f(-kTwoPi * ref.spatial.cutoff_hz * kAudioDt_s);
    // These are 14388 frames, and the voice lasts about 12000 (0.25 s), so it ends inside the last
    // period and the silence after it is checked too.
    const std::vector<float> out = render_periods({100u, 257u, 6000u, 31u, 8000u});
    size_t frames_sounding = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        if (!ref.active) {  // ended: the voice adds nothing more
            ASSERT_EQ(out[2 * i], 0.0f) << "frame " << i;
            continue;
        }
        float x = 0.0f;
        const float t0 = ref.t;
        ref.t += kAudioDt_s;
        if (t0 >= ref.duration) {
            ref.active = false;  // the last frame, silent, still passes the low-pass
        } else {
            // recipe_at also moves ref.lp, as the rumble keeps its noise memory there. It must
            // therefore run before the low-pass step below, with exactly one noise draw per frame;
            // another order gives other bits.
            x = recipe_at(ref, t0, next_voice_noise(ref.seed)) * ref.gain;
        }
        ref.lp = a * ref.lp + (1.0f - a) * x;
        ASSERT_EQ(out[2 * i], ref.lp) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], ref.lp) << "frame " << i;
        frames_sounding += std::fabs(ref.lp) > 0.01f;
    }
    EXPECT_FALSE(v.active);
    EXPECT_GT(frames_sounding, 48000u / 10) << "the rumble is heard";
}

TEST_F(OfflineMixer, AVoicesOutputIsTheSameInAnyPeriodsOfWholeFourFrameSteps) {
    // The low-pass takes four frames a step: periods of whole steps, down to
    // one step, give the bits of one long period.
    const auto mixed = [&](const std::vector<size_t>& periods) {
        audio::reset_mixer_for_test(st);
        engine.set_master_volume(1.0f);
        engine.set_sfx_volume(1.0f);
        engine.set_music_volume(0.0f);
        engine.trigger_thunder_3d(SpatialAudioParams{}, 0.5f);
        std::vector<float> out;
        for (size_t done = 0, k = 0; done < 1024; ++k) {
            const size_t period = std::min(periods[k % periods.size()], 1024 - done);
            const std::vector<float> part = render(period);
            out.insert(out.end(), part.begin(), part.end());
            done += period;
        }
        return out;
    };
    const std::vector<float> whole = mixed({1024});
    size_t sounding = 0;
    for (float x : whole) sounding += x != 0.0f;
    ASSERT_GT(sounding, whole.size() / 2);
    struct Case {
        const char* name;
        std::vector<size_t> periods;  // repeated up to 1024 frames
    };
    for (const Case& c : {Case{"one step at a time", {4}}, Case{"two steps", {8}}, Case{"a chunk", {256}},
                          Case{"mixed", {4, 508, 12}}}) {
        const std::vector<float> out = mixed(c.periods);
        ASSERT_EQ(out.size(), whole.size()) << c.name;
        for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(out[i], whole[i]) << c.name << " sample " << i;
    }
}

TEST_F(OfflineMixer, ARemoteStreamWithoutSamplesForMoreThan0_65sFreesItsSlot) {
    audio::RemoteVoiceSlot& slot = st.remote_voices[3];
    slot.active = true;
    slot.speaker_id = 42;
    for (int i = 0; i < 8; ++i) slot.ring[i] = 0.5f;
    // The samples fill ring positions 0 to 7, so the write position stands at 8, one past the
    // newest.
    slot.write_pos = slot.count = 8;
    render(48000 * 64 / 100);  // 0.64 s: eight samples, then just under 0.65 s without any
    EXPECT_TRUE(slot.active);
    EXPECT_EQ(slot.count, 0u);
    // Another 960 frames bring the time without samples to about 0.66 s, past the limit.
    render(48000 * 2 / 100);
    EXPECT_FALSE(slot.active);
}

// The whole mix pinned bit for bit: every voice type sounding at once with
// uneven ear delays and reverb sends, three speakers (one of them falling
// silent and freed partway), a voice ending inside a period and the built-in
// song in its boss state, mixed in periods of uneven length. The FNV-1a digest
// of the output's bits holds however the mixer's loops are arranged.
uint64_t fnv_bits(const std::vector<float>& x) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (float f : x) {
        uint32_t b = std::bit_cast<uint32_t>(f);
        // Bytes are taken from the lowest up by shifting, so the digest doesn't depend on the
        // machine's byte order. Hashing bits rather than values also tells -0.0 from 0.0.
        for (int k = 0; k < 4; ++k, b >>= 8) h = (h ^ (b & 0xFFu)) * 0x100000001B3ull;
    }
    return h;
}

TEST_F(OfflineMixer, TheWholeMixKeepsItsBits) {
    zr::audio::SongSpec song;
    ASSERT_TRUE(zr::audio::parse_song_spec_json(zr::audio::builtin_song_json(), song, zr::audio::kTarnWickStudioPatches));
    // Held to the end of the test, which is why the loop below calls the _locked functions
    // directly instead of render.
    std::lock_guard<std::mutex> hold(st.lock);
    audio::prepare_music_locked(st, std::move(song), true);
    audio::set_music_target_locked(st.music_state, audio::music_target_for(ArenaId::OpenOcean, 1.0f, true, false));
    for (int i = 0; i < audio::kEffectVoiceCount; ++i) {
        SfxVoice& v = st.voices[i];
        v.active = true;
        v.type = static_cast<VoiceType>(i % kVoiceTypeCount);
        // Voice 7 lasts about 2405 frames. The first periods end at frames 1024, 1288, 1556 and
        // 2580, so it stops inside the fourth.
        v.duration = i == 7 ? 0.0501f : 0.2f + 0.01f * static_cast<float>(i);
        v.gain = 0.3f;
        v.pitch = v.type == VoiceType::ShantyNote ? 220.0f : 0.9f + 0.01f * static_cast<float>(i);
        v.instrument = static_cast<ShantyInstrument>(1 + i % 4);
        v.seed = 0x2468ACEu + static_cast<uint32_t>(i);
        const float side = static_cast<float>(i % 5) - 2.0f;
        v.spatial = compute_spatial_audio_params({0, 0, 0}, 0.0f, {side, 0.0f, -1.5f}, i % 3 == 0, false, 30.0f, true);
    }
    // The longest period, 1024 frames, takes (1024 + 5) / 6 = 171 samples, exactly this buffer.
    std::vector<float> speech(171);
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = 0.4f * sin_f(0.3f * static_cast<float>(i));
    const SpatialAudioParams speakers[3] = {
        compute_spatial_audio_params({0, 0, 0}, 0.0f, {2, 0, -1}, false, false, 30.0f, true),
        compute_spatial_audio_params({0, 0, 0}, 0.0f, {-4, 0, 1}, true, false, 30.0f, true),
        compute_spatial_audio_params({0, 0, 0}, 0.0f, {0, 0, 6}, false, false, 30.0f, true),
    };
    std::vector<float> out;
    size_t period = 0;
    for (size_t done = 0; done < 48000; ++period) {
        const size_t frames = std::min<size_t>((period % 3 == 0 ? 1024 : 260 + 4 * period % 300), 48000 - done);
        for (uint64_t id = 1; id <= 3; ++id) {
            // From here about 39000 frames remain, some 0.8 s, which is longer than the 0.65 s
            // after which a starved slot is freed.
            if (id == 2 && done > 9000) continue;  // this speaker stops talking
            // One speech sample covers six output frames, rounded up so that a speaker doesn't run
            // short within a period.
            audio::push_remote_voice_locked(st, id, speech.data(), (frames + 5) / 6, speakers[id - 1]);
        }
        std::vector<float> part(2 * frames);
        audio::mix_locked(st, part.data(), frames);
        out.insert(out.end(), part.begin(), part.end());
        done += frames;
    }
    int remote = 0;
    for (const audio::RemoteVoiceSlot& s : st.remote_voices) remote += s.active ? 1 : 0;
    EXPECT_EQ(remote, 2) << "the silent speaker's slot is freed";
    EXPECT_FALSE(st.voices[7].active);
    size_t sounding = 0;
    for (float x : out) sounding += x != 0.0f;
    EXPECT_GT(sounding, out.size() * 9 / 10);
    EXPECT_EQ(fnv_bits(out), 0xC74821DE6A8EA3A7ull) << "0x" << std::hex << fnv_bits(out);
}

// Stored volumes are clamped to 0..1, and NaN becomes 0. Both the engine's copy and the mixer's
// must agree, the latter read under its lock.
TEST(SfxEngine, WithoutADeviceTriggersDoNothingAndVolumesAreStillStored) {
    SfxEngine e;
    AudioState& st = audio::audio_state();
    audio::reset_mixer_for_test(st);
    e.trigger_event(1, 1.0f, 1.0f);
    e.trigger_footstep(0.5f);
    for (const SfxVoice& v : st.voices) EXPECT_FALSE(v.active);
    struct Case {
        float in, want;
    };
    for (const Case c : {Case{0.3f, 0.3f}, Case{-1.0f, 0.0f}, Case{7.0f, 1.0f}, Case{NAN, 0.0f}}) {
        e.set_music_volume(c.in);
        EXPECT_EQ(e.music_volume, c.want);
        std::lock_guard<std::mutex> hold(st.lock);
        EXPECT_EQ(st.music, c.want);
    }
    // The last case leaves the music volume at 0 in state that doesn't belong to e, so it is reset
    // for later users.
    audio::reset_mixer_for_test(st);
}

}  // namespace
}  // namespace tw
