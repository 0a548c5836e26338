// The backend's answers to the fetch jobs and to the outlaw settlement, read
// with the bounded key scanners.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "server/sync/answer_scan.h"
#include "server/sync/sync_jobs.h"
#include "shared/items/bling_catalog.h"

namespace tw {

// Keeps ASCII letters, digits, underscore and hyphen in their order and case and drops every other
// character, so "My World/2" becomes "MyWorld2". Two different inputs can therefore end up as the
// same id.
std::string normalised_world_id(std::string_view w) {
    std::string out;
    for (const char c : w) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += c;
        }
    }
    // An empty input, or one made up wholly of dropped characters, falls back to this id, so the
    // result is never empty.
    return out.empty() ? "world-1" : out;
}

// The match is exact and case-sensitive. The table holds ready-made masks, not bit positions: the
// third hat gives 4, which is bit 2. An unknown slug gives 0, which changes nothing when OR-ed
// into a mask.
uint32_t owned_vanity_bit_for_slug(std::string_view slug) {
    static constexpr std::pair<std::string_view, uint32_t> kVanity[] = {
        {"hat_party_t1", 1}, {"hat_party_t2", 2}, {"hat_party_t3", 4}, {"hat_party_t4", 8},
        {"mantle_grim_reaper", 256},
    };
    for (const auto& [s, bit] : kVanity) {
        if (s == slug) return bit;
    }
    return 0;
}

uint32_t owned_bling_bit_for_slug(std::string_view slug) {
    // The catalogue's place of a piece is its bit in every bling mask.
    for (const BlingPiece& piece : kBlingCatalog) {
        if (slug == piece.key) return bling_bit(piece.id);
    }
    return 0;
}

// The return value says whether the answer could be read, and found says whether there is a tomb.
// A plain "found": false is thus a success with found left false, while a true without a usable
// tombId is a failure.
bool parse_tomb_resolve_json(std::string_view s, bool& found, std::string& tomb_id, std::string& design_name,
                             std::string& built_in_element) {
    found = false;
    tomb_id.clear();
    design_name.clear();
    built_in_element.clear();
    const size_t n = s.size();
    const size_t v = scan::value_at(s, "found", 0, n);
    if (v == scan::npos) return false;
    if (scan::starts_at(s, v, "false")) return true;
    if (!scan::starts_at(s, v, "true")) return false;
    if (!scan::str(s, "tombId", 0, n, tomb_id) || tomb_id.empty()) return false;
    scan::str(s, "designName", 0, n, design_name);
    scan::str(s, "builtInElement", 0, n, built_in_element);
    // Set last, after the id has been checked, so found is never true beside an empty tomb_id. The
    // two texts read before it are optional and their results are ignored.
    found = true;
    return true;
}

// Returns true with found false when the fortress is null, meaning a readable answer with no
// fortress in it. The coordinates and gate values are written only at the end, so they mean
// something only when found is true.
bool parse_fortress_read_json(std::string_view s, FortressLookupResult& r) {
    r.war_declared_active = false;
    r.war_window_start_s = r.war_window_end_s = 0;
    r.found = false;
    r.already_plundered = false;
    r.declaring_guild_id.clear();
    const size_t n = s.size();
    if (n <= 10) return false;
    const size_t v = scan::value_at(s, "fortress", 0, n);
    if (v == scan::npos) return false;
    if (scan::starts_at(s, v, "null")) return true;
    if (s[v] != '{') return false;
    int64_t x = 0, y = 0, gate = 500, max_gate = 500;
    // Both coordinates are required. The search starts at the fortress value, so a key of the same
    // name earlier in the answer is not picked up.
    if (!scan::i64(s, "islandX", v, n, x) || !scan::i64(s, "islandY", v, n, y)) return false;
    scan::i64(s, "gateHp", v, n, gate);
    scan::i64(s, "maxGateHp", v, n, max_gate);
    scan::str(s, "warDeclaredByGuildId", v, n, r.declaring_guild_id);
    // The war and plunder keys are searched from the start of the answer, as they may stand
    // outside the fortress object.
    scan::boolean(s, "warDeclaredActive", 0, n, r.war_declared_active);
    int64_t ms = 0;
    // Milliseconds become whole seconds, rounded down: 1999 gives 1. A missing, zero or negative
    // time leaves the 0 set at the top.
    if (scan::i64(s, "warWindowStartsAtMs", 0, n, ms) && ms > 0) r.war_window_start_s = ms / 1000;
    ms = 0;
    if (scan::i64(s, "warWindowEndsAtMs", 0, n, ms) && ms > 0) r.war_window_end_s = ms / 1000;
    scan::boolean(s, "alreadyPlundered", 0, n, r.already_plundered);
    r.found = true;
    r.island_x = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    r.island_y = static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    // Clamped before narrowing, so 70000 becomes 65535 instead of wrapping to 4464. The maximum
    // below has a floor of 1 and so can never be zero.
    r.gate_hp = static_cast<uint16_t>(std::clamp<int64_t>(gate, 0, 65535));
    r.max_gate_hp = static_cast<uint16_t>(std::clamp<int64_t>(max_gate, 1, 65535));
    return true;
}

bool parse_item_catalog_json(std::string_view s, std::vector<CatalogItemDefNet>& out) {
    out.clear();
    const size_t n = s.size();
    const size_t v = scan::value_at(s, "items", 0, n);
    if (v == scan::npos) return false;
    const size_t open = s.find('[', v);
    if (open == scan::npos) return false;
    const size_t end = scan::extent_end(s, open);
    scan::for_each_object(s, open, end, [&](size_t b, size_t e) {
        int32_t id = 0;
        // The range is checked before the id is narrowed to 16 bits. Returning here leaves only
        // the lambda: the bad entry is skipped and the rest of the catalogue is still read.
        if (!scan::i32_digits(s, "itemDefId", b, e, id) || id < 1 || id > 65535) return;
        CatalogItemDefNet item;
        item.item_def_id = static_cast<uint16_t>(id);
        scan::str(s, "slug", b, e, item.slug);
        scan::str(s, "name", b, e, item.name);
        scan::str(s, "slotKind", b, e, item.slot_kind);
        int32_t sub = 0;
        if (scan::i32_digits(s, "subId", b, e, sub)) item.sub_id = static_cast<uint8_t>(std::clamp(sub, 0, 255));
        // A rarity that is not a text (null, a number) counts as missing, so
        // the numbered tier stands.
        std::string rarity;
        // Any text here wins over rarityTier, even one the table does not know; the item then
        // keeps its default tier. Mythic and legendary share tier 4.
        if (scan::str(s, "rarity", b, e, rarity)) {
            static constexpr std::pair<std::string_view, uint8_t> kTiers[] = {
                {"uncommon", 1}, {"rare", 2}, {"epic", 3}, {"mythic", 4}, {"legendary", 4}};
            for (const auto& [name, tier] : kTiers) {
                if (rarity == name) item.rarity_tier = tier;
            }
        } else {
            int32_t tier = 0;
            if (scan::i32_digits(s, "rarityTier", b, e, tier)) item.rarity_tier = static_cast<uint8_t>(std::clamp(tier, 0, 4));
        }
        out.push_back(std::move(item));
    });
    return true;
}

namespace {

// A scan "before, else after" the messages array.
template <typename Fn>
bool before_else_after(Fn&& fn, size_t open, size_t after, size_t n) {
    // The second range is tried only when the first yields nothing, so a key before the array wins
    // over one after it.
    return fn(size_t{0}, open) || fn(after, n);
}

}  // namespace

bool parse_cross_chat_poll_json(std::string_view s, uint64_t after_seq, const std::string& known_epoch,
                                std::vector<CrossChatEvent>& out, uint64_t& new_cursor, std::string& epoch,
                                bool& reset) {
    out.clear();
    // Set before any early return, so an unreadable answer leaves the caller's cursor where it
    // was.
    new_cursor = after_seq;
    epoch.clear();
    reset = false;
    const size_t n = s.size();
    if (n <= 10) return false;
    const size_t v = scan::value_at(s, "messages", 0, n);
    if (v == scan::npos) return false;
    const size_t open = s.find('[', v);
    if (open == scan::npos) return false;
    const size_t arr_end = scan::extent_end(s, open);
    // A key's first occurrence from the range's start must lie in the range,
    // so "before" cannot reach into the array.
    before_else_after([&](size_t b, size_t e) { return scan::str(s, "epoch", b, e, epoch); }, open, arr_end, n);
    // Cutting the array out keeps a cursorReset key inside a message object from triggering a
    // reset.
    const std::string_view head = s.substr(0, open), tail = s.substr(arr_end);
    for (const std::string_view part : {head, tail}) {
        if (part.find("\"cursorReset\":true") != scan::npos || part.find("\"cursorReset\": true") != scan::npos) {
            reset = true;
        }
    }
    uint64_t max_seq = 0, next_seq = 0;
    const bool m = before_else_after([&](size_t b, size_t e) { return scan::u64(s, "maxSeq", b, e, max_seq); },
                                     open, arr_end, n);
    const bool nn = before_else_after(
        [&](size_t b, size_t e) { return scan::u64(s, "nextCursorSeq", b, e, next_seq); }, open, arr_end, n);
    // Both epochs must be known to be compared, so a first poll with an empty known_epoch is not
    // taken as a change.
    if (!known_epoch.empty() && !epoch.empty() && known_epoch != epoch) reset = true;
    // The numbering has gone back: with after_seq 120 and maxSeq 40, waiting for 121 would drop
    // every new message.
    if (m && max_seq < after_seq) reset = true;
    uint64_t best = 0;
    scan::for_each_object(s, open, arr_end, [&](size_t b, size_t e) {
        CrossChatEvent ev;
        uint64_t ch = 0;
        scan::u64(s, "seq", b, e, ev.sequence);
        if (scan::u64(s, "channel", b, e, ch)) ev.channel = static_cast<uint8_t>(ch);
        scan::str(s, "senderWarriorId", b, e, ev.sender_warrior_id);
        scan::str(s, "senderName", b, e, ev.sender_name);
        scan::str(s, "targetName", b, e, ev.target_name);
        scan::str(s, "guildId", b, e, ev.guild_id);
        scan::str(s, "crewCode", b, e, ev.crew_code);
        scan::str(s, "text", b, e, ev.text);
        // This is why reset must be settled before the loop: without it only newer messages pass
        // (after_seq 10 drops 10 and keeps 11), with it old numbers pass too.
        if (ev.text.empty() || !(reset || ev.sequence > after_seq)) return;
        best = std::max(best, ev.sequence);
        out.push_back(std::move(ev));
    });
    // The backend's own cursor is preferred, then maxSeq, then the highest message kept. Taking
    // the larger value covers kept messages beyond the stated number: best 12 and next 9 give 12.
    // After a reset the cursor may move down.
    if (nn) new_cursor = std::max(best, next_seq);
    else if (m) new_cursor = std::max(best, max_seq);
    else new_cursor = (reset || best > after_seq) ? best : after_seq;
    return true;
}

// There is no failure result; the known flags tell which values were really read. A now_ms of 0
// means the system clock is used if an absolute expiry turns up.
OutlawSettleResult parse_outlaw_settle_json(std::string_view s, uint64_t now_ms) {
    OutlawSettleResult r;
    const size_t n = s.size();
    // The text value follows the colon directly and runs to the next quote, as it stands.
    const auto text = [&](std::string_view key, std::string& out) {
        const std::string needle = "\"" + std::string(key) + "\":\"";
        const size_t at = s.find(needle);
        if (at == scan::npos) return;
        const size_t close = s.find('"', at + needle.size());
        if (close == scan::npos) return;
        out = std::string(s.substr(at + needle.size(), close - at - needle.size()));
    };
    text("warriorId", r.warrior_id);
    text("hunterWarriorId", r.hunter_warrior_id);
    const size_t b = scan::value_at(s, "brandStillActive", 0, n);
    {
        const size_t at = s.find("\"brandStillActive\":");
        if (at != scan::npos) r.brand_still_active = b != scan::npos && scan::starts_at(s, b, "true");
    }
    scan::u32_low(s, "unpaidBloodFineGold", 0, n, r.unpaid_blood_fine);
    scan::u32_low(s, "seizedWalletGold", 0, n, r.seized_wallet_gold);
    scan::u32_low(s, "totalHunterPayoutGold", 0, n, r.total_hunter_payout);
    // The flag tells a wallet that holds 0 from one the answer did not mention.
    r.outlaw_wallet_gold_known = scan::u32_low(s, "outlawWalletGold", 0, n, r.outlaw_wallet_gold);
    r.hunter_wallet_gold_known = scan::u32_low(s, "hunterWalletGold", 0, n, r.hunter_wallet_gold);
    if (scan::u64(s, "expiresInMs", 0, n, r.expires_in_ms)) r.expiry_known = true;
    else r.expires_in_ms = 0;
    // expiresAtMs counts only as a key of the top-level object.
    int depth = 0;
    // Strings are stepped over whole, so braces inside a text do not upset the depth count.
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == '{') { ++depth; continue; }
        if (c == '}') { --depth; continue; }
        if (c != '"') continue;
        const size_t start = i + 1;
        size_t j = start;
        while (j < n && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
        if (j >= n) break;
        const std::string_view name = s.substr(start, j - start);
        i = j;
        if (depth != 1 || name != "expiresAtMs") continue;
        size_t k = scan::skip_ws(s, j + 1, n);
        // Without a colon after it the string is a value, not a key, and is passed over.
        if (k >= n || s[k] != ':') continue;
        k = scan::skip_ws(s, k + 1, n);
        if (scan::digits_u64(s, k, n, r.expires_at_ms)) {
            r.expiry_time_known = true;
            break;
        }
    }
    // An absolute expiry replaces the relative one read earlier.
    if (r.expiry_time_known) {
        if (now_ms == 0) {
            now_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
        }
        r.expiry_known = true;
        // The comparison guards the unsigned subtraction: expiry 5000 at time 3000 leaves 2000,
        // while at 7000 it leaves 0 instead of wrapping.
        r.expires_in_ms = r.expires_at_ms > now_ms ? r.expires_at_ms - now_ms : 0;
        // A passed expiry overrules a brandStillActive of true; the exact moment of expiry already
        // counts as passed.
        if (now_ms >= r.expires_at_ms) r.brand_still_active = false;
    }
    if (s.find("\"honeypotVaultGold\":") != scan::npos) {
        r.honeypot_present = true;
        scan::u32_low(s, "honeypotVaultGold", 0, n, r.honeypot_vault_gold);
        uint32_t skulls = 0;
        if (scan::u32_low(s, "honeypotDockSkulls", 0, n, skulls)) {
            // Counts above 65535 are capped before narrowing to 16 bits.
            r.honeypot_dock_skulls = static_cast<uint16_t>(std::min<uint32_t>(skulls, 65535));
        }
    }
    return r;
}

}  // namespace tw
