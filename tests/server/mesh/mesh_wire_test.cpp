/*
 * Checks the mesh packet format byte by byte and the rules its readers apply to what other pods
 * send. The tests serialize a message, compare sizes and chosen offsets with literal numbers, then
 * patch bytes and read the result back, so writer and reader cannot drift together unnoticed.
 * Three outcomes recur: the writer cuts an oversized part, the reader folds an odd value into
 * range, or the reader refuses the whole packet. Readers of nested parts share a cursor, pos,
 * which they advance and which must be reset before each new read. The last test feeds cut and
 * altered packets to the readers.
 */
#include "server/mesh/mesh_wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace tw {
namespace {

using mesh_wire::Bytes;

// Copying the bits avoids the undefined behaviour of reading an integer through a float pointer,
// and it can build values that are awkward to write as literals, such as a subnormal.
float from_bits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
uint32_t le32(const Bytes& b, size_t at) {
    // Bytes are promoted to int before shifting. The top byte is made unsigned first, because a
    // value of 0x80 or more shifted left by 24 does not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The inverse of le32: it overwrites four bytes in place, lowest first, and leaves the packet's
// length alone.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(MeshWirePos, ConversionAndReadBack) {
    struct Case { float m; int32_t want; };
    // One unit is a tenth of a millimetre, so 1 m gives 10000. Halves round away from zero:
    // 0.03125 m is 312.5 units and becomes 313, and the negative becomes -313. 214749 m would be
    // 2147490000 units, past the int32 limit, so it saturates. NaN becomes 0.
    for (const Case& c : std::initializer_list<Case>{{1e30f, 2147483647}, {-1e30f, -2147483647},
                                                     {std::nanf(""), 0}, {1.0f, 10000}, {-0.5f, -5000},
                                                     {0.03125f, 313}, {-0.03125f, -313}, {214749.0f, 2147483647}})
        EXPECT_EQ(metres_to_mm10(c.m), c.want) << c.m;
    // a received -2147483648 reads as -2147483647
    CrossCellHitClaimMsg m;
    // The lowest int32 has no positive counterpart, so negating it would overflow. Bringing it up
    // by one keeps positions in the same symmetric range that metres_to_mm10 produces.
    m.hit_pos = {INT32_MIN, 5, -7};
    Bytes b = mesh_wire::serialize_cross_cell_hit_claim(m);
    CrossCellHitClaimMsg got;
    ASSERT_TRUE(mesh_wire::deserialize_cross_cell_hit_claim(b.data(), b.size(), got));
    EXPECT_EQ(got.hit_pos, (WorldPosMm10{-2147483647, 5, -7}));
}

TEST(MeshWireHeader, RefusesBadHeaders) {
    const Bytes good = mesh_wire::serialize_cell_load_report({});
    // Seven header bytes come first and the pair count sits in the last two, at offsets 15 and 16,
    // which leaves eight bytes for the fields between them.
    ASSERT_EQ(good.size(), 17u) << "an empty load report";
    // The header is four magic bytes, the version as a little-endian 16-bit 1, then the kind byte,
    // 11 for a load report.
    EXPECT_EQ(Bytes(good.begin(), good.begin() + 7), (Bytes{'H', 'M', 'T', 'W', 1, 0, 11}));
    CellLoadReportMsg r;
    EXPECT_TRUE(mesh_wire::deserialize_cell_load_report(good.data(), good.size(), r));
    MeshPacketKind k{};
    EXPECT_TRUE(mesh_wire::peek_kind(good.data(), good.size(), k));
    EXPECT_EQ(k, MeshPacketKind::CellLoadReport);
    Bytes v2 = good;
    v2[4] = 2;
    Bytes kind3 = good;
    kind3[6] = 3;
    Bytes magic = good;
    magic[0] = 'h';
    // Each copy differs from the good packet in one header byte. peek_kind must refuse the same
    // headers as the full reader, so code that dispatches on the kind does not pick a reader for a
    // packet with a wrong magic, version or kind.
    for (const Bytes* b : {&v2, &kind3, &magic}) {
        EXPECT_FALSE(mesh_wire::deserialize_cell_load_report(b->data(), b->size(), r));
        EXPECT_FALSE(mesh_wire::peek_kind(b->data(), b->size(), k));
    }
    // Six bytes are one short of the header, although all six are correct.
    EXPECT_FALSE(mesh_wire::peek_kind(good.data(), 6, k));
    EXPECT_FALSE(mesh_wire::deserialize_cell_load_report(good.data(), 6, r));
    MeshTopologyMsg other_kind;
    // The header is valid here, so peek_kind accepts it; the refusal comes from the kind not
    // matching the reader that was called.
    EXPECT_FALSE(mesh_wire::deserialize_mesh_topology(good.data(), good.size(), other_kind));
    Bytes extra = good;
    extra.push_back(0xEE);
    EXPECT_TRUE(mesh_wire::deserialize_cell_load_report(extra.data(), extra.size(), r)) << "trailing bytes ignored";
}

// The fields marked as not carried get nonzero values on purpose: if they were left at zero, the
// round trip could not tell a dropped field from one that was sent. The name has 19 characters,
// the longest that still fits its 20 bytes with a NUL.
CombatantState sample_combatant() {
    CombatantState c;
    c.entity_id = 0x0102030405060708ull;
    c.player_id = 77;
    c.pos = {1.5f, -2.0f, 3.25f};
    c.hp = 42.5f;
    c.main_weapon = 7;
    c.phase = CombatPhase::ParryStunned;
    c.guild_id = 0xA1B2C3D4u;
    c.crew_id = 9;
    c.link_id = 55;            // not carried
    c.attached_rope_id = 3;    // not carried
    c.tethered_rope_id = 4;    // not carried
    c.blazing_skull_s = 12;    // not carried
    c.mount_id = 99;           // not carried
    c.appearance_packed = 0x25;
    std::strcpy(c.guild_tag, "");
    std::strcpy(c.name, "Nineteen-characters");
    return c;
}

TEST(MeshWireCombatant, LayoutAndRoundTrip) {
    const CombatantState c = sample_combatant();
    ByteWriter w;
    mesh_wire::w_combatant(w, c);
    const Bytes b = w.take();
    // 223 bytes of fixed fields, then two texts that each start with a two-byte length: the tag is
    // empty and the name adds 19, 246 in all. The offsets checked below are literals, so moving or
    // resizing an earlier field fails here even if writer and reader still agree with each other.
    ASSERT_EQ(b.size(), 223u + 2 + 2 + 19);
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(b[7], 0x01);
    // 1.5f has the bit pattern 0x3FC00000. Floats travel as their raw bits in little-endian order.
    EXPECT_EQ(le32(b, 32), 0x3FC00000u) << "pos.x";
    EXPECT_EQ(b[65], 7) << "weapon";
    EXPECT_EQ(b[84], 100) << "armour durability";
    EXPECT_EQ(b[96], 10) << "phase";
    EXPECT_EQ(le32(b, 110), 0x422A0000u) << "hp";
    EXPECT_EQ(b[132], 1) << "status flags";
    EXPECT_EQ(b[143], 7) << "byte member default";
    EXPECT_EQ(le32(b, 158), 0xA1B2C3D4u) << "guild id";
    EXPECT_EQ(le32(b, 162), 9u) << "ally id";
    EXPECT_EQ(b[173], 255) << "martial driver";
    EXPECT_EQ(b[190], 7) << "pet bytes";
    EXPECT_EQ(b[199], 255) << "oxygen";
    EXPECT_EQ(b[210], 0x25) << "style packed";
    // Offset 223 is the low byte of the tag's length. With no tag text after it, the name's length
    // follows two bytes later at 225.
    EXPECT_EQ(b[223], 0);
    EXPECT_EQ(b[225], 19);

    size_t pos = 0;
    CombatantState got;
    // The target starts with another hp than the 42.5 that was sent, so a reader that left the
    // field alone would fail the comparison below.
    got.hp = 1.0f;
    ASSERT_TRUE(mesh_wire::r_combatant(b.data(), b.size(), pos, got));
    EXPECT_EQ(pos, b.size());
    CombatantState want = c;
    // Whatever is not on the wire comes back as zero, and the comparison covers the whole struct.
    // A new member of CombatantState that takes part in equality must therefore be carried or be
    // listed here.
    want.link_id = 0;
    want.attached_rope_id = 0;
    want.tethered_rope_id = 0;
    want.blazing_skull_s = 0;
    want.mount_id = 0;
    EXPECT_EQ(got, want);

    // a 20-character name without a NUL goes whole and reads back as 19
    CombatantState full = c;
    // All 20 bytes are filled, so there is no terminator and the writer has to stop at the field's
    // size. That gives 223 + 2 + 2 + 20 = 247 bytes. The reader needs the last byte for its NUL
    // and drops the final T.
    std::memcpy(full.name, "ABCDEFGHIJKLMNOPQRST", 20);
    ByteWriter w2;
    mesh_wire::w_combatant(w2, full);
    const Bytes b2 = w2.take();
    EXPECT_EQ(b2.size(), 247u);
    pos = 0;
    ASSERT_TRUE(mesh_wire::r_combatant(b2.data(), b2.size(), pos, got));
    EXPECT_STREQ(got.name, "ABCDEFGHIJKLMNOPQRS");
    // The cuts fall at 0, 37, 74 and so on up to 222, the last being one byte short of the fixed
    // part. Refusal must not depend on which field the data ends in.
    for (size_t cut = 0; cut < b.size(); cut += 37) {
        pos = 0;
        EXPECT_FALSE(mesh_wire::r_combatant(b.data(), cut, pos, got)) << cut;
    }
}

TEST(MeshWireCombatant, ReaderCorrections) {
    ByteWriter w;
    mesh_wire::w_combatant(w, CombatantState{});
    const Bytes base = w.take();
    // A default combatant takes 235 bytes: 227 for the fixed fields and the two lengths, and 8
    // characters of default text. Later tests use 235 as the size of a default combatant inside
    // larger packets.
    ASSERT_EQ(base.size(), 235u);
    struct Case { const char* name; size_t at; uint32_t value; int width; uint32_t want; };
    // Maps a case's short name to the member it lands in and returns everything as 32 bits. Floats
    // are returned as bit patterns because a NaN never equals itself, so comparing them as floats
    // could not show whether one survived.
    auto field = [](const CombatantState& s, const char* n) -> uint32_t {
        const std::string f = n;
        if (f == "weapon") return s.main_weapon;
        if (f == "loadout") return s.loadout;
        if (f == "attack") return static_cast<uint32_t>(s.attack_kind);
        if (f == "stowed") return s.belt_sidearm;
        if (f == "hp") { uint32_t b; std::memcpy(&b, &s.hp, 4); return b; }
        if (f == "style") return s.appearance_packed;
        if (f == "phase") return static_cast<uint32_t>(s.phase);
        if (f == "element") return s.spell_element;
        if (f == "offhand") return s.offhand;
        if (f == "armour") return s.bone_armor[11];
        if (f == "body") return s.body_kind;
        if (f == "carry") return s.carry_kind;
        if (f == "team") return s.hub_faction;
        if (f == "bits") return s.appearance_bits;
        if (f == "lineage") return s.skull_variant;
        if (f == "max") { uint32_t b; std::memcpy(&b, &s.stamina, 4); return b; }
        if (f == "u32") { uint32_t b; std::memcpy(&b, &s.aux_value_a, 4); return b; }
        // No case expects this value, so a misspelled case name fails the comparison instead of
        // passing by accident.
        return 0xFFFFFFFFu;
    };
    // An odd value in one of these fields does not cost the sender its packet: the read succeeds
    // and the field gets a usable value, for example weapon 30 becomes 6. In hp, NaN and infinity
    // turn into 0, while the largest finite float in "max" stays as sent. The "u32" field is plain
    // bits, so a NaN pattern passes unchanged. For "bits", the low 15 of 32 set bits remain,
    // 0x7FFF.
    for (const Case& c : std::initializer_list<Case>{
             {"weapon", 65, 30, 1, 6},
             {"loadout", 64, 9, 1, 4},
             {"attack", 97, 7, 1, 0},
             {"stowed", 68, 200, 1, 24},
             {"hp", 110, 0x7FC00000u, 4, 0},
             {"hp", 110, 0x7F800000u, 4, 0},
             {"max", 114, 0x7F7FFFFFu, 4, 0x7F7FFFFFu},
             {"u32", 154, 0x7FC00001u, 4, 0x7FC00001u},
             {"style", 210, 0xFF, 1, 0x21},
             {"phase", 96, 30, 1, 6},
             {"element", 67, 6, 1, 2},
             {"offhand", 66, 7, 1, 2},
             {"armour", 83, 9, 1, 4},
             {"body", 137, 13, 1, 3},
             {"carry", 147, 7, 1, 3},
             {"team", 148, 5, 1, 2},
             {"bits", 205, 0xFFFFFFFFu, 4, 0x7FFF},
             {"lineage", 198, 2, 1, 0},
         }) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at));
        // A fresh copy for each case keeps the corrections apart; an earlier patch cannot
        // influence a later result.
        Bytes b = base;
        if (c.width == 1) b[c.at] = static_cast<uint8_t>(c.value);
        else put32(b, c.at, c.value);
        size_t pos = 0;
        CombatantState got;
        ASSERT_TRUE(mesh_wire::r_combatant(b.data(), b.size(), pos, got));
        EXPECT_EQ(field(got, c.name), c.want);
    }
}

TEST(MeshWireShip, LayoutAndRules) {
    ShipState s;
    s.ship_id = 5;
    s.heave = 0.5f;
    s.rudder = -0.25f;
    s.hull_class = 2;
    s.slot_states[0] = 3;
    s.crates_shown = 6;
    s.hull_mode = 2;
    std::memcpy(s.name, "ABCDEFGHIJKLMNOPQRST", 20);
    ByteWriter w;
    mesh_wire::w_ship(w, s);
    Bytes b = w.take();
    // 106 fixed bytes, a two-byte length and all 20 characters of the name, which has no NUL.
    ASSERT_EQ(b.size(), 106u + 22);
    // 0.5f is 0x3F000000. The value checked here is the one set in heave, whatever the label says.
    EXPECT_EQ(le32(b, 60), 0x3F000000u) << "turn rate at 60";
    EXPECT_EQ(le32(b, 64), 0x43480000u) << "hull 200";
    EXPECT_EQ(b[76], 1) << "sail state";
    // Offset 79 is not a multiple of four: fields are packed without padding, so the bytes cannot
    // be read by casting a pointer to the struct.
    EXPECT_EQ(le32(b, 79), 0xBE800000u) << "rudder";
    EXPECT_EQ(b[90], 2) << "hull class";
    EXPECT_EQ(b[104], 6);
    size_t pos = 0;
    ShipState got;
    ASSERT_TRUE(mesh_wire::r_ship(b.data(), b.size(), pos, got));
    EXPECT_STREQ(got.name, "ABCDEFGHIJKLMNOPQRS");
    // The reader ended the name at index 19. Putting the T back allows one comparison of all 20
    // bytes, which shows that the first 19 arrived unchanged.
    got.name[19] = 'T';
    EXPECT_EQ(std::memcmp(got.name, s.name, 20), 0);
    EXPECT_EQ(got.heave, 0.5f);
    // The four patches give 7 mod 5 = 2, the low two bits of 0xFF = 3, 12 limited to 8, and 4 mod
    // 3 = 1. Each field has its own rule, so one cannot be swapped for another without changing
    // what a peer's bytes mean.
    b[76] = 7;     // sail: modulo 5
    b[92] = 0xFF;  // slot: masked
    b[104] = 12;   // cannons: at most 8
    b[105] = 4;    // mode: modulo 3
    pos = 0;
    ASSERT_TRUE(mesh_wire::r_ship(b.data(), b.size(), pos, got));
    EXPECT_EQ(got.sail_state, 2);
    EXPECT_EQ(got.slot_states[0], 3);
    EXPECT_EQ(got.crates_shown, 8);
    EXPECT_EQ(got.hull_mode, 1);
    // The hull class is the exception among these fields: 4 is not folded into range but makes the
    // whole read fail.
    b[90] = 4;
    pos = 0;
    EXPECT_FALSE(mesh_wire::r_ship(b.data(), b.size(), pos, got)) << "hull class 4";
}

TEST(MeshWireFields, TextsItemsAndFloats) {
    // a fixed text received with length 30 into a 20-byte field keeps 19
    Bytes b = {30, 0};
    for (int i = 0; i < 30; ++i) b.push_back(static_cast<uint8_t>('a' + i % 26));
    char name[20];
    size_t pos = 0;
    ASSERT_TRUE(mesh_wire::r_cstr(b.data(), b.size(), pos, name, 20));
    // The cursor moves past the length and all 30 characters although 19 are kept. If it stopped
    // after the kept part, the next field would be read from the middle of this text.
    EXPECT_EQ(pos, 32u);
    EXPECT_EQ(std::string(name), "abcdefghijklmnopqrs");
    Bytes big = {1, 1};  // 257
    // The buffer really holds all 257 characters, so the refusal comes from the declared length
    // and not from missing data. A length of 30 was cut to fit the field, so overlong texts are
    // shortened up to a limit and refused beyond it.
    big.resize(2 + 257, 'x');
    pos = 0;
    EXPECT_FALSE(mesh_wire::r_cstr(big.data(), big.size(), pos, name, 20));
    // The low byte comes first: 1 + 2 * 256 = 513. A text of 512 characters is accepted in the
    // combat event test below, which puts the limit for r_str right between the two.
    Bytes s513 = {1, 2};  // 513
    s513.resize(2 + 513, 'y');
    std::string str;
    pos = 0;
    EXPECT_FALSE(mesh_wire::r_str(s513.data(), s513.size(), pos, str));
    // An item is eight bytes: four single bytes, then two little-endian 16-bit values, so 0x34
    // 0x12 reads as 0x1234. The first byte, 7, is folded to 1, while the 0x83 in the third is kept
    // as it is.
    Bytes item = {7, 2, 0x83, 5, 0x34, 0x12, 0x78, 0x56};
    InventoryItem it;
    pos = 0;
    ASSERT_TRUE(mesh_wire::r_item(item.data(), item.size(), pos, it));
    EXPECT_EQ(it, (InventoryItem{1, 2, 0x83, 5, 0x1234, 0x5678}));
    pos = 0;
    // Seven bytes are one short of an item.
    EXPECT_FALSE(mesh_wire::r_item(item.data(), 7, pos, it));
    Bytes v = {0, 0, 0x80, 0x7F, 0xFF, 0xFF, 0x7F, 0x7F, 1, 0, 0, 0};  // +inf, max finite, a subnormal
    Vec3 out;
    pos = 0;
    ASSERT_TRUE(mesh_wire::r_vec3(v.data(), v.size(), pos, out));
    // Each component is judged separately: the infinite x becomes 0 while its neighbours stay.
    // Being finite is what counts, so neither the largest float nor the smallest subnormal is
    // altered.
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, std::numeric_limits<float>::max());
    EXPECT_EQ(out.z, from_bits(1));
}

// ---- the packets ----

TEST(MeshWireMessages, HaloSnapshot) {
    HaloSnapshotPacket m;
    m.source_pod = 2;
    m.target_pod = 1;
    m.tick = 900;
    m.sequence = 17;
    Bytes empty = mesh_wire::serialize_halo_snapshot(m);
    // With both lists empty, what remains is the header, the pod pair, tick and sequence, and the
    // counts; the entity count is at offsets 19 and 20.
    EXPECT_EQ(empty.size(), 23u);
    HaloSnapshotPacket got;
    ASSERT_TRUE(mesh_wire::deserialize_halo_snapshot(empty.data(), empty.size(), got));
    EXPECT_EQ(got.sequence, 17u);
    // One more than the writer sends. The values set on entity 3 and ship 1 show below that the
    // cut drops the tail and leaves the order of the rest alone.
    m.entities.resize(97);
    m.entities[3].authority_epoch = 4;
    m.entities[3].kind = kHaloEntityTier2Monster;
    m.entities[3].pos = {-10, 20, 30};
    m.ships.resize(2);
    m.ships[1].hull_class = 3;
    Bytes b = mesh_wire::serialize_halo_snapshot(m);
    EXPECT_EQ(b[19] | (b[20] << 8), 96) << "cut to 96";
    // Each entity is 17 bytes of its own plus a default combatant of 235. Each ship is 106 fixed
    // bytes plus 6 for its default name with the length.
    EXPECT_EQ(b.size(), 23u + 96 * (17 + 235) + 2 * (106 + 6));
    ASSERT_TRUE(mesh_wire::deserialize_halo_snapshot(b.data(), b.size(), got));
    EXPECT_EQ(got.entities.size(), 96u);
    EXPECT_EQ(got.entities[3].authority_epoch, 4u);
    EXPECT_EQ(got.entities[3].kind, kHaloEntityTier2Monster);
    EXPECT_EQ(got.entities[3].pos, (WorldPosMm10{-10, 20, 30}));
    EXPECT_EQ(got.ships[1].hull_class, 3);
    Bytes over = b;
    // Just the low byte of the count changes. The writer shortens a long list, but a received
    // count of 97 is an error and is not reduced to 96.
    over[19] = 97;
    EXPECT_FALSE(mesh_wire::deserialize_halo_snapshot(over.data(), over.size(), got)) << "97 entities";
    Bytes bad_ship = b;
    // The last ship occupies the final 112 bytes, and its hull class is at offset 90 within it, as
    // in the ship layout test. One bad ship refuses the snapshot along with all its entities.
    bad_ship[b.size() - 112 + 90] = 4;
    EXPECT_FALSE(mesh_wire::deserialize_halo_snapshot(bad_ship.data(), bad_ship.size(), got)) << "hull class 4";
}

TEST(MeshWireMessages, HandoffHitEventLoadTopology) {
    ProjectileHandoffMsg h;
    h.message_id = 9;
    // These values are out of range on purpose. The writer sends them as they are and the reader
    // folds them: kind 22 becomes 0, mode 7 becomes 3, 200 becomes 12 and 45 becomes 4.
    h.projectile_kind = 22;
    h.mode = 7;
    h.extra_u8_4 = 200;
    h.extra_u8_3 = 45;
    h.timer_s = 1.5f;
    Bytes b = mesh_wire::serialize_projectile_handoff(h);
    EXPECT_EQ(b.size(), 125u + 235);
    EXPECT_EQ(le32(b, 79), 0x3FC00000u) << "timer at 79";
    ProjectileHandoffMsg hg;
    ASSERT_TRUE(mesh_wire::deserialize_projectile_handoff(b.data(), b.size(), hg));
    EXPECT_EQ(hg.projectile_kind, 0);
    EXPECT_EQ(hg.mode, 3);
    EXPECT_EQ(hg.extra_u8_4, 12);
    EXPECT_EQ(hg.extra_u8_3, 4);
    EXPECT_FALSE(mesh_wire::deserialize_projectile_handoff(b.data(), b.size() - 1, hg)) << "one byte short";

    CrossCellHitClaimMsg c;
    c.bone = 13;
    c.hit_flag = true;
    b = mesh_wire::serialize_cross_cell_hit_claim(c);
    EXPECT_EQ(b.size(), 47u + 235 + 42);
    CrossCellHitClaimMsg cg;
    ASSERT_TRUE(mesh_wire::deserialize_cross_cell_hit_claim(b.data(), b.size(), cg));
    EXPECT_EQ(cg.bone, 1);
    EXPECT_TRUE(cg.hit_flag);
    // The vector was not set above, so -8 is the message's default and must survive the trip like
    // a value that was set.
    EXPECT_EQ(cg.hit_vector.z, -8.0f);

    CrossCellCombatEventMsg e;
    // The writer shortens the text to 512 characters, the longest that r_str accepts. A higher
    // limit on the writing side alone would produce packets that the reader refuses.
    e.event.text.assign(600, 'q');
    e.apply_parry_stun = true;
    e.parry_stun_entity_id = 44;
    b = mesh_wire::serialize_cross_cell_combat_event(e);
    EXPECT_EQ(b.size(), 59u + 512 + 9);
    CrossCellCombatEventMsg eg;
    ASSERT_TRUE(mesh_wire::deserialize_cross_cell_combat_event(b.data(), b.size(), eg));
    EXPECT_EQ(eg.event.text, std::string(512, 'q'));
    EXPECT_EQ(eg.parry_stun_entity_id, 44u);

    CellLoadReportMsg l;
    l.loads = {{0x02000000u, 91}, {0x02001000u, 3}};
    b = mesh_wire::serialize_cell_load_report(l);
    // Two pairs of eight bytes each follow the 17 bytes of an empty report.
    EXPECT_EQ(b.size(), 17u + 16);
    CellLoadReportMsg lg;
    ASSERT_TRUE(mesh_wire::deserialize_cell_load_report(b.data(), b.size(), lg));
    EXPECT_EQ(lg.loads, l.loads);
    // The count's two bytes become 1 + 256 = 257, while the data behind it still holds two pairs.
    b[15] = 1;
    b[16] = 1;  // 257 pairs
    EXPECT_FALSE(mesh_wire::deserialize_cell_load_report(b.data(), b.size(), lg));

    MeshTopologyMsg t;
    b = mesh_wire::serialize_mesh_topology(t);
    EXPECT_EQ(b.size(), 18u);
    MeshTopologyMsg tg;
    // The writer produces an empty topology without complaint; the reader is the one to refuse it,
    // so a topology that arrives has at least one leaf.
    EXPECT_FALSE(mesh_wire::deserialize_mesh_topology(b.data(), b.size(), tg)) << "no leaves";
    t.topology_version = 5;
    t.base_depth = 1;
    t.leaves = {{0x02000000u, 1}, {0x02001000u, 2}};
    b = mesh_wire::serialize_mesh_topology(t);
    // Each leaf takes six bytes, so the two add 12.
    EXPECT_EQ(b.size(), 18u + 12);
    ASSERT_TRUE(mesh_wire::deserialize_mesh_topology(b.data(), b.size(), tg));
    EXPECT_EQ(tg.leaves, t.leaves);
    EXPECT_EQ(tg.topology_version, 5u);
}

TEST(MeshWireMessages, TransferExchange) {
    AuthorityTransferMsg m;
    m.transfer_id = 0xABCDEFull;
    m.name = "Mira";
    m.loadout = 7;
    m.monster_tier = 6;
    m.hearth_bind = 9;
    m.wallet_gold = 0x7FC00000u;  // a NaN's bits: not a float, read unchanged
    m.ranged_inventory.bow_valid = 5;
    // The item goes into slot 11, the last of twelve, so a loop that ended early would lose it.
    m.equipped_items[11] = {3, 1, 2, 1, 500, 7};
    m.pack_items[0] = {9, 0, 0, 1, 0, 0};
    Bytes b = mesh_wire::serialize_authority_transfer(m);
    // Equipped items take 96 bytes, twelve slots of eight, and the pack 80, ten slots of eight.
    // They are sent as fixed arrays, so empty slots take their full size too. The final 4 is the
    // wallet.
    EXPECT_EQ(b.size(), 43u + 2 + 4 + 1 + 12 + 235 + 235 + 10 + 96 + 80 + 1 + 4);
    // The limit was not set above, so this is the message's default, stored in two bytes at offset
    // 29.
    EXPECT_EQ(b[29] | (b[30] << 8), kMeshTransferTickLimit);
    AuthorityTransferMsg g;
    ASSERT_TRUE(mesh_wire::deserialize_authority_transfer(b.data(), b.size(), g));
    EXPECT_EQ(g.loadout, 2);
    EXPECT_EQ(g.monster_tier, 2);
    EXPECT_EQ(g.hearth_bind, 4);
    EXPECT_EQ(g.wallet_gold, 0x7FC00000u);
    EXPECT_EQ(g.ranged_inventory.bow_valid, 1);
    EXPECT_EQ(g.ranged_inventory.bow_quiver, 0) << "zero by default";
    EXPECT_EQ(g.equipped_items[11], m.equipped_items[11]);
    // 9 was sent and comes back as 3, because items nested in a transfer go through the same
    // correction as single ones: here as in the item test, the value drops by six.
    EXPECT_EQ(g.pack_items[0].category, 3);
    EXPECT_EQ(g.name, "Mira");

    AuthorityTransferAckMsg a;
    a.entity_id = 8;
    b = mesh_wire::serialize_authority_transfer_ack(a);
    ASSERT_EQ(b.size(), 32u);
    // The last byte is the accepted flag. Any nonzero value counting as true is what the 2 is for,
    // and ag starts at false so that the true below has to come from the packet.
    b[31] = 2;
    AuthorityTransferAckMsg ag;
    ag.accepted = false;
    ASSERT_TRUE(mesh_wire::deserialize_authority_transfer_ack(b.data(), b.size(), ag));
    EXPECT_TRUE(ag.accepted);
    // Without its last byte the ack has no answer in it, and it must be refused and not taken as
    // either yes or no.
    EXPECT_FALSE(mesh_wire::deserialize_authority_transfer_ack(b.data(), 31, ag));

    EXPECT_EQ(mesh_wire::serialize_authority_transfer_commit({}).size(), 31u);
    AuthorityTransferCommitAckMsg ca;
    ca.accepted = false;
    b = mesh_wire::serialize_authority_transfer_commit_ack(ca);
    ASSERT_EQ(b.size(), 20u);
    AuthorityTransferCommitAckMsg cag;
    ASSERT_TRUE(mesh_wire::read_authority_transfer_commit_ack(b.data(), b.size(), cag));
    EXPECT_FALSE(cag.accepted);
    EXPECT_FALSE(mesh_wire::read_authority_transfer_commit_ack(b.data(), 19, cag));

    AuthorityRevokeMsg r;
    r.revoke_id = 3;
    r.transfer_id = 4;
    // The two bytes of this id differ, so the order shows: 0x02 comes first. Offset 23 is the
    // 7-byte header plus two 8-byte ids.
    r.source_pod = 0x0102;
    b = mesh_wire::serialize_authority_revoke(r);
    EXPECT_EQ(b.size(), 59u + 235);
    EXPECT_EQ(b[23], 0x02) << "the pod pair follows two ids";
    AuthorityRevokeMsg rg;
    ASSERT_TRUE(mesh_wire::deserialize_authority_revoke(b.data(), b.size(), rg));
    EXPECT_EQ(rg.transfer_id, 4u);
    EXPECT_EQ(mesh_wire::serialize_authority_revoke_ack({}).size(), 19u);
    EXPECT_EQ(mesh_wire::serialize_proxied_player_disconnect({}).size(), 39u);
}

TEST(MeshWireMessages, ProxiedKinds) {
    ProxiedClientInputMsg in;
    in.player_id = 12;
    in.input.seq = 99;
    Bytes b = mesh_wire::serialize_proxied_client_input(in);
    // The embedded input is a complete game packet, so its length is asked of its own serializer.
    // This test then holds even if that format grows; only the 25 bytes around it are fixed here.
    const size_t input_len = serialize_input(in.input).size();
    EXPECT_EQ(b.size(), 25u + input_len);
    ProxiedClientInputMsg ig;
    ASSERT_TRUE(mesh_wire::deserialize_proxied_client_input(b.data(), b.size(), ig));
    EXPECT_EQ(ig.input.seq, 99u);
    Bytes long_input = b;
    // The length of the embedded packet sits at offsets 23 and 24: 1 + 4 * 256 = 1025. The resize
    // below supplies that many bytes, so running out of data is not the reason for the refusal.
    long_input[23] = 0x01;
    long_input[24] = 0x04;  // 1025
    long_input.resize(25 + 1025, 0);
    EXPECT_FALSE(mesh_wire::deserialize_proxied_client_input(long_input.data(), long_input.size(), ig));
    Bytes broken = b;
    // The outer header is untouched; the failure comes from the inner reader and has to be passed
    // on as a failure of the whole message.
    broken[25] = 'X';  // the embedded game header
    EXPECT_FALSE(mesh_wire::deserialize_proxied_client_input(broken.data(), broken.size(), ig));

    ProxiedPlayerSnapshotMsg s;
    s.player_id = 5;
    s.events.resize(40);
    // Index 31 is the last event that survives the cut from 40 to 32, so its value proves that the
    // kept ones are the first 32.
    s.events[31].value = 3.0f;
    b = mesh_wire::serialize_proxied_player_snapshot(s);
    const size_t snap_len = serialize_snapshot(s.snapshot).size();
    // The event count follows the snapshot, whose size varies, so its offset is 27 bytes plus the
    // snapshot's length.
    EXPECT_EQ(b[27 + snap_len] | (b[28 + snap_len] << 8), 32) << "cut to 32 events";
    ProxiedPlayerSnapshotMsg sg;
    ASSERT_TRUE(mesh_wire::deserialize_proxied_player_snapshot(b.data(), b.size(), sg));
    ASSERT_EQ(sg.events.size(), 32u);
    EXPECT_EQ(sg.events[31].value, 3.0f);

    ProxiedSnapshotChunkMsg c;
    c.payload.assign(1150, 7);
    b = mesh_wire::serialize_proxied_snapshot_chunk(c);
    EXPECT_EQ(b.size(), 31u + 1150);
    ProxiedSnapshotChunkMsg cg;
    EXPECT_TRUE(mesh_wire::deserialize_proxied_snapshot_chunk(b.data(), b.size(), cg));
    struct Case { uint8_t index, count; bool ok; };
    // An index must be below the count, and the count must lie between 1 and 32. Index 3 of 3 is
    // refused because indexes start at 0; 31 of 32 is the highest pair allowed.
    for (const Case& k : std::initializer_list<Case>{{0, 33, false}, {0, 0, false}, {3, 3, false}, {2, 3, true},
                                                     {31, 32, true}}) {
        b[27] = k.index;
        b[28] = k.count;
        EXPECT_EQ(mesh_wire::deserialize_proxied_snapshot_chunk(b.data(), b.size(), cg), k.ok)
            << int(k.index) << "/" << int(k.count);
    }
    c.payload.assign(1200, 1);
    // The bytes beyond 1150 are dropped without an error, so a sender with more to send has to
    // split it into chunks beforehand.
    EXPECT_EQ(mesh_wire::serialize_proxied_snapshot_chunk(c).size(), 31u + 1150) << "cut to 1150";

    ProxiedRegionTransferMsg t;
    t.welcome.player_id = 12;
    t.from_region_id = 1;
    b = mesh_wire::serialize_proxied_region_transfer(t);
    ProxiedRegionTransferMsg tg;
    ASSERT_TRUE(mesh_wire::deserialize_proxied_region_transfer(b.data(), b.size(), tg));
    EXPECT_EQ(tg.welcome.player_id, 12u);
}

// A player's offer carries its session after the wallet; an offer of any
// other entity ends at the wallet as before.
TEST(MeshWireMessages, AnOfferCarriesThePlayersSessionAndRefusesOneBeyondItsCaps) {
    AuthorityTransferMsg m;
    m.is_player = true;
    m.player_id = 9;
    // Measured before the session is switched on, this length is also the offset at which the
    // session's marker will stand, because the session is appended after everything else.
    const size_t bare = mesh_wire::serialize_authority_transfer(m).size();
    m.carries_session = true;
    // A reference into the message, so the edits below change what serialize_authority_transfer
    // writes.
    MeshSessionCarry& c = m.session;
    c.vesk_backed = true;
    c.warrior_key = "w-1";
    c.session_ticket.assign(kSessionTicketMax, 't');
    c.vault.assign(kMeshCarryVaultMax, InventoryItem{1, 2, 0, 1, 0xF003, 4});
    c.unbound_custody[4].assign(kUnboundCustodyItemCaps[4], InventoryItem{4, 1, 0, 2, 0, 0});
    // The two flags are sent as 7 and 3. They read back as 1 and 0, while the 99 beside them is
    // ordinary data and stays.
    c.bound_ossuary.push_back(BoundOssuaryEntry{InventoryItem{3, 1, 0x80, 1, 0xF011, 0}, 7, 3, 99});
    c.custom_classes.resize(kMaxCustomClasses);
    c.custom_classes[3].crest = 200;          // folded into range
    c.custom_classes[3].build.mainWeapon = 30;
    // strncpy adds no NUL when the source fills the given length, so the last byte of the field is
    // left out of the copy.
    std::strncpy(c.armory_stands[1].standName, "II. Argonaut", kStandNameCapacity - 1);
    c.quest_state_json = "{\"v\":1}";
    c.outlaw_left_ms = 59'000;
    Bytes b = mesh_wire::serialize_authority_transfer(m);
    EXPECT_EQ(b[bare], kMeshSessionCarryMarker);
    AuthorityTransferMsg g;
    ASSERT_TRUE(mesh_wire::deserialize_authority_transfer(b.data(), b.size(), g));
    ASSERT_TRUE(g.carries_session);
    EXPECT_EQ(g.session.warrior_key, "w-1");
    EXPECT_EQ(g.session.session_ticket, c.session_ticket);
    EXPECT_EQ(g.session.vault, c.vault);
    EXPECT_EQ(g.session.unbound_custody, c.unbound_custody);
    ASSERT_EQ(g.session.bound_ossuary.size(), 1u);
    EXPECT_EQ(g.session.bound_ossuary[0].mythic, 1) << "a flag, read as one";
    EXPECT_EQ(g.session.bound_ossuary[0].spare_flag, 0);
    EXPECT_EQ(g.session.bound_ossuary[0].aux_value, 99u);
    ASSERT_EQ(g.session.custom_classes.size(), kMaxCustomClasses);
    EXPECT_LT(g.session.custom_classes[3].crest, kClassCrestCount);
    EXPECT_LT(g.session.custom_classes[3].build.mainWeapon, kWeaponKindCount);
    EXPECT_STREQ(g.session.armory_stands[1].standName, "II. Argonaut");
    EXPECT_EQ(g.session.quest_state_json, "{\"v\":1}");
    EXPECT_EQ(g.session.outlaw_left_ms, 59'000u);
    EXPECT_TRUE(mesh_wire::session_carry_fits(c));

    // What a peer's bytes may not do: each is refused whole, nothing half read.
    for (size_t cut = bare + 1; cut < b.size(); cut += 1 + (b.size() - bare) / 97)
        EXPECT_FALSE(mesh_wire::deserialize_authority_transfer(b.data(), cut, g)) << "cut short at " << cut;
    EXPECT_FALSE(mesh_wire::deserialize_authority_transfer(b.data(), b.size() - 1, g)) << "cut short";
    Bytes wrong = b;
    wrong[bare] = 0x00;
    EXPECT_FALSE(mesh_wire::deserialize_authority_transfer(wrong.data(), wrong.size(), g)) << "no marker";
    // The vault's count sits after the identity and build-state fields.
    const size_t vault_count_at = bare + 1 + 2 + 2 + c.warrior_key.size() + 8 + 2 + c.session_ticket.size() + 1 + 16 +
                                  2 + 1 + 5 + 1 + 3 + 1 + 2 + 1 + kSavedBuildFixedBytes + 2;
    ASSERT_EQ(b[vault_count_at] | (b[vault_count_at + 1] << 8), kMeshCarryVaultMax);
    Bytes big = b;
    big[vault_count_at] = static_cast<uint8_t>((kMeshCarryVaultMax + 1) & 0xFF);
    big[vault_count_at + 1] = static_cast<uint8_t>((kMeshCarryVaultMax + 1) >> 8);
    // The extra 64 bytes are more than the one additional item needs, so the packet is not simply
    // too short for the raised count.
    big.resize(big.size() + 64, 0);
    EXPECT_FALSE(mesh_wire::deserialize_authority_transfer(big.data(), big.size(), g)) << "a vault past its cap";
    MeshSessionCarry over = c;
    // One character past the cap is caught at both ends: session_carry_fits says no before
    // sending, and the reader refuses the bytes if they are sent anyway.
    over.session_ticket.push_back('t');
    m.session = over;
    b = mesh_wire::serialize_authority_transfer(m);
    EXPECT_FALSE(mesh_wire::deserialize_authority_transfer(b.data(), b.size(), g)) << "a ticket past its cap";
    EXPECT_FALSE(mesh_wire::session_carry_fits(over));
    over = c;
    over.unbound_custody[0].resize(kUnboundCustodyItemCaps[0] + 1);
    EXPECT_FALSE(mesh_wire::session_carry_fits(over)) << "the writer would cut it: the bus must not send it";
}

// A session with every text and list exactly at its cap still fits and comes
// back whole; one byte or one element past any single cap and the whole
// session is refused, since the writer would cut that part and the pod taking
// the warrior in would go on from less than the player holds.
TEST(MeshWireMessages, ASessionAtEveryCapFitsWholeAndOnePastAnyCapIsRefused) {
    // The texts are filled with different letters, so two fields swapped between writer and reader
    // would show up in most of the comparisons below.
    const std::string full(kMeshMaxString, 's');
    MeshCarriedChart chart;
    chart.tier = 2;
    chart.unlock_seed = full;
    chart.chart_id = std::string(kMeshMaxString, 'c');
    chart.guild_id = std::string(kMeshMaxString, 'g');
    const InventoryItem piece{1, 2, 0, 1, 0xF003, 4};
    MeshSessionCarry c;
    c.warrior_key = full;
    c.session_key = std::string(kMeshMaxString, 'k');
    c.deferred_build_warrior_key = std::string(kMeshMaxString, 'd');
    c.guild_key = std::string(kMeshMaxString, 'u');
    c.guild_tag = std::string(kMeshMaxString, 't');
    c.session_ticket.assign(kSessionTicketMax, 'T');
    c.quest_state_json.assign(kMeshCarryQuestDocMax, 'q');
    c.vault.assign(kMeshCarryVaultMax, piece);
    c.bound_ossuary.assign(kMeshCarryOssuaryMax, BoundOssuaryEntry{piece, 1, 0, 77});
    c.delivery_queue.assign(kMeshCarryDeliveriesMax, piece);
    c.custom_classes.resize(kMaxCustomClasses);
    // Each custody store has a cap of its own, so they are filled from the table and not to one
    // common size.
    for (size_t i = 0; i < kUnboundCustodyStoreCount; ++i) c.unbound_custody[i].assign(kUnboundCustodyItemCaps[i], piece);
    c.chart_pin = chart;
    c.held_charts.assign(kMeshCarryChartsMax, chart);
    c.relic_pickups.assign(kMeshCarryRelicPickupsMax, MeshCarriedRelicPickup{full, 5});
    // The caps are inclusive. This also makes c a valid base for the table further down: whatever
    // is refused there is refused because of the single change made to it.
    ASSERT_TRUE(mesh_wire::session_carry_fits(c)) << "every part exactly at its cap";

    AuthorityTransferMsg m;
    m.is_player = true;
    m.carries_session = true;
    m.session = c;
    const Bytes b = mesh_wire::serialize_authority_transfer(m);
    AuthorityTransferMsg g;
    ASSERT_TRUE(mesh_wire::deserialize_authority_transfer(b.data(), b.size(), g));
    const MeshSessionCarry& got = g.session;
    EXPECT_EQ(got.warrior_key, c.warrior_key);
    EXPECT_EQ(got.session_key, c.session_key);
    EXPECT_EQ(got.deferred_build_warrior_key, c.deferred_build_warrior_key);
    EXPECT_EQ(got.guild_key, c.guild_key);
    EXPECT_EQ(got.guild_tag, c.guild_tag);
    EXPECT_EQ(got.session_ticket, c.session_ticket);
    EXPECT_EQ(got.quest_state_json, c.quest_state_json);
    EXPECT_EQ(got.vault, c.vault);
    EXPECT_EQ(got.bound_ossuary, c.bound_ossuary);
    EXPECT_EQ(got.delivery_queue, c.delivery_queue);
    EXPECT_EQ(got.custom_classes, c.custom_classes);
    EXPECT_EQ(got.unbound_custody, c.unbound_custody);
    // Compares the charts member by member; a member added to MeshCarriedChart is not covered
    // until it is listed here.
    auto same_chart = [](const MeshCarriedChart& a, const MeshCarriedChart& e) {
        return a.tier == e.tier && a.unlock_seed == e.unlock_seed && a.chart_id == e.chart_id &&
               a.guild_id == e.guild_id;
    };
    EXPECT_TRUE(same_chart(got.chart_pin, chart));
    ASSERT_EQ(got.held_charts.size(), kMeshCarryChartsMax);
    for (const MeshCarriedChart& h : got.held_charts) EXPECT_TRUE(same_chart(h, chart));
    ASSERT_EQ(got.relic_pickups.size(), kMeshCarryRelicPickupsMax);
    EXPECT_EQ(got.relic_pickups.back().region, full);
    EXPECT_EQ(got.relic_pickups.back().before_ms, 5);

    struct Past {
        const char* part;
        // A plain function pointer is enough, because the lambdas below capture nothing and so
        // convert to it.
        void (*grow)(MeshSessionCarry&);
    };
    // Each row pushes exactly one part past its cap. The rows for the last held chart and the last
    // relic make sure the check walks the whole list and does not stop at the first element.
    // Custody stores are listed by number, so a new store or a new capped field needs a row of its
    // own. Calling back() relies on the lists being full; pushing a vector's own last element is
    // allowed even when it reallocates.
    const Past past[] = {
        {"warrior key", [](MeshSessionCarry& s) { s.warrior_key.push_back('s'); }},
        {"session key", [](MeshSessionCarry& s) { s.session_key.push_back('k'); }},
        {"deferred build's warrior key", [](MeshSessionCarry& s) { s.deferred_build_warrior_key.push_back('d'); }},
        {"guild key", [](MeshSessionCarry& s) { s.guild_key.push_back('u'); }},
        {"guild tag", [](MeshSessionCarry& s) { s.guild_tag.push_back('t'); }},
        {"ticket", [](MeshSessionCarry& s) { s.session_ticket.push_back('T'); }},
        {"quest document", [](MeshSessionCarry& s) { s.quest_state_json.push_back('q'); }},
        {"vault", [](MeshSessionCarry& s) { s.vault.push_back(s.vault.back()); }},
        {"ossuary", [](MeshSessionCarry& s) { s.bound_ossuary.push_back(s.bound_ossuary.back()); }},
        {"deliveries", [](MeshSessionCarry& s) { s.delivery_queue.push_back(s.delivery_queue.back()); }},
        {"custom classes", [](MeshSessionCarry& s) { s.custom_classes.emplace_back(); }},
        {"custody store 0", [](MeshSessionCarry& s) { s.unbound_custody[0].push_back(s.unbound_custody[0].back()); }},
        {"custody store 1", [](MeshSessionCarry& s) { s.unbound_custody[1].push_back(s.unbound_custody[1].back()); }},
        {"custody store 2", [](MeshSessionCarry& s) { s.unbound_custody[2].push_back(s.unbound_custody[2].back()); }},
        {"custody store 3", [](MeshSessionCarry& s) { s.unbound_custody[3].push_back(s.unbound_custody[3].back()); }},
        {"custody store 4", [](MeshSessionCarry& s) { s.unbound_custody[4].push_back(s.unbound_custody[4].back()); }},
        {"pinned chart's seed", [](MeshSessionCarry& s) { s.chart_pin.unlock_seed.push_back('s'); }},
        {"pinned chart's id", [](MeshSessionCarry& s) { s.chart_pin.chart_id.push_back('c'); }},
        {"pinned chart's guild", [](MeshSessionCarry& s) { s.chart_pin.guild_id.push_back('g'); }},
        {"held charts", [](MeshSessionCarry& s) { s.held_charts.push_back(s.held_charts.back()); }},
        {"last held chart's seed", [](MeshSessionCarry& s) { s.held_charts.back().unlock_seed.push_back('s'); }},
        {"last held chart's id", [](MeshSessionCarry& s) { s.held_charts.back().chart_id.push_back('c'); }},
        {"last held chart's guild", [](MeshSessionCarry& s) { s.held_charts.back().guild_id.push_back('g'); }},
        {"relic pickups", [](MeshSessionCarry& s) { s.relic_pickups.push_back(s.relic_pickups.back()); }},
        {"last relic's region", [](MeshSessionCarry& s) { s.relic_pickups.back().region.push_back('r'); }},
    };
    for (const Past& p : past) {
        // Growing a copy leaves c at its caps for the next row.
        MeshSessionCarry over = c;
        p.grow(over);
        EXPECT_FALSE(mesh_wire::session_carry_fits(over)) << p.part << " one past its cap";
    }
}

// Random and truncated input under the sanitizers: no reader may crash or read out of bounds.
TEST(MeshWireFuzz, RandomAndTruncatedInput) {
    // A fixed seed makes the sequence the same in every run, so a failure can be repeated.
    std::mt19937 rng(58);
    AuthorityTransferMsg t;
    t.name = "x";
    HaloSnapshotPacket h;
    h.entities.resize(2);
    h.ships.resize(1);
    ProxiedPlayerSnapshotMsg ps;
    ps.events.resize(2);
    // Valid packets of ten kinds serve as starting points, since random bytes alone would hardly
    // get past the header. The topology is given one leaf because an empty one is refused by its
    // own reader.
    const std::vector<Bytes> seeds = {
        mesh_wire::serialize_halo_snapshot(h),          mesh_wire::serialize_projectile_handoff({}),
        mesh_wire::serialize_cross_cell_hit_claim({}),  mesh_wire::serialize_cross_cell_combat_event({}),
        mesh_wire::serialize_authority_transfer(t),     mesh_wire::serialize_proxied_player_snapshot(ps),
        mesh_wire::serialize_proxied_client_input({}),  mesh_wire::serialize_proxied_region_transfer({}),
        mesh_wire::serialize_mesh_topology({0, 0, 2, 0, {{kMeshRootCellKey, 1}}}),
        mesh_wire::serialize_authority_revoke({}),
    };
    // Hands the same bytes to all the readers, each with its own fresh message, and returns how
    // many accept them. The results are joined with + and not with a logical operator, so every
    // reader runs even after one has accepted.
    auto all = [](const Bytes& b) {
        const uint8_t* d = b.data();
        const size_t n = b.size();
        HaloSnapshotPacket a; ProjectileHandoffMsg p; CrossCellHitClaimMsg c; CrossCellCombatEventMsg e;
        CellLoadReportMsg l; MeshTopologyMsg t; AuthorityTransferMsg x; AuthorityTransferAckMsg xa;
        AuthorityTransferCommitMsg xc; AuthorityTransferCommitAckMsg xca; AuthorityRevokeMsg r;
        AuthorityRevokeAckMsg ra; ProxiedClientInputMsg i; ProxiedPlayerSnapshotMsg s; ProxiedSnapshotChunkMsg k;
        ProxiedRegionTransferMsg w; ProxiedPlayerDisconnectMsg dm;
        int ok = mesh_wire::deserialize_halo_snapshot(d, n, a) + mesh_wire::deserialize_projectile_handoff(d, n, p) +
                 mesh_wire::deserialize_cross_cell_hit_claim(d, n, c) +
                 mesh_wire::deserialize_cross_cell_combat_event(d, n, e) +
                 mesh_wire::deserialize_cell_load_report(d, n, l) + mesh_wire::deserialize_mesh_topology(d, n, t) +
                 mesh_wire::deserialize_authority_transfer(d, n, x) +
                 mesh_wire::deserialize_authority_transfer_ack(d, n, xa) +
                 mesh_wire::deserialize_authority_transfer_commit(d, n, xc) +
                 mesh_wire::read_authority_transfer_commit_ack(d, n, xca) +
                 mesh_wire::deserialize_authority_revoke(d, n, r) + mesh_wire::read_authority_revoke_ack(d, n, ra) +
                 mesh_wire::deserialize_proxied_client_input(d, n, i) +
                 mesh_wire::deserialize_proxied_player_snapshot(d, n, s) +
                 mesh_wire::deserialize_proxied_snapshot_chunk(d, n, k) +
                 mesh_wire::deserialize_proxied_region_transfer(d, n, w) +
                 mesh_wire::deserialize_proxied_player_disconnect(d, n, dm);
        return ok;
    };
    for (const Bytes& seed : seeds) {
        // The kind byte in the header is what separates the packets: a count of 2 would mean that
        // a packet could be taken for another kind.
        EXPECT_EQ(all(seed), 1) << "exactly its own reader accepts it, kind " << int(seed[6]);
        // The step gives at most 64 or so cuts per packet, and the first leaves nothing at all, so
        // the readers must also cope with a length of zero. No shortened packet may pass for a
        // complete one.
        for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64) {
            Bytes t2(seed.begin(), seed.begin() + cut);
            EXPECT_EQ(all(t2), 0) << "cut at " << cut << " of kind " << int(seed[6]);
        }
        for (int round = 0; round < 40; ++round) {
            Bytes f = seed;
            // Changes start at offset 7, behind the header. With the header intact the packet
            // still reaches the field code of its own reader, where the lengths and counts are; a
            // damaged header would be refused at once.
            for (int flips = 0; flips < 4; ++flips) f[7 + rng() % (f.size() - 7)] = static_cast<uint8_t>(rng());
            // The count is ignored because an altered packet may still be valid. What is tested is
            // that the readers get through without a crash or a sanitizer report.
            all(f);
        }
    }
}

}  // namespace
}  // namespace tw
