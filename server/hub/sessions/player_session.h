#pragma once
// The hub's record of one connected player: everything it knows outside the
// player's combatant and that must survive region moves and backend reconnects.
// A plain value: copies and moves go member by member; a moved-from session
// keeps its plain members and has empty strings and lists.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/hub/travel/dungeon_records.h"
#include "server/hub/economy/goal_tracker.h"
#include "server/sim/loadout/loadout_builds.h"   // VanityLoadout
#include "server/sync/sync_event.h"              // VeskSyncEvent
#include "shared/protocol/custody_records.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"
#include "shared/scene/arena_stations.h"

namespace tw::hub {

// The most a session's vault holds, as the backend's stored vault does: the
// backend's read, banking, equipment swaps and the hub's own gifts fill it up
// to here. Loot, rewards, deliveries, trades and quests stop at 64 (kVaultCap),
// the snapshot shows the first 64 and only those can be locked; the rest stay
// stored and move up as earlier entries leave.
inline constexpr size_t kSessionVaultCap = 256;
inline constexpr size_t kSessionChatLogCap = 16;
inline constexpr size_t kCustodyStoreCount = kUnboundCustodyStoreCount;
inline constexpr uint8_t kEmptyClassSlot = 255;
// Hub-side caps on what waits for the backend or for an absent warrior; what a
// cap refuses is counted and logged, never dropped silently.
inline constexpr size_t kDeferredSyncCap = 4096;           // merged entries and unmerged events each
inline constexpr size_t kOfflineDeliveryPerWarriorCap = 256;
inline constexpr size_t kOfflineDeliveryWarriorCap = 4096;
inline constexpr float kBuildSyncCooldownS = 1.0f;
inline constexpr uint32_t kPendingMercHiresCap = 12;     // contract hires waiting for the backend, per player
inline constexpr float kBuildSyncTickS = 1.0f / 60.0f;

struct PlayerSession {
    // One line of the player's chat, kept as the server-verified transcript.
    struct VerifiedChatEntry {
        double said_at_s = 0.0;  // hub clock
        uint8_t channel = 0;
        std::string text;
    };

    uint64_t player_id = 0;            // equal to the key in the hub's sessions
    uint64_t region_id = 1;            // region holding the combatant; 1 = the hub
    uint32_t move_seq = 1;             // grows by 1 with each region move
    uint32_t mesh_epoch = 1;           // highest authority epoch seen in pod hand-overs
    uint16_t home_pod = 0;             // pod holding the player's client connection; 0 this one
    uint64_t entity_id = 0;            // the combatant's entity id in its region
    std::string display_name = "Argonaut";
    uint8_t loadout = 1;               // LoadoutId
    uint8_t race = 0;                  // 0 or 1
    uint8_t synced_loadout = 1;        // the loadout the last build sync wrote
    bool has_saved_build = false;
    bool hello_received = false;
    bool build_applied = false;
    bool vault_loaded = false;            // the backend's stores have arrived; until then the vault is frozen
    bool custom_build = false;            // the combatant wears an explicit build, not its preset
    uint32_t class_revision = 0;          // raised whenever the class list is replaced
    bool crypt_fetch_in_flight = false;
    bool crypt_fetch_started = false;
    uint8_t crypt_fetch_attempts = 0;
    float crypt_fetch_wait = 0.0f;        // seconds since the request went out
    float crypt_refetch_countdown = 0.0f; // seconds of back-off before the next request
    bool deferred_build_pending = false;
    std::string deferred_build_warrior_key;
    uint8_t deferred_loadout = 1;
    SavedBuildConfig deferred_saved_build{};  // present when its first byte is not 0
    bool build_sync_pending = false;
    float build_sync_cooldown = 0.0f;     // seconds until the next build sync may go out
    VeskSyncEvent pending_build_sync{};
    bool vesk_backed = false;             // the session ticket verified
    bool ticket_rejected = false;
    std::string warrior_key;
    uint64_t personal_crypt_region = 0;   // 0 without a verified ticket
    std::string session_ticket;
    uint8_t session_caps = 0;             // low 4 bits from the verified ticket
    uint16_t kills = 0;
    uint16_t deaths = 0;
    uint16_t ping_ms = 0;
    uint16_t stored_crates = 0;           // ocean ship cargo kept while away from the ocean
    uint16_t stored_special_crates = 0;
    bool stored_ship_flag = false;
    uint16_t pending_extra_crates = 0;
    uint8_t carried_plunder_crates = 0;
    uint16_t plunder_load = 0;            // hold crates the siege plunder weighs in; never lifted by hand
    bool fortress_lookup_pending = false;
    std::string guild_id;
    uint32_t guild_id_hash = 0;           // 0 = no guild
    std::string guild_tag;
    bool guild_officer = false;
    uint8_t guild_rank = 2;               // 2 without a guild
    uint8_t outlaw_level = 0;             // 0 = not an outlaw
    uint32_t outlaw_bounty = 0;
    double outlaw_expiry = 0.0;           // hub clock; 0 = none
    double outlaw_cleared_at = -1.0;      // hub clock; -1 while branded
    uint32_t wallet_gold = 0;
    uint32_t pending_merc_hires = 0;
    uint64_t session_generation = 0;
    uint64_t merc_generation = 0;
    std::string session_key;              // instance id ":" player id ":" generation
    ActiveSeaChartPin sea_chart_pin{};
    std::vector<ActiveSeaChartPin> held_charts;
    std::vector<VeskSyncEvent::RegionalRelicPickup> relic_pickups;
    DungeonSatchel satchel{};
    bool satchel_saved = false;           // saved_satchel holds a copy to restore
    DungeonSatchel saved_satchel{};
    uint8_t megadungeon_max_depth = 1;
    uint8_t megadungeon_depth = 1;
    uint8_t blood_lever = 0;              // 0 or 1
    std::vector<InventoryItem> vault;     // at most kSessionVaultCap
    std::vector<BoundOssuaryEntry> bound_ossuary;
    uint32_t mythic_cleanse_counter = 0;  // cleanses the warrior may still make
    std::array<std::vector<InventoryItem>, kCustodyStoreCount> unbound_custody{};
    bool custody_on_backend = false;      // the backend may hold custody that is not empty
    std::array<SavedBuildConfig, kArmoryStandCount> armory_stands{};
    std::vector<CustomClassConfig> custom_classes;
    std::array<uint8_t, 3> class_slots{0, 1, 2};  // custom-class indices; kEmptyClassSlot = empty
    uint8_t active_class = 0;
    uint32_t class_shift_count = 1;
    uint8_t class_resend_countdown = 3;   // snapshots that must still carry the class block
    HearthBindKind hearth_bind = HearthBindKind::MidHillVault;
    uint16_t owned_cosmetics = 0;
    uint32_t owned_bling_mask = 0;
    VanityLoadout vanity{};
    bool first_rise_done = false;
    bool hydrated = false;
    bool vault_resend = true;             // the next snapshot carries the vault block
    bool interact_latch = false;
    uint32_t last_input_seq = 0;
    uint32_t inputs_this_tick = 0;
    uint32_t tick_count = 0;
    uint16_t silent_streak = 0;           // at most 60000
    uint8_t starved_hint = 0;             // 15 when set
    uint8_t stale_count = 0;              // at most 250
    uint8_t stale_hint = 0;               // 15 when set
    std::vector<VerifiedChatEntry> chat_log;  // last kSessionChatLogCap lines
    double last_spirit_bark_at = -100.0;  // hub clock
    goals::GoalTracker goal_tracker{};
    bool starter_ship_granted = false;
    uint32_t shared_quest_offer = 0;      // 0 = none
    std::string shared_quest_offer_from;
    uint64_t quest_speaker_id = 0;
    std::string quest_speaker_name;
    uint32_t open_loot_container = 0;     // 0 = none
    uint64_t vault_lock_mask = 0;         // bit i = vault slot i
    uint16_t intake_lock_mask = 0;        // slots 0..9
    uint16_t backpack_lock_mask = 0;      // slots 0..11
    uint32_t trade_id = 0;                // 0 = none
    uint32_t trade_invite_id = 0;         // 0 = none
    std::vector<InventoryItem> delivery_queue;
};

// The custody store a custody kind selects: kind modulo 5, so any byte from a
// client names one of the five.
inline std::vector<InventoryItem>& custody_store(PlayerSession& s, uint8_t kind) {
    return s.unbound_custody[kind % kCustodyStoreCount];
}

// Anything bound, in a custody store, or a cleanse left: the backend keeps it.
inline bool custody_held(const PlayerSession& s) {
    if (!s.bound_ossuary.empty() || s.mythic_cleanse_counter != 0) return true;
    for (const auto& store : s.unbound_custody) {
        if (!store.empty()) return true;
    }
    return false;
}

}  // namespace tw::hub
