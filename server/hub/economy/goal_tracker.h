#pragma once
// A player's quest goals: their states, the pinned goals, and the rules by
// which goal events advance steps, finish goals, expire them and unlock the
// goals that wait for them. Every change is reported as a transition in a
// list the caller owns; the caller passes the time in seconds.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/quests/quest_catalog.h"

namespace tw::goals {

// Status of a tracked goal.
constexpr uint8_t kStatusNone = 0;
constexpr uint8_t kStatusStaged = 1;
constexpr uint8_t kStatusActive = 2;
constexpr uint8_t kStatusCompleted = 3;
constexpr uint8_t kStatusExpired = 4;
constexpr uint8_t kStatusReadyToTurnIn = 5;

constexpr size_t kPinnedMax = 5;
constexpr uint8_t kContributorsMax = 8;

// Transition kinds.
constexpr uint8_t kTransitionActivated = 0;
constexpr uint8_t kTransitionProgress = 1;
constexpr uint8_t kTransitionStepDone = 2;
constexpr uint8_t kTransitionInk = 3;
constexpr uint8_t kTransitionMarker = 4;
constexpr uint8_t kTransitionCompleted = 5;
constexpr uint8_t kTransitionUnlocked = 6;
constexpr uint8_t kTransitionReady = 7;

using GoalCatalog = std::unordered_map<uint32_t, GoalDef>;

struct ActiveGoalState {
    uint32_t id = 0;
    uint32_t owner_tag = 0;     // 0 in player trackers
    uint64_t player_id = 0;
    uint8_t status = kStatusNone;
    uint8_t step = 0;           // sequential: current step; mode 1: finished steps; step_count once finished
    uint8_t step_count = 0;
    uint8_t ink_mask = 1;       // ink bits revealed; bit 0 from creation
    uint8_t contributor_count = 0;
    std::array<uint16_t, kGoalStepsMax> progress{};
    std::array<uint64_t, kGoalStepsMax> step_completers{};
    std::array<uint64_t, kContributorsMax> contributors{};
    uint64_t started_at = 0;    // seconds; 0 = never
};

struct GoalEvent {
    uint8_t kind = 0;           // 0 is no event
    uint32_t target_a = 0;
    uint32_t target_b = 0;
    uint16_t count = 0;         // 0 is no event
    uint64_t actor = 0;         // quest actor key of the acting player
    uint8_t has_position = 0;
    Vec3 position{};
};

struct GoalTransition {
    uint8_t kind = 0;
    uint32_t goal_id = 0;
    uint8_t step = 0;
    uint8_t detail = 255;       // the ink bit for kind 3
    uint32_t value = 0;         // the marker for kind 4
    uint64_t actor = 0;
};

using Transitions = std::vector<GoalTransition>;

struct GoalTracker {
    uint32_t owner_tag = 0;     // copied into every goal it starts
    uint64_t player_id = 0;
    std::vector<ActiveGoalState> goals;
    std::vector<uint32_t> pinned;   // at most 5

    ActiveGoalState* find(uint32_t id);
    const ActiveGoalState* find(uint32_t id) const;
    bool tracks(uint32_t id) const { return find(id) != nullptr; }

    // Adds a catalogue goal (staged while a prerequisite is open, else
    // active); promotes a staged one whose prerequisites are now met. False
    // for an unknown id or a goal in another status than staged or active.
    bool activate_or_stage_goal(const GoalCatalog& catalog, uint32_t id, uint64_t now, Transitions* out);
    // False for id 0 and with five pinned; true when already pinned.
    bool pin_goal(uint32_t id);
    bool unpin_goal(uint32_t id);
    // Removes the goal state (later states move up) and its pin.
    bool remove_goal(uint32_t id);

    void ingest_event(const GoalCatalog& catalog, const GoalEvent& e, uint64_t now, Transitions& out);
    bool advance_step(ActiveGoalState& g, const GoalDef& def, uint8_t step, const GoalEvent& e, Transitions& out);
    void unlock_dependent_goals(const GoalCatalog& catalog, uint64_t now, uint64_t actor, Transitions* out);
    void promote_to_active(ActiveGoalState& g, const GoalDef& def, uint64_t now, Transitions* out);
    bool complete_turn_in(uint32_t id, const GoalCatalog* catalog, uint64_t actor, uint64_t now, Transitions* out);
    bool restore_goal_state(const ActiveGoalState& g);
    // Every non-zero prerequisite among the first prerequisite_count is a completed goal here.
    bool prerequisites_met(const GoalDef& def) const;
};

}  // namespace tw::goals

namespace tw {
// The goal heads of the built-in quests, built once on first use.
const goals::GoalCatalog& builtin_quest_goal_catalog();
}  // namespace tw
