// The tagged blocks that end the world snapshot: tag order, fixed parts,
// records that must fit, folds and when the encoder writes each block.
#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/world_snapshot.h"
#include "snapshot_test_util.h"

namespace tw {
namespace {

// A default message cut right after the region scalars: the tail bytes of
// each case are appended there.
std::vector<uint8_t> up_to_scalars() {
    // A default message ends in a class block of 12 bytes, the tag and 11 more. Cutting it off
    // leaves a message that is still valid and to which a case can append any tail.
    std::vector<uint8_t> b = serialize_snapshot(WorldSnapshotMsg{});
    // Guards the cut: if a default message ended in anything else, resize would remove the wrong
    // bytes. It is EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_EQ(b[b.size() - 12], kTagClassBlock);  // the class block, classes not included
    b.resize(b.size() - 12);
    return b;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The parentheses matter: they ask for n zero bytes, while braces would mean a list of the two
// values n and 0.
std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }
std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b) { return b; }

TEST(SnapshotExtensions, TagRules) {
    const std::vector<uint8_t> head = up_to_scalars();
    // A complete goal block: the tag, a little-endian id of 5 and 29 more bytes, which makes the
    // 33 that must follow the tag.
    const std::vector<uint8_t> goal = cat({bytes({kTagGoalBlock, 5, 0, 0, 0}), zeros(29)});
    // Ends after the building count. The 16 values, the word (here 1) and a count of zero are
    // present, but the two bytes of the worker count are not.
    const std::vector<uint8_t> structures0 = cat({bytes({kTagStructuresBlock}), zeros(16), bytes({1, 0, 0, 0})});
    // Counts and byte lengths are separate arguments so that a case can promise more than it
    // delivers: structures(1, 47, 1, 27) announces one worker and falls a byte short of its 28.
    auto structures = [](uint8_t buildings, size_t building_bytes, uint8_t workers, size_t worker_bytes) {
        return cat({bytes({kTagStructuresBlock}), zeros(16), bytes({0, 0, buildings, 0}), zeros(building_bytes),
                    bytes({workers, 0}), zeros(worker_bytes)});
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
        bool ok;
    };
    // The cases probe both sides of each limit. Three loot records of 20 bytes need 60, so 59
    // fails and 60 passes, while nine are refused even with all 180 bytes there, because the count
    // itself is over the cap of 8. Bytes that are not a later tag do not cause a failure; reading
    // just stops there.
    const Case cases[] = {
        {"nothing after the scalars", {}, true},
        {"a byte that is no tag is ignored", {0x00, 0xFF}, true},
        {"class block cut inside its 11 bytes", cat({bytes({kTagClassBlock}), zeros(10)}), false},
        {"class block of 12 bytes", cat({bytes({kTagClassBlock}), zeros(11)}), true},
        {"classes included but the count byte missing",
         cat({bytes({kTagClassBlock}), zeros(10), bytes({1}), zeros(54)}), false},
        {"17 custom classes", cat({bytes({kTagClassBlock}), zeros(10), bytes({1}), zeros(54), bytes({17})}), false},
        {"goal block cut inside its 33 bytes", cat({bytes({kTagGoalBlock}), zeros(32)}), false},
        {"goal block alone", goal, true},
        {"structures cut inside its 20 bytes", cat({bytes({kTagStructuresBlock}), zeros(19)}), false},
        {"structures with empty lists", structures(0, 0, 0, 0), true},
        {"2 buildings in 50 bytes", cat({bytes({kTagStructuresBlock}), zeros(16), bytes({0, 0, 2, 0}), zeros(50)}),
         false},
        {"1 building in 46 bytes (its fire heat missing)",
         cat({bytes({kTagStructuresBlock}), zeros(16), bytes({0, 0, 1, 0}), zeros(46)}), false},
        {"1 building, 1 worker in 27 bytes", structures(1, 47, 1, 27), false},
        {"1 building, 1 worker", structures(1, 47, 1, 28), true},
        {"33 buildings", structures(33, 0, 0, 0), false},
        {"33 workers", structures(0, 0, 33, 0), false},
        {"worker count missing", structures0, false},
        {"loot trailer of 3 in 59 bytes", cat({bytes({kTagLootCorpses, 3}), zeros(59)}), false},
        {"loot trailer of 3", cat({bytes({kTagLootCorpses, 3}), zeros(60)}), true},
        {"loot trailer of 9", cat({bytes({kTagLootCorpses, 9}), zeros(180)}), false},
        {"loot count missing", bytes({kTagLootCorpses}), false},
        // Once past a tag only later tags count; anything else is left unread.
        {"class block after the goal block", cat({goal, bytes({kTagClassBlock}), zeros(3)}), true},
        {"goal after the loot trailer", cat({bytes({kTagLootCorpses, 0}), bytes({kTagGoalBlock})}), true},
        {"goal twice, the second cut", cat({goal, bytes({kTagGoalBlock})}), true},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> msg = cat({head, c.tail});
        WorldSnapshotMsg out;
        EXPECT_EQ(deserialize_snapshot(msg.data(), msg.size(), out), c.ok) << c.name;
    }
}

TEST(SnapshotExtensions, SkippedBlocksKeepTheirFields) {
    std::mt19937 rng(31);
    const WorldSnapshotMsg prior = testing::canonical(testing::random_snapshot(rng, -1));
    // The tag is followed by 33 bytes, 42 being the low byte of the id. The class, structures and
    // loot blocks are left out on purpose.
    const std::vector<uint8_t> msg = cat({up_to_scalars(), bytes({kTagGoalBlock, 42}), zeros(32)});
    // Starting from a filled message is what makes the test work. In an empty one, a reader that
    // cleared the fields of an absent block would look the same as one that kept them.
    WorldSnapshotMsg out = prior;
    ASSERT_TRUE(deserialize_snapshot(msg.data(), msg.size(), out));
    EXPECT_EQ(out.goal_id, 42u);
    EXPECT_EQ(out.active_class, prior.active_class);
    EXPECT_EQ(out.custom_classes, prior.custom_classes);
    EXPECT_EQ(out.destructible_buildings, prior.destructible_buildings);
    EXPECT_EQ(out.loot_corpses, prior.loot_corpses);
    // Classes not included: the active actions and classes stay too.
    const std::vector<uint8_t> plain = cat({up_to_scalars(), bytes({kTagClassBlock, 2}), zeros(10)});
    // Starts again from prior, so nothing left by the first decode can affect the second.
    out = prior;
    ASSERT_TRUE(deserialize_snapshot(plain.data(), plain.size(), out));
    EXPECT_EQ(out.active_class, 2);
    // The flag is overwritten although the lists stay. Code that reuses a message must therefore
    // look at classes_included, not at whether custom_classes is empty, to know if this snapshot
    // brought classes.
    EXPECT_EQ(out.classes_included, 0);
    EXPECT_EQ(out.active_class_actions, prior.active_class_actions);
    EXPECT_EQ(out.custom_classes, prior.custom_classes);
}

TEST(SnapshotExtensions, EncoderWritesOnlyBlocksWithContent) {
    const size_t base = serialize_snapshot(WorldSnapshotMsg{}).size();
    struct Case {
        const char* name;
        std::function<void(WorldSnapshotMsg&)> set;
        size_t extra;
    };
    // The sizes are whole blocks. Goal is 1 + 33 = 34 bytes, and structures with empty lists is 1
    // + 16 + 2 + 2 + 2 = 23. The class block is already part of base, so including classes adds
    // only the 54 bytes of active actions and a count byte. "Pyre" adds its four characters to a
    // 92-byte class.
    const Case cases[] = {
        {"goal id", [](WorldSnapshotMsg& m) { m.goal_id = 1; }, 34},
        {"goal flags", [](WorldSnapshotMsg& m) { m.goal_flags = 1; }, 34},
        {"goal step alone sends nothing", [](WorldSnapshotMsg& m) { m.goal_step = 3; }, 0},
        {"a structure value", [](WorldSnapshotMsg& m) { m.structure_values[3] = 1; }, 23},
        {"the structure word", [](WorldSnapshotMsg& m) { m.structure_word = 1; }, 23},
        {"one building", [](WorldSnapshotMsg& m) { m.destructible_buildings.resize(1); }, 23 + 47},
        {"one RTS worker", [](WorldSnapshotMsg& m) { m.rts_workers.resize(1); }, 23 + 28},
        {"one loot corpse", [](WorldSnapshotMsg& m) { m.loot_corpses.resize(1); }, 2 + 20},
        {"classes included, none", [](WorldSnapshotMsg& m) { m.classes_included = 1; }, 54 + 1},
        {"one custom class",
         [](WorldSnapshotMsg& m) {
             m.classes_included = 1;
             m.custom_classes.resize(1);
             std::strcpy(m.custom_classes[0].build.standName, "Pyre");
         },
         54 + 1 + 92 + 4},
        {"a class without classes_included sends none",
         [](WorldSnapshotMsg& m) { m.custom_classes.resize(1); }, 0},
    };
    for (const Case& c : cases) {
        WorldSnapshotMsg m;
        c.set(m);
        EXPECT_EQ(serialize_snapshot(m).size(), base + c.extra) << c.name;
    }
}

TEST(SnapshotExtensions, Folds) {
    WorldSnapshotMsg m;
    m.active_class = 0x1F;
    // A slot above 15 becomes 255 instead of being folded into range: 40 and 16 both do, while 15
    // stays.
    m.class_slots[0] = 40;
    m.class_slots[1] = 16;
    m.class_slots[2] = 15;
    // Needs to be nonzero, or the encoder would send neither the actions nor the classes and the
    // checks on custom_classes below would index an empty list. The 3 itself comes back as 3.
    m.classes_included = 3;
    m.active_class_actions[0].kind = 7;
    m.custom_classes.resize(2);
    m.custom_classes[0].enabled = 5;
    // 12 is the first crest out of range and becomes 0, while 11 on the second class is the last
    // one kept.
    m.custom_classes[0].crest = 12;
    m.custom_classes[0].actions[8].kind = 9;
    m.custom_classes[0].build.mainWeapon = 30;
    m.custom_classes[1].crest = 11;
    m.destructible_buildings.resize(1);
    m.destructible_buildings[0].spec_kind = 17;
    m.destructible_buildings[0].material = 4;
    m.destructible_buildings[0].kind = 250;  // read as it is
    m.destructible_buildings[0].burning_parts = 0x8401;  // carried whole
    m.destructible_buildings[0].fire_heat = 250;         // past the most heat a fire reaches
    m.rts_workers.resize(1);
    m.rts_workers[0].task = 13;
    m.rts_workers[0].cargo = 7;
    m.rts_workers[0].role = 200;  // carried unchanged
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.active_class, 15);
    EXPECT_EQ(out.class_slots[0], 255);
    EXPECT_EQ(out.class_slots[1], 255);
    EXPECT_EQ(out.class_slots[2], 15);
    EXPECT_EQ(out.classes_included, 3);
    EXPECT_EQ(out.active_class_actions[0].kind, 2);
    EXPECT_EQ(out.custom_classes[0].enabled, 1);
    EXPECT_EQ(out.custom_classes[0].crest, 0);
    EXPECT_EQ(out.custom_classes[0].actions[8].kind, 4);
    EXPECT_EQ(out.custom_classes[0].build.mainWeapon, 6);
    EXPECT_EQ(out.custom_classes[1].crest, 11);
    EXPECT_EQ(out.destructible_buildings[0].spec_kind, 2);
    EXPECT_EQ(out.destructible_buildings[0].material, 1);
    EXPECT_EQ(out.destructible_buildings[0].kind, 250);
    EXPECT_EQ(out.destructible_buildings[0].burning_parts, 0x8401);
    EXPECT_EQ(out.destructible_buildings[0].fire_heat, 245);
    EXPECT_EQ(out.rts_workers[0].task, 1);
    EXPECT_EQ(out.rts_workers[0].cargo, 2);
    EXPECT_EQ(out.rts_workers[0].role, 200);
}

// The writer has to cut, because the reader refuses a class, building, worker or loot count above
// its cap and the whole decode would then fail. Here 20 classes become 16, 40 buildings and 35
// workers become 32 each, and 12 corpses become 8.
TEST(SnapshotExtensions, ListsAreCutToTheirCapsOnWrite) {
    std::mt19937 rng(32);
    WorldSnapshotMsg m;
    m.classes_included = 1;
    m.custom_classes.resize(20);
    m.destructible_buildings = testing::random_list<DestructibleBuildingNet>(40, rng);
    m.rts_workers = testing::random_list<RtsWorkerSnapshotNet>(35, rng);
    m.loot_corpses.resize(12);
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    ASSERT_TRUE(deserialize_snapshot(b.data(), b.size(), out));
    EXPECT_EQ(out.custom_classes.size(), 16u);
    EXPECT_EQ(out.destructible_buildings.size(), 32u);
    // Matching ids at index 31 show that the first 32 buildings are sent in order and that the
    // surplus is dropped from the end.
    EXPECT_EQ(out.destructible_buildings[31].id, m.destructible_buildings[31].id);
    EXPECT_EQ(out.rts_workers.size(), 32u);
    EXPECT_EQ(out.loot_corpses.size(), 8u);
}

}  // namespace
}  // namespace tw
