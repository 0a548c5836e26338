// Wire forms of the snapshot's loose props, ships, flotsam crates and
// resource nodes (sections 2 to 5).
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// These must equal the bytes put by the functions below: a prop is 8 + 1 + 1 + 12 + 16 + 12 = 50.
// For a ship, 106 covers everything ahead of the name.
constexpr size_t kLoosePropBytes = 50;
constexpr size_t kShipFixedBytes = 106;
// The longest ship record: the 106 fixed bytes, one byte for the name's length and at most 19
// characters, 126 in all. The NUL counted in the capacity is not sent.
constexpr size_t kShipMaxBytes = kShipFixedBytes + 1 + (kShipNameCapacity - 1);
constexpr size_t kFlotsamBytes = 28;
constexpr size_t kResourceNodeBytes = 19;

// Kind and flags travel ahead of the floats.
void put_prop(RawPut& cursor, const LoosePropNet& p) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(p.id);
    w.u8(p.kind);
    w.u8(p.flags);
    w.vec3(p.pos);
    w.f32(p.rot.x);
    w.f32(p.rot.y);
    w.f32(p.rot.z);
    w.f32(p.rot.w);
    w.vec3(p.half_extents);
    cursor = w;
}

template <class R>
bool get_prop(R& r, LoosePropNet& p) {
    p.id = r.u64();
    // Out-of-range values are folded, not refused: kind 45 becomes 45 % 41 = 4, and flags 9 become
    // 1.
    p.kind = static_cast<uint8_t>(r.u8() % kPropKindCount);
    p.flags = static_cast<uint8_t>(r.u8() & 7u);
    p.pos = get_vec3(r);
    p.rot.x = r.f32();
    p.rot.y = r.f32();
    p.rot.z = r.f32();
    p.rot.w = r.f32();
    p.half_extents = get_vec3(r);
    return true;
}

void put_ship(RawPut& cursor, const ShipState& s) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(s.ship_id);
    w.u64(s.owner_id);
    w.u64(s.helmsman_id);
    w.vec3(s.pos);
    w.vec3(s.vel);
    w.f32(s.yaw);
    w.f32(s.heave);
    w.f32(s.pitch);
    w.f32(s.roll);
    w.f32(s.rudder);
    w.f32(s.oar_phase);
    w.f32(s.hull_hp);
    w.f32(s.hull_max_hp);
    w.u8(s.sail_state);
    w.u8(s.drive_mode);
    w.u16(s.cargo_crates);
    w.u16(s.aux_count);
    w.u8(s.flags);
    w.u8(s.deck_load);
    w.u8(s.aux_byte);
    w.u8(s.extra_load);
    w.u8(s.hull_class);
    w.u8(s.rig_angle);
    // All six states go first and then all six values, not in pairs; get_ship runs two separate
    // loops to match.
    w.bytes(s.slot_states, kShipSlotCount);
    w.bytes(s.slot_values, kShipSlotCount);
    w.u8(s.crates_shown);
    w.u8(s.hull_mode);
    // The name must stay last. Its length varies, and the reader takes the 106 bytes before it as
    // one fixed block.
    w.fixed_cstr(s.name, kShipNameCapacity);
    cursor = w;
}

// False on a hull class above 3: the client's hull tables hold four classes.
template <class R>
bool get_ship(R& r, ShipState& s) {
    s.ship_id = r.u64();
    s.owner_id = r.u64();
    s.helmsman_id = r.u64();
    s.pos = get_vec3(r);
    s.vel = get_vec3(r);
    s.yaw = r.f32();
    s.heave = r.f32();
    s.pitch = r.f32();
    s.roll = r.f32();
    s.rudder = r.f32();
    s.oar_phase = r.f32();
    s.hull_hp = r.f32();
    s.hull_max_hp = r.f32();
    // Sail state and drive mode wrap into their ranges (a sail state of 7 becomes 2), unlike the
    // hull class below, which fails the record.
    s.sail_state = static_cast<uint8_t>(r.u8() % 5u);
    s.drive_mode = static_cast<uint8_t>(r.u8() % 3u);
    s.cargo_crates = r.u16();
    s.aux_count = r.u16();
    s.flags = r.u8();
    s.deck_load = r.u8();
    s.aux_byte = r.u8();
    s.extra_load = r.u8();
    s.hull_class = r.u8();
    if (s.hull_class >= kShipHullClassCount) return false;
    s.rig_angle = r.u8();
    for (int i = 0; i < kShipSlotCount; ++i) s.slot_states[i] = static_cast<uint8_t>(r.u8() & 3u);
    for (int i = 0; i < kShipSlotCount; ++i) s.slot_values[i] = r.u8();
    const uint8_t shown = r.u8();
    // Limited, not wrapped, so a large load still shows a full deck: 200 gives 8 crates.
    s.crates_shown = shown < 8 ? shown : 8;
    s.hull_mode = static_cast<uint8_t>(r.u8() % 3u);
    // The name is not touched here; the second callback in read_props_ships_nodes reads it once
    // this fixed part is done.
    return true;
}

void put_flotsam(RawPut& cursor, const FlotsamCrateNet& f) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(f.id);
    w.vec3(f.pos);
    w.f32(f.yaw);
    w.u16(f.crates);
    w.u8(f.variant);
    w.u8(f.flags);
    cursor = w;
}

template <class R>
bool get_flotsam(R& r, FlotsamCrateNet& f) {
    f.id = r.u64();
    f.pos = get_vec3(r);
    f.yaw = r.f32();
    f.crates = r.u16();
    f.variant = r.u8();
    f.flags = r.u8();
    return true;
}

void put_node(RawPut& cursor, const ResourceNodeNet& n) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(n.id);
    w.u8(n.kind);
    w.vec3(n.pos);
    w.f32(n.remaining);
    cursor = w;
}

// The kind wraps into the range below kResourceNodeKindCount, so a node record is accepted
// whatever its bytes are.
template <class R>
bool get_node(R& r, ResourceNodeNet& n) {
    n.id = r.u16();
    n.kind = static_cast<uint8_t>(r.u8() % kResourceNodeKindCount);
    n.pos = get_vec3(r);
    n.remaining = r.f32();
    return true;
}

}  // namespace

// The order of these four lists is the wire order and must match read_props_ships_nodes. The node
// list is written in every case, though the reader accepts a message that ends before it.
void write_props_ships_nodes(SnapWriter& w, const WorldSnapshotMsg& m) {
    // The loose-prop list is cut to the decoder's cap as well, so that no
    // snapshot the server builds can be refused by its own decoder.
    write_records<uint16_t, kLoosePropBytes>(w, m.loose_props, kMaxSnapshotLooseProps, put_prop);
    // The size given is the upper bound for one ship. A ship named "Argo" needs only 106 + 1 + 4 =
    // 111 bytes, and put_ship leaves the cursor at the real end.
    write_records<uint16_t, kShipMaxBytes>(w, m.ships, kMaxSnapshotShips, put_ship);
    write_records<uint16_t, kFlotsamBytes>(w, m.flotsam, kMaxSnapshotFlotsam, put_flotsam);
    write_records<uint16_t, kResourceNodeBytes>(w, m.resource_nodes, kMaxSnapshotResourceNodes, put_node);
}

// Sections 2 to 4 always; section 5 only while bytes remain.
SectionRead read_props_ships_nodes(ByteReader& r, WorldSnapshotMsg& m) {
    if (!read_fixed_list<kLoosePropBytes>(r, m.loose_props, kMaxSnapshotLooseProps,
                                          [](auto& c, LoosePropNet& p) { return get_prop(c, p); }))
        return SectionRead::Refuse;
    size_t n = 0;
    // Ships cannot use read_fixed_list because their records differ in length. The count is
    // checked against the cap before the resize, so the number in the message cannot ask for more
    // than kMaxSnapshotShips elements.
    if (!read_count_u16(r, kMaxSnapshotShips, n)) return SectionRead::Refuse;
    m.ships.resize(n);
    // Two callbacks per ship: the first decodes the 106 fixed bytes, where a bad hull class
    // refuses the whole message, and the second reads the name from the ByteReader.
    if (!read_tailed_records<kShipFixedBytes>(
            r, m.ships.data(), n, [](auto& c, ShipState& s) { return get_ship(c, s); },
            [](ByteReader& br, ShipState& s) { br.fixed(s.name, kShipNameCapacity); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kFlotsamBytes>(r, m.flotsam, kMaxSnapshotFlotsam,
                                        [](auto& c, FlotsamCrateNet& f) { return get_flotsam(c, f); }))
        return SectionRead::Refuse;
    // A message may stop right after the flotsam. That is a normal end, not an error, and
    // resource_nodes is then left as it was.
    if (r.remaining() == 0) return SectionRead::End;
    if (!read_fixed_list<kResourceNodeBytes>(r, m.resource_nodes, kMaxSnapshotResourceNodes,
                                             [](auto& c, ResourceNodeNet& x) { return get_node(c, x); }))
        return SectionRead::Refuse;
    return SectionRead::Continue;
}

}  // namespace tw
