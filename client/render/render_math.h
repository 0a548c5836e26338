// The renderer's geometric core: the column-major matrix with its look-at and
// product, the sun's two shadow cascades with texel snapping, the six cube
// faces of a point light, the sky-occlusion projection, the linear depth of a
// depth sample, and the conservative sphere-versus-frustum test that culls
// draw ranges. All pure and allocation-free.
#pragma once

#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <array>

namespace tw {

// 16 floats, column-major (row r, column c at 4c + r), used with column
// vectors: clip = projection * view * world. Translation in 12, 13, 14.
struct Mat4 {
    std::array<float, 16> m{};

    static Mat4 identity();
    // A right-handed view matrix looking down its -Z axis. A degenerate
    // direction or an up parallel to it leaves zero rows, never NaN.
    static Mat4 look_at(const Vec3& eye, const Vec3& target, const Vec3& up);
    // this * other: column j of the result is this applied to column j of other.
    Mat4 operator*(const Mat4& other) const;
    float& operator[](int i) { return m[static_cast<size_t>(i)]; }
    float operator[](int i) const { return m[static_cast<size_t>(i)]; }
    bool operator==(const Mat4&) const = default;
};

// Clip position (x, y, z, w) of a world point.
std::array<float, 4> transform_point(const Mat4& m, const Vec3& p);

// A centred square orthographic projection of half-extent h, near n, far f,
// in the given clip-depth convention.
Mat4 ortho_shadow_projection(float half_extent, float near_plane, float far_plane, bool clip_depth_zero_to_one);
// A right-handed perspective projection (vertical field of view in radians).
Mat4 perspective(float fov_y, float aspect, float near_plane, float far_plane, bool clip_depth_zero_to_one);

// The fixed sun direction (unit, from the scene towards the sun).
constexpr Vec3 kSunDirection{0.48055294f, 0.28032255f, -0.83095616f};

// Cascade geometry: half-extents by arena and the light-space depth range.
constexpr float kNearCascadeHalfExtent_m = 5.5f;
constexpr float kNearCascadeHalfExtentOcean_m = 8.5f;
constexpr float kFarCascadeHalfExtent_m = 26.0f;
constexpr float kFarCascadeHalfExtentWide_m = 46.0f;   // BiomeIsland, GraveyardHub
constexpr float kFarCascadeHalfExtentOcean_m = 68.0f;
constexpr float kNearCascadeEyeDistance_m = 64.0f;
constexpr float kFarCascadeEyeDistance_m = 104.0f;
constexpr float kCascadeNear_m = 1.0f;
constexpr float kNearCascadeFar_m = 140.0f;
constexpr float kFarCascadeFar_m = 220.0f;

struct CsmShadowSet {
    Mat4 near_vp;
    Mat4 far_vp;
    float near_half_extent = 0.0f;
    float far_half_extent = 0.0f;
    Vec3 sun_dir;
};

struct TorchCubeVps {
    std::array<Mat4, 6> faces;  // +X, -X, +Y, -Y, +Z, -Z
};

// The two sun cascades around the focus; tile_size is the cascade tile (the
// caller passes at least 512).
CsmShadowSet compute_csm_shadows(ArenaId arena, const Vec3& focus, int tile_size, bool clip_depth_zero_to_one);
// The cascade centre moved in whole shadow texels across the light, so the
// map does not shimmer as the focus moves; the depth along the light is kept.
Vec3 snap_shadow_center(const Vec3& focus, const Vec3& light_dir, float half_extent, int tile_size);

constexpr float kTorchNear_m = 0.25f;
constexpr float kTorchMinFar_m = 2.0f;
TorchCubeVps compute_torch_cube_vps(const Vec3& light_pos, float range, bool clip_depth_zero_to_one);

// The sky-occlusion map: straight down from 60 m over the focus snapped to
// 0.5 m, 44 m half-extent, depth 1..120 m.
constexpr float kSkyOcclusionHeight_m = 60.0f;
constexpr float kSkyOcclusionHalfExtent_m = 44.0f;
constexpr float kSkyOcclusionFar_m = 120.0f;
Mat4 compute_sky_occlusion_vp(const Vec3& focus, bool clip_depth_zero_to_one);

// The culling margin around every bounding sphere.
constexpr float kFrustumMargin_m = 2.0f;
// False only when the sphere lies certainly outside the frustum; a radius of
// 0 or less is always visible; the near plane is tested only with test_near.
bool sphere_intersects_frustum_mvp(const Vec3& centre, float radius, const Mat4& view_proj, bool clip_depth_zero_to_one,
                                   bool test_near);

// Rounding to nearest with halves away from zero (std::round's rule).
float round_half_away(float v);

}  // namespace tw
