// Party loot rolls (votes with their dice, the decision and the delivery of
// the prize or its salvage), the reward hand-over that waits for a free slot,
// the loot actions of a player and the loot view each player is sent.
#include <algorithm>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

// These multipliers feed the mixing in dice, so changing one of them gives a different die for the
// same seed and vote.
constexpr uint64_t kC1 = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kC2 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kC3 = 0x94D049BB133111EBull;
// Least time left on a roll's vote timer when all votes are in but a trade of a participant is
// still settling.
constexpr float kSettleWaitS = 0.25f;
constexpr float kContainerReach2 = 12.25f;  // 3.5 m
// Caps both lists of the loot view separately: up to 8 slots of the open container and up to 8
// roll cards.
constexpr size_t kViewMax = 8;

// The die depends on nothing but the roll's seed, the choice, the player and the number of votes
// already cast, so the same inputs give the same result again. The products wrap at 64 bits, which
// is well defined for unsigned values.
uint8_t dice(uint64_t seed, uint8_t choice, uint64_t player, size_t votes_cast) {
    // Adding 1 to votes_cast keeps this term from vanishing for the first vote, where the count is
    // 0.
    uint64_t m = seed ^ (uint64_t{choice} * kC3) ^ (player * kC1) ^ ((uint64_t{votes_cast} + 1) * kC2);
    m ^= m >> 30;
    m *= kC2;
    m ^= m >> 27;
    m *= kC3;
    m ^= m >> 31;
    // The remainder is 0 to 99, so the die shows 1 to 100: a remainder of 0 gives 1 and 99 gives
    // 100. A cast die is therefore above the 0 stored for a Pass.
    return static_cast<uint8_t>(m % 100 + 1);
}

// Ranks a vote before its die is looked at. A Need for something the player already owns drops to
// 2, below a fresh Need but still above Greed and Salvage, which share rank 1 and are settled
// between them by the die.
int priority(const LootRollVoteNet& v) {
    switch (v.vote) {
        case LootVote::Need: return v.already_owned ? 2 : 3;
        case LootVote::Greed:
        case LootVote::Salvage: return 1;
        default: return 0;
    }
}

// Maps the item's kind to a tier from 0 to 3, from which resolve_loot_roll derives the yield. The
// subtype is reduced first, so weapon subtypes repeat every 24 and offhand and armor subtypes
// every 5: weapon subtype 25 gives k = 1 and tier 3, armor subtype 6 gives k = 1 and tier 1.
uint8_t salvage_tier(const InventoryItem& it) {
    switch (it.category) {
        case kCategoryWeapon: {
            const uint8_t k = it.subtype % 24;
            if (k == 1 || k == 17 || k == 19) return 3;
            if (k == 2 || k == 10 || k == 12) return 2;
            if (k == 0 || k == 18 || k == 20) return 1;
            return 0;
        }
        case kCategoryOffhand: {
            const uint8_t k = it.subtype % 5;
            return k >= 3 ? 3 : k == 2 ? 2 : 1;
        }
        case kCategoryArmor: {
            const uint8_t k = it.subtype % 5;
            return k == 4 ? 3 : (k == 2 || k == 3) ? 2 : k == 1 ? 1 : 0;
        }
        default: return 0;
    }
}


bool has_voted(const hub::PartyLootRoll& r, uint64_t player) {
    return std::any_of(r.votes.begin(), r.votes.end(), [&](const LootRollVoteNet& v) { return v.player_id == player; });
}

}  // namespace

// The winner is asked about separately because winner_id is 0 until a vote has won. One settling
// trade among the participants is enough to hold the decision back.
bool RegionManager::any_roll_participant_pending_trade(const PartyLootRoll& roll) const {
    if (roll.winner_id != 0 && player_has_pending_trade_settle(roll.winner_id)) return true;
    return std::any_of(roll.participants.begin(), roll.participants.end(),
                       [&](uint64_t p) { return player_has_pending_trade_settle(p); });
}

// Tries the places in order: the region's intake, the vault, the offline delivery queue, then the
// session's own queue. True means the player has the item now; false means it was not handed over
// at once, and callers word their messages by that.
bool RegionManager::try_deliver_or_queue_loot_reward(uint64_t player_id, const std::string& warrior_key,
                                                     const InventoryItem& item) {
    // An empty item needs no slot, so it counts as delivered.
    if (item.category == kCategoryEmpty) return true;
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) {
        // Without a session the warrior key is the sole address left. resolve_loot_roll handles a
        // winner with neither session nor key before it gets here, by returning the gear to the
        // corpse.
        if (!warrior_key.empty()) queue_offline_delivery(warrior_key, item);
        return false;
    }
    if (ArenaSim* region = region_sim(s->region_id); region != nullptr && region->push_player_intake_item(player_id, item)) {
        return true;
    }
    // A full intake falls through to here. Both tests matter: the vault must be open to changes at
    // this moment and still be below its cap.
    if (can_mutate_player_vault(*s) && s->vault.size() < kVaultCap) {
        s->vault.push_back(item);
        s->vault_resend = true;
        emit_vault_and_armory_sync(*s, nullptr, false, false);
        return true;
    }
    // The key of a live backed session takes precedence over the one passed in, which the caller
    // may have recorded earlier.
    const std::string& key = (s->vesk_backed && !s->warrior_key.empty()) ? s->warrior_key : warrior_key;
    // The session queue is used when there is no key or the offline queue refuses the item, so an
    // accepted item is not queued twice.
    if (key.empty() || !queue_offline_delivery(key, item)) s->delivery_queue.push_back(item);
    return false;
}

// Frees the slots this roll was holding so that the eligible players can claim them again. False
// means the container no longer exists and nothing was changed.
bool RegionManager::return_roll_to_corpse(const PartyLootRoll& roll) {
    auto c = std::find_if(loot_containers.begin(), loot_containers.end(),
                          [&](const CorpseLootContainer& x) { return x.container_id == roll.container_id; });
    if (c == loot_containers.end()) return false;
    for (CorpseLootSlot& slot : c->slots) {
        // Slots held by other rolls on the same corpse must stay locked, so the roll id is
        // compared and not merely tested for zero.
        if (slot.roll_id != roll.roll_id) continue;
        slot.taken = 0;
        slot.roll_id = 0;
    }
    enqueue_loot_roll_sync_for_players(c->eligible);
    return true;
}

// Decides the roll once, hands over the prize or its salvage, and tells the participants. The
// outcome is written into the roll itself, from where enqueue_loot_roll_sync_for_player copies it
// into the cards.
void RegionManager::resolve_loot_roll(PartyLootRoll& roll, int64_t) {
    if (roll.resolved != 0) return;
    // Set before anything is delivered, so a second call returns at the check above and cannot pay
    // the prize twice.
    roll.resolved = 1;
    // 2. Whoever did not vote passes.
    for (uint64_t p : roll.participants) {
        // Adding the missing passes completes the vote list, so the cards built from it also show
        // those who stayed silent or left.
        if (has_voted(roll, p)) continue;
        const PlayerSession* s = find_session(p);
        LootRollVoteNet v{};
        v.player_id = p;
        v.name = s != nullptr ? s->display_name : "Crewmate";
        v.vote = LootVote::Pass;
        // A lookup with find leaves the map unchanged for a player without an entry, who counts as
        // not owning the item.
        auto o = roll.owned.find(p);
        v.already_owned = o != roll.owned.end() && o->second;
        roll.votes.push_back(v);
    }
    // 3. The best vote: priority, then roll, then the lower player id.
    const LootRollVoteNet* best = nullptr;
    // best points into roll.votes, so nothing may be added to that list from here to the end of
    // the method.
    for (const LootRollVoteNet& v : roll.votes) {
        if (v.vote == LootVote::Pass) continue;
        if (best == nullptr) {
            best = &v;
            continue;
        }
        const int pv = priority(v), pb = priority(*best);
        // Priority outweighs the die: a Need with 12 from a player without the item (3) beats a
        // Need with 95 from an owner (2), and both beat a Greed with 100 (1). Equal priority and
        // equal dice go to the lower id, so the order of voting does not matter here.
        if (pv > pb || (pv == pb && v.roll > best->roll) ||
            (pv == pb && v.roll == best->roll && v.player_id < best->player_id)) {
            best = &v;
        }
    }
    // 4. All passed: the gear stays held by the roll until the container goes.
    if (best == nullptr) {
        // The cleared fields together with resolved tell the view that the roll ended without a
        // winner.
        roll.winner_id = 0;
        roll.winner_name.clear();
        roll.winner_choice = 0;
        roll.winner_roll = 0;
        return;
    }
    roll.winner_id = best->player_id;
    roll.winner_name = best->name;
    roll.winner_choice = static_cast<uint8_t>(best->vote);
    roll.winner_roll = best->roll;
    // The roll carries its own warrior keys, so a winner whose session is gone can still be sent
    // the item.
    auto wk = roll.warrior_keys.find(roll.winner_id);
    const std::string key = wk != roll.warrior_keys.end() ? wk->second : std::string();
    PlayerSession* winner = find_session(roll.winner_id);
    const std::string item_name = loot_item_short_name(roll.item);
    auto tell_all = [&](const std::string& line) {
        for (uint64_t p : roll.participants) queue_system_line(p, line);
    };

    // A salvage for a winner nobody can reach would destroy the gear and drop
    // its dust: the gear goes back to the corpse instead, as for Need and Greed.
    if (best->vote == LootVote::Salvage && !(winner == nullptr && key.empty())) {
        // Dust is the tier plus 2 and iron the tier plus 1: tier 0 yields 2 and 1, tier 3 yields 5
        // and 4.
        const uint8_t c = salvage_tier(roll.item);
        roll.salvage_dust = static_cast<uint16_t>(c + 2);
        roll.salvage_iron = static_cast<uint16_t>(c + 1);
        InventoryItem dust{kCategoryStackable, 0, 0, static_cast<uint8_t>(c + 2), kBoneDustDefId, 0};
        // Only the dust is handed over as an item. The iron appears in the notice, the backend
        // event and the chat line.
        const bool delivered = try_deliver_or_queue_loot_reward(roll.winner_id, key, dust);
        if (delivered && winner != nullptr) {
            LootNoticeMsg n{};
            n.region_id = winner->region_id;
            n.bone_dust = roll.salvage_dust;
            n.iron = roll.salvage_iron;
            n.relic_name = "Salvaged " + item_name;
            loot_notices.push_back(PlayerLootNotice{roll.winner_id, n});
        } else if (winner != nullptr) {
            queue_system_line(roll.winner_id,
                              "Bag and Vault full \xE2\x80\x94 salvaged Bone-Dust queued for delivery when a slot opens.");
        }
        // Same choice of key as in try_deliver_or_queue_loot_reward, so the event and a queued
        // delivery name the same warrior.
        const std::string backend_key =
            (winner != nullptr && winner->vesk_backed && !winner->warrior_key.empty()) ? winner->warrior_key : key;
        // Without a warrior key there is no backend record to credit, so no event is made.
        if (!backend_key.empty()) {
            VeskSyncEvent e{};
            e.idempotency_key = next_sync_key("salvage", backend_key);
            e.warrior_id = backend_key;
            e.warrior_name = winner != nullptr ? winner->display_name : roll.winner_name;
            e.bone_dust = roll.salvage_dust;
            e.iron = roll.salvage_iron;
            sync_events.push_back(std::move(e));
        }
        const bool queued = !delivered && (winner != nullptr || !key.empty());
        tell_all(roll.winner_name + " salvaged " + item_name + " (Roll " + std::to_string(roll.winner_roll) + ") -> +" +
                 std::to_string(roll.salvage_dust) + " Bone-Dust, +" + std::to_string(roll.salvage_iron) + " Iron" +
                 (queued ? " (queued for delivery)." : "."));
        return;
    }

    std::string ending = ".";
    if (winner == nullptr && key.empty()) {
        // A successful return also sends the view to the eligible players, which is why the winner
        // fields are filled in before this point.
        ending = return_roll_to_corpse(roll) ? " \xE2\x80\x94 winner disconnected; returned to corpse." : ".";
    } else if (try_deliver_or_queue_loot_reward(roll.winner_id, key, roll.item)) {
        if (winner != nullptr) {
            LootNoticeMsg n{};
            n.region_id = winner->region_id;
            n.relic_name = item_name;
            loot_notices.push_back(PlayerLootNotice{roll.winner_id, n});
        }
    } else {
        if (winner != nullptr) {
            queue_system_line(roll.winner_id,
                              "Bag and Vault full \xE2\x80\x94 " + item_name + " queued for delivery when a slot opens.");
        }
        ending = " \xE2\x80\x94 queued for delivery.";
    }
    // Salvage can still turn up here, when its winner had neither a session nor a key and the
    // salvage branch was skipped.
    const char* how = best->vote == LootVote::Need ? "Need" : best->vote == LootVote::Greed ? "Greed" : "Salvage";
    tell_all(roll.winner_name + " won " + item_name + " (" + how + ": " +
             std::to_string(roll.winner_roll) + ")" + ending);
}

// Routes one loot request from a player. It returns false when the request was refused or changed
// nothing, and each accepted action queues a fresh loot view for those who may see the change.
bool RegionManager::handle_loot_action(uint64_t player_id, const LootActionMsg& msg, int64_t now_s) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return false;
    ArenaSim* region = region_sim(s->region_id);
    if (region == nullptr) return false;
    // May be null. Only lookup needs the combatant, so voting and closing the window work without
    // one.
    const CombatantState* me = region->find_player_combatant(player_id);
    // A settling trade can be known by the player id or by the warrior key, so a backed session is
    // checked under both. While it settles, claims are refused, but opening, voting and closing go
    // on.
    const bool blocked = player_has_pending_trade_settle(player_id) ||
                         (s->vesk_backed && !s->warrior_key.empty() && warrior_has_pending_trade_settle(s->warrior_key));
    // Finds the requested container and applies all access rules in one place: living player, same
    // region, time left, eligibility and reach. Open and the claims both depend on it, so a
    // container id sent by a client grants nothing by itself.
    auto lookup = [&]() -> CorpseLootContainer* {
        if (me == nullptr || me->phase == CombatPhase::Shattered || msg.container_id == 0) return nullptr;
        for (CorpseLootContainer& c : loot_containers) {
            if (c.container_id != msg.container_id) continue;
            // Written as a negated comparison so that a lifetime that is not a number is refused
            // along with zero and negative ones.
            if (c.region_id != s->region_id || !(c.lifetime_s > 0.0f) || !is_player_eligible_for_corpse(c, player_id)) {
                return nullptr;
            }
            const Vec3 p = region->combatant_world_pos(*me);
            const float dx = p.x - c.position.x, dy = p.y - c.position.y, dz = p.z - c.position.z;
            // Compares squares and so needs no root: an offset of (3, 1, 1) gives 11 and is in
            // reach, (3, 2, 0) gives 13 and is not.
            return dx * dx + dy * dy + dz * dz <= kContainerReach2 ? &c : nullptr;
        }
        return nullptr;
    };
    // Closes the claimer's window once nothing is left for them, then refreshes all eligible
    // players, because a claim can change what the others see.
    auto after_claim = [&](CorpseLootContainer& c) {
        if (!corpse_has_loot_for(c, player_id) && s->open_loot_container == c.container_id) s->open_loot_container = 0;
        enqueue_loot_roll_sync_for_players(c.eligible);
    };
    switch (msg.action) {
        case LootActionKind::Open: {
            CorpseLootContainer* c = lookup();
            if (c == nullptr) return false;
            if (msg.take_all && !blocked) {
                take_all_from_corpse(*c, player_id, *s, region, now_s);
                s->open_loot_container = corpse_has_loot_for(*c, player_id) ? c->container_id : 0;
                enqueue_loot_roll_sync_for_players(c->eligible);
                return true;
            }
            // With a trade settling, the take-all part is dropped with a message but the window
            // still opens, so the player can look.
            if (msg.take_all) queue_system_line(player_id, kTradeSettlingLine);
            s->open_loot_container = c->container_id;
            enqueue_loot_roll_sync_for_player(player_id);
            return true;
        }
        case LootActionKind::Claim:
        case LootActionKind::TakeAll: {
            if (blocked) {
                queue_system_line(player_id, kTradeSettlingLine);
                return false;
            }
            CorpseLootContainer* c = lookup();
            if (c == nullptr) return false;
            bool claimed = false;
            if (msg.action == LootActionKind::TakeAll) claimed = take_all_from_corpse(*c, player_id, *s, region, now_s);
            else if (msg.slot == kLootClaimGoldSlot) claimed = claim_corpse_gold(*c, player_id, region);
            else claimed = claim_corpse_slot(*c, msg.slot, player_id, *s, region, now_s);
            if (!claimed) return false;
            after_claim(*c);
            return true;
        }
        case LootActionKind::Vote: {
            auto it = std::find_if(loot_rolls.begin(), loot_rolls.end(),
                                   [&](const PartyLootRoll& r) { return r.roll_id == msg.roll_id; });
            // The number is checked against kLootVoteMax before it is used as a choice. A vote is
            // final: a second one from the same player is refused, so the die cannot be cast
            // again.
            if (it == loot_rolls.end() || it->resolved != 0 || !contains_id(it->participants, player_id) ||
                has_voted(*it, player_id) || static_cast<uint8_t>(msg.vote) > kLootVoteMax) {
                return false;
            }
            PartyLootRoll& roll = *it;
            LootRollVoteNet v{};
            v.player_id = player_id;
            v.name = s->display_name;
            v.vote = msg.vote;
            // The die is cast before the vote is added, so the first voter is mixed in with a
            // count of 0 and the second with 1.
            v.roll = msg.vote == LootVote::Pass ? 0 : dice(roll.seed, static_cast<uint8_t>(msg.vote), player_id, roll.votes.size());
            auto o = roll.owned.find(player_id);
            v.already_owned = o != roll.owned.end() && o->second;
            roll.votes.push_back(v);
            if (roll.votes.size() >= roll.participants.size()) {
                // With a trade settling the roll stays undecided and its timer is raised to at
                // least 0.25 s: 0.1 becomes 0.25, while 12 stays 12.
                if (any_roll_participant_pending_trade(roll)) roll.vote_timer_s = std::max(roll.vote_timer_s, kSettleWaitS);
                else resolve_loot_roll(roll, now_s);
            }
            enqueue_loot_roll_sync_for_players(roll.participants);
            return true;
        }
        case LootActionKind::Close:
            s->open_loot_container = 0;
            enqueue_loot_roll_sync_for_player(player_id);
            return true;
    }
    return false;
}

// Builds a full snapshot of what this player may see and queues it. Values are copied at this
// moment, so callers must finish their changes first. The sessions, containers and rolls are only
// read.
void RegionManager::enqueue_loot_roll_sync_for_player(uint64_t player_id) {
    const PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    PlayerLootRollSync out;
    out.player_id = player_id;
    LootRollSyncMsg& m = out.msg;
    if (s->open_loot_container != 0) {
        for (const CorpseLootContainer& c : loot_containers) {
            // The checks are repeated for every view, since a container that was open earlier may
            // have expired or the player may have changed region. In that case the window part is
            // not filled in.
            if (c.container_id != s->open_loot_container || c.region_id != s->region_id || !(c.lifetime_s > 0.0f) ||
                !is_player_eligible_for_corpse(c, player_id)) {
                continue;
            }
            m.window_open = true;
            m.container_id = c.container_id;
            m.title = c.name;
            m.time_left = c.lifetime_s;
            m.gold = c.gold;
            const size_t n_eligible = c.eligible.size();
            for (size_t i = 0; i < c.slots.size() && m.slots.size() < kViewMax; ++i) {
                const CorpseLootSlot& slot = c.slots[i];
                // A slot under a roll is shown through its card, not in the window.
                if (slot.roll_id != 0) continue;
                // A personal slot is left out for those it was not meant for.
                if (slot.personal != 0 && !contains_id(slot.visible_to, player_id)) continue;
                CorpseLootSlotNet e{};
                e.item = slot.item;
                // The index in the container, not in this list. If slot 0 is under a roll, slot 1
                // becomes the first entry but keeps slot_index 1.
                e.slot_index = static_cast<uint8_t>(i);
                e.per_crewmate = slot.personal != 0;
                // A personal slot is marked claimed per player, so one crewmate taking a share
                // does not mark it for the others. A common slot has one flag for all.
                e.claimed = slot.personal != 0 ? contains_id(slot.claimed_by, player_id) : slot.taken != 0;
                if (slot.personal != 0) {
                    for (size_t k = 0; k < n_eligible && k < 8; ++k) {
                        // Bit k stands for the k-th eligible player. The mask has 8 bits, so
                        // players from the ninth on have none.
                        if (contains_id(slot.visible_to, c.eligible[k])) e.crew_mask |= static_cast<uint8_t>(1u << k);
                    }
                } else {
                    // A common slot sets one bit per eligible player: 3 players give (1 << 3) - 1
                    // = 7. From 8 on the mask is simply full.
                    e.crew_mask = n_eligible >= 8 ? 0xFF : static_cast<uint8_t>((1u << n_eligible) - 1);
                }
                m.slots.push_back(e);
            }
            break;
        }
    }
    for (const PartyLootRoll& r : loot_rolls) {
        if (m.rolls.size() >= kViewMax) break;
        // Decided rolls are not filtered out, so their cards keep showing the result while the
        // roll remains in the list.
        if (!contains_id(r.participants, player_id)) continue;
        LootRollCardNet card{};
        card.roll_id = r.roll_id;
        card.item = r.item;
        card.time_left = r.vote_timer_s;
        card.participants = r.participants;
        auto o = r.owned.find(player_id);
        card.already_owned = o != r.owned.end() && o->second;
        card.votes = r.votes;
        card.winner_id = r.winner_id;
        card.winner_name = r.winner_name;
        card.winning_vote = static_cast<LootVote>(r.winner_choice);
        card.winning_roll = r.winner_roll;
        card.salvage_bone_dust = r.salvage_dust;
        card.salvage_iron = r.salvage_iron;
        card.resolved = r.resolved != 0;
        m.rolls.push_back(std::move(card));
    }
    loot_roll_syncs.push_back(std::move(out));
}

// A player named twice gets one view. The list is searched linearly, which suits the size of a
// party.
void RegionManager::enqueue_loot_roll_sync_for_players(const std::vector<uint64_t>& players) {
    std::vector<uint64_t> seen;
    for (uint64_t p : players) {
        if (contains_id(seen, p)) continue;
        seen.push_back(p);
        enqueue_loot_roll_sync_for_player(p);
    }
}

// Hands over the queued views and leaves the queue empty, so a view is not returned by two calls.
std::vector<RegionManager::PlayerLootRollSync> RegionManager::drain_loot_roll_syncs() {
    return std::exchange(loot_roll_syncs, {});
}

}  // namespace tw
