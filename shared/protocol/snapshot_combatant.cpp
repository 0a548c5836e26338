// Wire form of the combatant record inside the world snapshot.
#include "shared/protocol/world_snapshot.h"

#include <algorithm>

namespace tw {
namespace {

// Everything ahead of the two fixed character fields.
constexpr size_t kCombatantFixedBytes = 268;
// Ties the maximum record size to the layout: the fixed part, then for each text one length byte
// and at most capacity - 1 characters, as the terminating NUL does not travel. A field added to
// the record must also raise kCombatantFixedBytes.
static_assert(kCombatantMaxWireBytes == kCombatantFixedBytes + 1 + (kGuildTagCapacity - 1) + 1 +
                                           (kCombatantNameCapacity - 1));

// Brings the three parts of the packed byte into range one by one: bits 0-1 hold 0-2 (3 becomes
// 1), bits 2-4 hold 0-4 (5-7 become 0), bit 5 is kept and bits 6-7 are dropped. So 0xFF becomes
// 0x21, and 0x2E, with parts 2 and 3 and bit 5 set, stays as it is.
uint8_t fold_appearance_packed(uint8_t v) {
    uint8_t lo = v & 3u;
    if (lo == 3) lo = 1;
    uint8_t mid = (v >> 2) & 7u;
    if (mid > 4) mid = 0;
    return static_cast<uint8_t>(lo | (mid << 2) | (v & 0x20u));
}

// Writes one record at the cursor and moves the cursor past it. The order and widths here are the
// wire format, so any change must be mirrored in get_combatant_fixed. Most values go out as they
// stand, and the reader brings them into range.
void put_combatant(RawPut& cursor, const CombatantState& c) {
    RawPut w = cursor;  // local: see RawPut
    w.u64(c.entity_id);
    w.u64(c.player_id);
    w.u64(c.owner_id);
    w.u64(c.parent_ship_id);
    w.vec3(c.pos);
    w.vec3(c.vel);
    w.f32(c.yaw);
    w.f32(c.pitch);
    w.u8(c.loadout);
    w.u8(c.main_weapon);
    w.u8(c.offhand);
    w.u8(c.spell_element);
    w.u8(c.belt_sidearm);
    w.u8(c.bone_reserve);
    w.u8(c.custom_class);
    w.u8(c.queued_action);
    // Armour and condition alternate slot by slot, not as two separate arrays, and the reader
    // takes them in the same pairs.
    for (int i = 0; i < kBoneSlotCount; ++i) {
        w.u8(c.bone_armor[i]);
        w.u8(c.armor_condition[i]);
    }
    w.u8(static_cast<uint8_t>(c.phase));
    w.u8(static_cast<uint8_t>(c.attack_kind));
    w.f32(c.phase_timer);
    w.f32(c.phase_duration);
    w.f32(c.aux_real);
    w.f32(c.hp);
    w.f32(c.stamina);
    w.f32(c.ward_points);
    w.u16(c.missing_bones);
    w.u16(c.worn_armor);
    w.u16(c.aux_word_a);
    w.u16(c.aux_word_b);
    w.u16(c.aux_word_c);
    w.u8(c.flags);
    w.u8(c.team);
    w.u8(c.aux_byte_a);
    w.u8(c.aux_byte_b);
    w.u8(c.aux_byte_c);
    w.u8(c.body_kind);
    w.f32(c.pose_rate);
    w.u8(c.boss_phase);
    w.u8(c.aux_byte_d);
    w.u8(c.aux_byte_e);
    w.u8(c.aux_byte_f);
    w.u8(c.aux_byte_g);
    w.u8(c.carry_kind);
    w.u8(c.hub_faction);
    w.u8(c.aux_byte_h);
    w.u8(c.aux_byte_i);
    w.u16(c.aux_word_d);
    w.u8(c.aux_byte_j);
    w.u8(c.aux_byte_k);
    w.u8(c.aux_byte_l);
    w.f32(c.aux_value_a);
    w.u32(c.guild_id);
    w.u64(c.link_id);
    w.u8(c.aux_byte_m);
    w.f32(c.aux_value_b);
    w.u16(c.attached_rope_id);
    w.f32(c.aux_value_c);
    w.u8(c.ground_mode);
    w.u32(c.crew_id);
    w.u8(c.aux_byte_n);
    w.f32(c.aux_value_d);
    w.u8(c.aux_byte_o);
    w.u8(c.aux_byte_p);
    w.u8(c.aux_byte_q);
    w.u8(c.grapple_whirl_u8);
    w.u16(c.tethered_rope_id);
    w.u8(c.martial_driver);
    w.u8(c.rune_strokes);
    w.u8(c.rune_stroke_count);
    w.u8(c.conduit_charge);
    w.u8(c.draw_level);
    w.u8(c.martial_fx_flags);
    w.u8(c.pose_style);
    w.u8(c.aux_byte_r);
    w.u8(c.aux_byte_s);
    w.u8(c.ranged_ammo_kind);
    w.u8(c.ranged_quiver_count);
    w.u8(c.ranged_spare_bundles);
    w.u8(c.ranged_state_flags);
    w.u8(c.sling_plane);
    w.u8(c.sling_state);
    w.u8(c.stuck_arrow_count);
    w.u8(c.aux_byte_t);
    w.u16(c.martial_flags);
    w.u8(c.bone_club);
    w.u8(c.hotbar_slot);
    // Capped on both sides: 200 goes out as 127.
    w.u8(c.blazing_skull_s < 127 ? c.blazing_skull_s : 127);
    w.u8(c.shield_broken != 0 ? 1 : 0);
    w.u8(c.move_counter);
    w.u8(c.dash_timer);
    w.u8(c.dash_cooldown);
    w.u8(c.hold_timer);
    w.u8(c.grace_timer);
    w.u64(c.mount_id);
    w.bytes(c.companion_bytes, kCompanionByteCount);
    w.u8(c.skull_variant);
    w.u8(c.aquatic_lineage);
    w.u8(c.appearance_a);
    w.u8(c.appearance_b);
    w.u8(c.appearance_c);
    w.u8(c.appearance_d);
    w.u8(c.appearance_e);
    w.u32(c.appearance_bits);
    w.u8(c.appearance_enabled);
    w.u8(c.appearance_packed);
    w.vec3(c.aux_vec);
    // The two texts come last because their length varies. Everything ahead of them has a constant
    // size, which lets the reader treat it as one fixed block.
    w.fixed_cstr(c.guild_tag, kGuildTagCapacity);
    w.fixed_cstr(c.name, kCombatantNameCapacity);
    // The caller's cursor moves only here. Without this step the next record would overwrite this
    // one.
    cursor = w;
}

// Reads the fixed part of a record from whichever cursor type it is given, and must consume
// exactly kCombatantFixedBytes, or the texts behind it are read from the wrong place. Bad values
// are not refused: each limited field is folded by modulo or mask, capped at its maximum, or reset
// to a default.
template <class R>
bool get_combatant_fixed(R& r, CombatantState& c) {
    c.entity_id = r.u64();
    c.player_id = r.u64();
    c.owner_id = r.u64();
    c.parent_ship_id = r.u64();
    c.pos = get_vec3(r);
    c.vel = get_vec3(r);
    c.yaw = r.f32();
    c.pitch = r.f32();
    c.loadout = static_cast<LoadoutId>(r.u8() % 5u);
    c.main_weapon = static_cast<WeaponKind>(r.u8() % kWeaponKindCount);
    c.offhand = static_cast<uint8_t>(r.u8() % 5u);
    c.spell_element = static_cast<ElementKind>(r.u8() & 3u);
    const uint8_t sidearm = r.u8();
    // Anything from kNoWeapon upward counts as no sidearm, so an unknown byte does not turn into a
    // real weapon as a modulo would make it.
    c.belt_sidearm = sidearm < kNoWeapon ? sidearm : kNoWeapon;
    c.bone_reserve = r.u8();
    c.custom_class = r.u8();
    c.queued_action = r.u8();
    for (int i = 0; i < kBoneSlotCount; ++i) {
        c.bone_armor[i] = static_cast<uint8_t>(r.u8() % 5u);
        c.armor_condition[i] = r.u8();
    }
    // The modulo comes before the cast, so the enum holds a value below its count whatever byte
    // arrives.
    c.phase = static_cast<CombatPhase>(r.u8() % kCombatPhaseCount);
    c.attack_kind = static_cast<AttackKind>(r.u8() % kAttackKindCount);
    c.phase_timer = r.f32();
    c.phase_duration = r.f32();
    c.aux_real = r.f32();
    c.hp = r.f32();
    c.stamina = r.f32();
    c.ward_points = r.f32();
    c.missing_bones = r.u16();
    c.worn_armor = r.u16();
    c.aux_word_a = r.u16();
    c.aux_word_b = r.u16();
    c.aux_word_c = r.u16();
    c.flags = r.u8();
    c.team = r.u8();
    c.aux_byte_a = r.u8();
    c.aux_byte_b = r.u8();
    c.aux_byte_c = r.u8();
    c.body_kind = static_cast<uint8_t>(r.u8() % 10u);
    c.pose_rate = r.f32();
    c.boss_phase = r.u8();
    c.aux_byte_d = r.u8();
    c.aux_byte_e = r.u8();
    c.aux_byte_f = r.u8();
    c.aux_byte_g = r.u8();
    c.carry_kind = static_cast<uint8_t>(r.u8() & 3u);
    c.hub_faction = static_cast<uint8_t>(r.u8() % 3u);
    c.aux_byte_h = r.u8();
    c.aux_byte_i = r.u8();
    c.aux_word_d = r.u16();
    c.aux_byte_j = r.u8();
    c.aux_byte_k = r.u8();
    c.aux_byte_l = r.u8();
    c.aux_value_a = r.f32();
    c.guild_id = r.u32();
    c.link_id = r.u64();
    c.aux_byte_m = static_cast<uint8_t>(r.u8() % 6u);
    c.aux_value_b = r.f32();
    c.attached_rope_id = r.u16();
    c.aux_value_c = r.f32();
    c.ground_mode = static_cast<uint8_t>(r.u8() % 3u);
    c.crew_id = r.u32();
    c.aux_byte_n = static_cast<uint8_t>(r.u8() % 7u);
    c.aux_value_d = r.f32();
    c.aux_byte_o = r.u8();
    c.aux_byte_p = static_cast<uint8_t>(r.u8() % 6u);
    c.aux_byte_q = static_cast<uint8_t>(r.u8() % 5u);
    c.grapple_whirl_u8 = r.u8();
    c.tethered_rope_id = r.u16();
    c.martial_driver = r.u8();
    c.rune_strokes = r.u8();
    const uint8_t strokes = r.u8();
    // Counts are capped, not folded: 5 strokes read as 4, where a modulo 5 would give 0. The
    // quiver (32) and stuck arrows (12) follow the same rule.
    c.rune_stroke_count = strokes < 4 ? strokes : 4;
    c.conduit_charge = r.u8();
    c.draw_level = r.u8();
    c.martial_fx_flags = r.u8();
    c.pose_style = r.u8();
    c.aux_byte_r = r.u8();
    c.aux_byte_s = static_cast<uint8_t>(r.u8() % 5u);
    c.ranged_ammo_kind = static_cast<uint8_t>(r.u8() & 3u);
    const uint8_t quiver = r.u8();
    c.ranged_quiver_count = quiver < 32 ? quiver : 32;
    c.ranged_spare_bundles = r.u8();
    c.ranged_state_flags = r.u8();
    c.sling_plane = static_cast<uint8_t>(r.u8() % 3u);
    c.sling_state = r.u8();
    const uint8_t stuck = r.u8();
    c.stuck_arrow_count = stuck < 12 ? stuck : 12;
    c.aux_byte_t = r.u8();
    c.martial_flags = r.u16();
    c.bone_club = static_cast<uint8_t>(r.u8() & 0x1Fu);
    c.hotbar_slot = static_cast<uint8_t>(r.u8() % 9u);
    const uint8_t skull = r.u8();
    c.blazing_skull_s = skull < 127 ? skull : 127;
    // Any nonzero byte counts as broken and is stored as 1. appearance_enabled differs: it looks
    // at bit 0 alone, so a 2 there reads as 0.
    c.shield_broken = r.u8() != 0 ? 1 : 0;
    c.move_counter = r.u8();
    c.dash_timer = r.u8();
    c.dash_cooldown = r.u8();
    c.hold_timer = r.u8();
    c.grace_timer = r.u8();
    c.mount_id = r.u64();
    for (int i = 0; i < kCompanionByteCount; ++i) c.companion_bytes[i] = r.u8();
    const uint8_t variant = r.u8();
    // Unknown variants fall back to 0. appearance_d and appearance_e do the same, with limits of 5
    // and 2.
    c.skull_variant = variant < 2 ? variant : 0;
    c.aquatic_lineage = r.u8();
    c.appearance_a = r.u8();
    c.appearance_b = r.u8();
    c.appearance_c = r.u8();
    const uint8_t app_d = r.u8();
    c.appearance_d = app_d < 5 ? app_d : 0;
    const uint8_t app_e = r.u8();
    c.appearance_e = app_e < 2 ? app_e : 0;
    // Keeps the low 15 bits and clears the rest.
    c.appearance_bits = r.u32() & 0x7FFFu;
    c.appearance_enabled = static_cast<uint8_t>(r.u8() & 1u);
    c.appearance_packed = fold_appearance_packed(r.u8());
    c.aux_vec = get_vec3(r);
    return true;
}

}  // namespace

// Encodes straight from the combatant states. It shares put_combatant with
// encode_combatant_record, so both routes give a record the same bytes.
void write_combatants(SnapWriter& w, const std::vector<CombatantState>& list) {
    write_records<uint16_t, kCombatantMaxWireBytes>(w, list, kMaxSnapshotCombatants, put_combatant);
}

// Encodes one record ahead of time and returns its length, which varies with the two texts. No
// buffer size is passed, so out must have room for kCombatantMaxWireBytes.
size_t encode_combatant_record(const CombatantState& c, uint8_t* out) {
    RawPut w{out};
    put_combatant(w, c);
    return static_cast<size_t>(w.p - out);
}

// Writes the list from records that are already encoded, copying their bytes unchanged. The result
// has the form read_combatants expects: a 16-bit count, then the records back to back.
void write_encoded_combatants(SnapWriter& w, const std::vector<EncodedCombatant>& list) {
    // Records beyond the cap are left out without an error, and the count written is the reduced
    // one.
    const size_t n = std::min(list.size(), kMaxSnapshotCombatants);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) total += list[i].size;
    // The exact size is claimed before anything is written: 2 bytes for the count plus the
    // records, so sizes 280, 290 and 300 claim 872. The sum and the copy loop must therefore cover
    // the same n records.
    RawPut c = w.claim(2 + total);
    c.u16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) c.bytes(list[i].bytes, list[i].size);
    w.commit(c);
}

bool read_combatants(ByteReader& r, std::vector<CombatantState>& list) {
    size_t n = 0;
    // When the count cannot be read, the list is left as it was. A failure after the resize leaves
    // n entries that may be only partly decoded, so use the list only after true.
    if (!read_count_u16(r, kMaxSnapshotCombatants, n)) return false;
    list.resize(n);
    return read_tailed_records<kCombatantFixedBytes>(
        r, list.data(), n, [](auto& cur, CombatantState& c) { return get_combatant_fixed(cur, c); },
        [](ByteReader& br, CombatantState& c) {
            // The texts are read in the order put_combatant writes them, tag before name. Their
            // lengths decide where the next record starts.
            br.fixed(c.guild_tag, kGuildTagCapacity);
            br.fixed(c.name, kCombatantNameCapacity);
        });
}

}  // namespace tw
