/*
 * Converts between float metres and fixed-point integers one axis at a time, working in double:
 * 1.23456 m becomes 12346 and reads back as about 1.2346 m.
 */
#include "server/mesh/world_pos_mm10.h"

#include <algorithm>
#include <cmath>

namespace tw {

int32_t metres_to_mm10(float m) {
    const double d = static_cast<double>(m);
    if (!std::isfinite(d)) return 0;
    const double v = d * kMm10PerMetre;
    // Saturation comes before the cast, because converting an out-of-range double to int32_t is
    // undefined.
    if (v >= 2147483647.0) return kMm10Limit;
    if (v <= -2147483647.0) return -kMm10Limit;
    const double r = std::round(v);  // halves away from zero
    return static_cast<int32_t>(std::clamp(r, -2147483647.0, 2147483647.0));
}

float mm10_to_metres(int32_t v) { return static_cast<float>(static_cast<double>(v) * kMetresPerMm10); }

WorldPosMm10 WorldPosMm10::from_vec3(const Vec3& v) {
    return WorldPosMm10{metres_to_mm10(v.x), metres_to_mm10(v.y), metres_to_mm10(v.z)};
}

Vec3 WorldPosMm10::to_vec3() const { return Vec3{mm10_to_metres(x), mm10_to_metres(y), mm10_to_metres(z)}; }

}  // namespace tw
