// End-to-end: the real client with --openxr (under a virtual X server when
// there is no display) on the mock OpenXR runtime, which the system's OpenXR
// loader finds through its manifest: the client joins a sandbox server,
// submits a stereo frame per client frame, and the mock keeps one frame's
// two eye images; the mock's scripted hands reach the client's frame, and
// the wind-up of a swing is felt in the right controller (the mock's haptic
// log); without a runtime the client says why once and plays on.
#include "client_run.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_MOCK_OPENXR_JSON
#define TW_MOCK_OPENXR_JSON ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::openxr_run {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 600;               // a safety cap: the script quits the run
constexpr int kCaptureFrame = 12;
// Each frame draws the hub twice: under the sanitizer on a loaded machine a
// frame takes seconds, and the run's thirty-odd frames need more than the
// usual two minutes.
constexpr int kStereoRunTimeout_s = 300;
constexpr int kMinSubmitted = 20;          // the script's frames after the warrior stands
constexpr int kEyeWidth = 2064, kEyeHeight = 2208;  // the mock's recommended eye size
constexpr int kStep = 8;                   // every 8th pixel of every 8th row is looked at
constexpr int kClear[3] = {5, 5, 8};       // the passes' clear colour, 8-bit
constexpr int kEyeChannelDelta = 12;
constexpr double kMinDrawn = 0.9;          // of the looked-at pixels, not the clear colour
constexpr double kMinEyesApart = 0.05;     // of the looked-at pixels, different between the eyes
constexpr double kMinBandContrast = 20.0;  // mean colour distance between the top and bottom quarters

unsigned long long number_after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

bool apart(const uint8_t* a, const int* b) {
    return std::abs(a[0] - b[0]) > kEyeChannelDelta || std::abs(a[1] - b[1]) > kEyeChannelDelta ||
           std::abs(a[2] - b[2]) > kEyeChannelDelta;
}

// The mean colour of rows [y0, y1), looked at sparsely.
void band_mean(const test::PngImage& img, int y0, int y1, double out[3]) {
    double n = 0;
    out[0] = out[1] = out[2] = 0;
    for (int y = y0; y < y1; y += kStep)
        for (int x = 0; x < img.width; x += kStep, n += 1)
            for (int c = 0; c < 3; ++c) out[c] += img.at(x, y)[c];
    for (int c = 0; c < 3; ++c) out[c] /= std::max(n, 1.0);
}

test::PngImage read_eye(const fs::path& path) {
    test::PngImage img;
    std::string why;
    EXPECT_TRUE(test::read_stored_png(test::read_whole_file(path.string()), img, why)) << path << ": " << why;
    return img;
}

// The lines of a file that start with `prefix`.
int count_lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        n += text.compare(at, prefix.size(), prefix) == 0 ? 1 : 0;
        at = end + 1;
    }
    return n;
}

// From the third waited frame: the right hand aims from (0.3, 1.2, -0.4)
// with its trigger at 0.75, grip 0.25, stick (-0.5, 1), A and the stick
// pressed; the left hand loses tracking with its trigger at 0.5.
constexpr const char* kHandScript =
    "# the hands of the headset run\n"
    "hand 3 right 1  0.3 1.2 -0.4  0 0 0 1  0 0 0  0 0 0  0.75 0.25  -0.5 1  1 0 1\n"
    "hand 3 left 0  -0.2 1.1 -0.3  0 0 0 1  0 0 0  0 0 0  0.5 0  0 0  0 0 0\n";
// The wind-up pulse: 0.42 x 0.85 at 65 Hz for 45 ms, on the right hand.
constexpr const char* kWindUpPulse = "hand=1 amplitude=0.357 frequency_hz=65.0 duration_ns=45000000 ";

TEST(ClientOpenXr, JoinsAndDrawsBothEyesIntoTheHeadsetImagesEveryFrame) {
    if (std::string(TW_SERVER_BIN).empty() || std::string(TW_MOCK_OPENXR_JSON).empty())
        GTEST_SKIP() << "no server or mock runtime in this build";
    const fs::path home = test::fresh_client_home("tw_openxr_run_");
    const fs::path script = home / "hands.txt", haptics = home / "haptics.log";
    {
        std::ofstream f(script);
        f << kHandScript;
    }
    // Once the warrior stands it swings (a click winds it up), and 20 frames
    // later the run ends.
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, "640x400", {"--openxr", "--exit-after-frames", std::to_string(kFrames)}, home,
        {{"XR_RUNTIME_JSON", TW_MOCK_OPENXR_JSON},
         {"TW_MOCK_XR_CAPTURE_DIR", home.string()},
         {"TW_MOCK_XR_CAPTURE_FRAME", std::to_string(kCaptureFrame)},
         {"TW_MOCK_XR_SCRIPT", script.string()},
         {"TW_MOCK_XR_HAPTIC_LOG", haptics.string()},
         {"TW_INPUT_SCRIPT", "0:await:standing;2:click;" + std::to_string(kMinSubmitted) + ":quit"}},
        kStereoRunTimeout_s);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The start asks for 120 Hz and medium fixed foveation, 6 % of the height below the centre.
    EXPECT_NE(r.out.find("[openxr] session ready: eyes 2064x2208 and 2064x2208, 120.0 Hz, foveation preset 2\n"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.out.find(" at 120.0 Hz, foveation level 2 offset -0.06 after 2 updates\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("[openxr] Initialization failed"), std::string::npos) << r.err;
    // The host's count and the runtime's agree: every begun frame was ended.
    const unsigned long long submitted = number_after(r.out, "[openxr] frames submitted=");
    EXPECT_GE(submitted, static_cast<unsigned long long>(kMinSubmitted)) << r.out;
    EXPECT_LE(submitted, static_cast<unsigned long long>(kFrames));
    EXPECT_EQ(number_after(r.out, "[mock-openxr] instance ended after "), submitted) << r.out;
    EXPECT_NE(r.out.find("[mock-openxr] frame " + std::to_string(kCaptureFrame) + " captured"), std::string::npos)
        << r.out;
    // The scripted hands as the client's last frame read them: an untracked
    // hand is not valid but its controls still count.
    EXPECT_NE(r.out.find("[mock-openxr] script of 2 steps\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[openxr] right hand valid=1 at=0.30,1.20,-0.40 trigger=0.75 grip=0.25 stick=-0.50,1.00 "
                         "buttons=101\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("[openxr] left hand valid=0 at=0.00,0.00,0.00 trigger=0.50 grip=0.00 stick=0.00,0.00 "
                         "buttons=000\n"),
              std::string::npos)
        << r.out;
    // The wind-up was felt, and the log holds every pulse the mock counted.
    const std::vector<uint8_t> log_bytes = test::read_whole_file(haptics.string());
    const std::string log(log_bytes.begin(), log_bytes.end());
    EXPECT_GE(count_lines_starting(log, kWindUpPulse), 1) << log;
    EXPECT_NE(r.out.find("[mock-openxr] haptic pulses=" + std::to_string(count_lines_starting(log, "hand=")) + " "),
              std::string::npos)
        << r.out << log;

    // The left eye is kept with the other window runs' screenshots.
    std::error_code kept;
    fs::create_directories(TW_WORLD_SHOTS_DIR, kept);
    fs::copy_file(home / "openxr_eye_0.png", fs::path(TW_WORLD_SHOTS_DIR) / "openxr_eye_0.png",
                  fs::copy_options::overwrite_existing, kept);
    const test::PngImage left = read_eye(home / "openxr_eye_0.png"), right = read_eye(home / "openxr_eye_1.png");
    ASSERT_EQ(left.width, kEyeWidth);
    ASSERT_EQ(left.height, kEyeHeight);
    ASSERT_EQ(right.width, kEyeWidth);
    ASSERT_EQ(right.height, kEyeHeight);
    for (const test::PngImage* img : {&left, &right}) {
        // The world covers the eye: not the clear colour, and not one flat fill.
        int looked = 0, drawn = 0;
        for (int y = 0; y < img->height; y += kStep)
            for (int x = 0; x < img->width; x += kStep, ++looked) drawn += apart(img->at(x, y), kClear) ? 1 : 0;
        EXPECT_GE(drawn, kMinDrawn * looked) << drawn << " of " << looked;
        double top[3], bottom[3];
        band_mean(*img, 0, img->height / 4, top);
        band_mean(*img, img->height * 3 / 4, img->height, bottom);
        EXPECT_GE(std::abs(top[0] - bottom[0]) + std::abs(top[1] - bottom[1]) + std::abs(top[2] - bottom[2]),
                  kMinBandContrast);
    }
    // Two views from two eye positions, not one picture twice.
    int looked = 0, differ = 0;
    for (int y = 0; y < kEyeHeight; y += kStep)
        for (int x = 0; x < kEyeWidth; x += kStep, ++looked) {
            const uint8_t* a = left.at(x, y);
            const int b[3] = {right.at(x, y)[0], right.at(x, y)[1], right.at(x, y)[2]};
            differ += apart(a, b) ? 1 : 0;
        }
    EXPECT_GE(differ, kMinEyesApart * looked) << differ << " of " << looked;
    fs::remove_all(home);
}

// The stereo preview runs on the in-process mock runtime (the manifest the
// loader would read names none): the session starts with the mock's eye
// sizes and every world frame is submitted to it.
TEST(ClientOpenXr, ThePreviewRunsOnTheInProcessMock) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no server in this build";
    const fs::path home = test::fresh_client_home("tw_openxr_preview_");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, "640x400", {"--vr-stereo-preview", "--exit-after-frames", "600"}, home,
        {{"XR_RUNTIME_JSON", (home / "no_such_runtime.json").string()},
         {"TW_INPUT_SCRIPT", "0:await:standing;10:quit"}});
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("[openxr] Initialization failed"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("[openxr] session ready: eyes 2064x2208 and 2064x2208, 120.0 Hz, foveation preset 2\n"),
              std::string::npos)
        << r.out;
    const unsigned long long submitted = number_after(r.out, "[openxr] frames submitted=");
    EXPECT_GE(submitted, 10u) << r.out;
    EXPECT_EQ(number_after(r.out, "[mock-openxr] instance ended after "), submitted) << r.out;
    fs::remove_all(home);
}

// A manifest that names no runtime: one failure line, the VR options
// cleared, and the client runs its frames flat and exits cleanly.
TEST(ClientOpenXr, WithoutARuntimeSaysWhyOnceAndPlaysOnFlat) {
    const fs::path home = test::fresh_client_home("tw_openxr_none_");
    const fs::path shot = home / "shot.png";
    const test::RunResult r =
        test::run_client({"--openxr", "--exit-after-frames", "30", "--screenshot", shot.string()},
                         {{"XR_RUNTIME_JSON", (home / "no_such_runtime.json").string()}}, home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string line =
        "[openxr] Initialization failed: Required OpenXR graphics extension not supported: XR_KHR_opengl_enable\n";
    const size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[openxr]", at + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("[openxr] session ready"), std::string::npos);
    EXPECT_EQ(r.out.find("[openxr] frames submitted"), std::string::npos);
    EXPECT_NE(r.out.find("[app] screenshot 1360x820 written"), std::string::npos) << r.out;
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw::openxr_run
