// The engine's counts, read by the tests of its sub-steps and its warm
// allocation.
#pragma once

#include "server/physics/physics_world.h"

#include <atomic>
#include <cstdint>

namespace tw::phys::detail {

// Engine sub-steps the world has taken.
inline uint64_t engine_substeps_for_test(const World& w) { return w.engine_substeps; }

// Allocations the engine has made so far, all worlds together.
inline uint64_t engine_allocations_for_test() { return g_engine_allocations.load(std::memory_order_relaxed); }

}  // namespace tw::phys::detail
