#pragma once
// The caster weapons' discharges: the Conduit Rod's driver (a 1-2-3 bolt
// cadence and a held overcharge that backfires when kept too long) and the
// swing casts of the Duelist Wand and the Elemental Great-Staff. Pure over
// their arguments; the client predicts the rod with this code.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

struct ConduitRuntimeState {
    float since_cast_s = 99.0f;    // seconds since the last cadence bolt, capped at 99
    float overcharge_s = 0.0f;     // seconds the overcharge has been held
    uint8_t overcharging = 0;      // the hold passed 0.22 s
    uint8_t prev_hold = 0;
};

struct MageCastDischarge {
    uint8_t fired = 0;
    uint8_t projectile_kind = 2;
    uint8_t element = 0;           // the caster's element
    Vec3 cast_offset{0.0f, 1.38f, 0.0f};
    float reach = 0.68f;           // m ahead of the chest
    float side_offset = 0.0f;      // m to the right
    float speed = 28.0f;           // m/s
    float lift = 0.0f;             // m/s upward
    float curve_accel = 0.0f;      // m/s^2 sideways
    float gravity = 0.0f;          // m/s^2; 0 flies straight
    float radius = 0.2f;           // m
    float damage = 26.0f;
    float lifetime_s = 1.8f;
    uint8_t launch_bone = 0;       // hurl the nearest loose bone
    uint8_t empowered = 0;
    uint8_t earthen = 0;
    float stamina_cost = 8.0f;
    uint8_t raise_barrier = 0;
    uint8_t barrier_variant = 0;   // 0 a solid pillar; 2 the aether decoy
    float barrier_distance = 3.2f; // m
    Vec3 barrier_half_extent{0.65f, 1.35f, 0.65f};
    float barrier_lifetime_s = 5.5f;
    float barrier_lift = 0.0f;     // m/s given to enemies caught by a pillar
    uint8_t gale_push = 0;
    float gale_range = 5.0f;       // m
    float gale_speed = 10.5f;      // m/s
    uint8_t backfire = 0;
    uint8_t cadence_broken = 0;
};

constexpr float kConduitOverchargeStartS = 0.22f;
constexpr float kConduitBackfireS = 1.16f;
constexpr float kConduitCadenceMinS = 0.2f;
constexpr float kConduitCadenceMaxS = 0.68f;

// Stamina scale of every cast: clamp(1 + 0.045 metal - 0.02 cloth, 0.78, 1.85).
float cast_armor_factor(const CombatantState& state);

MageCastDischarge step_conduit_rod_driver(CombatantState& state, ConduitRuntimeState& rt, bool attack_pressed,
                                          bool attack_held, bool feint, float dt);

// `yaw_rate` is the slot's smoothed turn rate, rad/s.
MageCastDischarge evaluate_swing_cast_discharge(const CombatantState& state, MartialDriverId driver, AttackKind kind,
                                                float yaw_rate);

}  // namespace tw::martial
