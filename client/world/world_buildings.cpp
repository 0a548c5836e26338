/*
 * Turns the building records bound on the mesh batch into specs and has the batch draw them;
 * records, biome, seed and clock are read from the batch, so they must be set before the call.
 */
#include "client/world/world_buildings.h"

#include "client/mesh/underground/pirates_cove.h"
#include "client/world/client_camera.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/building_spec.h"

namespace tw {

int add_live_buildings(MeshBatch& b, ArenaId arena) {
    if (b.destructible_buildings == nullptr) return 0;
    // Outside the biome island the batch's biome is ignored, and both calls below get HomeFjord.
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? b.island_biome : IslandBiome::HomeFjord;
    int drawn = 0;
    for (const DestructibleBuildingNet& rec : *b.destructible_buildings) {
        if (rec.material == kBuildingMaterialUnderground) continue;
        // The hub's refuge inn and shanty are drawn with the cavern under the graveyard.
        if (arena == ArenaId::GraveyardHub && (rec.id == kRefugeInnRecordId || rec.id == kRefugeShantyRecordId))
            continue;
        const procgen::BuildingSpec spec = make_destructible_building_spec(rec, arena, biome, b.island_seed, b.clock);
        b.emit_destructible_building_with_vfx(spec, &rec, arena, biome, b.island_seed, b.clock);
        // Skipped records don't count: in the hub, five records with one underground and both
        // refuge buildings return 2.
        ++drawn;
    }
    return drawn;
}

}  // namespace tw
