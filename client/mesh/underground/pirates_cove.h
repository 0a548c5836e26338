// The pirates' cove and the cavern under the graveyard: what their builders
// (MeshBatch::add_pirates_cove_cavern) share with their tests.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

// The cove's colours, shared with the cavern under the graveyard.
constexpr Vec3 kCoveStone{0.34f, 0.32f, 0.31f};
constexpr Vec3 kCoveDarkWood{0.28f, 0.19f, 0.12f};
constexpr Vec3 kCoveWood{0.33f, 0.22f, 0.13f};
constexpr Vec3 kCoveIron{0.2f, 0.21f, 0.24f};

constexpr int kCoveArchStones = 7;
constexpr int kCovePoolRings = 3, kCovePoolSegments = 22;
constexpr int kCoveRillSegments = 14;
constexpr uint64_t kCoveWreckShipId = 9901;
constexpr uint8_t kArgonautGalleyClass = 2;

// The refuge's two buildings among the hub's live records.
constexpr uint16_t kRefugeInnRecordId = 4, kRefugeShantyRecordId = 5;
// The refuge shanty's building kind (its spec comes from the live-building maker).
constexpr uint8_t kRefugeShantyKind = 244;
// The tap room's chairs (the first seat records) and the torches round the plate.
constexpr size_t kRefugeChairCount = 4;
constexpr int kRefugeRingTorches = 8;

// The cavern floor's height field: 2 m cells over x -120..-38, z 8..68.
constexpr float kCavernFloorX0 = -120.0f, kCavernFloorX1 = -38.0f, kCavernFloorZ0 = 8.0f, kCavernFloorZ1 = 68.0f;
constexpr float kCavernFloorCell_m = 2.0f;
constexpr int kCavernFloorCellsX = 41, kCavernFloorCellsZ = 30, kCavernFloorChunks = 4;
// Below this height a floor corner is wet rock; the pale patch by the stall.
constexpr float kCavernTideLine_m = 1.15f;
constexpr float kPalePatchX0 = -46.2f, kPalePatchX1 = -38.0f, kPalePatchZ0 = 29.4f, kPalePatchZ1 = 38.6f;

// The blood lever leans forward by this much while thrown, back while not.
constexpr float kBloodLeverThrown_rad = 0.52f, kBloodLeverRest_rad = -0.42f;

// The rill's half width on segment i (1..14): 1.45 m at the pool end.
float cove_rill_half_width(int segment);
// The wreck as a ship record: id 9901, the wreck's place and angles, 300 of
// 520 hull points, sail state 2 burnt 28, the galley's hull class.
ShipState cove_wreck_record();
// The ocean wind's direction at a time, by the server's formula.
Vec3 cove_wind_dir(float time);
// The cavern shell's vertices, converted from the home island's cave: the
// same bytes as the island cache's mesh, but built without it, so any thread
// may call this. It takes seconds; the hub's frame builds it on a worker and
// draws it as its cave (the hub's own batch does not hold it).
std::vector<GpuVertex> build_pirates_cove_shell_vertices();
// The floor's corner colour from its height, normal's up part and place.
Vec3 cavern_floor_colour(float x, float z, float y, float ny);
namespace under_graveyard_detail {
// The cached floor chunks (empty until the first call the filter lets through).
std::vector<MeshBatch::SpatialMeshChunk>& floor_cache();
}  // namespace under_graveyard_detail

}  // namespace tw
