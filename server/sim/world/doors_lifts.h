#pragma once
// The region's hinged doors and free-swinging gates, and the graveyard hub's
// mausoleum lift: their runtime records and the numbers their rules use.
#include <cmath>
#include <cstdint>

#include "shared/base/math.h"
#include "shared/scene/ladders_doors.h"

namespace tw {

// Door flag bit 0: a free-swinging gate the region moves itself; in the hub
// it is combat-locked (fighters may not force it, by blade or kick).
inline constexpr uint8_t kDoorFlagGate = 1u << 0;
// Seconds after a fight (a blow struck or taken) that the hub's gates stay
// barred to the fighter.
inline constexpr float kHubGateCombatLock_s = 6.0f;

struct HingedDoorRuntime {
    HingedDoorDef def{};
    uint8_t flags = 0;                   // kDoorFlag* bits
    float door_angle = 0.0f;             // radians, 0 closed
    float swing_rate = 0.0f;             // radians per second
    float target_angle = 0.0f;           // radians the panel springs toward while open
    float hold_s = 0.0f;                 // seconds a forced opening stays open
    float push_timer_s = 0.0f;           // gates: seconds a push keeps the gate swung
    uint8_t open = 0;                    // 1 while the door is held open
    uint64_t event_value64 = 0;          // carried into the door's event record
    uint32_t event_value32 = 0;
};

// Centre of the door panel at swing angle `angle`: half its width out from the
// hinge, turned by the door's yaw minus the angle, and half its height up.
inline Vec3 hinged_door_test_point(const HingedDoorDef& d, float angle) {
    const float a = d.yaw - angle;
    const float hw = 0.5f * d.width;
    return d.hinge + Vec3{hw * std::cos(a), 0.5f * d.height, -hw * std::sin(a)};
}

// ---- hinged doors (metres, radians, seconds) ----
inline constexpr float kDoorToggleReachSq_m2 = 7.0225f;   // 2.65 m
inline constexpr float kDoorToggleHeightSlack_m = 0.55f;
inline constexpr float kDoorClosesAbove = 0.45f;          // |angle| past this reads as open
inline constexpr float kDoorWalkerHeightSlack_m = 0.4f;
inline constexpr float kDoorBotReachX_m = 0.35f;          // beyond half the width
inline constexpr float kDoorBotReachZ_m = 1.2f;
inline constexpr float kDoorSolidBelow = 0.38f;           // |angle| under this blocks walkers
inline constexpr float kDoorBodyPad_m = 0.34f;
inline constexpr float kDoorSpringStiffness = 96.0f;
inline constexpr float kDoorSpringDamping = 19.6f;
inline constexpr float kDoorMaxAngle = 1.95f;
inline constexpr float kDoorSnapAngle = 0.012f;
inline constexpr float kDoorSnapRate = 0.04f;

// ---- free-swinging gates ----
inline constexpr float kGateKeepBackSlack_m = 0.25f;
inline constexpr float kGateWaitHalfX_m = 1.55f;
inline constexpr float kGateWaitNearZ_m = 1.55f;
inline constexpr float kGateWaitFarZ_m = 3.8f;
inline constexpr float kGatePushReachZ_m = 1.35f;
inline constexpr float kGatePushSideZ_m = 0.25f;
inline constexpr float kGatePushAngle = 1.44f;
inline constexpr float kGatePushHold_s = 2.5f;
inline constexpr float kGatePushGain = 7.5f;
inline constexpr float kGateCoastDamping = 0.9083333f;
inline constexpr float kGateMaxAngle = 1.9f;

// ---- the mausoleum lift ----
inline constexpr Vec3 kMausoleumLiftCenter{-72.0f, 34.0f, -9.5f};
inline constexpr float kMausoleumLiftTopY = 34.0f;
inline constexpr float kMausoleumLiftBottomY = 30.8f;
inline constexpr float kMausoleumLiftTravel_s = 3.5f;
inline constexpr float kMausoleumLiftCooldown_s = 4.0f;
inline constexpr float kMausoleumLiftDwell_s = 0.65f;
inline constexpr float kMausoleumLiftCallReach_m = 3.15f;
inline constexpr float kMausoleumLiftMinY = 29.6f;
inline constexpr float kMausoleumLiftMaxY = 36.2f;
inline constexpr float kMausoleumLiftPlatformHalf_m = 1.6f;
inline constexpr float kMausoleumLiftOnFloor_m = 0.75f;
inline constexpr float kMausoleumLiftLanding_m = 0.95f;
inline constexpr float kMausoleumLiftRiderHalf_m = 1.56f;
inline constexpr float kMausoleumLiftRiderFloor_m = 0.65f;
inline constexpr float kMausoleumLiftCallerHalf_m = 3.05f;
inline constexpr float kMausoleumLiftCallerLanding_m = 0.85f;
inline constexpr uint8_t kMausoleumLiftEventByte = 250;
inline constexpr float kMausoleumLiftEventValue = 2.5f;
inline constexpr const char* kMausoleumLiftUpText = "Mausoleum Lift Ascending...";
inline constexpr const char* kMausoleumLiftDownText = "Mausoleum Lift Descending...";

// The lift's motion. Its level byte (0 top .. 255 bottom) and the level of
// the tick before are the colosseum record's lift_level and lift_level_prev,
// which the movers and the snapshot read.
struct MausoleumLiftState {
    float travel = 0.0f;                 // 0 up .. 1 down
    uint8_t moving = 0;
    uint8_t descending = 0;
    float cooldown_s = 0.0f;
    float dwell_s = 0.0f;
    uint8_t hold = 0;                    // while not 0 the lift is frozen and refuses interaction
};

// The ride of a crypt lift as the hub writes it into the region it runs in
// (the mausoleum lift into the hub, a return lift into its crypt): all zero
// with the crypt mode once the lift has arrived.
inline constexpr uint8_t kLiftAnimationModeCrypt = 4;
struct LiftAnimation {
    uint8_t progress = 0;    // 0-255 along the ride; at least 1 while riding
    float fraction = 0.0f;   // progress / 255
    uint8_t reserved = 0;    // written 0
    uint8_t mode = 0;        // kLiftAnimationModeCrypt once a crypt lift has run
};

// The platform floor's height at a level byte.
inline float mausoleum_lift_floor_y(uint8_t level) {
    return kMausoleumLiftTopY - (kMausoleumLiftTopY - kMausoleumLiftBottomY) * static_cast<float>(level) / 255.0f;
}

// The level byte of a travel 0..1 (smoothstep, halves away from zero).
inline uint8_t mausoleum_lift_level(float travel) {
    const float t = travel;
    const float v = std::round(255.0f * (3.0f * t * t - 2.0f * t * t * t));
    return static_cast<uint8_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
}

}  // namespace tw
