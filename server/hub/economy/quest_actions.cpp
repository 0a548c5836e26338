// Quest actions at the hub's quest NPCs: accept, abandon, turn in with its
// rewards, pin and unpin, share with the crew and answer a share, talk; and
// the quest sync that tells the player its goals and the NPC's offers.
#include <algorithm>
#include <cstring>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/backend/sync_json.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

constexpr float kNpcReach2 = 42.25f;  // 6.5 m
constexpr uint16_t kBuiltinItemFloor = 61440;
constexpr const char* kBagFullLine = "Bag and Vault full \xE2\x80\x94 free a slot before turning in";

// The search is bounded by the array, so a name that fills it without a terminator is not read
// past its end. The view points into the combatant and must not outlive it.
std::string_view combatant_name(const CombatantState& c) { return {c.name, strnlen(c.name, sizeof c.name)}; }

// The NPC stands, unshattered and peaceful, within reach of the player and
// under the required name (any name when empty); null otherwise.
const CombatantState* quest_npc_at_hand(const ArenaSim& region, uint64_t player_id, uint64_t npc_id,
                                        std::string_view required) {
    const CombatantState* me = region.find_player_combatant(player_id);
    if (npc_id == 0 || me == nullptr) return nullptr;
    const CombatantState* npc = region.find_combatant(npc_id);
    if (npc == nullptr || !sf::is_ai(*npc) || npc->phase == CombatPhase::Shattered ||
        region.combatant_disposition(npc_id) != 0) {
        return nullptr;
    }
    // Comes after the state checks, so the right name alone is not enough for a shattered or
    // hostile NPC.
    if (!required.empty() && combatant_name(*npc) != required) return nullptr;
    const Vec3 a = region.combatant_world_pos(*me), b = region.combatant_world_pos(*npc);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // Squared distance again: an offset of (6, 2, 1) gives 41 and is in reach, (6, 3, 0) gives 45
    // and is not.
    return dx * dx + dy * dy + dz * dz <= kNpcReach2 ? npc : nullptr;
}

}  // namespace

// Changes to the player's goals follow one order: tracker first, then the record for the backend,
// then the view for the player. Both outputs are taken from the session, so sending them earlier
// would pass on the old state.
bool RegionManager::handle_quest_action(uint64_t player_id, const QuestActionMsg& msg, int64_t now_s) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return false;
    ArenaSim* region = region_sim(s->region_id);
    if (region == nullptr) return false;
    // Without a positive time from the caller, the hub's own clock in whole seconds is used.
    const uint64_t now = static_cast<uint64_t>(now_s > 0 ? now_s : static_cast<int64_t>(hub_clock));
    const uint64_t actor = quest_actor_key(s->warrior_key, player_id);
    goals::GoalTracker& t = s->goal_tracker;
    const goals::GoalCatalog& catalog = builtin_quest_goal_catalog();
    // Once the player has talked to an NPC, accepting or turning in a quest also refreshes that
    // NPC's lists in the view.
    const bool with_npc = s->quest_speaker_id != 0;

    auto npc_at_hand = [&](std::string_view required) { return quest_npc_at_hand(*region, player_id, msg.npc_id, required); };

    switch (static_cast<QuestAction>(msg.action)) {
        case QuestAction::Accept: {
            const QuestDef* q = QuestCatalog::find(msg.quest_id);
            // The order matters: q must be known before its giver's name is read. The NPC must be
            // the quest's own giver and within reach, so knowing a quest id is not enough to
            // accept it.
            if (q == nullptr || t.tracks(msg.quest_id) || npc_at_hand(q->giver_name) == nullptr) return false;
            goals::Transitions changes;
            if (!t.activate_or_stage_goal(catalog, msg.quest_id, now, &changes)) return false;
            // A new quest is pinned at once. The result is not checked, so the quest stays
            // accepted even if the pin is refused. Pinning comes before the backend record so that
            // the record includes it.
            t.pin_goal(msg.quest_id);
            emit_quest_state_vesk_sync(*s);
            enqueue_quest_sync_for_player(player_id, with_npc);
            return true;
        }
        case QuestAction::Abandon: {
            const goals::ActiveGoalState* g = t.find(msg.quest_id);
            // A completed goal stays in the tracker, because the list of completed quests in the
            // player's view is read from there.
            if (g == nullptr || g->status == goals::kStatusCompleted) return false;
            t.remove_goal(msg.quest_id);
            emit_quest_state_vesk_sync(*s);
            enqueue_quest_sync_for_player(player_id, false);
            return true;
        }
        case QuestAction::TurnIn: return turn_in_quest(player_id, *s, *region, msg, now);
        case QuestAction::Pin: {
            const goals::ActiveGoalState* g = t.find(msg.quest_id);
            if (g == nullptr || g->status == goals::kStatusCompleted || g->status == goals::kStatusExpired) return false;
            // The view goes out even when the pin is refused, so the client falls back to the pins
            // that really hold. The backend is told only of a change.
            const bool pinned = t.pin_goal(msg.quest_id);
            if (pinned) emit_quest_state_vesk_sync(*s);
            enqueue_quest_sync_for_player(player_id, false);
            return pinned;
        }
        case QuestAction::Unpin:
            if (!t.unpin_goal(msg.quest_id)) return false;
            emit_quest_state_vesk_sync(*s);
            enqueue_quest_sync_for_player(player_id, false);
            return true;
        case QuestAction::ShareWithCrew: {
            const goals::ActiveGoalState* g = t.find(msg.quest_id);
            // Staged, expired and completed quests cannot be shared; the sharer must be working on
            // the quest or be ready to turn it in.
            if (g == nullptr || (g->status != goals::kStatusActive && g->status != goals::kStatusReadyToTurnIn)) return false;
            auto crew = crews.find(player_crew_id(player_id));
            if (crew == crews.end()) return false;
            bool any = false;
            for (uint64_t m : crew->second.members) {
                if (m == player_id) continue;
                PlayerSession* o = find_session(m);
                // Skips crewmates who are away, in another region or already tracking the quest.
                // One with an open offer is skipped too, because a session holds a single offer
                // and a new one would replace it unanswered.
                if (o == nullptr || o->region_id != s->region_id || o->goal_tracker.tracks(msg.quest_id) ||
                    o->shared_quest_offer != 0) {
                    continue;
                }
                o->shared_quest_offer = msg.quest_id;
                o->shared_quest_offer_from = s->display_name;
                enqueue_quest_sync_for_player(m, false);
                any = true;
            }
            // False when nobody received the offer, even though the player has a crew.
            return any;
        }
        case QuestAction::TalkToNpc: {
            // An empty name accepts any peaceful NPC within reach; the check below then narrows
            // this to the hub's quest NPCs.
            const CombatantState* npc = npc_at_hand("");
            if (npc == nullptr) return false;
            const std::string_view name = combatant_name(*npc);
            if (!is_hub_quest_npc_name(name)) return false;
            goals::GoalEvent e{};
            e.kind = goals::kEventTalk;
            e.target_a = npc_goal_tag_for_name(name);
            e.count = 1;
            e.actor = actor;
            goals::Transitions changes;
            // Talking can itself advance a goal. The backend record is sent only if something
            // changed, so repeated chats cause no extra traffic.
            t.ingest_event(catalog, e, now, changes);
            if (!changes.empty()) emit_quest_state_vesk_sync(*s);
            // Must be stored before the sync, which reads the speaker from the session. The name
            // is copied because the view points into the combatant.
            s->quest_speaker_id = npc->entity_id;
            s->quest_speaker_name = std::string(name);
            enqueue_quest_sync_for_player(player_id, true);
            return true;
        }
        case QuestAction::AcceptShare: {
            const uint32_t offer = s->shared_quest_offer;
            // A quest id of 0 takes whatever offer is open. Another id must match, so a late
            // answer to an earlier offer is refused and leaves the present one in place.
            if (offer == 0 || (msg.quest_id != 0 && msg.quest_id != offer)) return false;
            // The offer is used up before it is examined, so one that can no longer be accepted
            // does not linger and block the next share. The id was copied above for the steps that
            // follow.
            s->shared_quest_offer = 0;
            s->shared_quest_offer_from.clear();
            // The quest may have been accepted elsewhere since the offer was made. The sync
            // removes the prompt on the client even though the answer is false. No NPC needs to be
            // near for a share.
            if (QuestCatalog::find(offer) == nullptr || t.tracks(offer)) {
                enqueue_quest_sync_for_player(player_id, false);
                return false;
            }
            goals::Transitions changes;
            const bool ok = t.activate_or_stage_goal(catalog, offer, now, &changes);
            if (ok) {
                t.pin_goal(offer);
                emit_quest_state_vesk_sync(*s);
            }
            enqueue_quest_sync_for_player(player_id, false);
            return ok;
        }
        case QuestAction::DeclineShare:
            if (s->shared_quest_offer == 0) return false;
            s->shared_quest_offer = 0;
            s->shared_quest_offer_from.clear();
            enqueue_quest_sync_for_player(player_id, false);
            return true;
    }
    return false;
}

// Runs all checks that can refuse before it touches the tracker, then completes the quest and
// pays. A refusal up to that point leaves the quest ready to turn in.
bool RegionManager::turn_in_quest(uint64_t player_id, PlayerSession& session, ArenaSim& region_ref,
                                  const QuestActionMsg& msg, uint64_t now) {
    PlayerSession* s = &session;
    ArenaSim* region = &region_ref;
    goals::GoalTracker& t = s->goal_tracker;
    const goals::GoalCatalog& catalog = builtin_quest_goal_catalog();
    const uint64_t actor = quest_actor_key(s->warrior_key, player_id);
    const bool with_npc = s->quest_speaker_id != 0;
    auto npc_at_hand = [&](std::string_view required) { return quest_npc_at_hand(*region, player_id, msg.npc_id, required); };
    // The reward may go into the intake or the vault, so the turn-in waits until a pending trade
    // has settled.
    if (player_has_pending_trade_settle(player_id) ||
        (!s->warrior_key.empty() && warrior_has_pending_trade_settle(s->warrior_key))) {
        queue_system_line(player_id, kTradeSettlingLine);
        return false;
    }
    const QuestDef* q = QuestCatalog::find(msg.quest_id);
    const goals::ActiveGoalState* g = t.find(msg.quest_id);
    if (q == nullptr || g == nullptr || g->status != goals::kStatusReadyToTurnIn) return false;
    // An empty turn-in name means that the quest goes back to its giver.
    const char* at = q->turnin_name[0] != '\0' ? q->turnin_name : q->giver_name;
    if (npc_at_hand(at) == nullptr) return false;
    if (q->reward_count > 0) {
        // The choice comes from the client and is used as an index next, so it must be below
        // reward_count. Quests without reward choices ignore it.
        if (msg.reward_choice >= q->reward_count) return false;
        const uint16_t d = q->rewards[msg.reward_choice].item_def_id;
        // An id of 0 is a choice without an item and needs no free slot.
        if (d != 0) {
            InventoryItem probe{};
            // A trial decode into a throwaway item: an id that cannot be decoded stops here, while
            // the quest is still open.
            if (!decode_builtin_item_def_id(d, probe)) return false;
            const auto* intake = region->find_player_intake(player_id);
            // A slot of category 0 is a free one. Without an intake there is no room in it, and
            // the vault must be able to take the item.
            const bool intake_room =
                intake != nullptr && std::any_of(intake->begin(), intake->end(),
                                                 [](const InventoryItem& i) { return i.category == 0; });
            if (!intake_room && !(can_mutate_player_vault(*s) && s->vault.size() < kVaultCap)) {
                queue_system_line(player_id, kBagFullLine);
                enqueue_quest_sync_for_player(player_id, with_npc);
                return false;
            }
        }
    }
    goals::Transitions changes;
    // Completion comes before payment: if the tracker refuses, nothing is granted, and the quest
    // state that goes out with the reward already shows the quest as completed.
    if (!t.complete_turn_in(msg.quest_id, &catalog, actor, now, &changes)) return false;
    grant_quest_turnin_rewards(player_id, *s, *q, msg.reward_choice, region);
    enqueue_quest_sync_for_player(player_id, with_npc);
    return true;
}

// Places the item first and touches the wallet afterwards, so a return of false means that no gold
// was paid and no event or notice was queued.
bool RegionManager::grant_quest_turnin_rewards(uint64_t player_id, PlayerSession& s, const QuestDef& quest,
                                               uint8_t choice, ArenaSim* region) {
    std::string item_name;
    bool to_vault = false;
    if (quest.reward_count > 0) {
        if (choice >= quest.reward_count) return false;
        const uint16_t d = quest.rewards[choice].item_def_id;
        if (d != 0) {
            InventoryItem item{};
            if (d <= kBuiltinItemFloor || !decode_builtin_item_def_id(d, item)) return false;
            item.count = 1;
            // The same order as for loot, intake before vault, but without a delivery queue behind
            // them.
            if (region == nullptr || !region->push_player_intake_item(player_id, item)) {
                if (!can_mutate_player_vault(s) || s.vault.size() >= kVaultCap) return false;
                s.vault.push_back(item);
                s.vault_resend = true;
                // Remembered so that the event below carries the vault only when this reward
                // changed it.
                to_vault = true;
            }
            item_name = quest_reward_item_name(d);
        }
    }
    s.wallet_gold += quest.reward_gold;
    // The region keeps its own copy of the wallet, so the new total is set there and not the
    // difference.
    if (region != nullptr) region->set_player_wallet_gold(player_id, s.wallet_gold);
    // Gold, bone dust and the new quest state travel in one event, so the backend receives the
    // reward together with the completion that earned it.
    if (s.vesk_backed && !s.warrior_key.empty()) {
        VeskSyncEvent e{};
        e.idempotency_key = next_sync_key("qturnin", s.warrior_key);
        e.warrior_id = s.warrior_key;
        e.warrior_name = s.display_name;
        e.gold = quest.reward_gold;
        e.bone_dust = quest.reward_bone_dust;
        e.loadout_seq = next_loadout_seq();
        e.quest_state_json = serialize_session_quest_state_json(s);
        if (to_vault && can_mutate_player_vault(s)) e.vault_json = serialize_vault_json(s.vault);
        // A build sync that is still waiting holds older quest and vault data. The new values are
        // copied into it so that it does not carry the old state later. Taking the larger sequence
        // number keeps it from going back: 40 waiting and 41 here gives 41.
        if (s.build_sync_pending) {
            s.pending_build_sync.quest_state_json = e.quest_state_json;
            s.pending_build_sync.loadout_seq = std::max(s.pending_build_sync.loadout_seq, e.loadout_seq);
            if (!e.vault_json.empty()) s.pending_build_sync.vault_json = e.vault_json;
        }
        sync_events.push_back(std::move(e));
    }
    LootNoticeMsg n{};
    n.region_id = s.region_id;
    n.extracted = true;
    n.gold = quest.reward_gold;
    n.bone_dust = quest.reward_bone_dust;
    // Stays empty when the chosen reward has no item.
    n.relic_name = item_name;
    loot_notices.push_back(PlayerLootNotice{player_id, n});
    return true;
}

// Builds the player's whole quest view from the session and queues it. The NPC part is filled in
// only on request and only if a speaker is remembered.
void RegionManager::enqueue_quest_sync_for_player(uint64_t player_id, bool include_npc) {
    const PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    PlayerQuestSync out;
    out.player_id = player_id;
    QuestSyncMsg& m = out.msg;
    const goals::GoalTracker& t = s->goal_tracker;
    auto pinned = [&](uint32_t id) { return std::find(t.pinned.begin(), t.pinned.end(), id) != t.pinned.end(); };
    for (const goals::ActiveGoalState& g : t.goals) {
        // Completed goals go out as bare ids in a list of their own and take no place among the
        // running ones.
        if (g.status == goals::kStatusCompleted) {
            if (m.completed.size() < kQuestSyncCompletedMax) m.completed.push_back(g.id);
            continue;
        }
        // Continues instead of stopping, because completed goals further on must still reach their
        // own list.
        if (m.goals.size() >= kQuestSyncGoalsMax) continue;
        QuestGoalNet n{};
        n.id = g.id;
        n.status = g.status;
        n.step = g.step;
        // Limits the number of steps announced to what the message allows for.
        n.stepCount = std::min<uint8_t>(g.step_count, kQuestStepsMax);
        n.pinned = pinned(g.id);
        n.inkMask = g.ink_mask;
        n.progress = g.progress;
        m.goals.push_back(n);
    }
    for (size_t i = 0; i < t.pinned.size() && i < kQuestSyncPinnedMax; ++i) m.pinned.push_back(t.pinned[i]);
    if (include_npc && s->quest_speaker_id != 0 && !s->quest_speaker_name.empty()) {
        m.npc_id = s->quest_speaker_id;
        m.npc_name = s->quest_speaker_name.substr(0, kQuestNpcNameMax);
        // An offer is listed only if the quest exists, is not tracked yet and has its
        // prerequisites met. Skipped ones do not count toward the cap.
        for (uint32_t id : quest_offers_for_npc(s->quest_speaker_name)) {
            if (m.offers.size() >= kQuestSyncOffersMax) break;
            const QuestDef* q = QuestCatalog::find(id);
            if (t.tracks(id) || q == nullptr || !t.prerequisites_met(q->goal)) continue;
            m.offers.push_back(id);
        }
        for (uint32_t id : quest_turnins_for_npc(s->quest_speaker_name)) {
            if (m.turn_ins.size() >= kQuestSyncTurnInsMax) break;
            const goals::ActiveGoalState* g = t.find(id);
            // Of the quests that end at this NPC, only those the player can hand in right now are
            // listed.
            if (g != nullptr && g->status == goals::kStatusReadyToTurnIn) m.turn_ins.push_back(id);
        }
    }
    // Sent with every view while the offer is open, so the prompt stays until it is accepted,
    // declined or found to be out of date.
    if (s->shared_quest_offer != 0) {
        m.share_pending = true;
        m.share_quest_id = s->shared_quest_offer;
        m.share_from = s->shared_quest_offer_from.substr(0, kQuestShareFromMax);
    }
    quest_syncs.push_back(std::move(out));
}

}  // namespace tw
