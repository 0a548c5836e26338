#pragma once
// The two-handed grappling hook: a rope of 28 point masses held between the
// hands, whirled by the right hand, thrown, caught over beams, made fast,
// reeled in and swung on. The step here is a pure function of the runtime,
// the combatant state and the tick's inputs, so the client can run the same
// code; the region supplies the beams, the ground and the hand block.
#include <cstddef>
#include <cstdint>

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_flora_creatures.h"

namespace tw::martial {

// Rope ids 9000 + slot index are the combatants' own grapple ropes.
constexpr uint16_t kGrappleRopeIdBase = 9000;
constexpr int kGrappleLastNode = kGrappleNodeCount - 1;  // the hook

enum class VerletGrapplePhase : uint8_t {
    Stowed = 0,    // no rope simulated
    Held = 1,      // rope hangs between the hands
    Whirling = 2,  // hook spun by the right hand
    Thrown = 3,    // hook in flight, line paying out of the left hand
    Snubbed = 4,   // hook in flight on a fixed length of line
    Caught = 5,    // rope over a beam, not yet fast
    Anchored = 6,  // rope fast on the beam
    Swinging = 7,  // swinging as a pendulum under the beam
};

// The phase byte of a runtime with no rope out.
constexpr uint8_t kGrappleStowed = static_cast<uint8_t>(VerletGrapplePhase::Stowed);

// The hands of one tick, from the input's hand-tracking block.
struct GrappleHandInput {
    uint8_t valid = 0;        // hand tracking present
    uint8_t synthesised = 0;  // hands made up from buttons; never set on the server
    Vec3 left_pos{};
    Vec3 left_vel{};
    float left_grip = 0.0f;   // 0..1
    Vec3 right_pos{};
    Vec3 right_vel{};
    float right_grip = 0.0f;  // 0..1
    float line_squeeze = -1.0f;  // 0..1, or -1: derive from the grips
};

// A beam the rope can lie over: the spar of a ship or a fixed yardarm.
struct GrappleBeamCylinder {
    uint64_t owner_ship_id = 0;  // 0 = fixed beam
    Vec3 end_a{};                // world
    Vec3 end_b{};
    Vec3 end_a_local{};          // the owner ship's frame
    Vec3 end_b_local{};
    float radius = 0.26f;        // metres
    float beam_floor_y = 0.0f;   // standing surface under the beam
};

// What one grapple step did; the region turns these into events.
struct VerletGrappleStepEvents {
    bool snubbed = false;
    bool caught = false;
    bool anchored = false;
    bool swing_started = false;
    bool released = false;
    bool deflected = false;
    Vec3 event_pos{};
};

// The grapple of one combatant slot, held inline in the slot.
struct VerletGrappleRuntime {
    uint8_t phase = 0;  // VerletGrapplePhase
    Vec3 node_pos[kGrappleNodeCount]{};   // world; node 0 the left hand, node 27 the hook
    Vec3 node_prev[kGrappleNodeCount]{};  // positions of the previous step
    float whirl_time_s = 0.0f;            // whirl charge time, capped 1.6
    float whirl_angle = 0.0f;             // hook angle on its whirl circle, -pi..pi
    float rope_length = 0.85f;            // metres
    float flight_time_s = 0.0f;
    float spin_rate = 0.0f;               // rad/s
    float line_brake = 0.0f;              // 0..1, how hard the line runs through the left hand
    float reeled_total = 0.0f;            // metres taken in hand over hand
    Vec3 whirl_hook_pos{};
    Vec3 whirl_hook_vel{};
    Vec3 hand_vel_prev{};
    uint8_t whirl_started = 0;
    uint8_t whirl_tracked = 0;
    uint8_t swing_two_handed = 0;
    uint8_t left_latched = 0;
    uint8_t right_latched = 0;
    Vec3 left_latch_pos{};
    Vec3 right_latch_pos{};               // also the previous right hand of a tracked whirl
    int32_t last_pull_hand = -1;          // 0 left, 1 right, -1 none
    uint8_t right_grip_prev = 0;
    uint8_t left_grip_prev = 0;
    uint8_t shortcut_draw = 0;            // drawn with the grapple button, not as the weapon
    int32_t beam_index = -1;              // into this tick's cylinder list
    float beam_t = 0.5f;                  // 0..1 along the caught beam
    uint64_t hook_ship_id = 0;            // ship carrying the caught beam; 0 fixed
    Vec3 hook_local{};
    Vec3 hook_world{};
    Vec3 beam_axis{1.0f, 0.0f, 0.0f};
    float beam_radius = 0.16f;
    float beam_floor_y = 0.0f;
    float swing_yaw = 0.0f;
    float swing_angle = 0.0f;             // from the vertical
    float swing_rate = 0.0f;              // rad/s

    void reset_to_stowed();
    // Lays the rope straight between two hand points without velocity.
    void reset_rope_to_hands(const Vec3& a, const Vec3& b);
};

// The rest points of the two hands beside a body at p facing yaw.
void compute_grapple_hand_anchors(const Vec3& p, float yaw, Vec3& left, Vec3& right);

// Ground or floor height under a point; the hook is retrieved when it reaches it.
struct GrappleGround {
    float (*height)(const void* ctx, float x, float y, float z) = nullptr;
    const void* ctx = nullptr;
};

// What the region hands one grapple step (driver steps 5 to 12).
struct GrappleStepInput {
    GrappleHandInput hands{};
    uint16_t buttons = 0;          // bit 2 jump, 3 block, 8 grapple, 9 draw
    float move_z = 0.0f;           // forward stick
    Vec3 world_pos{};
    Vec3 world_vel{};
    float world_yaw = 0.0f;
    bool toggle_request = false;
    const GrappleBeamCylinder* cylinders = nullptr;
    size_t cylinder_count = 0;
    GrappleGround ground{};
    float dt = 1.0f / 60.0f;
};

// One grapple stage for a combatant: hands, gates, phase handlers and the
// end-of-step grips. Writes the runtime, the state's grapple byte and, where
// the rope bears the body, its position, velocity and grounded bit.
void step_verlet_grapple(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in,
                         VerletGrappleStepEvents& ev);

// Hand-over-hand reel toward T: the rope taken this step (0 without tracked hands).
float reel_by_hands(VerletGrappleRuntime& g, CombatantState& st, const GrappleStepInput& in, const Vec3& left,
                    const Vec3& right, const Vec3& target, float min_length, bool apply);

// The CombatPhases in which the grapple may be readied, whirled or recalled.
bool grapple_free_phase(uint8_t combat_phase);

}  // namespace tw::martial
