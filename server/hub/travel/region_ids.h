#pragma once
// Region ids: the range of an id tells the kind of region, and a region that
// stands for a place (ruins, raid sanctum, fortress, personal island, deed) takes
// its id from an FNV-1a-64 hash of a text key, so one place always maps to one
// region. Two places whose keys land on one id must still get two regions: the
// hub records which key holds each hashed id and probes past a held id to the
// next free one, the way personal crypts are allocated. A key that meets no
// other key keeps exactly its hashed id.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shared/base/ids.h"

namespace tw {

inline constexpr uint64_t kHubRegionId = 1;
inline constexpr uint64_t kOceanRegionId = 3;
inline constexpr uint64_t kWhaleBellyRegionId = 700000;
inline constexpr uint64_t kSkyBeaconRaidFirstId = 450001;
inline constexpr uint64_t kQuestIslandFirstId = 800000;

// A block of consecutive region ids: first, first + 1, ..., first + count - 1.
struct RegionIdRange {
    uint64_t first = 0;
    uint64_t count = 0;
    constexpr bool contains(uint64_t id) const { return id >= first && id - first < count; }
};

inline constexpr RegionIdRange kPersonalCryptIds{10000, 50000};
inline constexpr RegionIdRange kPersonalCryptOverflowIds{60000, 40000};
inline constexpr RegionIdRange kDungeonIds{100000, 100000};
inline constexpr RegionIdRange kIslandRuinsIds{200000, 100000};
inline constexpr RegionIdRange kRaidSanctumIds{400000, 50000};
inline constexpr RegionIdRange kGuildFortressIds{500000, 50000};
// Personal islands and deeded landmasses share one range.
inline constexpr RegionIdRange kHomesteadIds{600000, 50000};

// Separates the two texts of a personal crypt key.
inline constexpr char kCryptKeySeparator = '\x1F';
// The empty text's FNV-1a-64 modulo 50000: where an empty crypt owner key starts probing.
inline constexpr uint64_t kEmptyCryptKeyHash = 6037;

uint64_t fnv1a64(std::string_view text);
uint32_t fnv1a32(std::string_view text);
// 0 for an empty guild id; otherwise FNV-1a-32 of the text, with 0 turned into 1.
uint32_t guild_id_hash32(std::string_view guild_id);

// Key texts. Numbers are plain decimal; the 8-bit ring and tier print as numbers.
std::string island_ruins_key(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text);
std::string raid_sanctum_key(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text);
std::string guild_fortress_key(uint32_t guild_hash, int32_t q, int32_t r);
std::string personal_island_key(uint64_t player_key);
std::string deeded_landmass_key(int32_t q, int32_t r);
std::string personal_crypt_key(std::string_view a, std::string_view b);

// range.first + FNV-1a-64(key) mod range.count.
uint64_t hashed_region_id(RegionIdRange range, std::string_view key);

// Ids as the key alone gives them, before any collision probing.
uint64_t island_ruins_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text);
uint64_t raid_sanctum_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text);
uint64_t guild_fortress_region_id(uint32_t guild_hash, int32_t q, int32_t r);
uint64_t personal_island_region_id(uint64_t player_key);
uint64_t deeded_landmass_region_id(int32_t q, int32_t r);
uint64_t personal_crypt_region_id(std::string_view a, std::string_view b);
uint64_t biome_island_region_id(IslandBiome biome);
// Rings repeat every six charted islands: rings 0-3 are the biome islands
// 300001-300004, rings 4 and 5 are 300020 and 300021.
uint64_t sea_ring_region_id(uint64_t ring);
uint64_t quest_island_region_id(uint32_t quest_id);

// Which key holds each hashed place id. An id is held from its first claim
// until the hub releases it with its region.
struct RegionKeyBook {
    std::unordered_map<uint64_t, std::string> key_of_id;
    std::unordered_map<std::string, uint64_t> id_of_key;
};

// The region id of `key` in `range`: the id the key already holds; else
// `hashed_id` (the id the key alone gives, from the id functions above), or the
// next id of the range (wrapping) that no other key holds, which it then holds.
// 0 when every id of the range is held by other keys.
uint64_t claim_keyed_region_id(RegionKeyBook& book, RegionIdRange range, std::string_view key, uint64_t hashed_id);
// Frees the id for other keys; nothing when it is not held.
void release_keyed_region_id(RegionKeyBook& book, uint64_t id);

// The personal crypt id for `owner_key`, given the owner recorded per existing
// crypt: its hashed id or the first id after it (wrapping within 10000-59999,
// then 60000-99999 in turn) that is free or already the owner's own. 0 when
// every crypt id belongs to another owner.
uint64_t allocate_personal_crypt_region_id(const std::unordered_map<uint64_t, std::string>& owners,
                                           std::string_view owner_key);

// Hands out the next dungeon id and advances `next`. Ids wrap within the
// dungeon range and skip every id for which in_use(id) holds; 0 when every id
// of the range is in use (`next` is then unchanged).
template <class InUse>
uint64_t take_dungeon_region_id(uint32_t& next, InUse&& in_use) {
    uint64_t candidate = kDungeonIds.contains(next) ? next : kDungeonIds.first;
    for (uint64_t tried = 0; tried < kDungeonIds.count; ++tried) {
        const uint64_t after = candidate + 1 < kDungeonIds.first + kDungeonIds.count ? candidate + 1 : kDungeonIds.first;
        if (!in_use(candidate)) {
            next = static_cast<uint32_t>(after);
            return candidate;
        }
        candidate = after;
    }
    return 0;
}

// The seed of a new dungeon: FNV-1a-64 of the server instance id, mixed with
// the salt (the new region id) and the advanced seed counter, then with the
// arena in bits 32-39.
uint64_t make_dungeon_seed(std::string_view server_instance_id, uint64_t counter, ArenaId arena, uint64_t salt);

}  // namespace tw
