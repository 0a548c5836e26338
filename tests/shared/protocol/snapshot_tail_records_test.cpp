// Records of the snapshot's second half before the tagged blocks: the
// personal island, ropes and crew, doors and stores, flora and sea
// creatures, pets and mounts. Folds as tables, wire sizes, names.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/world_snapshot.h"
#include "snapshot_test_util.h"

namespace tw {
namespace {

// Decodes into a freshly constructed message, so whatever the encoder leaves off the wire comes
// back at its default and not at the sender's value. A failed decode is recorded with EXPECT
// because ASSERT needs a function returning void; the decoded message is returned either way.
WorldSnapshotMsg round_trip(const WorldSnapshotMsg& m) {
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    EXPECT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    return out;
}

// Each case puts an out-of-range byte on the wire through the encoder (which
// writes values as given) and checks what the decoder makes of it.
TEST(SnapshotTailRecords, FoldTable) {
    struct Case {
        const char* name;
        // Changes a default message before it is encoded. It must also switch on the section that
        // carries the field, or the bad byte never reaches the wire.
        std::function<void(WorldSnapshotMsg&)> set;
        // Returns int so that byte fields of different records can all be compared with one type
        // of wanted value.
        std::function<int(const WorldSnapshotMsg&)> get;
        int want;
    };
    // The presence byte makes the encoder send the island section, and the two resizes give the
    // cases an element 0 to write to. Cases that set a building or worker field go through here
    // for that reason.
    auto island = [](WorldSnapshotMsg& m) -> PersonalIslandNet& {
        m.has_personal_island = 1;
        m.personal_island.buildings.resize(1);
        m.personal_island.workers.resize(1);
        return m.personal_island;
    };
    // A kraken that isn't visible travels without its body, so visible has to be set or the health
    // and tentacle bytes under test would not be sent at all.
    auto kraken = [](WorldSnapshotMsg& m) -> RoamingKrakenNet& {
        m.optional_blocks = kOptKraken;
        m.kraken.visible = 1;
        return m.kraken;
    };
    // Enumerated fields wrap by remainder: with 26 building kinds, 27 becomes 27 % 26 = 1, and
    // with 24 main weapons, 30 becomes 30 % 24 = 6. Amounts saturate instead: 12 joints become 8
    // and 250 health becomes 100. The sidearm does not wrap either: 23 passes unchanged while 200
    // becomes 24, where a remainder by 25 would give 0. The stored flag byte is masked, so 0xFF
    // comes back as 7, its low three bits.
    const Case cases[] = {
        {"building kind 27", [&](WorldSnapshotMsg& m) { island(m).buildings[0].kind = 27; },
         [](const WorldSnapshotMsg& m) { return m.personal_island.buildings[0].kind; }, 1},
        {"building material 5", [&](WorldSnapshotMsg& m) { island(m).buildings[0].material = 5; },
         [](const WorldSnapshotMsg& m) { return m.personal_island.buildings[0].material; }, 2},
        {"worker role 9", [&](WorldSnapshotMsg& m) { island(m).workers[0].role = 9; },
         [](const WorldSnapshotMsg& m) { return m.personal_island.workers[0].role; }, 3},
        {"worker state 13", [&](WorldSnapshotMsg& m) { island(m).workers[0].state = 13; },
         [](const WorldSnapshotMsg& m) { return m.personal_island.workers[0].state; }, 3},
        {"worker order kind 9", [&](WorldSnapshotMsg& m) { island(m).workers[0].order_kind = 9; },
         [](const WorldSnapshotMsg& m) { return m.personal_island.workers[0].order_kind; }, 2},
        {"rope kind 7", [](WorldSnapshotMsg& m) { m.action_ropes.resize(1); m.action_ropes[0].kind = 7; },
         [](const WorldSnapshotMsg& m) { return m.action_ropes[0].kind; }, 2},
        {"slick kind 4", [](WorldSnapshotMsg& m) { m.surface_slicks.resize(1); m.surface_slicks[0].kind = 4; },
         [](const WorldSnapshotMsg& m) { return m.surface_slicks[0].kind; }, 1},
        {"intake category 7", [](WorldSnapshotMsg& m) { m.intake[9].category = 7; },
         [](const WorldSnapshotMsg& m) { return m.intake[9].category; }, 1},
        {"vault category 9",
         [](WorldSnapshotMsg& m) { m.vault_included = 1; m.vault.resize(1); m.vault[0].category = 9; },
         [](const WorldSnapshotMsg& m) { return m.vault[0].category; }, 3},
        {"stand main weapon 30",
         [](WorldSnapshotMsg& m) { m.vault_included = 1; m.armory_stands[0].mainWeapon = 30; },
         [](const WorldSnapshotMsg& m) { return m.armory_stands[0].mainWeapon; }, 6},
        {"stand sidearm 200",
         [](WorldSnapshotMsg& m) { m.vault_included = 1; m.armory_stands[1].beltSidearm = 200; },
         [](const WorldSnapshotMsg& m) { return m.armory_stands[1].beltSidearm; }, 24},
        {"stand sidearm 23",
         [](WorldSnapshotMsg& m) { m.vault_included = 1; m.armory_stands[1].beltSidearm = 23; },
         [](const WorldSnapshotMsg& m) { return m.armory_stands[1].beltSidearm; }, 23},
        {"stand spell element 6",
         [](WorldSnapshotMsg& m) { m.vault_included = 1; m.armory_stands[2].spellElement = 6; },
         [](const WorldSnapshotMsg& m) { return m.armory_stands[2].spellElement; }, 2},
        {"stand offhand 7", [](WorldSnapshotMsg& m) { m.vault_included = 1; m.armory_stands[3].offhand = 7; },
         [](const WorldSnapshotMsg& m) { return m.armory_stands[3].offhand; }, 2},
        {"stand bone armour 9",
         [](WorldSnapshotMsg& m) { m.vault_included = 1; m.armory_stands[4].boneArmor[11] = 9; },
         [](const WorldSnapshotMsg& m) { return m.armory_stands[4].boneArmor[11]; }, 4},
        {"grapple phase 14", [](WorldSnapshotMsg& m) { m.grapples.resize(1); m.grapples[0].phase = 14; },
         [](const WorldSnapshotMsg& m) { return m.grapples[0].phase; }, 6},
        {"tentacle joints 12", [&](WorldSnapshotMsg& m) { kraken(m).tentacles[7].joints = 12; },
         [](const WorldSnapshotMsg& m) { return m.kraken.tentacles[7].joints; }, 8},
        {"tentacle state 6", [&](WorldSnapshotMsg& m) { kraken(m).tentacles[0].tentacle_state = 6; },
         [](const WorldSnapshotMsg& m) { return m.kraken.tentacles[0].tentacle_state; }, 2},
        {"kraken health 250", [&](WorldSnapshotMsg& m) { kraken(m).health_pct = 250; },
         [](const WorldSnapshotMsg& m) { return m.kraken.health_pct; }, 100},
        {"kraken drift octant 13", [&](WorldSnapshotMsg& m) { kraken(m).drift_octant = 13; },
         [](const WorldSnapshotMsg& m) { return m.kraken.drift_octant; }, 5},
        {"uvula health 150",
         [](WorldSnapshotMsg& m) { m.optional_blocks = kOptWhaleBelly; m.whale_belly.uvula_health_pct = 150; },
         [](const WorldSnapshotMsg& m) { return m.whale_belly.uvula_health_pct; }, 100},
        {"stored flag bits 0xFF", [](WorldSnapshotMsg& m) { m.optional_blocks = 0xFF; },
         [](const WorldSnapshotMsg& m) { return m.optional_blocks; }, 7},
        {"pet species 8", [](WorldSnapshotMsg& m) { m.pet_roamers.resize(1); m.pet_roamers[0].species = 8; },
         [](const WorldSnapshotMsg& m) { return m.pet_roamers[0].species; }, 2},
        {"pet state 10", [](WorldSnapshotMsg& m) { m.pet_roamers.resize(1); m.pet_roamers[0].pet_state = 10; },
         [](const WorldSnapshotMsg& m) { return m.pet_roamers[0].pet_state; }, 1},
        {"pet mode 9", [](WorldSnapshotMsg& m) { m.pet_roamers.resize(1); m.pet_roamers[0].pet_mode = 9; },
         [](const WorldSnapshotMsg& m) { return m.pet_roamers[0].pet_mode; }, 2},
        {"hotbar category 11", [](WorldSnapshotMsg& m) { m.hotbar[8].category = 11; },
         [](const WorldSnapshotMsg& m) { return m.hotbar[8].category; }, 5},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a section switched on by one case can't leak into the next.
        WorldSnapshotMsg m;
        c.set(m);
        EXPECT_EQ(c.get(round_trip(m)), c.want) << c.name;
    }
}

TEST(SnapshotTailRecords, AngleAndFractionBytes) {
    // round(min(a, pi) / pi x 127) half away from zero, -127 below -pi.
    struct AngleCase { float a; int8_t want; };
    // The closest float below -pi, which checks the lower limit right at its edge, beside the far
    // values -100 and minus infinity.
    const float below_minus_pi = std::nextafter(-kPi, -4.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Half of pi gives 63.5, which rounds away from zero to 64, and to -64 on the negative side.
    // 2.9 gives about 117.2 and so 117; -0.01 gives about -0.40 and so 0; 0.02 gives about 0.81
    // and so 1. The lower limit is -127, which keeps the scale symmetric; -128 is not expected
    // from any input here.
    for (const AngleCase c : {AngleCase{kPi, 127}, AngleCase{inf, 127}, AngleCase{-kPi, -127},
                              AngleCase{below_minus_pi, -127}, AngleCase{-inf, -127}, AngleCase{-100.0f, -127},
                              AngleCase{kPi / 2, 64}, AngleCase{-kPi / 2, -64}, AngleCase{2.9f, 117},
                              AngleCase{-0.01f, 0}, AngleCase{0.02f, 1}, AngleCase{-0.02f, -1}}) {
        EXPECT_EQ(angle_to_byte(c.a), c.want) << c.a;
    }
    // Every byte survives the way back and forth.
    for (int b = -127; b <= 127; ++b) {
        // The loop starts at -127 because that is the lowest byte the angle encoder is expected to
        // give. Without this property an angle that is decoded and sent on again could drift by a
        // step each time.
        EXPECT_EQ(angle_to_byte(byte_to_angle(static_cast<int8_t>(b))), b);
    }
    // Compared exactly: the end of the scale must land on -kPi itself and not on a neighbouring
    // float.
    EXPECT_EQ(byte_to_angle(-127), -kPi);
    // round(255 x clamp(v, 0, 1)) half away from zero.
    struct FracCase { float v; uint8_t want; };
    // The values sit on both sides of a rounding step: 0.5 gives 127.5 and so 128, 0.002 gives
    // 0.51 and so 1, 0.0019 gives about 0.48 and so 0, 0.998 gives 254.49 and so 254, 0.999 gives
    // about 254.7 and so 255.
    for (const FracCase c : {FracCase{0.5f, 128}, FracCase{0.002f, 1}, FracCase{0.0019f, 0}, FracCase{inf, 255},
                             FracCase{-inf, 0}, FracCase{0.998f, 254}, FracCase{0.999f, 255}}) {
        EXPECT_EQ(fraction_to_byte(c.v), c.want) << c.v;
    }
}

TEST(SnapshotTailRecords, IslandSectionForms) {
    WorldSnapshotMsg none;
    // This size already contains the island's single presence byte, so the sum further down counts
    // only what follows that byte.
    const size_t base = serialize_snapshot(none).size();
    // Absent: one byte, and the decoder keeps the island it held.
    WorldSnapshotMsg held;
    // Values that differ from the defaults, so that a decoder which reset the island on an absent
    // section would be caught.
    held.personal_island.vault_gold = 77;
    held.personal_island.buildings.resize(3);
    const std::vector<uint8_t> b = serialize_snapshot(none);
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), held));
    EXPECT_EQ(held.personal_island.vault_gold, 77u);
    EXPECT_EQ(held.personal_island.buildings.size(), 3u);

    // The fixed seed gives the same buildings on every run. Their kinds and materials may be out
    // of range and fold, so later checks compare the id and the list sizes.
    std::mt19937 rng(41);
    WorldSnapshotMsg m;
    m.has_personal_island = 2;  // any non-zero value, kept as sent
    // 60 is 12 past the cap of 48, so this also checks that the encoder cuts the list before it
    // writes the count.
    m.personal_island.buildings = testing::random_list<IslandBuildingNet>(60, rng);
    m.personal_island.workers.resize(1);
    m.personal_island.terraform_pads.resize(1);
    m.personal_island.slate_roads.resize(1);
    std::strcpy(m.personal_island.name, "Nineteen characters");
    const std::vector<uint8_t> full = serialize_snapshot(m);
    // The 18 bytes are the owner (8), four single bytes, the trophies (2) and the gold (4). Then
    // come the name's length byte and its 19 characters, and 12 bytes for the ring law, the tech
    // stage, four 2-byte stocks and two worker numbers. Each list is a 2-byte count plus its
    // records: 48 buildings of 51 bytes, one worker of 41, one pad of 28 and one road of 28. That
    // makes 2603 bytes over the base.
    EXPECT_EQ(full.size(), base + 18 + 1 + 19 + 12 + (2 + 48 * 51) + (2 + 41) + (2 + 28) + (2 + 28));
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(full.data(), full.size(), out));
    EXPECT_EQ(out.has_personal_island, 2);
    EXPECT_STREQ(out.personal_island.name, "Nineteen characters");
    ASSERT_EQ(out.personal_island.buildings.size(), 48u);
    // The last kept element equals the sender's element of the same index, so the cut drops the
    // tail and keeps the order.
    EXPECT_EQ(out.personal_island.buildings[47].id, m.personal_island.buildings[47].id);
    // Neither this nor the supply cap was set on the sender, so an untouched island is expected to
    // arrive with 1 in both.
    EXPECT_EQ(out.personal_island.tech_stage, 1);
    EXPECT_EQ(out.personal_island.worker_supply_cap, 1);
    EXPECT_EQ(std::string(island_building_key(0)), "harbor_dock");
    EXPECT_EQ(std::string(island_building_key(25)), "war_standard_sanctum");
    // 27 lies past the 26 kinds and must still yield a key, in line with the fold of kind 27 to 1
    // in the decoder.
    EXPECT_EQ(std::string(island_building_key(27)), "master_forge");
}

// Every scalar of the island record in its own place on the wire: the owner,
// the bunker, alarm, intruder and status bytes, trophies, gold, the name, the
// ring law, the tech stage, the mine's iron, Timber, Cut Stone, Iron and the
// worker numbers. `active` does not travel: the presence byte stands for it.
TEST(SnapshotTailRecords, IslandScalarsTravelInTheirWireOrder) {
    WorldSnapshotMsg m;
    m.has_personal_island = 1;
    PersonalIslandNet& p = m.personal_island;
    // Set to a value that the final comparison rejects, so the test would fail if this member ever
    // started to travel.
    p.active = 1;
    // Each byte of the wide values is different, so a swapped field or a reversed byte order shows
    // up at once. The low byte goes first: this id is written as 1, 2, 3 up to 8, and 0x2221 below
    // as 0x21, 0x22.
    p.owner_id = 0x0807060504030201ull;
    p.bunker_sealed = 0x11;
    p.alarm_raised = 0x12;
    p.intruder_count = 0x13;
    p.status = 0x14;
    p.dock_skull_trophies = 0x2221;
    p.vault_gold = 0x34333231u;
    set_personal_island_name(p, "Skerry");
    p.dueling_ring_law = 0x15;
    p.tech_stage = 0x16;
    p.starter_mine_iron = 0x4241;
    p.timber = 0x4443;
    p.cut_stone = 0x4645;
    p.iron = 0x4847;
    p.worker_count = 0x17;
    p.worker_supply_cap = 0x18;
    // 46 bytes: presence, 18 bytes from the owner to the gold, length 6 and the letters of the
    // name, 12 bytes of later scalars, and eight zeros that are the 2-byte counts of the four
    // empty lists.
    const std::vector<uint8_t> want = {1,    1,    2,    3,    4,    5,    6,    7,    8,    0x11, 0x12, 0x13,
                                       0x14, 0x21, 0x22, 0x31, 0x32, 0x33, 0x34, 6,    'S',  'k',  'e',  'r',
                                       'r',  'y',  0x15, 0x16, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
                                       0x17, 0x18, 0,    0,    0,    0,    0,    0,    0,    0};
    const std::vector<uint8_t> b = serialize_snapshot(m);
    // Searching for the presence byte and the owner id keeps the test independent of how many
    // bytes the earlier sections take.
    const auto at = std::search(b.begin(), b.end(), want.begin(), want.begin() + 9);
    ASSERT_NE(at, b.end()) << "the presence byte and the owner id";
    // Must hold before the next line, which builds a vector from want.size() bytes at this
    // position and would otherwise read past the end of the message.
    ASSERT_GE(static_cast<size_t>(b.end() - at), want.size());
    EXPECT_EQ(std::vector<uint8_t>(at, at + static_cast<std::ptrdiff_t>(want.size())), want);

    PersonalIslandNet sent = p;
    sent.active = 0;  // off the wire: the decoder leaves it
    EXPECT_EQ(round_trip(m).personal_island, sent);
}

TEST(SnapshotTailRecords, ForeignLongNamesAreCutAndStayAligned) {
    // A 40-byte island name and a 40-byte crew name from a foreign writer.
    WorldSnapshotMsg m;
    m.has_personal_island = 1;
    std::strcpy(m.personal_island.name, "X");
    // Sits after the name on the wire. If the decoder consumed only the 19 characters it keeps,
    // the remaining 21 would be read as the scalars that follow and this value would be wrong.
    m.personal_island.worker_count = 5;
    m.crew.resize(1);
    std::strcpy(m.crew[0].name, "Y");
    m.intensity = 9;
    m.door_flags = 3;
    std::vector<uint8_t> b = serialize_snapshot(m);
    const std::string long_name(40, 'n');
    // Rewrites the encoded bytes, since the name buffers in the message can't hold 40 characters.
    // The length byte 1 becomes 40 and the single character is replaced by 40, so each call makes
    // the message 39 bytes longer.
    auto widen = [&](uint8_t marker) {
        // The one-character names are the only "\x01<marker>" pairs in the message.
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            if (b[i] == 1 && b[i + 1] == marker) {
                b[i] = 40;
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(i) + 1, long_name.begin(), long_name.end());
                // Stops at the first match, so exactly one name is widened per call.
                return;
            }
        }
        // FAIL returns from the lambda only; the test itself goes on, with the failure recorded.
        FAIL() << "name not found";
    };
    widen('X');
    widen('Y');
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    // 19 characters are what the name buffer holds beside its terminator. The other 21 are
    // dropped, though they still have to be consumed.
    EXPECT_EQ(std::string(out.personal_island.name), std::string(19, 'n'));
    EXPECT_EQ(out.personal_island.worker_count, 5);
    EXPECT_EQ(std::string(out.crew[0].name), std::string(19, 'n'));
    EXPECT_EQ(out.door_flags, 3);
}

TEST(SnapshotTailRecords, RopesCrewAndStoresForms) {
    const size_t base = serialize_snapshot(WorldSnapshotMsg{}).size();
    WorldSnapshotMsg m;
    m.surface_slicks.resize(30);
    m.crew.resize(10);
    m.vault_included = 1;
    m.vault.resize(70);
    std::strcpy(m.armory_stands[0].standName, "Twenty-three characters");
    m.flora_blob.assign(5000, 0x5A);
    m.flora_revision = 12;
    const std::vector<uint8_t> b = serialize_snapshot(m);
    // Empty lists already send their counts in the base, so slicks and crew add records only: 24
    // of 40 bytes and 8 of 35. The vault section adds 2 bytes, 64 items of 8 and five stands of
    // 36. The 23-character stand name adds just its characters, so its length byte is already
    // within the 36. With 4096 bytes of flora the total is 6053 over the base.
    EXPECT_EQ(b.size(), base + 24 * 40 + 8 * 35 + 2 + 64 * 8 + 5 * 36 + 23 + 4096);
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.surface_slicks.size(), 24u);
    // The lifetime does not travel, so 28 is the default given to a slick that the decoder
    // appends.
    EXPECT_EQ(out.surface_slicks[0].lifetime_s, 28.0f);
    EXPECT_EQ(out.crew.size(), 8u);
    EXPECT_EQ(out.crew[0].health_pct, 100);
    EXPECT_EQ(out.vault.size(), 64u);
    EXPECT_STREQ(out.armory_stands[0].standName, "Twenty-three characters");
    EXPECT_EQ(out.armory_stands[1].beltSidearm, kNoWeapon);
    EXPECT_EQ(out.flora_blob.size(), kMaxFloraBlobBytes);
    EXPECT_EQ(out.flora_revision, 12u);
}

// The decoder resizes its lists and overwrites the wire members of each element. Members that
// don't travel therefore keep the receiver's own values for elements that existed before; a
// decoder that cleared the list first would lose them.
TEST(SnapshotTailRecords, MembersOffTheWireAreKeptInPlace) {
    WorldSnapshotMsg m;
    m.action_ropes.resize(2);
    m.surface_slicks.resize(1);
    m.weak_struts.resize(1);
    m.action_ropes[1].length = 4.0f;
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    // One rope is held while two arrive, which covers both an element that is reused and one that
    // is appended.
    out.action_ropes.resize(1);
    out.action_ropes[0].rearm_timer_s = 3.0f;
    out.surface_slicks.resize(1);
    out.surface_slicks[0].lifetime_s = 7.0f;
    out.weak_struts.resize(1);
    out.weak_struts[0].shatter_value = 22.0f;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.action_ropes[0].rearm_timer_s, 3.0f);
    EXPECT_EQ(out.action_ropes[1].rearm_timer_s, 0.0f);  // appended with its default
    EXPECT_EQ(out.action_ropes[1].length, 4.0f);
    EXPECT_EQ(out.surface_slicks[0].lifetime_s, 7.0f);
    EXPECT_EQ(out.weak_struts[0].shatter_value, 22.0f);
}

TEST(SnapshotTailRecords, CreatureBlockForms) {
    const size_t base = serialize_snapshot(WorldSnapshotMsg{}).size();
    struct Case {
        const char* name;
        std::function<void(WorldSnapshotMsg&)> set;
        // Bytes expected beyond the size of a default message.
        size_t extra;
    };
    // Grapples add no count of their own, since an empty list already sends it, while pets and
    // mounts are flagged blocks that add a 2-byte count with the first element. Lists stop at
    // their caps: 60 pets give 2 + 48 x 52 = 2498 bytes and 20 mounts give 2 + 16 x 67 = 1074. The
    // visible kraken adds a body of 21 + 8 x 38 = 325 bytes to its 20. A hotbar goes out once a
    // slot has a category; a count alone doesn't send it.
    const Case cases[] = {
        {"hidden kraken: the sighting report only", [](WorldSnapshotMsg& m) { m.optional_blocks = kOptKraken; }, 20},
        {"visible kraken",
         [](WorldSnapshotMsg& m) {
             m.optional_blocks = kOptKraken;
             m.kraken.visible = 1;
         },
         20 + 21 + 8 * 38},
        {"elder whale", [](WorldSnapshotMsg& m) { m.optional_blocks = kOptElderWhale; }, 32},
        {"whale belly", [](WorldSnapshotMsg& m) { m.optional_blocks = kOptWhaleBelly; }, 28},
        {"bits 3-7 are never taken from the stored byte", [](WorldSnapshotMsg& m) { m.optional_blocks = 0xF8; }, 0},
        {"one grapple", [](WorldSnapshotMsg& m) { m.grapples.resize(1); }, 389},
        {"20 grapples", [](WorldSnapshotMsg& m) { m.grapples.resize(20); }, 16 * 389},
        {"one pet", [](WorldSnapshotMsg& m) { m.pet_roamers.resize(1); }, 2 + 52},
        {"60 pets", [](WorldSnapshotMsg& m) { m.pet_roamers.resize(60); }, 2 + 48 * 52},
        {"one mount", [](WorldSnapshotMsg& m) { m.mounts.resize(1); }, 2 + 67},
        {"20 mounts", [](WorldSnapshotMsg& m) { m.mounts.resize(20); }, 2 + 16 * 67},
        {"an empty hotbar is not sent", [](WorldSnapshotMsg& m) { m.hotbar[0].count = 3; }, 0},
        {"hotbar", [](WorldSnapshotMsg& m) { m.hotbar[0].category = 4; }, 72},
        {"viewer flags", [](WorldSnapshotMsg& m) { m.viewer_flags = 1; }, 6},
        {"viewer value", [](WorldSnapshotMsg& m) { m.viewer_value = 1; }, 4},
    };
    for (const Case& c : cases) {
        WorldSnapshotMsg m;
        c.set(m);
        EXPECT_EQ(serialize_snapshot(m).size(), base + c.extra) << c.name;
    }
    // A hidden kraken leaves the body the message held.
    WorldSnapshotMsg m;
    m.optional_blocks = kOptKraken;
    m.kraken.sighted = 1;
    m.kraken.drift_octant = 3;
    // Set although the kraken is hidden, to show that the position is not part of the sighting
    // report.
    m.kraken.position = {1, 2, 3};
    const WorldSnapshotMsg out = round_trip(m);
    EXPECT_EQ(out.kraken.sighted, 1);
    EXPECT_EQ(out.kraken.drift_octant, 3);
    // The default of the fresh message inside round_trip and not the sender's {1, 2, 3}.
    EXPECT_EQ(out.kraken.position, (Vec3{-420.0f, 0.0f, -380.0f}));
    EXPECT_EQ(out.kraken.health_pct, 100);
    EXPECT_EQ(out.kraken.tentacles[5].joints, 8);
}

TEST(SnapshotTailRecords, FlagBytesWithEmptyListsReadBothCounts) {
    // 0x18 cannot come from the encoder; a decoder given it with two zero
    // counts yields empty lists.
    WorldSnapshotMsg m;
    // One pet and one mount make the encoder set both of their flag bits. The elements themselves
    // are left out of the forged message.
    m.pet_roamers.resize(1);
    m.mounts.resize(1);
    std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg plain;
    const std::vector<uint8_t> p = serialize_snapshot(plain);
    // The flags byte is the first byte that differs; the counts follow it.
    size_t at = 0;
    while (b[at] == p[at]) ++at;
    // Confirms that the first difference really is the flags byte; the offsets used below all
    // count from it.
    ASSERT_EQ(b[at], kOptPetRoamers | kOptMounts);
    std::vector<uint8_t> forged(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    // Two 2-byte counts, pets first and then mounts.
    forged.insert(forged.end(), {0, 0, 0, 0});
    // The plain message has no flagged blocks, so everything after its flags byte is what would
    // follow the two lists.
    forged.insert(forged.end(), p.begin() + static_cast<std::ptrdiff_t>(at) + 1, p.end());
    WorldSnapshotMsg out;
    // Filled beforehand, so that the checks tell a list emptied by the decoder from one that was
    // merely never touched.
    out.pet_roamers.resize(3);
    out.mounts.resize(2);
    ASSERT_TRUE(deserialize_snapshot(forged.data(), forged.size(), out));
    EXPECT_TRUE(out.pet_roamers.empty());
    EXPECT_TRUE(out.mounts.empty());
    // Counts above their caps are refused.
    for (uint8_t pets : {uint8_t{49}, uint8_t{0}}) {
        std::vector<uint8_t> over = forged;
        over[at + 1] = pets;
        // Breaks one cap at a time: the first pass has 49 pets, over 48, and no mounts; the second
        // has no pets and 17 mounts, over 16. Offsets 1 and 3 are the low bytes of the two counts.
        over[at + 3] = pets == 0 ? 17 : 0;
        EXPECT_FALSE(deserialize_snapshot(over.data(), over.size(), out));
    }
}

TEST(SnapshotTailRecords, SecondHalfCountsAboveCapsAreRefused) {
    // The count of a list at its cap sits where the encoding first differs
    // from the same message with the list empty (after the flags byte for
    // the flagged blocks, after the tag for the loot trailer). The cap
    // decodes; one more is refused.
    struct Case {
        const char* name;
        std::function<void(WorldSnapshotMsg&, size_t)> fill;
        size_t cap;
        size_t skip;  // bytes between the first difference and the count
    };
    // Only sets the presence byte. The lists stay as the case sizes them, so the full and the
    // empty message differ in a single list.
    auto island = [](WorldSnapshotMsg& m) -> PersonalIslandNet& {
        m.has_personal_island = 1;
        return m.personal_island;
    };
    // Sections behind a switch, such as the vault or the custom classes, are switched on even for
    // size 0. Without that the first difference would be the switch and not the count. Pets and
    // mounts need a skip of 1 because their flag bit differs first, and the loot trailer because
    // its tag does.
    const Case cases[] = {
        {"island buildings", [&](WorldSnapshotMsg& m, size_t n) { island(m).buildings.resize(n); }, 48, 0},
        {"island workers", [&](WorldSnapshotMsg& m, size_t n) { island(m).workers.resize(n); }, 32, 0},
        {"terraform pads", [&](WorldSnapshotMsg& m, size_t n) { island(m).terraform_pads.resize(n); }, 48, 0},
        {"slate roads", [&](WorldSnapshotMsg& m, size_t n) { island(m).slate_roads.resize(n); }, 64, 0},
        {"ropes", [](WorldSnapshotMsg& m, size_t n) { m.action_ropes.resize(n); }, 64, 0},
        {"slicks", [](WorldSnapshotMsg& m, size_t n) { m.surface_slicks.resize(n); }, 24, 0},
        {"struts", [](WorldSnapshotMsg& m, size_t n) { m.weak_struts.resize(n); }, 16, 0},
        {"crew", [](WorldSnapshotMsg& m, size_t n) { m.crew.resize(n); }, 8, 0},
        {"vault", [](WorldSnapshotMsg& m, size_t n) { m.vault_included = 1; m.vault.resize(n); }, 64, 0},
        {"grapples", [](WorldSnapshotMsg& m, size_t n) { m.grapples.resize(n); }, 16, 0},
        {"pets", [](WorldSnapshotMsg& m, size_t n) { m.pet_roamers.resize(n); }, 48, 1},
        {"mounts", [](WorldSnapshotMsg& m, size_t n) { m.mounts.resize(n); }, 16, 1},
        {"custom classes",
         [](WorldSnapshotMsg& m, size_t n) { m.classes_included = 1; m.custom_classes.resize(n); }, 16, 0},
        {"destructible buildings",
         [](WorldSnapshotMsg& m, size_t n) { m.structure_word = 1; m.destructible_buildings.resize(n); }, 32, 0},
        {"RTS workers", [](WorldSnapshotMsg& m, size_t n) { m.structure_word = 1; m.rts_workers.resize(n); }, 32, 0},
        {"loot corpses", [](WorldSnapshotMsg& m, size_t n) { m.loot_corpses.resize(n); }, 8, 1},
    };
    for (const Case& c : cases) {
        // A pair that differs in one list only, which is what makes the first differing byte point
        // at that list.
        WorldSnapshotMsg full, empty;
        c.fill(full, c.cap);
        c.fill(empty, 0);
        std::vector<uint8_t> b = serialize_snapshot(full);
        const std::vector<uint8_t> e = serialize_snapshot(empty);
        // The search is bounded by the shorter message, because a trailer at the very end leaves
        // the empty encoding as a plain prefix of the full one. The position then equals e.size(),
        // where the tag stands.
        size_t at = 0;
        while (at < e.size() && b[at] == e[at]) ++at;
        at += c.skip;
        // The low byte of the count comes first and every cap in the table is at most 64, so one
        // byte is enough to recognise and change it.
        ASSERT_EQ(b[at], c.cap) << c.name;
        WorldSnapshotMsg out;
        EXPECT_TRUE(deserialize_snapshot(b.data(), b.size(), out)) << c.name;
        // The encoder cuts lists to their caps, so a count above the cap has to be patched into
        // the bytes.
        b[at] = static_cast<uint8_t>(c.cap + 1);
        EXPECT_FALSE(deserialize_snapshot(b.data(), b.size(), out)) << c.name;
    }
}

}  // namespace
}  // namespace tw
