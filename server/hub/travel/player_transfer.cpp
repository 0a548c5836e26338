// Player transfer between regions and going to sea. A move first ends the
// player's open trade ("Player changed region", both sides told) and sends or
// drops its held build sync; then it finds or makes the target and admits the
// player there before anything of it leaves the source: a refused move (a
// full target, no region to go to) leaves the trade ended, the merchant's
// try-on gear handed back on leaving the hub and the active class read onto
// the session, but changes neither the player's region, its session's move
// nor its belongings, and queues no record. Only then
// are the build, inventories, mercenaries, pets, skulls, ship cargo, crew,
// guild and outlaw standing carried over and the source left.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr uint64_t kBiomeIslandFirstId = 300000;
constexpr uint64_t kSeaRingFirstId = 300016;
constexpr uint64_t kIslandRelicLastId = 799999;
constexpr Vec3 kHubFromOceanSpawn{4.4f, 0.8f, 62.0f};
constexpr Vec3 kFallbackSpawn{-72.0f, 34.0f, -11.95f};
constexpr float kShipRowSpacingM = 9.5f;
constexpr float kShipRowZ = 88.5f;
constexpr uint8_t kClassResendSnapshots = 3;

// The target by the first maker that fits its id and arena; null for id 0
// and for a missing hub, which is never made here.
ArenaSim* find_or_make_target(RegionManager& hub, uint64_t target, ArenaId arena, std::string_view key) {
    if (target == 0) return nullptr;
    if (target == kHubRegionId) return hub.region_sim(kHubRegionId);
    if (target == kOceanRegionId) return &hub.ensure_ocean_region();
    if (arena == ArenaId::BiomeIsland) {
        if (target >= kQuestIslandFirstId)
            return &hub.ensure_quest_island_region(static_cast<uint32_t>(target - kQuestIslandFirstId));
        if (target >= kSeaRingFirstId) return &hub.ensure_sea_ring_island_region(target - kSeaRingFirstId);
        if (target >= kBiomeIslandFirstId)
            return &hub.ensure_biome_island_region(static_cast<IslandBiome>((target - kBiomeIslandFirstId) % 5));
    }
    if ((arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) && hub.region_sim(target) == nullptr)
        return &hub.ensure_deeded_landmass_region(target);
    return &hub.ensure_crypt_region(target, arena, key, nullptr);
}

struct Spawn {
    Vec3 pos{};
    float yaw = 0.0f;
};

Spawn choose_spawn(const ArenaSim& target, uint64_t source, uint64_t target_id, bool use_spawn, const Vec3& pos,
                   float yaw) {
    if (use_spawn) return {pos, yaw};
    if (target_id == kHubRegionId && source == kOceanRegionId) return {kHubFromOceanSpawn, 0.0f};
    if (target.layout_active != 0) return {target.layout.spawn_pos, target.layout.spawn_yaw};
    switch (target.arena) {
        case ArenaId::EmptyCryptCell: return {{0.0f, 0.0f, 0.75f}, 0.0f};
        case ArenaId::PersonalCrypt: return {{0.0f, 0.0f, 4.2f}, 0.0f};
        case ArenaId::BiomeIsland: {
            const IslandBiome biome = static_cast<IslandBiome>(static_cast<uint8_t>(target.active_island_biome()) % 5);
            if (static_cast<uint8_t>(biome) == 0) return {{0.0f, 0.13f, -42.9f}, 0.0f};
            const IslandBiomeConfig& c = island_biome_config(biome);
            return {{0.0f, 0.73f, std::max(c.trail_start_z, c.trail_end_z) - 2.4f}, 0.0f};
        }
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether: return {{0.0f, 0.0f, 7.2f}, 0.0f};
        case ArenaId::OpenOcean: return {kShipDeckSpawnPos, 0.0f};
        default: return {kFallbackSpawn, 0.0f};
    }
}

// What the player carries out of its old region.
struct Carried {
    bool has_combatant = false;
    CombatantState state{};
    bool has_backpack = false;
    std::array<InventoryItem, 12> backpack{};
    bool has_base_build = false;
    CombatantState base_build{};
    bool has_pre_merchant = false;
    bool pre_merchant_flag = false;
    CombatantState pre_merchant_build{};
    bool merchant_gear = false;
    bool ranged_ok = false;
    martial::RangedFamilyInventory ranged{};
    martial::RangedFamilyInventory ranged_base{};
    WornItemIds worn_ids{};
    WornItemIds pre_merchant_worn_ids{};
    bool has_intake = false;
    std::array<InventoryItem, 10> intake{};
    uint8_t broken_slots = 0;
    bool aborted = false;
    float cooldown_s = 0.0f;
    bool class_active = false;
    std::vector<ArenaSim::MercenarySpec> mercs;
    std::vector<ArenaSim::HeldBrandedSkull> skulls;
    bool has_menagerie = false;
    PlayerPetMenagerieState menagerie{};
};

// Before the target is asked: leaving the hub hands the merchant's try-on
// gear back there, and the class runtime is read, its active class onto the
// session. Both stay done when the target then turns the player down.
void prepare_leaving(ArenaSim& src, uint64_t player, uint64_t source_id, uint64_t target_id,
                     RegionManager::PlayerSession& s, Carried& c) {
    if (source_id == kHubRegionId && target_id != kHubRegionId) src.restore_player_from_pre_merchant(player);
    src.export_player_class_runtime(player, s.active_class, c.broken_slots, c.aborted, c.cooldown_s, &c.class_active);
}

// Called only once the target has admitted the player, so nothing it takes
// out (the branded skulls are removed from the source) is lost to a refusal.
void export_from(ArenaSim& src, uint64_t player, RegionManager::PlayerSession& s, Carried& c) {
    c.merchant_gear = src.player_has_merchant_test_gear(player);
    if (const CombatantState* pm = src.find_player_pre_merchant_build(player, &c.pre_merchant_flag)) {
        c.has_pre_merchant = true;
        c.pre_merchant_build = *pm;
    }
    c.ranged_ok = src.export_player_ranged_inventory(player, c.ranged, &c.ranged_base);
    c.mercs = src.export_player_mercenaries(player, true);
    c.skulls = src.export_player_skulls(player, true);
    if (const CombatantState* st = src.find_player_combatant(player)) {
        c.has_combatant = true;
        c.state = *st;
        s.loadout = st->loadout;
        s.kills = static_cast<uint16_t>(sf::kills(*st));
        s.deaths = static_cast<uint16_t>(sf::deaths(*st));
        s.ping_ms = static_cast<uint16_t>(sf::ping_ms(*st));
    }
    if (const ArenaSim::CombatantSlot* slot = src.find_player_slot(player)) {
        c.worn_ids = slot->worn_ids;
        c.pre_merchant_worn_ids = slot->pre_merchant_worn_ids;
    }
    if (const CombatantState* b = src.find_player_base_build(player)) {
        c.has_base_build = true;
        c.base_build = *b;
    }
    if (const auto* bp = src.find_player_backpack(player)) {
        c.has_backpack = true;
        c.backpack = *bp;
    }
    if (const auto* in = src.find_player_intake(player)) {
        c.has_intake = true;
        c.intake = *in;
    }
    if (auto it = src.menageries.find(player); it != src.menageries.end()) {
        c.has_menagerie = true;
        c.menagerie = it->second;
    }
}

void import_into(ArenaSim& dst, uint64_t player, const Carried& c, const RegionManager::PlayerSession& s,
                 uint32_t crew_id) {
    if (c.has_combatant) {
        PlayerBuildHandoff h;
        h.state = &c.state;
        h.backpack = c.has_backpack ? &c.backpack : nullptr;
        h.base_build = c.has_base_build ? &c.base_build : nullptr;
        h.has_pre_merchant_build = c.has_pre_merchant;
        h.pre_merchant_flag = c.pre_merchant_flag;
        h.pre_merchant_build = c.has_pre_merchant ? &c.pre_merchant_build : nullptr;
        h.ranged_inventory = c.ranged_ok ? &c.ranged : nullptr;
        h.pre_merchant_ranged_inventory = c.ranged_ok && c.merchant_gear ? &c.ranged_base : nullptr;
        h.worn_ids = &c.worn_ids;
        h.pre_merchant_worn_ids = c.has_pre_merchant ? &c.pre_merchant_worn_ids : nullptr;
        dst.restore_player_build(player, h);
    }
    if (c.has_intake) dst.restore_player_intake(player, c.intake);
    if (c.has_menagerie) {
        // The record moves whole; each perched pet is seated again, forced while present.
        PlayerPetMenagerieState& m = dst.ensure_player_menagerie(player).first;
        m = c.menagerie;
        for (PetPerchSocket k = 0; k < kPetPerchSocketCount; ++k) {
            const uint8_t first = m.perches[k].first;
            if (!perch_holds_pet(first)) continue;
            dst.set_player_pet_perch(player, k, static_cast<PetSpecies>(first & kPerchSpeciesMask),
                                     (first & kPerchPresent) != 0);
        }
        if (ArenaSim::CombatantSlot* slot = dst.find_player_slot(player)) dst.sync_slot_pet_perches(*slot);
    }
    dst.set_player_race(player, s.race);
    dst.set_player_hearth_bind(player, s.hearth_bind);
    dst.set_player_vanity(player, s.vanity);
    dst.sync_player_custom_classes(player, s.custom_classes, s.class_slots, s.active_class, true);
    dst.import_player_class_runtime(player, c.broken_slots, c.aborted, c.cooldown_s, c.class_active);
    dst.set_player_outlaw_state(player, s.outlaw_level, s.outlaw_bounty);
    dst.set_player_crew_id(player, crew_id);
    dst.import_player_skulls(player, c.skulls);
}

// At sea: the player's ship (a new one carrying the cargo kept from the last
// visit when it has none), loaded and boarded: the player stands on that
// hull's own deck point. A ship that cannot be made leaves the player swimming.
void board_own_ship(RegionManager& hub, ArenaSim& ocean, RegionManager::PlayerSession& s) {
    ArenaSim::ShipSlot* ship = ocean.find_player_ship(s.player_id);
    if (ship == nullptr) {
        const float x = (static_cast<float>(ocean.ships.size() % 4) - 1.5f) * kShipRowSpacingM;
        const std::string name = s.display_name.empty() ? std::string("Argo") : s.display_name + "'s Argo";
        const uint64_t id = ocean.spawn_ship(s.player_id, {x, 0.0f, kShipRowZ}, kPi, name.c_str());
        ship = id != 0 ? ocean.find_ship(id) : nullptr;
        if (ship == nullptr) return;
        hub.coastal_ship_positions[id] = ship->net.pos;
        ocean.load_cargo_crates(id, s.stored_crates, s.stored_special_crates);
        s.stored_crates = 0;
        s.stored_special_crates = 0;
    }
    const uint64_t ship_id = ship->net.ship_id;
    ocean.load_cargo_crates(ship_id, s.pending_extra_crates, 0);
    s.pending_extra_crates = 0;
    if (s.stored_ship_flag) {
        ship->net.flags |= kShipFlagCargoWarpLock | kShipFlagPlunder;
        s.stored_ship_flag = false;
    }
    if (s.carried_plunder_crates != 0) {
        // Counted as delivered plunder, so a dock does not sell it as cargo
        // and a lost ship sinks it. Without crates in hand no mark is set:
        // the mark holds the warp lock, and an empty hand carries nothing.
        ocean.load_cargo_crates(ship_id, s.carried_plunder_crates, 0);
        ship->net.flags |= kShipFlagCargoWarpLock | kShipFlagPlunder;
        s.plunder_load = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{s.plunder_load} + s.carried_plunder_crates, 0xFFFF));
        s.carried_plunder_crates = 0;
    }
    ocean.board_ship(s.player_id, ship_id);
}

// Living mercenaries follow their employer; a fallen one, or one the target
// refuses, is paid back when the backend is on and the warrior verified.
void rehire_mercenaries(RegionManager& hub, ArenaSim& dst, const RegionManager::PlayerSession& s,
                        const std::vector<ArenaSim::MercenarySpec>& mercs) {
    dst.max_mercs_per_human = static_cast<int32_t>(hub.max_mercs_per_human);
    const bool backed = hub.vesk_sync_enabled && s.vesk_backed && !s.warrior_key.empty();
    for (const ArenaSim::MercenarySpec& m : mercs) {
        uint64_t hired = 0;
        if (m.fallen == 0) {
            hired = dst.hire_mercenary(s.player_id, m.merc_class, m.loadout, m.name.empty() ? nullptr : m.name.c_str(),
                                       m.veteran_value, m.relic_tier, m.contract_id, &m);
        }
        if (hired == 0 && !m.contract_id.empty() && backed) {
            RegionManager::MercLifecycleRequest r;
            r.kind = hub::MercLifecycleKind::Refund;
            r.employer_warrior_key = s.warrior_key;
            r.contract_id = m.contract_id;
            hub.merc_lifecycle_requests.push_back(std::move(r));
        }
    }
}

bool is_relic_island(uint64_t id) { return id >= kBiomeIslandFirstId && id <= kIslandRelicLastId; }

int64_t unix_ms_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Landing on a charted island notes its dock market; coming home from the sea
// hands the noted markets to the backend once.
void note_relic_pickups(RegionManager& hub, RegionManager::PlayerSession& s, uint64_t source, ArenaId source_arena,
                        uint64_t target, ArenaId arena) {
    if (!s.vesk_backed || s.warrior_key.empty()) return;
    uint64_t island = 0;
    if (arena == ArenaId::BiomeIsland && is_relic_island(target)) island = target;
    if (target == kOceanRegionId && is_relic_island(source) && source_arena == ArenaId::BiomeIsland) island = source;
    if (island != 0) {
        const int dock = static_cast<int>((island - kBiomeIslandFirstId) % 5);
        if (dock == 0) return;
        const std::string market = ocean_dock_market_id(dock, kChartedSeaSeed);
        const int64_t now = unix_ms_now();
        for (VeskSyncEvent::RegionalRelicPickup& p : s.relic_pickups) {
            if (p.region == market) {
                p.before_ms = std::max(p.before_ms, now);
                return;
            }
        }
        s.relic_pickups.push_back({market, now});
        return;
    }
    if (target == kHubRegionId && source == kOceanRegionId && !s.relic_pickups.empty()) {
        VeskSyncEvent e;
        e.idempotency_key = hub.next_sync_key("harbor-retrieve", s.warrior_key);
        e.warrior_id = s.warrior_key;
        e.warrior_name = s.display_name;
        e.region_market_id = "graveyard";
        e.retrieve_from_regions = std::move(s.relic_pickups);
        s.relic_pickups.clear();
        hub.sync_events.push_back(std::move(e));
    }
}

}  // namespace

bool RegionManager::transfer_player(uint64_t player_id, uint64_t target_region, ArenaId arena,
                                    std::string_view region_key, bool use_spawn, const Vec3& spawn_pos,
                                    float spawn_yaw, bool with_ship) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || s->region_id == target_region) return false;
    const uint64_t source_id = s->region_id;

    // 1. Trades and the held build sync, whether or not the target takes the
    // player: a trade is never left half-open across a move that was tried.
    const bool settling =
        player_has_pending_trade_settle(player_id) || warrior_has_pending_trade_settle(s->warrior_key);
    cancel_trade_for_player(player_id, kTradePlayerChangedRegion);
    if (settling) {
        // The settlement rewrites the vault: only a quest-state part may still go out.
        s->pending_build_sync.vault_json.clear();
        if (s->build_sync_pending && !s->pending_build_sync.quest_state_json.empty()) {
            flush_session_build_sync(*s);
        } else {
            s->pending_build_sync = VeskSyncEvent{};
            s->build_sync_pending = false;
        }
    } else {
        flush_session_build_sync(*s);
    }

    ArenaSim* dst = find_or_make_target(*this, target_region, arena, region_key);
    if (dst == nullptr) return false;
    ArenaSim* src = region_sim(source_id);
    const ArenaId source_arena = src != nullptr ? src->arena : ArenaId::GraveyardHub;

    // 2. Admission before anything of the player is taken out of the source,
    // so a full target turns the move down, and a region made for it goes again.
    Carried carried;
    uint8_t loadout = s->loadout;
    if (src != nullptr) {
        prepare_leaving(*src, player_id, source_id, target_region, *s, carried);
        if (const CombatantState* st = src->find_player_combatant(player_id)) loadout = st->loadout;
    }
    const Spawn spawn = choose_spawn(*dst, source_id, target_region, use_spawn, spawn_pos, spawn_yaw);
    const CombatantState* arrived = dst->add_player_at(player_id, static_cast<LoadoutId>(loadout),
                                                       s->display_name.c_str(), spawn.pos, spawn.yaw, false);
    if (arrived == nullptr) {
        reclaim_empty_crypts();
        return false;
    }
    const uint64_t entity_id = arrived->entity_id;

    // 3. Carry the player's state over.
    if (src != nullptr) export_from(*src, player_id, *s, carried);
    auto crew = player_crews.find(player_id);
    import_into(*dst, player_id, carried, *s, crew == player_crews.end() ? 0 : crew->second);
    s->class_resend_countdown = kClassResendSnapshots;
    s->vault_resend = true;

    // 4. Leave the source; the ocean keeps the ship's cargo for the next visit.
    if (src != nullptr) {
        if (source_id == kOceanRegionId) {
            if (const ArenaSim::ShipSlot* ship = src->find_player_ship(player_id)) {
                s->stored_crates = ship->net.cargo_crates;
                s->stored_special_crates = ship->net.aux_count;
                s->stored_ship_flag = (ship->net.flags & kShipFlagPlunder) != 0;
            }
        }
        src->remove_player(player_id);
    }

    // 5. The ship and the pinned chart.
    if (target_region == kOceanRegionId) {
        if (with_ship) board_own_ship(*this, *dst, *s);
        if (s->sea_chart_pin.active != 0) {
            const ActiveSeaChartPin& pin = s->sea_chart_pin;
            dst->set_player_chart_pin(player_id, true, pin.tier, pin.island_q, pin.island_r);
        }
    } else if (target_region == kHubRegionId && with_ship) {
        ensure_starter_harbor_ship(player_id, false);
    }
    rehire_mercenaries(*this, *dst, *s, carried.mercs);

    // 6. Standing in the target and the session.
    dst->set_player_stats(player_id, s->kills, s->deaths);
    dst->set_player_ping(player_id, s->ping_ms);
    dst->set_player_tomb_eligibility(player_id, s->vesk_backed && !s->warrior_key.empty());
    dst->set_player_guild(player_id, s->guild_id_hash, s->guild_tag);
    dst->guild_ranks[player_id] = s->guild_rank;
    // At sea the crates went aboard the ship above; elsewhere they stay in hand.
    if (target_region != kOceanRegionId) dst->set_player_plunder_crates(player_id, s->carried_plunder_crates);

    s->region_id = target_region;
    ++s->move_seq;
    s->entity_id = entity_id;
    s->last_input_seq = 0;
    s->inputs_this_tick = 0;
    s->tick_count = 0;
    s->silent_streak = 0;
    s->starved_hint = 0;
    s->stale_count = 0;
    s->stale_hint = 0;
    note_relic_pickups(*this, *s, source_id, source_arena, target_region, arena);

    RegionTransfer t;
    t.player_id = player_id;
    t.from_region = source_id;
    t.to_region = target_region;
    t.move_seq = s->move_seq;
    t.entity_id = entity_id;
    t.tuning = dst->tuning;
    t.tuning.arena = dst->arena;  // the Welcome names the region's own arena
    t.anatomy = dst->anatomy;
    t.procgen = dst->procgen_desc;
    transfers.push_back(t);
    return true;
}

bool RegionManager::embark_to_ocean(uint64_t player_id) {
    if (find_session(player_id) == nullptr) return false;
    transfer_player(player_id, kOceanRegionId, ArenaId::OpenOcean, "", false, Vec3{}, 0.0f, true);
    return player_region(player_id) == kOceanRegionId;
}

}  // namespace tw
