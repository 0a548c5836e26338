// The grapple stage of the per-slot tick: the region's side of the Verlet
// grapple (ships, beams, the ground, the hand block, events and rope ids)
// around the shared rope step.
#include <algorithm>

#include "server/sim/movement/grapple_stage.h"

#include "server/sim/core/arena_sim.h"
#include "server/sim/naval/grapple_beams.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/support_floor.h"

namespace tw {

namespace {

constexpr uint64_t kGrappleOceanSeed = 0x7E5EA1420001ull;
constexpr float kGrappleFling_s = 1.6f;
// A tracked hand is kept within arm's reach of the chest and below a fast
// swing: the rope pulls the body toward the hands, so a far-off hand in the
// input must not be able to drag the body across the region.
constexpr float kHandChestUpM = 1.1f;
constexpr float kHandReachM = 1.5f;
constexpr float kHandSpeedCap_m_s = 30.0f;

Vec3 clamp_length(const Vec3& v, float cap) {
    const float l = length(v);
    return l > cap ? v * (cap / l) : v;
}

// The tracked hands within reach of the body at p (world).
void keep_hands_in_reach(martial::GrappleHandInput& h, const Vec3& p) {
    const Vec3 chest = p + Vec3{0.0f, kHandChestUpM, 0.0f};
    h.left_pos = chest + clamp_length(h.left_pos - chest, kHandReachM);
    h.right_pos = chest + clamp_length(h.right_pos - chest, kHandReachM);
    h.left_vel = clamp_length(h.left_vel, kHandSpeedCap_m_s);
    h.right_vel = clamp_length(h.right_vel, kHandSpeedCap_m_s);
}

float grapple_ground(const void* ctx, float x, float y, float z) {
    const ArenaSim& sim = *static_cast<const ArenaSim*>(ctx);
    if (sim.arena == ArenaId::OpenOcean) return ocean_floor_height(x, z, kGrappleOceanSeed);
    if (sim.layout_active == 1) return sim.layout.support_floor_y(x, y, z, nullptr);
    return arena_support_floor_y_raw_ext(sim.arena, sim.active_island_biome(), sim.world_seed(), x, z, y, nullptr, 0,
                                         nullptr, 0, 0);
}

}  // namespace

void collect_verlet_grapple_cylinders(ArenaId arena, const std::vector<ShipState>& ships,
                                      std::vector<GrappleBeamSeg>& segments,
                                      std::vector<martial::GrappleBeamCylinder>& out) {
    out.clear();
    collect_grapple_beams(arena, ships, segments);
    if (out.capacity() < segments.size()) out.reserve(segments.size());
    for (const GrappleBeamSeg& s : segments)
        out.push_back(martial::GrappleBeamCylinder{s.ship_id, s.a, s.b, s.a_local, s.b_local, 0.26f, s.floor_y});
    segments.clear();
}

bool ArenaSim::step_grapple_stage(int slot, bool requested) {
    using martial::VerletGrapplePhase;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    const ClientInputMsg& in = s.last_input;

    // A combatant swinging, or hanging airborne, leaves the deck it stood on.
    const auto ph = static_cast<VerletGrapplePhase>(g.phase);
    if (st.parent_ship_id != 0 &&
        (ph == VerletGrapplePhase::Swinging ||
         (ph == VerletGrapplePhase::Anchored && (cf::status_flags(st) & cf::kStatusGrounded) == 0))) {
        if (const ShipSlot* ship = find_ship(st.parent_ship_id)) {
            detach_from_ship_to_world(st, *ship);
        } else {
            st.parent_ship_id = 0;
        }
    }

    grapple_ships_.clear();
    // A ship fading under offers no beams.
    for (const ShipSlot& sh : ships)
        if (shipf::sink_fade(sh.net) <= 32) grapple_ships_.push_back(sh.net);
    collect_verlet_grapple_cylinders(arena, grapple_ships_, grapple_beams_, grapple_cylinders_);

    martial::GrappleStepInput gi;
    gi.world_pos = combatant_world_pos(st);
    gi.world_vel = combatant_world_dir(st, st.vel);
    const ShipSlot* deck = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr;
    gi.world_yaw = deck != nullptr ? wrap_angle(st.yaw + deck->net.yaw) : st.yaw;
    gi.buttons = in.buttons;
    gi.move_z = in.move_forward;
    gi.toggle_request = requested;
    gi.cylinders = grapple_cylinders_.data();
    gi.cylinder_count = grapple_cylinders_.size();
    gi.ground = martial::GrappleGround{&grapple_ground, this};
    gi.dt = kRegionDt;
    if (in.hands_present != 0) {
        martial::GrappleHandInput& h = gi.hands;
        h.valid = 1;
        h.left_pos = in.hand1_pos;
        h.left_vel = in.hand1_dir;
        h.left_grip = in.hand1_grip;
        h.right_pos = in.hand2_pos;
        h.right_vel = in.hand2_dir;
        h.right_grip = in.hand2_grip;
        h.line_squeeze = in.hand_aux;
        if (deck != nullptr) {
            const Transform t = ship_world_transform(deck->net);
            h.left_pos = t.transform_point(h.left_pos);
            h.right_pos = t.transform_point(h.right_pos);
            h.left_vel = t.transform_vector(h.left_vel);
            h.right_vel = t.transform_vector(h.right_vel);
        }
        keep_hands_in_reach(h, gi.world_pos);
    }
    // A hook on a ship's beam rides with the ship.
    const auto ph2 = static_cast<VerletGrapplePhase>(g.phase);
    if (g.hook_ship_id != 0 && (ph2 == VerletGrapplePhase::Caught || ph2 == VerletGrapplePhase::Anchored ||
                                ph2 == VerletGrapplePhase::Swinging)) {
        if (const ShipSlot* hs = find_ship(g.hook_ship_id))
            g.hook_world = ship_world_transform(hs->net).transform_point(g.hook_local);
    }

    martial::VerletGrappleStepEvents ev;
    const Vec3 pos_before = st.pos;
    const Vec3 vel_before = st.vel;
    martial::step_verlet_grapple(g, st, gi, ev);
    // The rope moves the body by world offsets (tracked hands reeling it up
    // the rope); a body still standing on a deck keeps its place and its
    // velocity in the deck's frame, so the offset and the velocity the reel
    // gives are turned into that frame.
    if (st.parent_ship_id != 0 && static_cast<VerletGrapplePhase>(g.phase) != VerletGrapplePhase::Swinging) {
        if (!(st.pos == pos_before)) st.pos = pos_before + world_to_combatant_dir(st, st.pos - pos_before);
        if (!(st.vel == vel_before)) st.vel = world_to_combatant_dir(st, st.vel);
    }
    // Tracked hands can lift a body standing on a deck straight into a swing.
    // The swing writes the body's position and velocity in the world, so the
    // body leaves the deck now (its facing with it) rather than being read as
    // deck-local for a tick and carried off the ship by the next deck release.
    if (st.parent_ship_id != 0 && static_cast<VerletGrapplePhase>(g.phase) == VerletGrapplePhase::Swinging) {
        if (const ShipSlot* left_deck = find_ship(st.parent_ship_id)) st.yaw = wrap_angle(st.yaw + left_deck->net.yaw);
        st.parent_ship_id = 0;
    }

    const uint64_t me = st.entity_id;
    if (ev.snubbed) emit(CombatEventKind::GrappleCueB, me, 0, ev.event_pos, 0, 1.0f, {});
    if (ev.caught) emit(CombatEventKind::GrappleCueA, me, 0, ev.event_pos, 0, 1.0f, {});
    if (ev.anchored) {
        emit(CombatEventKind::GrappleCueC, me, 0, ev.event_pos, 0, 1.0f, {});
        emit(CombatEventKind::RopeSwingGrab, me, 0, ev.event_pos, 0, 1.0f, {});
    }
    if (ev.deflected) emit(CombatEventKind::ShieldBlocked, me, 0, ev.event_pos, 0, 1.0f, {});
    if (ev.swing_started) emit(CombatEventKind::RopeSwingGrab, me, 0, ev.event_pos, 1, 1.0f, {});
    if (ev.released) {
        s.swing_fling_s = kGrappleFling_s;
        emit(CombatEventKind::RopeSwingRelease, me, 0, ev.event_pos, 0, length(st.vel), {});
    }

    const uint16_t rope_id = static_cast<uint16_t>(martial::kGrappleRopeIdBase + slot);
    const auto now = static_cast<VerletGrapplePhase>(g.phase);
    if (now == VerletGrapplePhase::Swinging) {
        st.attached_rope_id = rope_id;
        st.tethered_rope_id = 0;
        s.was_grounded = 0;
        s.fall_peak_y = std::max(s.fall_peak_y, st.pos.y);
        return true;
    }
    if (st.attached_rope_id == rope_id) st.attached_rope_id = 0;
    if (now == VerletGrapplePhase::Caught || now == VerletGrapplePhase::Anchored) {
        st.tethered_rope_id = rope_id;
    } else if (st.tethered_rope_id == rope_id) {
        st.tethered_rope_id = 0;
    }
    return false;
}

}  // namespace tw
