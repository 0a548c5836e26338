// The region's once-per-tick drive of the wandering monsters, the players'
// cluster flow fields and the melee ring's candidates, and the seating of a
// woken monster in a combatant slot.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/character/equipment.h"
#include "shared/martial/blazing_skull.h"
#include "shared/scene/arena_floor.h"

namespace tw {

namespace {

// Every pack is stepped once in this many ticks, with the time that spans.
constexpr uint32_t kAlifeTier3Ticks = 300;
constexpr float kAlifeTier3Dt_s = 5.0f;
// Tier 2, demotion and promotion run on one tick in this many.
constexpr uint32_t kAlifeTier2Ticks = 6;
constexpr float kAlifeTier2Dt_s = 0.1f;
// A burning cell makes a fire zone this wide around its corner.
constexpr float kAlifeFireZone_m = 8.0f;
// A tier-1 monster returns to tier 2 only when calm this long and this far from every player.
constexpr float kAlifeDemoteCalm_s = 6.0f;
constexpr float kAlifeDemote_m[2] = {75.0f, 225.0f};
// The graveyard hub's plaza takes no monsters.
constexpr float kAlifePlazaY = 34.0f;
constexpr float kAlifePlazaHalfHeight_m = 6.5f;
constexpr float kAlifePlazaX = -72.0f;
constexpr float kAlifePlazaZ = -24.0f;
constexpr float kAlifePlazaRadius_m = 26.5f;
// Melee ring: a human opponent weighs half, and the search starts this far.
constexpr float kRingHumanWeight = 0.5f;
constexpr float kRingSearchStart = 1.0e9f;
constexpr uint8_t kRingExcludedFlag = 0x20;
constexpr size_t kRingMaxCandidates = 96;

bool alife_in_protected_plaza(const Vec3& p) {
    return std::fabs(p.y - kAlifePlazaY) <= kAlifePlazaHalfHeight_m &&
           std::hypot(p.x - kAlifePlazaX, p.z - kAlifePlazaZ) <= kAlifePlazaRadius_m;
}

bool alife_out_of_fight(const CombatantState& s) {
    const uint8_t ph = sf::phase(s);
    return ph == sf::kPhaseDead || ph == sf::kPhaseRising;
}

}  // namespace

float ArenaSim::alife_ground_height(float x, float z) const {
    if (layout_active == 1) return layout.support_floor_y(x, 0.0f, z, nullptr);
    if (arena == ArenaId::BiomeIsland)
        return arena_floor_height_ext(arena, static_cast<IslandBiome>(static_cast<uint8_t>(active_island_biome()) % 5),
                                      world_seed(), x, z);
    return arena_floor_height_ext(arena, static_cast<IslandBiome>(0), kHubBuildingSeed, x, z);
}

void ArenaSim::step_monster_alife_and_flow_fields() {
    AlifeScratch& sc = alife_scratch;
    // 1. Observers: the human players still standing.
    sc.observers.clear();
    sc.far_sight.clear();
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || sf::is_ai(s.state) || sf::phase(s.state) == sf::kPhaseDead) continue;
        sc.observers.push_back(combatant_world_pos(s.state));
        sc.far_sight.push_back(martial::is_blazing_skull_active(s.state));
    }
    // 2. Tier 3, one slice of the packs per tick, away from the fires.
    const size_t n = alife.packs.size();
    const size_t slice = (n + kAlifeTier3Ticks - 1) / kAlifeTier3Ticks;
    const size_t g = slice * (tick % kAlifeTier3Ticks);
    if (g < std::min(g + slice, n)) {
        fire.export_snapshot_data({}, sc.fire_cells, sc.fire_groves, sc.fire_structures);
        sc.zones.clear();
        for (const FireCellNet& c : sc.fire_cells) {
            const uint8_t st = c.fire_bits & 3u;
            if (st != kFireCellHeating && st != kFireCellBurning) continue;
            sc.zones.push_back(WildfireHazardZone{alife_fixed(kFlowCell_m * static_cast<float>(c.cell_x)),
                                                  alife_fixed(kFlowCell_m * static_cast<float>(c.cell_z)),
                                                  alife_fixed(kAlifeFireZone_m)});
        }
        alife.step_tier3_range(g, std::min(g + slice, n), kAlifeTier3Dt_s, sc.zones.data(), sc.zones.size());
    }
    const bool any_monsters = !alife.packs.empty() || !alife.tier2.empty() || !alife.links.empty();
    if (any_monsters && tick % kAlifeTier2Ticks == 0) {
        const MonsterALifeManager::GroundHeight ground = [this](float x, float z) { return alife_ground_height(x, z); };
        // 3. Tier 2 walks.
        alife.step_tier2_kinematic(kAlifeTier2Dt_s, ground);
        // 4. Calm tier-1 monsters far from every player leave their slots.
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active != 1 || !alife.is_tier1_monster(s.state.entity_id)) continue;
            if (sf::phase(s.state) != sf::kPhaseIdle || s.last_attacker_age_s < kAlifeDemoteCalm_s ||
                s.since_combat_s < kAlifeDemoteCalm_s)
                continue;
            const Vec3 wp = combatant_world_pos(s.state);
            bool seen = false;
            for (size_t k = 0; k < sc.observers.size() && !seen; ++k) {
                const float r = kAlifeDemote_m[sc.far_sight[k] ? 1 : 0];
                const float dx = wp.x - sc.observers[k].x, dz = wp.z - sc.observers[k].z;
                seen = dx * dx + dz * dz <= r * r;
            }
            if (seen) continue;
            CombatantState copy = s.state;
            copy.pos = wp;
            destroy_bone_bodies(i);
            s.active = 0;
            alife.demote_tier1_to_tier2(copy);
        }
        // 5. Slots a monster may take: free ones and town NPCs, less those the
        //    hub holds for warriors and monsters handed over between pods.
        const int k = free_slot_count();
        const size_t budget = static_cast<size_t>(std::max<int64_t>(
            static_cast<int64_t>(k) - static_cast<int64_t>(std::min<uint64_t>(mesh_reserved_slots, kRegionSlotCount)), 0));
        // 6. Expansions, promotions and collapses; every promotion is seated or reverted.
        const MonsterALifeManager::NextId ids = [this]() { return next_id++; };
        alife.evaluate_tier_transitions(sc.observers, ground, ids, budget, sc.far_sight, sc.events);
        for (const Tier1PromotionEvent& e : sc.events) materialize_tier1_monster(e);
    }
    // 7. The players' cluster fields around the flow walls and island
    //    obstacles. A bot reads them only where a flow wall crosses its
    //    straight line (is_direct_line_obstructed_by_flow_walls), so while
    //    no wall stands the fields of a regrouping wait: the cache builds them
    //    from the obstacles of the regrouping tick on the first tick a wall
    //    stands, before the bots run, which gives the fields an immediate
    //    build gives. Walls rise and fall outside the bots' pass.
    if (!sc.observers.empty()) {
        sc.boxes.assign(custom_flow_boxes.begin(), custom_flow_boxes.end());
        for (const TempBarrierSlot& b : barriers) {
            if (b.removed != 0 || b.net.kind != 0) continue;
            const Vec3& c = b.net.pos;
            const Vec3& h = b.net.half_extents;
            sc.boxes.push_back(FlowObstacleBox{c.x - h.x, c.x + h.x, c.z - h.z, c.z + h.z, kFlowCostBlocked});
        }
        sc.circles.clear();
        for (const IslandObstacle& o : island_obstacles)
            sc.circles.push_back(FlowObstacleCircle{o.pos.x, o.pos.z, o.radius, kFlowCostBlocked});
        flow_clusters.regroup_if_needed(sc.observers, sc.boxes, sc.circles, tick, false);
    }
    if (flow_clusters.fields_pending() && flow_walls_stand()) flow_clusters.build_pending_fields();
    // 8. The melee ring's directives for this tick.
    melee_directives.clear();
    if (melee_ring.enabled == 0) return;
    sc.ring_candidates.clear();
    sc.ring_candidates.reserve(kRingMaxCandidates);
    for (int j = 0; j < kCombatantSlotCount; ++j) {
        const CombatantSlot& a = slots[static_cast<size_t>(j)];
        const CombatantState& A = a.state;
        if (a.active != 1 || !sf::is_ai(A) || A.parent_ship_id != 0 || (A.flags & kRingExcludedFlag) != 0 ||
            alife_out_of_fight(A))
            continue;
        int best = -1;
        float best_w = kRingSearchStart;
        for (int k = 0; k < kCombatantSlotCount; ++k) {
            if (k == j) continue;
            const CombatantSlot& b = slots[static_cast<size_t>(k)];
            const CombatantState& B = b.state;
            if (b.active != 1 || alife_out_of_fight(B) || !can_combatants_engage(A, B)) continue;
            if (sf::is_ai(B) && B.parent_ship_id == 0 && B.team != 0 && B.team == A.team) continue;
            const Vec3 d = B.pos - A.pos;
            const float w = (d.x * d.x + d.y * d.y + d.z * d.z) * (sf::is_ai(B) ? 1.0f : kRingHumanWeight);
            if (w < best_w) {
                best_w = w;
                best = k;
            }
        }
        if (best < 0) continue;
        const CombatantState& B = slots[static_cast<size_t>(best)].state;
        MeleeRingCandidate c;
        c.slot = j;
        c.entity_id = A.entity_id;
        c.target_id = B.entity_id;
        c.pos = combatant_world_pos(A);
        c.target_pos = combatant_world_pos(B);
        c.ring = 1;
        c.shield = combatant_has_live_shield(A) ? 1 : 0;
        sc.ring_candidates.push_back(c);
    }
    melee_ring.update(sc.ring_candidates, tick, melee_directives);
}

int ArenaSim::materialize_tier1_monster(const Tier1PromotionEvent& event) {
    // 1-2. Not in the hub's plaza, and only into a slot the region can give.
    int i = -1;
    if (!(arena == ArenaId::GraveyardHub && alife_in_protected_plaza(event.state.pos))) i = alloc_slot();
    if (i < 0) {
        // Refused: the member goes back to tier 2, so no link points at a slot that is not there.
        alife.revert_refused_promotion(event);
        return -1;
    }
    // 3-6. A fresh slot with the monster's state, a bot with the A-Life flag.
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s = CombatantSlot{};
    s.state = event.state;
    s.active = 1;
    CombatantState& st = s.state;
    st.entity_id = event.id != 0 ? event.id : next_id++;
    cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) | 0x81u);
    s.alife_monster = 1;
    // 7. Its first movement step sees neither a fall nor a turn.
    s.was_grounded = 1;
    s.fall_peak_y = st.pos.y;
    s.last_yaw = st.yaw;
    // 8-9. Its build, bone bodies and pose.
    save_slot_base_build(i);
    create_bone_bodies(i);
    const SkeletonPose pose = combatant_world_pose(st);
    poses[static_cast<size_t>(i)] = pose;
    sync_bone_bodies(i, pose);
    return i;
}

}  // namespace tw
