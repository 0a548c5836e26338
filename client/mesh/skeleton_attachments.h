// What a warrior carries or shows besides its bones, armour and held items,
// appended by the body routine in two groups: the first after the vanity
// cosmetics (the hip lantern and the wormhole sack), the second after the
// off-hand item (the carried cannon shot and the grapple with its coil).
// Everything lands before the body's budget check, so a warrior that does
// not fit is rolled back with its attachments.
#pragma once

#include "client/mesh/mesh_batch.h"
#include "client/mesh/skeleton_body.h"

namespace tw {

// Combat phase in which the warrior climbs into the wormhole sack.
constexpr CombatPhase kSackPhase = static_cast<CombatPhase>(17);
// The sack grows over this many seconds of the phase.
constexpr float kSackHearthChannelS = 4.5f;
// Carried cannon shot kinds.
constexpr uint8_t kShotNone = 0, kShotIronCannonball = 1, kShotChainShot = 2, kShotPitchFirePot = 3;
// Grapple-whirl byte: 0 stowed, 1 out and hanging, 2-255 whirling.
constexpr uint8_t kGrappleStowed = 0, kGrappleHanging = 1;

template <class Batch>
void emit_attachments_before_weapon(Batch& batch, const SkeletonBodyInputs& in, bool hip_lantern);
template <class Batch>
void emit_attachments_after_offhand(Batch& batch, const SkeletonBodyInputs& in);

}  // namespace tw
