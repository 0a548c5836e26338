// The mesh inbound step: once per hub tick, before any region steps,
// everything the other pods sent this pod is applied to the mesh region, the
// transfer ledger, the sessions and the proxied routes, in a fixed order.
#include <algorithm>
#include <cstdio>

#include "server/hub/sessions/player_join.h"
#include "server/hub/travel/region_manager.h"
#include "shared/base/utf8_text.h"

namespace tw {

namespace {

// Peers are trusted only for the pods they are: a message about a player is
// taken from the player's home pod, its route's owner, or the source of a
// transfer this pod knows for it.
bool mesh_sender_may_speak_for(const RegionManager& m, uint16_t sender, uint64_t player) {
    // A session settles the question alone: once the player has one here, being the source of a
    // prepared transfer gives a pod no say.
    if (const RegionManager::PlayerSession* s = m.find_session(player)) return s->home_pod == sender;
    for (const auto& [key, p] : m.prepared_transfers) {
        if (p.transfer.source_pod == sender && p.transfer.is_player && p.transfer.player_id == player) return true;
    }
    return false;
}

}  // namespace

void RegionManager::step_spatial_mesh_inbound() {
    // Nothing is polled or drained until a bus, a mesh, a non-zero pod id and the mesh region are
    // all in place.
    if (mesh_bus == nullptr || mesh_quadtree == nullptr || mesh_pod_id == 0) return;
    ArenaSim* region = region_sim(mesh_region_id);
    if (region == nullptr) return;
    // This one clock stamps prepared offers, aborts and cooldowns for the whole step, so their
    // ages can be compared with each other.
    const uint32_t now = region->tick;
    // 1. Receive.
    mesh_bus->poll(now);
    // 2. The leader's topology.
    const uint16_t leader = mesh_quadtree->pod_ids.empty() ? mesh_pod_id : mesh_quadtree->pod_ids.front();
    for (const MeshTopologyMsg& t : mesh_bus->drain_mesh_topologies()) {
        if (leader == mesh_pod_id || t.source_pod != leader) continue;
        mesh_quadtree->apply_authoritative_topology(t.topology_version, t.base_depth, t.leaves, &mesh_split_total,
                                                    &mesh_merge_total);
    }
    // 3. Halo snapshots, and the implicit commit acknowledgements they carry.
    for (const HaloSnapshotPacket& p : mesh_bus->drain_halo_snapshots()) {
        region->ingest_halo_snapshot(p);
        if (staged_transfers.empty()) continue;
        for (const HaloEntityState& e : p.entities) {
            for (const auto& [id, t] : staged_transfers) {
                // The target showing the entity at the transfer's epoch or a later one proves that
                // it imported it, so the commit ends here even if its acknowledgement was lost.
                // For a transfer at epoch 7, a halo at 7 or 9 completes it and one at 6 does not.
                if (t.state == hub::kTransferCommitting && t.target_pod == p.source_pod &&
                    t.entity_id == e.state.entity_id && t.transfer.authority_epoch <= e.authority_epoch) {
                    complete_outgoing_commit(id, e.authority_epoch, *region);
                    // The call above erased the entry this loop stands on, so the walk must end
                    // here.
                    break;
                }
            }
        }
    }
    // Outgoing transfers are settled before new offers are judged, so the slots given back by
    // finished ones already count as free for offers drained in the same tick.
    mesh_inbound_transfers(*region, now);
    mesh_inbound_offers_and_commits(*region, now);
    mesh_inbound_proxied(*region, now);
}

// Steps 4 to 15: revokes, hand-offs, hits, and this pod's own outgoing transfers.
void RegionManager::mesh_inbound_transfers(ArenaSim& region, uint32_t now) {
    // 4. Revokes: the source of a transfer is undoing it.
    std::vector<AuthorityRevokeAckMsg> acks;
    for (const AuthorityRevokeMsg& r : mesh_bus->drain_authority_revokes()) {
        if (r.transfer_id != 0) {
            const uint64_t key = pack_mesh_transfer_key(r.source_pod, r.transfer_id);
            // Closing the key as well as erasing the entry makes step 17 refuse the offer if it
            // arrives after its revoke or is sent again.
            remember_bounded_transfer_key(closed_transfer_keys, key);
            prepared_transfers.erase(key);
        }
        // Older prepared transfers of the same entity go too, whichever pod sent them. With a
        // revoke at epoch 9, one prepared at 7 is dropped and one at 9 stays.
        for (auto it = prepared_transfers.begin(); it != prepared_transfers.end();) {
            if (it->second.transfer.state.entity_id == r.entity_id &&
                it->second.transfer.authority_epoch < r.authority_epoch) {
                remember_bounded_transfer_key(closed_transfer_keys, it->first);
                it = prepared_transfers.erase(it);
            } else {
                ++it;
            }
        }
        update_reserved_transfer_slots(region);
        // Asked before the revoke is applied, so the answer describes the region as the revoke
        // found it.
        const bool superseded = region.can_import_authority_epoch(r.entity_id, r.authority_epoch);
        region.revoke_superseded_entity(r.entity_id, r.source_pod, r.authority_epoch, r.pos, r.state);
        if (superseded && r.player_id != 0) {
            auto s = sessions.find(r.player_id);
            // The player may since have moved to another region of this hub. The session is
            // dropped there only if it still holds the revoked entity, so a warrior with a
            // different id is left alone.
            if (s != sessions.end() && s->second.region_id != mesh_region_id && s->second.entity_id == r.entity_id) {
                if (ArenaSim* other = region_sim(s->second.region_id)) other->remove_player(r.player_id);
                sessions.erase(s);
            }
        }
        // Every revoke is acknowledged, even one that changed nothing, because the source resends
        // until it hears back. The acknowledgements leave after step 5, when the sessions are
        // already gone.
        acks.push_back(AuthorityRevokeAckMsg{r.revoke_id, mesh_pod_id, r.source_pod});
    }
    // 5. Players whose warriors a newer owner took.
    for (uint64_t player : region.drain_superseded_players()) sessions.erase(player);
    // 6.
    for (const AuthorityRevokeAckMsg& a : acks) mesh_bus->send_authority_revoke_ack(a);
    // 7-9. Projectiles, hits and combat events across the border.
    for (const ProjectileHandoffMsg& h : mesh_bus->drain_projectile_handoffs()) region.import_handed_off_projectile(h);
    for (const CrossCellHitClaimMsg& c : mesh_bus->drain_hit_claims()) {
        // The claim is resolved in this region, and each event that results goes back over the
        // bus.
        for (CrossCellCombatEventMsg& e : region.apply_cross_cell_hit_claim(c)) mesh_bus->send_cross_cell_combat_event(e);
    }
    for (const CrossCellCombatEventMsg& e : mesh_bus->drain_combat_events()) region.apply_cross_cell_combat_event(e);
    // 10. This pod's offers accepted: commit.
    for (const AuthorityTransferAckMsg& a : mesh_bus->drain_transfer_acks()) {
        auto it = staged_transfers.find(a.transfer_id);
        // Only an offered transfer moves on, and only on word from its own target. A repeated
        // acknowledgement finds the state already committing and sends no second commit.
        if (it == staged_transfers.end() || it->second.state != hub::kTransferOffered ||
            a.source_pod != it->second.target_pod)
            continue;
        it->second.state = hub::kTransferCommitting;
        AuthorityTransferCommitMsg c;
        c.transfer_id = a.transfer_id;
        c.source_pod = mesh_pod_id;
        c.target_pod = it->second.target_pod;
        c.entity_id = it->second.entity_id;
        c.authority_epoch = a.authority_epoch;
        mesh_bus->send_authority_transfer_commit(c, now);
    }
    // 11. Offers refused or given up.
    for (const MeshHaloBus::FailedTransferNotice& f : mesh_bus->drain_failed_transfers()) {
        auto it = staged_transfers.find(f.transfer_id);
        if (it == staged_transfers.end() || it->second.state != hub::kTransferOffered) continue;
        // A refused offer left nothing at the target, so no revoke is needed. An offer given up
        // without an answer may still be prepared there, so the rollback sends a revoke to close
        // it.
        finalize_staged_rollback(f.transfer_id, region, !f.refused);
    }
    // 12. Commit acknowledgements.
    for (const AuthorityTransferCommitAckMsg& a : mesh_bus->drain_transfer_commit_acks()) {
        auto it = staged_transfers.find(a.transfer_id);
        if (it == staged_transfers.end() || a.source_pod != it->second.target_pod) continue;
        // A refusal rolls the transfer back in whatever state it is, aborting included. An
        // acceptance counts only while committing: one that comes after the abort began leaves the
        // outcome to the revoke.
        if (!a.accepted) {
            finalize_staged_rollback(a.transfer_id, region, false);
        } else if (it->second.state == hub::kTransferCommitting) {
            complete_outgoing_commit(a.transfer_id, it->second.transfer.authority_epoch, region);
        }
    }
    // 13. Commits given up: abort with a revoke.
    for (const MeshHaloBus::FailedCommitNotice& f : mesh_bus->drain_failed_commits()) {
        auto it = staged_transfers.find(f.transfer_id);
        if (it == staged_transfers.end() || it->second.state != hub::kTransferCommitting) continue;
        // An unanswered commit may have been applied by the target. Restoring the entity at once
        // could leave two live copies, so it stays staged until the target acknowledges the revoke
        // or the peer is fenced.
        mesh_start_abort(it->second, region, now);
    }
    // 14. Revokes acknowledged: the entity comes home.
    for (const AuthorityRevokeAckMsg& a : mesh_bus->drain_authority_revoke_acks()) {
        for (const auto& [id, t] : staged_transfers) {
            if (t.state == hub::kTransferAborting && t.revoke_id == a.revoke_id && t.target_pod == a.source_pod) {
                // The target has just confirmed the revoke, so the rollback sends no other. It
                // also erases the entry being visited, hence the break.
                finalize_staged_rollback(id, region, false);
                break;
            }
        }
    }
    // 15. Sweep.
    const std::vector<uint16_t> peers = mesh_bus->registered_peer_ids();
    std::vector<uint64_t> lost;
    for (auto& [id, t] : staged_transfers) {
        const bool peer = std::binary_search(peers.begin(), peers.end(), t.target_pod);
        // An offer to a pod that is no longer registered cannot be answered. It is only collected
        // here, because a rollback erases from the map this loop walks. Committing and aborting
        // transfers are kept, since their target may already hold the entity.
        if (!peer && t.state == hub::kTransferOffered) {
            lost.push_back(id);
            continue;
        }
        region.refresh_ghost_bridge_tick(t.entity_id);
        if (t.state != hub::kTransferAborting) continue;
        // An abort begun in step 13 of this same tick has age 0, which passes this test, so the
        // first refresh is asked for at once and then at each full interval.
        if ((now - t.abort_tick) % hub::kMeshDnsRefreshTicks == 0) mesh_bus->request_async_peer_dns_refresh(t.target_pod);
        if (!t.stuck_warned && now - t.abort_tick >= hub::kMeshStuckWarnTicks) {
            t.stuck_warned = true;
            const unsigned target = t.target_pod;
            std::fprintf(stderr,
                         "[mesh] pod %u transfer %llu (entity %llu -> pod %u) awaiting AuthorityRevokeAck for >=180 "
                         "ticks; write 'fence %u' or 'peer %u <host> <port>' to TW_MESH_CTL_FILE\n",
                         static_cast<unsigned>(mesh_pod_id), static_cast<unsigned long long>(id),
                         static_cast<unsigned long long>(t.entity_id), target, target, target);
        }
        if (now - t.last_revoke_tick >= hub::kMeshRevokeResendTicks) {
            t.last_revoke_tick = now;
            mesh_send_revoke(t, now);
        }
    }
    // Sorting makes the rollbacks run in id order, whatever order the map gave.
    std::sort(lost.begin(), lost.end());
    for (uint64_t id : lost) finalize_staged_rollback(id, region, false);
}

void RegionManager::mesh_start_abort(StagedOutgoingTransfer& t, ArenaSim& region, uint32_t now) {
    t.state = hub::kTransferAborting;
    // The revoke must outrank both the epoch sent with the transfer and the one the region knows.
    // With 7 for both, the revoke goes out at 9, and finalize_staged_rollback later restores the
    // entity at max(9, 9, 8) = 9.
    t.revoke_epoch = std::max(t.transfer.authority_epoch, region.entity_authority_epoch(t.entity_id)) + 2;
    t.revoke_id = mesh_bus->next_id++;
    t.abort_tick = now;
    t.last_revoke_tick = now;
    t.stuck_warned = false;
    mesh_send_revoke(t, now);
}

// Resends carry the same revoke_id and epoch, so an acknowledgement of any copy matches the
// transfer in step 14.
void RegionManager::mesh_send_revoke(const StagedOutgoingTransfer& t, uint32_t now) {
    AuthorityRevokeMsg r;
    r.revoke_id = t.revoke_id;
    r.transfer_id = t.transfer_id;
    r.source_pod = mesh_pod_id;
    r.target_pod = t.target_pod;
    r.entity_id = t.entity_id;
    // Zero tells the receiver that no player is involved, and it then skips its session cleanup.
    r.player_id = t.is_player ? t.session.player_id : 0;
    r.authority_epoch = t.revoke_epoch;
    r.pos = t.transfer.pos;
    r.state = t.transfer.state;
    mesh_bus->send_authority_revoke(r, now);
}

// Steps 16 to 19: disconnects, offers, commits and the expiry of prepared transfers.
void RegionManager::mesh_inbound_offers_and_commits(ArenaSim& region, uint32_t now) {
    // 16. A player whose warrior is here (or on its way here) left its home pod.
    for (const ProxiedPlayerDisconnectMsg& d : mesh_bus->drain_proxied_disconnects()) {
        bool known = false;
        if (d.transfer_id != 0) {
            // Filed whether or not the offer is here yet: a disconnect can
            // overtake its offer, which must then bring nothing in. The key
            // holds the sender's own pod id, so a pod closes only its own.
            const uint64_t key = pack_mesh_transfer_key(d.source_pod, d.transfer_id);
            remember_bounded_transfer_key(disconnected_transfer_keys, key);
            auto p = prepared_transfers.find(key);
            if (p != prepared_transfers.end()) {
                // Read before the entry is erased. It lets the branch below drop the player's
                // route when there is no session to remove.
                known = p->second.transfer.player_id == d.player_id;
                prepared_transfers.erase(p);
                update_reserved_transfer_slots(region);
            }
        }
        const PlayerSession* s = find_session(d.player_id);
        if (s != nullptr && s->home_pod == d.source_pod && s->home_pod != mesh_pod_id &&
            d.authority_epoch >= s->mesh_epoch) {
            remove_player(d.player_id);
        } else if (known) {
            proxied_routes.erase(d.player_id);
        }
    }
    // 17. Offers.
    for (const AuthorityTransferMsg& o : mesh_bus->drain_authority_transfers()) {
        const uint64_t key = pack_mesh_transfer_key(o.source_pod, o.transfer_id);
        AuthorityTransferAckMsg a;
        a.transfer_id = o.transfer_id;
        a.source_pod = mesh_pod_id;
        a.target_pod = o.source_pod;
        a.entity_id = o.state.entity_id;
        a.authority_epoch = o.authority_epoch;
        const bool player_offer = o.is_player && o.player_id != 0;
        // The order of these tests matters. A closed key is refused before anything else, and a
        // key already committed is accepted again without being prepared twice, so repeated offers
        // get a steady answer.
        if (closed_transfer_keys.contains(key)) {
            a.accepted = false;
        } else if (committed_transfer_keys.contains(key)) {
            a.accepted = true;
        } else if (player_offer && disconnected_transfer_keys.contains(key)) {
            // Accepted, but nothing is prepared. Step 18 accepts the commit in the same way
            // without importing, so the source ends its transfer instead of rolling back a player
            // who has left.
            a.accepted = true;
        } else if (auto p = prepared_transfers.find(key); p != prepared_transfers.end()) {
            // A repeated offer renews the age that step 19 checks, but the transfer stored first
            // is kept.
            p->second.prepared_tick = now;
            a.accepted = true;
        } else if (o.topology_version != 0 && o.topology_version != mesh_quadtree->topology_version) {
            // An offer made under another topology version is refused for good: its key stays
            // closed even if the versions later agree, so the source needs a new transfer id.
            // Version 0 skips the check.
            remember_bounded_transfer_key(closed_transfer_keys, key);
            a.accepted = false;
        } else {
            const bool present = region.find_combatant(o.state.entity_id) != nullptr;
            const int free = region.free_slot_count();
            const size_t held = staged_transfers.size() + prepared_transfers.size();
            // Each staged or prepared transfer is counted as needing a slot, the staged ones
            // because they may come back. With 3 free slots, 2 held leave room for this offer and
            // 3 held do not. An entity already present needs no room.
            const bool room = free >= 1 && held < static_cast<size_t>(free);
            if ((present || room) && region.can_import_authority_epoch(o.state.entity_id, o.authority_epoch)) {
                PreparedIncomingTransfer p;
                p.prepared_tick = now;
                p.transfer = o;
                prepared_transfers.emplace(key, std::move(p));
                update_reserved_transfer_slots(region);
                a.accepted = true;
            } else {
                remember_bounded_transfer_key(closed_transfer_keys, key);
                a.accepted = false;
            }
        }
        mesh_bus->send_authority_transfer_ack(a);
    }
    // 18. Commits.
    for (const AuthorityTransferCommitMsg& c : mesh_bus->drain_transfer_commits()) {
        const uint64_t key = pack_mesh_transfer_key(c.source_pod, c.transfer_id);
        AuthorityTransferCommitAckMsg a;
        a.transfer_id = c.transfer_id;
        a.source_pod = mesh_pod_id;
        a.target_pod = c.source_pod;
        auto p = prepared_transfers.find(key);
        if (committed_transfer_keys.contains(key)) {
            // A repeated commit is acknowledged again without a second import, which covers an
            // acknowledgement lost on the way.
            a.accepted = true;
        } else if (disconnected_transfer_keys.contains(key)) {
            if (p != prepared_transfers.end()) prepared_transfers.erase(p);
            update_reserved_transfer_slots(region);
            a.accepted = true;
        } else if (closed_transfer_keys.contains(key) || p == prepared_transfers.end()) {
            // A commit with nothing prepared, for instance after expiry, is refused, and closing
            // the key also shuts out a late copy of its offer. The refusal makes the source roll
            // back.
            remember_bounded_transfer_key(closed_transfer_keys, key);
            a.accepted = false;
        } else {
            // The entry is moved out first because o refers to it throughout the import, after the
            // map entry is gone. Its reservation is given back before the import that will use the
            // slot.
            PreparedIncomingTransfer prep = std::move(p->second);
            prepared_transfers.erase(p);
            update_reserved_transfer_slots(region);
            const AuthorityTransferMsg& o = prep.transfer;
            const uint64_t id = region.import_entity_from_authority_transfer(o, o.is_player);
            if (id == 0) {
                remember_bounded_transfer_key(closed_transfer_keys, key);
                a.accepted = false;
            } else {
                remember_bounded_transfer_key(committed_transfer_keys, key);
                transfer_cooldown_until[id] = now + hub::kMeshCommitCooldownTicks;
                a.accepted = true;
                mesh_bus->send_authority_transfer_commit_ack(a);
                if (o.is_player && o.player_id != 0) {
                    mesh_take_committed_player(o, id, region, prep.has_pending_input, prep.pending_input);
                }
                // The acknowledgement was already sent above, so the shared send below must be
                // skipped.
                continue;
            }
        }
        mesh_bus->send_authority_transfer_commit_ack(a);
    }
    // 19. Offers never committed. Ages count ticks passed, wrapping with the
    // mesh clock, so an offer prepared just before it wraps is not taken for
    // an old one.
    bool dropped = false;
    for (auto it = prepared_transfers.begin(); it != prepared_transfers.end();) {
        // The unsigned difference survives the wrap: prepared at 4294967290 and checked at 10, the
        // offer has age 16.
        if (static_cast<uint32_t>(now - it->second.prepared_tick) >= hub::kMeshPreparedExpiryTicks) {
            // With the key closed, a commit that comes after expiry is refused instead of
            // importing the entity late.
            remember_bounded_transfer_key(closed_transfer_keys, it->first);
            it = prepared_transfers.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped) update_reserved_transfer_slots(region);
    // Cooldowns fed by peers age out, and their map stays bounded.
    std::erase_if(transfer_cooldown_until, [now](const auto& kv) { return static_cast<int32_t>(kv.second - now) <= 0; });
    // Past the limit the whole map is emptied, so the cooldowns still running end early as well.
    if (transfer_cooldown_until.size() > hub::kMeshCooldownEntriesMax) transfer_cooldown_until.clear();
}

void RegionManager::mesh_take_committed_player(const AuthorityTransferMsg& o, uint64_t new_id, ArenaSim& region,
                                               bool has_pending_input, const ClientInputMsg& pending_input) {
    const uint64_t player = o.player_id;
    bool had_route = false;
    uint32_t route_generation = 0;
    // A route means the player is connected here while its warrior was elsewhere. The session made
    // below replaces the route, and the generation is saved first so that the move count carries
    // on from it.
    if (auto r = proxied_routes.find(player); r != proxied_routes.end()) {
        had_route = true;
        route_generation = r->second.region_generation;
        proxied_routes.erase(r);
    }
    PlayerSession& s = sessions[player];
    s.player_id = player;
    s.region_id = mesh_region_id;
    s.entity_id = new_id;
    s.mesh_epoch = std::max(s.mesh_epoch, o.authority_epoch);
    s.home_pod = o.home_pod != 0 ? o.home_pod : o.source_pod;
    // With a route the client's current generation is kept. Without one the number must rise: from
    // move_seq 4 and epoch 9 it becomes 9, and from 12 and 9 it becomes 13.
    s.move_seq = had_route ? route_generation : std::max(s.move_seq + 1, o.authority_epoch);
    s.last_input_seq = 0;
    s.inputs_this_tick = 0;
    s.display_name = utf8_cut(o.name, kCombatantNameCapacity - 1);
    s.loadout = o.loadout;
    s.hello_received = true;
    // The entity state's three auxiliary words carry the kills, deaths and ping of a player.
    s.kills = o.state.aux_word_a;
    s.deaths = o.state.aux_word_b;
    s.ping_ms = o.state.aux_word_c;
    s.guild_id_hash = o.state.guild_id;
    // The remainder folds a peer's value into the range below 5 before the cast, so 7 becomes 2.
    s.hearth_bind = static_cast<HearthBindKind>(o.hearth_bind % 5);
    s.wallet_gold = o.wallet_gold;
    if (o.carries_session) mesh_take_carried_session(s, o.session, region);
    // A session that came without its key is keyed as a join keys it.
    if (s.session_key.empty()) s.session_key = make_session_key(server_instance_id, player, 0);
    // This is the latest input step 20 held while the transfer was only prepared. It is applied
    // last, once the session is filled in.
    if (has_pending_input) apply_player_input(player, pending_input);
    // A region transfer is queued only for a player whose home is this pod and who had no route.
    // With a route the generation did not change, and a player at home elsewhere is not connected
    // here.
    if (s.home_pod == mesh_pod_id && !had_route) {
        RegionTransfer t;
        t.player_id = player;
        t.from_region = mesh_region_id;
        t.to_region = mesh_region_id;
        t.move_seq = s.move_seq;
        t.entity_id = new_id;
        t.tuning = region.tuning;
        t.tuning.arena = region.arena;  // the welcome names the region's own arena, as transfer_player's does
        t.anatomy = region.anatomy;
        t.procgen = region.procgen_desc;
        transfers.push_back(t);
    }
    mesh_player_transfers.push_back(MeshPlayerTransferNotice{player, o.source_pod, mesh_pod_id, o.authority_epoch, new_id});
}

// Steps 20 to 23: proxied inputs, region moves, snapshots and load reports.
void RegionManager::mesh_inbound_proxied(ArenaSim& region, uint32_t now) {
    // 20. Inputs of players whose warriors are here.
    for (const ProxiedClientInputMsg& m : mesh_bus->drain_proxied_inputs()) {
        // The client echoes the region entry of its own pod's welcome, which
        // that pod checked against its route; here it names nothing.
        ClientInputMsg input = m.input;
        input.region_id = 0;
        input.arrival_count = 0;
        if (const PlayerSession* s = find_session(m.player_id)) {
            if (s->home_pod == m.source_pod && s->home_pod != mesh_pod_id && m.authority_epoch >= s->mesh_epoch)
                apply_player_input(m.player_id, input);
            // Once a session exists the input is either applied or dropped. It is not also stored
            // with a prepared transfer.
            continue;
        }
        for (auto& [key, p] : prepared_transfers) {
            if (p.transfer.is_player && p.transfer.player_id == m.player_id &&
                mesh_sender_may_speak_for(*this, m.source_pod, m.player_id)) {
                // Only the newest input is kept: each one overwrites the last until the commit
                // hands it to the session.
                p.has_pending_input = true;
                p.pending_input = input;
            }
        }
    }
    // 21. Region moves of players connected here.
    for (const ProxiedRegionTransferMsg& m : mesh_bus->drain_proxied_region_transfers()) {
        auto r = proxied_routes.find(m.player_id);
        // Only the pod that owns the route may move the player, so a late message from a former
        // owner changes nothing.
        if (r == proxied_routes.end() || r->second.owner_pod != m.source_pod) continue;
        ProxiedPlayerRoute& route = r->second;
        route.region_id = m.welcome.region_id;
        route.region_generation = m.welcome.arrival_count;
        route.entity_id = m.welcome.skeleton_id;
        // The stored snapshot belongs to the region just left, so the route has none until step 22
        // accepts a new one.
        route.has_snapshot = false;
        RegionTransfer t;
        t.player_id = m.player_id;
        t.from_region = m.from_region_id;
        t.to_region = m.welcome.region_id;
        t.move_seq = m.welcome.arrival_count;
        t.entity_id = m.welcome.skeleton_id;
        t.tuning = m.welcome.tuning;
        t.anatomy = m.welcome.anatomy;
        t.procgen = m.welcome.procgen;
        transfers.push_back(t);
    }
    // 22. Snapshots of players connected here.
    for (ProxiedPlayerSnapshotMsg& m : mesh_bus->drain_proxied_snapshots()) {
        if (!staged_transfers.empty()) {
            for (const auto& [id, t] : staged_transfers) {
                // A snapshot from the target proves the import just as a halo does in step 3. This
                // runs before the route is looked up, so the commit completes even when the
                // snapshot itself is then dropped.
                if (t.state == hub::kTransferCommitting && t.target_pod == m.source_pod && t.is_player &&
                    t.session.player_id == m.player_id && t.transfer.authority_epoch <= m.authority_epoch) {
                    complete_outgoing_commit(id, m.authority_epoch, region);
                    break;
                }
            }
        }
        auto r = proxied_routes.find(m.player_id);
        // With the route at epoch 8, a snapshot at 7 is dropped together with its events, one at 8
        // is taken, and one at 9 also raises the route's epoch, so that the former owner's later
        // messages fall behind.
        if (r == proxied_routes.end() || m.authority_epoch < r->second.authority_epoch) continue;
        ProxiedPlayerRoute& route = r->second;
        route.owner_pod = m.source_pod;
        route.authority_epoch = m.authority_epoch;
        // The snapshot takes the route's region id, so it agrees with the last welcome. This must
        // happen before the snapshot is moved away.
        m.snapshot.region_id = route.region_id;
        route.snapshot = std::move(m.snapshot);
        route.has_snapshot = true;
        for (CombatEventMsg& e : m.events) private_events.push_back(PlayerPrivateEvent{m.player_id, std::move(e)});
    }
    // 23. Peers' cell loads, for the leader.
    for (CellLoadReportMsg& c : mesh_bus->drain_cell_load_reports()) {
        // The first report from a pod creates its entry, and later ones replace the loads whole.
        // Fencing the pod erases it.
        PeerCellLoadCache& cache = peer_cell_loads[c.source_pod];
        cache.received_tick = now;
        cache.loads = std::move(c.loads);
    }
}

}  // namespace tw
