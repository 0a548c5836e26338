#include "client/audio/effect_voices.h"
#include "client/audio/support/voice_recipe.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace tw {
namespace {

// The voice's recipe rendered with zero noise for `seconds`.
std::vector<float> render(SfxVoice v, float seconds, float noise = 0.0f) {
    std::vector<float> out;
    const int n = static_cast<int>(seconds * kAudioRate_hz);
    for (int i = 0; i < n; ++i) out.push_back(recipe_at(v, static_cast<float>(i) * kAudioDt_s, noise));
    return out;
}

// The magnitude of one frequency in the samples (a single DFT bin).
double magnitude_at(const std::vector<float>& x, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * M_PI * hz * static_cast<double>(i) / kAudioRate_hz;
        re += x[i] * std::cos(w);
        im -= x[i] * std::sin(w);
    }
    return std::hypot(re, im);
}

// The strongest frequency between lo and hi, in 2 Hz steps.
double spectral_peak(const std::vector<float>& x, double lo, double hi) {
    double best = lo, best_mag = -1.0;
    for (double f = lo; f <= hi; f += 2.0) {
        const double m = magnitude_at(x, f);
        if (m > best_mag) {
            best_mag = m;
            best = f;
        }
    }
    return best;
}

SfxVoice voice(VoiceType type, float duration, float pitch) {
    SfxVoice v;
    v.type = type;
    v.duration = duration;
    v.pitch = pitch;
    return v;
}

TEST(EffectVoices, EachToneSitsAtTheFrequencyItsRecipeGives) {
    struct Case {
        const char* what;
        SfxVoice v;
        double want_hz, lo, hi;
    };
    SfxVoice xylo = voice(VoiceType::ShantyNote, 0.26f, 392.0f);
    xylo.instrument = ShantyInstrument::RibcageXylophone;
    SfxVoice flute = voice(VoiceType::ShantyNote, 0.34f, 440.0f);
    flute.instrument = ShantyInstrument::BoneFlute;
    SfxVoice drum_high = voice(VoiceType::ShantyNote, 0.26f, 220.0f);
    drum_high.instrument = ShantyInstrument::SkullWarDrum;
    drum_high.drum_note = true;
    SfxVoice hum_tell = voice(VoiceType::AmbientTell, 0.92f, 1.0f);
    hum_tell.tell = AmbientTellKind::Hum;
    SfxVoice low_note = voice(VoiceType::ShantyNote, 0.5f, 20.0f);
    low_note.instrument = ShantyInstrument::RibcageXylophone;
    const Case cases[] = {
        {"chime's first partial at 1046 Hz x pitch", voice(VoiceType::Chime, 0.4f, 1.0f), 1046, 800, 1300},
        {"chime at pitch 0.5", voice(VoiceType::Chime, 0.4f, 0.5f), 523, 400, 700},
        {"tick at 1420 Hz", voice(VoiceType::Tick, 0.3f, 1.0f), 1420, 1000, 2000},
        {"xylophone note at its frequency", xylo, 392, 300, 500},
        {"flute note at its frequency", flute, 440, 300, 600},
        {"high drum at 220 Hz", drum_high, 220, 150, 400},
        {"hum tell at 112 Hz", hum_tell, 112, 60, 150},
        {"a note under 40 Hz plays at 40 Hz", low_note, 40, 20, 70},
    };
    for (const Case& c : cases) {
        const std::vector<float> x = render(c.v, c.v.duration);
        EXPECT_NEAR(spectral_peak(x, c.lo, c.hi), c.want_hz, 4.0) << c.what;
    }
}

TEST(EffectVoices, StrikesJoinFromTheirOwnStartTimes) {
    // Six strikes 55 ms apart: before 55 ms only the first sounds.
    SfxVoice v = voice(VoiceType::Shatter, 0.6f, 1.0f);
    const float one = recipe_at(v, 0.05f, 0.0f);
    const float first_only = 0.38f * std::sin(2.0f * kPi * 0.05f * 420.0f) * std::exp(-42.0f * 0.05f);
    EXPECT_NEAR(one, first_only, 1e-4f);
    float all = 0.0f;
    for (int k = 0; k < 6; ++k) {
        const float tau = 0.055f * static_cast<float>(k);
        all += 0.38f * std::sin(2.0f * kPi * (0.3f - tau) * (420.0f + 115.0f * static_cast<float>(k))) *
               std::exp(-42.0f * (0.3f - tau));
    }
    EXPECT_NEAR(recipe_at(v, 0.3f, 0.0f), all, 1e-4f);
}

// The rumble's fundamental, read from its phase step at one frame: it starts
// at 18 Hz x pitch and rises by 7 Hz x pitch over its length (full once the
// length is 0.25 s or more), with a 1.1 Hz wobble at 4.5 rad/s on top.
TEST(EffectVoices, TheRumbleRisesByItsRecipesAmountOverItsLength) {
    const auto hz_at = [](SfxVoice v, float t) {
        const double before = v.phase;
        recipe_at(v, t, 0.0f);
        const double step = v.phase - before;
        return (step < 0.0 ? step + 1.0 : step) * kAudioRate_hz;
    };
    const struct {
        float length, pitch, rise_share;  // the share of the full rise reached at the end
    } rows[] = {{2.0f, 1.0f, 1.0f}, {1.85f, 0.94f, 1.0f}, {0.2f, 1.0f, 0.8f}};
    for (const auto& r : rows) {
        const SfxVoice v = voice(VoiceType::Rumble, r.length, r.pitch);
        const double wobble = 1.1 * std::sin(4.5 * r.length);
        EXPECT_NEAR(hz_at(v, 0.0f), 18.0 * r.pitch, 1e-3) << r.length;
        EXPECT_NEAR(hz_at(v, r.length) - hz_at(v, 0.0f), (7.0 * r.rise_share + wobble) * r.pitch, 1e-3) << r.length;
    }
}

TEST(EffectVoices, BoundsVariantsAndSilence) {
    // The snap never leaves +-1.35, whatever the noise.
    SfxVoice snap = voice(VoiceType::Snap, 0.32f, 1.0f);
    uint32_t seed = 0x12345678u;
    float peak = 0.0f;
    for (int i = 0; i < 48000 / 3; ++i) {
        const float n = i % 7 == 0 ? 1.0f : next_voice_noise(seed);
        peak = std::max(peak, std::fabs(recipe_at(snap, static_cast<float>(i) * kAudioDt_s, n)));
    }
    EXPECT_LE(peak, 1.35f);
    EXPECT_GT(peak, 1.0f) << "the click reaches past 1";

    // The rumble sounds on its harmonics alone, and its noise memory is the filter state.
    SfxVoice rumble = voice(VoiceType::Rumble, 1.85f, 0.94f);
    const std::vector<float> r = render(rumble, 1.0f);
    double energy = 0.0;
    for (float s : r) energy += static_cast<double>(s) * s;
    EXPECT_GT(energy, 1.0);
    SfxVoice noisy = voice(VoiceType::Rumble, 1.85f, 0.94f);
    recipe_at(noisy, 0.1f, 0.5f);
    EXPECT_FLOAT_EQ(noisy.lp, 0.09f);

    // A type past 26, an instrument of none: silence.
    SfxVoice stray = voice(static_cast<VoiceType>(27), 0.5f, 1.0f);
    SfxVoice stowed = voice(VoiceType::ShantyNote, 0.5f, 300.0f);
    for (float t : {0.0f, 0.01f, 0.2f}) {
        EXPECT_EQ(recipe_at(stray, t, 0.7f), 0.0f);
        EXPECT_EQ(recipe_at(stowed, t, 0.7f), 0.0f);
    }
}

TEST(EffectVoices, FootstepSurfacesSoundApart) {
    // Wood rings lower and longer than stone; a heavy walker adds a clink; soft is 0.72 of the step.
    struct Case {
        FootstepSurface surface;
        ArmorWeightClass heavy;
        bool soft;
    };
    const auto at = [](Case c, float t, float n) {
        SfxVoice v = voice(VoiceType::Footstep, 0.11f, 1.0f);
        v.surface = c.surface;
        v.heavy = c.heavy;
        v.soft = c.soft;
        return recipe_at(v, t, n);
    };
    const float hard = at({FootstepSurface::Stone, ArmorWeightClass::Light, false}, 0.004f, 0.3f);
    EXPECT_NEAR(at({FootstepSurface::Stone, ArmorWeightClass::Light, true}, 0.004f, 0.3f), 0.72f * hard, 1e-6f);
    EXPECT_NE(at({FootstepSurface::Stone, ArmorWeightClass::Heavy, false}, 0.004f, 0.3f), hard);
    EXPECT_NE(at({FootstepSurface::Wood, ArmorWeightClass::Light, false}, 0.004f, 0.3f), hard);
}


// A run of frames (vector code, the wide form where the processor has it)
// gives the same bits as the recipe taken one frame at a time, for every
// recipe and variant, across run boundaries and up to the voice's end.
// Every type in seven variants, of lengths over several runs.
std::vector<SfxVoice> every_voice_variant() {
    std::vector<SfxVoice> voices;
    for (uint8_t type = 0; type <= kVoiceTypeCount; ++type) {
        for (uint8_t variant = 0; variant < 7; ++variant) {
            SfxVoice v = voice(static_cast<VoiceType>(type), 0.013f + 0.0021f * variant, variant % 2 ? 0.7f : 1.3f);
            v.surface = static_cast<FootstepSurface>(variant % 4);
            v.heavy = variant >= 4 ? ArmorWeightClass::Heavy : ArmorWeightClass::Light;
            v.soft = variant == 5;
            v.lower_pitch = variant == 3;
            v.tell = static_cast<AmbientTellKind>(variant);
            v.nautical = static_cast<NauticalSfxKind>(variant % 4);
            v.instrument = static_cast<ShantyInstrument>(variant % 5);
            v.drum_note = variant == 2;
            v.rattle = static_cast<RattleEmoteKind>(variant);
            if (v.type == VoiceType::ShantyNote) v.pitch = variant == 2 ? 220.0f : 73.42f;
            v.seed = 0x2468ACEu + 77u * type + variant;
            v.active = true;
            voices.push_back(v);
        }
    }
    return voices;
}

TEST(EffectVoices, ARunGivesTheBitsOfSingleFrames) {
    for (const SfxVoice& start : every_voice_variant()) {
        SfxVoice run = start, single = start;
        std::vector<float> out(1400, -7.0f);
        const size_t got = render_effect_voice(run, out.data(), out.size());
        size_t i = 0;
        for (;; ++i) {
            ASSERT_LT(i, got) << "type " << int(start.type) << ": the run ended early";
            const float t0 = single.t;
            single.t += kAudioDt_s;
            if (t0 >= single.duration) break;
            const float want = recipe_at(single, t0, next_voice_noise(single.seed)) * single.gain;
            ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(want))
                << "type " << int(start.type) << " frame " << i << ": " << out[i] << " vs " << want;
        }
        EXPECT_EQ(got, i + 1) << "the run ends with the voice's one silent frame";
        EXPECT_EQ(out[i], 0.0f);
        EXPECT_FALSE(run.active);
        EXPECT_EQ(run.phase, single.phase);
        EXPECT_EQ(run.lp, single.lp);
        EXPECT_EQ(run.noise_lp, single.noise_lp);
    }
}

TEST(EffectVoices, ClocksTakenForAGroupGiveTheBitsOfEachVoiceAlone) {
    // Groups of voices (kVoiceClockGroup) of different types and lengths, run by run as the
    // mixer takes them (a voice that has ended leaves its group), against
    // each voice rendered alone.
    const std::vector<SfxVoice> all = every_voice_variant();
    for (size_t first = 0; first < all.size(); first += kVoiceClockGroup) {
        std::vector<SfxVoice> grouped(all.begin() + first, all.begin() + std::min(first + kVoiceClockGroup, all.size()));
        std::vector<std::vector<float>> outs(grouped.size());
        for (size_t run = 0; run < 8; ++run) {
            const size_t frames = run % 2 ? kRunFrames : 100;
            std::vector<SfxVoice*> members;
            std::vector<size_t> which;
            for (size_t j = 0; j < grouped.size(); ++j) {
                if (grouped[j].active) {
                    members.push_back(&grouped[j]);
                    which.push_back(j);
                }
            }
            VoiceClockRun clocks[kVoiceClockGroup];
            take_voice_clocks(members.data(), clocks, static_cast<int>(members.size()), frames);
            for (size_t m = 0; m < members.size(); ++m) {
                std::vector<float> out(frames);
                out.resize(render_effect_voice(*members[m], out.data(), frames, &clocks[m]));
                outs[which[m]].insert(outs[which[m]].end(), out.begin(), out.end());
            }
        }
        for (size_t j = 0; j < grouped.size(); ++j) {
            SfxVoice alone = all[first + j];
            std::vector<float> want(8 * kRunFrames);
            want.resize(render_effect_voice(alone, want.data(), want.size()));
            ASSERT_EQ(outs[j].size(), want.size()) << "type " << int(alone.type);
            for (size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(std::bit_cast<uint32_t>(outs[j][i]), std::bit_cast<uint32_t>(want[i]))
                    << "type " << int(alone.type) << " frame " << i;
            }
            EXPECT_EQ(grouped[j].seed, alone.seed);
            EXPECT_EQ(grouped[j].t, alone.t);
            EXPECT_FALSE(grouped[j].active);
        }
    }
}

// Every recipe's bits, pinned: each type's seven variants rendered whole and
// hashed (FNV-1a over the samples' bits). A recipe's constant, the noise
// generator or the low-pass moved anywhere changes its row. The rumble is
// rendered through the mixer's low-pass in short calls, its run still sounding
// at the end of each.
uint64_t fnv_samples(uint64_t h, const float* x, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t b = std::bit_cast<uint32_t>(x[i]);
        for (int k = 0; k < 4; ++k, b >>= 8) h = (h ^ (b & 0xFFu)) * 0x100000001B3ull;
    }
    return h;
}

TEST(EffectVoices, EveryRecipesBitsArePinned) {
    constexpr uint64_t kWant[kVoiceTypeCount + 1] = {
        0x472B507AB40C981Full,  // type 0
        0xA347F3D04DEE33ADull,  // type 1
        0xD2B64A6615DC21F0ull,  // type 2
        0x3AEBC6269DA69EBCull,  // type 3
        0xBE9581058D9C6F10ull,  // type 4
        0xC9129D6755AE86FEull,  // type 5
        0xD14E158A7DB459F5ull,  // type 6
        0x55C5A5F0DDDE3FE7ull,  // type 7
        0x54875FD41CAAC3B6ull,  // type 8
        0x09E527D3F1C99A4Aull,  // type 9
        0x2EAAF1142A0ADCFFull,  // type 10
        0xE6C57F06F05ABE91ull,  // type 11
        0x40E705FBDF9A980Cull,  // type 12
        0xCAEED4808BA63AFEull,  // type 13
        0x2BF317E3B7561F54ull,  // type 14
        0xFEC1CA9D2A641B9Dull,  // type 15
        0x72EEB21C7DF3961Cull,  // type 16
        0xDB79ED1EF81590DAull,  // type 17
        0x87426FFC956EA65Eull,  // type 18
        0xA70A003CDA6A58A8ull,  // type 19
        0x71F5F341D04FDA14ull,  // type 20
        0xA1BA35EC1E76C996ull,  // type 21
        0x62F3EF270F91C701ull,  // type 22
        0x3B7E193F783F269Dull,  // type 23
        0x61523CB6F49F18FDull,  // type 24
        0x0D7EB83EB83E3A87ull,  // type 25
        0xDD5B9764527D1F75ull,  // type 26
        0xA6FCA8E1576D0E85ull,  // type 27
    };
    std::array<uint64_t, kVoiceTypeCount + 1> got{};
    got.fill(0xCBF29CE484222325ull);
    for (SfxVoice v : every_voice_variant()) {
        const size_t type = static_cast<size_t>(v.type);
        std::vector<float> out(1400, 0.0f);
        size_t n = 0;
        if (v.type == VoiceType::Rumble) {
            while (n < out.size() && v.active) {
                const size_t step = std::min<size_t>(97, out.size() - n);
                const size_t done = render_rumble_through_lowpass(v, 0.25f, out.data() + n, step, nullptr);
                n += done;
                if (done == 0) break;
            }
        } else {
            n = render_effect_voice(v, out.data(), out.size());
        }
        got[type] = fnv_samples(got[type], out.data(), n);
    }
    for (size_t t = 0; t <= kVoiceTypeCount; ++t) {
        EXPECT_EQ(got[t], kWant[t]) << "type " << t << ": 0x" << std::hex << got[t];
    }
}

}  // namespace
}  // namespace tw
