// Holds a network thread: while held, it takes nothing from the hand-off, so
// a test can pile up what the ticks queue.
#pragma once

#include "server/main/enet_thread.h"
#include "server/main/ws_thread.h"

#include <mutex>

namespace tw {

struct NetThreadHold {
    template <class Thread>
    static void set(Thread& t, bool hold) {
        {
            std::lock_guard<std::mutex> lock(t.mutex_);
            t.hold_ = hold;
        }
        t.wake();
    }
};

inline void hold_for_test(EnetThread& t, bool hold) { NetThreadHold::set(t, hold); }
inline void hold_for_test(WsThread& t, bool hold) { NetThreadHold::set(t, hold); }

}  // namespace tw
