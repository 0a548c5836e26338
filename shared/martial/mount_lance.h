#pragma once
// A rider's reins and jousting lance: rein input from a tracked hand (its
// offset from a rest point on the saddle steers and pulls, a downward or
// forward flick is a spur kick that holds a gallop) or from the sticks,
// whether the lance hand is tucked in the couch, and the lance's smoothed
// direction and couched flag. Pure per-record rules; the region's mounted
// step calls them once per tick per rider.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

// Kept per slot between ticks.
struct VrReinTracker {
    float kick_cooldown = 0.0f;  // seconds before another spur kick may fire
    float gallop_hold = 0.0f;    // seconds the gallop stays held after a kick
    uint8_t snap_latched = 0;    // a flick is under way; it must end before the next kick
};

struct MountReinInput {
    float rein_steer = 0.0f;     // -1 .. 1
    float rein_pull = 0.0f;      // 0 .. 1 from hands; -1 .. 1 from the stick
    uint8_t spur_kick = 0;       // 1 on the tick a kick fires
    uint8_t gallop_held = 0;     // 1 while a gallop is held
};

struct JoustingLanceRuntime {
    Vec3 lance_dir{};            // unit direction, smoothed
    Vec3 lance_dir_velocity{};   // per second
    Vec3 last_tip{};             // the tip at the previous impact step (the impact pass's own)
    uint8_t seeded = 0;          // 1 once an active step set lance_dir
    uint8_t couched = 0;         // the couch input of the last active step
    float impact_cooldown = 0.0f;  // seconds; set by a strike, counted down here
};

// ---- reins (metres, seconds, metres per second) ----
inline constexpr Vec3 kReinRestPoint{0.0f, 0.26f, -0.32f};   // saddle frame
inline constexpr float kReinLetGoGrip = 0.15f;
inline constexpr float kReinLetGoReach_m = 0.65f;
inline constexpr float kReinSteerDead_m = 0.035f;
inline constexpr float kReinSteerSpan_m = 0.225f;
inline constexpr float kReinPullDead_m = 0.08f;
inline constexpr float kReinPullSpan_m = 0.26f;
inline constexpr float kReinPullEndsGallop = 0.45f;
inline constexpr float kReinKickMaxPull = 0.25f;
inline constexpr float kFlickDown_mps = -1.15f;
inline constexpr float kFlickForward_mps = -1.35f;
inline constexpr float kFlickForwardDown_mps = -0.45f;
inline constexpr float kKickCooldown_s = 0.38f;
inline constexpr float kGallopHold_s = 2.6f;
inline constexpr float kStickGallopForward = 0.15f;
// ---- the lance ----
inline constexpr Vec3 kLanceCouchPoint{0.26f, 0.34f, -0.06f};  // saddle frame
inline constexpr float kLanceCouchHalfX_m = 0.24f;
inline constexpr float kLanceCouchHalfY_m = 0.28f;
inline constexpr float kLanceCouchHalfZ_m = 0.34f;
inline constexpr float kLanceCouchGrip = 0.35f;
inline constexpr float kLanceMaxYaw = 0.55850536f;     // 32 degrees off the heading
inline constexpr float kLanceMaxPitch = 0.31415927f;   // 18 degrees
inline constexpr float kLanceAimMinDot = 0.65f;
inline constexpr float kLanceStiffness = 60.84f;       // 7.8^2
inline constexpr float kLanceDamping = 13.728f;        // 2 x 0.88 x 7.8

MountReinInput evaluate_vr_mount_reins(const Transform& saddle, bool tracked, const Vec3& hand_pos,
                                       const Vec3& hand_vel, float grip, VrReinTracker& tracker, float dt);
MountReinInput synthesize_non_vr_mount_reins(float side_axis, float forward_axis, bool gallop_button,
                                             bool gallop_button_before);
bool is_vr_lance_hand_tucked_couched(const Transform& saddle, bool tracked, const Vec3& hand_pos, float grip);
// aim may be null.
void step_jousting_lance_state(CombatantState& rider, JoustingLanceRuntime& lance, bool mounted, float mount_yaw,
                               bool couch, const Vec3* aim, float dt);

}  // namespace tw::martial
