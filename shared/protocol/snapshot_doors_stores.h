#pragma once
// Door, intake, vault and armory-stand section of the world snapshot: the
// swing angles of the region's first four hinged doors, and for the viewer
// alone the intake, the vault and the five armory stands (saved builds).
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr int kSnapshotDoorCount = 4;
constexpr int kIntakeSlotCount = 10;
constexpr size_t kMaxVaultItems = 64;
constexpr int kArmoryStandCount = 5;
constexpr int kBuildBoneCount = 12;
constexpr int kBuildSlotCount = 9;
constexpr int kStandNameCapacity = 24;  // bytes, NUL included: at most 23 characters
constexpr uint8_t kOffhandKindCount = 5;
constexpr uint8_t kBoneArmorKindCount = 5;

// A saved build: one armory stand, or the build of a custom class
// (36 to 59 bytes on the wire). Field names follow the backend's records.
struct SavedBuildConfig {
    uint8_t has_build = 0;                          // not 0 when the stand holds a build
    WeaponKind mainWeapon = 0;                      // 0-23
    uint8_t offhand = 0;                            // 0 none, 1-4
    ElementKind spellElement = 0;                   // 0-3
    WeaponKind beltSidearm = kNoWeapon;             // 0-23, 24 none
    uint8_t boneArmor[kBuildBoneCount] = {};        // armour kind 0-4 per bone
    uint16_t slotItemDefIds[kBuildSlotCount] = {};  // item definitions of the nine action slots
    char standName[kStandNameCapacity] = {};
    bool operator==(const SavedBuildConfig&) const = default;
};

// Bytes of a saved build ahead of its name, and its longest wire form.
constexpr size_t kSavedBuildFixedBytes = 35;
constexpr size_t kSavedBuildMaxBytes = kSavedBuildFixedBytes + kStandNameCapacity;

struct SnapshotDoorsStoresBlock {
    float door_angles[kSnapshotDoorCount] = {};  // radians, one byte each on the wire (angle_to_byte)
    uint8_t door_flags = 0;                      // bits 0-3, per-viewer door flags
    std::array<InventoryItem, kIntakeSlotCount> intake{};
    // Not 0: the vault and the armory stands travel. 0: the decoder leaves
    // them as they were (the hub sends them every 6th tick and on change).
    uint8_t vault_included = 0;
    std::vector<InventoryItem> vault;            // at most 64 sent
    std::array<SavedBuildConfig, kArmoryStandCount> armory_stands{};
    bool operator==(const SnapshotDoorsStoresBlock&) const = default;
};

// The fixed part of a saved build (everything but the name).
inline void put_saved_build_fixed(RawPut& cursor, const SavedBuildConfig& b) {
    RawPut w = cursor;  // local: see RawPut
    w.u8(b.has_build);
    w.u8(b.mainWeapon);
    w.u8(b.offhand);
    w.u8(b.spellElement);
    w.u8(b.beltSidearm);
    w.bytes(b.boneArmor, kBuildBoneCount);
    for (uint16_t id : b.slotItemDefIds) w.u16(id);
    cursor = w;
}

// Folds every kind byte into range; never refuses.
template <class R>
bool get_saved_build_fixed(R& r, SavedBuildConfig& b) {
    b.has_build = r.u8();
    b.mainWeapon = static_cast<WeaponKind>(r.u8() % kWeaponKindCount);
    b.offhand = static_cast<uint8_t>(r.u8() % kOffhandKindCount);
    b.spellElement = static_cast<ElementKind>(r.u8() & 3u);
    const uint8_t sidearm = r.u8();
    b.beltSidearm = sidearm < kNoWeapon ? sidearm : kNoWeapon;
    for (uint8_t& a : b.boneArmor) a = static_cast<uint8_t>(r.u8() % kBoneArmorKindCount);
    for (uint16_t& id : b.slotItemDefIds) id = r.u16();
    return true;
}

void write_doors_stores_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_doors_stores_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
