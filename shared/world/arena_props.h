#pragma once
// Fixed props of three arenas, regenerated wherever they are needed
// (collision boxes, meshes, QA audits): the graveyard hub's cemetery, the two
// rings of the forest void, and the rocks and plants of a generated cave
// chamber (the only ones that vary, with the level's seed). Each function
// appends to the caller's list, keeps no state and may run on any thread.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/world/island_props.h"
#include "shared/base/math.h"

namespace tw {

// The eight human spawn points of the graveyard hub, in spawn order.
inline constexpr std::array<Vec3, 8> kGraveyardHumanSpawns{{
    {-78.0f, 34.0f, -32.0f}, {-66.0f, 34.0f, -32.0f}, {-82.0f, 34.0f, -26.0f}, {-62.0f, 34.0f, -26.0f},
    {-82.0f, 34.0f, -20.0f}, {-62.0f, 34.0f, -20.0f}, {-78.0f, 34.0f, -16.0f}, {-66.0f, 34.0f, -16.0f}}};

// The training yard's four martial dummies on the colosseum's north terrace.
inline constexpr std::array<Vec3, 4> kColosseumMartialDummyPos{
    {{56.0f, 6.4f, 49.5f}, {61.0f, 6.4f, 49.5f}, {75.0f, 6.4f, 49.5f}, {80.0f, 6.4f, 49.5f}}};
// The four braziers about the mid-hill plaza, and its summon plate.
inline constexpr std::array<Vec3, 4> kGraveyardBrazierPos{
    {{9.7f, 9.5f, -2.3f}, {22.3f, 9.5f, -2.3f}, {9.7f, 9.5f, 10.3f}, {22.3f, 9.5f, 10.3f}}};
inline constexpr Vec3 kMidHillSummonPlatePos{8.4f, 9.5f, 1.5f};

// The four sea stacks of the graveyard cove.
inline constexpr std::array<Vec3, 4> kCoveSeaStacks{{
    {-128.0f, -0.8f, 21.5f}, {-130.0f, -0.8f, 46.5f}, {-104.0f, -0.6f, 48.5f}, {-48.0f, 0.76f, 47.5f}}};

// The twelve road lanterns of the newcomers' road on the graveyard hub; only
// x and z are read (each stands on the ground where it is drawn or lit).
inline constexpr std::array<Vec3, 12> kNewbieRoadLanternPos{{
    {-53.5f, 0.0f, -22.2f}, {-36.2f, 0.0f, -28.5f}, {-26.5f, 0.0f, -16.5f}, {-14.2f, 0.0f, -8.2f},
    {1.5f, 0.0f, 3.2f},     {24.8f, 0.0f, 20.2f},   {32.5f, 0.0f, 20.5f},   {32.5f, 0.0f, 27.5f},
    {17.8f, 0.0f, 36.2f},   {-2.4f, 0.0f, 40.8f},   {7.4f, 0.0f, 48.8f},    {2.0f, 0.0f, 63.8f},
}};

// Cemetery of the graveyard hub, all solid: a tombstone behind each of the
// eight points (callers pass kGraveyardHumanSpawns), the ring tombstones and
// ring trees that clear the paths, then the four cove sea stacks.
void scatter_graveyard_cemetery_props(const std::array<Vec3, 8>& points, std::vector<PlacedWorldProp>& out);

// Forest void: 16 solid trees, then 16 non-solid slabs; always 32 props.
void scatter_forest_void_props(std::vector<PlacedWorldProp>& out);

// Rocks (6 tries when large, else 4) and, with flora_ring, a ring of six
// plants for one chamber of a generated cave level; nothing unless enabled.
void scatter_procgen_cave_chamber_props(uint64_t seed, uint8_t palette, bool enabled, int32_t chamber_id,
                                        const Vec3& centre, const Vec3& half_extents, bool flora_ring, bool large,
                                        std::vector<PlacedWorldProp>& out);

}  // namespace tw
