#pragma once
// Interim: the voice relay the server program calls that the region hub does
// not have yet. Nobody hears a voice frame until the voice relay arrives.
#include <cstdint>
#include <utility>
#include <vector>

#include "server/hub/region_manager.h"
#include "shared/protocol/social_messages.h"

namespace tw::interim {

std::vector<std::pair<uint64_t, VoiceFrameMsg>> route_voice_frame(RegionManager& hub, uint64_t speaker,
                                                                  const VoiceFrameMsg& frame, uint64_t now_ms);

}  // namespace tw::interim
