#pragma once
// Procedurally placed props of the open arenas. Nothing is stored: every
// consumer regenerates the same list, in the same order, from (seed, biome)
// or from fixed constants. The static collision world turns each solid prop
// into collider boxes; the client draws each prop as a world-kit mesh.
//
// Scatterers append to the caller's list and never clear it; they keep no
// state and may run on any thread.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/world/island_content.h"
#include "shared/base/math.h"

namespace tw {

// World-kit meshes that the scatterers place (ids of the world-kit model's
// name table; the full kit belongs to the asset side).
enum class WorldKitId : uint8_t {
    TreeGnarledDeadwood = 0,
    TreeHighlandPine = 1,
    TreeCragOak = 2,
    RockCliffBoulder = 3,
    RockMonolith = 4,
    FernShrubClump = 5,
    TombstoneGothic = 9,
    TombstoneCross = 10,
    RuinedArch = 11,
    BrazierGargoyle = 12,
    RockStrataSlab = 29,
    RockSeaStack = 30,
    RockKarstCrag = 31,
    RockStalagmite = 32,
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
    uint8_t non_solid = 0;        // 1: decoration without colliders, ignored by the scatter spacing test
    Vec3 pos{};                   // base position, world metres
    Quat rot{};                   // (x, y, z, w)
    Vec3 scale{1.0f, 1.0f, 1.0f}; // per-axis scale
    Vec3 tint{1.0f, 1.0f, 1.0f};  // RGB colour multiplier
    float variation = 0.0f;       // varies the mesh and colour of the prop
    bool operator==(const PlacedWorldProp&) const = default;
};

// The shared fractured-rock rule: the kit of a rock (cave mix first, then the
// coastal mix, else the inland mix) and its non-uniform scale, from the seed
// and a per-rock index.
WorldKitId select_fractured_rock_variant(uint64_t seed, uint32_t index, bool coastal, bool cave, Vec3& scale);

// Target prop count of phase 3 by ground-cover level; 0 below level 0.
int32_t island_ground_cover_target(int32_t ground_cover_level);

// Props of an island (biome 0 is the home island; the graveyard hub passes
// its hub seed): one solid prop per obstacle, then a seeded scatter of trees,
// rocks, tombstones and arches up to 208 props on the home island and 148
// elsewhere (counting the obstacle props), then, when ground_cover_level is
// 0 or more, 90, 340, 960 or 1280 non-solid ground-cover plants. A seed of 0
// selects the biome's default seed. The collision builders pass -1.
void scatter_island_props(uint64_t seed, IslandBiome biome, int32_t ground_cover_level,
                          std::vector<PlacedWorldProp>& out);

namespace island_detail {

// Unit rotations about the world axes (half-angle sine and cosine).
inline Quat quat_about_y(float a) {
    const float h = a * 0.5f;
    return Quat{0.0f, sin_f(h), 0.0f, cos_f(h)};
}
inline Quat quat_about_x(float a) {
    const float h = a * 0.5f;
    return Quat{sin_f(h), 0.0f, 0.0f, cos_f(h)};
}
inline Quat quat_about_z(float a) {
    const float h = a * 0.5f;
    return Quat{0.0f, 0.0f, sin_f(h), cos_f(h)};
}

// Base rock tint of a biome's stone (values above 4 use the home row).
Vec3 base_rock_tint(IslandBiome biome);

// Terrain steepness 1 - ny at (x, z) from central differences of the vertex
// heights (step 0.85 on a biome island, 1 on the home island); 1 where the
// difference vector degenerates.
float terrain_steepness(uint64_t s, IslandBiome biome, float x, float z);

}  // namespace island_detail
}  // namespace tw
