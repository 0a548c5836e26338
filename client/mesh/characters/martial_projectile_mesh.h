// The projectiles of the martial weapons and spells: element blades, the
// thrown blazing skull, shards, bone darts and bolts, lances, gusts, arrows,
// sling shot and cannon shot, each behind its trail.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_projectiles_fire.h"

#include <cstdint>

namespace tw::vfx {

// Projectile kinds with a look of their own here.
enum MartialProjectileKind : uint8_t {
    kProjElementBlade = 5,
    kProjBlazingSkull = 6,
    kProjShard = 7,
    kProjBoneDart = 8,
    kProjLance = 9,
    kProjBoneBolt = 10,
    kProjGust = 11,
    kProjBroadheadArrow = 12,
    kProjBodkinArrow = 13,
    kProjPitchArrow = 14,
    kProjLeadGlans = 15,
    kProjRiverStone = 16,
    kProjClayBulb = 17,
    kProjSkullShot = 18,
    kProjRoundShot = 19,
    kProjBarShot = 20,
    kProjHeatedShot = 21,
};
constexpr uint8_t kProjNoTrailKind = 4;  // the grappling hook

// Flag bits of the projectile record.
constexpr uint8_t kProjFlagHalo = 1u << 0;       // the pale halo of the sling and skull shots
constexpr uint8_t kProjFlagBurning = 1u << 1;
constexpr uint8_t kProjFlagLongArrow = 1u << 3;
constexpr uint8_t kProjFlagSplinter = 1u << 7;  // an arrow carrying a bone splinter

// The trail count travels in the record's `tier` byte. Draws the trail of
// every kind but the hook, then the projectile itself; true when it drew
// the projectile (kinds 5-21).
bool add_martial_projectile_vfx(MeshBatch& batch, const ProjectileNet& projectile, float age);

}  // namespace tw::vfx
