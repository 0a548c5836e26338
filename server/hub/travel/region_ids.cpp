/*
 * Turns places, guilds, players and crypt owners into region ids. A key builder writes the place
 * as text, hashed_region_id folds its hash into the range for that kind of region, and
 * claim_keyed_region_id settles collisions through the caller's RegionKeyBook. Crypts are instead
 * probed against the caller's map of owners. No state lives here, so equal inputs give equal ids
 * and seeds, and a change to a key's text moves the ids derived from it.
 */
#include "server/hub/travel/region_ids.h"

namespace tw {

namespace {

// FNV-1a: XOR each byte (unsigned) into the hash, then multiply by the prime.
template <class U>
U fnv1a(std::string_view text, U basis, U prime) {
    U h = basis;
    for (char c : text) {
        // Where char is signed, a byte of 0x80 or more would otherwise sign-extend and flip all
        // the higher bits of h.
        h ^= static_cast<uint8_t>(c);
        h *= prime;
    }
    return h;
}

}  // namespace

uint64_t fnv1a64(std::string_view text) { return fnv1a<uint64_t>(text, 0xCBF29CE484222325ull, 0x100000001B3ull); }

uint32_t fnv1a32(std::string_view text) { return fnv1a<uint32_t>(text, 0x811C9DC5u, 0x01000193u); }

// 0 is reserved for "no guild id", so a text that hashes to 0 shares the value 1 with texts that
// hash to 1.
uint32_t guild_id_hash32(std::string_view guild_id) {
    if (guild_id.empty()) return 0;
    const uint32_t h = fnv1a32(guild_id);
    return h == 0 ? 1 : h;
}

namespace {

// "q,r" in plain decimal.
std::string cell_text(int32_t q, int32_t r) { return std::to_string(q) + "," + std::to_string(r); }

// q "," r ":" ring ":" tier ":" seed text, ring and tier as unsigned numbers.
std::string chart_place_text(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text) {
    std::string key = cell_text(q, r);
    key += ':';
    key += std::to_string(static_cast<unsigned>(ring));
    key += ':';
    key += std::to_string(static_cast<unsigned>(tier));
    key += ':';
    // The seed text goes last because it may itself contain ':'; the numeric fields before it
    // cannot, so the key stays unambiguous. Example: 3, -4, ring 2, tier 1, seed "abc" gives
    // "3,-4:2:1:abc".
    key += seed_text;
    return key;
}

}  // namespace

std::string island_ruins_key(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text) {
    return chart_place_text(q, r, ring, tier, seed_text);
}

std::string raid_sanctum_key(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text) {
    return "raid:" + chart_place_text(q, r, ring, tier, seed_text);
}

std::string guild_fortress_key(uint32_t guild_hash, int32_t q, int32_t r) {
    return "fortress:" + std::to_string(guild_hash) + ":" + cell_text(q, r);
}

std::string personal_island_key(uint64_t player_key) { return "personal_island:" + std::to_string(player_key); }

// The prefix matters: these keys share kHomesteadIds with personal islands, and
// claim_keyed_region_id tells holders apart by text alone.
std::string deeded_landmass_key(int32_t q, int32_t r) { return "deeded_hex:" + cell_text(q, r); }

// The separator keeps ("ab", "c") apart from ("a", "bc"). Order counts: swapping a and b gives
// another key.
std::string personal_crypt_key(std::string_view a, std::string_view b) {
    std::string key(a);
    key += kCryptKeySeparator;
    key += b;
    return key;
}

// range.count must not be 0, as it is the divisor. A remainder of 7 in kIslandRuinsIds gives
// 200007.
uint64_t hashed_region_id(RegionIdRange range, std::string_view key) {
    return range.first + fnv1a64(key) % range.count;
}

uint64_t island_ruins_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text) {
    return hashed_region_id(kIslandRuinsIds, island_ruins_key(q, r, ring, tier, seed_text));
}

uint64_t raid_sanctum_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text) {
    return hashed_region_id(kRaidSanctumIds, raid_sanctum_key(q, r, ring, tier, seed_text));
}

uint64_t guild_fortress_region_id(uint32_t guild_hash, int32_t q, int32_t r) {
    return hashed_region_id(kGuildFortressIds, guild_fortress_key(guild_hash, q, r));
}

uint64_t personal_island_region_id(uint64_t player_key) {
    return hashed_region_id(kHomesteadIds, personal_island_key(player_key));
}

uint64_t deeded_landmass_region_id(int32_t q, int32_t r) {
    return hashed_region_id(kHomesteadIds, deeded_landmass_key(q, r));
}

uint64_t personal_crypt_region_id(std::string_view a, std::string_view b) {
    return hashed_region_id(kPersonalCryptIds, personal_crypt_key(a, b));
}

uint64_t biome_island_region_id(IslandBiome biome) { return 300000 + static_cast<uint8_t>(biome); }

uint64_t sea_ring_region_id(uint64_t ring) {
    // Reduced like the sea-ring maker does, so a large ring can never leave
    // the charted-island ids.
    const uint64_t i = ring % 6;
    // Ring 8 reduces to 2 and gives 300003; ring 10 reduces to 4 and gives 300020.
    return i < 4 ? 300001 + i : 300016 + i;
}

uint64_t quest_island_region_id(uint32_t quest_id) { return kQuestIslandFirstId + quest_id; }

uint64_t claim_keyed_region_id(RegionKeyBook& book, RegionIdRange range, std::string_view key, uint64_t hashed_id) {
    std::string owned(key);
    // A key that already holds an id gets it back, whatever range and hashed_id are passed this
    // time.
    if (auto it = book.id_of_key.find(owned); it != book.id_of_key.end()) return it->second;
    // A hashed_id from outside the range starts the probe at the range's first id.
    const uint64_t h = range.contains(hashed_id) ? hashed_id - range.first : 0;
    for (uint64_t i = 0; i < range.count; ++i) {
        const uint64_t candidate = range.first + (h + i) % range.count;
        if (book.key_of_id.count(candidate) != 0) continue;
        // The copy must come before the move below, or key_of_id would store a moved-from string.
        book.key_of_id.emplace(candidate, owned);
        book.id_of_key.emplace(std::move(owned), candidate);
        return candidate;
    }
    return 0;
}

void release_keyed_region_id(RegionKeyBook& book, uint64_t id) {
    auto it = book.key_of_id.find(id);
    if (it == book.key_of_id.end()) return;
    // This erase reads the key through `it`, so it must precede the erase that destroys that
    // entry. Keys that once probed past this id keep theirs, since claims look up by key first.
    book.id_of_key.erase(it->second);
    book.key_of_id.erase(it);
}

uint64_t allocate_personal_crypt_region_id(const std::unordered_map<uint64_t, std::string>& owners,
                                           std::string_view owner_key) {
    const uint64_t h = fnv1a64(owner_key) % kPersonalCryptIds.count;
    auto usable = [&](uint64_t id) {
        auto it = owners.find(id);
        return it == owners.end() || it->second == owner_key;
    };
    // Offset 49999 tries 59999, then wraps to 10000. The owners map is not changed here, so the
    // caller must record the result before allocating for someone else.
    for (uint64_t i = 0; i < kPersonalCryptIds.count; ++i) {
        const uint64_t candidate = kPersonalCryptIds.first + (h + i) % kPersonalCryptIds.count;
        if (usable(candidate)) return candidate;
    }
    for (uint64_t i = 0; i < kPersonalCryptOverflowIds.count; ++i) {
        const uint64_t candidate = kPersonalCryptOverflowIds.first + i;
        if (usable(candidate)) return candidate;
    }
    // Never another owner's crypt: with every id taken there is none to give.
    return 0;
}

uint64_t make_dungeon_seed(std::string_view server_instance_id, uint64_t counter, ArenaId arena, uint64_t salt) {
    const uint64_t s = fnv1a64(server_instance_id) ^ (salt * 0x9E3779B97F4A7C15ull) ^ (counter * 0xBF58476D1CE4E5B9ull);
    const uint64_t a = static_cast<uint64_t>(static_cast<uint8_t>(arena)) << 32;
    // s ^ a is 0 exactly when s equals a; the fixed value keeps the seed nonzero.
    return s == a ? 0x7E707070ull : s ^ a;
}

}  // namespace tw
