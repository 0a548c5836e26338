// Landing from the sea: island ruins reached with a pinned chart, and the
// ocean's checks of the session walk that start a pinned delve or raid, or
// the sky-beacon raid, when the player's ship arrives.
#include <algorithm>
#include <cmath>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "shared/collision/whale_belly_layout.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr float kArrivalM = 18.0f;       // a ship this close to the chart's island arrives

// Drops the chart id and expiry along with the rest of the pin, so nothing of the old chart
// carries over.
void clear_pin(RegionManager::ActiveSeaChartPin& pin) {
    pin = RegionManager::ActiveSeaChartPin{};
    pin.max_players = 20;
}

constexpr float kMawReach = 29.92f;     // the maw lies this far ahead of the whale
constexpr float kMawReturnOffset = 28.0f;
constexpr float kBellySpacing = 1.15f;

}  // namespace

// Biome 0 has a fixed landing spot. The others land 2.4 short of whichever trail end has the
// larger z: ends at -40 and 30 give 27.6.
Vec3 landing_spawn(const ArenaSim& island) {
    const uint8_t biome = static_cast<uint8_t>(island.active_island_biome()) % 5;
    if (biome == 0) return Vec3{0.0f, 0.13f, -42.9f};
    const IslandBiomeConfig& c = island_biome_config(static_cast<IslandBiome>(biome));
    return Vec3{0.0f, 0.73f, std::max(c.trail_start_z, c.trail_end_z) - 2.4f};
}

// The range is checked while the number is still signed, since a negative one would turn huge in
// the cast. Success is judged by where the player stands after the transfer.
bool RegionManager::disembark_to_biome_island(uint64_t player_id, int island) {
    if (find_session(player_id) == nullptr || island < 0 || island >= 6) return false;
    const uint64_t ring = static_cast<uint64_t>(island);
    const Vec3 spawn = landing_spawn(ensure_sea_ring_island_region(ring));
    const uint64_t target = sea_ring_region_id(ring);
    transfer_player(player_id, target, ArenaId::BiomeIsland, "", true, spawn, 0.0f, true);
    return player_region(player_id) == target;
}

bool RegionManager::enter_elder_whale_maw(uint64_t player_id) {
    PlayerSession* s = find_session(player_id);
    ArenaSim* ocean = region_sim(kOceanRegionId);
    if (s == nullptr || ocean == nullptr || s->region_id != kOceanRegionId) return false;
    const ElderWhaleOceanSim& w = ocean->elder_whale;
    // At heading 0 the maw lies towards negative z from the whale's position, at the height of its
    // gape.
    const Vec3 maw{w.position.x - kMawReach * std::sin(w.heading), w.gape,
                   w.position.z - kMawReach * std::cos(w.heading)};
    // Used as the way back only when the player has no combatant on the ocean; otherwise the
    // player's own position replaces it.
    Vec3 back{maw.x + kMawReturnOffset, 0.0f, maw.z + kMawReturnOffset};
    uint64_t ship_id = 0;
    if (const CombatantState* st = ocean->find_player_combatant(player_id)) {
        const Vec3 at = ocean->combatant_world_pos(*st);
        back = Vec3{at.x + kMawReturnOffset, 0.0f, at.z + kMawReturnOffset};
        // The ship the player stands on is staged clear of the maw, and the
        // way back becomes its starboard side.
        if (st->parent_ship_id != 0 && ocean->stage_ship_clear_of_whale_maw(st->parent_ship_id, maw, &back))
            ship_id = st->parent_ship_id;
    }
    ensure_whale_belly_region();
    // Spreads arrivals over five places by player id, from -2.3 to 2.3 across: id 7 lands at 0 and
    // id 9 at 2.3.
    const Vec3 spawn{(static_cast<float>(player_id % 5) - 2.0f) * kBellySpacing, kWhaleBellySpawnPos.y,
                     kWhaleBellySpawnPos.z};
    transfer_player(player_id, kWhaleBellyRegionId, ArenaId::WhaleBelly, "whale_belly", true, spawn, 0.0f, false);
    if (player_region(player_id) != kWhaleBellyRegionId) return false;
    // The way back is remembered only for a player who is in the belly.
    whale_maw_returns[player_id] = back;
    // Stays 0 when the player stood on no ship or the ship could not be staged.
    whale_maw_ships[player_id] = ship_id;
    RegionEvent e{};
    e.region_id = kWhaleBellyRegionId;
    e.event.kind = CombatEventKind::LeviathanSwallow;
    e.event.pos = kWhaleBellySpawnPos;
    e.event.value = 1.0f;
    e.event.text = "SWALLOWED BY ELDER LEVIATHAN";
    events.push_back(std::move(e));
    return true;
}

// Starts a delve on the ruins of a charted island. The session's satchel is replaced before the
// transfer and put back if the player does not arrive.
bool RegionManager::disembark_to_island_ruins(uint64_t player, uint8_t ring, uint8_t tier, int32_t q, int32_t r,
                                              const std::string& seed_text) {
    PlayerSession* s = find_session(player);
    if (s == nullptr) return false;
    const uint64_t id = island_ruins_region_id(q, r, ring, tier, seed_text);
    if (id == 0) return false;
    coastal_ocean_centers[id] = seachart_island_pos(q, r);
    ArenaSim& island = ensure_island_ruins_region(id, ring, tier, q, r, seed_text);
    request_tomb_lookup(id, q, r, seed_text);
    IslandEncounterState& enc = island_encounters[id];
    const bool keyed = s->vesk_backed && !s->warrior_key.empty();
    // Claims are looked up by verified warrior where there is one, else by player id. The prefixes
    // keep a warrior key from matching a player number.
    const std::string who = keyed ? "w:" + s->warrior_key : "p:" + std::to_string(player);
    // The ruins count as cleared if the encounter says so, no bots are left alive, or this player
    // has already claimed them. The run then starts as cleared, with the shortcut open.
    const bool cleared = enc.cleared != 0 || island.living_bot_count() == 0 || enc.claimed.count(who) != 0;
    // The run begins only once the player stands on the ruins.
    const DungeonSatchel before = s->satchel;
    const DungeonSatchel saved = s->saved_satchel;
    const bool saved_present = s->satchel_saved;
    DungeonSatchel sat{};
    sat.active = 1;
    sat.island_ruins = 1;
    sat.cleared = sat.cleared_again = cleared ? 1 : 0;
    sat.chamber = 1;
    sat.tier = static_cast<uint8_t>(tier % 4);
    sat.return_region = kOceanRegionId;
    sat.return_arena = static_cast<uint8_t>(ArenaId::OpenOcean);
    s->satchel = sat;
    s->saved_satchel = DungeonSatchel{};
    s->satchel_saved = false;
    if (cleared) island.set_shortcut_unlocked(true);
    transfer_player(player, id, ArenaId::BiomeIsland, "", true, landing_spawn(island), 0.0f, true);
    // Looked up afresh, since the session may have changed or gone during the transfer.
    s = find_session(player);
    if (s == nullptr) return false;
    if (s->region_id != id) {
        s->satchel = before;
        s->saved_satchel = saved;
        s->satchel_saved = saved_present;
        return false;
    }
    LootNoticeMsg n{};
    n.region_id = id;
    n.chamber = 1;
    loot_notices.push_back(PlayerLootNotice{player, n});
    return true;
}

// Handles an active pin first, and each path through that block returns, so the sky beacon is
// considered only for a player without a pin.
bool RegionManager::walk_ocean_checks(uint64_t player_id, PlayerSession& s, ArenaSim& ocean, long long now) {
    ActiveSeaChartPin& pin = s.sea_chart_pin;
    const ArenaSim::ShipSlot* ship = ocean.find_player_ship(player_id);
    const bool may_land = ship != nullptr && ship->net.sail_state != kWindWarpSail;
    if (pin.active != 0) {
        // An expiry of 0 or less means the pin does not lapse. Otherwise it ends at the very
        // second given.
        const bool lapsed = pin.expires_at > 0 && now >= pin.expires_at;
        const bool spent = !pin.chart_id.empty() && used_chart_ids.count(pin.chart_id) != 0;
        if (lapsed || spent) {
            clear_pin(pin);
            ocean.set_player_chart_pin(player_id, false, 0, 0, 0);
            return true;
        }
        const Vec3 at = seachart_island_pos(pin.island_q, pin.island_r);
        // may_land is tested first because it also guards against a missing ship. A ship 10 m off
        // in x and 14 m in z is about 17.2 m away and arrives.
        if (!may_land || std::hypot(ship->net.pos.x - at.x, ship->net.pos.z - at.z) > kArrivalM) return true;
        // A copy, because pin refers into the session, which the landing may change, and the
        // chart's values are still needed afterwards.
        const ActiveSeaChartPin chart = pin;
        bool ok;
        if (chart.raid != 0) {
            // The guild named on the chart comes before the player's own. A hash of 0 or 1 becomes
            // 1, so a chart that names a guild never passes on a zero.
            uint32_t guild = chart.guild_id.empty() ? s.guild_id_hash : fnv1a32(chart.guild_id);
            if (!chart.guild_id.empty() && guild <= 1) guild = 1;
            ok = disembark_to_raid_sanctum(player_id, static_cast<uint8_t>(chart.tier + 1), chart.tier, chart.island_q,
                                           chart.island_r, chart.unlock_seed,
                                           static_cast<RaidBossKind>(chart.boss_kind % 3), chart.max_players, true,
                                           s.warrior_key, guild, chart.chart_id);
        } else {
            ok = disembark_to_island_ruins(player_id, static_cast<uint8_t>(chart.tier + 1), chart.tier, chart.island_q,
                                           chart.island_r, chart.unlock_seed);
        }
        PlayerSession* me = find_session(player_id);
        if (me == nullptr) return true;
        // A chart is spent only on a successful landing. Its id is then marked used, other
        // sessions pinned to the same id lose their pin, and one matching held chart is removed.
        if (ok) {
            if (!chart.chart_id.empty()) {
                used_chart_ids.insert(chart.chart_id);
                for (auto& [other, os] : sessions) {
                    if (other == player_id || os.sea_chart_pin.active == 0 || os.sea_chart_pin.chart_id != chart.chart_id)
                        continue;
                    clear_pin(os.sea_chart_pin);
                    ocean.set_player_chart_pin(other, false, 0, 0, 0);
                }
            }
            auto held = std::find_if(me->held_charts.begin(), me->held_charts.end(), [&](const ActiveSeaChartPin& h) {
                return h.tier == chart.tier && h.island_q == chart.island_q && h.island_r == chart.island_r &&
                       h.unlock_seed == chart.unlock_seed;
            });
            if (held != me->held_charts.end()) me->held_charts.erase(held);
        }
        // The pin goes even when the landing failed, so it is not tried again on the next check.
        // The held chart is still there to be pinned anew.
        clear_pin(me->sea_chart_pin);
        ocean.set_player_chart_pin(player_id, false, 0, 0, 0);
        return true;
    }
    if (sky_beacon.active != 0 && may_land) {
        const Vec3 at = seachart_island_pos(sky_beacon.q, sky_beacon.r);
        if (std::hypot(ship->net.pos.x - at.x, ship->net.pos.z - at.z) <= kArrivalM) disembark_to_sky_beacon(player_id);
    }
    return true;
}

}  // namespace tw
