// What the hub owes backed warriors goes out as text and comes back as offline deliveries.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "server/hub/region_manager.h"
#include "support/backed_player.h"

namespace tw {
namespace {

constexpr InventoryItem kBones{4, 3, 0, 12, 61488, 5};
constexpr InventoryItem kPet{5, 2, 0, 1, 0xF053, 0};

TEST(OwedItems, ARestartedHubOwesWhatTheOldOneOwed) {
    RegionManager before(0);
    before.ticket_secret = "owed-secret";
    testing::admit_backed_player(before, 1, "w-b\tx");   // a key no line can break on
    before.sessions.at(1).delivery_queue = {kPet};
    before.add_player(2, 1, nullptr, true);
    before.sessions.at(2).delivery_queue = {kBones};    // a guest's queue is not kept
    ASSERT_TRUE(before.queue_offline_delivery("w-a", kBones));
    ASSERT_TRUE(before.queue_offline_delivery("w-a", kPet));
    const std::string text = before.export_owed_items();
    EXPECT_EQ(text, "772d61 4 3 0 12 61488 5\n772d61 5 2 0 1 61523 0\n772d620978 5 2 0 1 61523 0\n")
        << "warriors in key order, each list in its order";
    EXPECT_EQ(before.export_owed_items(), text) << "the same debt gives the same text";

    RegionManager after(0);
    EXPECT_EQ(after.restore_owed_items(text), 3u);
    ASSERT_EQ(after.offline_warrior_intake.at("w-a").size(), 2u);
    EXPECT_EQ(after.offline_warrior_intake.at("w-a")[1], kPet);
    EXPECT_EQ(after.offline_warrior_intake.at("w-b\tx")[0], kPet);
    EXPECT_EQ(after.export_owed_items(), text);
}

// What a backed player holds in its intake is owed as well: a crash gives it
// back as a delivery, as leaving would have banked it. A guest's is not kept.
TEST(OwedItems, ABackedPlayersIntakeIsOwedAndMovesTheMark) {
    RegionManager before(0);
    before.ticket_secret = "owed-secret";
    testing::admit_backed_player(before, 1, "w-a");
    before.add_player(2, 1, nullptr, true);
    const RegionManager::OwedItemsMark empty = before.owed_items_mark();
    ArenaSim* hub = before.regions.at(before.sessions.at(1).region_id).get();
    ASSERT_TRUE(hub->push_player_intake_item(1, kBones));
    ASSERT_TRUE(before.regions.at(before.sessions.at(2).region_id)->push_player_intake_item(2, kPet));
    const RegionManager::OwedItemsMark picked = before.owed_items_mark();
    EXPECT_NE(picked.intake, empty.intake) << "picking an item up moves the mark";
    EXPECT_EQ(picked.held, empty.held);
    const std::string text = before.export_owed_items();
    EXPECT_EQ(text, "772d61 4 3 0 12 61488 5\n");
    (*hub->find_player_intake_mut(1))[0].count = 13;
    EXPECT_NE(before.owed_items_mark().intake, picked.intake) << "so does a changed stack";

    RegionManager after(0);
    EXPECT_EQ(after.restore_owed_items(text), 1u);
    EXPECT_EQ(after.offline_warrior_intake.at("w-a")[0], kBones);
}

TEST(OwedItems, LinesThatDoNotReadAreSkippedWhole) {
    const std::string long_key(2 * 257, 'a');
    for (const char* line : {"", "772d61", "772d6 4 3 0 12 61488 5", "77zz61 4 3 0 12 61488 5",
                             "772d61 6 3 0 12 61488 5", "772d61 0 3 0 12 61488 5", "772d61 4 3 0 256 61488 5",
                             "772d61 4 3 0 12 65536 5", "772d61 4 3 0 12 61488", "772d61 4 3 0 12 61488 5 9",
                             "772d61 4 3 0 12 61488 5 ", "772d61 4 3 0 -1 61488 5", " 4 3 0 12 61488 5"}) {
        RegionManager hub(0);
        EXPECT_EQ(hub.restore_owed_items(std::string(line) + "\n"), 0u) << '"' << line << '"';
        EXPECT_TRUE(hub.offline_warrior_intake.empty()) << line;
    }
    RegionManager hub(0);
    EXPECT_EQ(hub.restore_owed_items(long_key + " 4 3 0 12 61488 5\n772d61 4 3 0 12 61488 5"), 1u)
        << "a good line after a bad one, with no final line feed";
}

}  // namespace
}  // namespace tw
