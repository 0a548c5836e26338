// One of a warrior's four pet perches as the server's pet simulation packs
// it for the client: which pet sits there, its mood and its pose.
#pragma once

#include "shared/protocol/snapshot_pets_viewer.h"

#include <cstdint>

namespace tw {

// The perch sockets of a warrior; the skull socket sits in the skull's frame,
// the other three in the ribcage's.
enum class PetPerchSocket : uint8_t {
    Skull = 0,
    LeftShoulder = 1,
    RightShoulder = 2,
    Ribcage = 3,
};
constexpr int kPetPerchSocketCount = 4;

// Two bytes per socket.
struct PackedPerchSlot {
    uint8_t pet = 0x07;  // bits 0-2 species (6 or 7: empty), 3 present, 4 threat near, 5 disliked player near
    uint8_t pose = 0;    // bits 3-7 the pose value 0-31
    bool operator==(const PackedPerchSlot&) const = default;
};

constexpr uint8_t kPerchSpeciesMask = 0x07;
constexpr uint8_t kPerchEmptyBits = 0x06;  // both set: no pet on the socket
constexpr uint8_t kPerchEmptySpecies = 7;  // what the server writes for an empty socket
constexpr uint8_t kPerchPresentBit = 0x08;
constexpr uint8_t kPerchThreatBit = 0x10;    // a threatening creature is near the owner
constexpr uint8_t kPerchDislikedBit = 0x20;  // a disliked player is within 10 m
constexpr int kPerchPoseShift = 3;

constexpr bool perch_empty(PackedPerchSlot s) { return (s.pet & kPerchEmptyBits) == kPerchEmptyBits; }
constexpr PetSpecies perch_species(PackedPerchSlot s) { return static_cast<PetSpecies>(s.pet & kPerchSpeciesMask); }
constexpr uint8_t perch_pose(PackedPerchSlot s) { return static_cast<uint8_t>(s.pose >> kPerchPoseShift); }

}  // namespace tw
