#pragma once
// Interim: the hub operations the server program calls that the region hub
// does not have yet (admin routing and its travel, voice relay, crews, and the remaining
// client message kinds: equipment, chat, quests, loot, trade, islands, ...).
// Each declines or ignores, so a client's message of those kinds changes
// nothing until its subsystem arrives.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/region_manager.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/social_messages.h"

namespace tw::interim {

// The hub region's tick counter; 0 while that region does not exist.
uint32_t hub_tick(const RegionManager& hub);
// Applies an admin message to the sender's own region: in local sandbox mode,
// or for a sender whose verified ticket grants the game-master capability.
// The megadungeon machinery: the blood lever flips the player's lever flag;
// the lift chooses a depth and, at the lift or for a game master, descends to
// it (a crewmate's depth region, or the shared one after the blood lever).
// In the sandbox the sea scenes first take the player to the ocean or into
// the whale belly. `region_out` names the region the tuning answer is for.
bool apply_admin(RegionManager& hub, uint64_t player, const AdminTuningMsg& msg, uint64_t& region_out);
// No listeners yet: nobody hears a voice frame.
std::vector<std::pair<uint64_t, VoiceFrameMsg>> route_voice_frame(RegionManager& hub, uint64_t speaker,
                                                                  const VoiceFrameMsg& frame, uint64_t now_ms);
bool handle_crew_action(RegionManager& hub, uint64_t player, const CrewActionMsg& msg, std::string& reply);
uint32_t player_crew_id(const RegionManager& hub, uint64_t player);

// The remaining kinds are accepted and ignored.
template <typename Msg>
void act_on(RegionManager&, uint64_t, const Msg&) {}

}  // namespace tw::interim
