/*
 * Turns signed tickets into checked claims and claims into signed tickets. A verifier first has
 * the envelope checked, then read_claims_object walks the payload with a JsonScanner while a
 * callback stores each value and notes that it was present; required claims, ranges and times are
 * judged after the whole object has been read. Refusals travel as constant texts, the first one
 * wins, and a refused result is built anew so that half-read claims do not leak out. The signers
 * assemble the JSON with the append helpers and pass it to sign_hmac_json_envelope. No state is
 * kept between calls.
 */
#include "server/hub/sessions/session_tickets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "shared/base/sha256.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {

// The largest magnitude read before one more digit is refused: what a JSON
// number survives in the backend's double arithmetic, with a digit of room.
constexpr int64_t kIntReadLimit = 900719925474099;

// The position in the table is the capability's bit, so reordering the names changes what issued
// tickets grant. A fifth name would also need the array size, the loop in session_cap_from_name
// and the mask 15 in the signer to grow.
constexpr const char* kCapNames[4] = {"agent:act", "gm:teleport", "gm:observe", "gm:world"};
// Counts entries in the array, not distinct capabilities: a name may be repeated, and each repeat
// uses up a place.
constexpr int kMaxCaps = 8;

int64_t unix_now(int64_t now_unix) {
    if (now_unix > 0) return now_unix;
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    return us / 1000000;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, uint32_t v) {
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
}

// The error texts of one claim set's object reading.
struct ObjectTexts {
    const char* empty;
    const char* key;
    const char* separator;
    const char* trailing;
};

// Both ticket kinds go through the same reader and differ in these texts; the messages for a
// missing brace or colon are common to both.
constexpr ObjectTexts kSessionTexts{"Empty payload claims", "Malformed claim key", "Malformed JSON object separator",
                                    "Trailing JSON content"};
constexpr ObjectTexts kChartTexts{"Empty chart ticket claims", "Malformed chart claim key",
                                  "Malformed chart JSON object separator", "Trailing chart JSON content"};

// Walks one claims object; `on_value(key, scanner)` reads the value and
// answers nullptr or the refusal text. Answers nullptr or the first refusal.
template <typename OnValue>
const char* read_claims_object(std::string_view text, const ObjectTexts& t, OnValue&& on_value) {
    // The callback has to consume exactly one value, because the reader next expects a comma or
    // the closing brace. After a comma a key must follow, so {"a":1,} is refused as a malformed
    // key.
    JsonScanner sc{text, 0};
    if (!sc.consume('{')) return "Payload must be JSON object";
    if (sc.consume('}')) return t.empty;
    std::string key;
    for (;;) {
        if (!sc.parse_string(key)) return t.key;
        if (!sc.consume(':')) return "Missing colon in JSON";
        if (const char* err = on_value(key, sc)) return err;
        if (sc.consume('}')) break;
        if (!sc.consume(',')) return t.separator;
    }
    // White space after the closing brace is allowed, anything else is refused, so a second object
    // cannot ride along behind the first.
    sc.skip_ws();
    if (!sc.at_end()) return t.trailing;
    return nullptr;
}

// The key is written as it stands and must need no escaping; the value is escaped.
void append_string_member(std::string& json, const char* key, const std::string& value) {
    json += '"';
    json += key;
    json += "\":\"";
    json += json_escape(value);
    json += '"';
}

template <typename Int>
void append_int_member(std::string& json, const char* key, Int value) {
    json += '"';
    json += key;
    json += "\":";
    json += std::to_string(value);
}

}  // namespace

// ---- the reader ----

void JsonScanner::skip_ws() {
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') return;
        ++pos;
    }
}

// White space is skipped even when the character does not match, but nothing else is. That lets
// callers try one character after another, such as '}' and then ','.
bool JsonScanner::consume(char c) {
    skip_ws();
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// `out` is assigned when the closing quote is reached, so a failed read leaves it unchanged. `pos`
// is not wound back on failure, so the caller has to give up on the text.
bool JsonScanner::parse_string(std::string& out) {
    if (!consume('"')) return false;
    std::string s;
    while (pos < text.size()) {
        // Read as unsigned so that the bytes of multi-byte UTF-8 characters, 0x80 and up, do not
        // look like control characters in the test below.
        const unsigned char c = static_cast<unsigned char>(text[pos++]);
        if (c == '"') {
            out = std::move(s);
            return true;
        }
        // Raw control characters are not allowed inside a JSON string; they have to arrive
        // escaped.
        if (c < 0x20) return false;
        if (c != '\\') {
            s += static_cast<char>(c);
            continue;
        }
        if (pos >= text.size()) return false;
        const char e = text[pos++];
        switch (e) {
            case '"': case '\\': case '/': s += e; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                // Makes sure four digits remain before they are indexed. `pos` is at most the size
                // here, so the subtraction cannot wrap.
                if (text.size() - pos < 4) return false;
                uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hex_value(text[pos + static_cast<size_t>(i)]);
                    if (h < 0) return false;
                    v = (v << 4) | static_cast<uint32_t>(h);
                }
                pos += 4;
                append_utf8(s, v);
                break;
            }
            default:
                return false;
        }
    }
    return false;  // no closing quote
}

// substr cuts at the end of the text, so a short remainder simply fails to match. What follows the
// word is not looked at here: "truex" reads as true and is then refused by the caller, which finds
// neither ',' nor '}'.
bool JsonScanner::parse_bool(bool& out) {
    skip_ws();
    const std::string_view rest = text.substr(pos);
    if (rest.substr(0, 4) == "true") {
        pos += 4;
        out = true;
        return true;
    }
    if (rest.substr(0, 5) == "false") {
        pos += 5;
        out = false;
        return true;
    }
    return false;
}

bool JsonScanner::parse_int64(int64_t& out) {
    skip_ws();
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    int64_t v = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Tested before the multiplication, so `v` cannot overflow: the largest value let through,
        // 900719925474099, grows to at most 9007199254740999, and a further digit is refused.
        if (v > kIntReadLimit) return false;
        v = v * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    // Catches a lone minus sign as well as text that is not a number.
    if (digits == 0) return false;
    // A fraction or exponent is refused instead of being cut off, so 1.5 is not read as 1.
    if (pos < text.size() && (text[pos] == '.' || text[pos] == 'e' || text[pos] == 'E')) return false;
    out = negative ? -v : v;
    return true;
}

// ---- helpers ----

std::string json_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof(buf), "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

// Matches the exact spelling, case included. The 0 for an unknown name is what the caps reader
// takes as a refusal.
uint8_t session_cap_from_name(std::string_view name) {
    for (int i = 0; i < 4; ++i) {
        if (name == kCapNames[i]) return static_cast<uint8_t>(1u << i);
    }
    return 0;
}

// ---- the envelope ----

bool verify_hmac_json_envelope(std::string_view ticket, std::string_view expected_prefix, std::string_view secret,
                               std::string& payload_out, std::string& error_out) {
    if (secret.empty() || ticket.empty()) {
        error_out = "Missing secret or ticket";
        return false;
    }
    const size_t d1 = ticket.find('.');
    // Without a first dot the second search is skipped, since npos + 1 would wrap to 0 and search
    // from the start. Exactly two dots are accepted.
    const size_t d2 = d1 == std::string_view::npos ? d1 : ticket.find('.', d1 + 1);
    if (d2 == std::string_view::npos || ticket.find('.', d2 + 1) != std::string_view::npos) {
        error_out = "Malformed ticket";
        return false;
    }
    // The prefix keeps the ticket kinds apart. It is also covered by the signature, so a chart
    // ticket cannot be relabelled as a session ticket under the same secret.
    if (ticket.substr(0, d1) != expected_prefix) {
        error_out = "Unsupported ticket prefix";
        return false;
    }
    std::string sig;
    // The length test has to come before the copy below, which reads 32 bytes from `sig`.
    if (!base64url_decode(ticket.substr(d2 + 1), sig) || sig.size() != 32) {
        error_out = "Malformed signature encoding";
        return false;
    }
    Sha256Digest given{};
    for (size_t i = 0; i < given.size(); ++i) given[i] = static_cast<uint8_t>(sig[i]);
    // The tag is computed over the encoded text exactly as received, so no re-encoding can alter
    // it. Comparing in constant time keeps the duration from telling how many bytes matched.
    if (!constant_time_equal(hmac_sha256(secret, ticket.substr(0, d2)), given)) {
        error_out = "Invalid ticket signature";
        return false;
    }
    std::string payload;
    // The payload lies between the dots: in "tw1.AAA.BBB" they are at 3 and 7, which gives 3
    // characters from position 4.
    if (!base64url_decode(ticket.substr(d1 + 1, d2 - d1 - 1), payload)) {
        error_out = "Malformed payload encoding";
        return false;
    }
    payload_out = std::move(payload);
    return true;
}

// Signs the prefix, dot and encoded payload, the same span that verify_hmac_json_envelope checks;
// changing one without the other invalidates the tickets.
std::string sign_hmac_json_envelope(std::string_view prefix, std::string_view json, std::string_view secret) {
    std::string input(prefix);
    input += '.';
    input += base64url_encode(json);
    const Sha256Digest tag = hmac_sha256(secret, input);
    return input + "." + base64url_encode(tag.data(), tag.size());
}

// ---- session tickets ----

VerifiedTicketClaims verify_tw1_ticket(const std::string& ticket, const std::string& secret, int64_t now_unix,
                                       int64_t max_lifetime_s) {
    VerifiedTicketClaims r;
    std::string payload;
    if (!verify_hmac_json_envelope(ticket, "tw1", secret, payload, r.error)) return r;

    bool has_sub = false, has_name = false, has_reg = false, reg = false, has_crypt = false;
    bool has_iat = false, has_exp = false, has_caps = false;
    // Each line parses straight into its target and records the outcome in the has_ flag, so
    // absence can be told from a zero or empty value later on.
    auto read_value = [&](const std::string& key, JsonScanner& sc) -> const char* {
        if (key == "sub") return (has_sub = sc.parse_string(r.sub)) ? nullptr : "Invalid sub";
        if (key == "name") return (has_name = sc.parse_string(r.name)) ? nullptr : "Invalid name";
        if (key == "reg") return (has_reg = sc.parse_bool(reg)) ? nullptr : "Invalid reg";
        if (key == "cryptRegionId") {
            return (has_crypt = sc.parse_int64(r.crypt_region_id)) ? nullptr : "Invalid cryptRegionId";
        }
        if (key == "iat") return (has_iat = sc.parse_int64(r.iat)) ? nullptr : "Invalid iat";
        if (key == "exp") return (has_exp = sc.parse_int64(r.exp)) ? nullptr : "Invalid exp";
        // Unknown claims are refused rather than skipped, so a verifier must learn a new claim
        // before any signer starts to send it.
        if (key != "caps") return "Unexpected claim";
        // The bits are gathered with OR, so a second array would add to the first instead of
        // replacing it.
        if (has_caps) return "Duplicate caps claim";
        has_caps = true;
        if (!sc.consume('[')) return "Invalid caps array";
        if (sc.consume(']')) return nullptr;
        std::string name;
        for (int count = 1;; ++count) {
            // A value that is not a string and a name that is not in the table both end up as bit
            // 0 and are refused alike.
            const uint8_t bit = sc.parse_string(name) ? session_cap_from_name(name) : 0;
            if (bit == 0) return "Unknown or invalid session capability";
            // Counting starts at 1, so the eighth entry is still accepted and the ninth refused.
            if (count > kMaxCaps) return "Too many caps";
            r.caps = static_cast<uint8_t>(r.caps | bit);
            if (sc.consume(']')) return nullptr;
            if (!sc.consume(',')) return "Malformed caps array";
        }
    };
    const char* err = read_claims_object(payload, kSessionTexts, read_value);
    const int64_t now = unix_now(now_unix);
    // `reg` must be present and true. The region id must be above 10000, so 10000 itself is
    // refused.
    if (err == nullptr && (!has_sub || r.sub.empty() || !has_name || r.name.empty() || !has_reg || !reg ||
                           !has_crypt || r.crypt_region_id <= 10000 || !has_iat || !has_exp)) {
        err = "Missing or invalid required claims";
    }
    // With the skew of 60 seconds, an issue time of now + 60 passes and now + 61 does not.
    if (err == nullptr && r.iat > now + kTicketIssueSkew_s) err = "Ticket issued in the future";
    // A ticket is already expired in the second named by exp. Requiring exp above iat also keeps
    // the lifetime computed next positive.
    if (err == nullptr && !(r.exp > now && r.exp > r.iat)) err = "Ticket expired";
    // A limit of 0 or less switches this check off. The subtraction cannot overflow, as
    // parse_int64 bounds both times.
    if (err == nullptr && max_lifetime_s > 0 && r.exp - r.iat > max_lifetime_s) err = "Ticket lifetime too long";
    if (err != nullptr) {
        VerifiedTicketClaims refused;
        refused.error = err;
        return refused;
    }
    r.ok = true;
    return r;
}

std::string sign_tw1_ticket(const std::string& sub, const std::string& name, uint64_t crypt_region_id, int64_t iat,
                            int64_t exp, const std::string& secret, uint8_t caps) {
    std::string json = "{";
    append_string_member(json, "sub", sub);
    json += ',';
    append_string_member(json, "name", name);
    json += ",\"reg\":true,";
    append_int_member(json, "cryptRegionId", crypt_region_id);
    json += ',';
    append_int_member(json, "iat", iat);
    json += ',';
    append_int_member(json, "exp", exp);
    // Bits above the low four are masked off, and the claim is left out when nothing remains; the
    // verifier then keeps its default of 0.
    if ((caps & 15) != 0) {
        json += ",\"caps\":";
        json += format_session_caps_json(static_cast<uint8_t>(caps & 15));
    }
    json += '}';
    return sign_hmac_json_envelope("tw1", json, secret);
}

// ---- chart tickets ----

VerifiedSeaChartClaims verify_tw1c_chart_ticket(const std::string& ticket, const std::string& secret,
                                                int64_t now_unix, int64_t max_lifetime_s) {
    VerifiedSeaChartClaims r;
    std::string payload;
    if (!verify_hmac_json_envelope(ticket, "tw1c", secret, payload, r.error)) return r;

    bool has_sub = false, has_chart = false, has_tier = false, has_x = false, has_y = false, has_seed = false;
    bool has_iat = false, has_exp = false, has_kind = false, has_max = false, has_boss = false, has_guild = false;
    // Read at full width and narrowed after the range checks, so an oversized number is refused
    // instead of wrapping into range.
    int64_t tier = 0, x = 0, y = 0, max_players = 0;
    auto read_value = [&](const std::string& key, JsonScanner& sc) -> const char* {
        if (key == "sub") return (has_sub = sc.parse_string(r.sub)) ? nullptr : "Invalid chart sub";
        if (key == "chartId") return (has_chart = sc.parse_string(r.chart_id)) ? nullptr : "Invalid chartId";
        if (key == "tier") return (has_tier = sc.parse_int64(tier)) ? nullptr : "Invalid chart tier";
        if (key == "islandX") return (has_x = sc.parse_int64(x)) ? nullptr : "Invalid islandX";
        if (key == "islandY") return (has_y = sc.parse_int64(y)) ? nullptr : "Invalid islandY";
        if (key == "unlockSeed") return (has_seed = sc.parse_string(r.unlock_seed)) ? nullptr : "Invalid unlockSeed";
        if (key == "iat") return (has_iat = sc.parse_int64(r.iat)) ? nullptr : "Invalid chart iat";
        if (key == "exp") return (has_exp = sc.parse_int64(r.exp)) ? nullptr : "Invalid chart exp";
        if (key == "chartKind") return (has_kind = sc.parse_string(r.chart_kind)) ? nullptr : "Invalid chartKind";
        if (key == "maxPlayers") return (has_max = sc.parse_int64(max_players)) ? nullptr : "Invalid maxPlayers";
        if (key == "bossKind") return (has_boss = sc.parse_string(r.boss_kind)) ? nullptr : "Invalid bossKind";
        if (key == "guildId") return (has_guild = sc.parse_string(r.guild_id)) ? nullptr : "Invalid guildId";
        return "Unexpected chart claim";
    };
    const char* err = read_claims_object(payload, kChartTexts, read_value);
    constexpr int64_t kIslandLimit = 1000000;
    // Without a chartKind claim the struct's default "delve" stands, so the chart is not a raid.
    const bool raid = r.chart_kind == "raid";
    const int64_t now = unix_now(now_unix);
    // An empty chart id is refused here; it would also escape the hub's record of used charts.
    if (err == nullptr &&
        (!has_sub || r.sub.empty() || !has_chart || r.chart_id.empty() || !has_seed || r.unlock_seed.empty() ||
         !has_tier || tier < 0 || tier > 3 || !has_x || x < -kIslandLimit || x > kIslandLimit || !has_y ||
         y < -kIslandLimit || y > kIslandLimit || !has_iat || !has_exp)) {
        err = "Missing or invalid chart claims";
    }
    if (err == nullptr && has_kind && r.chart_kind != "delve" && !raid) err = "Invalid chartKind claim";
    // The raid minimum applies to a stated number: 9 is accepted for a delve and refused for a
    // raid.
    if (err == nullptr && has_max && (max_players < 1 || max_players > 20 || (raid && max_players < 10))) {
        err = "Invalid maxPlayers claim";
    }
    if (err == nullptr && has_boss && r.boss_kind != "talos" && r.boss_kind != "bone_hydra" &&
        r.boss_kind != "lich_emperor") {
        err = "Invalid bossKind claim";
    }
    // Leaving the claim out is fine, but sending it empty is not; the signer matches this by
    // omitting an empty guild.
    if (err == nullptr && has_guild && r.guild_id.empty()) err = "Invalid guildId claim";
    if (err == nullptr && r.iat > now + kTicketIssueSkew_s) err = "Chart ticket issued in the future";
    if (err == nullptr && !(r.exp > now && r.exp > r.iat)) err = "Chart ticket expired";
    if (err == nullptr && max_lifetime_s > 0 && r.exp - r.iat > max_lifetime_s) err = "Chart ticket lifetime too long";
    if (err != nullptr) {
        VerifiedSeaChartClaims refused;
        refused.error = err;
        return refused;
    }
    // The ranges were checked above, so these casts lose nothing.
    r.tier = static_cast<uint8_t>(tier);
    r.island_x = static_cast<int32_t>(x);
    r.island_y = static_cast<int32_t>(y);
    // Without a maxPlayers claim a raid gets 20 places and a delve 4.
    r.max_players = static_cast<uint8_t>(has_max ? max_players : (raid ? 20 : 4));
    r.ok = true;
    return r;
}

std::string sign_tw1c_chart_ticket(const std::string& sub, const std::string& chart_id, uint8_t tier,
                                   int32_t island_x, int32_t island_y, const std::string& unlock_seed, int64_t iat,
                                   int64_t exp, const std::string& secret, const std::string& chart_kind,
                                   uint8_t max_players, const std::string& boss_kind, const std::string& guild_id) {
    std::string json = "{";
    append_string_member(json, "sub", sub);
    json += ',';
    append_string_member(json, "chartId", chart_id);
    json += ',';
    // Keeps the two low bits, so the signed tier is 0 to 3 whatever is passed: 5 becomes 1.
    append_int_member(json, "tier", static_cast<int>(tier & 3));
    json += ',';
    append_int_member(json, "islandX", island_x);
    json += ',';
    append_int_member(json, "islandY", island_y);
    json += ',';
    append_string_member(json, "unlockSeed", unlock_seed);
    json += ',';
    append_int_member(json, "iat", iat);
    json += ',';
    append_int_member(json, "exp", exp);
    // For any other kind the player count, boss and guild are not written at all, and the verifier
    // falls back to a delve for 4.
    if (chart_kind == "raid") {
        json += ",\"chartKind\":\"raid\",";
        // Brought into the range the verifier demands of a raid: 4 becomes 10 and 40 becomes 20.
        append_int_member(json, "maxPlayers", std::clamp(static_cast<int>(max_players), 10, 20));
        // Left out when empty, because the verifier refuses a bossKind that is present but not one
        // of its known names.
        if (!boss_kind.empty()) {
            json += ',';
            append_string_member(json, "bossKind", boss_kind);
        }
        if (!guild_id.empty()) {
            json += ',';
            append_string_member(json, "guildId", guild_id);
        }
    }
    json += '}';
    return sign_hmac_json_envelope("tw1c", json, secret);
}

}  // namespace tw
