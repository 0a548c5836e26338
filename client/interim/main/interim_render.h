// Interim: what the shell calls of the render pipeline until it exists: the
// graphics settings, the automatic frame-rate governor, the frame-time
// profiler and a pipeline whose passes only clear the window (the world is
// not drawn yet; the interface is drawn over the clear colour).
#pragma once

#include <array>
#include <cstdint>

namespace tw {

// The graphics tier and its switches as the player chose them.
struct GraphicsSettings {
    int32_t gfx_tier = 2;  // 0 Low, 1 Balanced, 2 High, 3 Ultra
    bool gfx_autofps = false;
    bool technicolor = false;
    bool vr = false;
};

struct GovernorResult {
    int tier = 2;
    float render_scale = 1.0f;
    float frame_ms = 16.67f;  // the smoothed frame time
};

// Lowers the render scale and then the tier when frames stay slow, and
// undoes one step when they stay fast; without the automatic switch it
// returns the chosen tier.
struct AutoFpsGovernor {
    int tier = 2;
    int step = 0;                 // 0 = none lowered; 1 = scale lowered; 2+ = tiers lowered
    float smoothed_ms = 16.67f;
    float slow_timer_s = 0.0f;
    float fast_timer_s = 0.0f;

    GovernorResult update(float step_s, const GraphicsSettings& settings);
};

// The render scale of a tier: 0.7 at tier 0, else 1.0.
float render_scale_for_tier(int tier);

// Frame times in a 256-entry ring and the count of slow frames.
struct FrameRenderProfiler {
    static constexpr int kRing = 256;
    std::array<float, kRing> frame_ms{};
    int next = 0;
    int filled = 0;
    float worst_ms = 0.0f;
    uint32_t hitches = 0;  // frames at or above the hitch threshold
    uint32_t frames = 0;

    void end_frame(float frame_s, double clock_s, float hitch_ms);
    void begin_frame_counters() {}
};

// The pipeline: the clear colour of the window pass.
struct RenderPipeline {
    bool initialized = false;
    std::array<float, 4> clear_colour{0.020f, 0.020f, 0.031f, 1.0f};

    void init(int dynamic_vertex_capacity, int further_capacity);
    void shutdown();
};

}  // namespace tw
