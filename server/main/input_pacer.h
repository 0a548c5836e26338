#pragma once
// Client inputs handed to the hub one per player per tick, in the order they
// were sent.
//
// The client predicts its warrior one 1/60 s step per input and, on every
// snapshot, replays the inputs the server has not acknowledged one step
// each. The region steps a warrior once per tick with the latest input it
// was given. Applied the moment they arrive, two inputs that come in between
// the same two ticks (a client frame that ran two input ticks, a bunched
// datagram, a TCP segment carrying both) leave the first unsimulated, and
// the tick after them, finding nothing new, steps the second again: the
// server's warrior is a step off the client's, which the client sees as a
// correction of one step's travel (about 0.1 m at a run) twice a second on
// a quiet loopback link. Paced here, every input gets exactly one tick.
//
// A lane holds its player's first input for one tick unless a second comes
// with it: that one tick of margin absorbs the jitter of the client's frame
// against the server's tick, so later inputs arrive before their tick. A
// tick that finds the lane empty (the client fell behind) steps the last
// input again, as the region always does; the next input then waits one
// tick more, which is the margin growing by itself. A lane deeper than
// `kInputLaneMaxDepth` after its tick's input (a client that caught up after
// a hitch) hands over the surplus at once, the oldest first, so the extra
// latency stays bounded; those inputs then share a tick as they used to.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "shared/protocol/session_messages.h"

namespace tw {

inline constexpr size_t kInputLaneCapacity = 16;  // inputs waiting per player; a fuller lane drops its oldest
inline constexpr size_t kInputLaneMaxDepth = 4;   // inputs left waiting after a tick (about 67 ms)
inline constexpr size_t kInputLanePrimeDepth = 2; // a lane this deep starts at once; shallower waits one tick

struct PacedInput {
    ClientInputMsg msg;
    uint16_t rtt_ms = 0;
};

// Counts of what the pacer did, for the server's report.
struct InputPacerCounts {
    uint64_t released = 0;  // inputs handed to the hub
    uint64_t folded = 0;    // of them, inputs that shared a tick with an earlier one (lane over its depth)
    uint64_t dropped = 0;   // inputs lost to a full lane
};

class InputPacer {
public:
    // Queues one decoded input of an admitted player.
    void push(uint64_t player, const ClientInputMsg& msg, uint16_t rtt_ms);

    // Once per tick, before the hub steps: calls apply(player, input, rtt_ms)
    // for each player's input of this tick (more than one only when the lane
    // is deeper than kInputLaneMaxDepth), oldest first.
    template <typename Apply>
    void release_tick(Apply&& apply) {
        for (auto& [player, lane] : lanes_) {
            if (lane.count == 0) continue;
            if (!lane.started) {
                // The first input waits one tick for company.
                if (lane.count < kInputLanePrimeDepth && !lane.waited) {
                    lane.waited = true;
                    continue;
                }
                lane.started = true;
            }
            size_t n = 1;
            if (lane.count - 1 > kInputLaneMaxDepth) n = lane.count - kInputLaneMaxDepth;
            for (size_t k = 0; k < n; ++k) {
                const PacedInput& in = lane.ring[lane.head];
                lane.head = (lane.head + 1) % kInputLaneCapacity;
                --lane.count;
                ++counts_.released;
                if (k > 0) ++counts_.folded;
                apply(player, in.msg, in.rtt_ms);
            }
        }
    }

    // Drops a departed player's lane and whatever waits in it.
    void forget(uint64_t player) { lanes_.erase(player); }

    const InputPacerCounts& counts() const { return counts_; }

private:
    struct Lane {
        std::array<PacedInput, kInputLaneCapacity> ring{};
        size_t head = 0;
        size_t count = 0;
        bool started = false;  // the lane has handed over its first input
        bool waited = false;   // the first input has waited its tick
    };
    std::unordered_map<uint64_t, Lane> lanes_;
    InputPacerCounts counts_;
};

}  // namespace tw
