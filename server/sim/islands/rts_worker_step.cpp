// The RTS workers' own work each tick: gathering timber, cut stone and iron
// and carrying the loads to the nearest depot into the region's stockpile,
// fighting building fires and repairing damaged buildings part by part, paid
// from the stockpile. Also a player's turn-in of carried resources, the
// fortress's default workers and the starter mine's remaining iron.
#include <algorithm>
#include <bit>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fire/building_fires.h"
#include "server/sim/islands/rts_workers.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/building_hit_test.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_wings.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

using rts::PeonMaterialKind;

// Moves the workers through their jobs, with the state of a job held in the worker's snapshot and
// runtime record. step_rts_workers refreshes the depots, drops workers without a living body,
// sends idle ones to look for fires and repairs, and steps the task of the others. The task
// methods do not move the body: they write a target into position and wait until the worker is in
// reach before they change the world or the stockpile. Jobs lead into one another: gathering ends
// in delivery, delivery returns to gathering or to the repair that lacked material, and dousing
// can turn into repair.
constexpr float kHubScanRadius_m = 58.0f, kScanRadius_m = 96.0f;
constexpr float kFireSightingDelay_s = 0.45f;
constexpr float kHubHomeSlack_m = 2.6f;
constexpr float kGatherRadius_m = 220.0f;
constexpr float kGatherReach_m = 2.45f, kGatherReachY_m = 2.6f, kGatherWork_s = 1.25f;
constexpr float kDeliverReach_m = 2.65f, kDeliverReachY_m = 2.8f;
constexpr float kDouseStandOut_m = 1.25f, kDouseReachPad_m = 3.0f, kDouseStandReach_m = 2.65f;
constexpr float kDouseGridPad_m = 3.8f, kDouseBuildingPad_m = 5.5f;
constexpr float kRepairStandOut_m = 1.15f, kRepairReachPad_m = 2.85f, kRepairStandReach_m = 2.45f;
constexpr float kRepairReachY_m = 2.8f, kRepairStep_s = 0.65f;
constexpr float kPartAtOrigin_m = 0.25f, kWorkerOnOrigin_m = 0.05f;
constexpr float kEventLift_m = 1.2f;
constexpr uint8_t kTreeSpeciesLast = 4;
constexpr uint8_t kGuardRole = static_cast<uint8_t>(IslandWorkerRole::RampartGuard);
constexpr uint8_t kRebuildStep = 34, kRebuildCompletesAbove = 220;
constexpr uint8_t kScorchPerRepair = 64;
// Mending part by part leaves the unfinished mark alone; only a completed rebuild clears it,
// through the mask below.
constexpr uint8_t kClearedWhenWhole = kBuildingFlagOnFire | kBuildingFlagDamaged | kBuildingFlagRuined;
constexpr uint8_t kClearedWhenRebuilt = kBuildingFlagDamaged | kBuildingFlagUnfinished | kBuildingFlagRuined;
// The hub's stockpile never runs dry for repairs.
constexpr uint32_t kHubTimberRefill = 60, kHubTimberLow = 7;
constexpr uint32_t kHubStoneRefill = 40, kHubStoneLow = 7;
constexpr uint32_t kHubIronRefill = 20, kHubIronLow = 3;
// Gold a turned-in unit is worth.
constexpr uint32_t kTurnInGoldTimber = 12, kTurnInGoldStone = 18, kTurnInGoldIron = 25;
constexpr float kTurnInEventLift_m = 1.15f;
constexpr uint8_t kTurnInEventByte = 12;
// The fortress's two default workers.
constexpr float kDefaultWorkerY = 0.05f;
constexpr float kDefaultWorkerLeash = 85.0f;
constexpr uint8_t kDefaultWorkerTeam = 2;
constexpr uint8_t kDockhandRole = static_cast<uint8_t>(IslandWorkerRole::Dockhand);
// The starter mine's adit, carved open when its iron runs out.
constexpr float kMineTubeRadius = 2.15f, kMineTubeShape = 0.6f;

constexpr uint8_t material_byte(PeonMaterialKind m) { return static_cast<uint8_t>(m); }
constexpr uint8_t task_byte(RtsWorkerTask t) { return static_cast<uint8_t>(t); }

// Squared distance on the ground plane, so callers compare it with squared radii. Height is left
// out, and callers that care about it test it separately.
float horiz2(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Burning parts or the on-fire flag; a structure fire of the same id counts too.
bool record_burns(const ArenaSim& sim, const DestructibleBuildingNet& b) {
    // The record's own marks are tested first, since the list of structure fires has to be
    // searched.
    if ((b.flags & kBuildingFlagOnFire) != 0 || b.burning_parts != 0) return true;
    for (const FlammableStructure& f : sim.fire.structures)
        if (f.id == b.id && f.burning != 0) return true;
    return false;
}

// With `with_marks`, the damaged and ruined marks count, and so does the
// char: a foundation that burned comes out of its rebuild with the marks
// cleared but its frame still charred, and only a worker's whole-building
// step (or a hand patch) takes that char away again.
bool record_needs_repair(const DestructibleBuildingNet& b, bool with_marks) {
    // Three signs count in any case: a rebuild under way, a part that is not intact, or missing
    // hit points. Idle workers ask with the marks included, while the change from dousing to
    // repair asks without them.
    if (b.destructible_byte != kBuildingRepairIdle || b.destructible_value != kBuildingAllPartsIntact ||
        b.destructible_word < kBuildingMaxHp)
        return true;
    return with_marks && ((b.flags & (kBuildingFlagDamaged | kBuildingFlagRuined)) != 0 || b.layout_fraction != 0);
}

// The pointer leads into the live building list and is null for id 0 or an unknown id. Methods
// that change buildings look the record up again afterwards instead of keeping it.
DestructibleBuildingNet* building_by_id(ArenaSim& sim, uint16_t id) {
    if (id == 0) return nullptr;
    ArenaSim::DestructibleBuildingSlot* slot = sim.building_slot_of(id);
    return slot == nullptr ? nullptr : &slot->net;
}

FlammableStructure* flammable_by_id(ArenaSim& sim, uint16_t id) {
    for (FlammableStructure& f : sim.fire.structures)
        if (f.id == id) return &f;
    return nullptr;
}

// A point `out` metres outside the part's centre, away from the building
// origin; for the whole building, or a part at its origin, beyond the plan's
// larger half size on the worker's side (-z when the worker stands on it).
Vec3 stand_point(const procgen::BuildingSpec& plan, const DestructibleBuildingNet& b, int part, const Vec3& worker,
                 float out) {
    if (part >= 0) {
        const Vec3 c = procgen::building_part_world_center(plan, static_cast<uint8_t>(part), b.position, b.yaw);
        const float dx = c.x - b.position.x, dz = c.z - b.position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        // A part 3 m east of the origin with out = 1.15 gives a point 4.15 m east. Parts closer
        // than 0.25 m have no usable direction and are treated like the whole building.
        if (len > kPartAtOrigin_m) return Vec3{c.x + dx / len * out, c.y, c.z + dz / len * out};
    }
    // The larger half size serves as a radius, so the point clears the walls on the long side too:
    // halves of 4 and 3 with out = 1.25 give 5.25 m.
    const float reach = std::max(plan.half_width, plan.half_depth) + out;
    float dx = worker.x - b.position.x, dz = worker.z - b.position.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len < kWorkerOnOrigin_m) {
        dx = 0.0f;
        dz = -1.0f;
    } else {
        dx /= len;
        dz /= len;
    }
    return Vec3{b.position.x + dx * reach, b.position.y, b.position.z + dz * reach};
}

}  // namespace

// ---- gather candidates ----

void ArenaSim::collect_rts_gather_candidates(uint8_t material, std::vector<rts::PeonGatherCandidate>& out) const {
    // The caller's list is emptied and filled again. Material 0 asks for all materials, and nodes
    // that yield none are left out.
    out.clear();
    for (const ResourceNodeNet& n : island_nodes) {
        const uint8_t m = rts::peon_material_of_node(n.kind);
        if (m == 0 || (material != 0 && m != material)) continue;
        // remaining counts the regrowth after a harvest, so a node is ready once it has run down
        // to zero. Nodes still growing are listed too, but not as ready.
        out.push_back({n.id, m, n.pos, static_cast<uint8_t>(n.remaining <= 0.0f ? 1 : 0)});
    }
    // Standing trees are offered only in the hub, and only when timber is among the materials
    // asked for.
    if (arena != ArenaId::GraveyardHub ||
        (material != 0 && material != material_byte(PeonMaterialKind::Timber)))
        return;
    const uint32_t now = flora_now_sec();
    for (const std::vector<FloraPlantSlot>* list : {&flora.plants, &flora.daughters}) {
        for (const FloraPlantSlot& p : *list) {
            if (p.alive == 0 || p.species > kTreeSpeciesLast) continue;
            if (!evaluate_flora_plant_state(p, now, flora.fast_growth != 0, flora.time_scale).harvestable) continue;
            // The extra bit marks the candidate as a tree, which later decides between felling it
            // and emptying a resource node. Trees that cannot be harvested were skipped above, so
            // those listed are ready.
            out.push_back({static_cast<uint16_t>(p.id | kRtsFloraCandidateBit), material_byte(PeonMaterialKind::Timber),
                           p.position, 1});
        }
    }
}

// ---- the step ----

void ArenaSim::step_rts_workers(float dt) {
    // 1.
    if (arena != ArenaId::PersonalIsland && arena != ArenaId::GuildFortress && arena != ArenaId::GraveyardHub) return;
    if (rts_workers.empty()) return;
    // 2.
    collect_arena_dropoff_depots(arena, IslandBiome{}, 0, layout_active == 1 ? &layout : nullptr, building_nets,
                                 rts_depots);
    // 3. Workers whose combatant is gone or dead leave the list; the rest move up.
    for (size_t i = 0; i < rts_workers.size();) {
        RtsWorkerSnapshotNet& w = rts_workers[i];
        const CombatantSlot* body = nullptr;
        // The body is searched for by entity id on each step, so a slot that has passed to another
        // combatant is not mistaken for the worker.
        for (int k = 0; k < kCombatantSlotCount; ++k) {
            const CombatantSlot& s = slots[static_cast<size_t>(k)];
            if (s.active == 1 && s.state.entity_id == w.entity_id) {
                body = &s;
                break;
            }
        }
        if (body == nullptr || body->state.phase == CombatPhase::Shattered) {
            // The runtime record goes first, because w refers to the list entry that the next line
            // removes.
            rts_worker_runtime.erase(w.id);
            // The next worker moves into place i, so the loop continues without advancing;
            // otherwise that worker would miss its step.
            rts_workers.erase(rts_workers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        RtsWorkerRuntime& rt = rts_worker_runtime[w.id];
        const Vec3 at = combatant_world_pos(body->state);
        // A home of zero length means none has been set, and the first place where the worker is
        // seen becomes its home.
        if (length_sq(rt.home) < 1e-4f) rt.home = at;
        // Guards never reach the idle search, so they do not leave their post for a fire or a
        // repair on their own.
        if (w.role == kGuardRole || w.task != task_byte(RtsWorkerTask::Idle)) step_rts_worker_task(w, rt, at, dt);
        else step_idle_rts_worker(w, rt, at, dt);
        ++i;
    }
}

// 4. An idle worker looks for a fire to fight (after a short sighting) or a
// building to repair (at once); in the hub it walks home when it has neither.
void ArenaSim::step_idle_rts_worker(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt) {
    const bool hub = arena == ArenaId::GraveyardHub;
    const float reach = hub ? kHubScanRadius_m : kScanRadius_m;
    const DestructibleBuildingNet* fire_at = nullptr;
    const DestructibleBuildingNet* repair_at = nullptr;
    // Starting from the squared reach lets one number serve as range limit and as best distance so
    // far.
    float fire_d = reach * reach, repair_d = reach * reach;
    for (const DestructibleBuildingSlot& slot : buildings) {
        const DestructibleBuildingNet& b = slot.net;
        if (b.material == kUndergroundMaterial) continue;
        const float d = horiz2(b.position, at);
        // A burning building is considered only as a fire, so no worker starts mending what is
        // still alight.
        if (record_burns(*this, b)) {
            if (d <= fire_d) {
                fire_at = &b;
                fire_d = d;
            }
        } else if (record_needs_repair(b, true) && d <= repair_d) {
            repair_at = &b;
            repair_d = d;
        }
    }
    if (fire_at != nullptr) {
        rt.scan_timer_s += dt;
        // The timer grows as long as some fire is in range and is cleared when none is. With steps
        // of 0.1 s the worker sets off on the fifth. Until then it starts no repair either, since
        // the method returns here.
        if (rt.scan_timer_s < kFireSightingDelay_s) return;
        rt.scan_timer_s = 0.0f;
        w.task = task_byte(RtsWorkerTask::Douse);
        w.worker_word = fire_at->id;
        w.position = fire_at->position;
        w.cargo = material_byte(PeonMaterialKind::Water);
        w.worker_byte = 1;
        // Marks the job as self-chosen, which the gathering step checks before it changes the
        // remembered gathering task.
        rt.auto_assigned = 1;
        step_rts_worker_task(w, rt, at, dt);
        return;
    }
    rt.scan_timer_s = 0.0f;
    if (repair_at != nullptr) {
        w.task = task_byte(RtsWorkerTask::Repair);
        w.worker_word = repair_at->id;
        w.position = repair_at->position;
        rt.auto_assigned = 1;
        step_rts_worker_task(w, rt, at, dt);
        return;
    }
    // Being within 2.6 m of home is enough; without that slack a worker nudged slightly aside
    // would be sent back again and again.
    if (hub && horiz2(at, rt.home) > kHubHomeSlack_m * kHubHomeSlack_m) {
        w.task = task_byte(RtsWorkerTask::Move);
        w.worker_word = 0;
        w.position = rt.home;
    }
}

void ArenaSim::step_rts_worker_task(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt) {
    switch (static_cast<RtsWorkerTask>(w.task)) {
        case RtsWorkerTask::GatherTimber:
        case RtsWorkerTask::GatherCutStone:
        case RtsWorkerTask::GatherIron: step_rts_worker_gather(w, rt, at, dt); return;
        case RtsWorkerTask::Deliver: step_rts_worker_deliver(w, rt, at); return;
        case RtsWorkerTask::Douse: step_rts_worker_douse(w, at); return;
        case RtsWorkerTask::Repair: step_rts_worker_repair(w, rt, at, dt); return;
        default: return;   // 9. the bot control carries the other tasks out
    }
}

// Points the worker at the nearest depot. Without a depot the old target stays, so callers that
// act on arrival must ask for a depot themselves.
void ArenaSim::aim_rts_worker_at_depot(RtsWorkerSnapshotNet& w, const Vec3& at) const {
    const int d = rts::select_nearest_depot(at, rts_depots);
    if (d < 0) return;
    w.worker_word = rts_depots[static_cast<size_t>(d)].id;
    w.position = rts_depots[static_cast<size_t>(d)].position;
}

// 5. Gathering material m = task - 1.
void ArenaSim::step_rts_worker_gather(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt) {
    // Tasks 2, 3 and 4 become materials 1, 2 and 3.
    const uint8_t m = static_cast<uint8_t>(w.task - 1);
    // Remembers what to gather again after the delivery. A fetching trip for a repair arrives here
    // with nothing remembered and fills it in, and the delivery clears it when the worker returns
    // to the repair.
    if (rt.gather_task == 0 || (rt.gather_task != w.task && rt.auto_assigned == 0)) rt.gather_task = w.task;
    const bool water = w.cargo == material_byte(PeonMaterialKind::Water);
    // A full load of material has to be delivered first. Water left from a fire does not count as
    // a load and is simply replaced by the next harvest.
    if (!(w.cargo == 0 || water || w.worker_byte < kRtsFullLoad)) {
        w.task = task_byte(RtsWorkerTask::Deliver);
        aim_rts_worker_at_depot(w, at);
        return;
    }
    collect_rts_gather_candidates(m, rts_gather_candidates);
    int pick = -1;
    for (size_t k = 0; k < rts_gather_candidates.size(); ++k) {
        const rts::PeonGatherCandidate& c = rts_gather_candidates[k];
        // A target already chosen is kept while it is ready. Picking the nearest on each step
        // could make the worker switch between two nodes and never finish at either.
        if (c.ready != 0 && w.worker_word != 0 && c.id == w.worker_word) {
            pick = static_cast<int>(k);
            break;
        }
    }
    if (pick < 0) pick = rts::select_nearest_gather_node(at, m, rts_gather_candidates, kGatherRadius_m);
    // With nothing in range the task stays, and the worker looks again on the next step.
    if (pick < 0) return;
    const rts::PeonGatherCandidate c = rts_gather_candidates[static_cast<size_t>(pick)];
    w.worker_word = c.id;
    w.position = c.position;
    if (horiz2(at, c.position) > kGatherReach_m * kGatherReach_m || std::fabs(at.y - c.position.y) > kGatherReachY_m)
        return;
    // Time counts only in reach of the node, and the harvest comes after 1.25 s of it.
    rt.work_timer_s += dt;
    if (rt.work_timer_s < kGatherWork_s) return;
    rt.work_timer_s = 0.0f;
    uint8_t event_kind = kRtsNodeTimber;
    if ((c.id & kRtsFloraCandidateBit) != 0) {
        fell_rts_candidate_tree(c);
    } else {
        for (ResourceNodeNet& n : island_nodes) {
            if (n.id != c.id || rts::peon_material_of_node(n.kind) != m) continue;
            // Starts the regrowth, which also makes the node not ready for the other workers from
            // now on.
            n.remaining = kRtsNodeRegrow_s;
            event_kind = n.kind;
            break;
        }
    }
    w.cargo = m;
    // One harvest fills the load completely, so the worker turns to the depot straight away.
    w.worker_byte = kRtsFullLoad;
    w.task = task_byte(RtsWorkerTask::Deliver);
    aim_rts_worker_at_depot(w, at);
    emit(CombatEventKind::Harvest, w.entity_id, 0, c.position, event_kind, static_cast<float>(kRtsFullLoad), {});
}

// A daughter tree carries bit 15 in its own id, so its candidate id equals
// that of the plants entry of the same index: the one standing at the
// candidate's place is felled.
void ArenaSim::fell_rts_candidate_tree(const rts::PeonGatherCandidate& c) {
    // A plant with id 5 and a daughter with id 32773 (5 plus bit 15) both appear as candidate
    // 32773. Removing the bit is right for the first, and the search below restores it for the
    // second.
    uint16_t id = static_cast<uint16_t>(c.id & ~kRtsFloraCandidateBit);
    for (const FloraPlantSlot& d : flora.daughters) {
        if (d.alive != 0 && d.id == c.id && d.position == c.position) {
            id = d.id;
            break;
        }
    }
    const uint32_t now = flora_now_sec();
    flora.disturb_slot(id, FloraDisturbanceCause::FellTree, now, flora_region_wind(tick));
    // Comes after the felling, so that the trunk bodies are brought into line with the tree's new
    // state.
    sync_flora_trunk_bodies();
}

// 6. Delivering the load.
void ArenaSim::step_rts_worker_deliver(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at) {
    // The depot is chosen anew on each step, so a worker turns to another one when its first
    // choice disappears on the way.
    aim_rts_worker_at_depot(w, at);
    // Without a depot, position still holds an older target such as the harvested node, and the
    // reach test below would credit the load there.
    if (rts::select_nearest_depot(at, rts_depots) < 0) return;
    if (horiz2(at, w.position) > kDeliverReach_m * kDeliverReach_m || std::fabs(at.y - w.position.y) > kDeliverReachY_m)
        return;
    // A cargo that is none of the three materials, such as water, adds nothing but is cleared all
    // the same.
    switch (static_cast<PeonMaterialKind>(w.cargo)) {
        case PeonMaterialKind::Timber: rts_stockpile.timber += w.worker_byte; break;
        case PeonMaterialKind::CutStone: rts_stockpile.cut_stone += w.worker_byte; break;
        case PeonMaterialKind::Iron: rts_stockpile.iron += w.worker_byte; break;
        default: break;
    }
    w.cargo = 0;
    w.worker_byte = 0;
    // The word still holds the depot's id. Left in place, it could match a node of the same
    // number, and the next gathering would go there instead of to the nearest one.
    w.worker_word = 0;
    rt.work_timer_s = 0.0f;
    // Material fetched for a repair goes back to that repair, not on to
    // gathering for good (the repair would never be finished).
    if (rt.fetch_for_building != 0) {
        w.task = task_byte(RtsWorkerTask::Repair);
        w.worker_word = rt.fetch_for_building;
        rt.fetch_for_building = 0;
        rt.gather_task = 0;
        return;
    }
    const bool gathers = rt.gather_task >= task_byte(RtsWorkerTask::GatherTimber) &&
                         rt.gather_task <= task_byte(RtsWorkerTask::GatherIron);
    // Without a remembered gathering task the worker goes idle and looks for fires and repairs
    // again.
    w.task = gathers ? rt.gather_task : task_byte(RtsWorkerTask::Idle);
}

// 7. Fighting a building fire at its lowest-numbered burning part (the
// first part when the building burns by its flag alone).
void ArenaSim::step_rts_worker_douse(RtsWorkerSnapshotNet& w, const Vec3& at) {
    // Water needs no trip to fetch; it takes the place of whatever the worker was carrying.
    if (w.cargo != material_byte(PeonMaterialKind::Water)) {
        w.cargo = material_byte(PeonMaterialKind::Water);
        w.worker_byte = 1;
    }
    DestructibleBuildingNet* b = nullptr;
    if (w.worker_word != 0) {
        b = building_by_id(*this, w.worker_word);
        // A named building that no longer burns ends the job. Only a worker without a named
        // building takes the first burning one in the list.
        if (b != nullptr && !record_burns(*this, *b)) b = nullptr;
    } else {
        for (DestructibleBuildingSlot& slot : buildings) {
            if (record_burns(*this, slot.net)) {
                b = &slot.net;
                break;
            }
        }
    }
    // Finishes the job and picks the next one. worker_word is left alone, so a following repair
    // starts at the same building. Mere marks or char do not lead to a repair here; the idle
    // search picks those up.
    auto after_fire = [&](uint16_t id) {
        w.cargo = 0;
        w.worker_byte = 0;
        const DestructibleBuildingNet* t = building_by_id(*this, id);
        const bool repair = id != 0 && t != nullptr && record_needs_repair(*t, false);
        w.task = task_byte(repair ? RtsWorkerTask::Repair : RtsWorkerTask::Idle);
    };
    if (b == nullptr) {
        after_fire(w.worker_word);
        return;
    }
    // Counting the trailing zeros gives the lowest burning part: binary 0110 gives part 1. An
    // empty mask is handled apart, because it would give the width of the mask instead of a part.
    const int part = b->burning_parts != 0 ? std::countr_zero(b->burning_parts) : 0;
    const procgen::BuildingSpec plan = region_building_spec(*this, *b);
    const Vec3 stand = stand_point(plan, *b, part, at, kDouseStandOut_m);
    w.worker_word = b->id;
    w.position = stand;
    const float size = std::max(b->half_extents.x, b->half_extents.z);
    // It is enough to be near the building or near the standing point. With a larger half size of
    // 4 m the first circle reaches 7 m.
    const float near_building = size + kDouseReachPad_m;
    if (horiz2(at, b->position) > near_building * near_building &&
        horiz2(at, stand) > kDouseStandReach_m * kDouseStandReach_m)
        return;
    // Id and origin are copied because the dousing below may change the building records; the
    // record is then looked up again by id.
    const uint16_t id = b->id;
    const Vec3 origin = b->position;
    // Fire is held in the ground cells, in the structure list and in the building records. All
    // three are put out together, because a structure left burning would still make record_burns
    // true.
    douse_fire_cells_near(origin, size + kDouseGridPad_m);
    if (FlammableStructure* f = flammable_by_id(*this, id)) f->burning = 0;
    douse_building_fires_near(origin, size + kDouseBuildingPad_m);
    const DestructibleBuildingNet* again = building_by_id(*this, id);
    // If it still burns, the task is unchanged and the worker douses again on the next step.
    if (again != nullptr && record_burns(*this, *again)) return;
    const Vec3 splash = stand + Vec3{0.0f, kEventLift_m, 0.0f};
    emit(CombatEventKind::WaterSplash, w.entity_id, id, splash, 1, 1.0f, {});
    emit(CombatEventKind::FireDoused, w.entity_id, id, splash, 1, 1.0f, {});
    after_fire(id);
}

void ArenaSim::douse_fire_cells_near(const Vec3& centre, float radius) {
    for (FireCell& c : fire.cells) {
        // Cells that belong to a ship are left alone, and cells already cold or burnt out need no
        // change.
        if (c.ship_id != 0 || c.state == kFireCellBurntOut || c.state == kFireCellCold) continue;
        const float dx = fire_cell_centre(c.x) - centre.x, dz = fire_cell_centre(c.z) - centre.z;
        if (dx * dx + dz * dz > radius * radius) continue;
        c.state = kFireCellBurntOut;
        c.flame = 0.0f;
        c.heat = 0.0f;
        // At least 1 is stored, even when the tick counter stands at 0.
        c.burnt_tick = std::max<uint32_t>(tick, 1);
        c.state_tick = tick;
    }
}

// 8. Repairing a building part by part, or rebuilding it.
void ArenaSim::step_rts_worker_repair(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt) {
    DestructibleBuildingNet* b = building_by_id(*this, w.worker_word);
    // Without a named building the first one in the list that needs work is taken, not the
    // nearest. Underground buildings are passed over.
    if (w.worker_word == 0) {
        for (DestructibleBuildingSlot& slot : buildings) {
            const DestructibleBuildingNet& x = slot.net;
            if (x.material != kUndergroundMaterial && record_needs_repair(x, true)) {
                b = &slot.net;
                break;
            }
        }
    }
    if (b == nullptr) {
        w.task = task_byte(RtsWorkerTask::Idle);
        return;
    }
    w.worker_word = b->id;
    // Fire comes before repair. The worker goes over to dousing with the same building and returns
    // here afterwards if it still has real damage.
    if (record_burns(*this, *b)) {
        w.task = task_byte(RtsWorkerTask::Douse);
        w.cargo = material_byte(PeonMaterialKind::Water);
        w.worker_byte = 1;
        return;
    }
    int part = -1;
    // An idle progress value means mending single parts. Any other value means a rebuild, where
    // the part number only picks a standing place: workers 5 and 6 stand at parts 1 and 2, so a
    // crew spreads out.
    if (b->destructible_byte == kBuildingRepairIdle) {
        part = rts::select_next_repair_part_slot(b->destructible_value);
        // No part to mend but marks or char left: part stays -1 and the next step treats the
        // building as a whole.
        if (part < 0 && !record_needs_repair(*b, true)) {
            w.task = task_byte(RtsWorkerTask::Idle);
            return;
        }
    } else {
        part = w.id % 4;
    }
    rt.repair_part = part;
    const procgen::BuildingSpec plan = region_building_spec(*this, *b);
    Vec3 stand = stand_point(plan, *b, part, at, kRepairStandOut_m);
    // A part's centre can lie high up in the building, so the target is brought down to the
    // building's base.
    stand.y = b->position.y;
    w.position = stand;
    const float near_building = std::max(b->half_extents.x, b->half_extents.z) + kRepairReachPad_m;
    const bool in_reach = horiz2(at, b->position) <= near_building * near_building ||
                          horiz2(at, stand) <= kRepairStandReach_m * kRepairStandReach_m;
    // The height is measured from the building's base, so a worker far above or below does not
    // mend it even when close on the map.
    if (!in_reach || std::fabs(at.y - b->position.y) > kRepairReachY_m) return;
    rt.work_timer_s += dt;
    if (rt.work_timer_s < kRepairStep_s) return;
    rt.work_timer_s = 0.0f;
    rts_worker_repair_step(w, rt, *b, part);
}

// One repair step: pay a unit (or go and fetch some), then mend the part or
// advance the rebuild.
void ArenaSim::rts_worker_repair_step(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, DestructibleBuildingNet& b,
                                      int part) {
    // 1.
    if (arena == ArenaId::GraveyardHub) {
        // The refill comes before the payment, so a hub repair finds material: a timber stock of 7
        // or less is raised to 60 first.
        if (rts_stockpile.timber <= kHubTimberLow) rts_stockpile.timber = kHubTimberRefill;
        if (rts_stockpile.cut_stone <= kHubStoneLow) rts_stockpile.cut_stone = kHubStoneRefill;
        if (rts_stockpile.iron <= kHubIronLow) rts_stockpile.iron = kHubIronRefill;
    }
    // 2.
    PeonMaterialKind need = b.material == 1 ? PeonMaterialKind::CutStone : PeonMaterialKind::Timber;
    // Part 4 takes iron where the style has an iron door and timber otherwise, even in a stone
    // building. Parts 9, 10, 11 and 14 take timber as well. Other parts, and work on the whole
    // building, follow the building's own material.
    if (part == 4) {
        need = procgen::building_style_has_iron_door(b.spec_kind) ? PeonMaterialKind::Iron : PeonMaterialKind::Timber;
    } else if (part == 9 || part == 10 || part == 11 || part == 14) {
        need = PeonMaterialKind::Timber;
    }
    // 3.
    if (!rts::consume_peon_step_material(material_byte(need), rts_stockpile, true, nullptr)) {
        // The stockpile could not pay, so the worker looks for a source of the missing material
        // near itself.
        collect_rts_gather_candidates(material_byte(need), rts_gather_candidates);
        for (const CombatantSlot& s : slots) {
            if (s.active != 1 || s.state.entity_id != w.entity_id) continue;
            const Vec3 me = combatant_world_pos(s.state);
            if (rts::select_nearest_gather_node(me, material_byte(need), rts_gather_candidates, kGatherRadius_m) >= 0) {
                // Turns a material into its gathering task: iron, material 3, gives 2 + 3 - 1 = 4.
                w.task = static_cast<uint8_t>(task_byte(RtsWorkerTask::GatherTimber) + material_byte(need) - 1);
                w.worker_word = 0;
                rt.gather_task = 0;
                // This note brings the worker back: once the load is delivered, it resumes the
                // repair of this building.
                rt.fetch_for_building = b.id;
                return;
            }
            break;
        }
    }
    // The id is copied because the record is looked up again after the changes below.
    const uint16_t id = b.id;
    uint8_t event_byte = 0;
    if (b.destructible_byte == kBuildingRepairIdle) {
        // 4. One integrity formula for blows and repairs.
        if (part >= 0 && part <= 15) {
            // One step raises the part straight to level 3. The hit points are then worked out
            // afresh from all parts, not added to.
            b.destructible_value = building_with_part_level(b.destructible_value, part, 3);
            b.destructible_word = struck_building_integrity_hp(b.destructible_value);
        }
        // The char fades by 64 per step and stops at 0: 255 goes to 191, 127, 63 and then 0.
        b.layout_fraction = static_cast<uint8_t>(b.layout_fraction > kScorchPerRepair ? b.layout_fraction - kScorchPerRepair : 0);
        // With the last part whole, the leftovers go at once: full hit points, no char, the marks
        // cleared. The fire record is reset as well, or the mended building would keep its old
        // heat and weakened integrity.
        if (b.destructible_value == kBuildingAllPartsIntact) {
            b.destructible_word = kBuildingMaxHp;
            b.layout_fraction = 0;
            b.flags = static_cast<uint8_t>(b.flags & ~kClearedWhenWhole);
            if (FlammableStructure* f = flammable_by_id(*this, id)) {
                f->heat = 0.0f;
                f->integrity = 1.0f;
                f->burning = 0;
                f->scorched = 0;
            }
            if (arena == ArenaId::GuildFortress && b.kind == kFortressGateKindCode) restore_fortress_gate_whole();
        }
        event_byte = static_cast<uint8_t>(part < 0 ? 0 : part);
    } else {
        // 5.
        const uint8_t before = b.destructible_byte;
        // The sum is made as an int and then capped. In eight bits 229 + 34 would wrap to 7 and
        // throw the rebuild back to its start.
        b.destructible_byte = static_cast<uint8_t>(std::min<int>(before + kRebuildStep, kBuildingRepairIdle));
        const uint16_t floor_hp =
            static_cast<uint16_t>(kBuildingStruckIntegrityFloor + b.destructible_byte * 900 / kBuildingRepairIdle);
        // Hit points rise with the progress but are never lowered, so a building that already
        // stands above this floor keeps what it has.
        b.destructible_word = std::max(b.destructible_word, floor_hp);
        // The value before the step decides. From 25 the progress runs 59, 93, 127, 161, 195, 229,
        // and the seventh step completes the building.
        if (before > kRebuildCompletesAbove) {
            b.destructible_byte = kBuildingRepairIdle;
            b.flags = static_cast<uint8_t>(b.flags & ~kClearedWhenRebuilt);
            b.destructible_word = kBuildingMaxHp;
            // Only a personal island keeps a construction stage of its own here, which has to be
            // closed along with the live record.
            if (arena == ArenaId::PersonalIsland) complete_island_building_rebuild(id);
        }
        event_byte = static_cast<uint8_t>(id & 0xFFu);
    }
    // The island building and the solid parts follow the mended record now,
    // and the revision tells clients to read it again.
    DestructibleBuildingNet* again = building_by_id(*this, id);
    if (again != nullptr) sync_personal_island_from_destructible_slot(*again);
    sync_dirty_destructible_buildings(true);
    if (again == nullptr) return;
    emit(CombatEventKind::TimberRepaired, w.entity_id, id, w.position + Vec3{0.0f, kEventLift_m, 0.0f}, event_byte,
         1.0f, {});
}

// A rebuilt island building is constructed, with all its units delivered.
void ArenaSim::complete_island_building_rebuild(uint16_t id) {
    for (IslandBuildingNet& ib : personal_island.buildings) {
        if (ib.id != id) continue;
        // The test keeps the unsigned difference from wrapping when more was delivered than asked.
        // A building that wants 3 units and has 1 is owed 2.
        const uint8_t owed = ib.building_level > ib.building_byte_7 ? ib.building_level - ib.building_byte_7 : 0;
        deliver_island_crate(id, owed, false);
        // Set after the delivery, so the building ends as constructed whatever stage the delivery
        // left it in.
        ib.construction_stage = kIslandStageConstructed;
        return;
    }
}

// ---- the fortress's default workers ----

void ArenaSim::spawn_default_rts_workers() {
    // A list that already has workers stops the method, so calling it again does not double the
    // pair.
    if (arena != ArenaId::GuildFortress || !rts_workers.empty()) return;
    const float y = kDefaultWorkerY + (layout_active == 1 ? rts_arena_base_height(&layout) : 0.0f);
    struct DefaultWorker {
        const char* name;
        float x, z;
        WeaponKind weapon;
    };
    const DefaultWorker kWorkers[] = {{"Fortress Peon", -2.2f, -6.2f, kWeaponBoardingAxe},
                                      {"Keep Mason", 2.2f, -6.2f, kWeaponCryptMaul}};
    for (const DefaultWorker& d : kWorkers) {
        const Vec3 at{d.x, y, d.z};
        const uint64_t id = spawn_tethered_bot(0, at, kDefaultWorkerLeash, d.name, 0.0f);
        // A worker that found no slot is skipped, and the other one is still tried.
        if (id == 0) continue;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active != 1 || s.state.entity_id != id) continue;
            s.fixed_respawn = 1;
            // The spawn point doubles as the fixed respawn place. A later unit order moves that
            // place to wherever the worker stands at the time.
            s.fixed_respawn_pos = at;
            s.leash_radius = kDefaultWorkerLeash;
            s.state.guild_id = fortress.guild_id;
            s.state.team = kDefaultWorkerTeam;
            cf::weapon(s.state) = d.weapon;
            s.state.pos = at;
        }
        // The role is not the guard's, so these two look for fires and repairs by themselves while
        // idle.
        register_or_sync_rts_worker(0, id, kDockhandRole, at);
    }
}

// ---- a player's turn-in ----

bool ArenaSim::try_turn_in_carried_resources(uint64_t player_id) {
    // All the conditions are tested before anything changes, so false means that the player still
    // holds every unit and got no gold.
    const int slot = slot_of_player(player_id);
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving)
        return false;
    if (st.parent_ship_id != 0) return false;
    // With nothing to hand in there is no notice and no event.
    if (s.resource_counts.timber == 0 && s.resource_counts.stone == 0 && s.resource_counts.ore == 0) return false;
    // A fortress held by a guild takes goods only from that guild's members; one without a guild
    // takes them from anyone.
    if (arena == ArenaId::GuildFortress && fortress.guild_id != 0 && st.guild_id != fortress.guild_id) return false;
    if (arena == ArenaId::PersonalIsland && st.player_id != personal_island.owner_id &&
        sf::owner_player_id(st) != personal_island.owner_id)
        return false;
    // Only a biome island has a biome and world seed of its own to pass on; the other arenas use
    // the hub's seed with biome 0.
    const bool biome_island = arena == ArenaId::BiomeIsland;
    const IslandBiome biome = biome_island ? active_island_biome() : static_cast<IslandBiome>(0);
    const uint64_t seed = biome_island ? world_seed() : kHubBuildingSeed;
    const Vec3 at = combatant_world_pos(st);
    if (!is_near_resource_turnin_station_ext(arena, biome, seed, at, layout_active == 1 ? &layout : nullptr, nullptr))
        return false;
    // 1-3.
    rts_stockpile.timber += s.resource_counts.timber;
    rts_stockpile.cut_stone += s.resource_counts.stone;
    rts_stockpile.iron += s.resource_counts.ore;
    // The goods go to the region and the player gets their worth in gold besides: 2 timber, 1
    // stone and 1 ore give 24 + 18 + 25 = 67.
    const uint32_t value = s.resource_counts.timber * kTurnInGoldTimber + s.resource_counts.stone * kTurnInGoldStone +
                           s.resource_counts.ore * kTurnInGoldIron;
    if (value != 0) {
        const uint32_t have = player_wallet_gold(player_id);
        // The wallet stops at the 32-bit maximum instead of wrapping round to a small sum.
        set_player_wallet_gold(player_id, value > UINT32_MAX - have ? UINT32_MAX : have + value);
    }
    LootNoticeMsg notice;
    // The notice has only 16 bits for gold, so a value of 70000 is shown as 65535 while the wallet
    // gets the full amount.
    notice.gold = static_cast<uint16_t>(std::min<uint32_t>(value, 65535));
    notice.timber = s.resource_counts.timber;
    notice.cut_stone = s.resource_counts.stone;
    notice.iron = s.resource_counts.ore;
    // The counts are cleared only now, after the stockpile, the gold value and the notice have all
    // read them. Without this the same goods could be handed in again.
    s.resource_counts.timber = 0;
    s.resource_counts.stone = 0;
    s.resource_counts.ore = 0;
    // 4-5.
    loot_notices.emplace_back(player_id, std::move(notice));
    emit(CombatEventKind::Harvest, st.entity_id, 0, at + Vec3{0.0f, kTurnInEventLift_m, 0.0f}, kTurnInEventByte,
         static_cast<float>(value), {});
    return true;
}

// ---- the starter mine ----

void ArenaSim::set_starter_mine_iron_remaining(uint16_t iron) {
    // The count lives in the island record, so without an active one there is nothing to set.
    if (personal_island.active == 0) return;
    personal_island.starter_mine_iron = iron;
    // The last iron opens a passage. The fortress has its mine in another place, so the tube gets
    // other end points there.
    if (iron == 0) {
        const bool fortress_mine = arena == ArenaId::GuildFortress;
        const Vec3 from = fortress_mine ? Vec3{11.5f, 5.7f, -10.6f} : Vec3{-11.0f, 5.0f, -7.1f};
        const Vec3 to = fortress_mine ? Vec3{16.148281f, 5.7f, -23.511028f} : Vec3{-6.351719f, 5.0f, -20.011028f};
        terraform.add_carve_tube({from, to}, kMineTubeRadius, kMineTubeShape, 0.0f);
    }
    // Runs on each change, not only at zero, so the seal also follows when the iron is set back
    // above nothing.
    sync_starter_mine_seal_body();
}

uint16_t ArenaSim::starter_mine_iron_remaining() const {
    return personal_island.starter_mine_iron;
}

}  // namespace tw
