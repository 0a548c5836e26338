#pragma once
// The RTS foundation rules that the server's island commands and the
// client's placement preview both apply: the buildable grounds of an arena,
// the yawed-rectangle overlap test, the validation of a building's solved
// footprint against the ground and the structures about, and the labels of
// the reasons a site is refused.
#include <cstdint>
#include <functional>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/world/building_spec.h"
#include "shared/world/placement_obstacle.h"

namespace tw {

namespace rts {

struct PlacementRules {
    float center_x = 0.0f, center_z = 0.0f;
    float radius = 0.0f;
    float lowest_ground = 0.0f;
    float max_height_range = 0.0f;
    float max_slope = 0.0f;
    float obstacle_margin = 0.0f;
};
// The rules of the region's arena: personal island, hub, or any other (a fortress).
PlacementRules placement_rules_for(ArenaId arena);

enum class PlacementRejectReason : uint8_t {
    Accepted = 0,
    OutsideGrounds = 1,
    Waterline = 2,
    TooSteep = 3,
    OverlapsStructure = 4,
    Blocked = 5,
    InvalidFootprint = 6,
};
const char* placement_reject_reason_label(PlacementRejectReason reason);

struct PlacementValidationResult {
    bool accepted = false;
    PlacementRejectReason reason = PlacementRejectReason::InvalidFootprint;
    float lowest = 0.0f, highest = 0.0f;
    float centre_height = 0.0f;
    float half_x = 0.0f, half_z = 0.0f;
};

// A circle that blocks placement (flow obstacles).
struct PlacementCircle {
    float x = 0.0f, z = 0.0f, radius = 0.0f;
};

// Whether two yawed rectangles overlap seen from above, each grown by half
// of `margin` on every side (half extents at least 0.05), so that `margin`
// is the gap kept between them. Rectangles that only touch do not overlap.
bool obb_xz_overlaps(float ax, float az, float ahx, float ahz, float ayaw, float bx, float bz, float bhx, float bhz,
                     float byaw, float margin);

// The spec's ground footprint in its own frame (origin at 0, yaw 0): the
// centre offset of its solved body and its half extents along x and z.
void measure_building_local_footprint(const procgen::BuildingSpec& spec, float& centre_x, float& centre_z,
                                      float& half_x, float& half_z);

PlacementValidationResult validate_building_placement_fn(const procgen::BuildingSpec& spec,
                                                         const PlacementRules& rules,
                                                         const std::vector<PlacementObstacle2D>& obstacles,
                                                         const std::vector<PlacementCircle>& circles,
                                                         const std::function<float(float, float)>& height_at);

}  // namespace rts
}  // namespace tw
