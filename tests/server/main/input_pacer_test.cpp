#include "server/main/input_pacer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "server/main/client_dispatch.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

ClientInputMsg input(uint32_t seq) {
    ClientInputMsg m{};
    m.seq = seq;
    return m;
}

// The inputs waiting in a player's lane: what a copy of the pacer hands over
// for that player, tick after tick, until nothing is left (a lane hands over
// at least one a tick once its first has waited its tick).
size_t waiting(const InputPacer& pacer, uint64_t player) {
    InputPacer copy = pacer;
    size_t n = 0;
    for (size_t tick = 0; tick < kInputLaneCapacity + 2; ++tick)
        copy.release_tick([&](uint64_t p, const ClientInputMsg&, uint16_t) { n += p == player ? 1 : 0; });
    return n;
}

// The sequence numbers each tick hands over, for inputs arriving in the
// given counts before each tick (sequence numbers rise from 1).
std::vector<std::vector<uint32_t>> release_pattern(const std::vector<int>& arrivals) {
    InputPacer pacer;
    uint32_t next = 1;
    std::vector<std::vector<uint32_t>> ticks;
    for (const int n : arrivals) {
        for (int k = 0; k < n; ++k) pacer.push(7, input(next++), 20);
        std::vector<uint32_t> got;
        pacer.release_tick([&](uint64_t player, const ClientInputMsg& m, uint16_t rtt) {
            EXPECT_EQ(player, 7u);
            EXPECT_EQ(rtt, 20u);
            got.push_back(m.seq);
        });
        ticks.push_back(got);
    }
    return ticks;
}

TEST(InputPacer, HandsOverOneInputPerTickInSendOrder) {
    using Ticks = std::vector<std::vector<uint32_t>>;
    struct Case {
        const char* name;
        std::vector<int> arrivals;  // inputs arriving before each tick
        Ticks want;                 // sequence numbers handed over at each tick
    };
    const Case cases[] = {
        {"steady: the first input waits one tick, then one a tick", {1, 1, 1, 1}, {{}, {1}, {2}, {3}}},
        {"two at once start at once", {2, 1, 1}, {{1}, {2}, {3}}},
        {"a client frame with two ticks, then one without: still one a tick",
         {1, 2, 0, 1, 2, 0, 1}, {{}, {1}, {2}, {3}, {4}, {5}, {6}}},
        {"a late input: the tick without one hands over nothing, the margin grows",
         {2, 1, 0, 0, 2, 1, 1}, {{1}, {2}, {3}, {}, {4}, {5}, {6}}},
        {"a backlog deeper than the cap shares one tick, oldest first",
         {2, 0, 7, 1}, {{1}, {2}, {3, 4, 5}, {6}}},
    };
    for (const Case& c : cases) EXPECT_EQ(release_pattern(c.arrivals), c.want) << c.name;
}

TEST(InputPacer, AFullLaneDropsItsOldestAndAForgottenPlayerHandsOverNothing) {
    InputPacer pacer;
    for (uint32_t s = 1; s <= kInputLaneCapacity + 2; ++s) pacer.push(3, input(s), 0);
    EXPECT_EQ(waiting(pacer, 3), kInputLaneCapacity);
    EXPECT_EQ(pacer.counts().dropped, 2u);
    std::vector<uint32_t> got;
    pacer.release_tick([&](uint64_t, const ClientInputMsg& m, uint16_t) { got.push_back(m.seq); });
    // Inputs 1 and 2 are gone; 3 leads, and the lane is cut to its depth.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 3u);
    EXPECT_EQ(waiting(pacer, 3), kInputLaneMaxDepth);
    EXPECT_EQ(pacer.counts().folded, got.size() - 1);
    pacer.push(4, input(1), 0);
    pacer.push(4, input(2), 0);
    pacer.forget(4);
    pacer.forget(3);
    int calls = 0;
    pacer.release_tick([&](uint64_t, const ClientInputMsg&, uint16_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// The server's warrior, against the input each tick acknowledged, over a
// run of ticks: the client replays from exactly these pairs, one step per
// input, so two runs agree for the client when every acknowledged input
// leaves the warrior in the same place.
using AckedPositions = std::map<uint32_t, Vec3>;

// Walks a warrior through a real hub for `arrivals.size()` ticks: before
// tick k, arrivals[k] inputs are dispatched (turning and toggling sprint, so
// that a dropped or repeated input moves it elsewhere), through the pacer or
// straight to the hub.
AckedPositions walk_through_hub(const std::vector<int>& arrivals, bool paced) {
    RegionManager hub(0);
    const WelcomeMsg w = hub.add_player(1, 1, nullptr, true);
    EXPECT_NE(w.skeleton_id, 0u);
    InputPacer pacer;
    AckedPositions out;
    uint32_t seq = 1;
    for (const int n : arrivals) {
        for (int k = 0; k < n; ++k, ++seq) {
            ClientInputMsg m{};
            m.region_id = w.region_id;
            m.arrival_count = w.arrival_count;
            m.seq = seq;
            m.move_forward = 1.0f;
            m.move_right = (seq / 9) % 2 == 0 ? 0.0f : 1.0f;
            m.yaw = 0.05f * static_cast<float>(seq % 40);
            m.buttons = (seq / 7) % 2 == 0 ? kButtonSprint : 0;
            const std::vector<uint8_t> bytes = serialize_input(m);
            DispatchReplies replies;
            if (paced) replies.input_pacer = &pacer;
            dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 10, 0, replies);
        }
        pacer.release_tick([&](uint64_t player, const ClientInputMsg& m, uint16_t rtt) {
            hub.apply_player_input(player, m);
            hub.set_player_ping(player, rtt);
        });
        hub.step(0);
        const WorldSnapshotMsg snap = hub.build_snapshot(1, 64);
        for (const CombatantState& c : snap.combatants) {
            if (c.entity_id == w.skeleton_id && snap.ack_input_seq != 0) out[snap.ack_input_seq] = c.pos;
        }
    }
    return out;
}

// The loopback fault: a client whose frames now and then run two input ticks
// (and the next frame none) delivers two inputs between one pair of server
// ticks. Paced, the server steps each input once, exactly as a one-input-a-tick
// link does; handed over at arrival, the first of the pair is never stepped
// and the second is stepped twice, and the warrior ends up elsewhere for the
// same acknowledged input.
TEST(InputPacer, BunchedInputsLeaveTheWarriorWhereOneInputATickDoes) {
    // The paced lane holds its first input one tick, so the reference starts a tick later too.
    std::vector<int> steady(72, 1);
    steady.front() = 0;
    std::vector<int> bunched;
    for (int k = 0; k < 12; ++k) {
        for (const int n : {1, 1, 1, 2, 0, 1}) bunched.push_back(n);
    }
    const AckedPositions reference = walk_through_hub(steady, false);
    const AckedPositions paced = walk_through_hub(bunched, true);
    const AckedPositions unpaced = walk_through_hub(bunched, false);
    ASSERT_GT(paced.size(), 60u);
    size_t compared = 0;
    for (const auto& [ack, pos] : paced) {
        const auto it = reference.find(ack);
        if (it == reference.end()) continue;
        ++compared;
        EXPECT_EQ(pos.x, it->second.x) << "input " << ack;
        EXPECT_EQ(pos.y, it->second.y) << "input " << ack;
        EXPECT_EQ(pos.z, it->second.z) << "input " << ack;
    }
    EXPECT_GT(compared, 60u);
    // Without the pacer the same arrivals move the warrior off the reference.
    size_t off = 0;
    for (const auto& [ack, pos] : unpaced) {
        const auto it = reference.find(ack);
        if (it != reference.end() && (pos.x != it->second.x || pos.z != it->second.z)) ++off;
    }
    EXPECT_GT(off, 10u);
}

// Through the dispatcher with a pacer, an input waits for its tick: the hub
// has not counted it until the pacer hands it over.
TEST(InputPacer, DispatchedInputsReachTheHubOnlyAtTheirTick) {
    RegionManager hub(0);
    const WelcomeMsg w = hub.add_player(1, 1, nullptr, true);
    InputPacer pacer;
    for (uint32_t s = 1; s <= 2; ++s) {
        ClientInputMsg m{};
        m.region_id = w.region_id;
        m.arrival_count = w.arrival_count;
        m.seq = s;
        const std::vector<uint8_t> bytes = serialize_input(m);
        DispatchReplies replies;
        replies.input_pacer = &pacer;
        EXPECT_TRUE(dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 0, 0, replies).handled());
    }
    EXPECT_EQ(hub.accepted_inputs, 0u);
    EXPECT_EQ(waiting(pacer, 1), 2u);
    pacer.release_tick([&](uint64_t player, const ClientInputMsg& m, uint16_t) { hub.apply_player_input(player, m); });
    EXPECT_EQ(hub.accepted_inputs, 1u);
    EXPECT_EQ(waiting(pacer, 1), 1u);
}

}  // namespace
}  // namespace tw
