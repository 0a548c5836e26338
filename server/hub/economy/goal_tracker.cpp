/*
 * Turns gameplay events into progress on a player's goals and releases the goals that wait on
 * them. A goal enters staged or active, and events then advance the active ones step by step. It
 * ends completed, or waits as ready until it is turned in. Either way of completing runs the
 * unlock pass, which promotes staged goals whose prerequisites are all completed. The states live
 * by value in one vector, so pointers from a lookup hold only until a goal is added or removed.
 */
#include "server/hub/economy/goal_tracker.h"

#include <algorithm>

namespace tw {

const goals::GoalCatalog& builtin_quest_goal_catalog() {
    static const goals::GoalCatalog catalog = [] {
        goals::GoalCatalog c;
        for (const QuestDef& q : builtin_quest_catalog_defs()) {
            const goals::GoalDef& g = q.goal;
            // Step counts are used later as loop bounds over fixed arrays, so a definition outside
            // the range is left out here. Id 0 means no goal.
            if (g.id == 0 || g.step_count < 1 || g.step_count > goals::kGoalStepsMax) continue;
            if (g.prerequisite_count > goals::kGoalPrerequisitesMax) continue;
            // If two quests share a goal id, the later one replaces the earlier.
            c[g.id] = g;
        }
        return c;
    }();
    return catalog;
}

namespace goals {

namespace {

const GoalDef* lookup(const GoalCatalog& c, uint32_t id) {
    auto it = c.find(id);
    return it == c.end() ? nullptr : &it->second;
}

// A requirement of 0 counts as 1, so a step always takes at least one matching event.
uint16_t needed(const GoalStep& s) { return std::max<uint16_t>(s.required, 1); }

void add_contributor(ActiveGoalState& g, uint64_t actor) {
    // Actor 0 is not recorded, and once the list is full new actors are dropped while their
    // progress still counts.
    if (actor == 0 || g.contributor_count >= kContributorsMax) return;
    for (uint8_t i = 0; i < g.contributor_count; ++i) {
        if (g.contributors[i] == actor) return;
    }
    g.contributors[g.contributor_count++] = actor;
}

bool step_matches(const GoalStep& s, const GoalEvent& e) {
    if (s.kind != e.kind) return false;
    // A target of 0 in the step accepts any target in the event.
    if (s.target_a != 0 && s.target_a != e.target_a) return false;
    if (s.target_b != 0 && s.target_b != e.target_b) return false;
    // The distance is tested only if the event carries a position; without one, kind and targets
    // decide.
    if (s.kind == kEventPlaceReached && s.radius > 0.0f && e.has_position != 0) {
        const float dx = e.position.x - s.position.x;
        const float dy = e.position.y - s.position.y;
        const float dz = e.position.z - s.position.z;
        // Squares are compared to avoid a root, and the edge is inside: with radius 5, an offset
        // of (3, 4, 0) gives 25 > 25, which is false, so the step matches.
        if (dx * dx + dy * dy + dz * dz > s.radius * s.radius) return false;
    }
    return true;
}

void push(Transitions* out, uint8_t kind, uint32_t id, uint8_t step, uint8_t detail, uint32_t value, uint64_t actor) {
    if (out != nullptr) out->push_back(GoalTransition{kind, id, step, detail, value, actor});
}

}  // namespace

ActiveGoalState* GoalTracker::find(uint32_t id) {
    for (ActiveGoalState& g : goals) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

const ActiveGoalState* GoalTracker::find(uint32_t id) const {
    for (const ActiveGoalState& g : goals) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

bool GoalTracker::prerequisites_met(const GoalDef& def) const {
    const uint8_t n = std::min<uint8_t>(def.prerequisite_count, kGoalPrerequisitesMax);
    for (uint8_t i = 0; i < n; ++i) {
        const uint32_t pre = def.prerequisites[i];
        if (pre == 0) continue;
        const ActiveGoalState* g = find(pre);
        // A prerequisite that was never added, or was removed, counts as unmet just like an
        // unfinished one.
        if (g == nullptr || g->status != kStatusCompleted) return false;
    }
    return true;
}

bool GoalTracker::activate_or_stage_goal(const GoalCatalog& catalog, uint32_t id, uint64_t now, Transitions* out) {
    const GoalDef* def = lookup(catalog, id);
    if (def == nullptr) return false;
    if (ActiveGoalState* g = find(id)) {
        if (g->status == kStatusStaged) {
            // This path does not copy the prerequisites' contributors or report an unlock, unlike
            // unlock_dependent_goals.
            if (prerequisites_met(*def)) promote_to_active(*g, *def, now, out);
            return true;
        }
        return g->status == kStatusActive;
    }
    ActiveGoalState g{};
    g.id = id;
    g.owner_tag = owner_tag;
    g.player_id = player_id;
    g.step_count = def->step_count;
    goals.push_back(g);
    // Taken after the push, because growing the vector may move every state.
    ActiveGoalState& added = goals.back();
    if (prerequisites_met(*def)) promote_to_active(added, *def, now, out);
    else added.status = kStatusStaged;
    return true;
}

// The id need not belong to a tracked goal.
bool GoalTracker::pin_goal(uint32_t id) {
    if (id == 0) return false;
    if (std::find(pinned.begin(), pinned.end(), id) != pinned.end()) return true;
    if (pinned.size() >= kPinnedMax) return false;
    pinned.push_back(id);
    return true;
}

bool GoalTracker::unpin_goal(uint32_t id) {
    auto it = std::find(pinned.begin(), pinned.end(), id);
    if (it == pinned.end()) return false;
    pinned.erase(it);
    return true;
}

bool GoalTracker::remove_goal(uint32_t id) {
    auto it = std::find_if(goals.begin(), goals.end(), [&](const ActiveGoalState& g) { return g.id == id; });
    if (it == goals.end()) return false;
    std::erase(pinned, id);
    goals.erase(it);
    return true;
}

void GoalTracker::ingest_event(const GoalCatalog& catalog, const GoalEvent& e, uint64_t now, Transitions& out) {
    if (e.kind == 0 || e.count == 0) return;
    bool any_completed = false;
    for (ActiveGoalState& g : goals) {
        if (g.status != kStatusActive) continue;
        const GoalDef* def = lookup(catalog, g.id);
        if (def == nullptr) continue;
        // Expiry is noticed only when an event arrives, and the last second still counts: started
        // at 100 with a limit of 60, an event at 160 advances the goal and one at 161 expires it.
        if (def->time_limit_s != 0 && g.started_at != 0 && g.started_at + def->time_limit_s < now) {
            g.status = kStatusExpired;
            continue;
        }
        const uint8_t count = std::min<uint8_t>(g.step_count, kGoalStepsMax);
        if (def->mode == kGoalModeSequential) {
            // One event feeds at most one sequential step, and any surplus count is not carried
            // into the next.
            if (g.step < count && step_matches(def->steps[g.step], e)) {
                any_completed |= advance_step(g, *def, g.step, e, out);
            }
            continue;
        }
        for (uint8_t j = 0; j < count; ++j) {
            // Finished steps are skipped, so their completer and transitions are not produced
            // twice.
            if (g.progress[j] >= needed(def->steps[j]) || !step_matches(def->steps[j], e)) continue;
            // Only a completion ends the look at this goal's steps: a goal that
            // has just become ready to turn in still counts the event on its
            // other matching steps.
            if (advance_step(g, *def, j, e, out)) {
                any_completed = true;
                break;
            }
        }
    }
    // Unlocking waits until the loop ends, so a goal released by this event does not also count
    // it.
    if (any_completed) unlock_dependent_goals(catalog, now, e.actor, &out);
}

// Returns true only when the goal is completed. Becoming ready to turn in returns false, since
// dependents must wait for the turn-in.
bool GoalTracker::advance_step(ActiveGoalState& g, const GoalDef& def, uint8_t j, const GoalEvent& e,
                               Transitions& out) {
    const uint16_t m = needed(def.steps[j]);
    // The sum is made in 32 bits so it cannot wrap, then capped: progress 2 plus count 5 with 3
    // needed stores 3.
    g.progress[j] = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{g.progress[j]} + e.count, m));
    add_contributor(g, e.actor);
    if (g.progress[j] < m) {
        push(&out, kTransitionProgress, g.id, j, 255, 0, e.actor);
        return false;
    }
    g.step_completers[j] = e.actor;
    push(&out, kTransitionStepDone, g.id, j, 255, 0, e.actor);
    const uint8_t ink = def.steps[j].ink_bit;
    // Only bits 0 to 7 fit the mask, and a bit already set is not reported again: mask 1 with ink
    // bit 2 becomes 5.
    if (ink < 8 && (g.ink_mask & (1u << ink)) == 0) {
        g.ink_mask = static_cast<uint8_t>(g.ink_mask | (1u << ink));
        push(&out, kTransitionInk, g.id, j, ink, 0, e.actor);
    }
    const uint8_t count = std::min<uint8_t>(g.step_count, kGoalStepsMax);
    if (def.mode == kGoalModeSequential) {
        ++g.step;
        if (g.step < count) {
            if (def.steps[g.step].marker != 0) push(&out, kTransitionMarker, g.id, g.step, 255, def.steps[g.step].marker, e.actor);
            return false;
        }
    } else if (def.mode == kGoalModeAnyStep) {
        g.step = g.step_count;
    } else {
        // Steps may finish in any order here, so the finished ones are recounted from progress:
        // with 3 steps and the first and last done, step becomes 2 and the goal stays active.
        uint8_t done = 0;
        for (uint8_t k = 0; k < count; ++k) done += g.progress[k] >= needed(def.steps[k]) ? 1 : 0;
        g.step = done;
        if (done < count) return false;
    }
    if (def.has_turn_in == 1) {
        g.status = kStatusReadyToTurnIn;
        push(&out, kTransitionReady, g.id, j, 255, 0, e.actor);
        return false;
    }
    g.status = kStatusCompleted;
    push(&out, kTransitionCompleted, g.id, j, 255, 0, e.actor);
    return true;
}

// One pass is enough, because promotion makes a goal active, not completed, and so cannot meet
// another goal's prerequisite.
void GoalTracker::unlock_dependent_goals(const GoalCatalog& catalog, uint64_t now, uint64_t actor, Transitions* out) {
    for (ActiveGoalState& g : goals) {
        if (g.status != kStatusStaged) continue;
        const GoalDef* def = lookup(catalog, g.id);
        if (def == nullptr || !prerequisites_met(*def)) continue;
        const uint8_t n = std::min<uint8_t>(def->prerequisite_count, kGoalPrerequisitesMax);
        for (uint8_t i = 0; i < n; ++i) {
            const ActiveGoalState* pre = def->prerequisites[i] != 0 ? find(def->prerequisites[i]) : nullptr;
            if (pre == nullptr) continue;
            // Those who helped with the prerequisites are credited on the unlocked goal too, up to
            // the contributor limit.
            for (uint8_t k = 0; k < pre->contributor_count; ++k) add_contributor(g, pre->contributors[k]);
        }
        if (out != nullptr) {
            push(out, kTransitionUnlocked, g.id, 0, 255, 0, actor);
            promote_to_active(g, *def, now, out);
        } else {
            g.status = kStatusActive;
            g.step = 0;
            g.started_at = now;
        }
    }
}

void GoalTracker::promote_to_active(ActiveGoalState& g, const GoalDef& def, uint64_t now, Transitions* out) {
    g.status = kStatusActive;
    g.step = 0;
    // The time limit runs from activation, so time spent staged does not use it up.
    g.started_at = now;
    if (out == nullptr) return;
    push(out, kTransitionActivated, g.id, 0, 255, 0, 0);
    if (def.start_marker != 0) push(out, kTransitionMarker, g.id, 0, 255, def.start_marker, 0);
    if (def.step_count >= 1 && def.steps[0].marker != 0) push(out, kTransitionMarker, g.id, 0, 255, def.steps[0].marker, 0);
}

bool GoalTracker::complete_turn_in(uint32_t id, const GoalCatalog* catalog, uint64_t actor, uint64_t now,
                                   Transitions* out) {
    ActiveGoalState* g = find(id);
    if (g == nullptr || g->status != kStatusReadyToTurnIn) return false;
    g->status = kStatusCompleted;
    g->step = g->step_count;
    add_contributor(*g, actor);
    unpin_goal(id);
    push(out, kTransitionCompleted, id, g->step_count, 255, 0, actor);
    // Without a catalogue, dependents stay staged until a later unlock pass or activation call
    // promotes them.
    if (catalog != nullptr) unlock_dependent_goals(*catalog, now, actor, out);
    return true;
}

// Overwrites a state with the same id or adds a new one, keeping ids unique. It reports no
// transitions and unlocks nothing.
bool GoalTracker::restore_goal_state(const ActiveGoalState& g) {
    if (g.id == 0 || g.step_count < 1 || g.step_count > kGoalStepsMax) return false;
    if (ActiveGoalState* have = find(g.id)) *have = g;
    else goals.push_back(g);
    return true;
}

}  // namespace goals
}  // namespace tw
