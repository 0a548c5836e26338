#pragma once
// The wiring of a quest's trigger circuit: up to 16 logic nodes, each with its
// kind, its inputs and its settings. The quest content carries a circuit in
// this form; the region that runs it adds the run-time state.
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

// A circuit's wiring without its run-time state.
struct TriggerCircuitLayout {
    uint32_t tag = 0;               // copied with the nodes
    uint8_t node_count = 0;         // 0-16; more is cut to 16 when installed
    uint8_t output_node = kNoNode;  // the node whose turning on completes the circuit
    std::array<TriggerNode, kCircuitNodesMax> nodes{};
};

}  // namespace tw::goals
