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
}  // namespace

uint32_t hub_tick(const RegionManager& hub) {
    const ArenaSim* region = hub.region_sim(1);
    return region ? region->tick : 0;
}

bool apply_admin(RegionManager& hub, uint64_t player, const AdminTuningMsg& msg, uint64_t& region_out) {
    const uint8_t action = static_cast<uint8_t>(msg.command % kAdminCommandCount);
    const uint8_t caps = hub.player_session_caps(player);
    region_out = hub.player_region(player);
    if (action == 7) return pull_blood_lever(hub, player, caps);
    if (action == 6) return choose_lift_depth(hub, player, caps, msg.param);
    const uint64_t region = hub.player_region(player);
    ArenaSim* sim = region != 0 ? hub.region_sim(region) : nullptr;
    if (sim == nullptr) return false;
    // Outside the local sandbox only a verified game master acts: gm:teleport
    // for the teleport, gm:world for everything else.
    const bool privileged = (caps & (action == 5 ? kCapGmTeleport : kCapGmWorld)) != 0;
    if (!hub.local_sandbox && !privileged) return false;
    sim->apply_admin(msg, player, privileged);
    region_out = region;
    return true;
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
