/*
 * Keeps the live simulation regions in one map, keyed by region id, and builds them on demand
 * around a hub that exists from construction. The dungeon and island makers choose an id and a
 * ProcgenDesc and pass both to ensure_crypt_region, which creates the sim, copies the hub's tuning
 * and stores it. The maker then sets the AI flags and places mobs, so it must populate a region
 * once only, when it is new. Dungeon ids come from a shared allocator where 0 means no id was
 * available. Side maps remember island dungeons, crypt owners, fortresses and ocean centres, and
 * later lookups depend on them.
 */
#include "server/hub/travel/region_manager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <random>

#include "shared/protocol/ship_fields.h"
#include "shared/world/great_isle.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Where monsters stand when the level has no layout point for them.
constexpr Vec3 kDefaultFirstSpawn{-2.4f, 0.05f, -4.2f};
constexpr Vec3 kDefaultSecondSpawn{2.4f, 0.05f, -4.2f};
constexpr Vec3 kDefaultThirdSpawn{0.0f, 0.05f, -7.2f};
constexpr Vec3 kDungeonBossAnchor{0.0f, 0.05f, -3.8f};
constexpr Vec3 kIslandDungeonBossAnchor{0.0f, 0.05f, -12.0f};
constexpr Vec3 kRaidBossAnchor{0.0f, 0.05f, -19.0f};

// The hub's marks on a guard ship, as on the harbour's ships: safe water, at anchor.
constexpr uint8_t kGuardShipFlags = shipf::kFlagProtected | shipf::kFlagAnchored;

// Uses the layout's point only if a layout is active and has that index. With one layout point,
// index 0 comes from the layout while index 1 takes the fallback, so a single group can mix both
// sources.
Vec3 spawn_point(const ArenaSim& sim, size_t index, const Vec3& fallback) {
    if (sim.layout_active != 0 && sim.layout.mob_spawn_points.size() > index) return sim.layout.mob_spawn_points[index];
    return fallback;
}

Vec3 first_spawn(const ArenaSim& sim) { return spawn_point(sim, 0, kDefaultFirstSpawn); }
Vec3 second_spawn(const ArenaSim& sim) { return spawn_point(sim, 1, kDefaultSecondSpawn); }
Vec3 third_spawn(const ArenaSim& sim) { return spawn_point(sim, 2, kDefaultThirdSpawn); }

// Unlike spawn_point, this does no per-point check: an active layout's boss position is taken as
// it stands, and the fallback serves only sims with no active layout.
Vec3 boss_anchor(const ArenaSim& sim, const Vec3& fallback) {
    return sim.layout_active != 0 ? sim.layout.boss_spawn_pos : fallback;
}

size_t layout_spawn_count(const ArenaSim& sim) { return sim.layout_active != 0 ? sim.layout.mob_spawn_points.size() : 0; }

// Admin tuning made in the hub applies everywhere: the ten tuning values,
// mode bytes one, two and four, and the body profile.
void copy_hub_tuning(const ArenaSim& hub, ArenaSim& region) {
    // The values are copied one by one, so a field added to ReraTuning stays at the region's own
    // value until it is listed here.
    const ReraTuning& from = hub.tuning;
    ReraTuning& to = region.tuning;
    to.cadence_fps = from.cadence_fps;
    to.turn_cap_deg_s = from.turn_cap_deg_s;
    to.spine_pitch = from.spine_pitch;
    to.parry_window_s = from.parry_window_s;
    to.tuning_scalar_a = from.tuning_scalar_a;
    to.defence_cone_cos = from.defence_cone_cos;
    to.feint_stamina_cost = from.feint_stamina_cost;
    to.jump_stamina_cost = from.jump_stamina_cost;
    to.tuning_scalar_b = from.tuning_scalar_b;
    to.stamina_regen_per_s = from.stamina_regen_per_s;
    to.cftp_enabled = from.cftp_enabled;
    to.tuning_flag_b = from.tuning_flag_b;
    to.ruleset = from.ruleset;
    region.anatomy = hub.anatomy;
}

// The first three parameters share one type, so swapped arguments compile silently; the order is
// kind, depth, palette. The value argument ends up in variant.
ProcgenDesc make_desc(uint8_t kind, uint8_t depth, uint8_t palette, uint32_t value, uint64_t seed) {
    ProcgenDesc d;
    d.kind = kind;
    d.depth = depth;
    d.palette = palette;
    d.spare = 0;
    d.variant = value;
    d.seed = seed;
    return d;
}

// The small lift puts a mob slightly above the sampled ground. Seed and biome must be the ones the
// region's terrain was built with, or the height belongs to another island.
float island_height(uint64_t seed, IslandBiome biome, float x, float z) {
    return sample_island_height(seed, biome, x, z) + 0.08f;
}

// Counts only active slots with a nonzero player id, so an active slot without a player does not
// keep a region occupied.
int region_players(const ArenaSim& sim) {
    int n = 0;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (sim.slots[i].active != 0 && sim.slots[i].state.player_id != 0) ++n;
    }
    return n;
}

std::atomic<uint64_t> g_hub_instances{0};

}  // namespace

// Mixes two random draws, the steady clock and a per-process counter into 16 hex digits. The id
// feeds make_dungeon_seed, so dungeon seeds depend on the server instance as well as on the
// counter.
std::string make_server_instance_id() {
    std::random_device device("/dev/urandom");
    const uint64_t r1 = device();
    const uint64_t r2 = device();
    // A random_device draw is an unsigned int, so two draws are joined to fill 64 bits. The mask
    // keeps the second draw out of the upper half.
    const uint64_t x = (r1 << 32) | (r2 & 0xFFFFFFFFull);
    const uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The atomic counter gives each manager in the process its own number, even when two are built
    // at once. Multiplying by an odd constant maps different counts to different 64-bit values;
    // the first count is 0 and changes nothing.
    const uint64_t n = g_hub_instances.fetch_add(1);
    // Sixteen hex digits plus the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, x ^ t ^ (n * kGolden));
    return text;
}

// The hub has to be in the map before other regions are made, because they copy their tuning from
// it and skip the copy if it is absent. Bots cycle through five loadouts: 7 bots get 0, 1, 2, 3,
// 4, 0, 1.
RegionManager::RegionManager(int bots) : server_instance_id(make_server_instance_id()) {
    auto hub = std::make_unique<ArenaSim>();
    hub->set_arena(ArenaId::GraveyardHub);
    for (int i = 0; i < bots; ++i) hub->spawn_bot(static_cast<LoadoutId>(i % 5));
    hub->spawn_hub_town_npcs();
    hub->seed_wandering_monster_packs();
    regions.emplace(kHubRegionId, std::move(hub));
}

RegionManager::~RegionManager() = default;

// Updates the regions that exist now and stores the flag for later ones, which ensure_crypt_region
// and ensure_ocean_region read when they create a sim.
void RegionManager::set_local_sandbox_mode(bool on) {
    local_sandbox = on;
    for (auto& [id, sim] : regions) sim->local_sandbox = on ? 1 : 0;
}

void RegionManager::apply_first_rise_rule() {
    // The conditional binds last, so this reads as (not sandbox and sync enabled) ? 1 : 0. The
    // result is stored in the hub, so a change to either input shows there only after this runs
    // again.
    if (ArenaSim* hub = region_sim(kHubRegionId)) hub->first_rise_onboarding = !local_sandbox && vesk_sync_enabled ? 1 : 0;
}

// Returns null for an unknown id and never creates a region. The map keeps ownership, so the
// pointer is good only while that region's entry stays in the map.
ArenaSim* RegionManager::region_sim(uint64_t region_id) {
    auto it = regions.find(region_id);
    return it == regions.end() ? nullptr : it->second.get();
}

const ArenaSim* RegionManager::region_sim(uint64_t region_id) const {
    auto it = regions.find(region_id);
    return it == regions.end() ? nullptr : it->second.get();
}

// ---- ids ----

uint64_t RegionManager::island_ruins_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier,
                                               std::string_view seed_text) {
    // The tw:: prefix matters here and in the wrappers below: without it the name would resolve to
    // this member and call itself. Both the full key and the computed id go to
    // claim_keyed_region_id with place_keys, so callers should use the returned id instead of
    // computing their own.
    return claim_keyed_region_id(place_keys, kIslandRuinsIds, island_ruins_key(q, r, ring, tier, seed_text),
                                 tw::island_ruins_region_id(q, r, ring, tier, seed_text));
}

uint64_t RegionManager::raid_sanctum_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier,
                                               std::string_view seed_text) {
    return claim_keyed_region_id(place_keys, kRaidSanctumIds, raid_sanctum_key(q, r, ring, tier, seed_text),
                                 tw::raid_sanctum_region_id(q, r, ring, tier, seed_text));
}

uint64_t RegionManager::guild_fortress_region_id(uint32_t guild_hash, int32_t q, int32_t r) {
    return claim_keyed_region_id(place_keys, kGuildFortressIds, guild_fortress_key(guild_hash, q, r),
                                 tw::guild_fortress_region_id(guild_hash, q, r));
}

// Personal islands and deeded landmasses claim from the same kHomesteadIds set, so their keys must
// stay distinguishable from each other.
uint64_t RegionManager::personal_island_region_id(uint64_t player_key) {
    return claim_keyed_region_id(place_keys, kHomesteadIds, personal_island_key(player_key),
                                 tw::personal_island_region_id(player_key));
}

uint64_t RegionManager::deeded_landmass_region_id(int32_t q, int32_t r) {
    return claim_keyed_region_id(place_keys, kHomesteadIds, deeded_landmass_key(q, r), tw::deeded_landmass_region_id(q, r));
}

void RegionManager::release_place_region_id(uint64_t region_id) { release_keyed_region_id(place_keys, region_id); }

// Works from personal_crypt_owners, which ensure_crypt_region fills when it builds a personal
// crypt with a nonempty owner key. This method records nothing itself, so the owner is known only
// once the region has been made.
uint64_t RegionManager::allocate_personal_crypt_region_id(std::string_view owner_key) const {
    return tw::allocate_personal_crypt_region_id(personal_crypt_owners, owner_key);
}

// The counter advances before use, so two calls with the same arena and salt still pass different
// input to make_dungeon_seed.
uint64_t RegionManager::next_dungeon_seed(ArenaId arena, uint64_t salt) {
    ++dungeon_seed_counter;
    return make_dungeon_seed(server_instance_id, dungeon_seed_counter, arena, salt);
}

uint64_t RegionManager::take_dungeon_region_id() {
    // An id some map still names must not come back as another dungeon.
    auto in_use = [this](uint64_t id) {
        // A live region is not the only holder of an id: a descent link, an island dungeon entry
        // or a depth entry can outlast its region. The count calls cover ids used as keys, and the
        // loops below cover ids stored as values.
        if (regions.count(id) != 0 || descent_regions.count(id) != 0) return true;
        for (const auto& [key, region] : island_dungeons) if (region == id) return true;
        for (const auto& [depth, region] : depth_regions) if (region == id) return true;
        for (const auto& [from, to] : descent_regions) if (to == id) return true;
        return false;
    };
    return tw::take_dungeon_region_id(next_dungeon_region_id, in_use);
}

// ---- makers ----

void RegionManager::set_dungeon_flags(ArenaSim& sim) {
    // Dungeon mobs are hostile and stay dead, so a cleared dungeon remains cleared.
    // set_island_flags differs only in letting AI respawn.
    sim.bots_aggressive = 1;
    sim.respawn_ai = 0;
}

void RegionManager::set_island_flags(ArenaSim& sim) {
    sim.bots_aggressive = 1;
    sim.respawn_ai = 1;
}

// If the id already has a region, that sim is returned untouched and arena, owner and desc are
// ignored. Callers that spawn mobs must therefore rule out an existing region first, or the mobs
// would be added again.
ArenaSim& RegionManager::ensure_crypt_region(uint64_t id, ArenaId arena, std::string_view owner_key,
                                             const ProcgenDesc* desc) {
    if (auto it = regions.find(id); it != regions.end()) return *it->second;
    auto sim = std::make_unique<ArenaSim>();
    sim->local_sandbox = local_sandbox ? 1 : 0;
    // A null descriptor or one with kind 0 selects the plain arena instead of a generated level.
    if (desc != nullptr && desc->kind != 0) {
        sim->set_arena_procgen(arena, *desc);
    } else {
        sim->set_arena(arena);
    }
    // A snapshot taken at creation; later changes to the hub's tuning do not reach this region
    // through here.
    if (const ArenaSim* hub = region_sim(kHubRegionId)) copy_hub_tuning(*hub, *sim);
    if (arena == ArenaId::PersonalCrypt && !owner_key.empty()) personal_crypt_owners[id] = std::string(owner_key);
    // The reference is taken before the pointer is moved into the map. It stays valid because the
    // move transfers ownership and leaves the ArenaSim at the same address.
    ArenaSim& out = *sim;
    regions.emplace(id, std::move(sim));
    return out;
}

ArenaSim& RegionManager::ensure_ocean_region() {
    if (ArenaSim* ocean = region_sim(kOceanRegionId)) return *ocean;
    auto sim = std::make_unique<ArenaSim>();
    sim->local_sandbox = local_sandbox ? 1 : 0;
    sim->set_arena(ArenaId::OpenOcean);
    sim->respawn_ai = 0;
    if (const ArenaSim* hub = region_sim(kHubRegionId)) copy_hub_tuning(*hub, *sim);
    // A beacon may already be burning when the ocean is first made, so its state is replayed into
    // the new sim. The duration is raised to at least one second before it is converted to whole
    // seconds.
    if (sky_beacon.active != 0) {
        sim->set_sky_beacon_visual(true, sky_beacon.slot, sky_beacon.boss_kind, sky_beacon.q, sky_beacon.r,
                                   sky_beacon_whole_seconds(std::max(sky_beacon.duration_s, 1.0f)));
    }
    ArenaSim& out = *sim;
    regions.emplace(kOceanRegionId, std::move(sim));
    return out;
}

ArenaSim& RegionManager::ensure_whale_belly_region() {
    const ProcgenDesc desc = default_procgen_for_arena(ArenaId::WhaleBelly, kDefaultOceanSeed, ProcgenKind::CryptDungeon);
    // The owner text leaves no entry in personal_crypt_owners, since that map is written only for
    // the PersonalCrypt arena.
    ArenaSim& belly = ensure_crypt_region(kWhaleBellyRegionId, ArenaId::WhaleBelly, "whale_belly", &desc);
    // A finished belly is rebuilt from the same descriptor on the next request, but only when
    // nobody is inside; otherwise the players there would have the level replaced around them.
    if (belly.whale_belly.reaction_done != 0 && region_players(belly) == 0)
        belly.set_arena_procgen(ArenaId::WhaleBelly, desc);
    return belly;
}

// Returns the new region's id, or 0 if no id was available. An arena without a case below still
// gets its region, just with no mobs added here.
uint64_t RegionManager::allocate_dungeon_region(ArenaId arena, ProcgenKind kind) {
    const uint64_t id = take_dungeon_region_id();
    if (id == 0) return 0;
    // The new id salts the seed, so each allocation asks for a fresh level. The caller's kind then
    // overrides the one chosen by the defaults.
    ProcgenDesc desc = default_procgen_for_arena(arena, next_dungeon_seed(arena, id), ProcgenKind::CryptDungeon);
    desc.kind = static_cast<uint8_t>(kind);
    ArenaSim& sim = ensure_crypt_region(id, arena, "", &desc);
    set_dungeon_flags(sim);
    switch (arena) {
        case ArenaId::DungeonEarth:
            sim.spawn_dungeon_mob(MobArchetype::BasaltGolem, 2, first_spawn(sim), "Basalt Warden");
            sim.spawn_dungeon_mob(MobArchetype::BasaltGolem, 2, second_spawn(sim), "Granite Sentinel");
            break;
        case ArenaId::DungeonWind:
            sim.spawn_dungeon_mob(MobArchetype::GaleWraith, 0, first_spawn(sim), "Gale Wraith");
            sim.spawn_dungeon_mob(MobArchetype::GaleWraith, 1, second_spawn(sim), "Tempest Stalker");
            break;
        case ArenaId::DungeonFire:
            sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 1, first_spawn(sim), "Cinder Templar");
            sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 2, second_spawn(sim), "Ember Executioner");
            break;
        case ArenaId::DungeonAether:
            sim.spawn_dungeon_mob(MobArchetype::VoidArchon, 1, boss_anchor(sim, kDungeonBossAnchor), "Void Archon");
            break;
        default:
            break;
    }
    return id;
}

// Finds or builds the dungeon under an island at a given depth. Level and arena follow from the
// island seed and depth alone, so a dungeon rebuilt after its region is gone gets the same
// descriptor, though perhaps another id.
uint64_t RegionManager::ensure_island_dungeon_region(uint64_t island_region, uint64_t island_seed, uint8_t depth) {
    const uint8_t d = std::max<uint8_t>(depth, 1);
    // The low byte holds the depth and the rest the island id, so each depth has its own entry.
    // Depths 0 and 1 share one, because 0 is raised to 1.
    const uint64_t key = (island_region << 8) | d;
    if (auto it = island_dungeons.find(key); it != island_dungeons.end()) {
        if (regions.count(it->second) != 0) return it->second;
        // The entry outlived its region. It must go before a new id is taken, because
        // take_dungeon_region_id treats every id in this map as in use.
        island_dungeons.erase(it);
    }
    const uint64_t id = take_dungeon_region_id();
    if (id == 0) return 0;
    const uint64_t g = island_seed != 0 ? island_seed : (island_region ^ 0x7E330D00ull);
    const uint64_t h = depth < 2 ? 0 : static_cast<uint64_t>(d - 1) * kGolden;
    // Picks one of four elements from depth and seed, and p then sets arena, palette and mob
    // archetype together. With a seed ending in hex 6, depth 1 has h = 0 and p = 2, so arena 7. At
    // depth 2 the low two bits of g ^ h are 3, and 1 + 3 wraps to p = 0, so arena 5.
    const uint8_t p = static_cast<uint8_t>((static_cast<uint64_t>(d - 1) + ((g ^ h) & 0xFFFFFFFFull)) & 3);
    const ArenaId arena = static_cast<ArenaId>(5 + p);
    // The level's depth stops at 4 while variant keeps the real one: depth 7 gives depth 4,
    // variant 7. The constant replaces the seed when g equals h, since their XOR would be 0.
    const ProcgenDesc desc = make_desc(static_cast<uint8_t>(ProcgenKind::KarstCavern), std::min<uint8_t>(d, 4), p, d,
                                       g == h ? 0x7E330D01ull : (g ^ h));
    ArenaSim& sim = ensure_crypt_region(id, arena, "", &desc);
    set_dungeon_flags(sim);
    sim.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, first_spawn(sim), "Deep-Vein Shambler");
    sim.spawn_dungeon_mob(static_cast<MobArchetype>(p + 1), 1, second_spawn(sim), "Subterranean Delver");
    sim.spawn_dungeon_mob(static_cast<MobArchetype>(p + 1), 2, boss_anchor(sim, kIslandDungeonBossAnchor), "Stratum Overseer");
    island_dungeons[key] = id;
    return id;
}

namespace {

// The element depths of the megadungeon: arena, level kind, depth byte and
// palette by depth (1..8) and variant.
struct DepthLevel { ArenaId arena; uint8_t kind, depth, palette; };

// Expects 1 to 8: the caller raises 0 to 1 and sends 9 and above to the raid branch, so the
// default case stands for 8. Variant matters only at depths 3 and 4, where 1 selects the next
// element early.
DepthLevel megadungeon_level(uint8_t b, uint8_t variant) {
    switch (b) {
        case 1: return {ArenaId::DungeonEarth, 1, 1, 0};
        case 2: return {ArenaId::DungeonWind, 1, 1, 1};
        case 3: return variant == 1 ? DepthLevel{ArenaId::DungeonFire, 2, 2, 2} : DepthLevel{ArenaId::DungeonWind, 2, 2, 1};
        case 4: return variant == 1 ? DepthLevel{ArenaId::DungeonAether, 2, 2, 3} : DepthLevel{ArenaId::DungeonFire, 2, 2, 2};
        case 5: return {ArenaId::DungeonAether, 2, 2, 3};
        case 6:
        case 7: return {ArenaId::DungeonFire, 2, 3, 2};
        default: return {ArenaId::DungeonAether, 2, 3, 3};  // 8
    }
}

constexpr uint8_t kRaidDepth = 9;

}  // namespace

// Builds a new region on every call and reports its arena through arena_out. When it returns 0,
// arena_out has not been written, so check the id first.
uint64_t RegionManager::allocate_megadungeon_depth_region(uint8_t depth, ArenaId& arena_out, uint8_t variant) {
    const uint8_t b = std::max<uint8_t>(depth, 1);
    const uint64_t id = take_dungeon_region_id();
    if (id == 0) return 0;
    if (b >= kRaidDepth) {
        // Palette and boss cycle at different lengths, four and three. Depth 13 gives raid 4,
        // hence palette 0 and boss kind 1.
        const uint8_t raid = b - kRaidDepth;
        const ProcgenDesc desc = make_desc(static_cast<uint8_t>(ProcgenKind::RaidSanctum), 4, raid & 3, b,
                                           next_dungeon_seed(ArenaId::RaidSanctum, id));
        ArenaSim& sim = ensure_crypt_region(id, ArenaId::RaidSanctum, "", &desc);
        set_dungeon_flags(sim);
        sim.spawn_raid_boss(static_cast<RaidBossKind>(raid % 3), boss_anchor(sim, kRaidBossAnchor), nullptr);
        // The escorts appear only when the layout has a point for each of them, so the default
        // spawn positions are never used in a sanctum.
        if (layout_spawn_count(sim) >= 2) {
            sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 1, first_spawn(sim), "Sanctum Phalanx");
            sim.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 4, second_spawn(sim), "Sanctum Mender");
        }
        arena_out = ArenaId::RaidSanctum;
        return id;
    }
    const DepthLevel level = megadungeon_level(b, variant);
    ProcgenDesc desc = default_procgen_for_arena(level.arena, next_dungeon_seed(level.arena, id), ProcgenKind::CryptDungeon);
    desc.kind = level.kind;
    desc.depth = level.depth;
    desc.palette = level.palette;
    // The level's variant field carries the depth, not this method's variant argument, which
    // affects only the table row and the extra mob at depth 4.
    desc.variant = b;
    ArenaSim& sim = ensure_crypt_region(id, level.arena, "", &desc);
    set_dungeon_flags(sim);
    // Aether is tested before the depth ranges because it occurs at depths 5 and 8, and at depth 4
    // with variant 1. What remains is 1 and 2, then 6 and 7, and finally 3 and 4.
    if (level.arena == ArenaId::DungeonAether) {
        sim.spawn_dungeon_mob(MobArchetype::VoidArchon, 1, boss_anchor(sim, kDungeonBossAnchor), "Void Archon");
        if (b == 8) sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 3, first_spawn(sim), "Crystal Elementalist");
    } else if (b <= 2) {
        sim.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, first_spawn(sim), "Labyrinth Shambler");
        sim.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 1, second_spawn(sim), "Crypt Shambler");
    } else if (b >= 6) {
        sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 1, first_spawn(sim), "Magma Phalanx");
        sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 3, second_spawn(sim), "Crystal Elementalist");
        sim.spawn_dungeon_mob(MobArchetype::BasaltGolem, 2, third_spawn(sim), "Obsidian Sentinel");
    } else {
        sim.spawn_dungeon_mob(MobArchetype::GaleWraith, 2, first_spawn(sim), "Karst Brute");
        sim.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 4, second_spawn(sim), "Flooded Bone-Mender");
        // Variant 1 at depth 4 has already taken the Aether branch, so here variant 0 goes without
        // the third mob and 2 or more adds it.
        if (b == 4 && variant > 1) sim.spawn_dungeon_mob(MobArchetype::BasaltGolem, 1, third_spawn(sim), "Cenote Stalker");
    }
    arena_out = level.arena;
    return id;
}

// An existing region is returned before anything is spawned, so repeated visits do not add
// raiders.
ArenaSim& RegionManager::ensure_island_ruins_region(uint64_t id, uint8_t ring, uint8_t tier, int32_t q, int32_t r,
                                                    std::string_view seed_text) {
    if (ArenaSim* existing = region_sim(id)) return *existing;
    uint64_t seed = procedural_sea_island(kDefaultOceanSeed, q, r).seed;
    if (!seed_text.empty()) {
        // Coordinates are part of the hashed text, so the same seed text gives different input on
        // each hex. For q = 3, r = -2 and text "abc" the hash covers "3,-2:abc". Empty text leaves
        // the island's own seed.
        std::string text = std::to_string(q) + "," + std::to_string(r) + ":";
        text += seed_text;
        seed ^= fnv1a64(text);
    }
    // Replaces a zero seed before it is used. The descriptor and the mob heights below must share
    // this final value, or the mobs would not match the terrain.
    if (seed == 0) seed = 354045303;
    // Only the low two bits of tier count, giving 1 to 4: tier 5 becomes 2. The same number serves
    // as palette, biome and the archetype of two of the mobs.
    const uint8_t m = static_cast<uint8_t>((tier & 3) + 1);
    const ProcgenDesc desc = make_desc(3, std::clamp<uint8_t>(ring, 1, 4), m, 0, seed);
    ArenaSim& sim = ensure_crypt_region(id, ArenaId::BiomeIsland, "", &desc);
    set_dungeon_flags(sim);
    const IslandBiome biome = static_cast<IslandBiome>(m);
    sim.spawn_dungeon_mob(static_cast<MobArchetype>(m), 1, Vec3{-22.0f, island_height(seed, biome, -22.0f, 14.0f), 14.0f}, "Aqueduct Raider");
    sim.spawn_dungeon_mob(MobArchetype::GaleWraith, 0, Vec3{24.0f, island_height(seed, biome, 24.0f, -6.0f), -6.0f}, "GrottoCorsair");
    sim.spawn_dungeon_mob(static_cast<MobArchetype>(m), 2, Vec3{0.0f, island_height(seed, biome, 0.0f, -34.0f), -34.0f}, (tier & 3) == 3 ? "Aether Archon" : "Citadel Captain");
    return sim;
}

// Expects an id without a region, which both callers check, because guardians and guard ships are
// added unconditionally.
ArenaSim& RegionManager::build_island_region(uint64_t id, uint64_t seed, IslandBiome biome) {
    const uint8_t b = static_cast<uint8_t>(biome);
    const ProcgenDesc desc = make_desc(3, std::max<uint8_t>(b, 1), b, 0, seed);
    ArenaSim& sim = ensure_crypt_region(id, ArenaId::BiomeIsland, "", &desc);
    set_island_flags(sim);
    const IslandBiomeConfig& row = island_biome_config(biome);
    // Archetype and name both come from the biome's config row, so the three guardians differ only
    // in loadout and position.
    const uint8_t archetype = row.extra_byte1;  // the guardian's archetype
    const struct { LoadoutId loadout; float x, z; } guardians[] = {{0, -24.0f, 12.0f}, {1, 26.0f, -8.0f}, {2, -14.0f, -32.0f}};
    for (const auto& g : guardians) {
        sim.spawn_dungeon_mob(static_cast<MobArchetype>(archetype), g.loadout, Vec3{g.x, island_height(seed, biome, g.x, g.z), g.z}, row.guardian);
    }
    // The guard ships are placed relative to the end of the trail, so they move with it when a
    // biome's trail length changes.
    const float far = row.trail_end_z;
    const struct { const char* name; ShipHullClass hull; float x, z; } guards[] = {
        {"Coastal Skiff", ShipHullClass::OarSkiff, -4.45f, far + 5.2f},
        {"Coastal Galley", ShipHullClass::ArgonautGalley, 7.05f, far + 16.5f}};
    for (const auto& g : guards) {
        const uint64_t ship = sim.spawn_ship_of_class(0, Vec3{g.x, 0.0f, g.z}, kPi, g.hull, g.name);
        // The flags are added to those the ship already has, and the step is skipped if the ship
        // cannot be found.
        if (ArenaSim::ShipSlot* slot = sim.find_ship(ship)) slot->net.flags |= kGuardShipFlags;
    }
    return sim;
}

ArenaSim& RegionManager::ensure_biome_island_region(IslandBiome biome) {
    const uint64_t id = biome_island_region_id(biome);
    if (ArenaSim* existing = region_sim(id)) return *existing;
    const uint8_t b = static_cast<uint8_t>(biome);
    uint64_t seed = 0;
    if (b >= 1 && b <= 4) {
        // Biomes 1 to 4 are charted, at index biome minus one, and take seed and ocean centre from
        // the chart. Others get a seed computed from the biome number, and no centre is recorded:
        // biome 5 gives 5 * 977 + 0x7E860001 = 0x7E861316.
        const SeaIsland island = charted_sea_islands(kDefaultOceanSeed)[b - 1];
        seed = island.seed;
        coastal_ocean_centers[id] = island.pos;
    } else {
        seed = static_cast<uint64_t>(b) * 977u + 0x7E860001ull;
    }
    return build_island_region(id, seed, biome);
}

ArenaSim& RegionManager::ensure_sea_ring_island_region(uint64_t ring) {
    const ChartedSeaIslands islands = charted_sea_islands(kDefaultOceanSeed);
    // Ring numbers wrap over six islands. Slots 0 to 3 reuse the biome islands and their ids,
    // while 4 and 5 have ids of their own: ring 10 gives slot 4 and id 300020.
    const size_t i = static_cast<size_t>(ring % 6);
    if (i < 4) return ensure_biome_island_region(islands[i].biome);
    const uint64_t id = 300016 + i;
    coastal_ocean_centers[id] = islands[i].pos;
    if (ArenaSim* existing = region_sim(id)) return *existing;
    return build_island_region(id, islands[i].seed, islands[i].biome);
}

// Makes a separate instance on each call and returns 0 if no id is available. The package's level
// is copied into desc, so the seed and palette changes apply to this instance alone.
uint64_t RegionManager::make_quest_instance_region(ArenaId arena, IslandBiome biome) {
    const QuestPackage& pkg = weavers_crag_quest_package();
    const uint64_t id = take_dungeon_region_id();
    if (id == 0) return 0;
    ProcgenDesc desc = pkg.instance.level;
    if (pkg.instance.fresh_seed != 0) desc.seed = next_dungeon_seed(arena, id);
    desc.palette = static_cast<uint8_t>(biome);  // the dungeon takes the island's colours
    ArenaSim& sim = ensure_crypt_region(id, arena, "", &desc);
    set_dungeon_flags(sim);
    sim.configure_quest_instance(pkg.instance);
    return id;
}

ArenaSim& RegionManager::ensure_quest_island_region(uint32_t quest_id) {
    const QuestIslandSpec& spec = weavers_crag_quest_package().island;
    const uint64_t id = quest_island_region_id(quest_id);
    // Recorded before the early return, so the centre is refreshed even when the island already
    // exists.
    coastal_ocean_centers[id] = seachart_island_pos(spec.chart_q, spec.chart_r);
    if (ArenaSim* existing = region_sim(id)) return *existing;
    const ProcgenDesc desc = make_desc(3, 1, static_cast<uint8_t>(spec.biome), 0, spec.island_seed);
    ArenaSim& sim = ensure_crypt_region(id, ArenaId::BiomeIsland, "", &desc);
    set_dungeon_flags(sim);
    sim.configure_quest_island(spec);
    return sim;
}

// Expects an id with no region yet, since the garrison is added on every call. The order matters:
// the personal island setup comes first because it clears structures, then the fortress parts are
// restored, and the gate and siege state go on top.
ArenaSim& RegionManager::make_guild_fortress_region(uint64_t id, uint64_t seed, GuildFortressState fortress,
                                                     const std::string& name, uint16_t gate_hp, uint16_t max_gate_hp,
                                                     uint8_t tech_stage, int64_t now, uint64_t owner) {
    const ProcgenDesc desc = make_desc(static_cast<uint8_t>(ProcgenKind::GuildFortress), 4, 0, 0, seed);
    ArenaSim& region = ensure_crypt_region(id, ArenaId::GuildFortress, "", &desc);
    set_dungeon_flags(region);
    region.configure_personal_island(owner, name, 0, 0);
    // The island configuration empties the buildings and fire structures the
    // arena set up; the fortress's towers, keep and gate stand again.
    region.add_fortress_flammable_structures();
    region.seed_destructible_buildings_for_arena();
    region.seed_wild_island_ecology();
    // Any window id passed in is dropped. The state ends with either 0 or the id of the siege
    // window open at the given time.
    fortress.last_window_id = 0;
    const bool open = hub::siege_window_open_at(siege_settings, fortress, now);
    const int64_t window = hub::siege_window_id_at(siege_settings, fortress, now);
    if (open && window != 0) fortress.last_window_id = static_cast<uint64_t>(window);
    // The maximum gate strength is kept at 1 or more, so it can never be configured as zero.
    region.configure_guild_fortress(fortress.guild_hash, open, gate_hp, std::max<uint16_t>(max_gate_hp, 1));
    region.personal_island.tech_stage = tech_stage;
    region.island_attacker_cap = std::clamp<uint8_t>(siege_settings.max_attackers, 1, 64);
    // One guard per layout point, so without an active layout there is no garrison. Each guard
    // gets the guild's hash as its guild id, the same value the fortress was configured with.
    for (size_t i = 0; i < layout_spawn_count(region); ++i) {
        const uint64_t garrison = region.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0,
                                                           region.layout.mob_spawn_points[i], "Fortress Garrison");
        if (CombatantState* c = region.find_combatant(garrison)) c->guild_id = fortress.guild_hash;
    }
    // The state is moved only here, after the last read of its guild hash in the loop above.
    guild_fortresses[id] = std::move(fortress);
    return region;
}

// Only raises values to the fortress minimum; larger stocks are kept, so a repeated call changes
// nothing.
void RegionManager::raise_fortress_island_stores(ArenaSim& region) {
    PersonalIslandNet& isle = region.personal_island;
    isle.timber = std::max<uint16_t>(isle.timber, kFortressStoreTimber);
    isle.cut_stone = std::max<uint16_t>(isle.cut_stone, kFortressStoreCutStone);
    isle.iron = std::max<uint16_t>(isle.iron, kFortressStoreIron);
    isle.worker_supply_cap = std::max<uint8_t>(isle.worker_supply_cap, kFortressWorkerCap);
}

// Builds a deeded parcel as a guild fortress, an owner's homestead or an unowned island. An
// existing region is returned as it is, so later edits to the deed are not applied by this call.
// An id without a deed gets the plain personal island arena.
ArenaSim& RegionManager::ensure_deeded_landmass_region(uint64_t id) {
    if (ArenaSim* existing = region_sim(id)) return *existing;
    auto deed_it = std::find_if(deeded_landmasses.begin(), deeded_landmasses.end(),
                                [id](const DeededLandmassEntry& d) { return d.region_id == id; });
    if (deed_it == deeded_landmasses.end()) return ensure_crypt_region(id, ArenaId::PersonalIsland, "", nullptr);
    // This refers into deeded_landmasses and is read until the end of the method, so nothing
    // called below may invalidate that entry.
    const DeededLandmassEntry& deed = *deed_it;
    coastal_ocean_centers[id] = hub::parcel_center(deed.q, deed.r);
    const std::string homestead_name = deed.island_name.empty() ? "Outer Homestead" : deed.island_name;
    ArenaSim* region = nullptr;
    // The fortress case comes before the owner check, so a fortress deed with an owner still
    // becomes a fortress; the owner is passed on as an argument.
    if (deed.fortress == 1) {
        const uint32_t guild_hash = deed.guild_hash != 0 ? deed.guild_hash : guild_id_hash32(deed.guild_id);
        const std::string name = !deed.island_name.empty() ? deed.island_name
                                 : !deed.guild_name.empty() ? deed.guild_name + " Bastion"
                                                            : std::string("Guild Bastion");
        GuildFortressState fortress;
        fortress.guild_hash = guild_hash;
        fortress.guild_id = deed.guild_id;
        fortress.q = deed.q;
        fortress.r = deed.r;
        // A new fortress starts with a full gate of 500. The deed's tier becomes the tech stage,
        // with 0 raised to 1, and from tier 4 the stores are raised as well.
        region = &make_guild_fortress_region(id, deed.dungeon_seed != 0 ? deed.dungeon_seed : 0xF0270001ull,
                                             std::move(fortress), name, 500, 500, std::max<uint8_t>(deed.tier, 1),
                                             hub::unix_now_s(), deed.owner_key);
        if (deed.tier >= 4) raise_fortress_island_stores(*region);
    } else if (deed.owner_key != 0) {
        region = ensure_personal_island_region(deed.owner_key, homestead_name);
        if (region == nullptr) return ensure_crypt_region(id, ArenaId::PersonalIsland, "", nullptr);
        region->set_personal_island_identity(deed.landmass_id, deed.owner_warrior_key, true);
    } else {
        const ProcgenDesc desc = make_desc(static_cast<uint8_t>(ProcgenKind::PersonalIsland), 2, 0, 0,
                                           deed.dungeon_seed != 0 ? deed.dungeon_seed : 0x7E810001ull);
        region = &ensure_crypt_region(id, ArenaId::PersonalIsland, "", &desc);
        region->configure_personal_island(0, homestead_name, 0, 0);
        region->seed_wild_island_ecology();
        region->set_personal_island_identity(deed.landmass_id, deed.owner_warrior_key, true);
    }
    // Shared by all three kinds and done last, once the region has been built and configured. The
    // seed is the deed's raw value, so it stays 0 even where a fallback seed built the terrain.
    region->landmass_id = deed.landmass_id;
    region->landmass_dungeon_seed = deed.dungeon_seed;
    region->set_starter_mine_iron_remaining(deed.starter_mine_iron_remaining);
    region->cleared_stratum = deed.dungeon_cleared_stratum;
    return *region;
}

// Answers without building a region, and returns false with out unchanged if the id has no known
// centre.
bool RegionManager::lookup_coastal_region_ocean_center(uint64_t id, Vec3& out) const {
    if (id == kHubRegionId) {
        out = Vec3{0.0f, 0.0f, 0.0f};
        return true;
    }
    if ((id >= 300001 && id <= 300004) || (id >= 300016 && id <= 300021)) {
        // Both ranges index the same chart, so 300003 and 300018 each give index 2 and the same
        // centre. The chart answers even before the island has been built.
        const uint64_t index = id <= 300004 ? id - 300001 : id - 300016;
        out = charted_sea_islands(kDefaultOceanSeed)[index].pos;
        return true;
    }
    // Deeds are searched before the recorded centres, so a parcel can be located before its region
    // exists and the deed's current coordinates win over a stored centre.
    for (const DeededLandmassEntry& deed : deeded_landmasses) {
        if (deed.region_id == id) {
            out = hub::parcel_center(deed.q, deed.r);
            return true;
        }
    }
    if (auto it = coastal_ocean_centers.find(id); it != coastal_ocean_centers.end()) {
        out = it->second;
        return true;
    }
    return false;
}

}  // namespace tw
