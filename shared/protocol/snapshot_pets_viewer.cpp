// Wire form of the optional blocks of flag bits 3-7 and the region and
// viewer scalars (sections 38 to 43).
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// Encodes and decodes the optional pet, mount, hotbar and viewer blocks, followed by 16 bytes of
// scalars that are sent every time. The contents decide which blocks go out, and the writer works
// the bits out anew, so the contents must not change between announcing the blocks and writing
// them. The reader follows the flag byte it is given, in the same block order.
constexpr size_t kRoamerBytes = 52;
constexpr size_t kMountBytes = 67;
constexpr size_t kScalarBytes = 16;

// 2 + 8 + 8 + 4 + 2 + 12 + 12 + 4 = 52 bytes, the room write_records claims per roamer.
void put_roamer(RawPut& cursor, const GroundPetRoamerNet& p) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(p.id);
    w.u64(p.owner_id);
    w.u64(p.parent_ship_id);
    w.u8(p.species);
    w.u8(p.pet_state);
    w.u8(p.pet_mode);
    w.u8(p.variant_flags);
    w.u16(p.pet_word);
    w.vec3(p.position);
    w.vec3(p.velocity);
    w.f32(p.heading);
    cursor = w;
}

template <class R>
bool get_roamer(R& r, GroundPetRoamerNet& p) {
    p.id = r.u16();
    p.owner_id = r.u64();
    p.parent_ship_id = r.u64();
    // The wire byte wraps, so 7 becomes 1, kPetCryptMouse; pet_species_of would instead turn a 7
    // into kPetRibcageCat.
    p.species = static_cast<uint8_t>(r.u8() % kPetSpeciesCount);
    p.pet_state = static_cast<uint8_t>(r.u8() % kPetStateCount);
    p.pet_mode = static_cast<uint8_t>(r.u8() % kPetModeCount);
    p.variant_flags = r.u8();
    p.pet_word = r.u16();
    p.position = get_vec3(r);
    p.velocity = get_vec3(r);
    p.heading = r.f32();
    return true;
}

// Three 8-byte values, two vectors, four floats and three bytes: 24 + 24 + 16 + 3 = 67.
void put_mount(RawPut& cursor, const SkeletalMountNet& s) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(s.mount_id);
    w.u64(s.rider_id);
    w.u64(s.mount_word);
    w.vec3(s.position);
    w.vec3(s.velocity);
    w.f32(s.yaw);
    w.f32(s.lean);
    w.f32(s.gait_phase);
    w.f32(s.mount_value);
    w.u8(s.jump_charge);
    w.u8(s.motion_timer);
    w.u8(s.mount_flags);
    cursor = w;
}

template <class R>
bool get_mount(R& r, SkeletalMountNet& s) {
    s.mount_id = r.u64();
    s.rider_id = r.u64();
    s.mount_word = r.u64();
    s.position = get_vec3(r);
    s.velocity = get_vec3(r);
    s.yaw = r.f32();
    s.lean = r.f32();
    s.gait_phase = r.f32();
    s.mount_value = r.f32();
    s.jump_charge = r.u8();
    s.motion_timer = r.u8();
    s.mount_flags = r.u8();
    return true;
}

}  // namespace

uint8_t pets_viewer_optional_bits(const WorldSnapshotMsg& m) {
    uint8_t bits = 0;
    if (!m.pet_roamers.empty()) bits |= kOptPetRoamers;
    if (!m.mounts.empty()) bits |= kOptMounts;
    for (const InventoryItem& it : m.hotbar) {
        // One slot with a category other than 0 sends all nine. If every category is 0 the block
        // is left out, even when other item fields are set.
        if (it.category != 0) bits |= kOptHotbar;
    }
    // Tested before any masking: a viewer_mask of 0x10 alone still sends the block, and the reader
    // then reduces it to 0.
    if (m.viewer_mask != 0 || m.viewer_flags != 0) bits |= kOptViewerMasks;
    if (m.viewer_value != 0) bits |= kOptViewerValue;
    return bits;
}

void write_pets_viewer_blocks(SnapWriter& w, const WorldSnapshotMsg& m) {
    const uint8_t bits = pets_viewer_optional_bits(m);
    if (bits & kOptPetRoamers) write_records<uint16_t, kRoamerBytes>(w, m.pet_roamers, kMaxGroundPetRoamers, put_roamer);
    if (bits & kOptMounts) write_records<uint16_t, kMountBytes>(w, m.mounts, kMaxSkeletalMounts, put_mount);
    // Room for everything after the lists at its largest: 9 x 8 + 6 + 4 + 16 = 98 bytes. The claim
    // has to follow the list writes, which move the position and may reallocate the buffer. Blocks
    // left out cost nothing, since commit() advances only to where the cursor stopped.
    RawPut c = w.claim(kHotbarSlotCount * kItemWireBytes + 6 + 4 + kScalarBytes);
    if (bits & kOptHotbar) {
        for (const InventoryItem& it : m.hotbar) c.item(it);
    }
    if (bits & kOptViewerMasks) {
        c.u16(m.viewer_mask);
        c.u32(m.viewer_flags);
    }
    if (bits & kOptViewerValue) c.u32(m.viewer_value);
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
    if (optional_blocks & kOptPetRoamers) {
        if (!read_fixed_list<kRoamerBytes>(r, m.pet_roamers, kMaxGroundPetRoamers,
                                           [](auto& c, GroundPetRoamerNet& p) { return get_roamer(c, p); }))
            return SectionRead::Refuse;
    }
    if (optional_blocks & kOptMounts) {
        if (!read_fixed_list<kMountBytes>(r, m.mounts, kMaxSkeletalMounts,
                                          [](auto& c, SkeletalMountNet& s) { return get_mount(c, s); }))
            return SectionRead::Refuse;
    }
    if (optional_blocks & kOptHotbar) {
        // No count travels: the array's fixed size of 9 sets the length, 72 bytes.
        read_fixed_records<kItemWireBytes>(r, m.hotbar.data(), m.hotbar.size(), [](auto& c, InventoryItem& it) {
            get_item_folded(c, it);
            return true;
        });
    }
    if (optional_blocks & kOptViewerMasks) {
        // Undefined bits are dropped, not refused: 0x1F3 is stored as 0x103.
        m.viewer_mask = static_cast<uint16_t>(r.u16() & kViewerMaskBits);
        m.viewer_flags = r.u32() & kViewerFlagBits;
    }
    if (optional_blocks & kOptViewerValue) m.viewer_value = r.u32();
    // If the input ends among these scalars, the rest read as 0 and the reader's ok flag is
    // cleared; the function still returns Continue.
    m.hub_value = r.u16();
    m.status_bits = r.u8();
    m.region_byte_a = r.u8();
    m.region_toggle = r.u8() != 0 ? 1 : 0;
    m.region_byte_b = r.u8();
    m.region_byte_c = r.u8();
    // Mode wraps, so 5 becomes 2; level keeps its low two bits, so 6 becomes 2.
    m.region_mode = static_cast<uint8_t>(r.u8() % 3u);
    m.region_level = static_cast<uint8_t>(r.u8() & 3u);
    m.region_byte_d = r.u8();
    m.region_byte_e = r.u8();
    m.region_value = r.f32();
    m.region_byte_f = r.u8();
    return SectionRead::Continue;
}

}  // namespace tw
