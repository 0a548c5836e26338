// The open ocean's scene around the camera, rebuilt every frame: the deep
// plane and the seabed, the wave surface with its skirt out to the horizon,
// the home and charted islands (built once), the continent vista, the home
// island's soul-fire lighthouse and cove mouth, the charted islands' markers,
// buoys and sea caverns, the harbour buoy ring, the chart-cell isle and the sky beacon,
// the ships and the flotsam, the roaming kraken and the elder whale, then
// the two starter familiars by the mausoleum. Every piece but the familiars is a shadow range of its own; the
// surface casts no shadow.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/sea/sea_giants.h"
#include "client/mesh/sea/ship_assembly.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <cstdint>
#include <vector>

namespace tw {

// The deep plane under everything, and how far the far skirt reaches.
constexpr float kOceanDeepPlaneY_m = -44.0f;
constexpr float kOceanFarEdge_m = 2200.0f;
// The wave grid: vertices per side, spacing, and the skirt's ring line.
constexpr int kOceanWaveVerts = 57;
constexpr float kOceanWaveStep_m = 2.5f;
constexpr float kOceanRingReach_m = 118.0f;
constexpr float kOceanSkirtY_m = -0.12f;
// The surface's and the skirt's vertices: two triangles a grid quad, four
// a skirt segment along each of the four edges.
constexpr size_t kOceanSurfaceVertices =
    3 * (2 * (kOceanWaveVerts - 1) * (kOceanWaveVerts - 1) + 4 * 4 * (kOceanWaveVerts - 1));
// The seabed grid around the camera, drawn only below this camera height.
constexpr int kOceanSeabedCells = 36;
constexpr int kOceanSeabedCorners = kOceanSeabedCells + 1;
constexpr float kOceanSeabedStep_m = 3.0f;
constexpr float kOceanSeabedMaxCameraY_m = 14.0f;
constexpr float kOceanDryCorner_m = 0.05f;  // a cell with every corner above this is dry land
// The sky beacon's reach from the world origin.
constexpr float kSkyBeaconMaxReach_m = 10500.0f;

struct OpenOceanInputs {
    const std::vector<ShipState>* ships = nullptr;
    const std::vector<FlotsamCrateNet>* crates = nullptr;
    bool isle_on = false;  // the chart-cell isle of (isle_cx, isle_cz)
    int32_t isle_cx = 0, isle_cz = 0;
    float time = 0.0f;  // seconds
    Vec3 camera{};
    Vec3 wind_dir{1.0f, 0.0f, 0.0f};
    float wind_strength = 1.0f;
    bool beacon_on = false;  // a sky beacon over cell (beacon_cx, beacon_cz)
    uint8_t beacon_kind = 0;
    int32_t beacon_cx = 0, beacon_cz = 0;
    uint64_t own_ship_id = 0;  // 0: the viewer has no ship
    std::vector<ShipDrawnParts>* ship_parts = nullptr;  // when given: where each ship's parts were drawn
    const RoamingKrakenNet* kraken = nullptr;         // the snapshot's kraken record, none when absent
    KrakenDrawnSpan* kraken_span = nullptr;           // when given: where the kraken was drawn
    const ElderWhaleOceanNet* elder_whale = nullptr;  // the snapshot's elder whale, none when absent
    // The frame draws the seven cached islands from a buffer of their own:
    // they are not copied into the batch.
    bool islands_in_buffer = false;
};

// v moved to the nearest multiple of step, halves away from zero.
float snap_to_step(float v, float step);
// The seabed's colour from a cell's first corner height: sand to near-black.
Vec3 ocean_seabed_colour(float h00);
// Where a sky beacon stands and its colour by the boss kind.
Vec3 sky_beacon_position(int32_t cx, int32_t cz);
Vec3 sky_beacon_colour(uint8_t kind);
// The beacon isle's mound seed: the 32-bit (cx x 97 + cz) ^ 0xBEAC02, sign-extended.
uint64_t sky_beacon_mound_seed(int32_t cx, int32_t cz);
// The isle mound's height at a point relative to its centre.
float isle_mound_height(float x, float z, float radius, uint64_t seed);

// The seabed cells and the wave surface with its skirt.
void add_ocean_seabed(MeshBatch& b, const Vec3& camera, uint64_t ocean_seed);
void add_ocean_wave_surface(MeshBatch& b, const Vec3& camera, float time, const Vec3& wind_dir, float wind_strength);
// A low mound of 10 x 10 cells around centre.
void emit_isle_mound(MeshBatch& b, const Vec3& centre, float radius, uint64_t seed, const Vec3& colour);
void add_open_ocean(MeshBatch& b, const OpenOceanInputs& in);

}  // namespace tw
