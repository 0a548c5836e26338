#pragma once
// Interim form of the island content of the world layout (the node and
// obstacle generators, obstacles, placed props and scatter collider boxes): only the records and
// calls that the living flora needs. Replaced when that subsystem is built;
// the record layouts follow its definitions field for field so that the
// replacement is a change of include.
#include <cstdint>
#include <vector>

#include "shared/world/ids.h"
#include "shared/world/math.h"
#include "shared/world/resource_node_net.h"

namespace tw {

// One tree or rock of an island.
struct IslandObstacle {
    Vec3 pos{};            // base on the ground, metres
    float radius = 0.0f;   // metres
    float height = 0.0f;   // metres
    uint8_t is_rock = 0;   // 1 rock, 0 tree
};

// World-kit mesh ids used by the flora props.
enum class WorldKitId : uint8_t {
    TreeGnarledDeadwood = 0,
    TreeHighlandPine = 1,
    TreeCragOak = 2,
    FernShrubClump = 5,
    FloraArrowReed = 34,
    FloraShroudFlax = 35,
    FloraWildflower = 36,
    FloraSunHerb = 37,
    FloraThornBramble = 38,
    FloraCryptMushroom = 39,
    FloraCutStump = 40,
    FloraCharredSnag = 41,
    FloraBrackenFern = 42,
    FloraNightshade = 43,
    FloraStumpFungus = 44,
};

// One procedurally placed prop.
struct PlacedWorldProp {
    WorldKitId kind = WorldKitId::TreeGnarledDeadwood;
    uint8_t non_solid = 0;   // 1: decoration without colliders
    Vec3 pos{};              // base position, metres
    Quat rot{};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 tint{1.0f, 1.0f, 1.0f};  // RGB multiplier
    float variation = 0.0f;
};

// One collider box of a scattered prop or a solid plant.
struct ScatterColliderBox {
    Vec3 center{};
    Vec3 half_extents{};
    Vec3 color{};            // RGB
    Quat rotation{};
    uint8_t collider_class = 3;  // 3: scattered prop boxes and flora trunks
};

// The island's resource nodes and obstacles for a seed (0: the biome's
// default seed) and biome, in generation order.
std::vector<ResourceNodeNet> generate_island_nodes(uint64_t seed, IslandBiome biome);
std::vector<IslandObstacle> generate_island_obstacles(uint64_t seed, IslandBiome biome);

}  // namespace tw
