#pragma once
// A quest's trigger circuit: a small graph of up to 16 logic nodes that the
// region turns on as things happen. Inputs are set by their owner; triggers
// latch on (after an optional delay); thresholds, counters and gates follow
// their inputs. The owner advances the delay timers and then evaluates.
#include <array>
#include <cstdint>

#include "shared/quests/trigger_nodes.h"

namespace tw::goals {

struct TriggerCircuit {
    uint32_t tag = 0;
    uint8_t node_count = 0;         // 0-16
    uint8_t output_node = kNoNode;
    std::array<TriggerNode, kCircuitNodesMax> nodes{};
    std::array<uint8_t, kCircuitNodesMax> node_on{};
    std::array<uint8_t, kCircuitNodesMax> timer_running{};
    std::array<float, kCircuitNodesMax> timer_s{};
    std::array<float, kCircuitNodesMax> node_value{};
    std::array<std::array<uint8_t, kNodeCountersMax>, kCircuitNodesMax> node_counters{};
    uint8_t timers_pending = 0;

    // Evaluates the nodes in order, pass after pass while a pass changed
    // something, at most node_count passes.
    void evaluate_graph();
    // Runs the delay timers down by dt; a timer that reaches 0 stops and
    // turns its node on. Only while timers_pending is set.
    void advance_timers(float dt);
    // The owner turns a node on: an input at once, a trigger through its
    // delay like an evaluation would. False for an index out of use.
    bool set_node_on(uint8_t index);
    // Clears every node state, timer, value and counter.
    void reset_run_state();
    // True once the output node is on.
    bool output_on() const { return output_node < node_count && node_on[output_node] != 0; }
};

}  // namespace tw::goals
