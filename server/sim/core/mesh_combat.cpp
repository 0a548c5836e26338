// Combat across a pod border: blows that a neighbouring pod's combatant
// landed on one of ours (resolved here, where the target lives) and the
// combat events such a blow caused, sent back to the attacker's pod.
// Everything in a claim comes from another pod and is checked and bounded
// before it touches a combatant.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {
constexpr float kMeshClaimReach_m = 4.8f;          // hit point from the target, per unit of body scale
constexpr float kMeshClaimAttackerReach_m = 7.0f;  // the attacker's ghost from the target
constexpr float kMeshClaimMaxSpeed_mps = 30.0f;    // the blade velocity a claim may carry
constexpr float kMeshKickPush_mps = 7.8f;
constexpr float kMeshKickLiftGround_mps = 2.2f;
constexpr float kMeshKickLiftDeck_mps = 2.9f;
constexpr float kMeshKickGuardedFlinch_s = 0.72f;
constexpr float kMeshKickFlinch_s = 0.42f;
constexpr float kMeshKickGuardedStamina = 28.0f;
constexpr float kMeshKickStamina = 12.0f;
constexpr float kMeshParryStun_s = 0.48f;
constexpr float kMeshMaxHp = 5000.0f;

bool mesh_claim_finite(const CrossCellHitClaimMsg& c) {
    const CombatantState& a = c.attacker_state;
    return finite3(c.hit_dir) && finite3(c.hit_vector) && std::isfinite(c.hit_factor) && finite3(a.pos) &&
           finite3(a.vel) && std::isfinite(a.yaw) && std::isfinite(a.pitch) && std::isfinite(a.hp) &&
           std::isfinite(a.stamina) && std::isfinite(a.pose_rate);
}

}  // namespace

std::vector<CrossCellCombatEventMsg> ArenaSim::apply_cross_cell_hit_claim(const CrossCellHitClaimMsg& claim) {
    std::vector<CrossCellCombatEventMsg> out;
    if (claim.target_entity_id == 0 || claim.source_pod == 0 || claim.source_pod == mesh_pod_id) return out;
    if (!mesh_claim_finite(claim) || claim.bone >= kBoneCount) return out;
    int target = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == claim.target_entity_id) {
            target = i;
            break;
        }
    }
    if (target < 0) return out;
    CombatantSlot& T = slots[static_cast<size_t>(target)];
    const uint8_t tph = sf::phase(T.state);
    if (tph == sf::kPhaseDead || tph == sf::kPhaseRising) return out;
    const Vec3 P = claim.hit_pos.to_vec3();
    const Vec3 W = combatant_world_pos(T.state);
    const float R = std::max(pose_fields::body_scale(T.state), 1.0f) * kMeshClaimReach_m;
    if (length_sq(W - P) > R * R) return out;
    // The attacker must stand near the target as this pod's halo saw it (a
    // ghost of the claiming pod), not merely where the claim says it stands.
    const auto g = ghost_combatants.find(claim.attacker_entity_id);
    if (g == ghost_combatants.end() || g->second.owner_pod != claim.source_pod ||
        claim.attacker_entity_id != claim.attacker_state.entity_id)
        return out;
    const float reach = std::max(pose_fields::body_scale(T.state), 1.0f) * kMeshClaimAttackerReach_m;
    if (length_sq(g->second.state.pos - W) > reach * reach) return out;

    const size_t first = events.size();
    bool parried = false;
    if (claim.hit_flag) {
        if (!can_combatants_engage(claim.attacker_state, T.state)) return out;
        Vec3 impulse = length_sq(claim.hit_dir) > 1e-5f ? claim.hit_dir.normalized() * kMeshKickPush_mps
                                                        : Vec3{kMeshKickPush_mps, 0.0f, 0.0f};
        impulse.y += T.state.parent_ship_id != 0 ? kMeshKickLiftDeck_mps : kMeshKickLiftGround_mps;
        T.state.vel = T.state.vel + world_to_combatant_dir(T.state, impulse);
        const bool guarded = tph == combat_phase::kParryActive || tph == combat_phase::kShieldGuard;
        interrupt_active_channels(target, claim.attacker_entity_id, P);
        cf::enter_phase(T.state, combat_phase::kFlinched, guarded ? kMeshKickGuardedFlinch_s : kMeshKickFlinch_s);
        T.state.phase_timer = 0.0f;
        T.state.stamina = std::max(T.state.stamina - (guarded ? kMeshKickGuardedStamina : kMeshKickStamina), 0.0f);
        emit(CombatEventKind::GuardBroken, claim.attacker_entity_id, T.state.entity_id, P, guarded ? 1 : 0, 0.0f, "");
    } else {
        // A blade claim names a weapon of the table and a swing in its release.
        if (claim.attacker_state.main_weapon >= kWeaponKindCount ||
            sf::phase(claim.attacker_state) != sf::kPhaseRelease)
            return out;
        CombatantSlot& A = slots[kScratchSlot];
        A = CombatantSlot{};
        A.active = 1;
        A.state = claim.attacker_state;
        // Where this pod's halo saw the attacker, posed on its ship as its own
        // pod poses it; then carried into the world frame (facing and velocity
        // turned out of the deck) so the blow's rules read it where it stands.
        A.state.pos = g->second.state.pos;
        poses[kScratchSlot] = mirrored_world_pose(A.state);
        const Vec3 facing = mirrored_world_dir(A.state, Vec3{-sin_f(A.state.yaw), 0.0f, -cos_f(A.state.yaw)});
        A.state.yaw = atan2_f(-facing.x, -facing.z);
        A.state.vel = mirrored_world_dir(A.state, A.state.vel);
        A.state.parent_ship_id = 0;
        // Its steed stays on its own pod; a steed here under that id is another.
        A.state.mount_id = 0;
        A.state.hp = std::clamp(A.state.hp, 0.0f, kMeshMaxHp);
        A.state.flags = static_cast<uint8_t>(A.state.flags | cf::kStatusGrounded);
        poses[static_cast<size_t>(target)] = combatant_world_pose(T.state);
        Vec3 vel = claim.hit_vector;
        const float speed = length(vel);
        if (speed > kMeshClaimMaxSpeed_mps) vel = vel * (kMeshClaimMaxSpeed_mps / speed);
        Vec3 dir = claim.hit_dir.normalized();
        if (length_sq(dir) == 0.0f) dir = vel.normalized();
        const float power = std::clamp(claim.hit_factor, 0.2f, 1.0f);
        bool flag = false;
        resolve_bone_hit(kScratchSlot, target, static_cast<BoneId>(claim.bone), P, dir, power, vel, flag);
        parried = sf::phase(A.state) == combat_phase::kParryStunned;
        A.active = 0;
        if (T.last_attacker_slot == kScratchSlot) T.last_attacker_slot = -1;
    }
    for (size_t i = first; i < events.size(); ++i) {
        CrossCellCombatEventMsg m;
        m.source_pod = mesh_pod_id;
        m.target_pod = claim.source_pod;
        m.event = events[i];
        m.apply_parry_stun = parried;
        m.parry_stun_entity_id = parried ? claim.attacker_entity_id : 0;
        out.push_back(std::move(m));
    }
    return out;
}

void ArenaSim::apply_cross_cell_combat_event(const CrossCellCombatEventMsg& msg) {
    if (msg.source_pod == 0 || msg.source_pod == mesh_pod_id) return;
    events.push_back(msg.event);
    if (!msg.apply_parry_stun || msg.parry_stun_entity_id == 0) return;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.entity_id != msg.parry_stun_entity_id || sf::phase(s.state) == sf::kPhaseDead)
            continue;
        cf::enter_phase(s.state, combat_phase::kParryStunned, kMeshParryStun_s);
        s.state.phase_timer = 0.0f;
        // The swing ends as a local parry ends it: its blade samples start
        // afresh and what was left of its cleave is spent, so the next swing
        // takes the weapon's own.
        s.swing_hit_mask.clear();
        s.prev_blade_valid = 0;
        s.weapon_row_value = 0.0f;
        break;
    }
}

}  // namespace tw
