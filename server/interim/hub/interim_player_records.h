#pragma once
// Records of the player services and the goal system
// that a player session holds by value. Only the shape the session needs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/sim/interim_islands.h"  // BoundOssuaryEntry
#include "server/sim/loadout/loadout_builds.h"   // VanityLoadout
#include "server/sync/sync_event.h"      // VeskSyncEvent

namespace tw {

namespace goals {

// Interim: one tracked goal, until the goal system defines it.
struct GoalState {
    uint32_t goal_id = 0;
    uint8_t status = 0;        // 1 staged, 2 active, 3 completed, 5 ready to turn in
    uint8_t step = 0;
    uint8_t step_count = 0;
    uint8_t ink_mask = 1;
    uint8_t count = 0;
    std::array<uint16_t, 8> progress{};  // per step, the first step_count in use
    std::vector<uint64_t> subject_keys;  // at most 8
};

// Interim: the player's goal list and pinned goal ids, until the goal system defines them.
struct GoalTracker {
    std::vector<GoalState> goals;
    std::vector<uint32_t> pinned_goal_ids;  // at most 5
};

// Interim: activate_or_stage_goal over the built-in catalogue (goal 1, one
// step, no prerequisites): an untracked goal is appended active; a staged one
// is promoted; an active one answers true; any other status or id false.
bool activate_or_stage_goal(GoalTracker& t, uint32_t goal_id);
// pin_goal: false for 0 or with five pinned; true when pinned (already or now).
bool pin_goal(GoalTracker& t, uint32_t goal_id);
// Interim: restore_goal_state puts a stored goal back, replacing one of the same id.
void restore_goal_state(GoalTracker& t, const GoalState& g);

}  // namespace goals
}  // namespace tw
