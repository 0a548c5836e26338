#pragma once
// A quest's trigger circuit: a small graph of up to 16 logic nodes that the
// region turns on as things happen. Inputs are set by their owner; triggers
// latch on (after an optional delay); thresholds, counters and gates follow
// their inputs. The owner advances the delay timers and then evaluates.
#include <array>
#include <cstdint>

namespace tw::goals {

inline constexpr int kCircuitNodesMax = 16;
inline constexpr int kNodeInputsMax = 4;
inline constexpr int kNodeCountersMax = 4;
inline constexpr uint8_t kNoNode = 0xFF;

// Node kinds. Kinds 8 and above behave as inputs.
inline constexpr uint8_t kNodeInput = 0;
inline constexpr uint8_t kNodeTriggerFirst = 1;
inline constexpr uint8_t kNodeTriggerLast = 4;
inline constexpr uint8_t kNodeThreshold = 5;
inline constexpr uint8_t kNodeCounter = 6;
inline constexpr uint8_t kNodeGate = 7;

// A delay at or below this starts no timer.
inline constexpr float kNodeDelayMin_s = 0.0001f;

struct TriggerNode {
    uint8_t kind = kNodeInput;
    uint8_t require_all = 1;        // 1: all inputs must be on; 0: any
    uint8_t latch = 1;              // kinds 5-7: once on, stays on
    uint8_t input_count = 0;        // 0-4
    std::array<uint8_t, kNodeInputsMax> inputs{kNoNode, kNoNode, kNoNode, kNoNode};
    float threshold = 0.0f;         // kind 5
    float delay_s = 0.0f;           // kinds 1-4
    uint8_t count_needed = 1;       // kind 6; 0 counts as 1
    uint8_t counter_mask = 1;       // kind 6: bits 0-3 choose the summed counters
};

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
