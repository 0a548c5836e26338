// Where a perched pet sits on its socket's bone, with its small idle motion.
// A pure function of the socket, the packed slot and a clock; the caller
// draws the pet's sculpt at bone frame x (offset x body scale, rotation) and
// scale body scale x the result's scale.
#pragma once

#include "shared/base/math.h"
#include "shared/protocol/pet_perch_slot.h"

namespace tw {

struct PerchAttachment {
    Vec3 offset{};      // in the socket bone's frame, metres at body scale 1
    Quat rot{};         // in that frame
    float scale = 1.0f;
    bool extra_piece = false;  // also draw the rib cobweb in the bone's own frame
};

// Pose values the perch reads.
constexpr uint8_t kPerchPoseTwitch = 1;    // the skull spider's legs twitch
constexpr uint8_t kPerchPoseLookAt = 2;    // the skull mouse turns its head to `turn`
constexpr uint8_t kPerchPoseFlap = 5;      // a shoulder pet lifts and flaps

// t: the warrior's animation clock, seconds; turn: radians (callers pass 0).
PerchAttachment evaluate_perch_attachment(PetPerchSocket socket, PackedPerchSlot slot, float t, float turn);

}  // namespace tw
