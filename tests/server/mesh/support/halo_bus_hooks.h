// Slows the halo bus's name look-ups, for the tests of a look-up in flight.
#pragma once

#include "server/mesh/halo_bus.h"

#include <cstdint>
#include <mutex>

namespace tw {

inline void set_dns_delay_ms_for_test(MeshHaloBus& bus, uint32_t ms) {
    std::lock_guard<std::mutex> lock(bus.dns_mutex);
    bus.dns_delay_ms = ms;
}

}  // namespace tw
