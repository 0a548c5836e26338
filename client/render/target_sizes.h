// The sizes of the frame's off-screen targets, worked out from the drawable
// size, the render scale, the device's image-size limit and the tier's
// switches (pure; render_pipeline.cpp creates the images).
#pragma once

#include <array>

namespace tw {

constexpr int kMinSceneWidth = 160;
constexpr int kMinSceneHeight = 90;
constexpr int kMinHalfWidth = 80;
constexpr int kMinHalfHeight = 45;
constexpr int kMinBloomWidth = 64;
constexpr int kMinBloomHeight = 36;
constexpr int kMinBloomLevelWidth = 16;
constexpr int kMinBloomLevelHeight = 9;
constexpr int kMinImageLimit = 512;
constexpr int kMaxPointAtlas = 2048;
constexpr int kSkyOcclusionSize = 512;
constexpr int kBloomLevels = 4;   // down levels 0-3; up levels 0-2
constexpr int kPointSlots = 4;
constexpr int kCubeFaces = 6;

struct Size2 {
    int w = 0, h = 0;
    bool operator==(const Size2&) const = default;
};

struct TargetRequest {
    int width = 1, height = 1;
    float render_scale = 1.0f;
    int csm_tile_size = 0;
    bool point_shadows = false;
    int msaa_samples = 1;
    bool bloom = false;
    bool gtao = false;
    bool sky_occlusion = false;
};

struct TargetSizes {
    Size2 scene;
    int scene_samples = 1;
    Size2 half_depth;           // (0, 0) when absent
    Size2 gtao;                 // (0, 0) when absent
    std::array<Size2, kBloomLevels> bloom{};  // all (0, 0) when bloom is off
    int csm_tile = 0;           // T; the atlas is 2T x T
    int point_atlas = 0;        // S; S x S
    int point_face_width = 0;   // S / 6
    int point_row_height = 0;   // S / 4
    int sky_occlusion = 0;
};

// max_image: the device's largest 2-D image; max_usable_samples: 4 when the
// scene colour and depth formats multisample, else 1.
TargetSizes compute_target_sizes(const TargetRequest& r, int max_image, int max_usable_samples);

}  // namespace tw
