#pragma once
// The backend questions the worker asks on the main loop's behalf, and the
// answers it files: job records the fetch thread takes, result records the
// drains hand back. The worker names each of them as its own nested type.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/sim/loadout/loadout_builds.h"
#include "shared/base/math.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/records.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

constexpr size_t kCryptFetchQueueCap = 256;
constexpr size_t kCryptFetchWithResultsCap = 512;
constexpr size_t kTombLookupCap = 256;
constexpr size_t kItemCatalogQueueCap = 8;
constexpr size_t kTradeSettleQueueCap = 128;
constexpr size_t kCryptCustomClassCap = 16;
constexpr size_t kCryptVaultCap = 256;
constexpr size_t kCryptOssuaryCap = kBoundOssuaryCap;
// Trade settlement retry delays by attempts before the failure (the last repeats).
constexpr int32_t kTradeSettleRetry_ms[6] = {150, 300, 600, 1200, 2500, 5000};

// A stored build as the backend's read answer leaves it when it names none.
inline SavedBuildConfig crypt_default_build() {
    SavedBuildConfig b;
    b.has_build = 0;
    b.mainWeapon = 1;
    b.offhand = 0;
    b.spellElement = 2;
    b.beltSidearm = 3;
    return b;
}

struct CryptBuildFetchResult {
    uint64_t player_id = 0;
    std::string warrior_key;
    bool ok = false;
    LoadoutId equipped_loadout = 1;  // 0-4
    SavedBuildConfig build = crypt_default_build();
    std::string guild_id, guild_tag;
    uint8_t guild_rank = 2;  // 0 leader, 1 officer, 2 member
    uint32_t inventory_gold = 0;
    bool outlaw_branded = false;
    uint32_t unpaid_blood_fine_gold = 0;
    uint64_t brand_expires_in_ms = 0;
    bool has_armory_stands = false;
    std::array<SavedBuildConfig, kArmoryStandCount> armory_stands = {
        crypt_default_build(), crypt_default_build(), crypt_default_build(), crypt_default_build(),
        crypt_default_build()};
    bool has_custom_classes = false;
    std::vector<CustomClassConfig> custom_classes;  // at most 16
    bool has_field_sack_slots = false;
    std::array<uint8_t, 3> field_sack_slots = {0, 1, 2};  // custom class index, 255 empty
    bool has_vault = false;
    std::vector<InventoryItem> vault_items;  // at most 256
    bool has_custody = false;
    std::vector<BoundOssuaryEntry> ossuary;  // at most kCryptOssuaryCap
    std::array<std::vector<InventoryItem>, kUnboundCustodyStoreCount> custody_stores;  // each within its cap
    uint32_t cleanse_counter = 0;
    bool has_hearth_bind = false;
    uint8_t hearth_bind = 0;  // HearthBindKind, 0-4
    bool has_quest_state = false;
    std::string quest_state_json;
    bool has_vanity = false;
    uint16_t owned_vanity_bits = 0;
    uint32_t owned_bling_mask = 0;  // 15 bits
    VanityLoadout vanity_loadout{};
    bool first_rise_completed = false;
};

struct TombFetchJob {
    uint64_t region_id = 0;  // the island's region
    int32_t island_x = 0, island_y = 0;
    std::string dungeon_seed;
};

struct TombLookupResult {
    uint64_t region_id = 0;
    bool ok = false, found = false;
    std::string tomb_id, design_name, built_in_element;
};

struct CatalogItemDefNet {
    uint16_t item_def_id = 0;  // 1-65535
    std::string slug, name, slot_kind;
    uint8_t sub_id = 0;
    uint8_t rarity_tier = 0;  // 0-4
};

struct CrossChatEvent {
    uint64_t sequence = 0;  // set by the poll; ignored when publishing
    uint8_t channel = 0;
    std::string sender_warrior_id, sender_name, target_name, guild_id, crew_code, text;
};

struct CrossChatPollJob {
    std::string world_id;  // normalised
    std::string exclude_instance_id;
    uint64_t after_seq = 0;
    std::string known_epoch;
};

struct MercHireJob {
    uint64_t player_id = 0;
    std::string employer_warrior_key;
    LoadoutId loadout = 0;
    std::string veteran_name, idempotency_key, session_key;
    uint64_t caller_a = 0, caller_b = 0;  // carried into the result unchanged
};

struct MercHireResult {
    uint64_t player_id = 0;
    std::string employer_warrior_key, contract_id, idempotency_key;
    bool hired = false;
    LoadoutId loadout = 0;
    std::string mercenary_name;
    int32_t wipes_survived = 0;
    uint8_t relic_tier = 2;
    uint64_t caller_a = 0, caller_b = 0;
};

struct OutlawSettleResult {
    std::string warrior_id, hunter_warrior_id;
    bool brand_still_active = true;
    uint32_t unpaid_blood_fine = 0, seized_wallet_gold = 0, total_hunter_payout = 0;
    bool outlaw_wallet_gold_known = false;
    uint32_t outlaw_wallet_gold = 0;
    bool hunter_wallet_gold_known = false;
    uint32_t hunter_wallet_gold = 0;
    bool expiry_known = false;
    uint64_t expires_in_ms = 0;
    bool expiry_time_known = false;
    uint64_t expires_at_ms = 0;  // since the Unix epoch
    bool honeypot_present = false;
    uint32_t honeypot_vault_gold = 0;
    uint16_t honeypot_dock_skulls = 0;
};

struct TradeSettleRequest {
    uint32_t trade_id = 0;
    uint32_t trade_revision = 0;  // returned unchanged
    std::string idempotency_key, world_id, warrior_a_id, warrior_b_id;
    int32_t gold_from_a = 0, gold_from_b = 0;
    std::string vault_a, vault_b;  // JSON arrays, sent as they stand
};

struct PendingTradeSettleJob {
    TradeSettleRequest request;
    uint32_t attempts = 0;
    int64_t next_attempt_ns = 0;  // steady clock; 0 = due at once
};

struct TradeSettleResult {
    uint32_t trade_id = 0, trade_revision = 0;
    std::string idempotency_key;
    bool ok = false;
    std::string error_message;  // empty when ok
};

struct VoiceMuteCheckJob {
    uint64_t player_id = 0;
    std::string warrior_key, world_id;
};

struct VoiceMuteCheckResult {
    uint64_t player_id = 0;
    std::string warrior_key;
    bool ok = false;
    bool muted = true;  // unless a 2xx answer said otherwise
};

struct CrewResolveJob {
    uint64_t player_id = 0;
    std::string crew_code, world_id;
};

struct CrewResolveResult {
    uint64_t player_id = 0;
    std::string crew_code;
    bool answered = false;  // a 2xx, 404 or 409 answer came
    bool active = false;
    std::string leader_warrior_id;
    uint8_t max_members = 4;  // 1-4
};

struct FortressLookupJob {
    uint64_t player_id = 0;
    std::string guild_id;
};

struct FortressLookupResult {
    uint64_t player_id = 0;
    std::string guild_id;
    bool ok = false, found = false;
    int32_t island_x = 0, island_y = 0;
    uint16_t gate_hp = 500, max_gate_hp = 500;
    bool war_declared_active = false;
    std::string declaring_guild_id;
    int64_t war_window_start_s = 0, war_window_end_s = 0;  // unix seconds
    bool already_plundered = false;
};

struct FortressRepairJob {
    uint64_t fortress_region_id = 0, player_id = 0;
    std::string warrior_key, guild_id, idempotency_key;
};

struct FortressRepairResult {
    uint64_t fortress_region_id = 0, player_id = 0;
    bool ok = false;
};

struct PersonalIslandHydrateJob {
    uint64_t player_id = 0, owner_player_id = 0;
    std::string owner_warrior_key;
};

struct IslandBuildingRecord {
    bool operator==(const IslandBuildingRecord&) const = default;
    uint8_t kind = 0;      // IslandBuildingKind
    uint8_t material = 0;  // 0 timber, 1 cut stone, 2 underground crypt
    bool constructed = false;
    uint8_t delivered_materials = 0, required_materials = 0;  // sums, 0-255
    float pos_x = 0, pos_y = 0, pos_z = 0;
    bool on_fire = false, production_halted = false;
    uint8_t integrity_pct = 100;  // 10-100
    uint32_t uncollected_batch_gold = 0, uncollected_batch_units = 0;
};

struct IslandWorkerRecord {
    bool operator==(const IslandWorkerRecord&) const = default;
    uint8_t role = 0;  // worker role, 0-5
    std::string name;
};

struct IslandTrapRecord {
    bool operator==(const IslandTrapRecord&) const = default;
    std::string id;
    uint8_t kind = 0;  // trap kind, 0-5
    float pos_x = 0, pos_y = 0, pos_z = 0, yaw = 0;
    bool armed = true;
};

struct PersonalIslandHydrateResult {
    uint64_t player_id = 0, owner_player_id = 0;
    std::string owner_warrior_id, island_id, display_name;
    bool ok = false, found = false;
    uint32_t vault_gold = 0;
    uint16_t dock_skull_trophies = 0;
    bool bunker_sealed = false;
    std::string landmass_id;
    uint64_t dungeon_seed = 0;
    bool starter_mine_known = false;
    uint16_t starter_mine_iron_remaining = 25;
    uint8_t dungeon_cleared_stratum = 0;  // 0-12
    bool stores_known = false;            // the island's Timber, Cut Stone and Iron were given
    uint32_t timber = 0, cut_stone = 0, iron = 0;
    std::vector<IslandBuildingRecord> buildings;
    std::vector<IslandWorkerRecord> workers;
    std::vector<IslandTrapRecord> traps;
};

struct PersonalIslandTrapJob {
    uint64_t island_region_id = 0, player_id = 0;
    std::string warrior_key;
    bool rearm = false;  // true rearms, false places
    uint8_t trap_kind = 0;
    Vec3 pos{};
    float yaw = 0;
    uint16_t trap_slot = 0;
    std::string trap_id;
};

struct PersonalIslandTrapResult {
    uint64_t island_region_id = 0, player_id = 0;
    bool ok = false, rearm = false;
    uint8_t trap_kind = 0;
    Vec3 pos{};
    float yaw = 0;
    uint16_t trap_slot = 0;
    std::string trap_id;
};

struct PersonalIslandArrivalReceiptJob {
    uint64_t player_id = 0;
    std::string warrior_key, island_id;
};

struct PersonalIslandArrivalReceiptResult {
    uint64_t player_id = 0;
    std::string island_id, cargo_arrival_token;
    bool ok = false;
};

struct SeaRegistrarJob {
    uint64_t player_id = 0;
    std::string warrior_key;
    uint8_t action = 0;  // 1 claim, 2 unpack, other: synchronise only
    int16_t q = 0, r = 0;
    uint8_t guild_owned = 0;
    std::string name, archived_deed_id;
};

struct SeaRegistrarVeskResult {
    struct SyncedLandmass {
        std::string landmass_id, owner_warrior_id, owner_name, owner_guild_id, guild_tag, landmass_name;
        bool guild_owned = false;
        int16_t q = 0, r = 0;
        uint8_t stage = 1;  // 1-4
        bool has_lighthouse = false, has_market = false;
        uint64_t dungeon_seed = 0;
        uint16_t starter_mine_iron_remaining = 25;
        uint8_t dungeon_cleared_stratum = 0;  // 0-12
        bool has_mine_data = false;
    };
    uint64_t player_id = 0;
    bool has_wallet = false;
    bool ok = false;
    bool has_own_parcel = false;
    int16_t own_q = 0, own_r = 0;
    uint32_t wallet_gold = 0;
    std::string message;
    std::vector<SeaRegistrarOccupiedParcelNet> occupied_parcels;  // at most 128
    std::vector<SeaRegistrarArchivedDeedNet> archived_deeds;      // at most 16
    std::vector<SyncedLandmass> landmasses;                       // one per occupied parcel
};

// Reads a cadastre answer into `out` (wallet, parcels, deeds, landmasses);
// the job's warrior key marks the player's own parcel.
void read_sea_registrar_cadastre(std::string_view body, const std::string& warrior_key, SeaRegistrarVeskResult& out);

constexpr size_t kIslandJobCap = 256;
constexpr size_t kIslandListCap = 256;  // buildings, workers, traps kept from one answer
constexpr size_t kVoiceInitialQueueCap = 256;
constexpr size_t kVoiceRefreshQueueCap = 512;
constexpr size_t kCrewResolveQueueCap = 128;
constexpr size_t kFortressJobCap = 256;
constexpr size_t kTradeErrorTextCap = 80;

// Answer parsers: pure functions of the answer text (Parts of the worker call
// them as its static members).
// A class read from the backend starts from its weapon's default actions.
bool parse_crypt_read_json(std::string_view body, CryptBuildFetchResult& out);
bool parse_tomb_resolve_json(std::string_view body, bool& found, std::string& tomb_id, std::string& design_name,
                             std::string& built_in_element);
bool parse_item_catalog_json(std::string_view body, std::vector<CatalogItemDefNet>& out);
bool parse_cross_chat_poll_json(std::string_view body, uint64_t after_seq, const std::string& known_epoch,
                                std::vector<CrossChatEvent>& out, uint64_t& new_cursor, std::string& epoch,
                                bool& reset);
bool parse_fortress_read_json(std::string_view body, FortressLookupResult& out);
bool parse_personal_island_hydrate_json(std::string_view body, PersonalIslandHydrateResult& out);
// now_ms 0 reads the wall clock.
OutlawSettleResult parse_outlaw_settle_json(std::string_view body, uint64_t now_ms);

// Letters, digits, "_" and "-" of a world id; "world-1" when nothing is left.
std::string normalised_world_id(std::string_view w);

// The owned-cosmetic slugs the backend names: a vanity bit, a bling bit; 0 unknown.
uint32_t owned_vanity_bit_for_slug(std::string_view slug);
uint32_t owned_bling_bit_for_slug(std::string_view slug);

}  // namespace tw
