// End-to-end: the real tarnwick_client under a virtual X server joins a real
// tarnwick_server with SDL's file-writing audio driver, walks and swings. The
// client reports the stream frame at which each effect voice starts; with the
// music off the written sound is silent until the first voice and holds each
// footstep and the blade's whoosh at its frame, and at sea a whale's song
// and aboard a shanty note; with the effects off and the music on, the song
// fills the stream.
#include "client_run.h"

#include <gtest/gtest.h>

#include "support/sanitizer_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int kRate_hz = 48000;
constexpr int kWindow = kRate_hz / 100;  // 10 ms

// The written device stream: interleaved stereo 32-bit floats.
std::vector<float> read_stream(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// One burst of sound: its first and last 10 ms window.
struct Burst {
    size_t first, last;
    double seconds() const { return static_cast<double>(last + 1 - first) / 100.0; }
    double start_s() const { return static_cast<double>(first) / 100.0; }
};

// Runs of 10 ms windows whose RMS is above `floor`, joined across gaps
// shorter than 30 ms.
std::vector<Burst> bursts(const std::vector<float>& stereo, double floor) {
    std::vector<Burst> out;
    const size_t windows = stereo.size() / 2 / kWindow;
    for (size_t w = 0; w < windows; ++w) {
        double e = 0.0;
        for (size_t i = w * kWindow * 2; i < (w + 1) * kWindow * 2; ++i) e += static_cast<double>(stereo[i]) * stereo[i];
        if (std::sqrt(e / (2.0 * kWindow)) <= floor) continue;
        if (!out.empty() && w - out.back().last <= 3) out.back().last = w;
        else out.push_back({w, w});
    }
    return out;
}

// The sanitizer builds run the client many times slower than real time:
// the device stream and the frames fall apart, and the timing says nothing.
using test::kUnderAddressSanitizer;

// One "[audio] voice <type> starts at frame <n> level <g> length <s> pitch
// <p>" line of the client: n is the index in the written stream of the
// voice's first frame, or earlier by the silence SDL writes before the
// device's first callback; g is the voice's gain times its spatial gain, s
// its length in seconds and p its pitch.
struct VoiceStart {
    unsigned type = 0;
    size_t frame = 0;
    float level = 0.0f, length = 0.0f, pitch = 0.0f;
};
constexpr unsigned kWhooshType = 0, kFootstepType = 8;
// The own swing's whoosh: the swing sound (0.24 s at gain 0.65, pitch 1)
// centred at gain 0.85. Startled crows sound a voice of the same type under
// their caw (0.26 s, higher), and other warriors' swings come from where
// they stand at another pitch: neither is the own whoosh.
constexpr float kWhooshLength_s = 0.24f, kWhooshLevel = 0.65f * 0.85f;
bool own_whoosh(const VoiceStart& v) {
    return v.type == kWhooshType && std::fabs(v.length - kWhooshLength_s) < 1e-3f && std::fabs(v.pitch - 1.0f) < 1e-3f &&
           std::fabs(v.level - kWhooshLevel) < 2e-3f;
}

std::vector<VoiceStart> voice_starts(const std::string& out) {
    std::vector<VoiceStart> starts;
    const std::string tag = "[audio] voice ";
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
        unsigned type = 0;
        unsigned long long frame = 0;
        float level = 0.0f;
        float length = 0.0f, pitch = 0.0f;
        if (std::sscanf(out.c_str() + at, "[audio] voice %u starts at frame %llu level %f length %f pitch %f", &type,
                        &frame, &level, &length, &pitch) == 5)
            starts.push_back({type, static_cast<size_t>(frame), level, length, pitch});
    }
    return starts;
}

// The loudest 10 ms window (RMS) of the frames [from, to) of the stream.
double loudest_window(const std::vector<float>& stereo, size_t from, size_t to) {
    double best = 0.0;
    to = std::min(to, stereo.size() / 2);
    for (size_t w = from; w + kWindow <= to; w += kWindow / 2) {
        double e = 0.0;
        for (size_t i = 2 * w; i < 2 * (w + kWindow); ++i) e += static_cast<double>(stereo[i]) * stereo[i];
        best = std::max(best, std::sqrt(e / (2.0 * kWindow)));
    }
    return best;
}

constexpr int kWalk_m = 6;  // some eight steps
// The own warrior's feet follow its drawn body frame by frame; a window
// starved to a few frames a second was heard taking no step at all (2-3
// frames a second on the software renderer), so the walk's steps are
// checked only at this rate or above, and the rate is printed either way.
constexpr double kMinWalkFps = 10.0;

// The client's steady clock and frame count in its report after `step`.
bool report_after(const std::string& out, const std::string& step, double& steady_s, unsigned long long& frame) {
    const std::string line = test::report_step_line(out, step);
    const double t = test::report_field(line, "steady_s"), f = test::report_field(line, "frame");
    if (t < 0.0 || f < 0.0) return false;
    steady_s = t;
    frame = static_cast<unsigned long long>(f);
    return true;
}

// The frames a second the client drew while the warrior walked.
double walk_fps(const std::string& out) {
    double t0 = 0.0, t1 = 0.0;
    unsigned long long f0 = 0, f1 = 0;
    if (!report_after(out, "key_down:W", t0, f0) || !report_after(out, "key_up:W", t1, f1) || t1 <= t0 || f1 < f0)
        return 0.0;
    return static_cast<double>(f1 - f0) / (t1 - t0);
}

// Once risen, capture the pointer (the click swings when it is captured
// already) and let the swing end, walk six metres (some two seconds), stand
// still, then slash, and end the run a few frames after the slash is over.
// The walk is measured on the ground, not in frames: on a starved machine a
// frame count of walking was either over before the warrior had found its
// feet or took it out to sea. The other steps wait on the client's state
// too, not on counts of frames, which at a few frames a second took minutes:
// the slash waits on the warrior standing still, so that what it sounds
// rises over the quiet after the last footstep at any frame rate.
const std::string kWalkAndSwing = "1:await:standing;2:click;3:await:swinging;4:await:ready;5:key_down:W;"
                                  "6:await:walked:" + std::to_string(kWalk_m) +
                                  ";7:key_up:W;8:await:still;12:click;13:await:swinging;14:await:ready;18:quit";
// Then to sea: the sandbox's sea scene puts the warrior on a skiff; from
// there it swims out over the harbour whale's round, where a surfacing
// whale sings (a voice of type 24); back aboard the scene's skiff the J key
// takes up an instrument, and the tune's next step sounds (type 17).
constexpr unsigned kWhaleSongType = 24, kShantyNoteType = 17;
const std::string kWalkSwingAndSea = kWalkAndSwing.substr(0, kWalkAndSwing.rfind("18:quit")) +
                                     "16:qa_wave6_scene:1;17:await:aboard;18:teleport:18,0.5,147;19:await:at:18,147;"
                                     "20:await:voice:24;22:qa_wave6_scene:1;23:await:aboard;24:key:J;"
                                     "25:await:voice:17;30:quit";

// The music's run: the warrior rises, and the run ends a few frames later.
const std::string kRiseAndListen = "1:await:standing;4:quit";

test::RunResult walk_and_swing(const test::RunningServer& srv, const fs::path& home, const std::string& script) {
    const fs::path sound = home / "sound.raw";
    // The script ends the run, however slowly a loaded machine draws its
    // frames: twice the usual time is allowed (the checks follow the
    // stream, not the clock).
    const pid_t pid = test::start_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--gfx-tier", "0", "--window", "320x240",
         "--exit-after-frames", "100000", "--target-fps", "60"},
        {{"TW_INPUT_SCRIPT", script}, {"TW_AUDIO_VOICE_REPORT", "1"}, {"SDL_AUDIODRIVER", "disk"},
         {"SDL_DISKAUDIOFILE", sound.string()}},
        home);
    return test::wait_client(pid, home, 2 * test::kRunTimeout_s);
}

// A fresh client home whose settings file holds `settings`.
fs::path home_with_settings(const char* prefix, const char* settings) {
    const fs::path home = test::fresh_client_home(prefix);
    fs::create_directories(home / ".tarnwick");
    std::ofstream(home / ".tarnwick" / "settings.cfg") << settings;
    return home;
}

// How late after its reported frame a voice's sound may begin in the stream:
// SDL's silence before the first callback (a period or two of 1024 frames).
constexpr size_t kStreamSlack = 3 * 1024;
constexpr double kHeard = 1e-3;  // RMS of a 10 ms window
// Voices at this level or above are loud enough to be found in the stream
// (the player's own steps play at 0.28 of their gain; other walkers' further off).
constexpr float kClearLevel = 0.05f;
constexpr size_t kRiseWindow = 2 * kWindow;  // the quiet looked for before a whoosh

TEST(ClientSoundE2E, FootstepsAndTheWhooshAreHeardAtTheirFramesAndTheMusicPlays) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    if (kUnderAddressSanitizer) GTEST_SKIP() << "a real-time sound run means nothing under the address sanitizer";
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();

    // 1. The effects alone (the song would sound in every window).
    const fs::path home = home_with_settings("tw_client_sound_", "music_vol=0\n");
    const test::RunResult r = walk_and_swing(srv, home, kWalkSwingAndSea);
    const std::vector<float> heard = read_stream(home / "sound.raw");
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kWalkSwingAndSea) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<VoiceStart> starts = voice_starts(r.out);
    ASSERT_FALSE(starts.empty()) << r.out;
    float peak = 0.0f;
    for (float s : heard) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 0.95f);
    const std::vector<Burst> all = bursts(heard, kHeard);
    std::string seen;
    for (const Burst& x : all) seen += std::to_string(x.start_s()) + "+" + std::to_string(x.seconds()) + " ";
    // Nothing sounds before the first voice: no music at volume 0.
    const size_t first = starts.front().frame;
    ASSERT_LT(2 * first, heard.size());
    size_t loud_before = 0;
    for (size_t i = 0; i < 2 * first; ++i) loud_before += heard[i] != 0.0f;
    EXPECT_EQ(loud_before, 0u) << "before frame " << first;
    // Every clear footstep (a 0.11 s voice) and each swing's whoosh begin in
    // the stream within the slack after their reported frames; the whoosh
    // rises there, at least four times as loud as the 20 ms before the frame
    // that reported it (other walkers' steps sound around it, so being heard
    // is not enough). A voice starts while its frame runs and is reported
    // when the frame ends, so at a few frames a second it begins up to a
    // frame (and a quarter, for an uneven one) before its report.
    const double fps = walk_fps(r.out);
    const size_t frame_span = fps > 0.0 ? static_cast<size_t>(1.25 * kRate_hz / fps) : 0;
    size_t steps = 0, whooshes = 0;
    for (const VoiceStart& v : starts) {
        const bool whoosh = own_whoosh(v);
        if ((v.type != kFootstepType && !whoosh) || v.level < kClearLevel) continue;
        const double loudest = loudest_window(heard, v.frame, v.frame + kStreamSlack + kRate_hz / 8);
        EXPECT_GT(loudest, kHeard) << "voice " << v.type << " level " << v.level << " at "
                                   << v.frame / double(kRate_hz) << " s: " << seen;
        if (whoosh) {
            const size_t rise_at = v.frame - std::min(v.frame, frame_span);
            const double before = loudest_window(heard, rise_at - std::min(rise_at, kRiseWindow), rise_at);
            EXPECT_GT(loudest, 4.0 * before) << "the whoosh at " << v.frame / double(kRate_hz) << " s: " << seen;
        }
        (whoosh ? whooshes : steps) += 1;
    }
    std::printf("[sound] walked %d m at %.1f frames a second: %zu clear footsteps\n", kWalk_m, fps, steps);
    if (fps >= kMinWalkFps) EXPECT_GE(steps, 3u) << "walking " << kWalk_m << " m: " << seen << "\n" << r.out;
    else std::printf("[sound] the footsteps are not checked below %.0f frames a second\n", kMinWalkFps);
    // Both swings whoosh, the second (from a standing start, on a frame that
    // may send its inputs after the server has the blade released) too.
    EXPECT_GE(whooshes, 2u) << "a swing's whoosh was not reported: " << r.out;
    // At sea the whale's song (the last one started: the script waited on
    // it out over the whale's round) and, aboard, the first shanty note are
    // in the stream after their frames: the song (from the water's surface,
    // muffled and faint) at a tenth of its level or more, the note at a
    // twentieth. A note mixes at 0.45 of the effects volume (0.7, under the
    // master's 0.8), and the xylophone's loudest 10 ms holds 0.34-0.45 of its
    // peak by pitch, so its window is 0.085-0.113 of its level.
    const auto whale = std::find_if(starts.rbegin(), starts.rend(),
                                    [](const VoiceStart& x) { return x.type == kWhaleSongType; });
    const auto note = std::find_if(starts.begin(), starts.end(),
                                   [](const VoiceStart& x) { return x.type == kShantyNoteType; });
    ASSERT_NE(whale, starts.rend()) << "no whale song: " << r.out;
    ASSERT_NE(note, starts.end()) << "no shanty note: " << r.out;
    for (const VoiceStart* v : {&*whale, &*note}) {
        const double loudest = loudest_window(heard, v->frame, v->frame + kStreamSlack + kRate_hz / 2);
        std::printf("[sound] voice %u at %.2f s level %.4f: loudest window %.5f\n", v->type,
                    v->frame / double(kRate_hz), v->level, loudest);
        const double floor = v->type == kShantyNoteType ? 0.05 : 0.1;
        EXPECT_GT(loudest, floor * v->level) << "voice " << v->type << " at " << v->frame / double(kRate_hz) << " s: " << seen;
    }
    fs::remove_all(home);

    // 2. The effects and voices at 0, the music at 0.52: the song fills the
    // stream from its first second on, through the join and the rise (the
    // walk and the swings add nothing the song needs).
    const fs::path music_home = home_with_settings("tw_client_sound_music_", "sfx_vol=0\nmusic_vol=0.52\nvoice_vol=0\n");
    const test::RunResult m = walk_and_swing(srv, music_home, kRiseAndListen);
    const std::vector<float> music = read_stream(music_home / "sound.raw");
    ASSERT_EQ(m.exit_code, 0) << m.err;
    ASSERT_GT(music.size(), static_cast<size_t>(2 * kRate_hz * 3)) << m.err;
    const size_t windows = music.size() / 2 / kWindow;
    size_t sounding = 0, counted = 0;
    for (size_t w = 100; w < windows; ++w, ++counted)
        sounding += loudest_window(music, w * kWindow, (w + 1) * kWindow) > kHeard;
    EXPECT_GT(sounding, counted * 8 / 10) << sounding << " of " << counted << " windows past the first second";
    float music_peak = 0.0f;
    for (float s : music) music_peak = std::max(music_peak, std::fabs(s));
    EXPECT_LE(music_peak, 0.95f);
    fs::remove_all(music_home);
}

}  // namespace
}  // namespace tw
