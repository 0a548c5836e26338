// World snapshot message: the head, the order of the sections and the gates
// between them. Each family of sections has its own codec file.
#include "shared/protocol/world_snapshot.h"

#include <cmath>

namespace tw {
namespace {

// The puts below add up to the 83 bytes claimed: 7 of header, then 76 of fields. A field added,
// dropped or resized here needs the same change in kSnapshotHeadBytes and at the same place in
// read_head, because the fields are known only by position.
void write_head(SnapWriter& w, const WorldSnapshotMsg& m) {
    RawPut c = w.claim(kSnapshotHeadBytes);
    c.u32(kProtocolMagic);
    c.u16(kProtocolVersion);
    c.u8(static_cast<uint8_t>(MsgType::WorldSnapshot));
    c.u64(m.region_id);
    c.u32(m.tick);
    c.u32(m.ack_input_seq);
    c.u8(m.region_flags);
    c.u8(m.chart_pin_active);
    c.u8(m.chart_pin_kind);
    c.i32(m.chart_pin_x);
    c.i32(m.chart_pin_z);
    c.f32(m.wind_dir_x);
    c.f32(m.wind_dir_z);
    c.f32(m.wind_speed);
    c.u8(m.sky_beacon_active);
    c.u8(m.sky_beacon_state);
    c.u8(m.sky_beacon_kind);
    c.i32(m.sky_beacon_cell_x);
    c.i32(m.sky_beacon_cell_z);
    c.u16(m.sky_beacon_seconds);
    c.u16(m.fortress_gate_hp);
    c.u16(m.fortress_gate_max_hp);
    c.u8(m.fortress_flags);
    c.u8(m.unlocked_stratum);
    c.u8(m.lift_stratum);
    c.u8(m.blood_unsealed);
    c.u8(m.procgen.kind);
    c.u8(m.procgen.depth);
    c.u8(m.procgen.palette);
    c.u8(m.procgen.spare);
    c.u32(m.procgen.variant);
    c.u64(m.procgen.seed);
    w.commit(c);
}

// After the seven header bytes. Short reads store 0 (1 for the strata).
void read_head(ByteReader& r, WorldSnapshotMsg& m) {
    m.region_id = r.u64();
    m.tick = r.u32();
    m.ack_input_seq = r.u32();
    m.region_flags = r.u8();
    m.chart_pin_active = r.u8();
    m.chart_pin_kind = r.u8();
    m.chart_pin_x = r.i32();
    m.chart_pin_z = r.i32();
    m.wind_dir_x = r.f32();
    m.wind_dir_z = r.f32();
    m.wind_speed = r.f32();
    m.sky_beacon_active = r.u8();
    // write_head sends state and kind as they are, so the bounds are applied here: a received 5
    // becomes state 1, and a received 4 becomes kind 1.
    m.sky_beacon_state = static_cast<uint8_t>(r.u8() & 3u);
    m.sky_beacon_kind = static_cast<uint8_t>(r.u8() % 3u);
    m.sky_beacon_cell_x = r.i32();
    m.sky_beacon_cell_z = r.i32();
    m.sky_beacon_seconds = r.u16();
    m.fortress_gate_hp = r.u16();
    m.fortress_gate_max_hp = r.u16();
    m.fortress_flags = r.u8();
    const uint8_t unlocked = r.u8();
    // A received 0 or 1 gives 1, which keeps the minimum even after a short read; 2 and above pass
    // unchanged.
    m.unlocked_stratum = unlocked < 2 ? 1 : unlocked;
    const uint8_t lift = r.u8();
    m.lift_stratum = lift < 2 ? 1 : lift;
    m.blood_unsealed = r.u8();
    m.procgen = r.procgen();  // kind kept modulo 8
}

// The combatants from `encoded` when given, else from the message.
void write_all(SnapWriter& w, const WorldSnapshotMsg& m, const std::vector<EncodedCombatant>* encoded) {
    write_head(w, m);
    // Both branches fill the same place right after the head. The calls that follow must keep the
    // order of kSections in deserialize_snapshot.
    if (encoded != nullptr) {
        write_encoded_combatants(w, *encoded);
    } else {
        write_combatants(w, m.combatants);
    }
    write_props_ships_nodes(w, m);
    write_projectiles_fire(w, m);
    write_wildlife_traps(w, m);
    write_island_section(w, m);
    write_ropes_crew_section(w, m);
    write_doors_stores_section(w, m);
    write_flora_creatures_section(w, m);  // also the blocks of flag bits 3-7 and the scalars
    write_extensions(w, m);
}

}  // namespace

// Rounds to the nearest of 256 levels: 0.5 gives 127.5 and so 128, 0.001 gives 0.255 and so 0. The
// range tests come first because converting a NaN or an out-of-range float to an integer is
// undefined.
uint8_t fraction_to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::round(255.0f * v));
}

// Clamps and does not wrap: 1.5 kPi gives 127, the same as kPi. Half of kPi gives 63.5, rounded
// away from zero to 64. NaN gives 0, and -128 is never produced.
int8_t angle_to_byte(float a) {
    if (!(a == a)) return 0;
    if (a < -kPi) return -127;
    const float c = a < kPi ? a : kPi;
    return static_cast<int8_t>(std::round(c / kPi * 127.0f));
}

// One step is kPi / 127, about 0.025 rad, so an angle within the range comes back within about
// half a step: 1.571 is sent as 64 and returns as about 1.583.
float byte_to_angle(int8_t b) { return static_cast<float>(b) / 127.0f * kPi; }

size_t encode_snapshot(const WorldSnapshotMsg& msg, std::vector<uint8_t>& buffer) {
    SnapWriter w(buffer);
    write_all(w, msg, nullptr);
    return w.size();
}

size_t encode_snapshot(const WorldSnapshotMsg& msg, const std::vector<EncodedCombatant>& combatants,
                       std::vector<uint8_t>& buffer) {
    SnapWriter w(buffer);
    write_all(w, msg, &combatants);
    return w.size();
}

std::vector<uint8_t> serialize_snapshot(const WorldSnapshotMsg& msg) {
    std::vector<uint8_t> out;
    const size_t n = encode_snapshot(msg, out);
    // The buffer can be longer than the message, so it is cut to the returned length.
    out.resize(n);
    return out;
}

bool deserialize_snapshot(const uint8_t* data, size_t size, WorldSnapshotMsg& out) {
    ByteReader r{data, size};
    if (!r.header(MsgType::WorldSnapshot)) return false;  // out untouched
    read_head(r, out);
    if (!read_combatants(r, out.combatants)) return false;

    using ReadFn = SectionRead (*)(ByteReader&, WorldSnapshotMsg&);
    static constexpr ReadFn kSections[] = {
        read_props_ships_nodes,           // 2-4 always, 5 while bytes remain
        read_projectiles_barriers_items,  // 6-8 while bytes remain
        read_fire_lists,                  // 9-11 while bytes remain
        read_wildlife_traps,              // 12-16; weather and traps gated inside
        read_island_section,              // 17-22
        read_ropes_crew_section,          // 23-27, the tail gate
        read_doors_stores_section,        // 28-31
        read_flora_creatures_section,     // 32-43
        read_extensions,                  // 44-47
    };
    for (ReadFn fn : kSections) {
        switch (fn(r, out)) {
            case SectionRead::Continue: break;
            // The message may stop at a gate between sections: the remaining readers are then
            // skipped and the result rests on ok alone. A short read in a section that returned
            // Continue still ends in false, since no ByteReader method sets ok back to true.
            case SectionRead::End: return r.ok;
            case SectionRead::Refuse: return false;
        }
    }
    return r.ok;
}

}  // namespace tw
