#pragma once
// Two kinematic rules the movers run every tick: a warrior on foot latching
// onto a ladder it faces, climbing or descending it and stepping off over the
// top; and one skeletal steed (ridden or riderless) turning on its reins,
// walking to galloping with a road bonus, wading, swimming, coiling and
// leaping, falling, meeting the ground, tilting and pacing its gait.
#include <cstdint>
#include <vector>

#include "shared/scene/ladders_doors.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// Steed record fields under the names the steed rules use.
namespace mount_fields {
constexpr uint8_t kGrounded = 1u << 0;
constexpr uint8_t kGalloping = 1u << 1;
constexpr uint8_t kRearing = 1u << 2;
constexpr uint8_t kSwimming = 1u << 4;
constexpr uint8_t kSteeredRiderless = (1u << 5) | (1u << 6);

inline uint64_t& id(SkeletalMountNet& m) { return m.mount_id; }
inline float& tilt(SkeletalMountNet& m) { return m.lean; }
inline uint8_t& leap_coil(SkeletalMountNet& m) { return m.jump_charge; }   // 255 = 0.38 s held
inline uint8_t& rear_timer(SkeletalMountNet& m) { return m.motion_timer; } // 255 = 0.65 s
inline uint8_t& flags(SkeletalMountNet& m) { return m.mount_flags; }
}  // namespace mount_fields

// The steed's own ground query answers in the arenas whose terrain it knows.
inline bool mount_samples_ground(ArenaId arena) {
    return arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland;
}

// Steed input bits (u16).
constexpr uint16_t kMountBtnGallop = 1u << 0;
constexpr uint16_t kMountBtnLeap = 1u << 2;

// Rear timer value a rein pull starts (about 0.55 s).
constexpr uint8_t kMountRearStart = 215;

// True when the combatant is on a ladder this tick; out_position and
// out_velocity then replace the mover's result. out_ship_id (may be null) is
// reset to 0 first and names the ship stepped onto over a ship ladder's top.
// climb_input is a requested vertical speed in m/s, 0 for none.
bool step_ladder_climb(CombatantState& state, const Vec3& position, float yaw, float forward, uint8_t buttons,
                       const std::vector<LadderDef>& ladders, float dt, Vec3& out_position,
                       Vec3& out_velocity, uint64_t* out_ship_id, float climb_input, bool was_climbing);

// One tick of a steed. ground_y is the floor under the steed found by the
// caller; surface_y the water surface when in_water.
void step_skeletal_mount_kinematics(SkeletalMountNet& mount, bool ridden, float target_yaw, float turn,
                                    float throttle, uint16_t buttons, float dt, ArenaId arena, IslandBiome biome,
                                    float ground_y, bool in_water, float surface_y, uint64_t seed);

}  // namespace tw
