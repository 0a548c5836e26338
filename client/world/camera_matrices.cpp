// Camera matrices and the billboard basis (see camera_matrices.h).
#include "client/world/camera_matrices.h"

#include <algorithm>
#include <cmath>

#include "shared/world/home_island.h"

namespace tw {
namespace {

constexpr float kDegToRad = 0.017453292f;

bool open_world(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland;
}

}  // namespace

void account_panel_stage_view(ArenaId arena, Vec3& eye, Vec3& target) {
    // Only the hub samples the ground, under the target's x and z; the other arenas keep the floor
    // at 0.
    const float floor_y = arena == ArenaId::GraveyardHub
                              ? sample_starter_island_height(kAccountPanelTarget.x, kAccountPanelTarget.z)
                              : 0.0f;
    // A non-finite height counts as 0, so no NaN reaches the camera. Eye and target get the same
    // lift, which leaves the viewing angle unchanged.
    const Vec3 lift{0.0f, std::isfinite(floor_y) ? floor_y : 0.0f, 0.0f};
    eye = kAccountPanelEye + lift;
    target = kAccountPanelTarget + lift;
}

void apply_account_panel_pull(Vec3& eye, Vec3& target, float b, bool tome_open, ArenaId arena) {
    // The negated test also turns away a NaN blend.
    if (!(b > kAccountPanelMinBlend) || tome_open) return;
    const float c = std::min(b, 1.0f);
    // Smoothstep: a blend of 0.25 gives 0.0625 * 2.5 = 0.156, so the glide starts and ends gently.
    const float s = c * c * (3.0f - 2.0f * c);
    Vec3 stage_eye, stage_target;
    account_panel_stage_view(arena, stage_eye, stage_target);
    eye = eye + (stage_eye - eye) * s;
    target = target + (stage_target - target) * s;
}

float vertical_fov_deg(float setting) {
    const float v = setting * kFovSettingScale;
    // A setting of 100 gives 68 degrees, 75 gives 51 and is raised to 55, 140 gives 95.2 and is
    // cut to 92. Written negated so that NaN also ends at the minimum.
    if (!(v >= kMinVerticalFov_deg)) return kMinVerticalFov_deg;
    return std::min(v, kMaxVerticalFov_deg);
}

float camera_far_distance(ArenaId arena, bool layout_loaded, uint8_t kind, bool rts_active) {
    float far = kEnclosedFar_m;
    if (open_world(arena)) far = kOpenWorldFar_m;
    else if (layout_loaded && (kind == kLayoutKarstCavern || kind == kLayoutWhaleBelly)) far = kCavernFar_m;
    // Lifts the 90 m and 175 m distances to 260 m; the open world's 6500 m stays.
    if (far < kRtsMinFar_m && rts_active) far = kRtsMinFar_m;
    return far;
}

Mat4 camera_projection(float fov_y, float aspect, float n, float f, bool depth01) {
    Mat4 p;
    const float t = 1.0f / std::tan(fov_y * 0.5f);
    p[0] = t / std::max(aspect, 0.01f);
    p[5] = t;
    // Clip w becomes -z, as the view looks down its negative z axis.
    p[11] = -1.0f;
    // At z = -n the first form gives depth 0, the second -1 after the divide by w; both give 1 at
    // z = -f.
    if (depth01) {
        p[10] = f / (n - f);
        p[14] = n * f / (n - f);
    } else {
        p[10] = (n + f) / (n - f);
        p[14] = 2.0f * n * f / (n - f);
    }
    return p;
}

void billboard_basis(const Vec3& eye, const Vec3& target, Vec3& right, Vec3& up) {
    Vec3 f = target - eye;
    const float fl = length(f);
    f = fl > 1e-6f ? f / fl : Vec3{};
    // The cross product of f and world up, so right stays level. Its length shrinks to 0 as the
    // view nears vertical, hence the fixed x axis below.
    right = {-f.z, 0.0f, f.x};
    if (length_sq(right) < 1e-4f) right = {1.0f, 0.0f, 0.0f};
    else right = right / length(right);
    up = normalize_or_zero(cross(right, f));
}

CameraMatrices build_camera_matrices(const Vec3& eye, const Vec3& target, float fov_setting, int w, int h,
                                     float far_plane, bool depth01, bool origin_top_left) {
    CameraMatrices m;
    m.eye = eye;
    m.target = target;
    m.depth01 = depth01;
    m.origin_top_left = origin_top_left;
    m.aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    m.fov_y = vertical_fov_deg(fov_setting) * kDegToRad;
    m.far_plane = far_plane;
    // Of the distances camera_far_distance returns, only 6500 m takes the wider near plane.
    m.near_plane = far_plane > kWideNearAboveFar_m ? kWideNear_m : kCloseNear_m;
    m.view = Mat4::look_at(eye, target, m.up);
    m.proj = camera_projection(m.fov_y, m.aspect, m.near_plane, m.far_plane, depth01);
    // Column vectors: the view applies first, then the projection.
    m.view_proj = m.proj * m.view;
    billboard_basis(eye, target, m.billboard_right, m.billboard_up);
    return m;
}

}  // namespace tw
