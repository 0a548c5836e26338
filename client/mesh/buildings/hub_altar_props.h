// The hub's small set-piece props (hub_altar_props.cpp): the closed tome
// and tallow candles of the account altar, the summon plates, the Mid-Hill
// tourney rack and banner, and the market's armory stalls. The MeshBatch
// methods are declared in mesh_batch.h; this header holds their fixed
// places and the tourney station, which is a template over the batch.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/island_props.h"

namespace tw {

// The world kit that replaces the tome's body when the library is loaded.
constexpr WorldKitId kKitPropDevevivuzavi = static_cast<WorldKitId>(28);

// Candle heights by index modulo 4, metres at scale 1.
constexpr float kCornerHeights[4] = {0.26f, 0.22f, 0.24f, 0.28f};
constexpr int kCornerHeightCount = 4;

// Summon plate radii (m) and its triangle counts.
constexpr float kSummonGlowInner_m = 0.68f, kSummonRingInner_m = 0.78f, kSummonRingOuter_m = 1.15f;
constexpr int kSummonPlateSegments = 20;
constexpr int kSummonStarPoints = 7;

// Material value of the banner cloth: wind class 4 over the cloth band.
constexpr float kBannerClothMaterial = 408.94f;

}  // namespace tw

namespace tw::vfx {

// The Mid-Hill tourney station: rack, three tourney weapons, banner pole;
// the cloth and its emblems sway in a dynamic scope, red while `active`.
template <class Batch>
void add_midhill_tourney_station(Batch& batch, bool active, float time, float wood_material, float metal_material);

template <>
void add_midhill_tourney_station<MeshBatch>(MeshBatch& batch, bool active, float time, float wood_material,
                                            float metal_material);

}  // namespace tw::vfx
