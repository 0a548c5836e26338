// End-to-end: the real tarnwick_client under a virtual X server plays solo
// on the tarnwick_server it starts, with its agent endpoint open. Over
// loopback HTTP the test initialises and lists the tools, reads the state,
// walks the warrior with the act tool, teleports it (a request the server
// must carry out, or the next snapshots put the warrior back), reads the
// server's telemetry through the client's poll, captures the window into the
// screenshots folder (and is refused outside it), sees the pressure warning
// only where the deep crushes the warrior, holds an answer back for a number
// of frames, and is refused with a foreign Host.
#include "client/main/client_run.h"
#include "client/qa/agent_http.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// A TCP port of the test program's own reserved block.
uint16_t ae_free_tcp_port() { return test::free_port_pair(); }

using test::agent_body;
using test::agent_call_tool;
using test::agent_figure;
using test::agent_post;
using test::agent_self_of;
using AeSelfPos = test::AgentSelfPos;

// A screenshot of the running client into `png` (under /tmp, where the tool
// writes), kept beside the build as qa_shots/<its file name> for a look.
void ae_kept_screenshot(uint16_t port, const fs::path& png) {
    const std::string shot =
        agent_call_tool(port, "tw_agent_capture_screenshot", "{\"path\":\"" + png.string() + "\"}");
    EXPECT_NE(shot.find("ok\\\":true"), std::string::npos) << shot;
#ifdef TW_QA_SHOTS_DIR
    std::error_code ec;
    fs::copy_file(png, fs::path(TW_QA_SHOTS_DIR) / png.filename(), fs::copy_options::overwrite_existing, ec);
#endif
}

uint32_t ae_be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// The pressure warning's line: drawn from 14 % of the window's height in
// red (255, 44..125, 85) with its green pulsing; its glyphs in the middle
// third of the window, clear of the QA ribbon in the top-left corner.
constexpr double kDeepCrushY = 28.0;
constexpr int kDeepWarningMinPixels = 40;
int ae_deep_warning_pixels(const test::PngImage& img) {
    const int top = static_cast<int>(0.14 * img.height);
    return test::count_pixels(img, img.width / 3, top, 2 * img.width / 3, top + 16, [](const uint8_t* p) {
        return p[0] >= 200 && p[1] >= 30 && p[1] <= 140 && p[2] >= 50 && p[2] <= 120;
    });
}

TEST(AgentEndpointE2E, AnAgentDrivesCapturesAndReadsTheSoloClientOverLoopback) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_agent_e2e_");
    const uint16_t game_port = test::free_port_pair();
    const uint16_t mcp_port = ae_free_tcp_port();
    ASSERT_NE(game_port, 0);
    ASSERT_NE(mcp_port, 0);
    const pid_t pid = test::start_client({"--solo", "--port", std::to_string(game_port), "--agent-mcp",
                                          std::to_string(mcp_port), "--target-fps", "60", "--window", "480x300",
                                          "--gfx-tier", "0"},
                                         {}, home);
    ASSERT_GT(pid, 0);
    // The world is drawn (the audit reads the drawn floor), which is slow on
    // a software renderer, so the run has no frame count: the test ends it
    // once done, and on any early return.
    struct AeStop {
        pid_t pid;
        ~AeStop() {
            if (pid > 0) ::kill(-pid, SIGKILL);
        }
    } stop{pid};
    const std::string host = "127.0.0.1:" + std::to_string(mcp_port);

    // The endpoint answers once the window is up; the warrior once welcomed
    // (the solo server starts first: two minutes under the sanitizer on a
    // loaded machine).
    constexpr int kWelcomePolls = 1200;  // 100 ms apart
    AeSelfPos start;
    std::string state;
    for (int i = 0; i < kWelcomePolls && !start.valid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = agent_call_tool(mcp_port, "tw_agent_get_state", "{}");
        start = agent_self_of(state);
    }
    ASSERT_TRUE(start.valid) << state;

    // Initialise and list the tools: the solo sandbox may act, so all twelve.
    const std::string init = agent_body(
        agent_post(mcp_port, R"({"jsonrpc":"2.0","id":"i","method":"initialize","params":{}})", host));
    EXPECT_EQ(init, R"({"jsonrpc":"2.0","id":"i","result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{}},)"
                    R"("serverInfo":{"name":"tarnwick-agent-mcp","version":"1.1.0"}}})");
    const std::string tools = agent_body(agent_post(mcp_port, R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})", host));
    size_t listed = 0;
    for (size_t at = tools.find("{\"name\":"); at != std::string::npos; at = tools.find("{\"name\":", at + 1)) ++listed;
    EXPECT_EQ(listed, 12u) << tools;

    // A foreign Host is refused before anything runs.
    const std::string foreign = agent_post(mcp_port, R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", "evil.example");
    EXPECT_EQ(foreign.rfind("HTTP/1.1 403", 0), 0u) << foreign;

    // Walking forward for half a second moves the warrior's world position,
    // once it has risen and stands idle.
    for (int i = 0; i < 100 && state.find("phase_name\\\":\\\"Idle") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = agent_call_tool(mcp_port, "tw_agent_get_state", "{}");
    }
    start = agent_self_of(state);
    const std::string walked = agent_call_tool(mcp_port, "tw_agent_act", R"({"move_forward":1,"duration_s":0.5})");
    EXPECT_NE(walked.find("ok\\\":true"), std::string::npos) << walked;
    // A slow software-rendered frame sends the walk's input ticks late, so
    // the walk is over once the position holds still.
    AeSelfPos after_walk = start;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const AeSelfPos now = agent_self_of(agent_call_tool(mcp_port, "tw_agent_get_state", "{}"));
        const bool still = std::hypot(now.x - after_walk.x, now.z - after_walk.z) < 0.01;
        after_walk = now;
        if (still && std::hypot(now.x - start.x, now.z - start.z) > 0.0) break;
    }
    EXPECT_GT(std::hypot(after_walk.x - start.x, after_walk.z - start.z), 0.5)
        << "from " << start.x << ", " << start.z << " to " << after_walk.x << ", " << after_walk.z;

    // The audit where the warrior stands on the hub's flat ground, and a repro bundle that holds the
    // seeds, the pose, the audit and the inputs the walk sent.
    const std::string audit = agent_call_tool(mcp_port, "tw_agent_audit_here", "{}");
    EXPECT_NE(audit.find("{\\\"pass\\\":true,"), std::string::npos) << audit;
    EXPECT_NE(audit.find("\\\"issues\\\":[]}"), std::string::npos) << audit;
    const std::string bundle = agent_call_tool(mcp_port, "tw_agent_get_repro_bundle", R"({"max_samples":900})");
    for (const char* key : {"world_id", "region_id", "arena", "procgen_seed", "procgen_kind", "procgen_biome",
                            "server_tick", "world_pos", "yaw", "pitch", "ground_delta_mm", "solo_repro_teleport",
                            "audit", "input_trace_count", "input_trace"}) {
        EXPECT_NE(bundle.find(std::string("\\\"") + key + "\\\":"), std::string::npos) << key;
    }
    EXPECT_GT(agent_figure(bundle, "input_trace_count"), 10.0);
    EXPECT_NE(bundle.find("mf\\\":1.00"), std::string::npos) << "the walk's inputs are in the trace";

    // Teleporting 8 m to the side: the server moves the warrior, so once the
    // client shows the jump (the act goes out with a frame, slow under the
    // sanitizer), a second and a half later its snapshots still agree.
    const double tx = after_walk.x + 8.0, tz = after_walk.z;
    const std::string tp = "{\"teleport\":{\"x\":" + std::to_string(tx) + ",\"y\":" +
                           std::to_string(after_walk.y + 0.2) + ",\"z\":" + std::to_string(tz) + "}}";
    agent_call_tool(mcp_port, "tw_agent_act", tp);
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const AeSelfPos now = agent_self_of(agent_call_tool(mcp_port, "tw_agent_get_state", "{}"));
        if (std::hypot(now.x - tx, now.z - tz) < 1.0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string after_tp_state = agent_call_tool(mcp_port, "tw_agent_get_state", "{}");
    const AeSelfPos after_tp = agent_self_of(after_tp_state);
    EXPECT_LT(std::hypot(after_tp.x - tx, after_tp.z - tz), 1.0)
        << "at " << after_tp.x << ", " << after_tp.z << " after a teleport to " << tx << ", " << tz;

    // The telemetry poll reached the server's own endpoint and read its tick.
    const std::string polled = "server_polled\\\":{\\\"reachable\\\":true";
    EXPECT_NE(after_tp_state.find(polled), std::string::npos) << after_tp_state;
    const size_t tick_at = after_tp_state.find("hub_tick\\\":", after_tp_state.find("server_polled"));
    ASSERT_NE(tick_at, std::string::npos);
    EXPECT_GT(std::atoll(after_tp_state.c_str() + tick_at + 12), 0);

    // A capture writes a PNG of the window's size to the absolute path named,
    // under /tmp (an existing folder: none is made).
    const fs::path shots = fs::path("/tmp") / ("tw_agent_shots_" + std::to_string(::getpid()));
    fs::remove_all(shots);
    fs::create_directories(shots);
    const std::string shot = agent_call_tool(mcp_port, "tw_agent_capture_screenshot",
                                             "{\"path\":\"" + (shots / "agent_view.png").string() + "\"}");
    EXPECT_NE(shot.find("ok\\\":true"), std::string::npos) << shot;
#ifdef TW_QA_SHOTS_DIR
    std::error_code keep_ec;  // kept beside the build for a look
    fs::create_directories(TW_QA_SHOTS_DIR, keep_ec);
    fs::copy_file(shots / "agent_view.png", fs::path(TW_QA_SHOTS_DIR) / "agent_view.png",
                  fs::copy_options::overwrite_existing, keep_ec);
#endif
    std::ifstream png_in(shots / "agent_view.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(png_in)), std::istreambuf_iterator<char>());
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    const double vw = agent_figure(after_tp_state, "viewport_w"), vh = agent_figure(after_tp_state, "viewport_h");
    EXPECT_EQ(ae_be32(png, 16), static_cast<uint32_t>(vw));
    EXPECT_EQ(ae_be32(png, 20), static_cast<uint32_t>(vh));
    EXPECT_NE(shot.find("width\\\":" + std::to_string(static_cast<int>(vw))), std::string::npos) << shot;
    EXPECT_NE(shot.find("bytes\\\":" + std::to_string(png.size())), std::string::npos) << shot;

    // A relative name, a path outside the allowed roots, a ".." and a link
    // are refused at once.
    const fs::path outside = shots / "outside.png";
    fs::create_symlink(outside, shots / "link.png");
    for (const std::string& path : {std::string("agent_view.png"), std::string("../outside.png"),
                                    std::string("/var/tmp/tw_agent_outside.png"), (shots / ".." / "x.png").string(),
                                    (shots / "link.png").string()}) {
        const std::string refused = agent_call_tool(mcp_port, "tw_agent_capture_screenshot",
                                                 std::string("{\"path\":\"") + path + "\"}");
        EXPECT_NE(refused.find("\"isError\":true"), std::string::npos) << path << ": " << refused;
        EXPECT_NE(refused.find("Invalid screenshot path"), std::string::npos) << path;
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/var/tmp/tw_agent_outside.png"));
    fs::remove_all(shots);

    // An answer held back for 15 frames comes, later (within the minute the
    // request waits, even at the sanitizer's seconds a frame).
    const auto t0 = std::chrono::steady_clock::now();
    const std::string held = agent_call_tool(mcp_port, "tw_agent_act", R"({"step_frames":15})");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_NE(held.find("ok\\\":true"), std::string::npos) << held;
    EXPECT_GT(waited, 0.2);

    // The frame rate the state shows is the rate frames reach the window:
    // within a factor of 1.5 of the profiler's median frame (the frame step
    // is held to a tenth, which on a software renderer would read 10).
    const std::string timing = agent_call_tool(mcp_port, "tw_agent_get_state", "{}");
    const double fps = agent_figure(timing, "perf\\\":{\\\"fps\\\":");
    const double p50 = agent_figure(timing, "p50\\\":", timing.find("render_diagnostics"));
    ASSERT_TRUE(std::isfinite(fps) && std::isfinite(p50) && p50 > 0.0) << timing;
    EXPECT_LT(fps, 1.5 * 1000.0 / p50) << "perf.fps " << fps << ", median frame " << p50 << " ms";
    EXPECT_GT(fps, 1000.0 / p50 / 1.5) << "perf.fps " << fps << ", median frame " << p50 << " ms";

    // Out past the harbour, in the open sea's deep water, with the QA HUD on:
    // the audit judges the swimmer against the sea bed (the open sea's
    // walkable surface lies at -0.65 m) and calls it swimming, and the HUD's
    // ribbon (its red outline in the top-left corner) is drawn; its second
    // line reads "[Swim]" (kept in qa_shots/agent_qa_swim.png for a look).
    const double sx = 5.0, sz = 300.0;
    agent_call_tool(mcp_port, "tw_agent_act",
                    "{\"set_qa_hud\":true,\"teleport\":{\"x\":5,\"y\":0.3,\"z\":300}}");
    std::string swim_audit;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const AeSelfPos now = agent_self_of(agent_call_tool(mcp_port, "tw_agent_get_state", "{}"));
        if (std::hypot(now.x - sx, now.z - sz) > 3.0) continue;
        swim_audit = agent_call_tool(mcp_port, "tw_agent_audit_here", "{}");
        if (swim_audit.find("swimming\\\":true") != std::string::npos) break;
    }
    EXPECT_NE(swim_audit.find("swimming\\\":true"), std::string::npos) << swim_audit;
    EXPECT_LT(agent_figure(swim_audit, "floor_y"), -1.0) << "the sea bed, not the water's surface: " << swim_audit;
    const fs::path swim_dir = fs::path("/tmp") / ("tw_agent_swim_" + std::to_string(::getpid()));
    fs::remove_all(swim_dir);
    fs::create_directories(swim_dir);
    const fs::path swim_png = swim_dir / "agent_qa_swim.png";
    ae_kept_screenshot(mcp_port, swim_png);
    {
        std::ifstream in(swim_png, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        test::PngImage img;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(bytes, img, why)) << why;
        // The ribbon's outline is drawn in (225, 45, 57) round the panel from
        // (16, 12): its top edge crosses the first 300 pixels of row 12.
        constexpr int kRibbonR = 225, kRibbonG = 45, kRibbonB = 57, kRibbonTol = 45, kMinOutlinePixels = 150;
        EXPECT_GE(test::count_near_colour(img, 16, 10, 320, 15, kRibbonR, kRibbonG, kRibbonB, kRibbonTol),
                  kMinOutlinePixels);
        // Some twenty metres short of the crushing depth nobody is told to ascend.
        const int warning = ae_deep_warning_pixels(img);
        std::printf("[figures] shallow: %d pressure-warning pixels\n", warning);
        EXPECT_LT(warning, kDeepWarningMinPixels) << "shallow water shows the pressure warning";
    }

    // Down on the bed a few metres past the crushing depth (the bed lies
    // 32 m down at this spot, outside every safe zone) the server marks the
    // bare warrior as crushed, and the frame tells it to ascend: the red
    // line under the top of the window (kept in qa_shots/agent_qa_deep.png).
    const double dx = 5.0, dz = 324.0;
    agent_call_tool(mcp_port, "tw_agent_act", "{\"teleport\":{\"x\":5,\"y\":-31,\"z\":324}}");
    // The crush wears the warrior down by some ten points a second: the
    // capture has to come within seconds of the warrior's arrival.
    const auto deep_t0 = std::chrono::steady_clock::now();
    bool deep_reached = false;
    for (int i = 0; i < 100 && !deep_reached; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const AeSelfPos now = agent_self_of(agent_call_tool(mcp_port, "tw_agent_get_state", "{}"));
        deep_reached = std::hypot(now.x - dx, now.z - dz) <= 3.0 && now.y < -kDeepCrushY;
    }
    EXPECT_TRUE(deep_reached);
    const fs::path deep_png = swim_dir / "agent_qa_deep.png";
    const std::string deep_shot =
        agent_call_tool(mcp_port, "tw_agent_capture_screenshot", "{\"path\":\"" + deep_png.string() + "\"}");
    const auto deep_captured = std::chrono::steady_clock::now();
    EXPECT_NE(deep_shot.find("ok\\\":true"), std::string::npos) << deep_shot;
#ifdef TW_QA_SHOTS_DIR
    fs::copy_file(deep_png, fs::path(TW_QA_SHOTS_DIR) / "agent_qa_deep.png", fs::copy_options::overwrite_existing,
                  keep_ec);
#endif
    {
        std::ifstream in(deep_png, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        test::PngImage img;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(bytes, img, why)) << why;
        const int warning = ae_deep_warning_pixels(img);
        std::printf("[figures] deep: %d pressure-warning pixels, captured %.1f s after the teleport\n", warning,
                    std::chrono::duration<double>(deep_captured - deep_t0).count());
        EXPECT_GE(warning, kDeepWarningMinPixels) << "no pressure warning 32 m down";
    }
    fs::remove_all(swim_dir);

    // The touch HUD's blade showcase drives the stick up past its travel
    // ring, so the warrior sprints on the stick (kept in
    // qa_shots/agent_blade_showcase.png for a look at the touch HUD).
    const std::string showcase = agent_call_tool(mcp_port, "tw_agent_act", R"({"qa_mobile_blade_showcase":true})");
    EXPECT_NE(showcase.find("sprint_active\\\":true"), std::string::npos) << showcase;
    const fs::path blade_dir = fs::path("/tmp") / ("tw_agent_blade_" + std::to_string(::getpid()));
    fs::remove_all(blade_dir);
    fs::create_directories(blade_dir);
    const fs::path blade_png = blade_dir / "agent_blade_showcase.png";
    ae_kept_screenshot(mcp_port, blade_png);
    fs::remove_all(blade_dir);
    agent_call_tool(mcp_port, "tw_agent_act", R"({"qa_mobile_blade_showcase":false,"mobile_touch_preview":false})");

    // The stereo preview switched on through the act tool starts the
    // in-process headset on the running window: its frames are ended from
    // then on, and the window shows the two eyes side by side (kept in
    // qa_shots/agent_vr_preview.png for a look).
    agent_call_tool(mcp_port, "tw_agent_act", R"({"vr_stereo_preview":true,"step_frames":6})");
    const std::string vr_state = agent_call_tool(mcp_port, "tw_agent_get_state", "{}");
    EXPECT_GT(agent_figure(vr_state, "xr_frames"), 0.0) << vr_state;
    const fs::path vr_dir = fs::path("/tmp") / ("tw_agent_vr_" + std::to_string(::getpid()));
    fs::remove_all(vr_dir);
    fs::create_directories(vr_dir);
    const fs::path vr_png = vr_dir / "agent_vr_preview.png";
    ae_kept_screenshot(mcp_port, vr_png);
    // Switched off again, the preview leaves the window one flat view: the
    // in-process headset stays up, but no frame of it begins any more (kept
    // in qa_shots/agent_vr_preview_off.png).
    agent_call_tool(mcp_port, "tw_agent_act", R"({"vr_stereo_preview":false,"step_frames":2})");
    const double xr_off = agent_figure(agent_call_tool(mcp_port, "tw_agent_get_state", "{}"), "xr_frames");
    agent_call_tool(mcp_port, "tw_agent_act", R"({"step_frames":6})");
    const std::string flat_state = agent_call_tool(mcp_port, "tw_agent_get_state", "{}");
    EXPECT_EQ(agent_figure(flat_state, "xr_frames"), xr_off) << flat_state;
    const fs::path flat_png = vr_dir / "agent_vr_preview_off.png";
    ae_kept_screenshot(mcp_port, flat_png);
    fs::remove_all(vr_dir);

    const test::RunResult r = test::wait_client(pid, home, 0);
    stop.pid = 0;
    fs::remove_all(home);
    EXPECT_NE(r.out.find("[QA-MCP] Listening on http://127.0.0.1:" + std::to_string(mcp_port) + "/mcp"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace tw
