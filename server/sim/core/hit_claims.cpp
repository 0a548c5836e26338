// Hit claims of neighbouring pods: a blow another pod's combatant landed on
// one of ours. Everything in a claim comes from outside and is checked for
// plausibility and bounded before the blow is resolved.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"

namespace tw {

namespace {
constexpr float kClaimReachSlack_m = 1.5f;   // beyond the weapon's reach, for body size and lag
constexpr float kClaimMaxSpeed_mps = 30.0f;  // the blade velocity a claim may carry
}  // namespace

bool ArenaSim::apply_inbound_hit_claim(const HitClaim& claim, std::string* reason) {
    auto refuse = [&](const char* why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    const CombatantState& A = claim.attacker;
    if (A.main_weapon >= 24) return refuse("weapon byte out of range");
    if (A.phase != CombatPhase::Release) return refuse("attacker not in a live attack");
    if (claim.bone > 11) return refuse("bone out of range");
    if (!finite3(A.pos) || !finite3(A.vel) || !finite3(claim.dir) || !finite3(claim.impulse) ||
        !std::isfinite(claim.power) || !std::isfinite(A.yaw) || !std::isfinite(A.pitch))
        return refuse("value not finite");
    // The attacker must be a ghost of our halo: only those stand near the border.
    const auto g = ghost_combatants.find(claim.attacker_id);
    if (g == ghost_combatants.end() || claim.attacker_id != A.entity_id) return refuse("attacker not at the border");
    int victim = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (slots[static_cast<size_t>(i)].active == 1 && slots[static_cast<size_t>(i)].state.entity_id == claim.victim_id) {
            victim = i;
            break;
        }
    }
    if (victim < 0) return refuse("victim not here");
    const Vec3 point{static_cast<float>(claim.point_mm10[0]) / 10000.0f, static_cast<float>(claim.point_mm10[1]) / 10000.0f,
                     static_cast<float>(claim.point_mm10[2]) / 10000.0f};
    const float reach = weapon_row(A.main_weapon).reach + kClaimReachSlack_m;
    const Vec3 apos = g->second.state.pos;  // where our halo saw it, not where it says it is
    if (length(point - apos) > reach + 1.5f) return refuse("hit point beyond blade reach");
    const CombatantState& V = slots[static_cast<size_t>(victim)].state;
    if (length(point - combatant_world_pos(V)) > 2.5f) return refuse("hit point away from the victim");

    // Bounded: power 0.2-1, blade speed at most 30 m/s, no leap bonus, no latch.
    CombatantSlot& scratch = slots[kScratchSlot];
    scratch.state = A;
    scratch.state.pos = apos;
    scratch.state.flags = static_cast<uint8_t>(scratch.state.flags | cf::kStatusGrounded);
    scratch.state.parent_ship_id = 0;
    scratch.swing_fling_s = 0.0f;
    scratch.latched_target_id = 0;
    scratch.active = 1;
    poses[kScratchSlot] = evaluate_skeleton_pose(scratch.state, tuning, nullptr, nullptr);
    Vec3 vel = claim.impulse;
    const float speed = length(vel);
    if (speed > kClaimMaxSpeed_mps) vel = vel * (kClaimMaxSpeed_mps / speed);
    Vec3 dir = claim.dir.normalized();
    if (length_sq(dir) == 0.0f) dir = vel.normalized();
    const float power = std::clamp(claim.power, 0.2f, 1.0f);
    bool glanced = false;
    resolve_bone_hit(kScratchSlot, victim, static_cast<BoneId>(claim.bone), point, dir, power, vel, glanced);
    scratch.active = 0;
    return true;
}

}  // namespace tw
