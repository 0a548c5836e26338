// Interim render services (see interim_render.h).
#include "client/interim/main/interim_render.h"

#include <algorithm>

namespace tw {
namespace {

// Trades image quality for frame rate from a smoothed frame time, and keeps frame statistics in a
// ring. The governor moves one step at a time, only after the time has stayed beyond a threshold
// for the whole hold. Times between 17.5 and 20 ms clear both timers, so quality does not flicker
// around one limit.
constexpr float kSmoothing = 0.08f;
constexpr float kSlowFrame_ms = 20.0f;
constexpr float kFastFrame_ms = 17.5f;
constexpr float kSlowHold_s = 4.0f;
constexpr float kFastHold_s = 10.0f;
constexpr float kFrameMsCap = 5000.0f;

}  // namespace

float render_scale_for_tier(int tier) { return tier == 0 ? 0.7f : 1.0f; }

GovernorResult AutoFpsGovernor::update(float step_s, const GraphicsSettings& settings) {
    const float ms = std::clamp(step_s * 1000.0f, 0.0f, kFrameMsCap);
    // One 100 ms frame lifts 16.67 only to about 23.3.
    smoothed_ms += (ms - smoothed_ms) * kSmoothing;
    GovernorResult r;
    r.frame_ms = smoothed_ms;
    if (!settings.gfx_autofps) {
        tier = settings.gfx_tier;
        // Switching the governor on later thus starts from the player's tier with nothing lowered.
        step = 0;
        slow_timer_s = fast_timer_s = 0.0f;
        r.tier = settings.gfx_tier;
        r.render_scale = render_scale_for_tier(r.tier);
        return r;
    }
    if (smoothed_ms > kSlowFrame_ms) {
        slow_timer_s += step_s;
        fast_timer_s = 0.0f;
    } else if (smoothed_ms < kFastFrame_ms) {
        fast_timer_s += step_s;
        slow_timer_s = 0.0f;
    } else {
        slow_timer_s = fast_timer_s = 0.0f;
    }
    const int max_step = 1 + settings.gfx_tier;  // the scale, then each tier down to 0
    if (slow_timer_s >= kSlowHold_s && step < max_step) {
        ++step;
        slow_timer_s = 0.0f;
    } else if (fast_timer_s >= kFastHold_s && step > 0) {
        --step;
        fast_timer_s = 0.0f;
    }
    // Step 1 lowers only the scale, hence step - 1. From tier 2, steps 1, 2 and 3 give tiers 2, 1
    // and 0.
    tier = std::max(settings.gfx_tier - std::max(step - 1, 0), 0);
    r.tier = tier;
    r.render_scale = step >= 1 ? 0.7f : render_scale_for_tier(tier);
    return r;
}

void FrameRenderProfiler::end_frame(float frame_s, double, float hitch_ms) {
    const float ms = std::min(frame_s * 1000.0f, kFrameMsCap);
    frame_ms[static_cast<size_t>(next)] = ms;
    next = (next + 1) % kRing;
    filled = std::min(filled + 1, kRing);
    worst_ms = std::max(worst_ms, ms);
    if (ms >= hitch_ms) ++hitches;
    ++frames;
}

void RenderPipeline::init(int, int) { initialized = true; }
void RenderPipeline::shutdown() { initialized = false; }

}  // namespace tw
