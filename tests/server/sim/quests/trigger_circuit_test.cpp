/*
 * Builds small trigger circuits by hand, runs evaluate_graph() and checks which nodes end up on.
 * The tests write node_on of an input node directly, then read the result from the nodes fed by it
 * or from output_on(). They cover the rules of each node kind, latching, chains that run with or
 * against the node order, and which fields reset_run_state() clears. Each circuit is local to its
 * test or loop pass, so no latch or counter carries over.
 */
#include <gtest/gtest.h>

#include "server/sim/quests/trigger_circuit.h"

namespace tw::goals {
namespace {

// Copies the list to the front of n.inputs and sets input_count to its length, so the list must
// fit that array. Fields not set here keep the TriggerNode defaults; a test that needs another
// threshold, count or latch sets it afterwards.
TriggerNode node(uint8_t kind, std::initializer_list<uint8_t> inputs, uint8_t require_all = 1) {
    TriggerNode n;
    n.kind = kind;
    n.require_all = require_all;
    n.input_count = static_cast<uint8_t>(inputs.size());
    size_t k = 0;
    for (uint8_t in : inputs) n.inputs[k++] = in;
    return n;
}

TEST(TriggerCircuit, NodeKindsAndInputRules) {
    struct Case {
        const char* name;
        TriggerNode n;
        bool input_on;    // node 0, an input, is on
        float value;      // the node's analogue value
        uint8_t counter;  // its first counter
        bool on;
    };
    TriggerNode threshold = node(kNodeThreshold, {});
    threshold.threshold = 2.5f;
    TriggerNode counter = node(kNodeCounter, {});
    counter.count_needed = 0;  // counts as 1
    const Case cases[] = {
        {"gate, all inputs on", node(kNodeGate, {0}), true, 0.0f, 0, true},
        {"gate, an input off", node(kNodeGate, {0, 2}), true, 0.0f, 0, false},
        {"gate, any of {0, 20}: 20 out of use is ignored", node(kNodeGate, {0, 20}, 0), true, 0.0f, 0, true},
        {"gate, all of {0, 20}: 20 never counts", node(kNodeGate, {0, 20}, 1), true, 0.0f, 0, false},
        {"gate without inputs is never met", node(kNodeGate, {}), true, 0.0f, 0, false},
        {"trigger without delay", node(1, {0}), true, 0.0f, 0, true},
        {"threshold met", threshold, false, 2.5f, 0, true},
        {"threshold short", threshold, false, 2.4f, 0, false},
        {"counter needs max(0, 1)", counter, false, 0.0f, 1, true},
        {"counter at zero", counter, false, 0.0f, 0, false},
        {"kind 8 acts as an input", node(8, {0}), true, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerCircuit t;
        // With ten nodes, input 2 is in use but off, while input 20 lies past the count. The gate
        // cases rely on that difference.
        t.node_count = 10;
        t.nodes[1] = c.n;
        t.node_on[0] = c.input_on ? 1 : 0;
        t.node_value[1] = c.value;
        t.node_counters[1][0] = c.counter;
        t.evaluate_graph();
        EXPECT_EQ(t.node_on[1], c.on ? 1 : 0);
    }
}

TEST(TriggerCircuit, LatchesHoldAndGatesFollow) {
    TriggerCircuit t;
    t.node_count = 3;
    t.nodes[1] = node(1, {0});
    t.nodes[2] = node(kNodeGate, {0});
    // Cleared by hand so that this gate can turn off again; node 1 has the same input and serves
    // as the contrast.
    t.nodes[2].latch = 0;
    t.node_on[0] = 1;
    t.evaluate_graph();
    EXPECT_EQ(t.node_on[1], 1);
    EXPECT_EQ(t.node_on[2], 1);
    t.node_on[0] = 0;
    t.evaluate_graph();
    EXPECT_EQ(t.node_on[1], 1) << "a trigger never turns off";
    EXPECT_EQ(t.node_on[2], 0) << "an unlatched gate follows its input";
}

TEST(TriggerCircuit, AChainSettlesInOneEvaluationInEitherOrder) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "in order");
        TriggerCircuit t;
        t.node_count = 16;
        t.output_node = reverse ? 0 : 15;
        // Node 0 (or 15) is the input; each gate is fed by the one before it.
        for (int i = 1; i < 16; ++i) {
            // In reverse, i = 1 makes node 14 fed by node 15, and i = 15 makes node 0 fed by node
            // 1. The signal then runs against the index order, so a single ascending pass would
            // move it only one node.
            const int at = reverse ? 15 - i : i;
            const int from = reverse ? at + 1 : at - 1;
            t.nodes[static_cast<size_t>(at)] = node(kNodeGate, {static_cast<uint8_t>(from)});
        }
        t.node_on[reverse ? 15 : 0] = 1;
        t.evaluate_graph();
        EXPECT_TRUE(t.output_on());
    }
}

TEST(TriggerCircuit, NoNodesNoEvaluationAndAResetClearsTheRunState) {
    TriggerCircuit t;
    t.nodes[0] = node(kNodeGate, {});
    t.evaluate_graph();
    EXPECT_EQ(t.node_on[0], 0);
    t.node_count = 1;
    t.node_on[0] = 1;
    t.timers_pending = 1;
    // A counter other than the first, so the reset has to reach further than entry 0 of the node's
    // counters.
    t.node_counters[0][2] = 4;
    t.reset_run_state();
    EXPECT_EQ(t.node_on[0], 0);
    EXPECT_EQ(t.timers_pending, 0);
    EXPECT_EQ(t.node_counters[0][2], 0);
    EXPECT_EQ(t.node_count, 1) << "the nodes stay";
}

}  // namespace
}  // namespace tw::goals
