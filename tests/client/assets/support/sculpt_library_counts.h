// How many times the sculpt libraries were built, read by their tests.
#pragma once

#include "client/assets/armor_sculpt_library.h"
#include "client/assets/pet_sculpt_library.h"

#include <atomic>

namespace tw::procgen {

// How many armour libraries this process has built.
inline int armor_sculpt_library_constructions_for_test() {
    return armor_sculpt_detail::g_library_constructions.load();
}

// How many times the pet library has been built in this process.
inline int pet_sculpt_library_builds_for_test() {
    return pet_sculpt_detail::g_library_builds.load(std::memory_order_relaxed);
}

}  // namespace tw::procgen
