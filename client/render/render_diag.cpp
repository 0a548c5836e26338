// The frame profiler and the frame-rate governor (see render_diag.h).
#include "client/render/render_diag.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
// Steers rendering quality from measured frame times and keeps the statistics that explain slow
// frames. The governor smooths each frame time, lets time build up in an over or an under counter,
// and moves one notch down or up when a counter reaches its hold. The profiler works in frame
// brackets: begin_frame_counters opens a frame, draws and phase times gather in it, and end_frame
// folds them into rings and totals. The query methods read those rings without changing them.
constexpr float kFallbackFrame_s = 0.01667f;
constexpr float kMinGovernorFrame_s = 0.001f;
constexpr float kMaxGovernorFrame_s = 0.25f;
constexpr float kFullScale = 1.0f;
constexpr float kLowTierScale = 0.7f;
constexpr float kReducedScale = 0.85f;
constexpr float kLowTierReducedScale = 0.58f;
}  // namespace

// Any non-zero step counts as reduced. Tier 0 goes from 0.7 to 0.58, every higher tier from 1.0 to
// 0.85.
float governor_render_scale(int tier, int step) {
    if (step == 0) return tier > 0 ? kFullScale : kLowTierScale;
    return tier > 0 ? kReducedScale : kLowTierReducedScale;
}

// The ladder down from tier 2 is (2,0), (2,1), (1,0), (1,1), (0,0), (0,1) as tier and step. Call
// it once per frame, as the hold times are sums of the frame times passed in.
GovernorResult AutoFpsGovernor::update(float frame_seconds, const GraphicsSettings& settings) {
    const uint8_t tier_in = tier;
    const int32_t step_in = step;
    // NaN must be replaced before the clamp, which would let it through, and it would then stay in
    // smoothed_ms for good.
    float dt = std::isfinite(frame_seconds) ? frame_seconds : kFallbackFrame_s;
    // A three-second stall counts as 0.25 s, so one load cannot fill a hold counter by itself.
    dt = std::clamp(dt, kMinGovernorFrame_s, kMaxGovernorFrame_s);
    // Runs with the governor off too, so switching it on starts from a current average. From 16.67
    // ms, one 50 ms frame gives 0.92 * 16.67 + 0.08 * 50 = 19.34, still under the slow limit; a
    // second gives 21.79.
    smoothed_ms = (1.0f - kGovernorSmoothing) * smoothed_ms + kGovernorSmoothing * (dt * 1000.0f);
    int target = std::clamp(settings.gfx_tier, 0, 3);
    if (settings.quality_cap) target = std::min(target, kQualityCapTier);
    if (!settings.gfx_autofps) {
        tier = static_cast<uint8_t>(target);
        step = 0;
        over_s = under_s = 0.0f;
    } else {
        // A lowered target applies at once, while a raised one is climbed to one hold at a time.
        if (tier > target) {
            tier = static_cast<uint8_t>(target);
            step = 0;
        }
        if (smoothed_ms > kGovernorSlow_ms) {
            // Slower frames fill the counter faster: at 25 ms the gain is 1.31, and from about
            // 30.5 ms it stays at 1.65, so the 4 s hold is reached in about 2.4 s.
            over_s += dt * (1.0f + std::clamp((smoothed_ms - kGovernorSlow_ms) * kGovernorOverGainPerMs, 0.0f,
                                              kGovernorOverGainMax));
            under_s = std::max(under_s - dt, 0.0f);
            if (over_s >= kGovernorOverHold_s) {
                // Resolution goes first, then the tier, which returns to full scale. At tier 0
                // with step 1 nothing is left to lower; the tier > 0 test also keeps the unsigned
                // tier from wrapping.
                if (step == 0) {
                    step = 1;
                } else if (tier > 0) {
                    --tier;
                    step = 0;
                }
                over_s = 0.0f;
            }
        } else if (smoothed_ms < kGovernorFast_ms) {
            over_s = std::max(over_s - dt, 0.0f);
            under_s += dt;
            if (under_s >= kGovernorUnderHold_s) {
                // Undoes the reduced scale before raising the tier, and never climbs past the
                // target.
                if (step == 1) step = 0;
                else if (tier < target) ++tier;
                under_s = 0.0f;
            }
        } else {
            // Between the two limits both counters drain at half speed, so brief visits to this
            // band do not erase the evidence gathered.
            over_s = std::max(over_s - dt * 0.5f, 0.0f);
            under_s = std::max(under_s - dt * 0.5f, 0.0f);
        }
    }
    GovernorResult r;
    r.tier = tier;
    r.render_scale = governor_render_scale(tier, step);
    // Tier 0's scales, 0.7 and 0.58, already lie below the cap and pass unchanged.
    if (settings.quality_cap) r.render_scale = std::min(r.render_scale, kQualityCapScale);
    r.frame_ms = smoothed_ms;
    r.changed = tier != tier_in || step != step_in;
    return r;
}

namespace render_diag {

const char* render_pass_name(RenderPassId id) {
    // Indexed by enum value, so the order must follow RenderPassId. A new pass needs the enum
    // entry, the count and a name together; too few names would leave a null pointer.
    static constexpr const char* kNames[kRenderPassCount] = {
        "SunCSM", "PointShadow24", "SkyOcclusion", "DepthPrepass", "GTAO+Blur", "SceneOpaque",
        "SceneInstanced", "SceneGrass", "SceneWater", "SceneFX+Rain", "Bloom+Composite"};
    const size_t i = static_cast<size_t>(id);
    return i < kRenderPassCount ? kNames[i] : "";
}

const char* cpu_phase_name(CpuPhase p) {
    static constexpr const char* kNames[kCpuPhaseCount] = {
        "Sim+NetPredict", "StaticWorldVBO", "DynamicMeshBatch", "GrassFrustum", "Pavers+Underwater",
        "LightTileCull", "GpuUploads", "PassSubmit", "ImGui+HUD"};
    const size_t i = static_cast<size_t>(p);
    return i < kCpuPhaseCount ? kNames[i] : "";
}

void FrameRenderProfiler::count_draw(RenderPassId id, int elements, int instances) {
    const size_t i = static_cast<size_t>(id);
    if (i >= kRenderPassCount) return;
    PassCounters& c = pass[i];
    ++c.draws;
    // 36 elements with 10 instances add 12 * 10 = 120 triangles. A plain draw passes 0 instances
    // and counts as one.
    c.triangles += static_cast<uint32_t>(std::max(elements, 0) / 3) * static_cast<uint32_t>(std::max(instances, 1));
    c.instances += static_cast<uint32_t>(std::max(instances, 1));
}

void FrameRenderProfiler::begin_frame_counters() {
    static_rebuilt_this_frame = 0;
    frame_open = 1;
    phase_ms.fill(0.0f);
    pass.fill(PassCounters{});
}

void FrameRenderProfiler::end_frame(float frame_seconds, double now_seconds, float hitch_ms) {
    if (frame_open == 0) return;
    // Closed before the time is checked, so a frame with a zero, negative or non-finite time ends
    // without touching the statistics.
    frame_open = 0;
    if (!(frame_seconds > 0.0f) || !std::isfinite(frame_seconds)) return;
    const float ms = std::min(frame_seconds * 1000.0f, kMaxFrame_ms);
    last_ms = ms;
    frame_ms[static_cast<size_t>(write_index)] = ms;
    write_index = (write_index + 1) % kFrameRing;
    valid = std::min<uint64_t>(valid + 1, kFrameRing);
    const bool first = frames == 0;
    ++frames;
    if (first || ms > worst_ms) worst_ms = ms;
    // The thresholds overlap: a 40 ms frame counts in both the 25 and the 33 totals.
    if (ms >= kHitch25_ms) ++hitches_25;
    if (ms >= kHitch33_ms) ++hitches_33;
    if (ms >= kHitch50_ms) ++hitches_50;
    size_t top = 0;
    for (size_t i = 0; i < phase_ms.size(); ++i) {
        // The first frame seeds the average directly; blending from zero would make the early
        // figures too low.
        phase_smoothed_ms[i] = first ? phase_ms[i]
                                     : (1.0f - kPhaseSmoothing) * phase_smoothed_ms[i] + kPhaseSmoothing * phase_ms[i];
        phase_peak_ms[i] = std::max(phase_peak_ms[i], phase_ms[i]);
        if (phase_ms[i] > phase_ms[top]) top = i;
    }
    // Copied because begin_frame_counters clears the live counters.
    last_pass = pass;
    last_draws = last_triangles = 0;
    for (const PassCounters& c : pass) {
        last_draws += c.draws;
        last_triangles += c.triangles;
    }
    // frames already includes this one, so the fourth recorded frame is the first that can be
    // logged.
    if (ms >= hitch_ms && frames > kHitchWarmupFrames) {
        HitchRecord& h = hitch_log[static_cast<size_t>(hitch_write)];
        h.frame = frames;
        h.time_s = now_seconds;
        h.frame_ms = ms;
        h.top_phase = static_cast<uint8_t>(top);
        h.top_phase_ms = std::max(phase_ms[top], 0.0f);
        h.draws = last_draws;
        h.triangles = last_triangles;
        h.static_rebuild = static_rebuilt_this_frame;
        hitch_write = (hitch_write + 1) % kHitchRing;
        hitch_valid = std::min<uint64_t>(hitch_valid + 1, kHitchRing);
    }
}

}  // namespace render_diag
}  // namespace tw

namespace tw::render_diag {

FrameTimeQuantiles FrameRenderProfiler::quantiles() const {
    FrameTimeQuantiles q;
    q.frames = frames;
    q.all_time_max = worst_ms;
    q.hitches_25 = hitches_25;
    q.hitches_33 = hitches_33;
    q.hitches_50 = hitches_50;
    // Until the ring fills, its entries sit in slots 0 to n - 1, so the first n slots are exactly
    // the valid ones.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(valid, kFrameRing));
    if (n == 0) return q;
    double sum = 0.0;
    std::array<float, kFrameRing> sorted{};
    for (size_t i = 0; i < n; ++i) {
        sum += frame_ms[i];
        sorted[i] = frame_ms[i];
    }
    q.mean = static_cast<float>(sum / static_cast<double>(n));
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    const auto at = [&](double quantile) {
        // Rounds up to a real sample: with 256 frames p95 is index 243, from 242.25. The small
        // subtraction stops floating-point error just above a whole number from adding a rank.
        const size_t i = static_cast<size_t>(std::ceil(static_cast<double>(n - 1) * quantile - 1e-9));
        return sorted[std::min(i, n - 1)];
    };
    q.p50 = at(0.5);
    q.p95 = at(0.95);
    q.p99 = at(0.99);
    q.window_max = sorted[n - 1];
    constexpr float kLowFpsFloor_ms = 0.05f;
    q.fps_1pct_low = q.p99 > kLowFpsFloor_ms ? 1000.0f / q.p99 : 0.0f;
    return q;
}

float FrameRenderProfiler::presented_frame_ms() const {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(valid, kPresentedFrameWindow));
    if (n == 0) return 0.0f;
    // The newest n entries end just before the write index.
    std::array<float, kPresentedFrameWindow> newest{};
    for (size_t i = 0; i < n; ++i)
        newest[i] = frame_ms[static_cast<size_t>((write_index + kFrameRing - 1 - i) % kFrameRing)];
    const auto mid = newest.begin() + static_cast<std::ptrdiff_t>(n / 2);
    // Works on the copy, since it reorders its input. For an even n this takes the upper middle
    // value, index 16 of 32, without averaging.
    std::nth_element(newest.begin(), mid, newest.begin() + static_cast<std::ptrdiff_t>(n));
    return *mid;
}

std::vector<HitchRecord> FrameRenderProfiler::recent_hitches() const {
    std::vector<HitchRecord> out;
    const uint64_t count = std::min<uint64_t>(hitch_valid, kHitchRing);
    for (uint64_t i = 0; i < count; ++i) {
        // Starts count entries behind the write position: with a full log and hitch_write 3 the
        // oldest is slot 3; with five entries it is slot 0.
        out.push_back(hitch_log[static_cast<size_t>((hitch_write + kHitchRing + i - count) % kHitchRing)]);
    }
    return out;
}

}  // namespace tw::render_diag
