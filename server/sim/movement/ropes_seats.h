#pragma once
// Holding places in place of the mover: swinging on an action rope (with the
// pendulum every swing rope carries), sitting on a tavern seat, and the point
// on a boss's skeleton where a climber holds on.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_ropes_crew.h"
#include "shared/scene/arena_stations.h"

namespace tw {

class ArenaSim;

// Action rope kind 4 is a swing rope; rope ids from 9000 are grapple ropes.
inline constexpr uint8_t kSwingRopeKind = 4;
inline constexpr uint16_t kFirstGrappleRopeId = 9000;
// A rope's tag (the record's load counter) of 1000 and up marks a temporary
// rope, tied for one swinger; it goes when that swinger jumps off.
inline constexpr uint16_t kFirstTemporaryRopeTag = 1000;

// Pendulum of a swing rope (metres, radians, seconds).
inline constexpr float kPendulumMinLength_m = 1.5f;
inline constexpr float kPendulumMaxAngle = 1.18f;     // radians from the vertical
inline constexpr float kPendulumMaxRate = 4.5f;       // radians per second
inline constexpr float kPendulumPump = 8.5f;          // the swinger's drive at full stick
inline constexpr float kPendulumGravity = 14.5f;
inline constexpr float kPendulumDamping = 0.14f;      // per second
// A swinger hangs this far under the bob; a jump flings it forward and up.
inline constexpr float kSwingerHang_m = 1.15f;
inline constexpr float kSwingJumpForward = 2.4f;
inline constexpr float kSwingJumpUp = 2.8f;
inline constexpr float kSwingFling_s = 1.6f;
// Seats: the stick may drift this much, the head turns this far off the seat's facing.
inline constexpr float kSeatStickDeadZone = 0.22f;
inline constexpr float kSeatHeadTurn = 1.15f;
inline constexpr float kSeatStandOff_m = 0.34f;
inline constexpr float kSeatStaminaFactor = 1.35f;

// Advances the rope's pendulum by dt with the swinger's forward input as the
// drive (non-finite reads 0) and writes the bob point.
void step_pendulum_swing(ActionRopeNet& rope, float drive, float dt);
// The bob's position and velocity in the rope's frame; the rope is unchanged.
void evaluate_pendulum_bob_state(const ActionRopeNet& rope, Vec3& position, Vec3& velocity);

// Null when the arena has no seat with that id.
const WorldTavernSeatDef* find_world_tavern_seat_by_id(ArenaId arena, uint8_t seat_id);

// A seat the region knows: one of the world's tavern seats, or a bench of the
// personal island (seat ids from kFirstBenchSeatId: 120 + the inn's id modulo
// 64). A bench sitter sits where it took the bench, facing its own way off
// the inn's heading.
inline constexpr uint8_t kFirstBenchSeatId = 120;
inline constexpr float kBenchReach_m = 3.8f;
struct RegionSeat {
    Vec3 position{};    // the seat; for a bench the inn's footprint centre
    float yaw = 0.0f;   // the way a sitter faces
    bool bench = false;
};
// The inn that serves as this bench seat, null when none does (wrong arena,
// no active island, ruined or unfinished).
const IslandBuildingNet* find_bench_inn(const ArenaSim& sim, uint8_t seat_id);
// The nearest inn within kBenchReach_m (3-D) of p that may serve as a bench.
const IslandBuildingNet* nearest_bench_inn(const ArenaSim& sim, const Vec3& p);
// Where a sitter stands up: kSeatStandOff_m in front of the seat at its height.
Vec3 seat_stand_up_point(const Vec3& seat, float yaw);
// False when the region has no seat with that id; out untouched then.
bool find_region_seat(const ArenaSim& sim, uint8_t seat_id, RegionSeat& out);

// Where a climber of zone (1, 2, 4, 5; anything else is the back, zone 3) at
// height fraction t holds on; normal (when given) receives the unit direction
// of the hold's offset turned by the bone.
Vec3 evaluate_boss_climb_world_pos(const CombatantState& boss, const SkeletonPose& pose, uint8_t zone, float t,
                                   Vec3* normal);

// The per-slot stages; each true when the tick ends here.
bool step_action_rope_swing(ArenaSim& sim, int slot);
bool step_tavern_seat(ArenaSim& sim, int slot);

}  // namespace tw
