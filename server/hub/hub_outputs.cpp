// The hub's output queues: each drain hands its whole list over and leaves
// the member empty (a move; entries keep their order).
#include <utility>

#include "server/hub/region_manager.h"

namespace tw {

std::vector<RegionEvent> RegionManager::drain_events() { return std::exchange(events, {}); }
std::vector<RegionTransfer> RegionManager::drain_transfers() { return std::exchange(transfers, {}); }
std::vector<RegionManager::PlayerPrivateEvent> RegionManager::drain_private_events() {
    return std::exchange(private_events, {});
}
std::vector<RegionManager::PlayerChatRelay> RegionManager::drain_chat_relays() { return std::exchange(chat_relays, {}); }
std::vector<RegionManager::PlayerQuestSync> RegionManager::drain_quest_syncs() { return std::exchange(quest_syncs, {}); }
std::vector<RegionManager::PlayerLootNotice> RegionManager::drain_loot_notices() { return std::exchange(loot_notices, {}); }

}  // namespace tw
