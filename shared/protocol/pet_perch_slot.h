// One of a warrior's four pet perches as the region's pet simulation packs
// it into the warrior's record and the client draws it.
#pragma once

#include "shared/protocol/snapshot_pets_viewer.h"

#include <cstdint>

namespace tw {

// The perch sockets of a warrior; the skull socket sits in the skull's frame,
// the other three in the ribcage's.
using PetPerchSocket = uint8_t;
constexpr PetPerchSocket kPerchSocketSkull = 0;
constexpr PetPerchSocket kPerchSocketLeftShoulder = 1;
constexpr PetPerchSocket kPerchSocketRightShoulder = 2;
constexpr PetPerchSocket kPerchSocketRibcage = 3;
constexpr int kPetPerchSocketCount = 4;

// One perch socket: the first byte holds the species (bits 0-2; 6 or 7 is
// empty), present (8), a fight near (16), a grudge near (32) and a friend
// near (64); the second the greeting's reaction marker (bits 0-2) and the
// pet's activity code (bits 3-7).
constexpr uint8_t kPerchEmpty = 7;
constexpr uint8_t kPerchSpeciesMask = 0x07;
constexpr uint8_t kPerchEmptyBits = 0x06;
constexpr uint8_t kPerchPresent = 8;
constexpr uint8_t kPerchFightNear = 16;
constexpr uint8_t kPerchGrudgeNear = 32;
constexpr uint8_t kPerchFriendNear = 64;
constexpr uint8_t kPerchReactionMask = 0x07;
constexpr uint8_t kPerchActivityShift = 3;

struct PackedPerchSlot {
    uint8_t first = kPerchEmpty;
    uint8_t second = 0;
    bool operator==(const PackedPerchSlot&) const = default;
};

// True when the socket's first byte holds a pet.
constexpr bool perch_holds_pet(uint8_t first) { return (first & kPerchEmptyBits) != kPerchEmptyBits; }
constexpr PetSpecies perch_species(PackedPerchSlot s) { return static_cast<PetSpecies>(s.first & kPerchSpeciesMask); }
// The pet's activity code (0-31), which picks its pose on the perch.
constexpr uint8_t perch_activity(PackedPerchSlot s) { return static_cast<uint8_t>(s.second >> kPerchActivityShift); }

}  // namespace tw
