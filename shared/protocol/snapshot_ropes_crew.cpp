// Wire form of the snapshot's rope, slick, strut and crew section (sections
// 23 to 27).
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// Sums of the written fields: a rope is 2 + 1 + 1 + 1 + 8 + 48 + 16 + 2 = 79, a slick 40, a strut
// 51. Fields the structs mark as not on the wire are not counted.
constexpr size_t kRopeBytes = 79;
constexpr size_t kSlickBytes = 40;
constexpr size_t kStrutBytes = 51;
constexpr size_t kCrewFixedBytes = 34;
// The 34 fixed bytes, a length byte and up to 19 characters make 54. The NUL in the capacity
// stands in for the length byte in this sum; an empty name gives 35.
constexpr size_t kCrewMaxBytes = kCrewFixedBytes + kCrewNameCapacity;
// The door section that follows opens with this many bytes.
constexpr size_t kDoorBytesSnapshotRopesCrew = 5;

void put_rope(RawPut& cursor, const ActionRopeNet& a) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(a.id);
    w.u8(a.kind);
    w.u8(a.released);
    w.u8(a.rearming);
    w.u64(a.carrier_id);
    w.vec3(a.anchor);
    w.vec3(a.payload);
    w.vec3(a.tie_off);
    w.vec3(a.payload_half_extents);
    w.f32(a.length);
    w.f32(a.swing_angle);
    w.f32(a.swing_rate);
    w.f32(a.swing_yaw);
    w.u16(a.load_counter);
    cursor = w;
}

template <class R>
bool get_rope(R& r, ActionRopeNet& a) {
    a.id = r.u16();
    // An unknown kind wraps into 0-4, so 7 becomes 2. The released and rearming bytes pass
    // unchanged, as any value but 0 means yes.
    a.kind = static_cast<uint8_t>(r.u8() % kActionRopeKindCount);
    a.released = r.u8();
    a.rearming = r.u8();
    a.carrier_id = r.u64();
    a.anchor = get_vec3(r);
    a.payload = get_vec3(r);
    a.tie_off = get_vec3(r);
    a.payload_half_extents = get_vec3(r);
    a.length = r.f32();
    a.swing_angle = r.f32();
    a.swing_rate = r.f32();
    a.swing_yaw = r.f32();
    a.load_counter = r.u16();
    // rearm_timer_s was not sent and keeps the value the record already had. The struct's
    // comparison includes it, so a decoded rope can differ from the one sent although every sent
    // field agrees.
    return true;
}

void put_slick(RawPut& cursor, const SurfaceSlickNet& s) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(s.id);
    w.u8(s.kind);
    w.u8(s.ignited);
    w.u64(s.carrier_id);
    w.vec3(s.center);
    w.f32(s.radius);
    w.f32(s.spread_dir[0]);
    w.f32(s.spread_dir[1]);
    w.f32(s.strength);
    cursor = w;
}

// As with the ropes, the unsent field is left alone: a slick sent with 10 seconds to live decodes
// into a new record with the default lifetime_s of 28.
template <class R>
bool get_slick(R& r, SurfaceSlickNet& s) {
    s.id = r.u16();
    s.kind = static_cast<uint8_t>(r.u8() % kSlickKindCount);
    s.ignited = r.u8();
    s.carrier_id = r.u64();
    s.center = get_vec3(r);
    s.radius = r.f32();
    s.spread_dir[0] = r.f32();
    s.spread_dir[1] = r.f32();
    s.strength = r.f32();
    return true;
}

void put_strut(RawPut& cursor, const WeakStrutNet& s) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(s.id);
    w.u8(s.shattered);
    w.vec3(s.position);
    w.vec3(s.post_half_extents);
    w.vec3(s.body_position);
    w.vec3(s.deck_half_extents);
    cursor = w;
}

template <class R>
bool get_strut(R& r, WeakStrutNet& s) {
    s.id = r.u16();
    s.shattered = r.u8();
    s.position = get_vec3(r);
    s.post_half_extents = get_vec3(r);
    s.body_position = get_vec3(r);
    s.deck_half_extents = get_vec3(r);
    return true;
}

void put_crew(RawPut& cursor, const CrewMemberHudNet& c) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(c.player_id);
    w.u8(c.health_pct);
    w.u16(c.combatant_code);
    w.vec3(c.position);
    w.u64(c.region_id);
    w.u8(c.in_viewer_region);
    w.u8(c.is_leader);
    w.u8(c.combatant_byte);
    // Last because its length varies; get_crew stops just before it and leaves it to the second
    // callback of the reader.
    w.fixed_cstr(c.name, kCrewNameCapacity);
    cursor = w;
}

template <class R>
bool get_crew(R& r, CrewMemberHudNet& c) {
    c.player_id = r.u64();
    c.health_pct = r.u8();
    c.combatant_code = r.u16();
    c.position = get_vec3(r);
    c.region_id = r.u64();
    c.in_viewer_region = r.u8();
    c.is_leader = r.u8();
    c.combatant_byte = r.u8();
    return true;
}

}  // namespace

// The reader follows this order step by step, including the lone intensity byte between the struts
// and the crew. The crew list has a one-byte count where the others use two, so it pairs with
// read_count_u8.
void write_ropes_crew_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    write_records<uint16_t, kRopeBytes>(w, m.action_ropes, kMaxActionRopes, put_rope);
    write_records<uint16_t, kSlickBytes>(w, m.surface_slicks, kMaxSurfaceSlicks, put_slick);
    write_records<uint16_t, kStrutBytes>(w, m.weak_struts, kMaxWeakStruts, put_strut);
    w.u8(m.intensity);
    write_records<uint8_t, kCrewMaxBytes>(w, m.crew, kMaxCrewHud, put_crew);
}

SectionRead read_ropes_crew_section(ByteReader& r, WorldSnapshotMsg& m) {
    // With nothing left the whole section is absent and its members stay unchanged. Once a single
    // byte is there, all five parts must follow, as no later step here returns End.
    if (r.remaining() == 0) return SectionRead::End;  // the tail gate
    if (!read_fixed_list<kRopeBytes>(r, m.action_ropes, kMaxActionRopes,
                                     [](auto& c, ActionRopeNet& x) { return get_rope(c, x); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kSlickBytes>(r, m.surface_slicks, kMaxSurfaceSlicks,
                                      [](auto& c, SurfaceSlickNet& x) { return get_slick(c, x); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kStrutBytes>(r, m.weak_struts, kMaxWeakStruts,
                                      [](auto& c, WeakStrutNet& x) { return get_strut(c, x); }))
        return SectionRead::Refuse;
    m.intensity = r.u8();
    size_t n = 0;
    // The count is checked against the cap of 8 before the vector is resized, and the resize must
    // come before data() is taken for the records.
    if (!read_count_u8(r, kMaxCrewHud, n)) return SectionRead::Refuse;
    m.crew.resize(n);
    if (!read_tailed_records<kCrewFixedBytes>(
            r, m.crew.data(), n, [](auto& c, CrewMemberHudNet& x) { return get_crew(c, x); },
            [](ByteReader& br, CrewMemberHudNet& x) { br.fixed(x.name, kCrewNameCapacity); }))
        return SectionRead::Refuse;
    // The door section opens with five bytes; a tail that stops short of
    // them is a cut message, not a gate.
    if (r.remaining() < kDoorBytesSnapshotRopesCrew) return SectionRead::Refuse;
    // Reached only with at least five bytes left, which stay unread for the door section. Four
    // bytes, or none at all, are refused at this point, so whoever writes this section must write
    // the door section after it.
    return SectionRead::Continue;
}

}  // namespace tw
