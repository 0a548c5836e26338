#pragma once
// The fixed landmark sets: the graveyard hub's surface set (harbour docks,
// slatted walkway, ramp, stone steps, the invisible collision of the rooftop
// shrine), the hub's cove set (two docks, the wrecked galley, a stair block,
// gangplank and landing) and one dock set per island biome. Each is built
// once on first use and shared read-only.
#include "shared/collision/landmark.h"
#include "shared/base/ids.h"

namespace tw::procgen {

const LandmarkMeshAsset& hub_surface_landmarks();
const LandmarkMeshAsset& hub_cove_landmarks();
// Biome 5 or more reads as biome 0. All five sets are built together.
const LandmarkMeshAsset& biome_island_dock_landmarks(IslandBiome biome);

namespace landmark_detail {

LandmarkMeshAsset build_hub_surface_landmarks();
LandmarkMeshAsset build_hub_cove_landmarks();
LandmarkMeshAsset build_biome_island_dock_landmarks(IslandBiome biome);

}  // namespace landmark_detail
}  // namespace tw::procgen
