#pragma once
// The graveyard hub's colosseum: the sluice and flood sequence, the
// hypogeum floor doors, the naumachia brigs and their match, the training
// yard's quintains, and the mid-hill ring law. The record and its numbers.
#include <cmath>
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/martial_driver.h"

namespace tw {

// The mid-hill ring's laws (martial::RingLaw values).
inline constexpr uint8_t kRingLawOpenCrossroads = 0;
inline constexpr uint8_t kRingLawPureTourney = 1;

// Colosseum match states.
inline constexpr uint8_t kMatchIdle = 0;
inline constexpr uint8_t kMatchRunning = 1;
inline constexpr uint8_t kMatchRedWon = 2;
inline constexpr uint8_t kMatchBlueWon = 3;

// Crews (the combatant's colosseum crew byte).
inline constexpr uint8_t kCrewNone = 0;
inline constexpr uint8_t kCrewRed = 1;
inline constexpr uint8_t kCrewBlue = 2;

struct ColosseumState {
    uint8_t sluice_closed = 0;           // 1 while the sluice is shut and the arena floods
    float flood_timer_s = 0.0f;          // 0..18, drives the whole flood sequence
    float water_level = 0.0f;            // 0..1
    uint8_t flood_level = 0;             // water level x 255: the pool stands at -1.6 + 7.8 x byte / 255 m
    float floor_doors = 0.0f;            // 0 at rest .. 1 once the hypogeum is opened for the brigs
    uint8_t hypogeum_door = 0;           // floor_doors x 255 (the pit covers' opening the floor reads)
    float horn_s = 0.0f;                 // war-horn countdown, 2 .. 0
    uint8_t horn_byte = 0;               // horn_s x 0.5 x 255
    uint8_t wave_mode = 0;               // wave pattern counter 0..2
    uint8_t match_state = kMatchIdle;
    uint8_t red_wins = 0;                // wraps at 256
    uint8_t blue_wins = 0;
    float match_time_s = 0.0f;
    float post_match_s = 0.0f;           // seconds before the vessels are reset after a victory
    uint8_t lift_level = 0;              // the hub and crypt lifts, 0 top..255 bottom
    uint8_t lift_level_prev = 0;         // lift_level of the tick before
    uint64_t red_brig_id = 0;
    uint64_t blue_brig_id = 0;
    float quintain_angle[2] = {0.0f, 0.0f};  // radians in [-pi, pi]; spin rates live beside (quintain_spins)
};

// ---- fixed points (y up) ----
inline constexpr Vec3 kColosseumCenter{68.0f, 6.4f, 24.0f};
inline constexpr Vec3 kColosseumSluiceWinchPos{68.0f, 6.4f, 40.2f};
inline constexpr Vec3 kColosseumWaveLeverPos{72.5f, 6.4f, 40.2f};
inline constexpr Vec3 kColosseumMatchBellPos{77.0f, 6.4f, 40.2f};
inline constexpr Vec3 kColosseumRedReturn{59.0f, 6.45f, 41.7f};
inline constexpr Vec3 kColosseumBlueReturn{63.5f, 6.45f, 41.7f};
inline constexpr float kBrigStationX = 68.0f;
inline constexpr float kRedBrigStationZ = 17.2f;
inline constexpr float kBlueBrigStationZ = 30.8f;
inline constexpr float kRedBrigYaw = 1.5707964f;
inline constexpr float kBlueBrigYaw = -1.5707964f;

// ---- the flood sequence (seconds) ----
inline constexpr float kFloodFull_s = 18.0f;       // the timer's top
inline constexpr float kHornEnd_s = 2.0f;          // the horn sounds until here
inline constexpr float kDoorsShut_s = 8.0f;        // the floor doors finish here, then the flood
inline constexpr float kDoorsSpan_s = 6.0f;
inline constexpr float kFloodSpan_s = 10.0f;
inline constexpr float kClearDoorsUntil_s = 7.5f;  // warriors are pushed off the doors before this
inline constexpr float kDrainedRest_s = 2.001f;    // at or below this the drained timer snaps to 0
inline constexpr uint8_t kBrigHiddenFade = 220;    // a brig at this sink fade or more counts as gone
inline constexpr uint8_t kBrigFadeStep = 26;
inline constexpr float kBrigFadeWater = 0.25f;     // above this water level the brigs fade in
inline constexpr uint8_t kBrigRaisedLevel = 36;    // the water-level byte the reset raises the brigs at
inline constexpr float kPoolFloor_m = -1.6f;
inline constexpr float kPoolDepth_m = 7.8f;

// ---- the floor doors: two strips and the walkway between them ----
inline constexpr float kFloorDoorMinX = 56.25f;
inline constexpr float kFloorDoorMaxX = 79.75f;
inline constexpr float kFloorDoorNorthMinZ = 13.55f;
inline constexpr float kFloorDoorNorthMaxZ = 20.85f;
inline constexpr float kFloorDoorSouthMinZ = 27.15f;
inline constexpr float kFloorDoorSouthMaxZ = 34.45f;
inline constexpr float kWalkwayNorthZ = 20.95f;
inline constexpr float kWalkwaySouthZ = 27.05f;
inline constexpr float kFloorDoorMinY = 2.1f;
inline constexpr float kFloorDoorPush_mps = 4.5f;

// ---- the match ----
inline constexpr float kPostMatch_s = 4.0f;
inline constexpr float kGroundsRadiusX = 46.0f;    // the colosseum grounds ellipse
inline constexpr float kGroundsRadiusZ = 34.2f;
inline constexpr float kBellRadiusX = 44.0f;       // the match bell's muster ellipse
inline constexpr float kBellRadiusZ = 32.2f;

// ---- the quintains ----
inline constexpr float kQuintainDrag = 2.4f;       // per second
inline constexpr float kQuintainRest = 0.001f;     // rad/s at or below which it stops
inline constexpr float kQuintainShotSpin = 7.5f;   // rad/s after a projectile strike
inline constexpr float kQuintainBladeSpin = 9.5f;  // rad/s after a blade strike

// Inside the colosseum grounds (horizontal).
inline bool in_colosseum_ellipse(const Vec3& p, float rx, float rz) {
    const float ex = (p.x - kColosseumCenter.x) / rx;
    const float ez = (p.z - kColosseumCenter.z) / rz;
    return ex * ex + ez * ez <= 1.0f;
}

// A fraction as a byte: x 255, halves away from zero, clamped to 0..255.
inline uint8_t colosseum_byte(float v) {
    const float b = std::round(v * 255.0f);
    if (!(b > 0.0f)) return 0;
    return b >= 255.0f ? 255 : static_cast<uint8_t>(b);
}

// The pool's water height at a water-level byte.
inline float colosseum_pool_y(uint8_t level) {
    return kPoolFloor_m + kPoolDepth_m * static_cast<float>(level) / 255.0f;
}

}  // namespace tw
