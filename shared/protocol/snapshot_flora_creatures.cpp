// Wire form of the snapshot's flora blob, grapples, optional-blocks byte and
// the kraken, elder whale and whale-belly blocks (sections 32 to 37); the
// blocks of bits 3-7 follow through the pets and viewer codec.
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// Revision and blob length: a section that starts must hold at least these.
constexpr size_t kFloraHeadBytes = 6;
// Two ids and the phase take 17 bytes, nine scalars 36 and 28 nodes of 12 bytes 336.
constexpr size_t kGrappleBytes = 389;
constexpr size_t kKrakenReportBytes = 20;
constexpr size_t kTentacleBytes = 38;
// Position, heading, depth and health take 21 bytes and eight tentacles of 38 take 304, so the
// body is 325.
constexpr size_t kKrakenBodyBytes = 21 + kKrakenTentacleCount * kTentacleBytes;
constexpr size_t kWhaleBytes = 32;
constexpr size_t kBellyBytes = 28;

void put_grapple(RawPut& cursor, const martial::VerletGrappleNet& g) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(g.owner_id);
    w.u8(g.phase);
    w.u64(g.attached_id);
    for (float v : g.grapple_values) w.f32(v);
    for (const Vec3& n : g.nodes) w.vec3(n);
    cursor = w;
}

template <class R>
bool get_grapple(R& r, martial::VerletGrappleNet& g) {
    g.owner_id = r.u64();
    // The mask keeps the phase within 0-7, the range its field documents.
    g.phase = static_cast<uint8_t>(r.u8() & 7u);
    g.attached_id = r.u64();
    for (float& v : g.grapple_values) v = r.f32();
    for (Vec3& n : g.nodes) n = get_vec3(r);
    return true;
}

// Writes the 20-byte report in every case and the body only for a visible kraken. The reader
// decides by the same byte, so the two tests must stay alike.
void put_kraken(RawPut& cursor, const RoamingKrakenNet& k) {
    RawPut w = cursor;  // local: see RawPut
    w.u8(k.visible);
    w.u8(k.sighted);
    w.u8(k.slain);
    w.u8(k.drift_octant);
    w.f32(k.sighting_x);
    w.f32(k.sighting_z);
    w.f32(k.seconds_since_sighting);
    w.f32(k.calm_seas_remaining);
    if (k.visible == 0) {
        // The early return has to store the cursor as well. Otherwise the caller's cursor would
        // still stand before the report and the next block would overwrite it.
        cursor = w;
        return;
    }
    w.vec3(k.position);
    w.f32(k.heading);
    w.f32(k.depth);
    w.u8(k.health_pct);
    for (const KrakenTentacleNet& t : k.tentacles) {
        w.u8(t.joints);
        w.u8(t.tentacle_state);
        w.f32(t.reach);
        w.f32(t.sweep);
        w.u64(t.target_ship_id);
        w.u64(t.target_entity_id);
        w.vec3(t.tip);
    }
    cursor = w;
}

// Split from the body because visible, the first byte here, tells the reader whether 325 more
// bytes follow.
template <class R>
bool get_kraken_report(R& r, RoamingKrakenNet& k) {
    k.visible = r.u8();
    k.sighted = r.u8();
    k.slain = r.u8();
    k.drift_octant = static_cast<uint8_t>(r.u8() & 7u);
    k.sighting_x = r.f32();
    k.sighting_z = r.f32();
    k.seconds_since_sighting = r.f32();
    k.calm_seas_remaining = r.f32();
    return true;
}

// Used for amounts, where the nearest valid value is the sensible one: a health of 130 becomes
// 100, while a remainder would make it look low.
uint8_t at_most(uint8_t v, uint8_t hi) { return v < hi ? v : hi; }

template <class R>
bool get_kraken_body(R& r, RoamingKrakenNet& k) {
    k.position = get_vec3(r);
    k.heading = r.f32();
    k.depth = r.f32();
    k.health_pct = at_most(r.u8(), 100);
    for (KrakenTentacleNet& t : k.tentacles) {
        t.joints = at_most(r.u8(), 8);
        // A state is a code and not an amount, so it is masked instead of clamped: 5 becomes 1.
        t.tentacle_state = static_cast<uint8_t>(r.u8() & 3u);
        t.reach = r.f32();
        t.sweep = r.f32();
        t.target_ship_id = r.u64();
        t.target_entity_id = r.u64();
        t.tip = get_vec3(r);
    }
    return true;
}

void put_whale(RawPut& cursor, const ElderWhaleOceanNet& e) {
    RawPut w = cursor;  // local: see RawPut
    w.vec3(e.position);
    w.f32(e.heading);
    w.f32(e.dive);
    w.f32(e.dive_offset);
    w.f32(e.spout);
    w.f32(e.bearing);
    cursor = w;
}

// All eight floats are taken as sent, with no range check, so the fractions may arrive outside
// 0-1.
template <class R>
bool get_whale(R& r, ElderWhaleOceanNet& e) {
    e.position = get_vec3(r);
    e.heading = r.f32();
    e.dive = r.f32();
    e.dive_offset = r.f32();
    e.spout = r.f32();
    e.bearing = r.f32();
    return true;
}

void put_belly(RawPut& cursor, const WhaleBellyStateNet& b) {
    RawPut w = cursor;  // local: see RawPut
    w.f32(b.breath_phase);
    w.f32(b.pulse_phase);
    w.f32(b.fluid_level);
    w.f32(b.roll);
    w.f32(b.pitch);
    w.u8(b.uvula_reacting);
    w.f32(b.reaction_timer);
    w.u8(b.delve_byte_a);
    w.u8(b.delve_byte_b);
    w.u8(b.uvula_health_pct);
    cursor = w;
}

// Must follow the order of put_belly, where single bytes sit between the floats. Only the health
// is limited.
template <class R>
bool get_belly(R& r, WhaleBellyStateNet& b) {
    b.breath_phase = r.f32();
    b.pulse_phase = r.f32();
    b.fluid_level = r.f32();
    b.roll = r.f32();
    b.pitch = r.f32();
    b.uvula_reacting = r.u8();
    b.reaction_timer = r.f32();
    b.delve_byte_a = r.u8();
    b.delve_byte_b = r.u8();
    b.uvula_health_pct = at_most(r.u8(), 100);
    return true;
}

}  // namespace

void write_flora_creatures_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    // A longer blob is cut at 4096 bytes, which also keeps the length within its 16-bit field. An
    // empty blob still sends the revision and a length of 0.
    const size_t n = m.flora_blob.size() < kMaxFloraBlobBytes ? m.flora_blob.size() : kMaxFloraBlobBytes;
    RawPut c = w.claim(kFloraHeadBytes + n);
    c.u32(m.flora_revision);
    c.u16(static_cast<uint16_t>(n));
    c.bytes(m.flora_blob.data(), n);
    w.commit(c);
    write_records<uint16_t, kGrappleBytes>(w, m.grapples, kMaxVerletGrapples, put_grapple);
    // Bits 3-7 come from the content alone, so a stale bit in the stored
    // byte can never announce a block that is not written.
    const uint8_t bits = static_cast<uint8_t>((m.optional_blocks & kOptStoredBits) | pets_viewer_optional_bits(m));
    // Room for the flags byte and all three blocks, 1 + 20 + 325 + 32 + 28 = 406 bytes, whichever
    // of them are due.
    RawPut o = w.claim(1 + kKrakenReportBytes + kKrakenBodyBytes + kWhaleBytes + kBellyBytes);
    // The flags go first since the blocks carry no tags of their own; the reader knows them only
    // by these bits and their fixed order.
    o.u8(bits);
    if (bits & kOptKraken) put_kraken(o, m.kraken);
    if (bits & kOptElderWhale) put_whale(o, m.elder_whale);
    if (bits & kOptWhaleBelly) put_belly(o, m.whale_belly);
    w.commit(o);
    // Comes after the commit because these blocks are written through the writer, not through the
    // cursor above.
    write_pets_viewer_blocks(w, m);
}

SectionRead read_flora_creatures_section(ByteReader& r, WorldSnapshotMsg& m) {
    // Running out exactly here is a valid end of the message; 1 to 5 bytes are a broken head and
    // are refused.
    if (r.remaining() == 0) return SectionRead::End;
    if (r.remaining() < kFloraHeadBytes) return SectionRead::Refuse;
    m.flora_revision = r.u32();
    const size_t len = r.u16();
    // Both limits must hold before the copy below, which reads the buffer by pointer. A length of
    // 4097 is refused even when the bytes are there.
    if (len > kMaxFloraBlobBytes || len > r.remaining()) return SectionRead::Refuse;
    m.flora_blob.assign(r.data + r.pos, r.data + r.pos + len);  // within the capacity once warm
    r.pos += len;
    if (!read_fixed_list<kGrappleBytes>(r, m.grapples, kMaxVerletGrapples,
                                        [](auto& c, martial::VerletGrappleNet& g) { return get_grapple(c, g); }))
        return SectionRead::Refuse;
    const uint8_t bits = r.u8();
    // Only bits 0-2 are stored. The local byte keeps bits 3-7 for the pets and viewer reader at
    // the end.
    m.optional_blocks = static_cast<uint8_t>(bits & kOptStoredBits);
    if (bits & kOptKraken) {
        read_fixed_records<kKrakenReportBytes>(r, &m.kraken, 1,
                                               [](auto& c, RoamingKrakenNet& k) { return get_kraken_report(c, k); });
        // For a kraken out of sight, position, health and tentacles keep the values the message
        // already held.
        if (m.kraken.visible != 0) {
            read_fixed_records<kKrakenBodyBytes>(r, &m.kraken, 1,
                                                 [](auto& c, RoamingKrakenNet& k) { return get_kraken_body(c, k); });
        }
    }
    if (bits & kOptElderWhale) {
        read_fixed_records<kWhaleBytes>(r, &m.elder_whale, 1,
                                        [](auto& c, ElderWhaleOceanNet& e) { return get_whale(c, e); });
    }
    if (bits & kOptWhaleBelly) {
        read_fixed_records<kBellyBytes>(r, &m.whale_belly, 1,
                                        [](auto& c, WhaleBellyStateNet& b) { return get_belly(c, b); });
    }
    return read_pets_viewer_blocks(r, bits, m);
}

}  // namespace tw
