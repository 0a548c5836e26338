#pragma once
// The durable player-state event the server hands to the backend sync worker,
// its compact JSON body, and the small text rules every durable item shares
// (escaping, the warrior key that orders items, journal-safe keys).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// One durable change of a player's state. Every kind fills only the fields it
// needs; the rest keep these defaults and stay out of the body.
struct VeskSyncEvent {
    struct RegionalRelicPickup {
        std::string region;     // region id
        int64_t before_ms = 0;  // unix milliseconds; 0 or less means none
    };

    std::string idempotency_key;  // travels as the request's key, never in the body
    std::string warrior_id;
    std::string warrior_name;
    std::string region_market_id;
    int32_t gold = 0;
    int32_t linen = 0;
    int32_t bone_dust = 0;
    int32_t iron = 0;
    int32_t earth = 0;
    int32_t wind = 0;
    int32_t fire = 0;
    int32_t aether = 0;
    int32_t earth_shard = 0;
    int32_t wind_shard = 0;
    int32_t fire_shard = 0;
    int32_t aether_shard = 0;
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t trophy_skulls = 0;
    uint32_t equipped_loadout = 0xFFFFFFFFu;  // 0-4; anything else means none
    uint64_t loadout_seq = 0;                 // 0 means none
    std::string build_config_json;            // ready JSON values, inserted as they stand
    std::string armory_stands_json;
    std::string custom_classes_json;
    std::string field_sack_slots_json;
    std::string vault_json;
    std::string custody_json;                 // ossuary, custody stores, cleanses left
    uint32_t hearth_bind = 0xFFFFFFFFu;       // 0-4; anything else means none
    std::string quest_state_json;             // a JSON document sent as a JSON string
    bool first_rise_completed = false;
    std::string unlock_bling_slug;
    bool has_vanity_loadout = false;
    uint8_t vanity_crown_wire_id = 0;
    uint8_t vanity_mantle_wire_id = 0;
    uint32_t vanity_bling_mask = 0;
    bool vanity_hide_helm_when_safe = false;
    bool mark_equipped_bloodied = false;
    std::string sea_chart_tier;
    std::string sea_chart_kind;
    std::string raid_boss_kind;
    std::string cursed_drop_name;
    std::string cursed_drop_element;
    bool cursed_drop_is_mythic = false;
    std::string relic_tomb_id;
    int32_t guild_spoils_gold = 0;
    int32_t guild_spoils_iron = 0;
    int32_t guild_spoils_linen = 0;
    int32_t guild_spoils_aether = 0;
    int32_t guild_spoils_crates = 0;
    std::string guild_id;
    std::string guild_spoils_note;
    std::vector<RegionalRelicPickup> retrieve_from_regions;
};

// Escaped JSON string content, without the surrounding quotes: quote and
// backslash get a backslash, LF/CR/tab become \n \r \t, other bytes below 0x20
// are dropped, everything else (UTF-8 included) passes unchanged.
std::string json_esc(std::string_view text);
void append_json_esc(std::string& out, std::string_view text);

// Writes the members of one JSON object into out, a comma before every
// member but the first; texts are escaped, numbers plain decimal.
struct JsonObjectWriter {
    std::string& out;
    bool first = true;

    void key(const char* k);
    void str(const char* k, std::string_view v);
    void str_if(const char* k, std::string_view v) {
        if (!v.empty()) str(k, v);
    }
    void num(const char* k, int64_t v);
    void unum(const char* k, uint64_t v);
    void positive(const char* k, int32_t v) {
        if (v > 0) num(k, v);
    }
    void boolean(const char* k, bool v);
    void raw_if(const char* k, std::string_view v);
};

// The compact JSON body of an event; "{}" when nothing is set.
std::string serialize_sync_json(const VeskSyncEvent& e);

// The key that orders an event among a warrior's durable items.
std::string sync_event_warrior_key(const VeskSyncEvent& e);

// Tabs, line feeds and carriage returns become "_", so a key can sit in a
// tab-separated journal line.
std::string sanitize_journal_field(std::string_view text);

// The warrior key named in a body: the first non-empty "warriorId",
// "warriorName" or "employerWarriorId" string value, taken literally.
std::string extract_warrior_key_from_json(std::string_view body);

}  // namespace tw
