// Wire forms of the snapshot's projectiles, barriers, equipped items and the
// three fire lists (sections 6 to 11), and the fire export quantisations.
#include <cmath>

#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// Each size is the sum of what the matching put function writes: a projectile takes 8 + 8 + 1 + 1
// + 12 + 12 + 4 + 1 + 1 = 48 bytes, a barrier 8 + 1 + 12 + 12 + 4 + 1 = 38. The writer and the
// reader both take the size as a template argument, so a new field means changing the put
// function, the get function and this number together.
constexpr size_t kProjectileBytes = 48;
constexpr size_t kBarrierBytes = 38;
constexpr size_t kFireCellBytes = 10;
constexpr size_t kFelledGroveBytes = 6;
constexpr size_t kStructureFireBytes = 6;

void put_projectile(RawPut& cursor, const ProjectileNet& p) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(p.id);
    w.u64(p.owner_id);
    w.u8(p.element);
    w.u8(p.kind);
    w.vec3(p.pos);
    w.vec3(p.vel);
    w.f32(p.size);
    w.u8(p.tier);
    w.u8(p.flags);
    cursor = w;
}

// False on a kind above 21: the client indexes its projectile tables with it.
template <class R>
bool get_projectile(R& r, ProjectileNet& p) {
    p.id = r.u64();
    p.owner_id = r.u64();
    // The element is folded into 0-3 (a 6 becomes 2), whereas a kind out of range ends the read
    // two lines on; pos and the fields after it then keep their earlier values.
    p.element = static_cast<ElementKind>(r.u8() & 3u);
    p.kind = r.u8();
    if (p.kind >= kProjectileKindCount) return false;
    p.pos = get_vec3(r);
    p.vel = get_vec3(r);
    p.size = r.f32();
    p.tier = r.u8();
    p.flags = r.u8();
    return true;
}

void put_barrier(RawPut& cursor, const TempBarrierNet& b) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(b.id);
    w.u8(b.variant);
    w.vec3(b.pos);
    w.vec3(b.half_extents);
    w.u32(b.extra);
    w.u8(b.kind);
    cursor = w;
}

// Both small fields are masked to two bits, so no byte value makes a barrier fail: variant 7
// arrives as 3, kind 4 as 0. The u32 in extra is not turned into a float here, which keeps its bit
// pattern intact.
template <class R>
bool get_barrier(R& r, TempBarrierNet& b) {
    b.id = r.u64();
    b.variant = static_cast<uint8_t>(r.u8() & 3u);
    b.pos = get_vec3(r);
    b.half_extents = get_vec3(r);
    b.extra = r.u32();
    b.kind = static_cast<uint8_t>(r.u8() & 3u);
    return true;
}

void put_fire_cell(RawPut& cursor, const FireCellNet& f) {
    RawPut w = cursor;  // local: see RawPut
    w.i16(f.cell_x);
    w.i16(f.cell_z);
    w.u8(f.fire_bits);
    w.u8(f.ship_slot);
    w.u32(f.cell_value);
    cursor = w;
}

// Nothing is masked, because fire_cell_bits gives a meaning to all eight bits of fire_bits.
template <class R>
bool get_fire_cell(R& r, FireCellNet& f) {
    f.cell_x = r.i16();
    f.cell_z = r.i16();
    f.fire_bits = r.u8();
    f.ship_slot = r.u8();
    f.cell_value = r.u32();
    return true;
}

void put_grove(RawPut& cursor, const FelledGroveNet& g) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(g.cell);
    w.u32(g.cell_state);
    cursor = w;
}

template <class R>
bool get_grove(R& r, FelledGroveNet& g) {
    g.cell = r.u16();
    g.cell_state = r.u32();
    return true;
}

void put_structure_fire(RawPut& cursor, const StructureFireNet& s) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(s.structure_id);
    w.u8(s.kind);
    w.u8(s.fire_flags);
    w.u8(s.share_pct);
    w.u8(s.level_pct);
    cursor = w;
}

template <class R>
bool get_structure_fire(R& r, StructureFireNet& s) {
    s.structure_id = r.u16();
    // Folded by remainder, not by mask, since three is not a power of two: a 5 becomes 2. The
    // percentages get their ranges from the export functions below, not from this read.
    s.kind = static_cast<uint8_t>(r.u8() % 3u);
    s.fire_flags = r.u8();
    s.share_pct = r.u8();
    s.level_pct = r.u8();
    return true;
}

// round(100 x v) as an int, half away from zero; NaN gives 0, huge values
// saturate instead of overflowing the conversion.
int percent_round(float v) {
    // NaN is the one value unequal to itself. It has to leave here, because converting NaN to an
    // int is undefined.
    if (!(v == v)) return 0;
    const float p = std::round(v * 100.0f);
    // The limits lie far outside 0-100, so the callers' own clamps still work: v = 50 gives 5000,
    // becomes 1000 here and ends as 100 in both callers. Infinities take the same path.
    if (p > 1000.0f) return 1000;
    if (p < -1000.0f) return -1000;
    return static_cast<int>(p);
}

}  // namespace

uint8_t fire_cell_bits(uint8_t burn_state, float intensity, bool on_ship, bool special) {
    float i = intensity;
    if (!(i > 0.0f)) i = 0.0f;  // NaN and negatives
    if (i > 1.0f) i = 1.0f;
    // After the clamp q is 0-15 and fits bits 2-5. Burn state 2 at intensity 0.5 gives round(7.5)
    // = 8, so 8 << 2 | 2 = 34; on a ship that becomes 98, and 226 if it is special too.
    const uint8_t q = static_cast<uint8_t>(std::round(15.0f * i));
    return static_cast<uint8_t>((burn_state & 3u) | (q << 2) | (on_ship ? 64u : 0u) | (special ? 128u : 0u));
}

uint8_t fire_cell_ship_slot(bool on_ship, size_t ship_index) {
    // 0 is kept for "no ship", hence the shift by one: index 0 gives 1 and index 253 gives 254.
    // From index 254 on the slot is 0 even though fire_cell_bits may still set the ship bit, as
    // the two functions work independently.
    if (!on_ship || ship_index >= 254) return 0;
    return static_cast<uint8_t>(ship_index + 1);
}

uint8_t structure_fire_share_pct(float v) {
    const int p = percent_round(v);
    return static_cast<uint8_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
}

uint8_t structure_fire_level_pct(float v) {
    int p = percent_round(v);
    if (p > 100) p = 100;
    // The floor of 10 also catches NaN and negatives: NaN comes back from percent_round as 0 and
    // leaves as 10, while 0.11 stays 11.
    if (p < 11) p = 10;
    return static_cast<uint8_t>(p);
}

void write_projectiles_fire(SnapWriter& w, const WorldSnapshotMsg& m) {
    write_records<uint16_t, kProjectileBytes>(w, m.projectiles, kMaxSnapshotProjectiles, put_projectile);
    write_records<uint16_t, kBarrierBytes>(w, m.barriers, kMaxSnapshotBarriers, put_barrier);
    // The items have no count in front: the space for all slots is claimed at once, filled in slot
    // order, and counts as written only through the commit. The array must hold exactly
    // kEquippedSlotCount items to match the claim.
    RawPut c = w.claim(kEquippedSlotCount * kItemWireBytes);
    for (const InventoryItem& it : m.equipped_items) c.item(it);
    w.commit(c);
    write_records<uint16_t, kFireCellBytes>(w, m.fire_cells, kMaxSnapshotFireCells, put_fire_cell);
    write_records<uint16_t, kFelledGroveBytes>(w, m.felled_groves, kMaxSnapshotFelledGroves, put_grove);
    write_records<uint16_t, kStructureFireBytes>(w, m.structure_fires, kMaxSnapshotStructureFires,
                                                 put_structure_fire);
}

// Sections 6 to 8, read only while bytes remain.
SectionRead read_projectiles_barriers_items(ByteReader& r, WorldSnapshotMsg& m) {
    // An end of input here means the message stops before section 6, and the three members stay as
    // they were. The test is made once for the group, not again between its sections.
    if (r.remaining() == 0) return SectionRead::End;
    if (!read_fixed_list<kProjectileBytes>(r, m.projectiles, kMaxSnapshotProjectiles,
                                           [](auto& c, ProjectileNet& p) { return get_projectile(c, p); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kBarrierBytes>(r, m.barriers, kMaxSnapshotBarriers,
                                        [](auto& c, TempBarrierNet& b) { return get_barrier(c, b); }))
        return SectionRead::Refuse;
    // Sized by the array itself, since no count was sent. The callback returns true for each item,
    // so an item's content cannot refuse the message.
    read_fixed_records<kItemWireBytes>(r, m.equipped_items.data(), m.equipped_items.size(),
                                       [](auto& c, InventoryItem& it) {
                                           get_item_folded(c, it);
                                           return true;
                                       });
    return SectionRead::Continue;
}

// Sections 9 to 11: the start of the group that is read only while bytes remain.
SectionRead read_fire_lists(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() == 0) return SectionRead::End;
    if (!read_fixed_list<kFireCellBytes>(r, m.fire_cells, kMaxSnapshotFireCells,
                                         [](auto& c, FireCellNet& f) { return get_fire_cell(c, f); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kFelledGroveBytes>(r, m.felled_groves, kMaxSnapshotFelledGroves,
                                            [](auto& c, FelledGroveNet& g) { return get_grove(c, g); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kStructureFireBytes>(r, m.structure_fires, kMaxSnapshotStructureFires,
                                              [](auto& c, StructureFireNet& s) { return get_structure_fire(c, s); }))
        return SectionRead::Refuse;
    return SectionRead::Continue;
}

}  // namespace tw
