#pragma once
// What the reins do to a ridden steed's controls this tick: a rein steer
// stronger than the stick turns the steed, a pull holds it back and drops the
// gallop (a hard pull at speed on the ground stops it short), a release
// drives it on at a gallop. Shared by the region and the rider's prediction.
#include <cstdint>

#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

inline constexpr float kReinSlackPull = 0.08f;      // pulls above this hold the steed back
inline constexpr float kReinStopPull = 0.72f;       // a hard pull
inline constexpr float kReinStopSpeed_mps = 5.5f;   // ... at this pace or more
inline constexpr float kReinStopKeepSpeed = 0.35f;  // the share of the pace a stop keeps
inline constexpr uint8_t kReinStopCountdown = 215;  // the settle countdown a stop starts

// Edits the rider's sideways axis, forward axis and button bits (bit 0 the
// gallop) and the steed itself. Non-finite steer or pull reads 0.
void apply_mount_rein_controls(SkeletalMountNet& mount, float steer, float pull, bool release, float& side_axis,
                               float& forward_axis, uint16_t& buttons);

}  // namespace tw
