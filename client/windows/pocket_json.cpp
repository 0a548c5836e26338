// The pocket crypt's reply readers (see pocket_json.h).
#include "client/windows/pocket_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tw {
namespace detail_pocket_json {
namespace {

// The four whitespace characters JSON allows between tokens; the key scan skips them on both sides
// of the colon.
constexpr std::string_view kWhitespace = " \t\r\n";

bool is_space(char c) { return kWhitespace.find(c) != std::string_view::npos; }

}  // namespace

// Copies the pocket caps into the reader's limits before parsing, so an oversized or deeply nested
// reply fails inside json::parse. A well-formed reply whose top level is an array, string or
// number also comes back as the empty value, because the readers below look for keys of an object.
json::Value sound_reply_tree(std::string_view text) {
    json::Limits limits;
    limits.max_bytes = kPocketMaxReplyBytes;
    limits.max_depth = kPocketMaxJsonDepth;
    limits.max_string_bytes = kPocketMaxStringBytes;
    limits.max_number_chars = kPocketMaxNumberChars;
    json::Value reply;
    std::string reason;
    if (!json::parse(text, reply, reason, limits) || reply.kind != json::Value::Kind::Object) return {};
    return reply;
}

// Builds the whole tree and throws it away; the answer is all that is kept. The scanners below
// then work on the raw text and do little checking of their own, so the snapshot, chat and error
// readers call this before they read a key.
bool is_sound_reply(std::string_view text) { return sound_reply_tree(text).kind == json::Value::Kind::Object; }

// Searches for the key with its quotes, so gold does not match inside "goldMax". For {"gold" : 5}
// the hit is at 1, the colon at 8 and the result 10, the digit. The result can equal text.size()
// when nothing follows the colon, so callers check the range before indexing.
size_t find_key_value_start(std::string_view text, std::string_view key) {
    std::string needle;
    needle.reserve(key.size() + 2);
    needle += '"';
    needle += key;
    needle += '"';
    size_t from = 0;
    while (from <= text.size()) {
        const size_t hit = text.find(needle, from);
        if (hit == std::string_view::npos) return kNpos;
        size_t p = hit + needle.size();
        while (p < text.size() && is_space(text[p])) ++p;
        if (p < text.size() && text[p] == ':') {
            ++p;
            while (p < text.size() && is_space(text[p])) ++p;
            return p;
        }
        // The quoted text was not followed by a colon, so it was a string value that happens to
        // equal the key; the search goes on behind it.
        from = hit + needle.size();
    }
    return kNpos;
}

// Clears out only once an opening quote is seen, so an absent key or a value of another type
// leaves the caller's default in place. If the closing quote is missing, out is left holding the
// part read so far; terminated_string exists for callers that must not see that.
bool read_string(std::string_view text, std::string_view key, std::string& out) {
    const size_t p = find_key_value_start(text, key);
    if (p == kNpos || p >= text.size() || text[p] != '"') return false;
    out.clear();
    for (size_t i = p + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Steps over the backslash and takes the next character as it is, so an escaped quote
            // does not end the string. A backslash as the last byte has nothing to take and fails
            // the read.
            if (++i >= text.size()) return false;
            out += text[i];
        } else if (text[i] == '"') {
            return true;
        } else {
            out += text[i];
        }
    }
    return false;
}

// Counts nesting of the one given pair and ignores other bracket kinds. Delimiters inside strings
// do not count: in {"a":"}"} the brace at 6 is skipped and the result is 8. The first character
// must be the opening one, which brings depth to 1 before any closing one is met.
size_t find_matching_delim(std::string_view text, size_t pos, char open, char close) {
    if (pos >= text.size() || text[pos] != open) return kNpos;
    int depth = 0;
    bool in_string = false;
    for (size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == open) {
            ++depth;
        } else if (c == close) {
            if (depth == 1) return i;
            --depth;
        }
    }
    return kNpos;
}

// Returns views into text, not copies, so the text must outlive them. The search resumes behind
// each closed object, which keeps nested objects inside their parent: [{"a":{"b":1}},7,{"c":2}]
// gives two views, and the 7 is passed over. An unclosed object ends the list with what was found
// before it.
std::vector<std::string_view> split_object_array(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.size() <= 1 || text[0] != '[') return out;
    size_t at = 1;
    for (;;) {
        const size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        const size_t close = find_matching_delim(text, open, '{', '}');
        if (close == kNpos) break;
        out.push_back(text.substr(open, close - open + 1));
        at = close + 1;
    }
    return out;
}

// Copies the number's characters into a local buffer because strtod needs a terminating zero,
// which a view does not have. The buffer has one byte more than the character cap for that zero. A
// quoted number fails, since its first character is the quote, and out is written only on success.
bool read_number(std::string_view text, std::string_view key, double& out) {
    const size_t p = find_key_value_start(text, key);
    if (p == kNpos) return false;
    char buf[kPocketMaxNumberChars + 1];
    size_t n = 0;
    while (p + n < text.size() && n < kPocketMaxNumberChars &&
           std::string_view("0123456789+-.eE").find(text[p + n]) != std::string_view::npos) {
        buf[n] = text[p + n];
        ++n;
    }
    if (n == 0) return false;
    buf[n] = '\0';
    char* end = nullptr;
    const double v = std::strtod(buf, &end);
    // No conversion at all, as for a lone minus sign, leaves end at buf. A value too large for a
    // double, such as 1e999, comes back infinite and is refused here.
    if (end == buf || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Leaves out alone unless the value starts with one of the two words, so callers may ignore the
// result and keep their default. The substr is in range even when the value position is the end of
// the text.
bool read_bool(std::string_view text, std::string_view key, bool& out) {
    const size_t p = find_key_value_start(text, key);
    if (p == kNpos) return false;
    const std::string_view v = text.substr(p);
    if (v.starts_with("true")) {
        out = true;
        return true;
    }
    if (v.starts_with("false")) {
        out = false;
        return true;
    }
    return false;
}

// An empty array still gives the two-character view [], so an empty result means the key is absent
// or its value is of another kind. Readers depend on that difference to tell "no toys" from "toys
// not sent".
std::string_view value_block(std::string_view text, std::string_view key, char open, char close) {
    const size_t p = find_key_value_start(text, key);
    if (p == kNpos) return {};
    const size_t e = find_matching_delim(text, p, open, close);
    if (e == kNpos) return {};
    return text.substr(p, e - p + 1);
}

// The id is the slug's place in the table plus one: coat_midnight_velvet is 1,
// acc_raven_rune_anklet is 6. Reordering the table or inserting in its middle changes the ids.
uint8_t parse_cosmetic_slug(std::string_view text) {
    constexpr std::string_view kSlugs[] = {"coat_midnight_velvet",     "coat_ossuary_calico",
                                           "coat_spectral_albino",     "acc_tarnished_brass_bell",
                                           "acc_emerald_eyepatch",     "acc_raven_rune_anklet"};
    for (size_t i = 0; i < std::size(kSlugs); ++i)
        if (text == kSlugs[i]) return static_cast<uint8_t>(i + 1);
    return 0;
}

}  // namespace detail_pocket_json

namespace {

using namespace detail_pocket_json;

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr float kPocketMaxRoomCoord_m = 20.0f;  // the room is a few metres across
// Longest text between the brackets of a position that is handed to sscanf; a longer one leaves
// the toy at its default place.
constexpr size_t kPosTextBytes = 191;
// These bounds keep amounts inside the range of the integer they are cast to; converting a double
// outside that range is undefined behaviour.
constexpr double kPocketU32Max = 4294967295.0;
constexpr double kI32Min = -2147483648.0, kI32Max = 2147483647.0;
constexpr double kU64End = 18446744073709551616.0;  // 2^64: the first value a 64-bit count cannot hold

// Reads an amount: absent leaves `out`; present it must be a finite number
// within [lo, hi], or the whole reply is refused.
bool amount(std::string_view obj, std::string_view key, double lo, double hi, double& out) {
    // Presence is tested apart from reading, because read_number gives false for both an absent
    // key and an unreadable one. An explicit null counts as present and so refuses the reply.
    if (find_key_value_start(obj, key) == kNpos) return true;
    double v = 0.0;
    if (!read_number(obj, key, v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Reads into a local string first, so out keeps its default, such as the pet name "Familiar",
// unless a complete string was found. A complete but empty string does replace it.
bool terminated_string(std::string_view obj, std::string_view key, std::string& out) {
    std::string s;
    if (!read_string(obj, key, s)) return false;
    out = std::move(s);
    return true;
}

// Needs toy.kind set, since the default position comes from the kind's spec. A missing or
// unreadable position keeps that default and succeeds, while a readable one out of range refuses
// the snapshot: [1,2] gives the default, [25,0,0] returns false.
bool read_toy_pos(std::string_view obj, PlacedPocketToy& toy) {
    toy.pos = pocket_toy_spec(toy.kind).default_pos;
    const std::string_view arr = value_block(obj, "pos", '[', ']');
    if (arr.size() < 2 || arr.size() - 2 > kPosTextBytes) return true;
    // sscanf needs a terminated string, hence the copy. The size test above has already ensured
    // two brackets, so the subtraction cannot wrap.
    const std::string inner(arr.substr(1, arr.size() - 2));
    float x = 0, y = 0, z = 0;
    if (std::sscanf(inner.c_str(), "%f , %f , %f", &x, &y, &z) != 3) return true;
    for (const float v : {x, y, z})
        if (!std::isfinite(v) || std::fabs(v) > kPocketMaxRoomCoord_m) return false;
    toy.pos = {x, y, z};
    return true;
}

// Step 4: placed toys; false refuses the snapshot.
bool read_toys(std::string_view text, PocketVeskSnapshotParsed& out) {
    const std::string_view arr = value_block(text, "placed_toys", '[', ']');
    if (arr.empty()) return true;
    // Set even for an empty array, so the caller can tell an empty room from a reply that says
    // nothing about toys.
    out.has_placed_toys = true;
    const auto objs = split_object_array(arr);
    // Counts all objects of the array, including those of unknown kind that the loop would skip.
    if (objs.size() > kPocketMaxToys) return false;
    for (const std::string_view o : objs) {
        std::string slug;
        PlacedPocketToy toy;
        if (!read_string(o, "kind", slug) || !parse_pocket_toy_kind(slug, toy.kind)) continue;
        // A toy without an id gets its place among the toys accepted so far, counted from 1;
        // skipped toys do not use up a number.
        double id = static_cast<double>(out.toys.size() + 1), slot = 0.0, yaw = 0.0;
        if (!amount(o, "toyId", -kPocketU32Max, kPocketU32Max, id) || !amount(o, "slotIndex", -kPocketU32Max, kPocketU32Max, slot) ||
            !amount(o, "yaw", -1000.0, 1000.0, yaw))
            return false;
        toy.toy_id = static_cast<uint32_t>(std::max(id, 1.0));
        // Goes through 32 bits first, because casting a double above 255 straight to a byte is
        // undefined. The mask keeps the low byte, so slot 257 becomes 1; a negative slot becomes
        // 0.
        toy.slot_index = static_cast<uint8_t>(static_cast<uint32_t>(std::max(slot, 0.0)) & 0xffu);
        toy.yaw = static_cast<float>(yaw);
        if (!read_toy_pos(o, toy)) return false;
        out.toys.push_back(toy);
    }
    return true;
}

// Fails only on too many pets. Within a pet, a field that is absent or of the wrong type keeps the
// default from PocketVeskPetEntry, which is why the read results are mostly ignored.
bool read_pets(std::string_view text, PocketVeskSnapshotParsed& out) {
    const std::string_view arr = value_block(text, "pets", '[', ']');
    if (arr.empty()) return true;
    const auto objs = split_object_array(arr);
    if (objs.size() > kPocketMaxPets) return false;
    for (const std::string_view o : objs) {
        PocketVeskPetEntry pet;
        read_string(o, "id", pet.id);
        pet.uid = pocket_pet_uid(pet.id);
        terminated_string(o, "petName", pet.pet_name);
        std::string species;
        if (read_string(o, "species", species)) pet.species = pocket_species_from_text(species);
        read_bool(o, "primeFoodActive", pet.prime_food_active);
        // Has to follow both the species and the primeFoodActive reads, since it overrides what
        // the reply said for species 0 to 2.
        if (pet.species <= 2) pet.prime_food_active = true;  // these never go hungry
        read_bool(o, "reunitingThroughGrate", pet.reuniting_through_grate);
        std::string cosmetic;
        if (read_string(o, "equippedCosmetic", cosmetic)) pet.cosmetic = parse_cosmetic_slug(cosmetic);
        out.pets.push_back(std::move(pet));
    }
    return true;
}

// Postcards without a caption are dropped and cannot fail the snapshot; a ticker amount that is
// unreadable or outside 32 bits does.
bool read_postcards_and_ticker(std::string_view text, PocketVeskSnapshotParsed& out) {
    if (const std::string_view arr = value_block(text, "stray_postcards", '[', ']'); !arr.empty()) {
        // Postcards and ticker lines are as many as the backend sends (the
        // reply's size cap bounds them); the room's toys and pets are capped.
        for (const std::string_view o : split_object_array(arr)) {
            std::string caption;
            if (read_string(o, "caption", caption)) out.stray_postcards.push_back(std::move(caption));
        }
    }
    const std::string_view ticker = value_block(text, "ticker", '{', '}');
    // The entries are looked up inside the ticker block, so an "entries" key elsewhere in the
    // reply is not taken for them.
    const std::string_view entries = ticker.empty() ? std::string_view{} : value_block(ticker, "entries", '[', ']');
    if (entries.empty()) return true;
    out.has_ticker = true;
    for (const std::string_view o : split_object_array(entries)) {
        PocketVeskTickerEntry e;
        read_string(o, "regionMarketId", e.region_market_id);
        read_string(o, "commodity", e.commodity);
        double bid = 0.0, spike = 0.0;
        if (!amount(o, "bestBidGold", kI32Min, kI32Max, bid) || !amount(o, "spikePct", kI32Min, kI32Max, spike))
            return false;
        // The cast cuts toward zero, so 12.9 becomes 12 and -3.5 becomes -3.
        e.best_bid_gold = static_cast<int32_t>(bid);
        e.spike_pct = static_cast<int32_t>(spike);
        out.ticker.push_back(std::move(e));
    }
    return true;
}

// Each block is optional, and an absent one leaves its fields at their defaults. The lot count is
// the number of objects in activeLots; the lots' contents are not kept.
bool read_room_amounts(std::string_view text, PocketVeskSnapshotParsed& out) {
    if (const std::string_view layout = value_block(text, "crypt_layout", '{', '}'); !layout.empty())
        read_bool(layout, "cellarGrateOpen", out.cellar_grate_open);
    if (const std::string_view food = value_block(text, "food_state", '{', '}'); !food.empty()) {
        // A count below zero reads as none, not as a refusal of the snapshot.
        double tins = 0.0;
        if (!amount(food, "totalSealedSardineTins", -kPocketU32Max, kPocketU32Max, tins)) return false;
        out.total_sealed_sardine_tins = static_cast<uint32_t>(std::max(tins, 0.0));
    }
    if (const std::string_view vault = value_block(text, "vault_auctions", '{', '}'); !vault.empty()) {
        double gold = 0.0;
        if (!amount(vault, "gold", -kPocketU32Max, kPocketU32Max, gold)) return false;
        out.vault_gold = static_cast<uint32_t>(std::max(gold, 0.0));
        if (const std::string_view lots = value_block(vault, "activeLots", '[', ']'); !lots.empty())
            out.vault_active_lots = static_cast<uint32_t>(split_object_array(lots).size());
    }
    return true;
}

// Gives an empty string for a message without text, which the chat reader drops. A whisper becomes
// "[Whisper A -> B] hi"; any other channel, or none, takes the guild form.
std::string chat_line(std::string_view o) {
    std::string channel, sender, text, target;
    read_string(o, "channelName", channel);
    read_string(o, "senderName", sender);
    read_string(o, "text", text);
    read_string(o, "targetName", target);
    if (text.empty()) return {};
    if (channel == "whisper") return "[Whisper " + sender + " -> " + target + "] " + text;
    return "[Guild] " + sender + ": " + text;
}

}  // namespace

// Id 3 has no row in the table: it is the fallback, so a new species text shows as 3 until it gets
// a row.
uint8_t pocket_species_from_text(std::string_view text) {
    constexpr std::pair<std::string_view, uint8_t> kSpecies[] = {
        {"tomb_spider", 0}, {"crypt_mouse", 1}, {"wharf_rat", 2}, {"pirate_parrot", 4}, {"graveyard_raven", 5}};
    for (const auto& [name, id] : kSpecies)
        if (text == name) return id;
    return 3;
}

uint64_t pocket_pet_uid(std::string_view id) {
    uint64_t h = kFnvOffset;
    for (const char c : id) {
        // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper
        // bits of the hash. The multiplication wraps modulo 2^64, as FNV expects.
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h < 2 ? 1 : h;
}

PocketVeskSnapshotParsed parse_pocket_vesk_snapshot_json(std::string_view text) {
    PocketVeskSnapshotParsed out;
    if (!is_sound_reply(text)) return {};
    std::string mode;
    if (!read_string(text, "mode", mode) || mode != "pocket_crypt") return {};
    out.ok = true;
    // The readers fill out as they go, so a late refusal leaves it half filled with ok already
    // true. Returning a fresh value instead of out is what makes the refusal whole.
    if (!read_room_amounts(text, out) || !read_toys(text, out) || !read_pets(text, out) ||
        !read_postcards_and_ticker(text, out))
        return {};
    return out;
}

// A missing epoch, cursor or message list is no failure; the has_ flags say what was there. ok is
// set last, so the early returns leave it false.
PocketChatPollParsed parse_pocket_chat_json(std::string_view text) {
    PocketChatPollParsed out;
    if (!is_sound_reply(text)) return out;
    std::string epoch;
    if (read_string(text, "epoch", epoch) && !epoch.empty()) {
        out.has_epoch = true;
        out.epoch = std::move(epoch);
    }
    double cursor = 0.0;
    // A negative cursor is treated as absent, but one of 2^64 or more refuses the page, because
    // the cast below would be undefined for it.
    if (read_number(text, "nextCursorSeq", cursor) && cursor >= 0.0) {
        if (cursor >= kU64End) return {};
        out.has_cursor = true;
        out.next_cursor = static_cast<uint64_t>(cursor);
    }
    if (const std::string_view arr = value_block(text, "messages", '[', ']'); !arr.empty()) {
        // Every message of the page is taken (the reply's own size cap bounds
        // them): a page refused for its length would come back every poll.
        for (const std::string_view o : split_object_array(arr)) {
            std::string line = chat_line(o);
            if (!line.empty()) out.lines.push_back(std::move(line));
        }
    }
    out.ok = true;
    return out;
}

// An empty "error" falls through to "message". The key search also reaches nested objects: for
// {"error":{"message":"x"}} the first read fails on the brace and the second finds x.
std::string pocket_extract_error_msg(std::string_view body, int32_t status, std::string_view transport_text) {
    std::string s;
    // Only a sound reply is read: its strings hold no control bytes.
    if (is_sound_reply(body)) {
        if (read_string(body, "error", s) && !s.empty()) return s;
        if (read_string(body, "message", s) && !s.empty()) return s;
    }
    if (status == 0 && !transport_text.empty()) return std::string(transport_text);
    return "VESK HTTP " + std::to_string(status);
}

std::string pocket_json_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // Compared as unsigned, since with a signed char the bytes of UTF-8 letters are
                // negative and would be dropped along with the control bytes.
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

// Works byte by byte, so a multi-byte UTF-8 letter becomes several escapes. A slash, 0x2F, gives
// %2F: the high four bits pick the 2, the low four the F.
std::string pocket_url_escape(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                           u == '_' || u == '.' || u == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        }
    }
    return out;
}

}  // namespace tw
