#pragma once
// Door, intake, vault and armory-stand section of the world snapshot.
// Interim form of the doors and stores section: carries the door bytes and
// the intake, always sends vault_included 0; replaced when that section is
// built.
#include <array>
#include <cstdint>

#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr int kIntakeSlotCount = 10;

struct SnapshotDoorsStoresBlock {
    float door_angles[4] = {};   // radians, one byte each on the wire
    uint8_t door_flags = 0;      // bits 0-3, per-viewer door flags
    std::array<InventoryItem, kIntakeSlotCount> intake{};
    bool operator==(const SnapshotDoorsStoresBlock&) const = default;
};

void write_doors_stores_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_doors_stores_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
