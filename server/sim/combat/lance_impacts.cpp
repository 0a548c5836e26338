// Couched jousting lances: a rider's lance tip spins the hub's quintains,
// drains or breaks a raised shield (the lance shatters on a hard meeting)
// and strikes foes' bodies, unhorsing riders struck hard on the trunk or skull.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/combat/bone_hits.h"
#include "shared/items/armor_slots.h"
#include "server/sim/combat/melee_passes.h"
#include "server/sim/combat/projectiles.h"
#include "shared/martial/melee_contacts.h"
#include "shared/character/mount_rig.h"
#include "shared/protocol/combat_kinds.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr WeaponKind kJoustingLance = 23;
constexpr float kLanceCooldown_s = 0.85f;
constexpr float kLanceLength_m = 3.4f;
constexpr float kLanceRestTip_m = 2.55f;
constexpr float kQuintainMinSpeed_mps = 3.0f;
constexpr float kQuintainReachSq = 0.7744f;  // 0.88 m
constexpr float kSplinterSpeed_mps = 8.0f;
// The index into this table is also the index into quintain_spins, so the two must keep the same
// order.
constexpr Vec3 kQuintains[2] = {{48.5f, 8.4f, 57.7f}, {87.5f, 8.4f, 53.3f}};
constexpr float kShieldBrokenStun_s = 0.95f;
constexpr float kShieldDrainPerMps = 2.5f;
constexpr float kShieldDrainBase = 18.0f;
constexpr float kFerrymanFloorHp = 25.0f;
constexpr float kUnhorseLift_m = 0.55f;      // an unhorsed rider is lifted clear of the saddle
constexpr float kUnhorseMinVelY = 5.8f;     // and thrown up at least this fast
constexpr uint8_t kGroundedBit = 1u << 0;   // the record's flags: standing on something

// Checked for both sides: a lancer in one of these phases strikes nothing, and a target in one
// can't be struck.
bool out_of_play(const CombatantState& s) {
    const uint8_t p = static_cast<uint8_t>(s.phase);
    return p == 11 || p == 12 || p == 20 || p == 21;
}

// The caller must pass at least n velocities. Every piece starts at the same point, so the
// velocities alone spread them.
void splinters(ArenaSim& sim, const Vec3& at, const Vec3* vels, int n) {
    Transform xf;
    xf.pos = at;
    for (int i = 0; i < n; ++i)
        sim.spawn_prop(0, xf, Vec3{0.05f, 0.14f, 0.03f}, vels[i], Vec3{6, -5, 4}, 0, 0, 0, kNoBone, 0, 0, 0);
}

// A lance that reaches the body: armour, ward and pool, then the rider is
// thrown from the saddle or the walker is shoved, and the bone takes wear.
void lance_body_hit(ArenaSim& sim, int t, const martial::LanceImpactResult& r, const Vec3& dir, uint64_t lancer,
                    SkeletalMountNet* tmount) {
    ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(t)];
    CombatantState& ts = T.state;
    const bool rides = tmount != nullptr;
    float d = r.damage;
    // The struck bone can lie outside the slot range. This test guards the shift and the array
    // reads, and such a blow keeps its full damage.
    if (r.bone < kBoneSlotCount) {
        // Indexed by armour kind, so 40 damage on kind 4 becomes 28.8. Kinds of 5 and above have
        // no entry and leave the damage as it is.
        constexpr float kMult[5] = {1.0f, 0.95f, 0.8f, 0.88f, 0.72f};
        const uint8_t k = ts.bone_armor[r.bone];
        if (ts.custom_class != 0) {
            if (k < 5) d *= kMult[k];
        } else if ((ts.worn_armor & (1u << r.bone)) != 0) {
            // A stock class needs the bone's worn bit for any reduction. With the bit set but kind
            // 0, the loadout picks the factor: 0.95 for 3 and 4, 0.8 for the rest.
            d *= k == 0 ? (ts.loadout == 3 || ts.loadout == 4 ? 0.95f : 0.8f) : k < 5 ? kMult[k] : 1.0f;
        }
    }
    // The reductions multiply before the ward pool pays. A blow of 50 on iron plate inside the
    // sigil is 50 * 0.8 * 0.8 = 32; a pool of 20 soaks 20 and is emptied, and 12 reaches the body.
    if (sim.is_in_ossuary_ward_sigil(ts)) d *= 0.8f;
    if (ts.ward_points > 0.0f) {
        const float soak = std::min(d, ts.ward_points);
        ts.ward_points -= soak;
        d -= soak;
    }
    // Three outcomes follow: an unhorsed rider is thrown, a walker is shoved, and a rider who
    // keeps the saddle takes the damage with no push.
    const bool unhorsed = rides && r.unhorse != 0;
    if (unhorsed) {
        // Off the saddle as every dismount takes a rider off (its riding
        // stance and lance state go with it), then thrown up and back; the
        // fall counts from where the blow lifted it.
        sim.dismount_combatant(t, false);
        ts.pos.y += kUnhorseLift_m;
        ts.vel = r.knock_velocity;
        ts.vel.y = std::max(ts.vel.y, kUnhorseMinVelY);
        ts.flags = static_cast<uint8_t>(ts.flags & ~kGroundedBit);
        T.was_grounded = 0;
        T.fall_peak_y = ts.pos.y;
        sim.emit(CombatEventKind::LanceImpact, lancer, ts.entity_id, r.point, r.bone, r.closing_speed, "");
    } else if (!rides) {
        // The knock is turned from world space into the walker's own frame, then added to the
        // velocity it already has.
        ts.vel = ts.vel + sim.world_to_combatant_dir(ts, r.knock_velocity);
        ts.flags = static_cast<uint8_t>(ts.flags & ~kGroundedBit);
        T.was_grounded = 0;
    }
    ts.hp -= d;
    const bool ferry = sf::is_risen_ferryman(ts);
    // The floor also lifts: 30 hp less 12 is 18, raised to 25. The shatter test at the end
    // therefore can't pass for this combatant.
    if (ferry) ts.hp = std::max(ts.hp, kFerrymanFloorHp);
    // Wear follows the damage left after all reductions: 12 gives 13.8, rounded to 14. The sum is
    // done in int and held at 0 or above before the cast, so a condition of 10 ends at 0 instead
    // of wrapping round.
    if (r.bone < kBoneSlotCount)
        ts.armor_condition[r.bone] = static_cast<uint8_t>(
            std::max(ferry ? 25 : 0, static_cast<int>(ts.armor_condition[r.bone]) - round_half_away_to_int(1.15f * d)));
    cf::enter_phase(ts, combat_phase::kFlinched, unhorsed ? 0.85f : 0.56f);
    cf::set_attack(ts, 0);
    sim.emit(CombatEventKind::Hit, lancer, ts.entity_id, r.point, r.bone, d, "");
    if (ts.hp <= 0.0f) sim.shatter_skeleton(t, r.point, dir, 11.5f);
}

// A hard meeting on a raised shield: the guard breaks, the lance shatters.
void lance_breaks_shield(ArenaSim& sim, int t, const martial::LanceImpactResult& r, const Vec3& dir,
                         uint64_t lancer, SkeletalMountNet* tmount) {
    CombatantState& ts = sim.slots[static_cast<size_t>(t)].state;
    ts.stamina = 0.0f;
    cf::enter_phase(ts, combat_phase::kParryStunned, kShieldBrokenStun_s);
    cf::set_attack(ts, 0);
    if (tmount == nullptr) {
        ts.vel = ts.vel + sim.world_to_combatant_dir(ts, r.knock_velocity);
    } else {
        // The mount takes 45% of the knock, and only along the ground: a knock of 6 on x adds 2.7.
        // The rider stays in the saddle.
        tmount->velocity.x += 0.45f * r.knock_velocity.x;
        tmount->velocity.z += 0.45f * r.knock_velocity.z;
    }
    // Damage through a broken shield is taken whole, without the armour, sigil or ward pool steps
    // of a body hit.
    ts.hp -= r.damage;
    if (sf::is_risen_ferryman(ts)) ts.hp = std::max(ts.hp, kFerrymanFloorHp);
    const Vec3 v[3] = {dir * 5.5f + Vec3{-1.8f, 3.2f, 0}, dir * 6.9f + Vec3{0, 3.8f, 0},
                       dir * 8.3f + Vec3{1.8f, 4.4f, 0}};
    splinters(sim, r.point, v, 3);
    // The value 1 marks a block that broke the guard; a block that only drains stamina sends 0.
    sim.emit(CombatEventKind::ShieldBlocked, lancer, ts.entity_id, r.point, 1, r.closing_speed, "");
    sim.emit(CombatEventKind::GuardBroken, lancer, ts.entity_id, r.point, 1, r.closing_speed, "");
    if (ts.hp <= 0.0f) sim.shatter_skeleton(t, r.point, dir, 9.5f);
}

}  // namespace

// For each couched rider this builds the lance from the saddle, sweeps its tip from the last
// position to the new one, and tests quintains before foes. One lance lands at most one hit per
// call, and a hit starts its cooldown.
void ArenaSim::step_jousting_lance_impacts() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& L = slots[static_cast<size_t>(i)];
        CombatantState& ls = L.state;
        if (L.active != 1 || out_of_play(ls) || ls.mount_id == 0) continue;
        if (ls.custom_class == 0 || ls.main_weapon != kJoustingLance) continue;
        martial::JoustingLanceRuntime& lr = L.lance_runtime;
        if (lr.couched != 1) continue;
        const SkeletalMountNet* mount = find_mount(ls.mount_id);
        // Written as a negated test so that a NaN value is refused as well as zero and below.
        if (mount == nullptr || !(mount->mount_value > 0.0f)) continue;

        const SkeletalMountRigAnchors rig =
            evaluate_skeletal_mount_rig(*mount, ArenaId(0), IslandBiome(0), kHubWorldSeed);
        // The saddle's own tilt (a rear, a lean, the gallop's rock) carries the lance.
        const Vec3 grip = rig.saddle_position + rig.saddle_rotation.rotate(Vec3{0.28f, 0.4f, -0.08f});
        const Vec3 dir = lr.lance_dir.normalized();
        const Vec3 tip = grip + dir * kLanceLength_m;
        // A last tip near the origin counts as unset. The sweep then starts 2.55 m along the lance
        // and covers the outer 0.85 m.
        const Vec3 prev_tip = length_sq(lr.last_tip) > 1e-4f ? lr.last_tip : grip + dir * kLanceRestTip_m;
        const Vec3 mvel = mount->velocity;
        // The tip is still recorded during the cooldown. Otherwise the first sweep afterwards
        // would stretch back to where the last hit landed.
        if (lr.impact_cooldown > 0.0f) {
            lr.last_tip = tip;
            continue;
        }
        bool struck = false;
        if (arena == ArenaId::GraveyardHub) {
            // Only the mount's speed along the lance counts, and backing away gives 0. At 10 m/s
            // with the lance 60 degrees off the path, l is 5.
            const float l = std::max(dot(dir, mvel), 0.0f);
            for (int q = 0; q < 2 && l >= kQuintainMinSpeed_mps && !struck; ++q) {
                Vec3 c1;
                Vec3 c2;
                // The nearer of the tip's sweep and the whole shaft decides, so a post beside the
                // shaft is also hit. Distances are squared, like the reach.
                const float d = std::min(segment_closest_points(prev_tip, tip, kQuintains[q], kQuintains[q], c1, c2),
                                         segment_closest_points(grip, tip, kQuintains[q], kQuintains[q], c1, c2));
                if (d > kQuintainReachSq) continue;
                struck = true;
                lr.impact_cooldown = kLanceCooldown_s;
                // At 3 m/s the product 5.25 is raised to 6.5, 10 m/s gives 17.5, and from about
                // 13.7 m/s it stays at 24. The second quintain turns the other way.
                const float spin = std::clamp(1.75f * l, 6.5f, 24.0f);
                quintain_spins[q] = q == 0 ? spin : -spin;
                if (l >= kSplinterSpeed_mps) {
                    const Vec3 v[2] = {dir * 4.8f + Vec3{-1.4f, 2.8f, 0}, dir * 6.2f + Vec3{1.4f, 2.8f, 0}};
                    splinters(*this, kQuintains[q], v, 2);
                }
                emit(CombatEventKind::ShieldBlocked, ls.entity_id, 0, kQuintains[q], l >= kSplinterSpeed_mps ? 1 : 0,
                     l, "");
                emit(CombatEventKind::Hit, ls.entity_id, 0, kQuintains[q], 1, 4.5f * l, "");
            }
        }
        for (int t = 0; t < kCombatantSlotCount && !struck; ++t) {
            if (t == i) continue;
            CombatantSlot& T = slots[static_cast<size_t>(t)];
            CombatantState& ts = T.state;
            if (T.active != 1 || out_of_play(ts) || !can_combatants_engage(ls, ts) || is_allied_combatant(ls, ts))
                continue;
            // A mount id that finds no mount leaves the target treated as a walker. The pointer is
            // mutable because a broken shield pushes the mount.
            SkeletalMountNet* tmount = ts.mount_id != 0 ? find_mount_mut(ts.mount_id) : nullptr;
            const bool rides = tmount != nullptr;
            const Vec3 tvel = rides ? tmount->velocity : combatant_world_velocity(*this, ts);
            const martial::LanceImpactResult r = martial::evaluate_jousting_lance_impact(
                mvel, tvel, grip, dir, prev_tip, ts, poses[static_cast<size_t>(t)], rides);
            if (r.hit == 0) continue;
            struck = true;
            lr.impact_cooldown = kLanceCooldown_s;
            note_struck(*this, i, t);
            if (!sf::is_risen_ferryman(ts)) L.since_combat_s = 0.0f;
            // The phase the lance found decides the shield rule; the interrupt
            // below may end that phase's channel.
            const bool guard_ignored = static_cast<uint8_t>(ts.phase) == combat_phase::kCommandingWarTable;
            interrupt_active_channels(t, ls.entity_id, r.point);
            if (r.shield_hit == 0 || guard_ignored) {
                lance_body_hit(*this, t, r, dir, ls.entity_id, tmount);
            } else if (r.shield_broken != 0) {
                lance_breaks_shield(*this, t, r, dir, ls.entity_id, tmount);
            } else {
                // At a closing speed of 10 the drain is 25 + 18 = 43, so 30 stamina drops to 0.
                // Emptying it here doesn't break the guard; only the impact result does.
                ts.stamina = std::max(0.0f, ts.stamina - (kShieldDrainPerMps * r.closing_speed + kShieldDrainBase));
                emit(CombatEventKind::ShieldBlocked, ls.entity_id, ts.entity_id, r.point, 0, r.closing_speed, "");
            }
        }
        lr.last_tip = tip;
    }
}

}  // namespace tw
