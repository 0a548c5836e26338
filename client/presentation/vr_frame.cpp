// The headset's share of the frame (see vr_frame.h).
#include "client/presentation/vr_frame.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Compared for equality, so a validity byte of 2 counts as untracked just as 0 does.
constexpr uint8_t kVrSampleValid = 1;
constexpr int kLeftHand = static_cast<int>(vr::VrHand::Left);
constexpr int kRightHand = static_cast<int>(vr::VrHand::Right);

Vec3 vec3_of(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

// The remainder brings the difference into -pi..pi: from 3.1 to -3.1 it is about 0.083, not 6.2,
// and a step of a whole turn reads as none. A yaw that is not finite gives a NaN difference and
// counts as no turn.
bool vr_view_turned(float previous_yaw, float yaw) {
    const float d = std::remainder(yaw - previous_yaw, 2.0f * kPi);
    return std::isfinite(d) && std::fabs(d) > kVrTurnMin_rad;
}

void note_vr_view_yaw(VrFrameState& st, float yaw) {
    // The comparison must run before the stored yaw is overwritten, or it would find no turn.
    st.turned = st.view_yaw_known && vr_view_turned(st.view_yaw, yaw);
    st.view_yaw = yaw;
    st.view_yaw_known = true;
}

VrHandSample vr_hand_sample(const vr::VrControllerSample& c) {
    VrHandSample h;
    h.valid = c.valid == kVrSampleValid;
    h.position = vec3_of(c.position);
    h.velocity = vec3_of(c.linear_velocity);
    return h;
}

VrTrackedHands tracked_vr_hands(const VrFrameState& st, const vr::StereoFrameDesc& frame) {
    VrTrackedHands hands;
    if (!st.hands_known) return hands;
    const vr::VrControllerSample& right = frame.controllers[kRightHand];
    if (right.valid == kVrSampleValid) {
        hands.right_tracked = true;
        hands.right.pos = st.rig_origin + vec3_of(right.position);
        hands.right.rot =
            Quat{right.orientation[0], right.orientation[1], right.orientation[2], right.orientation[3]}.normalized();
    }
    const vr::VrControllerSample& left = frame.controllers[kLeftHand];
    if (left.valid == kVrSampleValid) {
        hands.left_tracked = true;
        hands.left = st.rig_origin + vec3_of(left.position);
    }
    return hands;
}

bool step_vr_door_push(VrFrameState& st, float dt, bool headset_frame, ArenaId arena,
                       const vr::StereoFrameDesc& frame, const int8_t* door_bytes) {
    // The cooldown runs down before the early return, so it also passes on frames without a
    // headset. A zero, negative or NaN dt leaves it as it was.
    if (std::isfinite(dt) && dt > 0.0f) st.door_cooldown_s = std::max(st.door_cooldown_s - dt, 0.0f);
    if (!headset_frame || st.door_cooldown_s > 0.0f) return false;
    if (!st.doors_known || st.doors_arena != arena) {
        st.doors = arena_hinged_doors(arena);
        st.doors_arena = arena;
        st.doors_known = true;
    }
    // The first hand that pushes ends the loop, so both hands on doors in one frame still make a
    // single push.
    for (const int hand : {kLeftHand, kRightHand}) {
        if (!vr_hand_pushes_door(vr_hand_sample(frame.controllers[hand]), st.rig_origin, st.doors, door_bytes)) continue;
        st.door_cooldown_s = kVrDoorPushCooldownS;
        return true;
    }
    return false;
}

bool vr_hands_may_push_doors(bool headset_frame, bool pocket_mode, bool predicting, uint64_t ship_id) {
    return headset_frame && !pocket_mode && predicting && ship_id == 0;
}

}  // namespace tw
