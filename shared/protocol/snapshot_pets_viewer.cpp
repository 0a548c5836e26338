// Optional blocks of flag bits 3-7 and the region and viewer scalars.
// Interim form of the pets and viewer blocks: no pets or mounts; replaced
// when that section is built.
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

constexpr size_t kMaxPetRoamers = 48;
constexpr size_t kMaxMounts = 16;
constexpr size_t kScalarBytes = 16;

}  // namespace

uint8_t pets_viewer_optional_bits(const WorldSnapshotMsg& m) {
    uint8_t bits = 0;
    for (const InventoryItem& it : m.hotbar) {
        if (it.category != 0) bits |= 1u << 5;
    }
    if (m.viewer_mask != 0 || m.viewer_flags != 0) bits |= 1u << 6;
    if (m.viewer_value != 0) bits |= 1u << 7;
    return bits;
}

void write_pets_viewer_blocks(SnapWriter& w, const WorldSnapshotMsg& m) {
    const uint8_t bits = pets_viewer_optional_bits(m);
    RawPut c = w.claim(kHotbarSlotCount * kItemWireBytes + 6 + 4 + kScalarBytes);
    if (bits & (1u << 5)) {
        for (const InventoryItem& it : m.hotbar) c.item(it);
    }
    if (bits & (1u << 6)) {
        c.u16(m.viewer_mask);
        c.u32(m.viewer_flags);
    }
    if (bits & (1u << 7)) c.u32(m.viewer_value);
    c.u16(m.hub_value);
    c.u8(m.status_bits);
    c.u8(m.region_byte_a);
    c.u8(m.region_toggle);
    c.u8(m.region_byte_b);
    c.u8(m.region_byte_c);
    c.u8(m.region_mode);
    c.u8(m.region_level);
    c.u8(m.region_byte_d);
    c.u8(m.region_byte_e);
    c.f32(m.region_value);
    c.u8(m.region_byte_f);
    w.commit(c);
}

SectionRead read_pets_viewer_blocks(ByteReader& r, uint8_t optional_blocks, WorldSnapshotMsg& m) {
    size_t n = 0;
    if (optional_blocks & (1u << 3)) {
        if (!read_count_u16(r, kMaxPetRoamers, n) || n != 0) return SectionRead::Refuse;  // not readable yet
    }
    if (optional_blocks & (1u << 4)) {
        if (!read_count_u16(r, kMaxMounts, n) || n != 0) return SectionRead::Refuse;  // not readable yet
    }
    if (optional_blocks & (1u << 5)) {
        read_fixed_records<kItemWireBytes>(r, m.hotbar.data(), m.hotbar.size(), [](auto& c, InventoryItem& it) {
            get_item_folded(c, it);
            return true;
        });
    }
    if (optional_blocks & (1u << 6)) {
        m.viewer_mask = static_cast<uint16_t>(r.u16() & 0x10Fu);
        m.viewer_flags = r.u32() & 0x7FFFu;
    }
    if (optional_blocks & (1u << 7)) m.viewer_value = r.u32();
    m.hub_value = r.u16();
    m.status_bits = r.u8();
    m.region_byte_a = r.u8();
    m.region_toggle = r.u8() != 0 ? 1 : 0;
    m.region_byte_b = r.u8();
    m.region_byte_c = r.u8();
    m.region_mode = static_cast<uint8_t>(r.u8() % 3u);
    m.region_level = static_cast<uint8_t>(r.u8() & 3u);
    m.region_byte_d = r.u8();
    m.region_byte_e = r.u8();
    m.region_value = r.f32();
    m.region_byte_f = r.u8();
    return SectionRead::Continue;
}

}  // namespace tw
