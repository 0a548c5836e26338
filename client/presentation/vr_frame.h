// The headset's share of the frame: the tracked controllers put into the
// world for the first-person arms, the view's turn for the comfort fade, and
// the tracked hand that pushes a hinged door open.
#pragma once

#include "client/render/stereo_frame.h"
#include "client/session/vr_helpers.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/scene/ladders_doors.h"

#include <cstdint>
#include <vector>

namespace tw {

// Kept by the application across frames.
struct VrFrameState {
    // The stage origin of the last headset frame that began; its controller
    // samples are the hands only while that frame began (hands_known).
    Vec3 rig_origin{};
    bool hands_known = false;
    // The view's yaw at the last frame and whether this frame turned it.
    float view_yaw = 0.0f;
    bool view_yaw_known = false;
    bool turned = false;
    // Seconds until a hand may push a door again.
    float door_cooldown_s = 0.0f;
    // The arena's hinged doors, fetched again only when the arena changes.
    bool doors_known = false;
    ArenaId doors_arena = ArenaId::GraveyardHub;
    std::vector<HingedDoorDef> doors;
};

// A change of the view's yaw beyond float noise counts as a turn.
inline constexpr float kVrTurnMin_rad = 1e-4f;
// Whether the view turned between two yaws (radians, wrapped either way).
bool vr_view_turned(float previous_yaw, float yaw);
// Notes this frame's view yaw: `turned` says whether it moved since the last
// one (never on the first).
void note_vr_view_yaw(VrFrameState& st, float yaw);

// A controller as the door push reads it: valid only when its validity byte is 1.
VrHandSample vr_hand_sample(const vr::VrControllerSample& c);
// The frame's controllers in the world: rig origin + their stage positions
// (the stage is not turned), the right hand with its aim orientation.
// Nothing is tracked while no headset frame began.
VrTrackedHands tracked_vr_hands(const VrFrameState& st, const vr::StereoFrameDesc& frame);

// The hand door push, once a frame: the cooldown runs down by dt; while the
// headset frame began and the cooldown has run out, the left and then the
// right controller are tested against the arena's hinged doors (door_bytes:
// the first four doors' swing bytes, null when unknown). A push restarts
// the cooldown at 0.65 s and returns true (the frame raises its interact
// request).
bool step_vr_door_push(VrFrameState& st, float dt, bool headset_frame, ArenaId arena,
                       const vr::StereoFrameDesc& frame, const int8_t* door_bytes);

// Whether this frame's hands may push doors (the `headset_frame` argument of
// step_vr_door_push): a headset frame outside pocket mode, for a warrior the
// client predicts, standing on no ship (`ship_id` 0): a deck carries no
// door of the arena's, and the sea sways a hand through the air there.
bool vr_hands_may_push_doors(bool headset_frame, bool pocket_mode, bool predicting, uint64_t ship_id);

}  // namespace tw
