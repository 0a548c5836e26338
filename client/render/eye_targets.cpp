// The headset's eye targets (see eye_targets.h).
#include "client/render/eye_targets.h"

namespace tw::vr {
namespace {

// Keeps one render target per cache entry and remakes it only when size or format changes. A
// remake destroys the old image, so callers must fetch the handle again after each call rather
// than hold on to it.
void ensure_cached(OpenXrSokolEyeTargets::CachedImage& c, int width, int height, gfx::PixelFormat format,
                   const char* label) {
    // A size below 1 leaves the entry, and any image in it, untouched.
    if (width < 1 || height < 1) return;
    if (c.image.id != 0 && c.width == width && c.height == height && c.format == format) return;
    gfx::destroy_image(c.image);
    gfx::ImageDesc d;
    d.width = width;
    d.height = height;
    d.format = format;
    d.render_target = true;
    d.label = label;
    c.image = gfx::make_image(d);
    // The size and format are stored even if creation gave id 0; the id test above then makes the
    // next call try again.
    c.width = width;
    c.height = height;
    c.format = format;
}

}  // namespace

void OpenXrSokolEyeTargets::ensure_left_eye_cache(int width, int height, gfx::PixelFormat format, int bloom_width,
                                                  int bloom_height, gfx::PixelFormat bloom_format) {
    // Scene and bloom have separate entries, so a change in one does not rebuild the other.
    ensure_cached(left_scene_, width, height, format, "vr-left-eye-scene-resolve");
    ensure_cached(left_bloom_, bloom_width, bloom_height, bloom_format, "vr-left-eye-bloom");
}

bool OpenXrSokolEyeTargets::acquire_eye_pass_attachments(int eye, const StereoEyeView& view, int sample_count,
                                                         gfx::Image& colour_out, gfx::Image& depth_out) {
    // This early return leaves both outputs as the caller had them, whereas the GL method clears
    // them before its own checks.
    if (eye < 0 || eye >= kEyeCount || view.width <= 0 || view.height <= 0) return false;
    // This graphics layer is the GL core back end.
    return acquire_gl_eye_pass_attachments(eye, view.gl_image, view.width, view.height, sample_count, colour_out,
                                           depth_out);
}

bool OpenXrSokolEyeTargets::acquire_gl_eye_pass_attachments(int eye, uint32_t gl_texture, int width, int height,
                                                            int samples, gfx::Image& colour_out,
                                                            gfx::Image& depth_out) {
    colour_out = {};
    depth_out = {};
    if (eye < 0 || eye >= kEyeCount || gl_texture == 0 || width < 1 || height < 1) return false;
    // Only two sample counts are used: any request below kEyeMultisamples becomes 1, and any above
    // is cut down to it.
    ensure_eye_depth(eye, width, height, samples >= kEyeMultisamples ? kEyeMultisamples : 1);
    auto& cache = gl_targets_[static_cast<size_t>(eye)];
    auto it = cache.find(gl_texture);
    // A texture is wrapped the first time it is seen for this eye, then found by its GL name, so a
    // swapchain cycling through its images creates no new wrappers.
    if (it == cache.end()) {
        CachedSwapchainTarget t;
        t.image = gfx::wrap_gl_texture(gl_texture, width, height, gfx::PixelFormat::RGBA8,
                                       eye == kLeftEye ? "openxr-left-eye-swap" : "openxr-right-eye-swap");
        it = cache.emplace(gl_texture, t).first;
    }
    colour_out = it->second.image;
    depth_out = depth_[static_cast<size_t>(eye)].image;
    // On false one of the outputs may still hold a valid image, so the result must be checked, not
    // just one handle.
    return colour_out.id != 0 && depth_out.id != 0;
}

void OpenXrSokolEyeTargets::ensure_eye_depth(int eye, int width, int height, int samples) {
    if (eye < 0 || eye >= kEyeCount || width < 1 || height < 1) return;
    EyeDepth& d = depth_[static_cast<size_t>(eye)];
    // The sample count is part of the match, so switching multisampling rebuilds the depth image
    // even at the same size.
    if (d.image.id != 0 && d.width == width && d.height == height && d.samples == samples) return;
    gfx::destroy_image(d.image);
    gfx::ImageDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = gfx::PixelFormat::Depth;
    desc.render_target = true;
    desc.sample_count = samples;
    desc.label = eye == kLeftEye ? "openxr-left-eye-depth" : "openxr-right-eye-depth";
    d.image = gfx::make_image(desc);
    d.width = width;
    d.height = height;
    d.samples = samples;
}

// Destroys every cached image, then empties the maps and resets the entries. Without the reset the
// size checks would match stale handles and hand out destroyed images if the targets were used
// again.
void OpenXrSokolEyeTargets::shutdown() {
    for (int e = 0; e < kEyeCount; ++e) {
        for (auto& [name, t] : gl_targets_[e]) gfx::destroy_image(t.image);
        for (auto& [ptr, t] : d3d11_targets_[e]) gfx::destroy_image(t.image);
        gl_targets_[e].clear();
        d3d11_targets_[e].clear();
        gfx::destroy_image(depth_[e].image);
        depth_[e] = {};
    }
    gfx::destroy_image(left_scene_.image);
    gfx::destroy_image(left_bloom_.image);
    left_scene_ = {};
    left_bloom_ = {};
}

}  // namespace tw::vr
