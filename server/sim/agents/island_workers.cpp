// Island workers: the strategy mode's orders turned into a worker's input
// (walk to the goal, face the work, swing, sprint on urgent orders), and the
// long leash that keeps the ordinary AI from dragging a working worker home.
//
// The override runs inside the island jobs. Its writes to records other jobs
// read (the worker record's order state, the slot's anchor, leash and
// sheathed byte) are held in the slot's entry of ai_deferred_writes and
// applied after the parallel pass in slot order, so no job ever sees another
// job's half-done tick and the result does not depend on thread timing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/island_placement.h"

namespace tw {

namespace {

constexpr float kWorkerLeash_m = 110.0f;       // leash of a handled worker (never pulled home)
constexpr float kReclaimedLeash_m = 2.4f;      // leash of a reclaimed idle worker around its home
constexpr float kGuardAlert_m = 8.5f;          // a guard fights an engageable combatant this close
constexpr float kAttackHandOver_m = 7.5f;      // an attack order's target this close: combat takes over
constexpr float kWorkerFlowMin_m = 2.2f;       // a goal nearer than this is walked to straight
constexpr float kWorkerFlowRise_m = 1.25f;     // nor one on another level

float planar2(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}
float dist3sq_island_workers(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// FNV-1a over the bits of the footprints a route must go round.
uint64_t footprint_key(const std::vector<IslandBuildingNet>& buildings, const std::vector<ProcgenNavNode>& nodes) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            h ^= (v >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    auto mix_f = [&mix](float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, sizeof v);
        mix(v);
    };
    // The graph too: a new level with as many nodes must not keep old closures.
    mix(static_cast<uint32_t>(nodes.size()));
    for (const ProcgenNavNode* n : {nodes.empty() ? nullptr : &nodes.front(), nodes.empty() ? nullptr : &nodes.back()})
        if (n != nullptr) for (float f : {n->position.x, n->position.y, n->position.z}) mix_f(f);
    for (const IslandBuildingNet& b : buildings) {
        mix(b.kind);
        for (float f : {b.position.x, b.position.y, b.position.z, b.half_extents.x, b.half_extents.y, b.half_extents.z, b.yaw})
            mix_f(f);
    }
    return h;
}

}  // namespace

void ArenaSim::refresh_rts_route_closures() {
    if (rts_workers.empty() || layout_active != 1) return;
    const uint64_t key = footprint_key(personal_island.buildings, layout.nav.nodes);
    if (key == rts_route_closures_key && rts_route_closures.nodes.size() == layout.nav.nodes.size()) return;
    close_nav_under_buildings(personal_island.buildings, layout, rts_route_closures);
    rts_route_closures_key = key;
}

bool ArenaSim::step_rts_worker_bot_override(int slot, ClientInputMsg& out) {
    const bool handled = worker_override_decide(slot, out);
    // The held-back writes travel through the pool's deferred-writes list.
    if (slot >= 0 && slot < kCombatantSlotCount) {
        const WorkerOverrideWrites& dw = ai_deferred_writes[static_cast<size_t>(slot)];
        if (dw.set_task != 0 || dw.set_anchor != 0 || dw.draw_weapon != 0)
            island_deferred_writes.defer(slot, [this, slot] { apply_worker_override_writes(slot); });
    }
    return handled;
}

bool ArenaSim::worker_override_decide(int slot, ClientInputMsg& out) {
    // 1. Where workers take orders, and only for a worker with a record.
    if (arena != ArenaId::GraveyardHub && arena != ArenaId::GuildFortress && arena != ArenaId::PersonalIsland)
        return false;
    if (rts_workers.empty() || slot < 0 || slot >= kCombatantSlotCount) return false;
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.active != 1 || !sf::is_ai(s.state)) return false;
    const CombatantState& st = s.state;
    size_t wi = rts_workers.size();
    for (size_t k = 0; k < rts_workers.size(); ++k) {
        if (rts_workers[k].entity_id == st.entity_id) {
            wi = k;
            break;
        }
    }
    if (wi == rts_workers.size()) return false;
    const RtsWorkerSnapshotNet& w = rts_workers[wi];
    const uint8_t state = w.task;
    WorkerOverrideWrites& dw = ai_deferred_writes[static_cast<size_t>(slot)];

    // 2. On the personal island a worker walking its own errand is not ours.
    if (arena == ArenaId::PersonalIsland) {
        for (const IslandWorkerNet& iw : personal_island.workers) {
            if (iw.entity_id == st.entity_id && (iw.state == 1 || iw.state == 2)) return false;
        }
    }
    const auto rt = rts_worker_runtime.find(w.id);
    // 3. A reclaimed idle worker idles around its home.
    if (s.reclaim_any == 1 && state == 0) {
        if (rt != rts_worker_runtime.end()) {
            dw.set_anchor = 1;
            dw.anchor = rt->second.home;
            dw.leash_radius_m = kReclaimedLeash_m;
        }
        return false;
    }
    // 4. Tied to where it stands.
    dw.set_anchor = 1;
    dw.anchor = st.pos;
    dw.leash_radius_m = std::max(s.leash_radius, kWorkerLeash_m);

    // 5. An idle guard fights what it may engage nearby.
    if (w.role == 4 && state != 1 && state != 11) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            if (i == slot) continue;
            const CombatantSlot& o = slots[static_cast<size_t>(i)];
            if (o.active != 1) continue;
            const uint8_t ph = sf::phase(o.state);
            if (ph == sf::kPhaseDead || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving) continue;
            if (!can_combatants_engage(st, o.state)) continue;
            if (dist3sq_island_workers(o.state.pos, st.pos) <= kGuardAlert_m * kGuardAlert_m) return false;
        }
    }
    // 6. The standard AI input, facing the way it faces.
    out = ClientInputMsg{};
    out.loadout_switch = 255;
    out.hotbar_slot = 255;
    out.hand_aux = -1.0f;
    out.yaw = st.yaw;
    out.pitch = 0.0f;
    // 7. Standing orders.
    if (state == 0 || state == 10 || state == 11) return true;

    // 8. Goal and the point to face.
    // The record's target: its position and the building, node or combatant id.
    const uint16_t target_id = w.worker_word;
    Vec3 G = w.position, F = w.position;
    bool work = state == 2 || state == 3 || state == 4;
    if ((state == 6 || state == 7) && target_id != 0) {
        for (const DestructibleBuildingNet& b : building_nets) {
            if (b.id != target_id) continue;
            F = b.position;
            if (state == 6) work = true;
            break;
        }
    }
    if (state == 9 && target_id != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& o = slots[static_cast<size_t>(i)];
            if (o.active != 1 || o.state.entity_id != target_id) continue;
            if (dist3sq_island_workers(o.state.pos, st.pos) <= kAttackHandOver_m * kAttackHandOver_m) return false;
            G = F = o.state.pos;
            break;
        }
    }
    // 9. Arrival.
    const float radius = (state == 1 || state == 8) ? 0.85f : state == 5 ? 1.95f : 1.75f;
    const bool arrived = planar2(G, st.pos) <= radius * radius && std::fabs(G.y - st.pos.y) <= 2.4f;
    if (arrived) {
        // 10. A finished move order; otherwise face the work and swing at it.
        if (state == 1) {
            dw.set_task = 1;
            dw.worker_index = static_cast<uint32_t>(wi);
            dw.task = 0;
            return true;
        }
        if (planar2(F, st.pos) > 0.01f) out.yaw = std::atan2(-(F.x - st.pos.x), -(F.z - st.pos.z));
        if (work && sf::phase(st) == sf::kPhaseIdle) {
            dw.draw_weapon = 1;
            out.attack = ((tick / 30u + w.id) & 1u) != 0 ? 2 : 3;
        }
        return true;
    }
    // 11. On the way: the level's next waypoint, else the goal; a waypoint
    // farther than 2.2 m on about the same level is reached along its flow
    // field (built or taken from the region's cache under its lock), and
    // straight on when no field answers.
    Vec3 wp = G;
    if (layout_active == 1) {
        Vec3 next{};
        bool drop = false;
        // The route goes round the island's buildings (one may stand on the
        // level's own path, as the castaway's shack does in the courtyard's doorway).
        if (layout.find_next_nav_waypoint(st.pos, G, procgen_flag != 0, next, drop, &rts_route_closures)) wp = next;
    }
    float dx = wp.x - st.pos.x, dz = wp.z - st.pos.z;
    if (dx * dx + dz * dz > kWorkerFlowMin_m * kWorkerFlowMin_m && std::fabs(wp.y - st.pos.y) <= kWorkerFlowRise_m) {
        Vec3 steer{};
        if (sample_rts_flow_field_for_goal(wp, st.pos, steer)) {
            dx = steer.x;
            dz = steer.z;
        }
    }
    if (dx * dx + dz * dz > 1e-4f) {
        out.yaw = std::atan2(-dx, -dz);
        out.move_forward = 1.0f;
        if (state == 7) out.buttons |= 1u;
    }
    return true;
}

void ArenaSim::apply_worker_override_writes(int slot) {
    WorkerOverrideWrites& dw = ai_deferred_writes[static_cast<size_t>(slot)];
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (dw.set_task == 1 && dw.worker_index < rts_workers.size()) rts_workers[dw.worker_index].task = dw.task;
    if (dw.set_anchor == 1) {
        s.fixed_respawn_pos = dw.anchor;
        s.leash_radius = dw.leash_radius_m;
    }
    if (dw.draw_weapon == 1) sf::sheathed(s.state) = 0;
    dw = WorkerOverrideWrites{};
}

}  // namespace tw
