// Loose props: what the snapshot lists as lying loose in the world, drawn by
// MeshBatch::add_loose_prop. The kinds and the rules callers and tests share.
#pragma once

#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"

#include <cstdint>

namespace tw {

// Prop kinds with a build of their own; the rest are weapons (see
// loose_prop_weapon) and kinds above the last read as loose bones.
enum class LoosePropKind : uint8_t {
    LooseBone = 0,
    Skull = 1,
    Jaw = 2,
    RoundShield = 3,
    Ribcage = 7,
    Helmet = 8,
    IronPlate = 9,
    Grimoire = 14,
    SoulLantern = 15,
    LinenVestment = 16,
    PoleBanner = 17,
    LootCrate = 18,
    RedSkull = 19,
    SupplyCrate = 20,
    ReagentPouch = 27,
    Quiver = 31,
    FloppingCreature = 37,
    CannonShot = 40,
};
constexpr uint8_t kLooseKindBurning = 0x01;   // flags bit 0: a burning skull
constexpr int kLooseShotShift = 1;             // flags bits 1-2: the cannon shot's type
constexpr uint8_t kLooseShotMask = 0x03;
constexpr uint8_t kLooseShotBar = 2;
constexpr uint8_t kLooseShotHeated = 3;

// The weapon kind a dropped-weapon prop shows, or -1 for other kinds.
int loose_prop_weapon(uint8_t kind);

// The bone a loose bone shows, from its half extents' length / width.
BoneId loose_bone_of(const Vec3& half_extents);

// Bone tint of loose bones.
constexpr Vec3 kLooseBoneTint{0.85f, 0.80f, 0.69f};

}  // namespace tw
