#include "client/audio/song_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zr::audio {
namespace {

constexpr float kRate = 48000.0f;
constexpr float kDt = 1.0f / kRate;

SongSpec spec_of(const std::string& text) {
    SongSpec s;
    EXPECT_TRUE(parse_song_spec_json(text, s, kTarnWickStudioPatches)) << text;
    return s;
}

SongPlayer& builtin_player() {
    static SongPlayer p;  // large: the voices' string buffers
    p = SongPlayer{};
    p.load_spec(spec_of(std::string(builtin_song_json())));
    return p;
}

TEST(SongPlayer, LoadingPicksTheDefaultAndTargetStates) {
    SongPlayer& p = builtin_player();
    EXPECT_TRUE(p.loaded);
    EXPECT_EQ(p.state_index, 0);
    EXPECT_EQ(p.target_index, 3);
    EXPECT_EQ(p.tempo_s, 80.0f);
    EXPECT_EQ(p.brightness_s, 0.88f);
    // Without a named target the last state is the target; an unknown
    // default state is the first.
    p.load_spec(spec_of(R"({"defaultState":"zz","stems":[{}],"states":{"a":{"bpm":50},"b":{},"c":{}}})"));
    EXPECT_EQ(p.state_index, 0);
    EXPECT_EQ(p.target_index, 2);
    EXPECT_EQ(p.tempo_s, 50.0f);
    // A patch sheet never plays as a song.
    p.load_spec(spec_of(R"({"category":"voice_patch","stems":[{}]})"));
    EXPECT_FALSE(p.loaded);
    float l = 1, r = 1;
    p.sample_stereo(kDt, kRate, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(SongPlayer, StateSelection) {
    SongPlayer& p = builtin_player();
    struct Case {
        const char* song_states;  // the states object
        const char* name;
        int32_t want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {R"({"explore":{},"cave":{},"boss":{}})", "cave", 1},
             {R"({"explore":{},"cave":{},"fight":{}})", "boss", 2},      // no boss: the last state
             {R"({"a":{},"explore":{},"c":{}})", "voyage", 1},           // unknown: the default state
             {R"({"a":{},"b":{}})", "voyage", 0},                        // no default either: the first
         }) {
        p.load_spec(spec_of(std::string(R"({"stems":[{}],"states":)") + c.song_states + "}"));
        p.set_state(c.name);
        EXPECT_EQ(p.state_index, c.want) << c.song_states << " " << c.name;
    }
    p.loaded = false;
    p.set_state("a");
    EXPECT_EQ(p.state_index, 0) << "nothing changes without a song";
}

TEST(SongPlayer, TempoMovesTowardTheTargetStateByTheBlend) {
    SongPlayer& p = builtin_player();
    p.intensity[0] = 0.3f;
    float l = 0, r = 0;
    for (int i = 0; i < 6 * 48000; ++i) p.sample_stereo(kDt, kRate, l, r);
    // The float steps stall within a tenth of a beat of the target 96.2.
    EXPECT_NEAR(p.tempo_s, 80.0f + 0.3f * (134.0f - 80.0f), 0.08f);
}

TEST(SongPlayer, StepsFollowTheGridAndWrap) {
    // Eight steps a bar at 80 BPM: 0.375 s a step, 32 steps (12 s) a cycle.
    SongPlayer p;
    p.load_spec(spec_of(R"({"stepsPerBar":8,"barCount":4,"stems":[{}],"states":{"a":{"bpm":80}}})"));
    float l = 0, r = 0;
    int changes = 0;
    int32_t prev = -1;
    for (int i = 1; i <= 12 * 48000 + 10; ++i) {
        p.sample_stereo(kDt, kRate, l, r);
        if (p.last_step != prev) ++changes;
        prev = p.last_step;
        if (i == 17990) {
            EXPECT_EQ(p.last_step, 0);
        }
        if (i == 18010) {
            EXPECT_EQ(p.last_step, 1);
        }
    }
    EXPECT_EQ(changes, 33) << "32 steps and the wrap back to step 0";
    EXPECT_EQ(p.last_step, 0);
}

TEST(SongPlayer, NotesStartVoicesAtTheirPitchAndGain) {
    SongPlayer p;
    p.load_spec(spec_of(
        R"({"stepsPerBar":4,"barCount":1,"stems":[{"gain":1,"octaveOffset":-2,"notes":[[[0,33,1],[1,69,2]]]}],)"
        R"("states":{"a":{"bpm":60,"activeStems":{"stem_0":0.5}}}})"));
    float l = 0, r = 0;
    p.sample_stereo(kDt, kRate, l, r);
    ASSERT_TRUE(p.voices[0].active);
    EXPECT_EQ(p.voices[0].freq, 24.0f) << "MIDI 9 sounds at 13.75 Hz, raised to 24";
    EXPECT_FLOAT_EQ(p.voices[0].gain, 0.5f * 0.88f) << "the downbeat accent";
    EXPECT_FLOAT_EQ(p.voices[0].hold, 1.0f * 1.0f * 0.92f);
    // The first note has ended (0.92 s held, 0.055 s release), so the second
    // takes its voice.
    for (int i = 0; i < 48100; ++i) p.sample_stereo(kDt, kRate, l, r);
    ASSERT_TRUE(p.voices[0].active);
    EXPECT_FALSE(p.voices[1].active);
    EXPECT_NEAR(p.voices[0].freq, 110.0f, 0.01f);
    EXPECT_FLOAT_EQ(p.voices[0].gain, 0.5f * 0.76f) << "off the downbeat";
    EXPECT_FLOAT_EQ(song_note_hz(10), 24.0f);
    EXPECT_NEAR(song_note_hz(130), song_note_hz(120), 0.001f);
    EXPECT_NEAR(song_note_hz(69), 440.0f, 0.001f);
}

TEST(SongPlayer, AFullPoolStealsTheQuietestVoiceAndFadesIt) {
    SongPlayer p;
    for (int i = 0; i < kSongVoices; ++i) {
        p.voices[i].active = true;
        p.voices[i].last_out = 0.5f - 0.01f * static_cast<float>(i % 7);
    }
    EXPECT_EQ(&p.alloc_voice(), &p.voices[6]) << "the smallest magnitude, lowest index on a tie";
    p.voices[3].active = false;
    EXPECT_EQ(&p.alloc_voice(), &p.voices[3]);
    // The new note's voice keeps the stolen note's last sample as residue...
    p.load_spec(spec_of(R"({"stepsPerBar":4,"barCount":1,"stems":[{"notes":[[[0,60,1]]]}]})"));
    for (VoicePatchInstance& v : p.voices) v.active = true;
    p.voices[9].last_out = -0.001f;
    p.trigger_step(0, 0.5f, p.spec.states[0], nullptr, 0.0f);
    EXPECT_EQ(p.voices[9].declick, -0.001f);
    EXPECT_EQ(p.voices[9].t, 0.0f);
    // ...which decays with a 5 ms time constant.
    VoicePatchInstance v;
    v.declick = 1.0f;
    EXPECT_EQ(v.sample(kDt, kRate), 1.0f);
    for (int i = 1; i < 240; ++i) v.sample(kDt, kRate);
    EXPECT_NEAR(v.declick, std::exp(-1.0f), 0.001f);
}

TEST(SongPlayer, TheBuiltInSongSoundsWithinItsSoftClip) {
    SongPlayer& p = builtin_player();
    p.set_state("boss");
    float peak = 0.0f;
    double energy = 0.0;
    for (int i = 0; i < 3 * 48000; ++i) {
        float l = 0, r = 0;
        p.sample_stereo(kDt, kRate, l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        peak = std::max({peak, std::fabs(l), std::fabs(r)});
        energy += static_cast<double>(l) * l;
    }
    EXPECT_LT(peak, 0.92f);
    EXPECT_GT(energy / (3 * 48000), 1e-5) << "the boss state plays";
}

// ---- The song's bits ----

// Every engine and form: noise percussion with a sweep, the breath pluck with
// vibrato and a sub, a modal patch whose top partial is over the limit and one
// partial silent, a resonant dual oscillator, the plain string at its lowest
// note; the drone; notes dense enough to steal voices; two states blended.
constexpr const char* kEverySoundSong = R"({"stepsPerBar":4,"barCount":2,
 "drone":{"enabled":true,"rootHz":55,"fifthMix":0.6,"cutoffHz":500,"lfoHz":2,"gain":0.9},
 "stems":[
  {"id":"perc","gain":0.9,"pan":-0.7,"customPatch":{"engine":"noise_percussion","pitchSweep":0.6,"decayRate":9,"airNoise":0.5,"transientClick":0.8,"brightnessHz":140},
   "notes":[[[0,40,4],[1,52,4],[2,45,4],[3,47,4]],[[0,41,1],[2,43,1]]]},
  {"id":"breath","gain":0.7,"pan":0.4,"reverbSend":0.6,"customPatch":{"engine":"plucked_waveguide","airNoise":0.3,"vibratoDepth":0.02,"vibratoHz":6,"subMix":0.5,"attackS":0.2,"releaseS":0.4},
   "notes":[[[0,72,4],[0,76,4],[1,79,4],[2,84,4],[3,88,4]],[[0,60,2]]]},
  {"id":"modal","gain":0.8,"customPatch":{"engine":"modal_resonator","partialRatios":[1,2,0.5,16],"partialGains":[1,0,0.5,0.4],"pitchSweep":-0.5},
   "notes":[[[0,108,4],[1,100,4],[2,96,4],[3,90,4]],[[1,30,2],[3,105,1]]]},
  {"id":"dual","gain":1.2,"pan":1,"customPatch":{"engine":"dual_osc_filter","resonanceQ":8,"detuneCents":50,"subMix":0,"brightnessHz":14000,"releaseS":1.5},
   "notes":[[[0,60,4],[1,67,4],[2,98,4],[3,36,4]],[[0,62,4]]]},
  {"id":"string","gain":1,"pan":-1,"octaveOffset":-2,"customPatch":{"engine":"plucked_waveguide","airNoise":0},
   "notes":[[[0,24,4],[2,60,4]],[[1,90,2],[3,30,1]]]}],
 "states":{"a":{"bpm":200,"brightnessScale":0.5,"reverbWet":0.1,"droneGainScale":0.2,
            "activeStems":{"perc":1,"breath":0.8,"modal":1,"dual":0.7,"string":1}},
           "b":{"bpm":60,"brightnessScale":1.5,"reverbWet":0.6,"droneGainScale":1,
            "activeStems":{"perc":0.3,"breath":1,"modal":0.5,"dual":1,"string":0.6}}}})";

// The FNV-1a digest of the bits of `frames` stereo frames of `song` from the
// player, rendered frame by frame or (`blocks`) in runs of uneven lengths up
// to the longest; the blend to the target state rises over the run and the
// presence drops halfway.
uint64_t song_digest(const char* song, std::string_view state, int frames, bool blocks) {
    static SongPlayer p;
    p = SongPlayer{};
    p.load_spec(spec_of(song));
    p.set_state(state);
    uint64_t h = 1469598103934665603ull;
    auto add = [&](float x) {
        uint32_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    std::vector<float> blend(frames), presence(frames), left(frames), right(frames);
    for (int i = 0; i < frames; ++i) {
        blend[i] = static_cast<float>(i) / static_cast<float>(frames);
        presence[i] = i < frames / 2 ? 1.0f : 0.3f;
    }
    constexpr int kRuns[] = {1, 7, kSongBlockFrames, 100, 3, kSongBlockFrames - 1, 600};
    for (int i = 0, k = 0; i < frames; ++k) {
        const int n = blocks ? std::min(kRuns[k % std::size(kRuns)], frames - i) : 1;
        if (blocks) {
            p.render(kDt, kRate, &blend[i], &presence[i], &left[i], &right[i], n);
        } else {
            p.intensity[0] = blend[i];
            p.intensity[1] = presence[i];
            p.sample_stereo(kDt, kRate, left[i], right[i]);
        }
        i += n;
    }
    for (int i = 0; i < frames; ++i) {
        add(left[i]);
        add(right[i]);
    }
    return h;
}

TEST(SongPlayer, TheSongsBitsHoldFrameByFrameAndInRuns) {
    struct Case {
        const char* song;
        const char* state;
        uint64_t want;
    };
    const std::string builtin(builtin_song_json());
    for (const Case& c : {Case{builtin.c_str(), "explore", 18362752418353694821ull}, Case{builtin.c_str(), "boss", 7902845024961143781ull},
                          Case{kEverySoundSong, "a", 11663509637975358119ull}}) {
        EXPECT_EQ(song_digest(c.song, c.state, 4 * 48000, false), c.want) << c.state << " frame by frame";
        EXPECT_EQ(song_digest(c.song, c.state, 4 * 48000, true), c.want) << c.state << " in runs";
    }
}

}  // namespace
}  // namespace zr::audio
