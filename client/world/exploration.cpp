// Exploration marks (see exploration.h).
#include "client/world/exploration.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Ids usually equal their slot, so that slot is tried first and the scan runs only when it holds
// another id; -1 means no chamber has the id.
int chamber_index(const ProcgenLayout& layout, uint16_t id) {
    if (id < layout.chambers.size() && layout.chambers[id].id == id) return id;
    for (size_t i = 0; i < layout.chambers.size(); ++i)
        if (layout.chambers[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

void reset_explored(ExploredMarks& m, const ProcgenLayout& layout) {
    m.chambers.assign(layout.chambers.size(), 0);
    m.passages.assign(layout.edges.size(), 0);
}

void mark_explored(ExploredMarks& m, const ProcgenLayout& layout, const Vec3& p) {
    // Sizes both mark arrays to the layout before anything below indexes them, even when the
    // position is then rejected.
    if (m.chambers.size() != layout.chambers.size() || m.passages.size() != layout.edges.size()) reset_explored(m, layout);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    for (size_t i = 0; i < layout.chambers.size(); ++i) {
        const ChamberNode& c = layout.chambers[i];
        if (std::fabs(p.y - c.floor_y) <= kChamberReachY_m &&
            std::fabs(p.x - c.center.x) <= c.half_extents.x + kChamberMargin_m &&
            std::fabs(p.z - c.center.z) <= c.half_extents.z + kChamberMargin_m)
            m.chambers[i] = 1;
    }
    // Runs after the chamber loop, so a chamber entered in this call reveals its passages at once.
    for (size_t i = 0; i < layout.edges.size(); ++i) {
        const GraphEdge& e = layout.edges[i];
        const int a = chamber_index(layout, e.from), b = chamber_index(layout, e.to);
        if ((a >= 0 && m.chambers[static_cast<size_t>(a)] != 0) || (b >= 0 && m.chambers[static_cast<size_t>(b)] != 0))
            m.passages[i] = 1;
        const Vec3 mid = (e.port_a + e.port_b) * 0.5f;
        const float len = std::hypot(e.port_b.x - e.port_a.x, e.port_b.z - e.port_a.z);
        // The floor keeps a short or vertical passage, whose horizontal length is near zero, from
        // having almost no reach.
        const float reach = std::max(kPassageReachShare * len, kPassageMinReach_m);
        // Height is measured from either port, not the midpoint: with ports at 0 and 10, a point
        // at 5 passes only if the limit is at least 5.
        const bool near_end = std::fabs(p.y - e.port_a.y) <= kPassageReachY_m || std::fabs(p.y - e.port_b.y) <= kPassageReachY_m;
        if (std::hypot(p.x - mid.x, p.z - mid.z) <= reach && near_end) {
            m.passages[i] = 1;
            if (a >= 0) m.chambers[static_cast<size_t>(a)] = 1;
            if (b >= 0) m.chambers[static_cast<size_t>(b)] = 1;
        }
    }
}

}  // namespace tw
