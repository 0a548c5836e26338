// The client camera (see client_camera.h).
#include "client/world/client_camera.h"

#include "client/session/vr_helpers.h"

#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/martial/bow_driver.h"
#include "shared/collision/static_tri_colliders.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Works out where the player's camera stands and looks each frame, as a CameraPose of eye, target
// and optional focus. A base pose comes first: the default orbit, third person, first person or
// VR. The skull, downed, steward and sight functions then replace or blend that pose in place, so
// they must run after it, and their order decides which one dominates. Smoothed distance, blends,
// latches and cached collision boxes persist between frames in ClientCameraState or in blends the
// caller owns. The blends step by rate times dt clamped to 0..1, so a long frame lands on its goal
// instead of overshooting.
constexpr float kOrbitRadius_m = 10.5f;
constexpr float kOrbitHeight_m = 4.6f;
constexpr float kOrbitRate = 0.18f;
constexpr float kLookRise_m = 2.15f;
constexpr float kLookAheadFoot_m = 2.0f;
constexpr float kLookAheadHelm_m = 10.0f;
constexpr float kTargetClearance_m = 0.25f;
constexpr float kTargetBackOff_m = 0.45f;
constexpr float kSwimFreeHeight_m = 0.35f;
// The floor probe walks the ray in steps of this size, as a fraction of the full pivot-to-eye
// distance. One eighth is exact in binary, so repeated adding gathers no rounding error.
constexpr float kFirstProbe = 0.125f;
constexpr float kProbeBackOff = 0.0625f;
constexpr float kLayoutInflate_m = 0.26f;
constexpr float kLayoutMinHalfHeight_m = 0.25f;
constexpr float kTriHitBackOff = 0.04f;
constexpr float kBuildingReach_m = 12.0f;
constexpr float kBuildingMinHalfWidth_m = 0.2f;
constexpr float kAccountFocusOff = 0.05f;  // the account panel's blend from which the focus is let go
constexpr float kBellyWallNormalY = 0.52f;  // steeper than this counts as wall for the belly's cast
// The rising shot: close in front and to the right, easing out between
// 0.35 s and 2.9 s of the phase.
constexpr float kRiseFront_m = 1.45f;
constexpr float kRiseSide_m = 0.95f;
constexpr float kRiseEyeLift_m = 0.34f;
constexpr float kRiseTargetLift_m = 0.22f;
constexpr float kRiseMinEye_m = 0.25f;
constexpr float kRiseStart_s = 0.35f;
constexpr float kRiseSpan_s = 2.55f;
// The solo orbit.
constexpr float kSoloMinRadius_m = 0.1f;
constexpr float kSoloLift_m = 1.05f;
constexpr float kSoloTarget_m = 0.98f;
// First person.
constexpr float kRollEyeBase_m = 1.56f;
constexpr float kRollEyeSwing_m = 0.72f;
constexpr float kSlideEye_m = 0.92f;
constexpr float kSlideEyeDrop_m = 0.16f;
// The downed-skull shot.
constexpr float kDownedBlendFloor = 0.002f;
constexpr float kDownedFeetLift_m = 0.22f;
constexpr float kDownedTargetLift_m = 0.08f;
constexpr float kDownedFocusOff = 0.25f;
constexpr uint8_t kSkullPropKind = 1;

// A direction of the ship's frame in the world: turned by the ship's yaw.
Vec3 turned_by_ship(float ship_yaw, const Vec3& v) {
    // Off a ship, or on one heading along yaw 0, the vector comes back bit for bit, without the
    // rounding a quaternion would add.
    if (ship_yaw == 0.0f) return v;
    return Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, ship_yaw).rotate(v);
}

// Eases with zero slope at both ends, so a shot starts and settles without a jerk. Input outside
// 0..1 is clamped first; 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
float smoothstep01(float x) {
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Lets a generated level's volume go through the same ray test as an arena box. The geometry alone
// is carried over, so filters on the volume's flags must run before this call.
ArenaBox volume_box(const ProcgenVolume& v) {
    ArenaBox b;
    b.center = v.center;
    b.half_extents = v.half_extents;
    b.rotation = v.rotation;
    return b;
}

// The arena's own fixed boxes, as the region collides with them (a biome
// island's from its biome and seed, 0 standing for the biome's default).
void ensure_boxes(ClientCameraState& st, const ThirdPersonInputs& in) {
    // The boxes are rebuilt when arena, biome or seed differs from the cached key. The raw seed is
    // enough as a key because the effective seed below is derived from it and the biome, which is
    // compared too.
    if (st.boxes_valid && st.boxes_arena == in.arena && st.boxes_biome == in.biome && st.boxes_seed == in.seed) return;
    st.boxes.clear();
    const uint64_t seed = island_effective_seed(in.seed, in.biome);
    for (const ArenaBox& b : build_arena_static_boxes_ext(in.arena, in.biome, seed, false)) {
        if (b.no_collide != 0) continue;
        // The thinner horizontal side decides: a fence 5 m by 0.1 m in half extents is dropped
        // despite its length, so it does not pull the camera in.
        if (std::min(b.half_extents.x, b.half_extents.z) < kCameraMinBoxHalfWidth_m ||
            b.half_extents.y < kCameraMinBoxHalfHeight_m)
            continue;
        st.boxes.push_back(b);
    }
    st.boxes_arena = in.arena;
    st.boxes_biome = in.biome;
    st.boxes_seed = in.seed;
    st.boxes_valid = true;
}

// The floor under the camera at (x, z) as the warrior at pivot height sees
// it: the generated level's floors, the sea bed, the island terrain or the
// arena's floor, and the buildings' floors when given; none on a ship.
float camera_floor_at(const ThirdPersonInputs& in, float pivot_y, float x, float z,
                      const std::vector<DestructibleBuildingNet>* buildings) {
    const float h = sample_third_person_camera_floor_y(in.layout != nullptr, in.layout, in.arena, in.biome, in.seed,
                                                       in.on_ship, pivot_y, x, z, buildings);
    // A floor that is not finite reads as height 0, so callers can add clearances and take maxima
    // without a NaN or infinity reaching the eye.
    return std::isfinite(h) ? h : 0.0f;
}

}  // namespace

// Returns a unit vector, which callers scale directly by metres. Yaw 0 and pitch 0 look along -z,
// a yaw of a quarter turn looks along -x, and positive pitch looks up.
Vec3 camera_forward(float yaw, float pitch) {
    const float cp = std::cos(pitch);
    return {-std::sin(yaw) * cp, std::sin(pitch), -std::cos(yaw) * cp};
}

CameraPose default_camera_pose(double clock_s) {
    // The angle grows by 0.18 radians a second, so one turn takes about 35 s. The circle is
    // centred on the target's x and z, hence the -1 on the eye's z.
    const float a = static_cast<float>(kOrbitRate * clock_s);
    CameraPose p;
    p.eye = {kOrbitRadius_m * std::sin(a), kOrbitHeight_m, kOrbitRadius_m * std::cos(a) - 1.0f};
    p.target = {0.0f, 1.2f, -1.0f};
    p.focus = {0.0f, 0.5f, 0.0f};
    return p;
}

// Blends the foot or mounted rig toward the helm rig by the clamped helm value. On foot at helm
// 0.5 the distance is 3.35 + 0.5 * 5.85 = 6.275 m, the rise 2.925 m and the look-ahead 7 m. The
// rise is added after stepping back along the view, so the eye sits above the line through the
// pivot and the collision ray slopes with it.
void third_person_rig(const ThirdPersonInputs& in, Vec3& pivot, Vec3& eye, Vec3& target) {
    const float h = std::clamp(in.helm, 0.0f, 1.0f);
    const Vec3 f = camera_forward(in.camera_yaw, in.camera_pitch);
    pivot = in.position + Vec3{0.0f, kCameraPivotHeight_m, 0.0f};
    const float b = in.mounted ? kCameraDistanceMounted_m : kCameraDistanceFoot_m;
    const float k = in.mounted ? kCameraRiseMounted_m : kCameraRiseFoot_m;
    const float d = b + h * (kCameraDistanceHelm_m - b);
    eye = pivot - f * d + Vec3{0.0f, k + h * (kCameraRiseHelm_m - k), 0.0f};
    target = pivot + Vec3{0.0f, kLookRise_m * h, 0.0f} + f * (kLookAheadFoot_m + kLookAheadHelm_m * h);
}

// Casts one segment from the pivot to the wanted eye against each group of colliders and keeps the
// smallest fraction, so the order of the tests does not change the result. Box hits are returned
// without a lower limit here; third_person_camera enforces the minimum distance afterwards.
float camera_collision_fraction(ClientCameraState& st, const ThirdPersonInputs& in, const Vec3& pivot,
                                const Vec3& e0) {
    float t = 1.0f;
    if (in.on_ship) return t;
    if (in.layout != nullptr) {
        // The generated level's volumes: walls and ceilings, and anything at
        // least 0.25 m in half height, but not ramps or open gates.
        for (const ProcgenVolume& v : in.layout->volumes) {
            // A gate volume blocks the ray while the gates are closed and drops out once they
            // open, so gates_open has to match the state being drawn.
            if (v.box_ramp != 0 || (v.skip_when_open != 0 && in.gates_open)) continue;
            // Thin slabs that are neither wall nor ceiling are left to the floor probe in
            // third_person_camera, which samples the ground height instead.
            if (v.is_wall == 0 && v.is_ceiling == 0 && v.half_extents.y < kLayoutMinHalfHeight_m) continue;
            t = std::min(t, raycast_arena_box_t(pivot, e0, volume_box(v), kLayoutInflate_m));
        }
        // The belly's flesh walls are triangles, not volumes.
        float hit = 1.0f;
        // The triangle test is added to the volume test for this one arena; in other generated
        // levels the pointer stays null and the volumes decide alone.
        const procgen::TriColliderGrid* belly = in.arena == ArenaId::WhaleBelly ? whale_belly_tri_collider() : nullptr;
        if (belly != nullptr && belly->raycast_segment(pivot, e0, hit, nullptr, false, kBellyWallNormalY))
            t = std::min(t, std::max(hit - kTriHitBackOff, kCameraMinFraction));
    } else if (in.arena != ArenaId::OpenOcean) {
        // The boxes must match the current arena before the loop reads them, since st still holds
        // those of the previous place after a change.
        ensure_boxes(st, in);
        for (const ArenaBox& b : st.boxes) t = std::min(t, raycast_arena_box_t(pivot, e0, b, kCameraBoxInflate_m));
        // Then the rocks, cliffs and covers the arena's triangle colliders
        // stand for (the world meshes draw them).
        float hit = 1.0f;
        // The hit is a fraction of the segment, so backing off by 0.04 leaves a gap that grows
        // with the ray's length. A hit at 0.10 would give 0.06 and is raised to 0.15, keeping the
        // eye out of the warrior's head.
        if (raycast_static_tri_colliders(in.arena, pivot, e0, hit, nullptr, false, in.biome, in.colosseum_pit))
            t = std::min(t, std::max(hit - kTriHitBackOff, kCameraMinFraction));
    }
    if (in.buildings != nullptr) {
        for (const DestructibleBuildingNet& b : *in.buildings) {
            if (b.material == kBuildingMaterialUnderground) continue;
            // A cheap square test around the pivot comes before the building's boxes are fetched.
            // Half extents of 4 and 6 m give a reach of 18 m on both axes; using the larger one
            // for both lets the test ignore which way the building is turned.
            const float reach = std::max(b.half_extents.x, b.half_extents.z) + kBuildingReach_m;
            if (std::fabs(b.position.x - pivot.x) > reach || std::fabs(b.position.z - pivot.z) > reach) continue;
            for (const procgen::BuildingColliderBox& c :
                 cached_building_layout_boxes(st.building_cache, b, in.arena, in.biome, in.seed)) {
                // Narrow posts and low sills are passed over, as with the arena's boxes, but with
                // a slightly smaller width limit of 0.2 m.
                if (std::min(c.half.x, c.half.z) < kBuildingMinHalfWidth_m || c.half.y < kCameraMinBoxHalfHeight_m)
                    continue;
                ArenaBox box;
                box.center = c.center;
                box.half_extents = c.half;
                box.rotation = c.rotation;
                t = std::min(t, raycast_arena_box_t(pivot, e0, box, kCameraBoxInflate_m));
            }
        }
    }
    return t;
}

CameraPose third_person_camera(ClientCameraState& st, const ThirdPersonInputs& in) {
    Vec3 pivot, e0, t1;
    third_person_rig(in, pivot, e0, t1);
    // 2. Collision with the world (none on a ship).
    float t = camera_collision_fraction(st, in, pivot, e0);
    // 3. The floor probe along the ray.
    for (float q = kFirstProbe; q <= 1.0f && t > q; q += kFirstProbe) {
        const Vec3 p = pivot + (e0 - pivot) * q;
        if (p.y < camera_floor_at(in, pivot.y, p.x, p.z, in.buildings) + kCameraProbeClearance_m) {
            t = std::min(t, std::max(q - kProbeBackOff, kCameraMinFraction));
            break;
        }
    }
    // 4. The distance eases in fast and out slowly.
    const float len = std::max(length(e0 - pivot), 0.01f);
    const float want = std::max(t * len, kCameraMinDistance_m);
    // The rate depends on the side the goal lies on. At 60 frames a second pulling in closes about
    // 47 % of the gap per frame and letting out about 12 %, so walls are met quickly while the
    // view opens gently.
    const float rate = want < st.distance ? kCameraPullInRate : kCameraLetOutRate;
    st.distance += std::clamp(rate * in.dt, 0.0f, 1.0f) * (want - st.distance);
    // The eye is placed at the smoothed distance rather than at the collision distance, along the
    // unchanged ray direction, so easing never swings the view sideways.
    Vec3 e1 = pivot + (e0 - pivot) / len * st.distance;
    // 5. Never below the ground (nor below the warrior's feet out of water).
    float min_y = camera_floor_at(in, pivot.y, e1.x, e1.z, nullptr) + kCameraFloorClearance_m;
    if (!in.swimming) min_y = std::max(min_y, in.position.y + kSwimFreeHeight_m);
    e1.y = std::max(e1.y, min_y);
    // 6. An eye right over the target steps back.
    const float dx = e1.x - t1.x, dz = e1.z - t1.z;
    if (dx * dx + dz * dz < kTargetClearance_m * kTargetClearance_m) {
        const Vec3 f = camera_forward(in.camera_yaw, in.camera_pitch);
        Vec3 flat{f.x, 0.0f, f.z};
        const float fl = length(flat);
        // Looking straight up or down the camera has no heading: the
        // warrior's facing stands in.
        flat = fl > 1e-4f ? flat / fl : Vec3{-std::sin(in.warrior_yaw), 0.0f, -std::cos(in.warrior_yaw)};
        e1 = e1 - flat * kTargetBackOff_m;
    }
    CameraPose pose;
    // The ordinary eye and target were worked out first because this shot blends into them. The
    // smoothed distance has therefore kept moving, and the hand-over at the end of the rise has no
    // jump.
    if (in.phase == CombatPhase::RisingFromGrave) {
        // 8. The rising shot.
        const Vec3 g{-std::sin(in.warrior_yaw), 0.0f, -std::cos(in.warrior_yaw)};
        const Vec3 r{std::cos(in.warrior_yaw), 0.0f, -std::sin(in.warrior_yaw)};
        const Vec3 close = in.position + g * kRiseFront_m + r * kRiseSide_m + Vec3{0.0f, kRiseEyeLift_m, 0.0f};
        const Vec3 close_target = in.position + Vec3{0.0f, kRiseTargetLift_m, 0.0f};
        // At 0.35 s u is 0 and the close shot holds; at 1.625 s it is 0.5, and from 2.9 s on the
        // ordinary camera is reached in full.
        const float u = smoothstep01((in.phase_time - kRiseStart_s) / kRiseSpan_s);
        pose.eye = close + (e1 - close) * u;
        // Applied after the blend, so the eye stays at least 0.25 m above the feet at every stage
        // of it.
        pose.eye.y = std::max(pose.eye.y, in.position.y + kRiseMinEye_m);
        pose.target = close_target + (t1 - close_target) * u;
        return pose;
    }
    // Replaces the finished eye outright, so the orbit radius is kept exactly and neither walls
    // nor the floor move it. No focus is set for it.
    if (in.solo && in.orbit_radius > kSoloMinRadius_m) {
        // 7. The QA tools' solo orbit.
        const float a = in.warrior_yaw + in.orbit_angle;
        pose.eye = in.position + Vec3{-in.orbit_radius * std::sin(a), kSoloLift_m + in.orbit_height,
                                      -in.orbit_radius * std::cos(a)};
        pose.target = in.position + Vec3{0.0f, kSoloTarget_m, 0.0f};
        return pose;
    }
    pose.eye = e1;
    pose.target = t1;
    // The negated less-than also drops the focus for a NaN blend. The pose's focus_valid stays
    // false on this path.
    if (!(in.account_blend < kAccountFocusOff)) return pose;
    const float s = in.scale > 0.1f ? in.scale : 1.0f;
    // Chest height follows the body scale within limits: scale 1 gives 1.18 m, 0.3 gives the fixed
    // 0.59 m, and 4 is held at 3, giving 3.54 m. The two branches meet at scale 0.5.
    pose.focus = in.position + Vec3{0.0f, s < 0.5f ? 0.59f : 1.18f * std::min(s, 3.0f), 0.0f};
    pose.focus_valid = true;
    return pose;
}

bool latch_rise_camera(ClientCameraState& st, uint64_t id, CombatPhase phase, bool vr) {
    if (vr || phase != CombatPhase::RisingFromGrave) return false;
    // The latch outlasts the phase: nothing here clears it, so the same id rising again returns
    // false until st is reset or another id has latched in between.
    if (st.rise_latched && st.rise_latch_id == id) return false;
    st.rise_latched = true;
    st.rise_latch_id = id;
    return true;
}

// Rolling wins over sliding, and sliding over crouching. A roll byte of 255 starts at 1.56 m, dips
// to about 0.84 m near 128 and returns as it runs out. A slide byte of 1 gives 0.92 m and 255
// gives 0.76 m; 0 means no slide.
float first_person_eye_height(const CombatantState& s) {
    const uint8_t roll = cf::roll_timer(s), slide = cf::slide_level(s);
    if (roll != 0) return kRollEyeBase_m + kRollEyeSwing_m * std::sin(-kPi * (1.0f - static_cast<float>(roll) / 255.0f));
    if (slide != 0) return kSlideEye_m - kSlideEyeDrop_m * static_cast<float>(slide - 1) / 254.0f;
    return (cf::status_flags(s) & cf::kStatusCrouched) != 0 ? kEyeCrouched_m : kEyeStanding_m;
}

CameraPose first_person_camera(const CombatantState& s, float camera_yaw, float camera_pitch) {
    CameraPose pose;
    pose.eye = s.pos + Vec3{0.0f, first_person_eye_height(s), 0.0f};
    pose.target = pose.eye + camera_forward(camera_yaw, camera_pitch);
    pose.focus = s.pos + Vec3{0.0f, 1.18f, 0.0f};
    pose.focus_valid = true;
    return pose;
}

CameraPose vr_first_person_camera(ClientCameraState& st, const CombatantState& s, float body_yaw, float camera_yaw,
                                  float camera_pitch, bool turned, float dt) {
    // Must run before the height is chosen, since its result decides it: a comfort_out.tint above
    // 0 is used directly as the eye height in metres. The result is also kept in st for later
    // readers.
    st.comfort_out = evaluate_vr_comfort_state(s, turned, st.comfort, dt);
    const bool crouched = (cf::status_flags(s) & cf::kStatusCrouched) != 0;
    const float height = st.comfort_out.tint > 0.0f ? st.comfort_out.tint : crouched ? kEyeCrouched_m : kVrEyeStanding_m;
    float sy = 0.0f, cy = 0.0f;
    sincos_f(body_yaw, sy, cy);
    CameraPose pose;
    pose.eye = s.pos + Vec3{-sy * kVrEyeAhead_m, height, -cy * kVrEyeAhead_m};
    pose.target = pose.eye + camera_forward(camera_yaw, camera_pitch);
    pose.focus = s.pos + Vec3{0.0f, 1.18f, 0.0f};
    pose.focus_valid = true;
    return pose;
}

bool apply_vr_detached_skull_camera(CameraPose& pose, const CombatantState& s, float warrior_yaw, float camera_yaw,
                                    float camera_pitch, const std::vector<LoosePropNet>* props) {
    // With the skull still attached the pose is left untouched, so the caller keeps its
    // first-person view.
    if (!vr_skull_detached(s)) return false;
    Vec3 skull = s.pos + Vec3{-kVrSkullStandInAhead_m * std::sin(warrior_yaw), kVrSkullStandInLift_m,
                              -kVrSkullStandInAhead_m * std::cos(warrior_yaw)};
    Quat rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, warrior_yaw + kPi) * kVrSkullStandInTilt;
    if (props != nullptr) {
        float best = 0.0f;
        bool found = false;
        for (const LoosePropNet& p : *props) {
            if (p.kind != kSkullPropKind) continue;
            const float d = length_sq(p.pos - s.pos);
            // The first skull is taken at whatever distance it lies, and a later one must be
            // strictly nearer. There is no range limit, unlike the downed shot. Position and
            // rotation are taken together, so the view never mixes one skull's place with
            // another's tilt.
            if (found && d >= best) continue;
            best = d;
            found = true;
            skull = p.pos;
            rot = p.rot;
        }
    }
    const VrDecapitatedCamera c = stabilize_vr_decapitated_camera(skull, rot, 0.0f, camera_pitch, camera_yaw);
    pose.eye = c.eye;
    pose.target = c.target;
    return true;
}

bool step_vr_windup_pulse(ClientCameraState& st, const CombatantState& s, bool haptics, float dt) {
    if (!haptics || s.phase != CombatPhase::Windup) {
        // Resting at 0 is what makes the first wind-up frame pulse at once: subtracting dt leaves
        // nothing above zero.
        st.vr_windup_timer_s = 0.0f;
        return false;
    }
    st.vr_windup_timer_s -= dt;
    if (st.vr_windup_timer_s > 0.0f) return false;
    // The timer restarts from the full interval and drops any overshoot. With 16 ms frames the
    // fourth frame after a pulse crosses zero, so pulses come 64 ms apart, with at most one per
    // frame.
    st.vr_windup_timer_s = kVrWindupPulseInterval_s;
    return true;
}

void apply_downed_skull_shot(ClientCameraState& st, CameraPose& pose, const CombatantState& s,
                             const DownedShotInputs& in, const std::vector<LoosePropNet>* props) {
    const float dt = std::isfinite(in.dt) ? in.dt : 0.0f;
    const bool downed = s.phase == CombatPhase::Downed || s.phase == CombatPhase::Reassembling;
    const float rate = downed ? kDownedBlendIn : kDownedBlendOut;
    // The blend is stepped before the early return, so it goes on falling after the warrior is up.
    // A non-finite dt counts as 0 and leaves it where it was.
    st.downed_blend += std::clamp(rate * dt, 0.0f, 1.0f) * ((downed ? 1.0f : 0.0f) - st.downed_blend);
    if (st.downed_blend <= kDownedBlendFloor) return;
    // 1. The skull: just above the feet (the record carries no point of its
    // own); a skeleton's is the nearest loose skull within 2.6 m, while a
    // lineage that keeps its body whole keeps its head on it.
    Vec3 skull = s.pos + Vec3{0.0f, kDownedFeetLift_m, 0.0f};
    if (props != nullptr && !lineage_traits(pose_fields::race(s)).keeps_body) {
        float best = kDownedSkullReachSq_m2;
        // Distances are measured from this fixed point above the feet. Measuring from skull would
        // shift the origin with each match and let the search wander from skull to skull.
        const Vec3 from = skull;
        for (const LoosePropNet& p : *props) {
            if (p.kind != kSkullPropKind) continue;
            const float d = length_sq(p.pos - from);
            if (d < best) {
                best = d;
                skull = p.pos;
            }
        }
    }
    // 2. 1.35 m behind it along the camera's heading (turned with the ship
    // on a ship), above the ground the third-person camera reads and under
    // a roof where one stands over it.
    const float ship_yaw = in.on_ship ? in.ship_yaw : 0.0f;
    const Vec3 k = turned_by_ship(ship_yaw, Vec3{-std::sin(in.camera_yaw), 0.0f, -std::cos(in.camera_yaw)});
    Vec3 eye{skull.x - kDownedBack_m * k.x, 0.0f, skull.z - kDownedBack_m * k.z};
    const float probe_y = skull.y + kDownedProbeAboveSkull_m;
    float ground = sample_third_person_camera_floor_y(in.layout != nullptr, in.layout, in.arena, in.biome, in.seed,
                                                      in.on_ship, probe_y, eye.x, eye.z, nullptr);
    // With no ground to read, the skull's height stands in, and the eye then ends 0.45 m above it.
    if (!std::isfinite(ground)) ground = skull.y;
    eye.y = std::max(ground + kDownedEyeFloor_m, skull.y + kDownedEyeAboveSkull_m);
    if (in.arena != ArenaId::OpenOcean && !in.on_ship && in.layout == nullptr) {
        // The start value lies above the 500 m limit, so a call that finds no roof leaves the eye
        // alone. The function is called for its ceiling output; the floor it returns is not used.
        float ceiling = 1000.0f;
        arena_support_floor_y_raw_ext(in.arena, in.biome, in.seed, eye.x, eye.z, probe_y, &ceiling, in.mausoleum_lift,
                                      nullptr, 0, 0);
        if (std::isfinite(ceiling) && ceiling < kDownedRoofBelow_m)
            eye.y = std::min(eye.y, std::max(ground + kDownedCeilingFloorGap_m, ceiling - kDownedCeilingGap_m));
    }
    // 3. In VR the eye looks where the head looks; else at the skull.
    const Vec3 target = in.vr ? eye + turned_by_ship(ship_yaw, camera_forward(in.camera_yaw, in.camera_pitch))
                              : skull + Vec3{0.0f, kDownedTargetLift_m, 0.0f};
    const float blend = smoothstep01(st.downed_blend);
    pose.eye = pose.eye + (eye - pose.eye) * blend;
    pose.target = pose.target + (target - pose.target) * blend;
    // The focus is dropped once the eased blend passes a quarter, which happens when the raw blend
    // is near 0.33, and it comes back on the way out at the same point.
    if (blend > kDownedFocusOff) pose.focus_valid = false;
}

}  // namespace tw

namespace tw {
namespace {

constexpr float kSightScaleMin = 0.5f, kSightScaleMax = 3.0f;
constexpr float kDrawByteFull_s = 2.2f;
constexpr float kSlingShoulderBack_m = 1.65f;
constexpr float kSlingShoulderThird_m = 1.62f, kSlingShoulderFirst_m = 1.56f;
constexpr float kSlingSideThird_m = 0.28f, kSlingSideFirst_m = 0.04f;

bool sight_blocked_phase(CombatPhase p) {
    return p == CombatPhase::Shattered || p == CombatPhase::RisingFromGrave || p == CombatPhase::Downed ||
           p == CombatPhase::Reassembling;
}

// Takes s.pose_rate as a size factor for the sights' heights. Values of 0.1 or less, and NaN,
// count as 1; 0.3 is raised to 0.5 and 4 is cut to 3.
float sight_scale(const CombatantState& s) {
    const float raw = s.pose_rate > 0.1f ? s.pose_rate : 1.0f;
    return std::clamp(raw, kSightScaleMin, kSightScaleMax);
}

Vec3 turned(float ship_yaw, const Vec3& v) {
    if (ship_yaw == 0.0f) return v;
    return Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, ship_yaw).rotate(v);
}

}  // namespace

void apply_steward_view(float& blend, const StewardCamera& view, float dt, CameraPose& pose) {
    const float step = std::isfinite(dt) ? dt : 0.0f;
    blend += std::clamp(kStewardBlendRate * step, 0.0f, 1.0f) * ((view.active ? 1.0f : 0.0f) - blend);
    // Once the view has faded out the base pose passes through unchanged, its focus included.
    // Above the floor the focus is dropped straight away, not at some later share of the blend.
    if (blend < kStewardBlendFloor) return;
    const float s = smoothstep01(blend);
    const Vec3& f = view.focus;
    // At zoom 26 the eye stands 26 m above the focus and 15.08 m toward +z, so the angle stays
    // nearly the same at every zoom.
    const Vec3 eye{f.x, f.y + view.zoom, f.z + kStewardSouthShare * view.zoom};
    const Vec3 target{f.x, f.y + kStewardTargetLift_m, f.z};
    pose.eye = pose.eye + (eye - pose.eye) * s;
    pose.target = pose.target + (target - pose.target) * s;
    pose.focus_valid = false;
}

Vec3 steward_pan(const Vec3& focus, float pan_x, float pan_z, bool sprint, float zoom, float dt,
                 const ProcgenLayout* layout) {
    const float step = std::isfinite(dt) ? std::max(dt, 0.0f) : 0.0f;
    // Speed grows with zoom, so the ground crosses the screen at a similar pace at any height:
    // sprinting at zoom 52 pans at 64 m/s.
    const float speed = (sprint ? kStewardSprintPanSpeed : kStewardPanSpeed) * zoom / kStewardZoomUnit;
    Vec3 f = focus;
    f.x += pan_x * speed * step;
    f.z += pan_z * speed * step;
    const float r = std::hypot(f.x, f.z);
    // Scales both axes by the same factor, keeping the direction from the centre: (60, 80) lies
    // 100 m out and becomes (28.8, 38.4). This comes before the floor lookup, so the height
    // belongs to the final spot.
    if (r > kStewardMaxReach_m) f.x *= kStewardMaxReach_m / r, f.z *= kStewardMaxReach_m / r;
    if (layout != nullptr) {
        // The search starts 1.5 m above the current focus, so the focus can follow a rise in the
        // floor. Where no finite floor is found the old height is kept.
        const float y = layout->support_floor_y(f.x, f.y + 1.5f, f.z, nullptr);
        if (std::isfinite(y)) f.y = y;
    }
    return f;
}

// Adds to the pan already gathered, so keys and edges combine. In a 1000 px wide window the right
// band starts at 976, and a mouse beyond the window counts as at its edge. If the bands overlap in
// a tiny window, left and top win.
void steward_edge_pan(float x, float y, float w, float h, float& pan_x, float& pan_z) {
    const float ww = std::max(w, 1.0f), hh = std::max(h, 1.0f);
    if (x <= kStewardEdge_px) pan_x -= kStewardEdgePan;
    else if (x >= ww - kStewardEdge_px) pan_x += kStewardEdgePan;
    if (y <= kStewardEdge_px) pan_z -= kStewardEdgePan;
    else if (y >= hh - kStewardEdge_px) pan_z += kStewardEdgePan;
}

void step_sight_blends(SightBlends& b, const CombatantState& s, float account_blend, float dt) {
    const float step = std::isfinite(dt) ? dt : 0.0f;
    const WeaponKind w = effective_weapon(s);
    const uint8_t flags = cf::driver_flags(s);
    const bool free = !sight_blocked_phase(s.phase) && account_blend < 0.05f;
    const bool bow = (w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow) &&
                     (flags & cf::kDriverDrawnOrLoaded) != 0 && free;
    // Either of the two flags is enough for the sling, so its sight holds through the spin as well
    // as the loaded state.
    const bool sling = w == kWeaponBalearicBoneSling && (flags & (cf::kDriverDrawnOrLoaded | cf::kDriverSlingSpinB)) != 0 && free;
    // Both blends are stepped on each call whatever weapon is in hand, so one left behind by a
    // weapon change fades to 0. A full goal at 60 frames a second moves the bow blend by about
    // 0.19 on its first frame.
    b.bow += std::clamp((bow ? kBowSightIn : kBowSightOut) * step, 0.0f, 1.0f) * ((bow ? 1.0f : 0.0f) - b.bow);
    b.sling += std::clamp((sling ? kSlingSightIn : kSlingSightOut) * step, 0.0f, 1.0f) * ((sling ? 1.0f : 0.0f) - b.sling);
}

void apply_ranged_sight(const SightBlends& b, const CombatantState& s, float camera_yaw, float camera_pitch,
                        bool third_person, float ship_yaw, CameraPose& pose) {
    const WeaponKind w = effective_weapon(s);
    const float a = sight_scale(s);
    const Vec3 f = turned(ship_yaw, camera_forward(camera_yaw, camera_pitch));
    if ((w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow) && b.bow > kSightFloor) {
        // The sight frame is computed from the unturned camera yaw; its anchor and aim are turned
        // by the ship's yaw below, the anchor around the warrior's position. Turning the yaw here
        // too would count the ship twice. The draw byte becomes seconds: 255 gives 2.2 s and 128
        // about 1.1 s.
        const martial::BowSightFrame sight = martial::compute_bow_sight_frame(
            s.pos, camera_yaw, camera_pitch, a, w == kWeaponHeavyYewWarbow,
            static_cast<float>(s.draw_level) / 255.0f * kDrawByteFull_s, (cf::driver_flags(s) & cf::kDriverAimSway) != 0,
            cf::gait_phase(s));
        const Vec3 eye = s.pos + turned(ship_yaw, sight.anchor - s.pos);
        const Vec3 dir = turned(ship_yaw, sight.aim_forward);
        const float k = smoothstep01(b.bow);
        pose.eye = pose.eye + (eye - pose.eye) * k;
        pose.target = pose.target + (eye + dir * kBowSightReach_m - pose.target) * k;
        if (k > kSightFocusOff) pose.focus_valid = false;
        return;
    }
    if (w != kWeaponBalearicBoneSling || b.sling <= kSightFloor) return;
    const float k = smoothstep01(b.sling);
    // In third person the shoulder point lies 1.65 m back along the full view direction, so
    // looking up lowers it and looking down raises it. First person stays straight above the feet.
    // Both heights grow with the body scale.
    const Vec3 shoulder = third_person ? s.pos - f * kSlingShoulderBack_m + Vec3{0.0f, kSlingShoulderThird_m * a, 0.0f}
                                       : s.pos + Vec3{0.0f, kSlingShoulderFirst_m * a, 0.0f};
    const Vec3 right = turned(ship_yaw, Vec3{std::cos(camera_yaw), 0.0f, -std::sin(camera_yaw)});
    const Vec3 eye = shoulder - right * (third_person ? kSlingSideThird_m : kSlingSideFirst_m);
    pose.eye = pose.eye + (eye - pose.eye) * k;
    // Aims from the eye as just blended on the line before, so the two lines must keep this order.
    // The bow's target, by contrast, is measured from its full sight eye.
    pose.target = pose.target + (pose.eye + f * kSlingSightReach_m - pose.target) * k;
    if (k > kSightFocusOff) pose.focus_valid = false;
}

}  // namespace tw
