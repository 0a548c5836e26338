#pragma once
// Pieces of the game-master actions that the test scenes share.
#include "server/sim/core/arena_sim.h"

namespace tw {

// Bots (AI combatants) a region spawns at most on request: at least a third
// of its combatant slots stay free for players.
inline constexpr int kRegionBotCap = 64;

// Lets go of every rope and climb: rope ids, the grapple stowed with its
// pending toggle, the climbed boss and zone.
void release_ropes_and_climb(ArenaSim::CombatantSlot& s);

// One combatant's placement in a scene row.
struct ScenePlace {
    Vec3 pos{};
    float yaw = 0.0f;
    float pitch = 0.0f;
    Vec3 vel{};
};
// Puts the combatant there; a grounded one also lands there (no fall is owed).
void scene_place(ArenaSim::CombatantSlot& s, const ScenePlace& p);
void scene_set_phase(CombatantState& st, uint8_t phase, uint8_t attack, float timer_s, float duration_s);
// The preset with a chosen weapon and off-hand, marked as a custom build.
void scene_wield(CombatantState& st, LoadoutId preset, WeaponKind weapon, uint8_t offhand);
// Off the ship, off every rope and climb, every limb back.
void scene_slot_reset(ArenaSim::CombatantSlot& s);
float scene_full_hp(const ArenaSim& sim, const ArenaSim::CombatantSlot& s);

// Swimming with the giants: the unit horizontal direction from the manta to
// the whale, (0.65, 0, 0.76) when they share a spot.
Vec3 giants_swim_direction(const Vec3& manta, const Vec3& whale);
// The swimmer's height below the manta, but never closer than 2.2 m to the
// sea floor and never above -4.2 m when the floor allows.
float giants_swim_height(float manta_y, float floor_y);

}  // namespace tw
