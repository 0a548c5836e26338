#pragma once
// Optional blocks of flag bits 3-7 (pets, mounts, hotbar, viewer masks and
// value) and the region and viewer scalars of the world snapshot. An absent
// block means empty or zero on the sender's side; the decoder then leaves
// the fields as they were.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr int kHotbarSlotCount = 9;
constexpr size_t kMaxGroundPetRoamers = 48;
constexpr size_t kMaxSkeletalMounts = 16;
constexpr uint8_t kPetSpeciesCount = 6;

using PetSpecies = uint8_t;  // 0-5; a stored value above 5 reads as the Ribcage Cat
constexpr PetSpecies kPetTombSpider = 0, kPetCryptMouse = 1, kPetWharfRat = 2, kPetRibcageCat = 3,
                     kPetPirateParrot = 4, kPetGraveyardRaven = 5;
// The species a stored byte names (values above 5 read as 3).
constexpr PetSpecies pet_species_of(uint8_t v) { return v < kPetSpeciesCount ? v : kPetRibcageCat; }

// "Tomb Spider" ... "Graveyard Raven"; "Crypt Familiar" for any other value.
inline const char* pet_species_display_name(uint8_t species) {
    constexpr const char* kNames[kPetSpeciesCount] = {"Tomb Spider", "Crypt Mouse",   "Wharf Rat",
                                                      "Ribcage Cat", "Pirate Parrot", "Graveyard Raven"};
    return species < kPetSpeciesCount ? kNames[species] : "Crypt Familiar";
}
constexpr uint8_t kPetStateCount = 9;
constexpr uint8_t kPetModeCount = 7;
constexpr uint16_t kViewerMaskBits = 0x10F;
constexpr uint32_t kViewerFlagBits = 0x7FFF;

// A pet roaming on the ground (52 bytes on the wire). The client blends it
// only with the roamer of the same id in the previous snapshot, within 8 m.
struct GroundPetRoamerNet {
    uint16_t id = 0;              // 1000 + 32 x (owner id mod 32) + index in the owner's menagerie
    uint64_t owner_id = 0;        // owner's player id
    uint64_t parent_ship_id = 0;  // ship whose deck frame the position is in, 0 world frame
    uint8_t species = 0;          // PetSpecies, 0-5: one of six sculpted bodies
    uint8_t pet_state = 0;        // 0-8; 0 follows its owner, others meeting behaviours
    uint8_t pet_mode = 0;         // 0-6, carried
    uint8_t variant_flags = 0;    // bit 0 alternative body (with state 4), bit 2 friendly meeting
    uint16_t pet_word = 0;        // 0 while roaming
    Vec3 position{};              // metres
    Vec3 velocity{};              // metres per second (x, vertical, z)
    float heading = 0.0f;         // radians, -pi..pi
    bool operator==(const GroundPetRoamerNet&) const = default;
};

// A skeletal mount (67 bytes on the wire).
struct SkeletalMountNet {
    uint64_t mount_id = 0;      // entity id
    uint64_t rider_id = 0;      // entity id of the rider, 0 none
    uint64_t mount_word = 0;    // carried unchanged
    Vec3 position{};            // world metres
    Vec3 velocity{};            // metres per second (x, vertical, z)
    float yaw = 0.0f;           // body heading, radians, -pi..pi
    float lean = 0.0f;          // radians
    float gait_phase = 0.0f;    // wraps by 1000
    float mount_value = 0.0f;   // carried unchanged (180 when summoned)
    uint8_t jump_charge = 0;    // 0-255, full after 0.38 s grounded; 0 airborne
    uint8_t motion_timer = 0;   // countdown of a 0.65 s motion, 255 at its start
    uint8_t mount_flags = 0;    // bit 0 grounded, 1 road sprint, 2 timed motion, 4 jump, 5-6 runs riderless
    bool operator==(const SkeletalMountNet&) const = default;
};

struct SnapshotPetsViewerBlock {
    std::vector<GroundPetRoamerNet> pet_roamers;  // at most 48 sent
    std::vector<SkeletalMountNet> mounts;         // at most 16 sent
    std::array<InventoryItem, kHotbarSlotCount> hotbar{};
    uint16_t viewer_mask = 0;     // bits 0x10F
    uint32_t viewer_flags = 0;    // bits 0x7FFF
    uint32_t viewer_value = 0;    // the viewer's wallet gold
    uint16_t hub_value = 0;
    uint8_t status_bits = 0;
    uint8_t region_byte_a = 0;
    uint8_t region_toggle = 0;    // 0 or 1
    uint8_t region_byte_b = 0;
    uint8_t region_byte_c = 0;
    uint8_t region_mode = 0;      // 0-2
    uint8_t region_level = 0;     // 0-3
    uint8_t region_byte_d = 0;
    uint8_t region_byte_e = 0;
    float region_value = 0.0f;
    uint8_t region_byte_f = 0;
    bool operator==(const SnapshotPetsViewerBlock&) const = default;
};

// Bits 3-7 of the optional-blocks byte, from the contents of these blocks.
uint8_t pets_viewer_optional_bits(const WorldSnapshotMsg& m);
// The blocks that bits 3-7 announce, then the scalars.
void write_pets_viewer_blocks(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_pets_viewer_blocks(ByteReader& r, uint8_t optional_blocks, WorldSnapshotMsg& m);

}  // namespace tw
