#include "server/hub/ocean_docks.h"

#include "shared/scene/sea_islands.h"

namespace tw {

namespace {
constexpr float kHomePierZ = 78.5f;
}

int nearest_ocean_dock(const Vec3& pos, float radius, uint64_t ocean_seed) {
    const float d0 = pos.x * pos.x + (pos.z - kHomePierZ) * (pos.z - kHomePierZ);
    const float r2 = radius * radius;
    float best = d0 < r2 ? d0 : r2;
    int dock = -1;
    const ChartedSeaIslands islands = charted_sea_islands(ocean_seed);
    for (int k = 1; k <= 6; ++k) {
        const Vec3& d = islands[static_cast<size_t>(k - 1)].dock;
        const float dk = (pos.x - d.x) * (pos.x - d.x) + (pos.z - d.z) * (pos.z - d.z);
        if (dk <= best) {
            dock = k;
            best = dk;
        }
    }
    if (dock >= 0) return dock;
    return d0 <= r2 ? 0 : -1;
}

}  // namespace tw
