// Interim: see interim_hub_services.h.
#include "server/main/interim_hub_services.h"

namespace tw::interim {

namespace {
constexpr uint8_t kCapGmTeleport = 2;
constexpr uint8_t kCapGmWorld = 8;
constexpr uint64_t kHubRegion = 1;
// The lift's choices 1..9 and the depth each descends to.
constexpr uint8_t kLiftDepths[9] = {1, 1, 3, 1, 1, 6, 1, 1, 9};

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

// Action 6, the lift: chooses the depth. The descent itself needs the hub's
// player transfer, which does not exist yet: a request that would travel is
// refused whole, one that may only choose records the depth.
bool choose_lift_depth(RegionManager& hub, uint64_t player, uint8_t caps, uint8_t choice) {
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
    return false;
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

uint32_t hub_tick(const RegionManager& hub) {
    const ArenaSim* region = hub.region_sim(1);
    return region ? region->tick : 0;
}

bool apply_admin(RegionManager& hub, uint64_t player, const AdminTuningMsg& msg, uint64_t& region_out) {
    const uint8_t action = static_cast<uint8_t>(msg.command % kAdminCommandCount);
    const uint8_t caps = hub.player_session_caps(player);
    const bool teleport = (caps & kCapGmTeleport) != 0;
    const bool world = (caps & kCapGmWorld) != 0;
    region_out = hub.player_region(player);
    if (action == 7) return pull_blood_lever(hub, player, caps);
    if (action == 6) return choose_lift_depth(hub, player, caps, msg.param);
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

std::vector<std::pair<uint64_t, VoiceFrameMsg>> route_voice_frame(RegionManager&, uint64_t, const VoiceFrameMsg&,
                                                                  uint64_t) {
    return {};
}

bool handle_crew_action(RegionManager&, uint64_t, const CrewActionMsg&, std::string&) { return false; }

uint32_t player_crew_id(const RegionManager& hub, uint64_t player) {
    auto it = hub.player_crews.find(player);
    return it == hub.player_crews.end() ? 0 : it->second;
}

}  // namespace tw::interim
