// Door, intake, vault and armory-stand section of the world snapshot.
// Interim form of the doors and stores section: door bytes and intake,
// vault_included always 0; replaced when that section is built.
#include "shared/protocol/world_snapshot.h"

namespace tw {

void write_doors_stores_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    RawPut c = w.claim(5 + kIntakeSlotCount * kItemWireBytes + 1);
    for (float a : m.door_angles) c.i8(angle_to_byte(a));
    c.u8(m.door_flags);
    for (const InventoryItem& it : m.intake) c.item(it);
    c.u8(0);  // vault_included
    w.commit(c);
}

SectionRead read_doors_stores_section(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < 5) return SectionRead::Refuse;
    for (float& a : m.door_angles) a = byte_to_angle(r.i8());
    m.door_flags = r.u8();
    if (r.remaining() == 0) return SectionRead::End;
    read_fixed_records<kItemWireBytes>(r, m.intake.data(), m.intake.size(), [](auto& c, InventoryItem& it) {
        get_item_folded(c, it);
        return true;
    });
    const uint8_t vault_included = r.u8();
    return vault_included == 0 ? SectionRead::Continue : SectionRead::Refuse;  // vault not readable yet
}

}  // namespace tw
