#pragma once
// Every message a client sends, decoded and handed to the hub operation of
// its kind, or refused with a named reason. What the program must send back
// (a new welcome, a crew reply, a tuning broadcast, voice relays) is returned
// for the transports to deliver; nothing here touches a socket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/main/input_pacer.h"
#include "server/main/message_refusals.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/wire.h"

namespace tw {

// What one dispatched message asks the program to send.
struct DispatchReplies {
    struct RegionBroadcast {
        uint64_t region_id = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> to_player;   // reliable, to one player
    std::vector<RegionBroadcast> to_region;                            // reliable, to a region's players
    std::vector<std::pair<uint64_t, VoiceFrameMsg>> voice;              // unreliable relays
    std::string log_line;                                               // printed and flushed when not empty
    // When set, a client input waits here for its tick (input_pacer.h)
    // instead of reaching the hub at once.
    InputPacer* input_pacer = nullptr;
};

// Decodes one message from an admitted client and performs it.
DispatchResult dispatch_client_message(RegionManager& hub, uint64_t player_id, const uint8_t* data, size_t len,
                                       uint16_t rtt_ms, uint64_t now_ms, DispatchReplies& out);

}  // namespace tw
