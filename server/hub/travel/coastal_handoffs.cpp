// Seamless coastal hand-offs: the open ocean and the coastal regions (the hub,
// the charted islands, the quest island, deeded landmasses) are separate
// simulations, yet a ship sails from one into the other without a loading
// step. Ships and swimmers that go far enough out of a coastal region are
// moved into the ocean; ships and swimmers that cross into the ring around a
// coastal region are moved in; swimmers and crews at the elder whale's open
// maw are swallowed. A ship travels as a whole record and is made again on
// the other side with its crew where they stood on deck.
//
// The bands form a hysteresis: out beyond 265 m from a region's origin, in
// only by crossing 235 m inwards, so a ship just handed out is not handed
// back on the next tick. A ship turned away is put back 1.5 m short of the
// limit it tried to cross with the crossing part of its velocity removed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "server/hub/islands/deeded_landmass.h"
#include "server/hub/travel/region_manager.h"
#include "shared/quests/quest_package.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr float kOutwardLimitM = 265.0f;
constexpr float kOutwardPutBackM = 263.5f;
constexpr float kInwardRingM = 235.0f;
constexpr float kInwardPutBackM = 236.5f;
constexpr float kOceanClampM = 12000.0f;
constexpr float kTickS = 1.0f / 60.0f;
constexpr Vec3 kMercenaryDeckPos{0.8f, 0.05f, -1.7f};
constexpr float kMawAheadM = 29.92f;
constexpr float kMawReachM = 12.5f;
constexpr float kMawDepthM = 6.5f;
constexpr float kMawOpenAtLeast = 0.5f;
constexpr float kTinyLength = 0.0001f;
constexpr uint64_t kQuestIslandRegion = kQuestIslandFirstId + 1;
constexpr uint32_t kQuestIslandGoal = 1;
constexpr uint64_t kSeaRingFirstRegion = 300016;
constexpr uint64_t kBiomeIslandFirstRegion = 300000;

float ch_planar(const Vec3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }
float ch_planar_to(const Vec3& p, const Vec3& c) {
    const float dx = p.x - c.x, dz = p.z - c.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool ch_coastal_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

bool ch_dead(const CombatantState& st) { return st.phase == CombatPhase::Shattered; }

// Whether any live human slot off a ship is not within the outward limit.
// A swimmer leaving the region is such a slot, so where none is the walk
// over the sessions would find no swimmer and is skipped; the test is the
// walk's own (a position that is not within the limit, NaN included).
bool ch_any_human_past_limit(const ArenaSim& region) {
    for (const ArenaSim::CombatantSlot& slot : region.slots) {
        const CombatantState& st = slot.state;
        if (slot.active != 1 || sf::is_ai(st) || ch_dead(st) || st.parent_ship_id != 0) continue;
        if (!(ch_planar(st.pos) <= kOutwardLimitM)) return true;
    }
    return false;
}

struct CrewEntry {
    uint64_t player = 0;
    Vec3 deck_pos{};
    Vec3 deck_vel{};
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool at_helm = false;
};

struct ShipHandoff {
    uint64_t region = 0;     // where the ship is now
    uint64_t target = 0;     // inward: where it goes
    ArenaId arena = ArenaId::OpenOcean;
    Vec3 centre{};
    ShipState ship{};
    std::vector<CrewEntry> crew;
};

struct SwimmerHandoff {
    uint64_t region = 0;
    uint64_t player = 0;
    uint64_t target = 0;
    ArenaId arena = ArenaId::OpenOcean;
    Vec3 centre{};
    Vec3 previous{};
    Vec3 pos{};              // where it arrives, in the destination's frame
    Vec3 vel{};
    float yaw = 0.0f;
    float pitch = 0.0f;
};

using CoastalTarget = RegionManager::CoastalTarget;

// The crew of a ship: the region's players aboard it and alive.
std::vector<CrewEntry> ch_crew_of(const RegionManager& hub, uint64_t region_id, const ArenaSim& region,
                                  const ShipState& ship) {
    std::vector<CrewEntry> crew;
    for (const auto& [player, s] : hub.sessions) {
        if (s.region_id != region_id) continue;
        const CombatantState* st = region.find_player_combatant(player);
        if (st == nullptr || ch_dead(*st) || st->parent_ship_id != ship.ship_id) continue;
        crew.push_back(CrewEntry{player, st->pos, st->vel, st->yaw, st->pitch,
                                 ship.helmsman_id != 0 && ship.helmsman_id == st->entity_id});
    }
    // Session map order is arbitrary; the crew moves in player order.
    std::sort(crew.begin(), crew.end(), [](const CrewEntry& a, const CrewEntry& b) { return a.player < b.player; });
    return crew;
}

// One for the player and one for each of its living mercenaries in its region.
int ch_room_needed(RegionManager& hub, uint64_t player) {
    const ArenaSim* region = hub.region_sim(hub.player_region(player));
    if (region == nullptr) return 1;
    return 1 + static_cast<int>(region->export_player_mercenaries(player, false).size());
}

int ch_room_needed(RegionManager& hub, const std::vector<CrewEntry>& crew) {
    int n = 0;
    for (const CrewEntry& c : crew) n += ch_room_needed(hub, c.player);
    return n;
}

bool ch_has_room(const ArenaSim* region, int needed) { return region != nullptr && region->free_slot_count() >= needed; }

// The crew and their mercenaries on the new ship's deck.
void ch_reattach(RegionManager& hub, uint64_t region_id, uint64_t ship_id, const std::vector<CrewEntry>& crew) {
    ArenaSim* region = hub.region_sim(region_id);
    if (region == nullptr) return;
    for (const CrewEntry& c : crew) {
        if (const CombatantState* st = region->find_player_combatant(c.player))
            region->set_combatant_ship_attachment(st->entity_id, ship_id, c.deck_pos, c.deck_vel, c.yaw, c.pitch,
                                                  c.at_helm);
        for (const ArenaSim::CombatantSlot& slot : region->slots) {
            if (slot.active != 1 || !sf::is_ai(slot.state) || sf::owner_player_id(slot.state) != c.player) continue;
            region->set_combatant_ship_attachment(slot.state.entity_id, ship_id, kMercenaryDeckPos, Vec3{}, 0.0f, 0.0f,
                                                  false);
        }
    }
}

// Puts a ship back at `radius` from `centre` along its bearing and removes the
// part of its planar velocity that points outward (sign +1) or inward (-1).
void ch_put_back(ArenaSim::ShipSlot& ship, const Vec3& centre, float radius, float sign) {
    ShipState& n = ship.net;
    float dx = n.pos.x - centre.x, dz = n.pos.z - centre.z;
    float len = std::sqrt(dx * dx + dz * dz);
    if (len <= kTinyLength) {
        if (sign > 0.0f) return;  // outward: no bearing, nothing to do
        dx = 0.0f;
        dz = 1.0f;
        len = 1.0f;
    }
    const float ux = dx / len, uz = dz / len;
    n.pos.x = centre.x + ux * radius;
    n.pos.z = centre.z + uz * radius;
    const float along = n.vel.x * ux + n.vel.z * uz;
    if (along * sign > 0.0f) {
        n.vel.x -= along * ux;
        n.vel.z -= along * uz;
    }
}

ArenaSim::ShipSlot* ch_find_ship(ArenaSim* region, uint64_t ship_id) {
    return region != nullptr ? region->find_ship(ship_id) : nullptr;
}

// Every crew member's own region is now `dest`.
bool ch_all_arrived(const RegionManager& hub, const std::vector<CrewEntry>& crew, uint64_t dest) {
    for (const CrewEntry& c : crew)
        if (hub.player_region(c.player) != dest) return false;
    return true;
}

void ch_set_motion(RegionManager& hub, uint64_t player, const Vec3& vel, float pitch) {
    ArenaSim* region = hub.region_sim(hub.player_region(player));
    if (CombatantState* st = region != nullptr ? region->find_player_combatant_mut(player) : nullptr) {
        st->vel = vel;
        st->pitch = pitch;
    }
}

bool ch_quest_island_listed(const RegionManager& hub) {
    if (hub.region_sim(kQuestIslandRegion) != nullptr) return true;
    const QuestIslandSpec& spec = weavers_crag_quest_package().island;
    for (const auto& [player, s] : hub.sessions) {
        for (const goals::ActiveGoalState& g : s.goal_tracker.goals) {
            if (g.id == kQuestIslandGoal && g.status == goals::kStatusActive && g.step != 0) return true;
        }
        const RegionManager::ActiveSeaChartPin& pin = s.sea_chart_pin;
        if (pin.active != 0 && pin.island_q == spec.chart_q && pin.island_r == spec.chart_r) return true;
    }
    return false;
}

void ch_build_targets(const RegionManager& hub, std::vector<CoastalTarget>& out) {
    out.clear();
    out.push_back({kHubRegionId, ArenaId::GraveyardHub, Vec3{}});
    const ChartedSeaIslands islands = charted_sea_islands(kChartedSeaSeed);
    for (size_t i = 0; i < islands.size(); ++i) {
        const uint64_t id = i < 4 ? 300001 + i : kSeaRingFirstRegion + i;
        out.push_back({id, ArenaId::BiomeIsland, islands[i].pos});
    }
    if (ch_quest_island_listed(hub)) {
        const QuestIslandSpec& spec = weavers_crag_quest_package().island;
        out.push_back({kQuestIslandRegion, ArenaId::BiomeIsland, seachart_island_pos(spec.chart_q, spec.chart_r)});
    }
    for (const RegionManager::DeededLandmassEntry& d : hub.deeded_landmasses) {
        if (d.region_id == 0) continue;
        out.push_back({d.region_id, d.fortress != 0 ? ArenaId::GuildFortress : ArenaId::PersonalIsland,
                       hub::parcel_center(d.q, d.r)});
    }
}

// The first target whose ring the move from `prev` to `now` crossed inwards, or null.
const CoastalTarget* ch_crossed(const std::vector<CoastalTarget>& targets, const Vec3& prev, const Vec3& now) {
    for (const CoastalTarget& t : targets) {
        if (ch_planar_to(prev, t.centre) >= kInwardRingM && ch_planar_to(now, t.centre) < kInwardRingM) return &t;
    }
    return nullptr;
}

}  // namespace

// The inward target region, made when missing.
ArenaSim* RegionManager::ensure_coastal_target(uint64_t id, ArenaId arena) {
    if (id == kHubRegionId) return region_sim(kHubRegionId);
    if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) {
        ArenaSim& r = ensure_deeded_landmass_region(id);
        (void)r;
        return region_sim(id);
    }
    if (id < kSeaRingFirstRegion)
        return &ensure_biome_island_region(static_cast<IslandBiome>((id - kBiomeIslandFirstRegion) % 5));
    if (id < kQuestIslandFirstId) return &ensure_sea_ring_island_region(id - kSeaRingFirstRegion);
    return &ensure_quest_island_region(static_cast<uint32_t>(id - kQuestIslandFirstId));
}

std::vector<uint64_t>& RegionManager::ocean_players_sorted() {
    coastal_players_.clear();
    for (const auto& [player, s] : sessions)
        if (s.region_id == kOceanRegionId) coastal_players_.push_back(player);
    std::sort(coastal_players_.begin(), coastal_players_.end());
    return coastal_players_;
}

void RegionManager::step_seamless_coastal_handoffs() {
    step_coastal_outward();
    if (region_sim(kOceanRegionId) == nullptr) {
        coastal_ship_positions.clear();
        coastal_swimmer_positions.clear();
        return;
    }
    step_coastal_inward();
    step_whale_maw();
}

void RegionManager::step_coastal_outward() {
    std::vector<ShipHandoff> ships_out;
    std::vector<SwimmerHandoff> swimmers_out;
    for (const auto& [region_id, sim] : regions) {
        if (region_id == kOceanRegionId || !ch_coastal_arena(sim->arena)) continue;
        Vec3 centre{};
        if (!lookup_coastal_region_ocean_center(region_id, centre)) continue;
        // 1. Ships past the limit with a living crew. A ship nobody has taken the
        // helm of has no owner and could not be taken out of its region after
        // the move, so it stays.
        for (const ArenaSim::ShipSlot& ship : sim->ships) {
            if ((ship.net.flags & shipf::kFlagSinking) != 0 || ship.net.owner_id == 0) continue;
            if (ch_planar(ship.net.pos) <= kOutwardLimitM) continue;
            std::vector<CrewEntry> crew = ch_crew_of(*this, region_id, *sim, ship.net);
            if (crew.empty()) continue;
            ships_out.push_back(ShipHandoff{region_id, kOceanRegionId, ArenaId::OpenOcean, centre, ship.net, std::move(crew)});
        }
        // 2. Swimmers past the limit.
        if (!ch_any_human_past_limit(*sim)) continue;
        for (const auto& [player, s] : sessions) {
            if (s.region_id != region_id) continue;
            const CombatantState* st = sim->find_player_combatant(player);
            if (st == nullptr || ch_dead(*st) || st->parent_ship_id != 0 || ch_planar(st->pos) <= kOutwardLimitM) continue;
            SwimmerHandoff h;
            h.region = region_id;
            h.player = player;
            h.centre = centre;
            h.pos = Vec3{std::clamp(st->pos.x + centre.x, -kOceanClampM, kOceanClampM), st->pos.y,
                         std::clamp(st->pos.z + centre.z, -kOceanClampM, kOceanClampM)};
            h.vel = st->vel;
            h.yaw = st->yaw;
            h.pitch = st->pitch;
            swimmers_out.push_back(h);
        }
    }
    if (ships_out.empty() && swimmers_out.empty()) return;
    ensure_ocean_region();
    bool from_instance = false;
    // 3. Ships first.
    for (ShipHandoff& h : ships_out) {
        const ArenaSim* ocean = region_sim(kOceanRegionId);
        if (!ch_has_room(ocean, ch_room_needed(*this, h.crew))) {
            if (ArenaSim::ShipSlot* ship = ch_find_ship(region_sim(h.region), h.ship.ship_id))
                ch_put_back(*ship, Vec3{}, kOutwardPutBackM, 1.0f);
            continue;
        }
        const uint64_t owner = h.ship.owner_id;
        region_sim(kOceanRegionId)->remove_player_ship(owner);
        h.ship.pos.x = std::clamp(h.ship.pos.x + h.centre.x, -kOceanClampM, kOceanClampM);
        h.ship.pos.z = std::clamp(h.ship.pos.z + h.centre.z, -kOceanClampM, kOceanClampM);
        for (const CrewEntry& c : h.crew) {
            transfer_player(c.player, kOceanRegionId, ArenaId::OpenOcean, "", true, kShipDeckSpawnPos, 0.0f, false);
            PlayerSession* s = find_session(c.player);
            if (s != nullptr && s->region_id == kOceanRegionId) s->satchel = DungeonSatchel{};
        }
        if (!ch_all_arrived(*this, h.crew, kOceanRegionId)) continue;  // the ship stays where it was
        if (ArenaSim* from = region_sim(h.region)) from->remove_player_ship(owner);
        ArenaSim* ocean_now = region_sim(kOceanRegionId);
        const uint64_t id = ocean_now->import_ship_state(h.ship);
        coastal_ship_positions[id] = h.ship.pos;
        ch_reattach(*this, kOceanRegionId, id, h.crew);
        from_instance = from_instance || h.region >= kQuestIslandFirstId;
    }
    // 4. Then swimmers.
    for (const SwimmerHandoff& h : swimmers_out) {
        if (!ch_has_room(region_sim(kOceanRegionId), ch_room_needed(*this, h.player))) continue;
        transfer_player(h.player, kOceanRegionId, ArenaId::OpenOcean, "", true, h.pos, h.yaw, false);
        if (player_region(h.player) != kOceanRegionId) continue;
        if (PlayerSession* s = find_session(h.player)) s->satchel = DungeonSatchel{};
        coastal_swimmer_positions[h.player] = h.pos;
        ch_set_motion(*this, h.player, h.vel, h.pitch);
        from_instance = from_instance || h.region >= kQuestIslandFirstId;
    }
    // 5. An island instance left behind empty goes.
    if (from_instance) reclaim_empty_crypts();
}

void RegionManager::step_coastal_inward() {
    ArenaSim* ocean = region_sim(kOceanRegionId);
    // 1. Forget ships and swimmers that are gone from the ocean.
    for (auto it = coastal_ship_positions.begin(); it != coastal_ship_positions.end();) {
        const ArenaSim::ShipSlot* ship = ocean->find_ship(it->first);
        if (ship == nullptr || (ship->net.flags & shipf::kFlagSinking) != 0) it = coastal_ship_positions.erase(it);
        else ++it;
    }
    for (auto it = coastal_swimmer_positions.begin(); it != coastal_swimmer_positions.end();) {
        const PlayerSession* s = find_session(it->first);
        if (s == nullptr || s->region_id != kOceanRegionId) it = coastal_swimmer_positions.erase(it);
        else ++it;
    }
    // 2. Where a ship may come ashore.
    std::vector<CoastalTarget>& targets = coastal_targets_;
    ch_build_targets(*this, targets);
    // 3. Ships that crossed a ring this tick.
    std::vector<ShipHandoff> ships_in;
    for (const ArenaSim::ShipSlot& ship : ocean->ships) {
        if ((ship.net.flags & shipf::kFlagSinking) != 0) continue;
        const Vec3 now = ship.net.pos;
        auto entry = coastal_ship_positions.find(ship.net.ship_id);
        if (ship.net.sail_state == shipf::kSailWindWarp) {
            coastal_ship_positions[ship.net.ship_id] = now;
            continue;
        }
        const Vec3 prev = entry != coastal_ship_positions.end() ? entry->second : now - ship.net.vel * kTickS;
        coastal_ship_positions[ship.net.ship_id] = now;
        const CoastalTarget* t = ch_crossed(targets, prev, now);
        if (t == nullptr || ship.net.owner_id == 0) continue;
        std::vector<CrewEntry> crew = ch_crew_of(*this, kOceanRegionId, *ocean, ship.net);
        if (crew.empty()) continue;
        ships_in.push_back(ShipHandoff{kOceanRegionId, t->region, t->arena, t->centre, ship.net, std::move(crew)});
    }
    // 4. Their hand-offs, in order.
    for (ShipHandoff& h : ships_in) {
        ArenaSim* target = ensure_coastal_target(h.target, h.arena);
        const uint64_t target_id = h.target;
        if (!ch_has_room(target, ch_room_needed(*this, h.crew))) {
            if (ArenaSim::ShipSlot* ship = ch_find_ship(region_sim(kOceanRegionId), h.ship.ship_id)) {
                ch_put_back(*ship, h.centre, kInwardPutBackM, -1.0f);
                coastal_ship_positions[ship->net.ship_id] = ship->net.pos;
            }
            continue;
        }
        const uint64_t owner = h.ship.owner_id;
        target->remove_player_ship(owner);
        const uint64_t ocean_ship = h.ship.ship_id;
        h.ship.pos.x -= h.centre.x;
        h.ship.pos.z -= h.centre.z;
        for (const CrewEntry& c : h.crew) {
            transfer_player(c.player, target_id, h.arena, "", true, kShipDeckSpawnPos, 0.0f, false);
            PlayerSession* s = find_session(c.player);
            if (c.player == owner && s != nullptr && s->region_id == target_id) {
                // The ship carries its cargo ashore itself.
                s->stored_crates = 0;
                s->stored_special_crates = 0;
                s->stored_ship_flag = false;
            }
        }
        if (!ch_all_arrived(*this, h.crew, target_id)) continue;  // the ship stays at sea
        region_sim(kOceanRegionId)->remove_player_ship(owner);
        coastal_ship_positions.erase(ocean_ship);
        ArenaSim* there = region_sim(target_id);
        if (there == nullptr) continue;
        const uint64_t id = there->import_ship_state(h.ship);
        ch_reattach(*this, target_id, id, h.crew);
    }
    // 5. Swimmers that crossed a ring, in player order.
    ocean = region_sim(kOceanRegionId);
    if (ocean == nullptr) return;
    std::vector<SwimmerHandoff> swimmers_in;
    std::vector<uint64_t>& players = ocean_players_sorted();
    for (uint64_t player : players) {
        const CombatantState* st = ocean->find_player_combatant(player);
        if (st == nullptr || ch_dead(*st) || st->parent_ship_id != 0) continue;
        const Vec3 now = st->pos;
        auto entry = coastal_swimmer_positions.find(player);
        const Vec3 prev = entry != coastal_swimmer_positions.end() ? entry->second : now - st->vel * kTickS;
        coastal_swimmer_positions[player] = now;
        const CoastalTarget* t = ch_crossed(targets, prev, now);
        if (t == nullptr) continue;
        SwimmerHandoff h;
        h.region = kOceanRegionId;
        h.player = player;
        h.target = t->region;
        h.arena = t->arena;
        h.centre = t->centre;
        h.previous = prev;
        h.pos = Vec3{now.x - t->centre.x, now.y, now.z - t->centre.z};
        h.vel = st->vel;
        h.yaw = st->yaw;
        h.pitch = st->pitch;
        swimmers_in.push_back(h);
    }
    // 6. Their hand-offs; one turned away crosses again on the next tick.
    for (const SwimmerHandoff& h : swimmers_in) {
        ArenaSim* target = ensure_coastal_target(h.target, h.arena);
        if (ch_has_room(target, ch_room_needed(*this, h.player)))
            transfer_player(h.player, h.target, h.arena, "", true, h.pos, h.yaw, false);
        if (player_region(h.player) == h.target) {
            coastal_swimmer_positions.erase(h.player);
            ch_set_motion(*this, h.player, h.vel, h.pitch);
        } else {
            coastal_swimmer_positions[h.player] = h.previous;
        }
    }
}

void RegionManager::step_whale_maw() {
    const ArenaSim* ocean = region_sim(kOceanRegionId);
    if (ocean == nullptr) return;
    const ElderWhaleOceanSim& w = ocean->elder_whale;
    if (w.state == 0 || !(w.gape >= kMawOpenAtLeast)) return;
    const float mx = w.position.x - kMawAheadM * std::sin(w.heading);
    const float mz = w.position.z - kMawAheadM * std::cos(w.heading);
    const Vec3 maw{mx, 0.0f, mz};
    auto at_maw = [&](const Vec3& p) { return ch_planar_to(p, maw) <= kMawReachM && std::fabs(p.y) <= kMawDepthM; };
    const std::vector<uint64_t>& players = ocean_players_sorted();
    std::vector<uint64_t> swallowed;
    // 2. Crews of ships at the maw.
    for (const ArenaSim::ShipSlot& ship : ocean->ships) {
        if ((ship.net.flags & shipf::kFlagSinking) != 0 || !at_maw(ship.net.pos)) continue;
        for (uint64_t player : players) {
            const CombatantState* st = ocean->find_player_combatant(player);
            if (st != nullptr && !ch_dead(*st) && st->parent_ship_id == ship.net.ship_id) swallowed.push_back(player);
        }
    }
    // 3. Swimmers at the maw.
    for (uint64_t player : players) {
        const CombatantState* st = ocean->find_player_combatant(player);
        if (st == nullptr || ch_dead(*st) || st->parent_ship_id != 0 || !at_maw(st->pos)) continue;
        if (std::find(swallowed.begin(), swallowed.end(), player) == swallowed.end()) swallowed.push_back(player);
    }
    // 4. Into the belly.
    for (uint64_t player : swallowed) enter_elder_whale_maw(player);
}

}  // namespace tw
