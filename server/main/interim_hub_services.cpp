// Interim: see interim_hub_services.h.
#include "server/main/interim_hub_services.h"

namespace tw::interim {

uint32_t hub_tick(const RegionManager& hub) {
    const ArenaSim* region = hub.region_sim(1);
    return region ? region->tick : 0;
}

bool apply_admin(RegionManager&, uint64_t, const AdminTuningMsg&, uint64_t&) { return false; }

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
