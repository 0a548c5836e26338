/*
 * Settles a circuit's on/off flags from its nodes' inputs, values and counters. evaluate_graph
 * sweeps the nodes in index order and writes node_on in place, so a later node sees an earlier
 * one's change within the same pass, and further passes carry changes back to lower indices.
 * reset_run_state clears what a run has built up but keeps the nodes themselves.
 */
#include "server/sim/quests/trigger_circuit.h"

#include <algorithm>

namespace tw::goals {

namespace {

bool is_trigger(uint8_t kind) { return kind >= kNodeTriggerFirst && kind <= kNodeTriggerLast; }

}  // namespace

void TriggerCircuit::evaluate_graph() {
    const int n = std::min<int>(node_count, kCircuitNodesMax);
    if (n == 0) return;
    // A node without inputs is never met, even with require_all, where 0 of 0 would otherwise
    // pass. An input index at or past n reads as off.
    auto inputs_met = [&](const TriggerNode& node) {
        const int count = std::min<int>(node.input_count, kNodeInputsMax);
        if (count == 0) return false;
        int on = 0;
        for (int k = 0; k < count; ++k) {
            const uint8_t in = node.inputs[static_cast<size_t>(k)];
            on += in < n && node_on[in] != 0 ? 1 : 0;
        }
        return node.require_all != 0 ? on == count : on > 0;
    };
    // If node 0 reads node 1 and node 1 reads node 2, a change in node 2 reaches node 0 two passes
    // later. The bound also stops gates in a loop that keep flipping.
    for (int pass = 0; pass < n; ++pass) {
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            const TriggerNode& node = nodes[static_cast<size_t>(i)];
            const bool on = node_on[static_cast<size_t>(i)] != 0;
            const bool latched = node.latch != 0 && on;
            bool next = on;
            if (is_trigger(node.kind)) {
                if (!on && timer_running[static_cast<size_t>(i)] == 0 && inputs_met(node)) {
                    // A delayed trigger stays off here; only its timer starts, and a running timer
                    // is not restarted.
                    if (node.delay_s > kNodeDelayMin_s) {
                        timer_running[static_cast<size_t>(i)] = 1;
                        timer_s[static_cast<size_t>(i)] = node.delay_s;
                        timers_pending = 1;
                    } else {
                        next = true;
                    }
                }
            } else if (node.kind == kNodeThreshold) {
                next = latched || node.threshold <= node_value[static_cast<size_t>(i)];
            } else if (node.kind == kNodeCounter) {
                int sum = 0;
                for (int c = 0; c < kNodeCountersMax; ++c) {
                    if ((node.counter_mask >> c & 1u) != 0) sum += node_counters[static_cast<size_t>(i)][static_cast<size_t>(c)];
                }
                // A count_needed of 0 is taken as 1, so an empty counter stays off.
                next = latched || sum >= std::max<int>(node.count_needed, 1);
            } else if (node.kind == kNodeGate) {
                next = latched || inputs_met(node);
            }
            if (next != on) {
                node_on[static_cast<size_t>(i)] = next ? 1 : 0;
                changed = true;
            }
        }
        if (!changed) break;
    }
}

void TriggerCircuit::reset_run_state() {
    node_on = {};
    timer_running = {};
    timer_s = {};
    node_value = {};
    node_counters = {};
    timers_pending = 0;
}

}  // namespace tw::goals
