/*
 * Derives the client's level from its descriptor and the arena: a generated layout with its seen
 * marks, or an island's plants. The flora step reads the descriptor and layout flag that the
 * layout step stores, so the layout has to be synced first. Both steps compare against what is
 * held and return early or skip the rebuild when nothing differs, so they can be called
 * repeatedly.
 */
#include "client/session/level_sync.h"

#include <algorithm>

#include "shared/collision/crypt_dungeon.h"
#include "shared/world/island_content.h"

namespace tw {

// Pocket mode outranks the server's welcome, and the preference counts only before one; it is
// capped, so a preferred 7 gives arena 2.
ArenaId client_current_arena(bool pocket_mode, bool welcomed, uint8_t welcome_arena, uint8_t preferred_arena) {
    if (pocket_mode) return ArenaId::PersonalCrypt;
    if (welcomed) return static_cast<ArenaId>(welcome_arena);
    return static_cast<ArenaId>(std::min<uint8_t>(preferred_arena, 2));
}

void sync_procgen_layout(LevelState& level, const ProcgenDesc& desc, bool keep_ocean_map) {
    const bool has = descriptor_has_layout(desc.kind);
    // An unchanged descriptor must not regenerate, since that would wipe the seen marks.
    if (desc == level.desc && level.layout_present == has) return;
    level.desc = desc;
    if (has) {
        level.layout = generate_procgen_layout(desc);
        level.layout_present = true;
        level.chambers_seen.assign(level.layout.chambers.size(), 0);
        level.links_seen.assign(level.layout.edges.size(), 0);
        if (!level.chambers_seen.empty()) level.chambers_seen[0] = 1;
        return;
    }
    level.layout = ProcgenLayout{};
    level.layout_present = false;
    level.chambers_seen.clear();
    level.links_seen.clear();
    if (!keep_ocean_map) level.map_opened_in_ocean = false;
}

namespace {

struct IslandKey {
    bool present = false;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
};

IslandKey island_for(const LevelState& level, ArenaId arena, bool studio_active) {
    if (studio_active || level.layout_present) return {};
    if (arena == ArenaId::GraveyardHub) return {true, arena, IslandBiome::HomeFjord, kHubIslandSeed};
    if (arena == ArenaId::BiomeIsland) {
        // Palette 7 gives biome 2, and the same number goes into the flora seed.
        const uint8_t b = static_cast<uint8_t>(level.desc.palette % 5);
        return {true, arena, static_cast<IslandBiome>(b), flora_effective_seed(level.desc.seed, b)};
    }
    return {};
}

}  // namespace

void sync_client_flora_state(FloraState& flora, const LevelState& level, ArenaId current_arena, bool studio_active,
                             const WorldSnapshotMsg* snapshot) {
    const IslandKey key = island_for(level, current_arena, studio_active);
    if (!key.present) {
        // Already empty: returning here keeps the changed flag from being raised again on every
        // call.
        if (flora.island_arena == kNoIslandArena && flora.sim.seeded_plants.empty()) return;
        flora.sim.reset_empty();
        flora.island_arena = kNoIslandArena;
        flora.island_biome = kNoIslandBiome;
        flora.island_seed = 0;
        flora.revision = 0;
        flora.changed = true;
        return;
    }
    const bool changed = flora.island_arena != static_cast<uint8_t>(key.arena) ||
                         flora.island_biome != static_cast<uint8_t>(key.biome) || flora.island_seed != key.seed ||
                         flora.sim.seeded_plants.empty();
    const uint32_t rev = snapshot != nullptr ? snapshot->flora_revision : 0;
    // A new identity or an empty simulation rebuilds from the seed. Revision 0 also rebuilds the
    // same island if a later revision is held: held 12, received 0, starts over.
    const bool rebuild = ((snapshot == nullptr || rev != 0) && changed) ||
                         (snapshot != nullptr && rev == 0 && (changed || flora.revision != 0));
    if (rebuild) {
        const std::vector<IslandObstacle> obstacles = generate_island_obstacles(key.seed, key.biome);
        const std::vector<ResourceNodeNet> nodes = generate_island_nodes(key.seed, key.biome);
        flora.sim.init_island(key.arena, key.biome, key.seed, key.arena == ArenaId::GraveyardHub, obstacles, nodes);
        flora.island_arena = static_cast<uint8_t>(key.arena);
        flora.island_biome = static_cast<uint8_t>(key.biome);
        flora.island_seed = key.seed;
        // Zero lets the blob below apply in this same call, even if the previous island had
        // reached a higher revision.
        flora.revision = 0;
        flora.changed = true;
    }
    if (snapshot != nullptr && !snapshot->flora_blob.empty() && rev > flora.revision) {
        if (flora.sim.deserialize_binary(snapshot->flora_blob.data(), snapshot->flora_blob.size(), nullptr, nullptr)) {
            // The identity is read back from the simulation, not the key, so a blob for another
            // island counts as changed on the next call. A failed load leaves the revision alone,
            // and the blob can be tried again.
            flora.island_arena = static_cast<uint8_t>(flora.sim.arena);
            flora.island_biome = static_cast<uint8_t>(flora.sim.biome);
            flora.island_seed = flora.sim.seed;
            flora.revision = rev;
            flora.changed = true;
        }
    }
}

}  // namespace tw
