#pragma once
// Interim form of the islands subsystem's rider rules on the martial side:
// reading the reins from tracked hands or from the sticks, telling a couched
// lance from a tracked hand, and the jousting lance's per-tick state. The
// least the region's mounted step needs; replaced when that subsystem builds
// its own.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/interim/character/interim_mount_reins.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

// The lance of a rider: where it points and where its tip was.
struct JoustingLanceRuntime {
    Vec3 aim_dir{};          // world direction the lance points (upright while not couched)
    Vec3 prev_tip{};         // lance tip at the end of the last tested tick; zero none
    float cooldown_s = 0.0f; // seconds the lance rests after a hit
    float couched_s = -1.0f; // seconds held couched; -1 while not couched
};

// Where the tracked hands were at the last mounted tick (saddle frame).
struct VrReinTracker {
    Vec3 prev_left{};
    Vec3 prev_right{};
    uint8_t primed = 0;      // 1 once a previous sample exists
};

// Hands at rest hold the reins this far ahead of and above the saddle (saddle
// frame: -z ahead, +x right); a pull is the hands drawn back over kReinPullSpan_m,
// a turn the hands moved sideways over kReinTurnSpan_m.
inline constexpr float kReinRestAhead_m = 0.35f;
inline constexpr float kReinPullSpan_m = 0.30f;
inline constexpr float kReinTurnSpan_m = 0.25f;
// Both hands snapped down at least this fast spur the steed; both held this
// high above the saddle keep spurring.
inline constexpr float kReinSnapSpeed_mps = 2.2f;
inline constexpr float kReinRaised_m = 0.60f;
// A lance hand counts as tucked under the arm inside this box of the saddle
// frame (x right, y up, z back) with at least this grip.
inline constexpr float kLanceTuckMinX_m = 0.0f, kLanceTuckMaxX_m = 0.5f;
inline constexpr float kLanceTuckMinY_m = -0.15f, kLanceTuckMaxY_m = 0.45f;
inline constexpr float kLanceTuckMinZ_m = -0.2f, kLanceTuckMaxZ_m = 0.35f;
inline constexpr float kLanceTuckGrip = 0.35f;
// A couched lance dips at most this far below or above level (radians).
inline constexpr float kLanceMaxDip = 0.35f;

// The saddle frame of a steed whose seat anchor is at seat: turned by the steed's yaw.
Transform mount_saddle_frame(const Vec3& seat, float steed_yaw);

// Reins from tracked hands (world metres). The tracker keeps the last hand
// positions for the snap test; dt at or below 0 reads no hand speed.
MountReins evaluate_vr_mount_reins(const Transform& saddle, bool mounted, const Vec3& left, const Vec3& right,
                                   float hand_value, VrReinTracker& tracker, float dt);
// Reins from the sticks: the back stick pulls, the side stick turns, a fresh
// sprint press spurs.
MountReins synthesize_non_vr_mount_reins(const Transform& saddle, float move_x, float move_z, bool sprint,
                                         bool sprint_before);
// True when the tracked lance hand is tucked under the arm with a firm grip.
bool is_vr_lance_hand_tucked_couched(const Transform& saddle, bool mounted, const Vec3& hand, float grip);
// One tick of the lance: couched it points along the steed's heading (dipped
// by the rider's pitch, or along aim when given); otherwise it stands upright
// and forgets its last tip. Not mounted: back to idle.
void step_jousting_lance_state(const CombatantState& state, JoustingLanceRuntime& lance, bool mounted,
                               float steed_yaw, bool couched, const Vec3* aim, float dt);

}  // namespace tw::martial
