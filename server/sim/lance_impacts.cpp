// Couched jousting lances: a rider's lance tip spins the hub's quintains and
// strikes foes' bodies, unhorsing riders struck hard on the trunk or skull.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/bone_hits.h"
#include "server/sim/interim_hit_deps.h"
#include "server/sim/interim_mover_deps.h"
#include "server/sim/melee_passes.h"
#include "server/sim/projectiles.h"
#include "shared/character/interim_locomotion_deps.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

// Once per region step, walks the combatant slots for mounted riders with a couched lance and
// tests the lance first against the hub's two quintains, then against foes. Contact is decided by
// evaluate_jousting_lance_impact, which changes no state; step_jousting_lance_impacts applies its
// result to the target's health, armour, motion and phase. The lance's own memory between steps is
// lance_runtime, whose cooldown_s spaces the strikes and whose prev_tip starts the next sweep. One
// lance strikes at most one thing per step. Slots are handled in order, so a lancer unhorsed by an
// earlier slot is already off his mount when his own turn comes.
constexpr WeaponKind kJoustingLance = 23;
constexpr float kLanceCooldown_s = 0.85f;
constexpr float kLanceLength_m = 3.4f;
constexpr float kLanceRestTip_m = 2.55f;
constexpr float kQuintainMinSpeed_mps = 3.0f;
constexpr float kQuintainReachSq = 0.7744f;  // 0.88 m
constexpr float kSplinterSpeed_mps = 8.0f;
constexpr Vec3 kQuintains[2] = {{48.5f, 8.4f, 57.7f}, {87.5f, 8.4f, 53.3f}};
constexpr uint8_t kNonPlayerFlag = 1u << 7;

// Both the flag bit and the exact name must match, so the name alone does not earn the health
// floor applied in the step.
bool is_ferryman(const CombatantState& s) {
    return (s.flags & kNonPlayerFlag) != 0 && std::strcmp(s.name, "Risen Ferryman") == 0;
}
bool out_of_play(const CombatantState& s) {
    const uint8_t p = static_cast<uint8_t>(s.phase);
    return p == 11 || p == 12 || p == 20 || p == 21;
}

// The caller's vels must hold at least n entries, one velocity per splinter.
void splinters(ArenaSim& sim, const Vec3& at, const Vec3* vels, int n) {
    Transform xf;
    xf.pos = at;
    for (int i = 0; i < n; ++i)
        sim.spawn_prop(0, xf, Vec3{0.05f, 0.14f, 0.03f}, vels[i], Vec3{6, -5, 4}, 0, 0, 0, kNoBone, 0, 0, 0);
}

}  // namespace

LanceImpact evaluate_jousting_lance_impact(const Vec3& lancer_mount_vel, const Vec3& target_vel, const Vec3& grip,
                                           const Vec3& dir, const Vec3& prev_tip, const CombatantState& target,
                                           const SkeletonPose& pose, bool mounted) {
    // The default result means no hit. Speed is the closing speed along the lance, so a target
    // fleeing as fast as the mount gives 0, and two riders charging at 6 m/s each give 12.
    LanceImpact r;
    const float speed = std::max(dot(dir, lancer_mount_vel - target_vel), 0.0f);
    if (speed < 4.2f) return r;
    const Vec3 tip = grip + dir * kLanceLength_m;
    // The shield's own geometry is not modelled yet: every meeting is a body test.
    martial::ProjectileSkeletonHit h = martial::evaluate_projectile_skeleton_hit(target, pose, prev_tip, tip, 0.12f,
                                                                                 false, false);
    // The first test sweeps the tip from its last place, which catches a body passed between two
    // steps. This second one lays a slightly thinner line along the outer shaft, from 2.108 m out
    // to the tip at 3.4 m, for a body the tip's path missed.
    if (!h.hit)
        h = martial::evaluate_projectile_skeleton_hit(target, pose, grip + dir * 2.108f, tip, 0.11f, false, false);
    if (!h.hit) return r;
    r.hit = true;
    r.bone = h.bone;
    r.point = h.point;
    r.speed = speed;
    // At 10 m/s this is 5.8 * 10 + 28 = 86; the cap of 125 is reached near 16.7 m/s.
    r.damage = std::clamp(5.8f * speed + 28.0f, 35.0f, 125.0f);
    // The push is flattened to the ground plane, and the lift is added on its own below, so a
    // lance aimed downwards does not drive the target into the ground.
    const Vec3 hdir = Vec3{dir.x, 0.0f, dir.z}.normalized();
    const float mag = std::clamp(0.72f * speed + 3.6f, 3.6f, 15.0f);
    r.unhorse = mounted && h.bone <= 3 && speed >= 9.5f;
    r.impulse = r.unhorse ? hdir * std::max(mag, 8.5f) + Vec3{0, 5.6f, 0} : hdir * mag + Vec3{0, 0.18f * speed + 3.2f, 0};
    return r;
}

void ArenaSim::step_jousting_lance_impacts() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& L = slots[static_cast<size_t>(i)];
        CombatantState& ls = L.state;
        if (L.active != 1 || out_of_play(ls) || ls.mount_id == 0) continue;
        if (ls.custom_class == 0 || ls.main_weapon != kJoustingLance) continue;
        if ((ls.martial_flags & cf::kStanceCouchedLance) == 0) continue;
        const SkeletalMountNet* mount = find_mount(ls.mount_id);
        // Written as a negated comparison so that a NaN mount_value is skipped along with zero and
        // negative ones.
        if (mount == nullptr || !(mount->mount_value > 0.0f)) continue;
        martial::JoustingLanceRuntime& lr = L.lance_runtime;
        // The lance driver does not count the rest down yet; the pass does.
        lr.cooldown_s = std::max(0.0f, lr.cooldown_s - kRegionDt);

        const interim::SkeletalMountRigAnchors rig =
            interim::evaluate_skeletal_mount_rig(*mount, ArenaId(0), IslandBiome(0), kHubWorldSeed);
        const Quat saddle = Quat::from_axis_angle(Vec3{0, 1, 0}, mount->yaw);
        const Vec3 grip = rig.rider_seat + saddle.rotate(Vec3{0.28f, 0.4f, -0.08f});
        const Vec3 dir = lr.aim_dir.normalized();
        const Vec3 tip = grip + dir * kLanceLength_m;
        // A prev_tip near the origin counts as not set yet; the sweep then starts 2.55 m along the
        // shaft instead of stretching across the map from the origin.
        const Vec3 prev_tip = length_sq(lr.prev_tip) > 1e-4f ? lr.prev_tip : grip + dir * kLanceRestTip_m;
        const Vec3 mvel = mount->velocity;
        // The tip is still recorded while the lance rests. Otherwise the first sweep after the
        // rest would span the whole 0.85 s of travel and hit things long since passed.
        if (lr.cooldown_s > 0.0f) {
            lr.prev_tip = tip;
            continue;
        }
        bool struck = false;
        if (arena == ArenaId::GraveyardHub) {
            const float l = std::max(dot(dir, mvel), 0.0f);
            for (int q = 0; q < 2 && l >= kQuintainMinSpeed_mps && !struck; ++q) {
                Vec3 c1;
                Vec3 c2;
                // The post is passed as a segment of zero length, and the result is compared with
                // a squared reach. Taking the smaller of the two covers both the tip's path and
                // the whole shaft from the grip.
                const float d = std::min(segment_closest_points(prev_tip, tip, kQuintains[q], kQuintains[q], c1, c2),
                                         segment_closest_points(grip, tip, kQuintains[q], kQuintains[q], c1, c2));
                if (d > kQuintainReachSq) continue;
                struck = true;
                lr.cooldown_s = kLanceCooldown_s;
                // At 8 m/s the spin is 14; at 3 m/s the product 5.25 is raised to 6.5. The second
                // post turns the opposite way.
                const float spin = std::clamp(1.75f * l, 6.5f, 24.0f);
                training_target_spin[q] = q == 0 ? spin : -spin;
                if (l >= kSplinterSpeed_mps) {
                    const Vec3 v[2] = {dir * 4.8f + Vec3{-1.4f, 2.8f, 0}, dir * 6.2f + Vec3{1.4f, 2.8f, 0}};
                    splinters(*this, kQuintains[q], v, 2);
                }
                emit(CombatEventKind(4), ls.entity_id, 0, kQuintains[q], l >= kSplinterSpeed_mps ? 1 : 0, l, "");
                emit(CombatEventKind(2), ls.entity_id, 0, kQuintains[q], 1, 4.5f * l, "");
            }
        }
        // A struck quintain ends the search, so no body is tested in that step.
        for (int t = 0; t < kCombatantSlotCount && !struck; ++t) {
            if (t == i) continue;
            CombatantSlot& T = slots[static_cast<size_t>(t)];
            CombatantState& ts = T.state;
            if (T.active != 1 || out_of_play(ts) || !can_combatants_engage(ls, ts) || is_allied_combatant(ls, ts))
                continue;
            // A mount_id that finds no mount counts as being on foot, so the target cannot be
            // unhorsed and uses its own velocity, turned into world axes to match the mount's.
            SkeletalMountNet* tmount = ts.mount_id != 0 ? find_mount_mut(ts.mount_id) : nullptr;
            const bool rides = tmount != nullptr;
            const Vec3 tvel = rides ? tmount->velocity : combatant_world_dir(ts, ts.vel);
            const LanceImpact r = evaluate_jousting_lance_impact(mvel, tvel, grip, dir, prev_tip, ts,
                                                                 poses[static_cast<size_t>(t)], rides);
            if (!r.hit) continue;
            struck = true;
            lr.cooldown_s = kLanceCooldown_s;
            T.last_attacker_slot = i;
            T.last_attacker_age_s = 0.0f;
            if (!is_ferryman(ts)) L.since_striking_s = 0.0f;
            interrupt_active_channels(t, ls.entity_id, r.point);
            float d = r.damage;
            // The check keeps the bone index inside bone_armor and the bit shift. A custom class
            // looks up its armour kind directly, while other combatants need the worn_armor bit,
            // and kind 0 then falls back on the loadout. Kinds of 5 and above reduce nothing.
            if (r.bone < kBoneSlotCount) {
                constexpr float kMult[5] = {1.0f, 0.95f, 0.8f, 0.88f, 0.72f};
                const uint8_t k = ts.bone_armor[r.bone];
                if (ts.custom_class != 0) {
                    if (k < 5) d *= kMult[k];
                } else if ((ts.worn_armor & (1u << r.bone)) != 0) {
                    d *= k == 0 ? (ts.loadout == 3 || ts.loadout == 4 ? 0.95f : 0.8f) : k < 5 ? kMult[k] : 1.0f;
                }
            }
            if (interim::is_in_ossuary_ward_sigil(*this, ts)) d *= 0.8f;
            // The ward soaks what is left after armour and sigil. A hit of 86 on kind 2 becomes
            // 68.8, then 55.04 inside a sigil, and 20 ward points leave 35.04 for health.
            if (ts.ward_points > 0.0f) {
                const float soak = std::min(d, ts.ward_points);
                ts.ward_points -= soak;
                d -= soak;
            }
            // Both ends of the link are cleared together, so neither the mount nor the rider still
            // points at the other. A rider who is hit but keeps his seat matches neither branch:
            // he is hurt and staggered but not pushed.
            if (rides && r.unhorse) {
                tmount->rider_id = 0;
                ts.mount_id = 0;
                ts.pos.y += 0.55f;
                ts.vel = r.impulse;
                ts.vel.y = std::max(ts.vel.y, 5.8f);
                ts.flags = static_cast<uint8_t>(ts.flags & ~1u);
                emit(CombatEventKind(110), ls.entity_id, ts.entity_id, r.point, r.bone, r.speed, "");
            } else if (!rides) {
                ts.vel = ts.vel + world_to_combatant_dir(ts, r.impulse);
                ts.flags = static_cast<uint8_t>(ts.flags & ~1u);
            }
            ts.hp -= d;
            const bool ferry = is_ferryman(ts);
            // With health held at 25 or more, the shatter test below cannot fire for him.
            if (ferry) ts.hp = std::max(ts.hp, 25.0f);
            // Wear follows the damage left after the ward: 35.04 * 1.15 rounds to 40, so a
            // condition of 100 drops to 60.
            if (r.bone < kBoneSlotCount)
                ts.armor_condition[r.bone] = static_cast<uint8_t>(
                    std::max(ferry ? 25 : 0, static_cast<int>(ts.armor_condition[r.bone]) - round_half_away(1.15f * d)));
            cf::enter_phase(ts, 9, r.unhorse ? 0.85f : 0.56f);
            cf::set_attack(ts, 0);
            emit(CombatEventKind(2), ls.entity_id, ts.entity_id, r.point, r.bone, d, "");
            if (ts.hp <= 0.0f) shatter_skeleton(t, r.point, dir, 11.5f);
        }
        lr.prev_tip = tip;
    }
}

}  // namespace tw
