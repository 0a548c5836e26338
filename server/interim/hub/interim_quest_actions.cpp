// Interim: the quest actions the goal tracker already supports (pin and
// unpin a tracked goal) and the quest sync built from the tracker, until the
// quest services at NPCs are built. Every other quest action is refused.
#include <algorithm>

#include "server/hub/region_manager.h"

namespace tw {

// Each refusal returns before anything is queued, so a sync follows accepted actions only. Id 0 is
// refused at the start because it stands for no goal.
bool RegionManager::handle_quest_action(uint64_t player_id, const QuestActionMsg& msg, int64_t) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || msg.quest_id == 0) return false;
    goals::GoalTracker& t = s->goal_tracker;
    const bool tracked = std::any_of(t.goals.begin(), t.goals.end(),
                                     [&](const goals::GoalState& g) { return g.goal_id == msg.quest_id; });
    const auto action = static_cast<QuestAction>(msg.action);
    if (action == QuestAction::Pin) {
        // Pinning needs a tracked goal, but pinning one twice is accepted and still sends a sync.
        // Unpinning looks only at the pinned list, so an id that is no longer tracked can be
        // removed.
        if (!tracked || !goals::pin_goal(t, msg.quest_id)) return false;
    } else if (action == QuestAction::Unpin) {
        auto it = std::find(t.pinned_goal_ids.begin(), t.pinned_goal_ids.end(), msg.quest_id);
        if (it == t.pinned_goal_ids.end()) return false;
        t.pinned_goal_ids.erase(it);
    } else {
        return false;
    }
    // Both run after the tracker has changed: the first queues the player's quest sync, the second
    // reports to the backend.
    enqueue_quest_sync_for_player(player_id, true);
    emit_quest_state_vesk_sync(*s);
    return true;
}

QuestSyncMsg RegionManager::build_quest_sync(uint64_t player_id) const {
    QuestSyncMsg m;
    const PlayerSession* s = find_session(player_id);
    // Without a session the caller gets a default message, not an error.
    if (s == nullptr) return m;
    const goals::GoalTracker& t = s->goal_tracker;
    for (const goals::GoalState& g : t.goals) {
        if (g.status == kGoalStatusCompleted) {
            if (m.completed.size() < kQuestSyncCompletedMax) m.completed.push_back(g.goal_id);
            continue;
        }
        // Skips instead of breaking, because completed goals further down the list must still
        // reach their own list, which has a separate limit.
        if (m.goals.size() >= kQuestSyncGoalsMax) continue;
        QuestGoalNet n{};
        n.id = g.goal_id;
        n.status = g.status;
        n.step = g.step;
        n.stepCount = std::min<uint8_t>(g.step_count, kQuestStepsMax);
        // The flag is worked out from the pinned ids, which are the one record of what is pinned.
        n.pinned = std::find(t.pinned_goal_ids.begin(), t.pinned_goal_ids.end(), g.goal_id) != t.pinned_goal_ids.end();
        n.inkMask = g.ink_mask;
        n.progress = g.progress;
        m.goals.push_back(n);
    }
    for (uint32_t id : t.pinned_goal_ids) {
        if (m.pinned.size() < kQuestSyncPinnedMax) m.pinned.push_back(id);
    }
    m.npc_id = s->quest_speaker_id;
    m.npc_name = s->quest_speaker_name.substr(0, kQuestNpcNameMax);
    // A shared offer is pending exactly when its quest id is not 0, so clearing the id withdraws
    // it.
    m.share_pending = s->shared_quest_offer != 0;
    m.share_quest_id = s->shared_quest_offer;
    m.share_from = s->shared_quest_offer_from.substr(0, kQuestShareFromMax);
    return m;
}

}  // namespace tw
