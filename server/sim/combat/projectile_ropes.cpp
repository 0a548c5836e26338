// Shots against what hangs in a region: action ropes (a cut rope drops its
// payload or springs its trap through the rope rules) and the grapple lines
// combatants have thrown out.
#include <cmath>

#include "server/sim/combat/projectile_pass.h"
#include "shared/base/float_math.h"
#include "shared/martial/verlet_grapple.h"

namespace tw::projectile_pass {

namespace {

constexpr uint8_t kGrappleRopeKind = 4;
// A grapple rope stores its thrower's slot in load_counter as this base plus the slot, so slot 3
// is keyed 1003.
constexpr uint16_t kGrappleRopeKeyBase = 1000;
constexpr float kRopeReachCannon_m = 0.55f;
constexpr float kRopeReachGeneral_m = 0.55f;
constexpr float kRopeReachMartial_m = 0.52f;
constexpr float kLineReachCannon_m = 0.55f;
constexpr float kLineReachMartial_m = 0.45f;
constexpr float kTieoffPostTop_m = 0.42f;
constexpr float kMinPendulum_m = 1.5f;
constexpr uint8_t kLineOutPhase = 3;   // Thrown and every later phase have a line out
constexpr uint8_t kRopeCutEvent = 50;
constexpr uint8_t kRopeCutGrappleLine = 4;

// Swept test: the whole of the tick's path against one fixed point, so a fast shot that passes the
// point mid-tick still counts.
bool near_step(const Vec3& q, const Step& s, float r) { return point_segment_dist_sq(q, s.start, s.end) <= r * r; }
// The reverse of near_step: only where the shot stands at the end of its tick, against the whole
// span a to b.
bool end_near(const Step& s, const Vec3& a, const Vec3& b, float r) {
    return point_segment_dist_sq(s.end, a, b) <= r * r;
}

bool is_grapple_rope(const ActionRopeNet& rope) { return rope.kind == kGrappleRopeKind; }
bool keyed_to(const ActionRopeNet& rope, int slot) {
    // A negative slot means no owner and must match nothing; without the guard, slot -1 would
    // match a load_counter of 999.
    return slot >= 0 && rope.load_counter == kGrappleRopeKeyBase + slot;
}

// The martial test swings a grapple rope's payload from its base itself, as
// the pendulum hangs it, rather than reading the stored point.
Vec3 grapple_payload_world(const ArenaSim& sim, const ActionRopeNet& rope) {
    // A length under 1.5 m is swung as 1.5 m, so a 1 m rope still has a payload point 1.5 m from
    // its anchor.
    const float L = std::max(rope.length, kMinPendulum_m);
    float sa, ca, sb, cb;
    sincos_f(rope.swing_angle, sa, ca);
    sincos_f(rope.swing_yaw, sb, cb);
    // At swing angle 0 the payload hangs L straight below the anchor, whatever the yaw. At a
    // quarter turn with yaw 0 it lies level with the anchor, L along -z.
    const Vec3 local = rope.anchor + Vec3{-sb * L * sa, -L * ca, -cb * L * sa};
    // With a carrier, anchor and swing are in the ship's frame and are turned and moved into the
    // world. If that ship is not found, the point is returned untransformed.
    if (rope.carrier_id != 0)
        if (const ArenaSim::ShipSlot* ship = sim.find_ship(rope.carrier_id)) {
            const Quat rot = Quat::from_yaw_pitch_roll(ship->net.yaw, ship->net.pitch, ship->net.roll);
            return ship->net.pos + rot.rotate(local);
        }
    return local;
}

bool near_tieoff(const ArenaSim& sim, const ActionRopeNet& rope, const Step& s, const Vec3& a, float r) {
    const ArenaSim::RopeTieoff t = sim.action_rope_tieoff_world(rope);
    if (!t.valid) return false;
    const Vec3 post_top{t.knot.x, t.knot.y + kTieoffPostTop_m, t.knot.z};
    // Three spans are tested: the post from its foot to 0.42 m above the knot, the rope from knot
    // to upper point, and the run from there to the anchor a. Only the end of the step counts
    // here.
    return end_near(s, t.foot, post_top, r) || end_near(s, t.knot, t.upper, r) || end_near(s, t.upper, a, r);
}

bool rope_is_cut(const ArenaSim& sim, const ActionRopeNet& rope) {
    const auto it = sim.action_rope_runtime.find(rope.id);
    // A rope with no runtime record counts as whole.
    return it != sim.action_rope_runtime.end() && it->second.cut != 0;
}

void clear_rope_refs(ArenaSim& sim, uint16_t rope_id) {
    for (ArenaSim::CombatantSlot& c : sim.slots) {
        // Inactive slots are cleared as well; 0 means no rope.
        if (c.state.attached_rope_id == rope_id) c.state.attached_rope_id = 0;
        if (c.state.tethered_rope_id == rope_id) c.state.tethered_rope_id = 0;
    }
}

// The line comes back to the hands (or is put away when it was drawn with
// the grapple button), and the combatant lets go of any grapple rope.
void cut_line(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, int slot, const Vec3& at) {
    ArenaSim::CombatantSlot& c = sim.slots[static_cast<size_t>(slot)];
    if (c.verlet_grapple.shortcut_draw != 0) {
        sim.stow_own_grapple(slot);
    } else {
        sim.lay_grapple_rope_in_hands(slot);
        // Attached and tethered ids may also name ordinary action ropes, which must stay held.
        // Only ids from kGrappleRopeIdBase up are dropped.
        if (c.state.attached_rope_id >= martial::kGrappleRopeIdBase) c.state.attached_rope_id = 0;
        if (c.state.tethered_rope_id >= martial::kGrappleRopeIdBase) c.state.tethered_rope_id = 0;
    }
    sim.emit(CombatEventKind(kRopeCutEvent), p.net.owner_id, c.state.entity_id, at, kRopeCutGrappleLine, 1.0f, "");
}

// The cut point of the slot's line, when the step meets it.
bool line_met(const martial::VerletGrappleRuntime& g, const Step& s, float r, Vec3& at) {
    for (int k = 0; k + 1 < kGrappleNodeCount; ++k) {
        // The cut point reported is the middle of the first span met, counting from node 0, not
        // the exact crossing. at is left unset when nothing is met.
        const Vec3 mid = (g.node_pos[k] + g.node_pos[k + 1]) * 0.5f;
        if (near_step(mid, s, r) || end_near(s, g.node_pos[k], g.node_pos[k + 1], r)) {
            at = mid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool cuts_action_rope(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s, RopeCutter who) {
    const float r = p.net.size + (who == RopeCutter::Cannon    ? kRopeReachCannon_m
                                  : who == RopeCutter::General ? kRopeReachGeneral_m
                                                               : kRopeReachMartial_m);
    // The martial rule compares against this slot, while the general rule uses the stored
    // p.owner_slot.
    const int owner_live = live_owner_slot(sim, p);
    for (const ActionRopeNet& rope : sim.action_ropes) {
        if (rope_is_cut(sim, rope)) continue;
        const bool grapple = is_grapple_rope(rope);
        // General shots spare their owner's grapple rope and also one whose load_counter is below
        // the key base, so it names no slot. Cannon shot spares no rope.
        if (who == RopeCutter::General && grapple &&
            (rope.load_counter < kGrappleRopeKeyBase || keyed_to(rope, p.owner_slot)))
            continue;
        if (who == RopeCutter::Martial && grapple && keyed_to(rope, owner_live)) continue;
        const Vec3 a = sim.action_rope_anchor_world(rope);
        bool cut = false;
        if (who == RopeCutter::Martial) {
            const Vec3 b = grapple ? grapple_payload_world(sim, rope) : sim.action_rope_payload_world(rope);
            // The martial test sweeps the quarter, half and three-quarter points of the rope; the
            // other families sweep only the middle. With a size of 0.1 the martial reach is 0.62
            // m.
            cut = near_step(a + (b - a) * 0.5f, s, r) || near_step(a + (b - a) * 0.25f, s, r) ||
                  near_step(a + (b - a) * 0.75f, s, r) || end_near(s, a, b, r) || near_tieoff(sim, rope, s, a, r);
        } else {
            const Vec3 b = sim.action_rope_payload_world(rope);
            cut = near_step(a + (b - a) * 0.5f, s, r) || end_near(s, a, b, r) ||
                  (who == RopeCutter::General && near_tieoff(sim, rope, s, a, r));
        }
        if (!cut) continue;
        // The id is copied first so that nothing reads rope after the sever call. Returning
        // straight after also means the loop never steps on through a list that call may have
        // changed.
        const uint16_t id = rope.id;
        sim.sever_action_rope(id, p.net.owner_id);
        if (who != RopeCutter::General) clear_rope_refs(sim, id);
        return true;
    }
    return false;
}

int cuts_grapple_lines(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s, bool cannon) {
    const float r = p.net.size + (cannon ? kLineReachCannon_m : kLineReachMartial_m);
    int cut = 0;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& c = sim.slots[static_cast<size_t>(i)];
        // Lines still short of the thrown phase are passed over, as are slots not active.
        if (c.active != 1 || c.verlet_grapple.phase < kLineOutPhase) continue;
        // Ownership goes by entity id here, not by slot; cannon shot skips this test and can cut
        // its owner's own line.
        if (!cannon && c.state.entity_id == p.net.owner_id) continue;
        Vec3 at;
        if (!line_met(c.verlet_grapple, s, r, at)) continue;
        cut_line(sim, p, i, at);
        ++cut;
        // A martial shot stops at the lowest-numbered slot whose line it meets, which need not be
        // the nearest along its path.
        if (!cannon) break;
    }
    return cut;
}

}  // namespace tw::projectile_pass
