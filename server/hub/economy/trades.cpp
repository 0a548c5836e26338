// Player trade sessions: invites, offers, locks and confirms, the range and
// combat rules, the per-tick supervision, cancellation and the trade view
// each side is sent. The commit and its settlement are in trade_commit.cpp.
#include <algorithm>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "shared/items/item_identity.h"
#include "shared/character/equipment.h"

namespace tw {

namespace {

// Applies to Invite and Accept alike; once a trade exists, step_active_trades measures against
// kTradeKeepRangeM instead.
constexpr float kInviteRangeM = 4.0f;
constexpr float kTradeRecentCombatS = 4.0f;
// Set by every offer or gold change and counted down once per step_active_trades call; Confirm is
// refused until it reaches zero.
constexpr uint16_t kCooldownTicks = 90;
// Sent as store_slot in a Preview action to clear the showcase instead of naming a place.
constexpr uint16_t kClearShowcase = 0xFFFF;

// Compares raw CombatPhase values, so renumbering that enum would silently change who may trade.
bool out_of_fight(CombatPhase p) {
    const uint8_t v = static_cast<uint8_t>(p);
    return v == 11 || v == 12 || v == 20 || v == 21;
}

}  // namespace

// The result points into trade_sessions, so a later push_back or erase can leave it dangling. An
// unknown id gives null.
RegionManager::TradeSession* RegionManager::find_trade(uint32_t trade_id) {
    for (TradeSession& t : trade_sessions) {
        if (t.trade_id == trade_id) return &t;
    }
    return nullptr;
}

// True when two different, non-zero players share a live region, both have a combatant in a
// permitted phase, neither fought recently, and the distance is at most metres. A true result also
// proves that both sessions and the region exist, which callers rely on when they dereference them
// unchecked.
bool RegionManager::can_players_trade_range(uint64_t a, uint64_t b, float metres) const {
    if (a == b || a == 0 || b == 0) return false;
    const PlayerSession* sa = find_session(a);
    const PlayerSession* sb = find_session(b);
    if (sa == nullptr || sb == nullptr || sa->region_id != sb->region_id) return false;
    const ArenaSim* region = region_sim(sa->region_id);
    if (region == nullptr) return false;
    const CombatantState* ca = region->find_player_combatant(a);
    const CombatantState* cb = region->find_player_combatant(b);
    if (ca == nullptr || cb == nullptr || out_of_fight(ca->phase) || out_of_fight(cb->phase)) return false;
    if (region->is_player_in_recent_combat(a, kTradeRecentCombatS) ||
        region->is_player_in_recent_combat(b, kTradeRecentCombatS)) {
        return false;
    }
    const Vec3 pa = region->combatant_world_pos(*ca);
    const Vec3 pb = region->combatant_world_pos(*cb);
    const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
    // Compares squares, which needs no root, and includes the limit itself: for 4 m, offsets 2, 2,
    // 2 give 12 <= 16 and pass, while 3, 0, 3 give 18 and fail.
    return dx * dx + dy * dy + dz * dz <= metres * metres;
}

// Without a warrior key the player id alone decides. With one, the id's session counts only if it
// is backed and carries that key; otherwise the sessions are searched for the same warrior under
// another player id.
RegionManager::PlayerSession* RegionManager::resolve_session_for_trade_party(uint64_t player_id,
                                                                             const std::string& warrior_key) {
    PlayerSession* s = find_session(player_id);
    if (s != nullptr && (warrior_key.empty() || (s->vesk_backed && s->warrior_key == warrior_key))) return s;
    if (warrior_key.empty()) return nullptr;
    for (auto& [id, other] : sessions) {
        if (other.vesk_backed && other.warrior_key == warrior_key) return &other;
    }
    return nullptr;
}

// Queues the trade as this one player sees it, with "my" and "partner" fields swapped according to
// side. A null t leaves the trade fields at their defaults, so the message carries just the slot
// locks and the text. A player without a session gets nothing.
void RegionManager::enqueue_trade_sync_for_player(uint64_t player_id, const TradeSession* t, const std::string& text) {
    const PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    PlayerTradeSync out;
    out.player_id = player_id;
    TradeSyncMsg& m = out.msg;
    m.vault_locked_mask = s->vault_lock_mask;
    m.intake_locked_mask = s->intake_lock_mask;
    m.pack_locked_mask = s->backpack_lock_mask;
    // A text passed in wins over the trade's own status; an empty one falls back to it when there
    // is a trade.
    m.status_text = text.empty() && t != nullptr ? t->status_text : text;
    if (t != nullptr) {
        const bool is_a = t->side_a.player_id == player_id;
        const TradeSideState& mine = is_a ? t->side_a : t->side_b;
        const TradeSideState& theirs = is_a ? t->side_b : t->side_a;
        m.trade_open = t->invite_pending == 0;
        // Side A is the inviter, so a pending invite counts as incoming for side B alone.
        m.incoming_invite = t->invite_pending != 0 && !is_a;
        m.session_id = t->trade_id;
        m.revision = t->revision;
        m.review_cooldown = t->cooldown_ticks;
        m.safe_ground = t->vault_delivery != 0;
        m.partner_id = theirs.player_id;
        if (const PlayerSession* p = find_session(theirs.player_id)) m.partner_name = p->display_name;
        m.my_locked = mine.locked != 0;
        m.partner_locked = theirs.locked != 0;
        m.my_confirmed = mine.confirmed != 0;
        m.partner_confirmed = theirs.confirmed != 0;
        m.my_gold = mine.gold;
        m.partner_gold = theirs.gold;
        // item_weight_kg weighs the whole stack already.
        float net = 0.0f;
        // Net weight change for the viewer: giving 3 kg and receiving 5 kg shows +2 here and -2 in
        // the partner's view.
        for (size_t i = 0; i < kTradeOfferSlots; ++i) {
            if (mine.offers[i].used != 0) {
                m.my_offer[i] = mine.offers[i].item;
                net -= item_weight_kg(mine.offers[i].item);
            }
            if (theirs.offers[i].used != 0) {
                m.partner_offer[i] = theirs.offers[i].item;
                net += item_weight_kg(theirs.offers[i].item);
            }
        }
        m.my_preview = mine.showcase;
        m.partner_preview = theirs.showcase;
        m.mass_delta_kg = net;
    }
    trade_syncs.push_back(std::move(out));
}

// Hands over the queue and leaves it empty, so a message is delivered by one drain and not
// repeated by the next.
std::vector<RegionManager::PlayerTradeSync> RegionManager::drain_trade_syncs() { return std::exchange(trade_syncs, {}); }

// Unlinks the trade from both sessions and tells both sides why, but leaves t in trade_sessions.
// The caller must erase it afterwards.
void RegionManager::cancel_trade_session(TradeSession& t, const std::string& reason) {
    // Drop queued settlement requests for this trade first, or they would outlive the trade they
    // refer to.
    std::erase_if(bridge_queues.trade_settle_requests,
                  [&](const hub::TradeSettleSyncRequest& r) { return hub::low_half(r.trade_ids) == t.trade_id; });
    const std::string* keys[2] = {&t.warrior_a, &t.warrior_b};
    const TradeSideState* sides[2] = {&t.side_a, &t.side_b};
    for (int i = 0; i < 2; ++i) {
        PlayerSession* s = resolve_session_for_trade_party(sides[i]->player_id, *keys[i]);
        if (s == nullptr) continue;
        // Cleared only on a matching id, so a session already linked to another trade keeps that
        // link.
        if (s->trade_id == t.trade_id) s->trade_id = 0;
        if (s->trade_invite_id == t.trade_id) s->trade_invite_id = 0;
        enqueue_trade_sync_for_player(s->player_id, nullptr, reason);
    }
}

void RegionManager::cancel_trade_for_player(uint64_t player_id, const std::string& reason) {
    // The index moves on only when nothing was erased, because an erase shifts the next trade into
    // place i.
    for (size_t i = 0; i < trade_sessions.size();) {
        TradeSession& t = trade_sessions[i];
        // A settling trade is left alone here, as it is by Cancel and by the per-tick check.
        if (t.settling == 0 && (t.side_a.player_id == player_id || t.side_b.player_id == player_id)) {
            cancel_trade_session(t, reason);
            trade_sessions.erase(trade_sessions.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Runs the supervision for one tick: ends trades whose players no longer meet the range and combat
// rules, counts down the confirm cooldown and keeps the vault delivery flag current.
void RegionManager::step_active_trades() {
    for (size_t i = 0; i < trade_sessions.size();) {
        TradeSession& t = trade_sessions[i];
        if (t.settling != 0) {
            ++i;
            continue;
        }
        // Tested before invite_pending, so an unanswered invite also ends when the players part or
        // one enters combat.
        if (!can_players_trade_range(t.side_a.player_id, t.side_b.player_id, kTradeKeepRangeM)) {
            cancel_trade_session(t, kTradeOutOfRange);
            trade_sessions.erase(trade_sessions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (t.invite_pending == 0) {
            bool refresh = false;
            // Only the tick that brings the counter from 1 to 0 asks for a refresh, so the players
            // get one update when Confirm opens up rather than one per tick.
            if (t.cooldown_ticks > 0) refresh = --t.cooldown_ticks == 0;
            // No null tests are needed here or for region: can_players_trade_range has just
            // returned true, which requires both sessions and the region.
            const PlayerSession& a = *find_session(t.side_a.player_id);
            const ArenaSim* region = region_sim(a.region_id);
            const uint8_t vault = (region->is_player_on_safe_auto_bank_ground(t.side_a.player_id) &&
                                   region->is_player_on_safe_auto_bank_ground(t.side_b.player_id))
                                      ? 1
                                      : 0;
            // Both players must stand on such ground, so one of them stepping off turns the flag
            // back to 0; views go out only on a change.
            if (vault != t.vault_delivery) {
                t.vault_delivery = vault;
                refresh = true;
            }
            if (refresh) {
                enqueue_trade_sync_for_player(t.side_a.player_id, &t, "");
                enqueue_trade_sync_for_player(t.side_b.player_id, &t, "");
            }
        }
        ++i;
    }
}

namespace {

// The place an offer names, or null.
const InventoryItem* offer_place(const RegionManager& hub, const RegionManager::PlayerSession& s,
                                 const ArenaSim& region, uint8_t store, uint16_t index) {
    // The index comes straight from the trade message, so it is checked against the store's size
    // before an address is taken. The vault lives in the session and must also be open to changes,
    // while intake and pack belong to the region.
    switch (store) {
        case kEquipStoreVault:
            if (!hub.can_mutate_player_vault(s) || index >= s.vault.size()) return nullptr;
            return &s.vault[index];
        case kEquipStoreIntake: {
            const auto* intake = region.find_player_intake(s.player_id);
            return (intake != nullptr && index < kIntakePlaces) ? &(*intake)[index] : nullptr;
        }
        case kEquipStorePack: {
            const auto* pack = region.find_player_backpack(s.player_id);
            return (pack != nullptr && index < kBackpackPlaces) ? &(*pack)[index] : nullptr;
        }
        default: return nullptr;
    }
}

}  // namespace

// Handles the actions that start or end a trade itself and passes the rest to act_on_open_trade.
// False means the request was refused, often without any message to the player.
bool RegionManager::handle_trade_action(uint64_t p, const TradeActionMsg& msg) {
    PlayerSession* s = find_session(p);
    if (s == nullptr) return false;
    auto views = [&](const TradeSession& t) {
        enqueue_trade_sync_for_player(t.side_a.player_id, &t, "");
        enqueue_trade_sync_for_player(t.side_b.player_id, &t, "");
    };
    // Checked by player id and by warrior key, so a settlement still running for the warrior
    // blocks a new trade under a different player id too.
    auto settling = [&](const PlayerSession& x) {
        return player_has_pending_trade_settle(x.player_id) || warrior_has_pending_trade_settle(x.warrior_key);
    };
    auto remove = [&](TradeSession& t, const std::string& reason) {
        // The id is copied because t usually refers to an element of trade_sessions, which
        // erase_if moves or destroys while it compares. Pointers to the trade are dead after this
        // call.
        const uint32_t id = t.trade_id;
        cancel_trade_session(t, reason);
        std::erase_if(trade_sessions, [&](const TradeSession& x) { return x.trade_id == id; });
    };
    // Finds the trade named by the message, or the fallback when session_id is 0, and returns null
    // unless p is one of its two sides.
    auto mine = [&](uint32_t fallback) -> TradeSession* {
        TradeSession* t = find_trade(msg.session_id != 0 ? msg.session_id : fallback);
        if (t == nullptr || (t->side_a.player_id != p && t->side_b.player_id != p)) return nullptr;
        return t;
    };

    switch (msg.action) {
        case TradeActionKind::Invite: {
            // A player can be in one trade or one invite at a time, and not while an earlier trade
            // is still settling; the target is held to the same rule.
            if (s->trade_id != 0 || s->trade_invite_id != 0 || settling(*s)) return false;
            PlayerSession* target = find_session(msg.partner_id);
            if (target == nullptr || settling(*target)) return false;
            if (s->vesk_backed != target->vesk_backed) {
                enqueue_trade_sync_for_player(p, nullptr, kTradeStatusRegisteredOnly);
                return false;
            }
            if (target->trade_id != 0 || target->trade_invite_id != 0 ||
                !can_players_trade_range(p, target->player_id, kInviteRangeM)) {
                return false;
            }
            TradeSession t;
            t.trade_id = next_trade_id++;
            t.region_id = s->region_id;
            t.side_a.player_id = p;
            t.side_b.player_id = target->player_id;
            const ArenaSim* region = region_sim(s->region_id);
            t.vault_delivery = (region->is_player_on_safe_auto_bank_ground(p) &&
                                region->is_player_on_safe_auto_bank_ground(target->player_id))
                                   ? 1
                                   : 0;
            // Both sides are linked through trade_invite_id while the invite is open; Accept moves
            // the link to trade_id.
            s->trade_invite_id = t.trade_id;
            target->trade_invite_id = t.trade_id;
            // The list stores a copy, so the messages below must be built from back() and not from
            // the local t.
            trade_sessions.push_back(t);
            enqueue_trade_sync_for_player(p, &trade_sessions.back(), kTradeStatusInviteSent);
            enqueue_trade_sync_for_player(target->player_id, &trade_sessions.back(), kTradeStatusIncomingInvite);
            return true;
        }
        case TradeActionKind::Accept: {
            TradeSession* t = mine(s->trade_invite_id);
            // Only the invited side can accept; the inviter's own Accept is refused and the invite
            // stays open.
            if (t == nullptr || t->invite_pending == 0 || t->side_b.player_id != p) return false;
            PlayerSession* a = find_session(t->side_a.player_id);
            // The range is tested again because the players may have moved since the invite. If it
            // fails, or the inviter's session is gone, the invite is removed as expired.
            if (a != nullptr && can_players_trade_range(t->side_a.player_id, p, kInviteRangeM)) {
                if (a->vesk_backed != s->vesk_backed) {
                    remove(*t, kTradeStatusRegisteredOnly);
                    return false;
                }
                t->invite_pending = 0;
                // Counting starts at 1 because Lock reads revision 0 in a message as "do not
                // check".
                t->revision = 1;
                t->side_a.locked = t->side_a.confirmed = t->side_b.locked = t->side_b.confirmed = 0;
                a->trade_invite_id = s->trade_invite_id = 0;
                a->trade_id = s->trade_id = t->trade_id;
                const ArenaSim* region = region_sim(a->region_id);
                t->vault_delivery = (region->is_player_on_safe_auto_bank_ground(a->player_id) &&
                                     region->is_player_on_safe_auto_bank_ground(p))
                                        ? 1
                                        : 0;
                views(*t);
                return true;
            }
            remove(*t, kTradeStatusExpired);
            return false;
        }
        case TradeActionKind::Decline: {
            // Either side passes this test, so the inviter can withdraw an invite with Decline as
            // well.
            TradeSession* t = mine(s->trade_invite_id);
            if (t == nullptr || t->invite_pending == 0) return false;
            remove(*t, kTradeStatusDeclined);
            return true;
        }
        case TradeActionKind::Cancel: {
            // An open trade takes precedence over an invite when the message names no session.
            TradeSession* t = mine(s->trade_id != 0 ? s->trade_id : s->trade_invite_id);
            if (t == nullptr || t->settling != 0) return false;
            remove(*t, kTradeStatusCancelled);
            return true;
        }
        default: break;
    }

    TradeSession* t = mine(s->trade_id);
    // What follows edits offers, locks or confirms, so it needs an accepted trade that has not
    // begun settling.
    if (t == nullptr || t->invite_pending != 0 || t->settling != 0) return false;
    return act_on_open_trade(p, *s, *t, msg);
}

// Expects that p is a side of the trade, that the invite was accepted and that no settlement is
// running; handle_trade_action checks all three before calling.
bool RegionManager::act_on_open_trade(uint64_t p, PlayerSession& session, TradeSession& trade, const TradeActionMsg& msg) {
    PlayerSession* s = &session;
    TradeSession* t = &trade;
    ArenaSim* region = region_sim(s->region_id);
    if (region == nullptr) return false;
    auto views = [&](const TradeSession& x) {
        enqueue_trade_sync_for_player(x.side_a.player_id, &x, "");
        enqueue_trade_sync_for_player(x.side_b.player_id, &x, "");
    };
    // The trade no longer exists after this, so t, side and other must not be used again.
    auto remove = [&](TradeSession& x, const std::string& reason) {
        const uint32_t id = x.trade_id;
        cancel_trade_session(x, reason);
        std::erase_if(trade_sessions, [&](const TradeSession& y) { return y.trade_id == id; });
    };
    TradeSideState& side = t->side_a.player_id == p ? t->side_a : t->side_b;
    TradeSideState& other = t->side_a.player_id == p ? t->side_b : t->side_a;
    // Call this after the offer or gold has been altered, since it sends the new state to both
    // players. It voids both sides' locks and confirms: if one player confirmed revision 5 and the
    // other swaps an item, the trade is at revision 6 and both must lock and confirm again after
    // the cooldown.
    auto offer_changed = [&]() {
        ++t->revision;
        t->side_a.locked = t->side_a.confirmed = t->side_b.locked = t->side_b.confirmed = 0;
        t->cooldown_ticks = kCooldownTicks;
        t->status_text.clear();
        views(*t);
    };
    // A slot number past the end is clamped to the last slot, which keeps the offers index in
    // range.
    const uint8_t slot = std::min<uint8_t>(msg.offer_slot, kTradeOfferSlotMax);

    switch (msg.action) {
        case TradeActionKind::Offer: {
            if (is_slot_locked(*s, msg.store, msg.store_slot)) return false;
            const InventoryItem* place = offer_place(*this, *s, *region, msg.store, msg.store_slot);
            if (place == nullptr || place->category == kCategoryEmpty || is_trade_forbidden(*place)) return false;
            // One store place may not fill two offer slots, or the same item would be promised
            // twice. The target slot is exempt, so a place can be offered again there with another
            // count.
            for (size_t i = 0; i < kTradeOfferSlots; ++i) {
                const TradeOfferSlot& o = side.offers[i];
                if (i != slot && o.used != 0 && o.store == msg.store && o.store_slot == msg.store_slot) return false;
            }
            const uint8_t count = msg.count & kTradeCountMask;
            InventoryItem item = *place;
            // A count of 0 offers the whole place. For a stack of 20, count 5 offers five, while
            // 20 is refused because a partial offer must be smaller than the stack.
            if (count != 0) {
                if (place->category != kCategoryStackable || count >= stack_count(*place)) return false;
                item.count = count;
            } else {
                item.count = stack_count(*place);
            }
            if (item.itemDefId == 0) item.itemDefId = resolve_intrinsic_item_def_id(item);
            // The slot keeps the requested count, where 0 still means the whole place, next to a
            // copy of the item holding the real amount. The goods themselves stay in the store.
            side.offers[slot] = TradeOfferSlot{1, msg.store, msg.store_slot, count, item};
            offer_changed();
            return true;
        }
        case TradeActionKind::Remove:
            // Removing from an empty slot is refused, so it does not clear the locks.
            if (side.offers[slot].used == 0) return false;
            side.offers[slot] = TradeOfferSlot{};
            offer_changed();
            return true;
        case TradeActionKind::Gold: {
            const PlayerSession* partner = find_session(other.player_id);
            // The wallet is only compared here; the gold is not set aside and can still be spent
            // before the commit.
            if (s->wallet_gold < msg.gold || partner == nullptr) return false;
            if (!s->vesk_backed && partner->vesk_backed && msg.gold != 0) {
                t->status_text = kTradeStatusGuestGold;
                enqueue_trade_sync_for_player(p, t, "");
                return false;
            }
            // Sending the same amount again succeeds without a new revision, so existing locks and
            // confirms survive.
            if (side.gold == msg.gold) return true;
            side.gold = msg.gold;
            offer_changed();
            return true;
        }
        // The showcase is for display and is not part of the offer, so changing it leaves
        // revision, locks and cooldown untouched.
        case TradeActionKind::Preview: {
            if (msg.store_slot == kClearShowcase) {
                side.showcase = InventoryItem{};
            } else {
                const InventoryItem* place = msg.store <= kTradeStoreMax
                                                 ? offer_place(*this, *s, *region, msg.store, msg.store_slot)
                                                 : nullptr;
                if (place == nullptr || place->category == kCategoryEmpty) return false;
                side.showcase = *place;
                if (side.showcase.itemDefId == 0) side.showcase.itemDefId = resolve_intrinsic_item_def_id(*place);
                side.showcase.count = stack_count(*place);
            }
            views(*t);
            return true;
        }
        case TradeActionKind::Lock:
            // A lock meant for an older revision is refused, so a player does not lock an offer
            // that changed while the message was under way.
            if (msg.revision != 0 && msg.revision != t->revision) return false;
            side.locked = 1;
            views(*t);
            return true;
        case TradeActionKind::Unlock:
            // The partner keeps the lock but loses the confirm, because a confirm is valid only
            // while both sides are locked.
            side.locked = side.confirmed = 0;
            other.confirmed = 0;
            views(*t);
            return true;
        case TradeActionKind::Confirm: {
            // Unlike Lock, Confirm needs the exact revision; 0 is no wildcard here, as an open
            // trade starts at 1.
            if (t->side_a.locked == 0 || t->side_b.locked == 0 || msg.revision != t->revision || t->cooldown_ticks != 0) {
                return false;
            }
            const PlayerSession* partner = find_session(other.player_id);
            if (partner == nullptr || partner->vesk_backed != s->vesk_backed) {
                remove(*t, kTradeStatusRegisteredOnly);
                return false;
            }
            side.confirmed = 1;
            // The first confirm is only recorded and shown. The second one goes on to the commit.
            if (other.confirmed == 0) {
                views(*t);
                return true;
            }
            // Copied before the commit, which may remove the trade and leave t dangling;
            // afterwards the trade is looked up again by id.
            const uint32_t id = t->trade_id;
            const bool ok = execute_trade_commit(*t);
            TradeSession* still = find_trade(id);
            // A settling trade stays listed until its settlement ends. Otherwise it is erased once
            // the commit succeeded or this player's session no longer links to it; a failed commit
            // that kept the link leaves the trade open.
            if (still != nullptr && still->settling == 0 && (ok || s->trade_id != id)) {
                std::erase_if(trade_sessions, [&](const TradeSession& x) { return x.trade_id == id; });
            }
            return ok;
        }
        default: return false;
    }
}

}  // namespace tw
