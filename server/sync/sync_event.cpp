/*
 * Turns a player-state event into the compact JSON body sent to the backend and supplies the key
 * that ties a durable item to its warrior. The serializer walks the event in a fixed order and
 * appends to a single string through small object writers, which place the commas and escape text.
 * Fields left at their defaults add nothing. The warrior key comes either from the event itself
 * or, when only a body is at hand, from a plain text search that relies on the compact form
 * written here.
 */
#include "server/sync/sync_event.h"

namespace tw {

void append_json_esc(std::string& out, std::string_view text) {
    for (const char ch : text) {
        // Where char is signed, UTF-8 bytes are negative and would fail the 0x20 test below, so
        // non-ASCII names would lose letters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20) out += ch;
                break;
        }
    }
}

std::string json_esc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_json_esc(out, text);
    return out;
}

std::string sanitize_journal_field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = '_';
    }
    return out;
}

std::string sync_event_warrior_key(const VeskSyncEvent& e) {
    return e.warrior_id.empty() ? e.warrior_name : e.warrior_id;
}

// Leaves out ending in a colon, so the caller must append exactly one value next. The name itself
// is not escaped.
void JsonObjectWriter::key(const char* k) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += k;
    out += "\":";
}

void JsonObjectWriter::str(const char* k, std::string_view v) {
    key(k);
    out += '"';
    append_json_esc(out, v);
    out += '"';
}

void JsonObjectWriter::num(const char* k, int64_t v) {
    key(k);
    out += std::to_string(v);
}

void JsonObjectWriter::unum(const char* k, uint64_t v) {
    key(k);
    out += std::to_string(v);
}

void JsonObjectWriter::boolean(const char* k, bool v) {
    key(k);
    out += v ? "true" : "false";
}

// The value is neither checked nor escaped, so it must already be one complete JSON value. Empty
// text drops the key too, since a key without a value would break the body.
void JsonObjectWriter::raw_if(const char* k, std::string_view v) {
    if (v.empty()) return;
    key(k);
    out += v;
}

std::string serialize_sync_json(const VeskSyncEvent& e) {
    std::string out = "{";
    JsonObjectWriter w{out};
    w.str_if("warriorId", e.warrior_id);
    w.str_if("warriorName", e.warrior_name);
    w.str_if("regionMarketId", e.region_market_id);
    const struct {
        const char* key;
        int32_t value;
    } counters[] = {
        {"gold", e.gold},           {"linen", e.linen},           {"boneDust", e.bone_dust},
        {"iron", e.iron},           {"earth", e.earth},           {"wind", e.wind},
        {"fire", e.fire},           {"aether", e.aether},         {"earthShard", e.earth_shard},
        {"windShard", e.wind_shard}, {"fireShard", e.fire_shard}, {"aetherShard", e.aether_shard},
        {"kills", e.kills},         {"deaths", e.deaths},         {"trophySkulls", e.trophy_skulls},
    };
    for (const auto& c : counters) w.positive(c.key, c.value);
    // Slot 0 is a real choice and is sent, unlike a zero counter; the all-ones default fails the
    // range test.
    if (e.equipped_loadout < 5) w.unum("equippedLoadout", e.equipped_loadout);
    if (e.loadout_seq != 0) w.unum("loadoutSeq", e.loadout_seq);
    w.raw_if("buildConfig", e.build_config_json);
    w.raw_if("armoryStands", e.armory_stands_json);
    w.raw_if("customClasses", e.custom_classes_json);
    w.raw_if("fieldSackSlots", e.field_sack_slots_json);
    w.raw_if("vault", e.vault_json);
    w.raw_if("custody", e.custody_json);
    if (e.hearth_bind < 5) w.unum("hearthBind", e.hearth_bind);
    w.str_if("questStateJson", e.quest_state_json);
    if (e.first_rise_completed) w.boolean("firstRiseCompleted", true);
    w.str_if("unlockBlingSlug", e.unlock_bling_slug);
    // Zeros are written out here, so the flag alone tells an all-zero look from no change.
    if (e.has_vanity_loadout) {
        w.key("vanityLoadout");
        out += '{';
        // A nested writer shares the same string but starts with its own comma state, so the first
        // inner member gets no comma and the outer count is undisturbed.
        JsonObjectWriter v{out};
        v.unum("crownWireId", e.vanity_crown_wire_id);
        v.unum("mantleWireId", e.vanity_mantle_wire_id);
        v.unum("blingMask", e.vanity_bling_mask);
        v.boolean("hideHelmWhenSafe", e.vanity_hide_helm_when_safe);
        out += '}';
    }
    if (e.mark_equipped_bloodied) w.boolean("markEquippedBloodied", true);
    if (!e.sea_chart_tier.empty()) {
        w.str("seaChartTier", e.sea_chart_tier);
        w.str_if("seaChartKind", e.sea_chart_kind);
        w.str_if("raidBossKind", e.raid_boss_kind);
    }
    // One positive amount opens the object; a guild id or note alone does not. Gold 5 with the
    // rest unset gives {"gold":5}.
    if (e.guild_spoils_gold > 0 || e.guild_spoils_iron > 0 || e.guild_spoils_linen > 0 ||
        e.guild_spoils_aether > 0 || e.guild_spoils_crates > 0) {
        w.key("guildSpoils");
        out += '{';
        JsonObjectWriter g{out};
        g.str_if("guildId", e.guild_id);
        g.positive("gold", e.guild_spoils_gold);
        g.positive("iron", e.guild_spoils_iron);
        g.positive("linen", e.guild_spoils_linen);
        g.positive("aether", e.guild_spoils_aether);
        g.positive("crates", e.guild_spoils_crates);
        g.str_if("note", e.guild_spoils_note);
        out += '}';
    }
    if (!e.cursed_drop_name.empty() && !e.cursed_drop_element.empty()) {
        w.key("cursedDrop");
        out += '{';
        JsonObjectWriter c{out};
        c.str("name", e.cursed_drop_name);
        c.str("builtInElement", e.cursed_drop_element);
        c.boolean("isMythic", e.cursed_drop_is_mythic);
        out += '}';
    }
    if (!e.relic_tomb_id.empty()) {
        w.key("relicTombClaim");
        out += '{';
        JsonObjectWriter t{out};
        t.str("tombId", e.relic_tomb_id);
        out += '}';
    }
    if (!e.retrieve_from_regions.empty()) {
        w.key("retrieveFromRegions");
        out += '[';
        // The object writer only separates members, so the array tracks its own commas.
        bool first = true;
        for (const VeskSyncEvent::RegionalRelicPickup& p : e.retrieve_from_regions) {
            if (!first) out += ',';
            first = false;
            out += '{';
            JsonObjectWriter r{out};
            r.str("region", p.region);
            if (p.before_ms > 0) r.num("beforeMs", p.before_ms);
            out += '}';
        }
        out += ']';
    }
    out += '}';
    return out;
}

// Names are tried in list order, wherever they stand in the body. Quotes inside an embedded JSON
// string carry backslashes, so a name in there does not match.
std::string extract_warrior_key_from_json(std::string_view body) {
    for (const std::string_view key : {"\"warriorId\":\"", "\"warriorName\":\"", "\"employerWarriorId\":\""}) {
        const size_t at = body.find(key);
        if (at == std::string_view::npos) continue;
        const size_t begin = at + key.size();
        const size_t end = body.find('"', begin);
        // An unterminated value is a torn body: no key can be trusted from it.
        if (end == std::string_view::npos) continue;
        // An empty value falls through to the next name: {"warriorId":"","warriorName":"Ann"}
        // yields Ann.
        if (end > begin) return sanitize_journal_field(body.substr(begin, end - begin));
    }
    return {};
}

}  // namespace tw
