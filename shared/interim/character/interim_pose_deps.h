#pragma once
// Interim form of a neighbouring rule that the skeleton pose calls, replaced
// when its owner builds it: the bow sight frame (martial drivers). The martial area sits above this one,
// so the pose cannot call the drivers' own sight frame; this copy carries a
// pose-local name until the lead moves the shared rule below both areas.
#include <cstdint>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/records.h"
#include "shared/base/math.h"

namespace tw {

namespace pose_detail {

// Interim form of the bow sight frame (tw::martial::compute_bow_sight_frame).
struct BowSightFrame {
    Vec3 anchor{};        // draw hand at the cheek
    Vec3 nock{};
    Vec3 tip{};
    Vec3 grip{};          // bow hand
    Quat aim_rotation{};
    Vec3 aim_forward{0.0f, 0.0f, -1.0f};
    float draw_fraction = 0.0f;
    float arrow_length = 0.0f;
};
BowSightFrame interim_bow_sight_frame(const Vec3& pos, float yaw, float pitch, float body_scale,
                                      bool warbow, float draw_time, bool tremor, float clock);

}  // namespace pose_detail
}  // namespace tw
