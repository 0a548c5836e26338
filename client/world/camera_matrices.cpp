// Camera matrices and the placement validation (see camera_matrices.h).
#include "client/world/camera_matrices.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kObstacleBandMin_m = 3.2f;
constexpr float kObstacleBelow_m = 0.5f;
constexpr float kSlopeMinSpan_m = 2.0f;
// Footprint samples (multipliers of half width and half depth): the centre,
// the four corners and three edge midpoints.
constexpr float kSamples[8][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}};

bool open_world(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland;
}

struct Axes {
    float ux, uz, vx, vz;
};
Axes axes_of(float yaw) { return {std::cos(yaw), -std::sin(yaw), std::sin(yaw), std::cos(yaw)}; }

}  // namespace

float vertical_fov_deg(float setting) {
    const float v = setting * kFovSettingScale;
    if (!(v >= kMinVerticalFov_deg)) return kMinVerticalFov_deg;
    return std::min(v, kMaxVerticalFov_deg);
}

float camera_far_distance(ArenaId arena, bool layout_loaded, uint8_t kind, bool rts_active) {
    float far = kEnclosedFar_m;
    if (open_world(arena)) far = kOpenWorldFar_m;
    else if (layout_loaded && (kind == kLayoutKarstCavern || kind == kLayoutWhaleBelly)) far = kCavernFar_m;
    if (far < kRtsMinFar_m && rts_active) far = kRtsMinFar_m;
    return far;
}

Mat4 camera_projection(float fov_y, float aspect, float n, float f, bool depth01) {
    Mat4 p;
    const float t = 1.0f / std::tan(fov_y * 0.5f);
    p[0] = t / std::max(aspect, 0.01f);
    p[5] = t;
    p[11] = -1.0f;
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
    m.near_plane = far_plane > kWideNearAboveFar_m ? kWideNear_m : kCloseNear_m;
    m.view = Mat4::look_at(eye, target, m.up);
    m.proj = camera_projection(m.fov_y, m.aspect, m.near_plane, m.far_plane, depth01);
    m.view_proj = m.proj * m.view;
    billboard_basis(eye, target, m.billboard_right, m.billboard_up);
    return m;
}

const char* placement_reject_label(PlacementReject r) {
    switch (r) {
        case PlacementReject::Ready: return "Ready to Place Foundation";
        case PlacementReject::OutsideGrounds: return "Outside Buildable Island Grounds";
        case PlacementReject::Waterline: return "Too Close to Waterline";
        case PlacementReject::TooSteep: return "Ground Too Steep for Foundation";
        case PlacementReject::Overlaps: return "Overlaps Existing Structure";
        case PlacementReject::BlockedByProp: return "Blocked by Rock, Tree, or Prop";
        case PlacementReject::InvalidFootprint: return "Invalid Structure Footprint";
    }
    return "Invalid Structure Footprint";
}

PlacementRules placement_rules_for(ArenaId arena) {
    if (arena == ArenaId::GraveyardHub) return {0.0f, 0.0f, 185.0f, -0.35f, 1.45f, 0.44f};
    if (arena == ArenaId::PersonalIsland) return {0.0f, 4.0f, 34.0f, -1.5f, 1.25f, 0.4f};
    return {0.0f, 2.0f, 34.0f, -1.5f, 1.25f, 0.4f};
}

bool obb_xz_overlap(float ax, float az, float ahx, float ahz, float ayaw, float bx, float bz, float bhx, float bhz,
                    float byaw, float margin) {
    ahx += margin, ahz += margin;
    const Axes a = axes_of(ayaw), b = axes_of(byaw);
    const float dx = bx - ax, dz = bz - az;
    const float axes[4][2] = {{a.ux, a.uz}, {a.vx, a.vz}, {b.ux, b.uz}, {b.vx, b.vz}};
    for (const auto& n : axes) {
        const float ra = ahx * std::fabs(a.ux * n[0] + a.uz * n[1]) + ahz * std::fabs(a.vx * n[0] + a.vz * n[1]);
        const float rb = bhx * std::fabs(b.ux * n[0] + b.uz * n[1]) + bhz * std::fabs(b.vx * n[0] + b.vz * n[1]);
        if (std::fabs(dx * n[0] + dz * n[1]) > ra + rb) return false;
    }
    return true;
}

PlacementReject validate_placement(const PlacementFootprint& fp, const PlacementRules& rules,
                                   const std::function<float(float, float)>& ground,
                                   const std::vector<rts::PlacementObstacle2D>& obstacles, float* ground_at_centre) {
    const auto finite_half = [](float v) { return std::isfinite(v) && v >= kMinFootprintHalf_m && v <= kMaxFootprintHalf_m; };
    if (!std::isfinite(fp.origin.x) || !std::isfinite(fp.origin.y) || !std::isfinite(fp.origin.z) ||
        !std::isfinite(fp.yaw) || !finite_half(fp.half_width) || !finite_half(fp.half_depth))
        return PlacementReject::InvalidFootprint;
    const float c = std::cos(fp.yaw), s = std::sin(fp.yaw);
    const auto world = [&](float lx, float lz, float& wx, float& wz) {
        wx = fp.origin.x + c * lx + s * lz;
        wz = fp.origin.z - s * lx + c * lz;
    };
    const auto inside = [&](float x, float z) {
        const float dx = x - rules.centre_x, dz = z - rules.centre_z;
        return dx * dx + dz * dz <= rules.radius * rules.radius;
    };
    const auto valid_ground = [](float h) { return std::isfinite(h) && h >= kInvalidGround_m; };
    float cx = 0, cz = 0;
    world(fp.local_centre_x, fp.local_centre_z, cx, cz);
    if (!inside(cx, cz)) return PlacementReject::OutsideGrounds;
    const float h0 = ground(cx, cz);
    if (!valid_ground(h0)) return PlacementReject::OutsideGrounds;
    if (ground_at_centre != nullptr) *ground_at_centre = h0;
    float lo = h0, hi = h0;
    for (const auto& k : kSamples) {
        float x = 0, z = 0;
        world(fp.local_centre_x + k[0] * fp.half_width, fp.local_centre_z + k[1] * fp.half_depth, x, z);
        const float h = inside(x, z) ? ground(x, z) : NAN;
        if (!valid_ground(h)) return PlacementReject::OutsideGrounds;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    if (lo <= rules.lowest_ground) return PlacementReject::Waterline;
    if (hi - lo > rules.height_range) return PlacementReject::TooSteep;
    if ((hi - lo) / std::max(2.0f * std::min(fp.half_width, fp.half_depth), kSlopeMinSpan_m) > rules.slope)
        return PlacementReject::TooSteep;
    const float band_top = h0 + std::max(2.0f * fp.wall_height, kObstacleBandMin_m);
    for (const rts::PlacementObstacle2D& o : obstacles) {
        if (o.min_y > band_top || o.max_y < h0 - kObstacleBelow_m) continue;
        if (obb_xz_overlap(cx, cz, fp.half_width, fp.half_depth, fp.yaw, o.center.x, o.center.z, o.half_x, o.half_z,
                           o.yaw, kObstacleMargin_m))
            return PlacementReject::Overlaps;
    }
    return PlacementReject::Ready;
}

}  // namespace tw
