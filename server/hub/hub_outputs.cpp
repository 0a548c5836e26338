// The hub's output queues: each drain hands its whole list over and leaves
// the member empty (a move; entries keep their order).
#include <utility>

#include "server/hub/travel/region_manager.h"
#include "shared/base/utf8_text.h"

namespace tw {

std::vector<RegionEvent> RegionManager::drain_events() { return std::exchange(events, {}); }
std::vector<RegionTransfer> RegionManager::drain_transfers() { return std::exchange(transfers, {}); }
std::vector<RegionManager::PlayerPrivateEvent> RegionManager::drain_private_events() {
    return std::exchange(private_events, {});
}
// Whatever put a line into the queue (a player, another instance, a model's
// reply, a backend text), every text leaves as well-formed UTF-8 without
// bidirectional controls.
std::vector<RegionManager::PlayerChatRelay> RegionManager::drain_chat_relays() {
    for (PlayerChatRelay& c : chat_relays) {
        utf8_scrub_in_place(c.relay.sender_name);
        utf8_scrub_in_place(c.relay.sender_tag);
        utf8_scrub_in_place(c.relay.text);
    }
    return std::exchange(chat_relays, {});
}
std::vector<RegionManager::PlayerQuestSync> RegionManager::drain_quest_syncs() { return std::exchange(quest_syncs, {}); }
std::vector<RegionManager::PlayerLootNotice> RegionManager::drain_loot_notices() { return std::exchange(loot_notices, {}); }

}  // namespace tw
