// Interim forms of the goal tracker operations the hub calls (see
// interim_player_records.h), until the goal system is built.
#include <algorithm>

#include "server/interim/hub/interim_player_records.h"

namespace tw::goals {

namespace {
constexpr uint32_t kStarterGoal = 1;
constexpr size_t kPinnedMax = 5;
}  // namespace

bool activate_or_stage_goal(GoalTracker& t, uint32_t goal_id) {
    if (goal_id != kStarterGoal) return false;  // the interim catalogue holds goal 1 only
    for (GoalState& g : t.goals) {
        if (g.goal_id != goal_id) continue;
        if (g.status == 1) g.status = 2;
        return g.status == 2;
    }
    GoalState g{};
    g.goal_id = goal_id;
    g.status = 2;
    g.step_count = 1;
    t.goals.push_back(g);
    return true;
}

bool pin_goal(GoalTracker& t, uint32_t goal_id) {
    if (goal_id == 0) return false;
    if (std::find(t.pinned_goal_ids.begin(), t.pinned_goal_ids.end(), goal_id) != t.pinned_goal_ids.end()) return true;
    if (t.pinned_goal_ids.size() >= kPinnedMax) return false;
    t.pinned_goal_ids.push_back(goal_id);
    return true;
}

void restore_goal_state(GoalTracker& t, const GoalState& g) {
    for (GoalState& have : t.goals) {
        if (have.goal_id == g.goal_id) {
            have = g;
            return;
        }
    }
    t.goals.push_back(g);
}

}  // namespace tw::goals
