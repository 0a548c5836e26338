// What the hub owes backed warriors goes out as text and comes back as offline deliveries.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "server/sync/spool_journal.h"
#include "server/sync/sync_event.h"
#include "support/backed_player.h"
#include "support/fuzz_seeds.h"

namespace tw {
namespace {

// The six values appear in the exported lines in this same order, in decimal.
constexpr InventoryItem kBones{4, 3, 0, 12, 61488, 5};
// 0xF053 is the 61523 seen in the exported text.
constexpr InventoryItem kPet{5, 2, 0, 1, 0xF053, 0};

TEST(OwedItems, ARestartedHubOwesWhatTheOldOneOwed) {
    RegionManager before(0);
    before.ticket_secret = "owed-secret";
    testing::admit_backed_player(before, 1, "w-b\tx");   // a key no line can break on
    // Sits in a live session's queue, while the items for w-a below go to the list of a warrior
    // who is not connected; the export merges both sources.
    before.sessions.at(1).delivery_queue = {kPet};
    before.add_player(2, 1, nullptr, true);
    before.sessions.at(2).delivery_queue = {kBones};    // a guest's queue is not kept
    ASSERT_TRUE(before.queue_offline_delivery("w-a", kBones));
    ASSERT_TRUE(before.queue_offline_delivery("w-a", kPet));
    const std::string text = before.export_owed_items();
    // Keys are written as the hex of their bytes: w-a is 77 2d 61, and the tab in the other key
    // becomes 09. No key can therefore bring a space or a line break into the line.
    EXPECT_EQ(text, "772d61 4 3 0 12 61488 5\n772d61 5 2 0 1 61523 0\n772d620978 5 2 0 1 61523 0\n")
        << "warriors in key order, each list in its order";
    EXPECT_EQ(before.export_owed_items(), text) << "the same debt gives the same text";

    RegionManager after(0);
    // Counts items, not warriors: three lines for two keys.
    EXPECT_EQ(after.restore_owed_items(text), 3u);
    ASSERT_EQ(after.offline_warrior_intake.at("w-a").size(), 2u);
    EXPECT_EQ(after.offline_warrior_intake.at("w-a")[1], kPet);
    // The new hub has no sessions, so what was a connected player's queue comes back as an offline
    // delivery under the same key.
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
    // Taken before anything is picked up, as the baseline that the later marks are compared with.
    const RegionManager::OwedItemsMark empty = before.owed_items_mark();
    ArenaSim* hub = before.regions.at(before.sessions.at(1).region_id).get();
    ASSERT_TRUE(hub->push_player_intake_item(1, kBones));
    ASSERT_TRUE(before.regions.at(before.sessions.at(2).region_id)->push_player_intake_item(2, kPet));
    const RegionManager::OwedItemsMark picked = before.owed_items_mark();
    EXPECT_NE(picked.intake, empty.intake) << "picking an item up moves the mark";
    // The intake has its own part of the mark; a pickup leaves the held part alone.
    EXPECT_EQ(picked.held, empty.held);
    const std::string text = before.export_owed_items();
    EXPECT_EQ(text, "772d61 4 3 0 12 61488 5\n");
    (*hub->find_player_intake_mut(1))[0].count = 13;
    // The count went from 12 to 13 while the intake still holds one stack, so a mark that counted
    // stacks would miss it.
    EXPECT_NE(before.owed_items_mark().intake, picked.intake) << "so does a changed stack";

    RegionManager after(0);
    EXPECT_EQ(after.restore_owed_items(text), 1u);
    // The text was exported before the count changed, so 12 come back and not 13.
    EXPECT_EQ(after.offline_warrior_intake.at("w-a")[0], kBones);
}

TEST(OwedItems, LinesThatDoNotReadAreSkippedWhole) {
    // The hex of a 257-byte key, which the last check below expects to be refused.
    const std::string long_key(2 * 257, 'a');
    // Among the bad lines are a key with an odd number of digits or a non-hex one, a first value
    // outside 1 to 5, 256 and 65536 as the first values too big for 8 and 16 bits, a missing or
    // surplus field, a trailing space and an empty key.
    for (const char* line : {"", "772d61", "772d6 4 3 0 12 61488 5", "77zz61 4 3 0 12 61488 5",
                             "772d61 6 3 0 12 61488 5", "772d61 0 3 0 12 61488 5", "772d61 4 3 0 256 61488 5",
                             "772d61 4 3 0 12 65536 5", "772d61 4 3 0 12 61488", "772d61 4 3 0 12 61488 5 9",
                             "772d61 4 3 0 12 61488 5 ", "772d61 4 3 0 -1 61488 5", " 4 3 0 12 61488 5"}) {
        // A new hub for every line, so nothing restored from one can hide in the check of the
        // next.
        RegionManager hub(0);
        EXPECT_EQ(hub.restore_owed_items(std::string(line) + "\n"), 0u) << '"' << line << '"';
        EXPECT_TRUE(hub.offline_warrior_intake.empty()) << line;
    }
    RegionManager hub(0);
    EXPECT_EQ(hub.restore_owed_items(long_key + " 4 3 0 12 61488 5\n772d61 4 3 0 12 61488 5"), 1u)
        << "a good line after a bad one, with no final line feed";
}

// The seed corpus of the owed-items fuzz target, written by the writers a
// restart reads back: the hub's owed text, the kept file with its carried
// events, and a journal whose OWED line holds that file.
TEST(OwedItems, FuzzSeedsAreWhatTheWritersWrite) {
    RegionManager hub(0);
    hub.ticket_secret = "owed-secret";
    testing::admit_backed_player(hub, 1, "w-b\tx");
    hub.sessions.at(1).delivery_queue = {kPet, kBones};
    ASSERT_TRUE(hub.queue_offline_delivery("w-a", kBones));
    // A key with a prefix before the warrior's own; it is owed separately from w-a.
    ASSERT_TRUE(hub.queue_offline_delivery("merc:w-a", kPet));
    const std::string text = hub.export_owed_items();
    std::vector<SpoolFileRec> carried;
    // The two carried events differ in how they name their warrior, one by id and one by name, so
    // sync_event_warrior_key is used both ways. The quotes in the second one's name and vault text
    // also have to survive as JSON inside JSON.
    VeskSyncEvent gold;
    gold.idempotency_key = "loot:w-a:17";
    gold.warrior_id = "w-a";
    gold.gold = 120;
    gold.bone_dust = 4;
    carried.push_back({gold.idempotency_key, sync_event_warrior_key(gold), serialize_sync_json(gold)});
    VeskSyncEvent vault;
    vault.idempotency_key = "vault:w-b:3";
    vault.warrior_name = "Mordecai \"the Pale\"";
    vault.vault_json = "[{\"category\":4,\"count\":12}]";
    carried.push_back({vault.idempotency_key, sync_event_warrior_key(vault), serialize_sync_json(vault)});
    const std::string kept = format_owed_items_file(text, carried);
    // The gold event is journalled as sequence 1, then comes the owed line, then the
    // acknowledgement of 1. The same event is also carried inside the kept file.
    const std::string journal = format_seq_line(1, gold.idempotency_key, "w-a", carried[0].payload) + "\n" +
                                format_owed_journal_line(kept) + "\nACK\t1\n";
    const std::string done = journal + std::string(kSpoolOwedDoneLine) + "\n";
    // The seeds nest: the owed text goes into the kept file, that into the journal's owed line,
    // and the last seed is the same journal with the done line added.
    testing::check_or_write_fuzz_seeds("owed_items", {{"owed_text", testing::seed_bytes(text)},
                                                      {"kept_file", testing::seed_bytes(kept)},
                                                      {"journal_owed_line", testing::seed_bytes(journal)},
                                                      {"journal_owed_done", testing::seed_bytes(done)}});
}

}  // namespace
}  // namespace tw
