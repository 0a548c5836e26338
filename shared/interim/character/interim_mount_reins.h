#pragma once
// Interim form of the islands subsystem's rein rules for a ridden steed (the
// steed's own gait is ladders_mounts.h): what a rein pull, a rein turn and a
// spur do to the rider's steed controls. The rules match the client's riding
// prediction, so a rider's predicted steed and the region's agree. Replaced
// when that subsystem builds its own.
#include <cstdint>

#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

// What the rider's hands (or sticks) ask of the steed this tick.
struct MountReins {
    float pull = 0.0f;        // 0 slack .. 1 hauled back
    float turn = 0.0f;        // -1 left .. 1 right
    bool spur = false;        // a fresh kick: full throttle when already going forward
    bool spur_held = false;   // tracked hands only: reins raised as a spur
};

// Pulls of more than this much drop the gallop; from kReinRearPull on a
// grounded steed at kReinRearSpeed_mps or faster rears and loses most of its pace.
inline constexpr float kReinSlackPull = 0.08f;
inline constexpr float kReinRearPull = 0.72f;
inline constexpr float kReinRearSpeed_mps = 5.5f;
inline constexpr float kReinRearKeepSpeed = 0.35f;
// A spur only kicks a steed that is already asked forward this much.
inline constexpr float kReinSpurMinThrottle = 0.15f;

// Rewrites the rider's controls for the steed by the reins: move_x becomes
// the rein turn; a pull drops the gallop bit of buttons and may rear the
// steed; a spur raises move_z to full. Non-finite pull or turn reads 0.
void apply_mount_rein_controls(SkeletalMountNet& steed, float pull, float turn, bool spur, float& move_x,
                               float& move_z, uint16_t& buttons);

}  // namespace tw
