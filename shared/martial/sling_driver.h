#pragma once
// The Balearic Bone-Sling (driver 8): a keyboard whirl on a fixed rhythm
// (wind-up, first peak, then a spin whose peaks are the beats) or a stone on a
// 0.72 m cord round a tracked hand. Pure over its arguments, so the client
// predicts the whirl with the server's own code.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

using SlingBeatEdge = uint8_t;  // 0 on the peak, 1 early, 2 late
constexpr SlingBeatEdge kSlingEdgePeak = 0;
constexpr SlingBeatEdge kSlingEdgeEarly = 1;
constexpr SlingBeatEdge kSlingEdgeLate = 2;

struct SlingRuntimeState {
    float whirl_time = 0.0f;       // seconds of whirl; capped at 1.6 on the hand path
    float whirl_angle = 0.0f;      // radians round the head; a key whirl starts at pi
    int32_t revolutions = 0;       // full turns of the spin
    uint8_t whirling = 0;
    uint8_t releasing = 0;         // a scheduled release runs to the next peak
    float release_time = 0.0f;     // seconds since the scheduled release began
    float release_delay = 0.0f;    // seconds it waits
    uint8_t release_on_beat = 0;
    SlingBeatEdge release_edge = 0;
    uint8_t curve_sense = 0;       // 1: the left side of the sidearm curve
    float plane_hold_s = 0.0f;     // seconds an overhand or skip choice holds against sidearm presses
    Vec3 stone_pos{};              // hand path
    Vec3 stone_vel{};
    Vec3 prev_hand_pos{};
    Vec3 prev_hand_vel{};
    float cord_rate = 0.0f;        // rad/s: tangential stone speed / 0.72
    uint8_t hand_whirling = 0;
};

struct SlingHandInput {
    uint8_t tracked = 1;
    Vec3 hand{};                   // the second tracked hand
    Vec3 hand_vel{};               // m/s as the client reports it
    float grip = 0.0f;             // 0..1
};

struct SlingThrowDischarge {
    uint8_t fired = 0;
    uint8_t on_beat = 0;
    uint8_t off_beat = 0;
    uint8_t cancelled = 0;         // a feint ended the whirl
    uint8_t interrupted = 0;       // a guard ended a whirl in motion
    uint8_t hands_busy = 0;        // a bulwark shield holds the sling hand
    uint8_t projectile_kind = 15;  // 15 lead, 16 field stone, 17 clay bulb, 18 skull
    uint8_t shot_flags = 0;        // bit 0 on the beat; bit 6 low and skipping
    float speed = 55.0f;           // m/s
    float damage = 36.0f;
    float gravity = 9.81f;         // m/s^2
    float curve_accel = 0.0f;      // m/s^2 sideways
    float drag = 0.015f;           // per second
    float radius = 0.1f;           // m
    float lifetime_s = 3.0f;
    float pitch_offset = 0.0f;     // radians
    float yaw_offset = 0.0f;       // radians
    uint8_t hand_thrown = 0;
    Vec3 hand_velocity{};
    Vec3 hand_origin{};
    float whirl_rate = 0.0f;       // cord rate at a hand release
};

constexpr float kSlingWindupEndS = 0.415f;
constexpr float kSlingPeakWindowEndS = 0.495f;
constexpr float kSlingSpinStartS = 0.5f;
constexpr float kSlingSpinRadPerS = 17.592918f;  // 5.6 pi: 2.8 revolutions a second
constexpr float kSlingBeatS = 0.034f;            // half-width of a beat
constexpr float kSlingCordM = 0.72f;

// Seed of a sling step: (input sequence XOR low32(entity id) x 0x85EBCA77) & 0xFFFF.
uint32_t sling_step_seed(uint32_t input_seq, uint64_t entity_id);

SlingThrowDischarge step_balearic_sling_driver(CombatantState& state, SlingRuntimeState& rt, AttackKind pressed,
                                               bool attack_held, bool curve_held, bool feint, bool parry,
                                               bool block_held, uint32_t seed, float dt, const SlingHandInput* hand);

// True when the sling has something to throw (a pouch stone, or the bulb or
// skull its ammo kind names).
bool sling_has_ammo(const CombatantState& state);

}  // namespace tw::martial
