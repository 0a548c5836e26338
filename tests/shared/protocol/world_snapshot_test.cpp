/*
 * Pins the snapshot wire format from the outside: messages are encoded, cut, altered or rebuilt
 * byte by byte, then decoded, and the result is compared with what went in or with what the output
 * held before. Most cut tests rest on GateFixture, whose hand-summed offsets say where a shortened
 * message must still decode and where it must fail. The cap tests start from messages with empty
 * or default records and change the counts. The last two tests assert nothing about results and
 * only run the decoder over mutated input, once into a fresh message and once into a reused one.
 */
#include "shared/protocol/world_snapshot.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "snapshot_test_util.h"
#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

using testing::canonical;
using testing::random_snapshot;

// Zeroes the whole array before copying at most cap - 1 bytes, so the name ends in a zero byte and
// nothing of a longer earlier name stays behind it. cap must be at least 1, since cap - 1 would
// wrap around at 0.
void set_name(char* dst, size_t cap, const char* s) {
    std::memset(dst, 0, cap);
    std::strncpy(dst, s, cap - 1);
}

// A message with small known lists in every section, and the byte offsets
// of the decoder's gates in its encoding, summed from the records' wire
// sizes.
struct GateFixture {
    WorldSnapshotMsg msg;
    // Each after_ value is the offset of the first byte past that section. after_pings,
    // after_crew, after_intake and after_flags do not mark legal ends of this message; tests use
    // them as cuts that must fail or as bases for other offsets.
    size_t after_flotsam = 0, after_nodes = 0, after_items = 0, after_bats = 0, after_weather = 0,
           after_pings = 0, after_island = 0, after_crew = 0, after_doors = 0, after_intake = 0,
           after_stores = 0, after_flags = 0, after_scalars = 0, after_class = 0, after_goal = 0,
           after_structures = 0, end = 0;
    size_t ship_list = 0;  // offset of the ship count

    // List lengths and name lengths are forced to known values because both change the encoded
    // size. The flags still come from random_snapshot, and the sums below hold only while the
    // island is present, the vault and classes are included and the kraken is visible. Another
    // seed can change that.
    GateFixture() {
        std::mt19937 rng(7);
        // The canonical form lets tests compare decoded records with msg by ==, as the gate test
        // does for combatants and flotsam.
        msg = canonical(random_snapshot(rng, -1));
        msg.combatants.resize(2);
        for (CombatantState& c : msg.combatants) {
            // A name takes as many bytes on the wire as it has letters, so "AB" and "Ann" are the
            // 2 and 3 added to the 270 fixed bytes of a combatant. A name of another length moves
            // each offset after it.
            set_name(c.guild_tag, kGuildTagCapacity, "AB");
            set_name(c.name, kCombatantNameCapacity, "Ann");
        }
        msg.loose_props.resize(2);
        msg.ships.resize(2);
        for (ShipState& s : msg.ships) set_name(s.name, kShipNameCapacity, "Argo");
        msg.flotsam.resize(1);
        msg.resource_nodes.resize(2);
        msg.projectiles.resize(2);
        msg.barriers.resize(1);
        msg.fire_cells.resize(3);
        msg.felled_groves.resize(2);
        msg.structure_fires.resize(1);
        msg.crow_murders.resize(2);
        msg.bat_roosts.resize(1);
        msg.traps.resize(1);
        msg.outlaw_pings.resize(1);
        set_name(msg.outlaw_pings[0].name, kOutlawNameCapacity, "Red");
        PersonalIslandNet& isl = msg.personal_island;
        set_name(isl.name, kIslandNameCapacity, "Skull Rock");
        isl.buildings.resize(1);
        isl.workers.resize(1);
        isl.terraform_pads.resize(1);
        isl.slate_roads.resize(2);
        msg.action_ropes.resize(1);
        msg.surface_slicks.resize(2);
        msg.weak_struts.resize(1);
        msg.crew.resize(1);
        set_name(msg.crew[0].name, kCrewNameCapacity, "Bob");
        msg.vault.resize(2);
        // All the stands are emptied first, so that "Left" on one of them adds exactly 4 bytes to
        // the 5 * 36 in the sum.
        for (SavedBuildConfig& b : msg.armory_stands) set_name(b.standName, kStandNameCapacity, "");
        set_name(msg.armory_stands[2].standName, kStandNameCapacity, "Left");
        msg.flora_blob.resize(10);
        msg.grapples.resize(1);
        msg.pet_roamers.resize(1);
        msg.mounts.resize(1);
        msg.custom_classes.resize(1);
        set_name(msg.custom_classes[0].build.standName, kStandNameCapacity, "Mage");
        msg.destructible_buildings.resize(1);
        msg.rts_workers.resize(1);
        msg.loot_corpses.resize(1);

        // The running offset must follow the encoder's section order. Most terms are a 2-byte
        // count plus records times record size: two combatants give 2 + 2 * 275 = 552 bytes, and
        // two loose props 2 + 2 * 50 = 102, so the ship count lies 654 bytes after the head.
        size_t o = kSnapshotHeadBytes;
        o += 2 + 2 * (270 + 2 + 3);
        o += 2 + 2 * 50;
        ship_list = o;
        o += 2 + 2 * (107 + 4);
        o += 2 + 28;
        after_flotsam = o;
        o += 2 + 2 * 19;
        after_nodes = o;
        o += 2 + 2 * 48;
        o += 2 + 38;
        // The equipped items are a fixed 96 bytes with no count in front, which is why
        // count_offset has to add them separately.
        o += 96;
        after_items = o;
        o += 2 + 3 * 10;
        o += 2 + 2 * 6;
        o += 2 + 6;
        o += 2 + 2 * 24;
        o += 2 + 24;
        after_bats = o;
        // Two weather bytes form a section of their own, with a gate on both sides.
        o += 2;
        after_weather = o;
        o += 2 + 63;
        o += 2 + 26 + 3;
        after_pings = o;
        // The 10 is the length of "Skull Rock" and the 1 before it its length byte.
        o += 1 + 18 + 1 + 10 + 12;  // presence, island scalars and name
        o += 2 + 51;                // buildings
        o += 2 + 41;                // workers
        o += 2 + 28;                // terraform pads
        o += 2 + 2 * 28;            // slate roads
        after_island = o;
        o += 2 + 79;
        o += 2 + 2 * 40;
        o += 2 + 51;
        o += 1;                     // intensity
        // The crew count is a single byte, unlike the 2-byte counts of the lists before it; 3 is
        // the length of "Bob".
        o += 1 + 34 + 1 + 3;        // crew
        after_crew = o;
        o += 5;
        after_doors = o;
        o += 80;
        after_intake = o;
        o += 1 + 2 + 2 * 8;         // vault
        o += 5 * 36 + 4;            // armory stands, one named
        after_stores = o;
        o += 4 + 2 + 10;            // flora
        o += 2 + 389;               // grapples
        o += 1;
        after_flags = o;
        // These 345 bytes are the size for a visible kraken, with eight entries of 38 bytes each
        // at the end.
        o += 20 + 21 + 8 * 38;      // kraken, visible
        o += 32 + 28;               // whale, delve
        o += 2 + 52;
        o += 2 + 67;
        o += 72 + 6 + 4;            // hotbar, masks, value
        o += 16;
        after_scalars = o;
        // Tag, 11 fixed bytes, 54 more, a 1-byte count and one custom class of 96 bytes, of which
        // 4 are "Mage". With classes_included at 0 only the first 12 bytes are written.
        o += 1 + 11 + 54 + 1 + (2 + 35 + 1 + 4 + 54);
        after_class = o;
        o += 1 + 33;
        after_goal = o;
        o += 1 + 20 + 47 + 2 + 28;
        after_structures = o;
        // Tag, 1-byte count and one corpse of 20 bytes.
        o += 1 + 1 + 20;
        end = o;
    }
};

TEST(WorldSnapshot, DefaultMessageRoundTripsAndHeadIs83Bytes) {
    const WorldSnapshotMsg m;
    const std::vector<uint8_t> b = serialize_snapshot(m);
    // The extra 2 keeps the index in the next check inside the buffer and leaves room for the
    // whole combatant count.
    ASSERT_GT(b.size(), kSnapshotHeadBytes + 2);
    EXPECT_EQ(b[kSnapshotHeadBytes], 0);  // combatant count follows the head
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out, m);
}

TEST(WorldSnapshot, FullSnapshotsRoundTripAndListsAreCutToTheirCaps) {
    std::mt19937 rng(1);
    // Both rounds must give back lists of exactly the cap's length, so whatever the raw message
    // holds beyond a cap has to vanish without the encode or decode failing.
    for (int over : {0, 5}) {
        const WorldSnapshotMsg raw = random_snapshot(rng, over);
        const std::vector<uint8_t> b = serialize_snapshot(raw);
        WorldSnapshotMsg out;
        ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
        EXPECT_EQ(out.combatants.size(), kMaxSnapshotCombatants);
        EXPECT_EQ(out.loose_props.size(), kMaxSnapshotLooseProps);  // cut on write too
        EXPECT_EQ(out.ships.size(), kMaxSnapshotShips);
        EXPECT_EQ(out.flotsam.size(), kMaxSnapshotFlotsam);
        EXPECT_EQ(out.fire_cells.size(), kMaxSnapshotFireCells);
        EXPECT_EQ(out.outlaw_pings.size(), kMaxSnapshotOutlawPings);
        EXPECT_EQ(out.loot_corpses.size(), 8u);
        for (size_t i = 0; i < out.combatants.size(); ++i) {
            EXPECT_EQ(out.combatants[i].entity_id, raw.combatants[i].entity_id);  // first ones, in order
        }
        // The last ship kept is the one at index cap - 1 of the raw list, so a cut drops the tail
        // and does not pick or reorder.
        EXPECT_EQ(out.ships.back().ship_id, raw.ships[kMaxSnapshotShips - 1].ship_id);
        // Every block of the second half, bit for bit, its lists cut to caps.
        const WorldSnapshotMsg want = testing::cut_to_caps(raw);
        // The message derives from these block types, and the casts select each block's own
        // comparison. A mismatch is then reported for one block and not for the message as a
        // whole.
        EXPECT_EQ(static_cast<const SnapshotIslandBlock&>(out), static_cast<const SnapshotIslandBlock&>(want));
        EXPECT_EQ(static_cast<const SnapshotRopesCrewBlock&>(out), static_cast<const SnapshotRopesCrewBlock&>(want));
        EXPECT_EQ(static_cast<const SnapshotDoorsStoresBlock&>(out),
                  static_cast<const SnapshotDoorsStoresBlock&>(want));
        EXPECT_EQ(static_cast<const SnapshotFloraCreaturesBlock&>(out),
                  static_cast<const SnapshotFloraCreaturesBlock&>(want));
        EXPECT_EQ(static_cast<const SnapshotPetsViewerBlock&>(out), static_cast<const SnapshotPetsViewerBlock&>(want));
        EXPECT_EQ(static_cast<const SnapshotExtensionsBlock&>(out),
                  static_cast<const SnapshotExtensionsBlock&>(want));
        EXPECT_EQ(out.personal_island.buildings.size(), kMaxIslandBuildings);
        EXPECT_EQ(out.personal_island.slate_roads.size(), kMaxIslandSlateRoads);
        EXPECT_EQ(out.surface_slicks.size(), kMaxSurfaceSlicks);
        EXPECT_EQ(out.crew.size(), kMaxCrewHud);
        EXPECT_EQ(out.vault.size(), kMaxVaultItems);
        EXPECT_EQ(out.flora_blob.size(), kMaxFloraBlobBytes);
        EXPECT_EQ(out.grapples.size(), kMaxVerletGrapples);
        EXPECT_EQ(out.pet_roamers.size(), kMaxGroundPetRoamers);
        EXPECT_EQ(out.mounts.size(), kMaxSkeletalMounts);
        EXPECT_EQ(out.custom_classes.size(), kMaxCustomClasses);
        EXPECT_EQ(out.destructible_buildings.size(), kMaxSnapshotDestructibleBuildings);
        EXPECT_EQ(out.rts_workers.size(), kMaxSnapshotRtsWorkers);
        // The decoded form is a fixed point: it encodes to the same bytes and
        // decodes to an equal record, into a fresh or a reused message.
        const std::vector<uint8_t> b2 = serialize_snapshot(out);
        // Random contents, not defaults, are the starting point here. A member the decoder left
        // unwritten would keep its random value and make again differ from out.
        WorldSnapshotMsg again = random_snapshot(rng, -1);
        ASSERT_TRUE(deserialize_snapshot(b2.data(), b2.size(), again));
        EXPECT_EQ(again, out);
        EXPECT_EQ(serialize_snapshot(again), b2);
    }
}

// The same buffer serves all three rounds without being cleared, so bytes of an earlier message
// may still be in it. encode_snapshot returns the length that counts, and only the first n bytes
// are compared; the test does not require buf.size() to equal n.
TEST(WorldSnapshot, EncodeIntoReusedBufferMatchesByValue) {
    std::mt19937 rng(2);
    std::vector<uint8_t> buf;
    for (int i = 0; i < 3; ++i) {
        const WorldSnapshotMsg m = random_snapshot(rng, i == 1 ? 0 : -1, 10 + 20 * i);
        const size_t n = encode_snapshot(m, buf);
        const std::vector<uint8_t> want = serialize_snapshot(m);
        ASSERT_EQ(n, want.size());
        EXPECT_EQ(0, std::memcmp(buf.data(), want.data(), n));
    }
}

// Out-of-range head values do not make a decode fail; they come back folded into range, for
// instance stratum 0 as 1, beacon state 7 as 3 and beacon kind 5 as 2. The test sees only the full
// round trip, so it does not fix whether the writer or the reader does the folding.
TEST(WorldSnapshot, HeadFolds) {
    WorldSnapshotMsg m;
    m.unlocked_stratum = 0;
    m.lift_stratum = 0;
    m.sky_beacon_state = 7;
    m.sky_beacon_kind = 5;
    m.procgen.kind = 9;
    m.fortress_flags = 0x0A;  // bits 1 and 3 pass through
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.unlocked_stratum, 1);
    EXPECT_EQ(out.lift_stratum, 1);
    EXPECT_EQ(out.sky_beacon_state, 3);
    EXPECT_EQ(out.sky_beacon_kind, 2);
    EXPECT_EQ(out.procgen.kind, 1);
    EXPECT_EQ(out.fortress_flags, 0x0A);
}

TEST(WorldSnapshot, WrongHeaderLeavesOutputUntouched) {
    std::vector<uint8_t> b = serialize_snapshot(WorldSnapshotMsg{});
    std::mt19937 rng(3);
    const WorldSnapshotMsg before = canonical(random_snapshot(rng, -1));
    // XOR with 0x40 is certain to change the byte. Each of these three positions alone must be
    // enough to refuse the message, and before any member is written, which the random contents of
    // before would reveal.
    for (size_t at : {size_t{0}, size_t{4}, size_t{6}}) {
        std::vector<uint8_t> bad = b;
        bad[at] ^= 0x40;
        WorldSnapshotMsg out = before;
        EXPECT_FALSE(deserialize_snapshot(bad.data(), bad.size(), out));
        EXPECT_EQ(out, before);
    }
    WorldSnapshotMsg out = before;
    // Six bytes end just ahead of the byte at index 6 that the loop above showed to be checked, so
    // the header is incomplete and out must again stay as it was.
    EXPECT_FALSE(deserialize_snapshot(b.data(), 6, out));
    EXPECT_EQ(out, before);
}

// A message may end at a gate: the decode succeeds, the sections before the end are replaced and
// those after it keep what the output held. Each gate is tried at its exact offset and again one
// byte further, where the next section has begun but cannot be finished.
TEST(WorldSnapshot, CutAtAGateSucceedsAndKeepsLaterMembers) {
    const GateFixture f;
    const std::vector<uint8_t> b = serialize_snapshot(f.msg);
    // Every offset of the fixture feeds this total, so a changed record size stops the test here,
    // before the cuts below would fail in ways harder to read.
    ASSERT_EQ(b.size(), f.end);  // record sizes as the field tables give them
    std::mt19937 rng(4);
    const WorldSnapshotMsg prior = canonical(random_snapshot(rng, -1));

    struct Gate {
        const char* name;
        size_t at;
        // Checks that the members past the gate kept their earlier values.
        bool (*later_kept)(const WorldSnapshotMsg& out, const WorldSnapshotMsg& prior);
    };
    const Gate gates[] = {
        {"after flotsam", f.after_flotsam,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.resource_nodes == p.resource_nodes && o.projectiles == p.projectiles &&
                    o.fire_cells == p.fire_cells && o.traps == p.traps;
         }},
        {"after resource nodes", f.after_nodes,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.projectiles == p.projectiles && o.equipped_items == p.equipped_items &&
                    o.fire_cells == p.fire_cells;
         }},
        {"after equipped items", f.after_items,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.fire_cells == p.fire_cells && o.weather_wetness == p.weather_wetness;
         }},
        {"after bat roosts", f.after_bats,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.weather_wetness == p.weather_wetness && o.weather_intensity == p.weather_intensity &&
                    o.traps == p.traps && o.outlaw_pings == p.outlaw_pings;
         }},
        {"after weather", f.after_weather,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.traps == p.traps && o.personal_island == p.personal_island && o.intensity == p.intensity;
         }},
        {"after island", f.after_island,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.action_ropes == p.action_ropes && o.crew == p.crew && o.intensity == p.intensity &&
                    o.intake == p.intake;
         }},
        {"after door bytes", f.after_doors,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.intake == p.intake && o.vault == p.vault && o.flora_blob == p.flora_blob;
         }},
        {"after armory stands", f.after_stores,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.flora_revision == p.flora_revision && o.grapples == p.grapples && o.kraken == p.kraken &&
                    o.optional_blocks == p.optional_blocks && o.hub_value == p.hub_value;
         }},
        {"after scalars", f.after_scalars,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.active_class == p.active_class && o.custom_classes == p.custom_classes &&
                    o.goal_id == p.goal_id && o.loot_corpses == p.loot_corpses;
         }},
        {"after class block", f.after_class,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.goal_id == p.goal_id && o.destructible_buildings == p.destructible_buildings;
         }},
        {"after goal block", f.after_goal,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) {
             return o.structure_values[0] == p.structure_values[0] && o.rts_workers == p.rts_workers &&
                    o.loot_corpses == p.loot_corpses;
         }},
        {"after structures block", f.after_structures,
         [](const WorldSnapshotMsg& o, const WorldSnapshotMsg& p) { return o.loot_corpses == p.loot_corpses; }},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.name);
        WorldSnapshotMsg out = prior;
        ASSERT_TRUE(deserialize_snapshot(b.data(), g.at, out));
        // Combatants and flotsam lie ahead of the earliest gate, so they must arrive whole at
        // every cut in the table.
        EXPECT_EQ(out.combatants, f.msg.combatants);
        EXPECT_EQ(out.flotsam, f.msg.flotsam);
        EXPECT_TRUE(g.later_kept(out, prior));
        // One byte more is a section cut short.
        out = prior;
        // At the flotsam gate, for example, the extra byte is the low half of the resource node
        // count. out was set back to prior because the successful decode had already overwritten
        // part of it.
        EXPECT_FALSE(deserialize_snapshot(b.data(), g.at + 1, out));
    }
}

// These cuts fall where one section ends and another begins, or inside one, but not at a gate. The
// decoder must report them as failures, so the end of a list is not by itself a legal end of the
// message.
TEST(WorldSnapshot, CutsBetweenSecondHalfGatesFail) {
    const GateFixture f;
    const std::vector<uint8_t> b = serialize_snapshot(f.msg);
    struct Cut { const char* name; size_t at; };
    const Cut cuts[] = {
        // The presence byte lies inside the group the traps opened.
        {"right after the outlaw pings", f.after_pings},
        // The door bytes must follow the crew list whole.
        {"right after the crew", f.after_crew},
        {"1 byte after the crew", f.after_crew + 1},
        {"4 bytes after the crew", f.after_crew + 4},
        // The flora section needs its six head bytes once it starts.
        {"3 bytes after the stands", f.after_stores + 3},
        {"5 bytes after the stands", f.after_stores + 5},
        {"inside the kraken block", f.after_flags + 30},
        {"inside the custom class", f.after_scalars + 1 + 11 + 54 + 1 + 20},
    };
    for (const Cut& c : cuts) {
        WorldSnapshotMsg out;
        EXPECT_FALSE(deserialize_snapshot(b.data(), c.at, out)) << c.name;
    }
}

TEST(WorldSnapshot, WithoutVaultTheFloraGateFollowsTheIntake) {
    GateFixture f;
    // Clearing the flag drops both the vault list and the armory stands from the encoding and
    // leaves one zero byte in their place. The fixture's offsets stay right up to after_intake;
    // later ones such as after_stores no longer fit this message.
    f.msg.vault_included = 0;
    const std::vector<uint8_t> b = serialize_snapshot(f.msg);
    const size_t after_vault_byte = f.after_intake + 1;
    EXPECT_EQ(b[f.after_intake], 0);
    std::mt19937 rng(10);
    const WorldSnapshotMsg prior = canonical(random_snapshot(rng, -1));
    WorldSnapshotMsg out = prior;
    ASSERT_TRUE(deserialize_snapshot(b.data(), after_vault_byte, out));
    EXPECT_EQ(out.vault, prior.vault);  // a client that holds a vault keeps it
    EXPECT_EQ(out.armory_stands, prior.armory_stands);
    EXPECT_EQ(out.vault_included, 0);
    EXPECT_EQ(out.flora_blob, prior.flora_blob);
    // Three bytes start the flora section but are fewer than the six it needs, so the gate right
    // behind the vault byte behaves like the one behind the stands.
    EXPECT_FALSE(deserialize_snapshot(b.data(), after_vault_byte + 3, out));
}

// Compare the cut exactly at after_bats, which succeeds and leaves the traps alone. With one byte
// more, the weather pair is incomplete and is skipped whole, yet decoding goes on to the trap
// list, which ends up empty, and the call fails.
TEST(WorldSnapshot, OneByteAfterBatsSkipsWeatherAndEmptiesTraps) {
    const GateFixture f;
    const std::vector<uint8_t> b = serialize_snapshot(f.msg);
    std::mt19937 rng(5);
    WorldSnapshotMsg out = canonical(random_snapshot(rng, -1));
    const uint8_t wet = out.weather_wetness;
    EXPECT_FALSE(deserialize_snapshot(b.data(), f.after_bats + 1, out));
    EXPECT_EQ(out.weather_wetness, wet);
    EXPECT_TRUE(out.traps.empty());
}

TEST(WorldSnapshot, CutInsideShipListFailsWithZeroedRest) {
    const GateFixture f;
    const std::vector<uint8_t> b = serialize_snapshot(f.msg);
    WorldSnapshotMsg out;
    // The cut keeps the 2-byte count, the whole first ship of 107 + 4 = 111 bytes and 40 bytes of
    // the second. Unlike a bad header, a failure this far in leaves the output partly overwritten,
    // so a caller cannot count on its old contents after false.
    EXPECT_FALSE(deserialize_snapshot(b.data(), f.ship_list + 2 + 111 + 40, out));
    ASSERT_EQ(out.ships.size(), 2u);
    EXPECT_EQ(out.ships[0], f.msg.ships[0]);
    EXPECT_EQ(out.ships[1].ship_id, f.msg.ships[1].ship_id);
    EXPECT_EQ(out.ships[1].hull_hp, 0.0f);  // read short over the default 200
    EXPECT_EQ(out.ships[1].name[0], '\0');
    EXPECT_TRUE(out.flotsam.empty());
}

// Offset of a list's count in a message whose lists before it are empty.
size_t count_offset(int list_index) {
    // Each empty list is just its 2-byte count. For the traps, index 12, that gives head + 24 + 96
    // + 2 = head + 122. The formula holds for indexes 0 to 13, the outlaw pings being the last,
    // because the island section that follows is not a plain count.
    size_t o = kSnapshotHeadBytes + 2 * static_cast<size_t>(list_index);
    if (list_index > 6) o += 96;  // equipped items after the barriers
    if (list_index > 11) o += 2;  // weather bytes after the bat roosts
    return o;
}

void put_u16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    // Low byte first, so 97 is stored as 0x61, 0x00. The two bytes are overwritten, not inserted,
    // and both must already exist in b.
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(WorldSnapshot, CountsAboveCapsAreRefused) {
    struct Case { int list; size_t cap; };
    // The caps are written as numbers and not taken from the constants, so a changed constant
    // cannot quietly move the expectation along with it.
    const Case cases[] = {{0, 96}, {1, 128}, {2, 96}, {3, 64}, {4, 32}, {5, 32}, {6, 16},
                          {7, 128}, {8, 64}, {9, 16}, {10, 12}, {11, 8}, {12, 24}, {13, 24}};
    const std::vector<uint8_t> empty = serialize_snapshot(WorldSnapshotMsg{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<uint8_t> b = empty;
        put_u16(b, count_offset(c.list), static_cast<uint16_t>(c.cap + 1));
        WorldSnapshotMsg out;
        // Three combatants are placed in the output beforehand so the first case can tell an early
        // refusal, which leaves them, from a list that was resized and then ran short.
        out.combatants.resize(3);
        EXPECT_FALSE(deserialize_snapshot(b.data(), b.size(), out));
        if (c.list == 0) {
            EXPECT_EQ(out.combatants.size(), 3u);  // refused before any is read
        }
        // At the cap the count is taken (and the records then run short).
        put_u16(b, count_offset(c.list), static_cast<uint16_t>(c.cap));
        EXPECT_FALSE(deserialize_snapshot(b.data(), b.size(), out));
    }
}

// Every list of the snapshot with exactly its cap of complete records, and
// with one complete record more (the count the only thing out of range).
TEST(WorldSnapshot, EveryListAtAndOverItsCapWithAllRecords) {
    using M = WorldSnapshotMsg;
    // Builds one table row. The encode function makes a default message, lets prepare switch on
    // the section that carries the list, fills the list with n default records and serializes it;
    // the other function reads the decoded size. width is the number of bytes in the list's count,
    // 1 for crew, custom classes and loot corpses and 2 for the rest.
    auto row = [](const char* name, size_t cap, size_t width, auto member, auto prepare) {
        return testing::CapRow<M>{name, cap, width, false,
                                  [=](size_t n) {
                                      M m;
                                      prepare(m);
                                      auto& list = member(m);
                                      // member returns a reference, so decay_t has to strip it
                                      // before the list's value_type can be named.
                                      list.assign(n, typename std::decay_t<decltype(list)>::value_type{});
                                      return serialize_snapshot(m);
                                  },
                                  [=](const M& m) { return member(const_cast<M&>(m)).size(); }};
    };
    auto none = [](M&) {};
    // Lists in an optional section are written only while its flag is set. Without these three
    // helpers the rows for the island, the vault and the custom classes would encode messages that
    // do not hold their list.
    auto island = [](M& m) { m.has_personal_island = 1; };
    auto vault = [](M& m) { m.vault_included = 1; };
    auto classes = [](M& m) { m.classes_included = 1; };
// The trailing auto& matters: without it the lambda would return a copy of the list, and the
// records assigned through it would never reach the message.
#define TW_LIST(field) [](M& m) -> auto& { return m.field; }
#define TW_ISLAND_LIST(field) [](M& m) -> auto& { return m.personal_island.field; }
    testing::expect_cap_rows<M>(
        {row("combatants", kMaxSnapshotCombatants, 2, TW_LIST(combatants), none),
         row("loose props", kMaxSnapshotLooseProps, 2, TW_LIST(loose_props), none),
         row("ships", kMaxSnapshotShips, 2, TW_LIST(ships), none),
         row("flotsam", kMaxSnapshotFlotsam, 2, TW_LIST(flotsam), none),
         row("resource nodes", kMaxSnapshotResourceNodes, 2, TW_LIST(resource_nodes), none),
         row("projectiles", kMaxSnapshotProjectiles, 2, TW_LIST(projectiles), none),
         row("barriers", kMaxSnapshotBarriers, 2, TW_LIST(barriers), none),
         row("fire cells", kMaxSnapshotFireCells, 2, TW_LIST(fire_cells), none),
         row("felled groves", kMaxSnapshotFelledGroves, 2, TW_LIST(felled_groves), none),
         row("structure fires", kMaxSnapshotStructureFires, 2, TW_LIST(structure_fires), none),
         row("crow murders", kMaxSnapshotCrowMurders, 2, TW_LIST(crow_murders), none),
         row("bat roosts", kMaxSnapshotBatRoosts, 2, TW_LIST(bat_roosts), none),
         row("traps", kMaxSnapshotTraps, 2, TW_LIST(traps), none),
         row("outlaw pings", kMaxSnapshotOutlawPings, 2, TW_LIST(outlaw_pings), none),
         row("island buildings", kMaxIslandBuildings, 2, TW_ISLAND_LIST(buildings), island),
         row("island workers", kMaxIslandWorkers, 2, TW_ISLAND_LIST(workers), island),
         row("island terraform pads", kMaxIslandTerraformPads, 2, TW_ISLAND_LIST(terraform_pads), island),
         row("island slate roads", kMaxIslandSlateRoads, 2, TW_ISLAND_LIST(slate_roads), island),
         row("action ropes", kMaxActionRopes, 2, TW_LIST(action_ropes), none),
         row("surface slicks", kMaxSurfaceSlicks, 2, TW_LIST(surface_slicks), none),
         row("weak struts", kMaxWeakStruts, 2, TW_LIST(weak_struts), none),
         row("crew", kMaxCrewHud, 1, TW_LIST(crew), none),
         row("vault", kMaxVaultItems, 2, TW_LIST(vault), vault),
         row("flora blob bytes", kMaxFloraBlobBytes, 2, TW_LIST(flora_blob), none),
         row("grapples", kMaxVerletGrapples, 2, TW_LIST(grapples), none),
         row("pet roamers", kMaxGroundPetRoamers, 2, TW_LIST(pet_roamers), none),
         row("mounts", kMaxSkeletalMounts, 2, TW_LIST(mounts), none),
         row("custom classes", kMaxCustomClasses, 1, TW_LIST(custom_classes), classes),
         row("destructible buildings", kMaxSnapshotDestructibleBuildings, 2, TW_LIST(destructible_buildings), none),
         row("rts workers", kMaxSnapshotRtsWorkers, 2, TW_LIST(rts_workers), none),
         row("loot corpses", kMaxLootCorpses, 1, TW_LIST(loot_corpses), none)},
        [](const uint8_t* d, size_t n, M& out) { return deserialize_snapshot(d, n, out); });
#undef TW_LIST
#undef TW_ISLAND_LIST
}

TEST(WorldSnapshot, CombatantCountOf96IsAccepted) {
    std::mt19937 rng(6);
    // The third argument sets the number of combatants, here exactly the cap, while the -1 keeps
    // the other lists from being filled to theirs.
    WorldSnapshotMsg m = random_snapshot(rng, -1, 96);
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    EXPECT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.combatants.size(), 96u);
}

TEST(WorldSnapshot, TaggedBlocksAreLookedForInOrder) {
    const GateFixture f;
    std::vector<uint8_t> b = serialize_snapshot(f.msg);
    // Drops all the tagged blocks, so each case below can append its own on a message that ends at
    // a legal gate.
    b.resize(f.after_scalars);
    // Goal block with no class block ahead of it.
    std::vector<uint8_t> goal_only = b;
    goal_only.push_back(kTagGoalBlock);
    // The goal block is its tag and 33 bytes; the 42 in the first byte is the low byte of goal_id.
    for (int i = 0; i < 33; ++i) goal_only.push_back(static_cast<uint8_t>(i == 0 ? 42 : 0));
    WorldSnapshotMsg out;
    out.active_class = 9;
    ASSERT_TRUE(deserialize_snapshot(goal_only.data(), goal_only.size(), out));
    EXPECT_EQ(out.goal_id, 42u);
    EXPECT_EQ(out.active_class, 9);
    // A class block after the goal block is not read; the decode still succeeds.
    std::vector<uint8_t> late_class = goal_only;
    late_class.push_back(kTagClassBlock);
    // The first of the 11 bytes would set active_class to 2 if the block were read, so finding 9
    // afterwards shows it was passed over.
    for (int i = 0; i < 11; ++i) late_class.push_back(i == 0 ? 2 : 0);
    out.active_class = 9;
    ASSERT_TRUE(deserialize_snapshot(late_class.data(), late_class.size(), out));
    EXPECT_EQ(out.active_class, 9);
    // A class block with classes_included 0 is 12 bytes with its tag; a cut
    // fixed part fails.
    WorldSnapshotMsg plain = f.msg;
    plain.classes_included = 0;
    const std::vector<uint8_t> full = serialize_snapshot(plain);
    EXPECT_EQ(full[f.after_scalars], kTagClassBlock);
    EXPECT_EQ(full[f.after_scalars + 12], kTagGoalBlock);
    EXPECT_FALSE(deserialize_snapshot(full.data(), f.after_scalars + 11, out));
    // Loot corpse trailer: count 3 needs 60 bytes.
    std::vector<uint8_t> loot = b;
    loot.push_back(kTagLootCorpses);
    loot.push_back(3);
    // Adds 59 zero bytes, one short of 3 * 20; the push_back further down completes the third
    // corpse. The trailer follows the scalars directly here, so the class, goal and structures
    // blocks may all be absent.
    loot.resize(loot.size() + 59);
    EXPECT_FALSE(deserialize_snapshot(loot.data(), loot.size(), out));
    loot.push_back(0);
    EXPECT_TRUE(deserialize_snapshot(loot.data(), loot.size(), out));
    EXPECT_EQ(out.loot_corpses.size(), 3u);
    // Index b.size() holds the tag, so the count is the byte after it.
    loot[b.size() + 1] = 9;  // over the cap of 8
    EXPECT_FALSE(deserialize_snapshot(loot.data(), loot.size(), out));
}

TEST(WorldSnapshot, DecodeInPlaceReusesListStorage) {
    std::mt19937 rng(8);
    const WorldSnapshotMsg m = random_snapshot(rng, 0);
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    const CombatantState* combatants = out.combatants.data();
    const ShipState* ships = out.ships.data();
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    // Equal addresses mean the decoder refilled the existing vectors instead of building new ones.
    // This can be asked only because the second message has the same counts; a longer list could
    // force a new allocation.
    EXPECT_EQ(out.combatants.data(), combatants);
    EXPECT_EQ(out.ships.data(), ships);
}

TEST(WorldSnapshot, HostileInputUnderSanitizers) {
    std::mt19937 rng(9);
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(serialize_snapshot(WorldSnapshotMsg{}));
    seeds.push_back(serialize_snapshot(GateFixture{}.msg));
    seeds.push_back(serialize_snapshot(canonical(random_snapshot(rng, -1, 6))));
    WorldSnapshotMsg reused;
    // Return values are ignored since a mutated message may be valid or not. What counts is that
    // no input crashes or trips a sanitizer, also when reused still holds lists of other lengths
    // from earlier inputs.
    testing::fuzz_decoder(seeds, [&](const uint8_t* d, size_t n) {
        WorldSnapshotMsg fresh;
        deserialize_snapshot(d, n, fresh);
        deserialize_snapshot(d, n, reused);  // in place over whatever came before
    });
}

// Mutations confined to the second half, where the gates, flags and tags
// steer the reading: each mutated message in its own exact heap block.
TEST(WorldSnapshot, HostileSecondHalfUnderSanitizers) {
    const GateFixture f;
    const std::vector<uint8_t> seed = serialize_snapshot(f.msg);
    std::mt19937 rng(11);
    WorldSnapshotMsg reused;
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> m = seed;
        const int flips = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < flips; ++k) {
            // Positions run from after_pings to the last byte, which keeps everything before the
            // island intact and so lets the decoder get that far. The new value may equal the old
            // one, so fewer bytes than flips can really change.
            m[f.after_pings + rng() % (m.size() - f.after_pings)] = static_cast<uint8_t>(rng());
        }
        // About half of the messages are also cut, to a length between after_pings and the full
        // size, both ends included.
        if (rng() % 2 == 0) m.resize(f.after_pings + rng() % (m.size() - f.after_pings + 1));
        // resize to a smaller length keeps the old capacity, so a read past the end could still
        // land inside the allocation. Asking for an exact fit puts the end of the block at the end
        // of the message, where a sanitizer can notice it.
        m.shrink_to_fit();
        WorldSnapshotMsg fresh;
        deserialize_snapshot(m.data(), m.size(), fresh);
        deserialize_snapshot(m.data(), m.size(), reused);
    }
}

}  // namespace
}  // namespace tw
