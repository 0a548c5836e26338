// The frame's camera matrices (field of view, clip distances, projection in
// either clip-depth convention, view-projection), the billboard basis, and
// the RTS placement preview's validation of a building footprint.
#pragma once

#include "client/render/render_math.h"
#include "shared/base/ids.h"
#include "shared/world/placement_obstacle.h"

#include <cstdint>
#include <functional>
#include <vector>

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
    Mat4 view, proj, view_proj;
    Vec3 billboard_right{1.0f, 0.0f, 0.0f}, billboard_up{0.0f, 1.0f, 0.0f};
};

CameraMatrices build_camera_matrices(const Vec3& eye, const Vec3& target, float fov_setting_deg, int width_px,
                                     int height_px, float far_plane, bool depth01, bool origin_top_left);

// The camera-facing quad axes of the frame.
void billboard_basis(const Vec3& eye, const Vec3& target, Vec3& right, Vec3& up);

// RTS placement.
enum class PlacementReject : uint8_t {
    Ready = 0,
    OutsideGrounds = 1,
    Waterline = 2,
    TooSteep = 3,
    Overlaps = 4,
    BlockedByProp = 5,
    InvalidFootprint = 6,
};
const char* placement_reject_label(PlacementReject r);

struct PlacementRules {
    float centre_x = 0.0f, centre_z = 0.0f, radius = 34.0f;
    float lowest_ground = -1.5f, height_range = 1.25f, slope = 0.4f;
};
PlacementRules placement_rules_for(ArenaId arena);

struct PlacementFootprint {
    Vec3 origin{};
    float yaw = 0.0f;
    float local_centre_x = 0.0f, local_centre_z = 0.0f;
    float half_width = 0.0f, half_depth = 0.0f;
    float wall_height = 0.0f;
};

constexpr float kMinFootprintHalf_m = 0.5f;
constexpr float kMaxFootprintHalf_m = 40.0f;
constexpr float kInvalidGround_m = -500.0f;
constexpr float kObstacleMargin_m = 0.45f;

// Whether two boxes on the ground plane overlap, with a margin added to the first.
bool obb_xz_overlap(float ax, float az, float ahx, float ahz, float ayaw, float bx, float bz, float bhx, float bhz,
                    float byaw, float margin);

// The first failing test of a footprint (Ready when it may be placed);
// `ground_at_centre` receives the ground height under the footprint centre.
PlacementReject validate_placement(const PlacementFootprint& fp, const PlacementRules& rules,
                                   const std::function<float(float, float)>& ground,
                                   const std::vector<rts::PlacementObstacle2D>& obstacles, float* ground_at_centre);

}  // namespace tw
