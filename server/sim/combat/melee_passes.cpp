// The melee passes that run over all slots before the per-slot tracers:
// crossing blades recoil (clashes), runners meet braced spears (impales);
// and the per-slot kick check.
#include "server/sim/combat/melee_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/combat/blade_ray.h"
#include "server/sim/combat/bone_hits.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_stages.h"
#include "shared/collision/static_tri_colliders.h"
#include "shared/martial/martial_driver.h"
#include "shared/martial/melee_contacts.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

// Finds contacts between blades, braced spears and kicks, and writes the outcome straight into the
// slots as phase, velocity, stamina, hit points and events. Clashes and impales scan pairs of
// slots; the kick check serves one slot and stops at the first thing it meets, trying doors,
// struts, the hook, combatants and then ghosts. The passes share slot state: swing_hit_mask keeps
// a swing or kick from landing twice, prev_blade_valid admits a blade to the clash pass, and a
// cooldown spaces out impales. Directions are worked out in the world and turned into the
// combatant's own frame before they change its velocity.
constexpr float kClashReach_m = 0.16f;
constexpr float kClashShove_mps = 3.4f;
constexpr float kClashStamina = 8.0f;
constexpr float kImpaleCooldown_s = 0.48f;
// The trial's kicking stage lasts this long; the Ferryman rests this long between speeches.
constexpr float kTrialKickStage_s = 12.0f;
constexpr float kFerrymanSpeechRest_s = 1.15f;
// Trial stages: 1-3 run under the Ferryman's lead, 3 is the kicking one.
constexpr uint8_t kTrialFirstStage = 1;
constexpr uint8_t kTrialKickStage = 3;
constexpr uint8_t kTrialAfterKickStage = 4;
constexpr float kFerrymanChargeReach_m = 9.5f;  // a charge this near still holds his attention
constexpr float kHookGuardOpen_s = 0.38f;       // a hooked guard stays open this long
constexpr float kImpaleBracerStamina = 18.0f;
constexpr float kBraceDropStamina = 0.5f;
constexpr uint8_t kNonPlayerFlagMeleePasses = 1u << 7;
// Same bit number as kGuardOpen, but this one goes into the state's flags and kGuardOpen into
// martial_flags, so the two must not be swapped.
constexpr uint8_t kRiposteFlag = 1u << 2;
constexpr uint16_t kGuardOpen = 1u << 2;
// The door and strut marks live in the same swing_hit_mask as slot numbers. Setting either one
// makes the mask non-empty, which is what stops the rest of that kick.
constexpr int kDoorBit = 125;
constexpr int kStrutBit = 65;

uint8_t ph(const CombatantState& s) { return static_cast<uint8_t>(s.phase); }
// Yaw 0 looks along -z, and a quarter turn (pi/2) looks along -x. The result is in the combatant's
// own frame, so aboard a ship it still has to go through combatant_world_dir.
Vec3 local_forward_melee_passes(float yaw) { return Vec3{-std::sin(yaw), 0.0f, -std::cos(yaw)}; }
float hdist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
// Floors the scale at 0.8 so that the impale line does not sink toward the ground for small
// bodies: at scale 0.5 the line still starts 0.84 m up.
float size_of(const CombatantState& s) { return std::max(pose_fields::body_scale(s), 0.8f); }


void ev(ArenaSim& sim, CombatEventKind kind, uint64_t a, uint64_t b, const Vec3& p, uint8_t code, float value) {
    sim.emit(kind, a, b, p, code, value, "");
}

// Solid world between a and b for the impale and kick line tests.
bool world_blocks(ArenaSim& sim, int self, const Vec3& a, const Vec3& b, bool buildings) {
    const Vec3 d = b - a;
    // Two points that almost coincide have nothing between them, and the ray would have no
    // direction. Written as a negated test so that a NaN length also ends here.
    if (!(length_sq(d) > 1e-6f)) return false;
    BladeRayCtx ctx = striker_blade_ray_ctx(sim, self, buildings);
    phys::QueryFilter filter = phys::default_query_filter();
    filter.category = kCategoryQuery;
    filter.mask = kMaskQuery;
    phys::world_cast_ray(sim.world, a, d, filter, blade_ray_cb, &ctx);
    // The static triangles are merged in when no layout is active, and in the WhaleBelly arena
    // even when one is.
    if (!(ctx.layout != nullptr && sim.arena != ArenaId::WhaleBelly)) merge_static_tri_ray_hit(a, d, ctx, false, true);
    // A hit that is not marked static does not count as solid world, so it cannot shield the
    // target here.
    return ctx.hit && ctx.hit_static;
}

// Tests each door at its current angle, so a door that has swung open still blocks wherever it now
// stands.
bool doors_block(const ArenaSim& sim, const Vec3& a, const Vec3& b) {
    for (size_t i = 0; i < sim.hinged_doors.size(); ++i)
        if (segment_meets_door(a, b, sim.hinged_doors[i].def, sim.hinged_doors[i].door_angle)) return true;
    return false;
}

// Standing in a ward (a kind-1 barrier): horizontally inside, within 2.4 m in height.
bool in_ward_barrier(const ArenaSim& sim, const Vec3& p) {
    for (const ArenaSim::TempBarrierSlot& b : sim.barriers) {
        if (b.net.kind != 1) continue;
        // The x half extent serves as a radius, which makes the ward round whatever its other
        // extents say.
        if (hdist(p, b.net.pos) <= b.net.half_extents.x && std::fabs(p.y - b.net.pos.y) <= 2.4f) return true;
    }
    return false;
}

}  // namespace

Vec3 combatant_world_velocity(const ArenaSim& sim, const CombatantState& s) {
    Vec3 v = sim.combatant_world_dir(s, s.vel);
    // Parent id 0 means the combatant is not aboard a ship, so its own velocity is the whole
    // answer. An id that finds no ship in the region gives the same result.
    if (s.parent_ship_id == 0) return v;
    const ArenaSim::ShipSlot* ship = sim.find_ship(s.parent_ship_id);
    if (ship == nullptr) return v;
    const Vec3 p = sim.combatant_world_pos(s);
    const float w = shipf::yaw_rate(ship->net);
    // Adds the ship's travel and the sweep of its turning deck, which grows with distance from the
    // ship's position. With a yaw rate of 0.2 rad/s, a fighter 10 m along +z from the centre gains
    // 2 m/s along +x.
    return v + Vec3{ship->net.vel.x + w * (p.z - ship->net.pos.z), ship->net.vel.y,
                    ship->net.vel.z - w * (p.x - ship->net.pos.x)};
}

void note_struck(ArenaSim& sim, int attacker, int victim) {
    ArenaSim::CombatantSlot& V = sim.slots[static_cast<size_t>(victim)];
    ArenaSim::CombatantSlot& A = sim.slots[static_cast<size_t>(attacker)];
    V.last_attacker_slot = attacker;
    V.last_attacker_age_s = 0.0f;
    // Credit is kept for non-player victims that track it, are not in phase 11 and were struck by
    // an active slot. The last-attacker fields above are written for every victim.
    if ((V.state.flags & kNonPlayerFlagMeleePasses) != 0 && V.credit_tracking == 1 && ph(V.state) != 11 && A.active == 1) {
        if (std::find(V.kill_credit.begin(), V.kill_credit.end(), A.state.entity_id) == V.kill_credit.end())
            V.kill_credit.push_back(A.state.entity_id);
        // The credit time restarts with each blow, also when the attacker is already on the list;
        // the list itself holds each id once.
        V.kill_credit_s = V.kill_credit_full_s;
        sim.sync_slot_hud_state(victim);
    }
}

float segment_closest_points(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
    constexpr float kEps = 1e-6f;
    const Vec3 d1 = q1 - p1;
    const Vec3 d2 = q2 - p2;
    const Vec3 r = p1 - p2;
    const float a = dot(d1, d1);
    const float e = dot(d2, d2);
    const float f = dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kEps && e <= kEps) {
        s = t = 0.0f;
    } else if (a <= kEps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = dot(d1, d2);
            const float denom = a * e - b * b;
            // The denominator is zero for parallel segments, where no single pair of points is
            // closest; s = 0 is then as good as any start and t is fitted to it.
            s = denom != 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t alone would leave s belonging to a point that is no longer used, so s is
            // recomputed against the end of the second segment that t was clamped to.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    return length_sq(c1 - c2);
}

// Slab test in the door's own axes: each axis narrows the stretch t0..t1 of the segment that lies
// within the box, and an empty stretch means a miss. With half extent 0.5, a start at -2 and a run
// of 4, the axis leaves 0.375 to 0.625. A segment that starts inside the box also counts as
// meeting it.
bool segment_meets_door(const Vec3& a, const Vec3& b, const HingedDoorDef& def, float angle) {
    const float th = def.yaw - angle;
    const float c = std::cos(th);
    const float s = std::sin(th);
    // Local x along the closed door turned about the vertical; local z across it.
    const Vec3 ax{c, 0.0f, -s};
    const Vec3 az{s, 0.0f, c};
    const Vec3 centre = def.hinge + ax * (0.5f * def.width) + Vec3{0.0f, 0.5f * def.height, 0.0f};
    const float h[3] = {0.5f * def.width + 0.04f, 0.5f * def.height + 0.04f, 0.5f * def.thickness + 0.04f};
    const Vec3 axes[3] = {ax, Vec3{0, 1, 0}, az};
    const Vec3 o = a - centre;
    const Vec3 d = b - a;
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float oo = dot(o, axes[k]);
        const float dd = dot(d, axes[k]);
        // A segment that runs parallel to this slab never crosses its faces, and dividing by its
        // tiny component would blow up. It either lies between the faces for its whole length or
        // misses the door.
        if (std::fabs(dd) < 1e-9f) {
            if (std::fabs(oo) > h[k]) return false;
            continue;
        }
        float lo = (-h[k] - oo) / dd;
        float hi = (h[k] - oo) / dd;
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    return true;
}

void blade_clash_recoils(float momentum_a, float momentum_b, float& recoil_a_s, float& recoil_b_s) {
    // The ratio is held to 0.7..1.42, so the lighter blow recoils longer without being frozen.
    // Equal momenta give 0.22 s each; if the second has twice the first, the ratio stops at 1.42
    // and the recoils are about 0.312 s and 0.155 s. The floor of 1 on the divisor guards against
    // a zero momentum.
    const float m = std::clamp(momentum_b / std::max(momentum_a, 1.0f), 0.7f, 1.42f);
    recoil_a_s = std::clamp(m * 0.22f, 0.15f, 0.32f);
    recoil_b_s = std::clamp(0.22f / m, 0.15f, 0.32f);
}

// Takes each pair of slots once, with a below b, and sweeps both blades across the tick in quarter
// steps to find their closest approach. A clash makes both fighters ineligible, so a fighter
// clashes at most once per tick, and the lowest eligible pair in slot order wins, not the closest
// one.
void ArenaSim::step_blade_clashes() {
    auto eligible = [&](int i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        // The sweep needs last tick's blade points, so a swing without a valid previous blade
        // cannot clash yet.
        return s.active == 1 && ph(s.state) == sf::kPhaseRelease && poses[static_cast<size_t>(i)].weapon_attached &&
               s.prev_blade_valid != 0;
    };
    auto recoil = [&](int i, const Vec3& P, int other, float duration) {
        CombatantSlot& S = slots[static_cast<size_t>(i)];
        CombatantState& st = S.state;
        const Vec3 wp = combatant_world_pos(st);
        Vec3 shove{wp.x - P.x, 0.0f, wp.z - P.z};
        const float h = std::hypot(shove.x, shove.z);
        // Standing almost on the contact point (within about 3 mm) gives no usable direction away
        // from it, so the fighter is pushed back against its own facing.
        if (h < std::sqrt(1e-5f)) {
            shove = combatant_world_dir(st, local_forward_melee_passes(st.yaw)) * -1.0f;
        } else {
            shove = h < 1e-6f ? Vec3{} : shove * (1.0f / h);
        }
        // The shove is a world direction, while vel is kept in the combatant's own frame; without
        // the conversion a fighter on a turned ship would fly the wrong way.
        st.vel = st.vel + world_to_combatant_dir(st, shove * kClashShove_mps);
        st.stamina = std::max(st.stamina - kClashStamina, 0.0f);
        cf::enter_phase(st, combat_phase::kBladeClash, duration);
        S.queued_attack = 0;
        // Clearing this takes the fighter out of the eligible set for the rest of this pass, and
        // the old blade points cannot feed a later sweep. Marking the other slot in the mask also
        // keeps this swing from meeting the same foe again.
        S.prev_blade_valid = 0;
        S.swing_hit_mask.set(other);
    };
    for (int a = 0; a < kCombatantSlotCount; ++a) {
        for (int b = a + 1; b < kCombatantSlotCount; ++b) {
            // Tested again for every b, because a clash earlier in the pass may already have taken
            // a out as someone's partner.
            if (!eligible(a)) break;
            if (!eligible(b)) continue;
            CombatantSlot& A = slots[static_cast<size_t>(a)];
            CombatantSlot& B = slots[static_cast<size_t>(b)];
            // Either fighter having already struck the other this swing rules the clash out.
            if (A.swing_hit_mask.test(b) || B.swing_hit_mask.test(a)) continue;
            if (!can_combatants_engage(A.state, B.state) || is_allied_combatant(A.state, B.state)) continue;
            // Unowned non-players of the same team do not clash with each other. An owning player
            // on either side lifts this exemption.
            if ((A.state.flags & kNonPlayerFlagMeleePasses) != 0 && (B.state.flags & kNonPlayerFlagMeleePasses) != 0 &&
                sf::owner_player_id(A.state) == 0 && sf::owner_player_id(B.state) == 0 && A.state.team == B.state.team)
                continue;
            const SkeletonPose& pa = poses[static_cast<size_t>(a)];
            const SkeletonPose& pb = poses[static_cast<size_t>(b)];
            float best = 1e9f;
            Vec3 point{};
            // Samples 0.25, 0.5, 0.75 and 1 of the way from last tick's blade to this tick's, so
            // that fast blades which pass through each other between ticks are still caught. The
            // start of the tick is not sampled.
            for (int k = 1; k <= 4; ++k) {
                const float h = static_cast<float>(k) * 0.25f;
                const Vec3 a0 = A.prev_blade[1] + (pa.blade_points[1] - A.prev_blade[1]) * h;
                const Vec3 a1 = A.prev_blade[5] + (pa.blade_points[5] - A.prev_blade[5]) * h;
                const Vec3 b0 = B.prev_blade[1] + (pb.blade_points[1] - B.prev_blade[1]) * h;
                const Vec3 b1 = B.prev_blade[5] + (pb.blade_points[5] - B.prev_blade[5]) * h;
                Vec3 c1;
                Vec3 c2;
                const float d = std::sqrt(segment_closest_points(a0, a1, b0, b1, c1, c2));
                if (d < best) {
                    best = d;
                    // The contact point is the midpoint between the two closest points, taken at
                    // the sample where the blades came nearest.
                    point = (c1 + c2) * 0.5f;
                }
            }
            if (!(best <= kClashReach_m)) continue;
            auto momentum = [&](const CombatantSlot& S, const SkeletonPose& p) {
                // Tip speed is the tip's travel over the tick, held to 2.5..22 m/s. A still blade
                // therefore keeps some heft, and a sudden jump in the pose cannot give an enormous
                // momentum: a 1.5 kg weapon yields between 3.75 and 33.
                const float tip = std::clamp(length(p.blade_points[5] - S.prev_blade[5]) / kRegionDt, 2.5f, 22.0f);
                return effective_weapon_stats(S.state).weight_kg * tip;
            };
            const float ma = momentum(A, pa);
            const float mb = momentum(B, pb);
            float ra = 0.0f;
            float rb = 0.0f;
            blade_clash_recoils(ma, mb, ra, rb);
            recoil(a, point, b, ra);
            recoil(b, point, a, rb);
            ev(*this, CombatEventKind::BladeClash, A.state.entity_id, B.state.entity_id, point, 0, std::max(ma, mb));
            break;
        }
    }
}

// For each bracing fighter, walks the other slots as possible runners and lets the martial rules
// decide whether one meets the point. Each accepted impale costs the bracer stamina, and one brace
// can take several runners in a tick until that stamina gives out.
void ArenaSim::step_spear_brace_impales() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& I = slots[static_cast<size_t>(i)];
        if (I.active != 1 || ph(I.state) == 11 || ph(I.state) == 12) continue;
        if ((I.state.martial_flags & cf::kStanceSpearBrace) == 0) continue;
        const Vec3 ipos = combatant_world_pos(I.state);
        const Vec3 ifacing = combatant_world_dir(I.state, local_forward_melee_passes(I.state.yaw));
        const Vec3 ivel = combatant_world_velocity(*this, I.state);
        for (int j = 0; j < kCombatantSlotCount; ++j) {
            if (j == i) continue;
            CombatantSlot& J = slots[static_cast<size_t>(j)];
            // The cooldown sits on the victim, not on the bracer, so a second bracer cannot impale
            // the same runner either until it has run out.
            if (J.active != 1 || J.brace_impale_cooldown_s > 0.0f || ph(J.state) == 11 || ph(J.state) == 12) continue;
            if ((I.state.martial_flags & cf::kStanceSpearBrace) == 0) break;  // the brace dropped
            if (!can_combatants_engage(I.state, J.state)) continue;
            CombatantState& V = J.state;
            const Vec3 jpos = combatant_world_pos(V);
            // Read before the rope fields are cleared below, because the impale rules want to know
            // whether the victim came swinging in.
            const bool on_rope =
                V.attached_rope_id != 0 || V.tethered_rope_id != 0 || cf::rope_swing_angle(V) > 0.0f;
            const martial::SpearImpaleResult r = martial::evaluate_spear_brace_impale(
                I.state, ipos, ifacing, ivel, V, jpos, combatant_world_velocity(*this, V), on_rope);
            if (!r.hit) continue;
            const Vec3 A = ipos + Vec3{0.0f, 1.05f * size_of(I.state), 0.0f};
            const Vec3 B = jpos + Vec3{0.0f, 1.05f * size_of(V), 0.0f};
            // Buildings are left out of this ray, unlike the kick's line tests, which ask for
            // them.
            if (length_sq(B - A) > 1e-6f && world_blocks(*this, i, A, B, false)) continue;
            if (doors_block(*this, A, B)) continue;

            J.brace_impale_cooldown_s = kImpaleCooldown_s;
            note_struck(*this, i, j);
            I.since_combat_s = 0.0f;
            V.attached_rope_id = 0;
            V.tethered_rope_id = 0;
            cf::rope_swing_angle(V) = 0.0f;
            // Sets the velocity instead of adding to it, so the victim's run is stopped dead and
            // replaced by 6.4 m/s along the brace direction and 1.85 m/s up.
            V.vel = world_to_combatant_dir(V, Vec3{6.4f * r.brace_dir.x, 1.85f, 6.4f * r.brace_dir.z});
            // The damage is cut in a fixed order: rib armour, ward barrier, ward points, then hit
            // points. From 40 damage, a rib value of 2 leaves 30.4, a ward 24.32, and 10 ward
            // points 14.32, which is what the hit points lose and the events report.
            float d = r.damage;
            const uint8_t rib = V.bone_armor[1];
            if (V.custom_class != 0) {
                constexpr float kRib[5] = {1.0f, 0.94f, 0.76f, 0.85f, 0.68f};
                // A rib value beyond the table leaves the damage unscaled instead of reading past
                // its end.
                if (rib < 5) d *= kRib[rib];
            } else if ((V.worn_armor & (1u << 1)) != 0) {
                d *= V.loadout == 3 || V.loadout == 4 ? 0.94f : 0.76f;
            }
            if (in_ward_barrier(*this, jpos)) d *= 0.8f;
            if (V.ward_points > 0.0f) {
                const float soak = std::min(d, V.ward_points);
                V.ward_points -= soak;
                d -= soak;
            }
            const bool ferryman = sf::is_risen_ferryman(V);
            V.hp -= d;
            // The Ferryman never drops below 25 hit points here, so the shatter at the end of the
            // loop cannot happen to him.
            if (ferryman) V.hp = std::max(V.hp, 25.0f);
            const int floor = ferryman ? 25 : 0;
            // Armour wears by 1.15 times the damage left after wards: 14.32 damage wears 16
            // points, taking 100 to 84. A blow fully soaked by ward points wears nothing.
            V.armor_condition[1] =
                static_cast<uint8_t>(std::max(floor, static_cast<int>(V.armor_condition[1]) - round_half_away_to_int(1.15f * d)));
            interrupt_active_channels(j, I.state.entity_id, r.impale_point);
            cf::enter_phase(V, combat_phase::kFlinched, 0.56f);
            I.state.stamina = std::max(I.state.stamina - kImpaleBracerStamina, 0.0f);
            // With 18 stamina taken per impale, 30 becomes 12 and the brace holds, while a second
            // runner takes it to 0 and drops it. The test at the top of the inner loop then spares
            // the remaining runners.
            if (I.state.stamina <= kBraceDropStamina)
                I.state.martial_flags = static_cast<uint16_t>(I.state.martial_flags & ~cf::kStanceSpearBrace);
            ev(*this, CombatEventKind::SpearImpale, I.state.entity_id, V.entity_id, r.impale_point, 1, d);
            ev(*this, CombatEventKind::Hit, I.state.entity_id, V.entity_id, r.impale_point, 1, d);
            if (V.hp <= 0.0f) shatter_skeleton(j, r.impale_point, r.brace_dir, 9.5f);
        }
    }
}

namespace {

// Step 1: a kick near a door bursts it open and throws whoever stands at its edge; true
// when a door took the kick.
bool burst_door_open(ArenaSim& sim, int slot, const Vec3& K, const Vec3& me, const Vec3& fwd) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    const uint64_t id = S.state.entity_id;
    for (HingedDoorRuntime& door : sim.hinged_doors) {
        const Vec3 tp = hinged_door_test_point(door.def, door.door_angle);
        if (hdist(K, tp) > 1.95f || std::fabs(K.y - tp.y) > 1.85f) continue;
        if (sim.hinged_door_spares_striker(slot, door)) continue;
        // Marks the kick as spent, so step_kick_check does nothing more with it on later ticks of
        // the same release.
        S.swing_hit_mask.set(kDoorBit);
        const float sign = door.def.swing >= 0.0f ? 1.0f : -1.0f;
        // The way the door flies depends on its swing sign and on whether its hinge lies at
        // greater or smaller z than the kicker.
        const float k = door.def.hinge.z >= me.z ? sign : -sign;
        door.target_angle = k * 1.5707964f;
        // The leaf jumps at once to 1.82 rad (about 104 degrees), past its target of 90 degrees.
        // The edge below must be worked out from this new angle, which is why the assignments come
        // first.
        door.door_angle = k * 1.82f;
        door.swing_rate = k * 11.5f;
        door.hold_s = 4.0f;
        door.open = 1;
        ev(sim, CombatEventKind::WorldImpact, id, 0, tp, 0, 0.0f);
        // The swung edge: the corner of the door's box, its half extents turned
        // with it (thickness and all).
        const float a = door.def.yaw - door.door_angle;
        float sa = 0.0f;
        float ca = 0.0f;
        sincos_f(a, sa, ca);
        const float hx = 0.5f * door.def.width;
        const float hz = 0.5f * door.def.thickness;
        const Vec3 edge = door.def.hinge + Vec3{hx * ca + hz * sa, 0.5f * door.def.height, -hx * sa + hz * ca};
        for (int t = 0; t < kCombatantSlotCount; ++t) {
            if (t == slot) continue;
            ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(t)];
            // No engagement test is made, so allies of the kicker standing near the edge are
            // thrown as well.
            if (T.active != 1 || is_out_of_fight_phase(ph(T.state))) continue;
            const Vec3 tpos = sim.combatant_world_pos(T.state);
            if (hdist(tpos, edge) > 1.75f || std::fabs(tpos.y - edge.y) > 1.8f) continue;
            T.state.vel = T.state.vel + sim.world_to_combatant_dir(T.state, fwd * 6.8f + Vec3{0, 1.8f, 0});
            sim.interrupt_active_channels(t, id, tpos);
            cf::enter_phase(T.state, combat_phase::kFlinched, 0.72f);
            T.state.stamina = std::max(T.state.stamina - 22.0f, 0.0f);
            ev(sim, CombatEventKind::GuardBroken, id, T.state.entity_id, tpos, 1, 0.0f);
        }
        return true;
    }
    return false;
}

// The Ferryman's trial: a player at stage 3 who kicks (or hooks) him moves on
// to stage 4 with the next stage's time; true when it did.
bool kick_advances_trial(ArenaSim& sim, int kicker, int target) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(kicker)];
    const CombatantState& V = sim.slots[static_cast<size_t>(target)].state;
    if ((S.state.flags & kNonPlayerFlagMeleePasses) != 0 || sf::first_rise_stage(S.state) != kTrialKickStage ||
        !sf::is_risen_ferryman(V))
        return false;
    sf::first_rise_stage(S.state) = kTrialAfterKickStage;
    S.trial_timer_s = kTrialKickStage_s;
    return true;
}

// Another player than the kicker within 9.5 m of the Ferryman whose trial he
// leads (his charge, stages 1-3): the engagement that can_combatants_engage reads.
bool ferryman_has_other_charge_near(const ArenaSim& sim, int kicker, int ferryman) {
    const CombatantState& F = sim.slots[static_cast<size_t>(ferryman)].state;
    const Vec3 fp = sim.combatant_world_pos(F);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == kicker || i == ferryman) continue;
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        // Counts players who are escorted by this very Ferryman; the kicker is left out, having
        // just moved on to the next stage.
        if (s.active != 1 || (s.state.flags & kNonPlayerFlagMeleePasses) != 0 || s.escort_id != F.entity_id) continue;
        const uint8_t stage = sf::first_rise_stage(s.state);
        if (stage < kTrialFirstStage || stage > kTrialKickStage) continue;
        if (length(sim.combatant_world_pos(s.state) - fp) <= kFerrymanChargeReach_m) return true;
    }
    return false;
}

// Step 3: the nearest guarding foe in front of the kicker that the axe's beard hook can
// reach; -1 when none.
int beard_hook_target(ArenaSim& sim, int slot, const Vec3& me, const Vec3& fwd, float fh, float kicker_size) {
    const CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
    int best = -1;
    float best_d = 0.0f;
    for (int t = 0; t < kCombatantSlotCount; ++t) {
        if (t == slot) continue;
        const ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(t)];
        const uint8_t tp = ph(T.state);
        if (T.active != 1 || is_out_of_fight_phase(tp) ||
            (tp != combat_phase::kParryActive && tp != combat_phase::kShieldGuard))
            continue;
        if (!sim.can_combatants_engage(st, T.state)) continue;
        const Vec3 tpos = sim.combatant_world_pos(T.state);
        // Height is checked apart from reach, with a band that grows with the target: 1.85 m for a
        // body scale of 1 or less.
        if (std::fabs(tpos.y - me.y) > std::max(pose_fields::body_scale(T.state), 1.0f) * 1.85f) continue;
        const float d = hdist(tpos, me);
        // Reach grows with the kicker's size once that passes about 1.18: scale 1 gives 1.85 m,
        // scale 1.5 about 2.36 m. The lower limit on d protects the division in the cosine below.
        if (d < 1e-4f || d > std::max(0.85f * kicker_size, 1.0f) * 1.85f) continue;
        // The facing can tilt on a ship and lose horizontal length, so the cosine is divided by fh
        // too; the caller makes sure fh is not near zero. A cosine of 0.48 admits about 61 degrees
        // to either side.
        const float cosang = ((tpos.x - me.x) * fwd.x + (tpos.z - me.z) * fwd.z) / (d * fh);
        if (cosang < 0.48f) continue;
        // Farther candidates are dropped before the ray and door tests, which cost more. At equal
        // distance the lower slot stays.
        if (best >= 0 && !(d < best_d)) continue;
        if (world_blocks(sim, slot, me + Vec3{0, 1.15f, 0}, tpos + Vec3{0, 1.15f, 0}, true) ||
            doors_block(sim, me + Vec3{0, 1.15f, 0}, tpos + Vec3{0, 1.15f, 0}))
            continue;
        best = t;
        best_d = d;
    }
    return best;
}

}  // namespace

void ArenaSim::step_kick_check(int slot, const SkeletonPose& pose) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    // One release strikes at most one thing: once a door, strut or combatant is in the mask, the
    // later ticks of the kick return here.
    if (ph(st) != sf::kPhaseKickRelease || !S.swing_hit_mask.empty()) return;
    const Vec3 me = combatant_world_pos(st);
    const Vec3 fwd = combatant_world_dir(st, local_forward_melee_passes(st.yaw));
    Vec3 K = pose.bones[11].pos + fwd * 0.35f;
    const uint64_t id = st.entity_id;

    // 1. Doors burst open; the kick does nothing else.
    if (burst_door_open(*this, slot, K, me, fwd)) return;
    // 2. Weak struts snap.
    for (const WeakStrutNet& strut : weak_struts) {
        if (strut.shattered != 0) continue;
        if (hdist(K, strut.position) > 1.95f || std::fabs(K.y - strut.position.y) > 2.2f) continue;
        shatter_weak_strut(strut.id, id);
        S.swing_hit_mask.set(kStrutBit);
        return;
    }
    // 3. The axe's beard-hook yanks a guard open.
    const uint8_t driver = martial::resolve_martial_driver(st, pure_tourney_law, false);
    // Under the duelling ring's law the hook is off, and the axe fighter falls through to the
    // ordinary kick below.
    const bool ring_law = arena == ArenaId::GraveyardHub && pure_tourney_law == 1 && is_in_midhill_dueling_ring(me);
    const float fh = std::hypot(fwd.x, fwd.z);
    if (driver == martial::kDriverRiggingBreaker && !ring_law && fh > 1e-4f) {
        const float kicker_size = pose_fields::body_scale(st);
        const int best = beard_hook_target(*this, slot, me, fwd, fh, kicker_size);
        if (best >= 0) {
            CombatantSlot& H = slots[static_cast<size_t>(best)];
            const Vec3 P = combatant_world_pos(H.state) + Vec3{0, 1.22f, 0};
            S.swing_hit_mask.set(best);
            note_struck(*this, slot, best);
            if (!sf::is_risen_ferryman(H.state)) S.since_combat_s = 0.0f;
            interrupt_active_channels(best, id, P);
            cf::enter_phase(H.state, combat_phase::kFlinched, 0.38f);
            H.state.martial_flags = static_cast<uint16_t>(H.state.martial_flags | kGuardOpen);
            H.kick_stagger_s = kHookGuardOpen_s;  // the slot tick shuts the guard again when it runs out
            H.state.stamina = std::max(H.state.stamina - 22.0f, 0.0f);
            // The minus sign drags the guard's holder toward the kicker, where an ordinary kick
            // pushes away.
            H.state.vel = H.state.vel + world_to_combatant_dir(H.state, fwd * -2.4f);
            // The hook ends the kick at once. The riposte flag and window are set after this reset
            // so that they belong to the ready stance that follows.
            cf::clear_to_ready(st);
            st.flags |= kRiposteFlag;
            S.riposte_window_s = std::max(S.riposte_window_s, 0.42f);
            ev(*this, CombatEventKind::BeardHookYank, id, H.state.entity_id, P, 1, 0.38f);
            ev(*this, CombatEventKind::GuardBroken, id, H.state.entity_id, P, 1, 0.0f);
            if (kick_advances_trial(*this, slot, best)) ev(*this, CombatEventKind::Knockback, id, H.state.entity_id, P, 4, 1.0f);
            return;
        }
        // A hook that found no guard tests combatants from a point 0.85 m ahead at body height
        // instead of from the foot: 0.72 m up for scale 1. Doors and struts were already tested
        // with the foot.
        K = me + fwd * 0.85f + Vec3{0.0f, std::max(pose_fields::body_scale(st), 0.85f) * 0.72f, 0.0f};
    }
    // 4. Combatants, each taken where it stands in the world.
    auto reach_point = [&](const CombatantState& t, const Vec3& at, Vec3& raised) {
        const float size = pose_fields::body_scale(t);
        raised = at + Vec3{0.0f, std::max(0.85f * size, 1.0f) * 0.8f, 0.0f};
        // The target is treated as a ball: for scale 1 its centre is 0.8 m up and its radius 0.95
        // m, for scale 2 they are 1.36 m and about 1.37 m.
        return length(K - raised) <= std::max(0.72f * size, 1.0f) * 0.95f;
    };
    // The first slot that passes all tests takes the kick, even if a later one stands nearer.
    for (int t = 0; t < kCombatantSlotCount; ++t) {
        if (t == slot) continue;
        CombatantSlot& T = slots[static_cast<size_t>(t)];
        if (T.active != 1 || is_out_of_fight_phase(ph(T.state)) || !can_combatants_engage(st, T.state)) continue;
        const Vec3 tpos = combatant_world_pos(T.state);
        Vec3 raised;
        if (!reach_point(T.state, tpos, raised)) continue;
        if (world_blocks(*this, slot, me + Vec3{0, 1.15f, 0}, tpos + Vec3{0, 1.15f, 0}, true) ||
            doors_block(*this, me + Vec3{0, 1.15f, 0}, tpos + Vec3{0, 1.15f, 0}))
            continue;
        CombatantState& V = T.state;
        const uint8_t vp = ph(V);
        const bool guarding = vp == 4 || vp == 6;
        S.swing_hit_mask.set(t);
        note_struck(*this, slot, t);
        if (!sf::is_risen_ferryman(V)) S.since_combat_s = 0.0f;
        V.vel = V.vel + world_to_combatant_dir(V, fwd * 7.8f + Vec3{0, V.parent_ship_id != 0 ? 2.9f : 2.2f, 0});
        interrupt_active_channels(t, id, raised);
        const bool golem = sf::mob_archetype(V) == 1;
        // The golem's stagger time is chosen before guarding is looked at, so a guarding golem
        // gets 0.68 s, not 0.72 s. Its stamina loss still follows the guard.
        cf::enter_phase(V, combat_phase::kFlinched, golem ? 0.68f : guarding ? 0.72f : 0.42f);
        V.stamina = std::max(V.stamina - (guarding ? 28.0f : 12.0f), 0.0f);
        if (golem) {
            // This is the one place where a kick takes hit points, and the floor of 1 means it
            // cannot finish the golem.
            V.hp = std::max(V.hp - 16.0f, 1.0f);
            if ((V.worn_armor & (1u << 1)) != 0) {
                // The worn bit and the bone's armour value are cleared together, since the damage
                // rules read one or the other depending on custom_class.
                V.worn_armor = static_cast<uint16_t>(V.worn_armor & ~(1u << 1));
                V.bone_armor[1] = 0;
                ev(*this, CombatEventKind::ArmorKnockedOff, id, V.entity_id, raised, 1, 16.0f);
            }
        }
        ev(*this, CombatEventKind::GuardBroken, id, V.entity_id, raised, guarding ? 1 : 0, 0.0f);
        if (kick_advances_trial(*this, slot, t)) {
            // He praises the kick only while no other charge of his near him is still in the trial.
            if (T.speech_cooldown_s <= 0.0f && !ferryman_has_other_charge_near(*this, slot, t)) {
                T.speech_cooldown_s = kFerrymanSpeechRest_s;
                emit(CombatEventKind::SpokenLine, V.entity_id, id, combatant_world_pos(V) + Vec3{0.0f, 1.85f, 0.0f}, 0,
                     1.0f,
                     "Well struck, warrior - step into the Ring!");
            }
            ev(*this, CombatEventKind::Knockback, id, V.entity_id, raised, 4, 1.0f);
        }
        return;
    }
    // 5. Ghosts of other pods: claimed, not resolved here; no line test. A
    // ghost's position is in the world already.
    for (const auto& [gid, g] : ghost_combatants) {
        if (gid == id || S.swing_hit_mask.has_ghost(gid) || ph(g.state) == 11 || ph(g.state) == 12) continue;
        if (!can_combatants_engage(st, g.state)) continue;
        Vec3 raised;
        if (!reach_point(g.state, g.state.pos, raised) || g.owner_pod == 0) continue;
        // Remembered per ghost id, so that the same kick does not claim the same ghost again on a
        // later tick.
        S.swing_hit_mask.set_ghost(gid);
        CrossCellHitClaimMsg c;
        c.source_pod = mesh_pod_id;
        c.target_pod = g.owner_pod;
        c.aux_u32 = tick;
        c.attacker_entity_id = id;
        c.aux_id = st.player_id;
        c.target_entity_id = gid;
        // Nothing on the ghost is changed here. The claim carries the kicker's state and the hit
        // data over to the pod that owns the target.
        c.attacker_state = st;
        c.bone = 1;
        c.hit_pos = WorldPosMm10::from_vec3(K);
        c.hit_dir = fwd;
        c.hit_factor = 1.0f;
        c.hit_vector = fwd * 7.8f;
        c.hit_flag = true;
        outbound_hit_claims.push_back(c);
        return;
    }
}

}  // namespace tw
