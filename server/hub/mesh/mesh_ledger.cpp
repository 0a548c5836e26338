// The two-phase transfer ledger: ending outgoing transfers by commit or by
// rollback, fencing a dead peer, and the remembered keys of incoming ones.
#include <algorithm>

#include "server/hub/travel/region_manager.h"

namespace tw {

// Each pod numbers its own transfers, so an id is unique only together with the pod that sent it.
uint64_t RegionManager::pack_mesh_transfer_key(uint16_t pod, uint64_t id) { return pack_mesh_pod_key(pod, id); }

// The set answers lookups and the queue remembers arrival order, and both must hold the same keys.
// A key already known returns early, so it is queued once and its age is not renewed. Past the
// limit the oldest key is forgotten.
void RegionManager::remember_bounded_transfer_key(BoundedTransferKeySet& set, uint64_t key) {
    if (!set.keys.insert(key).second) return;
    set.fifo.push_back(key);
    while (set.fifo.size() > hub::kMeshTransferKeysKept) {
        set.keys.erase(set.fifo.front());
        set.fifo.pop_front();
    }
}

// The count is recomputed from both maps, not adjusted, so a repeated call does no harm. It has to
// follow every insertion or removal in either map.
void RegionManager::update_reserved_transfer_slots(ArenaSim& region) {
    region.mesh_reserved_slots = staged_transfers.size() + prepared_transfers.size();
}

void RegionManager::complete_outgoing_commit(uint64_t transfer_id, uint32_t epoch, ArenaSim& region) {
    auto it = staged_transfers.find(transfer_id);
    // A commit can be reported by its acknowledgement, by a halo and by a player snapshot. The
    // first report ends the transfer and the others find nothing here.
    if (it == staged_transfers.end()) return;
    if (mesh_bus != nullptr) {
        mesh_bus->cancel_pending_transfer(transfer_id);
        mesh_bus->cancel_pending_commit(transfer_id);
    }
    const StagedOutgoingTransfer& t = it->second;
    if (t.is_player && t.session.player_id != 0) {
        // The notice reads from the map entry, so it must be built before the erase below.
        mesh_player_transfers.push_back(
            MeshPlayerTransferNotice{t.session.player_id, mesh_pod_id, t.target_pod, epoch, t.entity_id});
    }
    staged_transfers.erase(it);
    update_reserved_transfer_slots(region);
}

void RegionManager::finalize_staged_rollback(uint64_t transfer_id, ArenaSim& region, bool send_revoke) {
    auto it = staged_transfers.find(transfer_id);
    if (it == staged_transfers.end()) return;
    // The entry is taken out before anything else, so a second rollback of the same id does
    // nothing and the slot reserved for the return is free for the import below.
    StagedOutgoingTransfer t = std::move(it->second);
    staged_transfers.erase(it);
    update_reserved_transfer_slots(region);
    if (mesh_bus != nullptr) {
        mesh_bus->cancel_pending_transfer(transfer_id);
        mesh_bus->cancel_pending_commit(transfer_id);
    }
    if (t.entity_id == 0) return;
    // The restored entity must outrank any copy the target may hold. With a transfer at 7, a
    // region epoch of 8 and no higher revoke epoch, this gives max(9, 9) = 9.
    const uint32_t epoch = std::max({t.revoke_epoch, t.transfer.authority_epoch + 2,
                                     region.entity_authority_epoch(t.entity_id) + 1});
    AuthorityTransferMsg back = t.transfer;
    back.authority_epoch = epoch;
    // The entity returns as an ordinary import. Its place in the pack is restored separately
    // below, by the pack and slot saved when it was detached.
    back.is_tier1_monster = false;
    const uint64_t id = region.import_entity_from_authority_transfer(back, t.is_player);
    if (id == 0) {
        // The entity cannot come back (its slot went meanwhile): the player at
        // least keeps a session here, warrior-less, so it is not stranded.
        if (t.is_player && t.session.player_id != 0 && sessions.count(t.session.player_id) == 0) {
            t.session.entity_id = 0;
            proxied_routes.erase(t.session.player_id);
            sessions.emplace(t.session.player_id, std::move(t.session));
        }
        return;
    }
    if (t.tier1_detached) region.alife.reattach_tier1_monster_from_rollback(id, t.tier1_pack_id, t.tier1_member_slot);
    const uint64_t player = t.is_player ? t.session.player_id : 0;
    if (player != 0) {
        t.session.mesh_epoch = std::max(t.session.mesh_epoch, epoch);
        t.session.entity_id = id;
        // The session that comes home replaces the route to the former target, so the player is
        // not served by both.
        proxied_routes.erase(player);
        sessions.insert_or_assign(player, std::move(t.session));
    }
    if (send_revoke && mesh_bus != nullptr && t.target_pod != 0 && t.target_pod != mesh_pod_id) {
        AuthorityRevokeMsg r;
        // The revoke names the transfer, so the target closes that key and refuses the offer if it
        // is still on its way.
        r.transfer_id = transfer_id;
        r.source_pod = mesh_pod_id;
        r.target_pod = t.target_pod;
        r.entity_id = id;
        r.player_id = player;
        r.authority_epoch = epoch;
        r.pos = t.transfer.pos;
        r.state = t.transfer.state;
        mesh_bus->send_authority_revoke(r, region.tick);
    }
    transfer_cooldown_until[id] = region.tick + hub::kMeshRollbackCooldownTicks;
}

// Returns how many staged transfers towards the pod were ended, and 0 for pod 0 or this pod
// itself. The peer is unregistered and its offers are closed even when the mesh region is missing.
int64_t RegionManager::fence_terminated_peer(uint16_t pod) {
    if (pod == 0 || pod == mesh_pod_id) return 0;
    if (mesh_bus != nullptr) mesh_bus->unregister_peer(pod);
    peer_cell_loads.erase(pod);
    for (auto it = prepared_transfers.begin(); it != prepared_transfers.end();) {
        if (it->second.transfer.source_pod == pod) {
            remember_bounded_transfer_key(closed_transfer_keys, it->first);
            it = prepared_transfers.erase(it);
        } else {
            ++it;
        }
    }
    ArenaSim* region = region_sim(mesh_region_id);
    if (region == nullptr) return 0;
    update_reserved_transfer_slots(*region);
    // The ids are gathered first because each rollback erases from the map. No revoke is sent, as
    // the fenced pod is not expected to answer.
    std::vector<uint64_t> ids;
    for (const auto& [id, t] : staged_transfers) {
        if (t.target_pod == pod) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    for (uint64_t id : ids) finalize_staged_rollback(id, *region, false);
    return static_cast<int64_t>(ids.size());
}

// A session here wins over a route. The region's own epoch is preferred, move_seq stands in when
// the region is missing, and 0 means the player is unknown.
uint32_t RegionManager::player_authority_epoch(uint64_t player_id) const {
    if (const PlayerSession* s = find_session(player_id)) {
        if (const ArenaSim* r = region_sim(s->region_id)) return r->entity_authority_epoch(s->entity_id);
        return s->move_seq;
    }
    auto route = proxied_routes.find(player_id);
    return route != proxied_routes.end() ? route->second.authority_epoch : 0;
}

uint32_t RegionManager::aborting_commit_count() const {
    uint32_t n = 0;
    for (const auto& [id, t] : staged_transfers) n += t.state == hub::kTransferAborting ? 1 : 0;
    return n;
}

std::vector<uint16_t> RegionManager::stuck_aborting_target_pods(uint32_t min_ticks) const {
    const ArenaSim* region = region_sim(mesh_region_id);
    const uint32_t now = region != nullptr ? region->tick : 0;
    std::vector<uint16_t> out;
    for (const auto& [id, t] : staged_transfers) {
        // An abort begun at tick 100 with min_ticks 180 is listed from tick 280 on. Several stuck
        // transfers to one pod give a single entry.
        if (t.state != hub::kTransferAborting || now < t.abort_tick + min_ticks) continue;
        if (std::find(out.begin(), out.end(), t.target_pod) == out.end()) out.push_back(t.target_pod);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tw
