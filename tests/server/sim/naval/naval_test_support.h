#pragma once
// Helpers of the ship tests: the open ocean and a place far from safe water.
#include <memory>

#include "server/sim/region_test_support.h"

namespace tw::naval_test {

// Far out at sea, away from every safe zone and island.
inline constexpr Vec3 kOpenSea{1500.0f, 0.0f, -1500.0f};

inline std::unique_ptr<ArenaSim> ocean() {
    auto sim = region_test::make_region();
    sim->set_arena(ArenaId::OpenOcean);
    return sim;
}

}  // namespace tw::naval_test
