#pragma once
// The bow's geometry at a draw: the draw hand at the cheek, the nock, the
// arrow tip and the bow hand. One rule for the skeleton pose (which draws the
// bow), the bow driver (which lights a fire-arrow at its tip) and the arrow's
// release (which flies from nock to tip); it sits with the character so that
// the pose below the martial drivers can call it.
#include "shared/base/math.h"

namespace tw::martial {

constexpr float kWarbowFullDrawS = 0.85f;
constexpr float kShortbowFullDrawS = 0.38f;
constexpr float kDrawGaugeFullS = 2.2f;  // seconds of draw that fill draw_gauge

struct BowSightFrame {
    Vec3 anchor{};        // draw hand at the cheek, world metres
    Vec3 nock{};
    Vec3 tip{};           // arrow tip
    Vec3 grip{};          // bow hand
    Quat aim_rotation{};  // yaw about +y, then pitch about +x
    Vec3 aim_forward{0.0f, 0.0f, -1.0f};
    float draw_fraction = 0.0f;  // 0..1 of the bow's full draw
    float arrow_length = 0.0f;   // metres
};

// The frame of a bow drawn for draw_time seconds by a body of body_scale
// standing at pos; with tremor the aim shakes on clock (radians of the gait).
BowSightFrame compute_bow_sight_frame(const Vec3& pos, float yaw, float pitch, float body_scale, bool warbow,
                                      float draw_time, bool tremor, float clock);

}  // namespace tw::martial
