#pragma once
// Sky exposure, graded sky openness and the fixed torches of arenas and
// generated levels: what the client's lighting, weather and dust ask every
// frame, and what the server uses to build the same torch list.
#include <array>
#include <vector>

#include "shared/collision/arena_box.h"
#include "shared/protocol/records.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/world/graveyard_cavern.h"  // kPiratesCoveCaveMouthPos

namespace tw {

struct ProcgenLayout;

struct DungeonTorchLight {
    Vec3 pos{};              // flame position, world metres
    float intensity = 0.0f;  // brightness weight, 1.25 to 2.95
};

// Covered spots of the graveyard hub (no rotation); the sky tests read only
// centre, half extents and rotation.
inline constexpr std::array<ArenaBox, 4> kHubSkyCoverBoxes{{
    {Vec3{-72.0f, 37.65f, -9.35f}, Vec3{2.65f, 0.35f, 2.65f}},
    {Vec3{-10.0f, 7.55f, 58.0f}, Vec3{3.95f, 0.35f, 3.3f}},
    {Vec3{-19.5f, 4.5f, 58.0f}, Vec3{3.45f, 0.3f, 3.05f}},
    {Vec3{14.5f, 7.45f, 58.0f}, Vec3{3.65f, 0.35f, 3.05f}},
}};

inline constexpr size_t kHubTorchCount = 31;
inline constexpr size_t kMaxDungeonTorches = 8;

// The hub's fixed torches in table order. Entries 11-18 are the cove's ring,
// whose positions come from single-precision cos and sin, so the table is
// filled once at program start.
extern const std::array<DungeonTorchLight, kHubTorchCount> kHubTorches;

inline constexpr std::array<DungeonTorchLight, 5> kDungeonDefaultTorches{{
    {Vec3{-6.8f, 1.45f, -6.8f}, 1.25f},
    {Vec3{6.8f, 1.45f, -6.8f}, 1.25f},
    {Vec3{-6.8f, 1.45f, 6.8f}, 1.25f},
    {Vec3{6.8f, 1.45f, 6.8f}, 1.25f},
    {Vec3{0.0f, 2.2f, -8.2f}, 2.15f},
}};

// Whether p sees open sky. layout may be null; when given it alone decides.
bool is_arena_point_exposed_to_sky_cpu(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                                       const Vec3& p);

// Openness in [0, 1] (1 open sky), fading across cavern edges, tunnel ends
// and cave mouths. layout may be null.
float eval_subterranean_sky_openness(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                                     const Vec3& p);

// At most eight torches of an arena or generated level; layout and focus may
// be null. The hub's list is the eight nearest to the focus (the Mid-Hill
// ring's centre when null).
std::vector<DungeonTorchLight> collect_dungeon_torch_lights(ArenaId arena, const ProcgenLayout* layout,
                                                            const Vec3* focus);

// The landing mouth of a biome island (arena 11): the covered entrance at the
// landing end of its trail, for the descriptor's palette byte as biome.
struct LandingMouth {
    float a = 0.0f;  // plan x of its axis
    float l = 0.0f;  // z of its outer lip reference
    float y = 0.0f;  // ground height at the mouth
};
LandingMouth biome_island_landing_mouth(const ProcgenDesc& desc);
bool is_in_landing_mouth(const LandingMouth& m, const Vec3& p);

}  // namespace tw
