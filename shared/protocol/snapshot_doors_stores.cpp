// Wire form of the snapshot's door, intake, vault and armory-stand section
// (sections 28 to 31).
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// Four angle bytes and the flags byte make 5, the least the reader accepts for this section.
constexpr size_t kDoorBytes = kSnapshotDoorCount + 1;

}  // namespace

void write_doors_stores_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    RawPut c = w.claim(kDoorBytes + kIntakeSlotCount * kItemWireBytes + 1);
    for (float a : m.door_angles) c.i8(angle_to_byte(a));
    c.u8(m.door_flags);
    for (const InventoryItem& it : m.intake) c.item(it);
    c.u8(m.vault_included);
    w.commit(c);
    // The reader stops at this same zero byte, so nothing of the vault or the stands may be
    // written after it.
    if (m.vault_included == 0) return;
    write_records<uint16_t, kItemWireBytes>(w, m.vault, kMaxVaultItems, [](RawPut& p, const InventoryItem& it) { p.item(it); });
    // Names vary in length, so the claim covers the longest form, 5 stands of 59 bytes or 295. The
    // cursor given to commit may stand short of that.
    RawPut s = w.claim(kArmoryStandCount * kSavedBuildMaxBytes);
    for (const SavedBuildConfig& b : m.armory_stands) {
        put_saved_build_fixed(s, b);
        s.fixed_cstr(b.standName, kStandNameCapacity);
    }
    w.commit(s);
}

SectionRead read_doors_stores_section(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kDoorBytes) return SectionRead::Refuse;
    for (float& a : m.door_angles) a = byte_to_angle(r.i8());
    m.door_flags = r.u8();
    // A message may stop after the doors: exactly 5 bytes end it here with intake, vault and
    // stands untouched, while 4 are refused above.
    if (r.remaining() == 0) return SectionRead::End;
    read_fixed_records<kItemWireBytes>(r, m.intake.data(), m.intake.size(), [](auto& c, InventoryItem& it) {
        get_item_folded(c, it);
        return true;
    });
    m.vault_included = r.u8();
    if (m.vault_included == 0) return SectionRead::Continue;
    if (!read_fixed_list<kItemWireBytes>(r, m.vault, kMaxVaultItems, [](auto& c, InventoryItem& it) {
            get_item_folded(c, it);
            return true;
        }))
        return SectionRead::Refuse;
    // A stand is 35 fixed bytes, then a name of its own length, which the second callback takes
    // straight from the reader.
    read_tailed_records<kSavedBuildFixedBytes>(
        r, m.armory_stands.data(), m.armory_stands.size(),
        [](auto& c, SavedBuildConfig& b) { return get_saved_build_fixed(c, b); },
        [](ByteReader& br, SavedBuildConfig& b) { br.fixed(b.standName, kStandNameCapacity); });
    return SectionRead::Continue;
}

}  // namespace tw
