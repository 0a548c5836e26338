// What a projectile does to combatants: cannon shot, general-family bolts
// with guards, deflections and chain bolts, arrows and sling stones on bones,
// mending bolts and returning limbs.
#include <algorithm>
#include <cmath>

#include "server/sim/combat/blade_ray.h"
#include "server/sim/combat/bone_hits.h"
#include "shared/items/armor_slots.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "server/sim/combat/projectile_pass.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_stages.h"
#include "shared/collision/arena_box.h"
#include "shared/martial/martial_driver.h"
#include "shared/martial/ranged_impact.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw::projectile_pass {

namespace {

constexpr uint64_t kOceanSeedProjectileHits = 0x7E5EA1420001ull;
constexpr uint8_t kRiposteFlagProjectileHits = 1u << 2;
// The reattachment at the end clears these bits against missing_bones: crawling once no bone of
// 0x0F00 is missing, disarmed for 0x00C0, headless for 0x0004. Change a mask there and the flag
// here must follow.
constexpr uint8_t kDisarmedFlag = 1u << 3;
constexpr uint8_t kCrawlingFlag = 1u << 4;
constexpr uint8_t kHeadlessFlag = 1u << 5;
constexpr int kRibcage = 1;
constexpr float kStaminaCap = 100.0f;
constexpr uint8_t kMaxStuckArrows = 8;
// A limb-carrying arrow flies on this long at most.
constexpr float kLimbCarry_s = 0.45f;

void ev_projectile_hits(ArenaSim& sim, CombatEventKind kind, uint64_t a, uint64_t b, const Vec3& p, uint8_t code, float value) {
    sim.emit(kind, a, b, p, code, value, "");
}

uint8_t phase_of(const CombatantState& s) { return static_cast<uint8_t>(s.phase); }

// A slot without a positive maximum of its own falls back to the shared anatomy value, so healing
// caps and impact rules have a figure to work with.
float max_health(const ArenaSim& sim, const ArenaSim::CombatantSlot& s) {
    return s.max_hp > 0.0f ? s.max_hp : sim.anatomy.anatomy_scalar_a;
}

// Near-zero speed would make the division blow up, so at 0.01 or less the direction is a fixed
// unit vector along -Z. Callers can scale the result as a unit vector without checking it.
Vec3 travel_dir(const Vec3& v) {
    const float sp = length(v);
    return sp > 0.01f ? v * (1.0f / sp) : Vec3{0, 0, -1};
}

// Where the combatant looks, its pitch included, in the world.
Vec3 facing_of(const ArenaSim& sim, const CombatantState& s) {
    return sim.combatant_world_dir(s, yaw_pitch_forward(s.yaw, s.pitch)).normalized();
}

// Running channels are interrupted first, while the state still shows what the combatant was
// doing; the new phase and attack 0 then overwrite it. The slot index is used unchecked, so the
// caller must pass a valid one.
void stagger(ArenaSim& sim, int slot, uint64_t attacker, const Vec3& point, float duration) {
    CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
    sim.interrupt_active_channels(slot, attacker, point);
    cf::enter_phase(st, combat_phase::kFlinched, duration);
    cf::set_attack(st, 0);
}

// Fire takes hold: `add` more while below `below`, else fully ablaze (100).
void raise_burn(uint8_t& burn, int add, int below) {
    // The callers pick add and below so that they sum to 100, which keeps the byte from wrapping.
    // With 45 and 55, a burn of 54 becomes 99 and a burn of 55 jumps to 100.
    burn = burn < below ? static_cast<uint8_t>(burn + add) : uint8_t{100};
}

// Velocity is kept in the combatant's own frame, so the world-space push is converted before it is
// added. It adds to the present motion instead of replacing it.
void knockback(ArenaSim& sim, CombatantState& st, const Vec3& v) { st.vel = st.vel + sim.world_to_combatant_dir(st, v); }

// A negative owner means there is no slot to blame, and nothing is recorded. Otherwise both sides
// are marked: the target remembers its attacker with a fresh age, and the owner's time since
// combat restarts.
void provoke(ArenaSim& sim, int target, int owner) {
    if (owner < 0) return;
    ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(target)];
    T.last_attacker_slot = owner;
    T.last_attacker_age_s = 0.0f;
    sim.slots[static_cast<size_t>(owner)].since_combat_s = 0.0f;
    sim.record_slot_provocation(target, owner);
}

// Inside the ring under this law the driver 2 parry rules below are switched off, and those
// combatants parry by the ordinary cone test.
bool in_tourney_ring(const ArenaSim& sim, const Vec3& p) {
    return sim.arena == ArenaId::GraveyardHub && sim.pure_tourney_law == 1 && is_in_midhill_dueling_ring(p);
}

uint8_t driver_of(const CombatantState& st) { return martial::resolve_martial_driver(st, 0, false); }

// Measures against the whole path of the step, not its end point, so a fast projectile cannot jump
// over a target between two ticks. The result is squared; compare it with a squared reach.
float segment_reach_sq(const Vec3& p, const Step& s) { return point_segment_dist_sq(p, s.start, s.end); }

// The projectile is sent back by the combatant in `slot`.
void deflect(ArenaSim& sim, ArenaSim::ProjectileSlot& p, int slot, float lo, float hi, float life, const Vec3& at) {
    ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(slot)];
    // The shot leaves along the defender's gaze, not mirrored, so aim decides where it goes. Its
    // speed is held between lo and hi: with 16 and 56, a bolt at 10 leaves at 16 and one at 80
    // leaves at 56.
    const float speed = std::clamp(length(p.net.vel), lo, hi);
    p.net.vel = facing_of(sim, T.state) * speed;
    // The gain compounds with each deflection: 20 damage becomes 24, then 28.8 if it is sent back
    // again.
    p.damage *= 1.2f;
    p.curve *= -0.5f;
    // Read before the owner is overwritten, because the event names both the former owner and the
    // new one.
    const uint64_t previous = p.net.owner_id;
    p.net.owner_id = T.state.entity_id;
    p.owner_slot = slot;
    // This snapshot is taken before the stamina gain, the riposte flag and the return to ready
    // below, so it holds the defender as it stood when the shot arrived.
    p.owner_state = T.state;
    // Whoever the shot was told to skip can be hit again. The deflector is covered by the owner
    // test instead, since owner_id now names it.
    p.ignore_id = 0;
    // The tier rises by one per deflection and stops at kMaxDeflections. A nonzero tier matters
    // later: archetype 7 takes 2.5 times the damage from such a bolt in general_hits_combatants.
    p.net.tier = static_cast<uint8_t>(std::min<int>(p.net.tier + 1, kMaxDeflections));
    p.life = life;
    T.state.stamina = std::min(kStaminaCap, T.state.stamina + 18.0f);
    T.state.flags |= kRiposteFlagProjectileHits;
    T.guard_cooldown_s = 0.65f;
    cf::clear_to_ready(T.state);
    ev_projectile_hits(sim, CombatEventKind::SpellRedirected, previous, T.state.entity_id, at, p.net.element,
       static_cast<float>(p.net.tier));
}

bool brittle_ribcage(const CombatantState& st) {
    // A custom class is judged by its armour code alone. Others must wear the ribcage piece, and
    // code 0 defers to the loadout: code 0 with loadout 1 is brittle, with loadout 3 or 4 it is
    // not.
    if (st.custom_class != 0) return st.bone_armor[kRibcage] == 2;
    if ((st.worn_armor & (1u << kRibcage)) == 0) return false;
    const uint8_t k = st.bone_armor[kRibcage];
    return k == 2 || (k == 0 && st.loadout != 3 && st.loadout != 4);
}

// A clear line between two chest points for a chain bolt.
bool chain_line_clear(ArenaSim& sim, const Vec3& a, const Vec3& b) {
    BladeRayCtx ctx = region_blade_ray_ctx(sim, false);
    const Vec3 d = b - a;
    // Two chests at practically the same point have nothing between them, and a ray of no length
    // has no direction to cast along.
    if (length_sq(d) <= 1e-12f) return true;
    cast_world(sim, a, d, ctx);
    merge_static_tri_ray_hit(a, d, ctx, false, false);
    // Only static geometry blocks the line; a hit on anything else leaves it clear.
    return !(ctx.hit && ctx.hit_static);
}

// Finds the nearest combatant within 4.8 of the struck chest that the owner may engage and that is
// in clear view, then queues one bolt towards it. Nothing is queued when no candidate passes.
void queue_chain_bolt(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, int struck, const CombatantState& owner) {
    const Vec3 from = sim.poses[static_cast<size_t>(struck)].chest_point;
    int best = -1;
    float best_d = 0.0f;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == struck) continue;
        const ArenaSim::CombatantSlot& c = sim.slots[static_cast<size_t>(i)];
        const uint8_t ph = phase_of(c.state);
        if (c.active != 1 || ph == combat_phase::kShattered || ph == combat_phase::kRisingFromGrave ||
            c.state.entity_id == p.net.owner_id)
            continue;
        const float d = length(sim.poses[static_cast<size_t>(i)].chest_point - from);
        // Below 0.01 there is no usable direction for the new bolt, so such a candidate is dropped
        // along with those out of range.
        if (d < 0.01f || d > 4.8f) continue;
        // The distance test comes before the engagement rules and the ray casts, so those run just
        // for candidates that would beat the best so far. On equal distance the lower slot stays.
        if (best >= 0 && !(d < best_d)) continue;
        if (!sim.can_combatants_engage(owner, c.state)) continue;
        if (!chain_line_clear(sim, from, sim.poses[static_cast<size_t>(i)].chest_point)) continue;
        best = i;
        best_d = d;
    }
    if (best < 0) return;
    const Vec3 dir = (sim.poses[static_cast<size_t>(best)].chest_point - from).normalized();
    ArenaSim::ProjectileSlot c;
    c.net.id = sim.next_id++;
    c.net.owner_id = p.net.owner_id;
    c.owner_slot = p.owner_slot;
    c.net.element = p.net.element;
    c.owner_state = owner;
    c.net.kind = static_cast<uint8_t>(ProjectileKind::ChainBolt);
    c.net.pos = from + dir * 0.25f;
    c.net.vel = dir * 38.0f;
    c.net.size = 0.22f;
    // At 38 per second, 0.65 s is worth about 24.7 units of flight, well past the 4.8 search
    // radius, so a target that moves away can still be reached.
    c.life = 0.65f;
    // Taken from the projectile's own damage, before the struck target's armour and wards change
    // it: a 40-point bolt chains for 26 whatever the first victim soaked.
    c.damage = 0.65f * p.damage;
    // The bolt starts 0.25 from the struck chest, within that combatant's reach, and would hit it
    // again at once without this.
    c.ignore_id = sim.slots[static_cast<size_t>(struck)].state.entity_id;
    c.limb_bone = kNoBone;
    c.home_limb_bone = kNoBone;
    c.limb_half_extents = kRestingLimbHalfExtents_m;
    sim.chain_bolt_queue.push_back(c);
}

// Raid bosses that answer shots in their own way.
constexpr uint8_t kColossus = 5;
constexpr uint8_t kHydra = 6;
constexpr int kHydraHeads = 7;
constexpr float kColossusFall_s = 5.0f;
constexpr uint8_t kColossusFallEventCode = 11;

bool standing_colossus(const CombatantState& s) { return sf::mob_archetype(s) == kColossus && s.boss_phase == 0; }
bool fallen_colossus(const CombatantState& s) { return sf::mob_archetype(s) == kColossus && s.boss_phase != 0; }

// The shins of a standing colossus (bones 9 and 11) are struck from farther than its chest.
bool on_weak_point(const SkeletonPose& pose, float radius, float scale, const Step& s) {
    // The scale term has a floor: at scale 1 the shin adds 0.44, at scale 4 it adds 1.1. With a
    // projectile radius of 0.2 that gives reaches of 0.64 and 1.3.
    const float r = radius + 0.55f * std::max(0.5f * scale, 0.8f);
    return segment_reach_sq(pose.bones[9].pos, s) <= r * r || segment_reach_sq(pose.bones[11].pos, s) <= r * r;
}

// A weak point costs half again and drains the pool that keeps it standing;
// it falls for 5 s when that runs out. Anything else barely scratches it.
float colossus_takes(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, ArenaSim::CombatantSlot& T, bool weak,
                     float d) {
    CombatantState& V = T.state;
    // A hit elsewhere returns a quarter and leaves the stagger pool alone: 40 becomes 10. On a
    // weak point the same 40 becomes 60, which is drained from the pool and also returned as
    // damage.
    if (!weak) return d * 0.25f;
    d *= 1.5f;
    T.talos_stagger_budget -= d;
    if (!(T.talos_stagger_budget > 0.0f)) {
        T.talos_stagger_budget = 0.0f;
        // A nonzero boss_phase ends the standing state, so until it is reset later bolts skip this
        // function and deal their damage without the quarter or the half again.
        V.boss_phase = 1;
        T.stagger_s = kColossusFall_s;
        cf::enter_phase(V, combat_phase::kParryStunned, kColossusFall_s);
        cf::set_attack(V, 0);
        ev_projectile_hits(sim, CombatEventKind::TalosPlugRuptured, p.net.owner_id, V.entity_id, p.net.pos, kColossusFallEventCode, d);
    }
    return d;
}

void cauterise(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, ArenaSim::CombatantSlot& T, int head, float d) {
    cf::hydra_burned_mask(T.state) = static_cast<uint8_t>(cf::hydra_burned_mask(T.state) | (1u << head));
    ev_projectile_hits(sim, CombatEventKind::HydraStumpCauterized, p.net.owner_id, T.state.entity_id, p.net.pos,
       static_cast<uint8_t>(head), d);
}

// Fire and frost sear the stumps so they cannot regrow; the newest head takes the hit.
void hydra_takes(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, ArenaSim::CombatantSlot& T, float d) {
    const bool sears = p.net.element == 2 || p.net.element == 3;
    // Head counts index hydra_head_hp and the burned mask, so the count is capped at 7 before it
    // is used.
    if (cf::hydra_heads(T.state) > kHydraHeads) cf::hydra_heads(T.state) = kHydraHeads;
    if (sears) {
        // Indices from the living count up to 6 are the stumps. With 5 heads left these are 5 and
        // 6, and those already burned are passed over so their event is not sent twice.
        for (int h = cf::hydra_heads(T.state); h < kHydraHeads; ++h)
            if ((cf::hydra_burned_mask(T.state) >> h & 1u) == 0) cauterise(sim, p, T, h, d);
        T.hydra_regrow_s = 0.0f;
    }
    // With no heads left, the index below would be -1.
    if (cf::hydra_heads(T.state) == 0) return;
    const int head = cf::hydra_heads(T.state) - 1;
    T.hydra_head_hp[head] -= d;
    // Damage beyond what the head had left is not carried to the next one, so a single bolt severs
    // at most one head.
    if (T.hydra_head_hp[head] > 0.0f) return;
    T.hydra_head_hp[head] = 0.0f;
    cf::hydra_heads(T.state) = static_cast<uint8_t>(head);
    ev_projectile_hits(sim, CombatEventKind::HydraHeadSevered, p.net.owner_id, T.state.entity_id, p.net.pos, cf::hydra_heads(T.state), d);
    // The head just lost was not yet a stump when the loop above ran, so a searing bolt has to
    // burn it here.
    if (sears) cauterise(sim, p, T, head, d);
}

}  // namespace

// Takes the first combatant in slot order that the step reaches, not the nearest, and stops there.
// Guards, parries and wards are not consulted, so the full damage goes to hp.
bool cannon_hits_combatants(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s) {
    const Vec3 dir = travel_dir(p.net.vel);
    const CombatantState& owner = projectile_owner_state(sim, p);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(i)];
        if (T.active != 1 || is_out_of_fight_phase(phase_of(T.state)) || T.state.entity_id == p.net.owner_id) continue;
        // The reach first: the engagement rules walk every slot.
        const Vec3 chest = sim.poses[static_cast<size_t>(i)].chest_point;
        const float reach = p.net.size + 0.48f * std::max(pose_detail::read_body_scale(T.state), 0.8f);
        if (segment_reach_sq(chest, s) > reach * reach) continue;
        // A shot with owner id 0 skips the engagement and alliance rules and can strike anyone in
        // reach.
        if (p.net.owner_id != 0 &&
            !(sim.can_combatants_engage(owner, T.state) && !sim.is_allied_combatant(owner, T.state)))
            continue;
        const uint8_t kind = p.net.kind;
        const float damage = kind == 19 ? 68.0f : kind == 20 ? 48.0f : 36.0f;
        T.state.hp -= damage;
        knockback(sim, T.state, dir * 9.5f + Vec3{0, 3.2f, 0});
        if (kind == 21) {
            raise_burn(T.burn, 45, 55);
            sim.ignite_fire_at(chest, p.net.owner_id, owner.player_id);
        }
        // A combatant that this hit kills is shattered below instead of staggered, and a headless
        // one does not flinch.
        if (T.state.hp > 0.0f && (T.state.flags & kHeadlessFlag) == 0) stagger(sim, i, p.net.owner_id, chest, 0.5f);
        ev_projectile_hits(sim, CombatEventKind::Hit, p.net.owner_id, T.state.entity_id, chest, 1, damage);
        if (T.state.hp <= 0.0f) sim.shatter_skeleton(i, chest, dir, 12.0f);
        return true;
    }
    return false;
}

// Walks the slots in order and lets the first valid target settle the bolt: blocked, sent back, or
// taken as damage. Ended and Deflected tell the caller which it was; None means the step touched
// nobody.
HitOutcome general_hits_combatants(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s) {
    // Held by value, so it stays the shooter's state even when deflect rewrites the projectile's
    // owner or a slot changes below.
    const CombatantState owner = projectile_owner_state(sim, p);
    const int owner_slot = live_owner_slot(sim, p);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(i)];
        const uint64_t tid = T.state.entity_id;
        if (T.active != 1 || is_out_of_fight_phase(phase_of(T.state)) || tid == p.net.owner_id || tid == p.ignore_id)
            continue;
        const SkeletonPose& pose = sim.poses[static_cast<size_t>(i)];
        const float scale = pose_detail::read_body_scale(T.state);
        const float reach = p.net.size + 0.42f * std::max(scale, 0.8f);
        const bool weak = standing_colossus(T.state) && on_weak_point(pose, p.net.size, scale, s);
        // A shin hit counts even when the chest is out of reach, which is how a tall colossus can
        // be struck low.
        if (!weak && segment_reach_sq(pose.chest_point, s) > reach * reach) continue;
        if (!sim.can_combatants_engage(owner, T.state)) continue;

        CombatantState& V = T.state;
        const Vec3 dir = travel_dir(p.net.vel);
        // This is 1 when the defender looks straight into the shot, 0 from the side and -1 from
        // behind. The cone tests below compare it with a cosine, so subtracting from the cone
        // widens it.
        const float head_on = -dot(facing_of(sim, V), dir);
        const float cone = sim.tuning.defence_cone_cos;
        const uint8_t ph = phase_of(V);
        // A raised shield covers more than a parry: with a cone cosine of 0.5 the shield needs
        // 0.36. Blocking costs up to 14 stamina, stops at zero and does not break the guard here.
        if (ph == combat_phase::kShieldGuard && head_on >= cone - 0.14f) {
            V.stamina = std::max(V.stamina - 14.0f, 0.0f);
            ev_projectile_hits(sim, CombatEventKind::ShieldBlocked, p.net.owner_id, tid, p.net.pos, 0, 0.0f);
            return HitOutcome::Ended;
        }
        if (ph == combat_phase::kParryActive) {
            const bool fencer = driver_of(V) == 2 && !in_tourney_ring(sim, sim.combatant_world_pos(V));
            // Driver 2 outside the ring gets a slightly wider cone but must also have phase_timer
            // at 0.165 or less. Failing either test does not end the shot; it goes on to deal
            // damage.
            const bool sends = fencer ? head_on >= cone - 0.1f && V.phase_timer <= 0.165f : head_on >= cone;
            if (sends) {
                deflect(sim, p, i, 16.0f, 56.0f, 2.2f, p.net.pos);
                return HitOutcome::Deflected;
            }
        }

        float d = p.damage;
        // The factors come before the flat bone ward soak, so their order changes the result. A
        // crushing bolt of 20 on a brittle ribcage inside the sigil is 27, then 21.06, and the
        // soak is taken from that.
        if (p.crushing != 0 && brittle_ribcage(V)) d *= 1.35f;
        if (sim.is_in_ossuary_ward_sigil(V)) d *= 0.78f;
        if (bone_ward_soaks(T.bone_ward)) {
            T.bone_ward = spend_bone_ward_charge(T.bone_ward);
            // The soak is limited to the damage itself, so a weak bolt ends at zero and cannot
            // heal.
            d -= std::min(d, kBoneWardSoak);
        }
        if (owner_slot >= 0) {
            CombatantState& O = sim.slots[static_cast<size_t>(owner_slot)].state;
            O.stamina = std::min(kStaminaCap, O.stamina + 10.0f);
        }
        if (p.chains == 1) queue_chain_bolt(sim, p, i, owner);
        if (standing_colossus(V)) d = colossus_takes(sim, p, T, weak, d);
        if (sf::mob_archetype(V) == 7 && p.net.tier != 0) d *= 2.5f;
        const bool hydra = sf::mob_archetype(V) == kHydra;
        // Runs before hp is touched, because the head count it leaves decides below whether the
        // hydra lives.
        if (hydra) hydra_takes(sim, p, T, d);

        // Ward points pay first: 30 damage against 12 points takes 18 from hp. A negative pool
        // counts as empty, so it cannot add damage.
        const float soak = std::min(d, std::max(V.ward_points, 0.0f));
        V.ward_points -= soak;
        V.hp -= d - soak;
        if (hydra) {
            // Heads keep the hydra standing; the first hit once they are gone kills it.
            if (cf::hydra_heads(T.state) > 0 && V.hp <= 0.0f) V.hp = 1.0f;
            // The reverse also holds: once no heads are left, hp is forced to zero, so the shatter
            // test below fires even if plenty remained.
            if (cf::hydra_heads(T.state) == 0) V.hp = 0.0f;
        }
        // Armour wears by the damage before ward points, cut to a whole number: 21.9 costs 21. The
        // condition stops at zero, so the byte does not wrap.
        const int lost = static_cast<int>(d);
        V.armor_condition[kRibcage] = static_cast<uint8_t>(std::max(0, V.armor_condition[kRibcage] - lost));
        // Staggering a fallen colossus in phase 10 would replace that phase with a 0.36 s flinch
        // and cut its time down short.
        if (!(fallen_colossus(V) && phase_of(V) == 10)) stagger(sim, i, p.net.owner_id, p.net.pos, 0.36f);
        knockback(sim, V, dir * 4.5f + Vec3{0, 1.5f, 0});
        provoke(sim, i, owner_slot);
        ev_projectile_hits(sim, CombatEventKind::Hit, p.net.owner_id, tid, p.net.pos, 1, d);
        if (p.net.element == 2) {
            raise_burn(T.burn, 25, 75);
            sim.ignite_fire_at(p.net.pos, p.net.owner_id, owner.player_id);
        }
        if (V.hp <= 0.0f) sim.shatter_skeleton(i, p.net.pos, dir, 7.0f);
        return HitOutcome::Ended;
    }
    return HitOutcome::None;
}

// The shaft that slipped between the ribs falls out behind them.
void rib_pass_shaft(ArenaSim& sim, const CombatantState& V, const Vec3& dir, const Vec3& at) {
    Transform xf;
    xf.pos = at;
    const float yaw = V.yaw;
    // Three parts add up: 3.2 sideways to the combatant's yaw, 2.5 along the flight, and a lift of
    // 2.8. At yaw 0 with a shot along -Z that is (3.2, 2.8, -2.5).
    const Vec3 vel{3.2f * std::cos(yaw) + 2.5f * dir.x, 2.5f * dir.y + 2.8f, 2.5f * dir.z - 3.2f * std::sin(yaw)};
    sim.spawn_prop(0, xf, Vec3{0.03f, 0.09f, 0.03f}, vel, Vec3{8, -6, 5}, 0, 0, 0, kNoBone, 0, 0, 0);
}

// Severs the bones and takes back the limb props the severing threw, newest
// first: the arrow carries the limb itself.
// The props it threw are told by their ids (a full list makes room by
// dropping its oldest, so its length says nothing).
void carry_off_severed_limb(ArenaSim& sim, int slot, uint16_t mask, const Vec3& dir) {
    // Must be read before sever_bones: any prop with this id or a higher one was thrown by that
    // call.
    const uint64_t first_new_id = sim.next_id;
    // A copy, because the severing re-poses the slot while it still needs the pose from before the
    // cut.
    const SkeletonPose pose = sim.poses[static_cast<size_t>(slot)];
    sim.sever_bones(slot, mask, dir, 6.0f, pose);
    CombatantState& V = sim.slots[static_cast<size_t>(slot)].state;
    if ((mask & 0x0F00u) != 0) V.flags = static_cast<uint8_t>(V.flags | kCrawlingFlag);
    // Walking from the back keeps the indices still to be visited valid after a removal, and the
    // first older id ends the search, as new props sit at the end.
    for (size_t i = sim.loose_props.size(); i > 0; --i) {
        const ArenaSim::LooseProp& lp = sim.loose_props[i - 1];
        if (lp.net.id < first_new_id) break;
        const bool bone_piece = lp.net.kind == 0 || lp.net.kind == 1;
        // Just the props for bones in the mask go, so other debris from the cut stays. The check
        // against 16 keeps the shift within the mask's width.
        if (bone_piece && lp.bone < 16 && (mask >> lp.bone & 1u) != 0) sim.remove_prop_at(i - 1);
    }
}

// Shattering drops the skull the arrow already carries: the newest unlit skull goes.
void remove_newest_dropped_skull(ArenaSim& sim) {
    for (size_t i = sim.loose_props.size(); i > 0; --i) {
        const ArenaSim::LooseProp& lp = sim.loose_props[i - 1];
        if (lp.net.kind == 1 && (lp.net.flags & 1u) == 0) {
            sim.remove_prop_at(i - 1);
            return;
        }
    }
}

// Tests the swept path, widened by the projectile's size, against the dormant tier 2 monsters; a
// promotion fills the event, which is then turned into a live monster. The projectile itself is
// not changed.
void wake_tier2_monster(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s) {
    if (sim.alife.tier2.empty()) return;
    Tier1PromotionEvent event;
    if (sim.alife.check_projectile_tier2_promotion(s.start, s.end, p.net.size, event))
        sim.materialize_tier1_monster(event);
}

// A near miss past bone 2 sends one event, and the flag keeps the same projectile from sending
// another.
void martial_whistle(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s) {
    if ((p.net.flags & kProjWhistled) != 0) return;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(i)];
        if (T.active != 1 || T.state.entity_id == p.net.owner_id || phase_of(T.state) == combat_phase::kShattered)
            continue;
        const float d2 = segment_reach_sq(sim.poses[static_cast<size_t>(i)].bones[2].pos, s);
        // The pass must lie outside 0.28 and within 2.6. At 1.0 it whistles; at 0.2 it is too
        // close to count as a miss.
        if (!(d2 > 0.28f * 0.28f && d2 <= 2.6f * 2.6f)) continue;
        ev_projectile_hits(sim, CombatEventKind::ProjectileImpact, p.net.owner_id, T.state.entity_id, p.net.pos, 0, length(p.net.vel));
        p.net.flags |= kProjWhistled;
        return;
    }
}

// Works in two stages: the loop picks the first slot in order whose skeleton the step hits, then
// the rest settles parry, block, damage and severing for that one. The order matters, since each
// defence returns before any damage is dealt.
HitOutcome martial_hits_combatants(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const Step& s) {
    const CombatantState owner = projectile_owner_state(sim, p);
    const int owner_slot = live_owner_slot(sim, p);
    const uint8_t kind = p.net.kind;
    const bool arrow = kind >= 12 && kind <= 14;
    int hit_slot = -1;
    bool allied = false;
    float ally_factor = 1.0f;
    martial::ProjectileSkeletonHit hit;
    for (int i = 0; i < kCombatantSlotCount && hit_slot < 0; ++i) {
        const ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(i)];
        const uint64_t tid = T.state.entity_id;
        if (T.active != 1 || is_out_of_fight_phase(phase_of(T.state)) || tid == p.net.owner_id || tid == p.ignore_id)
            continue;
        const float broad = 2.2f * std::max(pose_detail::read_body_scale(T.state), 1.0f);
        // A cheap sphere test around the chest, at least 2.2 wide in radius, spares the
        // bone-by-bone test for those far away.
        if (segment_reach_sq(sim.poses[static_cast<size_t>(i)].chest_point, s) > broad * broad) continue;
        const Vec3 tpos = sim.combatant_world_pos(T.state);
        const bool ally = sim.is_allied_combatant(owner, T.state);
        if (!ally) {
            if (!sim.can_combatants_engage(owner, T.state)) continue;
        } else {
            const uint8_t a = static_cast<uint8_t>(sim.arena);
            // Allies can be hit, but not everywhere: arenas 3 and 4 rule it out, arena 2 allows it
            // just in the pit or the corner tested next, and arena 9 forbids it inside the safe
            // zone.
            if (a == 3 || a == 4) continue;
            if (a == 2 && !(is_in_graveyard_pit(tpos) || (tpos.z < -42.0f && tpos.x > -36.0f))) continue;
            if (a == 9 && is_in_ocean_safe_zone(tpos, kOceanSeedProjectileHits)) continue;
        }
        // A projectile that has skipped and is no more than 0.68 above the target's position
        // counts as low. The skeleton test is told so, and further down a low shot passes under a
        // raised guard.
        const bool low = (p.net.flags & kProjSkipped) != 0 && p.net.pos.y - tpos.y <= 0.68f;
        const martial::ProjectileSkeletonHit h = martial::evaluate_projectile_skeleton_hit(
            T.state, sim.poses[static_cast<size_t>(i)], s.start, s.end, p.net.size, arrow, low);
        if (!h.hit) continue;
        hit_slot = i;
        hit = h;
        allied = ally;
        // Friendly hits carry a factor of 0.35 into the impact evaluation; they also cause no
        // stagger and no provocation below.
        ally_factor = ally ? 0.35f : 1.0f;
    }
    if (hit_slot < 0) return HitOutcome::None;

    ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(hit_slot)];
    CombatantState& V = T.state;
    const uint64_t tid = V.entity_id;
    const Vec3 dir = travel_dir(p.net.vel);
    const float head_on = -dot(facing_of(sim, V), dir);
    const float cone = sim.tuning.defence_cone_cos;
    const uint8_t ph = phase_of(V);
    const bool heavy = (p.net.flags & kProjHeavy) != 0;

    if (!allied && !hit.shield_hit && ph == combat_phase::kParryActive) {
        const bool fencer = driver_of(V) == 2 && !in_tourney_ring(sim, sim.combatant_world_pos(V));
        if (fencer) {
            if (head_on >= cone - 0.1f && V.phase_timer <= 0.165f) {
                deflect(sim, p, hit_slot, 22.0f, 56.0f, 2.4f, hit.point);
                return HitOutcome::Deflected;
            }
        } else if (head_on >= cone) {
            // An ordinary parry stops the shot without sending it back. With weapon 13 or 14 it
            // has no effect, and the shot goes on to the guard test and the damage.
            const WeaponKind w = effective_weapon(V);
            if (w != 13 && w != 14) {
                V.flags |= kRiposteFlagProjectileHits;
                T.guard_cooldown_s = 0.55f;
                cf::clear_to_ready(V);
                ev_projectile_hits(sim, CombatEventKind::Parried, p.net.owner_id, tid, hit.point, 0, 0.0f);
                return HitOutcome::Ended;
            }
        }
    }
    const bool low = (p.net.flags & kProjSkipped) != 0 && p.net.pos.y - sim.combatant_world_pos(V).y <= 0.68f;
    if (ph != combat_phase::kCommandingWarTable &&
        (hit.shield_hit || (ph == combat_phase::kShieldGuard && !low && head_on >= cone - 0.14f))) {
        // A heavy shot against 50 stamina leaves 14 and a 0.36 s stun. Against 30 it would leave
        // -6, so the guard breaks: stamina is set to 25 and the stun lasts 0.65 s.
        V.stamina -= heavy ? 36.0f : 12.0f;
        if (heavy) {
            knockback(sim, V, dir * 5.2f + Vec3{0, 1.2f, 0});
            if (V.stamina <= 0.0f) {
                V.stamina = 25.0f;
                cf::enter_phase(V, combat_phase::kParryStunned, 0.65f);
                ev_projectile_hits(sim, CombatEventKind::GuardBroken, p.net.owner_id, tid, hit.point, 0, 0.0f);
            } else {
                cf::enter_phase(V, combat_phase::kParryStunned, 0.36f);
            }
        }
        // Kinds 12 and 14 stay in the shield, counted up to 8; past that the shot is still blocked
        // but leaves no further mark.
        if ((kind == 12 || kind == 14) && V.stuck_arrow_count < kMaxStuckArrows) {
            V.stuck_arrow_count += 1;
            sf::stuck_arrow_flags(V) = static_cast<uint8_t>(sf::stuck_arrow_flags(V) | cf::kStuckInShield);
        }
        ev_projectile_hits(sim, CombatEventKind::ShieldBlocked, p.net.owner_id, tid, hit.point, 0, 0.0f);
        return HitOutcome::Ended;
    }

    const bool in_ward = sim.is_in_ossuary_ward_sigil(V);
    // Evaluated while hp, armour and flags are still as they were before the hit; damage,
    // deflection and severing all come from this one result.
    const martial::RangedBoneImpact imp = martial::evaluate_ranged_bone_impact(
        V, max_health(sim, T), in_ward, allied, ally_factor, kind, p.net.flags, p.damage,
        bone_damage_multiplier(hit.bone), p.gravity, dir, facing_of(sim, V), hit);
    const float d = imp.damage;
    const bool ribs = hit.rib_gap != 0;
    if (!ribs && imp.deflected != 0)
        ev_projectile_hits(sim, CombatEventKind::ProjectileStrike, p.net.owner_id, tid, hit.point, hit.bone, d);
    if (ribs) rib_pass_shaft(sim, V, dir, hit.point);
    if (ribs) ev_projectile_hits(sim, CombatEventKind::RibGraze, p.net.owner_id, tid, hit.point, 1, d);
    const float soak = std::min(d, std::max(V.ward_points, 0.0f));
    V.ward_points -= soak;
    V.hp -= d - soak;
    // A hit can name a bone without an armour slot, and the index is checked for that. Wear is
    // rounded here: 12.6 costs 13.
    if (hit.bone < kBoneSlotCount) {
        const int lost = static_cast<int>(std::lround(d));
        V.armor_condition[hit.bone] = static_cast<uint8_t>(std::max(0, V.armor_condition[hit.bone] - lost));
    }
    if (!allied) provoke(sim, hit_slot, owner_slot);
    const bool armor_held = imp.deflected != 0 && ph != combat_phase::kCommandingWarTable;
    // A shot through the ribs staggers just those at the war table, while any other hit staggers
    // unless the armour turned it. At the war table, deflecting armour does not prevent the
    // stagger.
    const bool staggers = (V.flags & kHeadlessFlag) == 0 && !allied &&
                          (ribs ? ph == combat_phase::kCommandingWarTable : !armor_held);
    if (staggers && V.hp > 0.0f) {
        stagger(sim, hit_slot, p.net.owner_id, hit.point, heavy || kind == 18 ? 0.42f : 0.28f);
        knockback(sim, V, dir * (kind == 18 ? 6.2f : 3.6f) + Vec3{0, 1.2f, 0});
    }
    if (kind == 14 && (p.net.flags & kProjBurning) != 0) {
        raise_burn(T.burn, 30, 70);
        // A burning shot sets an ally alight too, but starts no fire in the world at that spot.
        if (!allied) sim.ignite_fire_at(hit.point, p.net.owner_id, owner.player_id);
    } else if (kind == 18) {
        Transform xf;
        // The prop appears 0.2 short of the impact, outside the bone, and drifts back the way it
        // came with an upward toss.
        xf.pos = hit.point - dir * 0.2f;
        sim.spawn_prop(1, xf, Vec3{0.12f, 0.13f, 0.13f}, dir * -2.5f + Vec3{0, 3, 0}, Vec3{6, 8, -5}, 0, 0, 0,
                       kNoBone, 0, 0, 0);
    } else if (kind == 17) {
        // The slick is laid at the height of the combatant's position, under the point of impact,
        // not at the height of the wound.
        sim.spawn_surface_slick(2, Vec3{hit.point.x, sim.combatant_world_pos(V).y, hit.point.z}, 2.2f,
                                     Vec3{0, 0, 1}, 0.55f);
    }
    ev_projectile_hits(sim, CombatEventKind::Hit, p.net.owner_id, tid, hit.point, hit.bone, d);
    if (imp.sever_mask != 0) {
        // The limb's shape is read before the severing re-poses the skeleton.
        const uint8_t limb_kind = imp.decapitate != 0 ? 1 : 0;
        // A decapitation carries bone 2 whichever bone was struck; otherwise the struck bone goes
        // along.
        const uint8_t limb_bone = limb_kind == 1 ? 2 : hit.bone;
        const SkeletonPose& before = sim.poses[static_cast<size_t>(hit_slot)];
        const Vec3 limb_half = limb_bone < kBoneCount ? before.bone_half_extents[limb_bone] : Vec3{};
        // Just a survivor is severed here. One that dies of the hit is shattered below, which
        // drops its bones, and the extra skull is then taken away.
        if (V.hp > 0.0f) carry_off_severed_limb(sim, hit_slot, imp.sever_mask, dir);
        p.carries_limb = 1;
        p.limb_prop_kind = limb_kind;
        p.limb_bone = limb_bone;
        p.limb_half_extents = limb_half;
        // The arrow flies on from inside its victim, so it must skip that combatant or it would
        // strike it again. The life cap shortens a long flight but does not extend one about to
        // end.
        p.ignore_id = tid;
        p.net.flags |= kProjCarriesLimb;
        p.life = std::min(p.life, kLimbCarry_s);
    }
    if (V.hp <= 0.0f) {
        const float force = (kind == 13 || kind == 15 || kind == 16 || kind == 18) ? 11.5f : 7.5f;
        sim.shatter_skeleton(hit_slot, hit.point, dir, force);
        if (p.carries_limb != 0 && p.limb_prop_kind == 1) remove_newest_dropped_skull(sim);
    }
    return imp.sever_mask != 0 ? HitOutcome::CarriesLimb : HitOutcome::Ended;
}

// Unlike the damaging passes this does not stop at the first match: all allies along the step are
// mended, and the result says whether there was at least one. The owner is not healed.
bool mend_allies(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s) {
    const bool owner_here = p.owner_slot >= 0 && p.owner_slot < kCombatantSlotCount &&
                            sim.slots[static_cast<size_t>(p.owner_slot)].active == 1;
    // The live slot is preferred; the state stored on the projectile stands in once that slot is
    // empty, so bolts already in flight still know their side.
    const CombatantState& owner = owner_here ? sim.slots[static_cast<size_t>(p.owner_slot)].state : p.owner_state;
    bool healed = false;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(i)];
        const uint8_t ph = phase_of(T.state);
        if (T.active != 1 || T.state.entity_id == p.net.owner_id || ph == combat_phase::kShattered ||
            ph == combat_phase::kRisingFromGrave)
            continue;
        if (!sim.is_allied_combatant(owner, T.state)) continue;
        const Vec3 chest = sim.combatant_world_pos(T.state) + Vec3{0, 1.1f, 0};
        if (segment_reach_sq(chest, s) > 1.2f * 1.2f) continue;
        CombatantState& V = T.state;
        V.hp = std::min(V.hp + p.damage, max_health(sim, T));
        for (int b = 0; b < kBoneSlotCount; ++b) {
            if ((V.missing_bones >> b & 1u) != 0) continue;
            // The condition tops out at 100: 59 becomes 99, and 60 or more becomes 100. Missing
            // bones are skipped and stay as they are.
            V.armor_condition[b] = V.armor_condition[b] < 60 ? static_cast<uint8_t>(V.armor_condition[b] + 40) : 100;
        }
        // A thrall also gains time, up to 35 s: one with 10 s left gets 22, one with 30 s gets 35.
        if (T.is_necro_thrall == 1) T.thrall_lifetime_s = std::min(T.thrall_lifetime_s + 12.0f, 35.0f);
        ev_projectile_hits(sim, CombatEventKind::RibsMended, p.net.owner_id, V.entity_id, chest, 0, p.damage);
        healed = true;
    }
    return healed;
}

void reattach_returning_limb(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, int target_slot, const Vec3& aim) {
    ArenaSim::CombatantSlot& T = sim.slots[static_cast<size_t>(target_slot)];
    CombatantState& V = T.state;
    const uint16_t missing = V.missing_bones;
    uint16_t chosen = 0;
    uint8_t code = 0;
    // Head part 2 restores bone 3 and part 1 restores bone 2. Anything else is a limb, which comes
    // back as a pair of neighbouring bones.
    if (p.home_head_part == 2) {
        chosen = 1u << 3;
        code = 3;
    } else if (p.home_head_part == 1) {
        chosen = 1u << 2;
        code = 2;
    } else {
        code = p.home_limb_bone;
        const uint8_t b = p.home_limb_bone;
        uint16_t pair = b == 4 || b == 5 ? 0x0030 : b == 8 || b == 9 ? 0x0300 : b == 10 || b == 11 ? 0x0C00
                        : b == 6 || b == 7 ? 0x00C0 : 0;
        // If the limb's own pair is already whole, the first pair with a gap is used instead, in
        // the order 8 and 9, 10 and 11, 4 and 5, then 6 and 7. A returning bone 5 can thus mend
        // bones 10 and 11.
        if ((missing & pair) == 0) {
            pair = (missing & 0x0300) != 0 ? 0x0300 : (missing & 0x0C00) != 0 ? 0x0C00
                   : (missing & 0x0030) != 0 ? 0x0030 : 0x00C0;
        }
        chosen = pair;
    }
    // Keeps just the bones that are really gone, so an intact neighbour does not have its armour
    // reset to 85. With 0x0200 missing and pair 0x0300, just bone 9 is restored.
    chosen &= missing;
    V.missing_bones = static_cast<uint16_t>(V.missing_bones & ~chosen);
    for (int b = 0; b < kBoneSlotCount; ++b)
        if ((chosen >> b & 1u) != 0) V.armor_condition[b] = 85;
    // Each flag clears when its whole group is back. With bones 8 and 9 restored but 10 still
    // missing, the combatant goes on crawling.
    if ((V.missing_bones & 0x0F00) == 0) V.flags &= static_cast<uint8_t>(~kCrawlingFlag);
    if ((V.missing_bones & 0x00C0) == 0) V.flags &= static_cast<uint8_t>(~kDisarmedFlag);
    if ((V.missing_bones & 0x0004) == 0) V.flags &= static_cast<uint8_t>(~kHeadlessFlag);
    V.hp = std::min(V.hp + 22.0f, max_health(sim, T));
    // The pose depends on which bones are present, so it is rebuilt after missing_bones changes,
    // and the physics bodies are then synced to the new pose, in that order.
    sim.poses[static_cast<size_t>(target_slot)] = sim.combatant_world_pose(V);
    sim.sync_bone_bodies(target_slot, sim.poses[static_cast<size_t>(target_slot)]);
    ev_projectile_hits(sim, CombatEventKind::LimbGrafted, p.net.owner_id, V.entity_id, aim, code, 1.0f);
}

}  // namespace tw::projectile_pass
