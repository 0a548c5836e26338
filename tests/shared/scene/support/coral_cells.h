// This thread's kept coral cells, emptied and counted by the tests of the cache.
#pragma once

#include "shared/scene/coral_reefs.h"

#include <cstdint>

namespace tw::procgen {

// Forgets this thread's kept cells (the next call places from cold).
inline void clear_coral_cells_for_test() {
    coral_reefs_detail::thread_coral_cells().valid = false;
    coral_reefs_detail::thread_coral_cells().cells.clear();
}

// Features this thread has placed since it started (cells placed anew).
inline uint64_t coral_features_placed_for_test() { return coral_reefs_detail::thread_coral_cells().placed; }

}  // namespace tw::procgen
