#pragma once
// Quest requests (kind 26) and the player's whole quest state (kind 27).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/wire.h"

namespace tw {

// QuestActionMsg::action; above 8 the message is refused.
enum class QuestAction : uint8_t {
    Accept = 0,        // quest_id from the giver npc_id ("Accept Quest")
    Abandon = 1,       // quest_id, not once completed ("Abandon")
    TurnIn = 2,        // quest_id at npc_id, reward_choice ("Complete & Claim Reward")
    Pin = 3,           // quest_id; at most 5 pinned ("Pin to HUD")
    Unpin = 4,         // quest_id ("Unpin")
    ShareWithCrew = 5, // quest_id ("Share with Crew")
    TalkToNpc = 6,     // npc_id, within 6.5 m (the interact key)
    AcceptShare = 7,   // quest_id, 0 = whatever is pending ("Accept Share")
    DeclineShare = 8,  // ("Decline")
};
constexpr uint8_t kQuestActionMax = 8;
// The action always carries its full 14-byte body.
constexpr size_t kQuestActionBytes = kMsgHeaderSize + 14;

struct QuestActionMsg {
    uint8_t action = static_cast<uint8_t>(QuestAction::TalkToNpc);
    uint32_t quest_id = 0;
    uint64_t npc_id = 0;
    uint8_t reward_choice = 0;  // index among the quest's rewards
    bool operator==(const QuestActionMsg&) const = default;
};

// Goal status bytes on the wire: 1 staged (waiting for prerequisite goals),
// 2 active, 3 completed, 5 ready to turn in; 0 and 4 are valid too. Above 5
// the quest sync is refused.
constexpr uint8_t kGoalStatusStaged = 1;
constexpr uint8_t kGoalStatusActive = 2;
constexpr uint8_t kGoalStatusCompleted = 3;
constexpr uint8_t kGoalStatusReadyToTurnIn = 5;
constexpr uint8_t kGoalStatusMax = 5;

constexpr uint8_t kQuestStepsMax = 8;
constexpr size_t kQuestGoalWireBytes = 25;

// One goal entry of a quest sync. Member names follow the backend's quest-state records.
struct QuestGoalNet {
    uint32_t id = 0;
    uint8_t status = 0;        // kGoalStatus*; a completed goal travels in `completed` instead
    uint8_t step = 0;
    uint8_t stepCount = 0;     // at most 8
    bool pinned = false;
    uint8_t inkMask = 0;
    std::array<uint16_t, kQuestStepsMax> progress{};  // per step
    bool operator==(const QuestGoalNet&) const = default;
};

constexpr size_t kQuestSyncGoalsMax = 16;
constexpr size_t kQuestSyncPinnedMax = 5;
constexpr size_t kQuestSyncCompletedMax = 16;
constexpr size_t kQuestSyncOffersMax = 8;
constexpr size_t kQuestSyncTurnInsMax = 8;
constexpr size_t kQuestNpcNameMax = 40;
constexpr size_t kQuestShareFromMax = 32;
// An empty sync: the header and 20 bytes of counts, ids and empty texts.
constexpr size_t kQuestSyncEmptyBytes = kMsgHeaderSize + 20;

// The receiving player's whole quest state; each sync replaces the last.
struct QuestSyncMsg {
    std::vector<QuestGoalNet> goals;   // at most 16 travel
    std::vector<uint32_t> pinned;      // pinned quest ids, at most 5 travel
    std::vector<uint32_t> completed;   // completed quest ids, at most 16 travel
    uint64_t npc_id = 0;               // quest NPC the player is talking to; 0 none
    std::string npc_name;              // at most 40 bytes
    std::vector<uint32_t> offers;      // quests this NPC offers the player now, at most 8
    std::vector<uint32_t> turn_ins;    // quests the player can turn in here, at most 8
    bool share_pending = false;        // a crewmate's share waits for an answer
    uint32_t share_quest_id = 0;
    std::string share_from;            // the sharing crewmate ("Crewmate" when empty); at most 32 bytes

    QuestSyncMsg() = default;
    QuestSyncMsg(const QuestSyncMsg&) = default;
    QuestSyncMsg(QuestSyncMsg&&) noexcept = default;
    QuestSyncMsg& operator=(const QuestSyncMsg&) = default;
    // Member-wise move in member order; the source is left empty.
    QuestSyncMsg& operator=(QuestSyncMsg&& o) noexcept;
    bool operator==(const QuestSyncMsg&) const = default;
};

std::vector<uint8_t> serialize_quest_action(const QuestActionMsg& m);
// A message shorter than kQuestActionBytes leaves `out` untouched.
bool deserialize_quest_action(const uint8_t* data, size_t len, QuestActionMsg& out);

std::vector<uint8_t> serialize_quest_sync(const QuestSyncMsg& m);
// Past the header `out` is reset to an empty record and then filled.
bool deserialize_quest_sync(const uint8_t* data, size_t len, QuestSyncMsg& out);

}  // namespace tw
