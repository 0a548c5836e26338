// The player's emote-wheel and shanty messages, passed on to the region
// simulation the player is in.
#include "server/hub/travel/region_manager.h"

namespace tw {

bool RegionManager::trigger_rattle_emote(uint64_t player_id, RattleEmoteKind kind) {
    ArenaSim* region = region_sim(player_region(player_id));
    return region != nullptr && region->trigger_rattle_emote(player_id, kind);
}

bool RegionManager::trigger_emote_bark(uint64_t player_id, const std::string& text) {
    ArenaSim* region = region_sim(player_region(player_id));
    return region != nullptr && region->trigger_emote_bark(player_id, text);
}

bool RegionManager::handle_shanty_action(uint64_t player_id, const ShantyActionMsg& msg) {
    ArenaSim* region = region_sim(player_region(player_id));
    return region != nullptr && region->handle_shanty_action(player_id, msg);
}

}  // namespace tw
