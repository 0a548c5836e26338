// The hub's face to the backend bridge: the request queues the program hands
// to the sync worker, and the answers of the player services it applies
// (registrar results, outlaw settlements; the island answers are in
// personal_islands.cpp). Per-player outputs (registrar states, arrival
// receipts) are queued for the program to send.
#include <algorithm>
#include <chrono>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {
// Empties the manager's request queues for the caller and writes a settled outlaw brand back into
// live sessions and regions. The drains swap a vector for an empty one and return it, so the
// caller then holds the sole copy of what was queued; the voice functions forward to free
// functions instead. A settlement touches the outlaw's session first and then the hunter, whose
// payout lands either on an island or in a wallet. Parties are matched by warrior id, and one
// without a match is passed over.
constexpr uint8_t kPersonalIslandArena = 14;
}  // namespace

// The tw:: qualifier is needed: inside the member the plain name would find the member itself, not
// the free function that takes the hub.
std::vector<hub::VoiceMuteRefreshRequest> RegionManager::drain_voice_mute_refresh_requests() {
    return tw::drain_voice_mute_refresh_requests(*this);
}
void RegionManager::note_voice_mute_enqueue_failed(uint64_t player_id) { tw::note_voice_mute_enqueue_failed(*this, player_id); }
void RegionManager::apply_voice_mute_check(uint64_t player_id, const std::string& key, bool ok, bool muted) {
    tw::apply_voice_mute_check(*this, player_id, key, ok, muted);
}

std::vector<hub::PersonalIslandHydrateRequest> RegionManager::drain_personal_island_hydrate_requests() {
    return hub::take_queue(bridge_queues.personal_island_hydrate_requests);
}
std::vector<hub::LandmassDungeonUnsealSyncRequest> RegionManager::drain_landmass_dungeon_unseals() {
    return hub::take_queue(bridge_queues.landmass_dungeon_unseals);
}
std::vector<hub::PersonalIslandArrivalReceiptRequest> RegionManager::drain_personal_island_arrival_receipt_requests() {
    return hub::take_queue(bridge_queues.personal_island_arrival_receipt_requests);
}
std::vector<hub::SeaRegistrarVeskRequest> RegionManager::drain_sea_registrar_vesk_requests() {
    return hub::take_queue(bridge_queues.sea_registrar_vesk_requests);
}
std::vector<hub::PersonalIslandTrapRequest> RegionManager::drain_personal_island_trap_requests() {
    return hub::take_queue(bridge_queues.personal_island_trap_requests);
}
std::vector<hub::FortressLookupRequest> RegionManager::drain_fortress_lookup_requests() {
    return hub::take_queue(bridge_queues.fortress_lookup_requests);
}
std::vector<hub::FortressRepairRequest> RegionManager::drain_fortress_repair_requests() {
    return hub::take_queue(bridge_queues.fortress_repair_requests);
}
std::vector<hub::MercHireRequest> RegionManager::drain_merc_hire_requests() {
    return hub::take_queue(bridge_queues.merc_hire_requests);
}
std::vector<hub::TradeSettleSyncRequest> RegionManager::drain_trade_settle_requests() {
    return hub::take_queue(bridge_queues.trade_settle_requests);
}
std::vector<hub::SiegePlunderRequest> RegionManager::drain_siege_plunder_requests() {
    return hub::take_queue(bridge_queues.siege_plunder_requests);
}
std::vector<hub::PersonalIslandTrapTriggerSyncRequest> RegionManager::drain_personal_island_trap_triggers() {
    return hub::take_queue(bridge_queues.personal_island_trap_triggers);
}
std::vector<hub::PersonalIslandStateSyncRequest> RegionManager::drain_personal_island_state_saves() {
    return hub::take_queue(bridge_queues.personal_island_state_saves);
}
std::vector<hub::OutlawSyncRequest> RegionManager::drain_outlaw_sync_requests() {
    return hub::take_queue(bridge_queues.outlaw_sync_requests);
}
std::vector<hub::CrossInstanceChatOut> RegionManager::drain_cross_instance_chats() {
    return hub::take_queue(bridge_queues.cross_instance_chats);
}
std::vector<hub::ModerationReportRequest> RegionManager::drain_moderation_reports() {
    return hub::take_queue(bridge_queues.moderation_reports);
}
// This vector sits in the manager itself, outside BridgeQueues, but a second drain before new
// output likewise returns an empty vector.
std::vector<RegionManager::PlayerSeaRegistrarState> RegionManager::drain_sea_registrar_states() {
    return std::exchange(sea_registrar_states, {});
}
std::vector<RegionManager::PlayerArrivalReceipt> RegionManager::drain_arrival_receipts() {
    return std::exchange(arrival_receipts, {});
}

void RegionManager::apply_vesk_outlaw_settle(const OutlawSettleResult& r, uint64_t now_ms) {
    const double now_clock = hub_clock;
    PlayerSession* outlaw = nullptr;
    for (auto& [id, s] : sessions) {
        // A session's warrior key can be empty, so an empty id in the result must match nobody.
        if (!r.warrior_id.empty() && s.warrior_key == r.warrior_id) {
            outlaw = &s;
            break;
        }
    }
    if (outlaw != nullptr) {
        const uint64_t player = outlaw->player_id;
        // A wallet total in the result replaces the session's. Otherwise the seizure is subtracted
        // and stops at 0: 50 held with 80 seized gives 0.
        outlaw->wallet_gold = r.outlaw_wallet_gold_known
                                  ? r.outlaw_wallet_gold
                                  : (outlaw->wallet_gold > r.seized_wallet_gold ? outlaw->wallet_gold - r.seized_wallet_gold : 0);
        bool expiry_known = r.expiry_known;
        uint64_t expires_in = r.expires_in_ms;
        if (r.expiry_time_known && r.expires_at_ms != 0) {
            // With now_ms 0 the system clock is read, and just when an absolute expiry needs it.
            if (now_ms == 0) {
                now_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count());
            }
            // An expiry already past leaves 0 ms. With both forms given the shorter wins: expiring
            // at 1,000,000 with now_ms 940,000 leaves 60,000, and a stated 45,000 brings that down
            // to 45,000.
            const uint64_t left = r.expires_at_ms > now_ms ? r.expires_at_ms - now_ms : 0;
            expires_in = expiry_known ? std::min(left, expires_in) : left;
            expiry_known = true;
        }
        // Zero time left ends the brand just when the expiry is known; an unknown expiry must not
        // end an active brand.
        const bool still = r.brand_still_active && (expires_in > 0 || !expiry_known);
        if (!expiry_known) {
            set_player_outlaw(player, still ? kOutlawBranded : kOutlawBrandNone, r.unpaid_blood_fine,
                              kOutlawBrandDefaultMs, true);
        } else {
            double deadline = now_clock + static_cast<double>(expires_in) / 1000.0;
            const bool branded_now = outlaw->outlaw_level != 0;
            // A held brand's end can come forward but not move back: at hub clock 100, 30,000 ms
            // gives 130, yet a held expiry of 120 wins.
            if (branded_now && outlaw->outlaw_expiry > 0.0) deadline = std::min(deadline, outlaw->outlaw_expiry);
            // A session whose brand was already cleared is not branded again by a result without
            // an absolute expiry.
            const bool cleared_before = !branded_now && !r.expiry_time_known && outlaw->outlaw_cleared_at >= 0.0;
            if (cleared_before || !still) {
                set_player_outlaw(player, kOutlawBrandNone, 0, expires_in, false);
            } else {
                const bool branded = deadline > now_clock;
                set_player_outlaw(player, branded ? kOutlawBranded : kOutlawBrandNone, branded ? r.unpaid_blood_fine : 0,
                                  expires_in, false);
                // Written after set_player_outlaw, which was given expires_in and not the earlier
                // deadline the session may have held.
                if (branded) outlaw->outlaw_expiry = deadline;
            }
        }
    }
    if (r.honeypot_present) {
        // With a honeypot the hunter's wallet is left alone; the vault gold and skulls are set on
        // the hunter's own island instead.
        for (auto& [id, sim] : regions) {
            if (static_cast<uint8_t>(sim->arena) != kPersonalIslandArena) continue;
            if (r.hunter_warrior_id.empty() || sim->owner_warrior_id != r.hunter_warrior_id) continue;
            sim->set_personal_island_vault_gold(r.honeypot_vault_gold, r.honeypot_dock_skulls, true);
        }
    } else if (!r.hunter_warrior_id.empty()) {
        for (auto& [id, s] : sessions) {
            if (s.warrior_key != r.hunter_warrior_id) continue;
            if (r.hunter_wallet_gold_known) {
                s.wallet_gold = r.hunter_wallet_gold;
            } else if (r.total_hunter_payout != 0) {
                // Added in 64 bits and capped: 4,294,967,000 plus 1,000 gives 4,294,967,295
                // instead of wrapping to a small sum.
                const uint64_t sum = static_cast<uint64_t>(s.wallet_gold) + r.total_hunter_payout;
                s.wallet_gold = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
            }
            break;
        }
    }
}

}  // namespace tw
