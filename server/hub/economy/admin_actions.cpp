// Admin tuning and the travel actions of the admin channel: who may send
// which action, the megadungeon lift and blood lever at the hub, the sandbox's
// sea scenes, and the hand-over of everything else to the player's region.
#include <algorithm>

#include "server/hub/travel/region_manager.h"
#include "shared/collision/whale_belly_layout.h"

namespace tw {

namespace {
constexpr uint64_t kHubRegion = 1;
// The lift's choices 1..9 and the depth each descends to.
constexpr uint8_t kLiftDepths[9] = {1, 1, 3, 1, 1, 6, 1, 1, 9};
// The foot of the lift in the hub, where a depth run returns (floor probed from y).
constexpr Vec3 kLiftReturnPos{-58.0f, 2.0f, 15.2f};
// Where a descent arrives in a depth region without a spawn point of its own.
constexpr Vec3 kDepthEntryPos{0.0f, 0.05f, 4.0f};

// The megadungeon machinery stands in the hub; a shattered combatant works none of it.
const CombatantState* machinery_user(RegionManager& hub, uint64_t player) {
    const RegionManager::PlayerSession* s = hub.find_session(player);
    if (s == nullptr || s->region_id != kHubRegion) return nullptr;
    const ArenaSim* sim = hub.region_sim(kHubRegion);
    const CombatantState* st = sim != nullptr ? sim->find_player_combatant(player) : nullptr;
    if (st == nullptr || st->phase == CombatPhase::Shattered) return nullptr;
    return st;
}

// Action 7, the blood lever: every player at the lever, a game master or the sandbox flips it.
bool pull_blood_lever(RegionManager& hub, uint64_t player, uint8_t caps) {
    const CombatantState* st = machinery_user(hub, player);
    if (st == nullptr) return false;
    if ((caps & kCapGmWorld) == 0 && !hub.local_sandbox &&
        !is_near_megadungeon_blood_lever(ArenaId::GraveyardHub, st->pos))
        return false;
    RegionManager::PlayerSession& s = *hub.find_session(player);
    s.blood_lever = s.blood_lever == 0 ? 1 : 0;
    return true;
}

// Where a descent to depth d goes: the shared region of the depth for a
// blood-lever run, else the region of a crewmate already on that depth, else a
// new depth region (`made`, so a descent that then fails can drop it again).
struct DepthRegion {
    uint64_t id = 0;
    ArenaId arena = ArenaId::DungeonEarth;
    bool cleared = false;
    bool made = false;
};

DepthRegion find_depth_region(RegionManager& hub, uint64_t player, const RegionManager::PlayerSession& s, uint8_t d) {
    if (s.blood_lever != 0) {
        auto it = hub.depth_regions.find(d);
        if (it != hub.depth_regions.end()) {
            if (const ArenaSim* r = hub.region_sim(it->second)) return {it->second, r->arena, r->living_bot_count() == 0};
        }
    } else if (auto crew = hub.player_crews.find(player); crew != hub.player_crews.end()) {
        auto group = hub.crews.find(crew->second);
        const std::vector<uint64_t> none;
        for (uint64_t mate : group != hub.crews.end() ? group->second.members : none) {
            const RegionManager::PlayerSession* m = mate != player ? hub.find_session(mate) : nullptr;
            if (m == nullptr) continue;
            const RegionManager::DungeonSatchel& sat = m->satchel;
            if (sat.active == 0 || sat.megadungeon == 0 || sat.blood_lever != 0 || sat.depth != d) continue;
            if (m->region_id == kHubRegion) continue;  // not gone down yet
            if (const ArenaSim* r = hub.region_sim(m->region_id)) return {m->region_id, r->arena, r->living_bot_count() == 0};
        }
    }
    DepthRegion out;
    out.id = hub.allocate_megadungeon_depth_region(d, out.arena, d);
    out.made = out.id != 0;
    return out;
}

// The run a descent starts: back to the foot of the lift in the hub when it ends.
RegionManager::DungeonSatchel depth_run_satchel(const RegionManager& hub, const RegionManager::PlayerSession& s,
                                                const DepthRegion& where, uint8_t d) {
    RegionManager::DungeonSatchel sat{};
    sat.active = 1;
    sat.megadungeon = 1;
    sat.raid = where.arena == ArenaId::RaidSanctum ? 1 : 0;
    sat.blood_lever = s.blood_lever;
    sat.depth = d;
    sat.entry_depth = d;
    sat.chamber = std::min<uint8_t>(d, 4);
    sat.cleared = where.cleared ? 1 : 0;
    sat.cleared_again = sat.cleared;
    sat.return_region = kHubRegion;
    sat.return_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    sat.has_return_pose = 1;
    const ArenaSim* home = hub.region_sim(kHubRegion);
    const float floor = home != nullptr ? home->eval_support_floor_y(kLiftReturnPos.x, kLiftReturnPos.y, kLiftReturnPos.z)
                                        : 0.0f;
    sat.return_pos = Vec3{kLiftReturnPos.x, floor + 0.08f, kLiftReturnPos.z};
    sat.return_yaw = kPi;
    return sat;
}

// Action 6, the lift: chooses the depth and, at the lift or for a game master,
// descends to it. A descent that cannot happen (no depth region, a full one)
// changes nothing: no depth recorded, no satchel, no region kept for it.
bool use_lift(RegionManager& hub, uint64_t player, uint8_t caps, uint8_t choice) {
    const CombatantState* st = machinery_user(hub, player);
    if (st == nullptr) return false;
    const bool teleport = (caps & kCapGmTeleport) != 0;
    const bool near = is_near_megadungeon_lift(ArenaId::GraveyardHub, st->pos);
    if (!teleport && !hub.local_sandbox && !near) return false;
    const uint8_t depth = choice >= 1 && choice <= 9 ? kLiftDepths[choice - 1] : 1;
    RegionManager::PlayerSession& s = *hub.find_session(player);
    if (!teleport && !hub.local_sandbox && s.megadungeon_max_depth < depth) return false;
    if (!teleport && !near) {
        s.megadungeon_depth = depth;
        return true;
    }
    const DepthRegion where = find_depth_region(hub, player, s, depth);
    ArenaSim* target = where.id != 0 ? hub.region_sim(where.id) : nullptr;
    if (target == nullptr) return false;
    const Vec3 entry = target->layout_active != 0 ? target->layout.spawn_pos : kDepthEntryPos;
    const RegionManager::DungeonSatchel run = depth_run_satchel(hub, s, where, depth);
    // A refused descent reclaims the depth region it made.
    if (!hub.transfer_player(player, where.id, where.arena, "", true, entry, 0.0f, false)) return false;
    RegionManager::PlayerSession& moved = *hub.find_session(player);
    moved.megadungeon_depth = depth;
    moved.satchel = run;
    if (where.made && moved.blood_lever != 0) hub.depth_regions[depth] = where.id;
    return true;
}

// Action 11 in the sandbox: the sea scenes play where they belong, so the
// player is first taken there (choice 1 the open ocean, 2 the whale belly).
// A move that does not happen leaves the scene unplayed. False for other choices.
bool stage_sea_scene(RegionManager& hub, uint64_t player, const AdminTuningMsg& msg, uint8_t caps,
                     uint64_t& region_out) {
    if (msg.param == 1) {
        if (hub.player_region(player) != kOceanRegionId && !hub.embark_to_ocean(player)) return false;
        region_out = kOceanRegionId;
        hub.region_sim(kOceanRegionId)->apply_admin(msg, player, (caps & kCapGmTeleport) != 0);
        return true;
    }
    hub.ensure_whale_belly_region();
    if (hub.player_region(player) != kWhaleBellyRegionId &&
        !hub.transfer_player(player, kWhaleBellyRegionId, ArenaId::WhaleBelly, "whale_belly", true,
                             kWhaleBellySpawnPos, 0.0f, false))
        return false;
    region_out = kWhaleBellyRegionId;
    hub.region_sim(kWhaleBellyRegionId)->apply_admin(msg, player, false);
    return true;
}

bool arena_refuses_admin(ArenaId a) {
    const uint8_t v = static_cast<uint8_t>(a);
    return (v >= 5 && v <= 8) || v == 11 || v == 12 || v == 13 || v == 15;
}

constexpr uint8_t kArenaCount = 16;
// Only these arenas may be loaded into the hub region by the tuning.
bool hub_may_load(uint8_t arena) { return arena <= 2 || arena == 10 || arena == 14; }

// The menagerie scene's pets and feed, for the player's vault.
void gift_menagerie_items(RegionManager& hub, uint64_t player, ArenaSim* sim) {
    RegionManager::PlayerSession* s = hub.find_session(player);
    if (s == nullptr) return;
    for (uint8_t k = 0; k < 6; ++k)
        hub.append_to_session_vault(*s, sim, InventoryItem{5, k, 0, 1, static_cast<uint16_t>(0xF051 + k), 0});
    hub.append_to_session_vault(*s, sim, InventoryItem{4, 14, 0, 12, 0xF03B, 0});
    hub.append_to_session_vault(*s, sim, InventoryItem{4, 15, 0, 6, 0xF03C, 0});
    s->vault_resend = true;
}

}  // namespace

uint32_t RegionManager::hub_tick() const {
    const ArenaSim* region = region_sim(kHubRegionId);
    return region ? region->tick : 0;
}

bool RegionManager::apply_admin(uint64_t player, const AdminTuningMsg& msg, uint64_t& region_out) {
    RegionManager& hub = *this;
    const uint8_t action = static_cast<uint8_t>(msg.command % kAdminCommandCount);
    const uint8_t caps = hub.player_session_caps(player);
    const bool teleport = (caps & kCapGmTeleport) != 0;
    const bool world = (caps & kCapGmWorld) != 0;
    region_out = hub.player_region(player);
    if (action == 7) return pull_blood_lever(hub, player, caps);
    if (action == 6) return use_lift(hub, player, caps, msg.param);
    if (action == 11 && hub.local_sandbox && (msg.param == 1 || msg.param == 2))
        return stage_sea_scene(hub, player, msg, caps, region_out);
    const uint64_t region = region_out;
    ArenaSim* sim = region != 0 ? hub.region_sim(region) : nullptr;
    if (sim == nullptr) return false;
    // Outside the local sandbox only a verified game master acts, and only on
    // the bots, the arena reset, the aggression switch and the ring law
    // (gm:world) or the teleport (gm:teleport).
    if (!hub.local_sandbox) {
        const bool world_action = action >= 1 && action <= 4 ? true : action == 8;
        if (!(action == 5 && teleport) && !(world_action && world)) return false;
    }
    // Dungeons, raids, fortresses, biome islands and the whale belly keep their
    // own arena and bots; teleports and the familiar still work there.
    if (action != 5 && action != 14 && !world && arena_refuses_admin(sim->arena)) return false;
    AdminTuningMsg copy = msg;
    const uint8_t wanted = static_cast<uint8_t>(copy.tuning.arena);
    if (action == 0 && wanted < kArenaCount && (region != kHubRegion || !hub_may_load(wanted)))
        copy.tuning.arena = sim->arena;
    sim->apply_admin(copy, player, teleport || world);
    if (hub.local_sandbox && action == 12 && msg.param == 2) gift_menagerie_items(hub, player, sim);
    return action == 0 || action == 3 || action == 5 || (action >= 9 && action <= 12);
}


}  // namespace tw
