#pragma once
// The lineage traits table, in the interim form that carries only the two
// columns the shared core reads so far; the full table joins it when the
// lineages are built. Rows: 0 skeleton, 1 human.
#include <cstdint>

namespace tw {

struct LineageTraits {
    const char* name;
    bool keeps_body;  // a downed body stays whole (a skeleton's bones scatter)
    uint8_t swims;    // floats and swims; 0 sinks and walks the sea floor
};

inline constexpr LineageTraits kLineageTraitsTable[2] = {
    {"Skeleton", false, 0},
    {"Human", true, 1},
};

}  // namespace tw
