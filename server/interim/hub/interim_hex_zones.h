#pragma once
// Interim: the sea's hex parcel zones, until the sea subsystem provides
// classify_hex_parcel_zone. 0 hub sanctuary, 1 landmark biome, 2 shipping
// lane, 3 open water, 4 continent reserve.
#include <cstdint>
#include <cstdlib>

namespace tw {

inline uint8_t classify_hex_parcel_zone(int32_t q, int32_t r) {
    const int32_t ring = (std::abs(q) + std::abs(r) + std::abs(q + r)) / 2;
    if (ring <= 1) return 0;
    if (ring > 10) return 4;
    constexpr int32_t kLandmarks[6][2] = {{-3, 0}, {-3, 3}, {3, 0}, {3, -3}, {0, -3}, {0, 4}};
    for (const auto& l : kLandmarks) {
        if (l[0] == q && l[1] == r) return 1;
    }
    return (q != 0 && r != 0 && q + r != 0 && ring != 6) ? 3 : 2;
}

}  // namespace tw
