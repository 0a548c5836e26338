// Construction and destruction of a region.
#include "server/sim/core/arena_sim.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "shared/world/terrain_noise.h"

namespace tw {

static_assert(std::is_trivially_copyable_v<SkeletonPose>, "the pose array is zeroed bytewise");

ArenaSim::ArenaSim() {
    // Header, slots (their defaults are the documented slot defaults) and the
    // containers come from the member initialisers; the pose array is zero.
    for (SkeletonPose& p : poses) std::memset(static_cast<void*>(&p), 0, sizeof p);
    island_inputs_.reserve(kCombatantSlotCount);
    ship_states_.reserve(8);
    events.reserve(256);  // a tick's events fit without growing the queue
    mover_ships_.reserve(8);
    safe_ground_ships_.reserve(8);
    mover_ladders_.reserve(32);
    mounts.reserve(16);  // the whistle keeps the steed list at 16
    mount_transits.reserve(16);
    mover_whales_.reserve(4);
    island_pool.shutdown();
    last_island_count = 0;

    phys::WorldDef def = phys::default_world_def();
    def.gravity = kRegionGravity;
    world = phys::create_world(def);

    island_nodes = generate_island_nodes(kHubWorldSeed, IslandBiome::HomeFjord);
    fire.on_arson = [this](const ArsonEvent& e) { handle_arson(e); };
    rebuild_static_world();
    reset_fire_and_wildlife();
}

ArenaSim::~ArenaSim() {
    // The world goes first and takes every body with it; the stored ids then
    // answer invalid, so the members' own destruction touches nothing.
    if (phys::world_is_valid(world)) phys::destroy_world(world);
    world = phys::WorldId{};
}

void ArenaSim::destroy_body(phys::BodyId& id) {
    if (id && phys::body_is_valid(id)) phys::destroy_body(id);
    id = phys::BodyId{};
}

IslandBiome ArenaSim::active_island_biome() const {
    if (arena != ArenaId::BiomeIsland) return IslandBiome::HomeFjord;
    return static_cast<IslandBiome>(procgen_desc.palette % 5);
}

uint64_t ArenaSim::world_seed() const {
    return arena == ArenaId::GraveyardHub ? kHubWorldSeed : procgen_desc.seed;
}

}  // namespace tw
