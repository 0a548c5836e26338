#pragma once
// A world position in fixed point: tenths of a millimetre (metres x 10000) on
// each axis, the form every pod-mesh cell, border and packet position takes so
// that all pods round a float position the same way.
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

inline constexpr double kMm10PerMetre = 10000.0;
inline constexpr int32_t kMm10Limit = 2147483647;  // -2147483648 is never produced
inline constexpr double kMetresPerMm10 = 0.0001;

// A world position in tenths of a millimetre; -2147483648 is never produced.
struct WorldPosMm10 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    static WorldPosMm10 from_vec3(const Vec3& v);
    Vec3 to_vec3() const;
    bool operator==(const WorldPosMm10&) const = default;
};
// One coordinate: not finite gives 0, saturates at +-2147483647, halves away from zero.
int32_t metres_to_mm10(float m);
// Back to metres: times 0.0001 in double, narrowed to float.
float mm10_to_metres(int32_t v);

}  // namespace tw
