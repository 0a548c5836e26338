// The combatant pass and the skeleton bodies: the per-frame detail decision
// and one warrior's body with its fallbacks, shadow range and proxies.
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/characters/skeleton_body.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

// A skeleton's fire burns in its skull: with the skull severed (its bit in
// the record's severed mask) there is nothing left to burn.
constexpr uint16_t kActorSeveredSkullBit = 1u << static_cast<unsigned>(BoneId::Skull);

}  // namespace

void MeshBatch::reset_combatant_pass() {
    override_detail_tier = detail_tier;
    override_hero_count = detail_tier < kGfxTierUltra ? kTierHeroSlots[kGfxTierHigh] : kTierHeroSlots[kGfxTierUltra];
    kit_detail = detail_tier >= 1 && vertex_budget >= kLargeCap_vertices ? 1 : 0;
    hero_override = 0;
    hero_list_valid = 0;
    force_primitive_meshes = 0;
    heroes_drawn = 0;
    snapshot_combatants = nullptr;
}

void MeshBatch::begin_combatant_pass(int drawn_count, bool local_present,
                                     std::span<const std::pair<float, uint64_t>> candidates, float radius) {
    select_hero_lod0_candidates(candidates, radius);
    CombatantLodInputs in;
    in.tier = detail_tier;
    in.cap = vertex_budget;
    in.batch_vertices = vertices.size();
    in.drawn_count = drawn_count;
    in.local_present = local_present;
    in.instanced = bones_instanced();
    const CombatantLodDecision d = decide_combatant_lod(in, combatant_lod);
    override_detail_tier = d.detail_level;
    override_hero_count = d.hero_slots;
    kit_detail = d.sculpted_props_allowed ? 1 : 0;
    hero_override = 1;
}

void MeshBatch::add_skeleton(const SkeletonPose& pose, const CombatantState& state, bool first_person,
                             float hit_flash, bool local_player) {
    // 1. A shattered warrior leaves no trace, not even a range.
    if (state.phase == CombatPhase::Shattered) return;
    const SkeletonColours colours = skeleton_colours(state, local_player, hit_flash);
    // 2. The body's own range casts the sun's shadow only; the proxies stand
    // in for it in the point-light shadows.
    const ScopedShadowRange range(*this, false, true);
    // 3. No room at all: the caller's range is closed, nothing drawn.
    if (vertex_budget < kMinSkeletonCap_vertices || vertices.size() >= vertex_budget) return;
    // 4-5. Detail and the hero test.
    const bool instanced = bones_instanced();
    const CombatantLodDecision pass{override_detail_tier, override_hero_count, kit_detail != 0};
    const SkeletonDetail detail = skeleton_detail(hero_override != 0, pass, detail_tier, vertex_budget, instanced);
    const HeroCandidates list{hero_list_valid != 0, hero_lod0_count, hero_lod0_ids.data()};
    const bool hero = skeleton_is_hero(local_player, state.entity_id, detail.slots, list, heroes_drawn);
    // 6-8. The first attempt, then cheaper ones until one fits.
    BodyAttemptInputs plan;
    plan.instanced = instanced;
    plan.sculpted_loaded = skeletons().loaded != 0;
    plan.level = detail.level;
    plan.hero = hero;
    plan.local_player = local_player;
    plan.cap = vertex_budget;
    BodySwitches attempts[3];
    const int count = plan_body_attempts(plan, attempts);
    const SkeletonBodyInputs body{.pose = pose,
                                  .state = state,
                                  .is_local = local_player,
                                  .first_person = first_person,
                                  .bones_instanced = instanced,
                                  .body_scale = skeleton_body_scale(pose_fields::body_scale(state)),
                                  .bone_colour = colours.body,
                                  .eye_colour = colours.accent,
                                  .vertex_budget = vertex_budget,
                                  .no_flame = (cf::severed_mask(state) & kActorSeveredSkullBit) != 0,
                                  .cosmetics = BodyCosmetics{.crown_id = cf::crown_wire_id(state),
                                                             .mantle_id = cf::mantle_wire_id(state),
                                                             .bling_mask = cf::bling_mask(state),
                                                             .display = cf::hide_helm_when_safe(state) != 0}};
    for (int i = 0; i < count; ++i) {
        const BodySwitches& a = attempts[i];
        if (!emit_skeleton_body(*this, body, a.procedural, a.reduced, a.primitives_only)) continue;
        if (i == 0 && attempt_counts_as_hero(a, local_player)) ++heroes_drawn;
        // 9. Point-light shadow proxies for the body that fitted.
        emit_skeleton_shadow_proxies(*this, body);
        break;
    }
    // 10. The guard closes the body's range and reopens the caller's flags.
}

}  // namespace tw
