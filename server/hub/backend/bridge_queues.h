#pragma once
// The hub's queues of requests for the backend that the server program hands
// to the sync worker once per tick, and the voice moderation bookkeeping that
// answers them. Each drain hands the whole queue over in order and leaves it
// empty; the hub never talks to the worker itself.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/backend/backend_lookups.h"
#include "server/sync/island_state_sync.h"
#include "shared/base/math.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/sea_registrar_messages.h"

namespace tw {

class RegionManager;

namespace hub {

struct CrewResolveRequest {
    uint64_t player_id = 0;
    std::string crew_code;
};

struct PersonalIslandHydrateRequest {
    uint64_t player_id = 0;        // the player waiting to go ashore
    uint64_t owner_player_id = 0;  // the island's owner
    std::string owner_warrior_key;
};

struct LandmassDungeonUnsealSyncRequest {
    std::string idempotency_key;
    std::string landmass_id;
    std::string island_id;
    std::string owner_warrior_id;
    std::string actor_warrior_id;
    uint8_t cleared_stratum = 0;
};

struct PersonalIslandArrivalReceiptRequest {
    uint64_t player_id = 0;
    std::string warrior_key;
    std::string island_id;
};

struct SeaRegistrarVeskRequest {
    uint64_t player_id = 0;
    std::string warrior_key;
    SeaRegistrarActionMsg action{};
};

struct PersonalIslandTrapRequest {
    uint64_t region_id = 0;  // the island's region
    uint64_t player_id = 0;
    std::string warrior_key;
    bool rearm = false;      // true re-arms a placed trap, false places a new one
    uint8_t trap_kind = 0;
    Vec3 position{};
    float yaw = 0.0f;
    uint16_t trap_slot = 0;  // 0 when placing
    std::string trap_id;     // the backend's id of the trap; empty when placing
};

struct FortressLookupRequest {
    uint64_t player_id = 0;
    std::string fortress_key;
};

struct FortressRepairRequest {
    uint64_t player_id = 0;
    uint64_t value = 0;
    std::string guild_id;
    std::string warrior_key;
    std::string idempotency_key;
};

struct MercHireRequest {
    uint64_t player_id = 0;
    std::string employer_warrior_key;
    LoadoutId loadout = 0;
    std::string veteran_name;
    std::string idempotency_key;
    std::string session_key;
    uint64_t caller_a = 0;  // carried to the answer unchanged
    uint64_t caller_b = 0;
};

// Two 32-bit values travel packed in each 64-bit field: the trade id and its
// revision, and the gold each side pays.
struct TradeSettleSyncRequest {
    uint64_t trade_ids = 0;  // trade id in the low half, its revision in the high half
    std::string idempotency_key;
    std::string warrior_a_id;
    std::string warrior_b_id;
    uint64_t gold = 0;       // gold from A in the low half, from B in the high half
    std::string vault_a;     // JSON arrays
    std::string vault_b;
};
inline uint64_t pack_halves(uint32_t low, uint32_t high) {
    return static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
}
inline uint32_t low_half(uint64_t packed) { return static_cast<uint32_t>(packed & 0xFFFFFFFFu); }
inline uint32_t high_half(uint64_t packed) { return static_cast<uint32_t>(packed >> 32); }

struct SiegePlunderRequest {
    std::string idempotency_key;
    std::string defender_guild_id;
    std::string attacker_guild_id;
    std::string attacker_warrior_key;
};

struct PersonalIslandTrapTriggerSyncRequest {
    std::string idempotency_key;
    std::string island_id;
    std::string trap_id;
    uint8_t trap_kind = 0;
    Vec3 position{};
};

// A personal island's saved record (with the purse deduction it carries).
struct PersonalIslandStateSyncRequest {
    std::string idempotency_key;
    PersonalIslandStateSave save;
};

enum class OutlawSyncKind : uint8_t { Brand = 0, Settlement = 2 };
struct OutlawSyncRequest {
    uint8_t kind = 0;  // OutlawSyncKind; other kinds are never sent
    std::string idempotency_key;
    std::string warrior_id;
    std::string hunter_warrior_id;
    std::string island_owner_warrior_id;
    std::string collection_mode;
    std::string brand_reason;
    uint32_t fine_gold = 0;
    uint32_t destroyed_gear_value_gold = 0;
    float x = 0.0f;
    float z = 0.0f;
};

struct CrossInstanceChatOut {
    uint8_t channel = 0;
    std::string sender_warrior_id;
    std::string sender_name;
    std::string target_name;
    std::string crew_code;
    std::string guild_id;
    std::string text;
};

struct ModerationReportRequest {
    std::string idempotency_key;
    std::string reporter_warrior_id;
    std::string reporter_name;
    std::string target_warrior_id;
    std::string target_name;
    std::string reason;
    std::vector<std::string> verified_chat_log;
};

// One item definition of the backend's catalogue. The catalogue's two bytes
// (sub id, rarity tier) travel as one 16-bit value: sub id in the low byte.
struct RegisteredItemDef {
    uint16_t item_def_id = 0;
    std::string slug;
    std::string name;
    std::string slot_kind;
    uint16_t sub_id_and_rarity = 0;
};
inline uint16_t pack_sub_id_and_rarity(uint8_t sub_id, uint8_t rarity_tier) {
    return static_cast<uint16_t>(sub_id | (rarity_tier << 8));
}

template <typename T>
std::vector<T> take_queue(std::vector<T>& q) {
    return std::exchange(q, {});
}

// The queues, in the order the server program drains them.
struct BridgeQueues {
    std::vector<CrewResolveRequest> crew_resolve_requests;
    std::vector<PersonalIslandHydrateRequest> personal_island_hydrate_requests;
    std::vector<LandmassDungeonUnsealSyncRequest> landmass_dungeon_unseals;
    std::vector<PersonalIslandArrivalReceiptRequest> personal_island_arrival_receipt_requests;
    std::vector<SeaRegistrarVeskRequest> sea_registrar_vesk_requests;
    std::vector<PersonalIslandTrapRequest> personal_island_trap_requests;
    std::vector<FortressLookupRequest> fortress_lookup_requests;
    std::vector<FortressRepairRequest> fortress_repair_requests;
    std::vector<MercHireRequest> merc_hire_requests;
    std::vector<TradeSettleSyncRequest> trade_settle_requests;
    std::vector<SiegePlunderRequest> siege_plunder_requests;
    std::vector<PersonalIslandTrapTriggerSyncRequest> personal_island_trap_triggers;
    std::vector<PersonalIslandStateSyncRequest> personal_island_state_saves;
    std::vector<OutlawSyncRequest> outlaw_sync_requests;
    std::vector<CrossInstanceChatOut> cross_instance_chats;
    std::vector<ModerationReportRequest> moderation_reports;
};

// A backed player is checked again this long after its last answer.
inline constexpr double kVoiceRecheckInterval_s = 15.0;
// The refresh drain looks for due checks at most this often.
inline constexpr double kVoiceRefreshPeriod_s = 0.5;
// Retry delay after a failed check: the first, doubled on each further
// failure up to the longest (2, 4, 8, 16, 32, 60, 60, ... s).
inline constexpr double kVoiceRetryFirst_s = 2.0;
inline constexpr double kVoiceRetryLongest_s = 60.0;
// Checks handed out by one refresh pass, the oldest first.
inline constexpr size_t kVoiceChecksPerPass = 8;

}  // namespace hub

// The refresh checks due now: only with the backend on, outside the sandbox,
// and when the hub's refresh clock has reached kVoiceRefreshPeriod_s (it is
// then reset). Every backed session is due kVoiceRecheckInterval_s after its
// stored check time (one never checked at once); a failure sets that time back
// so the retry falls due after the back-off. Handing a check out stamps the
// time, so a check that is never answered is simply made again later. At most
// kVoiceChecksPerPass, the earliest stored times first (equal times by player id).
std::vector<hub::VoiceMuteRefreshRequest> drain_voice_mute_refresh_requests(RegionManager& hub);
// The worker could not take the check: the player stays muted and is retried after the back-off.
void note_voice_mute_enqueue_failed(RegionManager& hub, uint64_t player_id);
// A check's answer. `ok` says the backend answered; `muted` is its verdict.
// Without an answer the player keeps (or takes) the muted standing and is
// retried; an answer for another warrior than the session's changes nothing.
void apply_voice_mute_check(RegionManager& hub, uint64_t player_id, const std::string& warrior_key, bool ok,
                            bool muted);

}  // namespace tw
