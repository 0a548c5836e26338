#pragma once
// Constants and kinds every part of a region's simulation shares: the
// time step, the slot counts, collision categories, dispositions and
// archetypes, loose-prop limits and the interaction handlers.
#include <cstddef>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

// The one time step of every sub-step and per-slot timer: 1/60 s as a float.
inline constexpr float kRegionDt = 0.016666668f;
inline constexpr int kRegionPhysicsSubSteps = 4;
inline constexpr Vec3 kRegionGravity{0.0f, -15.0f, 0.0f};

// Slots 0..95 hold combatants; 96 is the pod mesh's scratch attacker, seen
// only by the lookups that scan all 97.
inline constexpr int kRegionSlotCount = 97;
inline constexpr int kCombatantSlotCount = 96;
inline constexpr int kScratchSlot = 96;
// A slot's seconds since its last blow, and since it last struck one, read
// this for "long ago" (a fresh slot's, and their cap).
inline constexpr float kLongAgo_s = 999.0f;

inline constexpr uint64_t kHubWorldSeed = kHubSeed;
inline constexpr uint64_t kFirstEntityId = 1;
// The hub's guide for newcomers, known by this name.
inline constexpr const char* kGuideName = "Risen Ferryman";

// Collision categories and masks of the region's bodies and queries.
inline constexpr uint64_t kCategoryStatic = 1;
inline constexpr uint64_t kCategoryBone = 2;
inline constexpr uint64_t kCategoryProp = 4;
inline constexpr uint64_t kCategoryQuery = 8;
inline constexpr uint64_t kMaskStatic = 13;   // props, queries, static
inline constexpr uint64_t kMaskBone = 12;     // props, queries
inline constexpr uint64_t kMaskProp = 7;      // static, bones, props
inline constexpr uint64_t kMaskQuery = 1;     // static only

// Disposition of a non-player combatant (slot field `disposition`).
enum class NpcDisposition : uint8_t { Friendly = 0, Neutral = 1, Hostile = 2 };

// Raid boss kinds; any other value is treated as Talos.
enum class RaidBossKind : uint8_t { Talos = 0, BoneHydra = 1, LichEmperor = 2 };

// Loose props kept at once; the oldest goes first.
inline constexpr size_t kMaxLooseProps = 72;
// Kind of a loose prop (severed bone, weapon, skull, brand...), 0-40.
using PropKind = uint8_t;
inline constexpr PropKind kPropBurningBrand = 1;
// Severed bones (limb 0, skull 1, jaw 2) and a dropped bundle of arrows.
inline constexpr PropKind kPropSeveredLimb = 0;
inline constexpr PropKind kPropSeveredSkull = 1;
inline constexpr PropKind kPropSeveredJaw = 2;
inline constexpr PropKind kPropArrowBundle = 31;
inline constexpr uint8_t kNoBone = 12;
// The box a severed limb would ride in, as every projectile starts before it
// carries anything (half extents, metres).
inline constexpr Vec3 kRestingLimbHalfExtents_m{0.08f, 0.16f, 0.08f};

// Lifetimes of a loose prop, seconds.
inline constexpr float kPropLifetimeBurning_s = 45.0f;
inline constexpr float kPropLifetimePinned_s = 35.0f;
inline constexpr float kPropLifetime_s = 25.0f;

// A ghost of a neighbouring pod lives while its last-seen tick + 18 >= tick.
inline constexpr uint32_t kGhostLifetimeTicks = 18;

}  // namespace tw
