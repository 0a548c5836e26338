#pragma once
// Rope, slick, strut and crew section of the world snapshot; it opens the
// snapshot's tail (read only while bytes remain).
// Interim form of the rope, slick, strut and crew section: sends empty lists
// and the intensity byte; replaced when that section is built.
#include <cstdint>

#include "shared/protocol/snapshot_io.h"

namespace tw {

struct WorldSnapshotMsg;

struct SnapshotRopesCrewBlock {
    uint8_t intensity = 0;  // round(255 x clamp(v, 0, 1))
    bool operator==(const SnapshotRopesCrewBlock&) const = default;
};

void write_ropes_crew_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_ropes_crew_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
