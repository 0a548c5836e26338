// A personal island's stored record as the backend's hydrate answer gives it,
// and the slug tables of traps, buildings and worker roles.
#include <algorithm>

#include "server/sync/answer_scan.h"
#include "server/sync/island_slugs.h"
#include "server/sync/sync_jobs.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

// Turns the hydrate answer into a PersonalIslandHydrateResult by looking up keys in the raw text,
// without building a document tree. The parse function first settles whether an island was found,
// then fixes the extent of the island object and reads scalars from it, while a few keys are
// looked up in the whole answer. The building, worker and trap arrays come last, each walked by
// one shared helper that passes an object's bounds to a callback. Numbers are clamped before they
// are narrowed, and slugs become kind numbers through linear table searches.
uint8_t trap_kind_for_slug(std::string_view slug) {
    for (uint8_t i = 1; i < kTrapKindSlugCount; ++i) {
        if (slug == kTrapKindSlugs[i]) return i;
    }
    return 0;
}

uint8_t building_kind_for_slug(std::string_view slug) {
    for (uint8_t i = 0; i < kIslandBuildingKindCount; ++i) {
        if (slug == island_building_key(i)) return i;
    }
    return 0;
}

bool parse_island_worker_role_slug(std::string_view slug, uint8_t& role) {
    for (uint8_t i = 0; i < 6; ++i) {
        if (slug == kWorkerRoleSlugs[i]) {
            role = i;
            return true;
        }
    }
    return false;
}

namespace {

// Relies on scan::i64 leaving v alone when the key is missing, so that dflt comes through; its
// return value is ignored on purpose.
int64_t int_or_island_hydrate_parser(std::string_view s, std::string_view key, size_t b, size_t e, int64_t dflt) {
    int64_t v = dflt;
    scan::i64(s, key, b, e, v);
    return v;
}

// Calls fn(begin, end) for each object of the array named `key` (first
// occurrence in the whole answer), at most kIslandListCap times.
template <typename Fn>
void each_listed(std::string_view s, std::string_view key, Fn&& fn) {
    // The quotes and colon belong to the needle, so a longer key that merely contains this name
    // does not match. A missing array means fn is not called and the caller's list stays empty.
    const std::string needle = "\"" + std::string(key) + "\":";
    const size_t at = s.find(needle);
    if (at == scan::npos) return;
    const size_t open = s.find('[', at + needle.size());
    if (open == scan::npos) return;
    size_t n = 0;
    scan::for_each_object(s, open, scan::extent_end(s, open), [&](size_t b, size_t e) {
        // The walk itself goes on past the cap; further objects are merely not handed to fn.
        if (n++ < kIslandListCap) fn(b, e);
    });
}

uint8_t material_sum(std::string_view s, size_t b, size_t e, const char* const (&keys)[4]) {
    int64_t sum = 0;
    // Clamping each amount first keeps the sum of four within four million either way, so it
    // cannot overflow. Amounts 200 and 100 sum to 300 and are stored as 255; a negative total
    // becomes 0.
    for (const char* k : keys) sum += std::clamp<int64_t>(int_or_island_hydrate_parser(s, k, b, e, 0), -1'000'000, 1'000'000);
    return static_cast<uint8_t>(std::clamp<int64_t>(sum, 0, 255));
}

}  // namespace

// Returns whether the answer could be read, which is separate from r.found. Fields not reset here
// keep what the caller put in them, so identifiers set beforehand survive a missing key.
bool parse_personal_island_hydrate_json(std::string_view s, PersonalIslandHydrateResult& r) {
    r.found = false;
    r.stores_known = false;
    r.buildings.clear();
    r.workers.clear();
    r.traps.clear();
    const size_t n = s.size();
    // The quoted key alone takes seven characters, so a text this short has no room for a value.
    if (n <= 7) return false;
    const size_t f = scan::value_at(s, "found", 0, n);
    if (f == scan::npos) return false;
    // No stored island is a valid answer: the result is true with found false and empty lists.
    if (scan::starts_at(s, f, "false")) return true;
    if (!scan::starts_at(s, f, "true")) return false;
    // Set before the island object is located, so a false return below leaves found true; check
    // the return value first.
    r.found = true;
    const size_t isl = s.find("\"island\":");
    if (isl == scan::npos) return false;
    const size_t ob = s.find('{', isl);
    if (ob == scan::npos) return false;
    const size_t oe = scan::extent_end(s, ob);
    scan::str(s, "id", ob, oe, r.island_id);
    std::string owner;
    // An absent or empty owner keeps the key the request was made with.
    if (scan::str(s, "ownerWarriorId", ob, oe, owner) && !owner.empty()) r.owner_warrior_id = owner;
    int64_t v = 0;
    // Clamped while still 64 bits wide, since a bare cast would wrap: -5 becomes 0 and 5000000000
    // becomes 4294967295.
    if (scan::i64(s, "vaultGold", ob, oe, v)) r.vault_gold = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX));
    if (scan::i64(s, "dockSkullTrophies", ob, oe, v)) r.dock_skull_trophies = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
    std::string bunker;
    if (scan::str(s, "bunkerStatus", ob, oe, bunker)) r.bunker_sealed = bunker == "sealed";
    // The island's own stores, as the server saves them.
    int64_t timber = 0, cut_stone = 0, iron = 0;
    const bool has_timber = scan::i64(s, "timber", ob, oe, timber);
    const bool has_stone = scan::i64(s, "cutStone", ob, oe, cut_stone);
    const bool has_iron = scan::i64(s, "iron", ob, oe, iron);
    // One present store is enough to mark the three as known; the absent ones count as 0. With
    // timber 40 alone the result is 40, 0, 0.
    if (has_timber || has_stone || has_iron) {
        r.stores_known = true;
        r.timber = static_cast<uint32_t>(std::clamp<int64_t>(timber, 0, UINT32_MAX));
        r.cut_stone = static_cast<uint32_t>(std::clamp<int64_t>(cut_stone, 0, UINT32_MAX));
        r.iron = static_cast<uint32_t>(std::clamp<int64_t>(iron, 0, UINT32_MAX));
    }
    if (!scan::str(s, "ownerWarriorName", 0, n, r.display_name)) scan::str(s, "islandName", ob, oe, r.display_name);
    scan::str(s, "landmassId", 0, n, r.landmass_id);
    std::string seed;
    if ((scan::str(s, "dungeonSeed", 0, n, seed) || scan::str(s, "seed", ob, oe, seed)) && !seed.empty()) {
        uint64_t value = 0;
        // The seed arrives as quoted digits, and text that does not parse as an unsigned 64-bit
        // number gives 0.
        r.dungeon_seed = scan::digits_u64(seed, 0, seed.size(), value) ? value : 0;
    }
    if (scan::i64(s, "starterMineIronRemaining", 0, n, v)) {
        // The flag tells a mine with 0 iron left from an answer that does not mention the mine.
        r.starter_mine_known = true;
        r.starter_mine_iron_remaining = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
    }
    if (scan::i64(s, "dungeonClearedStratum", 0, n, v)) r.dungeon_cleared_stratum = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 12));

    static constexpr const char* kDelivered[4] = {"delivIron", "delivCutStone", "delivTimber", "delivLinen"};
    static constexpr const char* kRequired[4] = {"reqIron", "reqCutStone", "reqTimber", "reqLinen"};
    each_listed(s, "buildings", [&](size_t b, size_t e) {
        IslandBuildingRecord rec;
        std::string t;
        if (scan::str(s, "buildingKind", b, e, t)) rec.kind = building_kind_for_slug(t);
        // The string is reused for three keys, so it is emptied before each lookup; otherwise a
        // missing key would be judged by the previous key's text.
        t.clear();
        scan::str(s, "material", b, e, t);
        rec.material = t == "underground_crypt" ? 2 : t == "cut_stone" ? 1 : 0;
        t.clear();
        scan::str(s, "constructionStage", b, e, t);
        rec.constructed = t == "constructed";
        rec.delivered_materials = material_sum(s, b, e, kDelivered);
        rec.required_materials = material_sum(s, b, e, kRequired);
        scan::f32(s, "posX", b, e, rec.pos_x);
        scan::f32(s, "posY", b, e, rec.pos_y);
        scan::f32(s, "posZ", b, e, rec.pos_z);
        scan::boolean(s, "onFire", b, e, rec.on_fire);
        scan::boolean(s, "productionHalted", b, e, rec.production_halted);
        // A missing value means 100, and stored values are held between 10 and 100, so 0 is read
        // as 10.
        rec.integrity_pct = static_cast<uint8_t>(std::clamp<int64_t>(int_or_island_hydrate_parser(s, "integrityPct", b, e, 100), 10, 100));
        rec.uncollected_batch_gold = static_cast<uint32_t>(std::clamp<int64_t>(int_or_island_hydrate_parser(s, "uncollectedBatchGold", b, e, 0), 0, UINT32_MAX));
        rec.uncollected_batch_units = static_cast<uint32_t>(std::clamp<int64_t>(int_or_island_hydrate_parser(s, "uncollectedBatchUnits", b, e, 0), 0, UINT32_MAX));
        r.buildings.push_back(std::move(rec));
    });
    each_listed(s, "workers", [&](size_t b, size_t e) {
        IslandWorkerRecord w;
        std::string role;
        if (scan::str(s, "workerRole", b, e, role)) parse_island_worker_role_slug(role, w.role);
        scan::str(s, "workerName", b, e, w.name);
        r.workers.push_back(std::move(w));
    });
    each_listed(s, "traps", [&](size_t b, size_t e) {
        IslandTrapRecord t;
        scan::str(s, "id", b, e, t.id);
        std::string kind;
        if (scan::str(s, "trapKind", b, e, kind)) t.kind = trap_kind_for_slug(kind);
        scan::f32(s, "posX", b, e, t.pos_x);
        scan::f32(s, "posY", b, e, t.pos_y);
        scan::f32(s, "posZ", b, e, t.pos_z);
        scan::f32(s, "yaw", b, e, t.yaw);
        scan::boolean(s, "armed", b, e, t.armed);
        r.traps.push_back(std::move(t));
    });
    return true;
}

}  // namespace tw
