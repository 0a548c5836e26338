// The region's side of the ghost halo: binding to the pod mesh, the ghosts of
// the neighbouring pods' border entities, and the halo snapshots this region
// sends them.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

// Holds this region's copies of what neighbouring pods show near the border, and builds what it
// shows them in return. The pod id and quadtree set first are what the rest leans on: without
// both, no snapshot goes out. Incoming packets become ghosts stamped with the current tick, and
// the authority epoch settles which pod's word on an entity id counts. Outgoing snapshots carry
// those same epochs and are built from live slots, tier 2 monsters and ships, so a ghost is not
// passed on to a third pod.
void ArenaSim::configure_mesh_cell(uint16_t pod, const ElasticQuadtreeMesh* mesh) {
    mesh_pod_id = pod;
    mesh_quadtree = mesh;
    if (pod == 0) return;
    // Pods number their entities from bases kMeshEntityIdsPerPod apart, so ids stay distinct
    // across pods while each keeps within its span. The counter is only raised: one already above
    // the base keeps going from where it is.
    const uint64_t base = static_cast<uint64_t>(pod) * kMeshEntityIdsPerPod;
    if (next_id <= base) next_id = base + 1;
    release_wandering_packs_owned_elsewhere();
}

void ArenaSim::make_ghost(uint64_t id, uint16_t owner, uint32_t epoch, uint8_t kind, const WorldPosMm10& pos,
                          const CombatantState& state, bool state_in_metres) {
    // An id that already has a ghost is overwritten in place, owner included, so an entity that
    // changes pods does not leave a second ghost.
    GhostCombatantProxy& g = ghost_combatants[id];
    g.owner_pod = owner;
    g.authority_epoch = std::max<uint32_t>(epoch, 1);
    g.kind = kind;
    g.last_seen_tick = tick;
    g.pos_mm = pos;
    g.state = state;
    // Must come before the pose, which is computed from g.state. With state_in_metres false, the
    // position inside the state is replaced by the one from pos_mm.
    if (!state_in_metres) g.state.pos = pos.to_vec3();
    g.pose = mirrored_world_pose(g.state);
}

// Renews the last-seen tick without new state; an unknown id is ignored and gains no ghost.
void ArenaSim::refresh_ghost_bridge_tick(uint64_t id) {
    auto it = ghost_combatants.find(id);
    if (it != ghost_combatants.end()) it->second.last_seen_tick = tick;
}

const CombatantState* ArenaSim::find_ghost_combatant(uint64_t id) const {
    auto it = ghost_combatants.find(id);
    return it != ghost_combatants.end() ? &it->second.state : nullptr;
}

namespace {

bool mesh_ghost_live_here(const ArenaSim& sim, uint64_t id) {
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active == 1 && s.state.entity_id == id) return true;
    }
    return false;
}

bool mesh_ghost_finite(const CombatantState& s) {
    return finite3(s.pos) && finite3(s.vel) && std::isfinite(s.yaw) && std::isfinite(s.pitch) &&
           std::isfinite(s.hp) && std::isfinite(s.stamina) && std::isfinite(s.pose_rate);
}

}  // namespace

void ArenaSim::ingest_halo_snapshot(const HaloSnapshotPacket& packet) {
    if (packet.source_pod == 0 || packet.source_pod == mesh_pod_id) return;
    // The ships first: a deck hand's ghost is posed on its ship as this same
    // packet shows it. Neither list reads the other otherwise.
    for (const ShipState& s : packet.ships) {
        // A ship simulated here outranks a neighbour's picture of it.
        if (s.ship_id == 0 || find_ship(s.ship_id) != nullptr) continue;
        // Its frame carries ghost deck hands and their blows: angles too.
        if (!finite3(s.pos) || !std::isfinite(s.yaw) || !std::isfinite(s.pitch) || !std::isfinite(s.roll)) continue;
        GhostShipProxy& g = ghost_ships[s.ship_id];
        g.owner_pod = packet.source_pod;
        g.last_seen_tick = tick;
        g.ship = s;
    }
    for (const HaloEntityState& e : packet.entities) {
        const uint64_t id = e.state.entity_id;
        if (id == 0 || !mesh_ghost_finite(e.state)) continue;
        if (mesh_ghost_live_here(*this, id)) {
            auto rec = authority_epochs.find(id);
            // An entity with no record counts as epoch 1, so a claim of 1 changes nothing and 2
            // takes it over; with a record of 3, a claim of 3 is ignored and 4 wins. Either way
            // this packet makes no ghost for it.
            const bool newer = rec != authority_epochs.end() ? e.authority_epoch > rec->second : e.authority_epoch > 1;
            if (newer) revoke_superseded_entity(id, packet.source_pod, e.authority_epoch, e.pos, e.state);
            continue;
        }
        auto g = ghost_combatants.find(id);
        // An equal epoch passes, since that is the ordinary refresh: with a ghost at 5, a packet
        // at 4 is dropped and one at 5 updates it.
        if (g != ghost_combatants.end() && e.authority_epoch < g->second.authority_epoch) continue;
        const uint32_t epoch = std::max<uint32_t>(e.authority_epoch, 1);
        uint32_t& rec = authority_epochs[id];
        rec = std::max(rec, epoch);
        make_ghost(id, packet.source_pod, epoch, e.kind, e.pos, e.state, false);
    }
    // Runs after the loop, so the ghosts this packet just made count as seen and keep their
    // epochs.
    if (authority_epochs.size() > kMeshEpochEntriesMax) prune_authority_epochs();
}

// The epochs other pods feed are kept only for entities still seen here
// (live or as ghosts) once the map has grown past its cap.
void ArenaSim::prune_authority_epochs() {
    std::unordered_set<uint64_t> seen;
    for (const CombatantSlot& s : slots) {
        if (s.active == 1) seen.insert(s.state.entity_id);
    }
    for (const auto& [id, g] : ghost_combatants) seen.insert(id);
    std::erase_if(authority_epochs, [&](const auto& kv) { return seen.count(kv.first) == 0; });
}

std::vector<HaloSnapshotPacket> ArenaSim::build_outbound_halo_snapshots() const {
    std::vector<HaloSnapshotPacket> out;
    if (mesh_quadtree == nullptr || mesh_pod_id == 0) return out;
    std::unordered_map<uint16_t, HaloSnapshotPacket> by_pod;
    // Creates a pod's packet on first use and fills its header once. A pod that nothing here is
    // near gets no packet.
    auto packet_for = [&](uint16_t pod) -> HaloSnapshotPacket& {
        auto [it, fresh] = by_pod.try_emplace(pod);
        if (fresh) {
            it->second.source_pod = mesh_pod_id;
            it->second.target_pod = pod;
            it->second.tick = tick;
        }
        return it->second;
    };
    auto epoch_of = [&](uint64_t id) {
        auto it = authority_epochs.find(id);
        return it != authority_epochs.end() ? it->second : 1u;
    };
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        const Vec3 w = combatant_world_pos(s.state);
        const WorldPosMm10 pos = WorldPosMm10::from_vec3(w);
        const std::vector<uint16_t> pods =
            mesh_quadtree->find_halo_target_pods_mm10(pos.x, pos.z, mesh_pod_id, kMeshHaloRadius_m);
        if (pods.empty()) continue;
        HaloEntityState e;
        e.pos = pos;
        e.authority_epoch = epoch_of(s.state.entity_id);
        e.kind = sf::is_ai(s.state) ? kHaloEntityBot : kHaloEntityCombatant;
        e.state = s.state;
        // A deck hand's own position is relative to its ship, so the world position is sent in its
        // place, matching e.pos.
        e.state.pos = w;
        for (uint16_t p : pods) packet_for(p).entities.push_back(e);
    }
    for (const Tier2MonsterState& m : alife.tier2) {
        const WorldPosMm10 pos = WorldPosMm10::from_vec3(m.state.pos);
        const std::vector<uint16_t> pods =
            mesh_quadtree->find_halo_target_pods_mm10(pos.x, pos.z, mesh_pod_id, kMeshHaloRadius_m);
        if (pods.empty()) continue;
        HaloEntityState e;
        e.pos = pos;
        e.authority_epoch = epoch_of(m.id);
        e.kind = kHaloEntityTier2Monster;
        e.state = m.state;
        for (uint16_t p : pods) packet_for(p).entities.push_back(e);
    }
    for (const ShipSlot& s : ships) {
        const WorldPosMm10 pos = WorldPosMm10::from_vec3(s.net.pos);
        const std::vector<uint16_t> pods =
            mesh_quadtree->find_halo_target_pods_mm10(pos.x, pos.z, mesh_pod_id, kMeshHaloRadius_m);
        for (uint16_t p : pods) packet_for(p).ships.push_back(s.net);
    }
    out.reserve(by_pod.size());
    for (auto& [pod, pkt] : by_pod) out.push_back(std::move(pkt));
    // The unordered map yields packets in no fixed order; sorting by target pod makes the result
    // repeatable.
    std::sort(out.begin(), out.end(),
              [](const HaloSnapshotPacket& a, const HaloSnapshotPacket& b) { return a.target_pod < b.target_pod; });
    return out;
}

}  // namespace tw
