// The sound mixer's cost: one second of 48 kHz stereo output with all 40
// effect voices sounding (every voice type in turn, positioned to one side
// with an ear delay and a reverb send), mixed in device periods of 1024
// frames; the same with all 8 remote voice streams talking, topped up each
// period as the network would; and the built-in song in its busiest state.
// The last mixes all three together. The share of one core is the mixing
// thread's CPU time per second of audio (so other programs running on the
// machine do not count), and its ratio to the target of 0.02.
#include "client/audio/audio_mixer.h"
#include "client/audio/sound_engine.h"
#include "tests/client/audio/support/mixer_reset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace {

constexpr size_t kPeriodFrames = 1024;

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}
constexpr size_t kSecondFrames = 48000;

void fill_voices(tw::audio::AudioState& st) {
    const tw::SpatialAudioParams side =
        tw::compute_spatial_audio_params({0, 0, 0}, 0.0f, {3, 0, -2}, false, false, 30.0f, true);
    for (int i = 0; i < tw::audio::kEffectVoiceCount; ++i) {
        tw::SfxVoice& v = st.voices[i];
        v = tw::SfxVoice{};
        v.active = true;
        v.type = static_cast<tw::VoiceType>(i % tw::kVoiceTypeCount);
        v.duration = 2.0f;  // longer than the second mixed: all 40 sound throughout
        v.gain = 0.4f;
        v.pitch = v.type == tw::VoiceType::ShantyNote ? 220.0f : 1.0f;
        v.instrument = static_cast<tw::ShantyInstrument>(1 + i % 4);
        v.seed = 0x1234567u + static_cast<uint32_t>(i);
        v.spatial = side;
    }
}

// Mixes one second per iteration after `prepare` (untimed); `each_period`
// runs before every device period, inside the timing.
template <typename Prepare, typename EachPeriod>
void mix_seconds(benchmark::State& state, Prepare prepare, EachPeriod each_period) {
    tw::audio::AudioState& st = tw::audio::audio_state();
    tw::audio::reset_mixer_for_test(st);
    std::vector<float> out(kPeriodFrames * 2);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(st);
        state.ResumeTiming();
        const double t0 = thread_cpu_seconds();
        for (size_t done = 0; done < kSecondFrames; done += kPeriodFrames) {
            const size_t n = std::min(kPeriodFrames, kSecondFrames - done);
            std::lock_guard<std::mutex> hold(st.lock);
            each_period(st);
            tw::audio::mix_locked(st, out.data(), n);
        }
        seconds += thread_cpu_seconds() - t0;
        benchmark::DoNotOptimize(out.data());
    }
    const double per_second = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["core_share"] = per_second;  // CPU seconds per second of audio
    state.counters["ratio_to_target"] = per_second / 0.02;
    tw::audio::reset_mixer_for_test(st);
}

void BM_MixFortyVoicesOneSecond(benchmark::State& state) {
    mix_seconds(state, fill_voices, [](tw::audio::AudioState&) {});
}
BENCHMARK(BM_MixFortyVoicesOneSecond)->Unit(benchmark::kMillisecond);

// Eight speakers, each handing in the 8 kHz samples of one device period
// (1024 / 6 of them, rounded up) before it is mixed.
constexpr size_t kRemoteSpeakers = 8;
constexpr size_t kVoiceSamplesPerPeriod = (kPeriodFrames + 5) / 6;

void BM_MixEightRemoteVoicesOneSecond(benchmark::State& state) {
    std::vector<float> speech(kVoiceSamplesPerPeriod);
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = 0.4f * std::sin(0.3f * static_cast<float>(i));
    const tw::SpatialAudioParams side =
        tw::compute_spatial_audio_params({0, 0, 0}, 0.0f, {3, 0, -2}, false, false, 30.0f, true);
    mix_seconds(
        state, [](tw::audio::AudioState&) {},
        [&](tw::audio::AudioState& st) {
            for (uint64_t id = 1; id <= kRemoteSpeakers; ++id) {
                tw::audio::push_remote_voice_locked(st, id, speech.data(), speech.size(), side);
            }
        });
}
BENCHMARK(BM_MixEightRemoteVoicesOneSecond)->Unit(benchmark::kMillisecond);

// The built-in song in its boss state at full intensity, every stem playing.
struct BossSong {
    zr::audio::SongSpec song;
    BossSong() { zr::audio::parse_song_spec_json(zr::audio::builtin_song_json(), song, zr::audio::kTarnWickStudioPatches); }
    void prepare(tw::audio::AudioState& st) const {
        if (!st.music_state.song.loaded) tw::audio::prepare_music_locked(st, zr::audio::SongSpec(song), true);
        tw::audio::set_music_target_locked(st.music_state, tw::audio::music_target_for(tw::ArenaId::OpenOcean, 1.0f, true, false));
        st.music_state.smooth[0] = st.music_state.smooth[1] = 1.0f;
    }
};

void BM_MixBuiltInSongOneSecond(benchmark::State& state) {
    const BossSong boss;
    mix_seconds(state, [&](tw::audio::AudioState& st) { boss.prepare(st); }, [](tw::audio::AudioState&) {});
}
BENCHMARK(BM_MixBuiltInSongOneSecond)->Unit(benchmark::kMillisecond);

// All at once: 40 effect voices, 8 speakers and the song (the budget's case).
void BM_MixEverythingOneSecond(benchmark::State& state) {
    const BossSong boss;
    std::vector<float> speech(kVoiceSamplesPerPeriod);
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = 0.4f * std::sin(0.3f * static_cast<float>(i));
    const tw::SpatialAudioParams side =
        tw::compute_spatial_audio_params({0, 0, 0}, 0.0f, {3, 0, -2}, false, false, 30.0f, true);
    mix_seconds(
        state,
        [&](tw::audio::AudioState& st) {
            fill_voices(st);
            boss.prepare(st);
        },
        [&](tw::audio::AudioState& st) {
            for (uint64_t id = 1; id <= kRemoteSpeakers; ++id) {
                tw::audio::push_remote_voice_locked(st, id, speech.data(), speech.size(), side);
            }
        });
}
BENCHMARK(BM_MixEverythingOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
