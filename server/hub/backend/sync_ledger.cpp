// The sync ledger: the hub's side of handing durable events to the worker.
// Events the worker cannot take now are deferred (merged per warrior and
// market where that loses nothing, else kept whole); worker tickets are bound
// to the dungeon extractions that wait for them, which complete when their
// ticket persists or the durable watermark passes it, and roll back when it
// is rejected.
#include <algorithm>
#include <cstdio>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

// Stands between subject and market in a merge key, so that "ab" with "c" and "a" with "bc" stay
// two records.
constexpr char kMergeKeySeparator = '\x1F';
constexpr uint16_t kExtractionMoveAfterPasses = 300;
constexpr char kMercOutcomeBoss[] = "Void Archon";
constexpr char kMercOutcomeNote[] = "Extracted dungeon spoils cleanly";
constexpr uint8_t kLootNoticeKindExtraction = 4;

// Reads the value as signed: one with the top bit set, such as 0xFFFFFFFF, counts as "not given",
// while 0 is a real value.
bool not_negative_sync_ledger(uint32_t v) { return static_cast<int32_t>(v) >= 0; }

// The id wins over the name. The result is empty when the event has neither, and defer_sync_event
// refuses it then.
std::string subject_of(const VeskSyncEvent& e) { return e.warrior_id.empty() ? e.warrior_name : e.warrior_id; }

// Content the merge does not combine: such an event keeps its own record.
bool carries_unmergeable_content(const VeskSyncEvent& e) {
    // A field that merge_deferred does not carry over has to be tested here, or its content would
    // be lost when the event is merged into another.
    return !e.sea_chart_tier.empty() || !e.cursed_drop_name.empty() || e.first_rise_completed ||
           !e.unlock_bling_slug.empty() || e.has_vanity_loadout || !e.relic_tomb_id.empty() ||
           e.guild_spoils_gold != 0 || e.guild_spoils_iron != 0 || e.guild_spoils_linen != 0 ||
           e.guild_spoils_aether != 0 || e.guild_spoils_crates != 0 || !e.guild_id.empty() ||
           !e.guild_spoils_note.empty();
}

void add_counters(VeskSyncEvent& into, const VeskSyncEvent& e) {
    // Each counter to be summed must be in this list: the merged event is discarded afterwards,
    // and an amount not added here goes with it.
    for (auto field : {&VeskSyncEvent::gold, &VeskSyncEvent::linen, &VeskSyncEvent::bone_dust, &VeskSyncEvent::iron,
                       &VeskSyncEvent::earth, &VeskSyncEvent::wind, &VeskSyncEvent::fire, &VeskSyncEvent::aether,
                       &VeskSyncEvent::earth_shard, &VeskSyncEvent::wind_shard, &VeskSyncEvent::fire_shard,
                       &VeskSyncEvent::aether_shard, &VeskSyncEvent::kills, &VeskSyncEvent::deaths,
                       &VeskSyncEvent::trophy_skulls}) {
        // Saturating: a counter never wraps into a negative amount.
        const int64_t sum = static_cast<int64_t>(into.*field) + static_cast<int64_t>(e.*field);
        into.*field = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    }
}

// Folds `e` into the record already held for the same warrior and market. Amounts add up, while
// settings are replaced by loadout_seq, with a tie going to `e`. If `into` is at 5 and `e` at 4,
// the amounts of `e` still count but its loadout and JSON texts are ignored.
void merge_deferred(VeskSyncEvent& into, const VeskSyncEvent& e) {
    // The record keeps the first key it gets, and the key of a later event is dropped. Events that
    // must be found again by their key therefore may not come here.
    if (into.idempotency_key.empty()) into.idempotency_key = e.idempotency_key;
    add_counters(into, e);
    if (e.mark_equipped_bloodied) into.mark_equipped_bloodied = true;
    // One entry per region, with the latest before_ms of the two.
    for (const VeskSyncEvent::RegionalRelicPickup& p : e.retrieve_from_regions) {
        auto it = std::find_if(into.retrieve_from_regions.begin(), into.retrieve_from_regions.end(),
                               [&](const VeskSyncEvent::RegionalRelicPickup& q) { return q.region == p.region; });
        if (it == into.retrieve_from_regions.end()) into.retrieve_from_regions.push_back(p);
        else it->before_ms = std::max(it->before_ms, p.before_ms);
    }
    if (not_negative_sync_ledger(e.equipped_loadout) && e.loadout_seq >= into.loadout_seq) {
        into.equipped_loadout = e.equipped_loadout;
        // Raised to the sequence of `e`, so the check below still passes and the texts of the same
        // event are taken too.
        into.loadout_seq = e.loadout_seq;
        if (!e.build_config_json.empty()) into.build_config_json = e.build_config_json;
    }
    if (e.loadout_seq >= into.loadout_seq) {
        for (auto field : {&VeskSyncEvent::armory_stands_json, &VeskSyncEvent::custom_classes_json,
                           &VeskSyncEvent::field_sack_slots_json, &VeskSyncEvent::vault_json,
                           &VeskSyncEvent::custody_json, &VeskSyncEvent::quest_state_json}) {
            // An empty text means the event does not carry that store, so the older text stays.
            if (!(e.*field).empty()) into.*field = e.*field;
        }
        if (not_negative_sync_ledger(e.hearth_bind)) into.hearth_bind = e.hearth_bind;
        into.loadout_seq = std::max(into.loadout_seq, e.loadout_seq);
    }
}

}  // namespace

// Hands over the events by move and empties the lists it took from. Deferred events come before
// those in sync_events; without include_deferred they stay where they are.
std::vector<VeskSyncEvent> RegionManager::drain_sync_events(bool include_deferred) {
    std::vector<VeskSyncEvent> out;
    if (include_deferred) {
        out.reserve(deferred_sync_merged.size() + deferred_sync_unmerged.size() + sync_events.size());
        for (auto& [key, e] : deferred_sync_merged) out.push_back(std::move(e));
        for (VeskSyncEvent& e : deferred_sync_unmerged) out.push_back(std::move(e));
        deferred_sync_merged.clear();
        deferred_sync_unmerged.clear();
    }
    for (VeskSyncEvent& e : sync_events) out.push_back(std::move(e));
    sync_events.clear();
    return out;
}

void RegionManager::defer_sync_event(VeskSyncEvent e) {
    const std::string subject = subject_of(e);
    // An event that a pending extraction waits for has to keep its own key, because tickets are
    // bound and failures reported by it. Merging could replace that key with another.
    const bool extraction_key =
        !e.idempotency_key.empty() &&
        std::any_of(pending_extractions.begin(), pending_extractions.end(),
                    [&](const PendingExtraction& p) { return p.extraction_key == e.idempotency_key; });
    if (subject.empty()) {
        // The worker never takes an event that names no warrior.
        ++refused_deferred_syncs;
        std::fprintf(stderr, "[vesk-sync] deferred event without a warrior refused (key %s)\n",
                     e.idempotency_key.c_str());
        return;
    }
    if (extraction_key || carries_unmergeable_content(e)) {
        // The two deferred lists are held to the cap separately, so together they can reach twice
        // that number.
        if (deferred_sync_unmerged.size() >= hub::kDeferredSyncCap) {
            ++refused_deferred_syncs;
            std::fprintf(stderr, "[vesk-sync] deferred queue full: event %s refused\n", e.idempotency_key.c_str());
            return;
        }
        deferred_sync_unmerged.push_back(std::move(e));
        return;
    }
    std::string merge_key = subject;
    merge_key += kMergeKeySeparator;
    merge_key += e.region_market_id;
    auto it = deferred_sync_merged.find(merge_key);
    // Looked up before the cap is tested: merging adds no record, so an event for a warrior and
    // market already held is taken even when the list is full.
    if (it != deferred_sync_merged.end()) {
        merge_deferred(it->second, e);
        return;
    }
    if (deferred_sync_merged.size() >= hub::kDeferredSyncCap) {
        ++refused_deferred_syncs;
        std::fprintf(stderr, "[vesk-sync] deferred queue full: event %s refused\n", e.idempotency_key.c_str());
        return;
    }
    deferred_sync_merged.emplace(std::move(merge_key), std::move(e));
}

// Counts records, not events: ten events merged for one warrior and market count as 1.
uint64_t RegionManager::deferred_sync_count() const {
    return deferred_sync_merged.size() + deferred_sync_unmerged.size();
}

// Ticket 0 means "no ticket" throughout: listed() and the watermark test both pass over it, so an
// extraction cannot settle by ticket before it is bound here. The first extraction with the key
// gets the ticket.
void RegionManager::bind_sync_ticket(const std::string& key, uint64_t ticket) {
    if (ticket == 0 || key.empty()) return;
    for (PendingExtraction& p : pending_extractions) {
        if (p.extraction_key == key) {
            p.extraction_ticket = ticket;
            return;
        }
    }
}

namespace {

void send_home(RegionManager& hub, const RegionManager::PendingExtraction& p) {
    RegionManager::PlayerSession* s = hub.find_session(p.player_id);
    if (s == nullptr) return;
    // The run ends once the player is home; a refused move keeps it.
    hub.transfer_player(p.player_id, p.return_region_id, static_cast<ArenaId>(p.return_arena), p.return_label,
                        p.return_flag, p.return_position, p.return_yaw, true);
    // The region is read back to learn whether the move took place. Handling the satchel after a
    // refused move would end the run's satchel while the player is still inside.
    if (hub.player_region(p.player_id) == p.return_region_id)
        hub::restore_or_clear_satchel_on_return(s->satchel, s->saved_satchel, s->satchel_saved, p.return_region_id);
}

// A short notice that takes just the region from the success notice. `lost` is true for a rollback
// and false for a player sent home while the answer is still open.
LootNoticeMsg extraction_notice(const RegionManager::PendingExtraction& p, bool lost) {
    LootNoticeMsg n{};
    n.region_id = p.success_notice.region_id;
    n.chamber = kLootNoticeKindExtraction;
    n.exit_unlocked = true;
    n.spoils_lost = lost;
    return n;
}

}  // namespace

// A player without a session gets no notice and no move. One who was already sent home as overdue
// gets the notice alone.
void roll_back_extraction(RegionManager& hub, const RegionManager::PendingExtraction& p) {
    if (hub.find_session(p.player_id) != nullptr) {
        hub.loot_notices.push_back(RegionManager::PlayerLootNotice{p.player_id, extraction_notice(p, true)});
        if (!p.moved_out) send_home(hub, p);
    }
}

void complete_extraction(RegionManager& hub, const RegionManager::PendingExtraction& p) {
    // Contract outcomes are queued whether or not the player is still connected; the session
    // matters just for the notice and the way home.
    for (const std::string& contract : p.merc_contract_ids) {
        RegionManager::MercLifecycleRequest r;
        r.kind = hub::MercLifecycleKind::Outcome;
        r.employer_warrior_key = p.employer_warrior_key;
        r.contract_id = contract;
        r.delve_completed = true;
        r.boss_wiped = false;
        r.boss_name = kMercOutcomeBoss;
        r.adaptation_note = kMercOutcomeNote;
        // Extraction key and contract together, so several contracts of one run have different
        // keys: "x1" with contract "c2" gives "x1:c2".
        r.outcome_key = p.extraction_key + ":" + contract;
        hub.merc_lifecycle_requests.push_back(std::move(r));
    }
    if (hub.find_session(p.player_id) != nullptr) {
        hub.loot_notices.push_back(RegionManager::PlayerLootNotice{p.player_id, p.success_notice});
        if (!p.moved_out) send_home(hub, p);
    }
}

namespace {

// Takes out the extractions `pick` selects and settles each with `settle`, in order.
template <typename Pick, typename Settle>
void settle_extractions(RegionManager& hub, Pick&& pick, Settle&& settle) {
    // The picked records leave the list before the first is settled, so `settle` can change hub
    // state without disturbing this loop, and a record is not settled twice.
    std::vector<RegionManager::PendingExtraction> picked;
    auto& list = hub.pending_extractions;
    for (size_t i = 0; i < list.size();) {
        if (pick(list[i])) {
            picked.push_back(std::move(list[i]));
            // The index stays put after an erase, because the next record has moved into this
            // place.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const RegionManager::PendingExtraction& p : picked) settle(hub, p);
    // The run's regions may be empty and unneeded now.
    if (!picked.empty()) hub.reclaim_empty_crypts();
}

bool listed(const std::vector<uint64_t>& tickets, uint64_t t) {
    // The test for 0 keeps an extraction without a ticket from matching a 0 in the list.
    return t != 0 && std::find(tickets.begin(), tickets.end(), t) != tickets.end();
}

}  // namespace

void RegionManager::reject_failed_tickets(const std::vector<uint64_t>& tickets) {
    if (pending_extractions.empty() || tickets.empty()) return;
    settle_extractions(*this, [&](const PendingExtraction& p) { return listed(tickets, p.extraction_ticket); },
                       roll_back_extraction);
}

void RegionManager::reject_failed_key(const std::string& key) {
    // An empty key would match extractions that have no key of their own.
    if (key.empty()) return;
    settle_extractions(*this, [&](const PendingExtraction& p) { return p.extraction_key == key; },
                       roll_back_extraction);
}

void RegionManager::confirm_persisted_tickets(const std::vector<uint64_t>& tickets) {
    if (pending_extractions.empty() || tickets.empty()) return;
    settle_extractions(*this, [&](const PendingExtraction& p) { return listed(tickets, p.extraction_ticket); },
                       complete_extraction);
}

// Called once per pass. Overdue players are moved first, then extractions whose ticket the
// watermark has reached are completed. With a watermark of 40, tickets 38 and 40 complete, while
// 41 and an unbound 0 go on waiting.
void RegionManager::advance_persisted_sync(uint64_t watermark) {
    if (pending_extractions.empty()) return;
    bool sent_home = false;
    for (PendingExtraction& p : pending_extractions) {
        // Stops at 65535 instead of wrapping to 0, which would make a long wait look new.
        if (p.wait_ticks < UINT16_MAX) ++p.wait_ticks;
        const bool settled = p.extraction_ticket >= 1 && p.extraction_ticket <= watermark;
        // Settled extractions are left to the completion below, which sends the player home with
        // the success notice in place of this provisional one.
        if (settled || p.moved_out || p.wait_ticks < kExtractionMoveAfterPasses) continue;
        // Overdue: the player goes home now; the record waits for its final answer.
        if (find_session(p.player_id) != nullptr) {
            LootNoticeMsg n = extraction_notice(p, false);
            loot_notices.push_back(PlayerLootNotice{p.player_id, n});
            send_home(*this, p);
        }
        // The record stays in the list for its ticket. This flag stops a second trip home when it
        // completes or rolls back, and keeps later passes from repeating the notice.
        p.moved_out = true;
        sent_home = true;
    }
    if (sent_home) reclaim_empty_crypts();
    settle_extractions(
        *this, [&](const PendingExtraction& p) { return p.extraction_ticket >= 1 && p.extraction_ticket <= watermark; },
        complete_extraction);
}

}  // namespace tw
