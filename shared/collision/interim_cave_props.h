#pragma once
// Interim form of the world layout's placed props and its cave-chamber prop
// scatter: the prop record as the collider rules read it, and a scatter that
// keeps the documented shape (up to four props inset from a chamber's
// corners, six in a heart chamber, none near the centre lines, six more on a
// ring under a skylight; kind, yaw, scale and colour from splitmix64 hashes of
// seed, palette and chamber). The exact placements are the world layout's;
// replaced when that subsystem builds them.
#include <cstdint>
#include <vector>

#include "shared/world/math.h"

namespace tw {

// One placed decorative prop.
struct PlacedWorldProp {
    uint8_t kind = 0;         // prop kind
    uint8_t no_collider = 0;  // not 0: the prop gets no collider
    Vec3 position{};          // world metres, foot point
    Quat rotation{};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 color{};
    float sway = 0.0f;        // not read by the collider rules
};

// Appends the props of one cave chamber; nothing when not enabled. centre.y
// is the floor; half_extents = (half x, half height, half z).
void scatter_procgen_cave_chamber_props(uint64_t seed, uint8_t palette, bool enabled, int32_t chamber_index,
                                        const Vec3& centre, const Vec3& half_extents, bool skylight, bool heart,
                                        std::vector<PlacedWorldProp>& props);

}  // namespace tw
