// Interim: the few services of the client session (network poll, hello,
// the jitter buffer's record) that the shell calls, until the session
// library takes them over. The poll services the ENet host so that the
// connection's events are drained and the connect event is seen; it
// decodes no message.
#pragma once

#include "shared/protocol/world_snapshot.h"

namespace tw {

struct TimedSnapshot {
    double receive_time_s = 0.0;
    WorldSnapshotMsg snapshot;
};

// Services the ENet host once (zero timeout): a connect event sets
// `connected`, a disconnect clears it; received packets are dropped.
void poll_network(double dt);

}  // namespace tw
