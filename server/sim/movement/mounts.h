#pragma once
// Constants of the region's mounts and the steed record's fields under the
// names the whistle uses.
#include <cstddef>
#include <cstdint>

#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

namespace mount_fields {
// The player a steed belongs to; 0 for the arena's fixed steeds.
inline uint64_t& owner_player_id(SkeletalMountNet& m) { return m.mount_word; }
inline uint64_t owner_player_id(const SkeletalMountNet& m) { return m.mount_word; }
// Must be above 0 for the steed to be ridden.
inline float& vigor(SkeletalMountNet& m) { return m.mount_value; }
// Appearance timer, counted down by the steed rules.
inline uint8_t& appear_u8(SkeletalMountNet& m) { return m.motion_timer; }
}  // namespace mount_fields

// mount_flags bits of the whistle.
inline constexpr uint8_t kMountAppearing = 1u << 2;
inline constexpr uint8_t kMountKept = 1u << 3;      // never recycled by the whistle
inline constexpr uint8_t kMountArriving = 1u << 5;  // running in to its owner
inline constexpr uint8_t kMountSentAway = 1u << 6;

// The region's steed list never grows past this.
inline constexpr size_t kMaxSteeds = 16;

inline constexpr float kSummonedVigor = 180.0f;
inline constexpr uint8_t kAppearTimer = 220;
inline constexpr float kRunInSpeed_mps = 10.62f;
inline constexpr float kSendAwaySpeed_mps = 9.676f;
inline constexpr float kSendAwayReach_m = 12.0f;

// The interact key mounts a free steed whose feet are within this reach (3-D).
inline constexpr float kMountReach_m = 3.5f;

// A dismount sets the rider this far to the steed's left, at most
// kDismountMaxDrop_m below its feet, with this share of its velocity.
inline constexpr float kDismountSide_m = 1.15f;
inline constexpr float kDismountMaxDrop_m = 0.5f;
inline constexpr float kDismountKeepVelocity = 0.65f;

// The steed's capsule: two centres above its feet and a radius.
inline constexpr float kSteedCapsuleLow_m = 0.56f;
inline constexpr float kSteedCapsuleHigh_m = 1.85f;
inline constexpr float kSteedCapsuleRadius_m = 0.52f;

}  // namespace tw
