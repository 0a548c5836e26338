// Synthesising the material layers and the foliage atlas on worker threads
// and uploading them as two array images and two images (see
// proc_material_atlas.h).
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

struct AtlasJobs {
    ProcMaterialAtlasBundle& bundle;
    std::atomic<uint64_t> next{0};
    std::atomic<uint32_t> quadrants_done{0};
};

// Jobs 0-3 are the foliage quadrants, 4-21 the material layers. The thread
// that finishes the fourth quadrant builds the foliage mips before it takes
// another job; acquire-release on the count lets it see the other three.
void run_atlas_jobs(AtlasJobs& jobs) {
    for (;;) {
        const uint64_t j = jobs.next.fetch_add(1, std::memory_order_relaxed);
        if (j >= static_cast<uint64_t>(kProcAtlasJobs)) return;
        ProcFoliageAtlasMips& fol = jobs.bundle.foliage;
        if (j < static_cast<uint64_t>(kFoliageQuadrants)) {
            proc_atlas_detail::splat_botanical_quadrant_ssaa(static_cast<int>(j), fol.cutout[0], fol.normal_trans[0]);
            if (jobs.quadrants_done.fetch_add(1, std::memory_order_acq_rel) == kFoliageQuadrants - 1)
                proc_atlas_detail::finalize_botanical_foliage_mips(fol);
            continue;
        }
        const uint64_t layer = j - kFoliageQuadrants;
        proc_atlas_detail::synthesize_single_pbr_layer(static_cast<ProcMatLayer>(layer), jobs.bundle.layers[layer]);
    }
}

}  // namespace

ProcMaterialAtlasBundle synthesize_proc_material_atlases(unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    ProcMaterialAtlasBundle bundle;
    // The quadrant jobs draw into these two shared level-0 images.
    for (MipLevelRGBA8* l : {&bundle.foliage.cutout[0], &bundle.foliage.normal_trans[0]}) {
        l->width = l->height = kProcAtlasSize;
        l->rgba.assign(static_cast<size_t>(kProcAtlasSize) * kProcAtlasSize * 4, 0);
    }
    AtlasJobs jobs{bundle};
    const unsigned h = threads != 0 ? threads : std::thread::hardware_concurrency();
    std::vector<std::thread> workers;
    if (h >= 2) {
        const unsigned count = std::min(h, kMaxAtlasThreads) - 1;
        workers.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            try {
                workers.emplace_back(run_atlas_jobs, std::ref(jobs));
            } catch (const std::system_error&) {
                break;  // the threads already running and the caller finish the jobs
            }
        }
    }
    run_atlas_jobs(jobs);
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
    const auto make_foliage = [](const std::array<MipLevelRGBA8, kProcAtlasMips>& chain, const char* label) {
        gfx::ImageDesc d;
        d.width = d.height = kProcAtlasSize;
        d.num_mipmaps = kProcAtlasMips;
        for (int m = 0; m < kProcAtlasMips; ++m)
            d.levels[static_cast<size_t>(m)] = {chain[static_cast<size_t>(m)].rgba.data(), chain[static_cast<size_t>(m)].rgba.size()};
        d.label = label;
        return gfx::make_image(d);
    };
    out.foliage_cutout_image = make_foliage(bundle.foliage.cutout, "proc_foliage_cutout_atlas");
    out.foliage_nta_image = make_foliage(bundle.foliage.normal_trans, "proc_foliage_normal_trans_atlas");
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
    gfx::destroy_image(foliage_cutout_image);
    gfx::destroy_image(foliage_nta_image);
    gfx::destroy_sampler(repeat_sampler);
    gfx::destroy_sampler(clamp_sampler);
    *this = ProcMaterialGpuHandles{};
}

}  // namespace tw
