// The frame's camera matrices (field of view, clip distances, projection in
// either clip-depth convention, view-projection) and the billboard basis.
#pragma once

#include "client/render/render_math.h"
#include "shared/base/ids.h"

#include <cstdint>

namespace tw {

constexpr float kFovSettingScale = 0.68f;
constexpr float kMinVerticalFov_deg = 55.0f;
constexpr float kMaxVerticalFov_deg = 92.0f;
constexpr float kOpenWorldFar_m = 6500.0f;
constexpr float kEnclosedFar_m = 90.0f;
constexpr float kCavernFar_m = 175.0f;
constexpr float kRtsMinFar_m = 260.0f;
constexpr float kWideNear_m = 0.1f;
constexpr float kCloseNear_m = 0.07f;
constexpr float kWideNearAboveFar_m = 1000.0f;
constexpr uint8_t kLayoutKarstCavern = 2;
constexpr uint8_t kLayoutWhaleBelly = 7;

// While the account panel fades in (and the tome does not cover the world)
// the camera glides toward a fixed view of the arrival stage behind the
// panel, by the smoothstep of the panel's blend; below 0.001 it stays put.
// The view is given over a floor at height 0; it stands on the ground where
// the world has it: in the hub the hilltop rises some 10 m there, so both
// points are raised by the hub's ground under the target (else the eye sat
// inside the hill).
constexpr Vec3 kAccountPanelEye{0.0f, 1.88f, -10.35f};
constexpr Vec3 kAccountPanelTarget{0.0f, 1.15f, -11.45f};
constexpr float kAccountPanelMinBlend = 0.001f;
// Where the camera stands and looks before the first world frame places it
// (the lobby, and the listener of a message that comes first).
constexpr Vec3 kStartCameraEye{0.0f, 4.0f, 9.0f};
constexpr Vec3 kStartCameraTarget{0.0f, 1.2f, -1.0f};
// The stage view's eye and target in the arena.
void account_panel_stage_view(ArenaId arena, Vec3& eye, Vec3& target);
void apply_account_panel_pull(Vec3& eye, Vec3& target, float panel_blend, bool tome_open, ArenaId arena);

// The vertical field of view (degrees) of a field-of-view setting.
float vertical_fov_deg(float setting_deg);
// The far distance: open worlds see far, enclosed arenas and levels near;
// the RTS rig always sees at least 260 m.
float camera_far_distance(ArenaId arena, bool layout_loaded, uint8_t layout_kind, bool rts_active);
// The column-major projection; with depth01 the 0..1 clip depth, else -1..1.
Mat4 camera_projection(float fov_y, float aspect, float near_plane, float far_plane, bool depth01);

struct CameraMatrices {
    Vec3 eye, target, up{0.0f, 1.0f, 0.0f};
    float fov_y = 1.0f, aspect = 1.0f, near_plane = kCloseNear_m, far_plane = kEnclosedFar_m;
    bool depth01 = false;          // the GL backend's clip depth runs -1..1
    bool origin_top_left = false;  // the GL framebuffer's origin is bottom-left
    Mat4 view = Mat4::identity(), proj, view_proj;
    Vec3 billboard_right{1.0f, 0.0f, 0.0f}, billboard_up{0.0f, 1.0f, 0.0f};
};

CameraMatrices build_camera_matrices(const Vec3& eye, const Vec3& target, float fov_setting_deg, int width_px,
                                     int height_px, float far_plane, bool depth01, bool origin_top_left);

// The camera-facing quad axes of the frame.
void billboard_basis(const Vec3& eye, const Vec3& target, Vec3& right, Vec3& up);

}  // namespace tw
