/*
 * Exercises how a RegionManager holds events on their way to storage, and the extractions that
 * wait for the outcome. Deferred events merge by warrior or stay separate until they are drained.
 * An extraction is found by its key, bound to a ticket, and ends by the watermark reaching that
 * ticket, by confirmation, by rejection or by its player leaving. Results are read from the hub's
 * loot notices and mercenary requests, which the tests clear between steps so that a count belongs
 * to one step.
 */
#include <gtest/gtest.h>

#include "server/hub/travel/region_manager.h"

namespace tw {
namespace {

VeskSyncEvent kill_event(const std::string& key, const std::string& warrior, int32_t kills) {
    VeskSyncEvent e{};
    e.idempotency_key = key;
    e.warrior_id = warrior;
    e.kills = kills;
    return e;
}

// A ticket of 0 means that no ticket is bound yet. Such an extraction can be found by key but is
// not completed by the watermark.
RegionManager::PendingExtraction extraction(uint64_t player, const std::string& key, uint64_t ticket) {
    RegionManager::PendingExtraction p{};
    p.player_id = player;
    p.extraction_key = key;
    p.extraction_ticket = ticket;
    p.return_region_id = 1;
    p.return_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    p.employer_warrior_key = "w-1";
    // A recognisable value: finding 555 in a queued notice later shows that this prepared notice
    // was delivered and not a newly built one.
    p.success_notice.region_id = 555;
    return p;
}

// Five events become three records. The first two merge into one with 2 + 3 = 5 kills under the
// first key, the cursed drop and the vanity loadout each stay whole, and the nameless one is
// refused. Sharing a warrior is therefore not enough to merge.
TEST(SyncLedger, DeferredEventsMergePerWarriorOrKeepTheirOwnRecord) {
    RegionManager hub(0);
    hub.defer_sync_event(kill_event("k1", "w-1", 2));
    hub.defer_sync_event(kill_event("k2", "w-1", 3));
    VeskSyncEvent cursed = kill_event("k3", "w-1", 1);
    cursed.cursed_drop_name = "Hex Blade";
    hub.defer_sync_event(cursed);
    VeskSyncEvent vanity = kill_event("k4", "w-1", 0);
    vanity.has_vanity_loadout = true;  // content the merge would not carry: kept whole
    hub.defer_sync_event(vanity);
    VeskSyncEvent nameless = kill_event("k5", "", 4);
    hub.defer_sync_event(nameless);
    EXPECT_EQ(hub.refused_deferred_syncs, 1u) << "an event naming no warrior is refused, and counted";
    EXPECT_EQ(hub.deferred_sync_count(), 3u);
    hub.sync_events.push_back(kill_event("new", "w-2", 1));
    // With false, only the events queued directly are handed over and the deferred records stay
    // put. With true they come too, the merged one first and then the separate ones in order of
    // arrival.
    std::vector<VeskSyncEvent> fresh_only = hub.drain_sync_events(false);
    ASSERT_EQ(fresh_only.size(), 1u) << "a paused worker takes only this tick's events";
    EXPECT_EQ(hub.deferred_sync_count(), 3u);
    std::vector<VeskSyncEvent> all = hub.drain_sync_events(true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].idempotency_key, "k1");
    EXPECT_EQ(all[0].kills, 5);
    EXPECT_EQ(all[1].cursed_drop_name, "Hex Blade");
    EXPECT_TRUE(all[2].has_vanity_loadout);
    EXPECT_EQ(hub.deferred_sync_count(), 0u);
}

TEST(SyncLedger, NewerBuildStateWinsInTheMergeAndOlderStoresNever) {
    RegionManager hub(0);
    VeskSyncEvent a{};
    a.idempotency_key = "a";
    a.warrior_id = "w";
    a.loadout_seq = 100;
    a.vault_json = "[1]";
    a.equipped_loadout = 2;
    hub.defer_sync_event(a);
    // The copy arrives later but has the lower sequence, 50 against 100. The sequence decides and
    // not the arrival, so neither the older vault nor the older loadout overwrites what is held,
    // and the record keeps its first key.
    VeskSyncEvent older = a;
    older.idempotency_key = "b";
    older.loadout_seq = 50;
    older.vault_json = "[0]";
    older.equipped_loadout = 4;
    hub.defer_sync_event(older);
    std::vector<VeskSyncEvent> out = hub.drain_sync_events(true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vault_json, "[1]");
    EXPECT_EQ(out[0].equipped_loadout, 2u);
    EXPECT_EQ(out[0].idempotency_key, "a");
}

TEST(SyncLedger, AnExtractionsEventKeepsItsKeyAndItsNewTicketIsBound) {
    RegionManager hub(0);
    hub.pending_extractions.push_back(extraction(1, "dungeon:w-1:x:1", 0));
    hub.defer_sync_event(kill_event("dungeon:w-1:x:1", "w-1", 1));
    hub.defer_sync_event(kill_event("kill:w-1:x:2", "w-1", 1));
    // Only the extraction's event is kept apart. A merged record retains a single key, so merging
    // this one could lose the key by which its ticket is later bound to the waiting extraction.
    EXPECT_EQ(hub.deferred_sync_unmerged.size(), 1u);
    hub.bind_sync_ticket("dungeon:w-1:x:1", 0);
    EXPECT_EQ(hub.pending_extractions[0].extraction_ticket, 0u) << "ticket 0 binds nothing";
    hub.bind_sync_ticket("dungeon:w-1:x:1", 12);
    EXPECT_EQ(hub.pending_extractions[0].extraction_ticket, 12u);
}

// A player who leaves takes its waiting extractions along: nothing is
// completed, rolled back or reported for it later, and its return region is
// no longer held.
TEST(SyncLedger, ALeavingPlayersExtractionsEndWithIt) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    hub.add_player(2, 1, nullptr, true);
    RegionManager::PendingExtraction gone = extraction(1, "dungeon:a", 7);
    // The contract makes a late completion visible: it would add an outcome request for a player
    // who is gone.
    gone.merc_contract_ids = {"c1"};
    hub.pending_extractions.push_back(gone);
    hub.pending_extractions.push_back(extraction(2, "dungeon:b", 8));
    hub.remove_player(1);
    ASSERT_EQ(hub.pending_extractions.size(), 1u);
    EXPECT_EQ(hub.pending_extractions[0].player_id, 2u) << "another player's extraction stays";
    // Cleared after the removal, so whatever is found below was produced by the watermark step
    // alone.
    hub.merc_lifecycle_requests.clear();
    hub.loot_notices.clear();
    // A watermark of 8 covers both tickets, 7 and 8, so the departed player's extraction would
    // complete here as well if it were still queued.
    hub.advance_persisted_sync(8);
    EXPECT_TRUE(hub.pending_extractions.empty());
    ASSERT_EQ(hub.loot_notices.size(), 1u);
    EXPECT_EQ(hub.loot_notices[0].player_id, 2u);
    EXPECT_TRUE(hub.merc_lifecycle_requests.empty()) << "no outcome for the departed player's contract";
}

TEST(SyncLedger, ExtractionCompletesByTicketOrWatermarkAndRollsBackOnRejection) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PendingExtraction by_watermark = extraction(1, "dungeon:a", 7);
    by_watermark.merc_contract_ids = {"c1", "c2"};
    hub.pending_extractions.push_back(by_watermark);
    hub.advance_persisted_sync(6);
    EXPECT_EQ(hub.pending_extractions.size(), 1u);
    hub.advance_persisted_sync(7);
    EXPECT_TRUE(hub.pending_extractions.empty()) << "ticket 7 completes when the watermark reaches 7";
    ASSERT_EQ(hub.loot_notices.size(), 1u);
    EXPECT_EQ(hub.loot_notices[0].notice.region_id, 555u);
    EXPECT_FALSE(hub.loot_notices[0].notice.spoils_lost);
    ASSERT_EQ(hub.merc_lifecycle_requests.size(), 2u);
    EXPECT_EQ(hub.merc_lifecycle_requests[1].kind, hub::MercLifecycleKind::Outcome);
    // Each contract gets its own request. Its key is the extraction's key, a colon and the
    // contract id, which keeps the two outcomes of one extraction distinct.
    EXPECT_EQ(hub.merc_lifecycle_requests[1].outcome_key, "dungeon:a:c2");
    EXPECT_EQ(hub.merc_lifecycle_requests[1].boss_name, "Void Archon");

    hub.loot_notices.clear();
    hub.pending_extractions.push_back(extraction(1, "dungeon:b", 9));
    // The rejection removes the extraction, so confirming the same ticket right after finds
    // nothing to complete. One notice results, and it is the one that reports the spoils lost.
    hub.reject_failed_tickets({9});
    hub.confirm_persisted_tickets({9});  // the same batch: the roll-back ran first
    EXPECT_TRUE(hub.pending_extractions.empty());
    ASSERT_EQ(hub.loot_notices.size(), 1u);
    EXPECT_TRUE(hub.loot_notices[0].notice.spoils_lost);
    EXPECT_TRUE(hub.loot_notices[0].notice.exit_unlocked);
    EXPECT_EQ(hub.loot_notices[0].notice.chamber, 4);

    hub.loot_notices.clear();
    hub.pending_extractions.push_back(extraction(1, "dungeon:c", 11));
    // The watermark was last moved to 7, below this ticket of 11, so only the explicit
    // confirmation can finish it.
    hub.confirm_persisted_tickets({11});
    EXPECT_TRUE(hub.pending_extractions.empty()) << "a persisted ticket completes without the watermark";
    EXPECT_EQ(hub.loot_notices.size(), 1u);
}

TEST(SyncLedger, AnUnboundExtractionMovesItsPlayerOnceAfterThreeHundredPasses) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    hub.pending_extractions.push_back(extraction(1, "dungeon:u", 0));
    // A watermark of 1000 lies far above the ticket value 0. If 0 were compared like a real
    // ticket, the very first pass would complete the extraction.
    for (int i = 0; i < 299; ++i) hub.advance_persisted_sync(1000);
    EXPECT_TRUE(hub.loot_notices.empty());
    EXPECT_FALSE(hub.pending_extractions[0].moved_out);
    // These passes run on well beyond the 300th, so a move repeated on each pass would show as
    // extra notices. The extraction stays queued after the move because its outcome is still open.
    for (int i = 0; i < 50; ++i) hub.advance_persisted_sync(1000);
    ASSERT_EQ(hub.pending_extractions.size(), 1u) << "never completed by the watermark while unbound";
    EXPECT_TRUE(hub.pending_extractions[0].moved_out);
    EXPECT_EQ(hub.loot_notices.size(), 1u) << "moved once";
    // Without a ticket, the key is the only way to tell the hub which extraction failed.
    hub.reject_failed_key("dungeon:u");
    EXPECT_TRUE(hub.pending_extractions.empty());
    EXPECT_EQ(hub.loot_notices.size(), 2u) << "the roll-back still tells the player, without a second move";
}

}  // namespace
}  // namespace tw
