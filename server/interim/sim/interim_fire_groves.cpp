// Interim form of the fire grid's felled-grove list (replaced when the fire
// grid is built): growth and marking only. The fire step's own clean-up of
// grown groves is not run, so a full list drops its grown entries itself.
#include <algorithm>

#include "server/interim/sim/interim_naval.h"

namespace tw {

float FireGridSim::grove_growth(uint16_t grove, uint32_t tick) const {
    for (const FelledGroveNet& g : felled_groves) {
        if (g.cell != grove) continue;
        if (g.cell_state == 0) return 1.0f;
        if (tick <= g.cell_state) return 0.0f;
        return std::min(static_cast<float>(tick - g.cell_state) / static_cast<float>(kGroveRegrowTicks), 1.0f);
    }
    return 1.0f;
}

void FireGridSim::mark_grove_felled(uint16_t grove, uint32_t tick) {
    const uint32_t t = std::max<uint32_t>(tick, 1);
    for (FelledGroveNet& g : felled_groves) {
        if (g.cell == grove) {
            g.cell_state = t;
            return;
        }
    }
    if (felled_groves.size() >= kMaxFelledGroves) {
        std::erase_if(felled_groves, [tick](const FelledGroveNet& g) {
            return g.cell_state == 0 || (tick > g.cell_state && tick - g.cell_state >= kGroveRegrowTicks);
        });
    }
    if (felled_groves.size() >= kMaxFelledGroves) return;
    felled_groves.reserve(kMaxFelledGroves);
    felled_groves.push_back(FelledGroveNet{grove, t});
}

}  // namespace tw
