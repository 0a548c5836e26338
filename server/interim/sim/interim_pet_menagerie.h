#pragma once
// Interim form of a player's pet menagerie as the loadout rules use it
// (replaced when the pet feature is built): the four perches, the prime
// spirit's stock and expiry, the daily feeding counter and the starter grant.
#include <array>
#include <cstdint>
#include <vector>

namespace tw {

using PetSpecies = uint8_t;      // 0-5
using PetPerchSocket = uint8_t;  // 0-3

inline constexpr int kPetPerchSocketCount = 4;
// A perch entry's first byte: the low three bits are its state, the species
// (0-5) of the pet sitting there; a state with bits 1 and 2 both set (6, 7)
// holds no pet and never moves between sockets. Bit 3 marks a fed companion.
inline constexpr uint8_t kPerchEmpty = 7;
inline constexpr uint8_t kPerchStateMask = 0x07;
inline constexpr uint8_t kPerchFixedBits = 0x06;

struct PlayerPetMenagerieState {
    // Four entries of two bytes (first byte, second byte), as the state's
    // companion bytes carry them.
    std::array<uint8_t, 2 * kPetPerchSocketCount> perches{kPerchEmpty, 0, kPerchEmpty, 0,
                                                          kPerchEmpty, 0, kPerchEmpty, 0};
    std::vector<uint8_t> roamer_species;  // pets roaming on the ground
    int64_t premium_perch_until_s = 0;    // species 3-5 may perch while this is later than the pet clock
    int64_t prime_spirit_expiry_s = 0;    // Unix seconds
    uint16_t prime_spirit_stock = 0;
    int64_t feeding_day = 0;              // day number of the last crumb feeding
    uint16_t daily_feedings = 0;
    uint8_t starter_granted = 0;          // 1 once the starter familiar was given
};

// True when the perch entry's first byte holds a pet.
inline bool perch_holds_pet(uint8_t first) { return (first & kPerchFixedBits) != kPerchFixedBits; }

}  // namespace tw
