// Interim: see interim_hub_services.h.
#include "server/main/interim_hub_services.h"

namespace tw::interim {

namespace {
constexpr uint8_t kCapGmTeleport = 2;
constexpr uint8_t kCapGmWorld = 8;
}  // namespace

uint32_t hub_tick(const RegionManager& hub) {
    const ArenaSim* region = hub.region_sim(1);
    return region ? region->tick : 0;
}

bool apply_admin(RegionManager& hub, uint64_t player, const AdminTuningMsg& msg, uint64_t& region_out) {
    const uint8_t action = static_cast<uint8_t>(msg.command % kAdminCommandCount);
    // Travel (descent and voyages) has no hub service yet.
    if (action == 6 || action == 7) return false;
    const uint64_t region = hub.player_region(player);
    ArenaSim* sim = region != 0 ? hub.region_sim(region) : nullptr;
    if (sim == nullptr) return false;
    // Outside the local sandbox only a verified game master acts: gm:teleport
    // for the teleport, gm:world for everything else.
    const uint8_t caps = hub.player_session_caps(player);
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
