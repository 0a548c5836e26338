#pragma once
// Floors of the sea: the walkable floor of the open ocean (piers, beaches,
// island shores), the seabed the camera keeps above, and the sea floor of
// every sea-bearing arena (home shelf, charted-island shelves, deep sea,
// pools and moats under generated levels, the hub's harbour and buildings).
// Pure functions; the charted islands are taken by value.
#include <array>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/world/graveyard_cavern.h"

namespace tw {

struct ProcgenLayout;

// One fixed sea-floor shelf that the client's open-ocean rendering reads.
struct OceanFixedShelf {
    float center_x = 0.0f;
    float center_z = 0.0f;
    float radius = 0.0f;  // metres
    float band = 0.0f;    // blend band width, metres (rendering only)
};

// The home island's shelf, then the first five charted islands of the default
// ocean seed (0.92 x radius each); the sixth island has none. Set once at
// program start.
extern const std::array<OceanFixedShelf, 6> kOceanFixedShelves;

// Highest support on the reef wreck under (x, y, z): its landing, stair
// treads, gangplank and the hull deck of its ship collider; -20 when there
// is none.
float sample_vivudor_reef_wreck_support_y(float x, float y, float z, const VivudorReefWreckAnchors& a);

// The walkable floor of the open ocean; -0.65 (the sea surface) where there is none.
float ocean_floor_height(float x, float z, uint64_t seed);

// The seabed of the default ocean, used by the third-person camera.
float ocean_seabed_height(float x, float z);

// The sea floor of the open ocean (seed 0 = the default ocean seed).
float ocean_bathymetry_height(float x, float z, uint64_t seed);

// The floor under (x, z) for a body near height y in any arena: sea bed, the
// bed of a pool or moat, or a supporting structure. ceiling_out, when given,
// is first set to 1000 and may then be lowered. layout may be null.
float ocean_bathymetry_height(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                              const ProcgenLayout* layout, float* ceiling_out);

namespace ocean_detail {

// The home harbour's ramp A, low strip and ledge, in that order; false elsewhere.
bool harbour_detail_floor(float x, float z, float& floor_out);

// Whether (x, z) stands on the pier of a charted island with centre (cx, cz)
// and radius r (the pier points towards the world origin).
bool on_island_pier(float cx, float cz, float r, float x, float z);

// Ramp from 0.8 at z = 65 down to 0.02 at z = 75 and beyond.
float harbour_ramp_floor(float z);

}  // namespace ocean_detail
}  // namespace tw
