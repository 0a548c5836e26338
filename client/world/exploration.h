// The chambers and passages of a generated level the own warrior has been
// through, for the parchment map. Marks are only ever added.
#pragma once

#include "shared/collision/procgen_layout.h"

#include <cstdint>
#include <vector>

namespace tw {

constexpr float kChamberReachY_m = 2.6f;
constexpr float kChamberMargin_m = 1.8f;
constexpr float kPassageMinReach_m = 3.0f;
constexpr float kPassageReachShare = 0.55f;
constexpr float kPassageReachY_m = 3.0f;

struct ExploredMarks {
    std::vector<uint8_t> chambers, passages;  // one byte per chamber and per passage
};

// Sizes the marks to the layout (a new layout starts unexplored).
void reset_explored(ExploredMarks& m, const ProcgenLayout& layout);
// Marks what the position reaches: a chamber within 2.6 m of its floor and
// its half extents plus 1.8 m; a passage of an explored chamber; a passage
// (and both its chambers) near its middle.
void mark_explored(ExploredMarks& m, const ProcgenLayout& layout, const Vec3& p);

}  // namespace tw
