// The client camera (see client_camera.h).
#include "client/world/client_camera.h"

#include "shared/collision/arena_static_boxes.h"
#include "shared/scene/arena_floor.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kOrbitRadius_m = 10.5f;
constexpr float kOrbitHeight_m = 4.6f;
constexpr float kOrbitRate = 0.18f;
constexpr float kLookRise_m = 2.15f;
constexpr float kLookAheadFoot_m = 2.0f;
constexpr float kLookAheadHelm_m = 10.0f;
constexpr float kTargetClearance_m = 0.25f;
constexpr float kTargetBackOff_m = 0.45f;
constexpr float kSwimFreeHeight_m = 0.35f;
constexpr float kFirstProbe = 0.125f;
constexpr float kProbeBackOff = 0.0625f;

void ensure_boxes(ClientCameraState& st, ArenaId arena) {
    if (st.boxes_valid && st.boxes_arena == arena) return;
    st.boxes.clear();
    for (const ArenaBox& b : build_arena_static_boxes(arena, true)) {
        if (b.no_collide != 0) continue;
        if (std::min(b.half_extents.x, b.half_extents.z) < kCameraMinBoxHalfWidth_m ||
            b.half_extents.y < kCameraMinBoxHalfHeight_m)
            continue;
        st.boxes.push_back(b);
    }
    st.boxes_arena = arena;
    st.boxes_valid = true;
}

float floor_at(ArenaId arena, float x, float z) {
    const float h = arena_floor_height(arena, x, z);
    return std::isfinite(h) ? h : 0.0f;
}

}  // namespace

Vec3 camera_forward(float yaw, float pitch) {
    const float cp = std::cos(pitch);
    return {-std::sin(yaw) * cp, std::sin(pitch), -std::cos(yaw) * cp};
}

CameraPose default_camera_pose(double clock_s) {
    const float a = static_cast<float>(kOrbitRate * clock_s);
    CameraPose p;
    p.eye = {kOrbitRadius_m * std::sin(a), kOrbitHeight_m, kOrbitRadius_m * std::cos(a) - 1.0f};
    p.target = {0.0f, 1.2f, -1.0f};
    p.focus = {0.0f, 0.5f, 0.0f};
    return p;
}

void third_person_rig(const ThirdPersonInputs& in, Vec3& pivot, Vec3& eye, Vec3& target) {
    const float h = std::clamp(in.helm, 0.0f, 1.0f);
    const Vec3 f = camera_forward(in.camera_yaw, in.camera_pitch);
    pivot = in.position + Vec3{0.0f, kCameraPivotHeight_m, 0.0f};
    const float b = in.mounted ? kCameraDistanceMounted_m : kCameraDistanceFoot_m;
    const float k = in.mounted ? kCameraRiseMounted_m : kCameraRiseFoot_m;
    const float d = b + h * (kCameraDistanceHelm_m - b);
    eye = pivot - f * d + Vec3{0.0f, k + h * (kCameraRiseHelm_m - k), 0.0f};
    target = pivot + Vec3{0.0f, kLookRise_m * h, 0.0f} + f * (kLookAheadFoot_m + kLookAheadHelm_m * h);
}

CameraPose third_person_camera(ClientCameraState& st, const ThirdPersonInputs& in) {
    Vec3 pivot, e0, t1;
    third_person_rig(in, pivot, e0, t1);
    // 2. Collision with the arena's fixed boxes (none on a ship).
    float t = 1.0f;
    if (!in.on_ship) {
        ensure_boxes(st, in.arena);
        for (const ArenaBox& b : st.boxes) t = std::min(t, raycast_arena_box_t(pivot, e0, b, kCameraBoxInflate_m));
    }
    // 3. The floor probe along the ray.
    for (float q = kFirstProbe; q <= 1.0f && t > q; q += kFirstProbe) {
        const Vec3 p = pivot + (e0 - pivot) * q;
        if (p.y < floor_at(in.arena, p.x, p.z) + kCameraProbeClearance_m) {
            t = std::min(t, std::max(q - kProbeBackOff, kCameraMinFraction));
            break;
        }
    }
    // 4. The distance eases in fast and out slowly.
    const float len = std::max(length(e0 - pivot), 0.01f);
    const float want = std::max(t * len, kCameraMinDistance_m);
    const float rate = want < st.distance ? kCameraPullInRate : kCameraLetOutRate;
    st.distance += std::clamp(rate * in.dt, 0.0f, 1.0f) * (want - st.distance);
    Vec3 e1 = pivot + (e0 - pivot) / len * st.distance;
    // 5. Never below the ground (nor below the warrior's feet out of water).
    float min_y = floor_at(in.arena, e1.x, e1.z) + kCameraFloorClearance_m;
    if (!in.swimming) min_y = std::max(min_y, in.position.y + kSwimFreeHeight_m);
    e1.y = std::max(e1.y, min_y);
    // 6. An eye right over the target steps back.
    const float dx = e1.x - t1.x, dz = e1.z - t1.z;
    if (dx * dx + dz * dz < kTargetClearance_m * kTargetClearance_m) {
        const Vec3 f = camera_forward(in.camera_yaw, in.camera_pitch);
        Vec3 flat{f.x, 0.0f, f.z};
        const float fl = length(flat);
        flat = fl > 1e-4f ? flat / fl : Vec3{-std::sin(in.camera_yaw), 0.0f, -std::cos(in.camera_yaw)};
        e1 = e1 - flat * kTargetBackOff_m;
    }
    CameraPose pose;
    pose.eye = e1;
    pose.target = t1;
    const float s = in.scale > 0.1f ? in.scale : 1.0f;
    pose.focus = in.position + Vec3{0.0f, s < 0.5f ? 0.59f : 1.18f * std::min(s, 3.0f), 0.0f};
    pose.focus_valid = true;
    return pose;
}

}  // namespace tw
