// Interim world builders of the frame batch (see interim_world_builders.h).
#include "client/interim/world/interim_world_builders.h"

#include "client/world/client_camera.h"
#include "client/world/world_buildings.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/world/great_isle.h"

#include <algorithm>

namespace tw {
namespace {

// Exact float comparison, which suits boxes built twice from the same inputs; the colour is not
// compared.
bool same_box(const ArenaBox& a, const ArenaBox& b) {
    return a.center == b.center && a.half_extents == b.half_extents && a.rotation == b.rotation;
}

}  // namespace

void interim_box(MeshBatch& b, const Vec3& centre, const Vec3& half, const Quat& rot, const Vec3& colour) {
    b.add_box(Transform{centre, rot}, half, colour, false, kInterimFlatMaterial);
}

void interim_close_range(MeshBatch& b, uint8_t late_surface, uint8_t sun_shadow_only) {
    b.open_late_surface = late_surface;
    b.open_sun_shadow_only = sun_shadow_only;
    b.flush_shadow_range(false, false);
}

void interim_add_boxes(MeshBatch& b, const std::vector<ArenaBox>& boxes) {
    constexpr size_t kBoxesPerRange = 24;
    size_t in_range = 0;
    for (const ArenaBox& box : boxes) {
        interim_box(b, box.center, box.half_extents, box.rotation, box.color);
        if (++in_range == kBoxesPerRange) {
            interim_close_range(b, 0, 0);
            in_range = 0;
        }
    }
    // Closes the remainder: 50 boxes give ranges of 24, 24 and 2. After an exact multiple of 24,
    // or an empty list, nothing new has been added since the last close.
    interim_close_range(b, 0, 0);
}

// Each mode adds a different share: EmitAll the fixed boxes and the buildings, BuildBuildings the
// buildings alone, StaticAndBuildingsCached nothing, and any other mode the fixed boxes alone.
void interim_add_arena_courtyard(MeshBatch& b, ArenaId arena) {
    const CachePassMode m = b.cache_pass_mode;
    if (m == CachePassMode::StaticAndBuildingsCached) return;
    std::vector<ArenaBox> fixed, buildings;
    split_arena_boxes(arena, fixed, buildings, b.island_biome, b.island_seed);
    const bool live = live_building_arena(arena);
    const auto add_buildings = [&] {
        // In these arenas the buildings come from live records, so the split-off building boxes go
        // unused; drawing both would show a building twice.
        if (live) add_live_buildings(b, arena);
        else interim_add_boxes(b, buildings);
    };
    if (m == CachePassMode::BuildBuildings) {
        add_buildings();
        return;
    }
    interim_add_boxes(b, fixed);
    if (m == CachePassMode::EmitAll) add_buildings();
}

bool live_building_arena(ArenaId arena) {
    return arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress ||
           arena == ArenaId::PersonalIsland;
}

void split_arena_boxes(ArenaId arena, std::vector<ArenaBox>& fixed, std::vector<ArenaBox>& buildings,
                       IslandBiome biome, uint64_t seed) {
    // Resolved once and passed to both builds, since boxes made from different seeds would not
    // compare equal and fixed ones would end up among the buildings.
    const uint64_t own_seed = island_effective_seed(seed, biome);
    fixed = build_arena_static_boxes_ext(arena, biome, own_seed, false);
    buildings.clear();
    // Needs the fixed list filled first. Each box is compared with the whole fixed list, so the
    // cost grows with the product of the two sizes. Earlier contents of both output lists are
    // lost.
    for (const ArenaBox& b : build_arena_static_boxes_ext(arena, biome, own_seed, true)) {
        const bool in_fixed = std::any_of(fixed.begin(), fixed.end(), [&](const ArenaBox& f) { return same_box(f, b); });
        if (!in_fixed) buildings.push_back(b);
    }
}

}  // namespace tw
