// The mesh's field encodings and its two shared entity records: the
// combatant record (most members of CombatantState, declaration order) and
// the ship record (every member of ShipState, in the wire's own order).
#include <cstring>

#include "server/mesh/mesh_wire.h"
#include "server/mesh/mesh_wire_io.h"

namespace tw {

// The order x, y, z is part of the wire format, at four bytes each.
void write_world_pos_mm10(ByteWriter& w, const WorldPosMm10& p) {
    w.i32(p.x);
    w.i32(p.y);
    w.i32(p.z);
}

namespace mesh_wire {

namespace {

using detail::MeshIn;
using detail::MeshOut;

constexpr uint8_t kMfLoadoutCount = 5;
constexpr uint8_t kMfOffhandCount = 5;
constexpr uint8_t kMfElementMask = 3;
constexpr uint8_t kMfArmorKindCount = 5;
constexpr uint8_t kMfAttackKindCount = 6;
constexpr uint8_t kMfBodyKindCount = 10;
constexpr uint8_t kMfCarryMask = 3;
constexpr uint8_t kMfHubFactionCount = 3;
constexpr uint8_t kMfLineageCount = 2;
constexpr uint8_t kMfStyleACount = 5;
constexpr uint8_t kMfStyleBCount = 2;
// Keeps the low fifteen bits, 0 to 14.
constexpr uint32_t kMfStyleBitsMask = 0x7FFFu;
constexpr uint8_t kMfItemCategoryCount = 6;
constexpr uint8_t kMfSailStateCount = 5;
constexpr uint8_t kMfShipSlotMask = 3;
constexpr uint8_t kMfMaxHullClass = 3;
constexpr uint8_t kMfMaxCannons = 8;
constexpr uint8_t kMfCannonModeCount = 3;

// A float member carried as a plain u32 (no finite rule).
void mf_u32_bits(MeshOut& io, float v) {
    // Copying the bytes moves the exact bit pattern without converting the number or breaking the
    // aliasing rules, so even a NaN goes through unchanged.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    io.u32(bits);
}
void mf_u32_bits(MeshIn& io, float& v) {
    uint32_t bits = 0;
    io.u32(bits);
    // After a failed read the member keeps the value it had, instead of taking the zero that bits
    // started with.
    if (io.ok()) std::memcpy(&v, &bits, 4);
}

// The combatant record's fields, in wire order. Members the record leaves out
// keep their defaults on the receiver (rope links, mount, timers and the
// like; the region gives them local values when it takes the record in).
template <class IO, class C> void mf_combatant_fields(IO& io, C& c) {
    // This one list serves both w_combatant and r_combatant, so the two directions cannot drift
    // apart. Adding, removing or moving a line changes the packet layout; peek_kind compares
    // versions for equality, so such a change needs a new kMeshWireVersion or pods with different
    // layouts will misread each other.
    io.u64(c.entity_id);
    io.u64(c.player_id);
    io.u64(c.owner_id);
    io.u64(c.parent_ship_id);
    io.vec3(c.pos);
    io.vec3(c.vel);
    io.f32(c.yaw);
    io.f32(c.pitch);
    io.u8(c.loadout);
    io.u8(c.main_weapon);
    io.u8(c.offhand);
    io.u8(c.spell_element);
    io.u8(c.belt_sidearm);
    io.u8(c.bone_reserve);
    io.u8(c.custom_class);
    io.u8(c.queued_action);
    // No element count is sent for the fixed arrays, so their declared sizes are part of the
    // layout as well.
    for (auto& b : c.bone_armor) io.u8(b);
    for (auto& b : c.armor_condition) io.u8(b);
    io.enum8(c.phase);
    io.enum8(c.attack_kind);
    io.f32(c.phase_timer);
    io.f32(c.phase_duration);
    io.f32(c.aux_real);
    io.f32(c.hp);
    io.f32(c.stamina);
    io.f32(c.ward_points);
    io.u16(c.missing_bones);
    io.u16(c.worn_armor);
    io.u16(c.aux_word_a);
    io.u16(c.aux_word_b);
    io.u16(c.aux_word_c);
    io.u8(c.flags);
    io.u8(c.team);
    io.u8(c.aux_byte_a);
    io.u8(c.aux_byte_b);
    io.u8(c.aux_byte_c);
    io.u8(c.body_kind);
    io.f32(c.pose_rate);
    io.u8(c.boss_phase);
    io.u8(c.aux_byte_d);
    io.u8(c.aux_byte_e);
    io.u8(c.aux_byte_f);
    io.u8(c.aux_byte_g);
    io.u8(c.carry_kind);
    io.u8(c.hub_faction);
    io.u8(c.aux_byte_h);
    io.u8(c.aux_byte_i);
    io.u16(c.aux_word_d);
    io.u8(c.aux_byte_l);
    // Goes through the bit copy and not through f32, so its value is carried as it stands.
    mf_u32_bits(io, c.aux_value_a);
    io.u32(c.guild_id);
    io.u32(c.crew_id);
    io.u8(c.aux_byte_n);
    io.f32(c.aux_value_d);
    io.u8(c.aux_byte_o);
    io.u8(c.aux_byte_q);
    io.u8(c.martial_driver);
    io.u8(c.rune_strokes);
    io.u8(c.rune_stroke_count);
    io.u8(c.conduit_charge);
    io.u8(c.draw_level);
    io.u8(c.martial_fx_flags);
    io.u8(c.pose_style);
    io.u8(c.aux_byte_r);
    io.u8(c.aux_byte_s);
    io.u8(c.ranged_ammo_kind);
    io.u8(c.ranged_quiver_count);
    io.u8(c.ranged_spare_bundles);
    io.u8(c.ranged_state_flags);
    io.u8(c.sling_plane);
    io.u8(c.sling_state);
    io.u8(c.stuck_arrow_count);
    io.u8(c.aux_byte_t);
    for (auto& b : c.companion_bytes) io.u8(b);
    io.u8(c.skull_variant);
    io.u8(c.aquatic_lineage);
    io.u8(c.appearance_a);
    io.u8(c.appearance_b);
    io.u8(c.appearance_c);
    io.u8(c.appearance_d);
    io.u8(c.appearance_e);
    io.u32(c.appearance_bits);
    io.u8(c.appearance_enabled);
    io.u8(c.appearance_packed);
    io.vec3(c.aux_vec);
    io.cstr(c.guild_tag, kGuildTagCapacity);
    io.cstr(c.name, kCombatantNameCapacity);
}

// Cleans a byte made of three parts: bits 0-1 hold a value up to 2, bits 2-4 a value up to 4, and
// bit 5 a flag; bits 6-7 are dropped. For 0x37 the low part 3 becomes 1, the middle part 5 becomes
// 0 and the flag stays, giving 0x21.
uint8_t mf_style_packed(uint8_t b) {
    uint8_t low = b & 0x03u;
    if (low == 3) low = 1;
    const uint8_t mid = ((b >> 2) & 0x07u) < 5 ? static_cast<uint8_t>(b & 0x1Cu) : 0;
    return static_cast<uint8_t>((b & 0x20u) | mid | low);
}

// The reader's corrections, so that every enumeration byte is in range.
void mf_fix_combatant(CombatantState& c) {
    // Out-of-range values wrap round and do not fail the record: a loadout of 7 becomes 7 % 5 = 2.
    c.loadout = static_cast<uint8_t>(c.loadout % kMfLoadoutCount);
    c.main_weapon = static_cast<uint8_t>(c.main_weapon % kWeaponKindCount);
    c.offhand = static_cast<uint8_t>(c.offhand % kMfOffhandCount);
    c.spell_element = static_cast<uint8_t>(c.spell_element & kMfElementMask);
    // kNoWeapon is itself a legal value here, so larger bytes are lowered to it and do not wrap
    // onto a real weapon.
    if (c.belt_sidearm > kNoWeapon) c.belt_sidearm = kNoWeapon;
    for (auto& b : c.bone_armor) b = static_cast<uint8_t>(b % kMfArmorKindCount);
    c.phase = static_cast<CombatPhase>(static_cast<uint8_t>(c.phase) % kCombatPhaseCount);
    // An unknown attack becomes None, where a modulo would have turned it into some other attack.
    if (static_cast<uint8_t>(c.attack_kind) >= kMfAttackKindCount) c.attack_kind = AttackKind::None;
    c.body_kind = static_cast<uint8_t>(c.body_kind % kMfBodyKindCount);
    c.carry_kind = static_cast<uint8_t>(c.carry_kind & kMfCarryMask);
    c.hub_faction = static_cast<uint8_t>(c.hub_faction % kMfHubFactionCount);
    if (c.skull_variant >= kMfLineageCount) c.skull_variant = 0;
    if (c.appearance_d >= kMfStyleACount) c.appearance_d = 0;
    if (c.appearance_e >= kMfStyleBCount) c.appearance_e = 0;
    c.appearance_bits &= kMfStyleBitsMask;
    // Looks at the lowest bit alone, so 2 becomes 0 and 3 becomes 1.
    c.appearance_enabled &= 1u;
    c.appearance_packed = mf_style_packed(c.appearance_packed);
}

// Shared by w_ship and r_ship in the same way as the combatant list. The order here is the wire
// order and need not match the declaration of ShipState, so do not rearrange it to fit the struct.
template <class IO, class S> void mf_ship_fields(IO& io, S& s) {
    io.u64(s.ship_id);
    io.u64(s.owner_id);
    io.u64(s.helmsman_id);
    io.vec3(s.pos);
    io.vec3(s.vel);
    io.f32(s.yaw);
    io.f32(s.pitch);
    io.f32(s.roll);
    io.f32(s.heave);
    io.f32(s.hull_hp);
    io.f32(s.hull_max_hp);
    io.u16(s.cargo_crates);
    io.u16(s.aux_count);
    io.u8(s.sail_state);
    io.u8(s.drive_mode);
    io.u8(s.flags);
    io.f32(s.rudder);
    io.f32(s.oar_phase);
    io.u8(s.deck_load);
    io.u8(s.aux_byte);
    io.u8(s.extra_load);
    io.u8(s.hull_class);
    io.u8(s.rig_angle);
    // All the states come first and then all the values; they are not interleaved slot by slot.
    for (auto& b : s.slot_states) io.u8(b);
    for (auto& b : s.slot_values) io.u8(b);
    io.u8(s.crates_shown);
    io.u8(s.hull_mode);
    io.cstr(s.name, kShipNameCapacity);
}

}  // namespace

// Identifies a packet from its header alone and sets kind only on success. The length test has to
// come before the header bytes are read. The version is low byte first: bytes 01 02 mean 0x0201,
// or 513.
bool peek_kind(const uint8_t* data, size_t len, MeshPacketKind& kind) {
    if (data == nullptr || len < kMeshHeaderBytes) return false;
    if (std::memcmp(data, kMeshMagic, 4) != 0 || (data[4] | (data[5] << 8)) != kMeshWireVersion) return false;
    const uint8_t k = data[6];
    // Kinds 0 and 3 are refused along with anything above the last known kind. A kind added after
    // AuthorityTransferCommitAck is rejected until this bound is moved.
    if (k == 0 || k == 3 || k > static_cast<uint8_t>(MeshPacketKind::AuthorityTransferCommitAck)) return false;
    kind = static_cast<MeshPacketKind>(k);
    return true;
}

bool r_u64(const uint8_t* data, size_t len, size_t& pos, uint64_t& out) {
    MeshIn in(data, len, pos);
    in.u64(out);
    return in.ok();
}

bool r_vec3(const uint8_t* data, size_t len, size_t& pos, Vec3& out) {
    MeshIn in(data, len, pos);
    in.vec3(out);
    return in.ok();
}

bool r_str(const uint8_t* data, size_t len, size_t& pos, std::string& out) {
    MeshIn in(data, len, pos);
    in.str(out);
    return in.ok();
}

bool r_cstr(const uint8_t* data, size_t len, size_t& pos, char* out, size_t capacity) {
    // A buffer of no bytes cannot hold even an empty C string, so this is refused before a reader
    // is made.
    if (capacity == 0) return false;
    MeshIn in(data, len, pos);
    in.cstr(out, capacity);
    return in.ok();
}

bool r_item(const uint8_t* data, size_t len, size_t& pos, InventoryItem& out) {
    MeshIn in(data, len, pos);
    in.u8(out.category);
    in.u8(out.subtype);
    in.u8(out.targetBone);
    in.u8(out.count);
    in.u16(out.itemDefId);
    in.u16(out.itemSeed);
    // The category is wrapped into 0-5, so 8 becomes 2; the other members are handed over as read.
    // This also runs after a failed read, so the item counts only when the result is true.
    out.category = static_cast<uint8_t>(out.category % kMfItemCategoryCount);
    return in.ok();
}

bool r_combatant(const uint8_t* data, size_t len, size_t& pos, CombatantState& out) {
    // The reset gives members that the record leaves out their defaults, and keeps nothing from an
    // earlier use of out.
    out = CombatantState{};
    MeshIn in(data, len, pos);
    mf_combatant_fields(in, out);
    // Corrections are made only to a complete record. On false, out may be partly filled and must
    // not be used.
    if (!in.ok()) return false;
    mf_fix_combatant(out);
    return true;
}

bool r_ship(const uint8_t* data, size_t len, size_t& pos, ShipState& out) {
    out = ShipState{};
    MeshIn in(data, len, pos);
    mf_ship_fields(in, out);
    if (!in.ok()) return false;
    out.sail_state = static_cast<uint8_t>(out.sail_state % kMfSailStateCount);
    // Unlike the other bytes, a hull class above 3 is not corrected: it fails the whole record,
    // although out has been filled by then.
    if (out.hull_class > kMfMaxHullClass) return false;
    // Keeps two bits for each slot, so 6 becomes 2.
    for (auto& b : out.slot_states) b &= kMfShipSlotMask;
    // A count is capped and not wrapped: 200 becomes 8, where a modulo could turn a large count
    // into a small one.
    if (out.crates_shown > kMfMaxCannons) out.crates_shown = kMfMaxCannons;
    out.hull_mode = static_cast<uint8_t>(out.hull_mode % kMfCannonModeCount);
    return true;
}

// Writes a 16-bit length and then the bytes, without a terminator: "abc" gives length 3 and three
// bytes. The scan stops at capacity, so a full array with no terminator is not read past its end.
// The capacity must fit in 16 bits.
void w_cstr(ByteWriter& w, const char* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != '\0') ++n;
    w.u16(static_cast<uint16_t>(n));
    w.bytes(text, n);
}

// Writes the members as they are; the range corrections are made on the reading side.
void w_combatant(ByteWriter& w, const CombatantState& c) {
    MeshOut out(w);
    mf_combatant_fields(out, c);
}

void w_ship(ByteWriter& w, const ShipState& s) {
    MeshOut out(w);
    mf_ship_fields(out, s);
}

}  // namespace mesh_wire
}  // namespace tw
