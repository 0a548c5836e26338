/*
 * Writes and reads the small records that several messages embed, field by field in a fixed order.
 * Each writer has a reader that must follow the same order and widths. Readers fold some bytes
 * into their valid range instead of failing; only the item reader refuses a value, its category.
 */
#include "shared/protocol/records.h"

namespace tw {

// Ten floats and five single bytes make up kTuningWireBytes, so a field added here changes that
// size and the reader as well.
void ByteWriter::tuning(const ReraTuning& t) {
    f32(t.cadence_fps);
    f32(t.turn_cap_deg_s);
    f32(t.spine_pitch);
    f32(t.parry_window_s);
    f32(t.tuning_scalar_a);
    f32(t.defence_cone_cos);
    f32(t.feint_stamina_cost);
    f32(t.jump_stamina_cost);
    f32(t.tuning_scalar_b);
    f32(t.stamina_regen_per_s);
    u8(static_cast<uint8_t>(t.cftp_enabled));
    u8(static_cast<uint8_t>(t.tuning_flag_b));
    u8(static_cast<uint8_t>(t.tuning_flag_c));
    u8(t.ruleset);
    u8(static_cast<uint8_t>(t.arena));
}

void ByteWriter::anatomy(const AnatomyProfile& a) {
    f32(a.anatomy_scalar_a);
    f32(a.anatomy_scalar_b);
    f32(a.anatomy_scalar_c);
    f32(a.fall_break_fraction);
    u8(a.body_kind);
    u8(static_cast<uint8_t>(a.anatomy_flag));
    f32(a.anatomy_scalar_d);
}

void ByteWriter::procgen(const ProcgenDesc& d) {
    u8(d.kind);
    u8(d.depth);
    u8(d.palette);
    u8(d.spare);
    u32(d.variant);
    u64(d.seed);
}

ReraTuning ByteReader::tuning() {
    ReraTuning t;  // biome does not travel and stays at its default
    t.cadence_fps = f32();
    t.turn_cap_deg_s = f32();
    t.spine_pitch = f32();
    t.parry_window_s = f32();
    t.tuning_scalar_a = f32();
    t.defence_cone_cos = f32();
    t.feint_stamina_cost = f32();
    t.jump_stamina_cost = f32();
    t.tuning_scalar_b = f32();
    t.stamina_regen_per_s = f32();
    t.cftp_enabled = u8() != 0;
    t.tuning_flag_b = u8() != 0;
    t.tuning_flag_c = u8() != 0;
    // Only the lowest bit counts: 2 reads as 0 and 3 as 1. The arena below keeps four bits, so 17
    // reads as 1.
    t.ruleset = u8() & 1u;
    t.arena = static_cast<ArenaId>(u8() & 15u);
    return t;
}

AnatomyProfile ByteReader::anatomy() {
    AnatomyProfile a;
    a.anatomy_scalar_a = f32();
    a.anatomy_scalar_b = f32();
    a.anatomy_scalar_c = f32();
    a.fall_break_fraction = f32();
    // The remainder keeps the kind at 0, 1 or 2; a byte of 5 becomes 2.
    a.body_kind = static_cast<uint8_t>(u8() % 3u);
    a.anatomy_flag = u8() != 0;
    a.anatomy_scalar_d = f32();
    return a;
}

ProcgenDesc ByteReader::procgen() {
    ProcgenDesc d;
    d.kind = u8() & 7u;
    d.depth = u8();
    d.palette = u8();
    d.spare = u8();
    d.variant = u32();
    d.seed = u64();
    return d;
}

void write_loot_inv_item(ByteWriter& w, const InventoryItem& item) {
    w.u8(item.category);
    w.u8(item.subtype);
    w.u8(item.targetBone);
    w.u8(item.count);
    w.u16(item.itemDefId);
    w.u16(item.itemSeed);
}

namespace {
// Expects the category byte to have been read already, since it comes first on the wire.
void read_item_fields(ByteReader& r, InventoryItem& out) {
    out.subtype = r.u8();
    out.targetBone = r.u8();
    out.count = r.u8();
    out.itemDefId = r.u16();
    out.itemSeed = r.u16();
}
}  // namespace

bool read_inv_item_strict(ByteReader& r, InventoryItem& out) {
    out.category = r.u8();
    // On refusal the rest of the item is still unread, so the reader is not at the next item and
    // the caller must stop. `out` then holds the refused category. True says only that the
    // category passed; a cut item has to be noticed through the reader's state.
    if (out.category > kMaxItemCategory) return false;
    read_item_fields(r, out);
    return true;
}

}  // namespace tw
