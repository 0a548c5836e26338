#pragma once
// Drawing a solved building into an RTS flow field: its solid ground-storey
// parts as blocked oriented boxes, its burning parts as costly circles.
#include <cstdint>

#include "server/sim/alife/flow_field_grid.h"
#include "shared/collision/building_layout.h"
#include "shared/world/building_spec.h"

namespace tw::rts {

// The RTS cache's margin around building parts and the reach of a burning part.
inline constexpr float kRtsFlowBuildingMargin_m = 0.35f;
inline constexpr float kRtsFlowFireRadius_m = 2.4f;
// A part blocks a walker standing on the building's base when it spans this band above the base.
inline constexpr float kRtsFlowBodyBandLow_m = 0.42f;
inline constexpr float kRtsFlowBodyBandHigh_m = 1.8f;

// burning_parts: bit n while part slot n burns (the building record's).
template <int N>
void rasterize_building_layout_to_flow_field(FlowFieldGrid<N>& grid, const procgen::BuildingSpec& spec,
                                             const procgen::GeneratedBuildingLayout& layout, float margin,
                                             float fire_radius, uint16_t burning_parts);

}  // namespace tw::rts
