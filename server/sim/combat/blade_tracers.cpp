// Blade tracers: each tick of a release the blade's sample points are swept
// from where they were to where they are; the nearest thing struck along
// each sweep is resolved, and the swing goes on, ends or rebounds.
#include <algorithm>
#include <cmath>

#include "server/sim/combat/world_object_hits.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/blade_ray.h"
#include "server/sim/combat/melee_passes.h"
#include "shared/items/armor_slots.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {

// Turns the displacement of one tick into metres per second: a sample 0.1 m from its kept position
// moves at about 6 m/s.
constexpr float kSampleRate = 59.999996f;       // ticks per second of the sweep velocity
constexpr float kMovedEpsSq = 1e-5f;            // below: the sample has hardly moved
// Squared metres, like the threshold above: 1 mm here, about 3.2 mm there.
constexpr float kEdgeEpsSq = 1e-6f;
// Charged here for ghosts only. A blow on a local combatant pays the same 0.85 in armour_on_bone,
// so change both together.
constexpr float kCleaveCost = 0.85f;
// A swing goes on only with more than this left: a cleave of 2.0 falls to 1.15 after one body and
// 0.30 after the second, and the third ends it.
constexpr float kCleaveFloor = 0.25f;
constexpr float kRecoveryFraction = 0.85f;
constexpr float kReboundStun_s = 0.36f;
constexpr float kGhostReachSq = 10.24f;         // 3.2 m from the sample
constexpr float kGhostBladeRadius_m = 0.035f;

}  // namespace

// Forgets whom the last swing struck, so they can be struck again, and drops the kept samples, so
// no sweep starts from where the blade was in an earlier swing.
void ArenaSim::begin_swing(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    s.swing_hit_mask.clear();
    s.strike_ids.clear();
    s.hit_counter = 0;
    s.prev_blade_valid = 0;
}

// Victims enter the mask before their blow is resolved, so a glance or a parry counts as striking
// something too. The slot is range-checked here, whereas begin_swing and end_swing_with_recovery
// index at once and need a valid one.
bool ArenaSim::swing_struck_something(int slot) const {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    return !slots[static_cast<size_t>(slot)].swing_hit_mask.empty();
}

// Cuts the release short. The fraction scales the weapon's own recovery, so 0.85 of a 0.6 s
// recovery lasts 0.51 s.
void ArenaSim::end_swing_with_recovery(int slot, float fraction) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    cf::set_phase(s.state, sf::kPhaseRecovery);
    s.state.phase_timer = 0.0f;
    s.state.phase_duration = fraction * effective_weapon_stats(s.state).recovery_s;
    s.prev_blade_valid = 0;
}

namespace {

// The ghost (a combatant another pod owns) the blade sample n meets first before limit,
// with the hit; nullptr when none.
const ArenaSim::GhostCombatantProxy* first_ghost_on_blade(const ArenaSim& sim, const ArenaSim::CombatantSlot& S,
                                                const SkeletonPose& pose, int n, const Vec3& origin, float limit,
                                                martial::ProjectileSkeletonHit& best_hit) {
    const CombatantState& st = S.state;
    const Vec3 cur = pose.blade_points[n];
    const Vec3 edge = cur - pose.blade_points[n - 1];
    const ArenaSim::GhostCombatantProxy* best = nullptr;
    // The limit shrinks to each nearer hit, so the nearest ghost wins in whatever order the map is
    // walked.
    for (const auto& [gid, g] : sim.ghost_combatants) {
        const uint8_t gph = sf::phase(g.state);
        if (gid == st.entity_id || S.swing_hit_mask.has_ghost(gid) || gph == combat_phase::kShattered ||
            gph == combat_phase::kRisingFromGrave)
            continue;
        if (!sim.can_combatants_engage(st, g.state)) continue;
        const SkeletonPose& gpose = g.pose;
        // A cheap cull from the ghost's chest to the sample, made before the full skeleton test.
        if (length_sq(gpose.chest_point - cur) > kGhostReachSq) continue;
        martial::ProjectileSkeletonHit h = martial::evaluate_projectile_skeleton_hit(
            g.state, gpose, origin, cur, kGhostBladeRadius_m, false, false);
        // A sweep can miss while the blade itself lies through the body, so the stretch from the
        // next sample inwards is tried as well.
        if (h.hit == 0 && length_sq(edge) > kEdgeEpsSq)
            h = martial::evaluate_projectile_skeleton_hit(g.state, gpose, pose.blade_points[n - 1], cur,
                                                          kGhostBladeRadius_m, false, false);
        if (h.hit != 0 && h.t < limit) {
            limit = h.t;
            best = &g;
            best_hit = h;
        }
    }
    return best;
}

// A blade strike on a ghost goes to its pod as a hit claim.
void claim_ghost_hit(ArenaSim& sim, ArenaSim::CombatantSlot& S, const ArenaSim::GhostCombatantProxy& ghost,
                     const martial::ProjectileSkeletonHit& hit, const Vec3& udir, float power, const Vec3& velocity) {
    const CombatantState& st = S.state;
    // Marked before the claim is sent, so later samples and ticks of this swing pass over this
    // ghost.
    S.swing_hit_mask.set_ghost(ghost.state.entity_id);
    CrossCellHitClaimMsg c;
    c.source_pod = sim.mesh_pod_id;
    c.target_pod = ghost.owner_pod;
    c.aux_u32 = sim.tick;
    c.attacker_entity_id = st.entity_id;
    c.aux_id = st.player_id;
    c.target_entity_id = ghost.state.entity_id;
    c.attacker_state = st;
    // A hit on the shield is claimed as bone 5, whichever bone the test named.
    c.bone = hit.shield_hit != 0 ? 5 : hit.bone;
    c.hit_pos = WorldPosMm10::from_vec3(hit.point);
    c.hit_dir = udir;
    c.hit_factor = power;
    // Below 3 m/s the measured velocity is replaced by 6.5 m/s along the sweep, so the claim
    // carries a usable push.
    c.hit_vector = length_sq(velocity) >= 9.0f ? velocity : udir * 6.5f;
    c.hit_flag = false;
    sim.outbound_hit_claims.push_back(c);
}

}  // namespace

// Windup ticks record the samples and test nothing, which gives the first release tick a start for
// its sweeps. Outside windup and release the samples are dropped.
void ArenaSim::step_blade_tracers(int slot, const SkeletonPose& pose) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const uint8_t driver = blade_martial_driver(*this, st);
    // Fencers and conduits cast rather than cut: nothing is traced.
    if (driver == martial::kDriverSwingCastFencer || driver == martial::kDriverCadenceConduit) {
        S.prev_blade_valid = 0;
        return;
    }
    const uint8_t ph = sf::phase(st);
    const bool blade = pose.weapon_attached;
    // Must run after the sweeps of a tick: once prev_blade holds the current pose, each sweep has
    // zero length and only the blade's own edge is tested.
    auto keep_samples = [&] {
        std::copy(std::begin(pose.blade_points), std::end(pose.blade_points), S.prev_blade.begin());
        S.prev_blade_valid = 1;
    };
    if (ph == sf::kPhaseWindup && blade) {
        keep_samples();
        return;
    }
    if (ph != sf::kPhaseRelease || !blade) {
        S.prev_blade_valid = 0;
        return;
    }

    // Release pass.
    if (S.prev_blade_valid == 0) keep_samples();
    const WeaponStats& W = effective_weapon_stats(st);
    const bool half_zwei = martial::is_half_sword_zweihander(st, driver);
    // The release armed the swing with its whole cleave; one spent to nothing
    // on a glance comes back whole (the tourney blade's own under the tourney,
    // and never any for the half-sword Zweihander).
    if (S.weapon_row_value <= 0.0f) S.weapon_row_value = martial::release_cleave(st, driver);
    const bool cleaves = W.edged != 0;

    // The latched strike: once per swing, no sweep that tick.
    if (S.latched_target_id != 0 && S.swing_hit_mask.empty()) {
        for (int v = 0; v < kCombatantSlotCount; ++v) {
            CombatantSlot& T = slots[static_cast<size_t>(v)];
            if (T.active != 1 || T.state.entity_id != S.latched_target_id) continue;
            if (!S.swing_hit_mask.test(v)) {
                S.swing_hit_mask.set(v);
                const Vec3 fwd = combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)});
                const BoneId bone = S.latch_spot == sf::kLatchSpotHead ? BoneId::Skull
                                    : S.latch_spot == sf::kLatchSpotShin ? static_cast<BoneId>(11)
                                                        : BoneId::Spine;
                bool glanced = false;
                // The victim's velocity is added because glancing_blow subtracts it again, so the
                // target's motion cannot turn the latched strike into a glance. Ashore, the 6.5
                // m/s that remain give a cut a quality of about 0.87.
                resolve_bone_hit(slot, v, bone, pose.chest_point + fwd * 0.55f, fwd, 0.88f,
                                 fwd * 6.5f + combatant_world_velocity(*this, T.state), glanced);
                // The mask is no longer empty, so if the release lasts, the next tick sweeps as
                // usual from the samples kept here.
                keep_samples();
                return;
            }
            break;
        }
    }

    // The world objects go first, over samples 5..1.
    if (blade_world_object_pass(*this, slot, pose)) return;

    // Built once and copied for each sample, so a hit found by one sample never shortens the ray
    // of the next.
    const BladeRayCtx base = striker_blade_ray_ctx(*this, slot, true);
    phys::QueryFilter filter = phys::default_query_filter();
    filter.category = kCategoryQuery;
    filter.mask = 3;
    const bool static_tris = !(base.layout != nullptr && arena != ArenaId::WhaleBelly);

    // Runs from the outer end inwards, and a victim is struck once per swing, so one touched by
    // several samples in a tick takes the outermost's power: 1.0 at sample 5, 0.2 at sample 1.
    for (int n = 5; n >= 1; --n) {
        const Vec3 cur = pose.blade_points[n];
        Vec3 origin = S.prev_blade[static_cast<size_t>(n)];
        Vec3 delta = cur - origin;
        // Taken before origin and delta may be swapped for the edge, so it stays the sample's real
        // motion.
        const Vec3 velocity = delta * kSampleRate;
        if (length_sq(delta) < kMovedEpsSq) {
            origin = pose.blade_points[n - 1];
            delta = cur - origin;
        }
        if (length_sq(delta) < kEdgeEpsSq) continue;
        BladeRayCtx ctx = base;
        auto cast = [&](const Vec3& o, const Vec3& d) {
            phys::world_cast_ray(world, o, d, filter, blade_ray_cb, &ctx);
            if (static_tris) merge_static_tri_ray_hit(o, d, ctx, true, true);
        };
        cast(origin, delta);
        const Vec3 edge = cur - pose.blade_points[n - 1];
        // Cast only when the sweep found nothing, so the fraction in ctx belongs to a single
        // segment and hits on two segments are never compared.
        if (!ctx.hit && length_sq(edge) > kEdgeEpsSq) cast(pose.blade_points[n - 1], edge);
        blade_sample_world_tests(*this, slot, n, origin, cur, pose);

        const float power = static_cast<float>(n) / 5.0f;
        const Vec3 udir = delta.normalized();
        // Ghost strikes: combatants another pod owns, claimed rather than resolved.
        if (!ghost_combatants.empty() && (!ctx.hit || ctx.hit_static)) {
            martial::ProjectileSkeletonHit best_hit;
            // With no hit the limit lies just above 1, so a ghost met exactly at the sweep's end
            // still passes the strict comparison. With a static hit, only a ghost nearer than the
            // wall counts.
            const ArenaSim::GhostCombatantProxy* best =
                first_ghost_on_blade(*this, S, pose, n, origin, ctx.hit ? ctx.fraction : 1.0001f, best_hit);
            if (best != nullptr && best->owner_pod != 0) {
                claim_ghost_hit(*this, S, *best, best_hit, udir, power, velocity);
                // No resolve_bone_hit runs for a ghost, so its cleave is spent here.
                S.weapon_row_value = std::max(0.0f, S.weapon_row_value - kCleaveCost);
                if (!cleaves || S.weapon_row_value <= kCleaveFloor) {
                    end_swing_with_recovery(slot, kRecoveryFraction);
                    return;
                }
                continue;
            }
        }
        if (ctx.hit && ctx.hit_static) {
            if (blade_starter_mine_test(*this, slot, n, ctx)) return;
            // Only the outer three samples rebound, off a steep surface, in a cut faster than 2
            // m/s. Other static contacts let the swing go on.
            const bool rebound = n >= 3 && std::fabs(ctx.normal.y) < 0.55f && st.attack_kind != AttackKind::Stab &&
                                 length_sq(velocity) > 4.0f;
            if (rebound) {
                emit(CombatEventKind::WorldImpact, st.entity_id, 0, ctx.point, 0, 0.0f, "");
                cf::enter_phase(st, combat_phase::kParryStunned, kReboundStun_s);
                S.prev_blade_valid = 0;
                return;
            }
            continue;
        }
        if (ctx.hit && ctx.hit_slot >= 0) {
            if (S.swing_hit_mask.test(ctx.hit_slot)) continue;
            // Set before the blow is resolved, so even a glance uses up this victim for the rest
            // of the swing.
            S.swing_hit_mask.set(ctx.hit_slot);
            bool glanced = false;
            resolve_bone_hit(slot, ctx.hit_slot, static_cast<BoneId>(ctx.hit_bone), ctx.point, udir, power, velocity,
                             glanced);
            // A parry has already put the striker in its stun, and ending the swing below would
            // overwrite that phase with recovery.
            if (sf::phase(st) != sf::kPhaseRelease) return;
            if (glanced) continue;
            const bool victim_dead = sf::phase(slots[static_cast<size_t>(ctx.hit_slot)].state) == sf::kPhaseDead;
            // The cleave was spent inside resolve_bone_hit. To go on, a swing needs some left and
            // either a cleaving weapon outside half-sword use or a victim that died of the blow.
            if (!(((cleaves && !half_zwei) || victim_dead) && S.weapon_row_value > kCleaveFloor)) {
                end_swing_with_recovery(slot, kRecoveryFraction);
                return;
            }
            continue;
        }
        if (!ctx.hit) blade_cannon_touch_test(*this, slot, n, pose);
    }
    // The next tick sweeps from here, so the blade's path has no gaps between ticks.
    keep_samples();
}

}  // namespace tw
