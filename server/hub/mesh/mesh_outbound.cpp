// The mesh outbound step: the last phase of every hub tick. It sends what
// this pod owes its peers, in a fixed order: cell loads and topology, then
// projectile hand-offs, hit claims, authority transfer offers, region moves
// and snapshots of proxied players, and last the halo snapshots.
#include <algorithm>
#include <map>

#include "server/hub/travel/region_manager.h"

namespace tw {

// Returns at once without a bus, a quadtree, a pod id or the mesh region, so the steps below use
// these unchecked. That region's tick is the clock for every send. Offers run before the proxied
// step because staging one takes the player's session out of `sessions`, which the snapshots are
// then built from.
void RegionManager::step_spatial_mesh_outbound() {
    if (mesh_bus == nullptr || mesh_quadtree == nullptr || mesh_pod_id == 0) return;
    ArenaSim* region = region_sim(mesh_region_id);
    if (region == nullptr) return;
    const uint32_t now = region->tick;
    // Runs on ticks 0, 30, 60 and so on.
    if (now % hub::kMeshLoadIntervalTicks == 0) mesh_outbound_loads(*region, now);
    for (ProjectileHandoffMsg& h : region->drain_outbound_projectile_handoffs()) mesh_bus->send_projectile_handoff(h);
    for (CrossCellHitClaimMsg& c : region->drain_outbound_hit_claims()) mesh_bus->send_cross_cell_hit_claim(c);
    mesh_outbound_offers(*region, now);
    mesh_outbound_proxied(*region, now);
    for (const HaloSnapshotPacket& p : region->build_outbound_halo_snapshots()) mesh_bus->send_halo_snapshot(p);
}

void RegionManager::mesh_outbound_loads(ArenaSim& region, uint32_t now) {
    std::unordered_map<uint32_t, uint32_t> fine;
    region.sample_mesh_fine_cell_body_loads(*mesh_quadtree, fine);
    const std::vector<uint16_t>& pods = mesh_quadtree->pod_ids;
    // The first pod id in the quadtree leads, and a pod with an empty list leads itself. Followers
    // only report their loads; the leader merges them, rebalances and sends out the topology.
    const bool leader = pods.empty() || pods.front() == mesh_pod_id;
    if (!leader) {
        const std::vector<uint16_t> peers = mesh_bus->registered_peer_ids();
        // The binary search relies on the bus returning its peer ids in ascending order.
        if (!std::binary_search(peers.begin(), peers.end(), pods.front())) return;
        CellLoadReportMsg m;
        m.source_pod = mesh_pod_id;
        m.target_pod = pods.front();
        m.tick = now;
        m.loads.assign(fine.begin(), fine.end());
        // The map has no fixed order, so sorting decides what the cut below removes: the pairs
        // with the highest cell keys, whatever their load.
        std::sort(m.loads.begin(), m.loads.end());
        if (m.loads.size() > kMeshMaxLoadPairs) m.loads.resize(kMeshMaxLoadPairs);
        mesh_bus->send_cell_load_report(m);
        return;
    }
    for (const auto& [pod, cache] : peer_cell_loads) {
        // Unsigned subtraction keeps the age right when the tick wraps. A report 120 ticks old
        // still counts, one of 121 is skipped.
        if (static_cast<uint32_t>(now - cache.received_tick) > hub::kMeshLoadFreshTicks) continue;
        // A cell known only to a peer is created at zero here, then added to.
        for (const auto& [key, load] : cache.loads) hub::add_cell_load(fine[key], load);
    }
    std::unordered_map<uint32_t, uint32_t> leaves;
    for (const auto& [key, load] : fine) {
        int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
        mesh_quadtree->cell_rect(key, x0, x1, z0, z1);
        // The edges are added in 64 bits because two large int32 values can overflow:
        // 2,000,000,000 and 2,100,000,000 sum past the int32 limit, while their midpoint
        // 2,050,000,000 fits.
        const int32_t cx = static_cast<int32_t>((int64_t{x0} + x1) / 2);
        const int32_t cz = static_cast<int32_t>((int64_t{z0} + z1) / 2);
        const uint32_t leaf = mesh_quadtree->find_leaf_mm10(cx, cz);
        // Several fine cells can fall in one leaf and are summed; a cell whose centre has no leaf
        // (0) is left out.
        if (leaf != 0) hub::add_cell_load(leaves[leaf], load);
    }
    const uint64_t changes = mesh_quadtree->step_rebalance(leaves, now, hub::kMeshLoadIntervalTicks);
    // One value carries both counts, splits in the low 32 bits and merges in the high 32:
    // 0x0000000100000002 adds two splits and one merge.
    mesh_split_total += static_cast<uint32_t>(changes & 0xFFFFFFFFu);
    mesh_merge_total += static_cast<uint32_t>(changes >> 32);
    // Exported after the rebalance, so peers receive the new leaves together with the version read
    // below. It goes out even when nothing changed.
    const ElasticQuadtreeMesh::LeafPairs exported = mesh_quadtree->export_authoritative_leaves();
    for (uint16_t peer : mesh_bus->registered_peer_ids()) {
        MeshTopologyMsg m;
        m.source_pod = mesh_pod_id;
        m.target_pod = peer;
        m.topology_version = mesh_quadtree->topology_version;
        m.base_depth = mesh_quadtree->base_depth;
        m.leaves = exported;
        mesh_bus->send_mesh_topology(m);
    }
}

// Stages and offers each entity whose position now belongs to a registered peer. A player's
// session moves into the staged record, which keeps what a rollback needs.
void RegionManager::mesh_outbound_offers(ArenaSim& region, uint32_t now) {
    const std::vector<uint16_t> peers = mesh_bus->registered_peer_ids();
    for (uint64_t entity : region.authoritative_transferable_entities()) {
        // Still resting while the first tick it may go again lies ahead,
        // counted in the mesh clock's wrapping arithmetic.
        auto cd = transfer_cooldown_until.find(entity);
        // With the limit at 5 and now at 4294967291, the difference wraps to 10 and the entity
        // waits; at a difference of 0 it may go.
        if (cd != transfer_cooldown_until.end() && static_cast<int32_t>(cd->second - now) > 0) continue;
        const CombatantState* st = region.find_combatant(entity);
        if (st == nullptr) continue;
        const WorldPosMm10 pos = WorldPosMm10::from_vec3(region.combatant_world_pos(*st));
        const uint16_t target =
            mesh_quadtree->evaluate_hysteresis_authority_mm10(pos.x, pos.z, mesh_pod_id, hub::kMeshAuthorityMargin_m);
        if (target == 0 || target == mesh_pod_id || !std::binary_search(peers.begin(), peers.end(), target)) continue;
        StagedOutgoingTransfer t;
        AuthorityTransferMsg& msg = t.transfer;
        // `msg` refers into `t`, so the export fills the staged record directly. When it fails,
        // nothing has been staged and no transfer id used.
        if (!region.export_entity_for_authority_transfer(entity, target, msg, true, &t.tier1_detached,
                                                         &t.tier1_pack_id, &t.tier1_member_slot))
            continue;
        msg.transfer_id = mesh_bus->next_id++;
        msg.topology_version = mesh_quadtree->topology_version;
        msg.tick_limit = kMeshTransferTickLimit;
        if (msg.is_player && msg.player_id != 0) {
            auto s = sessions.find(msg.player_id);
            if (s != sessions.end()) {
                PlayerSession& session = s->second;
                // A home pod of 0 means the player is connected here. A set one is passed on
                // unchanged, so it survives further moves between pods.
                msg.home_pod = session.home_pod != 0 ? session.home_pod : mesh_pod_id;
                msg.name = session.display_name;
                msg.loadout = session.loadout;
                msg.hearth_bind = static_cast<uint8_t>(session.hearth_bind);
                msg.wallet_gold = session.wallet_gold;
                // Flushed before the session leaves, since mesh_carry_session_out does not pack a
                // held-back build sync.
                flush_session_build_sync(session);
                // The rest of the session goes along, so the player stays whole.
                msg.carries_session = true;
                mesh_carry_session_out(session, msg.session);
                // Only the pod the player is connected to keeps a route. It is filled before the
                // session is moved from, and replaces any older route along with its snapshot.
                if (msg.home_pod == mesh_pod_id) {
                    ProxiedPlayerRoute route;
                    route.player_id = msg.player_id;
                    route.entity_id = entity;
                    route.owner_pod = target;
                    route.authority_epoch = msg.authority_epoch;
                    route.region_id = session.region_id;
                    route.region_generation = session.move_seq;
                    proxied_routes.insert_or_assign(msg.player_id, std::move(route));
                }
                t.is_player = true;
                t.session = std::move(session);
                sessions.erase(s);
            }
        }
        t.transfer_id = msg.transfer_id;
        t.entity_id = entity;
        t.target_pod = target;
        t.staged_tick = now;
        t.state = hub::kTransferOffered;
        const uint64_t id = t.transfer_id;
        // Copied because the move below empties `t`, and `msg` with it. The record is stored
        // before sending so that a failed send can be rolled back by its id.
        AuthorityTransferMsg offer = msg;
        staged_transfers.insert_or_assign(id, std::move(t));
        update_reserved_transfer_slots(region);
        if (!mesh_bus->send_authority_transfer(offer, now)) finalize_staged_rollback(id, region, false);
    }
}

void RegionManager::mesh_outbound_proxied(ArenaSim& region, uint32_t now) {
    const std::vector<uint16_t> peers = mesh_bus->registered_peer_ids();
    auto peer_ok = [&](uint16_t pod) {
        return pod != 0 && pod != mesh_pod_id && std::binary_search(peers.begin(), peers.end(), pod);
    };
    // 5. Region moves of players connected elsewhere go to their home pods.
    std::vector<RegionTransfer> kept;
    kept.reserve(transfers.size());
    for (RegionTransfer& t : transfers) {
        const PlayerSession* s = find_session(t.player_id);
        // Moves of players connected here, without a session, or whose home pod is not a
        // registered peer stay in `transfers`, in their order.
        if (s == nullptr || !peer_ok(s->home_pod)) {
            kept.push_back(std::move(t));
            continue;
        }
        ProxiedRegionTransferMsg m;
        m.source_pod = mesh_pod_id;
        m.target_pod = s->home_pod;
        m.player_id = t.player_id;
        m.from_region_id = t.from_region;
        m.welcome.region_id = t.to_region;
        m.welcome.arrival_count = t.move_seq;
        m.welcome.player_id = t.player_id;
        m.welcome.skeleton_id = t.entity_id;
        m.welcome.tuning = t.tuning;
        m.welcome.anatomy = t.anatomy;
        m.welcome.procgen = t.procgen;
        m.welcome.sandbox = local_sandbox;
        m.welcome.session_caps = player_session_caps(t.player_id);
        mesh_bus->send_proxied_region_transfer(m);
    }
    transfers = std::move(kept);
    // 6. Snapshots of players connected elsewhere.
    std::vector<uint64_t> players;
    for (const auto& [id, s] : sessions) {
        // The region check here is what allows `own` to be dereferenced below.
        if (peer_ok(s.home_pod) && region_sim(s.region_id) != nullptr) players.push_back(id);
    }
    std::sort(players.begin(), players.end());
    for (uint64_t player : players) {
        const PlayerSession& s = sessions.at(player);
        const ArenaSim* own = region_sim(s.region_id);
        ProxiedPlayerSnapshotMsg m;
        m.source_pod = mesh_pod_id;
        m.target_pod = s.home_pod;
        m.player_id = player;
        // The highest of the three epochs is sent: 3, 5 and 4 give 5.
        m.authority_epoch = std::max({s.mesh_epoch, region.entity_authority_epoch(s.entity_id),
                                      own->entity_authority_epoch(s.entity_id)});
        const uint64_t region_id = s.region_id;
        m.snapshot = build_snapshot(player, hub::kMeshProxiedSnapshotCombatants);
        for (const RegionEvent& e : events) {
            // The first 16 events of the player's region go along, in list order; later ones are
            // left out of this message.
            if (m.events.size() >= hub::kMeshProxiedSnapshotEvents) break;
            if (e.region_id == region_id) m.events.push_back(e.event);
        }
        mesh_bus->send_proxied_player_snapshot(m, now);
    }
}

}  // namespace tw
