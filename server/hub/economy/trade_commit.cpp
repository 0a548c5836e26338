// Trade commit and settlement. The commit checks the trade once more and
// works the exchange out on copies of both players' stores, so that any
// refusal leaves every store untouched. Without the backend the result is
// applied at once. With it, the offered goods and gold are taken out of the
// live stores into the trade and held there until the backend answers: a
// success hands each side what the partner gave, a failure hands everything
// back. Either way every item and coin is in exactly one place at all times,
// and nothing a player did meanwhile is overwritten by a copy.
#include <algorithm>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/backend/sync_json.h"
#include "shared/items/item_identity.h"

namespace tw {

namespace {

constexpr const char* kInsufficientGold = "Insufficient Gold";
constexpr const char* kVaultSyncing = "Vault still syncing";
constexpr const char* kOffersChanged = "Offered items changed or locked";
constexpr const char* kVaultOverflow = "Vault overflow (max 64 slots)";
constexpr const char* kIntakeOverflow = "Intake overflow (max 10 slots)";
constexpr const char* kVaultOverLimit = "Vault exceeds 64-slot limit";
constexpr const char* kSettling = "Settling trade...";
constexpr const char* kComplete = "Trade complete!";
constexpr const char* kSettleFailed = "VESK trade settlement failed";

// Removes a vault index of the copy; the lock bits above it move down.
void remove_vault_index(hub::TradeCommitSide& c, size_t i) {
    c.vault.erase(c.vault.begin() + static_cast<std::ptrdiff_t>(i));
    if (i >= kLockableVaultSlots) return;
    const uint64_t below = i == 0 ? 0 : (c.vault_lock_mask & ((uint64_t{1} << i) - 1));
    const uint64_t above = i >= 63 ? 0 : (c.vault_lock_mask >> (i + 1)) << i;
    c.vault_lock_mask = below | above;
}

// Takes one side's offers out of its copies; false on any mismatch.
bool take_offers(const hub::TradeSideState& side, hub::TradeCommitSide& c, bool vault_mutable) {
    std::vector<size_t> vault_removals;
    for (const hub::TradeOfferSlot& o : side.offers) {
        if (o.used == 0) continue;
        InventoryItem* place = nullptr;
        if (o.store == kEquipStorePack && o.store_slot < kBackpackPlaces && ((c.backpack_lock_mask >> o.store_slot) & 1u) == 0) {
            place = &c.backpack[o.store_slot];
        } else if (o.store == kEquipStoreIntake && o.store_slot < kIntakePlaces &&
                   ((c.intake_lock_mask >> o.store_slot) & 1u) == 0) {
            place = &c.intake[o.store_slot];
        } else if (o.store == kEquipStoreVault && vault_mutable && o.store_slot < c.vault.size() &&
                   (o.store_slot >= kLockableVaultSlots || ((c.vault_lock_mask >> o.store_slot) & 1u) == 0) &&
                   std::find(vault_removals.begin(), vault_removals.end(), o.store_slot) == vault_removals.end()) {
            place = &c.vault[o.store_slot];
        }
        if (place == nullptr || place->category == kCategoryEmpty || is_trade_forbidden(*place)) return false;
        if (place->category != o.item.category || place->subtype != o.item.subtype ||
            resolve_intrinsic_item_def_id(*place) != resolve_intrinsic_item_def_id(o.item) ||
            place->itemSeed != o.item.itemSeed) {
            return false;
        }
        const uint8_t offered = stack_count(o.item);
        const uint8_t have = stack_count(*place);
        if (o.requested_count != 0) {
            if (place->category != kCategoryStackable || o.requested_count != offered || offered >= have) return false;
            place->count = static_cast<uint8_t>((place->count & 0x80) | (have - offered));
        } else {
            if (have != offered) return false;
            if (o.store == kEquipStoreVault) {
                vault_removals.push_back(o.store_slot);
            } else {
                *place = InventoryItem{};
                if (o.store == kEquipStorePack) c.backpack_lock_mask &= static_cast<uint16_t>(~(1u << o.store_slot));
                else c.intake_lock_mask &= static_cast<uint16_t>(~(1u << o.store_slot));
            }
        }
        InventoryItem out = o.item;
        out.itemDefId = resolve_intrinsic_item_def_id(o.item);
        out.count = offered;
        c.outgoing.push_back(out);
        c.outgoing_store.push_back(o.store);
    }
    std::sort(vault_removals.rbegin(), vault_removals.rend());
    for (size_t i : vault_removals) remove_vault_index(c, i);
    return true;
}

// A settled party whose stores are not loaded and that is not reading them
// gets a fresh read of its stored state once the answer is applied.
void note_settled_party_needs_read(const RegionManager::PlayerSession& s, std::vector<uint64_t>& refetch) {
    if (s.vesk_backed && !s.warrior_key.empty() && !s.vault_loaded && !s.crypt_fetch_in_flight) {
        refetch.push_back(s.player_id);
    }
}

}  // namespace

bool RegionManager::execute_trade_commit(TradeSession& t) {
    const uint64_t pa = t.side_a.player_id, pb = t.side_b.player_id;
    auto views = [&](const std::string& text) {
        enqueue_trade_sync_for_player(pa, &t, text);
        enqueue_trade_sync_for_player(pb, &t, text);
    };
    auto refuse = [&](const char* text, bool keep_locks) {
        if (!keep_locks) t.side_a.locked = t.side_b.locked = 0;
        t.side_a.confirmed = t.side_b.confirmed = 0;
        t.status_text = text;
        views("");
        return false;
    };
    // 1-4. Range, sessions, registration, region.
    if (!can_players_trade_range(pa, pb, kTradeKeepRangeM)) {
        cancel_trade_session(t, kTradeOutOfRange);
        return false;
    }
    PlayerSession* sa = find_session(pa);
    PlayerSession* sb = find_session(pb);
    if (sa == nullptr || sb == nullptr) return false;
    if (sa->vesk_backed != sb->vesk_backed) {
        cancel_trade_session(t, kTradeStatusRegisteredOnly);
        return false;
    }
    ArenaSim* region = region_sim(sa->region_id);
    if (region == nullptr) return false;
    // 5. Gold.
    if (sa->wallet_gold < t.side_a.gold || sb->wallet_gold < t.side_b.gold) return refuse(kInsufficientGold, false);
    // 6. Safe ground decides where the goods go.
    if (region->is_player_on_safe_auto_bank_ground(pa)) {
        t.vault_delivery = region->is_player_on_safe_auto_bank_ground(pb) ? 1 : 0;
        if (t.vault_delivery != 0 && (!can_mutate_player_vault(*sa) || !can_mutate_player_vault(*sb))) {
            return refuse(kVaultSyncing, true);
        }
    } else {
        t.vault_delivery = 0;
    }
    // 7. Both carry an intake and a backpack here.
    auto* intake_a = region->find_player_intake_mut(pa);
    auto* intake_b = region->find_player_intake_mut(pb);
    auto* pack_a = region->find_player_backpack_mut(pa);
    auto* pack_b = region->find_player_backpack_mut(pb);
    if (intake_a == nullptr || intake_b == nullptr || pack_a == nullptr || pack_b == nullptr) return false;

    // 8. Copies.
    auto snapshot = [&](hub::TradeCommitSide& c, const PlayerSession& s, const std::array<InventoryItem, 10>& intake,
                        const std::array<InventoryItem, 12>& pack) {
        c = hub::TradeCommitSide{};
        c.vault = s.vault;
        c.intake_snapshot = intake;
        c.intake = intake;
        c.backpack = pack;
        c.wallet = s.wallet_gold;
        c.vault_lock_mask = s.vault_lock_mask;
        c.intake_lock_mask = s.intake_lock_mask;
        c.backpack_lock_mask = s.backpack_lock_mask;
    };
    snapshot(t.commit_a, *sa, *intake_a, *pack_a);
    snapshot(t.commit_b, *sb, *intake_b, *pack_b);
    t.gold_a = static_cast<int32_t>(t.side_a.gold);
    t.gold_b = static_cast<int32_t>(t.side_b.gold);
    t.committed_revision = t.revision;

    // 9. Take the offers out of the copies.
    if (!take_offers(t.side_a, t.commit_a, can_mutate_player_vault(*sa)) ||
        !take_offers(t.side_b, t.commit_b, can_mutate_player_vault(*sb))) {
        return refuse(kOffersChanged, false);
    }
    // 10. What each side ends with, worked out on further copies.
    std::vector<InventoryItem> vault_a = t.commit_a.vault, vault_b = t.commit_b.vault;
    std::array<InventoryItem, 10> result_intake_a = t.commit_a.intake, result_intake_b = t.commit_b.intake;
    if (t.vault_delivery != 0) {
        if (!deposit_items_to_vault(t.commit_a.outgoing, vault_b) || !deposit_items_to_vault(t.commit_b.outgoing, vault_a)) {
            return refuse(kVaultOverflow, false);
        }
    } else if (!deposit_items_to_intake(t.commit_a.outgoing, result_intake_b) ||
               !deposit_items_to_intake(t.commit_b.outgoing, result_intake_a)) {
        return refuse(kIntakeOverflow, false);
    }

    const bool settle = vesk_settlement_enabled && sa->vesk_backed && !sa->warrior_key.empty() && sb->vesk_backed &&
                        !sb->warrior_key.empty();
    if (settle) {
        // 11. Hold the goods and gold in the trade until the backend answers.
        if (vault_a.size() > kVaultCap || vault_b.size() > kVaultCap) return refuse(kVaultOverLimit, true);
        auto escrow = [&](PlayerSession& s, const hub::TradeCommitSide& c, std::array<InventoryItem, 10>& intake,
                          std::array<InventoryItem, 12>& pack, uint32_t gold) {
            s.vault = c.vault;
            intake = c.intake;
            pack = c.backpack;
            s.vault_lock_mask = c.vault_lock_mask;
            s.intake_lock_mask = c.intake_lock_mask;
            s.backpack_lock_mask = c.backpack_lock_mask;
            s.wallet_gold -= gold;
            region->set_player_wallet_gold(s.player_id, s.wallet_gold);
            s.vault_resend = true;
        };
        escrow(*sa, t.commit_a, *intake_a, *pack_a, t.side_a.gold);
        escrow(*sb, t.commit_b, *intake_b, *pack_b, t.side_b.gold);
        t.settling = 1;
        t.idempotency_key = "trade:" + server_instance_id + ":" + std::to_string(t.trade_id) + ":" + std::to_string(t.revision);
        t.warrior_a = sa->warrior_key;
        t.warrior_b = sb->warrior_key;
        t.status_text = kSettling;
        hub::TradeSettleSyncRequest r;
        r.trade_ids = hub::pack_halves(t.trade_id, t.revision);
        r.idempotency_key = t.idempotency_key;
        r.warrior_a_id = t.warrior_a;
        r.warrior_b_id = t.warrior_b;
        r.gold = hub::pack_halves(t.side_a.gold, t.side_b.gold);
        r.vault_a = serialize_vault_json(vault_a);
        r.vault_b = serialize_vault_json(vault_b);
        bridge_queues.trade_settle_requests.push_back(std::move(r));
        views("");
        return true;
    }

    // 12. Local commit: the copies are the stores as they are now, so they apply whole.
    auto apply = [&](PlayerSession& s, const hub::TradeCommitSide& c, std::vector<InventoryItem>& vault,
                     const std::array<InventoryItem, 10>& result_intake, std::array<InventoryItem, 10>& intake,
                     std::array<InventoryItem, 12>& pack, uint32_t pay, uint32_t gain) {
        s.vault = std::move(vault);
        intake = result_intake;
        pack = c.backpack;
        s.vault_lock_mask = c.vault_lock_mask;
        s.intake_lock_mask = c.intake_lock_mask;
        s.backpack_lock_mask = c.backpack_lock_mask;
        s.wallet_gold = s.wallet_gold - pay + gain;
        region->set_player_wallet_gold(s.player_id, s.wallet_gold);
        s.vault_resend = true;
        s.trade_id = 0;
        emit_vault_and_armory_sync(s, nullptr, false, false);
    };
    apply(*sa, t.commit_a, vault_a, result_intake_a, *intake_a, *pack_a, t.side_a.gold, t.side_b.gold);
    apply(*sb, t.commit_b, vault_b, result_intake_b, *intake_b, *pack_b, t.side_b.gold, t.side_a.gold);
    enqueue_trade_sync_for_player(pa, nullptr, kComplete);
    enqueue_trade_sync_for_player(pb, nullptr, kComplete);
    return true;
}

void RegionManager::note_trade_party_offline(uint64_t player_id) {
    for (TradeSession& t : trade_sessions) {
        if (t.settling == 0) continue;
        if (t.side_a.player_id == player_id) t.commit_a.offline = 1;
        if (t.side_b.player_id == player_id) t.commit_b.offline = 1;
    }
}

void RegionManager::apply_vesk_trade_settle(uint32_t trade_id, uint32_t revision, bool ok, const std::string& error) {
    TradeSession* t = find_trade(trade_id);
    if (t == nullptr || t->settling == 0 || t->committed_revision != revision) return;
    t->settling = 0;  // the vaults may change again
    if (ok) next_loadout_seq();
    struct Side {
        uint64_t player;
        const std::string* key;
        hub::TradeCommitSide* own;
        hub::TradeCommitSide* partner;
        uint32_t own_gold;
        uint32_t partner_gold;
    };
    const Side sides[2] = {
        {t->side_a.player_id, &t->warrior_a, &t->commit_a, &t->commit_b, t->side_a.gold, t->side_b.gold},
        {t->side_b.player_id, &t->warrior_b, &t->commit_b, &t->commit_a, t->side_b.gold, t->side_a.gold},
    };
    std::vector<uint64_t> refetch;
    for (const Side& side : sides) {
        // Success: the partner's goods and gold; failure: one's own back.
        const hub::TradeCommitSide& from = ok ? *side.partner : *side.own;
        const uint32_t gold = ok ? side.partner_gold : side.own_gold;
        PlayerSession* live = resolve_session_for_trade_party(side.player, *side.key);
        PlayerSession* s = side.own->offline != 0 ? nullptr : live;
        if (s == nullptr) {
            // The party left: its wallet and vault are the backend's, and no
            // vault of ours reached the backend while the trade settled. A
            // success gave it the vault the request carried (with the
            // partner's goods when they went into the vaults); a failure left
            // its vault as it was (the party's own vault offers still in it).
            // Only what that vault lacks waits for the warrior's return.
            for (size_t i = 0; i < from.outgoing.size(); ++i) {
                const bool backend_holds =
                    ok ? t->vault_delivery != 0 : from.outgoing_store[i] == kEquipStoreVault;
                if (!backend_holds) queue_offline_delivery(*side.key, from.outgoing[i]);
            }
            // Back already under another connection: its read of the stored
            // state waited for this answer.
            if (live != nullptr) note_settled_party_needs_read(*live, refetch);
            continue;
        }
        ArenaSim* region = region_sim(s->region_id);
        s->wallet_gold += gold;
        if (region != nullptr) region->set_player_wallet_gold(s->player_id, s->wallet_gold);
        for (size_t i = 0; i < from.outgoing.size(); ++i) {
            const InventoryItem& it = from.outgoing[i];
            const bool vault_first = ok ? t->vault_delivery != 0 : from.outgoing_store[i] == kEquipStoreVault;
            auto to_vault = [&]() {
                std::vector<InventoryItem> copy = s->vault;
                if (!can_mutate_player_vault(*s) || !deposit_items_to_vault({it}, copy)) return false;
                s->vault = std::move(copy);
                return true;
            };
            auto to_intake = [&]() {
                auto* intake = region != nullptr ? region->find_player_intake_mut(s->player_id) : nullptr;
                return intake != nullptr && deposit_items_to_intake({it}, *intake);
            };
            const bool placed = vault_first ? (to_vault() || to_intake()) : (to_intake() || to_vault());
            if (!placed) s->delivery_queue.push_back(it);
        }
        s->vault_resend = true;
        if (s->trade_id == trade_id) s->trade_id = 0;
        emit_vault_and_armory_sync(*s, nullptr, false, false);
        note_settled_party_needs_read(*s, refetch);
    }
    const uint32_t id = t->trade_id;
    if (ok) {
        for (const Side& side : sides) {
            if (PlayerSession* s = resolve_session_for_trade_party(side.player, *side.key)) {
                enqueue_trade_sync_for_player(s->player_id, nullptr, kComplete);
            }
        }
    } else {
        cancel_trade_session(*t, error.empty() ? kSettleFailed : error);
    }
    std::erase_if(trade_sessions, [&](const TradeSession& x) { return x.trade_id == id; });
    for (uint64_t p : refetch) {
        PlayerSession* s = find_session(p);
        if (s == nullptr || s->crypt_fetch_in_flight || warrior_has_pending_trade_settle(s->warrior_key)) continue;
        s->crypt_fetch_in_flight = true;
        s->crypt_fetch_wait = 0.0f;
        if (s->crypt_fetch_attempts < 1) s->crypt_fetch_attempts = 1;
        crypt_fetch_requests.push_back(CryptFetchRequest{p, s->warrior_key});
    }
}

}  // namespace tw
