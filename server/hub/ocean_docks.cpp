/*
 * Finds the dock a position lies at, names a dock's market and places player berths, asking for
 * the seed's islands on each call.
 */
#include "server/hub/ocean_docks.h"

#include "shared/scene/sea_islands.h"

namespace tw {

namespace {
constexpr float kHomePierZ = 78.5f;
}

int nearest_ocean_dock(const Vec3& pos, float radius, uint64_t ocean_seed) {
    const float d0 = pos.x * pos.x + (pos.z - kHomePierZ) * (pos.z - kHomePierZ);
    const float r2 = radius * radius;
    // Starting at the smaller of pier distance and radius, an island must match or beat both to
    // win.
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

const char* ocean_dock_market_id(int dock, uint64_t ocean_seed) {
    if (dock < 1 || dock > 6) return "graveyard";
    return charted_sea_islands(ocean_seed)[static_cast<size_t>(dock - 1)].market_id;
}

// Slot 5 is column 1, row 1: x -9.12, z 92.4.
Vec3 harbor_player_berth(int slot) {
    return Vec3{-0.72f - 8.4f * static_cast<float>(slot % 4), 0.0f, 78.4f + 14.0f * static_cast<float>(slot / 4)};
}

}  // namespace tw
