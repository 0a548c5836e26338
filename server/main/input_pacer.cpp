#include "server/main/input_pacer.h"

namespace tw {

void InputPacer::push(uint64_t player, const ClientInputMsg& msg, uint16_t rtt_ms) {
    Lane& lane = lanes_[player];
    if (lane.count == kInputLaneCapacity) {
        // A flood between two ticks: the oldest goes, as a newer input would
        // have overwritten it in the region anyway.
        lane.head = (lane.head + 1) % kInputLaneCapacity;
        --lane.count;
        ++counts_.dropped;
    }
    PacedInput& slot = lane.ring[(lane.head + lane.count) % kInputLaneCapacity];
    slot.msg = msg;
    slot.rtt_ms = rtt_ms;
    ++lane.count;
}

}  // namespace tw
