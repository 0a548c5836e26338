#pragma once
// Flora blob, grapple and sea-creature section of the world snapshot, with
// the optional-blocks flags byte.
// Interim form of the flora, grapple and sea-creature section: carries the
// flora revision and blob, sends no grapples and none of the three creature
// blocks; replaced when that section is built.
#include <cstdint>
#include <vector>

#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr size_t kMaxFloraBlobBytes = 4096;

struct SnapshotFloraCreaturesBlock {
    uint32_t flora_revision = 0;
    std::vector<uint8_t> flora_blob;  // "FLR1" bytes, at most 4096 sent; empty when not due
    bool operator==(const SnapshotFloraCreaturesBlock&) const = default;
};

void write_flora_creatures_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_flora_creatures_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
