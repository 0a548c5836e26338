// Action-rope swings, tavern seats and boss climb holds.
#include "server/sim/movement/ropes_seats.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {


// Seconds per tick of the region.

struct ClimbHold {
    // Index into the pose's bones.
    uint8_t bone;
    float x, y, z;  // local offset per unit of body scale
};
constexpr ClimbHold kClimbHolds[6] = {
    {1, 0.0f, 0.0f, -0.44f},      // 0, 3 and any other: the back (height added by t)
    {7, 0.22f, 0.0f, 0.22f},      // 1
    {6, 0.28f, 0.24f, -0.18f},    // 2
    {1, 0.0f, 0.0f, -0.44f},      // 3
    {2, 0.0f, -0.18f, -0.36f},    // 4
    {11, 0.0f, 0.08f, -0.32f},    // 5
};

}  // namespace

// Moves along the direction the seat faces, keeping its height: at yaw 0 the point lies
// kSeatStandOff_m toward -z.
Vec3 seat_stand_up_point(const Vec3& seat, float yaw) {
    return seat - Vec3{std::sin(yaw), 0.0f, std::cos(yaw)} * kSeatStandOff_m;
}

namespace {

// Swing maths divides by this length, so a non-finite or too short one is replaced by the minimum.
float rope_length(const ActionRopeNet& r) { return std::isfinite(r.length) ? std::max(r.length, kPendulumMinLength_m) : kPendulumMinLength_m; }

}  // namespace

// Advances the angle with the freshly updated rate, not the old one, which keeps the swing from
// gaining energy as plain forward stepping would. Positive drive pushes toward positive angles,
// the way swing_yaw faces. Non-finite results fall back to 0, so one bad value cannot stay in the
// rope.
void step_pendulum_swing(ActionRopeNet& rope, float drive, float dt) {
    const float L = rope_length(rope);
    const float a = (std::isfinite(drive) ? std::clamp(drive, -1.0f, 1.0f) : 0.0f) * kPendulumPump;
    const float th = rope.swing_angle;
    float w = std::max(1.0f - kPendulumDamping * dt, 0.0f) *
              (rope.swing_rate + (std::cos(th) * a / L - std::sin(th) * kPendulumGravity / L) * dt);
    w = std::isfinite(w) ? std::clamp(w, -kPendulumMaxRate, kPendulumMaxRate) : 0.0f;
    float nth = th + w * dt;
    nth = std::isfinite(nth) ? std::clamp(nth, -kPendulumMaxAngle, kPendulumMaxAngle) : 0.0f;
    rope.swing_angle = nth;
    rope.swing_rate = w;
    Vec3 v;
    // Must follow the two stores above, because the bob is computed from the rope's own angle and
    // rate.
    evaluate_pendulum_bob_state(rope, rope.payload, v);
}

// Velocity is the time derivative of the position formula. At angle 0 the bob hangs straight below
// the anchor and moves level: a length of 4 and a rate of 0.5 give 2 m/s. Results are in the
// anchor's frame.
void evaluate_pendulum_bob_state(const ActionRopeNet& rope, Vec3& position, Vec3& velocity) {
    const float L = rope_length(rope);
    const float th = rope.swing_angle;
    const float w = rope.swing_rate;
    const float sh = std::sin(rope.swing_yaw);
    const float ch = std::cos(rope.swing_yaw);
    const float st = std::sin(th);
    const float ct = std::cos(th);
    position = rope.anchor + Vec3{-sh * L * st, -L * ct, -ch * L * st};
    velocity = Vec3{-ct * sh, st, -ct * ch} * (L * w);
}

const WorldTavernSeatDef* find_world_tavern_seat_by_id(ArenaId arena, uint8_t seat_id) {
    for (const WorldTavernSeatDef& s : kWorldTavernSeats) {
        if (s.seat_id == seat_id && s.arena == static_cast<uint8_t>(arena)) return &s;
    }
    return nullptr;
}

namespace {

bool bench_arena(const ArenaSim& sim) {
    return (sim.arena == ArenaId::GuildFortress || sim.arena == ArenaId::PersonalIsland) &&
           sim.personal_island.active != 0;
}

// A finished inn that stands (not ruined, not unfinished) serves as a bench.
bool serves_as_bench(const IslandBuildingNet& b) {
    return b.kind == static_cast<uint8_t>(IslandBuildingKind::TavernInn) && b.construction_stage == 1 &&
           (b.status_flags & ((1u << 3) | (1u << 4))) == 0;
}

}  // namespace

// Bench seat ids come from the building id modulo 64, so inn 69 answers to kFirstBenchSeatId + 5.
// The inn is looked up anew on each call, so a bench stops resolving once its inn is ruined.
const IslandBuildingNet* find_bench_inn(const ArenaSim& sim, uint8_t seat_id) {
    if (seat_id < kFirstBenchSeatId || !bench_arena(sim)) return nullptr;
    for (const IslandBuildingNet& b : sim.personal_island.buildings) {
        if (serves_as_bench(b) && kFirstBenchSeatId + b.id % 64 == seat_id) return &b;
    }
    return nullptr;
}

const IslandBuildingNet* nearest_bench_inn(const ArenaSim& sim, const Vec3& p) {
    if (!bench_arena(sim)) return nullptr;
    const IslandBuildingNet* best = nullptr;
    // Starting from the squared reach makes one comparison serve as both range check and nearest
    // search; an inn exactly at the reach still counts.
    float best_d2 = kBenchReach_m * kBenchReach_m;
    for (const IslandBuildingNet& b : sim.personal_island.buildings) {
        if (!serves_as_bench(b)) continue;
        const float d2 = length_sq(b.position - p);
        if (d2 <= best_d2) {
            best_d2 = d2;
            best = &b;
        }
    }
    return best;
}

// The seat id alone picks the source: ids from kFirstBenchSeatId up are benches, lower ones come
// from the arena's fixed table. On failure out is left unwritten.
bool find_region_seat(const ArenaSim& sim, uint8_t seat_id, RegionSeat& out) {
    if (seat_id >= kFirstBenchSeatId) {
        const IslandBuildingNet* inn = find_bench_inn(sim, seat_id);
        if (inn == nullptr) return false;
        out = RegionSeat{inn->position, std::isfinite(inn->yaw) ? inn->yaw : 0.0f, true};
        return true;
    }
    const WorldTavernSeatDef* seat = find_world_tavern_seat_by_id(sim.arena, seat_id);
    if (seat == nullptr) return false;
    out = RegionSeat{seat->position, seat->yaw, false};
    return true;
}

// Places a climber at a fixed offset from one bone of the boss, scaled by body size but never
// below scale 1. Zones above 5 use the back.
Vec3 evaluate_boss_climb_world_pos(const CombatantState& boss, const SkeletonPose& pose, uint8_t zone, float t,
                                   Vec3* normal) {
    const float k = std::max(pose_fields::body_scale(boss), 1.0f);
    const ClimbHold& h = kClimbHolds[zone <= 5 ? zone : 0];
    Vec3 o{h.x * k, h.y * k, h.z * k};
    // On the back, t replaces the table's height: 0.5 is level with the bone, and at scale 2 a t
    // of 1 sits 0.45 above it.
    if (h.bone == 1) o.y = (t - 0.5f) * 0.45f * k;
    const Transform& b = pose.bones[h.bone];
    if (normal != nullptr) {
        // The normal points from the bone toward the hold; a near-zero offset gives a zero vector
        // instead of a division by zero.
        const float len = length(o);
        *normal = len > 1e-6f ? b.rot.rotate(o / len) : b.rot.rotate(Vec3{});
    }
    return b.pos + b.rot.rotate(o);
}

// Returns true when the rope has moved the combatant this tick, false when ordinary movement
// should go on.
bool step_action_rope_swing(ArenaSim& sim, int slot) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const uint16_t id = st.attached_rope_id;
    // Ids from kFirstGrappleRopeId up are grapples, not swings, and must stay attached, so this
    // returns before the cleanup below.
    if (id == 0 || id >= kFirstGrappleRopeId) return false;
    ActionRopeNet* rope = nullptr;
    for (ActionRopeNet& r : sim.action_ropes) {
        if (r.id != id || r.kind != kSwingRopeKind) continue;
        const auto rt = sim.action_rope_runtime.find(id);
        if (rt != sim.action_rope_runtime.end() && rt->second.cut != 0) continue;
        rope = &r;
        break;
    }
    if (rope == nullptr) {
        st.attached_rope_id = 0;  // cut, gone or not a swing: the tick goes on
        return false;
    }
    step_pendulum_swing(*rope, S.last_input.move_forward, kRegionDt);
    Vec3 p;
    Vec3 v;
    evaluate_pendulum_bob_state(*rope, p, v);
    if (rope->carrier_id != 0) {
        if (const ArenaSim::ShipSlot* ship = sim.find_ship(rope->carrier_id)) {
            const Transform t = ship_world_transform(ship->net);
            // A rope on a ship swings in the ship's frame, so the bob is taken to the world and
            // the ship's velocity added; a release then keeps the ship's motion.
            p = t.transform_point(p);
            v = t.rot.rotate(v) + ship->net.vel;
        }
    }
    st.pos = p - Vec3{0.0f, kSwingerHang_m, 0.0f};
    st.vel = v;
    st.aux_value_c = rope->swing_angle;
    cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) & ~cf::kStatusGrounded);
    S.was_grounded = 0;
    // Keeps the highest point of the swing, so a later fall is measured from there.
    S.fall_peak_y = std::max(S.fall_peak_y, st.pos.y);
    if ((S.last_input.buttons & kButtonJump) != 0) {
        st.attached_rope_id = 0;
        // The leap follows the swinger's own yaw, not the rope's, on top of the bob's velocity.
        st.vel = v + Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)} * kSwingJumpForward + Vec3{0.0f, kSwingJumpUp, 0.0f};
        S.swing_fling_s = kSwingFling_s;
        if (rope->load_counter >= kFirstTemporaryRopeTag) sim.remove_action_rope(id);  // rope points at nothing after this
        sim.emit(CombatEventKind::RopeSwingRelease, st.entity_id, 0, st.pos, 0, length(st.vel), "");
    }
    return true;
}

// Returns true while the sitter is held. Standing up returns false, so normal movement runs in the
// same tick.
bool step_tavern_seat(ArenaSim& sim, int slot) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const uint8_t seat_id = pose_fields::seat(st);
    if (seat_id == 0) return false;
    RegionSeat seat;
    if (!find_region_seat(sim, seat_id, seat)) {
        pose_fields::set_seat(st, 0);
        return false;
    }
    // A tavern seat holds its sitter on the seat; a bench where it sat down.
    const Vec3 at = seat.bench ? st.pos : seat.position;
    const ClientInputMsg& in = S.last_input;
    // A non-finite stick counts as a full push here, so broken input gets the sitter up instead of
    // being ignored.
    const float mx = std::isfinite(in.move_right) ? in.move_right : 1.0f;
    const float mz = std::isfinite(in.move_forward) ? in.move_forward : 1.0f;
    const bool idle = st.parent_ship_id == 0 && st.mount_id == 0 && st.attached_rope_id == 0 &&
                      cf::phase_u8(st) == combat_phase::kReady;
    if (idle && (in.buttons & kButtonJump) == 0 && std::hypot(mz, mx) <= kSeatStickDeadZone) {
        st.pos = at;
        st.vel = Vec3{};
        // Wrapping first makes the limit work across the ±π seam: a seat at 3.0 and a view at -3.0
        // differ by about 0.28, not 6.
        const float off = std::clamp(wrap_angle(st.yaw - seat.yaw), -kSeatHeadTurn, kSeatHeadTurn);
        st.yaw = wrap_angle(seat.yaw + (std::isfinite(off) ? off : 0.0f));
        cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) | cf::kStatusGrounded);
        st.stamina = std::min(st.stamina + sim.tuning.stamina_regen_per_s * kSeatStaminaFactor * kRegionDt, 100.0f);
        S.was_grounded = 1;
        S.fall_peak_y = st.pos.y;
        return true;
    }
    // Standing up from a bench starts from where the sitter was, from a tavern seat at the seat
    // itself.
    st.pos = seat_stand_up_point(at, seat.yaw);
    pose_fields::set_seat(st, 0);
    return false;
}

// Drops the rope, its runtime entry and its payload body together; an unknown id changes nothing.
// Erasing shifts the list, so pointers into action_ropes must not be used afterwards.
void ArenaSim::remove_action_rope(uint16_t id) {
    std::erase_if(action_ropes, [id](const ActionRopeNet& r) { return r.id == id; });
    action_rope_runtime.erase(id);
    const auto body = rope_payload_bodies.find(id);
    if (body != rope_payload_bodies.end()) {
        // The body is destroyed before its map entry goes, since the entry holds the handle.
        destroy_body(body->second);
        rope_payload_bodies.erase(body);
    }
}

}  // namespace tw
