#pragma once
// Projectiles and temporary barriers of a region: the record's kinds and
// flags, the fixed-point crossing position, launching under the region's
// caps, the hand-off at pod borders and its import on the receiving pod.
// The per-tick pass is ArenaSim::step_projectiles_and_barriers().
#include <cstddef>
#include <cstdint>

#include "server/mesh/world_pos_mm10.h"
#include "server/sim/core/arena_sim.h"
#include "shared/martial/martial_geometry.h"

namespace tw {

// Kinds the pass gives rules of their own; every value of 22 or more flies
// as the general family.
enum class ProjectileKind : uint8_t {
    Bolt = 0,
    DousingBolt = 2,
    GrapplingHook = 4,
    FireBolt = 5,
    FireBomb = 6,
    ChainBolt = 9,
    ReturningLimb = 10,
    MendingBolt = 11,
    Arrow = 12,
    BroadheadArrow = 13,
    FireArrow = 14,
    WhistleArrow = 15,
    BodkinArrow = 16,
    TarStone = 17,
    HeavyStone = 18,
    RoundShot = 19,
    ChainShot = 20,
    IncendiaryShot = 21,
};


// flags bits.
inline constexpr uint8_t kProjBurning = 0x02;
inline constexpr uint8_t kProjSkipped = 0x04;
inline constexpr uint8_t kProjHeavy = 0x08;
inline constexpr uint8_t kProjWhistled = 0x20;
inline constexpr uint8_t kProjMaySkip = 0x40;
inline constexpr uint8_t kProjCarriesLimb = 0x80;

inline constexpr uint8_t kMaxDeflections = 250;

// The barrier kind that charges the absorb pools of those inside it.
inline constexpr uint8_t kBarrierWard = 1;

// Caps of the region's lists; a launch past either drops the owner's oldest
// (or, when the owner has none, the region's oldest).
inline constexpr size_t kMaxRegionProjectiles = 768;
inline constexpr size_t kMaxOwnerProjectiles = 64;
inline constexpr size_t kMaxRegionBarriers = 64;
inline constexpr size_t kMaxOwnerBarriers = 8;

// What a local launch can produce; a hand-off from another pod is held to it.
inline constexpr float kMaxProjectileDamage = 200.0f;
inline constexpr float kMaxProjectileSpeed_mps = 120.0f;
inline constexpr float kMaxProjectileLife_s = 12.0f;
inline constexpr float kMaxProjectileRadius_m = 1.5f;
inline constexpr float kMaxProjectileGravity = 40.0f;
inline constexpr float kMaxProjectileCurve = 6.0f;
inline constexpr float kMaxProjectileWindFactor = 4.0f;
inline constexpr float kMinImportedLife_s = 0.05f;

enum class ProjectileFamily : uint8_t { General, Hook, Mending, ReturningLimb, Cannon, Martial };
ProjectileFamily projectile_family(uint8_t kind);

// Appends a projectile under the caps. A zero id takes a fresh entity id.
// False (nothing changed) when a field is not finite or the kind's numbers
// are out of range.
bool launch_projectile(ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
// Appends a barrier under the same caps rule (owner = b.owner_id).
bool spawn_temp_barrier(ArenaSim& sim, const ArenaSim::TempBarrierSlot& b);
// Writes the barrier's seconds left into its record (the snapshot's 32-bit value).
void carry_barrier_seconds(ArenaSim::TempBarrierSlot& b);

// The owner as the hit rules judge it: the state in owner_slot while that
// slot is occupied and still holds owner_id, else the stored copy.
const CombatantState& projectile_owner_state(const ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
// owner_slot when it is live (occupied, holds owner_id), else -1.
int live_owner_slot(const ArenaSim& sim, const ArenaSim::ProjectileSlot& p);

// A hand-off from another pod: refused when its id is already here, its
// fields are not finite or its kind never crosses; damage, speed, life and
// the shape numbers are held to what a local launch could produce.
bool import_handed_off_projectile(ArenaSim& sim, const ProjectileHandoffMsg& h, const char** reason);
// The projectile's fields as a hand-off carries them (position and pods aside).
void projectile_to_handoff(const ArenaSim::ProjectileSlot& p, ProjectileHandoffMsg& h);


}  // namespace tw
