// The headset's eye targets: a left-eye copy of the resolved scene and of
// the bloom result, which survive the right eye's reuse of the shared
// targets until the side-by-side composite, and the headset's swapchain
// images wrapped as colour attachments with a depth image per eye.
#pragma once

#include "client/platform/gfx.h"
#include "client/render/stereo_frame.h"

#include <cstdint>
#include <unordered_map>

namespace tw::vr {

constexpr int kEyeCount = 2;
constexpr int kLeftEye = 0;
constexpr int kRightEye = 1;
constexpr int kEyeMultisamples = 4;  // a request of this many or more; fewer gives one sample

class OpenXrSokolEyeTargets {
public:
    struct CachedSwapchainTarget {
        gfx::Image image;  // the colour attachment, made once per swapchain image
    };
    struct EyeDepth {
        gfx::Image image;
        int width = 0, height = 0, samples = 0;
    };
    struct CachedImage {
        gfx::Image image;
        int width = 0, height = 0;
        gfx::PixelFormat format = gfx::PixelFormat::RGBA8;
    };

    OpenXrSokolEyeTargets() = default;
    OpenXrSokolEyeTargets(const OpenXrSokolEyeTargets&) = delete;
    OpenXrSokolEyeTargets& operator=(const OpenXrSokolEyeTargets&) = delete;

    // Every stereo frame, after the shared targets: the left-eye scene copy
    // at the scene size and format, the bloom copy at bloom level 0's size
    // and format; each re-made only when its size or format changes, and a
    // non-positive size leaves its half as it is.
    void ensure_left_eye_cache(int width, int height, gfx::PixelFormat format, int bloom_width, int bloom_height,
                               gfx::PixelFormat bloom_format);
    // The headset eye's colour and depth attachments: false for an eye other
    // than 0 or 1, an empty view, or a swapchain image that cannot be had.
    bool acquire_eye_pass_attachments(int eye, const StereoEyeView& view, int sample_count, gfx::Image& colour_out,
                                      gfx::Image& depth_out);
    // The GL back end's acquisition: the swapchain texture wrapped once as a
    // colour attachment (cached by texture name, never evicted) and the
    // eye's depth image at the same size; false for an eye other than 0 or
    // 1, texture 0 or a size below 1.
    bool acquire_gl_eye_pass_attachments(int eye, uint32_t gl_texture, int width, int height, int samples,
                                         gfx::Image& colour_out, gfx::Image& depth_out);
    // (Re)makes an eye's depth image when its size or sample count changes.
    void ensure_eye_depth(int eye, int width, int height, int samples);
    // Destroys every cached image.
    void shutdown();

    const CachedImage& left_scene() const { return left_scene_; }
    const CachedImage& left_bloom() const { return left_bloom_; }
    const EyeDepth& eye_depth(int eye) const { return depth_[static_cast<size_t>(eye)]; }
    size_t swapchain_targets(int eye) const { return gl_targets_[static_cast<size_t>(eye)].size(); }

private:
    std::unordered_map<uint32_t, CachedSwapchainTarget> gl_targets_[kEyeCount];
    // The D3D11 back end's wrapped textures; this GL build never fills it.
    std::unordered_map<void*, CachedSwapchainTarget> d3d11_targets_[kEyeCount];
    EyeDepth depth_[kEyeCount];
    CachedImage left_scene_, left_bloom_;
};

}  // namespace tw::vr
