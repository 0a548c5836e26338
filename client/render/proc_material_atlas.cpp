// Synthesising the material layers and the foliage atlas on worker threads
// and uploading them as two array images and two images (see
// proc_material_atlas.h).
#include "client/render/proc_material_atlas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace tw {
namespace {

constexpr unsigned kMaxAtlasThreads = 16;
constexpr int kRepeatAnisotropy = 8;
constexpr int kClampAnisotropy = 4;
constexpr int kIsotropic = 1;  // trilinear only

struct AtlasJobs {
    ProcMaterialAtlasBundle& bundle;
    ProcAtlasRunTrace* trace = nullptr;
    int failing_job = -1;
    std::atomic<uint64_t> next{0};
    std::atomic<uint32_t> quadrants_done{0};
    std::atomic<uint32_t> steps{0};
};

void note_step(AtlasJobs& jobs, uint8_t step) {
    if (jobs.trace == nullptr) return;
    const uint32_t at = jobs.steps.fetch_add(1, std::memory_order_relaxed);
    if (at < jobs.trace->steps.size()) jobs.trace->steps[at] = step;
}

// Jobs 0-3 are the foliage quadrants, 4-21 the material layers. The thread
// that finishes the fourth quadrant builds the foliage mips before it takes
// another job; acquire-release on the count lets it see the other three.
void run_atlas_jobs(AtlasJobs& jobs) {
    for (;;) {
        const uint64_t j = jobs.next.fetch_add(1, std::memory_order_relaxed);
        if (j >= static_cast<uint64_t>(kProcAtlasJobs)) return;
        if (static_cast<int64_t>(j) == jobs.failing_job) throw std::bad_alloc();
        ProcFoliageAtlasMips& fol = jobs.bundle.foliage;
        if (j < static_cast<uint64_t>(kFoliageQuadrants)) {
            proc_atlas_detail::splat_botanical_quadrant_ssaa(static_cast<int>(j), fol.cutout[0], fol.normal_trans[0]);
            note_step(jobs, static_cast<uint8_t>(j));
            if (jobs.quadrants_done.fetch_add(1, std::memory_order_acq_rel) == kFoliageQuadrants - 1) {
                proc_atlas_detail::finalize_botanical_foliage_mips(fol);
                note_step(jobs, kFoliageMipsStep);
            }
            continue;
        }
        const uint64_t layer = j - kFoliageQuadrants;
        proc_atlas_detail::synthesize_single_pbr_layer(static_cast<ProcMatLayer>(layer), jobs.bundle.layers[layer]);
        note_step(jobs, static_cast<uint8_t>(j));
    }
}

// One thread's share: a job that fails (an allocation) stops every thread
// from claiming more, and its error waits in the thread's own slot until
// all are joined.
void run_atlas_jobs_caught(AtlasJobs& jobs, std::exception_ptr& failure) {
    try {
        run_atlas_jobs(jobs);
    } catch (...) {
        failure = std::current_exception();
        jobs.next.store(kProcAtlasJobs, std::memory_order_relaxed);
    }
}

ProcMaterialAtlasBundle synthesize(unsigned h, ProcAtlasRunTrace* trace, const ProcAtlasTestFaults& faults) {
    // 1-2. The clock, and the two shared level-0 foliage images the
    // quadrant jobs draw into.
    const auto start = std::chrono::steady_clock::now();
    ProcMaterialAtlasBundle bundle;
    for (MipLevelRGBA8* l : {&bundle.foliage.cutout[0], &bundle.foliage.normal_trans[0]}) {
        l->width = l->height = kProcAtlasSize;
        l->rgba.assign(static_cast<size_t>(kProcAtlasSize) * kProcAtlasSize * 4, 0);
    }
    // 3-6. The workers, then the caller, take jobs from one counter.
    AtlasJobs jobs{bundle, trace, faults.failing_job};
    const unsigned count = h >= 2 ? std::min(h, kMaxAtlasThreads) - 1 : 0;
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> failures(count + 1);  // the caller's slot last
    workers.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        try {
            if (static_cast<int>(i) == faults.refused_thread)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            workers.emplace_back(run_atlas_jobs_caught, std::ref(jobs), std::ref(failures[i]));
        } catch (const std::system_error&) {
            break;  // the threads already running and the caller finish the jobs
        }
    }
    if (trace != nullptr) trace->workers_started = static_cast<unsigned>(workers.size());
    run_atlas_jobs_caught(jobs, failures[count]);
    // 7. Join in the order of creation.
    for (std::thread& t : workers) t.join();
    if (trace != nullptr) trace->step_count = std::min<uint32_t>(jobs.steps.load(), trace->steps.size());
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    // 8. The wall-clock time, from nanoseconds.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    bundle.build_ms = static_cast<double>(ns.count()) / 1000000.0;
    return bundle;
}

}  // namespace

ProcMaterialAtlasBundle synthesize_proc_material_atlases() {
    return synthesize_proc_material_atlases_with(std::thread::hardware_concurrency(), nullptr);
}

ProcMaterialAtlasBundle synthesize_proc_material_atlases_with(unsigned hardware_threads, ProcAtlasRunTrace* trace,
                                                              ProcAtlasTestFaults faults) {
    return synthesize(hardware_threads, trace, faults);
}

void plan_proc_material_upload(const ProcMaterialAtlasBundle& bundle, ProcMaterialUploadPlan& plan,
                               ProcSamplerFilter filter) {
    // 1-2. The array images: level m of slice i is level m of layer i.
    const auto array_image = [&](bool albedo, std::array<std::vector<uint8_t>, kProcAtlasMips>& staging,
                                 gfx::ImageDesc& d, const char* label) {
        d = gfx::ImageDesc{};
        d.type = gfx::ImageType::Array;
        d.width = d.height = kProcAtlasSize;
        d.num_slices = kProcMatLayerCount;
        d.num_mipmaps = kProcAtlasMips;
        d.format = gfx::PixelFormat::RGBA8;
        d.usage = gfx::Usage::Immutable;
        for (int m = 0; m < kProcAtlasMips; ++m) {
            const size_t n = bundle.layers[0].albedo_rough[static_cast<size_t>(m)].rgba.size();
            std::vector<uint8_t>& s = staging[static_cast<size_t>(m)];
            s.assign(n * kProcMatLayerCount, 0);
            for (size_t i = 0; i < bundle.layers.size(); ++i) {
                const ProcPbrLayerMips& layer = bundle.layers[i];
                const std::vector<uint8_t>& l = (albedo ? layer.albedo_rough : layer.normal_ao)[static_cast<size_t>(m)].rgba;
                std::copy_n(l.begin(), std::min(l.size(), n), s.begin() + static_cast<std::ptrdiff_t>(i * n));
            }
            d.levels[static_cast<size_t>(m)] = {s.data(), s.size()};
        }
        d.label = label;
    };
    array_image(true, plan.albedo_rough_staging, plan.albedo_rough, "proc_pbr_albedo_rough_array");
    array_image(false, plan.normal_ao_staging, plan.normal_ao, "proc_pbr_normal_ao_array");
    // 3. The foliage images, straight from their chains.
    const auto foliage_image = [](const std::array<MipLevelRGBA8, kProcAtlasMips>& chain, gfx::ImageDesc& d,
                                  const char* label) {
        d = gfx::ImageDesc{};
        d.width = d.height = kProcAtlasSize;
        d.num_mipmaps = kProcAtlasMips;
        d.format = gfx::PixelFormat::RGBA8;
        d.usage = gfx::Usage::Immutable;
        for (int m = 0; m < kProcAtlasMips; ++m)
            d.levels[static_cast<size_t>(m)] = {chain[static_cast<size_t>(m)].rgba.data(), chain[static_cast<size_t>(m)].rgba.size()};
        d.label = label;
    };
    foliage_image(bundle.foliage.cutout, plan.foliage_cutout, "proc_foliage_cutout_atlas");
    foliage_image(bundle.foliage.normal_trans, plan.foliage_nta, "proc_foliage_normal_trans_atlas");
    // 5. Trilinear samplers; the clamp one differs only in wrap and anisotropy.
    gfx::SamplerDesc& r = plan.repeat;
    r = gfx::SamplerDesc{};
    r.min_filter = r.mag_filter = gfx::Filter::Linear;
    r.mip_filter = gfx::MipFilter::Linear;
    r.wrap_u = r.wrap_v = gfx::Wrap::Repeat;
    const bool anisotropic = filter == ProcSamplerFilter::Anisotropic;
    r.max_anisotropy = anisotropic ? kRepeatAnisotropy : kIsotropic;
    r.label = "proc_repeat_trilinear_smp";
    plan.clamp = r;
    plan.clamp.wrap_u = plan.clamp.wrap_v = gfx::Wrap::ClampToEdge;
    plan.clamp.max_anisotropy = anisotropic ? kClampAnisotropy : kIsotropic;
    plan.clamp.label = "proc_clamp_trilinear_smp";
}

ProcMaterialGpuHandles upload_proc_material_atlases_to_sokol(const ProcMaterialAtlasBundle& bundle,
                                                             ProcSamplerFilter filter) {
    ProcMaterialGpuHandles out;
    {
        ProcMaterialUploadPlan plan;
        plan_proc_material_upload(bundle, plan, filter);
        out.albedo_rough_image = gfx::make_image(plan.albedo_rough);
        out.normal_ao_image = gfx::make_image(plan.normal_ao);
        out.foliage_cutout_image = gfx::make_image(plan.foliage_cutout);
        out.foliage_nta_image = gfx::make_image(plan.foliage_nta);
        out.repeat_sampler = gfx::make_sampler(plan.repeat);
        out.clamp_sampler = gfx::make_sampler(plan.clamp);
    }  // 6. the staging buffers go here
    return out;
}

void ProcMaterialGpuHandles::destroy() {
    for (gfx::Image i : {albedo_rough_image, normal_ao_image, foliage_cutout_image, foliage_nta_image})
        if (i.id != 0) gfx::destroy_image(i);
    for (gfx::Sampler s : {repeat_sampler, clamp_sampler})
        if (s.id != 0) gfx::destroy_sampler(s);
    *this = ProcMaterialGpuHandles{};
}

}  // namespace tw
