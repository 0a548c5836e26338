// Personal-island section of the world snapshot.
// Interim form of the personal-island section: the presence byte only;
// replaced when that section is built.
#include "shared/protocol/world_snapshot.h"

namespace tw {

void write_island_section(SnapWriter& w, const WorldSnapshotMsg&) { w.u8(0); }

// Part of the group the trap gate opened. An island present on the wire
// cannot be read yet, so it is refused rather than misread.
SectionRead read_island_section(ByteReader& r, WorldSnapshotMsg&) {
    const uint8_t has_personal_island = r.u8();
    return has_personal_island == 0 ? SectionRead::Continue : SectionRead::Refuse;
}

}  // namespace tw
