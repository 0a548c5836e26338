// Personal islands on the hub side: making an owner's island region, going
// ashore (from the open ocean or the harbour landing), asking the backend for
// an island it keeps (the visitors wait for the answer), arrival receipts,
// island actions and RTS commands with the player's guild standing, and trap
// placements that a backed island sends to the backend for approval first.
#include <algorithm>
#include <cmath>

#include "server/hub/travel/region_manager.h"
#include "server/sim/islands/traps.h"
#include "server/sim/world/destructible_buildings.h"
#include "server/sync/island_slugs.h"

namespace tw {

namespace {

using A = PersonalIslandAction;

constexpr uint64_t kIslandSeedSalt = 0x7E810000ull;
constexpr uint8_t kIslandLevelDepth = 2;
// The hub's harbour landing: within 3.4 m horizontally of (4.4, 78.4), height within 1.5 m of 0.02.
constexpr float kLandingX = 4.4f, kLandingZ = 78.4f, kLandingY = 0.02f;
constexpr float kLandingReachM = 3.4f, kLandingBandM = 1.5f;
constexpr size_t kIslandVisitorCap = 4;   // visitors besides the owner
constexpr uint16_t kTechStageMin = 2, kTechStageMax = 4;
constexpr uint8_t kBuildingAuctionHouse = 21, kBuildingLighthouse = 22;
constexpr uint32_t kSandboxRtsWallet = 500;
constexpr const char* kDefaultIslandName = "Homestead";

bool is_command_region(const ArenaSim& sim) {
    return sim.arena == ArenaId::GuildFortress || sim.arena == ArenaId::PersonalIsland;
}

bool at_harbour_landing(const Vec3& p) {
    const float dx = p.x - kLandingX, dz = p.z - kLandingZ;
    return dx * dx + dz * dz <= kLandingReachM * kLandingReachM && std::fabs(p.y - kLandingY) <= kLandingBandM;
}

}  // namespace

ArenaSim* RegionManager::ensure_personal_island_region(uint64_t owner, const std::string& name) {
    const uint64_t id = personal_island_region_id(owner);
    if (id == 0) return nullptr;
    if (ArenaSim* existing = region_sim(id)) return existing;
    // 2. The owner's deed (not a fortress) gives the seed and the island's progress.
    const DeededLandmassEntry* deed = nullptr;
    for (const DeededLandmassEntry& d : deeded_landmasses) {
        if ((d.fortress & 1u) == 0 && (d.region_id == id || d.owner_key == owner)) {
            deed = &d;
            break;
        }
    }
    const uint64_t seed = deed != nullptr && deed->dungeon_seed != 0 ? deed->dungeon_seed : (owner ^ kIslandSeedSalt);
    ProcgenDesc desc{};
    desc.kind = static_cast<uint8_t>(ProcgenKind::PersonalIsland);
    desc.depth = kIslandLevelDepth;
    desc.seed = seed;
    ArenaSim& sim = ensure_crypt_region(id, ArenaId::PersonalIsland, "", &desc);
    sim.configure_personal_island(owner, name, 0, 0);
    sim.seed_wild_castaway_island();
    if (deed != nullptr) {
        sim.landmass_id = deed->landmass_id;
        sim.landmass_dungeon_seed = deed->dungeon_seed;
        sim.set_starter_mine_iron_remaining(deed->starter_mine_iron_remaining);
        sim.cleared_stratum = deed->dungeon_cleared_stratum;
    }
    if (const PlayerSession* s = find_session(owner); s != nullptr && !s->warrior_key.empty()) {
        sim.set_personal_island_identity(std::string(), s->warrior_key, sim.identity_known);
    }
    return &sim;
}

bool RegionManager::disembark_to_personal_island(uint64_t player_id, uint64_t owner) {
    // 1-2. A session, an owner, and the open ocean or the hub's harbour landing out of combat.
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || owner == 0) return false;
    ArenaSim* from = region_sim(s->region_id);
    if (from == nullptr) return false;
    if (from->arena == ArenaId::GraveyardHub) {
        const CombatantState* c = from->find_player_combatant(player_id);
        if (c == nullptr || c->phase == CombatPhase::Shattered || c->phase == CombatPhase::RisingFromGrave) return false;
        if (!at_harbour_landing(c->pos)) return false;
    } else if (from->arena != ArenaId::OpenOcean) {
        return false;
    }
    // An island id is claimed only for an owner the hub knows (a session, a
    // deed, or an island made before): a client naming owner after owner must
    // not use up the island ids or make an island for each.
    const bool known_owner =
        find_session(owner) != nullptr || place_keys.id_of_key.count(personal_island_key(owner)) != 0 ||
        std::any_of(deeded_landmasses.begin(), deeded_landmasses.end(),
                    [owner](const DeededLandmassEntry& d) { return (d.fortress & 1u) == 0 && d.owner_key == owner; });
    if (!known_owner) return false;
    // 3-5. A hydrated island is entered at once; otherwise the backend is asked
    // for it (in sandbox mode it is made here).
    const uint64_t island = personal_island_region_id(owner);
    if (island == 0) return false;
    const ArenaSim* existing = region_sim(island);
    const bool hydrated = existing != nullptr && existing->island_hydrated != 0;
    if (!hydrated) {
        if (!local_sandbox) {
            const PlayerSession* o = find_session(owner);
            const std::string key = o != nullptr ? o->warrior_key : std::string();
            if (key.empty()) return false;
            std::vector<uint64_t>& waiting = island_waiting_visitors[owner];
            if (std::find(waiting.begin(), waiting.end(), player_id) == waiting.end()) waiting.push_back(player_id);
            if (island_hydrations_in_flight.insert(owner).second) {
                bridge_queues.personal_island_hydrate_requests.push_back({player_id, owner, key});
            }
            return false;
        }
        const PlayerSession* o = find_session(owner);
        if (ensure_personal_island_region(owner, o != nullptr ? o->display_name : kDefaultIslandName) == nullptr)
            return false;
    }
    // 6. At most four visitors besides the owner.
    if (player_id != owner) {
        size_t visitors = 0;
        for (const auto& [id, other] : sessions) visitors += other.region_id == island && id != owner ? 1 : 0;
        if (visitors >= kIslandVisitorCap) return false;
    }
    // 7-8. Go ashore; a backed visitor asks for its arrival receipt.
    transfer_player(player_id, island, ArenaId::PersonalIsland, "", false, Vec3{}, 0.0f, true);
    if (s->region_id != island) return false;
    const std::string& island_id = region_sim(island)->island_id;
    if (!local_sandbox && s->vesk_backed && !s->warrior_key.empty() && !island_id.empty()) {
        bridge_queues.personal_island_arrival_receipt_requests.push_back({player_id, s->warrior_key, island_id});
    }
    return true;
}

void RegionManager::apply_vesk_personal_island_hydrate(
    uint64_t player_id, uint64_t owner, const std::string& owner_key, const std::string& island_id,
    const std::string& name, bool ok, bool found, uint32_t vault_gold, uint16_t trophies, bool bunker_sealed,
    std::vector<IslandBuildingNet> buildings, std::vector<std::pair<uint8_t, std::string>> workers,
    std::vector<TrapNet> traps, std::vector<std::string> trap_ids, const std::string& landmass_id,
    uint64_t dungeon_seed, uint16_t mine_iron, bool mine_known, uint8_t cleared_stratum, bool stores_known,
    uint32_t timber, uint32_t cut_stone, uint32_t iron) {
    // 1-2. The owner's hydration is over; its waiting visitors (and the asker) are taken out.
    island_hydrations_in_flight.erase(owner);
    std::vector<uint64_t> waiting;
    if (auto it = island_waiting_visitors.find(owner); it != island_waiting_visitors.end()) {
        waiting = std::move(it->second);
        island_waiting_visitors.erase(it);
    }
    if (player_id != 0 && std::find(waiting.begin(), waiting.end(), player_id) == waiting.end())
        waiting.push_back(player_id);
    // 4. A refusal or an unknown island drops the visitors; they may ask again.
    if (!ok || !found || owner_key.empty() || owner == 0) return;
    const uint64_t id = personal_island_region_id(owner);
    ArenaSim* sim = region_sim(id);
    if (sim != nullptr && sim->island_hydrated != 0) {
        // 3a. Already hydrated: only the landmass progress moves on, never back.
        if (!landmass_id.empty()) sim->landmass_id = landmass_id;
        if (dungeon_seed != 0) sim->landmass_dungeon_seed = dungeon_seed;
        if (mine_known) sim->set_starter_mine_iron_remaining(mine_iron);
        sim->cleared_stratum = std::max(sim->cleared_stratum, cleared_stratum);
    } else {
        // 3b. Rebuild the island from the backend's record.
        const std::string island_name = name.empty() ? kDefaultIslandName : name;
        sim = ensure_personal_island_region(owner, island_name);
        if (sim == nullptr) return;
        sim->configure_personal_island(owner, island_name, vault_gold, trophies);
        sim->seed_wild_island_ecology();
        sim->set_personal_island_identity(island_id, owner_key, true);
        if (!landmass_id.empty()) sim->landmass_id = landmass_id;
        if (dungeon_seed != 0) sim->landmass_dungeon_seed = dungeon_seed;
        if (mine_known) sim->set_starter_mine_iron_remaining(mine_iron);
        sim->cleared_stratum = cleared_stratum;
        sim->clear_traps();
        // The island holds a bounded number of each; what does not fit is not placed.
        for (const IslandBuildingNet& b : buildings) (void)sim->add_island_building(b);
        for (const auto& [role, worker_name] : workers) (void)sim->hire_island_worker(role, worker_name.c_str());
        for (size_t i = 0; i < traps.size(); ++i) {
            const TrapNet& t = traps[i];
            // A stored kind or state past the known ones is refused by the placement.
            (void)sim->place_trap(static_cast<TrapKind>(t.kind), t.pos, t.yaw, nullptr, false, owner, false,
                                  static_cast<TrapState>(t.state), i < trap_ids.size() ? trap_ids[i] : std::string());
        }
        if (bunker_sealed) (void)sim->seal_underground_bunker();
        if (stores_known) {
            sim->personal_island.timber = add_island_stock(0, timber);
            sim->personal_island.cut_stone = add_island_stock(0, cut_stone);
            sim->personal_island.iron = add_island_stock(0, iron);
        }
        // What was just restored is what the backend holds: no save until it changes.
        PersonalIslandStateSave restored;
        if (collect_personal_island_save(*sim, restored)) island_last_saves[id] = std::move(restored);
        sim->island_hydrated = 1;
    }
    for (const uint64_t visitor : waiting) (void)disembark_to_personal_island(visitor, owner);
}

void RegionManager::apply_vesk_arrival_receipt(uint64_t player_id, const std::string& island_id,
                                               const std::string& token, bool ok) {
    if (player_id == 0 || !ok || island_id.empty() || token.empty() || find_session(player_id) == nullptr) return;
    PlayerArrivalReceipt r{};
    r.player_id = player_id;
    r.receipt.island_id = island_id;
    r.receipt.cargo_arrival_token = token;
    arrival_receipts.push_back(std::move(r));
}

namespace {

// The session, its region and what the island actions read of them.
struct IslandActor {
    RegionManager::PlayerSession* s = nullptr;
    ArenaSim* region = nullptr;
    uint64_t region_id = 0;

    bool command_region() const { return is_command_region(*region); }
    bool personal_island() const { return region->arena == ArenaId::PersonalIsland; }
    bool owns_island(uint64_t player) const { return personal_island() && region->personal_island.owner_id == player; }
    bool may_command(uint64_t player) const {
        return region->can_issue_overhead_rts_command(player, s->guild_id_hash, s->guild_officer, true);
    }
};

}  // namespace

bool RegionManager::handle_personal_island_action(uint64_t player_id, const PersonalIslandActionMsg& m) {
    IslandActor a{find_session(player_id)};
    if (a.s == nullptr) return false;
    a.region_id = a.s->region_id;
    a.region = region_sim(a.region_id);
    if (a.region == nullptr) return false;
    // Trap requests of a backed player on a backed island wait for the backend's approval.
    const bool via_backend = a.personal_island() && !local_sandbox && a.s->vesk_backed && !a.s->warrior_key.empty();
    auto raise_deed_stage = [&] {
        for (DeededLandmassEntry& d : deeded_landmasses) {
            if (d.region_id == a.region_id) d.tier = std::max(d.tier, a.region->personal_island.tech_stage);
        }
    };
    const uint32_t guild = a.s->guild_id_hash;
    const bool steward = a.s->guild_officer;
    const A action = static_cast<A>(m.action);
    switch (action) {
        case A::Disembark:
            return disembark_to_personal_island(player_id, m.target_id);
        case A::RingWarningBell:
            return a.owns_island(player_id) && a.region->ring_warning_bell(player_id);
        case A::CollectBatches:
            return a.personal_island() && a.region->collect_island_batches(player_id);
        case A::SealBunker:
            return a.owns_island(player_id) && a.region->seal_underground_bunker();
        case A::PlaceTrap: {
            if (!a.command_region() || !a.may_command(player_id)) return false;
            // Players build only the placeable kinds; the hub's set piece is not one.
            if (trap_backend_text(m.trap_kind) == nullptr) return false;
            if (!via_backend) {
                return a.region->place_trap(static_cast<TrapKind>(m.trap_kind), m.pos, m.yaw, nullptr, true, player_id,
                                            true, TrapState::Armed, std::string());
            }
            if (a.region->island_id.empty()) return false;
            bridge_queues.personal_island_trap_requests.push_back(
                {a.region_id, player_id, a.s->warrior_key, false, m.trap_kind, m.pos, m.yaw, 0, std::string()});
            return true;
        }
        case A::RearmTrap: {
            if (!a.command_region() || !a.may_command(player_id)) return false;
            const ArenaSim::TrapSlot* t = a.region->find_trap(m.index);
            if (t == nullptr || t->state() == TrapState::Armed) return false;
            if (!via_backend) return a.region->rearm_trap(m.index, player_id, true);
            if (a.region->island_id.empty()) return false;
            bridge_queues.personal_island_trap_requests.push_back(
                {a.region_id, player_id, a.s->warrior_key, true, t->net.kind, m.pos, m.yaw, m.index,
                 a.region->trap_vesk_id(m.index)});
            return true;
        }
        case A::TurnInBrandedSkull:
            if (a.region->arena != ArenaId::GraveyardHub) return false;
            return a.region->turn_in_branded_skull(player_id);
        case A::PlaceBuilding: {
            if (!a.command_region()) return false;
            if (!a.region->place_rts_building(player_id, m.building_kind, m.pos, m.yaw, nullptr, true, guild, steward))
                return false;
            raise_deed_stage();
            for (DeededLandmassEntry& d : deeded_landmasses) {
                if (d.region_id != a.region_id) continue;
                if (m.building_kind == kBuildingAuctionHouse) d.auction_house_built = 1;
                if (m.building_kind == kBuildingLighthouse) d.lighthouse_built = 1;
            }
            return true;
        }
        case A::UpgradeTechStage: {
            if (!a.command_region()) return false;
            // The wanted stage is read as 2..4 whatever the client sends.
            const uint16_t stage = std::clamp<uint16_t>(m.index, kTechStageMin, kTechStageMax);
            if (!a.region->upgrade_island_tech_stage(player_id, static_cast<uint8_t>(stage), guild, steward))
                return false;
            raise_deed_stage();
            return true;
        }
        case A::DemolishBuilding:
            return a.command_region() && a.region->demolish_rts_building(player_id, m.index, guild, steward);
        case A::PaveRoad:
            return a.command_region() && a.region->pave_island_slate_road(player_id, m.pos, m.end_pos, guild, steward);
        case A::OrderUnits:
            return a.command_region() &&
                   a.region->issue_rts_unit_order(player_id, m.order_kind, m.pos, m.index, m.unit_ids, guild, steward);
        case A::TrainWorker:
            return a.command_region() && a.region->train_rts_worker(player_id, m.worker_role, guild, steward) != 0;
        case A::ToggleDuelingRing:
            return a.command_region() && a.region->toggle_island_dueling_ring(player_id, guild, steward);
        case A::TakeWarRoom:
            return a.command_region() && a.region->assume_war_room_command(player_id, guild, steward);
        case A::ReleaseWarRoom:
            return a.command_region() && a.region->release_war_room_command(player_id);
        case A::ToggleGatehouse:
            return a.command_region() && a.region->operate_rts_gatehouse(player_id, m.index, guild, steward);
    }
    return false;
}

bool RegionManager::handle_island_rts_command(uint64_t player_id, const IslandRtsCommandMsg& m) {
    PlayerSession* s = find_session(player_id);
    ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr;
    if (region == nullptr) return false;
    if (s->guild_id_hash != 0) {
        region->set_player_guild(player_id, s->guild_id_hash, s->guild_tag);
        region->guild_ranks[player_id] = s->guild_rank;
    }
    // The session's wallet is the purse: 500 for an empty one in sandbox mode;
    // an unbacked player's empty wallet is no purse at all.
    if (local_sandbox && s->wallet_gold == 0) s->wallet_gold = kSandboxRtsWallet;
    const bool no_purse = !local_sandbox && s->wallet_gold == 0 && !s->vesk_backed;
    const uint32_t purse_before = s->wallet_gold;
    // A refusal with a reason tells the commander why, as a system line.
    std::string reason;
    const bool done = region->handle_island_rts_command(player_id, m, &reason, no_purse ? nullptr : &s->wallet_gold);
    if (!done && !reason.empty()) queue_system_line(player_id, std::move(reason));
    if (s->wallet_gold < purse_before) {
        // The purse paid: the player's own view, and the backend (once, by its key) with the island's save.
        region->set_player_wallet_gold(player_id, s->wallet_gold);
        if (s->vesk_backed && !s->warrior_key.empty())
            save_personal_island(s->region_id, *region, s->warrior_key, purse_before - s->wallet_gold);
    }
    return done;
}

bool RegionManager::collect_personal_island_save(const ArenaSim& region, PersonalIslandStateSave& out) const {
    const PersonalIslandNet& p = region.personal_island;
    if (region.arena != ArenaId::PersonalIsland || p.active == 0 || region.island_id.empty() ||
        region.owner_warrior_id.empty())
        return false;
    out.island_id = region.island_id;
    out.owner_warrior_id = region.owner_warrior_id;
    out.vault_gold = p.vault_gold;
    out.dock_skull_trophies = p.dock_skull_trophies;
    out.bunker_sealed = p.bunker_sealed != 0;
    out.timber = p.timber;
    out.cut_stone = p.cut_stone;
    out.iron = p.iron;
    out.starter_mine_iron = p.starter_mine_iron;
    out.buildings.resize(p.buildings.size());
    for (size_t i = 0; i < p.buildings.size(); ++i) {
        const IslandBuildingNet& b = p.buildings[i];
        IslandBuildingRecord& r = out.buildings[i];
        r.kind = b.kind;
        r.material = b.material;
        r.constructed = b.construction_stage == kIslandStageConstructed;
        r.delivered_materials = b.building_byte_7;
        r.required_materials = b.building_level;
        r.pos_x = b.position.x;
        r.pos_y = b.position.y;
        r.pos_z = b.position.z;
        r.on_fire = (b.status_flags & 1u) != 0;
        r.production_halted = (b.status_flags & 2u) != 0;
        r.integrity_pct = std::clamp<uint8_t>(b.integrity_pct, 10, 100);
        r.uncollected_batch_gold = b.building_word_10;
        r.uncollected_batch_units = b.building_word_12;
    }
    out.workers.resize(p.workers.size());
    for (size_t i = 0; i < p.workers.size(); ++i) {
        out.workers[i].role = p.workers[i].role;
        const CombatantState* c = region.find_combatant(p.workers[i].entity_id);
        out.workers[i].name = c != nullptr ? std::string(c->name) : std::string();
    }
    // Traps the backend knows a kind of; a sprung or spent trap comes back spent.
    out.traps.clear();
    for (const ArenaSim::TrapSlot& t : region.traps) {
        if (t.net.kind >= kTrapKindSlugCount) continue;
        IslandTrapRecord r;
        r.id = t.backend_id;
        r.kind = t.net.kind;
        r.pos_x = t.net.pos.x;
        r.pos_y = t.net.pos.y;
        r.pos_z = t.net.pos.z;
        r.yaw = t.net.yaw;
        r.armed = t.state() == TrapState::Armed;
        out.traps.push_back(std::move(r));
    }
    out.payer_warrior_id.clear();
    out.purse_gold_spent = 0;
    return true;
}

void RegionManager::save_personal_island(uint64_t region_id, const ArenaSim& region, const std::string& payer_key,
                                         uint32_t purse_spent) {
    if (local_sandbox) return;
    hub::PersonalIslandStateSyncRequest r;
    if (!collect_personal_island_save(region, r.save)) return;
    auto last = island_last_saves.find(region_id);
    if (purse_spent == 0 && last != island_last_saves.end() && last->second == r.save) return;
    island_last_saves[region_id] = r.save;
    if (purse_spent != 0) {
        r.save.payer_warrior_id = payer_key;
        r.save.purse_gold_spent = purse_spent;
    }
    r.idempotency_key = next_sync_key("island-save", r.save.island_id);
    bridge_queues.personal_island_state_saves.push_back(std::move(r));
}

bool RegionManager::apply_vesk_trap_action(uint64_t region_id, uint64_t player_id, bool ok, bool rearm,
                                           uint8_t trap_kind, const Vec3& pos, float yaw, uint16_t trap_slot,
                                           const std::string& trap_id) {
    ArenaSim* sim = region_sim(region_id);
    if (!ok || sim == nullptr || sim->arena != ArenaId::PersonalIsland) return false;
    if (rearm) return sim->rearm_trap(trap_slot, player_id, false);
    if (trap_backend_text(trap_kind) == nullptr) return false;
    return sim->place_trap(static_cast<TrapKind>(trap_kind), pos, yaw, nullptr, true, player_id, false, TrapState::Armed,
                           trap_id);
}

}  // namespace tw
