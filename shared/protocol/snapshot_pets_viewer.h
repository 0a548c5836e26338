#pragma once
// Optional blocks of flag bits 3-7 (pets, mounts, hotbar, viewer masks and
// value) and the region and viewer scalars of the world snapshot.
// Interim form of the pets and viewer blocks: sends no pets or mounts but
// carries the hotbar, the viewer masks and value and the scalars; replaced
// when that section is built.
#include <array>
#include <cstdint>

#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr int kHotbarSlotCount = 9;

struct SnapshotPetsViewerBlock {
    std::array<InventoryItem, kHotbarSlotCount> hotbar{};
    uint16_t viewer_mask = 0;     // bits 0x10F
    uint32_t viewer_flags = 0;    // bits 0x7FFF
    uint32_t viewer_value = 0;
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
