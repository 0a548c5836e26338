// Watching the renderer: the frame profiler (frame-time ring, hitch log,
// per-pass draw counters, CPU phase times) and the automatic frame-rate
// governor that lowers and restores the render scale and the graphics tier.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

// The tier and switches the player chose.
struct GraphicsSettings {
    int32_t gfx_tier = 2;  // 0 Low, 1 Balanced, 2 High, 3 Ultra
    bool gfx_autofps = false;
    bool technicolor = false;
    bool vr = false;
    bool quality_cap = false;  // limits the tier to 1 and the render scale to 0.85
};

struct GovernorResult {
    int tier = 2;
    float render_scale = 1.0f;
    float frame_ms = 16.67f;  // the smoothed frame time
    bool changed = false;
};

constexpr float kGovernorStartFrame_ms = 16.67f;
constexpr float kGovernorSlow_ms = 20.0f;
constexpr float kGovernorFast_ms = 17.5f;
constexpr float kGovernorOverHold_s = 4.0f;
constexpr float kGovernorUnderHold_s = 10.0f;
constexpr float kGovernorOverGainPerMs = 0.062f;
constexpr float kGovernorOverGainMax = 0.65f;
constexpr float kGovernorSmoothing = 0.08f;
constexpr float kQualityCapScale = 0.85f;
constexpr int kQualityCapTier = 1;

// The render scale of a tier at a governor step (0 full, 1 reduced).
float governor_render_scale(int tier, int step);
// The render scale of a tier before the governor reduces it.
inline float render_scale_for_tier(int tier) { return governor_render_scale(tier, 0); }

struct AutoFpsGovernor {
    uint8_t tier = 2;
    int32_t step = 0;
    float smoothed_ms = kGovernorStartFrame_ms;
    float over_s = 0.0f;
    float under_s = 0.0f;

    GovernorResult update(float frame_seconds, const GraphicsSettings& settings);
};

namespace render_diag {

// The passes whose draws the profiler counts.
enum class RenderPassId : uint8_t {
    SunCsm = 0,
    PointShadow = 1,
    SkyOcclusion = 2,
    DepthPrepass = 3,
    Gtao = 4,
    SceneOpaque = 5,
    SceneInstanced = 6,
    SceneGrass = 7,
    SceneWater = 8,
    SceneFxRain = 9,
    BloomComposite = 10,
};
constexpr int kRenderPassCount = 11;
const char* render_pass_name(RenderPassId id);

// The layer mask bits of the render debug settings.
enum RenderLayerBit : uint32_t {
    kLayerStaticWorld = 1u << 0,
    kLayerDynamic = 1u << 1,
    kLayerKits = 1u << 2,
    kLayerBones = 1u << 3,
    kLayerGrass = 1u << 4,
    kLayerPavers = 1u << 5,
    kLayerCaves = 1u << 6,
    kLayerUnderwater = 1u << 7,
    kLayerWater = 1u << 8,
    kLayerFx = 1u << 9,
    kLayerSunCsm = 1u << 10,
    kLayerPointShadows = 1u << 11,
    kLayerSkyOcclusion = 1u << 12,
    kLayerGtao = 1u << 13,
    kLayerBloom = 1u << 14,
};
constexpr uint32_t kAllRenderLayers = 0x7FFF;
constexpr uint32_t kOpaqueGeometryOnlyLayers = 79;  // static, dynamic, kits, bones, caves

// The debug cull overrides: none, back faces, front faces.
inline constexpr int kCullOverrideCount = 3;

// The QA render view settings.
struct RenderDebugConfig {
    uint16_t debug_view = 0;   // 0-5
    uint32_t layer_mask = kAllRenderLayers;
    uint8_t cull_override = 0;  // 0 none, 1 back, 2 front
    bool glitch_pins_visible = false;  // the mesh scan's pins drawn in the view
    bool auto_scan = false;            // the drawn meshes rescanned once a second
    // How strongly the edge view (view 1) paints the triangle edges over the
    // darkened scene: the shaders hold it to 0.15..1, so at 0 the edges would
    // barely show.
    float debug_param = 0.9f;
};

enum class CpuPhase : uint8_t {
    SimNetPredict = 0,
    StaticWorldVbo,
    DynamicMeshBatch,
    GrassFrustum,
    PaversUnderwater,
    LightTileCull,
    GpuUploads,
    PassSubmit,
    ImGuiHud,
};
constexpr int kCpuPhaseCount = 9;
const char* cpu_phase_name(CpuPhase p);

struct PassCounters {
    uint32_t draws = 0;
    uint32_t triangles = 0;
    uint32_t instances = 0;
};

struct HitchRecord {
    uint64_t frame = 0;
    double time_s = 0.0;
    float frame_ms = 0.0f;
    uint8_t top_phase = 0;
    float top_phase_ms = 0.0f;
    uint32_t draws = 0;
    uint32_t triangles = 0;
    uint8_t static_rebuild = 0;
};

constexpr int kFrameRing = 256;
constexpr int kHitchRing = 16;
constexpr float kMaxFrame_ms = 5000.0f;
constexpr float kHitch33_ms = 33.33f;
constexpr float kHitch50_ms = 50.0f;
constexpr float kHitch25_ms = 25.0f;
constexpr uint64_t kHitchWarmupFrames = 3;
constexpr float kPhaseSmoothing = 0.1f;
// The newest frames whose median is the presented frame time.
constexpr int kPresentedFrameWindow = 32;

// The frame-time figures of the profiler's window and its totals.
struct FrameTimeQuantiles {
    float mean = 0, p50 = 0, p95 = 0, p99 = 0, window_max = 0, all_time_max = 0;
    float fps_1pct_low = 0;  // 1000 / p99, 0 while p99 is 0.05 ms or less
    uint64_t frames = 0, hitches_25 = 0, hitches_33 = 0, hitches_50 = 0;
};

struct FrameRenderProfiler {
    std::array<float, kFrameRing> frame_ms{};
    uint64_t write_index = 0;
    uint64_t valid = 0;
    uint64_t frames = 0;
    float worst_ms = 0.0f;
    float last_ms = 0.0f;
    uint64_t hitches_25 = 0, hitches_33 = 0, hitches_50 = 0;
    uint64_t static_rebuilds = 0;
    uint8_t static_rebuilt_this_frame = 0;
    uint8_t frame_open = 0;
    std::array<float, kCpuPhaseCount> phase_ms{};
    std::array<float, kCpuPhaseCount> phase_smoothed_ms{};
    std::array<float, kCpuPhaseCount> phase_peak_ms{};
    std::array<PassCounters, kRenderPassCount> pass{};
    std::array<PassCounters, kRenderPassCount> last_pass{};
    std::array<HitchRecord, kHitchRing> hitch_log{};
    uint64_t hitch_write = 0;
    uint64_t hitch_valid = 0;
    uint32_t last_draws = 0;
    uint32_t last_triangles = 0;

    // Closes the open frame (nothing when none is open).
    void end_frame(float frame_seconds, double now_seconds, float hitch_ms);
    // Opens the next frame: zeroes the phase times and the pass counters.
    void begin_frame_counters();
    // One draw of `elements` elements and `instances` instances (0 for a
    // plain draw) in a pass.
    void count_draw(RenderPassId pass, int elements, int instances);
    FrameTimeQuantiles quantiles() const;
    // The time between presented frames as the window shows them: the
    // median of the newest kPresentedFrameWindow closed frames (one hitch
    // does not move it), 0 before any frame closed.
    float presented_frame_ms() const;
    // The hitch log's entries, oldest first.
    std::vector<HitchRecord> recent_hitches() const;
};

}  // namespace render_diag
}  // namespace tw
