// Abilities of dungeon mobs and raid bosses in the per-slot tick (the Void
// Archon's regrowth, the hydra's heads, the Lich-Emperor's enrage, volleys
// and guards, the broodmother's webs, the staggers of Talos and the
// broodmother) and the climb of a player up a boss.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {

constexpr float kArchonRegrowS = 4.5f;
constexpr float kHydraRegrowS = 6.0f;
constexpr float kHydraHeadHp = 150.0f;
constexpr int kHydraHeadCount = 7;
// With one head left and none burned, pulses 6 s apart take the count 1, 3, 5, 7, so a full set is
// back after 18 s.
constexpr int kHydraRegrowPerPulse = 2;
constexpr float kLichReachSq = 784.0f;      // 28 m
constexpr float kLichVolleyS = 4.0f;
constexpr float kLichEnragedVolleyS = 2.8f;
constexpr float kBroodWebS = 4.6f;
constexpr float kBroodWebMinSq = 7.84f;     // 2.8 m
constexpr float kBroodWebMaxSq = 324.0f;    // 18 m
constexpr size_t kWebBarrierCap = 24;        // no web once the region holds this many barriers
// The stagger budgets are put back to these values when a stagger runs out, not when it begins.
constexpr float kBroodStaggerBudget = 95.0f;
constexpr float kTalosStaggerBudget = 160.0f;
constexpr uint8_t kJumpBit = 1u << 2;
constexpr uint8_t kBlockBit = 1u << 3;

}  // namespace

// Scans the slots for the nearest combatant this mob may strike and returns its slot, or -1 when
// there is none. Distances stay squared, so the two bounds must be squared as well: 18 m is passed
// as 324.
int ArenaSim::nearest_mob_target(int mob, float min_sq, float max_sq) const {
    const CombatantState& m = slots[static_cast<size_t>(mob)].state;
    int best = -1;
    // Starting at the far bound lets one comparison serve as both range limit and best so far. The
    // near bound is inclusive and the far one exclusive, a tie keeps the lower slot, and a NaN
    // distance fails the test and is skipped.
    float best_sq = max_sq;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == mob) continue;
        const CombatantSlot& t = slots[static_cast<size_t>(i)];
        if (t.active != 1) continue;
        const uint8_t ph = sf::phase(t.state);
        if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) continue;
        // Players, whatever a player owns, and members of another team qualify. An unowned mob of
        // the same team is passed over before the engagement rule is asked.
        const bool eligible = t.state.player_id != 0 || sf::owner_player_id(t.state) != 0 || t.state.team != m.team;
        if (!eligible || !can_combatants_engage(m, t.state)) continue;
        const Vec3 d = t.state.pos - m.pos;
        const float sq = dot(d, d);
        if (sq < min_sq || !(sq < best_sq)) continue;
        best_sq = sq;
        best = i;
    }
    return best;
}

// Each call advances the timers of one archetype's branch by kRegionDt, so a second call in the
// same tick would double the pace. The timers and budgets live in the slot, while boss_phase lives
// in the combatant state.
void ArenaSim::step_mob_abilities(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t archetype = sf::mob_archetype(st);
    const uint8_t ph = sf::phase(st);
    switch (archetype) {
        case 4: {
            if ((cf::status_flags(st) & (1u << 5)) != 0) return;  // a shatter is pending
            // Bits 2 and 3 are masked out, so losing just those starts no regrowth and they are
            // not given back. A mask of 0x0034 counts because of 0x0030, and regrowth leaves
            // 0x0004.
            if (ph != combat_phase::kParryStunned && (st.missing_bones & ~0x000Cu) != 0) {
                s.regrow_timer_s += kRegionDt;
                // The timer keeps growing in other phases, but the bones return only in the idle
                // phase. A boss that is busy when 4.5 s have passed regrows on its first idle tick
                // after that.
                if (s.regrow_timer_s >= kArchonRegrowS && ph == sf::kPhaseIdle) {
                    s.regrow_timer_s = 0.0f;
                    st.missing_bones &= 0x000Cu;
                    cf::status_flags(st) &= static_cast<uint8_t>(~0x38u);
                    emit(CombatEventKind::SpokenLine, st.entity_id, 0, st.pos + Vec3{0.0f, 2.2f, 0.0f}, 1, 0.0f,
                         {});
                    // Synced after the mask has changed, so the slot already holds the regrown
                    // bones when its bodies are brought into line.
                    sync_bone_bodies(slot, combatant_world_pose(st));
                }
            } else {
                // A parry stun, or having nothing left to regrow, throws away the time gathered so
                // far, so stunning the boss in time delays the regrowth by a full 4.5 s.
                s.regrow_timer_s = 0.0f;
            }
            return;
        }
        case 6: {
            // A hydra with no heads left gets none back, and one with seven has nothing to regrow.
            if (cf::hydra_heads(s.state) < 1 || cf::hydra_heads(s.state) > 6) return;
            bool any_can_regrow = false;
            // The indices from the current count up to 6 are the candidates. With four heads and a
            // burned mask of 0x70, heads 4, 5 and 6 are all barred and the timer is held at zero;
            // with 0x30, head 6 is still open.
            for (int h = cf::hydra_heads(s.state); h < kHydraHeadCount; ++h) {
                if ((cf::hydra_burned_mask(s.state) >> h & 1u) == 0) any_can_regrow = true;
            }
            if (!any_can_regrow) {
                s.hydra_regrow_s = 0.0f;
                return;
            }
            s.hydra_regrow_s += kRegionDt;
            if (s.hydra_regrow_s < kHydraRegrowS) return;
            s.hydra_regrow_s = 0.0f;
            int regrown = 0;
            const int first = cf::hydra_heads(s.state);
            // From three heads with no burns, heads 3 and 4 get 150 hit points each and the count
            // becomes 5, where the pulse limit ends the loop.
            for (int h = first; h < kHydraHeadCount && regrown < kHydraRegrowPerPulse; ++h) {
                if ((cf::hydra_burned_mask(s.state) >> h & 1u) != 0) continue;
                s.hydra_head_hp[h] = kHydraHeadHp;
                cf::hydra_heads(s.state) = static_cast<uint8_t>(cf::hydra_heads(s.state) + 1);
                ++regrown;
            }
            if (regrown > 0) {
                emit(CombatEventKind::SpokenLine, st.entity_id, 0, st.pos + Vec3{0.0f, 2.5f, 0.0f}, 2, 0.0f, {});
            }
            return;
        }
        case 7: step_lich_emperor(slot); return;
        case 9: {
            if (ph == sf::kPhaseDead) return;
            if (st.boss_phase == 1) {
                // While staggered the branch returns before the web timer, so that timer stands
                // still and goes on from its old value afterwards.
                s.stagger_s -= kRegionDt;
                if (s.stagger_s <= 0.0f) {
                    st.boss_phase = 0;
                    s.brood_stagger_budget = kBroodStaggerBudget;
                    s.stagger_s = 0.0f;
                    // Only a stun still in progress is ended; if the phase has changed in the
                    // meantime, it is left to run.
                    if (sf::phase(st) == combat_phase::kParryStunned) cf::clear_to_ready(st);
                    emit(CombatEventKind::SpokenLine, st.entity_id, 0, st.pos + Vec3{0.0f, 1.5f, 0.0f}, 1, 0.0f,
                         {});
                }
                return;
            }
            s.mob_volley_s += kRegionDt;
            if (s.mob_volley_s < kBroodWebS) return;
            // Reset before a target is sought, so a pulse that finds nobody, or too many barriers,
            // costs the whole 4.6 s wait.
            s.mob_volley_s = 0.0f;
            const int target = nearest_mob_target(slot, kBroodWebMinSq, kBroodWebMaxSq);
            if (target < 0 || barriers.size() >= kWebBarrierCap) return;
            const CombatantState& t = slots[static_cast<size_t>(target)].state;
            TempBarrierSlot web;
            web.net.id = next_id++;
            web.net.kind = 0;
            web.net.variant = 3;
            web.net.pos = t.pos + Vec3{0.0f, 0.05f, 0.0f};
            // Half extents: the web covers 3.7 m by 3.7 m around where the target stood, and is
            // 0.7 m high.
            web.net.half_extents = Vec3{1.85f, 0.35f, 1.85f};
            web.ttl_s = 9.0f;
            web.owner_id = st.entity_id;
            // The snare is announced only if the barrier was accepted; its id is used up either
            // way.
            if (spawn_temp_barrier(*this, web)) {
                emit(CombatEventKind::WebSnare, st.entity_id, t.entity_id, web.net.pos, 0, 1.85f,
                     "Sticky Brood-Silk Web!");
            }
            return;
        }
        case 5: {
            // Outside a stagger this archetype has nothing to do here; the branch just counts the
            // stagger down and restores the budget at its end.
            if (st.boss_phase != 1) return;
            s.stagger_s -= kRegionDt;
            if (s.stagger_s > 0.0f) return;
            st.boss_phase = 0;
            s.stagger_s = 0.0f;
            s.talos_stagger_budget = kTalosStaggerBudget;
            if (sf::phase(st) == combat_phase::kParryStunned) cf::clear_to_ready(st);
            emit(CombatEventKind::SpokenLine, st.entity_id, 0, st.pos + Vec3{0.0f, 3.0f, 0.0f}, 1, 0.0f, {});
            return;
        }
        default: return;
    }
}

void ArenaSim::step_lich_emperor(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (sf::phase(st) == sf::kPhaseDead) return;
    const float max_hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
    const bool wounded = st.hp <= 0.5f * max_hp;
    // The byte makes the enrage line play once. Nothing in this method clears it, whereas the
    // volley pace follows the current hit points, so healing above half brings back the slower
    // pace.
    if (wounded && st.boss_phase != 1) {
        st.boss_phase = 1;
        emit(CombatEventKind::SpokenLine, st.entity_id, 0, st.pos + Vec3{0.0f, 2.5f, 0.0f}, 3, 0.0f, {});
    }
    s.mob_volley_s += kRegionDt;
    // The limit is chosen anew each tick. A boss that drops to half health with 3.0 s on the timer
    // fires at once, since 3.0 already exceeds 2.8.
    if (s.mob_volley_s < (wounded ? kLichEnragedVolleyS : kLichVolleyS)) return;
    s.mob_volley_s = 0.0f;
    const int target = nearest_mob_target(slot, 0.0f, kLichReachSq);
    if (target >= 0) {
        const float scale = pose_fields::body_scale(st);
        const Vec3 L = st.pos + Vec3{0.0f, 1.295f * scale, 0.0f};
        const Vec3 aim = slots[static_cast<size_t>(target)].state.pos + Vec3{0.0f, 1.2f, 0.0f};
        const Vec3 to = aim - L;
        const float dist = length(to);
        // With the target exactly at the launch point there is no direction to normalize, and the
        // zero vector avoids a division by zero.
        const Vec3 d = dist > 0.000001f ? to / dist : Vec3{};
        ProjectileSlot p;
        p.net.id = next_id++;
        p.net.owner_id = st.entity_id;
        p.net.element = 3;
        p.net.kind = 3;
        p.net.pos = L + d * 0.8f;
        p.net.vel = d * 16.5f;
        p.net.size = 0.28f;
        // At 16.5 m/s the bolt covers about 43 m in its life, well beyond the 28 m at which a
        // target is picked.
        p.life = 2.6f;
        p.damage = 28.0f;
        p.owner_slot = slot;
        p.limb_half_extents = kRestingLimbHalfExtents_m;
        p.owner_state = st;
        launch_projectile(*this, p);
        emit(CombatEventKind::SpellDischarge, st.entity_id, 0, L, 3, 0.0f, {});
    }
    // Guards are considered on even counts, so on every second volley. The count rises even when
    // no target was in reach, so guards can come without a bolt.
    if (s.lich_volleys % 2 == 0) {
        int guards = 0;
        int open = 0;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& c = slots[static_cast<size_t>(i)];
            // A slot that may be reclaimed when its occupant dies counts as open, but while active
            // it is still examined as a possible guard.
            if (c.active != 1 || c.reclaim_when_dead == 1) {
                ++open;
                if (c.active != 1) continue;
            }
            const CombatantState& g = c.state;
            const uint8_t gph = sf::phase(g);
            // Alive means standing in any phase but dead, downed or being
            // revived: a guard still getting up counts.
            const bool alive = gph != sf::kPhaseDead && gph != sf::kPhaseDowned && gph != sf::kPhaseReviving;
            if (sf::is_ai(g) && sf::mob_archetype(g) == 0 && sf::owner_player_id(g) == 0 && alive) ++guards;
        }
        // Guards come in pairs, hence the need for two open slots. Three living guards still allow
        // a call, which makes five; at four the calls stop.
        if (guards < 4 && open >= 2) {
            const float z = layout_active != 0 ? 2.0f : st.pos.z + 4.5f;
            spawn_dungeon_mob(static_cast<MobArchetype>(0), 0, Vec3{st.pos.x - 1.2f, st.pos.y, z}, "Phalanx Guard");
            spawn_dungeon_mob(static_cast<MobArchetype>(0), 0, Vec3{st.pos.x + 1.2f, st.pos.y, z}, "Phalanx Guard");
        }
    }
    s.lich_volleys += 1;
}

// Returns true on a tick in which the climb was handled, including the one that ends it, and false
// once the boss is gone or dead.
bool ArenaSim::step_boss_climb(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    int boss = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& b = slots[static_cast<size_t>(i)];
        if (b.active == 1 && b.state.entity_id == sf::climbed_boss_id(st) && sf::phase(b.state) != sf::kPhaseDead) {
            boss = i;
            break;
        }
    }
    if (boss < 0) {
        sf::climbed_boss_id(st) = 0;
        sf::climb_zone(st) = 0;
        sf::climb_progress(st) = 0.0f;
        return false;
    }
    const ClientInputMsg& in = s.last_input;
    // Clamping would let a NaN through, and it would then stay in the stored progress, so a
    // non-finite input becomes zero first.
    const float move_z = std::isfinite(in.move_forward) ? std::clamp(in.move_forward, -1.0f, 1.0f) : 0.0f;
    float& progress = sf::climb_progress(st);
    // Full forward input gains 0.44 per second, so the whole climb takes about 2.3 s.
    progress = std::clamp(progress + move_z * 0.44f * kRegionDt, 0.0f, 1.0f);
    uint8_t zone = 4;
    // The tests run from the bottom up and the first match wins. Progress 0.10 gives zone 5 with
    // the low flag and zone 1 without it, and from 0.8 upward the initial 4 stands.
    if (progress < 0.22f && (s.climb_low_flag & 1u) != 0) zone = 5;
    else if (progress < 0.28f) zone = 1;
    else if (progress < 0.54f) zone = 2;
    else if (progress < 0.8f) zone = 3;
    sf::climb_zone(st) = zone;
    const CombatantState& b = slots[static_cast<size_t>(boss)].state;
    Vec3 out{0.0f, 0.0f, -1.0f};
    // The boss as the region poses it, where it stands in the world.
    st.pos = evaluate_boss_climb_world_pos(b, poses[static_cast<size_t>(boss)], zone, progress, &out);
    st.vel = Vec3{};
    cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusGrounded);
    s.was_grounded = 0;
    // The peak is only ever raised here, so climbing back down does not shorten the fall that is
    // measured later.
    s.fall_peak_y = std::max(s.fall_peak_y, st.pos.y);
    const uint8_t bph = sf::phase(b);
    // Only the Talos and the broodmother are staggered by their boss byte;
    // the Lich-Emperor's same byte says it is enraged, which eases no grip.
    const uint8_t kind = sf::mob_archetype(b);
    const bool staggered = b.boss_phase == 1 && (kind == static_cast<uint8_t>(MobArchetype::Talos) ||
                                                 kind == static_cast<uint8_t>(MobArchetype::Broodmother));
    float drain = 10.0f;
    if (!staggered && (bph == sf::kPhaseIdle || bph == sf::kPhaseWindup || bph == sf::kPhaseRelease)) {
        drain = 24.0f;
    }
    // Gripping or blocking cuts the loss to 42 percent. A full 100 stamina lasts about 4.2 s at 24
    // per second and about 9.9 s at the reduced 10.08.
    if (in.climb_grip != 0 || (in.buttons & kBlockBit) != 0) drain *= 0.42f;
    st.stamina = std::max(st.stamina - drain * kRegionDt, 0.0f);
    const bool jump = (in.buttons & kJumpBit) != 0;
    if (jump || st.stamina <= 0.0f) {
        sf::climbed_boss_id(st) = 0;
        sf::climb_zone(st) = 0;
        progress = 0.0f;
        // A jump takes precedence over exhaustion when both fall on one tick, which gives the
        // gentler push and sends no flung event.
        if (jump) {
            st.vel = out * 5.0f + Vec3{0.0f, 4.2f, 0.0f};
        } else {
            st.vel = out * 7.2f + Vec3{0.0f, 5.8f, 0.0f};
            // Being flung raises the fall peak to 4.2 m above the release point at once, ahead of
            // the upward flight itself.
            s.fall_peak_y = std::max(s.fall_peak_y, st.pos.y + 4.2f);
            emit(CombatEventKind::BossClimbFlung, b.entity_id, st.entity_id, st.pos, 1, st.pos.y, {});
        }
    }
    return true;
}

}  // namespace tw
