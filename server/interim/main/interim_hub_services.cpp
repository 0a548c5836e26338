// Interim: see interim_hub_services.h.
#include "server/interim/main/interim_hub_services.h"

#include <algorithm>

#include "shared/collision/whale_belly_layout.h"

namespace tw::interim {

// Reads none of its four arguments and returns no pairs, so a caller looping over the result has
// nothing to send.
std::vector<std::pair<uint64_t, VoiceFrameMsg>> route_voice_frame(RegionManager&, uint64_t, const VoiceFrameMsg&,
                                                                  uint64_t) {
    return {};
}

}  // namespace tw::interim
