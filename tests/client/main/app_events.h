// Synthetic window events for the client's event-routing tests.
#pragma once

#include "client/platform/app.h"

namespace tw::test_events {

inline app::Event key(app::EventType t, int32_t code) {
    app::Event e;
    e.type = t;
    e.key_code = code;
    return e;
}

}  // namespace tw::test_events
