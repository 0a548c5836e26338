// The frame profiler and the frame-rate governor.
#include "client/render/render_diag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

using render_diag::FrameRenderProfiler;

void close(FrameRenderProfiler& p, float seconds) {
    p.begin_frame_counters();
    p.end_frame(seconds, 1.0, render_diag::kHitch25_ms);
}

TEST(FrameProfiler, HitchThresholdsAndWarmup) {
    FrameRenderProfiler p;
    for (int i = 0; i < 3; ++i) close(p, 0.2f);  // slow, but the first three frames log no hitch
    EXPECT_EQ(p.hitch_valid, 0u);
    EXPECT_EQ(p.hitches_50, 3u);
    close(p, 0.030f);
    EXPECT_EQ(p.hitches_25, 4u);
    EXPECT_EQ(p.hitches_33, 3u);
    EXPECT_EQ(p.hitch_valid, 1u);
    close(p, 0.060f);
    EXPECT_EQ(p.hitches_25, 5u);
    EXPECT_EQ(p.hitches_33, 4u);
    EXPECT_EQ(p.hitches_50, 4u);
    // Zero, negative or NaN frame times only close the frame.
    const uint64_t frames = p.frames;
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) close(p, bad);
    EXPECT_EQ(p.frames, frames);
    EXPECT_EQ(p.frame_open, 0);
    // Closing twice does nothing.
    p.end_frame(0.1f, 0.0, 25.0f);
    EXPECT_EQ(p.frames, frames);
}

// The presented frame time is the median of the newest frames: a single
// hitch does not move it, a lasting change does within half the window, and
// frames older than the window no longer count.
TEST(FrameProfiler, ThePresentedFrameTimeIsTheMedianOfTheNewestFrames) {
    FrameRenderProfiler p;
    EXPECT_FLOAT_EQ(p.presented_frame_ms(), 0.0f);  // nothing presented yet
    for (int i = 0; i < 40; ++i) close(p, 1.55f);
    EXPECT_NEAR(p.presented_frame_ms(), 1550.0f, 0.01f);
    close(p, 4.0f);
    EXPECT_NEAR(p.presented_frame_ms(), 1550.0f, 0.01f);
    for (int i = 0; i < render_diag::kPresentedFrameWindow / 2 + 1; ++i) close(p, 1.0f / 60.0f);
    EXPECT_NEAR(p.presented_frame_ms(), 1000.0f / 60.0f, 0.01f);
    // A ring already wrapped: only the newest window counts.
    for (int i = 0; i < render_diag::kFrameRing; ++i) close(p, 0.1f);
    for (int i = 0; i < render_diag::kPresentedFrameWindow; ++i) close(p, 0.05f);
    EXPECT_NEAR(p.presented_frame_ms(), 50.0f, 0.01f);
}

TEST(FrameProfiler, PassCountersMoveToTheLastFrame) {
    FrameRenderProfiler p;
    p.begin_frame_counters();
    p.count_draw(render_diag::RenderPassId::SceneOpaque, 36, 1);
    p.count_draw(render_diag::RenderPassId::SceneInstanced, 36, 10);
    p.end_frame(0.016f, 0.0, 25.0f);
    EXPECT_EQ(p.last_draws, 2u);
    EXPECT_EQ(p.last_triangles, 12u + 120u);
    EXPECT_EQ(p.last_pass[static_cast<size_t>(render_diag::RenderPassId::SceneInstanced)].instances, 10u);
    p.begin_frame_counters();
    EXPECT_EQ(p.pass[static_cast<size_t>(render_diag::RenderPassId::SceneOpaque)].draws, 0u);
}

// Feeds `seconds` of frames of `ms` milliseconds.
GovernorResult run(AutoFpsGovernor& g, const GraphicsSettings& s, float ms, float seconds) {
    GovernorResult r;
    for (float t = 0.0f; t < seconds; t += ms / 1000.0f) r = g.update(ms / 1000.0f, s);
    return r;
}

TEST(Governor, StepsDownAtTheDocumentedPace) {
    AutoFpsGovernor g;
    g.smoothed_ms = 25.0f;  // settled at 25 ms: over-budget time grows 1.31 s per second
    GraphicsSettings s;
    s.gfx_tier = 2;
    s.gfx_autofps = true;
    GovernorResult r = run(g, s, 25.0f, 3.0f);
    EXPECT_EQ(r.tier, 2);
    EXPECT_FLOAT_EQ(r.render_scale, 1.0f);
    r = run(g, s, 25.0f, 0.1f);
    EXPECT_EQ(g.step, 1);
    EXPECT_FLOAT_EQ(r.render_scale, 0.85f);
    r = run(g, s, 25.0f, 3.1f);
    EXPECT_EQ(r.tier, 1);
    EXPECT_FLOAT_EQ(r.render_scale, 1.0f);
    // Fast frames restore one step per 10 s.
    r = run(g, s, 10.0f, 10.5f);
    EXPECT_EQ(r.tier, 2);
}

TEST(Governor, LowTierScalesAndTheQualityCap) {
    EXPECT_FLOAT_EQ(governor_render_scale(0, 1), 0.58f);
    EXPECT_FLOAT_EQ(governor_render_scale(0, 0), 0.7f);
    AutoFpsGovernor g;
    g.tier = 0;
    g.smoothed_ms = 60.0f;
    GraphicsSettings s;
    s.gfx_tier = 0;
    s.gfx_autofps = true;
    GovernorResult r = run(g, s, 60.0f, 30.0f);
    EXPECT_EQ(r.tier, 0);
    EXPECT_FLOAT_EQ(r.render_scale, 0.58f);
    AutoFpsGovernor c;
    GraphicsSettings cap;
    cap.gfx_tier = 3;
    cap.quality_cap = true;
    r = c.update(0.016f, cap);
    EXPECT_EQ(r.tier, 1);
    EXPECT_FLOAT_EQ(r.render_scale, 0.85f);
    // Without the switch the chosen tier holds, and a NaN frame is a 60 Hz one.
    AutoFpsGovernor n;
    GraphicsSettings plain;
    plain.gfx_tier = 3;
    r = n.update(std::numeric_limits<float>::quiet_NaN(), plain);
    EXPECT_EQ(r.tier, 3);
    EXPECT_TRUE(std::isfinite(r.frame_ms));
}

}  // namespace
}  // namespace tw
