// Synthesising the material layers on worker threads and uploading them as
// two array images (see proc_material_atlas.h).
#include "client/render/proc_material_atlas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

namespace tw {
namespace {

constexpr unsigned kMaxAtlasThreads = 16;

void run_layer_jobs(std::atomic<uint64_t>& next, ProcMaterialAtlasBundle& bundle) {
    for (;;) {
        const uint64_t j = next.fetch_add(1, std::memory_order_relaxed);
        if (j >= static_cast<uint64_t>(kProcMatLayerCount)) return;
        proc_atlas_detail::synthesize_single_pbr_layer(static_cast<ProcMatLayer>(j), bundle.layers[j]);
    }
}

}  // namespace

ProcMaterialAtlasBundle synthesize_proc_material_atlases() {
    const auto start = std::chrono::steady_clock::now();
    ProcMaterialAtlasBundle bundle;
    std::atomic<uint64_t> next{0};
    const unsigned h = std::thread::hardware_concurrency();
    std::vector<std::thread> workers;
    if (h >= 2) {
        const unsigned count = std::min(h, kMaxAtlasThreads) - 1;
        workers.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            try {
                workers.emplace_back(run_layer_jobs, std::ref(next), std::ref(bundle));
            } catch (const std::system_error&) {
                break;  // the threads already running and the caller finish the jobs
            }
        }
    }
    run_layer_jobs(next, bundle);
    for (std::thread& t : workers) t.join();
    bundle.build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return bundle;
}

ProcMaterialGpuHandles upload_proc_material_atlases(const ProcMaterialAtlasBundle& bundle) {
    ProcMaterialGpuHandles out;
    const auto make_array = [&](bool albedo, const char* label) {
        std::array<std::vector<uint8_t>, kProcAtlasMips> staging;
        gfx::ImageDesc d;
        d.type = gfx::ImageType::Array;
        d.width = d.height = kProcAtlasSize;
        d.num_slices = kProcMatLayerCount;
        d.num_mipmaps = kProcAtlasMips;
        for (int m = 0; m < kProcAtlasMips; ++m) {
            std::vector<uint8_t>& s = staging[static_cast<size_t>(m)];
            for (const ProcPbrLayerMips& layer : bundle.layers) {
                const MipLevelRGBA8& l = (albedo ? layer.albedo_rough : layer.normal_ao)[static_cast<size_t>(m)];
                s.insert(s.end(), l.rgba.begin(), l.rgba.end());
            }
            d.levels[static_cast<size_t>(m)] = {s.data(), s.size()};
        }
        d.label = label;
        return gfx::make_image(d);
    };
    out.albedo_rough_image = make_array(true, "proc_pbr_albedo_rough_array");
    out.normal_ao_image = make_array(false, "proc_pbr_normal_ao_array");
    gfx::SamplerDesc s;
    s.min_filter = s.mag_filter = gfx::Filter::Linear;
    s.mip_filter = gfx::MipFilter::Linear;
    s.wrap_u = s.wrap_v = gfx::Wrap::Repeat;
    s.label = "proc_repeat_trilinear_smp";
    out.repeat_sampler = gfx::make_sampler(s);
    s.wrap_u = s.wrap_v = gfx::Wrap::ClampToEdge;
    s.label = "proc_clamp_trilinear_smp";
    out.clamp_sampler = gfx::make_sampler(s);
    return out;
}

void ProcMaterialGpuHandles::destroy() {
    gfx::destroy_image(albedo_rough_image);
    gfx::destroy_image(normal_ao_image);
    gfx::destroy_sampler(repeat_sampler);
    gfx::destroy_sampler(clamp_sampler);
    *this = ProcMaterialGpuHandles{};
}

}  // namespace tw
