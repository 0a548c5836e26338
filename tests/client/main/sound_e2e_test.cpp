// End-to-end: the real tarnwick_client under a virtual X server joins a real
// tarnwick_server with SDL's file-writing audio driver, walks and swings; the
// written sound holds the footsteps while walking and the blade's whoosh after
// the click (with the music off), and is silent when the player's volumes are 0.
#include "client_run.h"

#include <gtest/gtest.h>

#include <cmath>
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

test::RunResult walk_and_swing(const test::RunningServer& srv, const fs::path& home) {
    // Capture the pointer, walk two seconds, stand, then slash.
    const std::string script = "30:click;40:key_down:W;160:key_up:W;300:click;380:wait";
    return test::run_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--gfx-tier", "0", "--window",
                             "320x240", "--exit-after-frames", "420", "--target-fps", "60"},
                            {{"TW_INPUT_SCRIPT", script},
                             {"SDL_AUDIODRIVER", "disk"},
                             {"SDL_DISKAUDIOFILE", (home / "sound.raw").string()}},
                            home);
}

TEST(ClientSoundE2E, WalkingAndSwingingAreHeardAndVolumeZeroIsSilent) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();

    // The song would sound in every window: the effects alone here.
    const fs::path home = test::fresh_client_home("tw_client_sound_");
    fs::create_directories(home / ".tarnwick");
    {
        std::ofstream settings(home / ".tarnwick" / "settings.cfg");
        settings << "music_vol=0\n";
    }
    const test::RunResult r = walk_and_swing(srv, home);
    const std::vector<float> heard = read_stream(home / "sound.raw");
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GT(heard.size(), static_cast<size_t>(2 * kRate_hz * 3)) << "at least three seconds written\n" << r.err;
    float peak = 0.0f;
    for (float s : heard) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 0.95f);
    const std::vector<Burst> b = bursts(heard, 1e-3);
    // Footsteps: short bursts (a step is 0.11 s), at least three in a row
    // while walking; then, a second or more later, the blade's longer whoosh.
    size_t steps = 0, first_step = b.size();
    for (size_t i = 0; i < b.size(); ++i) {
        if (b[i].seconds() <= 0.2) {
            if (first_step == b.size()) first_step = i;
            ++steps;
        }
    }
    std::string seen;
    for (const Burst& x : b) seen += std::to_string(x.start_s()) + "+" + std::to_string(x.seconds()) + " ";
    EXPECT_GE(steps, 3u) << seen << "\n" << r.err;
    bool blade = false;
    for (size_t i = first_step + 1; i < b.size(); ++i) {
        if (b[i].start_s() - b[i - 1].start_s() >= 1.0 && b[i].seconds() >= 0.1 && b[i].seconds() <= 0.5) blade = true;
    }
    EXPECT_TRUE(blade) << "a whoosh after the steps: " << seen;
    fs::remove_all(home);

    // The same run with the effect, music and voice volumes at 0.
    const fs::path quiet_home = test::fresh_client_home("tw_client_sound_quiet_");
    fs::create_directories(quiet_home / ".tarnwick");
    {
        std::ofstream settings(quiet_home / ".tarnwick" / "settings.cfg");
        settings << "sfx_vol=0\nmusic_vol=0\nvoice_vol=0\n";
    }
    const test::RunResult q = walk_and_swing(srv, quiet_home);
    const std::vector<float> silent = read_stream(quiet_home / "sound.raw");
    ASSERT_EQ(q.exit_code, 0) << q.err;
    ASSERT_GT(silent.size(), static_cast<size_t>(2 * kRate_hz * 3)) << q.err;
    for (size_t i = 0; i < silent.size(); ++i) ASSERT_EQ(silent[i], 0.0f) << "sample " << i;
    fs::remove_all(quiet_home);
}

}  // namespace
}  // namespace tw
