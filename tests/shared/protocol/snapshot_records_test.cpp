/*
 * Checks the snapshot's other record lists, its viewer and region scalars, and the helpers that
 * squeeze floats into bytes or prepare records for display. A typical test sets out-of-range
 * values in a message, serializes it and compares what decode returns with the folded values.
 * Tests that care about the layout also look at raw bytes, using record_offset to find a list's
 * first record. Two kinds of bad input are told apart: fields that are folded into range, and
 * kinds or classes that make the reader refuse the message.
 */
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/world_snapshot.h"
#include "snapshot_test_util.h"

namespace tw {
namespace {

// Offset of the first record of list i in a message where only that list
// holds elements (lists in wire order: 0 combatants ... 13 outlaw pings).
size_t record_offset(int list_index) {
    // Each empty list still costs its two-byte count, and the last + 2 is the count of the list
    // itself. There are 96 bytes of other data after list 6 and two more after list 11. List 10,
    // for example, starts at the head plus 20 + 2 + 96 = 118.
    size_t o = kSnapshotHeadBytes + 2 * static_cast<size_t>(list_index) + 2;
    if (list_index > 6) o += 96;
    if (list_index > 11) o += 2;
    return o;
}

// Returns the message even when it was refused, so a test can look at what was stored before
// reading stopped.
WorldSnapshotMsg decode(const std::vector<uint8_t>& b, bool expect_ok = true) {
    WorldSnapshotMsg out;
    EXPECT_EQ(deserialize_snapshot(b.data(), b.size(), out), expect_ok);
    return out;
}

TEST(SnapshotRecords, LoosePropFoldsAndFieldOrder) {
    WorldSnapshotMsg m;
    m.loose_props.resize(1);
    m.loose_props[0].kind = 45;
    m.loose_props[0].flags = 0xFF;
    const std::vector<uint8_t> b = serialize_snapshot(m);
    const size_t at = record_offset(1);
    // The writer sends 45 and 0xFF as they are, so the folds to 4 and 7 seen below are the
    // reader's work.
    EXPECT_EQ(b[at + 8], 45);    // kind and flags ahead of the floats
    EXPECT_EQ(b[at + 9], 0xFF);
    const LoosePropNet got = decode(b).loose_props[0];
    EXPECT_EQ(got.kind, 4);
    EXPECT_EQ(got.flags, 7);
    EXPECT_EQ(got.rot, (Quat{0, 0, 0, 1}));
    EXPECT_EQ(got.half_extents, (Vec3{0.1f, 0.1f, 0.1f}));
}

TEST(SnapshotRecords, ShipFoldsAndHullClassRefusal) {
    WorldSnapshotMsg m;
    m.ships.resize(2);
    m.ships[0].sail_state = 7;
    m.ships[0].crates_shown = 12;
    m.ships[0].slot_states[2] = 0xFE;
    m.ships[0].drive_mode = 4;
    m.ships[0].hull_mode = 5;
    std::vector<uint8_t> b = serialize_snapshot(m);
    const ShipState got = decode(b).ships[0];
    EXPECT_EQ(got.sail_state, 2);
    EXPECT_EQ(got.crates_shown, 8);
    EXPECT_EQ(got.slot_states[2], 2);
    EXPECT_EQ(got.drive_mode, 1);
    EXPECT_EQ(got.hull_mode, 2);
    EXPECT_STREQ(got.name, "Argo");

    // Unlike the fields above, a hull class of 4 is not folded but ends the decode. The bad value
    // sits on the second ship so that the first shows what was stored up to then.
    m.ships[1].hull_class = 4;
    m.ships[1].ship_id = 5;
    b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    // The message carries no flotsam, so reading that list would empty this one. Three entries
    // left at the end prove that the reader never got there.
    out.flotsam.resize(3);
    EXPECT_FALSE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.ships[0].sail_state, 2);  // ships before it stored
    EXPECT_EQ(out.flotsam.size(), 3u);      // nothing after it read
}

TEST(SnapshotRecords, FlotsamListIsCutTo64) {
    WorldSnapshotMsg m;
    m.flotsam.resize(65);
    for (size_t i = 0; i < m.flotsam.size(); ++i) m.flotsam[i].id = i;
    const WorldSnapshotMsg got = decode(serialize_snapshot(m));
    ASSERT_EQ(got.flotsam.size(), 64u);
    // With ids 0 to 64 sent, a last id of 63 shows that the surplus entry is dropped from the end.
    EXPECT_EQ(got.flotsam.back().id, 63u);
    EXPECT_EQ(got.flotsam[0].crates, 1);
}

TEST(SnapshotRecords, ResourceNodeKindFolds) {
    WorldSnapshotMsg m;
    m.resource_nodes.resize(1);
    m.resource_nodes[0].kind = 15;
    m.resource_nodes[0].remaining = 3.5f;
    const ResourceNodeNet got = decode(serialize_snapshot(m)).resource_nodes[0];
    EXPECT_EQ(got.kind, 2);
    EXPECT_EQ(got.remaining, 3.5f);
}

TEST(SnapshotRecords, ProjectileKindAndElement) {
    struct Case { uint8_t kind; bool ok; };
    // Kind 21 is the last one accepted; 22 fails the decode and is not folded. The kind is set on
    // the second projectile, so the first is stored in every case and its element can be checked.
    for (const Case c : {Case{21, true}, Case{22, false}, Case{255, false}}) {
        WorldSnapshotMsg m;
        m.projectiles.resize(2);
        m.projectiles[0].element = 7;
        m.projectiles[1].kind = c.kind;
        const std::vector<uint8_t> b = serialize_snapshot(m);
        EXPECT_EQ(b.size(), serialize_snapshot(WorldSnapshotMsg{}).size() + 2 * 48);  // 48-byte record
        const WorldSnapshotMsg got = decode(b, c.ok);
        EXPECT_EQ(got.projectiles[0].element, 3);
    }
}

TEST(SnapshotRecords, BarrierAndEquippedItemFolds) {
    WorldSnapshotMsg m;
    m.barriers.resize(1);
    m.barriers[0].variant = 6;
    m.barriers[0].kind = 9;
    m.barriers[0].extra = 0xDEADBEEF;
    m.equipped_items[4].category = 9;
    m.equipped_items[4].itemSeed = 0xBEEF;
    const WorldSnapshotMsg got = decode(serialize_snapshot(m));
    EXPECT_EQ(got.barriers[0].variant, 2);
    EXPECT_EQ(got.barriers[0].kind, 1);
    EXPECT_EQ(got.barriers[0].extra, 0xDEADBEEFu);
    EXPECT_EQ(got.equipped_items[4].category, 3);
    EXPECT_EQ(got.equipped_items[4].itemSeed, 0xBEEF);
}

TEST(SnapshotRecords, FireExportQuantisation) {
    // The level never goes below 10 percent, even for NaN, whereas the share below may reach 0.
    EXPECT_EQ(structure_fire_level_pct(0.02f), 10);
    EXPECT_EQ(structure_fire_level_pct(0.11f), 11);
    EXPECT_EQ(structure_fire_level_pct(3.0f), 100);
    EXPECT_EQ(structure_fire_level_pct(NAN), 10);
    EXPECT_EQ(structure_fire_share_pct(1.7f), 100);
    EXPECT_EQ(structure_fire_share_pct(-0.3f), 0);
    EXPECT_EQ(structure_fire_share_pct(0.505f), 51);
    EXPECT_EQ(structure_fire_share_pct(NAN), 0);
    // A cell on the third ship of the message.
    EXPECT_EQ(fire_cell_ship_slot(true, 2), 3);
    EXPECT_EQ(fire_cell_ship_slot(false, 2), 0);
    EXPECT_EQ(fire_cell_ship_slot(true, 254), 0);
    // Kind takes the low two bits, the level four bits in steps of 1/15, and the two flags bits 6
    // and 7. A level of 0.5 gives 7.5, rounded to 8. NaN counts as level 0, and kind 7 comes out
    // as 3.
    EXPECT_EQ(fire_cell_bits(2, 1.0f, true, false), 2 | (15 << 2) | 64);
    EXPECT_EQ(fire_cell_bits(1, 0.5f, false, true), 1 | (8 << 2) | 128);
    EXPECT_EQ(fire_cell_bits(7, NAN, false, false), 3);
    WorldSnapshotMsg m;
    m.structure_fires.resize(1);
    m.structure_fires[0].kind = 4;
    EXPECT_EQ(decode(serialize_snapshot(m)).structure_fires[0].kind, 1);
}

TEST(SnapshotRecords, WildlifeAndTrapFolds) {
    WorldSnapshotMsg m;
    m.crow_murders.resize(1);
    m.crow_murders[0].state = 4;
    m.crow_murders[0].count = 20;
    m.crow_murders[0].heading = 1.25f;
    m.bat_roosts.resize(1);
    m.bat_roosts[0].state = 5;
    m.bat_roosts[0].count = 30;
    m.bat_roosts[0].heading = -0.5f;
    m.traps.resize(1);
    m.traps[0].kind = 9;
    m.traps[0].state = 6;
    const std::vector<uint8_t> b = serialize_snapshot(m);
    // Crow: count and state before the floats; bat: heading before count.
    EXPECT_EQ(b[record_offset(10) + 14], 20);
    // record_offset assumes that the earlier lists are empty, so the 24 bytes of the crow record
    // are added by hand. The bat's count is 18 bytes into its own record.
    EXPECT_EQ(b[record_offset(11) + 24 + 18], 30);  // after the one crow record
    const WorldSnapshotMsg got = decode(b);
    EXPECT_EQ(got.crow_murders[0].state, 1);
    EXPECT_EQ(got.crow_murders[0].heading, 1.25f);
    EXPECT_EQ(got.bat_roosts[0].state, 2);
    EXPECT_EQ(got.bat_roosts[0].heading, -0.5f);
    EXPECT_EQ(got.bat_roosts[0].count, 30);
    EXPECT_EQ(got.traps[0].kind, 2);
    EXPECT_EQ(got.traps[0].state, 2);
    struct DrawCase { uint8_t count; int crows; int bats; };
    for (const DrawCase c : {DrawCase{0, 2, 3}, DrawCase{1, 2, 3}, DrawCase{5, 5, 5}, DrawCase{20, 8, 10},
                             DrawCase{30, 8, 10}}) {
        // The number drawn is held between 2 and 8 for crows and between 3 and 10 for bats, so a
        // count of 0 still draws some. The count in the message is not limited this way: 30 bats
        // arrive as 30.
        EXPECT_EQ(crow_draw_count(c.count), c.crows);
        EXPECT_EQ(bat_draw_count(c.count), c.bats);
    }
}

TEST(SnapshotRecords, OutlawPingRecordAndLabel) {
    WorldSnapshotMsg m;
    m.outlaw_pings.resize(1);
    m.outlaw_pings[0].bounty_gold = 250;
    const std::vector<uint8_t> b = serialize_snapshot(m);
    // The name is empty here, so the 26 bytes include its length byte. The label then falls back
    // to "OUTLAW".
    EXPECT_EQ(b.size(), serialize_snapshot(WorldSnapshotMsg{}).size() + 26);  // 26 + name length
    EXPECT_EQ(outlaw_ping_label(decode(b).outlaw_pings[0]), "OUTLAW (250 Gold)");
    std::strcpy(m.outlaw_pings[0].name, "Grim Vex");
    m.outlaw_pings[0].at_sea = 1;
    EXPECT_EQ(outlaw_ping_label(decode(serialize_snapshot(m)).outlaw_pings[0]), "Grim Vex (250 Gold) [SEA]");
}

TEST(SnapshotRecords, ByteQuantisations) {
    struct FracCase { float v; uint8_t want; };
    // Values are clamped to 0 to 1 and then rounded: 0.5 * 255 = 127.5 becomes 128. NaN becomes 0.
    for (const FracCase c : {FracCase{1.4f, 255}, FracCase{-0.2f, 0}, FracCase{0.5f, 128}, FracCase{NAN, 0},
                             FracCase{1.0f, 255}, FracCase{0.0f, 0}}) {
        EXPECT_EQ(fraction_to_byte(c.v), c.want) << c.v;
    }
    struct AngleCase { float a; int8_t want; };
    // Half a turn maps to 127, so a quarter turn is 63.5 and rounds away from zero to 64 or -64.
    // Angles beyond half a turn are clamped, not wrapped: 3.3 gives 127 and so reads back as
    // exactly kPi.
    for (const AngleCase c : {AngleCase{3.3f, 127}, AngleCase{-3.3f, -127}, AngleCase{0.0f, 0},
                              AngleCase{kPi / 2, 64}, AngleCase{-kPi / 2, -64}, AngleCase{NAN, 0}}) {
        EXPECT_EQ(angle_to_byte(c.a), c.want) << c.a;
    }
    EXPECT_EQ(byte_to_angle(127), kPi);
    WorldSnapshotMsg m;
    m.door_angles[1] = 3.3f;
    EXPECT_EQ(decode(serialize_snapshot(m)).door_angles[1], kPi);
}

TEST(SnapshotRecords, ViewerScalarFoldsAndTailBlocks) {
    WorldSnapshotMsg m;
    m.viewer_mask = 0xFFFF;
    m.viewer_flags = 0xFFFFFFFF;
    m.region_toggle = 7;
    m.region_mode = 5;
    m.region_level = 6;
    // Longer than the cap, so the writer must cut the blob and send the length of the cut version
    // for the message to decode.
    m.flora_blob.assign(5000, 1);
    m.flora_revision = 3;
    const WorldSnapshotMsg got = decode(serialize_snapshot(m));
    EXPECT_EQ(got.viewer_mask, 0x10F);
    EXPECT_EQ(got.viewer_flags, 0x7FFFu);
    EXPECT_EQ(got.region_toggle, 1);
    EXPECT_EQ(got.region_mode, 2);
    EXPECT_EQ(got.region_level, 2);
    EXPECT_EQ(got.flora_blob.size(), kMaxFloraBlobBytes);
    EXPECT_EQ(got.flora_revision, 3u);
}

TEST(FindShip, IdZeroNullListAndFirstMatch) {
    std::vector<ShipState> ships(4);
    ships[0].ship_id = 0;  // a record with id 0 is never found: 0 names the world frame
    ships[1].ship_id = 7;
    ships[2].ship_id = 9;
    ships[3].ship_id = 7;
    EXPECT_EQ(find_ship(nullptr, 7), nullptr);
    EXPECT_EQ(find_ship(&ships, 0), nullptr);
    // Ids 7 appear twice and the earlier entry wins. The result points into the vector itself, so
    // it is no longer valid once the list reallocates.
    EXPECT_EQ(find_ship(&ships, 7), &ships[1]);
    EXPECT_EQ(find_ship(&ships, 9), &ships[2]);
    EXPECT_EQ(find_ship(&ships, 8), nullptr);
    const std::vector<ShipState> none;
    EXPECT_EQ(find_ship(&none, 7), nullptr);
}

}  // namespace
}  // namespace tw
