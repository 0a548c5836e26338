// The graveyard hub as players see it (MeshBatch::add_graveyard_hub): the
// ground over the home island's terrain, the tarn with its stream and the
// valley river, the colosseum over the shared monument template with its
// flood machinery, the hub's landmarks, the cemetery and the sea out to the
// horizon. The three large static pieces (terrain, monument, sea) are built
// once per process and from then on only copied, the terrain and the
// monument as culled chunks. The machinery and the flood water follow the
// batch's hub inputs inside dynamic scopes, so the static world buffer holds
// only what never moves.
#pragma once

#include "client/mesh/batch/kept_pieces.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/arena_anchors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// ---- Ground -----------------------------------------------------------------
// A 2 m grid over x in [-190, 190] and z in [-220, 220]: 190 columns by
// 220 rows, cut into 8 x 8 chunks.
// The home island's seed, which its scatter (trees and rocks) grows from:
// the hub world's seed, as every hub builder and the server's hub buildings
// use it.
constexpr uint64_t kHomeFjordSeed = kHubSeed;
constexpr float kHubCell_m = 2.0f;
constexpr float kHubGroundMinX = -190.0f, kHubGroundMaxX = 190.0f;
constexpr float kHubGroundMinZ = -220.0f, kHubGroundMaxZ = 220.0f;
constexpr int kHubGroundColumns = 190, kHubGroundRows = 220;
constexpr int kHubGroundChunksPerSide = 8;
// Cells whose four corners all lie below this are open sea bed.
constexpr float kHubSeaBedSkip_m = -25.0f;
// The ground's material: terrain band 14 with occlusion 0.94.
constexpr float kHubGroundMaterial = 14.48f;
// The two openings left in the ground (cell centres strictly inside).
struct HubGroundHole {
    float x_lo, x_hi, z_lo, z_hi;
};
constexpr HubGroundHole kHubGroundHoles[2] = {{-14.0f, 2.0f, 30.0f, 46.0f}, {-126.0f, -110.0f, 16.0f, 52.0f}};
// A ground corner's colour, and the surface values (road weight, plaza
// weight, hollow) that ride in the vertex's local position, from its height,
// its normal and the heights of its four neighbours one cell away.
struct HubGroundNeighbours {
    float xm = 0.0f, xp = 0.0f, zm = 0.0f, zp = 0.0f;  // at x - cell, x + cell, z - cell, z + cell
};
struct HubGroundLook {
    Vec3 colour{}, surface{};
};
HubGroundLook hub_ground_look(float x, float z, float h, const Vec3& normal, const HubGroundNeighbours& around);
// Whether the ground keeps the cell whose corner (x0, z0) is given.
bool hub_ground_keeps_cell(float x0, float z0);
// The tarn and stream bed's flat colour.
constexpr Vec3 kHubTarnBedColour{0.18f, 0.22f, 0.24f};

// ---- Altar and mausoleum lift ----------------------------------------------------
// The lift's floor stands at 34 m at the top stop and 3.2 m lower at 255;
// its pulleys turn 3.2 rad per metre of travel.
constexpr float kMausoleumLiftTop_m = 34.0f, kMausoleumLiftTravel_m = 3.2f, kMausoleumLiftSpin = 3.2f;
float mausoleum_lift_offset_m(uint8_t lift_pos);
// Section 2: the altar, the mausoleum with its lift (one dynamic scope) and
// the four column braziers.
void add_hub_altar_and_lift(MeshBatch& b, float time);

// ---- Fresh water --------------------------------------------------------------
constexpr Vec3 kHubTarnColour{0.08f, 0.24f, 0.3f};
constexpr Vec3 kHubStreamColour{0.2f, 0.5f, 0.62f};
constexpr Vec3 kHubRiverColour{0.15f, 0.44f, 0.56f};
constexpr float kHubTarnRadius_m = 11.35f;
constexpr int kHubTarnRings = 4, kHubTarnSectors = 28;
constexpr int kHubStreamSegments = 24, kHubRiverSegments = 64;
// The river's ground clamp works outside the larger colosseum ellipse; its
// segments inside the smaller one are the colosseum's own water.
constexpr float kHubRiverClampRx = 37.5f, kHubRiverClampRz = 25.7f;
constexpr float kHubRiverSkipRx = 35.55f, kHubRiverSkipRz = 23.75f;
constexpr float kHubRiverAboveGround_m = 0.36f;
constexpr float kHubMinWaterDepth_m = 0.05f;
// The ground height on the terrain mesh's own triangles (kept per thread
// and point once sampled).
float hub_mesh_ground_height(float x, float z);
namespace hub_fresh_water_detail {
// Ground heights this thread has sampled anew.
extern thread_local uint64_t t_ground_heights_sampled;
}  // namespace hub_fresh_water_detail
// The valley river's and the highland stream's centre curves, u in [0, 1].
Vec3 hub_river_point(float u);
Vec3 hub_stream_point(float u);
// Section 3: tarn, stream and river, in a no-shadow range.
void add_hub_fresh_water(MeshBatch& b);

// ---- Lanterns and low walls ---------------------------------------------------
// The lantern posts stand at the newcomers' road lanterns
// (kNewbieRoadLanternPos); each lamp stands 2.22 m above the ground on the
// terrain mesh.
constexpr float kHubLanternLampLift_m = 2.22f;
// Section 4: the lantern posts and the two pairs of low stone walls.
void add_hub_lanterns_and_walls(MeshBatch& b);

// ---- Training yard, grave plots, braziers, mid-hill ---------------------------------
// Nine fence posts (eight panels between them) along z = 55.5.
constexpr int kYardFencePosts = 9;
// The quintains; the second's arm is turned half a turn past its yaw.
constexpr Vec3 kQuintainPos[2] = {{48.5f, 6.4f, 57.7f}, {87.5f, 6.4f, 53.3f}};
// Each grave plot lies at 34 m before its spawn point, its foot (local -z)
// toward the altar hill's centre (-72, -24).
constexpr float kGravePlotY_m = 34.0f, kGravePlotFocusX = -72.0f, kGravePlotFocusZ = -24.0f;
float grave_plot_yaw(const Vec3& spawn);
// Section 6: martial dummies, fence, lance rack, ring rail, the two
// quintains (their arms in dynamic scopes) and the eight grave plots.
void add_hub_training_yard_and_graves(MeshBatch& b);
// The quintain arms as the frame last built them, one kept piece per
// quintain (kept_pieces.h) under its yaw's bits: the arms change only with
// their yaws. An arm whose sculpted skull goes out as bone instances is
// built each time.
struct QuintainArmCache : KeptPieceCounts {
    std::array<KeptPiece, 2> arms;
};
// The hub's other kept moving pieces: the mausoleum lift under its stop
// (`mausoleum_lift_pos`, the lift's whole state) and the blood lever with
// its skull knob under its throw (its flame while thrown is built each
// frame).
struct HubKeptPieces : KeptPieceCounts {
    KeptPiece mausoleum_lift, blood_lever;
};
// Section 7: the four mid-hill braziers, each in a range of its own that
// casts sun shadows only; the gargoyle kit when the library has it, else a
// drum and bowl.
bool hub_brazier_kit_present(const MeshBatch& b);
void add_hub_braziers(MeshBatch& b, float time);
// Section 8: the surface landmarks, the hanging post, the mid-hill's cold
// summon plate, the tourney station (its banner red while the snapshot's
// tourney flag is set), the armoury stall turned along x, and the armour
// stand.
constexpr float kMidHillTourneyMetalMat = 3.0f;
constexpr Vec3 kMidHillStallPos{29.35f, 10.05f, -2.5f};
constexpr Vec3 kMidHillStallHalf{0.6f, 0.55f, 1.85f};
constexpr Vec3 kMidHillStallStripe{0.18f, 0.34f, 0.52f};
constexpr int kMidHillStallSeed = 160;
void add_hub_midhill(MeshBatch& b, float time);
// The same after the landmarks: the post, plate, station, stall and stand.
void add_hub_midhill_pieces(MeshBatch& b, float time);

// ---- Colosseum ------------------------------------------------------------------
// The monument's chunks: 3 x 3 over x in [28, 108] and z in [-4.2, 52.2].
constexpr float kColosseumChunkMinX = 28.0f, kColosseumChunkMaxX = 108.0f;
constexpr float kColosseumChunkMinZ = -4.2f, kColosseumChunkMaxZ = 52.2f;
constexpr int kColosseumChunksPerSide = 3;
// Flood byte to water level: value / 255 x 7.8 - 1.6 m.
constexpr float kColosseumFloodSpan_m = 7.8f, kColosseumFloodBase_m = -1.6f;
float colosseum_water_level_m(uint8_t flood);
// The flood water: none up to this byte, flat lanes up to this level, then
// the wave grid of 12 rows by 16 columns.
constexpr uint8_t kColosseumDryFlood = 2;
constexpr float kColosseumFlatWaterTop_m = 2.62f;
constexpr int kColosseumWaveRows = 12, kColosseumWaveColumns = 16;
constexpr Vec3 kColosseumWaterColour{0.12f, 0.42f, 0.54f};
// The paddles rest up to this flood byte; the ramps come out above this one.
constexpr uint8_t kColosseumPaddleRestFlood = 24;
constexpr uint8_t kColosseumRampFlood = 194;
// The vertices of the monument as the hub draws it (every template triangle).
const std::vector<MeshBatch::SpatialMeshChunk>& colosseum_monument_chunks();
namespace hub_colosseum_detail {
// How many times the process built the monument.
extern int g_monument_builds;
}  // namespace hub_colosseum_detail
// Section 5: monument, fittings, machinery and flood water.
void add_hub_colosseum(MeshBatch& b, float time);

// ---- Port town --------------------------------------------------------------------
// The three fixed buildings of the harbour street: kinds 240-242, ids 1-3.
// Kinds 240-244 are the hub's own five buildings: the refuge inn and the
// cove cottage (243 and 244) have no fixed emitter on the street and are
// never drawn among the hub's other live buildings either (the cavern
// under the graveyard draws the refuge's two).
constexpr uint8_t kHubTavernKind = 240, kHubLastOwnKind = 244;
struct HubPortBuilding {
    uint8_t kind;
    uint16_t id;
    Vec3 origin;
    int sconce_seed;
};
constexpr HubPortBuilding kHubPortBuildings[3] = {{240, 1, kStarterTavernPos, 71},
                                                  {241, 2, kStarterSmithyPos, 73},
                                                  {242, 3, kStarterTownhousePos, 78}};
// A whole building's record values.
constexpr uint32_t kAllBuildingPartsIntact = 0xFFFFFFFFu;
constexpr uint16_t kWholeBuildingHitPoints = 1000;
constexpr uint8_t kBuildingFinishedProgress = 255;
constexpr Vec3 kRegistrarTable{13.25f, 0.0f, 57.85f};
constexpr Vec3 kDockLamp{6.45f, 1.94f, 78.4f};
// The tavern's two chairs stand at these records of the world's tavern seats.
constexpr size_t kHubPortChairSeats[2] = {4, 5};
// A fixed building's record when it stands whole (every part, full hit
// points, finished).
DestructibleBuildingNet whole_hub_port_record(const HubPortBuilding& f);
// Whether a kind is one of the hub's own five (never an "other" building).
bool hub_own_building_kind(uint8_t kind);
// The record a fixed building draws: the first with its id, or with id 0
// the first of its kind; none when the list has no such record.
const DestructibleBuildingNet* find_hub_port_record(const std::vector<DestructibleBuildingNet>& list, uint16_t id,
                                                    uint8_t kind);
// Section 9: the port town, its live buildings and the dock's fittings
// (the batch's live buildings; none draws the three fixed ones intact).
void add_hub_port_town(MeshBatch& b, float time);

// ---- Sea ------------------------------------------------------------------------
constexpr float kHubSeaLevel_m = -0.35f;
constexpr float kHubSeaGridHalf_m = 305.0f;
constexpr int kHubSeaGridCells = 152;
constexpr float kHubSeaExtent_m = 6200.0f;
constexpr float kHubSeaRadius_m = 6400.0f;
constexpr float kHubSeaFloor_m = -28.0f;
constexpr float kHubSeaFadeStart_m = 210.0f, kHubSeaFadeSpan_m = 85.0f;
constexpr float kHubDeepFloor_m = -24.0f;
constexpr Vec3 kHubDeepFloorColour{0.02f, 0.03f, 0.04f};
constexpr float kHubDeepFloorMaterial = 0.9f;
// The sea grid's seabed: the support floor, sunk to -28 m towards the edge.
float hub_sea_bed(float x, float z);

// The three large static pieces as their caches are filled (once per
// process; exposed for the build-time benchmark).
std::vector<MeshBatch::SpatialMeshChunk> build_hub_ground_chunks();
std::vector<MeshBatch::SpatialMeshChunk> build_colosseum_monument_chunks();
std::vector<GpuVertex> build_hub_sea_vertices();

// How many times the process built the ground, the monument and the sea.
struct HubBuildCounts {
    int ground = 0, monument = 0, sea = 0;
};
namespace graveyard_hub_detail {
// The ground and sea builds (the monument's count is its own file's).
extern HubBuildCounts g_counts;
}  // namespace graveyard_hub_detail

}  // namespace tw
