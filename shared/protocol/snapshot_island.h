#pragma once
// Personal-island section of the world snapshot.
// Interim form of the personal-island section: carries no island yet and
// always sends the presence byte 0; replaced when that section is built.
#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

struct SnapshotIslandBlock {
    bool operator==(const SnapshotIslandBlock&) const = default;
};

void write_island_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_island_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
