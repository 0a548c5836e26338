#pragma once
// A quest's trigger circuit: a small graph of up to 16 logic nodes that the
// region turns on as things happen. Inputs are set by their owner; triggers
// latch on (after an optional delay); thresholds, counters and gates follow
// their inputs. The region owns the delay timers and turns nodes on.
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
    // Clears every node state, timer, value and counter.
    void reset_run_state();
    // True once the output node is on.
    bool output_on() const { return output_node < node_count && node_on[output_node] != 0; }
};

}  // namespace tw::goals
