// Interim: the home island's road lantern table, until the world layout
// tables carry it. Only x and z are read (the lanterns stand on the ground).
#pragma once

#include "shared/base/math.h"

#include <array>

namespace tw {

inline constexpr std::array<Vec3, 12> kNewbieRoadLanternPos{{
    {-53.5f, 0.0f, -22.2f}, {-36.2f, 0.0f, -28.5f}, {-26.5f, 0.0f, -16.5f}, {-14.2f, 0.0f, -8.2f},
    {1.5f, 0.0f, 3.2f},     {24.8f, 0.0f, 20.2f},   {32.5f, 0.0f, 20.5f},   {32.5f, 0.0f, 27.5f},
    {17.8f, 0.0f, 36.2f},   {-2.4f, 0.0f, 40.8f},   {7.4f, 0.0f, 48.8f},    {2.0f, 0.0f, 63.8f},
}};

}  // namespace tw
