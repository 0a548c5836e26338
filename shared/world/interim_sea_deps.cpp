#include "shared/world/interim_sea_deps.h"

namespace tw::interim {

float support_floor_y(float /*x*/, float /*z*/, float /*y*/, float* ceiling_out, bool clamp_to_sea) {
    if (ceiling_out != nullptr) *ceiling_out = 1000.0f;
    return clamp_to_sea ? -0.65f : -12.0f;
}

}  // namespace tw::interim
