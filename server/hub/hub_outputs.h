#pragma once
// What one hub tick leaves for the server program: region broadcasts, events
// for one player, completed region moves, chat lines and quest syncs. The
// program swaps each queue out whole after the step and sends its entries;
// entries keep the order in which they were appended.
#include <cstdint>
#include <vector>

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/records.h"
#include "shared/protocol/social_messages.h"

namespace tw {

// A combat or world event for every player of a region.
struct RegionEvent {
    uint64_t region_id = 0;
    CombatEventMsg event{};
};

// One completed region move; the program answers it with a fresh Welcome.
struct RegionTransfer {
    uint64_t player_id = 0;
    uint64_t from_region = 0;
    uint64_t to_region = 0;
    uint32_t move_seq = 0;      // the session's move counter after the move
    uint64_t entity_id = 0;     // the player's combatant in the target region
    ReraTuning tuning{};
    AnatomyProfile anatomy{};
    ProcgenDesc procgen{};
};

namespace hub {

// A combat event for one player only.
struct PlayerPrivateEvent {
    uint64_t player_id = 0;
    CombatEventMsg event{};
};

// One chat line for one player (system notices travel on channel 11).
struct PlayerChatRelay {
    uint64_t player_id = 0;
    ChatRelayMsg relay{};
};

// A quest sync for one player, built when it was queued.
struct PlayerQuestSync {
    uint64_t player_id = 0;
    QuestSyncMsg msg{};
};

}  // namespace hub
}  // namespace tw
