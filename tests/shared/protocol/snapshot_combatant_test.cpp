/*
 * Checks the wire record of one combatant: its defaults, its size, what happens to out-of-range
 * bytes, and which values cross unchanged. The tests encode a CombatantState with one_combatant,
 * which builds a message holding just that record, and read it back with decode_one. Where a bad
 * byte has to reach the reader, a test patches the encoded buffer at kRecordAt plus a field
 * offset. Those offsets are written by hand, so a change to the record's layout must be repeated
 * in the enum. They are fixed only up to the guild tag's length byte, since what follows moves
 * with the string lengths.
 */
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/world_snapshot.h"
#include "snapshot_test_util.h"

namespace tw {
namespace {

// Offset of the one combatant's record in a message with no other content.
constexpr size_t kRecordAt = kSnapshotHeadBytes + 2;

// Wire offsets of fields inside the record, from the field table's widths.
enum : size_t {
    kLoadoutAt = 64,
    kMainWeaponAt = 65,
    kSpellElementAt = 67,
    kBeltSidearmAt = 68,
    // The kind byte comes first in each pair, so piece i has its kind at 72 + 2 * i. Twelve pairs
    // fill bytes 72 to 95, which puts the phase at 96.
    kArmorAt = 72,  // 12 interleaved pairs
    kPhaseAt = 96,
    kAttackKindAt = 97,
    kBodyKindAt = 137,
    kCarryKindAt = 147,
    kHubFactionAt = 148,
    kAuxByteMAt = 172,
    kGroundModeAt = 183,
    kAuxByteNAt = 188,
    kAuxBytePAt = 194,
    kAuxByteQAt = 195,
    kRuneCountAt = 201,
    kAuxByteSAt = 207,
    kAmmoKindAt = 208,
    kQuiverAt = 209,
    kSlingPlaneAt = 212,
    kStuckArrowsAt = 214,
    kBoneClubAt = 218,
    kHotbarSlotAt = 219,
    kBlazingSkullAt = 220,
    kShieldBrokenAt = 221,
    kSkullVariantAt = 243,
    kAppearanceDAt = 248,
    kAppearanceEAt = 249,
    kAppearanceBitsAt = 250,
    kAppearanceEnabledAt = 254,
    kAppearancePackedAt = 255,
    // Length byte of the guild tag. With an empty tag the name's length byte follows at 269; with
    // a three-letter tag it moves on to 272.
    kGuildTagAt = 268,
};

std::vector<uint8_t> one_combatant(const CombatantState& c) {
    WorldSnapshotMsg m;
    m.combatants.push_back(c);
    return serialize_snapshot(m);
}

// The size check applies to refused messages too: a record whose name is cut short must still be
// in the list. Returning a default combatant when the list is empty keeps a failed check from
// indexing past its end.
CombatantState decode_one(const std::vector<uint8_t>& b, bool expect_ok = true) {
    WorldSnapshotMsg out;
    EXPECT_EQ(deserialize_snapshot(b.data(), b.size(), out), expect_ok);
    EXPECT_EQ(out.combatants.size(), 1u);
    return out.combatants.empty() ? CombatantState{} : out.combatants[0];
}

TEST(SnapshotCombatant, DefaultsAsDocumented) {
    const CombatantState c;
    EXPECT_EQ(c.loadout, 1);
    EXPECT_EQ(c.main_weapon, 1);
    EXPECT_EQ(c.spell_element, 2);
    EXPECT_EQ(c.belt_sidearm, 3);
    EXPECT_EQ(c.bone_reserve, 4);
    for (uint8_t v : c.armor_condition) EXPECT_EQ(v, 100);
    EXPECT_EQ(c.hp, 100.0f);
    EXPECT_EQ(c.stamina, 100.0f);
    EXPECT_EQ(c.flags, 1);
    EXPECT_EQ(c.pose_rate, 1.0f);
    EXPECT_EQ(c.aux_byte_d, 7);
    EXPECT_EQ(c.aux_byte_h, 1);
    EXPECT_EQ(c.martial_driver, 255);
    const uint8_t companion[8] = {7, 0, 7, 0, 7, 0, 7, 0};
    EXPECT_EQ(0, std::memcmp(c.companion_bytes, companion, 8));
    EXPECT_EQ(c.aquatic_lineage, 255);
    EXPECT_STREQ(c.name, "Skeleton");
    // Equality after the round trip shows that no default lies outside the range its own fold
    // accepts.
    EXPECT_EQ(decode_one(one_combatant(c)), c);
}

TEST(SnapshotCombatant, RecordIs270BytesPlusTheTwoStrings) {
    CombatantState c;
    std::strcpy(c.guild_tag, "TAG");
    const size_t base = serialize_snapshot(WorldSnapshotMsg{}).size();
    // The 270 bytes include both length bytes, so only the characters add to it: 3 for "TAG" and 8
    // for "Skeleton". The empty message already holds the list's count, so the difference is the
    // record alone.
    EXPECT_EQ(one_combatant(c).size(), base + 270 + 3 + 8);
    std::memset(c.name, 0, sizeof c.name);
    std::memset(c.guild_tag, 0, sizeof c.guild_tag);
    EXPECT_EQ(one_combatant(c).size(), base + 270);
}

TEST(SnapshotCombatant, ReadFolds) {
    // Each row puts one raw byte on the wire and names the value the reader must store. The two
    // rows for appearance packed belong together: bit 3 survives in 0x0B but not in 0xFF, so a
    // single AND mask could not satisfy both.
    const struct { const char* name; size_t at; uint8_t wire; uint8_t want; uint8_t CombatantState::*m; } cases[] = {
        {"loadout 7", kLoadoutAt, 7, 2, &CombatantState::loadout},
        {"main weapon 24", kMainWeaponAt, 24, 0, &CombatantState::main_weapon},
        {"spell element 6", kSpellElementAt, 6, 2, &CombatantState::spell_element},
        {"belt sidearm 200", kBeltSidearmAt, 200, 24, &CombatantState::belt_sidearm},
        {"body kind 13", kBodyKindAt, 13, 3, &CombatantState::body_kind},
        {"carry kind 7", kCarryKindAt, 7, 3, &CombatantState::carry_kind},
        {"hub faction 5", kHubFactionAt, 5, 2, &CombatantState::hub_faction},
        {"aux m 8", kAuxByteMAt, 8, 2, &CombatantState::aux_byte_m},
        {"ground mode 4", kGroundModeAt, 4, 1, &CombatantState::ground_mode},
        {"aux n 9", kAuxByteNAt, 9, 2, &CombatantState::aux_byte_n},
        {"aux p 6", kAuxBytePAt, 6, 0, &CombatantState::aux_byte_p},
        {"aux q 7", kAuxByteQAt, 7, 2, &CombatantState::aux_byte_q},
        {"rune count 9", kRuneCountAt, 9, 4, &CombatantState::rune_stroke_count},
        {"aux s 5", kAuxByteSAt, 5, 0, &CombatantState::aux_byte_s},
        {"ammo kind 6", kAmmoKindAt, 6, 2, &CombatantState::ranged_ammo_kind},
        {"quiver 40", kQuiverAt, 40, 32, &CombatantState::ranged_quiver_count},
        {"sling plane 3", kSlingPlaneAt, 3, 0, &CombatantState::sling_plane},
        {"stuck arrows 13", kStuckArrowsAt, 13, 12, &CombatantState::stuck_arrow_count},
        {"bone club 0xFF", kBoneClubAt, 0xFF, 0x1F, &CombatantState::bone_club},
        {"hotbar slot 10", kHotbarSlotAt, 10, 1, &CombatantState::hotbar_slot},
        {"blazing skull 255", kBlazingSkullAt, 255, 127, &CombatantState::blazing_skull_s},
        {"shield broken 2", kShieldBrokenAt, 2, 1, &CombatantState::shield_broken},
        {"skull variant 2", kSkullVariantAt, 2, 0, &CombatantState::skull_variant},
        {"appearance d 5", kAppearanceDAt, 5, 0, &CombatantState::appearance_d},
        {"appearance e 2", kAppearanceEAt, 2, 0, &CombatantState::appearance_e},
        {"appearance enabled 3", kAppearanceEnabledAt, 3, 1, &CombatantState::appearance_enabled},
        {"appearance packed 0xFF", kAppearancePackedAt, 0xFF, 0x21, &CombatantState::appearance_packed},
        {"appearance packed 0x0B", kAppearancePackedAt, 0x0B, 0x09, &CombatantState::appearance_packed},
        {"armour kind 9", kArmorAt + 2 * 5, 9, 4, nullptr},
    };
    // Bad values are patched into encoded bytes, not set in the struct, because the writer clamps
    // some fields itself and would hide what the reader does. Each case starts from a new copy, so
    // just one byte differs from the defaults.
    const std::vector<uint8_t> base = one_combatant(CombatantState{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = base;
        b[kRecordAt + c.at] = c.wire;
        const CombatantState got = decode_one(b);
        // A null member pointer marks the armour row. A pointer to a uint8_t member cannot name an
        // array element, so that row reads bone_armor[5] directly, matching the 2 * 5 in its
        // offset.
        EXPECT_EQ(c.m ? got.*(c.m) : got.bone_armor[5], c.want);
    }
    // These three fields are not plain uint8_t members, so they cannot go through the table's
    // member pointer.
    std::vector<uint8_t> b = base;
    b[kRecordAt + kPhaseAt] = 30;
    b[kRecordAt + kAttackKindAt] = 8;
    // The word is little-endian, so bytes 1 and 2 set to 0xFF make 0x00FFFF00. Only bits 8 to 14
    // of that survive, which leaves 0x7F00.
    b[kRecordAt + kAppearanceBitsAt + 2] = 0xFF;
    b[kRecordAt + kAppearanceBitsAt + 1] = 0xFF;
    const CombatantState got = decode_one(b);
    EXPECT_EQ(got.phase, CombatPhase::ShieldGuard);
    EXPECT_EQ(got.attack_kind, AttackKind::AltSlash);
    EXPECT_EQ(got.appearance_bits, 0x7F00u);
}

TEST(SnapshotCombatant, WriteClamps) {
    CombatantState c;
    c.blazing_skull_s = 200;
    c.shield_broken = 5;
    // The bytes are inspected without decoding, since the reader folds the same fields and would
    // cover for a writer that let 200 or 5 through.
    const std::vector<uint8_t> b = one_combatant(c);
    EXPECT_EQ(b[kRecordAt + kBlazingSkullAt], 127);
    EXPECT_EQ(b[kRecordAt + kShieldBrokenAt], 1);
}

TEST(SnapshotCombatant, NamesAreCutOnWriteAndSkippedWholeOnRead) {
    CombatantState c;
    std::memset(c.name, 'n', sizeof c.name);  // no terminator at all: 19 go out
    // An empty tag puts the name's length byte at kGuildTagAt + 1, the position the rest of this
    // test relies on.
    std::memset(c.guild_tag, 0, sizeof c.guild_tag);
    std::vector<uint8_t> b = one_combatant(c);
    EXPECT_EQ(b[kRecordAt + kGuildTagAt + 1], 19);
    EXPECT_EQ(std::strlen(decode_one(b).name), 19u);

    // A foreign writer's 25-character name: 19 kept, reader stays aligned.
    std::vector<uint8_t> f(b.begin(), b.begin() + kRecordAt + kGuildTagAt + 1);
    f.push_back(25);
    for (int i = 0; i < 25; ++i) f.push_back(static_cast<uint8_t>('a' + i));
    // Resumes after the old length byte and its 19 characters, so only the name is replaced. If
    // the reader skipped just the 19 characters it keeps, the remaining six would be taken for the
    // data that follows the record.
    const std::vector<uint8_t> rest(b.begin() + kRecordAt + kGuildTagAt + 2 + 19, b.end());
    f.insert(f.end(), rest.begin(), rest.end());
    const CombatantState got = decode_one(f);
    EXPECT_STREQ(got.name, "abcdefghijklmnopqrs");

    // A name length past the end leaves the name empty and fails.
    std::vector<uint8_t> cut(b.begin(), b.begin() + kRecordAt + kGuildTagAt + 1 + 1 + 5);
    // The length byte still says 19 but only five characters follow. The result is an empty name,
    // not those five characters and not the default "Skeleton".
    const CombatantState short_name = decode_one(cut, false);
    EXPECT_EQ(short_name.name[0], '\0');
}

TEST(SnapshotCombatant, EmptyNameShowsSkeleton) {
    CombatantState c;
    EXPECT_STREQ(combatant_display_name(c), "Skeleton");
    // An empty name is a legal record. The fallback comes from combatant_display_name, so code
    // that shows a name should go through it and not read the field directly.
    c.name[0] = '\0';
    EXPECT_STREQ(combatant_display_name(decode_one(one_combatant(c))), "Skeleton");
    std::strcpy(c.name, "Mortis");
    EXPECT_STREQ(combatant_display_name(c), "Mortis");
}

TEST(SnapshotCombatant, CarriedFieldsSurviveBitForBit) {
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i) {
        CombatantState c;
        testing::fill_random(c, rng);
        c.aux_vec.x = std::bit_cast<float>(0x7FC01234u);  // a NaN payload travels unchanged
        const CombatantState once = decode_one(one_combatant(c));
        // Compared as bits because a NaN is unequal to itself as a float.
        EXPECT_EQ(std::bit_cast<uint32_t>(once.aux_vec.x), 0x7FC01234u);
        EXPECT_EQ(once.entity_id, c.entity_id);
        EXPECT_EQ(once.aux_value_c, c.aux_value_c);
        // Folds may change random values on the first trip, so the check starts from the decoded
        // copy. A further trip must give the same bytes, meaning that folding a folded value
        // changes nothing.
        EXPECT_EQ(one_combatant(decode_one(one_combatant(once))), one_combatant(once));
    }
}

// What the client draws from the record's named fields reaches it: the
// hydra's heads and burned necks, the crates, the instrument and the vanity.
TEST(SnapshotCombatant, DrawnFieldsReachTheClient) {
    CombatantState c;
    // The cf accessors return references into the record, so these assignments write the fields
    // that get encoded. All are set before the single decode, so a later write that overlapped an
    // earlier one could show up as a wrong value below.
    cf::hydra_heads(c) = 3;
    cf::hydra_burned_mask(c) = 0x58;
    cf::carried_cargo(c) = 200;
    cf::shanty_instrument(c) = 4;
    cf::ranged_reserve(c) = cf::kReserveSkullLoaded | 5;
    cf::crown_wire_id(c) = 2;
    cf::mantle_wire_id(c) = 1;
    cf::bling_mask(c) = 0x1234;
    cf::hide_helm_when_safe(c) = 1;
    const CombatantState got = decode_one(one_combatant(c));
    EXPECT_EQ(cf::hydra_heads(got), 3);
    EXPECT_EQ(cf::hydra_burned_mask(got), 0x58);
    EXPECT_EQ(cf::carried_cargo(got), 200);
    EXPECT_EQ(cf::shanty_instrument(got), 4);
    EXPECT_EQ(cf::ranged_reserve(got), cf::kReserveSkullLoaded | 5);
    EXPECT_EQ(cf::crown_wire_id(got), 2);
    EXPECT_EQ(cf::mantle_wire_id(got), 1);
    EXPECT_EQ(cf::bling_mask(got), 0x1234u);
    EXPECT_EQ(cf::hide_helm_when_safe(got), 1);
}

}  // namespace
}  // namespace tw
