#pragma once
// Seeded content of an island that client and server generate independently
// and must agree on bit for bit: the harvestable resource nodes and the tree
// and rock obstacles (the placement footprints of live buildings are in
// shared/collision/island_building_obstacles.h). Every function here is pure
// (no state, no caches) and may run on any thread.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/world/terrain_noise.h"

namespace tw {

// One tree or rock of an island.
struct IslandObstacle {
    Vec3 pos{};           // base on the ground, world metres
    float radius = 0.0f;  // metres: trees 0.68-0.93, rocks 1.05-1.5
    float height = 0.0f;  // metres: trees 5.5-8, rocks 3.2
    uint8_t is_rock = 0;  // 1 rock, 0 tree
    bool operator==(const IslandObstacle&) const = default;
};

// Node kinds this generator produces (the snapshot carries kinds 0-12).
enum : uint8_t {
    kNodeKindGeneric = 0,      // "[E] Harvest Resource"
    kNodeKindIronVein = 1,     // "Iron Vein"
    kNodeKindBonePile = 2,
    // 3-6: the ossuary geode of biomes 1-4 (the biome row's node_kind)
    kNodeKindTimberGrove = 7,  // "Timber Grove"
    kNodeKindCutStone = 12,    // "Cut Stone Outcrop"
};

inline constexpr int kIslandRingNodeSlots = 14;
inline constexpr int kIslandObstacleCandidates = 40;

// Ring nodes in slot order (ids are slot + 1, with gaps where a slot was
// rejected), then the home island's six fixed nodes (ids 15-20) or a biome
// island's trail-side nodes (ids 15, 16, 17 in the order they are kept).
// A seed of 0 selects the biome's default seed.
std::vector<ResourceNodeNet> generate_island_nodes(uint64_t seed, IslandBiome biome);

// At most 40 trees and rocks, in candidate order.
std::vector<IslandObstacle> generate_island_obstacles(uint64_t seed, IslandBiome biome);

// Rules the island content generators share (nodes, obstacles, the prop
// scatter and the settlement placement).
namespace island_detail {

inline constexpr uint64_t kP1 = detail::kXxPrime1;
inline constexpr uint64_t kP2 = detail::kXxPrime2;

constexpr uint64_t fin(uint64_t z) { return detail::splitmix64_mix(z); }
constexpr uint32_t low32(uint64_t h) { return static_cast<uint32_t>(h); }
// Unit values of a 32-bit hash: its low and its high 16 bits over 65535.
constexpr float unit_lo(uint32_t h) { return static_cast<float>(h & 0xFFFFu) / 65535.0f; }
constexpr float unit_hi(uint32_t h) { return static_cast<float>(h >> 16) / 65535.0f; }
constexpr uint64_t biome_u64(IslandBiome b) { return static_cast<uint64_t>(static_cast<uint8_t>(b)); }
// The home fjord island is the raw biome value 0; every other value
// (including 5 and above, whose table row is biome mod 5) is a biome island.
constexpr bool is_home(IslandBiome b) { return static_cast<uint8_t>(b) == 0; }

struct PlanPoint {
    float x = 0.0f;
    float z = 0.0f;
};

// The landing point, the trail's start that placement keeps clear (by the
// barrow mouth, not the pier): (-6, 38) on the home island, (0, trail_start_z)
// elsewhere.
PlanPoint landing_point(IslandBiome biome);

// Whether (x, z) lies within half_width of the two-leg landing path that
// starts at (x0, z0): 6 m towards -z, then 8 m along (0.58103514, -0.8138785),
// with the end bounds 0.6 behind the start and 8.8 along the second leg.
bool in_landing_corridor(float x, float z, float x0, float z0, float half_width);

// Rendered terrain height: the island's vertex heights interpolated over the
// triangles of the 2 m lattice. s is the effective seed.
float ground_height(uint64_t s, IslandBiome biome, float x, float z);

// Terrain vertex height (no lattice interpolation). s is the effective seed.
float vertex_height(uint64_t s, IslandBiome biome, float x, float z);

}  // namespace island_detail
}  // namespace tw
