// The world-scene program: opens a small window, plays the fixed hub scene
// through the client's world frame (static caches, warriors, lights, shadow
// slots, records, particles, ripples, grass, pavers and underwater life, the
// real passes) and writes one PNG per variant of the last frame: the whole
// frame, then the same frame without the dynamic lights, the grass, the
// effect quads, the pavers and the point shadows, and the whole frame once
// more. For
// each variant it prints what the frame built, and the screen pixels of the
// lights that face the camera, so a test can look there.
//   tw_world_scene --out PREFIX [--tier N] [--at X,Z] [--yaw R] [--pitch R]
//                  [--warriors N] [--frames N] [--extras 0|1] [--size WxH] [--bakes 0|1]
// --bakes 0 draws without the start-up bakes and the material layers.
#include "client/platform/app.h"
#include "client/platform/atomic_file.h"
#include "client/platform/gfx.h"
#include "client/platform/png_encode.h"
#include "client/world/hub_test_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

namespace layers = tw::render_diag;

struct Variant {
    const char* name;
    uint32_t layers_off;
    bool lights;
    float hit_flash = 0.0f;  // every warrior struck this much
};
constexpr uint32_t kNoGrass = layers::kLayerGrass;
constexpr Variant kVariants[] = {
    {"full", 0, true},
    {"nolights", 0, false},
    {"nograss", kNoGrass, true},
    {"nofx", layers::kLayerFx, true},
    {"nopavers", layers::kLayerPavers, true},
    {"nopointshadows", layers::kLayerPointShadows, true},
    {"again", 0, true},  // the whole frame once more: what changes by itself
    {"hitflash", 0, true, 1.0f},
};
constexpr int kVariantCount = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);
constexpr int kMaxLightsPrinted = 12;
constexpr int kMaxWarmup = 90;

struct Run {
    std::string out;
    int tier = 2;
    bool bakes = true;  // the start-up bakes and material layers
    int frames = 3;  // warm-up frames before the variants
    float yaw = 0.0f, pitch = -0.12f;
    int width = 320, height = 180;
    tw::hub_scene::HubScene scene;
    tw::RenderPipeline rp;
    tw::render_diag::FrameRenderProfiler profiler;
    tw::PassErrorLog log;
    tw::WorldFrameState world;
    int frame = 0;
    int variant = -1;
    double moment = 0.0;
    tw::ClientCameraState camera;
    bool failed = false;
};
Run g_run;

bool parse_int(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_float(const char* s, float lo, float hi, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_pair(const char* s, char sep, float& a, float& b) {
    const char* comma = std::strchr(s, sep);
    if (comma == nullptr) return false;
    const std::string first(s, comma);
    return parse_float(first.c_str(), -5000.0f, 5000.0f, a) && parse_float(comma + 1, -5000.0f, 5000.0f, b);
}

void init() {
    if (!tw::gfx::setup(tw::gfx::Desc{})) {
        g_run.failed = true;
        tw::app::request_quit();
        return;
    }
    g_run.rp.start_up_bakes = g_run.bakes;
    g_run.rp.init(tw::kDynamicVertexRequest, tw::kEffectVertexCapacity);
    if (g_run.rp.failed_programs != 0) g_run.failed = true;
    g_run.log.enabled = true;
}

void draw(const Variant& v, double t) {
    Run& r = g_run;
    tw::hub_scene::place(r.scene, t);
    tw::WorldFrameInputs in = tw::hub_scene::inputs(r.scene, r.tier, t, tw::app::width(), tw::app::height(),
                                                    r.rp.dynamic_capacity, r.rp.sample_count);
    in.camera_yaw = r.yaw;
    in.camera_pitch = r.pitch;
    in.debug.layer_mask = tw::render_diag::kAllRenderLayers & ~v.layers_off;
    in.dynamic_lights = v.lights;
    // Limbs posed every frame, so that the variants of one moment match.
    in.tuning.cadence_fps = 0.0f;
    static std::unordered_map<uint64_t, float> struck;
    struck.clear();
    if (v.hit_flash > 0.0f)
        for (const tw::CombatantState& c : r.scene.drawn.snapshot.combatants) struck[c.entity_id] = v.hit_flash;
    in.hit_flash = &struck;
    tw::PipelineMeshSink sink(r.rp);
    r.profiler.begin_frame_counters();
    tw::build_world_frame(r.world, in, sink);
    tw::submit_world_frame(r.world, in, r.rp, r.profiler, r.log);
}

void write_variant(const Variant& v) {
    Run& r = g_run;
    const int w = tw::app::width(), h = tw::app::height();
    std::vector<uint8_t> px, png;
    std::string err;
    const std::string path = r.out + "_" + v.name + ".png";
    if (!tw::gfx::read_pixels_rgba8(w, h, px) || !tw::qa::encode_rgba8_png_bytes(px.data(), w, h, png) ||
        !tw::platform_io::write_file_atomic(path, png.data(), png.size(), tw::platform_io::kPlainFileMode, &err)) {
        std::fprintf(stderr, "[world-scene] %s was not written %s\n", path.c_str(), err.c_str());
        r.failed = true;
    }
    const tw::WorldFrameState& s = r.world;
    const tw::InstanceStreaming& st = s.streaming;
    std::printf("[world-scene] %s lights=%zu slots=%d stamps=%zu fx_quads=%zu grass=%d pavers=%zu kelp=%u fish=%u "
                "ripples=%d warriors=%d\n",
                v.name, s.fx.lights.lights().size(), s.fx.lights.active_slot_count(), s.fx.stamps.size(),
                s.fx.fx.quad_count(), st.grass_blade_count, st.pavers.packed().size(), st.underwater_draw.kelp,
                st.underwater_draw.fish, s.fx.ripple_count, s.warriors_drawn);
    if (std::strcmp(v.name, "full") != 0) return;
    if (!st.pavers.packed().empty()) {
        const tw::GpuInstanceData& p = st.pavers.packed().front();
        std::printf("[world-scene] paver %.1f %.1f %.1f\n", p.m0[3], p.m1[3], p.m2[3]);
    }
    // Where the lights fall on the screen (top-left origin), nearest first.
    int printed = 0;
    for (const tw::DynamicLight& l : s.fx.lights.lights()) {
        const std::array<float, 4> c = tw::transform_point(s.matrices.view_proj, l.position);
        if (c[3] <= 0.1f || printed >= kMaxLightsPrinted) continue;
        const float cx = c[0] / c[3], cy = c[1] / c[3];
        if (std::fabs(cx) > 0.95f || std::fabs(cy) > 0.95f) continue;
        const int px_x = static_cast<int>((cx * 0.5f + 0.5f) * static_cast<float>(w));
        const int px_y = static_cast<int>((0.5f - cy * 0.5f) * static_cast<float>(h));
        std::printf("[world-scene] light %d %d %.2f %.2f\n", px_x, px_y, l.radius, l.intensity);
        ++printed;
    }
}

void frame() {
    Run& r = g_run;
    // Warm up until the grass patch is whole, then draw every variant at one moment.
    const bool warming = r.variant < 0 && (r.frame < r.frames || (!r.world.streaming.grass_key.valid && r.frame < kMaxWarmup));
    if (warming) {
        draw(kVariants[0], 1.0 + static_cast<double>(r.frame) / 60.0);
    } else {
        if (r.variant < 0) {
            std::printf("[world-scene] warm-up frames=%d\n", r.frame);
            r.moment = 1.0 + static_cast<double>(r.frame) / 60.0;
            r.camera = r.world.camera;
        }
        const int i = ++r.variant;
        // The eased camera starts each variant from the same state.
        r.world.camera = r.camera;
        draw(kVariants[i], r.moment);
        write_variant(kVariants[i]);
        if (i + 1 >= kVariantCount) tw::app::request_quit();
    }
    tw::gfx::end_pass();
    tw::gfx::commit();
    ++r.frame;
}

void cleanup() {
    g_run.rp.shutdown();
    tw::gfx::shutdown();
}

int usage() {
    std::fprintf(stderr, "usage: tw_world_scene --out PREFIX [--tier 0-3] [--at X,Z] [--yaw R] [--pitch R] "
                         "[--warriors N] [--frames N] [--extras 0|1] [--size WxH] [--bakes 0|1]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Run& r = g_run;
    for (int i = 1; i + 1 < argc; i += 2) {
        long v = 0;
        const char* a = argv[i];
        const char* b = argv[i + 1];
        if (std::strcmp(a, "--tier") == 0 && parse_int(b, 0, 3, v)) r.tier = static_cast<int>(v);
        else if (std::strcmp(a, "--frames") == 0 && parse_int(b, 1, 600, v)) r.frames = static_cast<int>(v);
        else if (std::strcmp(a, "--warriors") == 0 && parse_int(b, 1, 128, v)) r.scene.warriors = static_cast<int>(v);
        else if (std::strcmp(a, "--extras") == 0 && parse_int(b, 0, 1, v)) r.scene.extras = v != 0;
        else if (std::strcmp(a, "--bakes") == 0 && parse_int(b, 0, 1, v)) r.bakes = v != 0;
        else if (std::strcmp(a, "--at") == 0 && parse_pair(b, ',', r.scene.spawn.x, r.scene.spawn.z)) {
        } else if (std::strcmp(a, "--yaw") == 0 && parse_float(b, -7.0f, 7.0f, r.yaw)) {
        } else if (std::strcmp(a, "--pitch") == 0 && parse_float(b, -1.5f, 1.5f, r.pitch)) {
        } else if (std::strcmp(a, "--size") == 0) {
            float w = 0, h = 0;
            if (!parse_pair(b, 'x', w, h) || w < 16 || h < 16 || w > 1920 || h > 1080) return usage();
            r.width = static_cast<int>(w);
            r.height = static_cast<int>(h);
        } else if (std::strcmp(a, "--out") == 0) r.out = b;
        else return usage();
    }
    if (r.out.empty()) return usage();
    tw::app::Desc d;
    d.init_cb = init;
    d.frame_cb = frame;
    d.cleanup_cb = cleanup;
    d.width = r.width;
    d.height = r.height;
    d.swap_interval = 0;
    d.window_title = "world scene";
    const int rc = tw::app::run(d);
    for (const std::string& e : r.log.errors) std::fprintf(stderr, "[world-scene] GL error after %s\n", e.c_str());
    std::printf("[world-scene] tier %d: %zu GL errors\n", r.tier, r.log.errors.size());
    return (rc != 0 || r.failed || !r.log.errors.empty()) ? 1 : 0;
}
