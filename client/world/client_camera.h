// The client camera: the default orbit before the own warrior is known, and
// the third-person camera behind the own warrior, pulled in by the arena's
// fixed boxes and the ground, eased out again slowly.
#pragma once

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/arena_box.h"

#include <vector>

namespace tw {

struct CameraPose {
    Vec3 eye{};
    Vec3 target{};
    Vec3 focus{};
    bool focus_valid = false;
};

constexpr float kCameraPivotHeight_m = 1.48f;
constexpr float kCameraDistanceFoot_m = 3.35f;
constexpr float kCameraDistanceMounted_m = 4.4f;
constexpr float kCameraDistanceHelm_m = 9.2f;
constexpr float kCameraRiseFoot_m = 0.45f;
constexpr float kCameraRiseMounted_m = 0.79f;
constexpr float kCameraRiseHelm_m = 5.4f;
constexpr float kCameraPullInRate = 28.0f;
constexpr float kCameraLetOutRate = 7.0f;
constexpr float kCameraMinDistance_m = 0.55f;
constexpr float kCameraBoxInflate_m = 0.24f;
constexpr float kCameraMinBoxHalfWidth_m = 0.22f;
constexpr float kCameraMinBoxHalfHeight_m = 0.28f;
constexpr float kCameraFloorClearance_m = 0.22f;
constexpr float kCameraProbeClearance_m = 0.24f;
constexpr float kCameraMinFraction = 0.15f;

// The camera's forward: yaw about y, then pitch about x, applied to (0, 0, -1).
Vec3 camera_forward(float yaw, float pitch);

// The orbit of the frame before the own warrior is known (clock in seconds).
CameraPose default_camera_pose(double clock_s);

struct ThirdPersonInputs {
    Vec3 position{};         // the own warrior's world position
    float camera_yaw = 0.0f, camera_pitch = 0.0f;
    float helm = 0.0f;       // 0..1, eased toward 1 while steering a ship
    bool mounted = false;
    bool on_ship = false;    // no collision against the world on a ship
    bool swimming = false;
    float scale = 1.0f;
    float dt = 0.0f;
    ArenaId arena = ArenaId::GraveyardHub;
};

struct ClientCameraState {
    float distance = kCameraDistanceFoot_m;  // the smoothed third-person distance
    bool boxes_valid = false;
    ArenaId boxes_arena = ArenaId::TempleCourtyard;
    std::vector<ArenaBox> boxes;             // the arena's boxes the camera tests, cached per arena
};

// The desired eye and look target before collision (E0 and T1).
void third_person_rig(const ThirdPersonInputs& in, Vec3& pivot, Vec3& desired_eye, Vec3& target);

// The third-person camera of the frame; moves the smoothed distance.
CameraPose third_person_camera(ClientCameraState& st, const ThirdPersonInputs& in);

}  // namespace tw
