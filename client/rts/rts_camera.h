#pragma once
// The RTS command view's camera rig (panning, bounds, the glide between the
// warrior camera and the overhead pose) and its screen-space helpers: the
// 4x4 inverse, the screen-point ray, the marquee drag test and the
// placement yaw step.
#include "client/render/render_math.h"
#include "shared/base/math.h"

namespace tw::rts {

inline constexpr float kRigHeightDefault = 26.0f;
inline constexpr float kRigMinBlendTimeS = 0.05f;
inline constexpr float kRigPitchMin = 0.43633232f;   // 25 degrees
inline constexpr float kRigPitchMax = 1.43117f;      // 82 degrees
inline constexpr float kRigPanFactorMin = 0.65f, kRigPanFactorMax = 2.0f;
inline constexpr float kHubBound = 185.0f;
inline constexpr float kIslandBoundX = 36.0f, kIslandBoundZMin = -32.0f, kIslandBoundZMax = 34.0f;
inline constexpr float kMarqueeDragPx = 6.0f;
// The frame keeps the overhead far distance while the rig is active or its
// glide back is still above this.
inline constexpr float kRigFarViewBlend = 1e-4f;
// Above this glide the camera no longer follows the warrior (its focus flag is cleared).
inline constexpr float kRigFocusOffBlend = 0.25f;

struct RtsCameraRig {
    bool active = false;
    float blend = 0.0f;            // 0 the warrior camera, 1 the overhead pose
    float blend_time = 0.45f;      // seconds for a full glide
    Vec3 focus{};
    float height = kRigHeightDefault;
    float min_height = 14.0f, max_height = 55.0f;
    float pitch = 0.959931f;       // 55 degrees
    float yaw = 0.0f;
    float pan_speed = 26.0f;       // m/s at height 26
    float edge_margin = 22.0f;     // pixels
    float min_x = -64.0f, max_x = 64.0f, min_z = -64.0f, max_z = 64.0f;

    void step_controls(float dt, float move_x, float move_y, float mouse_x, float mouse_y, float view_w, float view_h,
                       bool edge_scroll);
    void step_and_blend_pose(float dt, const Vec3& warrior_eye, const Vec3& warrior_target, Vec3& out_eye,
                             Vec3& out_target);
    void jump_to_xz(float x, float z, float y);
    float clamp_x(float x) const;
    float clamp_z(float z) const;
    float clamped_height() const;
    bool far_view() const { return active || blend > kRigFarViewBlend; }
};

struct MarqueeBox {
    bool active = false;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool is_drag(float threshold) const;
};

struct ScreenRay {
    Vec3 origin{};
    Vec3 direction{0.0f, -1.0f, 0.0f};
    bool valid = false;
};

bool invert_mat4(const Mat4& m, Mat4& out);
ScreenRay unproject_screen_ray_inv_vp(float x, float y, float view_w, float view_h, const Mat4& inverse_view_projection,
                                      bool zero_to_one_depth);
float rotate_placement_yaw_step(float yaw, bool fine);

}  // namespace tw::rts
