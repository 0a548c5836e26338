// The material value (see material_value.h).
#include "client/render/material_value.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
constexpr uint8_t kFirstWideClass = 8, kLastWideClass = 21;
constexpr float kWideClassBase = 18.0f;
}  // namespace

float encode_kit_material(float shade, uint8_t c, uint8_t flex) {
    // std::clamp hands NaN straight back, so NaN is replaced by the darkest kit shade first.
    const float s = std::isnan(shade) ? kMinKitShade : std::clamp(shade, kMinKitShade, 1.0f);
    float v;
    // Class 21 with shade 1 gives 18 + 26 + 1 = 45, still below the flex threshold of 50.
    if (c >= kFirstWideClass && c <= kLastWideClass) v = kWideClassBase + 2.0f * static_cast<float>(c - kFirstWideClass) + s;
    else if (c >= 1 && c <= 4) v = s + 2.0f * static_cast<float>(c);
    else if (c == 5) v = -s;
    else if (c == 6) v = s + 10.0f;
    else if (c == 7) v = s + 12.0f;
    else v = s;
    // Class 5 is negative by now and takes no flex; a flex byte of 6 is stored as 5.
    if (flex != 0 && v >= 0.0f) v += kFlexStep * static_cast<float>(std::min(flex, kMaxFlexClass));
    return v;
}

float encode_bone_material(float shade) {
    return -(std::isnan(shade) ? kMinBoneShade : std::clamp(shade, kMinBoneShade, 1.0f));
}

DecodedMaterial decode_material(float v) {
    DecodedMaterial d;
    if (v >= kFlexThreshold) {
        // Adding 0.5 keeps a rest down to -0.5 with its class: 245 gives floor(2.455) = 2, rest
        // 45.
        d.flex = static_cast<int>(std::floor((v + 0.5f) / kFlexStep));
        d.rest = v - kFlexStep * static_cast<float>(d.flex);
    } else {
        d.rest = v;
    }
    return d;
}

}  // namespace tw
