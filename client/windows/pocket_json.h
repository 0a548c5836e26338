// The pocket crypt's backend replies: a strict, capped check of the reply
// text by the project's JSON reader, then a small scanner that reads keys without building a tree, the
// snapshot and chat readers on top of it, the error-text rule and the escape
// for JSON string values we write.
//
// A reply that is not sound JSON, is too large, too deep, carries a control
// byte in a string, or holds more records or larger amounts than a room can
// have, is refused whole: the room keeps what it had.
#pragma once

#include "client/world/pocket_room.h"
#include "shared/base/json_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr size_t kPocketMaxReplyBytes = 256 * 1024;
inline constexpr int kPocketMaxJsonDepth = 16;
inline constexpr size_t kPocketMaxStringBytes = 512;  // any one string value
inline constexpr size_t kPocketMaxToys = 64;
inline constexpr size_t kPocketMaxPets = 32;
inline constexpr size_t kPocketMaxChatLines = 400;  // the relay keeps the newest
inline constexpr size_t kPocketMaxNumberChars = 63;

namespace detail_pocket_json {

inline constexpr size_t kNpos = static_cast<size_t>(-1);

// True when the text is one JSON object within the caps above.
bool is_sound_reply(std::string_view text);
// That object read whole; a null value when the reply is not sound.
json::Value sound_reply_tree(std::string_view text);
// Position of the first character of the key's value (flat search: the first
// quoted key followed by ':' anywhere), or kNpos.
size_t find_key_value_start(std::string_view text, std::string_view key);
// The key's string value, a backslash taking the next character literally;
// true only when the closing quote was found.
bool read_string(std::string_view text, std::string_view key, std::string& out);
// The position of the delimiter closing the one at pos, strings skipped; kNpos.
size_t find_matching_delim(std::string_view text, size_t pos, char open, char close);
// The object elements of an array text ("[...]").
std::vector<std::string_view> split_object_array(std::string_view text);
// A number value (at most 63 characters of 0-9 + - . e E); false when absent,
// unreadable or not finite.
bool read_number(std::string_view text, std::string_view key, double& out);
// A boolean value; false when the value is neither true nor false.
bool read_bool(std::string_view text, std::string_view key, bool& out);
// The object or array that is the key's value, brackets included; empty when
// the value is not one.
std::string_view value_block(std::string_view text, std::string_view key, char open, char close);
// Cosmetic id of a slug; 0 for any other text.
uint8_t parse_cosmetic_slug(std::string_view text);

}  // namespace detail_pocket_json

struct PocketVeskPetEntry {
    std::string id;          // the backend's pet id
    uint64_t uid = 0;        // FNV-1a-64 of id; below 2 becomes 1
    std::string pet_name = "Familiar";
    uint8_t species = 3;     // PetSpecies; 3 Ribcage Cat
    bool prime_food_active = false;
    bool reuniting_through_grate = false;
    uint8_t cosmetic = 0;
};

struct PocketVeskTickerEntry {
    std::string region_market_id;
    std::string commodity;
    int32_t best_bid_gold = 0;
    int32_t spike_pct = 0;
};

struct PocketVeskSnapshotParsed {
    bool ok = false;              // a sound pocket crypt snapshot
    bool has_placed_toys = false;
    bool has_ticker = false;
    bool cellar_grate_open = false;
    uint32_t total_sealed_sardine_tins = 0;
    uint32_t vault_gold = 0;
    uint32_t vault_active_lots = 0;
    std::vector<PlacedPocketToy> toys;
    std::vector<PocketVeskPetEntry> pets;
    std::vector<std::string> stray_postcards;
    std::vector<PocketVeskTickerEntry> ticker;
};

// Species of a snapshot's species text: 0 tomb spider, 1 crypt mouse, 2 wharf
// rat, 4 pirate parrot, 5 graveyard raven; anything else 3, the Ribcage Cat.
uint8_t pocket_species_from_text(std::string_view text);
// FNV-1a-64 of a pet id, never below 1.
uint64_t pocket_pet_uid(std::string_view id);

PocketVeskSnapshotParsed parse_pocket_vesk_snapshot_json(std::string_view text);

// One chat poll's reply.
struct PocketChatPollParsed {
    bool ok = false;            // sound; nothing else counts otherwise
    bool has_epoch = false;
    std::string epoch;
    bool has_cursor = false;
    uint64_t next_cursor = 0;
    std::vector<std::string> lines;  // formatted relay lines, oldest first
};
PocketChatPollParsed parse_pocket_chat_json(std::string_view text);

// The readable error of a failed request: the body's "error", else its
// "message", else (status 0) the transport's text, else "VESK HTTP <status>".
std::string pocket_extract_error_msg(std::string_view body, int32_t status, std::string_view transport_text);

// Escapes a text for a JSON string value (no quotes added): quote and
// backslash get a backslash, tab, line feed and carriage return their
// two-letter escapes, other bytes below 0x20 are dropped.
std::string pocket_json_escape(std::string_view text);

// Percent-encodes every byte outside A-Z a-z 0-9 - _ . ~, so an id from the
// backend stays one path segment or query value.
std::string pocket_url_escape(std::string_view text);

}  // namespace tw
