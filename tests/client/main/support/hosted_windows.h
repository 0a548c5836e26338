// Marks a hosted window drawn or not, for the tests of the refusal of an
// undrawn one.
#pragma once

#include "client/main/input_routing.h"

#include <cstddef>

namespace tw {

inline void set_hosted_window_drawn_for_test(HostedWindow w, bool drawn) {
    input_routing_detail::g_hosted_windows[static_cast<size_t>(w) % kHostedWindowCount].drawn = drawn;
}

}  // namespace tw
