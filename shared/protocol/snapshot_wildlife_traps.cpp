// Wire forms of the snapshot's crow flocks, bat roosts, weather bytes, traps
// and outlaw pings (sections 12 to 16).
#include <cstdio>

#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

constexpr size_t kCrowBytes = 24;
constexpr size_t kBatBytes = 24;
// 2 id + 2 kind and state + 12 pos + 4 yaw + 16 trap values + 24 for the two further vectors + 3
// closing bytes = 63. A field added to put_trap and get_trap has to be added here as well.
constexpr size_t kTrapBytes = 63;
constexpr size_t kOutlawFixedBytes = 25;
// The name makes this record's length vary, so the bound is 25 + 1 + 19 = 45 bytes, with 19 the
// longest name that leaves room for its NUL.
constexpr size_t kOutlawMaxBytes = kOutlawFixedBytes + 1 + (kOutlawNameCapacity - 1);

void put_crow(RawPut& cursor, const CrowMurderNet& c) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(c.id);
    w.vec3(c.pos);
    w.u8(c.count);
    w.u8(c.state);
    w.f32(c.state_time);
    w.f32(c.heading);
    cursor = w;
}

// Reads in the exact order of put_crow. An unknown state is folded, not refused: a byte of 4
// becomes 4 % 3 = 1. The result is always true, so a refusal of the list cannot come from here.
template <class R>
bool get_crow(R& r, CrowMurderNet& c) {
    c.id = r.u16();
    c.pos = get_vec3(r);
    c.count = r.u8();
    c.state = static_cast<uint8_t>(r.u8() % 3u);
    c.state_time = r.f32();
    c.heading = r.f32();
    return true;
}

// Heading before count, unlike the crow record.
void put_bat(RawPut& cursor, const CaveBatRoostNet& b) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(b.id);
    w.vec3(b.pos);
    w.f32(b.heading);
    w.u8(b.count);
    w.u8(b.state);
    w.f32(b.state_time);
    cursor = w;
}

// Crow and bat records are both 24 bytes long, so a swap of heading and count would pass every
// size check and merely yield wrong values.
template <class R>
bool get_bat(R& r, CaveBatRoostNet& b) {
    b.id = r.u16();
    b.pos = get_vec3(r);
    b.heading = r.f32();
    b.count = r.u8();
    b.state = static_cast<uint8_t>(r.u8() % 3u);
    b.state_time = r.f32();
    return true;
}

void put_trap(RawPut& cursor, const TrapNet& t) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(t.id);
    w.u8(t.kind);
    w.u8(t.state);
    w.vec3(t.pos);
    w.f32(t.yaw);
    for (float v : t.trap_values) w.f32(v);
    w.vec3(t.link_pos);
    w.vec3(t.trap_extra);
    w.u8(t.linked);
    w.u8(t.trap_byte_a);
    w.u8(t.trap_byte_b);
    cursor = w;
}

// Kind and state are folded into range: kind 9 becomes 9 % 7 = 2 and state 6 becomes 6 & 3 = 2.
// The mask works because there are exactly four states. The closing three bytes are taken as they
// come.
template <class R>
bool get_trap(R& r, TrapNet& t) {
    t.id = r.u16();
    t.kind = static_cast<uint8_t>(r.u8() % kTrapKindCount);
    t.state = static_cast<uint8_t>(r.u8() & 3u);
    t.pos = get_vec3(r);
    t.yaw = r.f32();
    for (float& v : t.trap_values) v = r.f32();
    t.link_pos = get_vec3(r);
    t.trap_extra = get_vec3(r);
    t.linked = r.u8();
    t.trap_byte_a = r.u8();
    t.trap_byte_b = r.u8();
    return true;
}

void put_outlaw(RawPut& cursor, const OutlawPingNet& o) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(o.player_id);
    w.vec3(o.pos);
    w.u32(o.bounty_gold);
    w.u8(o.at_sea);
    w.fixed_cstr(o.name, kOutlawNameCapacity);
    cursor = w;
}

// Reads just the 25 fixed bytes. The name that put_outlaw writes after them is read by the second
// lambda in read_wildlife_traps.
template <class R>
bool get_outlaw(R& r, OutlawPingNet& o) {
    o.player_id = r.u64();
    o.pos = get_vec3(r);
    o.bounty_gold = r.u32();
    o.at_sea = r.u8();
    return true;
}

}  // namespace

// An unnamed ping with a bounty of 250 at sea gives "OUTLAW (250 Gold) [SEA]".
std::string outlaw_ping_label(const OutlawPingNet& ping) {
    char name[kOutlawNameCapacity];
    std::memcpy(name, ping.name, sizeof name);
    // The name array may be full to its last byte, so the copy is ended by force before %s walks
    // it.
    name[kOutlawNameCapacity - 1] = '\0';
    // The longest label is 19 name bytes, 10 digits and 14 fixed characters, 43 in all, so 96 does
    // not cut it.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s (%u Gold)%s", name[0] != '\0' ? name : "OUTLAW",
                  static_cast<unsigned>(ping.bounty_gold), ping.at_sea != 0 ? " [SEA]" : "");
    return buf;
}

// The order here is the wire order, and read_wildlife_traps must follow it step for step.
void write_wildlife_traps(SnapWriter& w, const WorldSnapshotMsg& m) {
    write_records<uint16_t, kCrowBytes>(w, m.crow_murders, kMaxSnapshotCrowMurders, put_crow);
    write_records<uint16_t, kBatBytes>(w, m.bat_roosts, kMaxSnapshotBatRoosts, put_bat);
    RawPut c = w.claim(2);
    c.u8(m.weather_wetness);
    c.u8(m.weather_intensity);
    w.commit(c);
    write_records<uint16_t, kTrapBytes>(w, m.traps, kMaxSnapshotTraps, put_trap);
    write_records<uint16_t, kOutlawMaxBytes>(w, m.outlaw_pings, kMaxSnapshotOutlawPings, put_outlaw);
}

// Sections 12 to 16, inside the group that starts at the fire cells. The
// weather bytes need two bytes left; the traps open a further gate.
SectionRead read_wildlife_traps(ByteReader& r, WorldSnapshotMsg& m) {
    if (!read_fixed_list<kCrowBytes>(r, m.crow_murders, kMaxSnapshotCrowMurders,
                                     [](auto& c, CrowMurderNet& x) { return get_crow(c, x); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kBatBytes>(r, m.bat_roosts, kMaxSnapshotBatRoosts,
                                    [](auto& c, CaveBatRoostNet& x) { return get_bat(c, x); }))
        return SectionRead::Refuse;
    // With fewer than two bytes left, both weather fields keep the values m already held.
    if (r.remaining() >= 2) {
        m.weather_wetness = r.u8();
        m.weather_intensity = r.u8();
    }
    if (r.remaining() == 0) return SectionRead::End;
    if (!read_fixed_list<kTrapBytes>(r, m.traps, kMaxSnapshotTraps,
                                     [](auto& c, TrapNet& x) { return get_trap(c, x); }))
        return SectionRead::Refuse;
    size_t n = 0;
    if (!read_count_u16(r, kMaxSnapshotOutlawPings, n)) return SectionRead::Refuse;
    // Sized before the records are read, because they are written straight through data(). The
    // count has been read against its cap by then.
    m.outlaw_pings.resize(n);
    if (!read_tailed_records<kOutlawFixedBytes>(
            r, m.outlaw_pings.data(), n, [](auto& c, OutlawPingNet& o) { return get_outlaw(c, o); },
            [](ByteReader& br, OutlawPingNet& o) { br.fixed(o.name, kOutlawNameCapacity); }))
        return SectionRead::Refuse;
    return SectionRead::Continue;
}

}  // namespace tw
